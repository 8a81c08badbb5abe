/*
 * Turns a stream of samples into click counts. ProcessSample checks the raw sample for a stuck
 * run, filters it and collects it in the frame; each full frame goes to ProcessFrame, which pushes
 * five features into the channel's histories and then runs the threshold and jump tests. The state
 * lives in the channel record, so order matters: features are shifted in before the tests read
 * them, and framesSinceClick spaces out the clicks from all three sources. AggregateChannelZero
 * rebuilds record 0 from the other records, and FillResult reads the middle of the histories.
 */
#include "detectors/CSClickDetector.h"

#include "libs/sources/common/Tools/SampleSaturation.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double kTiny = 1e-38;        // keeps the logarithms finite
// Five frames fill the five-entry histories, so no zero start value is left in them; that takes 32
// + 4 * 16 = 96 samples.
constexpr long kReadyFrames = 4;       // ready once more frames than this were processed
constexpr long kTestAfterFrames = 3;   // frames since the last click before the next test
constexpr long kStuckAfterFrames = 4;  // frames since the last click before a stuck click

// The 140 Hz recursive high-pass: numerator b140 and the feedback a140 (its second and third
// entries are added as they stand).
// clang-format off
constexpr double b140[] = {0.92727435, -1.8544941, 0.92727435, 0};
constexpr double a140[] = {1.0, 1.9059465, -0.9114024, 0};
// clang-format on

// The FIR high-pass: sampling rate, stop and pass edge (Hz), attenuation (dB).
constexpr double kFIRRate = 8000.0;
constexpr double kFIRStop = 800.0;
constexpr double kFIRPass = 1100.0;
constexpr double kFIRAttenuation = 40.0;

// Jump test: the two largest jumps against the mean of the other 29.
constexpr float kOne29th = 0.03448276f;
constexpr float kJumpContrast = 15.0f;
constexpr float kJumpLeast = 7000.0f;

// The difference is formed in long because two shorts can lie 65535 apart; the result is capped to
// the range of a short.
long StepMagnitude(short a, short b) {
    const long d = std::labs(static_cast<long>(a) - static_cast<long>(b));
    return std::min(d, 32767L);
}

int sign(long x) {
    return (x > 0) - (x < 0);
}

// |4 h(t-2) - h(t-1) - 2 h(t-3) - h(t)|, with h oldest first.
double Contrast(const TSClickChannel::THistory& h) {
    // The weights 4, -1, -2, -1 sum to zero, so a steady history gives 0. With 10, 10, 20, 10, 10
    // the result is 80 - 10 - 20 - 10 = 40; a dip of the same depth also gives 40. The oldest
    // entry h[0] takes no part.
    return std::fabs(4.0 * h[2] - h[3] - 2.0 * h[1] - h[4]);
}

void Shift(TSClickChannel::THistory& h, double newest) {
    // Source and target overlap, which std::copy allows here because the target begins before the
    // source.
    std::copy(h.begin() + 1, h.end(), h.begin());
    h.back() = newest;
}

}  // namespace

