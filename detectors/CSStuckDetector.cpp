/*
 * Decides for each sample whether a channel is stuck, by two rules that share one flag. The step
 * rule counts small and large steps between neighbouring samples; the level rule, applied after it
 * and able to override it, compares the level of a sliding window with a threshold. UpdateWindow
 * therefore runs first for each sample, because the voice gate, the gap test and the level rule
 * read what it leaves in the record. Record 0 is derived from the input channels, and FillResult
 * also classes silence by the window's mean.
 */
#include "detectors/CSStuckDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kFullScale = 32768.0;
constexpr double kSilentLevel = -120.0;  // dB, a window without any spread
constexpr double kDCMargin = 0.02;       // window mean beyond which silence is off centre

// The magnitude of the step between two samples, limited to the 16-bit range so that a
// full-scale step stays a large step.
long StepMagnitude(short a, short b) {
    // From 32767 to -32768 the difference is 65535, returned as 32767; kept in 16 bits it would
    // wrap to -1 and pass for no step at all.
    const long d = std::labs(static_cast<long>(a) - static_cast<long>(b));
    return std::min(d, 32767L);
}

}  // namespace

// clang-format off
const TSParamRow<CSStuckDetector> CSStuckDetector::dParams[kParamsCount] = {
    Param<&CSStuckDetector::m_StuckDeltaThreshold>("StuckDeltaThreshold", pxSamples),
    Param<&CSStuckDetector::m_MinNonStuckTime>("MinNonStuckTime", pxSamples),
    Param<&CSStuckDetector::m_MinStuckTime>("MinStuckTime", pxSamples),
    Param<&CSStuckDetector::m_MinStartNonStuckTime>("MinStartNonStuckTime", pxSamples),
    Param<&CSStuckDetector::m_MinLevelThreshold>("MinLevelThreshold", pxSamples),
    Param<&CSStuckDetector::m_IsUseRMSPower>("IsUseRMSPower", pxBool),
    Param<&CSStuckDetector::m_MinRMSThreshold>("MinRMSThreshold", pxFloat, pfDefault, ptReal32),
    Param<&CSStuckDetector::m_RMSDelayLength>("RMSDelayLength", pxSamples, pfShaping, ptSame,
                                              &CheckRMSDelayLength),
    Param<&CSStuckDetector::m_GapsAnalyzer>("GapsAnalyzer", pxBool),
    Param<&CSStuckDetector::m_AvgVoiceRMS>("AvgVoiceRMS", pxFloat, pfDefault, ptReal32),
    Param<&CSStuckDetector::m_GapSpeedLimit>("GapSpeedLimit", pxDoubleSamples, pfRaw | pfText,
                                             ptInt64),
};

// clang-format on

// The ring is sized by this length (setting it builds the channels again) and scanned whole at
// every sample: lengths outside 1 .. 10 s are refused.
int CSStuckDetector::CheckRMSDelayLength(const CSStuckDetector& /*d*/, const TSParamValue& v,
                                         bool /*fromText*/) {
    if (!v.isInteger || v.integer < 1 || v.integer > kMaxRMSDelayLength) {
        return qdetErrIncorrectParameterValue;
    }
    return 0;
}

bool CSStuckDetector::BuildChannel(TSStuckChannel& record, long index) {
    record.gapScanLength = kGapScanLength;
    if (index > 0) {
        // Clamped here as well, so the ring has at least one slot whatever the field holds. The
        // slots start at zero and UpdateWindow divides by the full length from the first sample
        // on, so mean and level include those zeros until the ring has filled once.
        const std::int64_t n = std::clamp<std::int64_t>(m_RMSDelayLength, 1, kMaxRMSDelayLength);
        record.ring.assign(static_cast<std::size_t>(n), 0.0);
    }
    return true;
}

long CSStuckDetector::WindowLength(const TSStuckChannel& r) const {
    // The ring has the current length; the limit only keeps the window inside it.
    return static_cast<long>(
        std::min<std::int64_t>(m_RMSDelayLength, static_cast<std::int64_t>(r.ring.size())));
}

