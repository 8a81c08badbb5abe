/*
 * Converts interleaved 16-bit audio between two sample rates with speexdsp, on buffers measured in
 * bytes. start stores the settings and drops an outdated library state; process_buffer creates the
 * state when it first needs one, and stop or the destructor frees it. Since that state holds the
 * filter history, successive calls continue one stream, while equal rates bypass it with a plain
 * copy. The length functions share one rounding helper, and process_buffer uses the same estimate
 * to bound its output.
 */
#include "libs/sources/common/speexdsp/resampler.h"

#include <speex/speex_resampler.h>

#include <cassert>
#include <cstring>

namespace speexdsp {
namespace {

// ratio x length + 0.5, truncated and rounded down to an even byte count. Single precision
// is exact below 2^24 bytes and keeps the historic lengths there; longer buffers use double
// precision so that a pass-through length stays exact for recordings of hours.
size_t ScaledEvenLength(int32_t num, int32_t den, size_t length) {
    // The source rate is 0 until start has run, so a length asked for earlier comes out as 0.
    if (den == 0) {
        return 0;
    }
    uint64_t n;
    if (length < (size_t{1} << 24)) {
        const float v = static_cast<float>(num) / static_cast<float>(den) *
                            static_cast<float>(length) +
                        0.5f;
        n = static_cast<uint64_t>(v);
    } else {
        const double v = static_cast<double>(num) / static_cast<double>(den) *
                             static_cast<double>(length) +
                         0.5;
        // Converting a double beyond 64 bits to an integer is undefined, so 1.8e19, just under
        // 2^64, is the limit; the negated test also catches NaN.
        if (!(v < 1.8e19)) {
            return 0;
        }
        n = static_cast<uint64_t>(v);
    }
    // From 44100 to 8000 Hz, 1000 bytes give 181.9, cut to 181 and then to 180, so no 16-bit
    // sample is split.
    return static_cast<size_t>(n & ~uint64_t{1});
}

}  // namespace

resampler::~resampler() { stop(); }

void resampler::start(int channels, int sourceRate, int destRate, int quality) {
    // Restarting at unchanged rates keeps the live state and with it the filter history.
    if (mContext != nullptr && sourceRate == mSourceRate && destRate == mDestRate) {
        return;
    }
    stop();
    mChannels = channels;
    mSourceRate = sourceRate;
    mDestRate = destRate;
    mQuality = quality;
}

void resampler::stop() {
    if (mContext != nullptr) {
        speex_resampler_destroy(mContext);
        // Clearing the pointer lets stop run twice and makes the next conversion build a fresh
        // state.
        mContext = nullptr;
    }
}

size_t resampler::get_dest_length(size_t sourceLength) const {
    return ScaledEvenLength(mDestRate, mSourceRate, sourceLength);
}

size_t resampler::get_source_length(size_t destLength) const {
    return ScaledEvenLength(mSourceRate, mDestRate, destLength);
}

size_t resampler::process_buffer(const void* source, size_t sourceLength, size_t& sourceUsed,
                                 void* dest, size_t destCapacity) {
    assert(mSourceRate != 0 && mDestRate != 0 && "mSourceRate != 0 && mDestRate != 0");
    if (mSourceRate == 0 || mDestRate == 0) {
        return 0;
    }
    if (mSourceRate == mDestRate) {
        assert(destCapacity >= sourceLength && "destCapacity >= sourceLength");
        if (destCapacity < sourceLength) {
            return 0;
        }
        std::memcpy(dest, source, sourceLength);
        sourceUsed = sourceLength;
        return sourceLength;
    }
    if (mChannels <= 0) {
        return 0;
    }
    if (mContext == nullptr) {
        int err = 0;
        mContext = speex_resampler_init(static_cast<spx_uint32_t>(mChannels),
                                        static_cast<spx_uint32_t>(mSourceRate),
                                        static_cast<spx_uint32_t>(mDestRate), mQuality, &err);
        mError = err;
        if (mContext == nullptr) {
            return 0;
        }
    }
    const size_t frame = static_cast<size_t>(mChannels) * 2;
    // Less than one frame yields no output but is reported as consumed.
    if (frame > sourceLength) {
        sourceUsed = sourceLength;
        return 0;
    }
    const size_t needed = get_dest_length(sourceLength);
    if (needed > destCapacity) {
        return 0;
    }
    // The library counts frames in 32 bits: hand it the buffer in pieces that fit, which
    // is the same as one call since it keeps its filter state between calls.
    const auto* in = static_cast<const spx_int16_t*>(source);
    auto* out = static_cast<spx_int16_t*>(dest);
    size_t inLeft = sourceLength / frame;
    size_t outLeft = needed / frame;
    size_t inDone = 0;
    size_t outDone = 0;
    constexpr size_t kPiece = size_t{1} << 30;
    while (inLeft > 0 && outLeft > 0) {
        spx_uint32_t inLen = static_cast<spx_uint32_t>(inLeft < kPiece ? inLeft : kPiece);
        spx_uint32_t outLen = static_cast<spx_uint32_t>(outLeft < kPiece ? outLeft : kPiece);
        const int code = speex_resampler_process_interleaved_int(
            mContext, in + inDone * static_cast<size_t>(mChannels), &inLen,
            out + outDone * static_cast<size_t>(mChannels), &outLen);
        assert(code == RESAMPLER_ERR_SUCCESS && "speexCode == RESAMPLER_ERR_SUCCESS");
        if (code != RESAMPLER_ERR_SUCCESS) {
            return 0;
        }
        // Without progress on either side the loop would not end.
        if (inLen == 0 && outLen == 0) {
            break;
        }
        // The library has replaced both lengths by the frames it really took and wrote.
        inDone += inLen;
        outDone += outLen;
        inLeft -= inLen;
        outLeft -= outLen;
    }
    sourceUsed = inDone * frame;
    return outDone * frame;
}

void denoiser::process(short* /*samples*/, unsigned long /*n*/) {}

}  // namespace speexdsp
