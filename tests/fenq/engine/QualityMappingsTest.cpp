#include "fenq/engine/QualityMappings.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr double kTol = 1e-9;

struct TPoint {
    double percent;
    double expected;
};

TEST(QualityMappings, MOSAtKnotsBetweenThemAndOutside) {
    const TMOSMappingOptions off;
    const TPoint points[] = {
        {0, 1.0},
        {30, 1.75},
        {45, 2.5},
        {60, 3.2},
        {75, 4.0},
        {100, 5.0},
        {50, 2.5 + 0.7 * 5 / 15},  // 2.7333
        {15, 1.375},
        {87.5, 4.5},
        {-10, 1.0},
        {120, 5.0},  // clamped outside 0..100
    };
    for (const TPoint& p : points) {
        SCOPED_TRACE(p.percent);
        EXPECT_NEAR(CQualityMappings::DoRetToMOS(p.percent, off), p.expected, kTol);
        EXPECT_NEAR(DoRetToMOS(p.percent), p.expected, kTol);
    }
    EXPECT_NEAR(DoRetToMOS(50), 2.733333333, 1e-9);
}

TEST(QualityMappings, MOSUpperBoundRescalesAndCorrects) {
    TMOSMappingOptions bound;
    bound.upperBound = 4.5;
    bound.upperBoundOn = true;
    const TPoint points[] = {
        {75, 3.625},     // 1 + 3 x 0.875
        {99, 4.465},     // 3.625 + 0.875 x 24 / 25
        {99.9995, 5.0},  // within 0.001 of 100: the top of the scale, not the bound
        {100, 5.0},
        {0, 1.0},
        {-5, 1.0},
        {30, 1.65625},  // 1 + 0.75 x 0.875
        {52.5, 1 + (1.5 + 0.7 * 7.5 / 15) * 0.875},
        {150, 4.5},  // the last segment continued, then held at the bound
    };
    for (const TPoint& p : points) {
        SCOPED_TRACE(p.percent);
        EXPECT_NEAR(CQualityMappings::DoRetToMOS(p.percent, bound), p.expected, kTol);
    }
    EXPECT_NEAR(CQualityMappings::ReBuildMOSPoint(4.0, 4.5), 3.625, kTol);
}

TEST(QualityMappings, MOSCorrectionChosenByLevelOptions) {
    TMOSMappingOptions o;
    o.upperBound = 4.5;
    o.upperBoundOn = true;
    o.c1 = 0.5;
    o.c2 = 0.25;
    o.c3 = -0.125;
    // Neither level option: c3 (negative, so it raises the value).
    EXPECT_NEAR(CQualityMappings::DoRetToMOS(75, o), 3.625 + 0.125, kTol);
    o.energyNormalisation = true;
    EXPECT_NEAR(CQualityMappings::DoRetToMOS(75, o), 3.625 - 0.25, kTol);
    o.rmsNormalisation = true;  // RMS wins over energy normalisation
    EXPECT_NEAR(CQualityMappings::DoRetToMOS(75, o), 3.625 - (0.5 - 0.12), kTol);
    // c1 = 0 with RMS: 0.12 is added and the value is held at the bound.
    o.c1 = 0;
    EXPECT_NEAR(CQualityMappings::DoRetToMOS(99, o), 4.5, kTol);
    EXPECT_NEAR(CQualityMappings::DoRetToMOS(75, o), 3.745, kTol);
    // A correction never takes the value below the scale.
    o.c1 = 10;
    EXPECT_NEAR(CQualityMappings::DoRetToMOS(75, o), 1.0, kTol);
    EXPECT_NEAR(CQualityMappings::DoRetToMOS(100, o), 5.0, kTol);
    // Without the switch the bound and corrections play no part.
    o.upperBoundOn = false;
    EXPECT_NEAR(CQualityMappings::DoRetToMOS(75, o), 4.0, kTol);
}

TEST(QualityMappings, PESQAtKnotsBetweenThemAndOutside) {
    const TPoint points[] = {
        {100, 4.5},
        {97, 4.0},
        {94.7, 3.5},
        {89.8, 3.2},
        {75.45, 2.96},
        {74.19, 2.93},
        {56.6, 2.86},
        {43.32, 2.67},
        {26.92, 2.41},
        {17, 2.0},
        {6.4, 1.35},
        {0, 1.0},
        {75, 2.93 + (75 - 74.19) * 0.03 / 1.26},  // 2.9493
        {3.2, 1.175},
        {98.5, 4.25},
        {50, 2.67 + (50 - 43.32) * 0.19 / 13.28},
        {-3, 1.0},   // below the table: the lowest segment, clamped
        {101, 4.5},  // above: the lowest segment continued far up, clamped
    };
    for (const TPoint& p : points) {
        SCOPED_TRACE(p.percent);
        EXPECT_NEAR(DoRetToPESQ(p.percent, 5), p.expected, kTol);
    }
    EXPECT_NEAR(DoRetToPESQ(75, 5), 2.949285714, 1e-9);
    EXPECT_EQ(DoRetToPESQ(75, 1), DoRetToPESQ(75, 10));  // parts is not used
}

TEST(QualityMappings, BothMappingsRiseWithThePercentage) {
    TMOSMappingOptions bound;
    bound.upperBound = 4.0;
    bound.upperBoundOn = true;
    double lastMOS = 0, lastBounded = 0, lastPESQ = 0;
    for (int i = 0; i <= 1000; ++i) {
        const double p = i * 0.1;
        SCOPED_TRACE(p);
        const double mos = DoRetToMOS(p);
        const double bounded = CQualityMappings::DoRetToMOS(p, bound);
        const double pesq = DoRetToPESQ(p, 5);
        EXPECT_GE(mos, lastMOS);
        EXPECT_GE(bounded, lastBounded);
        EXPECT_GE(pesq, lastPESQ);
        EXPECT_GE(mos, 1.0);
        EXPECT_LE(mos, 5.0);
        EXPECT_GE(pesq, 1.0);
        EXPECT_LE(pesq, 4.5);
        lastMOS = mos;
        lastBounded = bounded;
        lastPESQ = pesq;
    }
}

TEST(QualityMappings, FileSizeKeepsThePosition) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    const char bytes[1234] = {};
    ASSERT_EQ(std::fwrite(bytes, 1, sizeof(bytes), f), sizeof(bytes));
    ASSERT_EQ(std::fseek(f, 100, SEEK_SET), 0);
    EXPECT_EQ(m_filesize(f), 1234);
    EXPECT_EQ(std::ftell(f), 100);
    std::fclose(f);
    EXPECT_EQ(m_filesize(nullptr), -1);
}

}  // namespace
