#include "fenq/synthesis/CBaseRandomClass.h"

#include <gtest/gtest.h>

#include <cstdint>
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

TEST(CTableRandomClass, WeightedDrawsThenTheExtraShare) {
    // Weights 1, 2, 3 and an extra 2: draws d = state % 8 select index 0 for d = 0, 1 for
    // 1 .. 2, 2 for 3 .. 5; d = 6, 7 fall past the table: 3 + the second sequence & 3, whose
    // first values are 13849 & 3 = 1 and 2.
    const int weights[] = {1, 2, 3};
    CTableRandomClass g;
    ASSERT_TRUE(g.Start(weights, 3, 4, 2));
    EXPECT_EQ(g.GetPeriod(), 8);
    const unsigned int expected[] = {1, 4, 5, 2, 2, 1, 2, 0};  // d = 1, 6, 7, 4, 5, 2, 3, 0
    for (unsigned int e : expected) {
        EXPECT_EQ(g.GetRandom(), e);
    }
    g.ReStart();
    EXPECT_EQ(g.GetRandom(), 1u);

    // Refused tables are never read: every draw then takes the extra path.
    const int negative[] = {1, -1};
    EXPECT_FALSE(g.Start(negative, 2, 4, 0));
    EXPECT_FALSE(g.Start(nullptr, 3, 4, 0));
    EXPECT_EQ(g.GetPeriod(), 0);
    EXPECT_EQ(g.GetRandom(), 1u);  // 13849 & 3 + no entries
}

TEST(CMultiTablesRandomClass, TableByItsShareIndexInTheHighWord) {
    // Totals 2 and 4 (running sums 2, 6): draws state % 6 of 1 then 4 pick tables 0 and 1;
    // each table's own first draw (13849 % 2 = 1, 13849 % 4 = 1) gives index 1.
    const int first[] = {1, 1};
    const int second[] = {0, 4};
    CMultiTablesRandomClass g;
    g.Start(2);
    EXPECT_TRUE(g.AddTable(1, second, 2, 1, 0));  // any order
    EXPECT_TRUE(g.AddTable(0, first, 2, 1, 0));
    EXPECT_EQ(g.GetRandom(), std::uint64_t{1} << 32);        // table 0, index 1
    EXPECT_EQ(g.GetRandom(), (std::uint64_t{1} << 32) | 1);  // table 1, index 1
    g.ReStart();
    EXPECT_EQ(g.GetRandom(), std::uint64_t{1} << 32);

    EXPECT_FALSE(g.AddTable(2, first, 2, 1, 0));
    EXPECT_FALSE(g.AddTable(-1, first, 2, 1, 0));
    EXPECT_FALSE(g.AddTable(0, nullptr, 2, 1, 0));
    CMultiTablesRandomClass empty;
    empty.Start(3);
    EXPECT_EQ(empty.GetRandom(), 0u);
}

}  // namespace
