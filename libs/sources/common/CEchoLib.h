#pragma once
// Echo finder: the autocorrelation of one block of mono samples (kissfft real FFT), the lags
// that stand out from the whole lag range and from their own neighbourhood, merged into at most
// 50 echoes of (delay in s, level in dB relative to the strongest correlation). The output's pair
// array is allocated with malloc by run() and belongs to the caller, who frees it with free().
// In the fenq build the class and SPROP live in the global namespace; echo_lib:: names them too.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct kiss_fftr_state;

// What the caller hands the finder. Delays and lengths in ms, edges in Hz.
struct ECHOTEST_INPUT {
    std::uint64_t reserved;  // 0; not read
    float* samples;          // the block, any scale
    std::int32_t rate;       // Hz
    std::int64_t count;      // samples in the block
    std::int32_t minDelayMs;
    std::int32_t bufferLimitMs;  // longest part of the block analysed
    std::int32_t windowKind;     // carried, not applied
    float peakRatio;             // least ratio of a neighbourhood's maximum to its mean
    float spanMs;                // neighbourhood half-width
    bool isLPFir;
    float lpPass;  // Hz
    float lpStop;  // Hz
    float lpAtt;   // dB
    float minRMS;
    bool isDoubleCondition;
    bool isUseAntiphase;
    float localFactor;   // scales the neighbourhood threshold
    float globalFactor;  // scales the whole-range threshold
};

// The usual search settings (those of the mono echo detector's defaults) for a block of count
// samples at rate Hz: echoes from 50 ms on, the whole block analysed, antiphase on.
ECHOTEST_INPUT EchoSearchDefaults(float* samples, std::int32_t rate, std::int64_t count);

// count (0..50) pairs of floats: delay in seconds, level in dB.
struct ECHOTEST_OUTPUT {
    std::int32_t count;
    float* pairs;  // malloc'ed room for count + 1 pairs, or null
};

#if !defined(COMMON_FLAVOUR_FENQ)
namespace echo_lib {
#endif

// The run's working copy of the settings, delays and span in seconds.
struct SPROP {
    std::int32_t rate;
    std::int64_t count;
    float minDelay;
    float bufferLimit;
    float peakRatio;
    float span;
    float minRMS;
    bool isDoubleCondition;
    bool isUseAntiphase;
    float localFactor;
    float globalFactor;
};

class CEchoLib {
public:
    static constexpr int kMaxEchoes = 50;
    static constexpr std::int32_t kErrFFTMemory = 3;
    static constexpr std::int32_t kErrCandidatesMemory = 4;

    struct TLagValue {
        std::int32_t lag;
        float value;
    };

    CEchoLib() = default;
    ~CEchoLib();
    CEchoLib(const CEchoLib&) = delete;
    CEchoLib& operator=(const CEchoLib&) = delete;

    // 1: in is null (out untouched); 2: no samples (out count 0); 0 otherwise, also without
    // echoes. On 0 with echoes, out holds them sorted by delay.
    int run(ECHOTEST_INPUT* in, ECHOTEST_OUTPUT* out);

    // The number of base-2 digits of n (1 for 0 and 1); 2 to that power.
    static unsigned long NextPow2(unsigned long n);
    static unsigned long CalculateFftSize(unsigned long n);

    // The two sort orders of (lag, value) pairs: value descending, and lag ascending.
    static bool coefs_by_value(const TLagValue& a, const TLagValue& b);
    static bool coefs_by_position(const TLagValue& a, const TLagValue& b);

    // The lags first .. end - 1 whose values exceed T, in lag order (the leading candidates of
    // the value sort, which the search then takes by lag); total receives the number of lags.
    static std::vector<TLagValue> CandidatesAbove(const std::vector<float>& a, std::int64_t first,
                                                  std::int64_t end, double T, std::int64_t& total);

    std::int32_t GetError() const { return m_Error; }

    // A hook that would window the FFT buffer; nothing sets it.
    void (*m_WindowHook)(float* buffer, std::size_t length) = nullptr;

private:
    // The DC-free autocorrelation of the first L samples (empty when the block is too quiet or a
    // buffer cannot be had); L is set.
    std::vector<float> do_fft(std::vector<float>& x, const SPROP& p, std::int64_t& L);
    // The echoes of the autocorrelation a into m_Echoes; returns their number.
    int detect_peaks(std::vector<float>& a, std::int64_t L, const SPROP& p);
    bool PrepareFFT(std::size_t size);
    void FreeFFT();

    std::int32_t m_Error = 0;
    kiss_fftr_state* m_Forward = nullptr;
    kiss_fftr_state* m_Inverse = nullptr;
    void* m_Spectrum = nullptr;  // size / 2 + 1 kissfft complex values (malloc)
    std::size_t m_FFTSize = 0;
    TLagValue m_Echoes[kMaxEchoes] = {};
};

#if !defined(COMMON_FLAVOUR_FENQ)
}  // namespace echo_lib
#else
namespace echo_lib {
using ::CEchoLib;
using ::SPROP;
}  // namespace echo_lib
#endif
