// The click detector on clicks injected at known samples into a synthetic voiced signal, into
// digital silence and into faint noise, and on clean signals that hold no click; fed through the
// flat interface one 2 ms block (16 samples at 8000 Hz) at a time so that every click is
// placed in its frame.
#include "detectors/CSClickDetector.h"

#include "detectors/QDetLib.h"
#include "libs/sources/common/CFIRFilter.h"
#include "tests/detectors/ParamCases.h"
#include "tests/support/DetectorSignals.h"
#include "tests/support/DetectorTestSupport.h"
#include "tests/support/ImpairmentSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using impairment_signals::AddImpulses;
using impairment_signals::Signal;
using impairment_signals::VoicedSpeech;

constexpr long kStep = CSClickDetector::kFrameStep;
constexpr long kFrame = CSClickDetector::kFrameLength;
// The FIR high-pass has 59 taps: it delays the signal by 29 samples.
constexpr long kFIRDelay = 29;
constexpr double kTol = 1e-9;

const std::vector<std::size_t> kPositions = {1000, 3333, 5000, 7777, 10000, 12345};

class ClickDetector
    : public detector_test::DetectorTest<ctClicking, TSClickResult, &TUDetectorResult::click> {
protected:
    ClickDetector() : DetectorTest("Clicking", kStep) {}

    CSContext* Make(const detector_test::TextParams& params = {}, long channels = 1,
                    long rate = 8000) {
        return DetectorTest::Make(channels, rate, params);
    }

    // Feeds the interleaved sound in blocks of one frame step per channel and returns, for each
    // block after which channel 0 reports a click, the number of samples per channel fed so far:
    // the end of the newest frame.
    static std::vector<std::size_t> ClickFrames(CSContext* h, const Signal& s, long channels = 1,
                                                long rateFactor = 1) {
        std::vector<std::size_t> ends;
        const long block = kStep * channels * rateFactor;
        for (std::size_t at = 0; at + static_cast<std::size_t>(block) <= s.size();
             at += static_cast<std::size_t>(block)) {
            EXPECT_EQ(QDET_PutSound(h, s.data() + at, block), block);
            const TSProcessorResult r = QDET_GetResult(h, 0);
            if (r.ready && r.result.click.click != 0) {
                ends.push_back((at + static_cast<std::size_t>(block)) /
                               static_cast<std::size_t>(channels * rateFactor));
            }
        }
        return ends;
    }
};

// The frame ending at each detection must hold the (delayed) click, one detection per click.
void ExpectClicksAt(const std::vector<std::size_t>& ends, const std::vector<std::size_t>& clicks,
                    long delay) {
    ASSERT_EQ(ends.size(), clicks.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const std::size_t at = clicks[i] + static_cast<std::size_t>(delay);
        EXPECT_LE(ends[i] - kFrame, at) << "click " << clicks[i];
        EXPECT_LT(at, ends[i]) << "click " << clicks[i];
    }
}

TEST_F(ClickDetector, CleanSignalsHoldNoClick) {
    struct TSCase {
        const char* name;
        Signal s;
    };

    const TSCase cases[] = {
        {"QuietSpeech", VoicedSpeech(16000, 1000, 7)},
        {"Speech", VoicedSpeech(16000, 3000, 7)},
        {"LoudSpeech", VoicedSpeech(16000, 8000, 11)},
        {"FullScaleSpeech", VoicedSpeech(16000, 30000, 13)},
        {"Tone1000Hz", impairment_signals::ClippedSine(10000, 32767, 1000, 16000)},
        {"Silence", Signal(16000, 0)},
    };
    for (const TSCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* fir : {"true", "false"}) {
            CSContext* h = Make({{"IsFIRFilter", fir}, {"IsPreFilter", "true"}});
            EXPECT_TRUE(ClickFrames(h, c.s).empty()) << fir;
            EXPECT_EQ(Ready(h, 1).clicks, 0);
        }
        CSContext* plain = Make();
        EXPECT_TRUE(ClickFrames(plain, c.s).empty());
    }
}

