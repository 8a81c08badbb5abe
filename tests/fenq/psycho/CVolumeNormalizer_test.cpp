// The equal-loudness normaliser: 1000 Hz is its own reference, levels outside the thresholds or
// the contours give 0 dB, and the refusals leave the output untouched.

#include "fenq/psycho/CVolumeNormalizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CVolumeNormalizer, ALevelAt1000HzStaysItself) {
    const CVolumeNormalizer normaliser;
    EXPECT_EQ(normaliser.GetReferenceIndex(), 17);
    EXPECT_FLOAT_EQ(normaliser.NormalizeOne(75.0f, 1000.0f), 75.0f);
    for (float level : {-9.5f, 0.0f, 3.0f, 20.0f, 58.0f, 99.0f, 115.0f, 136.0f}) {
        SCOPED_TRACE(level);
        EXPECT_NEAR(normaliser.NormalizeOne(level, 1000.0f), level, 1e-4f);
    }
    // Outside the contours (above the pain row, at or below -10 dB) and outside 20..25000 Hz.
    EXPECT_EQ(normaliser.NormalizeOne(137.0f, 1000.0f), 0.0f);
    EXPECT_EQ(normaliser.NormalizeOne(-10.0f, 1000.0f), 0.0f);
    EXPECT_EQ(normaliser.NormalizeOne(60.0f, 19.0f), 0.0f);
    EXPECT_EQ(normaliser.NormalizeOne(60.0f, 25000.0f), 0.0f);
    // At 4000 Hz contour 3 is 75 dB where it is 75 dB at 1000 Hz too; contour 4 is 54 (58).
    EXPECT_FLOAT_EQ(normaliser.NormalizeOne(75.0f, 4000.0f), 75.0f);
    EXPECT_FLOAT_EQ(normaliser.NormalizeOne(54.0f, 4000.0f), 58.0f);
}

TEST(CVolumeNormalizer, NormalizeMapsBinsAndKeepsZeros) {
    const CVolumeNormalizer normaliser;
    // 129 bins at 8000 Hz: bin 1 stands for 15.625 Hz, where the threshold of hearing is
    // 80.9 dB; a level between that and 120 dB passes and maps to 0 dB (below 20 Hz).
    std::vector<float> in(129, 0.0f);
    in[0] = 50.0f;
    in[1] = 100.0f;
    in[2] = 30.0f;   // 46.9 Hz: below its threshold of 41.6 dB
    in[33] = 75.0f;  // 1015.6 Hz
    std::vector<float> out(129, -1.0f);
    ASSERT_TRUE(normaliser.Normalize(in.data(), out.data(), 129, 8000.0f, ISF_DB, 0.0f));
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_NEAR(out[33], 75.0f, 0.2f);
    EXPECT_EQ(out[34], 0.0f);  // a zero bin

    // In form 5 the 0 dB of bin 1 comes back as A^2 / 1073676288, in place.
    const float a = 3200.0f;
    std::vector<float> power(129, 0.0f);
    power[1] = 1e10f * a * a / 1073676288.0f;  // 100 dB
    ASSERT_TRUE(normaliser.Normalize(power.data(), power.data(), 129, 8000.0f, ISF_POWER_AMP, a));
    EXPECT_FLOAT_EQ(power[1], a * a / 1073676288.0f);

    std::vector<float> untouched(64, 7.0f);
    EXPECT_FALSE(normaliser.Normalize(in.data(), untouched.data(), 63, 8000.0f, ISF_DB, 0.0f));
    EXPECT_FALSE(normaliser.Normalize(in.data(), untouched.data(), 64, 3999.0f, ISF_DB, 0.0f));
    EXPECT_FALSE(normaliser.Normalize(nullptr, untouched.data(), 64, 8000.0f, ISF_DB, 0.0f));
    EXPECT_EQ(untouched, std::vector<float>(64, 7.0f));
}

}  // namespace
