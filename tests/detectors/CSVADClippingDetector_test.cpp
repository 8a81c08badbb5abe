// The speech clipping detector on synthetic syllables: clean (over a noise floor) against gated
// by a voice switch that mutes the pauses and the first 50 ms of every syllable, fed frame by
// frame through the flat interface.
#include "detectors/CSVADClippingDetector.h"

#include "detectors/QDetLib.h"
#include "tests/detectors/ParamCases.h"
#include "tests/support/DetectorSignals.h"
#include "tests/support/DetectorTestSupport.h"
#include "tests/support/ImpairmentSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using impairment_signals::Signal;

constexpr long kFrame = CSVADClippingDetector::kFrameLength;
constexpr std::size_t kCycle = 2400;  // a 200 ms syllable and a 100 ms pause
constexpr std::size_t kCut = 400;     // the muted head of a gated syllable

class VADClippingDetector : public detector_test::DetectorTest<ctVADClipping, TSVADClippingResult,
                                                               &TUDetectorResult::vadClipping> {
protected:
    VADClippingDetector() : DetectorTest("VADClipping", kFrame) {}

    // Syllables over a noise floor of +-60: voiced heads and tails that rise out of the noise.
    static Signal Clean(std::size_t n) {
        Signal s = impairment_signals::VoicedSpeech(n, 12000, 5);
        const Signal noise = detector_signals::SignNoise(60, n, 3);
        for (std::size_t i = 0; i < n; ++i) {
            s[i] = static_cast<short>(s[i] + noise[i]);
        }
        return s;
    }

    // The same syllables after a voice switch: digital silence in the pauses and heads cut.
    static Signal Gated(std::size_t n) {
        Signal s = impairment_signals::VoicedSpeech(n, 12000, 5);
        for (std::size_t i = 0; i < n; ++i) {
            if (i % kCycle < kCut) {
                s[i] = 0;
            }
        }
        return s;
    }

    // The tested frame of every frame whose test found clipping.
    static std::vector<std::int64_t> ClippedFrames(CSContext* h, const Signal& s) {
        std::vector<std::int64_t> out;
        for (std::size_t at = 0; at + kFrame <= s.size(); at += kFrame) {
            EXPECT_EQ(QDET_PutSound(h, s.data() + at, kFrame), kFrame);
            const TSVADClippingResult r = QDET_GetResult(h, 1).result.vadClipping;
            if (r.clipped != 0) {
                EXPECT_EQ(r.clipRatio, 100.0);  // the onset ratio is far above 100: limited
                out.push_back(r.testedFrame);
            }
        }
        return out;
    }
};

TEST_F(VADClippingDetector, SilenceHasNoTestAndZeroEnergies) {
    CSContext* h = Make();
    const Signal zeros(10 * kFrame, 0);
    Feed(h, Signal(kFrame, 0));
    EXPECT_EQ(QDET_GetResult(h, 1).ready, 0);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrTooFewData);
    Feed(h, Signal(8 * kFrame, 0));
    EXPECT_EQ(QDET_GetResult(h, 1).ready, 0);  // nine frames
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrTooFewDataVADClipping);
    Feed(h, Signal(kFrame, 0));
    const TSVADClippingResult r = Ready(h, 1);
    EXPECT_EQ(r.clipped, 0);
    EXPECT_EQ(r.clipRatio, 0.0);
    EXPECT_EQ(r.decision, 0);
    EXPECT_EQ(r.testedFrame, 5);  // frame t - 4 of the tenth frame
    EXPECT_EQ(r.voicePercentage, 0.0);
    EXPECT_EQ(r.silenceEnergy, 0.0);  // 10 ln(0.0125) < 0, raised to 0
    EXPECT_EQ(r.silenceFrames, 10.0);
    EXPECT_EQ(r.samples, 10 * kFrame);
    EXPECT_EQ(Ready(h, 0).silenceFrames, 10.0);
}

TEST_F(VADClippingDetector, FrameEnergy) {
    const Signal zeros(kFrame, 0);
    EXPECT_EQ(CSVADClippingDetector::GetEnergy(zeros.data()), 0.0);
    // 80 samples of 100: 10 ln(800000 x 0.0125) = 10 ln 10000.
    const Signal hundreds(kFrame, 100);
    EXPECT_NEAR(CSVADClippingDetector::GetEnergy(hundreds.data()), 10.0 * std::log(10000.0), 1e-12);
}