TEST_F(ClickDetector, ClicksInSpeechAtKnownSamples) {
    // Impulses of +-20000 on a voiced signal that peaks at 3000: each is found once, in the
    // frame that holds it (29 samples later behind the FIR high-pass).
    for (int value : {20000, -20000}) {
        SCOPED_TRACE(value);
        const Signal s = AddImpulses(VoicedSpeech(16000, 3000, 7), kPositions, value);
        CSContext* filtered = Make();
        ExpectClicksAt(ClickFrames(filtered, s), kPositions, kFIRDelay);
        CSContext* direct = Make({{"IsFIRFilter", "false"}});
        ExpectClicksAt(ClickFrames(direct, s), kPositions, 0);
        const TSClickResult r = Ready(direct, 1);
        EXPECT_EQ(r.clicks, 6);
        EXPECT_NEAR(r.clicksPerSecond, 6 / 2.0, kTol);
        EXPECT_EQ(r.samples, 16000);
    }
}

TEST_F(ClickDetector, ClicksInSilenceAndInFaintNoise) {
    const Signal silence = AddImpulses(Signal(16000, 0), kPositions, 20000);
    const Signal noise = AddImpulses(detector_signals::SignNoise(3, 16000, 5), kPositions, 20000);
    // Behind the FIR high-pass an impulse in digital silence is the filter's impulse response,
    // whose side lobes give the jump test its rest.
    CSContext* filtered = Make();
    ExpectClicksAt(ClickFrames(filtered, silence), kPositions, kFIRDelay);
    // Unfiltered, the only jumps are the two around the impulse: the rest is 0, and nothing is
    // found. Over faint noise the rest is above 0 and far below a fifteenth of the jumps.
    CSContext* direct = Make({{"IsFIRFilter", "false"}});
    EXPECT_TRUE(ClickFrames(direct, silence).empty());
    CSContext* overNoise = Make({{"IsFIRFilter", "false"}});
    ExpectClicksAt(ClickFrames(overNoise, noise), kPositions, 0);
    const TSClickResult r = Ready(overNoise, 1);
    EXPECT_GT(r.jumpRatio, 0.0);
}

TEST_F(ClickDetector, TestsBeginAtTheFifthFrameAndPauseAfterAClick) {
    // Frame n (from 1) covers samples 16 (n - 1) .. 16 (n - 1) + 31. An impulse at 40 lies in
    // frames 2 and 3, which are not tested; one at 70 in frames 4 and 5, found in frame 5.
    // After a click the next three frames are not tested: an impulse at 120 (frames 7 and 8)
    // is passed over, one at 150 (frames 9 and 10) is found in frame 9.
    struct TSCase {
        const char* name;
        std::vector<std::size_t> impulses;
        std::vector<std::size_t> ends;
    };

    const TSCase cases[] = {
        {"TooEarly", {40}, {}},
        {"FifthFrame", {70}, {96}},
        {"TooSoonAfterAClick", {70, 120}, {96}},
        {"AfterThePause", {70, 150}, {96, 160}},
    };
    for (const TSCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSContext* h = Make({{"IsFIRFilter", "false"}});
        const Signal s = AddImpulses(detector_signals::SignNoise(3, 320, 5), c.impulses, 20000);
        EXPECT_EQ(ClickFrames(h, s), c.ends);
    }
}

