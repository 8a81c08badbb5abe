// The level quantisation detector on signals whose distinct values and steps are known: a
// sawtooth of 100 steps, narrow noise and the same noise scaled by 256, silence.
#include "detectors/CSFuzzyDetector.h"

#include "detectors/QDetLib.h"
#include "tests/detectors/ParamCases.h"
#include "tests/support/DetectorSignals.h"
#include "tests/support/DetectorTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using detector_test::Signal;

constexpr long kFrame = CSFuzzyDetector::kFrameLength;

// 100 levels 512 apart from -25600 up to 25088, repeated: 8 periods per frame.
Signal Sawtooth(std::size_t n) {
    Signal s(n);
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<short>(-25600 + static_cast<int>(i % 100) * 512);
    }
    return s;
}

// Every frame's values are the 100 levels; its range 25088 - (-25600) + 1 (it spans zero).
constexpr double kSawtoothFill = 100.0 / 50689.0;

// Uniform noise over -50 .. 50, every value multiplied by scale.
Signal NarrowNoise(std::size_t n, int scale, unsigned seed) {
    std::mt19937 gen(seed);
    Signal s(n);
    for (short& v : s) {
        v = static_cast<short>((static_cast<int>(gen() % 101) - 50) * scale);
    }
    return s;
}

class FuzzyDetector
    : public detector_test::DetectorTest<ctFuzzy, TSFuzzyResult, &TUDetectorResult::fuzzy> {
protected:
    FuzzyDetector() : DetectorTest("Fuzzy", 333) {}
};

TEST_F(FuzzyDetector, SawtoothOfHundredStepsIsCoarse) {
    CSContext* h = Make();
    Feed(h, Sawtooth(kFrame - 1));
    EXPECT_EQ(QDET_GetResult(h, 1).ready, 0);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrTooFewData);
    Feed(h, Sawtooth(3 * kFrame + 1));
    const TSFuzzyResult r = Ready(h, 1);
    EXPECT_EQ(r.flagged, 1);  // every downward step is 99 x 512
    EXPECT_DOUBLE_EQ(r.fillRatio, kSawtoothFill);
    EXPECT_EQ(r.fuzzyClass, 2);
    EXPECT_EQ(r.outOfRange, 1);
    EXPECT_EQ(r.flaggedFrames, 4);
    EXPECT_DOUBLE_EQ(r.flaggedShare, 1.0);
    EXPECT_DOUBLE_EQ(r.meanFillRatio, kSawtoothFill);
    EXPECT_DOUBLE_EQ(r.cumulativeFillRatio, kSawtoothFill);
    EXPECT_EQ(Ready(h, 0).fuzzyClass, 2);
}

TEST_F(FuzzyDetector, NarrowNoiseIsFineAndScaledNoiseIsCoarse) {
    CSContext* fine = Make();
    Feed(fine, NarrowNoise(4 * kFrame, 1, 9));
    const TSFuzzyResult f = Ready(fine, 1);
    EXPECT_EQ(f.flagged, 0);
    EXPECT_GT(f.fillRatio, 0.95);
    EXPECT_EQ(f.fuzzyClass, 0);
    EXPECT_EQ(f.flaggedFrames, 0);

    CSContext* coarse = Make();
    Feed(coarse, NarrowNoise(4 * kFrame, 256, 9));
    const TSFuzzyResult c = Ready(coarse, 1);
    EXPECT_EQ(c.flagged, 1);
    EXPECT_LE(c.fillRatio, 101.0 / 25601.0);  // at most 101 values over 2 x 12800 + 1
    EXPECT_GT(c.fillRatio, 0.9 / 256.0);
    EXPECT_EQ(c.fuzzyClass, 1);
    EXPECT_EQ(c.outOfRange, 0);
    EXPECT_DOUBLE_EQ(c.flaggedShare, 1.0);
}

