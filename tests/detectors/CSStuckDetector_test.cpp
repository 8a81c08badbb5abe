// The dead-air detector on signals with stuck stretches and silences of known lengths, fed
// through the flat interface; sample-exact where the rule fixes the sample.
#include "detectors/CSStuckDetector.h"

#include "detectors/QDetLib.h"
#include "tests/detectors/ParamCases.h"
#include "tests/support/DetectorSignals.h"
#include "tests/support/DetectorTestSupport.h"
#include "tests/support/ImpairmentSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using impairment_signals::Signal;

constexpr double kTol = 1e-9;  // window statistics of exactly representable samples

// n samples alternating +a and -a, starting with +a (or -a): every step is 2a.
Signal Alternating(std::size_t n, short a, bool positiveFirst = true) {
    Signal s(n);
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = ((i % 2 == 0) == positiveFirst) ? a : static_cast<short>(-a);
    }
    return s;
}

Signal Concat(const std::vector<Signal>& parts) {
    Signal out;
    for (const Signal& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

class StuckDetector
    : public detector_test::DetectorTest<ctDeadAir, TSStuckResult, &TUDetectorResult::stuck> {
protected:
    StuckDetector() : DetectorTest("DeadAir", 80) {}

    // The gap analysis with voice above -50 dB, testing the drop at the 21st stuck sample.
    CSContext* MakeGapsAnalyzer(long channels, const char* limit) {
        return Make(channels, 8000,
                    {{"GapsAnalyzer", "true"},
                     {"AvgVoiceRMS", "-50"},
                     {"MinStuckTime", "20"},
                     {"GapSpeedLimit", limit}});
    }

    // Feeds one sample at a time; returns the indices at which the stuck flag changed.
    static std::vector<std::size_t> FlagChanges(CSContext* h, const Signal& s) {
        std::vector<std::size_t> changes;
        bool stuck = false;
        for (std::size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(QDET_PutSound(h, &s[i], 1), 1);
            const TSProcessorResult r = QDET_GetResult(h, 1);
            if (r.ready && (r.result.stuck.stuck != 0) != stuck) {
                stuck = !stuck;
                changes.push_back(i);
            }
        }
        return changes;
    }
};

TEST_F(StuckDetector, StartThenAStuckStretchThenMovingAgain) {
    // Sample 0 is only remembered; samples 1..2099 change by 2000, and the analysis starts at
    // the 2001st of them (sample 2001). Sample 2100 steps to the held value, so the stretch of
    // 400 held samples is a run of 399 stuck samples: the flag rises at the 81st (sample 2181)
    // and falls at the 81st changing sample after the stretch (sample 2500 + 80).
    const Signal s =
        Concat({Alternating(2100, 1000), Signal(400, 1000), Alternating(200, 1000, false)});
    CSContext* h = Make();
    const std::vector<std::size_t> changes = FlagChanges(h, s);
    EXPECT_EQ(changes, (std::vector<std::size_t>{2181, 2580}));
    const TSStuckResult r = Ready(h, 1);
    EXPECT_EQ(r.stuckSegments, 1);
    EXPECT_EQ(r.meanStuckLength, 399.0);
    EXPECT_EQ(r.stuckRun, 0);
    EXPECT_EQ(r.nonStuckRun, 200);
    EXPECT_EQ(r.samples, 2700);
    EXPECT_EQ(r.silenceClass, 0);  // the alternation is loud

    // Before the start a held stretch counts for nothing.
    CSContext* early = Make();
    EXPECT_TRUE(FlagChanges(early, Concat({Alternating(1000, 1000), Signal(400, 1000),
                                           Alternating(200, 1000, false)}))
                    .empty());
    EXPECT_EQ(Ready(early, 1).stuckSegments, 0);
}

TEST_F(StuckDetector, DeadAirOfKnownLengths) {
    struct TSCase {
        const char* name;
        std::vector<std::size_t> held;  // lengths of the held stretches, 301 moving samples apart
        long segments;
        double meanLength;  // each stretch is one step and length - 1 stuck samples
    };

    const TSCase cases[] = {
        {"TooShort", {40, 81}, 0, 0.0},
        {"Shortest", {82}, 1, 81.0},
        {"TenthOfASecond", {800}, 1, 799.0},
        {"OneSecond", {8000}, 1, 7999.0},
        {"Three", {40, 400, 1600}, 2, (399.0 + 1599.0) / 2.0},
    };
    for (const TSCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The moving stretches end at -3000, so each held stretch at 3000 begins with a step.
        std::vector<Signal> parts = {Alternating(2101, 3000, false)};
        for (std::size_t n : c.held) {
            parts.push_back(Signal(n, 3000));
            parts.push_back(Alternating(301, 3000, false));
        }
        CSContext* h = Make();
        const std::vector<std::size_t> changes = FlagChanges(h, Concat(parts));
        EXPECT_EQ(static_cast<long>(changes.size()), 2 * c.segments);
        const TSStuckResult r = Ready(h, 1);
        EXPECT_EQ(r.stuckSegments, c.segments);
        EXPECT_EQ(r.meanStuckLength, c.meanLength);
        EXPECT_EQ(r.stuck, 0);
    }
}

TEST_F(StuckDetector, QuietHeldValuesAreLeftOut) {
    // Held at 255 the samples stay below the level floor and never count as stuck.
    CSContext* h = Make();
    Feed(h, Concat({Alternating(2100, 1000), Signal(2000, 255), Alternating(200, 1000)}));
    TSStuckResult r = Ready(h, 1);
    EXPECT_EQ(r.stuckSegments, 0);
    // The floor lowered by a parameter: the same stretch is dead air.
    CSContext* g = Make(1, 8000, {{"MinLevelThreshold", "200"}});
    Feed(g, Concat({Alternating(2100, 1000), Signal(2000, 255), Alternating(200, 1000)}));
    r = Ready(g, 1);
    EXPECT_EQ(r.stuckSegments, 1);
    EXPECT_EQ(r.meanStuckLength, 1999.0);
    // A wider step threshold turns a slow ramp (steps of 8) into a stuck stretch.
    Signal ramp(1000);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<short>(1000 + 8 * i);
    }
    CSContext* wide = Make(1, 8000, {{"StuckDeltaThreshold", "8"}});
    CSContext* narrow = Make();
    for (CSContext* x : {wide, narrow}) {
        Feed(x, Concat({Alternating(2100, 1000), ramp, Alternating(200, 900)}));
    }
    EXPECT_EQ(Ready(wide, 1).stuckSegments, 1);
    EXPECT_EQ(Ready(narrow, 1).stuckSegments, 0);
}

TEST_F(StuckDetector, LevelRuleOnSilenceAndItsClasses) {
    // With the level rule a window without spread is -120 dB: the flag rises with the first
    // sample, the result is ready from the second, and the class tells where the silence sits
    // (window mean beyond +-0.02).
    struct TSCase {
        short value;
        int silenceClass;
    };

    for (const TSCase& c : {TSCase{0, 1}, TSCase{500, 1}, TSCase{1000, 2}, TSCase{-1000, 3}}) {
        SCOPED_TRACE(c.value);
        CSContext* h = Make(1, 8000, {{"IsUseRMSPower", "true"}});
        const Signal s(200, c.value);
        ASSERT_EQ(QDET_PutSound(h, s.data(), 1), 1);
        EXPECT_EQ(QDET_GetResult(h, 1).ready, 0);
        EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrTooFewData);
        ASSERT_EQ(QDET_PutSound(h, s.data() + 1, 1), 1);
        TSStuckResult r = Ready(h, 1);
        EXPECT_EQ(r.stuck, 1);
        if (c.value == 0) {
            EXPECT_EQ(r.level, -120.0);
        }
        Feed(h, Signal(s.begin() + 2, s.end()));
        r = Ready(h, 1);
        EXPECT_EQ(r.stuck, 1);
        EXPECT_EQ(r.level, -120.0);  // the 64-sample window is full
        EXPECT_NEAR(r.dcLevel, c.value / 32768.0, kTol);
        EXPECT_EQ(r.silenceClass, c.silenceClass);
    }
}