TEST_F(ClickDetector, ShortStuckRunsAtHighAmplitude) {
    // Eight samples near 2000 that change by at most 5, then a different sample: a run of 7
    // stuck samples (the first of the eight is a step), longer than 3. The run ends at sample
    // 408, so the click is raised at the end of the frame that ends at 416.
    Signal s(800, 0);
    const short plateau[] = {2000, 2003, 2005, 2001, 2000, 2004, 2002, 2000};
    std::copy(std::begin(plateau), std::end(plateau), s.begin() + 400);
    CSContext* stuck = Make({{"IsFIRFilter", "false"}});
    EXPECT_EQ(ClickFrames(stuck, s), (std::vector<std::size_t>{416}));
    CSContext* off = Make({{"IsFIRFilter", "false"}, {"IsUseStuck", "false"}});
    EXPECT_TRUE(ClickFrames(off, s).empty());
    // A run of exactly 3 does not count; a lower level floor or a wider step changes that.
    Signal shorter(800, 0);
    std::copy(std::begin(plateau), std::begin(plateau) + 4, shorter.begin() + 400);
    CSContext* three = Make({{"IsFIRFilter", "false"}});
    EXPECT_TRUE(ClickFrames(three, shorter).empty());
    CSContext* two = Make({{"IsFIRFilter", "false"}, {"MinStuckTime", "2"}});
    EXPECT_EQ(ClickFrames(two, shorter).size(), 1u);
    CSContext* floor = Make({{"IsFIRFilter", "false"}, {"MinSamplesLevel", "2000"}});
    EXPECT_TRUE(ClickFrames(floor, s).empty());  // 2000 itself is not above the floor
    CSContext* narrow = Make({{"IsFIRFilter", "false"}, {"DeltaThreshold", "3"}});
    EXPECT_TRUE(ClickFrames(narrow, s).empty());

    // Two runs two frames apart: the second comes too soon after the first.
    Signal two_runs = s;
    std::copy(std::begin(plateau), std::end(plateau), two_runs.begin() + 440);
    CSContext* pair = Make({{"IsFIRFilter", "false"}});
    EXPECT_EQ(ClickFrames(pair, two_runs), (std::vector<std::size_t>{416}));
}

TEST_F(ClickDetector, FeaturesOfKnownFrames) {
    // Digital silence: every sum is raised to 1, so A = 10 log10(4 x 0.008), C = 10 log10(1/30),
    // no jumps (B = 0), no amplitude (D = 0, E = 1).
    CSContext* h = Make({{"IsFIRFilter", "false"}});
    ClickFrames(h, Signal(160, 0));
    TSClickResult r = Ready(h, 1);
    EXPECT_NEAR(r.A, 10.0 * std::log10(0.032), kTol);
    EXPECT_NEAR(r.C, 10.0 * std::log10(1.0 / 30.0), kTol);
    EXPECT_EQ(r.B, 0.0);
    EXPECT_EQ(r.D, 0.0);
    EXPECT_EQ(r.E, 1.0);
    EXPECT_NEAR(r.DA, 0.0, kTol);

    // A constant frame of 1000: D = 1000 sqrt(32) / 32, E = sqrt(32), still no jumps.
    CSContext* g = Make({{"IsFIRFilter", "false"}});
    ClickFrames(g, Signal(160, 1000));
    r = Ready(g, 1);
    EXPECT_NEAR(r.D, 1000.0 * std::sqrt(32.0) / 32.0, kTol);
    EXPECT_NEAR(r.E, std::sqrt(32.0), kTol);
    EXPECT_EQ(r.B, 0.0);

    // One impulse of 20000 at sample 100 lies in frames 6 and 7. After 144 samples the newest
    // frame is 8 and the frame under test is 6: two jumps of 20000, so
    // B = 2 x 20000 / (40000 / 31 + 1), D = 20000 / 32 and E = 20000 / D.
    CSContext* k = Make({{"IsFIRFilter", "false"}});
    ClickFrames(k, AddImpulses(Signal(144, 0), {100}, 20000));
    r = Ready(k, 1);
    EXPECT_NEAR(r.B, 40000.0 / (40000.0 / 31.0 + 1.0), kTol);
    EXPECT_NEAR(r.D, 20000.0 / 32.0, kTol);
    EXPECT_NEAR(r.E, 32.0, kTol);
}

TEST_F(ClickDetector, ReadyAfterFiveFrames) {
    CSContext* h = Make();
    EXPECT_EQ(QDET_GetFrameSize(h), kStep);
    const Signal s(96, 100);
    ASSERT_EQ(QDET_PutSound(h, s.data(), 95), 95);
    EXPECT_EQ(QDET_GetResult(h, 1).ready, 0);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrTooFewData);
    ASSERT_EQ(QDET_PutSound(h, s.data(), 1), 1);
    EXPECT_EQ(QDET_GetResult(h, 1).ready, 1);
    EXPECT_EQ(QDET_GetResult(h, 0).ready, 1);
}

