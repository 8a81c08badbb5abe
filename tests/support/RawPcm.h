#pragma once
// Raw 16-bit little-endian mono PCM files written by the test fixture scripts.

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace raw_pcm {

// The samples of the file at path; empty when it cannot be read (a fixture that was not written).
inline std::vector<short> Read(const std::string& path) {
    std::vector<short> out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return out;
    }
    unsigned char bytes[8192];
    std::size_t n = 0;
    while ((n = std::fread(bytes, 1, sizeof(bytes), f)) > 1) {
        for (std::size_t i = 0; i + 1 < n; i += 2) {
            out.push_back(static_cast<short>(bytes[i] | (bytes[i + 1] << 8)));
        }
    }
    std::fclose(f);
    return out;
}

}  // namespace raw_pcm