void CSStuckDetector::UpdateWindow(TSStuckChannel& r, double x) const {
    const long size = static_cast<long>(r.ring.size());
    const long length = WindowLength(r);
    if (size > 0) {
        if (r.ringIndex >= size) {
            r.ringIndex = 0;
        }
        r.ring[static_cast<std::size_t>(r.ringIndex)] = x;
        ++r.ringIndex;
        if (r.ringIndex >= length) {
            r.ringIndex = 0;
        }
    }
    // Without a ring the length is 0, and the divisions below would have no valid result.
    if (length < 1) {
        r.dcLevel = 0.0;
        r.level = kSilentLevel;
        return;
    }
    // Both sums are taken afresh for each sample, at a cost that grows with the window length, so
    // no rounding error builds up as a running sum would allow.
    double sum = 0.0;
    for (long i = 0; i < length; ++i) {
        sum += r.ring[static_cast<std::size_t>(i)];
    }
    const double mean = sum / static_cast<double>(length);
    double squares = 0.0;
    for (long i = 0; i < length; ++i) {
        const double d = r.ring[static_cast<std::size_t>(i)] - mean;
        squares += d * d;
    }
    // Samples lie within -1 to 1, so the deviation is at most 1 and the level at most 20 *
    // log10(0.05), about -26 dB; a level threshold above that is never reached. A deviation of 0.5
    // gives about -32 dB.
    const double variance = squares / static_cast<double>(length);
    r.dcLevel = mean;
    // The level keeps its historical scale: 0.05 times the deviation, in dB.
    r.level = variance > 0.0 ? 20.0 * std::log10(0.05 * std::sqrt(variance)) : kSilentLevel;
}

bool CSStuckDetector::GapTestPassed(const TSStuckChannel& r, double x) const {
    // Never beyond the window (the ring's length) nor the scan length.
    const long n = std::min<long>(r.gapScanLength, WindowLength(r));
    double peak = 0.0;
    for (long i = 0; i < n; ++i) {
        peak = std::max(peak, std::fabs(r.ring[static_cast<std::size_t>(i)]));
    }
    // The drop is in normalised units: a peak of 0.5 and a current magnitude of 0.25 give 0.25,
    // which passes any limit up to 0.25. The subtraction is done in float, so changing it to
    // double can tip borderline cases.
    const float drop = static_cast<float>(peak) - static_cast<float>(std::fabs(x));
    return static_cast<double>(drop) >= m_GapSpeedLimit;
}

void CSStuckDetector::EndStuckRun(TSStuckChannel& r) const {
    r.stuck = false;
    // Matches the post-increment test in ProcessSample: with a minimum of 3, the fourth small step
    // finds the count at 3, passes and leaves 4, which is counted here as a segment. Shorter runs
    // are discarded without touching the mean, which is updated incrementally and needs no stored
    // lengths.
    if (r.stuckRun > m_MinStuckTime) {
        ++r.stuckSegments;
        r.meanStuckLength += (static_cast<double>(r.stuckRun) - r.meanStuckLength) /
                             static_cast<double>(r.stuckSegments);
    }
    r.stuckRun = 0;
}

