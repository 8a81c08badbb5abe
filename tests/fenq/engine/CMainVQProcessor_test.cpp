/*
 * Checks the settings of the engine without opening a file: what a new engine holds, and how each
 * setter clamps, ignores or replaces a value before it reaches the options. Most tests call
 * setters and read the result back through GetOptions, so the stored value counts and not only the
 * returned one. The FFT sizes are tested twice, first in the free function that derives them from
 * a number and then through the engine's sample rate. The last tests cover the frame helpers and
 * the comparison function for qsort, which need no engine.
 */
#include "fenq/engine/CMainVQProcessor.h"

#include "fenq/engine/FenqEdition.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

TEST(CMainVQProcessor, ConstructionDefaults) {
    const CMainVQProcessor engine;
    const TVQOptions& o = engine.GetOptions();
    EXPECT_EQ(o.nParts, 5);
    EXPECT_EQ(o.vMiter, 5);
    // This is the value SetFFTPowerBase also stores for a power out of range, so it stands for no
    // chosen power.
    EXPECT_EQ(o.fftPowerBase, -1);
    EXPECT_FALSE(o.isDiapasoneSet);
    EXPECT_FALSE(o.isDeltaCorr);
    EXPECT_EQ(o.findingThresh, 60.0);
    EXPECT_EQ(o.findingAvgThresh, 1.25);
    EXPECT_EQ(o.findingTShift, 0.1);
    for (bool item : o.snrEvalItems) {
        EXPECT_TRUE(item);
    }
    EXPECT_FALSE(o.isJSONOutput);
    EXPECT_FALSE(o.isEcho);
    EXPECT_EQ(o.integrationMode, 0);
    EXPECT_FALSE(o.isMusicMode);
    EXPECT_EQ(o.tstStartDelay, 0);
    EXPECT_FALSE(o.isSpFreqCorrection);
    EXPECT_FALSE(o.isSmartNorm);
    EXPECT_FALSE(o.isRMS);
    EXPECT_FALSE(o.isENormalisation);
    EXPECT_TRUE(o.isAvlProcessor);
    EXPECT_FALSE(o.isVoIPFilter);
    EXPECT_FALSE(o.isLogFile);
    EXPECT_EQ(o.bwtCoeffType, 0);
    EXPECT_FALSE(o.isGradations);
    EXPECT_EQ(o.fstCoefficient, 1.0f);
    EXPECT_FALSE(o.isSrcTrim);
    EXPECT_FALSE(o.isTstTrim);
    EXPECT_FALSE(o.isAbsoluteSrcTrim);
    EXPECT_FALSE(o.isAbsoluteTstTrim);
    EXPECT_EQ(o.srcTrimLevel, 0.0);
    EXPECT_EQ(o.tstTrimLevel, 0.0);
    EXPECT_EQ(o.shortFileLength, -1.0);
    EXPECT_FALSE(o.isPitchHistoCalc || o.isPitchHistoUse);
    EXPECT_FALSE(o.isLevelHistoCalc || o.isLevelHistoUseValue || o.isLevelHistoUseStep);
    EXPECT_EQ(o.srcCutStart, 0);
    EXPECT_EQ(o.srcCutLength, 0);
    EXPECT_EQ(o.tstCutStart, 0);
    EXPECT_EQ(o.tstCutLength, 0);
    EXPECT_EQ(o.mosUpperBound, 5.0);
    EXPECT_EQ(o.mosCorrection1, 0.0);
    EXPECT_FALSE(o.isMOSUpperBound);
    EXPECT_FALSE(o.isPsyFilter);
    EXPECT_FALSE(o.isPsyNormer);
    // Each of these settings has its own isSet flag, so a value given explicitly can be told from
    // one that was never given.
    EXPECT_FALSE(o.fluidsLevel.isSet || o.painThreshold.isSet || o.preMasking.isSet);

    EXPECT_EQ(engine.GetErrorCode(), 0);
    EXPECT_EQ(engine.GetFactor(), 1.0);
    EXPECT_EQ(engine.GetMode(), 0);
    EXPECT_FALSE(engine.IsShortFlag());
    EXPECT_EQ(engine.GetCollector(), nullptr);
    // Before a sample rate is set the power is 12: 4096 points, hence a half of 2048 and a double
    // of 8192.
    EXPECT_EQ(engine.GetFFTPower(), 12);
    EXPECT_EQ(engine.GetFFTHalfSize(), 2048);
    EXPECT_EQ(engine.GetFFTDoubleSize(), 8192);
}

// The values -1 and -2 are stored as they are, and others are brought into 1 to 10. A general
// clamp placed before the test for these two would turn both into 1.
TEST(CMainVQProcessor, NumberOfPartsIsClampedExceptTheAutomaticValues) {
    struct Case {
        int in;
        int stored;
    };

    constexpr Case kCases[] = {{0, 1},   {-3, 1},  {1, 1},   {7, 7},   {10, 10},
                               {25, 10}, {-1, -1}, {-2, -2}, {-100, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.in);
        CMainVQProcessor engine;
        engine.SetNParts(c.in);
        EXPECT_EQ(engine.GetOptions().nParts, c.stored);
    }
}

