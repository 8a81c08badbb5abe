// Find mode and the alternative passes of the engine on known signals: a tone sequence whose
// excerpt must be found at its own offset on the search grid, the early results, the in-memory
// comparison of the codec path, the pass that gathers band scores, the spectral correlation
// pass and the pitch-range spectral mean.

#include "fenq/engine/CFaultsAnalyzer.h"
#include "fenq/engine/CMainVQProcessor.h"
#include "fenq/engine/CMainVQProcessor_internal.h"
#include "tests/support/FenqSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace fenq_signals;

constexpr int kRate = 8000;

TWave ToneSequence(double seconds) {
    return fenq_signals::ToneSequence(kRate, seconds);
}

std::vector<float> Floats(const TWave& x, std::size_t from = 0, std::size_t count = 0) {
    const std::size_t end = count == 0 ? x.size() : from + count;
    std::vector<float> f;
    for (std::size_t i = from; i < end; ++i) {
        f.push_back(static_cast<float>(x[i] / 32768.0));
    }
    return f;
}

double Find(CMainVQProcessor& engine, const std::vector<float>& source,
            const std::vector<float>& test, double& score) {
    engine.LOpenMemFiles(source.data(), static_cast<int>(source.size()), kRate, test.data(),
                         static_cast<int>(test.size()), kRate);
    return engine.AllMainsInFilesFind(score);
}

TEST(FindMode, AnExcerptIsFoundAtItsOffset) {
    const TWave x = ToneSequence(24.0);
    // 48960 samples (6.12 s) lies on both search grids below: 2720-sample steps with the
    // stores' 8192-point FFT, 960-sample steps (160 x (800 / 160 + 1)) with 128 points.
    const std::vector<float> source = Floats(x);
    const std::vector<float> test = Floats(x, 48960, 4 * kRate);
    for (int power : {-1, 7}) {
        SCOPED_TRACE(power);
        CMainVQProcessor engine;
        engine.SetFFTPowerBase(power);
        double score = -1.0;
        EXPECT_DOUBLE_EQ(Find(engine, source, test, score), 6.12);
        EXPECT_DOUBLE_EQ(score, 100.0);
        EXPECT_EQ(engine.GetErrorCode(), VQE_NONE);
    }
    // A recording that is not in the source is not found.
    TWave other = Tone(kRate, 4.0, 8000.0, 1234.0);
    AddNoise(other, 3000.0, 8);
    CMainVQProcessor engine;
    double score = -1.0;
    EXPECT_EQ(Find(engine, source, Floats(other), score), -1.0);
    EXPECT_EQ(score, 0.0);
}

TEST(FindMode, EarlyResultsAndShortStores) {
    const std::vector<float> source = Floats(ToneSequence(8.0));

    struct TCase {
        const char* name;
        std::vector<float> test;
        double result;
        int code;
    };

    const TCase cases[] = {
        {"1.5 s test", Floats(ToneSequence(1.5)), -2.0, VQE_NONE},
        {"test longer than the source", Floats(ToneSequence(9.0)), -3.0, VQE_NONE},
        {"test below two FFT halves", Floats(ToneSequence(1.0)), -1.0, VQE_TST_FIND_SHORT},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMainVQProcessor engine;
        double score = -1.0;
        EXPECT_EQ(Find(engine, source, c.test, score), c.result);
        EXPECT_EQ(score, 0.0);
        EXPECT_EQ(engine.GetErrorCode(), c.code);
    }
    CMainVQProcessor engine;
    double score = -1.0;
    EXPECT_EQ(Find(engine, Floats(ToneSequence(1.0)), source, score), -1.0);
    EXPECT_EQ(engine.GetErrorCode(), VQE_SRC_FIND_SHORT);
}

