#include "libs/sources/common/Tools/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace tools {
namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// "/a/./b/../c" as "/a/c": for the parts of a path that do not exist yet.
std::string Lexical(const std::string& absolute) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= absolute.size()) {
        std::size_t end = absolute.find('/', start);
        if (end == std::string::npos) {
            end = absolute.size();
        }
        const std::string part = absolute.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& part : parts) {
        out += "/" + part;
    }
    return out.empty() ? "/" : out;
}

// The absolute form of a path that may not exist: its deepest existing folder resolved, the
// rest normalised as text.
std::string Canonical(const std::string& path) {
    const std::string resolved = Resolved(path);
    if (!resolved.empty()) {
        return resolved;
    }
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        char cwd[PATH_MAX];
        absolute = std::string(getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : "") + "/" + path;
    }
    absolute = Lexical(absolute);
    const std::string folder = FolderOf(absolute);
    if (folder == absolute) {
        return absolute;
    }
    const std::string parent = Canonical(folder);
    return (parent == "/" ? "" : parent) + "/" + NameOf(absolute);
}

constexpr long kProcMagic = 0x9fa0;  // the file-system type of /proc
constexpr int kMaxLinks = 40;        // as the kernel's own limit on a chain of links

// ---- Temporary files that a signal must not leave behind ----
// Written only with the three signals blocked; read by the handler, which may run at any other
// moment. A slot is published (used = 1) only once its name and folder are in place.
constexpr int kSlots = 16;
constexpr std::size_t kTempNameSize = 16;

struct TSlot {
    volatile std::sig_atomic_t used;
    int dirFd;
    char name[kTempNameSize];
};

TSlot gSlots[kSlots];
bool gHandlersSet = false;
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporariesAndDie(int sig) {
    for (TSlot& slot : gSlots) {
        if (slot.used != 0) {
            unlinkat(slot.dirFd, slot.name, 0);
        }
    }
    // SA_RESETHAND has restored the default action: the signal, raised again and delivered on
    // return, ends the process as it would have without us (status 128 + sig).
    raise(sig);
}

sigset_t CleanedSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : kCleanedSignals) {
        sigaddset(&set, sig);
    }
    return set;
}

// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime; they are delivered when it ends.
class TSignalHold {
public:
    TSignalHold() {
        const sigset_t set = CleanedSet();
        sigprocmask(SIG_BLOCK, &set, &m_Old);
    }

    ~TSignalHold() { sigprocmask(SIG_SETMASK, &m_Old, nullptr); }

    TSignalHold(const TSignalHold&) = delete;
    TSignalHold& operator=(const TSignalHold&) = delete;

private:
    sigset_t m_Old;
};

// A signal the process ignores (nohup) stays ignored, and one that the program handles itself
// keeps its handler.
void SetHandlersOnce() {
    if (gHandlersSet) {
        return;
    }
    gHandlersSet = true;
    for (const int sig : kCleanedSignals) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
            (old.sa_flags & SA_SIGINFO) != 0) {
            continue;
        }
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = RemoveTemporariesAndDie;
        action.sa_mask = CleanedSet();
        action.sa_flags = SA_RESETHAND;
        sigaction(sig, &action, nullptr);
    }
}

// Called with the signals held.
int AddSlot(int dirFd, const std::string& name) {
    SetHandlersOnce();
    for (int i = 0; i < kSlots; ++i) {
        if (gSlots[i].used == 0) {
            gSlots[i].dirFd = dirFd;
            std::memcpy(gSlots[i].name, name.c_str(), name.size() + 1);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            gSlots[i].used = 1;
            return i;
        }
    }
    return -1;  // more outputs open at once than slots: this one is not cleaned on a signal
}

void FreeSlot(int slot) {
    if (slot >= 0 && slot < kSlots) {
        gSlots[slot].used = 0;
    }
}

