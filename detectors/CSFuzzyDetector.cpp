/*
 * Measures how densely a channel's sample values fill the range they span, and whether a few of
 * its downward steps are multiples of 256. ProcessSample collects a frame, and ProcessFrame
 * derives that frame's figures and folds them into the running ones in the record. The codec's
 * bounds decide which samples take part in the step test, so they must be set before the samples
 * arrive. The thresholds are applied only in FillResult, so a change to them needs no new samples.
 */
#include "detectors/CSFuzzyDetector.h"

#include <algorithm>

namespace {

// Maps -32768 to slot 0 and 32767 to slot 65535.
std::size_t Slot(short v) {
    return static_cast<std::size_t>(static_cast<int>(v) + 32768);
}

// The width of a value range; an extra 1 when it spans zero from above 0 down to 0 or below.
std::int64_t RangeWidth(int lowest, int highest) {
    // A range of -3 to 4 gives 7 + 1 = 8, 5 to 8 gives 3, and a single value gives 0.
    std::int64_t w = highest - lowest;
    if (highest > 0 && lowest <= 0) {
        ++w;
    }
    return w;
}

}  // namespace

// clang-format off
const TSParamRow<CSFuzzyDetector> CSFuzzyDetector::dParams[kParamsCount] = {
    Param<&CSFuzzyDetector::m_FuzzyLevelThreshLo>("FuzzyLevelThreshLo", pxUncheckedFloat,
                                                  pfRaw | pfText),
    Param<&CSFuzzyDetector::m_FuzzyLevelThreshHi>("FuzzyLevelThreshHi", pxUncheckedFloat,
                                                  pfRaw | pfText),
};

// clang-format on

void CSFuzzyDetector::GetBounds(ESCodecsTypes codec, std::int16_t& lower, std::int16_t& upper) {
    // Both bounds are exclusive where they are tested, so the values given here are themselves out
    // of range.
    switch (codec) {
        case ecG711ALaw:
            lower = -32256;
            upper = 32256;
            return;
        case ecG711ULaw:
            lower = -32124;
            upper = 32124;
            return;
        case ecG729:
            lower = -32768;
            upper = 32767;
            return;
        case ec8BitNotCoded:
            lower = -32768;
            upper = 32256;
            return;
        default:
            lower = -32767;
            upper = 32766;
            return;
    }
}

bool CSFuzzyDetector::IsInRange(long channel, short sample) const {
    if (channel < 0 || static_cast<std::size_t>(channel) >= m_Channels.size()) {
        return false;
    }
    const TSFuzzyChannel& r = m_Channels[static_cast<std::size_t>(channel)];
    return sample > r.lower && sample < r.upper && sample != 0;
}

void CSFuzzyDetector::PutMins(std::array<int, 3>& m, int d) {
    // Zero marks the first slot as empty, so a d of 0 pushes the others down and is itself
    // replaced by the next d. The other slots fill only by being pushed: 512 then 256 gives {256,
    // 512, 0}, and a following 768 is dropped.
    if (m[0] == 0) {
        m[0] = d;
    } else if (d < m[0]) {
        m[2] = m[1];
        m[1] = m[0];
        m[0] = d;
    } else if (d < m[1]) {
        m[2] = m[1];
        m[1] = d;
    } else if (d < m[2]) {
        m[2] = d;
    }
}

bool CSFuzzyDetector::BuildChannel(TSFuzzyChannel& record, long index) {
    if (index > 0) {
        record.seen.assign(kValues, 0);
    }
    return true;
}

// Only the codec call derives the bounds; the "SamplesType" parameter stores the codec alone.
void CSFuzzyDetector::OnSamplesTypeSet() {
    for (TSFuzzyChannel& r : m_Channels) {
        GetBounds(r.codec, r.lower, r.upper);
    }
}

void CSFuzzyDetector::ProcessSample(TSFuzzyChannel& record, short sample) {
    if (FrameFilled(record, sample)) {
        ProcessFrame(record);
    }
}

