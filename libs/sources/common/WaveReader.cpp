#include "libs/sources/common/WaveReader.h"

#include "libs/sources/common/CSmartSamples.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();
// No recording has a rate anywhere near this (twice the highest rate worth reading); a header
// that claims more would only make the appended half second of zeros gigabytes long.
constexpr int kMaxSampleRate = 1 << 25;
constexpr std::size_t kHeaderBytes = 44;
constexpr int kMaxChannels = 127;

// G.711 expansion (ITU-T G.711, the segment and mantissa of each code byte).
constexpr float AlawToLinear(unsigned code) {
    const unsigned a = code ^ 0x55u;
    int t = static_cast<int>((a & 0x0Fu) << 4);
    const int segment = static_cast<int>((a & 0x70u) >> 4);
    if (segment == 0) {
        t += 8;
    } else {
        t += 0x108;
        t <<= segment - 1;
    }
    return static_cast<float>((a & 0x80u) != 0 ? t : -t);
}

constexpr float MuLawToLinear(unsigned code) {
    const unsigned u = ~code & 0xFFu;
    int t = static_cast<int>(((u & 0x0Fu) << 3) + 0x84u);
    t <<= (u & 0x70u) >> 4;
    return static_cast<float>((u & 0x80u) != 0 ? 0x84 - t : t - 0x84);
}

