#pragma once
// Small helpers of the wexa tests: a scratch folder, files written byte for byte, and a run of
// a function with its standard output and standard error captured.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace wexa_test {

// A folder of its own for one test, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = ::testing::TempDir() + "wexa_test_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr) {
            m_Path = buffer.data();
        }
    }

    ~ScratchDir() {
        if (!m_Path.empty()) {
            const std::string command = "rm -rf '" + m_Path + "'";
            if (std::system(command.c_str()) != 0) {
                ADD_FAILURE() << "could not remove " << m_Path;
            }
        }
    }

    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return m_Path; }

    // Writes text (any bytes, NULs included) to name inside the folder; returns the path.
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = m_Path + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return path;
    }

private:
    std::string m_Path;
};

struct TCaptured {
    int code;
    std::string out;
    std::string err;
};

template <typename F>
TCaptured RunCaptured(F&& body) {
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = body();
    std::fflush(stdout);
    std::fflush(stderr);
    TCaptured result;
    result.code = code;
    result.err = ::testing::internal::GetCapturedStderr();
    result.out = ::testing::internal::GetCapturedStdout();
    return result;
}

// argv for a command line: the program name "wexa" and then args; the texts live as long as
// the object, and getopt may reorder the pointers.
class ArgList {
public:
    explicit ArgList(const std::vector<std::string>& args) : m_Texts(args) {
        m_Texts.insert(m_Texts.begin(), "wexa");
        for (std::string& t : m_Texts) {
            m_Pointers.push_back(&t[0]);
        }
        m_Pointers.push_back(nullptr);
    }

    ArgList(const ArgList&) = delete;
    ArgList& operator=(const ArgList&) = delete;

    int argc() const { return static_cast<int>(m_Texts.size()); }

    char** argv() { return m_Pointers.data(); }

private:
    std::vector<std::string> m_Texts;
    std::vector<char*> m_Pointers;
};

// ---- Recordings made in the test: 16-bit PCM WAV images and signals of known content.

using TSamples = std::vector<short>;

// A canonical 44-byte-header WAV image of 16-bit PCM samples (interleaved when channels > 1).
// The rate field is written as given, so that it can be wrong on purpose.
inline std::string WavImage(const TSamples& samples, std::uint32_t rate,
                            std::uint16_t channels = 1) {
    std::string out;
    const auto put = [&out](std::uint64_t value, int bytes) {
        for (int b = 0; b < bytes; ++b) {
            out.push_back(static_cast<char>((value >> (8 * b)) & 0xFFu));
        }
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out += "RIFF";
    put(36 + dataBytes, 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM
    put(channels, 2);
    put(rate, 4);
    put(static_cast<std::uint64_t>(rate) * channels * 2, 4);
    put(channels * 2u, 2);
    put(16, 2);
    out += "data";
    put(dataBytes, 4);
    for (short s : samples) {
        put(static_cast<std::uint16_t>(s), 2);
    }
    return out;
}

// The samples as raw little-endian bytes (a ".pcm" file or a stream).
inline std::string RawImage(const TSamples& samples) {
    std::string out;
    for (short s : samples) {
        out.push_back(static_cast<char>(static_cast<std::uint16_t>(s) & 0xFFu));
        out.push_back(static_cast<char>(static_cast<std::uint16_t>(s) >> 8));
    }
    return out;
}

// A sine of frequency Hz at rate Hz whose amplitude changes every blockLength samples,
// cycling through amplitudes; rounded to the nearest sample value.
inline TSamples BlockSine(double frequency, double rate, const std::vector<double>& amplitudes,
                          std::size_t blockLength, std::size_t total) {
    const double kPi = std::acos(-1.0);
    TSamples out(total);
    for (std::size_t i = 0; i < total; ++i) {
        const double a = amplitudes[(i / blockLength) % amplitudes.size()];
        out[i] = static_cast<short>(
            std::lrint(a * std::sin(2.0 * kPi * frequency * static_cast<double>(i) / rate)));
    }
    return out;
}

// The working directory changed for the life of the object (the analysis appends its summary
// log to ./wexa_report.txt).
class ChangeDir {
public:
    explicit ChangeDir(const std::string& dir) {
        char buffer[4096];
        if (getcwd(buffer, sizeof(buffer)) != nullptr) {
            m_Previous = buffer;
        }
        if (chdir(dir.c_str()) != 0) {
            ADD_FAILURE() << "cannot enter " << dir;
        }
    }

    ~ChangeDir() {
        if (!m_Previous.empty() && chdir(m_Previous.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << m_Previous;
        }
    }

    ChangeDir(const ChangeDir&) = delete;
    ChangeDir& operator=(const ChangeDir&) = delete;

private:
    std::string m_Previous;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text;
}

inline bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

}  // namespace wexa_test