// ".tmp." and six characters: short, so that a target whose name or path is at the system's
// limit still has a temporary file beside it.
std::string TemporaryName() {
    static unsigned long long state = 0;
    if (state == 0) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        state = (static_cast<unsigned long long>(now.tv_nsec) << 20) ^
                static_cast<unsigned long long>(now.tv_sec) ^
                (static_cast<unsigned long long>(getpid()) << 40) ^ 0x9E3779B97F4A7C15ull;
    }
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = ".tmp.";
    for (int i = 0; i < 6; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        name += kLetters[state % (sizeof(kLetters) - 1)];
    }
    return name;
}

// ---- Where a path leads ----

// One step along a chain of links: isLink tells whether current is a symbolic link; true with
// next set to where it points (resolved against its folder), false when it is none or cannot
// be read.
bool NextLink(const std::string& current, bool& isLink, std::string& next) {
    struct stat info;
    isLink = lstat(current.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    if (!isLink) {
        return false;
    }
    char target[PATH_MAX];
    const ssize_t n = readlink(current.c_str(), target, sizeof(target) - 1);
    if (n <= 0) {
        return false;
    }
    target[n] = '\0';
    next = target[0] == '/' ? std::string(target) : FolderOf(current) + "/" + target;
    return true;
}

// The path with each symbolic link of its last component followed, as text (folders above it
// are left to the kernel): a dangling link gives the file it names, to be created. Empty when
// the chain loops or grows past the path limit.
std::string FollowLinks(const std::string& path) {
    std::string current = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        bool isLink = false;
        std::string next;
        if (!NextLink(current, isLink, next)) {
            return isLink ? std::string() : current;
        }
        if (next.size() >= PATH_MAX) {
            return std::string();
        }
        current = next;
    }
    return std::string();
}

// True when the path reaches its file through a link of /proc (/dev/stdout, /dev/fd/3,
// /proc/self/fd/3): the file behind a descriptor, which must keep its inode.
bool ThroughProc(const std::string& path) {
    std::string current = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        bool isLink = false;
        std::string next;
        const bool read = NextLink(current, isLink, next);
        if (!isLink) {
            return false;
        }
        struct statfs fs;
        if (statfs(FolderOf(current).c_str(), &fs) == 0 &&
            static_cast<long>(fs.f_type) == kProcMagic) {
            return true;
        }
        if (!read) {
            return false;
        }
        current = next;
    }
    return false;
}

// The stream whose descriptor holds this file (standard output or standard error), or null.
std::FILE* ConsoleStreamOf(const struct stat& file) {
    const int fds[] = {STDOUT_FILENO, STDERR_FILENO};
    std::FILE* const streams[] = {stdout, stderr};
    for (int i = 0; i < 2; ++i) {
        struct stat console;
        if (fstat(fds[i], &console) == 0 && console.st_dev == file.st_dev &&
            console.st_ino == file.st_ino) {
            return streams[i];
        }
    }
    return nullptr;
}

// A rename would keep everything of this file: the user owns it (so the new file has its
// owner), it has no other name, and no ACL or extended attribute would be lost.
bool RenameKeepsAll(int fd, const struct stat& info) {
    if (info.st_uid != geteuid() || info.st_nlink != 1) {
        return false;
    }
    const ssize_t attributes = flistxattr(fd, nullptr, 0);
    return attributes == 0 || (attributes < 0 && (errno == ENOTSUP || errno == ENOSYS));
}

bool FlushChecked(std::FILE* file) {
    return std::fflush(file) == 0 && std::ferror(file) == 0;
}

bool CloseChecked(std::FILE* file) {
    const bool written = FlushChecked(file);
    return std::fclose(file) == 0 && written;
}

// Writes all of n bytes at offset; false on any error.
bool WriteAllAt(int fd, const char* data, std::size_t n, off_t offset) {
    while (n > 0) {
        const ssize_t done = pwrite(fd, data, n, offset);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return false;
        }
        data += done;
        n -= static_cast<std::size_t>(done);
        offset += done;
    }
    return true;
}

}  // namespace

bool IsSameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) {
        return false;
    }
    struct stat sa;
    struct stat sb;
    if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0) {
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }
    return Canonical(a) == Canonical(b);
}

const TNamedFile* FindSameFile(const std::string& output, const std::vector<TNamedFile>& files) {
    for (const TNamedFile& file : files) {
        if (!output.empty() && !file.path.empty() && IsSameFile(output, file.path)) {
            return &file;
        }
    }
    return nullptr;
}