// clang-format off
const TSParamRow<CSClickDetector> CSClickDetector::dParams[kParamsCount] = {
    Param<&CSClickDetector::m_MinAnergyLevel>("MinAnergyLevel", pxFloat),
    Param<&CSClickDetector::m_MinPeaksLevel>("MinPeaksLevel", pxFloat),
    Param<&CSClickDetector::m_MinDAnergyLevel>("MinDAnergyLevel", pxFloat),
    Param<&CSClickDetector::m_MinDPeakLevel>("MinDPeakLevel", pxFloat),
    Param<&CSClickDetector::m_DMixedThreshold>("DMixedThreshold", pxFloat),
    Param<&CSClickDetector::m_MinDEnergyLevel>("MinDEnergyLevel", pxFloat),
    Param<&CSClickDetector::m_MinDDeltaEnergy>("MinDDeltaEnergy", pxFloat),
    Param<&CSClickDetector::m_MinEnergyLevel>("MinEnergyLevel", pxFloat),
    Param<&CSClickDetector::m_MinEnergyAvgLevel>("MinEnergyAvgLevel", pxFloat),
    Param<&CSClickDetector::m_MaxPeaksLevel>("MaxPeaksLevel", pxFloat, pfRaw | pfText),
    Param<&CSClickDetector::m_MaxDAnergyLevel>("MaxDAnergyLevel", pxFloat, pfRaw | pfText),
    Param<&CSClickDetector::m_MaxDPeakLevel>("MaxDPeakLevel", pxFloat, pfRaw | pfText),
    Param<&CSClickDetector::m_MaxDMixedLevel>("MaxDMixedLevel", pxFloat, pfRaw | pfText),
    Param<&CSClickDetector::m_MaxDDeltaEnergy>("MaxDDeltaEnergy", pxFloat, pfRaw | pfText),
    Param<&CSClickDetector::m_MaxEnergyLevel>("MaxEnergyLevel", pxFloat, pfRaw | pfText),
    Param<&CSClickDetector::m_MaxEnergyAvgLevel>("MaxEnergyAvgLevel", pxFloat, pfRaw | pfText),
    Param<&CSClickDetector::m_IsPreFilter>("IsPreFilter", pxBool),
    Param<&CSClickDetector::m_IsFIRFilter>("IsFIRFilter", pxBool),
    Param<&CSClickDetector::m_IsUseStuck>("IsUseStuck", pxBool),
    Param<&CSClickDetector::m_DeltaThreshold>("DeltaThreshold", pxInt),
    Param<&CSClickDetector::m_MinSamplesLevel>("MinSamplesLevel", pxInt),
    Param<&CSClickDetector::m_MinStuckTime>("MinStuckTime", pxInt),
};

// clang-format on

bool CSClickDetector::BuildChannel(TSClickChannel& record, long index) {
    if (index == 0) {
        return true;
    }
    auto fir = std::make_unique<CFIRFilter>();
    // On failure the local pointer frees the filter and the record is left as it was.
    if (fir->MakeHPFilter(kFIRRate, kFIRStop, kFIRPass, kFIRAttenuation) < 1) {
        return false;
    }
    record.fir = std::move(fir);
    return true;
}

// A run is judged only when it ends. With the default limits, 0 followed by five samples of 5000
// and a 0 counts four small steps (the jump up to 5000 resets the run), and 4 > 3 sets the flag.
// The flag then waits in the record until the next ProcessFrame consumes it.
void CSClickDetector::CheckStuck(TSClickChannel& r, short s) const {
    if (StepMagnitude(r.previous, s) <= m_DeltaThreshold && tools::fabs(s) > m_MinSamplesLevel) {
        ++r.stuckRun;
    } else {
        const bool counted = r.stuckRun > m_MinStuckTime;
        r.stuckRun = 0;
        if (counted && m_IsUseStuck) {
            r.stuck = true;
        }
    }
    r.previous = s;
}

// Recursion over the last two inputs and outputs. A constant input nearly vanishes: the b140 terms
// sum to 0.0000546 and 1 - 1.9059465 + 0.9114024 is 0.0054559, so a steady 10000 settles near 100.
short CSClickDetector::PreFilter(TSClickChannel& r, short sample) {
    const double x = sample;
    const double y =
        b140[0] * x + b140[1] * r.x1 + b140[2] * r.x2 + a140[1] * r.y1 + a140[2] * r.y2;
    // The older values move first, or x[n-1] and y[n-1] would be lost. y1 keeps the unsaturated
    // output, so limiting the returned sample does not disturb the feedback.
    r.x2 = r.x1;
    r.x1 = x;
    r.y2 = r.y1;
    r.y1 = y;
    return tools::SaturateToShort(y);
}

