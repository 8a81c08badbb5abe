#pragma once
// A thin owner of the speexdsp resampler for interleaved 16-bit samples on byte buffers.
// The library state is made lazily by the first process_buffer with two different rates;
// at equal rates the bytes pass through unchanged. All lengths are in bytes.

#include <cstddef>
#include <cstdint>

struct SpeexResamplerState_;
typedef struct SpeexResamplerState_ SpeexResamplerState;

namespace speexdsp {

class resampler {
public:
    resampler() = default;
    ~resampler();
    resampler(const resampler&) = delete;
    resampler& operator=(const resampler&) = delete;

    void start(int channels, int sourceRate, int destRate, int quality);
    void stop();

    // Returns the bytes written to dest; sourceUsed receives the bytes consumed.
    // 0 when the library state cannot be made, the destination is too small or a rate is 0.
    size_t process_buffer(const void* source, size_t sourceLength, size_t& sourceUsed, void* dest,
                          size_t destCapacity);

    size_t get_dest_length(size_t sourceLength) const;
    size_t get_source_length(size_t destLength) const;

    int source_rate() const { return mSourceRate; }

    int dest_rate() const { return mDestRate; }

    int error() const { return mError; }

private:
    SpeexResamplerState* mContext = nullptr;
    int32_t mError = 0;
    int32_t mSourceRate = 0;
    int32_t mDestRate = 0;
    int32_t mChannels = 0;
    int32_t mQuality = 0;
};

// Placeholder stage kept for interface compatibility: it leaves the samples as they are.
class denoiser {
public:
    void process(short* samples, unsigned long n);
};

}  // namespace speexdsp
