// ReadRawAudioFromStream on a stream over the input bytes: first the way wexa reads standard
// input (8000 Hz, one channel, no skip) over the whole input, then with a rate, channel count and
// skip taken from its first 8 bytes over the rest of it. After each successful read, the store's
// fields and its float array and 16-bit view are checked.
#include "libs/sources/common/CSmartSamples.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fuzz/FuzzSupport.h"

namespace {

constexpr int kMaxRate = 1 << 25;
constexpr int kViewedCapacity = 1 << 18;

std::int32_t SignedLe32(const std::uint8_t* b) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | b[i];
    }
    std::int32_t out = 0;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

void ReadStream(const std::uint8_t* data, std::size_t size, int rate, int channels, long skipMs) {
    CSmartSamples s;
    const int code = s.ReadRawAudioFromStream(fuzz_support::OpenStream(data, size).get(), rate,
                                              channels, skipMs);
    FUZZ_CHECK(code == 0 || code == -1 || code == -4);
    FUZZ_CHECK((code == 0) == s.Check());
    // Nothing to read, or a rate that would size the zeros beyond reason, is refused first.
    if (size == 0 || rate < 1 || rate > kMaxRate) {
        FUZZ_CHECK(code == -1);
    }
    // Only the channel count is left for the conversion to refuse.
    if (code == -4) {
        FUZZ_CHECK(channels < 1 || channels > 127);
    }
    if (code != 0) {
        return;
    }
    FUZZ_CHECK(s.GetSampleRate() == rate && s.GetNChannels() == channels);
    FUZZ_CHECK(s.GetSampleBits() == 16 && s.GetSampleType() == eSFPcm16);
    const int half = rate / 2;
    const int frames = s.GetNSamples() - half;
    // The skip drops whole bytes from the front; what is left is read as 16-bit frames.
    FUZZ_CHECK(frames >= 0 && static_cast<std::size_t>(frames) <= size / 2 / channels);
    const int capacity = s.GetCapacity();
    FUZZ_CHECK(capacity == frames + std::max(4 * s.GetFFTHalfBufferSize(), 2 * half));

    // The samples read, then the zeros after them: next to the samples, at the end and every
    // 509th in between (a high rate makes millions of them), the last entry of the arrays read.
    const float* f = s.GetFloatSamples();
    FUZZ_CHECK(f != nullptr);
    for (int i = 0; i < frames; ++i) {
        FUZZ_CHECK(std::isfinite(f[i]) && std::fabs(f[i]) <= 3.0f);
    }
    // The 16-bit view (wexa's next step) of stores up to 2^18 samples: beyond, building it takes
    // most of a second per input in this build and does the same as below.
    const std::int16_t* v = capacity <= kViewedCapacity ? s.GetShortSamples() : nullptr;
    FUZZ_CHECK(v != nullptr || capacity > kViewedCapacity);
    auto zero = [f, v](int i) { FUZZ_CHECK(f[i] == 0.0f && (v == nullptr || v[i] == 0)); };
    for (int i = frames; i < capacity && i < frames + 64; ++i) {
        zero(i);
    }
    for (int i = frames; i < capacity; i += 509) {
        zero(i);
    }
    zero(capacity - 1);
    // In wexa a mono stream comes back from the 16-bit view exactly as it was read.
#if defined(COMMON_FLAVOUR_WEXA)
    if (v != nullptr && channels == 1 && skipMs == 0) {
        for (int i = 0; i < frames; ++i) {
            const auto lo = static_cast<std::uint16_t>(data[2 * i]);
            const auto hi = static_cast<std::uint16_t>(data[2 * i + 1]);
            FUZZ_CHECK(static_cast<std::uint16_t>(v[i]) == (lo | (hi << 8)));
        }
    }
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadStream(data, size, 8000, 1, 0);
    if (size >= 8) {
        // Rate: bytes 0-3 as a signed number. A negative one is passed as it is; a positive one
        // is taken modulo 96001 (the rates of recordings), except when its bits 25 to 30 are all
        // set: then its bits 0 to 24 plus 2 give every rate up to the first refused one, 2^25 + 1
        // (the zeros of a high rate cost time, so they come in one of 64). Channels: byte 4 as a
        // signed number; skip: bytes 5-7 as a signed number of milliseconds.
        const std::int32_t word = SignedLe32(data);
        const bool anyRate = (word & 0x7E000000) == 0x7E000000;
        const int rate = word < 0 ? word : anyRate ? (word & 0x01FFFFFF) + 2 : word % 96001;
        const int channels = static_cast<std::int8_t>(data[4]);
        const std::uint8_t skipBytes[4] = {data[5], data[6], data[7],
                                           static_cast<std::uint8_t>(data[7] >= 0x80 ? 0xFF : 0)};
        const long skipMs = SignedLe32(skipBytes);
        ReadStream(data + 8, size - 8, rate, channels, skipMs);
    }
    return 0;
}
