#pragma once
// Detector "Fuzzy": recognises coarsely quantised audio (8-bit, companded or gain-scaled
// material) that uses only a few of the sample values inside its range. Per 800-sample frame at
// 8000 Hz: the fill ratio (distinct values over the width of the frame's range) and the three
// smallest downward steps between neighbouring samples, a frame being flagged when every such
// step is a multiple of 256; and a cumulative fill ratio over every value the channel has seen.
// Record 0 is recomputed from the input channels after every PutSound.

#include "detectors/CSChannelsProcessor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct TSFuzzyChannel {
    std::array<short, 800> frame{};
    bool flagged = false;
    std::int64_t flaggedFrames = 0;
    double flaggedShare = 0.0;
    std::int64_t fill = 0;
    std::int64_t frames = 0;
    double fillRatio = 0.0;
    double meanFillRatio = 0.0;
    double cumulativeFillRatio = 0.0;
    std::vector<std::uint8_t> seen;  // one byte per 16-bit value; records 1..N
    std::int64_t seenValues = 0;
    std::int16_t lowestSeen = 0;
    std::int16_t highestSeen = 0;
    ESCodecsTypes codec = ecUnKnownCodec;
    std::int16_t lower = -32767;  // a step counts strictly between the bounds
    std::int16_t upper = 32766;
    std::unique_ptr<CSReSampler> resampler;  // records 1..N
};

class CSFuzzyDetector : public CSChannelsProcessor<CSFuzzyDetector, TSFuzzyChannel> {
public:
    static constexpr int kFrameLength = 800;

    CSFuzzyDetector() : m_FrameMap(kValues, 0) {}

    static void GetBounds(ESCodecsTypes codec, std::int16_t& lower, std::int16_t& upper);
    // Strictly between the channel's bounds and not 0; false for a channel out of range.
    bool IsInRange(long channel, short sample) const;
    // Enters a downward step into the three smallest ones (0 stands for none yet).
    static void PutMins(std::array<int, 3>& minima, int value);

private:
    friend class CSChannelsProcessor<CSFuzzyDetector, TSFuzzyChannel>;

    static constexpr std::size_t kValues = 65536;
    static constexpr double kFrameTime = 0.1;
    static constexpr int kNotInitCode = qdetErrFuzzyNotInitialized;
    static constexpr ESChannelZero kChannelZero = czAggregated;
    static constexpr bool kResamplerFilter = true;
    using TResult = TSFuzzyResult;
    static constexpr std::size_t kParamsCount = 2;
    static const TSParamRow<CSFuzzyDetector> dParams[kParamsCount];

    bool BuildChannel(TSFuzzyChannel& record, long index);
    void OnSamplesTypeSet();
    void AggregateChannelZero();
    void ProcessSample(TSFuzzyChannel& record, short sample);
    void ProcessFrame(TSFuzzyChannel& record);
    bool IsChannelReady(const TSFuzzyChannel& record, int& notReadyCode) const;
    void FillResult(const TSFuzzyChannel& record, TSFuzzyResult& result) const;

    double m_FuzzyLevelThreshLo = 0.002;
    double m_FuzzyLevelThreshHi = 0.8;
    std::vector<std::uint8_t> m_FrameMap;  // the values of the frame being processed
};
