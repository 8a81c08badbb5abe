/*
 * Turns the click counts of a median filter into a quality score per channel and raises an alarm
 * when a figure leaves its limits. ProcessSample gathers overlapping blocks, runs the record's
 * filter over each and maps the share of new clicks to a score with DoRetToPESQ.
 * AggregateChannelZero averages the input channels into record 0, and FillResult checks the limits
 * each time it copies a record out. The filter is built from the parameters in BuildChannel.
 */
#include "detectors/CSMedianDetector.h"

#include <algorithm>

namespace {

constexpr float kThresholdScale = 6.666667e-5f;
constexpr double kBestMOS = 4.91;
constexpr double kWorstMOS = 1.4;

}  // namespace

// clang-format off
const TSParamRow<CSMedianDetector> CSMedianDetector::dParams[kParamsCount] = {
    Param<&CSMedianDetector::m_Apperture>("Apperture", pxInt, pfShaping, ptSame, &CheckApperture),
    Param<&CSMedianDetector::m_Delay>("Delay", pxInt, pfShaping, ptSame, &CheckDelay),
    Param<&CSMedianDetector::m_Depth>("Depth", pxInt, pfShaping, ptSame, &CheckDepth),
    Param<&CSMedianDetector::m_Threshold>("Threshold", pxFloat, pfShaping, ptReal64),
    LimitParam<0>("AllClickedCounterAllThreshLo"),
    LimitParam<1>("AllClickedCounterAllThreshHi"),
    LimitParam<2>("AllClickedCounterAllDeltaThreshLo"),
    LimitParam<3>("AllClickedCounterAllDeltaThreshHi"),
    LimitParam<4>("AllClickedCounterPrimThreshLo"),
    LimitParam<5>("AllClickedCounterPrimThreshHi"),
    LimitParam<6>("AllClickedCounterPrimDeltaThreshLo"),
    LimitParam<7>("AllClickedCounterPrimDeltaThreshHi"),
    LimitParam<8>("MOSAllThreshLo"),
    LimitParam<9>("MOSAllThreshHi"),
    LimitParam<10>("MOSPrimThreshLo"),
    LimitParam<11>("MOSPrimThreshHi"),
};

// clang-format on

// Only windows of 3 and of 5 samples have a MOS curve.
int CSMedianDetector::CheckApperture(const CSMedianDetector& /*d*/, const TSParamValue& v,
                                     bool /*fromText*/) {
    // The value may arrive as an integer or as a real, so 3 and 3.0 both pass while 3.5 is
    // refused.
    const bool three = v.isInteger ? v.integer == 3 : v.real == 3.0;
    const bool five = v.isInteger ? v.integer == 5 : v.real == 5.0;
    return three || five ? 0 : qdetErrNullParameterValue;
}

// The history needs room for the current sample. A history at or beyond the window is defined
// (the window is then its oldest samples); one longer than a block is refused only because it
// would be allocated per channel for nothing.
int CSMedianDetector::CheckDelay(const CSMedianDetector& /*d*/, const TSParamValue& v,
                                 bool /*fromText*/) {
    return v.integer < 1 || v.integer > kBlockLength ? qdetErrIncorrectParameterValue : 0;
}

// The shortest trimmed window, of a - c values, must hold a value: with none its variance
// divides by zero.
int CSMedianDetector::CheckDepth(const CSMedianDetector& d, const TSParamValue& v,
                                 bool /*fromText*/) {
    // Checked against the aperture in force now, so the order of the two settings matters: with 5,
    // a depth of 4 passes and leaves one value; with 3, the deepest is 2.
    return v.integer >= d.m_Apperture ? qdetErrIncorrectParameterValue : 0;
}

bool CSMedianDetector::BuildChannel(TSMedianChannel& record, long /*index*/) {
    // A depth left too deep by a later "Apperture" is limited to what the window holds.
    const int a = m_Apperture == 3 ? 3 : 5;
    const int b = std::clamp<int>(m_Delay, 1, static_cast<int>(kBlockLength));
    const int c = std::min<int>(m_Depth, a - 1);
    // The scale is applied only here: a Threshold of 1500 reaches the filter as about 0.1, and
    // m_Threshold keeps the value as it was set.
    record.filter.emplace(a, b, c, m_Threshold * kThresholdScale);
    return true;
}

// Interpolates linearly between table points, whose positions must ascend: a share halfway between
// two points gets the mean of their scores. Shares outside the table take the fixed best or worst
// score.
double CSMedianDetector::DoRetToPESQ(double r, int a) {
    const long* points = a == 5 ? dPoints5 : dPoints3;
    const auto x = [points](std::size_t i) { return static_cast<double>(points[i]) / kMOSDivider; };
    if (r < x(0)) {
        return kBestMOS;
    }
    if (r > x(kMOSPoints - 1)) {
        return kWorstMOS;
    }
    double mos = kWorstMOS;
    for (std::size_t i = 1; i < kMOSPoints; ++i) {
        if (x(i - 1) <= r && r <= x(i)) {
            const double t = (r - x(i - 1)) / (x(i) - x(i - 1));
            mos = dMOSBase[i - 1] + t * (dMOSBase[i] - dMOSBase[i - 1]);
            break;
        }
    }
    return std::clamp(mos, 1.0, 4.95);
}

