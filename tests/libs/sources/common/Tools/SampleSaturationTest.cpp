/*
 * Checks that SaturateToShort drops the fraction toward zero, clamps to the 16-bit range and maps
 * NaN to 0, for double and float arguments.
 */
#include "libs/sources/common/Tools/SampleSaturation.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(SampleSaturation, TruncatesTowardZeroAndLimits) {
    struct TSCase {
        double x;
        short expected;
    };

    const TSCase cases[] = {
        {0.0, 0},           {0.99, 0},          {-0.99, 0},         {1.5, 1},
        {-1.5, -1},         {32766.9, 32766},   {32767.0, 32767},   {32767.5, 32767},
        {36796.8, 32767},   {1e30, 32767},      {-32767.9, -32767}, {-32768.0, -32768},
        {-32768.7, -32768}, {-36797.0, -32768}, {-1e30, -32768},
    };
    for (const TSCase& c : cases) {
        EXPECT_EQ(tools::SaturateToShort(c.x), c.expected) << c.x;
        // The cast may round the input first, but the nearest float of each case still truncates
        // or clamps to the same result.
        EXPECT_EQ(tools::SaturateToShort(static_cast<float>(c.x)), c.expected) << c.x;
    }
    EXPECT_EQ(tools::SaturateToShort(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(tools::SaturateToShort(std::numeric_limits<float>::infinity()), 32767);
}

}  // namespace