TEST_F(FuzzyDetector, SilentFrameFillsItsEmptyRange) {
    CSContext* h = Make();
    Feed(h, Signal(kFrame, 0));
    const TSFuzzyResult r = Ready(h, 1);
    EXPECT_EQ(r.fillRatio, 1.0);
    EXPECT_EQ(r.fuzzyClass, 0);
    EXPECT_EQ(r.flagged, 1);  // no qualifying step
    EXPECT_EQ(r.cumulativeFillRatio, 1.0);
}

TEST_F(FuzzyDetector, ThresholdsFromRawAndUncheckedText) {
    // A fill ratio equal to the low limit is between the limits.
    CSContext* h = Make();
    const double lo = kSawtoothFill;
    ASSERT_EQ(QDET_SetAny(h, 0, "FuzzyLevelThreshLo", &lo), 0);
    Feed(h, Sawtooth(kFrame));
    EXPECT_EQ(Ready(h, 1).fuzzyClass, 1);

    // Text is read without a check: a word sets 0, a number with an exponent is read.
    CSContext* word = Make(1, 8000, {{"FuzzyLevelThreshLo", "x"}, {"FuzzyLevelThreshHi", "1e-3"}});
    Feed(word, Sawtooth(kFrame));
    EXPECT_EQ(Ready(word, 1).fuzzyClass, 0);  // above the high limit 0.001
    EXPECT_EQ(QDET_GetAny(word, 0, "FuzzyLevelThreshLo"), nullptr);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrUnknownParameter);
    EXPECT_EQ(QDET_GetAny(word, 0, "FuzzyLevelThreshHi"), nullptr);
    EXPECT_NE(QDET_GetAny(word, 0, "SamplesType"), nullptr);
    EXPECT_EQ(QDET_SetAnyT(word, 0, "SamplesType", "nothing"), qdetErrNullParameterValue);
}

TEST_F(FuzzyDetector, ChannelZeroAggregatesTheChannels) {
    CSContext* h = Make(2);
    Feed(h, detector_signals::Interleave({Sawtooth(2 * kFrame), NarrowNoise(2 * kFrame, 1, 4)}),
         666);
    const TSFuzzyResult a = Ready(h, 1);
    const TSFuzzyResult b = Ready(h, 2);
    const TSFuzzyResult z = Ready(h, 0);
    EXPECT_EQ(z.flagged, 1);
    EXPECT_EQ(z.flaggedFrames, 1);  // (2 + 0) / 2
    EXPECT_DOUBLE_EQ(z.flaggedShare, 0.5);
    EXPECT_DOUBLE_EQ(z.fillRatio, (a.fillRatio + b.fillRatio) / 2.0);
    EXPECT_DOUBLE_EQ(z.cumulativeFillRatio, (a.cumulativeFillRatio + b.cumulativeFillRatio) / 2.0);
}

// The codec bounds decide which steps count: A-law's limit 32256 and 0 itself do not.
TEST(FuzzyBounds, CodecsSetTheRange) {
    CSFuzzyDetector d;
    ASSERT_TRUE(d.Init());
    EXPECT_TRUE(d.IsInRange(1, 32765));
    EXPECT_FALSE(d.IsInRange(1, 32766));
    EXPECT_FALSE(d.IsInRange(1, -32767));
    EXPECT_FALSE(d.IsInRange(1, 0));
    ASSERT_TRUE(d.SetSamplesType(0, ecG711ALaw));
    EXPECT_TRUE(d.IsInRange(1, 32255));
    EXPECT_FALSE(d.IsInRange(1, 32256));
    ASSERT_TRUE(d.SetSamplesType(1, ecG729));
    EXPECT_TRUE(d.IsInRange(1, -32767));
    EXPECT_FALSE(d.IsInRange(2, 1));  // no such channel

    std::array<int, 3> m{};
    for (int v : {5, 3, 9, 1, 4}) {
        CSFuzzyDetector::PutMins(m, v);
    }
    EXPECT_EQ(m, (std::array<int, 3>{1, 3, 4}));
}

}  // namespace