TEST_F(ClickDetector, ChannelZeroSumsTheClicks) {
    // Channel 1 has three clicks, channel 2 the six.
    const std::vector<std::size_t> some = {1000, 5000, 10000};
    const Signal a = AddImpulses(VoicedSpeech(16000, 3000, 7), some, 20000);
    const Signal b = AddImpulses(VoicedSpeech(16000, 3000, 9), kPositions, -20000);
    CSContext* h = Make({}, 2);
    const std::vector<std::size_t> ends = ClickFrames(h, detector_signals::Interleave({a, b}), 2);
    EXPECT_EQ(ends.size(), 6u);  // clicks at 1000, 5000 and 10000 fall in the same frames
    EXPECT_EQ(Ready(h, 1).clicks, 3);
    EXPECT_EQ(Ready(h, 2).clicks, 6);
    EXPECT_EQ(Ready(h, 0).clicks, 9);
    EXPECT_NEAR(Ready(h, 0).clicksPerSecond, 9 / 2.0, kTol);
    EXPECT_NEAR(Ready(h, 0).A, (Ready(h, 1).A + Ready(h, 2).A) / 2.0, kTol);
}

TEST_F(ClickDetector, HigherRateByPeakPicking) {
    // Without an anti-alias filter, each sample given twice at 16000 Hz comes back exactly.
    const Signal s = AddImpulses(VoicedSpeech(16000, 3000, 7), kPositions, 20000);
    CSContext* slow = Make();
    CSContext* fast = Make({}, 1, 16000);
    EXPECT_EQ(QDET_GetFrameSize(fast), 2 * kStep);
    EXPECT_EQ(ClickFrames(fast, detector_signals::RepeatEach(s, 2), 1, 2), ClickFrames(slow, s));
    EXPECT_EQ(Ready(fast, 1).clicks, 6);
    EXPECT_EQ(Ready(fast, 1).A, Ready(slow, 1).A);
}

TEST_F(ClickDetector, FullScaleEdgesSaturateBehindTheFilter) {
    // A full-scale square wave at 2000 Hz: the high-pass overshoots to about -36800 while it
    // starts up. The detector keeps the output in 16 bits (in the sanitizer build an
    // unsaturated conversion would stop the test).
    Signal s(800);
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = ((i / 2) % 2 == 0) ? 32767 : -32768;
    }
    CFIRFilter fir;
    ASSERT_EQ(fir.MakeHPFilter(8000, 800, 1100, 40), 2 * kFIRDelay + 1);
    float peak = 0.0f;
    for (short v : s) {
        peak = std::max(peak, std::fabs(fir.fir_filter(static_cast<float>(v))));
    }
    EXPECT_GT(peak, 36000.0f);

    CSContext* h = Make();
    ClickFrames(h, s);
    const TSClickResult r = Ready(h, 1);
    // The amplitude of a frame of 16-bit samples is at most 32768 sqrt(32) / 32.
    EXPECT_LE(r.D, 32768.0 * std::sqrt(32.0) / 32.0);
    EXPECT_GT(r.D, 32000.0 * std::sqrt(32.0) / 32.0);
    EXPECT_TRUE(std::isfinite(r.A));
}

TEST_F(ClickDetector, PreFilterOvershootSaturates) {
    // From digital silence a full-scale alternation drives the 140 Hz high-pass to about 33240
    // on its first positive samples. The output is limited to 32767, not wrapped to about
    // -32296. After 96 samples the frame under test holds samples 32..63: the first 32 outputs
    // of the alternation, worked out here by the filter's recurrence.
    Signal s(96, 0);
    for (std::size_t i = 32; i < s.size(); ++i) {
        s[i] = (i % 2 == 0) ? -32768 : 32767;
    }
    Signal out;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0, peak = 0.0;
    for (short v : s) {
        const double x = v;
        const double y =
            0.92727435 * x + -1.8544941 * x1 + 0.92727435 * x2 + 1.9059465 * y1 + -0.9114024 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        peak = std::max(peak, y);
        out.push_back(static_cast<short>(std::clamp(std::trunc(y), -32768.0, 32767.0)));
    }
    EXPECT_GT(peak, 33000.0);
    double squares = 0.0;
    long jumps = 0;
    long largest = 0;
    for (std::size_t k = 32; k < 64; ++k) {
        squares += static_cast<double>(out[k]) * out[k];
        if (k > 32) {
            const long d = std::labs(static_cast<long>(out[k]) - out[k - 1]);
            jumps += d;
            largest = std::max(largest, d);
        }
    }

    CSContext* h = Make({{"IsPreFilter", "true"}, {"IsFIRFilter", "false"}});
    ClickFrames(h, s);
    const TSClickResult r = Ready(h, 1);
    EXPECT_NEAR(r.D, std::sqrt(squares) * 0.03125, kTol);
    EXPECT_NEAR(r.B, 2.0 * largest / (jumps / 31.0 + 1.0), kTol);
}