TEST_F(StuckDetector, WindowLevelOfAKnownSpread) {
    // Alternating +-a over the full 64-sample window: mean 0, variance (a / 32768)^2, and the
    // level is 20 log10(0.05 a / 32768): -32.04 dB for a = 16384, -62.3 dB for a = 500.
    struct TSCase {
        short a;
        bool stuck;  // by the level rule, against -60 dB
    };

    for (const TSCase& c : {TSCase{16384, false}, TSCase{500, true}}) {
        SCOPED_TRACE(c.a);
        CSContext* h = Make(1, 8000, {{"IsUseRMSPower", "1"}});
        Feed(h, Alternating(640, c.a));
        const TSStuckResult r = Ready(h, 1);
        EXPECT_NEAR(r.level, 20.0 * std::log10(0.05 * c.a / 32768.0), kTol);
        EXPECT_NEAR(r.dcLevel, 0.0, kTol);
        EXPECT_EQ(r.stuck, c.stuck ? 1 : 0);
        EXPECT_EQ(r.silenceClass, c.stuck ? 1 : 0);
    }
    // A threshold from text moves the rule: -70 dB lets the quiet alternation pass.
    CSContext* g = Make(1, 8000, {{"IsUseRMSPower", "1"}, {"MinRMSThreshold", "-70"}});
    Feed(g, Alternating(640, 500));
    EXPECT_EQ(Ready(g, 1).stuck, 0);
}

