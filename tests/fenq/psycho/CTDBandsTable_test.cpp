#include "fenq/psycho/CTDBandsTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(CTDBandsTable, FixedWidthBandsKeepRunningSums) {
    TBinGrid grid;  // GetPos(f) = f / 400 + 1
    grid.sampleRate = 8000;
    grid.half = 12;
    CTDBandsTable table(400);
    EXPECT_FALSE(table.Create(0, &grid));
    EXPECT_FALSE(table.Create(3, nullptr));
    ASSERT_TRUE(table.Create(3, &grid));
    // Centres 400, 800, 1200 Hz: bins [1, 2), [2, 3), [3, 4).
    EXPECT_EQ(table[0].loBin, 1);
    EXPECT_EQ(table[0].hiBin, 2);
    EXPECT_EQ(table[2].centre, 1200);
    EXPECT_EQ(table[2].loBin, 3);
    EXPECT_EQ(table[2].hiBin, 4);

    CIntegrator spectrum;
    spectrum.Init(13, 8000);
    std::vector<float> x(13);
    for (int k = 0; k < 13; ++k) {
        x[static_cast<std::size_t>(k)] = static_cast<float>(10 * k);
    }
    spectrum.SetData(x.data());
    table.CalculateBands(&spectrum);
    table.CalculateBands(&spectrum);
    EXPECT_EQ(table[1].statistic.count, 2);
    EXPECT_EQ(table[1].statistic.mean, 20);
    EXPECT_EQ(table.Integrate(), 10 + 20 + 30);
    table.Reset();
    EXPECT_EQ(table.Integrate(), 0);
    EXPECT_EQ(table[1].statistic.count, 0);
}

TEST(CTDBandsTable, BandSumIsAFloatRunningSumOfTheDoubleMeans) {
    TBinGrid grid;  // GetPos(f) = f / 400 + 1
    grid.sampleRate = 8000;
    grid.half = 12;
    CTDBandsTable table(800);
    ASSERT_TRUE(table.Create(1, &grid));
    ASSERT_EQ(table[0].loBin, 2);  // 400 .. 1200 Hz
    ASSERT_EQ(table[0].hiBin, 4);
    CIntegrator spectrum;
    spectrum.Init(13, 8000);
    // 1 + 2^-24 (1 + 2^-26) lies just above the midpoint of 1 and the next float, so the float
    // sum rounds up; rounding the second mean to a float first (2^-24) would tie to 1.
    spectrum.means[2] = 1.0;
    spectrum.means[3] = std::ldexp(1.0 + std::ldexp(1.0, -26), -24);
    table.CalculateBands(&spectrum);
    EXPECT_EQ(table[0].statistic.mean, 1.0 + std::ldexp(1.0, -23));
}

TEST(CTDBandsTable, WidthIsAtLeast60Hz) {
    EXPECT_EQ(CTDBandsTable(20).GetWidth(), 60.0f);
    EXPECT_EQ(CTDBandsTable(125).GetWidth(), 125.0f);
    CTDBandsTable table(10);
    EXPECT_EQ(table[0].centre, 0);  // no bands before Create
}

}  // namespace
