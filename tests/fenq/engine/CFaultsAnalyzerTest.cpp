/*
 * Checks the analyzer that gathers the facts for a comparison report, feeding it through its
 * setters and reading the result back through GetFacts. Band losses accumulate over calls and are
 * split at 1000 and 3000 into three ranges, while the other values tested here are stored beside
 * flags that tell a set value from a default. Reset has to bring all of this back to the default
 * state. The last test covers the static SNR-to-MOS curve, which needs no analyzer object.
 */
#include "fenq/engine/CFaultsAnalyzer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr double kTol = 1e-9;

// One band from lo to hi with its signed loss. The sign picks the plus or minus side, so low, mid
// and high hold absolute values that add up to the absolute loss.
struct TBandCase {
    const char* name;
    double lo, hi, loss;
    double low, mid, high;  // expected magnitudes per range
};

TEST(CFaultsAnalyzer, AddOneBandSplitsTheLossByOverlap) {
    // Each range takes the part of the loss that matches its part of the band's width. For 500 to
    // 3500 with loss 30 the width is 3000: 500/3000 gives 5 to low, 2000/3000 gives 20 to mid and
    // 500/3000 gives 5 to high. A band of zero width has no such ratio, and its whole loss must
    // land in one range.
    const TBandCase cases[] = {
        {"below 1000", 100, 900, 7, 7, 0, 0},
        {"ends at 1000", 900, 1000, 3, 3, 0, 0},
        {"across 1000", 800, 1200, 10, 5, 5, 0},
        {"starts at 1000", 1000, 1500, 4, 0, 4, 0},  // counts as low, with a low share of 0
        {"across 1000 and 3000", 500, 3500, 30, 5, 20, 5},
        {"middle", 1500, 2500, -6, 0, 6, 0},
        {"ends at 3000", 2000, 3000, 2, 0, 2, 0},
        {"across 3000", 2900, 3300, -8, 0, 2, 6},
        {"starts at 3000", 3000, 3400, -4, 0, 0, 4},
        {"above 3000", 3100, 3900, 9, 0, 0, 9},
        {"zero width", 2000, 2000, 5, 0, 5, 0},
    };
    for (const TBandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new analyzer for each case, because AddOneBand adds to what is already there.
        CFaultsAnalyzer fa;
        fa.AddOneBand(c.lo, c.hi, c.loss);
        const TFaultsFacts& f = fa.GetFacts();
        const bool minus = c.loss < 0;
        const double a = std::fabs(c.loss);
        EXPECT_NEAR(f.total.sum, a, kTol);
        EXPECT_NEAR(minus ? f.total.minus : f.total.plus, a, kTol);
        // Exact comparison: the side of the other sign must receive nothing at all, not even a
        // rounding residue.
        EXPECT_EQ(minus ? f.total.plus : f.total.minus, 0.0);
        const TFaultsBandLoss* ranges[] = {&f.low, &f.mid, &f.high};
        const double expected[] = {c.low, c.mid, c.high};
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(r);
            EXPECT_NEAR(ranges[r]->sum, expected[r], kTol);
            EXPECT_NEAR(minus ? ranges[r]->minus : ranges[r]->plus, expected[r], kTol);
            EXPECT_EQ(minus ? ranges[r]->plus : ranges[r]->minus, 0.0);
        }
    }
}

TEST(CFaultsAnalyzer, AddOneBandAccumulatesBySign) {
    CFaultsAnalyzer fa;
    fa.AddOneBand(800, 1200, 10);
    fa.AddOneBand(800, 1200, -4);
    fa.AddOneBand(200, 400, -0.0);  // negative zero counts as positive
    fa.AddOneBand(3500, 3600, 0.5);
    fa.IncNBoundsGroups();
    fa.IncNBoundsGroups();
    const TFaultsFacts& f = fa.GetFacts();
    // The sum adds magnitudes, so opposite signs don't cancel: 10 + 4 + 0 + 0.5 = 14.5, where a
    // signed sum would give 6.5.
    EXPECT_NEAR(f.total.sum, 14.5, kTol);
    EXPECT_NEAR(f.total.plus, 10.5, kTol);
    EXPECT_NEAR(f.total.minus, 4, kTol);
    EXPECT_NEAR(f.low.plus, 5, kTol);
    EXPECT_NEAR(f.low.minus, 2, kTol);
    // Each of the first two bands has half its width above 1000, giving 5 + 2 = 7.
    EXPECT_NEAR(f.mid.sum, 7, kTol);
    EXPECT_NEAR(f.high.plus, 0.5, kTol);
    EXPECT_EQ(f.bandGroups, 2.0);  // only counted: the reports divide
}

