// The critical-band divisions laid over the bins of a mask maker: the eight divisions, the
// refused types, and the working bands at both ends of the spectrum, which are moved inside.

#include "fenq/psycho/CCriticalBandsArray.h"

#include "fenq/psycho/CPsyMaskMaker.h"

#include <gtest/gtest.h>

namespace {

TEST(CCriticalBandsArray, EveryDivisionAndTheRefusedTypes) {
    CPsyMaskMaker maker;
    ASSERT_TRUE(maker.Init(128, 8000.0f, ISF_POWER));
    const long expected[] = {20, 10, 24, 20, 7, 20, 20, 120};
    for (int type = 1; type <= 8; ++type) {
        SCOPED_TRACE(type);
        CCriticalBandsArray bands;
        long count = 0;
        ASSERT_TRUE(bands.Init(&maker, 128, static_cast<ECriticalBandTypes>(type), count));
        EXPECT_EQ(count, expected[type - 1]);
        EXPECT_EQ(bands.GetBaseCount(), count);
    }
    CCriticalBandsArray bands;
    long count = 77;
    EXPECT_FALSE(bands.Init(&maker, 128, CRB_NONE, count));
    EXPECT_EQ(bands.GetType(), CRB_FLETCHER);
    EXPECT_EQ(bands.GetBaseCount(), -1);
    EXPECT_EQ(count, 77);
    EXPECT_FALSE(bands.Init(&maker, 128, static_cast<ECriticalBandTypes>(9), count));
    EXPECT_EQ(bands.GetType(), 9);
    EXPECT_EQ(count, 77);
    EXPECT_FALSE(bands.Init(nullptr, 128, CRB_FLETCHER, count));
    EXPECT_FALSE(bands.Init(&maker, 0, CRB_FLETCHER, count));
}

TEST(CCriticalBandsArray, WorkingBandsKeepTheirWidthAtBothEnds) {
    CPsyMaskMaker maker;
    ASSERT_TRUE(maker.Init(128, 8000.0f, ISF_POWER));
    const CCriticalBandsArray& bands = maker.CriticalBands();
    // Bin 1 (15.7 Hz) lies below Fletcher's first centre: its width is the first band's 53 Hz,
    // and the band starts at 0 instead of below it.
    const TWorkCriticalRBand& low = bands(1);
    EXPECT_FLOAT_EQ(low.width, 53.0f);
    EXPECT_FLOAT_EQ(low.lo, 0.0f);
    EXPECT_FLOAT_EQ(low.hi, 53.0f);
    EXPECT_EQ(low.loBin, 1);
    EXPECT_EQ(low.centreBin, maker.GetIndexByFrequency(low.centre));
    // The last bin's band ends at that bin's frequency.
    const TWorkCriticalRBand& high = bands(127);
    const float top = maker.GetFrequencyByIndex(127);
    EXPECT_FLOAT_EQ(high.hi, top);
    EXPECT_FLOAT_EQ(high.hi - high.lo, high.width);
    EXPECT_EQ(high.hiBin, 127);  // clamped to the last bin
    // Between two base centres the width is interpolated: 1250 Hz (71) .. 1500 Hz (80).
    const long k = maker.GetIndexByFrequency(1375.0f) - 1;  // the bin that stands for ~1375 Hz
    const float f = maker.GetFrequencyByIndex(k);
    ASSERT_GT(f, 1250.0f);
    ASSERT_LT(f, 1500.0f);
    EXPECT_FLOAT_EQ(bands(static_cast<int>(k)).width, 71.0f + 9.0f * (f - 1250.0f) / 250.0f);
    EXPECT_FLOAT_EQ(bands(static_cast<int>(k)).barkWidth,
                    bands(static_cast<int>(k)).hiBark - bands(static_cast<int>(k)).loBark);
}

TEST(CPsyMaskMakerMapping, BinsFrequenciesAndBarks) {
    CPsyMaskMaker maker;
    ASSERT_TRUE(maker.Init(129, 8000.0f, ISF_POWER));
    // df = 0.5 x 8000 / 128 = 31.25 Hz; bin k stands for (k - 0.5) df.
    EXPECT_FLOAT_EQ(maker.GetFrequencyByIndex(1), 15.625f);
    EXPECT_FLOAT_EQ(maker.GetFrequencyByIndex(33), 1015.625f);
    // Back from a bin's own frequency gives the next bin; clamped to 1 .. n - 1.
    EXPECT_EQ(maker.GetIndexByFrequency(maker.GetFrequencyByIndex(33)), 34);
    EXPECT_EQ(maker.GetIndexByFrequency(-500.0f), 1);
    EXPECT_EQ(maker.GetIndexByFrequency(1e9f), 128);
    // Zwicker and Terhardt: about 8.5 Bark at 1000 Hz and 24 Bark near 15500 Hz.
    EXPECT_NEAR(CPsyMaskMaker::GetBarkByFrequency(1000.0f), 8.51f, 0.01f);
    EXPECT_FLOAT_EQ(CPsyMaskMaker::GetBarkByFrequency(0.0f), 0.0f);
    EXPECT_EQ(maker.Barks()[0], 0.0f);
    EXPECT_EQ(maker.Barks()[33], CPsyMaskMaker::GetBarkByFrequency(1015.625f));
}

}  // namespace
