// Band comparison scores and the MOS-like mapping of the engine, on band tables whose values
// are set by hand: the worked losses, the cap, the delta correction, absent bands, the
// frequency factor and the collector's band losses.

#include "fenq/engine/CFaultsAnalyzer.h"
#include "fenq/engine/CMainVQProcessor.h"
#include "fenq/psycho/BandDivisions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// Fletcher's 20 bands at 16000 Hz: all 20 stay, so the uniform weight is 0.05.
struct TTablePair {
    CTVBandsTable source;
    CTVBandsTable test;

    TTablePair() {
        TBinGrid grid;
        grid.sampleRate = 16000.0f;
        grid.half = 4096;
        const TBandDivision& d = dBandDivisions[0];
        EXPECT_TRUE(source.Init(d.rows, d.count, &grid));
        EXPECT_TRUE(test.Init(d.rows, d.count, &grid));
        EXPECT_EQ(source.GetAmountOfBands(), 20);
    }

    void Set(int band, double s, double t) {
        source.SetBandValue(band, s);
        test.SetBandValue(band, t);
    }
};

TEST(GetQuality, WorkedLossesOfOneBandAndTheirSigns) {
    struct TCase {
        double source;
        double test;
        double loss;   // points off 100
        double plus;   // what the collector files as positive (source above test) ...
        double minus;  // ... and as negative
    };
    // d = 2 x 0.5 / 1.5 = 0.6667, squared when the test is lower; w = 0.05.
    const TCase cases[] = {{1.0, 0.5, 2.2222222, 2.2222222, 0.0},
                           {0.5, 1.0, 3.3333333, 0.0, 3.3333333},
                           {1.0, 1.0, 0.0, 0.0, 0.0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.source);
        TTablePair t;
        t.Set(4, c.source, c.test);  // 600 Hz: all in the low range
        auto engine = std::make_unique<CMainVQProcessor>();
        CFaultsAnalyzer collector;
        engine->AttachCollector(&collector);
        EXPECT_NEAR(engine->GetQuality(&t.source, &t.test, true), 100.0 - c.loss, 1e-6);
        const TFaultsFacts& facts = collector.GetFacts();
        EXPECT_NEAR(facts.total.plus, c.plus, 1e-6);
        EXPECT_NEAR(facts.total.minus, c.minus, 1e-6);
        EXPECT_NEAR(facts.low.sum, c.loss, 1e-6);
        EXPECT_EQ(facts.bandGroups, 1.0);
        // Pause tables (report off) add nothing.
        engine->GetQuality(&t.source, &t.test, false);
        EXPECT_EQ(collector.GetFacts().bandGroups, 1.0);
    }
}

TEST(GetQuality, IdenticalTablesScoreFullAndEveryPresentBandIsReported) {
    TTablePair t;
    for (int i = 0; i < 20; ++i) {
        t.Set(i, 10.0 + i, 10.0 + i);
    }
    auto engine = std::make_unique<CMainVQProcessor>();
    CFaultsAnalyzer collector;
    engine->AttachCollector(&collector);
    EXPECT_EQ(engine->GetQuality(&t.source, &t.test, true), 100.0);
    EXPECT_EQ(collector.GetFacts().total.sum, 0.0);
    EXPECT_EQ(collector.GetFacts().bandGroups, 1.0);
    // Empty tables: no band, 100, and still one group.
    CTVBandsTable empty;
    EXPECT_EQ(engine->GetQuality(&empty, &t.test, true), 100.0);
    EXPECT_EQ(collector.GetFacts().bandGroups, 2.0);
}

TEST(GetQuality, LossesAreCappedAndTheDeltaCorrectionTakesTheExcess) {
    TTablePair t;
    // d = 2 x 99 / 101 = 1.9604 (the test is higher: not squared): 0.05 x 196.04 = 9.802,
    // capped at 5; the excess of 4.802 is taken once more, divided by n = 20.
    t.Set(2, 1.0, 100.0);
    auto engine = std::make_unique<CMainVQProcessor>();
    EXPECT_NEAR(engine->GetQuality(&t.source, &t.test, false), 95.0, 1e-9);
    engine->EnableDeltaCorr(true);
    const double excess = 0.05 * (2.0 * 99.0 / 101.0) * 100.0 - 5.0;
    EXPECT_NEAR(engine->GetQuality(&t.source, &t.test, false), 95.0 - excess / 20.0, 1e-9);
}

TEST(GetQuality, AbsentSourceBandsCostAShareOnlyWhenTheTestHoldsThem) {
    TTablePair t;
    t.Set(0, 0.0, 0.02);  // costs 100 / 20
    t.Set(1, 0.0, 0.005);  // below 0.01: nothing
    t.Set(2, 0.005, 0.004);  // not larger than the source: nothing
    auto engine = std::make_unique<CMainVQProcessor>();
    EXPECT_NEAR(engine->GetQuality(&t.source, &t.test, false), 95.0, 1e-9);

    // However many bands are lost, the score stays at 0.
    for (int i = 0; i < 20; ++i) {
        t.Set(i, 0.0, 5.0);
    }
    EXPECT_EQ(engine->GetQuality(&t.source, &t.test, false), 0.0);
}

