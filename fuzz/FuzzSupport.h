#pragma once
// Helpers shared by the fuzz targets: a property check that stops the run, a scratch file for the
// readers that take a path, and an argument vector cut from the input bytes. Every target is
// built twice: as a libFuzzer executable (fuzz/, clang) and as a replay test (tests/fuzz/, any
// compiler), so nothing here depends on libFuzzer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// A property that every input must keep. A broken one aborts: libFuzzer saves the input as a
// crash, and the replay test of that input fails.
#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : fuzz_support::Fail(#condition, __FILE__, __LINE__))

namespace fuzz_support {

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
    std::fflush(stderr);
    std::abort();
}

// One file of this process in $TMPDIR (or /tmp), rewritten with each input and removed at exit;
// its name ends in the suffix given (readers that choose by the name: ".wav", ".pcm").
class TScratchFile {
public:
    explicit TScratchFile(const std::string& suffix) {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir != nullptr && dir[0] != 0 ? dir : "/tmp") +
                              "/fuzz_input_XXXXXX" + suffix;
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
        if (fd < 0) {
            Fail("mkstemp of the scratch file", __FILE__, __LINE__);
        }
        close(fd);
        m_Path = name.data();
    }

    ~TScratchFile() { unlink(m_Path.c_str()); }

    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;

    // Replaces the file's content by the bytes; returns its path.
    const char* Write(const std::uint8_t* data, std::size_t size) {
        std::FILE* f = std::fopen(m_Path.c_str(), "wb");
        if (f == nullptr) {
            Fail("opening the scratch file", __FILE__, __LINE__);
        }
        const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
        if (std::fclose(f) != 0 || !written) {
            Fail("writing the scratch file", __FILE__, __LINE__);
        }
        return m_Path.c_str();
    }

    const char* Path() const { return m_Path.c_str(); }

private:
    std::string m_Path;
};

inline TScratchFile& ScratchFile(const std::string& suffix = "") {
    static std::map<std::string, std::unique_ptr<TScratchFile>> files;
    std::unique_ptr<TScratchFile>& file = files[suffix];
    if (!file) {
        file.reset(new TScratchFile(suffix));
    }
    return *file;
}

struct TStreamCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// A read-only stream over the input bytes, for readers that take a FILE* (the raw stream).
inline std::unique_ptr<std::FILE, TStreamCloser> OpenStream(const std::uint8_t* data,
                                                            std::size_t size) {
    // fmemopen refuses an empty buffer; an empty stream is an empty file.
    std::FILE* f = size == 0 ? std::fopen("/dev/null", "rb")
                             : fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (f == nullptr) {
        Fail("opening a stream over the input", __FILE__, __LINE__);
    }
    return std::unique_ptr<std::FILE, TStreamCloser>(f);
}

// The input bytes as a NUL-terminated text in a block of exactly its size, so that a read past
// the terminator is a heap overflow that AddressSanitizer reports. A NUL inside ends the text
// as C functions see it.
class TExactText {
public:
    TExactText(const std::uint8_t* data, std::size_t size) : m_Text(new char[size + 1]) {
        if (size > 0) {
            std::memcpy(m_Text.get(), data, size);
        }
        m_Text[size] = '\0';
    }

    char* get() { return m_Text.get(); }

private:
    std::unique_ptr<char[]> m_Text;
};

// An argument vector: argv[0] is the program name, the arguments are the input cut at every NUL
// byte (so "a\0\0b" gives "a", "" and "b"; no input gives no argument), at most kMaxArgs of
// them. Each argument lives in a block of its own exact size, and argv[argc] is null.
class TArgVector {
public:
    static constexpr std::size_t kMaxArgs = 256;

    TArgVector(const char* program, const std::uint8_t* data, std::size_t size) {
        Add(program, std::strlen(program));
        std::size_t start = 0;
        for (std::size_t i = 0; i <= size && m_Texts.size() <= kMaxArgs; ++i) {
            if (i == size || data[i] == 0) {
                if (i == size && size == 0) {
                    break;
                }
                Add(reinterpret_cast<const char*>(data) + start, i - start);
                start = i + 1;
            }
        }
        for (const auto& text : m_Texts) {
            m_Pointers.push_back(text.get());
        }
        m_Pointers.push_back(nullptr);
    }

    int argc() const { return static_cast<int>(m_Texts.size()); }

    // The parsers may reorder the pointers (getopt) or write into the texts (fenq's help pass).
    char** argv() { return m_Pointers.data(); }

private:
    void Add(const char* text, std::size_t length) {
        std::unique_ptr<char[]> copy(new char[length + 1]);
        if (length > 0) {
            std::memcpy(copy.get(), text, length);
        }
        copy[length] = '\0';
        m_Texts.push_back(std::move(copy));
    }

    std::vector<std::unique_ptr<char[]>> m_Texts;
    std::vector<char*> m_Pointers;
};

// The input of a detector target (seed kind "qdet"), a text head and a sound tail:
//   line 1:           <detector type> [<sampling rate> [<channel count>]]
//   lines up to "\n\n": <parameter name>=<value text> (a line without "=" is a name with an
//                     empty value)
//   the rest:         interleaved 16-bit little-endian samples (an odd last byte is dropped)
// Rate and channel count are 0 when absent or no number; the target bounds them itself.
struct TDetectorScript {
    std::string type;
    long rate = 0;
    long channels = 0;
    std::vector<std::pair<std::string, std::string>> parameters;
    std::vector<std::int16_t> samples;

    TDetectorScript(const std::uint8_t* data, std::size_t size) {
        const std::string all(reinterpret_cast<const char*>(data), size);
        const std::size_t headEnd = std::min(all.find("\n\n"), all.size());
        const std::size_t firstEnd = std::min(all.find('\n'), headEnd);
        std::vector<std::string> words;
        std::string word;
        for (std::size_t i = 0; i <= firstEnd; ++i) {
            if (i == firstEnd || all[i] == ' ') {
                words.push_back(word);
                word.clear();
            } else {
                word.push_back(all[i]);
            }
        }
        type = words[0];
        rate = words.size() > 1 ? std::strtol(words[1].c_str(), nullptr, 10) : 0;
        channels = words.size() > 2 ? std::strtol(words[2].c_str(), nullptr, 10) : 0;
        for (std::size_t start = firstEnd + 1; start < headEnd;) {
            const std::size_t end = std::min(all.find('\n', start), headEnd);
            const std::string line = all.substr(start, end - start);
            const std::size_t eq = line.find('=');
            parameters.emplace_back(line.substr(0, eq),
                                    eq == std::string::npos ? std::string() : line.substr(eq + 1));
            start = end + 1;
        }
        const std::size_t soundStart = std::min(headEnd + 2, all.size());
        for (std::size_t i = soundStart; i + 1 < all.size(); i += 2) {
            samples.push_back(
                static_cast<std::int16_t>(static_cast<std::uint16_t>(data[i]) |
                                          (static_cast<std::uint16_t>(data[i + 1]) << 8)));
        }
    }
};

}  // namespace fuzz_support