TEST(CFaultsAnalyzer, SettersStoreFactsAndTimesInMilliseconds) {
    CFaultsAnalyzer fa;
    // In the paired setters the first argument belongs to the source and the second to the test
    // signal. In the separate ones, Src fills the source side and Cod the test side.
    fa.SetInitialDelay(0.25, 0.5);
    fa.SetFinalDelay(0.125, 2);
    fa.SetSignalsLength(10, 12.5);
    fa.SetActivityDistortion(0.97);
    fa.SetSNRs(31.5, 22);
    fa.SetSrcRMS(0.1, true, 0.2);
    fa.SetCodRMS(0.3, false, 0.4);
    // The order is average, minimum, maximum, the same as in the sample setters below.
    fa.SetSrcEnergyExt(-20, -60, -3);
    fa.SetCodEnergyExt(-21, -61, -4);
    fa.SetSrcSamplesExt(-3, -32768, 32767);
    fa.SetCodSamplesExt(5, -100, 200);
    fa.SetClipping(0.5, 1.5);
    fa.SetASR(61, 59);
    fa.SetCodTrim(-40, 120, 80);
    fa.SetPitchDisturbance(0.3);
    fa.SetLevelsDisturbance(0.4, -0.2);
    fa.SetSrcPitchType(true, 1, 2, 3, 4, 5);
    fa.SetCodEcho(4, -12, 0.25);
    fa.SetSrcVADPowers(-25, -20, -45);
    fa.SetCodVADPowers(-26, -21, -46);
    fa.SetGenEnergyCoeff(1.5);
    fa.SetQualityValuePercent(81.5);
    fa.SetQualityValuePESQ(3.1);

    const TFaultsFacts& f = fa.GetFacts();
    // Delays and lengths go in as seconds and are stored times 1000, so 0.25 becomes 250.
    EXPECT_DOUBLE_EQ(f.source.initialDelay, 250);
    EXPECT_DOUBLE_EQ(f.test.initialDelay, 500);
    EXPECT_DOUBLE_EQ(f.source.finalDelay, 125);
    EXPECT_DOUBLE_EQ(f.test.finalDelay, 2000);
    EXPECT_DOUBLE_EQ(f.source.signalLength, 10000);
    EXPECT_DOUBLE_EQ(f.test.signalLength, 12500);
    EXPECT_EQ(f.activityDistortion, 0.97);
    EXPECT_EQ(f.source.snr, 31.5);
    EXPECT_EQ(f.test.snr, 22);
    EXPECT_TRUE(f.source.rmsSet && f.test.rmsSet);
    EXPECT_EQ(f.source.rmsBounded, 0.1);
    EXPECT_TRUE(f.source.rmsBoundedValid);
    EXPECT_EQ(f.source.rmsClassic, 0.2);
    // The bounded RMS can be marked invalid while rmsSet is still true, so a reader has to check
    // both flags.
    EXPECT_FALSE(f.test.rmsBoundedValid);
    EXPECT_EQ(f.test.rmsClassic, 0.4);
    EXPECT_TRUE(f.source.energySet);
    EXPECT_EQ(f.source.energyMinimum, -60);
    EXPECT_EQ(f.test.energyMaximum, -4);
    EXPECT_TRUE(f.test.samplesSet);
    EXPECT_EQ(f.source.sampleAverage, -3);
    EXPECT_EQ(f.source.sampleMinimum, -32768);
    EXPECT_EQ(f.source.sampleMaximum, 32767);
    EXPECT_EQ(f.test.sampleMaximum, 200);
    EXPECT_TRUE(f.clippingSet);
    EXPECT_EQ(f.test.clipping, 1.5);
    EXPECT_TRUE(f.activeSpeechRatioSet);
    EXPECT_EQ(f.source.activeSpeechRatio, 61);
    // Trim and echo were set for the test signal only, and the source flags must not follow.
    EXPECT_FALSE(f.source.trimSet);
    EXPECT_TRUE(f.test.trimSet);
    EXPECT_EQ(f.test.trimLevel, -40);
    EXPECT_EQ(f.test.trimHead, 120);
    EXPECT_EQ(f.test.trimTail, 80);
    EXPECT_EQ(f.pitchDisturbance, 0.3);
    EXPECT_EQ(f.valuesDisturbance, 0.4);
    EXPECT_EQ(f.stepsDisturbance, -0.2);
    EXPECT_TRUE(f.source.pitchFlag);
    EXPECT_EQ(f.source.pitch, (std::array<double, 5>{1, 2, 3, 4, 5}));
    // Pitch values that were never set read -1, which keeps them apart from a measured 0.
    EXPECT_EQ(f.test.pitch, (std::array<double, 5>{-1, -1, -1, -1, -1}));
    EXPECT_FALSE(f.source.echoSet);
    EXPECT_TRUE(f.test.echoSet);
    EXPECT_EQ(f.test.echoCount, 4);
    // Unlike the delays above, the echo delay is stored as given, without scaling.
    EXPECT_EQ(f.test.echoDelay, 0.25);
    EXPECT_EQ(f.source.vadPowerPassive, -45);
    EXPECT_EQ(f.test.vadPowerActive, -21);
    EXPECT_TRUE(f.integralsEnergiesRateSet);
    EXPECT_EQ(f.integralsEnergiesRate, 1.5);
    EXPECT_TRUE(f.percentSet);
    // Each quality score has its own flag; percent and PESQ were set, MOS was not.
    EXPECT_FALSE(f.mosSet);
    EXPECT_TRUE(f.pesqSet);
    EXPECT_EQ(f.pesq, 3.1);
}