// Level statistics of random power spectra over Sapozhkov's bands at 8000 Hz; the test side
// has every bin scaled by a random gain of up to +/-10 dB.
struct TSNRTablePair {
    CTVSNRBandsTable source;
    CTVSNRBandsTable test;

    TSNRTablePair() {
        TBinGrid grid;
        grid.sampleRate = 8000.0f;
        grid.half = 512;
        const TBandDivision& d = dBandDivisions[1];
        EXPECT_TRUE(source.Init(d.rows, d.count, &grid));
        EXPECT_TRUE(test.Init(d.rows, d.count, &grid));
        std::mt19937 gen(5);
        std::uniform_real_distribution<float> power(1.0f, 1000.0f);
        std::uniform_real_distribution<float> gainDb(-10.0f, 10.0f);
        std::vector<float> a(512);
        std::vector<float> b(512);
        for (int frame = 0; frame < 20; ++frame) {
            for (std::size_t k = 0; k < a.size(); ++k) {
                a[k] = power(gen);
                b[k] = a[k] * std::pow(10.0f, gainDb(gen) / 10.0f);
            }
            source.CalculateLogBands(a.data(), 512, false, false);
            test.CalculateLogBands(b.data(), 512, false, false);
        }
    }
};

double Mean(const CNeutralizer& c) {
    return static_cast<float>(c.mean);
}

TEST(GetSNRQuality, EnabledItemsAreAveragedAndEachBandCappedAtItsWeight) {
    TSNRTablePair t;
    const int n = t.source.GetAmountOfBands();
    ASSERT_GT(n, 3);
    auto engine = std::make_unique<CMainVQProcessor>();
    EXPECT_EQ(engine->GetSNRQuality(&t.source, &t.source, false), 100.0);

    // Item 4 alone: d = 2 |S - T| of the peak-to-mean means, not divided, so it may pass 1.
    for (int item = 0; item < kSNREvalItemCount; ++item) {
        engine->EnableSNREvalItems(item, item == 4);
    }
    double expected = 100.0;
    bool capped = false;
    for (int i = 0; i < n; ++i) {
        const double w = t.source.GetCoefficient(i, 0);
        const double d = 2.0 * std::fabs(Mean(t.source[i].peakToMean) - Mean(t.test[i].peakToMean));
        capped = capped || d > 1.0;
        expected -= std::min(w * d * 100.0, w * 100.0);
    }
    EXPECT_TRUE(capped);  // the case reaches the cap
    EXPECT_NEAR(engine->GetSNRQuality(&t.source, &t.test, false), std::max(expected, 0.0), 1e-9);

    // Items 0 and 2: the mean of their relative differences.
    engine->EnableSNREvalItems(4, false);
    engine->EnableSNREvalItems(0, true);
    engine->EnableSNREvalItems(2, true);
    expected = 100.0;
    for (int i = 0; i < n; ++i) {
        auto rel = [](double s, double v) { return 2.0 * std::fabs(s - v) / (std::fabs(s) + std::fabs(v)); };
        const double d = (rel(Mean(t.source[i].spread), Mean(t.test[i].spread)) +
                          rel(Mean(t.source[i].peakLevel), Mean(t.test[i].peakLevel))) /
                         2.0;
        const double w = t.source.GetCoefficient(i, 0);
        expected -= std::min(w * d * 100.0, w * 100.0);
    }
    EXPECT_NEAR(engine->GetSNRQuality(&t.source, &t.test, false), expected, 1e-9);

    // No item enabled: no band differs.
    engine->EnableSNREvalItems(0, false);
    engine->EnableSNREvalItems(2, false);
    EXPECT_EQ(engine->GetSNRQuality(&t.source, &t.test, false), 100.0);
}

TEST(GetSMFQuality, AFlatterTestCountsSquaredAndALessFlatOneByItsRoot) {
    TSNRTablePair t;
    const int n = t.source.GetAmountOfBands();
    auto engine = std::make_unique<CMainVQProcessor>();
    double expected = 100.0;
    for (int i = 0; i < n; ++i) {
        const double s = Mean(t.source[i].flatness);
        const double v = Mean(t.test[i].flatness);
        const double r = 2.0 * std::fabs(s - v) / (std::fabs(s) + std::fabs(v));
        const double d = s <= v ? r * r : std::sqrt(r);
        const double w = t.source.GetCoefficient(i, 0);
        expected -= std::min(w * d * 100.0, w * 100.0);
    }
    EXPECT_NEAR(engine->GetSMFQuality(&t.source, &t.test, false), expected, 1e-9);
    EXPECT_EQ(engine->GetSMFQuality(&t.test, &t.test, false), 100.0);
}

