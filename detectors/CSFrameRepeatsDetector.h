#pragma once
// Detector "FrRep": frame repeats as left by the packet-loss concealment of speech codecs.
// Every second the last 3 s of a channel at 8000 Hz are analysed: frames of 256 samples, 32
// apart, that are loud and not periodic at short range are cross-correlated (FFT) with the 512
// samples that follow them; the best match of each group of eight frames counts as a repeat
// when it is strong and lies at a plausible distance. Record 0 is the mean of the channels.

#include "detectors/CDFFT.h"
#include "detectors/CSChannelsProcessor.h"

#include <cstddef>
#include <memory>
#include <vector>

// What the analysis of one window found frame by frame, for the next window: a second on,
// the same samples make the same frames again, and their matches need not be computed twice.
struct TSFrRepMemo {
    struct TSFrame {
        bool known = false;       // the short-range test was made
        double shortValue = 0.0;  // its value
        double value = 0.0;       // the long match, made when shortValue was below the limit
        long lag = 0;
    };

    std::vector<double> signal;  // the window analysed last
    std::vector<TSFrame> frames;
};

struct TSFrRepChannel {
    static constexpr long kLength = 24000;  // 3 s at 8000 Hz
    static constexpr long kStep = 8000;     // analysed every second

    std::vector<double> signal;  // records 1..N: kLength samples
    long fill = 0;
    long analyses = 0;
    ESCodecsTypes codec = ecUnKnownCodec;
    double repeats = 0.0;
    double repeatEnergy = 0.0;
    std::unique_ptr<CSReSampler> resampler;
    TSFrRepMemo memo;
};

class CSFrameRepeatsDetector : public CSChannelsProcessor<CSFrameRepeatsDetector, TSFrRepChannel> {
public:
    static constexpr int kHop = 32;
    static constexpr int kFrameLength = 256;

    // The value and lag of the best match of two signals. Method 0 takes |c| against the
    // energies plus n k each; method 1 the signed c against the energies (0 counted as n k).
    struct TSMatch {
        double value;
        long lag;
    };

    CSFrameRepeatsDetector() = default;

    // One analysis of n samples: the repeats and their energy per sample.
    // With a memo, frames whose samples equal those of a frame of the window analysed last
    // (shift samples further on, to the bit) take that frame's matches instead of computing
    // them again; the memo then keeps this window's. The results are the same.
    void DecodeFrameRepeats(const double* x, long n, double& repeats, double& energy,
                            TSFrRepMemo* memo = nullptr, long shift = 0);
    TSMatch Periodicity(const double* a, int na, const double* b, int nb, int n, double fLo,
                        double fHi, double k, int mode);
    // The envelope of the L samples of x (n samples) from `start`: the RMS of the frame under
    // a half-sine window, against L / 2. 0 for a frame that does not lie inside x.
    double Envelope(const double* x, long n, long start, int L);
    // The sum of x[k] squared for from <= k < to.
    static double GetPow(const double* x, long from, long to);

private:
    friend class CSChannelsProcessor<CSFrameRepeatsDetector, TSFrRepChannel>;

    static constexpr double kFrameTime = 1.0;
    static constexpr int kNotInitCode = qdetErrFrRepNotInitialized;
    static constexpr ESChannelZero kChannelZero = czAggregated;
    static constexpr bool kResamplerFilter = true;
    using TResult = TSFrRepResult;
    static constexpr std::size_t kParamsCount = 2;
    static const TSParamRow<CSFrameRepeatsDetector> dParams[kParamsCount];

    bool BuildChannel(TSFrRepChannel& record, long index);
    void AggregateChannelZero();
    void ProcessSample(TSFrRepChannel& record, short sample);
    bool IsChannelReady(const TSFrRepChannel& record, int& notReadyCode) const;
    void FillResult(const TSFrRepChannel& record, TSFrRepResult& result) const;
    const std::vector<double>& Window(int length);

    // Shared by all channels: one per transform size, so that the tables stay built.
    CDFFT m_FFT;       // 1024 points
    CDFFT m_ShortFFT;  // 128 points
    std::vector<double> m_Window;
    int m_WindowLength = -1;
    std::vector<double> m_A;  // work arrays of Periodicity
    std::vector<double> m_B;
    std::vector<double> m_C;
};