void CSStuckDetector::ProcessSample(TSStuckChannel& r, short s) {
    const double x = static_cast<double>(s) / kFullScale;
    UpdateWindow(r, x);

    bool levelRuleBarred = false;
    bool gated = false;
    // The gate closes only after the start phase, because the step rule has to run for started to
    // be set. While closed it suspends both rules; once the level exceeds the voice level,
    // voiceFound keeps it open.
    if (m_GapsAnalyzer && r.started && !r.voiceFound) {
        if (r.level <= m_AvgVoiceRMS) {
            gated = true;
        } else {
            std::puts("Voice found");
            r.voiceFound = true;
        }
    }

    // The first sample has no predecessor to compare with.
    if (!gated && r.sampleCount > 0) {
        const long d = StepMagnitude(r.previous, s);
        const long m = tools::fabs(s);
        // Samples below the minimum level leave every counter of the step rule as it was.
        if (m >= m_MinLevelThreshold) {
            if (d > m_StuckDeltaThreshold) {
                if (!r.started) {
                    if (r.startRun++ >= m_MinStartNonStuckTime) {
                        r.started = true;
                    }
                } else if (r.nonStuckRun++ >= m_MinNonStuckTime) {
                    EndStuckRun(r);
                }
            } else if (r.started) {
                // Small steps need not be consecutive: a large step leaves this count alone until
                // nonStuckRun has reached its own minimum, and only then does EndStuckRun clear
                // it.
                if (r.stuckRun++ >= m_MinStuckTime) {
                    if (!m_GapsAnalyzer || GapTestPassed(r, x)) {
                        r.stuck = true;
                        r.nonStuckRun = 0;
                    } else {
                        // A refused gap test also keeps the level rule from setting the flag for
                        // this sample, though that rule may still clear it.
                        levelRuleBarred = true;
                    }
                }
            }
        }
    }

    // Clearing the flag here leaves stuckRun as it is, so the step rule can set the flag again at
    // its next small step.
    if (!gated && m_IsUseRMSPower) {
        if (r.level >= m_MinRMSThreshold) {
            r.stuck = false;
        } else if (!levelRuleBarred) {
            r.stuck = true;
        }
    }

    ++r.sampleCount;
    // Updated for gated samples too, so the first step after the gate opens is measured from the
    // true neighbour.
    r.previous = s;
}

void CSStuckDetector::AggregateChannelZero() {
    TSStuckChannel& z = m_Channels[0];
    const double n = static_cast<double>(m_NChannels);
    long previous = 0;
    long sampleCount = 0;
    long stuckRun = 0;
    long segments = 0;
    long nonStuck = 0;
    double meanLength = 0.0;
    double level = 0.0;
    double dc = 0.0;
    bool stuck = false;
    for (std::size_t c = 1; c < m_Channels.size(); ++c) {
        const TSStuckChannel& r = m_Channels[c];
        previous += r.previous;
        sampleCount += r.sampleCount;
        stuckRun += r.stuckRun;
        segments += r.stuckSegments;
        nonStuck += r.nonStuckRun;
        meanLength += r.meanStuckLength;
        level += r.level;
        dc += r.dcLevel;
        stuck = stuck || r.stuck;
    }
    // The integer means truncate: stuck runs of 5 and 0 on two channels give 2.
    z.previous = static_cast<short>(previous / m_NChannels);
    z.sampleCount = sampleCount / m_NChannels;
    z.stuckRun = stuckRun / m_NChannels;
    z.stuckSegments = segments / m_NChannels;
    z.nonStuckRun = nonStuck / m_NChannels;
    z.meanStuckLength = meanLength / n;
    z.level = level / n;
    z.dcLevel = dc / n;
    // One stuck channel is enough for record 0, while its level is a mean, so it can be stuck and
    // still get silence class 0: levels of -60 and -30 dB average -45, above a threshold of -50.
    z.stuck = stuck;
}

bool CSStuckDetector::IsChannelReady(const TSStuckChannel& record, int& notReadyCode) const {
    if (record.sampleCount > 1) {
        return true;
    }
    notReadyCode = qdetErrTooFewData;
    return false;
}

void CSStuckDetector::FillResult(const TSStuckChannel& r, TSStuckResult& result) const {
    result.stuck = r.stuck ? 1 : 0;
    result.stuckRun = r.stuckRun;
    result.nonStuckRun = r.nonStuckRun;
    result.stuckSegments = r.stuckSegments;
    result.meanStuckLength = r.meanStuckLength;
    result.level = r.level;
    result.dcLevel = r.dcLevel;
    // The centre is tested only below the level threshold: a mean of -0.05 gives class 3, 0.05
    // gives class 2, and anything within 0.02 of zero, limits included, gives class 1.
    if (r.level >= m_MinRMSThreshold) {
        result.silenceClass = 0;
    } else if (r.dcLevel < -kDCMargin) {
        result.silenceClass = 3;
    } else if (r.dcLevel > kDCMargin) {
        result.silenceClass = 2;
    } else {
        result.silenceClass = 1;
    }
}
