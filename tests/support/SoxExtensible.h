#pragma once
// An extensible WAV file with the IEEE float subformat, made by sox from a PCM file. sox writes
// 32-bit float under the plain float tag and 32-bit integers under the extensible tag, so the
// file is sox's extensible 32-bit header (the same data size) with the subformat GUID turned
// from PCM to IEEE float, followed by sox's own float samples.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace sox_extensible {

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool HaveSox() {
    return std::system("command -v sox > /dev/null 2>&1") == 0;
}

// The offset of the samples: after the first "data" id and its size field; npos when none.
inline std::size_t SamplesOffset(const std::string& wav) {
    const std::size_t at = wav.find("data", 12);
    return at == std::string::npos || at + 8 > wav.size() ? std::string::npos : at + 8;
}

// Writes out from the PCM file pcmWav; false when sox is missing or fails, or the files sox
// wrote do not have the expected layout.
inline bool MakeExtensibleFloat(const std::string& pcmWav, const std::string& out) {
    const std::string floats = out + ".float.wav";
    const std::string ints = out + ".int32.wav";
    const std::string command = "sox -D -V1 '" + pcmWav + "' -e floating-point -b 32 '" + floats +
                                "' && sox -D -V1 '" + pcmWav + "' -e signed-integer -b 32 '" +
                                ints + "'";
    const bool made = std::system(command.c_str()) == 0;
    const std::string f = ReadAll(floats);
    std::string header = ReadAll(ints);
    std::remove(floats.c_str());
    std::remove(ints.c_str());
    const std::size_t fAt = SamplesOffset(f);
    const std::size_t iAt = SamplesOffset(header);
    // Byte 20 holds the format tag (0xFFFE), byte 44 the first byte of the subformat GUID.
    if (!made || fAt == std::string::npos || iAt == std::string::npos || iAt < 46 ||
        header.size() - iAt != f.size() - fAt || header.compare(20, 2, "\xFE\xFF") != 0 ||
        header[44] != '\x01') {
        return false;
    }
    header.resize(iAt);
    header[44] = '\x03';
    std::ofstream o(out, std::ios::binary);
    o << header << f.substr(fAt);
    return static_cast<bool>(o);
}

}  // namespace sox_extensible
