#include "fenq/synthesis/CBaseRandomClass.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CUNIRandomClass, KnownFirstValuesAndFullPeriod) {
    CUNIRandomClass g;
    g.Start(1024);
    EXPECT_EQ(g.GetRandom(), 537u);  // 13849 & 1023
    EXPECT_EQ(g.GetRandom(), 926u);  // (13849 * 31821 + 13849) & 1023
    // A power-of-two period runs through every value once.
    g.ReStart();
    std::vector<int> seen(1024, 0);
    for (int i = 0; i < 1024; ++i) {
        ++seen[g.GetRandom()];
    }
    for (int i = 0; i < 1024; ++i) {
        EXPECT_EQ(seen[i], 1) << i;
    }
    // ReStart and Start both go back to the first value.
    g.ReStart();
    EXPECT_EQ(g.GetRandom(), 537u);
}

TEST(CTriaRandomClass, KnownDrawRangeAndDegenerateCase) {
    CTriaRandomClass g;
    g.Start(2400, 8000, 5120);
    // u = 13849 / 2^21, F = 0.4857, v = sqrt(F u): 8000 (0.3 + 0.7 v) = 2717.2.
    EXPECT_EQ(g.GetRandom(), 2717);
    int below = 0;
    for (int i = 0; i < 4000; ++i) {
        const int x = g.GetRandom();
        ASSERT_GE(x, 2400);
        ASSERT_LE(x, 8000);
        below += x < 5120 ? 1 : 0;
    }
    // The peak at 5120 puts F = 48.6 % of the mass below it.
    EXPECT_NEAR(below / 4000.0, 0.486, 0.03);
    g.Start(2400, 8000, 5120);
    EXPECT_EQ(g.GetRandom(), 2717);

    CTriaRandomClass same;
    same.Start(700, 700, 700);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(same.GetRandom(), 700);
    }
}

TEST(CBaseRandomClass, TwentyOneBitFraction) {
    CBaseRandomClass g;
    g.Start();
    EXPECT_DOUBLE_EQ(g.GetRandom(), 13849.0 / 2097152.0);
}

}  // namespace