// Too large a value is cut to 30, but zero or less changes nothing. The 12 stored first shows the
// difference: it survives both 0 and -4.
TEST(CMainVQProcessor, SmoothingBlockIsCappedAndNonPositiveValuesAreIgnored) {
    CMainVQProcessor engine;
    engine.SetVMiter(45);
    EXPECT_EQ(engine.GetOptions().vMiter, 30);
    engine.SetVMiter(12);
    EXPECT_EQ(engine.GetOptions().vMiter, 12);
    engine.SetVMiter(0);
    EXPECT_EQ(engine.GetOptions().vMiter, 12);
    engine.SetVMiter(-4);
    EXPECT_EQ(engine.GetOptions().vMiter, 12);
    engine.SetVMiter(30);
    EXPECT_EQ(engine.GetOptions().vMiter, 30);
}

TEST(CMainVQProcessor, FFTPowerOptionKeepsSevenToSixteenOnly) {
    struct Case {
        int in;
        int stored;
    };

    constexpr Case kCases[] = {{7, 7}, {12, 12}, {16, 16}, {6, -1}, {17, -1}, {0, -1}, {-1, -1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.in);
        CMainVQProcessor engine;
        // A valid power is stored first, so the -1 seen after a bad value is known to have
        // replaced it and isn't just the default.
        engine.SetFFTPowerBase(9);
        EXPECT_EQ(engine.SetFFTPowerBase(c.in), c.stored);
        EXPECT_EQ(engine.GetOptions().fftPowerBase, c.stored);
    }
}

// The power is the bit length of the value, so an exact power of two moves up to the next size:
// 8191 would give 13, but 8192 gives 14. Zero and negative values end at the lower limit of 7.
TEST(CalculateFFTPower, BitLengthClampedToSevenToSixteen) {
    struct Case {
        int value;
        int power;
    };

    // Bit lengths worked out by hand: 100 = 0b1100100 (7), 8000 < 8192 = 2^13 (13),
    // 44100 < 65536 = 2^16 (16), 65536 = 2^16 has 17 bits.
    constexpr Case kCases[] = {{16384000, 16}, {100, 7},    {0, 7},      {-8000, 7},
                               {1, 7},         {127, 7},    {128, 8},    {8000, 13},
                               {8192, 14},     {44100, 16}, {65535, 16}, {65536, 16}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        int power = 0;
        int size = 0;
        int half = 0;
        int twice = 0;
        // The result comes back both as the return value and through the four references, and all
        // must agree. For 8000 they are 13, 8192, 4096 and 16384.
        EXPECT_EQ(CalculateFFTPower(c.value, power, size, half, twice), c.power);
        EXPECT_EQ(power, c.power);
        EXPECT_EQ(size, 1 << c.power);
        EXPECT_EQ(half, (1 << c.power) / 2);
        EXPECT_EQ(twice, (1 << c.power) * 2);
    }
    int power = 0;
    int size = 0;
    int half = 0;
    int twice = 0;
    // The highest rate of the edition is clamped to power 16, so 65536 points is the largest size
    // and its double, 131072, the largest length derived from it.
    CalculateFFTPower(dGlobalSRLimit[dFenqEdition], power, size, half, twice);
    EXPECT_EQ(half, 32768);
    EXPECT_EQ(twice, 131072);
}

TEST(CMainVQProcessor, SampleRateSetsTheEngineFFTSizes) {
    CMainVQProcessor engine;
    engine.SetSampleRate(8000);
    EXPECT_EQ(engine.GetFFTPower(), 13);
    EXPECT_EQ(engine.GetFFTHalfSize(), 4096);
    EXPECT_EQ(engine.GetFFTDoubleSize(), 16384);
    // A second rate replaces all sizes of the first: 100 needs 7 bits, so 128 points and a half of
    // 64.
    engine.SetSampleRate(100);
    EXPECT_EQ(engine.GetFFTPower(), 7);
    EXPECT_EQ(engine.GetFFTHalfSize(), 64);
}

TEST(CMainVQProcessor, StartDelayRefusesNegativeValues) {
    CMainVQProcessor engine;
    EXPECT_EQ(engine.SetTstStartDelay(480), 480);
    // A negative delay is stored as 0 and doesn't keep the earlier 480; the returned value is the
    // stored one.
    EXPECT_EQ(engine.SetTstStartDelay(-100), 0);
    EXPECT_EQ(engine.GetOptions().tstStartDelay, 0);
}

// The return value of EnablePsyNormer reports a conflict with gradations; it doesn't say that the
// setting was left alone. A caller that ignores false ends up with gradations on and the
// normaliser off.
TEST(CMainVQProcessor, GradationsSwitchTheNormaliserOnAndRefuseSwitchingItOff) {
    CMainVQProcessor engine;
    EXPECT_TRUE(engine.EnablePsyNormer(false));  // no gradations: no conflict

    engine.EnableGradations(true);
    EXPECT_TRUE(engine.GetOptions().isPsyNormer);
    EXPECT_FALSE(engine.EnablePsyNormer(false));
    EXPECT_FALSE(engine.GetOptions().isPsyNormer);  // stored all the same
    EXPECT_TRUE(engine.GetOptions().isGradations);
    EXPECT_TRUE(engine.EnablePsyNormer(true));

    engine.EnableGradations(false);  // leaves the normaliser as it is
    EXPECT_TRUE(engine.GetOptions().isPsyNormer);
    EXPECT_TRUE(engine.EnablePsyNormer(false));
}