TEST(CFaultsAnalyzer, SpectrumPairsOnlyForOneTo128) {
    // 200 values leave room for the rejected count of 129 and for the last call, which reads 128
    // values from offset 72 and so ends exactly at element 199.
    std::vector<float> src(200), tst(200);
    for (int i = 0; i < 200; ++i) {
        src[i] = static_cast<float>(i);
        tst[i] = static_cast<float>(i) * 0.5f;
    }
    CFaultsAnalyzer fa;
    for (int bad : {0, -1, 129}) {
        fa.SetSpectPairs(src.data(), tst.data(), bad);
        EXPECT_FALSE(fa.GetFacts().pairsSet) << bad;
    }
    fa.SetSpectPairs(nullptr, tst.data(), 8);
    EXPECT_FALSE(fa.GetFacts().pairsSet);

    fa.SetSpectPairs(src.data(), tst.data(), 16);
    EXPECT_TRUE(fa.GetFacts().pairsSet);
    EXPECT_EQ(fa.GetFacts().pairCount, 16);
    EXPECT_EQ(fa.GetFacts().sourcePairs[15], 15.0f);
    EXPECT_EQ(fa.GetFacts().testPairs[15], 7.5f);
    // Entries past the count stay 0 although the input holds 16 there.
    EXPECT_EQ(fa.GetFacts().sourcePairs[16], 0.0f);

    fa.SetSpectPairs(src.data(), tst.data(), 129);  // ignored: the 16 pairs stay
    EXPECT_EQ(fa.GetFacts().pairCount, 16);
    fa.SetSpectPairs(src.data() + 72, tst.data() + 72, 128);
    EXPECT_EQ(fa.GetFacts().pairCount, 128);
    EXPECT_EQ(fa.GetFacts().sourcePairs[127], 199.0f);
}