void CSFuzzyDetector::ProcessFrame(TSFuzzyChannel& r) {
    // This map is shared by all channels and must start empty for each frame; r.seen is the
    // channel's own and keeps what earlier frames set.
    std::fill(m_FrameMap.begin(), m_FrameMap.end(), 0);
    std::int64_t distinct = 0;
    std::array<int, 3> minima{};
    const auto inRange = [&r](int v) { return v > r.lower && v < r.upper && v != 0; };
    // The loop folds in p, which stops one short of the end, so the last sample enters the range
    // here.
    short lowest = r.frame.back();
    short highest = r.frame.back();
    for (std::size_t k = 1; k < r.frame.size(); ++k) {
        const short p = r.frame[k - 1];
        const short q = r.frame[k];
        if (inRange(p) && inRange(q) && p != q) {
            // A rising step enters as 0, a falling one with its size.
            PutMins(minima, std::max(p - q, 0));
        }
        std::uint8_t& inFrame = m_FrameMap[Slot(p)];
        if (inFrame == 0) {
            inFrame = 1;
            ++distinct;
        }
        std::uint8_t& seen = r.seen[Slot(p)];
        if (seen == 0) {
            seen = 1;
            ++r.seenValues;
        }
        lowest = std::min(lowest, p);
        highest = std::max(highest, p);
    }
    const std::int64_t w = RangeWidth(lowest, highest);
    // A constant frame spans 0 and holds one value, giving 1 / 1 = 1.
    r.fillRatio = static_cast<double>(distinct) / static_cast<double>(w != 0 ? w : 1);

    // True when all three have a zero low byte: 256 and 512 pass, 300 (256 + 44) does not. Minima
    // left at 0 pass too, so a silent frame is flagged.
    r.flagged = ((minima[0] | minima[1] | minima[2]) & 0xFF) == 0;
    if (r.flagged) {
        ++r.flaggedFrames;
    }
    ++r.frames;
    const double k = static_cast<double>(r.frames);
    r.flaggedShare = static_cast<double>(r.flaggedFrames) / k;
    // A running mean that needs no stored sum: 0.5 after one frame and a new 0.7 give 0.5 + 0.2 /
    // 2 = 0.6.
    r.meanFillRatio += (r.fillRatio - r.meanFillRatio) / k;

    if (r.frames == 1) {
        r.lowestSeen = lowest;
        r.highestSeen = highest;
    } else {
        r.lowestSeen = std::min(r.lowestSeen, lowest);
        r.highestSeen = std::max(r.highestSeen, highest);
    }
    const std::int64_t W = RangeWidth(r.lowestSeen, r.highestSeen);
    r.cumulativeFillRatio = static_cast<double>(r.seenValues) / static_cast<double>(W != 0 ? W : 1);
}

void CSFuzzyDetector::AggregateChannelZero() {
    TSFuzzyChannel& z = m_Channels[0];
    const std::int64_t count = m_NChannels;
    const double n = static_cast<double>(count);
    bool flagged = false;
    std::int64_t flaggedFrames = 0;
    std::int64_t frames = 0;
    double share = 0.0;
    double fill = 0.0;
    double mean = 0.0;
    double cumulative = 0.0;
    for (std::size_t c = 1; c < m_Channels.size(); ++c) {
        const TSFuzzyChannel& r = m_Channels[c];
        flagged = flagged || r.flagged;
        flaggedFrames += r.flaggedFrames;
        frames += r.frames;
        share += r.flaggedShare;
        fill += r.fillRatio;
        mean += r.meanFillRatio;
        cumulative += r.cumulativeFillRatio;
    }
    // One flagged channel is enough here, while the two counts below are integer means: 3 and 4
    // give 3.
    z.flagged = flagged;
    z.flaggedFrames = flaggedFrames / count;
    z.frames = frames / count;
    z.flaggedShare = share / n;
    z.fillRatio = fill / n;
    z.meanFillRatio = mean / n;
    z.cumulativeFillRatio = cumulative / n;
}

bool CSFuzzyDetector::IsChannelReady(const TSFuzzyChannel& record, int& notReadyCode) const {
    if (record.frames >= 1) {
        return true;
    }
    notReadyCode = qdetErrTooFewData;
    return false;
}

void CSFuzzyDetector::FillResult(const TSFuzzyChannel& r, TSFuzzyResult& result) const {
    result.flagged = r.flagged ? 1 : 0;
    result.fillRatio = r.fillRatio;
    // A ratio equal to a threshold falls in class 1. With thresholds of 0.3 and 0.6, a ratio of
    // 0.2 gives class 2 and 0.7 gives class 0.
    if (r.fillRatio < m_FuzzyLevelThreshLo) {
        result.fuzzyClass = 2;
    } else if (r.fillRatio > m_FuzzyLevelThreshHi) {
        result.fuzzyClass = 0;
    } else {
        result.fuzzyClass = 1;
    }
    result.outOfRange = result.fuzzyClass != 1 ? 1 : 0;
    result.flaggedShare = r.flaggedShare;
    result.flaggedFrames = r.flaggedFrames;
    result.meanFillRatio = r.meanFillRatio;
    result.cumulativeFillRatio = r.cumulativeFillRatio;
}