TEST(CMainVQProcessor, TrimSettersSwitchTrimmingOnPerFile) {
    CMainVQProcessor engine;
    // The argument chooses the kind of trimming, so even false switches source trimming on. The
    // test file's flag must stay off.
    engine.SetAbsoluteSrcTrim(false);
    EXPECT_TRUE(engine.GetOptions().isSrcTrim);
    EXPECT_FALSE(engine.GetOptions().isTstTrim);

    CMainVQProcessor other;
    other.SetTstTrimLevel(35.5);
    EXPECT_TRUE(other.GetOptions().isTstTrim);
    EXPECT_FALSE(other.GetOptions().isSrcTrim);
    EXPECT_EQ(other.GetOptions().tstTrimLevel, 35.5);
}

TEST(CMainVQProcessor, SNREvalItemsOutsideZeroToFiveAreIgnored) {
    CMainVQProcessor engine;
    engine.EnableSNREvalItems(2, false);
    // The indexes 6 and -1 lie just outside the six items and must not be written to, so only item
    // 2 may differ at the end.
    engine.EnableSNREvalItems(6, false);
    engine.EnableSNREvalItems(-1, false);
    const auto& items = engine.GetOptions().snrEvalItems;
    for (int i = 0; i < kSNREvalItemCount; ++i) {
        EXPECT_EQ(items[static_cast<std::size_t>(i)], i != 2) << i;
    }
}

TEST(CMainVQProcessor, PairedAndPsychoacousticSettingsAreStored) {
    CMainVQProcessor engine;
    engine.EnableMOSUpperBound(4.1f, 0.47f, 0.24f, 0.05f, true);
    engine.SetSrcFileCut(100, 200);
    engine.SetTstFileCut(300, 400);
    engine.EnableLevelHisto(true, false, true);
    engine.SetDiapasone(300.0f, 3400.0f);
    engine.SetPreMaskingFlag(false);
    const TVQOptions& o = engine.GetOptions();
    // The setter takes floats and the option holds doubles. The expected value is widened in the
    // same way, because 4.1f as a double isn't equal to 4.1.
    EXPECT_EQ(o.mosUpperBound, static_cast<double>(4.1f));
    EXPECT_EQ(o.mosCorrection3, static_cast<double>(0.05f));
    EXPECT_TRUE(o.isMOSUpperBound);
    EXPECT_EQ(o.srcCutStart, 100);
    EXPECT_EQ(o.srcCutLength, 200);
    EXPECT_EQ(o.tstCutStart, 300);
    EXPECT_EQ(o.tstCutLength, 400);
    EXPECT_TRUE(o.isLevelHistoCalc);
    EXPECT_FALSE(o.isLevelHistoUseValue);
    EXPECT_TRUE(o.isLevelHistoUseStep);
    EXPECT_TRUE(o.isDiapasoneSet);
    EXPECT_EQ(o.diapasoneHigh, 3400.0f);
    // Passing false still marks the setting as given, while post-masking, never touched, stays
    // unset.
    EXPECT_TRUE(o.preMasking.isSet);
    EXPECT_FALSE(o.preMasking.value);
    EXPECT_FALSE(o.postMasking.isSet);
}

// Both helpers drop the fraction, so -250 gives -2 and not -3. The values of GetLFrame2 are twice
// those of GetLFrame: 250 gives 2 * 2 = 4, not 5, and -199 gives 2 * -1 = -2.
TEST(CMainVQProcessor, FrameHelpersTruncateTowardZero) {
    EXPECT_EQ(CMainVQProcessor::GetLFrame(250), 2);
    EXPECT_EQ(CMainVQProcessor::GetLFrame(-250), -2);
    EXPECT_EQ(CMainVQProcessor::GetLFrame(99), 0);
    EXPECT_EQ(CMainVQProcessor::GetLFrame2(250), 4);
    EXPECT_EQ(CMainVQProcessor::GetLFrame2(-199), -2);
}

TEST(cmprdbl, SortsAscendingAndNeverReportsEqual) {
    std::vector<double> v{3.5, -1.0, 2.0, 2.0, 0.0};
    std::qsort(v.data(), v.size(), sizeof(double), cmprdbl);
    EXPECT_EQ(v, (std::vector<double>{-1.0, 0.0, 2.0, 2.0, 3.5}));
    const double a = 1.0;
    const double b = 1.0;
    // The result is -1 only if the first value is smaller, otherwise 1. Equal values thus give 1
    // in either order, so the function can't serve as a test for equality.
    EXPECT_EQ(cmprdbl(&a, &b), 1);
    const double c = 2.0;
    EXPECT_EQ(cmprdbl(&a, &c), -1);
    EXPECT_EQ(cmprdbl(&c, &a), 1);
}

}  // namespace
