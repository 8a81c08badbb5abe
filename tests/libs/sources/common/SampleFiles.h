#pragma once
// Test helpers of the sample-store tests: temporary files that remove themselves, and WAV
// images built byte by byte so that every header field can be set to a bad value.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace sample_files {

using TBytes = std::vector<std::uint8_t>;

inline void PutLe(TBytes& out, std::uint64_t value, int bytes) {
    for (int b = 0; b < bytes; ++b) {
        out.push_back(static_cast<std::uint8_t>((value >> (8 * b)) & 0xFFu));
    }
}

inline void PutText(TBytes& out, const char* text) {
    for (const char* p = text; *p != 0; ++p) {
        out.push_back(static_cast<std::uint8_t>(*p));
    }
}

inline TBytes Shorts(std::initializer_list<int> values) {
    TBytes out;
    for (int v : values) {
        PutLe(out, static_cast<std::uint16_t>(v), 2);
    }
    return out;
}

// One chunk: id, size as given (default: the body's length), body. No pad byte.
struct TChunk {
    std::string id;
    TBytes body;
    std::int64_t size = -1;
};

// A RIFF/WAVE image. Every field is written as given, so it can be wrong on purpose.
struct TWav {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 8000;
    std::uint16_t blockAlign = 2;
    std::uint16_t bits = 16;
    std::uint32_t formatSize = 16;
    std::int64_t byteRate = -1;  // -1: rate x block align
    TBytes formatExtra;          // written after the 16 fields of the format chunk
    std::vector<TChunk> before;  // chunks between the format and the data chunk
    TBytes data;                 // the samples
    std::int64_t dataSize = -1;  // declared data size; -1: the data's length
    bool withDataChunk = true;
};

inline TBytes Build(const TWav& w) {
    TBytes out;
    PutText(out, "RIFF");
    PutLe(out, 0, 4);  // RIFF size: not read
    PutText(out, "WAVE");
    PutText(out, "fmt ");
    PutLe(out, w.formatSize, 4);
    PutLe(out, w.tag, 2);
    PutLe(out, w.channels, 2);
    PutLe(out, w.rate, 4);
    PutLe(out,
          w.byteRate < 0 ? static_cast<std::uint64_t>(w.rate) * w.blockAlign
                         : static_cast<std::uint64_t>(w.byteRate),
          4);
    PutLe(out, w.blockAlign, 2);
    PutLe(out, w.bits, 2);
    out.insert(out.end(), w.formatExtra.begin(), w.formatExtra.end());
    for (const TChunk& c : w.before) {
        PutText(out, c.id.c_str());
        PutLe(out,
              static_cast<std::uint64_t>(c.size < 0 ? static_cast<std::int64_t>(c.body.size())
                                                    : c.size),
              4);
        out.insert(out.end(), c.body.begin(), c.body.end());
    }
    if (w.withDataChunk) {
        PutText(out, "data");
        PutLe(out,
              static_cast<std::uint64_t>(w.dataSize < 0 ? static_cast<std::int64_t>(w.data.size())
                                                        : w.dataSize),
              4);
    }
    out.insert(out.end(), w.data.begin(), w.data.end());
    return out;
}

// A file in the test's temporary folder, removed when the object goes. The name carries the
// process id because both builds of a test may run at the same time.
class CTempFile {
public:
    explicit CTempFile(const std::string& name, const TBytes& bytes = {})
        : m_Path(::testing::TempDir() + std::to_string(::getpid()) + "_" + name) {
        Write(bytes);
    }

    ~CTempFile() { std::remove(m_Path.c_str()); }

    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;

    void Write(const TBytes& bytes) const {
        std::FILE* f = std::fopen(m_Path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << m_Path;
        if (!bytes.empty()) {
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        }
        std::fclose(f);
    }

    const char* Path() const { return m_Path.c_str(); }

private:
    std::string m_Path;
};

// A stream holding the bytes, positioned at its start; closed by the caller.
inline std::FILE* StreamOf(const TBytes& bytes) {
    std::FILE* f = std::tmpfile();
    if (f != nullptr && !bytes.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    }
    if (f != nullptr) {
        std::rewind(f);
    }
    return f;
}

}  // namespace sample_files