COutputFile::~COutputFile() {
    Discard();
}

bool COutputFile::Open(const std::string& path) {
    Discard();
    if (path.empty()) {
        return false;
    }
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return false;
        }
        // The console redirected to a file: opening it again would write from its start over
        // what the console wrote (or, after ">>", truncate it).
        if (std::FILE* console = ConsoleStreamOf(info)) {
            m_File = console;
            m_Mode = EMode::Console;
            return true;
        }
        if (!S_ISREG(info.st_mode)) {
            m_File = std::fopen(path.c_str(), "w");
            m_Mode = m_File != nullptr ? EMode::Direct : EMode::None;
            return m_File != nullptr;
        }
        // Writable without truncating it.
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        struct stat own;
        const bool renamable = fstat(fd, &own) == 0 && RenameKeepsAll(fd, own);
        close(fd);
        const bool throughProc = ThroughProc(path);
        m_Path = throughProc ? path : FollowLinks(path);
        if (m_Path.empty()) {
            return false;
        }
        m_Existed = true;
        m_FileMode = static_cast<unsigned>(info.st_mode) & 07777u;
        if (!throughProc && renamable && OpenTemporary()) {
            m_Mode = EMode::Rename;
            return true;
        }
        m_File = std::tmpfile();
        m_Mode = m_File != nullptr ? EMode::InPlace : EMode::None;
        return m_File != nullptr;
    }
    if (errno != ENOENT) {
        return false;
    }
    // A new file, or the missing target of a dangling link, which is created where it points.
    m_Path = FollowLinks(path);
    m_Existed = false;
    if (m_Path.empty() || !OpenTemporary()) {
        return false;
    }
    m_Mode = EMode::Rename;
    return true;
}

bool COutputFile::OpenTemporary() {
    m_Name = NameOf(m_Path);
    if (m_Name.empty() || m_Name == "." || m_Name == "..") {
        return false;
    }
    // Everything is done relative to the folder, so that only the folder's path and the
    // target's name must each fit the system's limits.
    m_DirFd = open(FolderOf(m_Path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_DirFd < 0) {
        return false;
    }
    int fd = -1;
    {
        const TSignalHold hold;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            m_TempName = TemporaryName();
            // 0666 as asked of a new file: the umask (or the folder's default ACL) applies.
            fd = openat(m_DirFd, m_TempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) {
                break;
            }
        }
        if (fd >= 0) {
            m_Slot = AddSlot(m_DirFd, m_TempName);
        }
    }
    if (fd < 0) {
        close(m_DirFd);
        m_DirFd = -1;
        m_TempName.clear();
        return false;
    }
    bool ready = true;
    if (m_Existed) {
        // The replaced file's mode and group (a new file takes the folder's or the user's).
        struct stat target;
        struct stat temp;
        ready = fstatat(m_DirFd, m_Name.c_str(), &target, 0) == 0 && fstat(fd, &temp) == 0 &&
                fchmod(fd, static_cast<mode_t>(m_FileMode)) == 0 &&
                (temp.st_gid == target.st_gid ||
                 fchown(fd, static_cast<uid_t>(-1), target.st_gid) == 0);
    }
    m_File = ready ? fdopen(fd, "w+") : nullptr;
    if (m_File == nullptr) {
        close(fd);
        DropTemporary();
        return false;
    }
    return true;
}

void COutputFile::DropTemporary() {
    if (m_DirFd >= 0) {
        {
            const TSignalHold hold;
            if (!m_TempName.empty()) {
                unlinkat(m_DirFd, m_TempName.c_str(), 0);
            }
            FreeSlot(m_Slot);
        }
        close(m_DirFd);
    }
    m_DirFd = -1;
    m_Slot = -1;
    m_TempName.clear();
}

