#pragma once
// Detector "EchoRec": on windows of 4000 low-passed 8000 Hz samples (500 ms) that advance by
// 1000, for each channel of a pair: the normalised correlation of the two windows as a level
// in dB, and the cross-covariance with the partner at 300 lags 10 samples apart (a peak at
// lag L: the partner carries this channel's copy delayed by 10 L samples). Record 0: the mean.

#include "detectors/CSEchoPairProcessor.h"

#include <array>
#include <cstdint>
#include <memory>

struct TSEchoRecChannel {
    static constexpr int kWindow = 4000;
    static constexpr int kLags = 300;
    std::int64_t fill = 0;
    std::array<short, kWindow> window{};
    std::array<double, kLags> covariance{};
    double largest = 0.0;
    std::int64_t lag = 0;
    double second = 0.0;  // the largest covariance away from the first peak
    std::int64_t lag2 = 0;
    double level = 0.0;
    std::uint8_t valid = 0;
    ESCodecsTypes codec = ecUnKnownCodec;
    std::unique_ptr<CSReSampler> resampler;
    std::unique_ptr<CFIRFilter> lowPass;
};

class CSEchoDetectorRec : public CSEchoPairProcessor<CSEchoDetectorRec, TSEchoRecChannel> {
public:
    // The second peak lies more than this many lag steps from the first.
    static constexpr int kSecondPeakGap = 2;

    CSEchoDetectorRec() = default;

    // Appends x while the window holds fewer than 4000 samples; true when it is now full.
    bool AddSampleToChannel(long channel, short x);
    void ShiftOneChannel(long channel);
    static short CalculateAverage(const short* x);
    // The covariance at a lag of tau samples over n = 4000 - tau terms; 0 when n < 1.
    static double CalculateRxyTau(const short* x, const short* y, short mx, short my, int tau);
    // CalculateRxyTau(x, y, mx, my, 10 L) for L = 0 .. kLags - 1 into R, to the bit: each
    // lag's sum keeps its order; six lags run in one loop so their additions overlap.
    static void CalculateCovariances(const short* x, const short* y, short mx, short my, double* R);
    void ProcessOneChannel(long channel, const short* x, const short* y);

private:
    friend class CSChannelsProcessor<CSEchoDetectorRec, TSEchoRecChannel>;
    friend class CSEchoPairProcessor<CSEchoDetectorRec, TSEchoRecChannel>;

    static constexpr double kFrameTime = 0.5;
    static constexpr int kNotInitCode = qdetErrEchoNotInitialized;
    static constexpr ESChannelZero kChannelZero = czAggregated;
    static constexpr bool kResamplerFilter = true;
    using TResult = TSEchoRecResult;
    static constexpr std::size_t kParamsCount = 1;
    static const TSParamRow<CSEchoDetectorRec> dParams[kParamsCount];

    bool BuildChannel(TSEchoRecChannel& record, long index) { return BuildLowPass(record, index); }

    void ProcessPair(long a, short fa, short fb);
    void AggregateChannelZero();
    bool IsChannelReady(const TSEchoRecChannel& record, int& notReadyCode) const;
    void FillResult(const TSEchoRecChannel& record, TSEchoRecResult& result) const;

    double m_LogEnergyCoefficient = -20.0;
};
