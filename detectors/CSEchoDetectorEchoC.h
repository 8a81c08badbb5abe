#pragma once
// Detector "EchoEchoC": for each channel of a pair an adaptive canceller predicts the channel's
// low-passed 8000 Hz signal from its partner's; every 2000 samples (250 ms) the channel's power
// and the power of what the canceller leaves are compared (dB). The more of a channel the
// partner explains, the stronger the partner's echo in it. Record 0 holds the mean.

#include "detectors/CLinearEchoCanceller.h"
#include "detectors/CSEchoPairProcessor.h"

#include <array>
#include <cstdint>
#include <memory>

struct TSEchoEchoCChannel {
    static constexpr int kWindow = 2000;
    std::int64_t position = 0;
    std::array<short, kWindow> input{};
    std::array<short, kWindow> residual{};
    double attenuation = 0.0;
    double inputLevel = 0.0;
    double negResidualLevel = 0.0;
    ESCodecsTypes codec = ecUnKnownCodec;
    std::unique_ptr<CLinearEchoCanceller, TSCancellerRelease> canceller;
    std::unique_ptr<CSReSampler> resampler;
    std::unique_ptr<CFIRFilter> lowPass;
};

class CSEchoDetectorEchoC : public CSEchoPairProcessor<CSEchoDetectorEchoC, TSEchoEchoCChannel> {
public:
    CSEchoDetectorEchoC() = default;

    // LogEnergyCoefficient x log10(max(sum of x^2, 1) / n + 1e-38).
    double GetEnergy(const short* x, int n) const;
    void AddSampleToChannel(long channel, short own, short partner);

private:
    friend class CSChannelsProcessor<CSEchoDetectorEchoC, TSEchoEchoCChannel>;
    friend class CSEchoPairProcessor<CSEchoDetectorEchoC, TSEchoEchoCChannel>;

    static constexpr double kFrameTime = 0.25;
    static constexpr int kNotInitCode = qdetErrEchoNotInitialized;
    static constexpr ESChannelZero kChannelZero = czAggregated;
    static constexpr bool kResamplerFilter = true;
    using TResult = TSEchoEchoCResult;
    static constexpr std::size_t kParamsCount = 2;
    static const TSParamRow<CSEchoDetectorEchoC> dParams[kParamsCount];

    static void* BetaField(CSEchoDetectorEchoC& d, long channel);

    bool BuildChannel(TSEchoEchoCChannel& record, long index);
    void ProcessPair(long a, short fa, short fb);
    // The sample and its residual enter the windows; a full window gives the three levels.
    void StoreSample(TSEchoEchoCChannel& r, short own, short residual);
    void AggregateChannelZero();
    bool IsChannelReady(const TSEchoEchoCChannel& record, int& notReadyCode) const;
    void FillResult(const TSEchoEchoCChannel& record, TSEchoEchoCResult& result) const;

    double m_LogEnergyCoefficient = 10.0;
};
