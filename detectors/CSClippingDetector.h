#pragma once
// Detector "AmpClipping": the share of samples, and of neighbouring pairs, at or beyond the
// amplitude limits of the channel's codec per 80-sample frame at 8000 Hz, with running means and
// smoothed values, and the share of flat runs at the extremes seen so far. Higher input rates
// are reduced by peak picking so that clipped peaks survive. Record 0 is recomputed from the
// input channels after every PutSound; fractions are 0..1 (the flat-run share may reach 2).

#include "detectors/CSChannelsProcessor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

struct TSClippingChannel {
    short previous = 0;  // last sample of the previous frame
    std::array<short, 80> frame{};
    long fill = 0;
    double clipped = 0.0;  // fractions of the last frame
    double clippedPairs = 0.0;
    double meanClipped = 0.0;
    double meanClippedPairs = 0.0;
    double smoothedClipped = 0.0;
    double smoothedClippedPairs = 0.0;
    ESCodecsTypes codec = ecUnKnownCodec;
    std::int16_t lower = 0;  // clipped at or below
    std::int16_t upper = 0;  // clipped at or above
    std::int16_t lowest = 0;
    std::int16_t highest = 0;
    double flatRuns = 0.0;
    long frames = 0;
    std::unique_ptr<CSReSampler> resampler;  // records 1..N
};

class CSClippingDetector : public CSChannelsProcessor<CSClippingDetector, TSClippingChannel> {
public:
    static constexpr int kFrameLength = 80;

    CSClippingDetector() = default;

    // The lower and upper clipping limit of a codec.
    static void GetLimits(ESCodecsTypes codec, std::int16_t& lower, std::int16_t& upper);
    // Whether the sample is clipped by the channel's limits; false for a channel out of range.
    bool IsClipped(long channel, short sample) const;

private:
    friend class CSChannelsProcessor<CSClippingDetector, TSClippingChannel>;

    static constexpr double kFrameTime = 0.01;
    static constexpr int kNotInitCode = qdetErrClippingNotInitialized;
    static constexpr ESChannelZero kChannelZero = czAggregated;
    static constexpr bool kResamplerFilter = false;
    using TResult = TSClippingResult;
    static constexpr std::size_t kParamsCount = 2;
    static const TSParamRow<CSClippingDetector> dParams[kParamsCount];

    bool BuildChannel(TSClippingChannel& record, long index);
    void OnSamplesTypeSet();
    void AggregateChannelZero();
    void ProcessSample(TSClippingChannel& record, short sample);
    void ProcessFrame(TSClippingChannel& record) const;
    bool IsChannelReady(const TSClippingChannel& record, int& notReadyCode) const;
    void FillResult(const TSClippingChannel& record, TSClippingResult& result) const;

    static int RefuseAboveHalf(const CSClippingDetector& d, const TSParamValue& v, bool fromText);
    static int StoreComplement(CSClippingDetector& d, long channel);

    double m_FlyAddingCoefficient = 0.1;  // weight of the newest frame in the smoothed values
    double m_FlyKeepCoefficient = 0.9;    // 1 - m_FlyAddingCoefficient
    bool m_IsUseDynamicClipping = false;
};
