#pragma once
// Detector "VADClipping": finds talk spurts whose head or tail was cut off by a voice switch in
// the path. Every 80-sample frame at 8000 Hz goes through the voice activity detector; the last
// ten frame energies and decisions are kept, and at a speech onset (or end) the energy just
// inside the spurt is compared with the energy just outside it. Also reports the voice decision,
// voice and silence energy statistics and the activity detector's features of the last frame.
// Record 0 is recomputed from the input channels after every PutSound.

#include "detectors/CSChannelsProcessor.h"
#include "libs/sources/common/CVAD.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

struct TSVADClippingChannel {
    static constexpr std::size_t kHistory = 10;

    std::unique_ptr<CVAD> vad;  // records 1..N
    std::int64_t testedFrame = 0;
    std::int64_t frames = 0;
    bool clipped = false;
    double clipRatio = 0.0;
    std::int32_t decision = 0;
    double clipShare = 0.0;
    std::int64_t clipCount = 0;
    std::int64_t processed = 0;
    std::array<double, kHistory> energies{};         // oldest first
    std::array<std::int32_t, kHistory> decisions{};  // oldest first
    std::array<short, 80> frame{};
    long fill = 0;
    double voiceEnergy = 0.0;
    double silenceEnergy = 0.0;
    double voiceFrames = 0.0;
    double silenceFrames = 0.0;
    double energyDifference = 0.0;
    double voicePercentage = 0.0;
    std::array<float, 10> lsf{};
    std::array<float, 10> reflection{};
    std::array<float, 10> lsp{};
    double minTracker = 0.0;
    double lowBandEnergy = 0.0;
    double smoothedEnergy = 0.0;
    double smoothedLowBandEnergy = 0.0;
    double smoothedZeroCrossings = 0.0;
    double previousEnergy = 0.0;
    std::int32_t voiceFlag = 0;
    std::array<float, 2> rc{};
    ESCodecsTypes codec = ecUnKnownCodec;
    std::unique_ptr<CSReSampler> resampler;  // records 1..N
};

class CSVADClippingDetector
    : public CSChannelsProcessor<CSVADClippingDetector, TSVADClippingChannel> {
public:
    static constexpr int kFrameLength = 80;

    CSVADClippingDetector() = default;

    // 10 ln(max(sum of squares, 1) x 0.0125 + 1e-38), at least 0.
    static double GetEnergy(const short* frame);

private:
    friend class CSChannelsProcessor<CSVADClippingDetector, TSVADClippingChannel>;

    static constexpr double kFrameTime = 0.01;
    static constexpr int kNotInitCode = qdetErrVADClippingNotInitialized;
    static constexpr ESChannelZero kChannelZero = czAggregated;
    static constexpr bool kResamplerFilter = true;
    using TResult = TSVADClippingResult;
    static constexpr std::size_t kParamsCount = 6;
    static const TSParamRow<CSVADClippingDetector> dParams[kParamsCount];

    bool BuildChannel(TSVADClippingChannel& record, long index);
    void AggregateChannelZero();
    void ProcessSample(TSVADClippingChannel& record, short sample);
    void ProcessFrame(TSVADClippingChannel& record) const;
    void TestClipping(TSVADClippingChannel& record) const;
    bool IsChannelReady(const TSVADClippingChannel& record, int& notReadyCode) const;
    void FillResult(const TSVADClippingChannel& record, TSVADClippingResult& result) const;

    double m_ClpProbThreshRight = 50.0;
    double m_HeadEnergyBoundRight = 3.0;
    double m_ProbCoeffRight = 6.0;
    double m_ClpProbThreshLeft = 50.0;
    double m_HeadEnergyBoundLeft = 0.5;
    double m_ProbCoeffLeft = 8.0;
};
