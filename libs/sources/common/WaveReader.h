#pragma once
// What the sample store's readers share: the G.711 decoding tables and the scan of a
// RIFF/WAVE header and chunk list. The reading operations themselves are members of
// CSmartSamples (defined in WaveReader.cpp).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// Linear 16-bit value of each G.711 code byte (A-law up to +/-32256, mu-law up to +/-32124).
extern const std::array<float, 256> iAlTable;
extern const std::array<float, 256> iMuTable;

namespace wave_reader {

// The fields of a WAV file that the readers use. Offsets and sizes are in bytes.
struct TWaveLayout {
    std::uint16_t formatTag = 0;
    // Extensible files whose format chunk holds the subformat GUID: hasSubFormat is set, and
    // subFormatTag is the tag inside the GUID when the GUID is one of the standard ones
    // (xxxx0000-0000-0010-8000-00aa00389b71), else 0.
    bool hasSubFormat = false;
    std::uint16_t subFormatTag = 0;
    std::uint16_t channels = 0;
    std::int32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;
    std::int64_t dataSizeOffset = 0;  // the 4-byte size after the first "data" bytes
    std::int32_t declaredSize = 0;    // that size, signed as stored
    std::int64_t bytesAfterSize = 0;  // from after the size field to the end of the file
};

// Checks "RIFF"/"WAVE", reads the format chunk (the first chunk; its size must be at least
// 16) and walks the chunks to a "data" chunk, with every size taken as unsigned and every
// step kept inside the file; then finds the first "data" bytes anywhere in the file, where
// the samples start. False when the file is refused.
bool ScanWaveLayout(std::FILE* file, std::int64_t fileLength, TWaveLayout& layout);

// The ESSampleFormat of a format tag and its sample width (block align / channels), or
// eSFNone when the encoding is refused.
int ClassifyWaveEncoding(std::uint16_t formatTag, std::uint16_t blockAlign, std::uint16_t channels);

// The tag that decides the encoding. An extensible file that names its subformat counts as that
// subformat when it is PCM (1), IEEE float (3), A-law (6) or mu-law (7), so that G.711 inside an
// extensible header is decoded as under its plain tag; any other subformat gives 0, which no
// encoding has. An extensible file without the GUID keeps its own tag (read by width as PCM),
// and every other file its own tag.
std::uint16_t EncodingTag(const TWaveLayout& layout);

// Reads the stream to its end in blocks of 4096 bytes into bytes. False, with bytes empty, when
// it holds more than maxBytes; reading stops there.
bool ReadWholeStream(std::FILE* stream, std::size_t maxBytes, std::vector<unsigned char>& bytes);

}  // namespace wave_reader
