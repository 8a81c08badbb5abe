/*
 * Measures how much of a signal sits at its amplitude limits. BuildChannel gives a record linear
 * limits and OnSamplesTypeSet replaces them by those of its codec; ProcessSample then feeds
 * ProcessFrame, which counts clipped samples and pairs, widens the observed extremes, counts flat
 * pairs at them and updates means and smoothed values. Extremes, averages and the last sample
 * carry over from frame to frame in the record. AggregateChannelZero combines the channels into
 * record 0.
 */
#include "detectors/CSClippingDetector.h"

#include <algorithm>

namespace {

constexpr long kReadyFrames = 10;
constexpr long kMeanFrames = 2;
// A frame of 80 samples holds 79 neighbouring pairs.
constexpr int kFlatPairs = CSClippingDetector::kFrameLength - 1;

}  // namespace

// clang-format off
const TSParamRow<CSClippingDetector> CSClippingDetector::dParams[kParamsCount] = {
    Param<&CSClippingDetector::m_FlyAddingCoefficient>("FlyAddingCoefficient", pxFloat, pfDefault,
                                                       ptSame, &RefuseAboveHalf, &StoreComplement),
    Param<&CSClippingDetector::m_IsUseDynamicClipping>("IsUseDynamicClipping", pxBool),
};

// clang-format on

// Negative weights are taken as they are; only values above one half are refused.
int CSClippingDetector::RefuseAboveHalf(const CSClippingDetector& /*d*/, const TSParamValue& v,
                                        bool /*fromText*/) {
    const double a = v.isInteger ? static_cast<double>(v.integer) : v.real;
    // Exactly 0.5 is accepted; NaN fails the comparison and is refused.
    return a <= 0.5 ? 0 : qdetErrIncorrectParameterValue;
}

int CSClippingDetector::StoreComplement(CSClippingDetector& d, long /*channel*/) {
    // Keeps the two weights summing to 1, so m_FlyAddingCoefficient must already hold its new
    // value: 0.25 gives 0.75.
    d.m_FlyKeepCoefficient = 1.0 - d.m_FlyAddingCoefficient;
    return 0;
}

void CSClippingDetector::GetLimits(ESCodecsTypes codec, std::int16_t& lower, std::int16_t& upper) {
    switch (codec) {
        case ecG711ALaw:
            lower = -32256;
            upper = 32256;
            return;
        case ecG711ULaw:
            lower = -32124;
            upper = 32124;
            return;
        case ec8BitNotCoded:
            // Kept as the detector has always had it: the upper limit of A-law.
            lower = -32760;
            upper = 32256;
            return;
        default:
            lower = -32760;
            upper = 32760;
            return;
    }
}

bool CSClippingDetector::IsClipped(long channel, short sample) const {
    // The negative check comes first, since the cast would turn -1 into a huge index.
    if (channel < 0 || static_cast<std::size_t>(channel) >= m_Channels.size()) {
        return false;
    }
    const TSClippingChannel& r = m_Channels[static_cast<std::size_t>(channel)];
    return sample >= r.upper || sample <= r.lower;
}

bool CSClippingDetector::BuildChannel(TSClippingChannel& record, long /*index*/) {
    // With the record's initial limits of 0 and 0 every sample would count as clipped.
    record.lower = -32760;
    record.upper = 32760;
    return true;
}

// Only the codec call derives the limits; the "SamplesType" parameter stores the codec alone.
void CSClippingDetector::OnSamplesTypeSet() {
    for (TSClippingChannel& r : m_Channels) {
        GetLimits(r.codec, r.lower, r.upper);
    }
}

void CSClippingDetector::ProcessSample(TSClippingChannel& record, short sample) {
    if (FrameFilled(record, sample)) {
        ProcessFrame(record);
    }
}

