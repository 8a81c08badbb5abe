// Level and pitch disturbances: the histogram distance worked by hand, the step and value
// histograms of known samples, pitch histograms of known tones, and the pass and its
// penalties with the options on.

#include "fenq/engine/CFaultsAnalyzer.h"
#include "fenq/engine/CMainVQProcessor.h"
#include "tests/support/FenqSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace fenq_signals;

constexpr int kRate = 8000;

// A store whose 16-bit view holds exactly these samples (the view truncates toward zero
// the float times 32767, so each value is placed half a unit away from zero).
void FillShorts(CSmartSamples& store, const std::vector<int>& samples, int rate = kRate) {
    std::vector<float> f;
    for (int v : samples) {
        f.push_back(static_cast<float>((v + (v < 0 ? -0.5 : 0.5)) / 32767.0));
    }
    store.SetFromFloat(f.data(), static_cast<int>(f.size()));
    store.SetSampleRate(rate);
}

void Fill(CSmartSamples& store, const TWave& x, int rate = kRate) {
    std::vector<int> s;
    for (std::int16_t v : ToShorts(x)) {
        s.push_back(v);
    }
    FillShorts(store, s, rate);
}

TEST(HistogramsDistance, MeanOfTheRelativeDifferencesOfTheBinsInUse) {
    const double a[] = {0.5, 0.5, 0.0, 0.0, 0.2};
    const double b[] = {1.0, 0.0, 0.0, 0.0, 0.2};
    // Bin 0: 0.5 / 1.5, bin 1: 1, bin 4: 0; bins 2 and 3 are not in use.
    EXPECT_NEAR(CMainVQProcessor::HistogramsDistance(a, b, 0, 4), 100.0 * (1.0 / 3 + 1) / 3, 1e-12);
    EXPECT_EQ(CMainVQProcessor::HistogramsDistance(a, a, 0, 4), 0.0);
    EXPECT_EQ(CMainVQProcessor::HistogramsDistance(a, b, 1, 1), 100.0);
    EXPECT_EQ(CMainVQProcessor::HistogramsDistance(a, b, 2, 3), 0.0);  // no bin in use
}

TEST(QuantizationDisturbance, StepsAndValuesOfKnownSamples) {
    CSmartSamples source;
    CSmartSamples test;
    // Steps: 1000 / 32 = bin 31 against 2000 / 32 = bin 62, 3 of 4 samples each: apart, 100.
    // Values (the first sample has none): bins 1, 2, 3 against 2, 4, 6, a quarter each: bin 2
    // agrees, bins 1, 3, 4 and 6 differ: 4 of 5 bins, 80.
    FillShorts(source, {0, 1000, 2000, 3000});
    FillShorts(test, {0, 2000, 4000, 6000});
    CMainVQProcessor engine;
    CFaultsAnalyzer collector;
    engine.AttachCollector(&collector);
    EXPECT_DOUBLE_EQ(engine.QuantizationDisturbance(&source, &test), 100.0);
    EXPECT_DOUBLE_EQ(engine.GetValueDisturbance(), 80.0);
    EXPECT_DOUBLE_EQ(collector.GetFacts().stepsDisturbance, 100.0);
    EXPECT_DOUBLE_EQ(collector.GetFacts().valuesDisturbance, 80.0);

    // Negative steps and values fall in the bins of their magnitude.
    FillShorts(test, {0, -1000, -2000, -3000});
    EXPECT_EQ(engine.QuantizationDisturbance(&source, &test), 0.0);
    EXPECT_EQ(engine.GetValueDisturbance(), 0.0);

    // A single sample has no step and no value: both histograms stay 0.
    FillShorts(source, {1234});
    FillShorts(test, {-20000});
    EXPECT_EQ(engine.QuantizationDisturbance(&source, &test), 0.0);
    EXPECT_EQ(engine.GetValueDisturbance(), 0.0);
}

TEST(QuantizationDisturbance, CoarseStepsAndHalfTheLevelShowInTheirOwnHistogram) {
    const TWave x = SyntheticSpeech(kRate, 20000.0, 3);
    TWave coarse = x;
    for (double& v : coarse) {
        v = 256.0 * std::trunc(v / 256.0);
    }
    TWave half = x;
    for (double& v : half) {
        v *= 0.5;
    }
    CSmartSamples source;
    CSmartSamples test;
    Fill(source, x);
    CMainVQProcessor engine;

    Fill(test, x);
    EXPECT_EQ(engine.QuantizationDisturbance(&source, &test), 0.0);
    EXPECT_EQ(engine.GetValueDisturbance(), 0.0);

    // Steps of multiples of 256 land only in bins that are multiples of 8.
    Fill(test, coarse);
    const double coarseSteps = engine.QuantizationDisturbance(&source, &test);
    const double coarseValues = engine.GetValueDisturbance();
    EXPECT_GT(coarseSteps, 50.0);
    EXPECT_LT(coarseValues, 0.25 * coarseSteps);

    // Half the level moves the values to bins half as high.
    Fill(test, half);
    const double halfSteps = engine.QuantizationDisturbance(&source, &test);
    EXPECT_GT(engine.GetValueDisturbance(), 4.0 * coarseValues);
    EXPECT_LT(halfSteps, coarseSteps);
}