TEST_F(StuckDetector, WindowLengthTakesEffectAtOnce) {
    // 64 zeros then 16 samples at 0.5: the window mean is 0.5 over 16 entries, 0.125 over 64,
    // 0.008 over 1000. Both lengths are set on channels already built (with 64 entries).
    const Signal s = Concat({Signal(64, 0), Signal(16, 16384)});
    CSContext* shorter = Make(1, 8000, {{"RMSDelayLength", "16"}});
    Feed(shorter, s);
    EXPECT_NEAR(Ready(shorter, 1).dcLevel, 0.5, kTol);

    CSContext* longer = Make(1, 8000, {{"RMSDelayLength", "1000"}});
    Feed(longer, s);
    EXPECT_NEAR(Ready(longer, 1).dcLevel, 16 * 0.5 / 1000.0, kTol);
    EXPECT_EQ(*static_cast<std::int64_t*>(QDET_GetAny(longer, 0, "RMSDelayLength")), 1000);
}

TEST_F(StuckDetector, WindowLengthOutOfRangeIsRefused) {
    // The ring is sized by the length and scanned at every sample: 0 or less would write into a
    // ring of no entries, 10^8 would take 800 MB.
    CSContext* h = Make();
    for (const char* text : {"0", "-1", "80001", "100000000", "-10ms"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(QDET_SetAnyT(h, 0, "RMSDelayLength", text), qdetErrIncorrectParameterValue);
        EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrIncorrectParameterValue);
    }
    for (std::int64_t v : {std::int64_t{0}, std::int64_t{-64}, std::int64_t{80001}}) {
        EXPECT_EQ(QDET_SetAny(h, 0, "RMSDelayLength", &v), qdetErrIncorrectParameterValue);
    }
    EXPECT_EQ(*static_cast<std::int64_t*>(QDET_GetAny(h, 0, "RMSDelayLength")), 64);
    // The largest length, ten seconds, builds and runs.
    EXPECT_EQ(QDET_SetAnyT(h, 0, "RMSDelayLength", "10000ms"), 0);
    ASSERT_EQ(QDET_SetNChannels(h, 1), 0);
    Feed(h, Signal(80, 2000));
    EXPECT_NEAR(Ready(h, 1).dcLevel, 80 * (2000 / 32768.0) / 80000.0, kTol);
}

