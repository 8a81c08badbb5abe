#include "libs/sources/common/Tools/OutputFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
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

bool IsStreamAlias(const std::string& path) {
    return path.compare(0, 5, "/dev/") == 0 || path.compare(0, 6, "/proc/") == 0;
}

unsigned DefaultFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

bool CloseChecked(std::FILE* file) {
    const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
    return std::fclose(file) == 0 && written;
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
        // /dev/stdout and /proc/self/fd/N may resolve to the regular file the console is
        // redirected to; a rename would take that file from under the console.
        if (!S_ISREG(info.st_mode) || IsStreamAlias(path)) {
            m_File = std::fopen(path.c_str(), "w");
            m_Mode = m_File != nullptr ? EMode::Direct : EMode::None;
            return m_File != nullptr;
        }
        // Writable without truncating it.
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        close(fd);
        m_Existed = true;
        m_Path = Resolved(path);
        if (m_Path.empty()) {
            m_Path = path;
        }
        m_FileMode = static_cast<unsigned>(info.st_mode) & 07777u;
        if (info.st_nlink > 1) {
            m_File = std::tmpfile();
            m_Mode = m_File != nullptr ? EMode::Copy : EMode::None;
            return m_File != nullptr;
        }
    } else if (errno == ENOENT) {
        m_Existed = false;
        m_Path = path;
        m_FileMode = DefaultFileMode();
    } else {
        return false;
    }

    std::string temp = FolderOf(m_Path) + "/." + NameOf(m_Path) + ".XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd >= 0) {
        m_File = fdopen(fd, "w");
        if (m_File == nullptr) {
            close(fd);
            unlink(temp.c_str());
            return false;
        }
        m_TempPath = temp;
        m_Mode = EMode::Rename;
        return true;
    }
    // No temporary file beside it: an existing file can still be overwritten at the end; a new
    // one could not be created in that folder either.
    if (!m_Existed) {
        return false;
    }
    m_File = std::tmpfile();
    m_Mode = m_File != nullptr ? EMode::Copy : EMode::None;
    return m_File != nullptr;
}

bool COutputFile::Commit() {
    if (m_File == nullptr) {
        return false;
    }
    std::FILE* file = m_File;
    m_File = nullptr;
    const EMode mode = m_Mode;
    m_Mode = EMode::None;
    bool ok = false;
    switch (mode) {
        case EMode::Direct:
            ok = CloseChecked(file);
            break;
        case EMode::Rename: {
            const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
            const bool moded = fchmod(fileno(file), static_cast<mode_t>(m_FileMode)) == 0;
            ok = std::fclose(file) == 0 && flushed && moded &&
                 std::rename(m_TempPath.c_str(), m_Path.c_str()) == 0;
            if (!ok) {
                unlink(m_TempPath.c_str());
            }
            m_TempPath.clear();
            break;
        }
        case EMode::Copy: {
            ok = std::fflush(file) == 0 && std::ferror(file) == 0;
            std::FILE* out = ok ? std::fopen(m_Path.c_str(), "w") : nullptr;
            if (out != nullptr) {
                std::rewind(file);
                char buffer[1 << 16];
                std::size_t got;
                while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
                    if (std::fwrite(buffer, 1, got, out) != got) {
                        break;
                    }
                }
                ok = std::ferror(file) == 0 && CloseChecked(out);
            } else {
                ok = false;
            }
            std::fclose(file);
            break;
        }
        case EMode::None:
            std::fclose(file);
            break;
    }
    return ok;
}

void COutputFile::Discard() {
    if (m_File != nullptr) {
        std::fclose(m_File);
        m_File = nullptr;
    }
    if (!m_TempPath.empty()) {
        unlink(m_TempPath.c_str());
        m_TempPath.clear();
    }
    m_Mode = EMode::None;
}

}  // namespace tools