TEST_F(VADClippingDetector, CleanSpeechIsNotClipped) {
    CSContext* h = Make();
    EXPECT_TRUE(ClippedFrames(h, Clean(30 * kCycle)).empty());
    const TSVADClippingResult r = Ready(h, 1);
    EXPECT_EQ(r.clipCount, 0);
    EXPECT_GT(r.voicePercentage, 30.0);  // the activity detector does find the syllables
    EXPECT_GT(r.energyDifference, 20.0);
}

TEST_F(VADClippingDetector, GatedSpeechIsClippedAtItsEdges) {
    CSContext* h = Make();
    const std::vector<std::int64_t> clipped = ClippedFrames(h, Gated(30 * kCycle));
    int onsets = 0;
    for (std::int64_t f : clipped) {
        const std::int64_t at = f % static_cast<std::int64_t>(kCycle / kFrame);
        const bool onset = std::llabs(at - static_cast<std::int64_t>(kCut / kFrame)) <= 1;
        const bool end = std::llabs(at - 20) <= 1;  // the syllable ends at frame 20 of 30
        EXPECT_TRUE(onset || end) << "frame " << f;
        onsets += onset ? 1 : 0;
    }
    EXPECT_GE(onsets, 20);
    const TSVADClippingResult r = Ready(h, 1);
    EXPECT_EQ(r.clipCount, static_cast<std::int64_t>(clipped.size()));
    EXPECT_DOUBLE_EQ(r.clipShare, static_cast<double>(clipped.size()) / (30.0 * 30.0));

    // Thresholds above every ratio: the same edges are tested but none is clipped.
    CSContext* strict =
        Make(1, 8000, {{"ClpProbThreshLeft", "100000"}, {"ClpProbThreshRight", "100000"}});
    EXPECT_TRUE(ClippedFrames(strict, Gated(30 * kCycle)).empty());
}

// Every test against the rule worked from the decisions read back and the energies of the frames
// themselves: a head at t - 4 sets the frames t - 3 and t - 2 against t - 6 and t - 5, a tail
// the frames t - 8 and t - 7 against t - 3 and t - 2. Small factors keep the ratios below 100.
TEST_F(VADClippingDetector, RatiosFollowTheFramesAroundTheEdge) {
    CSContext* h = Make(1, 8000,
                        {{"ProbCoeffLeft", "0.01"},
                         {"ProbCoeffRight", "0.02"},
                         {"ClpProbThreshLeft", "1"},
                         {"ClpProbThreshRight", "1"}});
    Signal s = Gated(12 * kCycle);
    // A noise floor in the second half, so that its edges give low ratios.
    const Signal noise = detector_signals::SignNoise(300, s.size(), 8);
    for (std::size_t i = s.size() / 2; i < s.size(); ++i) {
        s[i] = static_cast<short>(s[i] + noise[i]);
    }
    std::vector<double> E;
    std::vector<int> V;  // decisions read back; results (and so decisions) from the tenth frame
    int heads = 0;
    int tails = 0;
    int clips = 0;
    std::int64_t lastCount = 0;
    for (std::size_t at = 0; at + kFrame <= s.size(); at += kFrame) {
        ASSERT_EQ(QDET_PutSound(h, s.data() + at, kFrame), kFrame);
        const TSProcessorResult p = QDET_GetResult(h, 1);
        const TSVADClippingResult& r = p.result.vadClipping;
        E.push_back(CSVADClippingDetector::GetEnergy(s.data() + at));
        V.push_back(r.decision);
        const std::size_t t = E.size() - 1;
        ASSERT_EQ(p.ready != 0, t >= 9);
        if (t < 18) {  // the rule reads decisions back to t - 8
            lastCount = r.clipCount;
            continue;
        }
        double ratio = 0.0;
        bool clipped = false;
        if (V[t - 5] == 0) {
            if (V[t - 4] != 0 && V[t - 3] >= 1 && V[t - 2] >= 1) {
                ratio =
                    0.01 * std::max(E[t - 3] + E[t - 2], 1.0) / std::max(E[t - 6] + E[t - 5], 1.0);
                clipped = ratio > 1.0 && E[t - 4] > 0.5;
                ++heads;
            }
        } else if (V[t - 6] >= 1 && V[t - 4] == 0 && V[t - 3] == 0) {
            ratio = 0.02 * std::max(E[t - 8] + E[t - 7], 1.0) / std::max(E[t - 3] + E[t - 2], 1.0);
            clipped = ratio > 1.0 && E[t - 4] > 3.0;
            ++tails;
        }
        ASSERT_EQ(r.clipRatio, ratio) << "frame " << t;
        ASSERT_EQ(r.clipped, clipped ? 1 : 0) << "frame " << t;
        clips += clipped ? 1 : 0;
        ASSERT_EQ(r.clipCount - lastCount, clipped ? 1 : 0);
        lastCount = r.clipCount;
        ASSERT_EQ(r.testedFrame, static_cast<std::int64_t>(t) - 4);
    }
    EXPECT_GE(heads, 4);
    EXPECT_GE(tails, 4);
    EXPECT_GT(clips, 0);
    EXPECT_LT(clips, heads + tails);
}

