/*
 * Judges whether voice starts or ends abruptly, from the voice decisions and energies of recent
 * frames. ProcessSample collects a frame, and ProcessFrame shifts it into the record's history,
 * runs the voice detector, copies that detector's features and updates the running statistics.
 * Once the history is full, TestClipping examines the frame four back, because it needs frames on
 * both sides of a change. AggregateChannelZero combines the input records into record 0, and
 * FillResult copies a record out unchanged.
 */
#include "detectors/CSVADClippingDetector.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr std::int64_t kReadyFrames = 10;
constexpr std::int64_t kMeanFrames = 2;
constexpr std::int64_t kTestedBack = 4;  // the tested frame is t - 4
constexpr double kMaxRatio = 100.0;

}  // namespace

// clang-format off
const TSParamRow<CSVADClippingDetector> CSVADClippingDetector::dParams[kParamsCount] = {
    Param<&CSVADClippingDetector::m_ClpProbThreshRight>("ClpProbThreshRight", pxFloat),
    Param<&CSVADClippingDetector::m_HeadEnergyBoundRight>("HeadEnergyBoundRight", pxFloat),
    Param<&CSVADClippingDetector::m_ProbCoeffRight>("ProbCoeffRight", pxFloat),
    Param<&CSVADClippingDetector::m_ClpProbThreshLeft>("ClpProbThreshLeft", pxFloat),
    Param<&CSVADClippingDetector::m_HeadEnergyBoundLeft>("HeadEnergyBoundLeft", pxFloat),
    Param<&CSVADClippingDetector::m_ProbCoeffLeft>("ProbCoeffLeft", pxFloat),
};

// clang-format on

double CSVADClippingDetector::GetEnergy(const short* frame) {
    // The sum is 64 bits wide because two full-scale squares, 2 * 2^30, already exceed a signed
    // 32-bit integer.
    std::int64_t sum = 0;
    for (int i = 0; i < kFrameLength; ++i) {
        sum += static_cast<std::int64_t>(frame[i]) * frame[i];
    }
    // This is 10 times the natural logarithm, not decibels: a sum of 80000 gives 10 * ln(1000),
    // about 69.1. Sums up to 80 end at 0, so energies are never negative, which the ratios in
    // TestClipping build on.
    const double e = 10.0 * std::log(std::max(static_cast<double>(sum), 1.0) * 0.0125 + 1e-38);
    return std::max(e, 0.0);
}

bool CSVADClippingDetector::BuildChannel(TSVADClippingChannel& record, long index) {
    if (index > 0) {
        // ProcessFrame uses the voice detector without a null check, so an input record must be
        // built before its first full frame. Record 0 gets none, as it is only computed from the
        // others.
        record.vad = std::make_unique<CVAD>();
        record.vad->Init();
    }
    return true;
}

void CSVADClippingDetector::ProcessSample(TSVADClippingChannel& record, short sample) {
    if (FrameFilled(record, sample)) {
        ProcessFrame(record);
    }
}