void CSMedianDetector::ProcessSample(TSMedianChannel& record, short sample) {
    record.block[static_cast<std::size_t>(record.fill)] = sample;
    if (++record.fill < kBlockLength) {
        return;
    }
    CMedianFilter& filter = *record.filter;
    // The whole block goes in, so the samples kept from the block before pass through the filter
    // again. That is why the shares below divide by kBlockLength and not by kHop.
    filter.process(record.block.data(), kBlockLength);
    const std::int64_t all = filter.GetClickedCounterAll();
    const std::int64_t prim = filter.GetClickedCounterPrim();
    // The filter's counters are taken as running totals, so the difference must be formed before
    // the old total is overwritten: 120 and then 150 gives a delta of 30.
    record.clickedAllDelta = all - record.clickedAll;
    record.clickedAll = all;
    record.clickedPrimDelta = prim - record.clickedPrim;
    record.clickedPrim = prim;
    const double blockLength = static_cast<double>(kBlockLength);
    record.mosAll =
        DoRetToPESQ(static_cast<double>(record.clickedAllDelta) / blockLength, m_Apperture);
    record.mosPrim =
        DoRetToPESQ(static_cast<double>(record.clickedPrimDelta) / blockLength, m_Apperture);
    // Moves the newest kBlockLength - kHop samples to the front, so after the first block another
    // one is complete every kHop samples.
    std::copy(record.block.begin() + kHop, record.block.end(), record.block.begin());
    record.fill = kBlockLength - kHop;
}

void CSMedianDetector::AggregateChannelZero() {
    TSMedianChannel& zero = m_Channels[0];
    std::int64_t sums[4] = {};
    double mos[2] = {};
    for (std::size_t c = 1; c < m_Channels.size(); ++c) {
        const TSMedianChannel& r = m_Channels[c];
        sums[0] += r.clickedAll;
        sums[1] += r.clickedAllDelta;
        sums[2] += r.clickedPrim;
        sums[3] += r.clickedPrimDelta;
        mos[0] += r.mosAll;
        mos[1] += r.mosPrim;
    }
    // Counts are divided as integers, so the mean delta can differ from the change of the mean
    // total. With two channels, total sums of 3 and then 6 give means of 1 and 3, but the delta
    // sum of 3 gives 1.
    zero.clickedAll = sums[0] / m_NChannels;
    zero.clickedAllDelta = sums[1] / m_NChannels;
    zero.clickedPrim = sums[2] / m_NChannels;
    zero.clickedPrimDelta = sums[3] / m_NChannels;
    zero.mosAll = mos[0] / static_cast<double>(m_NChannels);
    zero.mosPrim = mos[1] / static_cast<double>(m_NChannels);
}

bool CSMedianDetector::IsChannelReady(const TSMedianChannel& /*record*/, int& notReadyCode) const {
    // Readiness hangs on the detector's sample count and not on the record, so record 0 and the
    // input channels become ready together, at kBlockLength samples.
    if (m_Samples > kBlockLength - 1) {
        return true;
    }
    notReadyCode = qdetErrTooFewData;
    return false;
}

void CSMedianDetector::FillResult(const TSMedianChannel& record, TSMedianResult& result) const {
    result.clickedAll = record.clickedAll;
    result.clickedAllDelta = record.clickedAllDelta;
    result.clickedPrim = record.clickedPrim;
    result.clickedPrimDelta = record.clickedPrimDelta;
    result.mosAll = record.mosAll;
    result.mosPrim = record.mosPrim;
    // The order must follow the LimitParam rows: field i has its low limit at 2 i and its high
    // limit at 2 i + 1, so mosAll, field 4, uses limits 8 and 9. Counts above 16777216 may be
    // rounded as floats.
    const float fields[6] = {
        static_cast<float>(result.clickedAll),  static_cast<float>(result.clickedAllDelta),
        static_cast<float>(result.clickedPrim), static_cast<float>(result.clickedPrimDelta),
        static_cast<float>(result.mosAll),      static_cast<float>(result.mosPrim)};
    bool alarm = false;
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t lo = 2 * i;
        const std::size_t hi = 2 * i + 1;
        // Both comparisons are strict, so a value equal to its limit raises no alarm, and a limit
        // that is not enabled is passed over.
        alarm = alarm || (m_Enabled[lo] && fields[i] < m_Limits[lo]) ||
                (m_Enabled[hi] && fields[i] > m_Limits[hi]);
    }
    result.alarm = alarm ? 1 : 0;
}

TSMedianResult CSMedianDetector::GetResult(long channel) {
    // Catches only a valid channel number asked for before any records exist; the other cases go
    // on to the base class.
    if (channel >= 0 && channel <= m_NChannels && m_Channels.empty()) {
        m_LastError = qdetErrDTMFNotInitialized;  // 101 here, unlike the intake
        return TSMedianResult{};
    }
    return CSChannelsProcessor::GetResult(channel);
}
