// The adaptive shift of the hearing threshold: slider constants, the three-frame start and the
// level the shift settles at for a constant input.

#include "fenq/psycho/CHThresholdShifter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(CHThresholdShifter, WindowsAndAlphasOfTheTwoSliders) {
    CHThresholdShifter shifter;
    ASSERT_TRUE(shifter.Init(32.0f, 64));
    EXPECT_EQ(shifter.LongTerm().GetWarmUp(), 3750);
    EXPECT_FLOAT_EQ(shifter.LongTerm().GetAlpha(), 32.0f / 120000.0f);
    EXPECT_EQ(shifter.ShortTerm().GetWarmUp(), 6);
    EXPECT_FLOAT_EQ(shifter.ShortTerm().GetAlpha(), 0.16f);
    EXPECT_FALSE(shifter.Init(32.0f, 64));  // already initialised

    // A hop beyond 200 ms gives the short-term slider six hops.
    CHThresholdShifter slow;
    ASSERT_TRUE(slow.Init(250.0f, 64));
    EXPECT_FLOAT_EQ(slow.ShortTerm().GetTimeConstant(), 1500.0f);
    EXPECT_EQ(slow.ShortTerm().GetWarmUp(), 6);
    EXPECT_FLOAT_EQ(slow.ShortTerm().GetAlpha(), 1.0f / 6.0f);

    CHThresholdShifter refused;
    EXPECT_FALSE(refused.Init(0.5f, 64));
    EXPECT_FALSE(refused.Init(32.0f, 63));
}

TEST(CHThresholdShifter, AConstantLevelSettlesAtTheMeanOfTheGoals) {
    const float level = 60.0f;
    const std::vector<float> frame(64, level);

    struct TCase {
        bool longTerm;
        bool shortTerm;
        float expected;
    };

    const TCase cases[] = {
        {true, true, (0.6f * level + level / 3) / 2},
        {true, false, 0.6f * level},
        {false, true, level / 3},
        {false, false, 0.0f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.longTerm << c.shortTerm);
        CHThresholdShifter shifter;
        shifter.SetLongTermFlag(c.longTerm);
        shifter.SetShortTermFlag(c.shortTerm);
        ASSERT_TRUE(shifter.Init(32.0f, 64));
        // The first goal is set in frame 2, the first step computed in frame 3 and applied in
        // frame 4.
        for (int i = 0; i < 3; ++i) {
            shifter.AddSpectrum(frame.data());
            EXPECT_EQ(shifter[10], 0.0f) << "frame " << i + 1;
        }
        shifter.AddSpectrum(frame.data());
        if (c.shortTerm) {
            EXPECT_GT(shifter[10], 0.0f);
        }
        // The long-term estimate moves by 1/3750 of the distance per frame.
        for (int i = 0; i < 40000; ++i) {
            shifter.AddSpectrum(frame.data());
        }
        EXPECT_NEAR(shifter[10], c.expected, 0.01f);
    }
}

TEST(CHThresholdShifter, AZeroPowerBinDoesNotStickAtMinusInfinity) {
    // A frame of digital silence gives the level minus infinity; the shift of that bin must
    // recover with the later frames instead of staying minus infinity or turning NaN.
    std::vector<float> frame(64, 60.0f);
    CHThresholdShifter shifter;
    ASSERT_TRUE(shifter.Init(32.0f, 64));
    for (int i = 0; i < 10; ++i) {
        shifter.AddSpectrum(frame.data());
    }
    frame[10] = -std::numeric_limits<float>::infinity();
    shifter.AddSpectrum(frame.data());
    frame[10] = 60.0f;
    for (int i = 0; i < 200; ++i) {
        shifter.AddSpectrum(frame.data());
        ASSERT_TRUE(std::isfinite(shifter[10])) << "frame " << i;
    }
    EXPECT_NEAR(shifter[10], shifter[11], 1.0f);
}

}  // namespace