TEST(CFaultsAnalyzer, ResetRestoresEveryDefault) {
    CFaultsAnalyzer fa;
    const TFaultsFacts defaults;
    fa.AddOneBand(500, 3500, 30);
    fa.IncNBoundsGroups();
    fa.SetSignalsLength(3, 3);
    fa.SetSrcRMS(1, true, 2);
    fa.SetCodRMS(1, true, 2);
    fa.SetSrcSamplesExt(1, 2, 3);
    fa.SetClipping(1, 2);
    fa.SetASR(1, 2);
    fa.SetSrcTrim(1, 2, 3);
    fa.SetSrcEcho(1, 2, 3);
    fa.SetCodPitchType(true, 1, 2, 3, 4, 5);
    const float pairs[4] = {1, 2, 3, 4};
    fa.SetSpectPairs(pairs, pairs, 4);
    fa.SetQualityValueMOS(4.1);
    fa.SetGenEnergyCoeff(2);
    // The report is requested while the facts are filled, so the reset must also clear anything
    // this call leaves in them.
    ASSERT_NE(fa.GetPAnalysisString(), nullptr);

    fa.Reset(true);
    const TFaultsFacts& f = fa.GetFacts();
    EXPECT_TRUE(fa.IsJSON());
    EXPECT_EQ(f.total.sum, 0.0);
    EXPECT_EQ(f.low.plus, 0.0);
    EXPECT_EQ(f.mid.sum, 0.0);
    EXPECT_EQ(f.high.plus, 0.0);
    EXPECT_EQ(f.bandGroups, 0.0);
    EXPECT_EQ(f.source.signalLength, 0.0);
    EXPECT_EQ(f.source.rmsBounded, defaults.source.rmsBounded);
    // Pins the default itself, since the comparison with a default object would still pass if both
    // changed together.
    EXPECT_EQ(f.source.rmsBounded, -1.0);
    EXPECT_EQ(f.test.pitch, defaults.test.pitch);
    EXPECT_EQ(f.durationRatio, 0.0);
    for (const TFaultsSignalFacts* s : {&f.source, &f.test}) {
        EXPECT_FALSE(s->rmsSet || s->rmsBoundedValid || s->energySet || s->samplesSet ||
                     s->trimSet || s->echoSet || s->pitchFlag);
    }
    EXPECT_FALSE(f.clippingSet || f.activeSpeechRatioSet || f.pairsSet || f.percentSet ||
                 f.mosSet || f.pesqSet || f.integralsEnergiesRateSet);
    EXPECT_EQ(f.pairCount, 0);

    fa.SetSpectPairs(pairs, pairs, 0);
    EXPECT_FALSE(fa.GetFacts().pairsSet);
    fa.Reset(false);
    EXPECT_FALSE(fa.IsJSON());
}

// A mos of 0 means "derive it as 5 - base"; it can't be a real expectation, because the result is
// never expected below 1.
struct TSNRCase {
    double snr;
    double base;
    double mos;
};

TEST(CFaultsAnalyzer, MOSbySNRAtKnotsAndBetween) {
    // Knots lie 5 apart with straight lines between them: 22.25 is (22.25 - 20) / 5 = 0.45 of the
    // way from the knot at 20 to the one at 25. Below 0 and above 40 the end values hold.
    const TSNRCase cases[] = {
        {-5, 3.910901308, 1.089098692},
        {0, 3.910901308, 1.089098692},
        {2.5, (3.910901308 + 4.064747462) / 2, 5 - (3.910901308 + 4.064747462) / 2},
        {5, 4.064747462, 1.0},  // 5 - base is below 1
        {15, 3.278806769, 5 - 3.278806769},
        {20, 2.066201692, 2.933798308},
        {22.25, 2.066201692 + (1.304166538 - 2.066201692) * 0.45, 0},
        {39.999, 0.203751556 + (0.1851326 - 0.203751556) * 4.999 / 5, 0},
        {40, 0.1851326, 4.8148674},
        {60, 0.1851326, 4.8148674},
    };
    for (const TSNRCase& c : cases) {
        SCOPED_TRACE(c.snr);
        EXPECT_NEAR(CFaultsAnalyzer::CalculateBaseMOSbySNR(c.snr), c.base, kTol);
        const double mos = c.mos != 0 ? c.mos : 5 - c.base;
        EXPECT_NEAR(CFaultsAnalyzer::CalculateMOSbySNR(c.snr), mos, kTol);
    }
    // NaN must come through as NaN instead of being taken for one of the end values.
    EXPECT_TRUE(std::isnan(CFaultsAnalyzer::CalculateBaseMOSbySNR(std::nan(""))));
}

}  // namespace