void CSClickDetector::ProcessSample(TSClickChannel& r, short s) {
    // This must see the raw sample: a high-pass pulls a plateau towards zero, where it would no
    // longer exceed m_MinSamplesLevel.
    CheckStuck(r, s);
    if (m_IsPreFilter) {
        s = PreFilter(r, s);
    }
    if (m_IsFIRFilter && r.fir) {
        s = tools::SaturateToShort(r.fir->fir_filter(static_cast<float>(s)));
    }
    r.frame[static_cast<std::size_t>(r.fill)] = s;
    if (++r.fill == kFrameLength) {
        ProcessFrame(r);
        // The newest 16 samples become the first half of the next frame, so after the first 32
        // samples a frame completes every 16.
        std::copy(r.frame.begin() + kFrameStep, r.frame.end(), r.frame.begin());
        r.fill = kFrameLength - kFrameStep;
    }
}

// Sums the frame once for three features. D is the root of the energy divided by 32, and E is the
// peak over D: a lone nonzero sample gives 32, a constant frame about 5.7.
void CSClickDetector::GoPreEnergy(const TSClickChannel& r, double& A, double& D, double& E) {
    const auto& w = pHamWindowClick;
    const auto& s = r.frame;
    double e0 = 0.0;
    double m = 0.0;
    double l = 0.0;
    double p = 0.0;
    double q1 = 0.0;
    double q2 = 0.0;
    for (int k = 0; k < kFrameLength; ++k) {
        const double v = s[static_cast<std::size_t>(k)];
        const double w2 = w[static_cast<std::size_t>(k)] * w[static_cast<std::size_t>(k)];
        e0 += v * v;
        m = std::max(m, v * v);
        l += std::fabs(w[static_cast<std::size_t>(k)] * v);
        p += v * v * w2;
        // Differences start inside the frame, so the first one or two samples have no partner and
        // add nothing.
        if (k >= 1) {
            const double d1 = v - s[static_cast<std::size_t>(k) - 1];
            q1 += d1 * d1 * w2;
        }
        if (k >= 2) {
            const double d2 = v - s[static_cast<std::size_t>(k) - 2];
            q2 += d2 * d2 * w2;
        }
    }
    // The floors give silence a finite level: four terms of 1 make 10 * log10(0.032), about -14.9
    // dB.
    l = std::max(l, 1.0);
    p = std::max(p, 1.0);
    q1 = std::max(q1, 1.0);
    q2 = std::max(q2, 1.0);
    A = 10.0 * std::log10((l + q2 + q1 + p) * 0.008 + kTiny);
    D = std::sqrt(e0) * 0.03125;
    E = D > 0.0 ? std::sqrt(m) / D : 1.0;
}

double CSClickDetector::GoPrePeaks(const TSClickChannel& r) {
    long sum = 0;
    long largest = 0;
    for (int k = 1; k < kFrameLength; ++k) {
        const long d = std::labs(static_cast<long>(r.frame[static_cast<std::size_t>(k)]) -
                                 r.frame[static_cast<std::size_t>(k) - 1]);
        sum += d;
        largest = std::max(largest, d);
    }
    // Twice the largest step over the mean of the 31 steps; the added 1 avoids division by zero in
    // a flat frame. One spike of 1000 inside silence makes two steps of 1000: 2000 / (2000 / 31 +
    // 1), about 30.5, while a ramp with steps of 100 gives about 2.
    return 2.0 * static_cast<double>(largest) / (static_cast<double>(sum) / 31.0 + 1.0);
}

double CSClickDetector::GoDeltaEnergy(const TSClickChannel& r) {
    const auto delta = [&r](int k) {
        return static_cast<long>(r.frame[static_cast<std::size_t>(k)]) -
               r.frame[static_cast<std::size_t>(k) - 1];
    };
    double rough = 0.0;
    // Starts at 2 because each step is compared with the one before it, which leaves 30 steps.
    for (int k = 2; k < kFrameLength; ++k) {
        const long d = delta(k);
        const double d2 = static_cast<double>(d) * static_cast<double>(d);
        rough += d2;
        // A step that changes direction counts four times in all. Leaving a flat stretch is a
        // change too, since sign(0) is 0, so a spike of 1000 in silence adds 4e6 on the way up and
        // 4e6 on the way down.
        if (sign(d) != sign(delta(k - 1))) {
            rough += 3.0 * d2;
        }
    }
    rough = std::max(rough, 1.0);
    return 10.0 * std::log10(rough / 30.0 + kTiny);
}