TEST(FramesDisturbance, TonesOfOnePitchAgreeAndTonesOfTwoNeverOverlap) {
    const TWave low = Tone(kRate, 2.0, 10000.0, 200.0);
    const TWave high = Tone(kRate, 2.0, 10000.0, 320.0);
    CSmartSamples a;
    CSmartSamples b;
    Fill(a, low);
    CMainVQProcessor engine;
    CFaultsAnalyzer collector;
    engine.AttachCollector(&collector);

    Fill(b, low);
    EXPECT_EQ(engine.FramesDisturbance(&a, &b), 0.0);
    const TFaultsFacts& f = collector.GetFacts();
    EXPECT_EQ(f.pitchDisturbance, 0.0);
    EXPECT_GT(f.source.pitch[0], 0.0);           // confidence
    EXPECT_NEAR(f.source.pitch[1], 200.0, 1.0);  // mean pitch
    EXPECT_NEAR(f.source.pitch[2], 0.0, 1.0);    // mean pitch change
    EXPECT_EQ(f.source.pitch, f.test.pitch);

    Fill(b, high);
    EXPECT_EQ(engine.FramesDisturbance(&a, &b), 100.0);
    EXPECT_EQ(collector.GetFacts().pitchDisturbance, 100.0);
    EXPECT_NEAR(collector.GetFacts().test.pitch[1], 320.0, 2.0);
}

TEST(FramesDisturbance, SilenceAndLowRatesStayInsideTheHistogram) {
    CSmartSamples a;
    CSmartSamples b;
    CMainVQProcessor engine;
    // Silence: every frame unvoiced, nothing in the range, no distance.
    Fill(a, TWave(16000, 0.0));
    Fill(b, TWave(16000, 0.0));
    EXPECT_EQ(engine.FramesDisturbance(&a, &b), 0.0);
    // Too short for a single frame.
    Fill(a, TWave(100, 0.0));
    Fill(b, Tone(kRate, 0.01, 5000.0, 200.0));
    EXPECT_EQ(engine.FramesDisturbance(&a, &b), 0.0);
    // At these rates the shortest lag gives pitches of 1500 Hz and more, beyond the last bin;
    // at 1000 Hz the shortest lag is 0.
    for (int rate : {1000, 1500, 2000, 3000, 4500}) {
        SCOPED_TRACE(rate);
        TWave noise(static_cast<std::size_t>(3 * rate), 0.0);
        AddNoise(noise, 4000.0, static_cast<unsigned>(rate));
        Fill(a, noise, rate);
        Fill(b, Tone(rate, 3.0, 8000.0, rate / 2.5), rate);
        const double d = engine.FramesDisturbance(&a, &b);
        EXPECT_GE(d, 0.0);
        EXPECT_LE(d, 100.0);
    }
}

TEST(CalcCorrelation, HalfOfOnePlusTheCorrelationOverTheBinsInUse) {
    const double a[] = {1, 2, 3, 0, 0};
    const double b[] = {2, 4, 6, 0, 0};
    const double c[] = {3, 2, 1, 0, 0};
    EXPECT_NEAR(CMainVQProcessor::CalcCorrelation(a, b, 5), 1.0, 1e-12);
    EXPECT_NEAR(CMainVQProcessor::CalcCorrelation(a, c, 5), 0.0, 1e-12);
    const double zero[] = {0, 0, 0};
    EXPECT_DOUBLE_EQ(CMainVQProcessor::CalcCorrelation(zero, zero, 3), 0.5);
}

// Whole comparisons with the options on: identical recordings keep the top result; in the
// level-statistics and flatness modes a result above 80 takes the penalties.
TEST(FLPass, TheDisturbanceOptionsLeaveAnIdenticalPairAtTheTopAndLowerALevelChange) {
    const TWave x = SyntheticSpeech(kRate, 12000.0, 4);
    TWave quieter = x;
    for (double& v : quieter) {
        v *= 0.89;  // 1 dB down
    }
    TTempFile s("source.wav");
    TTempFile same("same.wav");
    TTempFile t("quieter.wav");
    ASSERT_TRUE(WriteWav(s.path(), x, kRate));
    ASSERT_TRUE(WriteWav(same.path(), x, kRate));
    ASSERT_TRUE(WriteWav(t.path(), quieter, kRate));
    auto run = [&](const std::string& test, int mode, bool on, CFaultsAnalyzer* collector) {
        CMainVQProcessor engine;
        engine.SetNParts(-1);
        engine.EnablePitchHisto(on, on);
        engine.EnableLevelHisto(on, on, on);
        EXPECT_EQ(engine.LOpenFiles(s.c_str(), test.c_str(), nullptr), VQE_NONE);
        const double r = engine.AllMainsFiles(mode, collector);
        EXPECT_EQ(engine.GetErrorCode(), VQE_NONE);
        return r;
    };
    for (int mode : {0, 2, 3}) {
        SCOPED_TRACE(mode);
        CFaultsAnalyzer collector;
        EXPECT_EQ(run(same.path(), mode, true, &collector), 100.0);
        EXPECT_EQ(collector.GetFacts().pitchDisturbance, 0.0);
        EXPECT_EQ(collector.GetFacts().stepsDisturbance, 0.0);
        EXPECT_GT(collector.GetFacts().source.pitch[0], 0.0);
    }
    const double plain = run(t.path(), 3, false, nullptr);
    CFaultsAnalyzer collector;
    const double penalised = run(t.path(), 3, true, &collector);
    const TFaultsFacts& f = collector.GetFacts();
    ASSERT_GT(plain, 80.0);
    EXPECT_GT(f.valuesDisturbance, 0.0);
    EXPECT_GT(f.stepsDisturbance, 0.0);
    const double expected = plain * (100.0 - 0.5 * f.pitchDisturbance) / 100.0 *
                            (100.0 - 0.25 * f.stepsDisturbance) / 100.0 *
                            (100.0 - 0.1 * f.valuesDisturbance) / 100.0;
    EXPECT_NEAR(penalised, expected, 1e-9 * plain);
    EXPECT_LT(penalised, plain);
    // In the spectral mode the disturbances are measured but take nothing off.
    EXPECT_EQ(run(t.path(), 0, true, nullptr), run(t.path(), 0, false, nullptr));
}

}  // namespace
