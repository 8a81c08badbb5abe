/*
 * Feeds small hand-worked streams to the correlators and compares their sums and results. One
 * group takes every pair as it is and gives 0 when nothing can be correlated; the other counts
 * only pairs of the same sign and gives -1 when there are none. Each group has a class for a
 * single stream and one that runs several side by side, by bin or by line, and combines their
 * results. The data accumulates from call to call, so the order of additions and checks within a
 * test matters.
 */
#include "fenq/engine/CACorrProcessor.h"
#include "fenq/engine/CCorrelator.h"
#include "fenq/engine/CCorrelator2D.h"
#include "fenq/engine/COneLineData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Pair {
    float x;
    float y;
};

// The result is sum xy / sqrt(sum xx * sum yy), with no mean taken off. An empty stream or an x of
// zeros makes the divisor zero and has to give 0.
TEST(COneLineData, KnownStreams) {
    struct Case {
        const char* name;
        std::vector<Pair> pairs;
        float expected;
    };

    const Case cases[] = {
        {"proportional", {{1, 2}, {2, 4}, {3, 6}}, 1.0f},
        {"opposite", {{1, -1}, {2, -2}}, -1.0f},
        {"nothing", {}, 0.0f},
        {"x only zero", {{0, 1}, {0, -3}}, 0.0f},
        {"orthogonal", {{1, 1}, {1, -1}}, 0.0f},
        // Activity marks: sum xy = 2, sum xx = 3, sum yy = 2.
        {"marks", {{1, 1}, {1, 0}, {0, 0}, {1, 1}}, 2.0f / std::sqrt(6.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COneLineData line;
        for (const Pair& p : c.pairs) {
            line.AddOneData(p.x, p.y);
        }
        EXPECT_FLOAT_EQ(line.GetCurResult(), c.expected);
    }
}

TEST(CACorrProcessor, MeanOfTheBinCorrelations) {
    CACorrProcessor bins(2);
    const float x1[] = {1, 1};
    const float y1[] = {2, -1};
    const float x2[] = {2, 3};
    const float y2[] = {4, -3};
    bins.AddOneData(x1, y1);
    bins.AddOneData(x2, y2);
    EXPECT_FLOAT_EQ(bins.GetCurResult(), 0.0f);  // bin 0 gives 1, bin 1 gives -1
    // A null array must be tolerated, and the earlier mean of (1 - 1) / 2 remains.
    bins.AddOneData(nullptr, y1);
    EXPECT_FLOAT_EQ(bins.GetCurResult(), 0.0f);

    // With no bins there is nothing to average, so the result is 0 without a division; a negative
    // count becomes 0.
    EXPECT_EQ(CACorrProcessor(0).GetCurResult(), 0.0f);
    EXPECT_EQ(CACorrProcessor(-5).GetCount(), 0);
}

TEST(CCorrelator, SameSignPairsOnly) {
    CCorrelator c;
    EXPECT_EQ(c.GetCorrelation(), -1.0f);
    // Opposite signs and a zero on either side add nothing to the sums, so the result stays at -1.
    // Two negative values do count: -0.5 * -0.25 adds 0.125.
    c.AddData(0.5f, -0.5f);
    c.AddData(0.0f, 0.7f);
    EXPECT_EQ(c.GetS(), 0.0f);
    EXPECT_EQ(c.GetCorrelation(), -1.0f);
    c.AddData(-0.5f, -0.25f);
    EXPECT_FLOAT_EQ(c.GetS(), 0.125f);
    EXPECT_FLOAT_EQ(c.GetSxx(), 0.25f);
    EXPECT_FLOAT_EQ(c.GetSyy(), 0.0625f);
    EXPECT_FLOAT_EQ(c.GetCorrelation(), 1.0f);
    c.Reset();
    EXPECT_EQ(c.GetCorrelation(), -1.0f);
}

TEST(CCorrelator, ArraysUseDeviationsFromTheMean) {
    // Means 2 and 2: deviations (-1, -1), (0, 1), (1, 0); only the first pair counts.
    CCorrelator c;
    const float x[] = {1, 2, 3};
    const float y[] = {1, 3, 2};
    c.AddData(x, y, 3);
    EXPECT_FLOAT_EQ(c.GetS(), 1.0f);
    EXPECT_FLOAT_EQ(c.GetSxx(), 1.0f);
    EXPECT_FLOAT_EQ(c.GetSyy(), 1.0f);
    // A length of zero must leave the sums alone, and no mean may be formed from it.
    c.AddData(x, y, 0);
    EXPECT_FLOAT_EQ(c.GetS(), 1.0f);

    // 16-bit samples scaled by 1 / 32768.
    CCorrelator s;
    s.AddSData(16384, 8192);
    EXPECT_FLOAT_EQ(s.GetS(), 0.125f);
    // The scale maps -32768 to exactly -1 but 32767 to slightly less than 1, hence the tolerances
    // below.
    const short a[] = {-16384, 16384};
    const short b[] = {-32768, 32767};
    CCorrelator arrays;
    arrays.AddSData(a, b, 2);
    EXPECT_NEAR(arrays.GetS(), 0.5f * 1.0f + 0.5f * 32767.0f / 32768, 1e-6);
    EXPECT_NEAR(arrays.GetCorrelation(), 1.0f, 1e-4);
}

TEST(CCorrelator2D, LinesTimeGlobalAndFrames) {
    CCorrelator2D c;
    ASSERT_TRUE(c.Create(2));
    // The refused count leaves the two lines of the first call in place.
    EXPECT_FALSE(c.Create(-1));
    EXPECT_EQ(c.GetCount(), 2);
    EXPECT_EQ(c.GetCorrelation(), -1.0f);

    // Frame 1: deviations equal the values (means 0), a perfect match.
    const float x1[] = {1, -1};
    const float y1[] = {2, -2};
    c.AddData(x1, y1);
    EXPECT_FLOAT_EQ(c.GetAvgCorrelation(), 1.0f);
    // Frame 2: constant frames have no deviation, so the frame adds 0 to the statistic, but
    // the raw values still reach the lines.
    const float x2[] = {1, 1};
    const float y2[] = {1, 1};
    c.AddData(x2, y2);
    // The average runs over frames: (1 + 0) / 2. The constant frame adds nothing to the sum but is
    // still counted.
    EXPECT_FLOAT_EQ(c.GetAvgCorrelation(), 0.5f);
    EXPECT_FLOAT_EQ(c.GetTimeCorrelation(), 1.0f);
    EXPECT_FLOAT_EQ(c.GetCorrelation(), 1.0f);
    // Each line: s = 2 + 1, sxx = 2, syy = 5.
    const float line = 3.0f / (std::sqrt(5.0f) * std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(c.GetValueCorrelation(), line);
    EXPECT_FLOAT_EQ(c.GetMinValueCorrelation(), line);
    EXPECT_FLOAT_EQ(c.GetMaxValueCorrelation(), line);

    // A reset clears the sums but keeps the lines. The frame average then returns to 0, unlike the
    // others, which return to -1.
    c.Reset();
    EXPECT_EQ(c.GetCount(), 2);
    EXPECT_EQ(c.GetTimeCorrelation(), -1.0f);
    EXPECT_EQ(c.GetAvgCorrelation(), 0.0f);
    EXPECT_EQ(c.GetMinValueCorrelation(), -1.0f);
}

TEST(CCorrelator2D, LineWithoutPairsCountsAsMinusOne) {
    CCorrelator2D c;
    c.Create(3);
    const short x[] = {16384, 0, -8192};
    const short y[] = {8192, 100, -8192};
    c.AddDData(x, y);
    EXPECT_EQ(c.GetMinValueCorrelation(), -1.0f);  // line 1 never has a same-sign pair
    EXPECT_FLOAT_EQ(c.GetMaxValueCorrelation(), 1.0f);
    // The -1 of the line without pairs enters the mean, which drops to 1/3 although both other
    // lines match perfectly.
    EXPECT_FLOAT_EQ(c.GetValueCorrelation(), (1.0f - 1.0f + 1.0f) / 3);
}

}  // namespace