template <float (*Expand)(unsigned)>
constexpr std::array<float, 256> MakeG711Table() {
    std::array<float, 256> table{};
    for (unsigned code = 0; code < 256; ++code) {
        table[code] = Expand(code);
    }
    return table;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using TFile = std::unique_ptr<std::FILE, FileCloser>;

TFile OpenForReading(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    return TFile(std::fopen(path, "rb"));
}

std::int64_t FileLength(std::FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(ftello(file));
}

bool ReadAt(std::FILE* file, std::int64_t offset, void* buffer, std::size_t size) {
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
           std::fread(buffer, 1, size, file) == size;
}

// The first 44 bytes, or false when the file cannot be opened or is shorter.
bool ReadHead(const char* path, unsigned char (&head)[kHeaderBytes]) {
    const TFile file = OpenForReading(path);
    return file && std::fread(head, 1, kHeaderBytes, file.get()) == kHeaderBytes;
}

std::uint16_t Le16(const unsigned char* b) {
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t Le32(const unsigned char* b) {
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::int32_t SignedLe32(const unsigned char* b) {
    const std::int64_t v = Le32(b);
    return static_cast<std::int32_t>(v >= 0x80000000LL ? v - 0x100000000LL : v);
}

int SignedLe16(const unsigned char* b) {
    const int v = Le16(b);
    return v >= 0x8000 ? v - 0x10000 : v;
}

bool IsRiffWave(const unsigned char* head) {
    return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

// Offset of the first "data" within the first `limit` bytes of the file, or -1.
std::int64_t FindFirstData(std::FILE* file, std::int64_t limit) {
    constexpr std::int64_t kBlock = 1 << 16;
    std::vector<unsigned char> block(static_cast<std::size_t>(kBlock) + 3);
    static const unsigned char kId[4] = {'d', 'a', 't', 'a'};
    // Blocks overlap by three bytes so that an id across a block border is found.
    for (std::int64_t start = 0; start + 4 <= limit; start += kBlock) {
        const auto size = static_cast<std::size_t>(std::min(kBlock + 3, limit - start));
        if (!ReadAt(file, start, block.data(), size)) {
            return -1;
        }
        const auto end = block.begin() + static_cast<std::ptrdiff_t>(size);
        const auto found = std::search(block.begin(), end, kId, kId + 4);
        if (found != end) {
            return start + (found - block.begin());
        }
    }
    return -1;
}

// Frames of `bytes` bytes in a format: the divisions of the conversion, all integer.
std::int64_t FramesOf(int format, std::int64_t bytes, int channels) {
    switch (format) {
        case eSFPcm16:
            return (bytes / 2) / channels;
        case eSFPcm8:
        case eSFALaw:
        case eSFMuLaw:
            return bytes / channels;
        case eSFPcm32:
        case eSFFloat32:
            return (bytes / 4) / channels;
        case eSFPcm24:
            return ((bytes / 2 * 2) / 3) / channels;
        default:
            return -1;
    }
}

// Frame count F, sample count F + floor(rate / 2) and capacity
// F + max(4 x FFT half length, 2 x floor(rate / 2)), in 64 bits.
struct TSizes {
    std::int64_t frames = 0;
    std::int64_t count = 0;
    std::int64_t capacity = 0;
};

bool SizesFor(int format, std::int64_t bytes, int channels, int rate, int fftHalf, TSizes& sizes) {
    if (channels < 1 || channels > kMaxChannels || rate < 1 || rate > kMaxSampleRate || bytes < 0) {
        return false;
    }
    sizes.frames = FramesOf(format, bytes, channels);
    if (sizes.frames < 0) {
        return false;
    }
    const std::int64_t half = rate / 2;
    const std::int64_t pad = std::max(4 * static_cast<std::int64_t>(fftHalf), 2 * half);
    sizes.count = sizes.frames + half;
    sizes.capacity = sizes.frames + pad;
    return true;
}

bool CapacityTooLarge(int format, std::int64_t bytes, int channels, int rate, int fftHalf) {
    TSizes sizes;
    return SizesFor(format, bytes, channels, rate, fftHalf, sizes) && sizes.capacity > kMaxCount;
}

// Float samples from outside: NaN is silence and infinities are full scale, so no later
// conversion to an integer view meets a non-finite value.
float FiniteSample(float v) {
    if (std::isnan(v)) {
        return 0.0f;
    }
    if (std::isinf(v)) {
        return v > 0.0f ? 1.0f : -1.0f;
    }
    return v;
}

float DecodePcm16(const unsigned char* b) {
    return static_cast<float>(SignedLe16(b)) / 32768.0f;
}

float DecodePcm8(const unsigned char* b) {
    return static_cast<float>(static_cast<int>(b[0]) - 128) / 128.0f;
}

float DecodePcm24(const unsigned char* b) {
    return (static_cast<float>(b[0]) / 256.0f + static_cast<float>(SignedLe16(b + 1))) / 32768.0f;
}

double DecodePcm32(const unsigned char* b) {
    return static_cast<double>(SignedLe32(b)) / 2147483648.0;
}

double DecodeFloat32(const unsigned char* b) {
    const std::uint32_t bits = Le32(b);
    float v = 0.0f;
    static_assert(sizeof(v) == sizeof(bits), "IEEE single precision expected");
    std::memcpy(&v, &bits, sizeof(v));
    return static_cast<double>(FiniteSample(v));
}

float DecodeALaw(const unsigned char* b) {
    return iAlTable[b[0]] / 32768.0f;
}

float DecodeMuLaw(const unsigned char* b) {
    return iMuTable[b[0]] / 32768.0f;
}

// A frame's sum rounded to float. Float samples may lie anywhere in the float range, so their
// weighted sum may not (three channels at its top sum to twice it): it saturates at the range
// instead of becoming infinite.
template <typename Acc>
float RoundedSum(Acc sum) {
    constexpr Acc kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(sum, -kMax, kMax));
}

// Weighted sum of the channels of each frame of Width-byte samples, accumulated in the type the
// decoder returns (double for the 32-bit encodings, whose samples float cannot hold exactly).
template <auto Decode, std::size_t Width>
void MixFrames(const unsigned char* data, std::int64_t frames, int channels, const float* weights,
               float* out) {
    using Acc = decltype(Decode(data));
    const std::size_t frameBytes = Width * static_cast<std::size_t>(channels);
    for (std::int64_t j = 0; j < frames; ++j) {
        const unsigned char* frame = data + static_cast<std::size_t>(j) * frameBytes;
        Acc sum = 0;
        for (int ch = 0; ch < channels; ++ch) {
            sum += static_cast<Acc>(weights[ch]) *
                   static_cast<Acc>(Decode(frame + static_cast<std::size_t>(ch) * Width));
        }
        out[j] = RoundedSum(sum);
    }
}

// The mixer of each encoding the reader converts.
struct TEncodingMixer {
    int format;
    void (*mix)(const unsigned char*, std::int64_t, int, const float*, float*);
};

constexpr TEncodingMixer kMixers[] = {
    {eSFPcm16, MixFrames<DecodePcm16, 2>},     {eSFPcm8, MixFrames<DecodePcm8, 1>},
    {eSFALaw, MixFrames<DecodeALaw, 1>},       {eSFMuLaw, MixFrames<DecodeMuLaw, 1>},
    {eSFPcm24, MixFrames<DecodePcm24, 3>},     {eSFPcm32, MixFrames<DecodePcm32, 4>},
    {eSFFloat32, MixFrames<DecodeFloat32, 4>},
};

}  // namespace

const std::array<float, 256> iAlTable = MakeG711Table<AlawToLinear>();
const std::array<float, 256> iMuTable = MakeG711Table<MuLawToLinear>();

namespace wave_reader {

bool ScanWaveLayout(std::FILE* file, std::int64_t fileLength, TWaveLayout& layout) {
    // The RIFF header (12 bytes) and the 24 bytes of the format chunk that are used.
    unsigned char head[36];
    if (file == nullptr || fileLength < 36 || !ReadAt(file, 0, head, sizeof(head)) ||
        !IsRiffWave(head)) {
        return false;
    }
    const std::uint32_t formatSize = Le32(head + 16);
    if (formatSize < 16) {
        return false;
    }
    layout.formatTag = Le16(head + 20);
    layout.channels = Le16(head + 22);
    layout.sampleRate = SignedLe32(head + 24);
    layout.blockAlign = Le16(head + 32);
    layout.hasSubFormat = false;
    layout.subFormatTag = 0;
    // The extension of an extensible format chunk: its size (2 bytes at 36), the valid bits, the
    // channel mask and at 44 the subformat GUID, whose first two bytes are a format tag.
    constexpr std::uint16_t kExtensible = 0xFFFE;
    unsigned char extension[24];
    if (layout.formatTag == kExtensible && formatSize >= 40 &&
        ReadAt(file, 36, extension, sizeof(extension)) && Le16(extension) >= 22) {
        static const unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        const unsigned char* guid = extension + 8;
        layout.hasSubFormat = true;
        if (std::memcmp(guid + 2, kGuidTail, sizeof(kGuidTail)) == 0) {
            layout.subFormatTag = Le16(guid);
        }
    }

    // Chunk walk. Sizes are unsigned and steps stay inside the file, so the walk always moves
    // forward and ends; an odd size gets no pad byte.
    std::int64_t offset = 20 + static_cast<std::int64_t>(formatSize);
    for (;;) {
        unsigned char chunk[8];
        if (offset + 8 > fileLength || !ReadAt(file, offset, chunk, sizeof(chunk))) {
            return false;
        }
        if (std::memcmp(chunk, "data", 4) == 0) {
            break;
        }
        offset += 8 + static_cast<std::int64_t>(Le32(chunk + 4));
    }

    // The samples start after the first "data" bytes of the file, which may lie inside an
    // earlier chunk; they are at the latest those of the chunk just found.
    const std::int64_t first = FindFirstData(file, offset + 4);
    unsigned char size[4];
    if (first < 0 || first + 8 > fileLength || !ReadAt(file, first + 4, size, sizeof(size))) {
        return false;
    }
    layout.dataSizeOffset = first + 4;
    layout.declaredSize = SignedLe32(size);
    layout.bytesAfterSize = fileLength - (first + 8);
    return true;
}

std::uint16_t EncodingTag(const TWaveLayout& layout) {
    if (layout.formatTag != 0xFFFE || !layout.hasSubFormat) {
        return layout.formatTag;
    }
    switch (layout.subFormatTag) {
        case 1:  // PCM
        case 3:  // IEEE float
        case 6:  // A-law
        case 7:  // mu-law
            return layout.subFormatTag;
        default:
            // ADPCM, MPEG or an unknown GUID: read as PCM it would be noise rated as speech.
            return 0;
    }
}

int ClassifyWaveEncoding(std::uint16_t formatTag, std::uint16_t blockAlign,
                         std::uint16_t channels) {
    const std::uint16_t divisor = channels == 0 ? 1 : channels;
    // Frames that are no whole number of samples cannot be split into channels.
    if (blockAlign % divisor != 0) {
        return eSFNone;
    }
    const unsigned width = blockAlign / divisor;
    switch (formatTag) {
        case 1:
        case 0xFFFE:  // extensible without its subformat GUID: read by its width as PCM
            switch (width) {
                case 1:
                    return eSFPcm8;
                case 2:
                    return eSFPcm16;
                case 3:
                    return eSFPcm24;
                case 4:
                    return eSFPcm32;
                default:
                    return eSFNone;
            }
        case 3:
            return width == 4 ? eSFFloat32 : eSFNone;
        case 6:
            return width == 1 ? eSFALaw : eSFNone;
        case 7:
            return width == 1 ? eSFMuLaw : eSFNone;
        default:
            return eSFNone;
    }
}

bool ReadWholeStream(std::FILE* stream, std::size_t maxBytes, std::vector<unsigned char>& bytes) {
    constexpr std::size_t kBlock = 4096;
    std::vector<unsigned char> buffer(kBlock);
    std::size_t total = 0;
    for (;;) {
        // Doubles whenever the next block might not fit, never beyond the limit and a block.
        if (total + kBlock > buffer.size()) {
            buffer.resize(std::min(buffer.size() * 2, maxBytes + kBlock));
        }
        const std::size_t got = std::fread(buffer.data() + total, 1, kBlock, stream);
        total += got;
        if (total > maxBytes) {
            bytes.clear();
            return false;
        }
        if (got < kBlock) {
            break;
        }
    }
    buffer.resize(total);
    bytes.swap(buffer);
    return true;
}

}  // namespace wave_reader

int CSmartSamples::ReadFromFile(const char* path, long skip) {
    try {
        return ReadFromFileUnguarded(path, skip);
    } catch (const std::bad_alloc&) {
        // A recording larger than the memory is refused like any unreadable file, and named.
        m_NSamples = 0;
        std::fprintf(stderr, "Error: the recording '%s' does not fit in memory.\n",
                     path != nullptr ? path : "");
        return -2;
    }
}

int CSmartSamples::ReadFromFileUnguarded(const char* path, long skip) {
    m_NSamples = 0;
    unsigned char head[kHeaderBytes];
    if (!ReadHead(path, head)) {
        return -1;
    }
    int count = 0;
    std::vector<unsigned char> bytes;
    if (IsRiffWave(head)) {
        bytes = ReadWaveFile(path, count, skip);
        m_SampleRate = SignedLe32(head + 24);
        m_NChannels = Le16(head + 22);
    } else {
        bytes = ReadPCMFile(path, count, skip);
        m_SampleRate = 8000;
        m_NChannels = 1;
    }
    if (bytes.empty()) {
        return -2;
    }
    // The rate sizes the appended zeros: it must be positive and plausible, and the store
    // must stay countable in 32 bits.
    if (m_SampleRate < 1 || m_SampleRate > kMaxSampleRate) {
        return -2;
    }
    SetFFTFromRate();
    if (CapacityTooLarge(m_SampleFormat, count, m_NChannels, m_SampleRate, m_FFTHalfSize)) {
        return -2;
    }
    if (!HasSelectedChannel(path)) {
        return -4;
    }
    int capacity = 0;
    std::vector<float> samples = TranslateToNormalFormat(bytes.data(), count, capacity);
    if (samples.empty()) {
        return -4;
    }
    m_Float.swap(samples);
    m_NSamples = count;
    return 0;
}

std::vector<unsigned char> CSmartSamples::ReadWaveFile(const char* path, int& count, long skip) {
    count = 0;
    m_FileKind = 1;
    const TFile file = OpenForReading(path);
    if (!file) {
        return {};
    }
    const std::int64_t length = FileLength(file.get());
    wave_reader::TWaveLayout layout;
    if (length < 1 || !wave_reader::ScanWaveLayout(file.get(), length, layout)) {
        return {};
    }
    const std::int64_t rest = layout.bytesAfterSize;
    std::int64_t declared = layout.declaredSize;
    if (declared <= 0) {
        declared = rest;
        if (rest < 1) {
            return {};
        }
    }
    // The skip counts sample frames. Beyond the file it leaves nothing to read; a negative
    // one is held where it cannot overflow (it only widens a read that the file limits).
    const std::int64_t blockAlign = layout.blockAlign;
    const std::int64_t frames = std::clamp<std::int64_t>(skip, -(rest + 1), rest + 1);
    const std::int64_t skipBytes = frames * blockAlign;
    declared -= skipBytes;
    if (declared < 1) {
        return {};
    }
    const std::int64_t start = layout.dataSizeOffset + 4 + std::max<std::int64_t>(skipBytes, 0);
    // A declared size above what the file holds must not size the buffer.
    const std::int64_t available = length - start;
    const std::int64_t wanted = std::min(declared, available);
    if (wanted < 1 || wanted > kMaxCount) {
        return {};
    }
    const int format = wave_reader::ClassifyWaveEncoding(wave_reader::EncodingTag(layout),
                                                         layout.blockAlign, layout.channels);
    if (format == eSFNone) {
        return {};
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(wanted));
    if (fseeko(file.get(), static_cast<off_t>(start), SEEK_SET) != 0) {
        return {};
    }
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (got < 1) {
        return {};
    }
    bytes.resize(got);
    m_SampleFormat = format;
    count = static_cast<int>(got);
    // A file cut short (a copy or a recording that stopped early) is read as far as it goes,
    // but not silently: the caller analyses less than the header promises.
    const std::int64_t promised = (declared + std::min<std::int64_t>(skipBytes, 0)) / blockAlign;
    const std::int64_t read = static_cast<std::int64_t>(got) / blockAlign;
    if (read < promised) {
        std::fprintf(stderr,
                     "Warning: file '%s' is truncated: its header declares %lld samples, %lld "
                     "were read.\n",
                     path, static_cast<long long>(promised), static_cast<long long>(read));
    }
    return bytes;
}

std::vector<unsigned char> CSmartSamples::ReadPCMFile(const char* path, int& count, long skip) {
    m_FileKind = 0;
    m_SampleFormat = eSFPcm16;
    count = 0;
    if (path == nullptr) {
        return {};
    }
    const std::size_t nameLength = std::strlen(path);
    if (nameLength >= 5 && !IsPcmExt(path + nameLength - 4)) {
        return {};
    }
    const TFile file = OpenForReading(path);
    if (!file) {
        return {};
    }
    const std::int64_t length = FileLength(file.get());
    if (length <= 0) {
        return {};
    }
    // The skip counts steps of 16 bytes: one millisecond of 8000 Hz 16-bit mono.
    if (skip > 0 && skip > length / 16) {
        return {};
    }
    const std::int64_t start = skip > 0 ? 16 * static_cast<std::int64_t>(skip) : 0;
    const std::int64_t wanted = length - start;
    if (wanted <= 0 || wanted > kMaxCount) {
        return {};
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(wanted));
    if (fseeko(file.get(), static_cast<off_t>(start), SEEK_SET) != 0) {
        return {};
    }
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (got < 1) {
        return {};
    }
    bytes.resize(got);
    count = static_cast<int>(got);
    return bytes;
}

int CSmartSamples::ReadRawAudioFromStream(std::FILE* stream, int rate, int channels, long skipMs) {
    try {
        return ReadRawAudioFromStreamUnguarded(stream, rate, channels, skipMs);
    } catch (const std::bad_alloc&) {
        m_NSamples = 0;
        std::fputs("Error: the recording read from the stream does not fit in memory.\n", stderr);
        return -1;
    }
}

int CSmartSamples::ReadRawAudioFromStreamUnguarded(std::FILE* stream, int rate, int channels,
                                                   long skipMs) {
    // The byte count must stay an int: a longer stream is refused, not read on.
    constexpr auto kMaxBytes = static_cast<std::size_t>(kMaxCount);
    m_NSamples = 0;
    if (stream == nullptr) {
        return -1;
    }
    m_SampleRate = rate;
    m_NChannels = channels;
    m_Bits = 16;
    // The rate sizes the appended zeros: refused, as for a file header, outside 1 .. 2^25 Hz.
    if (rate < 1 || rate > kMaxSampleRate || std::feof(stream) != 0) {
        return -1;
    }
    std::vector<unsigned char> buffer;
    if (!wave_reader::ReadWholeStream(stream, kMaxBytes, buffer)) {
        return -1;
    }
    const std::size_t total = buffer.size();
    if (total == 0) {
        return -1;
    }
    std::printf("Read from stream: %d bytes\n", static_cast<int>(total));

    const float skipBytes = 2.0f * static_cast<float>(skipMs) * 0.001f *
                            static_cast<float>(channels) * static_cast<float>(rate);
    std::size_t start = 0;
    if (skipBytes >= 1.0f) {
        if (!(static_cast<double>(skipBytes) < static_cast<double>(total))) {
            return -1;
        }
        start = static_cast<std::size_t>(skipBytes);
        if (total <= start) {
            return -1;
        }
    }
    m_SampleFormat = eSFPcm16;
    SetFFTFromRate();
    int count = static_cast<int>(total - start);
    if (CapacityTooLarge(m_SampleFormat, count, m_NChannels, m_SampleRate, m_FFTHalfSize)) {
        return -1;
    }
    if (!HasSelectedChannel(nullptr)) {
        return -4;
    }
    int capacity = 0;
    std::vector<float> samples = TranslateToNormalFormat(buffer.data() + start, count, capacity);
    if (samples.empty()) {
        return -4;
    }
    m_Float.swap(samples);
    m_NSamples = count;
    return 0;
}

int CSmartSamples::ReadFileHeader(const char* path) {
    m_NSamples = 0;
    unsigned char head[kHeaderBytes];
    if (!ReadHead(path, head)) {
        return -1;
    }
    if (!IsRiffWave(head)) {
        m_NChannels = 1;
        m_SampleRate = 8000;
        m_SampleFormat = eSFPcm16;
        return 0;
    }
    if (!ReadWaveHeader(path)) {
        return -2;
    }
    m_SampleRate = SignedLe32(head + 24);
    m_NChannels = Le16(head + 22);
    return 0;
}

bool CSmartSamples::ReadWaveHeader(const char* path) {
    m_FileKind = 1;
    const TFile file = OpenForReading(path);
    if (!file) {
        return false;
    }
    const std::int64_t length = FileLength(file.get());
    if (length < 1) {
        m_NSamples = 0;
        return false;
    }
    wave_reader::TWaveLayout layout;
    if (!wave_reader::ScanWaveLayout(file.get(), length, layout)) {
        return false;
    }
    // A byte count, not samples.
    m_NSamples = static_cast<int>(std::min(layout.bytesAfterSize, kMaxCount));
    const int format = wave_reader::ClassifyWaveEncoding(wave_reader::EncodingTag(layout),
                                                         layout.blockAlign, layout.channels);
    if (format == eSFNone) {
        return false;
    }
    m_SampleFormat = format;
    return true;
}

bool CSmartSamples::IsPcmExt(const char* text) {
    return text != nullptr && (std::strcmp(text, ".pcm") == 0 || std::strcmp(text, ".PCM") == 0);
}

int CSmartSamples::FillChWeights(float* weights) const {
    if (weights == nullptr) {
        return 0;
    }
    const int c = std::clamp(m_NChannels, 0, 128);
    const int k = m_SelectedChannel;
    if (k != -1) {
        // A channel the file does not have gives silence.
        std::fill(weights, weights + c, 0.0f);
        if (k >= 0 && k < c) {
            weights[k] = 1.0f;
        }
    } else if (c == 2) {
        weights[0] = weights[1] = 0.5f;
    } else if (c == 3) {
        weights[0] = weights[1] = 0.5f;
        weights[2] = 1.0f;
    } else if (c == 6) {
        std::fill(weights, weights + 4, 0.25f);
        weights[4] = weights[5] = 1.0f;
    } else if (c > 0) {
        // 1 / the store's count, also where fewer entries than channels are written.
        std::fill(weights, weights + c, 1.0f / static_cast<float>(m_NChannels));
    }
    return 0;
}

bool CSmartSamples::SelectedChannelInRange() const {
    return m_SelectedChannel == -1 || (m_SelectedChannel >= 0 && m_SelectedChannel < m_NChannels);
}

bool CSmartSamples::HasSelectedChannel(const char* path) const {
    if (SelectedChannelInRange()) {
        return true;
    }
    // A channel the recording does not have would be read as silence and rated as perfect.
    if (path != nullptr) {
        std::fprintf(stderr, "Error: channel %d selected, but file '%s' has %d channel(s).\n",
                     m_SelectedChannel, path, m_NChannels);
    } else {
        std::fprintf(stderr, "Error: channel %d selected, but the stream has %d channel(s).\n",
                     m_SelectedChannel, m_NChannels);
    }
    return false;
}

std::vector<float> CSmartSamples::TranslateToNormalFormat(const unsigned char* data, int& count,
                                                          int& capacity) const {
    TSizes sizes;
    if (data == nullptr ||
        !SizesFor(m_SampleFormat, count, m_NChannels, m_SampleRate, m_FFTHalfSize, sizes) ||
        sizes.capacity > kMaxCount) {
        return {};
    }
    if (!SelectedChannelInRange()) {
        return {};
    }
    float weights[128];
    FillChWeights(weights);
    std::vector<float> out(static_cast<std::size_t>(sizes.capacity), 0.0f);
    const auto mixer =
        std::find_if(std::begin(kMixers), std::end(kMixers),
                     [this](const TEncodingMixer& m) { return m.format == m_SampleFormat; });
    if (mixer == std::end(kMixers)) {
        return {};
    }
    mixer->mix(data, sizes.frames, m_NChannels, weights, out.data());
    count = static_cast<int>(sizes.count);
    capacity = static_cast<int>(sizes.capacity);
    return out;
}
