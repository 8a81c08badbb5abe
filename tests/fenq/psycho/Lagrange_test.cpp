#include "fenq/psycho/Lagrange.h"

#include <gtest/gtest.h>

namespace {

TEST(Lagrange, BrokenLineThroughThePoints) {
    const double X[] = {1.0, 2.0, 4.0};
    const double Y[] = {10.0, 20.0, 0.0};

    struct Case {
        double x;
        double y;
    };

    const Case cases[] = {
        {0.5, 5.0},     // below the first point: through the origin, X[0] / 2 gives Y[0] / 2
        {-1.0, -10.0},  // the same line further down
        {1.0, 10.0},   {1.5, 15.0}, {2.0, 20.0}, {3.0, 10.0}, {4.0, 0.0},  // the last point itself
        {5.0, -10.0},  // beyond: the last slope extended
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_DOUBLE_EQ(Lagrange(c.x, Y, X, 3), c.y);
    }
}

TEST(Lagrange, SeamBridgeOfTheSoundModels) {
    // Six points with a gap between X = 2 and X = 5: x = 3 and 4 lie on the bridge.
    const double X[] = {0, 1, 2, 5, 6, 7};
    const double Y[] = {7, -2, 30, 90, 11, 4};
    EXPECT_DOUBLE_EQ(Lagrange(3, Y, X, 6), 30 + (90 - 30) / 3.0);
    EXPECT_DOUBLE_EQ(Lagrange(4, Y, X, 6), 30 + 2 * (90 - 30) / 3.0);
}

TEST(Lagrange, TooFewPointsGiveZero) {
    const double X[] = {1.0};
    const double Y[] = {3.0};
    EXPECT_EQ(Lagrange(2.0, Y, X, 1), 0.0);
    EXPECT_EQ(Lagrange(2.0, nullptr, X, 2), 0.0);
}

}  // namespace
