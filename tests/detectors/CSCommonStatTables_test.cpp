/*
 * Checks two precomputed analysis windows at points whose values can be worked out by hand, and
 * the shape of the first between them. Each test reads a static table directly, so no set-up or
 * order of calls is needed.
 */
#include "detectors/CSCommonStatTables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kTol = 1e-9;  // one cosine per value

TEST(CSCommonStatTables, G729WindowKnownValues) {
    const auto& w = CSCommonStatTables::pHamWindow;
    EXPECT_NEAR(w[0], 0.08, kTol);  // 0.54 - 0.46
    // 0.54 - 0.46 cos(2 pi 199 / 399), rewritten with cos(pi - x) = -cos(x).
    EXPECT_NEAR(w[199], 0.54 + 0.46 * std::cos(std::acos(-1.0) / 399.0), kTol);
    EXPECT_NEAR(w[200], 1.0, kTol);  // the quarter cosine starts at 1
    EXPECT_NEAR(w[239], std::cos(2.0 * std::acos(-1.0) * 39.0 / 159.0), kTol);
    for (std::size_t n = 1; n < 200; ++n) {
        EXPECT_GT(w[n], w[n - 1]) << n;  // rising half
    }
    for (std::size_t n = 201; n < w.size(); ++n) {
        EXPECT_LT(w[n], w[n - 1]) << n;  // falling quarter
    }
}

TEST(CSCommonStatTables, ClickWindowEnds) {
    const auto& w = CSCommonStatTables::pHamWindowClick;
    EXPECT_EQ(w[0], 0.002254554);
    EXPECT_EQ(w[16], 0.999989134);
    EXPECT_EQ(w[32], 0.002923162);
    // The window proper ends at index 32; this entry after it stays zero.
    EXPECT_EQ(w[33], 0.0);
}

}  // namespace
