// The auditory data of the psychoacoustic model: thresholds of hearing and pain, the amplitude
// JND and the half-JND quantisation, against values worked out by hand from the tables.

#include "fenq/psycho/CAmplitudeJND.h"
#include "fenq/psycho/CHearingThresholds.h"
#include "fenq/psycho/PsyTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(CHearingThresholds, InterpolatesBetweenItsPointsAndGives120OutsideThem) {
    const CHearingThresholds t;

    struct TCase {
        float f;
        float hearing;
        float pain;
    };

    const TCase cases[] = {
        {1000.0f, 4.2f, 136.0f}, {3150.0f, -3.6f, 0.0f},  // pain below
        {10.0f, 95.0f, 120.0f},  // halfway between 120 dB at 0 Hz and 70 dB at 20 Hz
        {0.0f, 120.0f, 120.0f},  {25000.0f, 120.0f, 120.0f},  // the last point is already outside
        {-1.0f, 120.0f, 120.0f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.f);
        EXPECT_FLOAT_EQ(t.GetHearingThreshold(c.f), c.hearing);
        if (c.f != 3150.0f) {
            EXPECT_FLOAT_EQ(t.GetPainThreshold(c.f), c.pain);
        }
    }
    // 3150 Hz lies between the pain points 3000 Hz (129 dB) and 4000 Hz (127 dB).
    EXPECT_FLOAT_EQ(t.GetPainThreshold(3150.0f), 129.0f - 2.0f * 150.0f / 1000.0f);
}

TEST(CAmplitudeJND, CurveForALevelBetweenTwoRows) {
    CAmplitudeJND jnd;
    ASSERT_TRUE(jnd.Init(100.0, ISF_DB, 0.0));
    // Between the 140 dB row (1 %) and the 80 dB row (3.3 % at 1000 Hz).
    EXPECT_NEAR(jnd.GetJNDPercent(1000.0), 1.0 + (3.3 - 1.0) * (140.0 - 100.0) / 60.0, 1e-12);
    EXPECT_NEAR(jnd.GetJNDValue(1000.0), jnd.GetJNDPercent(1000.0), 1e-12);  // of 100 dB
    // Flat beyond the ends of the frequency table.
    EXPECT_DOUBLE_EQ(jnd.GetJNDPercent(10.0), jnd.GetJNDPercent(47.0));
    EXPECT_DOUBLE_EQ(jnd.GetJNDPercent(20000.0), jnd.GetJNDPercent(16000.0));

    // A level on a row boundary takes the pair above it: 80 dB is the 80 dB row itself.
    ASSERT_TRUE(jnd.Init(80.0, ISF_DB, 0.0));
    EXPECT_DOUBLE_EQ(jnd.GetJNDPercent(1000.0), 3.3);
    ASSERT_TRUE(jnd.Init(0.0, ISF_DB, 0.0));
    EXPECT_DOUBLE_EQ(jnd.GetJNDPercent(1000.0), 40.0);

    EXPECT_FALSE(jnd.Init(150.0, ISF_DB, 0.0));
    EXPECT_FALSE(jnd.Init(-1.0, ISF_DB, 0.0));
    EXPECT_DOUBLE_EQ(jnd.GetJNDPercent(1000.0), 1.0);  // not ready
    EXPECT_DOUBLE_EQ(jnd.GetJNDValue(1000.0), 1.0);
}

TEST(CAmplitudeJND, ValuesInEveryForm) {
    CAmplitudeJND jnd;
    // At 140 dB the curve is 1 % everywhere: a JND of 1.4 dB.
    const double x = 1.4;

    struct TCase {
        EInSpecFormType form;
        double amplitude;
        double expected;
    };

    const TCase cases[] = {
        {ISF_NONE, 0.0, 0.0},
        {ISF_POWER, 0.0, std::pow(10.0, x / 10.0)},
        {ISF_BEL, 0.0, x / 10.0},
        {ISF_DB, 0.0, x},
        {ISF_POWER16, 0.0, std::pow(10.0, x / 10.0) / 1073676289.0},
        {ISF_POWER_AMP, 3200.0, 3200.0 * 3200.0 * std::pow(10.0, x / 10.0) / 1073676289.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.form);
        ASSERT_TRUE(jnd.Init(140.0, c.form, c.amplitude));
        EXPECT_NEAR(jnd.GetJNDValue(1000.0), c.expected, 1e-12 * (1.0 + c.expected));
    }
    EXPECT_DOUBLE_EQ(CAmplitudeJND::CalculateBaseVolume(nullptr, 0, ISF_NONE, 0.0), -1.0);
}

TEST(TranslateTwoSpectrumsToLevels, CountsHalfJNDStepsAtTheCommonBaseLevel) {
    // Three bins at 8000 Hz: bin 1 stands for 1000 Hz, bin 2 for 3000 Hz. A spectrum with
    // one non-zero bin after bin 0 has that bin's level as its base level (plus 0.3 of bin 0),
    // so the source's 140 dB is the common level and the JND is 1 % of it: 1.4 dB.
    std::vector<double> source = {0.0, 140.0, 0.0};
    std::vector<double> test = {5.0, 100.0, 0.0};
    ASSERT_TRUE(TranslateTwoSpectrumsToLevels(source.data(), 3, 8000.0, test.data(), 3, 8000.0,
                                              ISF_DB, 0.0));
    // floor((x + 0.35) / 0.7): 140 dB is 200.5 steps, 100 dB 143.36.
    EXPECT_EQ(source, (std::vector<double>{0.0, 200.0, 0.0}));
    EXPECT_EQ(test, (std::vector<double>{0.0, 143.0, 0.0}));

    // A common level above 140 dB leaves both as they are.
    std::vector<double> loud = {0.0, 150.0, 7.0};
    std::vector<double> quiet = {0.0, 100.0, 0.0};
    const std::vector<double> loudBefore = loud;
    EXPECT_FALSE(TranslateTwoSpectrumsToLevels(loud.data(), 3, 8000.0, quiet.data(), 3, 8000.0,
                                               ISF_DB, 0.0));
    EXPECT_EQ(loud, loudBefore);
    EXPECT_EQ(quiet, (std::vector<double>{0.0, 100.0, 0.0}));
    // A form without a conversion refuses too.
    EXPECT_FALSE(TranslateTwoSpectrumsToLevels(quiet.data(), 3, 8000.0, quiet.data(), 3, 8000.0,
                                               ISF_NONE, 0.0));
}

TEST(TranslateTwoSpectrumsToLevels, PowerSpectraOfTheComparison) {
    // Form 5 at 3200: a power p is 10 lg(p 32767^2 / 3200^2) dB. A flat 60 dB spectrum has a
    // base level of 60 + 0.3 x 60 = 78 dB (bin 0 joins the sum, not the count), with or
    // without one zero bin; every non-zero bin ends a whole number of steps.
    const double p = std::pow(10.0, 6.0) * 3200.0 * 3200.0 / 1073676289.0;
    std::vector<double> a(64, p);
    std::vector<double> b(64, p);
    a[5] = 0.0;
    ASSERT_TRUE(TranslateTwoSpectrumsToLevels(a.data(), 64, 8000.0, b.data(), 64, 8000.0,
                                              ISF_POWER_AMP, 3200.0));
    EXPECT_EQ(a[0], 0.0);
    EXPECT_EQ(a[5], 0.0);
    for (int k = 1; k < 64; ++k) {
        EXPECT_EQ(b[k], std::floor(b[k]));
        EXPECT_GT(b[k], 0.0);
        if (k != 5) {
            EXPECT_EQ(a[k], b[k]);
        }
    }
}

}  // namespace