void CSClippingDetector::ProcessFrame(TSClippingChannel& r) const {
    const auto clipped = [&r](short s) { return s >= r.upper || s <= r.lower; };
    int c = 0;
    int p = 0;
    // Starting from the last sample of the previous frame lets a pair span the border, so there
    // are 80 pairs to divide by. Four clipped samples at the start give 4/80 = 0.05 and 3 pairs,
    // or 4 if the previous sample was clipped too.
    bool before = clipped(r.previous);
    for (short s : r.frame) {
        const bool now = clipped(s);
        c += now ? 1 : 0;
        p += (now && before) ? 1 : 0;
        before = now;
    }
    r.clipped = static_cast<double>(c) / kFrameLength;
    r.clippedPairs = static_cast<double>(p) / kFrameLength;
    ++r.frames;

    // The extremes are settled over the whole frame before pairs are compared with them; otherwise
    // a plateau could be counted and then topped by a later peak.
    for (short s : r.frame) {
        r.lowest = std::min(r.lowest, s);
        r.highest = std::max(r.highest, s);
    }
    // A pair may sit at both extremes at once (nothing but zeros seen): it counts twice.
    int f = 0;
    // Needs no codec limit, so it also finds flat tops at lower amplitudes: five equal samples at
    // the highest value make 4/79, about 0.05.
    for (int i = 0; i + 1 < kFrameLength; ++i) {
        const short a = r.frame[static_cast<std::size_t>(i)];
        const short b = r.frame[static_cast<std::size_t>(i) + 1];
        f += (a == r.lowest && b == r.lowest) ? 1 : 0;
        f += (a == r.highest && b == r.highest) ? 1 : 0;
    }
    r.flatRuns = static_cast<double>(f) / kFlatPairs;

    // Running mean: frames was raised above, so the first frame divides by 1 and becomes the mean
    // itself. After 0.1, a value of 0.3 gives 0.1 + 0.2 / 2 = 0.2.
    const double k = static_cast<double>(r.frames);
    r.meanClipped += (r.clipped - r.meanClipped) / k;
    r.meanClippedPairs += (r.clippedPairs - r.meanClippedPairs) / k;
    const double a = m_FlyAddingCoefficient;
    const double keep = m_FlyKeepCoefficient;
    // Starts from 0 and so lags: with a weight of 0.1, a steady share reaches about 65% of its
    // value after ten frames.
    r.smoothedClipped = keep * r.smoothedClipped + a * r.clipped;
    r.smoothedClippedPairs = keep * r.smoothedClippedPairs + a * r.clippedPairs;
    r.previous = r.frame.back();
}

void CSClippingDetector::AggregateChannelZero() {
    TSClippingChannel& z = m_Channels[0];
    const double n = static_cast<double>(m_NChannels);
    // Record 0 is summed in place, so old totals are cleared first; its codec and limits stay.
    z.clipped = z.clippedPairs = z.meanClipped = z.meanClippedPairs = 0.0;
    z.smoothedClipped = z.smoothedClippedPairs = z.flatRuns = 0.0;
    z.lowest = 0;
    z.highest = 0;
    long frames = 0;
    for (std::size_t c = 1; c < m_Channels.size(); ++c) {
        const TSClippingChannel& r = m_Channels[c];
        z.clipped += r.clipped;
        z.clippedPairs += r.clippedPairs;
        z.meanClipped += r.meanClipped;
        z.meanClippedPairs += r.meanClippedPairs;
        z.smoothedClipped += r.smoothedClipped;
        z.smoothedClippedPairs += r.smoothedClippedPairs;
        z.flatRuns += r.flatRuns;
        frames += r.frames;
        // Extremes are combined, not averaged, so one loud channel sets them.
        z.lowest = std::min(z.lowest, r.lowest);
        z.highest = std::max(z.highest, r.highest);
    }
    z.clipped /= n;
    z.clippedPairs /= n;
    z.meanClipped /= n;
    z.meanClippedPairs /= n;
    z.smoothedClipped /= n;
    z.smoothedClippedPairs /= n;
    z.flatRuns /= n;
    // Integer division rounds down: channels with 10 and 9 frames give 9.
    z.frames = frames / m_NChannels;
}

bool CSClippingDetector::IsChannelReady(const TSClippingChannel& record, int& notReadyCode) const {
    if (record.frames >= kReadyFrames) {
        return true;
    }
    // Fewer than 2 frames give the general code, 2 to 9 the clipping code; neither is ready.
    notReadyCode = record.frames < kMeanFrames ? qdetErrTooFewData : qdetErrTooFewDataClipping;
    return false;
}

void CSClippingDetector::FillResult(const TSClippingChannel& r, TSClippingResult& result) const {
    // The setting only chooses which share is reported as clipping; flatRuns is also returned
    // separately.
    result.clipping = m_IsUseDynamicClipping ? r.flatRuns : r.clipped;
    result.clippedPairs = r.clippedPairs;
    result.meanClipped = r.meanClipped;
    result.meanClippedPairs = r.meanClippedPairs;
    result.smoothedClipped = r.smoothedClipped;
    result.smoothedClippedPairs = r.smoothedClippedPairs;
    result.flatRuns = r.flatRuns;
    result.minSample = r.lowest;
    result.maxSample = r.highest;
}