CSClickDetector::TSContrasts CSClickDetector::GetContrasts(const TSClickChannel& r) {
    TSContrasts c{};
    c.DA = Contrast(r.A);
    c.DB = Contrast(r.B);
    c.DC = Contrast(r.C);
    // DB times the fourth root of DA, which cannot be negative. DA = 81 and DB = 10 give 30.
    c.DM = c.DB * std::sqrt(std::sqrt(c.DA));
    return c;
}

bool CSClickDetector::FeatureTest(const TSClickChannel& r) const {
    // The level gate applies to both threshold sets.
    if (!(r.A[2] > m_MinAnergyLevel)) {
        return false;
    }
    const TSContrasts c = GetContrasts(r);
    const bool moderate = r.B[2] > m_MinPeaksLevel && c.DA > m_MinDAnergyLevel &&
                          c.DB > m_MinDPeakLevel && c.DM > m_DMixedThreshold &&
                          r.C[2] > m_MinDEnergyLevel && c.DC > m_MinDDeltaEnergy &&
                          r.D[2] > m_MinEnergyLevel && r.E[2] > m_MinEnergyAvgLevel;
    // This set has no lower limit for C or D, so a very sharp click in a frame with D = 500 can
    // pass here although the moderate set, by default, wants D above 1000.
    const bool strong = r.B[2] > m_MaxPeaksLevel && c.DA > m_MaxDAnergyLevel &&
                        c.DB > m_MaxDPeakLevel && c.DM > m_MaxDMixedLevel &&
                        c.DC > m_MaxDDeltaEnergy && r.E[2] > m_MaxEnergyAvgLevel;
    return moderate || strong;
}

bool CSClickDetector::CheckDeltas(TSClickChannel& r) {
    constexpr int kJumps = kFrameLength - 1;
    std::array<float, kJumps> d{};
    float magnitudes = 0.0f;
    for (int k = 0; k < kFrameLength; ++k) {
        magnitudes += std::fabs(static_cast<float>(r.frame[static_cast<std::size_t>(k)]));
    }
    for (int k = 0; k < kJumps; ++k) {
        d[static_cast<std::size_t>(k)] =
            std::fabs(static_cast<float>(r.frame[static_cast<std::size_t>(k) + 1]) -
                      static_cast<float>(r.frame[static_cast<std::size_t>(k)]));
    }
    // A spike jumps up and down again, so the two largest jumps are averaged; a single step of
    // 10000 with small jumps around it averages near 5000 and stays below kJumpLeast.
    std::sort(d.begin(), d.end(), std::greater<float>());  // short_by_values: descending
    const float m = magnitudes / static_cast<float>(kFrameLength);
    const float top = (d[0] + d[1]) / 2.0f;
    float others = 0.0f;
    for (int k = 2; k < kJumps; ++k) {
        others += d[static_cast<std::size_t>(k)];
    }
    const float rest = others * kOne29th;
    // Silence has a mean magnitude of 0, so the ratios are set to 0 instead of being divided.
    if (m > 0.0f) {
        r.jumpRatio = d[0] / m;
        r.restRatio = rest / m;
    } else {
        r.jumpRatio = 0.0;
        r.restRatio = 0.0;
    }
    // Other jumps must exist: a spike in exact silence has rest 0 and does not pass. Top jumps of
    // 10000 against a mean of 100 pass, with a ratio of 100.
    return rest > 0.0f && top / rest > kJumpContrast && top > kJumpLeast;
}

void CSClickDetector::RaiseClick(TSClickChannel& r) {
    r.click = true;
    ++r.clicks;
    // Restarting at 1 makes the next frame read f = 1, so three frames go untested and the fourth
    // is tested again.
    r.framesSinceClick = 1;
}

