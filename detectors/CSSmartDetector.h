#pragma once
// Detector "Smart": classes the voice of a signal from its pitch track. Every second of 8000 Hz
// input the pitch tracker runs over a five-second window (the last five seconds once that much
// has come; before that the window's unfilled tail is zero) and its classification is kept:
// class 2, no usable voicing, is the poor one. Record 0 takes the classification of the most
// confident input channel after every PutSound.

#include "detectors/CSChannelsProcessor.h"
#include "libs/sources/common/CPitchProcessor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct TSSmartChannel {
    std::vector<short> window;  // five seconds at 8000 Hz, zero when built
    std::int64_t fill = 0;
    TPitchClass classification;
    std::int64_t analyses = 0;
    ESCodecsTypes codec = ecUnKnownCodec;
    std::unique_ptr<CPitchProcessor> tracker;
    std::unique_ptr<CSReSampler> resampler;  // records 1..N
};

class CSSmartDetector : public CSChannelsProcessor<CSSmartDetector, TSSmartChannel> {
public:
    static constexpr std::int64_t kWindowLength = 40000;
    static constexpr std::int64_t kStep = 8000;

    CSSmartDetector() = default;

private:
    friend class CSChannelsProcessor<CSSmartDetector, TSSmartChannel>;

    static constexpr double kFrameTime = 1.0;
    static constexpr int kNotInitCode = qdetErrSmartNotInitialized;
    static constexpr ESChannelZero kChannelZero = czAggregated;
    static constexpr bool kResamplerFilter = true;
    using TResult = TSSmartResult;
    static constexpr std::size_t kParamsCount = 0;
    static const std::array<TSParamRow<CSSmartDetector>, kParamsCount> dParams;

    bool BuildChannel(TSSmartChannel& record, long index);
    void AggregateChannelZero();
    void ProcessSample(TSSmartChannel& record, short sample) const;
    bool IsChannelReady(const TSSmartChannel& record, int& notReadyCode) const;
    void FillResult(const TSSmartChannel& record, TSSmartResult& result) const;
};