void CSVADClippingDetector::ProcessFrame(TSVADClippingChannel& r) const {
    // Rotating left moves the oldest entry to the back, where the new frame overwrites it. Both
    // histories must shift together so that one index means the same frame in each.
    std::rotate(r.energies.begin(), r.energies.begin() + 1, r.energies.end());
    std::rotate(r.decisions.begin(), r.decisions.begin() + 1, r.decisions.end());
    r.decision = r.vad->GoOne(r.frame.data()) ? 1 : 0;
    r.decisions.back() = r.decision;
    const double e = GetEnergy(r.frame.data());
    r.energies.back() = e;

    // Cleared for each frame, so the flag and the ratio describe the current test only; clipCount
    // keeps the total.
    r.clipRatio = 0.0;
    r.clipped = false;
    const CVAD& v = *r.vad;
    v.GetLSF(r.lsf.data());
    v.GetRCFwd(r.reflection.data());
    v.GetLSP(r.lsp.data());
    r.minTracker = v.GetMin();
    r.lowBandEnergy = v.GetLowE();
    r.smoothedEnergy = v.GetSE();
    r.smoothedLowBandEnergy = v.GetSLE();
    r.smoothedZeroCrossings = v.GetSZC();
    r.previousEnergy = v.GetPrevEnergy();
    r.voiceFlag = v.GetVFlag();
    v.GetRC(r.rc[0], r.rc[1]);

    // Here processed still excludes the current frame, so the test starts with the frame that
    // fills the last free place of the history.
    if (r.processed >= static_cast<std::int64_t>(TSVADClippingChannel::kHistory) - 1) {
        TestClipping(r);
    }

    const std::int64_t before = r.frames;
    ++r.frames;
    ++r.processed;
    // The index of the current frame less four, negative for the first four frames: frame 0 gives
    // -4, frame 10 gives 6.
    r.testedFrame = before - kTestedBack;
    r.clipShare = static_cast<double>(r.clipCount) / static_cast<double>(r.frames);
    // Limits only the stored ratio. TestClipping has already compared the full value with its
    // threshold, so this must stay after it: 250 is stored as 100 and -3 as 3.
    if (r.clipRatio < 0.0 || r.clipRatio > kMaxRatio) {
        r.clipRatio = std::min(std::fabs(r.clipRatio), kMaxRatio);
    }

    // Each class keeps a running mean without storing its frames: a mean of 40 over three frames
    // and a new energy of 60 give 40 + 20 / 4 = 45.
    if (r.decision == 0) {
        r.silenceFrames += 1.0;
        r.silenceEnergy += (e - r.silenceEnergy) / r.silenceFrames;
    } else {
        r.voiceFrames += 1.0;
        r.voiceEnergy += (e - r.voiceEnergy) / r.voiceFrames;
    }
    r.energyDifference = r.voiceEnergy - r.silenceEnergy;
    // One of the two counters has just been raised, so the divisor is not zero even on the first
    // frame.
    r.voicePercentage = 100.0 * r.voiceFrames / (r.voiceFrames + r.silenceFrames);
}

void CSVADClippingDetector::TestClipping(TSVADClippingChannel& r) const {
    constexpr std::size_t t = TSVADClippingChannel::kHistory - 1;
    // E and V look back from the current frame: 0 is the newest and 8 the oldest one used, so the
    // history must hold at least nine frames.
    const auto E = [&r](std::size_t back) { return r.energies[t - back]; };
    const auto V = [&r](std::size_t back) { return r.decisions[t - back]; };
    bool tested = false;
    bool clipped = false;
    double ratio = 0.0;
    if (V(5) == 0) {
        // A possible head: voice starts at t - 4 after silence.
        if (V(4) != 0 && V(3) >= 1 && V(2) >= 1) {
            tested = true;
            // Compares the two frames after the onset frame with the two before it. With a
            // coefficient of 1, energies of 120 after and 20 before give 6. The floor of 1 keeps
            // silent frames, whose energy is 0, from causing a division by zero. The onset frame
            // itself must also exceed its energy bound.
            ratio = m_ProbCoeffLeft * std::max(E(3) + E(2), 1.0) / std::max(E(6) + E(5), 1.0);
            clipped = ratio > m_ClpProbThreshLeft && E(4) > m_HeadEnergyBoundLeft;
        }
    } else if (V(5) >= 1 && V(6) >= 1 && V(4) == 0 && V(3) == 0) {
        // A possible tail: voice ends before t - 4.
        tested = true;
        // Mirrors the head test with the earlier frames on top: t - 8 and t - 7 against t - 3 and
        // t - 2. Frame t - 4 is the first one without voice, and it must still be above the energy
        // bound to count as a cut.
        ratio = m_ProbCoeffRight * std::max(E(8) + E(7), 1.0) / std::max(E(3) + E(2), 1.0);
        clipped = ratio > m_ClpProbThreshRight && E(4) > m_HeadEnergyBoundRight;
    }
    // The ratio is kept even when the thresholds are not met, so a nonzero ratio does not by
    // itself mean clipping.
    if (tested) {
        r.clipRatio = ratio;
    }
    if (clipped) {
        r.clipped = true;
        ++r.clipCount;
    }
}

