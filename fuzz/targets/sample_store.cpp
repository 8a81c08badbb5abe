// The sample store's file readers on the input bytes, built once per flavour of the common layer
// (sample_store_wexa, sample_store_fenq): the header-only reader and ReadFromFile on the bytes
// written to a ".wav" file and to a ".pcm" file (the raw branch), then every view read back, a
// cut, both trims and the statistics, the way the analysis run and the comparison engine use a
// store.
//
// The options of a run come from bytes 4-7 of the input, the RIFF size, which the readers
// ignore (in a raw file they are samples as well): byte 4 the selected channel, byte 5 the
// skip, byte 6 the two cut lengths, byte 7 the trim level.
#include "libs/sources/common/CSmartSamples.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "fuzz/FuzzSupport.h"

namespace {

// What a header may claim: the readers refuse any other rate or channel count.
constexpr int kMaxRate = 1 << 25;
constexpr int kMaxChannels = 127;
// Stores up to this capacity (rates up to 2^18 Hz, beyond every real one) go through the views,
// the cut, the trims and the statistics.
constexpr int kExercisedCapacity = 1 << 18;

struct TOptions {
    int channel = -1;
    long skip = 0;
    long cutBeginMs = 0;
    long cutEndMs = 0;
    double trimDb = 0.0;
};

constexpr long kCutsMs[16] = {0,    0,     1,  10,    100,      499,      500,      1000,
                              2500, 60000, -1, -1000, LONG_MAX, LONG_MIN, 1L << 40, 3};

TOptions OptionsOf(const std::uint8_t* data, std::size_t size) {
    TOptions o;
    if (size < 8) {
        return o;
    }
    const std::uint8_t b4 = data[4];
    const std::uint8_t b5 = data[5];
    const std::uint8_t b6 = data[6];
    const std::uint8_t b7 = data[7];
    // Half the values mix the channels; the others select one of -1 .. 126 (127 and more are no
    // channel of any file, and -1 is the mix again).
    o.channel = b4 < 0x80 ? -1 : static_cast<int>(b4 & 0x7F) - 1;
    // Mostly no skip; then 1 .. 62 frames, a few negative ones and both extremes.
    if (b5 >= 0xF0) {
        o.skip = -static_cast<long>(b5 - 0xEF);
    } else if (b5 >= 0xC1) {
        o.skip = b5 - 0xC0;
    } else if (b5 == 0xC0) {
        o.skip = LONG_MAX;
    } else if (b5 == 0xBF) {
        o.skip = LONG_MIN;
    }
    o.cutBeginMs = kCutsMs[b6 & 0x0F];
    o.cutEndMs = kCutsMs[b6 >> 4];
    // Trim levels from below the level of a zero sample (-23.8 dB) to above full scale (66.5).
    if (b7 == 0xFF) {
        o.trimDb = std::numeric_limits<double>::quiet_NaN();
    } else if (b7 == 0xFE) {
        o.trimDb = std::numeric_limits<double>::infinity();
    } else if (b7 == 0xFD) {
        o.trimDb = -std::numeric_limits<double>::infinity();
    } else {
        o.trimDb = static_cast<double>(b7) * 0.5 - 30.0;
    }
    return o;
}

// The arrays of a store: the float array and the 16-bit view, taken once after the read (asking
// for the float view again would make the next 16-bit request rebuild that view).
struct TArrays {
    const float* f = nullptr;
    const std::int16_t* v = nullptr;
};

// Every sample from the count up to the capacity is zero, in the float array and in the 16-bit
// view: checked next to the count, at the end and every 509th sample in between (a rate of 2^25 Hz
// makes 2^25 of them), with the last entry of both arrays read, so that an array shorter than the
// capacity is caught.
void CheckZeroTail(const CSmartSamples& s, const TArrays& a) {
    const int n = s.GetNSamples();
    const int capacity = s.GetCapacity();
    FUZZ_CHECK(n >= 0 && n <= capacity);
    auto zero = [&a](int i) { FUZZ_CHECK(a.f[i] == 0.0f && a.v[i] == 0); };
    for (int i = n; i < capacity && i < n + 64; ++i) {
        zero(i);
    }
    for (int i = std::max(n, capacity - 64); i < capacity; ++i) {
        zero(i);
    }
    for (int i = n; i < capacity; i += 509) {
        zero(i);
    }
}

// A raw file is 16-bit mono from its first byte on, less 16 bytes per step of skip: each sample
// comes back as x / 32768 (silence when a channel other than the first is selected), and from the
// 16-bit view as x in wexa and as x scaled by 32767 / 32768 in fenq, give or take one step.
void CheckRawSamples(const std::uint8_t* data, std::size_t size, int frames, const TOptions& o,
                     const TArrays& a) {
    const std::size_t offset = o.skip > 0 ? 16 * static_cast<std::size_t>(o.skip) : 0;
    FUZZ_CHECK(offset < size && static_cast<std::size_t>(frames) == (size - offset) / 2);
    const bool selected = o.channel == -1 || o.channel == 0;
    for (int i = 0; i < frames; ++i) {
        const std::uint8_t* p = data + offset + 2 * static_cast<std::size_t>(i);
        const int x = selected ? static_cast<std::int16_t>(p[0] | (p[1] << 8)) : 0;
        FUZZ_CHECK(a.f[i] == static_cast<float>(x) / 32768.0f);
#if defined(COMMON_FLAVOUR_WEXA)
        FUZZ_CHECK(a.v[i] == x);
#else
        FUZZ_CHECK(std::abs(a.v[i] - x) <= 1);
#endif
    }
}

// A store that the reader filled: its fields, the four views, a cut, both trims and the
// statistics.
void Exercise(CSmartSamples& s, const std::uint8_t* data, std::size_t inputSize,
              const TOptions& o) {
    const int rate = s.GetSampleRate();
    const int channels = s.GetNChannels();
    FUZZ_CHECK(s.Check());
    FUZZ_CHECK(rate >= 1 && rate <= kMaxRate);
    FUZZ_CHECK(channels >= 1 && channels <= kMaxChannels);
    FUZZ_CHECK(s.GetSampleType() >= eSFPcm16 && s.GetSampleType() <= eSFFloat32);
    FUZZ_CHECK(s.GetFFTPower() >= 7 && s.GetFFTPower() <= 16);
    FUZZ_CHECK(s.GetFFTHalfBufferSize() == 1 << (s.GetFFTPower() - 1));
    // A read converts at most one frame per input byte (none when fewer bytes than a frame were
    // read) and appends its half second of zeros: the store is never larger than that, whatever
    // the header says.
    const int half = rate / 2;
    const int frames = s.GetNSamples() - half;
    FUZZ_CHECK(frames >= 0 && static_cast<std::size_t>(frames) <= inputSize);
    const bool raw = s.GetFileKind() == 0;
    FUZZ_CHECK(!raw || (rate == 8000 && channels == 1 && s.GetSampleType() == eSFPcm16));
    const int capacity = s.GetCapacity();
    FUZZ_CHECK(capacity == frames + std::max(4 * s.GetFFTHalfBufferSize(), 2 * half));
    FUZZ_CHECK(s.GetCurrentView() == eSmtFloat);
    TArrays a;
    a.f = s.GetFloatSamples();
    FUZZ_CHECK(a.f != nullptr);
    if (capacity > kExercisedCapacity) {
        // The rate alone makes a store this long (a header may claim up to 2^25 Hz); what follows
        // does the same at any length and would take seconds per input in this build, so only
        // the read is checked: the samples read and the zeros after them.
        for (int i = 0; i < frames; ++i) {
            FUZZ_CHECK(std::isfinite(a.f[i]));
        }
        for (int i = frames; i < capacity; i += 509) {
            FUZZ_CHECK(a.f[i] == 0.0f);
        }
        FUZZ_CHECK(a.f[capacity - 1] == 0.0f);
        return;
    }

    // The views, each read whole once. The samples read are finite and within the sum of the
    // channel weights (at most 3, for six channels) times full scale, except for float sources,
    // whose samples may lie anywhere in the float range; the zeros follow them.
    const bool floatSource = s.GetSampleType() == eSFFloat32;
    for (int i = 0; i < frames; ++i) {
        FUZZ_CHECK(std::isfinite(a.f[i]));
        FUZZ_CHECK(floatSource || std::fabs(a.f[i]) <= 3.0f);
    }
    long sum = 0;
    const auto* b = static_cast<const std::int8_t*>(s.GetPSamplesArray(eSmtInt8));
    const auto* w = static_cast<const std::int32_t*>(s.GetPSamplesArray(eSmtInt32));
    FUZZ_CHECK(b != nullptr && w != nullptr && s.GetCurrentView() == eSmtInt32);
    for (int i = 0; i < frames; ++i) {
        sum += b[i] + (w[i] >> 16);
    }
    FUZZ_CHECK(b[capacity - 1] == 0 && w[capacity - 1] == 0);
    a.v = s.GetShortSamples();
    FUZZ_CHECK(a.v != nullptr && s.GetCurrentView() == eSmtInt16);
    // Asked again while current, the 16-bit view is the same array.
    FUZZ_CHECK(s.GetShortSamples() == a.v);
    for (int i = 0; i < frames; ++i) {
        sum += a.v[i];
    }
    FUZZ_CHECK(sum != LONG_MIN);
    CheckZeroTail(s, a);
    FUZZ_CHECK(s.GetSoundTime() >= 0.0f);
    if (raw) {
        CheckRawSamples(data, inputSize, frames, o, a);
    }

    // The cut, with the 16-bit view current as wexa has it.
    const int before = s.GetNSamples();
    const int cut = s.CutSamples(o.cutBeginMs, o.cutEndMs);
    FUZZ_CHECK(cut >= -5 && cut <= 0);
    FUZZ_CHECK(s.GetNSamples() <= before && (cut == 0 || s.GetNSamples() == before));
    CheckZeroTail(s, a);

    // wexa's trim, then fenq's on what is left.
    FUZZ_CHECK(s.GetShortSamples() == a.v);
    const int beforeTrim = s.GetNSamples();
    s.TrimIt(o.trimDb);
    FUZZ_CHECK(s.GetNSamples() <= beforeTrim);
    CheckZeroTail(s, a);
    double headMs = -1.0;
    double tailMs = -1.0;
    const int beforeRunTrim = s.GetNSamples();
    s.TrimIt(o.trimDb, headMs, tailMs);
    FUZZ_CHECK(s.GetNSamples() <= beforeRunTrim);
    FUZZ_CHECK(std::isfinite(headMs) && std::isfinite(tailMs) && headMs >= 0.0 && tailMs >= 0.0);
    CheckZeroTail(s, a);

    // The statistics, on the 16-bit view and the float array that the trims left.
    std::int16_t mean = 0;
    std::int16_t lo = 0;
    std::int16_t hi = 0;
    double stuck = -1.0;
    s.GetSamplesStat(mean, lo, hi, stuck);
    // The mean is a sum of s[i] / n: its rounding may take it one step past an extreme.
    FUZZ_CHECK(lo <= hi && mean >= lo - 1 && mean <= hi + 1);
    FUZZ_CHECK(stuck >= 0.0 && stuck <= 200.0);
    const float energy = s.CalculateEnergy();
    FUZZ_CHECK(!std::isnan(energy) && energy > 0.0f);
    const float rms = s.CalculateRMS();
    FUZZ_CHECK(!std::isnan(rms) && rms >= 0.0f);
    bool bounded = false;
    const float bRms = s.CalculateRMSBounded(bounded);
    FUZZ_CHECK(!std::isnan(bRms) && bRms >= 0.0f);
    CSmartSamples::crc32(a.v, static_cast<unsigned long>(s.GetNSamples()));
    FUZZ_CHECK(s.ApplyCoefficient(0.5f) == s.GetNSamples());
}

bool IsRiffWave(const std::uint8_t* data, std::size_t size) {
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
}

// The header-only reader on one path and, when read is set, ReadFromFile with the store read
// exercised; returns the read's code, or 1 when nothing was read.
int ReadOne(const char* path, const std::uint8_t* data, std::size_t size, const TOptions& o,
            bool read) {
    {
        CSmartSamples header;
        const int code = header.ReadFileHeader(path);
        FUZZ_CHECK(code == 0 || code == -1 || code == -2);
        // The header-only reader fills no samples.
        FUZZ_CHECK(!header.Check());
        FUZZ_CHECK(header.GetNSamples() >= 0);
        FUZZ_CHECK(code != -1 || size < 44);
    }
    if (!read) {
        return 1;
    }
    CSmartSamples s;
    s.SelectChannel(o.channel);
    const int code = s.ReadFromFile(path, o.skip);
    FUZZ_CHECK(code == 0 || code == -1 || code == -2 || code == -4);
    FUZZ_CHECK((code == 0) == s.Check());
    FUZZ_CHECK(code != -1 || size < 44);
    if (code == 0) {
        Exercise(s, data, size, o);
    }
    // A read store refuses another channel and keeps its own.
    bool refused = false;
    try {
        s.SelectChannel(o.channel + 1);
    } catch (const std::runtime_error&) {
        refused = true;
    }
    FUZZ_CHECK(refused == s.Check());
    FUZZ_CHECK(s.GetSelectedChannel() == (refused ? o.channel : o.channel + 1));
    return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TOptions o = OptionsOf(data, size);
    // A RIFF/WAVE file is read the same whatever its name, so the ".pcm" path, which opens the
    // raw branch for every other file, reads only those; a ".wav" path refuses them.
    const bool riff = IsRiffWave(data, size);
    const int wav =
        ReadOne(fuzz_support::ScratchFile(".wav").Write(data, size), data, size, o, true);
    FUZZ_CHECK(riff || wav == (size < 44 ? -1 : -2));
    ReadOne(fuzz_support::ScratchFile(".pcm").Write(data, size), data, size, o, !riff);
    return 0;
}