TEST(ClickDetectorParams, EveryNameInBothForms) {
    using namespace param_cases;
    QDET_InitLib();
    const TSRefusal comma{"4,5", qdetErrNullParameterValue};
    const TSRefusal notInt{"3.5", qdetErrNullParameterValue};
    const TSRefusal notBool{"yes", qdetErrNullParameterValue};
    const TSRefusal big{"40000", qdetErrIncorrectParameterValue};
    const TSRefusal ms{"5ms", qdetErrNullParameterValue};
    // clang-format off
    // name, stored type, readable, default, text, its value, raw type, raw value, refused texts,
    // refused raw values
    const std::vector<TSParamCase> cases = {
        {"MinAnergyLevel", kReal64, true, 40, "35.5", 35.5, kReal64, 45, {comma}, {}},
        {"MinPeaksLevel", kReal64, true, 6, "7", 7, kReal64, 8.5, {comma}, {}},
        {"MinDAnergyLevel", kReal64, true, 20, "21", 21, kReal64, 22, {comma}, {}},
        {"MinDPeakLevel", kReal64, true, 10, "11", 11, kReal64, 12, {comma}, {}},
        {"DMixedThreshold", kReal64, true, 20, "25", 25, kReal64, 30, {comma}, {}},
        {"MinDEnergyLevel", kReal64, true, 20, "19.5", 19.5, kReal64, 18, {comma}, {}},
        {"MinDDeltaEnergy", kReal64, true, 15, "16", 16, kReal64, 17, {comma}, {}},
        {"MinEnergyLevel", kReal64, true, 1000, "900", 900, kReal64, 1100, {comma}, {}},
        {"MinEnergyAvgLevel", kReal64, true, 12, "13", 13, kReal64, 14, {comma}, {}},
        {"MaxPeaksLevel", kReal64, false, 30, "31", 31, kReal64, 32, {comma}, {}},
        {"MaxDAnergyLevel", kReal64, false, 50, "51", 51, kReal64, 52, {comma}, {}},
        {"MaxDPeakLevel", kReal64, false, 100, "101", 101, kReal64, 102, {comma}, {}},
        {"MaxDMixedLevel", kReal64, false, 300, "301", 301, kReal64, 302, {comma}, {}},
        {"MaxDDeltaEnergy", kReal64, false, 100, "99", 99, kReal64, 98, {comma}, {}},
        {"MaxEnergyLevel", kReal64, false, 2700, "2600", 2600, kReal64, 2500, {comma}, {}},
        {"MaxEnergyAvgLevel", kReal64, false, 28, "29", 29, kReal64, 27, {comma}, {}},
        {"IsPreFilter", kBool, true, 0, "TRUE", 1, kBool, 0, {notBool}, {}},
        {"IsFIRFilter", kBool, true, 1, "false", 0, kBool, 1, {notBool}, {}},
        {"IsUseStuck", kBool, true, 1, "0", 0, kBool, 1, {notBool}, {}},
        {"DeltaThreshold", kInt16, true, 5, "7", 7, kInt16, 9, {notInt, big, ms}, {}},
        {"MinSamplesLevel", kInt16, true, 1000, "1500", 1500, kInt16, 2500, {notInt}, {}},
        {"MinStuckTime", kInt64, true, 3, "4", 4, kInt64, 6, {notInt}, {}},
    };
    // clang-format on
    CheckParams(ctClicking, cases);
    QDET_ReleaseLib();
}

}  // namespace
