#pragma once
// Detector "Median": counts impulsive samples with a sliding median filter over blocks of one
// second at 8000 Hz that start every half second (so each sample is judged twice), maps each
// block's share of decisions to a MOS by a compiled-in curve and raises an alarm when enabled
// limits on the counts or MOS values are crossed. The window's shape ("Apperture", "Delay",
// "Depth", "Threshold") is the filters', so setting one of them builds the channels again.
// Record 0 is the mean of the input channels, recomputed after every PutSound.

#include "detectors/CMedianFilter.h"
#include "detectors/CSChannelsProcessor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

struct TSMedianChannel {
    std::array<short, 8000> block{};  // one second at 8000 Hz
    std::int64_t fill = 0;
    ESCodecsTypes codec = ecUnKnownCodec;
    std::int64_t clickedAll = 0;
    std::int64_t clickedAllDelta = 0;
    std::int64_t clickedPrim = 0;
    std::int64_t clickedPrimDelta = 0;
    double mosAll = 0.0;
    double mosPrim = 0.0;
    std::unique_ptr<CSReSampler> resampler;
    std::optional<CMedianFilter> filter;
};

class CSMedianDetector : public CSChannelsProcessor<CSMedianDetector, TSMedianChannel> {
public:
    static constexpr long kBlockLength = 8000;
    static constexpr long kHop = 4000;
    static constexpr std::size_t kMOSPoints = 17;
    static constexpr double kMOSDivider = 1476545.0;
    static constexpr std::size_t kLimitsCount = 12;

    static const double dMOSBase[kMOSPoints];
    static const long dPoints3[kMOSPoints];
    static const long dPoints5[kMOSPoints];

    CSMedianDetector() = default;

    // The MOS of a share r of decisions per sample with the curve of the window length a (5, or
    // 3 for any other value), limited to 1 .. 4.95.
    static double DoRetToPESQ(double r, int a);

    // The channel's record with its alarm.
    TSMedianResult GetResult(long channel);

private:
    friend class CSChannelsProcessor<CSMedianDetector, TSMedianChannel>;

    static constexpr double kFrameTime = 0.5;
    static constexpr int kNotInitCode = qdetErrInitDTMFG;  // 161, also in IsResulted
    static constexpr ESChannelZero kChannelZero = czAggregated;
    static constexpr bool kResamplerFilter = true;
    using TResult = TSMedianResult;
    static constexpr std::size_t kParamsCount = 4 + kLimitsCount;
    static const TSParamRow<CSMedianDetector> dParams[kParamsCount];

    bool BuildChannel(TSMedianChannel& record, long index);
    void ProcessSample(TSMedianChannel& record, short sample);
    void AggregateChannelZero();
    bool IsChannelReady(const TSMedianChannel& record, int& notReadyCode) const;
    void FillResult(const TSMedianChannel& record, TSMedianResult& result) const;

    static int CheckApperture(const CSMedianDetector& d, const TSParamValue& v, bool fromText);
    static int CheckDelay(const CSMedianDetector& d, const TSParamValue& v, bool fromText);
    static int CheckDepth(const CSMedianDetector& d, const TSParamValue& v, bool fromText);

    // Limit I of the table: a stored float, read raw as a double, that enables the limit.
    template <std::size_t I>
    static void* LimitField(CSMedianDetector& d, long /*channel*/) {
        return &d.m_Limits[I];
    }

    template <std::size_t I>
    static int EnableLimit(CSMedianDetector& d, long /*channel*/) {
        d.m_Enabled[I] = true;
        return 0;
    }

    template <std::size_t I>
    static constexpr TSParamRow<CSMedianDetector> LimitParam(const char* name) {
        return {name,      ptReal32,       ptReal64, pxFloat,
                pfDefault, &LimitField<I>, nullptr,  &EnableLimit<I>};
    }

    std::int32_t m_Apperture = 5;
    std::int32_t m_Delay = 2;
    std::int32_t m_Depth = 3;
    float m_Threshold = 0.1f;
    // Lower and upper limits of result fields 1 to 6, in that order; each with its flag.
    std::array<float, kLimitsCount> m_Limits{10.0f, 10.0f, 10.0f, 10.0f, 10.0f, 10.0f,
                                             10.0f, 10.0f, 3.0f,  6.0f,  3.0f,  6.0f};
    std::array<bool, kLimitsCount> m_Enabled{};
};