TEST(FrequencyFactor, StepsByIntegrationMode) {
    auto engine = std::make_unique<CMainVQProcessor>();
    EXPECT_EQ(engine->FrequencyFactor(2999.0), 1.0);  // correction off
    engine->EnableSpFreqCorrection(true);
    EXPECT_NEAR(engine->FrequencyFactor(2999.0), 0.5 / (2999.0 / 2500.0), 1e-12);  // 0.4168
    EXPECT_NEAR(engine->FrequencyFactor(3000.0), 0.5 / (3000.0 / 3500.0), 1e-12);  // 0.5833
    EXPECT_EQ(engine->FrequencyFactor(300.0), 0.25);
    EXPECT_EQ(engine->FrequencyFactor(4000.0), 0.5);
    engine->SetIntegrationMode(1);
    EXPECT_NEAR(engine->FrequencyFactor(2999.0), 5.0, 0.002);
    EXPECT_NEAR(engine->FrequencyFactor(3000.0), 5.0, 1e-12);
    EXPECT_EQ(engine->FrequencyFactor(100.0), 3.0);
    EXPECT_EQ(engine->FrequencyFactor(5000.0), 6.0);
    engine->SetIntegrationMode(3);
    EXPECT_EQ(engine->FrequencyFactor(3000.0), 1.0);
    engine->SetIntegrationMode(7);
    EXPECT_EQ(engine->FrequencyFactor(3000.0), 1.0);
}

TEST(GetCrsQuality, FewerThanThreeBinsGiveTheTopScore) {
    CIntegrator a;
    CIntegrator b;
    a.Init(2, 8000);
    b.Init(2, 8000);
    EXPECT_EQ(CMainVQProcessor::GetCrsQuality(&a, &b), 100.0);
    // Flat spectra: no defined quotient either.
    a.Init(16, 8000);
    b.Init(16, 8000);
    const std::vector<float> flat(16, 3.0f);
    a.AddData(flat.data());
    b.AddData(flat.data());
    EXPECT_EQ(CMainVQProcessor::GetCrsQuality(&a, &b), 100.0);
}

TEST(DoRetToMOS, TheEngineHandsItsBoundAndLevelOptionsToTheMapping) {
    auto engine = std::make_unique<CMainVQProcessor>();
    EXPECT_NEAR(engine->DoRetToMOS(50.0), 2.7333333, 1e-6);
    EXPECT_EQ(engine->DoRetToMOS(100.0), 5.0);
    engine->EnableMOSUpperBound(4.5f, 0.0f, 0.0f, 0.0f, true);
    EXPECT_NEAR(engine->DoRetToMOS(75.0), 3.625, 1e-9);
    EXPECT_NEAR(engine->DoRetToMOS(99.0), 4.465, 1e-9);
    EXPECT_EQ(engine->DoRetToMOS(99.9995), 5.0);
    // RMS normalisation: c1 - 0.12 is taken off, so 0.12 is added and the bound holds.
    engine->EnableRMS(true);
    EXPECT_EQ(engine->DoRetToMOS(99.0), 4.5);
    EXPECT_NEAR(engine->ReBuildMOSPoint(4.0), 1.0 + 3.0 * 0.875, 1e-12);
}

}  // namespace

TEST(GetSNRQualityAndGetSMFQuality, ASourceMeanOfExactly0001fIsPresent) {
    // Single-precision means against the double limit 0.001: 0.001f is 0.0010000000475, so
    // the band is scored. Its test counterpart is 0, so d = 2 (SNR, item 0) or sqrt(2)
    // (flatness); both are capped at the weight: 100 - 100 w.
    TBinGrid grid;
    grid.sampleRate = 8000.0f;
    grid.half = 512;
    const TBandDivision& division = dBandDivisions[1];
    CTVSNRBandsTable source;
    CTVSNRBandsTable test;
    ASSERT_TRUE(source.Init(division.rows, division.count, &grid));
    ASSERT_TRUE(test.Init(division.rows, division.count, &grid));
    TVSNRBand& band = const_cast<TVSNRBand&>(source[0]);
    band.spread.mean = 0.001f;
    band.flatness.mean = 0.001f;
    const double w = source.GetCoefficient(0, 0);
    ASSERT_GT(w, 0.0);

    auto engine = std::make_unique<CMainVQProcessor>();
    for (int item = 0; item < kSNREvalItemCount; ++item) {
        engine->EnableSNREvalItems(item, item == 0);
    }
    EXPECT_NEAR(engine->GetSNRQuality(&source, &test, false), 100.0 - 100.0 * w, 1e-9);
    EXPECT_NEAR(engine->GetSMFQuality(&source, &test, false), 100.0 - 100.0 * w, 1e-9);
}
