#pragma once
// Detector "UnNSil": looks for rapid alternation of loud and quiet stretches (gating, dropouts
// cutting silences into speech). Over blocks of 2.6 s at 8000 Hz, every 0.65 s, it marks where
// the level of overlapping 320 ms windows rises above 300 or falls below 100 (16-bit units),
// and after bursts of marks takes the mean sample value of the signal that follows; the value
// is that mean as 10 log10(|mean| + 1). Record 0 is the mean of the input channels.

#include "detectors/CSChannelsProcessor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct TSUnNSilChannel {
    std::vector<double> block;  // 8000 Hz samples as their integer values
    long fill = 0;
    std::int64_t analyses = 0;
    ESCodecsTypes codec = ecUnKnownCodec;
    double value = 0.0;
    std::unique_ptr<CSReSampler> resampler;
};

class CSUnnaturalSilencesDetector
    : public CSChannelsProcessor<CSUnnaturalSilencesDetector, TSUnNSilChannel> {
public:
    static constexpr long kBlockLength = 20800;  // 2.6 s
    static constexpr long kHop = 5200;           // 0.65 s
    static constexpr int kMaxMarks = 50;

    CSUnnaturalSilencesDetector() = default;

    // Analyses n samples; value becomes the level of the mean after the bursts (0 without a
    // mark), or stays as it was when the block needs 50 marks or more. True when a burst was
    // found.
    bool DetectUnnaturalSilences(const double* x, long n, double& value);

private:
    friend class CSChannelsProcessor<CSUnnaturalSilencesDetector, TSUnNSilChannel>;

    static constexpr double kFrameTime = 0.65;
    static constexpr int kNotInitCode = qdetErrUnNSilNotInitialized;
    static constexpr ESChannelZero kChannelZero = czAggregated;
    static constexpr bool kResamplerFilter = true;
    using TResult = TSUnNSilResult;
    static const std::array<TSParamRow<CSUnnaturalSilencesDetector>, 0> dParams;

    bool BuildChannel(TSUnNSilChannel& record, long index);
    void ProcessSample(TSUnNSilChannel& record, short sample);
    void AggregateChannelZero();
    bool IsChannelReady(const TSUnNSilChannel& record, int& notReadyCode) const;
    void FillResult(const TSUnNSilChannel& record, TSUnNSilResult& result) const;

    // Work areas of the analysis, shared by all channels.
    std::array<std::int32_t, kMaxMarks> m_Rises{};
    std::array<std::int32_t, kMaxMarks> m_Falls{};
    std::array<std::int32_t, kMaxMarks> m_Marks{};
};