TEST(FindMode, PartsByLength) {
    // (count - 2 x 4096) / 8000 whole seconds.
    const struct {
        double seconds;
        int parts;
    } cases[] = {{8.0, 1}, {10.0, 2}, {22.0, 3}, {40.0, 4}, {60.0, 5}, {90.0, 6}, {200.0, 9}};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        CSmartSamples store;
        const std::vector<float> x(static_cast<std::size_t>(c.seconds * kRate) + 8192, 0.1f);
        store.SetFromFloat(x.data(), static_cast<int>(x.size()));
        EXPECT_EQ(vq_internal::PartsByLength(store), c.parts);
    }
}

TWave Speech() {
    TWave x = SyntheticSpeech(kRate, 12000.0, 4);
    AddNoise(x, 40.0, 1);
    return x;
}

TEST(InMemoryComparison, MainVSignalAndAllMains) {
    const std::vector<float> x = Floats(Speech());
    TWave degraded = Speech();
    AddNoise(degraded, 600.0, 3);
    const std::vector<float> y = Floats(degraded);
    const int n = static_cast<int>(x.size());
    CMainVQProcessor engine;
    engine.SetNParts(-1);
    EXPECT_DOUBLE_EQ(engine.main_VSignal(x.data(), n, kRate, x.data(), n, kRate, 0), 100.0);
    const double worse = engine.main_VSignal(x.data(), n, kRate, y.data(), n, kRate, 0);
    EXPECT_GT(worse, 0.0);
    EXPECT_LT(worse, 90.0);
    EXPECT_EQ(engine.GetErrorCode(), VQE_NONE);
    // The correlation alone, and through AllMains, which lets its collector go afterwards.
    CMainVQProcessor fresh;
    EXPECT_NEAR(fresh.main_VSignal(x.data(), n, kRate, x.data(), n, kRate, 1), 100.0, 1e-3);
    CFaultsAnalyzer collector;
    EXPECT_NEAR(fresh.AllMains(x.data(), n, kRate, x.data(), n, kRate, 1, &collector), 100.0, 1e-3);
    EXPECT_DOUBLE_EQ(fresh.AllMains(x.data(), n, kRate, x.data(), n, kRate, 0, &collector), 100.0);
    EXPECT_EQ(fresh.GetCollector(), nullptr);
    // Arrays below two FFT halves.
    EXPECT_EQ(fresh.main_VSignal(x.data(), 100, kRate, x.data(), n, kRate, 0), -1.0);
    EXPECT_EQ(fresh.GetErrorCode(), VQE_SRC_FIND_SHORT);
    EXPECT_EQ(fresh.main_VSignal(x.data(), n, kRate, x.data(), 100, kRate, 0), -1.0);
    EXPECT_EQ(fresh.GetErrorCode(), VQE_TST_FIND_SHORT);
}

// Both files opened and prepared as for a comparison.
void Open(CMainVQProcessor& engine, const TWave& source, const TWave& test, TTempFile& s,
          TTempFile& t) {
    ASSERT_TRUE(WriteWav(s.path(), source, kRate));
    ASSERT_TRUE(WriteWav(t.path(), test, kRate));
    ASSERT_EQ(engine.LOpenFiles(s.c_str(), t.c_str(), nullptr), VQE_NONE);
    engine.FLInit(false);
}

TEST(AlternativePasses, FLPassSignalGathersTheScoresOfEveryKind) {
    const TWave x = Speech();
    TWave y = x;
    AddNoise(y, 600.0, 3);
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same);
        CMainVQProcessor engine;
        engine.SetNParts(3);
        TTempFile s("s.wav");
        TTempFile t("t.wav");
        Open(engine, x, same ? x : y, s, t);
        ASSERT_EQ(engine.FLPassSignal(), VQE_NONE);
        for (int kind = 0; kind < kVQBandKinds; ++kind) {
            const CNeutralizer& speech = engine.GetSpareStatistic(kind);
            EXPECT_EQ(speech.count, 3);
            if (same) {
                EXPECT_EQ(speech.mean, 100.0);
                EXPECT_EQ(engine.GetSpareStatistic(kVQBandKinds + kind).mean, 100.0);
            } else {
                EXPECT_LT(speech.mean, 90.0);
            }
        }
        EXPECT_EQ(engine.GetSpareStatistic(2 * kVQBandKinds).count, 0);
    }
}