void CSVADClippingDetector::AggregateChannelZero() {
    using T = TSVADClippingChannel;
    // The fields that record 0 takes as the mean of the input channels.
    static constexpr double T::*kMeans[] = {&T::clipRatio,
                                            &T::clipShare,
                                            &T::voiceEnergy,
                                            &T::silenceEnergy,
                                            &T::voiceFrames,
                                            &T::silenceFrames,
                                            &T::energyDifference,
                                            &T::voicePercentage,
                                            &T::minTracker,
                                            &T::lowBandEnergy,
                                            &T::smoothedEnergy,
                                            &T::smoothedLowBandEnergy,
                                            &T::smoothedZeroCrossings,
                                            &T::previousEnergy};
    // These means use integer division and drop the fraction: clip counts of 3 and 4 give 3.
    static constexpr std::int64_t T::*kIntegerMeans[] = {&T::testedFrame, &T::frames, &T::clipCount,
                                                         &T::processed};
    T& z = m_Channels[0];
    const std::int64_t count = m_NChannels;
    const double n = static_cast<double>(count);
    double sums[std::size(kMeans)] = {};
    std::int64_t integers[std::size(kIntegerMeans)] = {};
    std::int64_t decision = 0;
    std::int64_t voiceFlag = 0;
    std::array<double, 10> lsf{};
    std::array<double, 10> reflection{};
    std::array<double, 10> lsp{};
    std::array<double, 2> rc{};
    z.clipped = false;
    for (std::size_t c = 1; c < m_Channels.size(); ++c) {
        const T& r = m_Channels[c];
        // One clipped channel is enough to flag record 0; this field is not averaged.
        z.clipped = z.clipped || r.clipped;
        for (std::size_t i = 0; i < std::size(kMeans); ++i) {
            sums[i] += r.*kMeans[i];
        }
        for (std::size_t i = 0; i < std::size(kIntegerMeans); ++i) {
            integers[i] += r.*kIntegerMeans[i];
        }
        decision += r.decision;
        voiceFlag += r.voiceFlag;
        for (std::size_t i = 0; i < 10; ++i) {
            lsf[i] += r.lsf[i];
            reflection[i] += r.reflection[i];
            lsp[i] += r.lsp[i];
        }
        rc[0] += r.rc[0];
        rc[1] += r.rc[1];
    }
    // Derived figures are averaged as they are, not computed again: the voice percentage of record
    // 0 is the mean of the channel percentages.
    for (std::size_t i = 0; i < std::size(kMeans); ++i) {
        z.*kMeans[i] = sums[i] / n;
    }
    for (std::size_t i = 0; i < std::size(kIntegerMeans); ++i) {
        z.*kIntegerMeans[i] = integers[i] / count;
    }
    // Decisions are 0 or 1, so the truncated mean is 1 only when all channels have voice; 1 and 0
    // give 0.
    z.decision = static_cast<std::int32_t>(decision / count);
    z.voiceFlag = static_cast<std::int32_t>(voiceFlag / count);
    for (std::size_t i = 0; i < 10; ++i) {
        z.lsf[i] = static_cast<float>(lsf[i] / n);
        z.reflection[i] = static_cast<float>(reflection[i] / n);
        z.lsp[i] = static_cast<float>(lsp[i] / n);
    }
    z.rc[0] = static_cast<float>(rc[0] / n);
    z.rc[1] = static_cast<float>(rc[1] / n);
}

bool CSVADClippingDetector::IsChannelReady(const TSVADClippingChannel& record,
                                           int& notReadyCode) const {
    if (record.processed >= kReadyFrames) {
        return true;
    }
    // With 0 or 1 frames the general code is returned, with 2 to 9 the detector's own.
    notReadyCode =
        record.processed < kMeanFrames ? qdetErrTooFewData : qdetErrTooFewDataVADClipping;
    return false;
}

void CSVADClippingDetector::FillResult(const TSVADClippingChannel& r,
                                       TSVADClippingResult& result) const {
    result.clipped = r.clipped ? 1 : 0;
    result.clipRatio = r.clipRatio;
    result.decision = r.decision;
    result.testedFrame = r.testedFrame;
    result.clipShare = r.clipShare;
    result.clipCount = r.clipCount;
    result.voiceEnergy = r.voiceEnergy;
    result.silenceEnergy = r.silenceEnergy;
    result.voiceFrames = r.voiceFrames;
    result.silenceFrames = r.silenceFrames;
    result.energyDifference = r.energyDifference;
    result.voicePercentage = r.voicePercentage;
    std::copy(r.lsf.begin(), r.lsf.end(), result.lsf);
    std::copy(r.reflection.begin(), r.reflection.end(), result.reflection);
    std::copy(r.lsp.begin(), r.lsp.end(), result.lsp);
    result.minTracker = r.minTracker;
    result.lowBandEnergy = r.lowBandEnergy;
    result.smoothedEnergy = r.smoothedEnergy;
    result.smoothedLowBandEnergy = r.smoothedLowBandEnergy;
    result.smoothedZeroCrossings = r.smoothedZeroCrossings;
    result.previousEnergy = r.previousEnergy;
    result.voiceFlag = r.voiceFlag;
    result.rc[0] = r.rc[0];
    result.rc[1] = r.rc[1];
}