TEST_F(VADClippingDetector, ChannelZeroAggregatesTheChannels) {
    CSContext* h = Make(2);
    const std::size_t n = 10 * kCycle;
    const Signal both = detector_signals::Interleave({Gated(n), Signal(n, 0)});
    bool anyClipped = false;
    for (std::size_t at = 0; at < both.size(); at += 2 * kFrame) {
        ASSERT_EQ(QDET_PutSound(h, both.data() + at, 2 * kFrame), 2 * kFrame);
        const TSProcessorResult z = QDET_GetResult(h, 0);
        anyClipped = anyClipped || z.result.vadClipping.clipped != 0;
        EXPECT_EQ(z.result.vadClipping.clipped, QDET_GetResult(h, 1).result.vadClipping.clipped);
    }
    EXPECT_TRUE(anyClipped);
    const TSVADClippingResult a = Ready(h, 1);
    const TSVADClippingResult b = Ready(h, 2);
    const TSVADClippingResult z = Ready(h, 0);
    EXPECT_DOUBLE_EQ(z.voicePercentage, (a.voicePercentage + b.voicePercentage) / 2.0);
    EXPECT_EQ(z.clipCount, (a.clipCount + b.clipCount) / 2);
    EXPECT_FLOAT_EQ(z.lsf[3], static_cast<float>((double(a.lsf[3]) + double(b.lsf[3])) / 2.0));
    EXPECT_EQ(b.clipCount, 0);
}

TEST(VADClippingParams, SixNumbersInBothForms) {
    using namespace param_cases;
    QDET_InitLib();
    const TSRefusal word{"x", qdetErrNullParameterValue};
    const TSRefusal exponent{"1e2", qdetErrNullParameterValue};
    // clang-format off
    const std::vector<TSParamCase> cases = {
        {"ClpProbThreshRight", kReal64, true, 50.0, "40", 40.0, kReal64, 60.5, {word, exponent}, {}},
        {"HeadEnergyBoundRight", kReal64, true, 3.0, "2.5", 2.5, kReal64, -1.0, {word}, {}},
        {"ProbCoeffRight", kReal64, true, 6.0, "7", 7.0, kReal64, 5.5, {word}, {}},
        {"ClpProbThreshLeft", kReal64, true, 50.0, "45.5", 45.5, kReal64, 70.0, {word}, {}},
        {"HeadEnergyBoundLeft", kReal64, true, 0.5, "1", 1.0, kReal64, 0.25, {word}, {}},
        {"ProbCoeffLeft", kReal64, true, 8.0, "9", 9.0, kReal64, 4.0, {word}, {}},
    };
    // clang-format on
    CheckParams(ctVADClipping, cases);
    CSContext* h = QDET_CreateProcessor(ctVADClipping);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "FuzzyLevelThreshLo", "1"), qdetErrUnknownParameter);
    QDET_ReleaseProcessor(h);
    QDET_ReleaseLib();
}

}  // namespace