TEST_F(StuckDetector, GapsAnalyzerWaitsForVoiceAndTestsTheDrop) {
    // +-1000 (window level -55.7 dB) starts the analysis; the gate opens at the first sample
    // whose window level exceeds -50 dB, inside the +-16000 stretch (-32.2 dB). The signal then
    // drops to a held 1000: after 21 stuck samples the gap test compares the window's peak 0.488
    // with 0.0305, a drop of 0.458.
    const Signal s = Concat({Alternating(2100, 1000), Alternating(200, 16000, false),
                             Signal(100, 1000), Alternating(100, 16000)});

    struct TSCase {
        const char* limit;
        bool raised;
    };

    for (const TSCase& c : {TSCase{"0.4", true}, TSCase{"0.5", false}}) {
        SCOPED_TRACE(c.limit);
        CSContext* h = MakeGapsAnalyzer(2, c.limit);
        const Signal both = detector_signals::Interleave({s, s});
        bool raised = false;
        testing::internal::CaptureStdout();
        for (std::size_t i = 0; i < both.size(); i += 2) {
            ASSERT_EQ(QDET_PutSound(h, &both[i], 2), 2);
            raised = raised || QDET_GetResult(h, 1).result.stuck.stuck != 0;
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Voice found\nVoice found\n");
        EXPECT_EQ(raised, c.raised);
        // The run is a segment either way: segments count runs, not raised flags.
        EXPECT_EQ(Ready(h, 1).stuckSegments, 1);
        EXPECT_EQ(Ready(h, 0).stuckSegments, 1);
    }

    // Without voice nothing after the start counts, and nothing is printed.
    CSContext* quiet = Make(1, 8000, {{"GapsAnalyzer", "1"}, {"AvgVoiceRMS", "-20"}});
    testing::internal::CaptureStdout();
    Feed(quiet, Concat({Alternating(2100, 1000), Signal(400, 1000), Alternating(200, 1000)}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Ready(quiet, 1).stuckSegments, 0);
}

TEST_F(StuckDetector, WindowLengthSetWhileRunningStartsTheChannelsAfresh) {
    // The +-16000 stretch opens the gate ("Voice found"); a new length then builds the channels
    // again with a ring of 16 zeros, and the analysis waits for voice anew: the held 1000 that
    // follows raises no flag whatever the limit, and the loud stretch opens the gate again.
    for (const char* limit : {"0.4", "0"}) {
        SCOPED_TRACE(limit);
        CSContext* h = MakeGapsAnalyzer(1, limit);
        testing::internal::CaptureStdout();
        Feed(h, Concat({Alternating(2100, 1000), Alternating(200, 16000, false)}));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Voice found\n");
        ASSERT_EQ(QDET_SetAnyT(h, 0, "RMSDelayLength", "16"), 0);
        bool raised = false;
        testing::internal::CaptureStdout();
        for (const short& s :
             Concat({Signal(100, 1000), Alternating(2100, 1000), Alternating(200, 16000, false)})) {
            ASSERT_EQ(QDET_PutSound(h, &s, 1), 1);
            raised = raised || QDET_GetResult(h, 1).result.stuck.stuck != 0;
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Voice found\n");
        EXPECT_FALSE(raised);
        EXPECT_NEAR(Ready(h, 1).dcLevel, 0.0, kTol);  // 16 entries of the alternating stretch
    }
}

TEST_F(StuckDetector, ChannelZeroCombinesTheChannels) {
    const Signal moving = Alternating(3000, 2000);
    const Signal stuck = Concat({Alternating(2100, 2000), Signal(900, 2000)});
    CSContext* h = Make(2);
    Feed(h, detector_signals::Interleave({moving, stuck}), 2 * 77);
    const TSStuckResult r1 = Ready(h, 1);
    const TSStuckResult r2 = Ready(h, 2);
    const TSStuckResult r0 = Ready(h, 0);
    EXPECT_EQ(r1.stuck, 0);
    EXPECT_EQ(r2.stuck, 1);
    EXPECT_EQ(r2.stuckRun, 899);
    EXPECT_EQ(r0.stuck, 1);  // any channel
    EXPECT_EQ(r0.stuckRun, 899 / 2);
    EXPECT_EQ(r0.nonStuckRun, (r1.nonStuckRun + r2.nonStuckRun) / 2);
    EXPECT_NEAR(r0.level, (r1.level + r2.level) / 2.0, kTol);
    EXPECT_NEAR(r0.dcLevel, (r1.dcLevel + r2.dcLevel) / 2.0, kTol);
    EXPECT_EQ(r0.samples, 3000);
}

TEST_F(StuckDetector, HigherRateThroughTheAntiAliasFilter) {
    // A 400 Hz sine keeps moving; held for 0.2 s it is dead air at 16000 Hz as at 8000 Hz. The
    // anti-alias filter (47 taps at 16000 Hz) takes up to 24 samples at 8000 Hz to settle on the
    // held value, which shortens the run by as much.
    constexpr double kTolLength = 32.0;
    const Signal moving = impairment_signals::ClippedSine(8000, 32767, 400, 3000);
    const Signal held(1600, moving.back());
    CSContext* slow = Make();
    CSContext* fast = Make(1, 16000);
    Feed(slow, moving);
    Feed(fast, detector_signals::RepeatEach(moving, 2), 161);
    EXPECT_EQ(Ready(slow, 1).stuck, 0);
    EXPECT_EQ(Ready(fast, 1).stuck, 0);
    Feed(slow, held);
    Feed(fast, detector_signals::RepeatEach(held, 2), 161);
    EXPECT_EQ(Ready(slow, 1).stuck, 1);
    EXPECT_EQ(Ready(slow, 1).stuckRun, 1600);  // the held value is the sine's last sample
    EXPECT_EQ(Ready(fast, 1).stuck, 1);
    EXPECT_NEAR(static_cast<double>(Ready(fast, 1).stuckRun), 1600.0, kTolLength);
    EXPECT_EQ(Ready(fast, 1).samples, 2 * 4600);
}

TEST(StuckDetectorParams, EveryNameInBothForms) {
    using namespace param_cases;
    QDET_InitLib();
    const TSRefusal notSamples{"10.5", qdetErrNullParameterValue};
    const TSRefusal exponent{"1e3", qdetErrNullParameterValue};
    const TSRefusal range{"0", qdetErrIncorrectParameterValue};
    const TSRefusal bigShort{"70000", qdetErrNullParameterValue};
    const TSRefusal above{"80001", qdetErrIncorrectParameterValue};
    const TSRefusal comma{"-4,5", qdetErrNullParameterValue};
    const TSRefusal notBool{"on", qdetErrNullParameterValue};
    const TSRefusal empty{"", qdetErrNullParameterValue};
    // clang-format off
    // name, stored type, readable, default, text, its value, raw type, raw value, refused texts,
    // refused raw values
    const std::vector<TSParamCase> cases = {
        {"StuckDeltaThreshold", kInt16, true, 6, "12", 12, kInt16, 20, {notSamples, bigShort}, {}},
        {"MinNonStuckTime", kInt64, true, 80, "20ms", 160, kInt64, 500, {notSamples, exponent}, {}},
        {"MinStuckTime", kInt64, true, 80, "12.5ms", 100, kInt64, 300, {notSamples}, {}},
        {"MinStartNonStuckTime", kInt64, true, 2000, "100", 100, kInt64, 4000, {exponent}, {}},
        {"MinLevelThreshold", kInt16, true, 256, "512", 512, kInt16, 128, {exponent}, {}},
        {"IsUseRMSPower", kBool, true, 0, "true", 1, kBool, 0, {notBool}, {}},
        {"MinRMSThreshold", kReal64, true, -60, "-45.5", -45.5, kReal32, -30.25, {comma}, {}},
        {"RMSDelayLength", kInt64, true, 64, "10ms", 80, kInt64, 80000,
         {range, above, notSamples}, {0, -1, 80001, 1e8}},
        {"GapsAnalyzer", kBool, true, 0, "1", 1, kBool, 0, {empty}, {}},
        {"AvgVoiceRMS", kReal64, true, 0, "-40", -40, kReal32, -35.5, {exponent}, {}},
        {"GapSpeedLimit", kReal64, false, 0, "0.25", 0.25, kInt64, 2, {exponent}, {}},
    };
    // clang-format on
    CheckParams(ctDeadAir, cases);
    QDET_ReleaseLib();
}

}  // namespace