void CSClickDetector::ProcessFrame(TSClickChannel& r) const {
    r.click = false;
    double a = 0.0;
    double d = 0.0;
    double e = 0.0;
    GoPreEnergy(r, a, d, e);
    Shift(r.A, a);
    Shift(r.B, GoPrePeaks(r));
    Shift(r.C, GoDeltaEnergy(r));
    Shift(r.D, d);
    Shift(r.E, e);

    // f is the count before this frame. It starts at 0, so the first test falls on the fifth
    // frame, when the histories are full.
    const long f = r.framesSinceClick++;
    ++r.frames;

    // CheckDeltas sees a spike in the newest frame, FeatureTest only two frames later; the pause
    // after a click keeps the second from counting the same spike again.
    if (f > kTestAfterFrames && !r.stuck) {
        // Each test raises its own click; both may do so in one frame.
        if (FeatureTest(r)) {
            RaiseClick(r);
        }
        if (CheckDeltas(r)) {
            RaiseClick(r);
        }
    }
    if (r.stuck) {
        // The counter was already raised above, so this is the same spacing as f > 3. The restart
        // below happens even when the click is withheld.
        if (r.framesSinceClick > kStuckAfterFrames) {
            r.click = true;
            ++r.clicks;
        }
        r.stuck = false;
        r.framesSinceClick = 1;
    }
}

void CSClickDetector::AggregateChannelZero() {
    TSClickChannel& z = m_Channels[0];
    const double n = static_cast<double>(m_NChannels);
    const ESCodecsTypes codec = z.codec;
    z = TSClickChannel{};  // record 0 owns no resampler and no filter
    z.codec = codec;
    long sinceClick = 0;
    long frames = 0;
    for (std::size_t c = 1; c < m_Channels.size(); ++c) {
        const TSClickChannel& r = m_Channels[c];
        // Clicks are joined and summed over the channels, while histories, ratios and frame counts
        // are averaged; the dB values are averaged as they are, not as powers.
        z.click = z.click || r.click;
        z.clicks += r.clicks;
        sinceClick += r.framesSinceClick;
        frames += r.frames;
        for (std::size_t i = 0; i < TSClickChannel::kHistory; ++i) {
            z.A[i] += r.A[i];
            z.B[i] += r.B[i];
            z.C[i] += r.C[i];
            z.D[i] += r.D[i];
            z.E[i] += r.E[i];
        }
        z.jumpRatio += r.jumpRatio;
        z.restRatio += r.restRatio;
    }
    z.framesSinceClick = sinceClick / m_NChannels;
    z.frames = frames / m_NChannels;
    for (std::size_t i = 0; i < TSClickChannel::kHistory; ++i) {
        z.A[i] /= n;
        z.B[i] /= n;
        z.C[i] /= n;
        z.D[i] /= n;
        z.E[i] /= n;
    }
    z.jumpRatio /= n;
    z.restRatio /= n;
}

bool CSClickDetector::IsChannelReady(const TSClickChannel& record, int& notReadyCode) const {
    if (record.frames > kReadyFrames) {
        return true;
    }
    notReadyCode = qdetErrTooFewData;
    return false;
}

// Features and contrasts describe the frame two steps back, click the newest frame, and the jump
// ratios the last frame that CheckDeltas examined.
void CSClickDetector::FillResult(const TSClickChannel& r, TSClickResult& result) const {
    const TSContrasts c = GetContrasts(r);
    result.click = r.click ? 1 : 0;
    result.clicks = r.clicks;
    result.clicksPerSecond = m_Seconds > 0.0 ? static_cast<double>(r.clicks) / m_Seconds : 0.0;
    result.A = r.A[2];
    result.B = r.B[2];
    result.DA = c.DA;
    result.DB = c.DB;
    result.DM = c.DM;
    result.C = r.C[2];
    result.DC = c.DC;
    result.D = r.D[2];
    result.E = r.E[2];
    result.jumpRatio = r.jumpRatio;
    result.restRatio = r.restRatio;
}