TEST(AlternativePasses, FLPassSignalMeasuresTheDisturbancesItsOptionsAskFor) {
    TWave x = SyntheticSpeechAt(110.0, kRate, 12000.0, 4);
    TWave y = SyntheticSpeechAt(190.0, kRate, 12000.0, 4);
    AddNoise(x, 40.0, 1);
    AddNoise(y, 40.0, 2);
    // One engine, the measures off after a pass with them on: nothing the first pass measured
    // may remain.
    CMainVQProcessor engine;
    engine.SetNParts(3);
    CFaultsAnalyzer collector;
    engine.AttachCollector(&collector);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        engine.FLFini();
        engine.EnablePitchHisto(on, on);
        engine.EnableLevelHisto(on, on, on);
        TTempFile s("s.wav");
        TTempFile t("t.wav");
        Open(engine, x, y, s, t);
        ASSERT_EQ(engine.FLPassSignal(), VQE_NONE);
        if (on) {
            EXPECT_GT(engine.GetPitchDisturbance(), 10.0);
            EXPECT_GT(engine.GetStepDisturbance(), 0.0);
            EXPECT_EQ(collector.GetFacts().pitchDisturbance, engine.GetPitchDisturbance());
        } else {
            EXPECT_EQ(engine.GetPitchDisturbance(), 0.0);
            EXPECT_EQ(engine.GetStepDisturbance(), 0.0);
            EXPECT_EQ(engine.GetValueDisturbance(), 0.0);
        }
    }
}

TEST(AlternativePasses, CrPassCorrelatesTheActiveFrames) {
    const TWave x = Speech();
    TWave noise(x.size(), 0.0);
    AddNoise(noise, 3000.0, 4);
    CMainVQProcessor same;
    TTempFile s("s.wav");
    TTempFile t("t.wav");
    Open(same, x, x, s, t);
    same.CrPass();
    EXPECT_NEAR(same.GetCorrelator().GetCorrelation(), 1.0f, 1e-5f);
    EXPECT_NEAR(same.GetCorrelator2D().GetCorrelation(), 1.0f, 1e-5f);
    EXPECT_EQ(same.GetCorrelator2D().GetCount(), same.GetFFT(0).GetHalfSize());

    TWave mixed = x;
    for (std::size_t i = 0; i < x.size(); ++i) {
        mixed[i] += noise[i];
    }
    CMainVQProcessor other;
    TTempFile s2("s2.wav");
    TTempFile t2("t2.wav");
    Open(other, x, mixed, s2, t2);
    other.CrPass();
    EXPECT_LT(other.GetCorrelator().GetCorrelation(), 0.99f);
    EXPECT_GT(other.GetCorrelator().GetCorrelation(), 0.0f);
}

TEST(AlternativePasses, GetAvgTakesTheMaximaBetween60And600Hz) {
    CFFT fft;
    fft.Init(8);  // 256 points; bin p lies at (p - 1) x 8000 / 252 Hz
    fft.SetSampleRate(8000.0f);
    CIntegrator accumulator;
    accumulator.Init(128, kRate);
    // A falling spectrum (no maximum of its own) with three peaks.
    std::vector<float> spectrum(128);
    for (int k = 0; k < 128; ++k) {
        spectrum[static_cast<std::size_t>(k)] = static_cast<float>(128 - k);
    }
    spectrum[7] = 200.0f;   // 190 Hz: mean 201
    spectrum[12] = 300.0f;  // 349 Hz: mean 301
    spectrum[40] = 500.0f;  // 1238 Hz: outside
    accumulator.AddData(spectrum.data());
    EXPECT_DOUBLE_EQ(CMainVQProcessor::GetAvg(accumulator, fft), 251.0);
    spectrum[7] = 121.0f;
    spectrum[12] = 116.0f;
    CIntegrator outside;
    outside.Init(128, kRate);
    outside.AddData(spectrum.data());
    EXPECT_EQ(CMainVQProcessor::GetAvg(outside, fft), 0.0);
}

}  // namespace
