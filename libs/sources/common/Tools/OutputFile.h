#pragma once
// Output files of both programs (reports, graphs, spectrum pairs, generated signals): nothing
// is written to the named file until the run has its results, so a run that stops early
// leaves an earlier file byte for byte and creates none, and an output that names one of the
// run's inputs is refused before anything is opened for writing.

#include <cstdio>
#include <string>

namespace tools {

// True when a and b name the same file: the same device and inode when both exist, otherwise
// the same absolute path once the folders that exist are resolved (links, "..", ".").
bool IsSameFile(const std::string& a, const std::string& b);

// A file written as a whole. Open() checks that the path can be written and opens a temporary
// file beside it; Commit() moves the finished content into place in one rename. Without
// Commit() (a failed run, an early return) the temporary file is removed and the named file
// is left as it was.
// Paths that cannot be replaced by a rename (a device such as /dev/full, a FIFO, anything
// under /dev/ or /proc/ such as /dev/stdout) are written directly; a file with several hard
// links, or one in a folder where no temporary file can be made, is written through a
// temporary file elsewhere and copied into place at Commit(), so the links are kept.
class COutputFile {
public:
    COutputFile() = default;
    ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // False when the path cannot be written (missing folder, a directory, no permission);
    // nothing is created or changed then.
    bool Open(const std::string& path);

    // The stream to write to; null before a successful Open() and after Commit()/Discard().
    std::FILE* Get() const { return m_File; }

    // Flushes, closes and moves the content into place. False when any write, the close or the
    // move failed; the named file is then left as it was where that can be kept (the direct
    // and the copying forms cannot undo a write that failed part way).
    bool Commit();

    // Drops what was written; the named file stays as it was.
    void Discard();

private:
    enum class EMode { None, Rename, Copy, Direct };

    std::FILE* m_File = nullptr;
    EMode m_Mode = EMode::None;
    std::string m_Path;      // where the content goes (a link resolved to its target)
    std::string m_TempPath;  // the temporary file of the rename form
    bool m_Existed = false;
    unsigned m_FileMode = 0;  // permission bits for the content: the old file's, or 0666 less umask
};

}  // namespace tools
