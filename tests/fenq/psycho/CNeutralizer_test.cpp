/*
 * Exercises a running record of count, mean, min and max, fed by single values or arrays, and the
 * operations that change its mean directly. Expected values depend on call order, since later
 * steps reuse the same record.
 */
#include "fenq/psycho/CNeutralizer.h"

#include <gtest/gtest.h>

namespace {

TEST(CNeutralizer, RunningMeanCountAndExtremes) {
    CNeutralizer s;
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.mean, 0.0);
    // The first value sets min and max, even when negative (a fresh record is all zero).
    s.AddData(-3.0f);
    EXPECT_EQ(s.min, -3.0f);
    EXPECT_EQ(s.max, -3.0f);
    s.AddData(5.0f);
    s.AddData(1.0f);
    EXPECT_EQ(s.count, 3);
    EXPECT_DOUBLE_EQ(s.mean, 1.0);
    EXPECT_EQ(s.min, -3.0f);
    EXPECT_EQ(s.max, 5.0f);

    // A minimum merely lowered from its initial 0 would stay 0 here, so 2.5 must replace it.
    CNeutralizer positive;
    positive.AddData(2.5f);
    EXPECT_EQ(positive.min, 2.5f);
    EXPECT_EQ(positive.max, 2.5f);

    s.Reset();
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.mean, 0.0);
    EXPECT_EQ(s.min, 0.0f);
    EXPECT_EQ(s.max, 0.0f);
}

TEST(CNeutralizer, ArrayMatchesSingleCalls) {
    const float values[] = {0.1f, -7.25f, 3.0f, 1e6f, 0.3f};
    CNeutralizer one;
    for (float v : values) {
        one.AddData(v);
    }
    CNeutralizer many;
    many.AddDataArray(values, 5);
    // Exact equality requires the array path to round as the single calls do, in the same order.
    EXPECT_EQ(many.mean, one.mean);
    EXPECT_EQ(many.count, one.count);
    EXPECT_EQ(many.min, one.min);
    EXPECT_EQ(many.max, one.max);

    // Zero or negative lengths and a null array add nothing.
    many.AddDataArray(values, 0);
    many.AddDataArray(values, -4);
    many.AddDataArray(nullptr, 3);
    EXPECT_EQ(many.count, 5);
}

TEST(CNeutralizer, InitUpLiftAndScaling) {
    CNeutralizer s;
    s.Init(2.0f);
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.mean, 2.0);
    // UpLift treats the mean as a sum.
    s.UpLift(3.0f);
    s.UpLift(-1.0f);
    // Init counts as one value, and 2 + 3 - 1 = 4 is not divided by the count.
    EXPECT_EQ(s.count, 3);
    EXPECT_EQ(s.mean, 4.0);
    EXPECT_EQ(s.min, -1.0f);
    EXPECT_EQ(s.max, 3.0f);
    s.Multiply(2.5f);
    EXPECT_EQ(s.mean, 10.0);
    s.Divide(4.0f);
    EXPECT_EQ(s.mean, 2.5);

    CNeutralizer fresh;
    fresh.UpLift(-6.0f);
    EXPECT_EQ(fresh.min, -6.0f);
    EXPECT_EQ(fresh.max, -6.0f);
}

}  // namespace