bool COutputFile::CommitRename(std::FILE* file) {
    if (!FlushChecked(file)) {
        std::fclose(file);
        DropTemporary();
        return false;
    }
    bool moved;
    {
        const TSignalHold hold;
        moved = renameat(m_DirFd, m_TempName.c_str(), m_DirFd, m_Name.c_str()) == 0;
        if (moved) {
            FreeSlot(m_Slot);
            m_TempName.clear();
        }
    }
    // A rename refused for an existing file (the folder's rules changed since Open) leaves the
    // content to be copied in place instead.
    bool ok = moved;
    if (!moved && m_Existed) {
        ok = CommitInPlace(file);
    } else {
        ok = std::fclose(file) == 0 && ok;
    }
    DropTemporary();
    return ok;
}

// Copies the finished content (file) over the target's bytes; closes file.
bool COutputFile::CommitInPlace(std::FILE* file) {
    struct stat content;
    bool ok = FlushChecked(file) && fstat(fileno(file), &content) == 0;
    // Read access too where it is allowed: the C library's fallback for file systems without
    // a native reservation reads each block before it writes into it.
    int fd = ok ? open(m_Path.c_str(), O_RDWR | O_CLOEXEC) : -1;
    if (ok && fd < 0) {
        fd = open(m_Path.c_str(), O_WRONLY | O_CLOEXEC);
    }
    struct stat before;
    ok = fd >= 0 && fstat(fd, &before) == 0;
    if (ok && content.st_size > 0) {
        // Reserve the whole new size first: a full disk shows here, with no byte changed. A file
        // system that cannot reserve is written as it is.
        const int reserved = posix_fallocate(fd, 0, content.st_size);
        if (reserved == ENOSPC || reserved == EDQUOT || reserved == EFBIG) {
            struct stat after;
            if (fstat(fd, &after) == 0 && after.st_size != before.st_size) {
                if (ftruncate(fd, before.st_size) != 0) {
                    // Nothing better to do: the earlier bytes themselves are untouched.
                }
            }
            ok = false;
        }
    }
    if (ok) {
        const TSignalHold hold;
        std::vector<char> buffer(1 << 16);
        off_t at = 0;
        while (ok && at < content.st_size) {
            const ssize_t got = pread(fileno(file), buffer.data(), buffer.size(), at);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            ok = got > 0 && WriteAllAt(fd, buffer.data(), static_cast<std::size_t>(got), at);
            at += got > 0 ? got : 0;
        }
        ok = ok && ftruncate(fd, content.st_size) == 0;
        ok = close(fd) == 0 && ok;
    } else if (fd >= 0) {
        close(fd);
    }
    std::fclose(file);
    return ok;
}

bool COutputFile::Commit() {
    if (m_File == nullptr) {
        return false;
    }
    std::FILE* file = m_File;
    m_File = nullptr;
    const EMode mode = m_Mode;
    m_Mode = EMode::None;
    switch (mode) {
        case EMode::Console:
            return FlushChecked(file);
        case EMode::Direct:
            return CloseChecked(file);
        case EMode::Rename:
            return CommitRename(file);
        case EMode::InPlace:
            return CommitInPlace(file);
        case EMode::None:
            break;
    }
    std::fclose(file);
    return false;
}

void COutputFile::Discard() {
    if (m_File != nullptr && m_Mode != EMode::Console) {
        std::fclose(m_File);
    }
    m_File = nullptr;
    DropTemporary();
    m_Mode = EMode::None;
}

bool AppendWhole(const std::string& path, const std::string& text) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        // The console's own file: through its stream, after what the console holds back.
        if (std::FILE* console = ConsoleStreamOf(info)) {
            return std::fwrite(text.data(), 1, text.size(), console) == text.size() &&
                   FlushChecked(console);
        }
    }
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    struct stat before;
    const bool regular = fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
    ssize_t done;
    do {
        done = write(fd, text.data(), text.size());
    } while (done < 0 && errno == EINTR);
    if (done != static_cast<ssize_t>(text.size())) {
        const int error = done < 0 ? errno : ENOSPC;
        // Take a torn line back, unless someone else has appended since.
        struct stat after;
        if (done > 0 && regular && fstat(fd, &after) == 0 &&
            after.st_size == before.st_size + done) {
            if (ftruncate(fd, before.st_size) != 0) {
                // The part stays; the caller says the append failed.
            }
        }
        close(fd);
        errno = error;
        return false;
    }
    return close(fd) == 0;
}

}  // namespace tools
