#pragma once
// Output files of both programs (reports, graphs, spectrum pairs, generated signals, the summary
// log): nothing is written to the named file until the run has its results, so a run that stops
// early leaves an earlier file byte for byte and creates none, and an output that names one of
// the run's inputs is refused before anything is opened for writing.

#include <cstdio>
#include <string>
#include <vector>

namespace tools {

// True when a and b name the same file: the same device and inode when both exist, otherwise
// the same absolute path once the folders that exist are resolved (links, "..", ".").
bool IsSameFile(const std::string& a, const std::string& b);

// A file of a run and the words that name it in a message ("input file").
struct TNamedFile {
    const char* what;
    std::string path;
};

// The first of files that is the same file as output, or null; empty paths match nothing.
// Standard input is named by "/dev/stdin", which stands for whatever descriptor 0 holds.
const TNamedFile* FindSameFile(const std::string& output, const std::vector<TNamedFile>& files);

// A file written as a whole. Open() checks that the path can be written and prepares where the
// content goes; Commit() puts the finished content in place. Without Commit() (a failed run, an
// early return) nothing of it reaches the named file.
// - A new file, or an existing one that the user owns with one link and no ACL or extended
//   attribute, is written to a temporary file ".tmp.XXXXXX" beside it and renamed over it.
// - Any other existing regular file (hard links, another user's file, attributes to keep, a
//   folder where no temporary file can be made, a file reached through /proc/self/fd) is
//   written in place at Commit(): its new size is reserved first, so a full disk is found
//   before an earlier byte is touched, and SIGINT, SIGTERM and SIGHUP are held back during the
//   copy; owner, group, mode and attributes stay. It cannot survive SIGKILL or power loss.
// - The file that standard output or standard error holds is written through that stream, in
//   order with what the program prints.
// - Devices, FIFOs and sockets are written directly.
// A symbolic link is written to its target, which is created when it does not exist.
// SIGINT, SIGTERM and SIGHUP remove every temporary file still open and end the process with
// the signal's default action (status 128 + the signal number).
class COutputFile {
public:
    COutputFile() = default;
    ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // False when the path cannot be written (missing folder, a directory, no permission, too
    // long); nothing is created or changed then.
    bool Open(const std::string& path);

    // The stream to write to; null before a successful Open() and after Commit()/Discard().
    std::FILE* Get() const { return m_File; }

    // Flushes and puts the content in place. False when any write or the move failed; the named
    // file is then left as it was, except on a device or the console, where what was written
    // stays written.
    bool Commit();

    // Drops what was written; the named file stays as it was.
    void Discard();

private:
    enum class EMode { None, Rename, InPlace, Console, Direct };

    bool OpenTemporary();
    bool CommitRename(std::FILE* file);
    bool CommitInPlace(std::FILE* file);
    void DropTemporary();

    std::FILE* m_File = nullptr;
    EMode m_Mode = EMode::None;
    std::string m_Path;      // where the content goes (a link followed to its target)
    int m_DirFd = -1;        // the target's folder, for the rename form
    int m_Slot = -1;         // the temporary file's entry in the signal-time registry
    std::string m_TempName;  // the temporary file's name inside that folder
    std::string m_Name;      // the target's name inside that folder
    bool m_Existed = false;
    unsigned m_FileMode = 0;  // permission bits of the file replaced by the rename form
};

// Appends text to the file with one write, creating it (0666 less the umask) when it does not
// exist; a write that fails part way is taken back, so the file never holds a torn line. False
// (with errno set) when the file cannot be opened or written.
bool AppendWhole(const std::string& path, const std::string& text);

}  // namespace tools
