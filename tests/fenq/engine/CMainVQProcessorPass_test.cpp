// Whole comparisons by the engine on known signals: a file against itself, degradations of
// growing strength, the short-file rule, level matching, trimming and the error codes of the
// pass, with the facts the reasons collector receives.

#include "fenq/engine/CFaultsAnalyzer.h"
#include "fenq/engine/CMainVQProcessor.h"

#include "tests/support/EchoFixtures.h"
#include "tests/support/FenqSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace fenq_signals;

constexpr int kRate = 8000;
constexpr double kPeak = 12000.0;

// Speech-like words with a low noise floor (about 28 dB, so background subtraction stays on).
TWave CleanSpeech(int words = 6, unsigned seed = 1) {
    TWave x = SyntheticSpeech(kRate, kPeak, words);
    AddNoise(x, 40.0, seed);
    return x;
}

// An engine as the application sets it up: the number of parts automatic.
std::unique_ptr<CMainVQProcessor> AppEngine() {
    auto engine = std::make_unique<CMainVQProcessor>();
    engine->SetNParts(-1);
    return engine;
}

struct TRun {
    double result = 0.0;
    int code = 0;
};

// One comparison of two signals as files; the engine stays prepared for inspection.
TRun Compare(CMainVQProcessor& engine, const TWave& source, const TWave& test, int mode = 0,
             CFaultsAnalyzer* collector = nullptr, int testRate = kRate) {
    TTempFile s("source.wav");
    TTempFile t("test.wav");
    EXPECT_TRUE(WriteWav(s.path(), source, kRate));
    EXPECT_TRUE(WriteWav(t.path(), test, static_cast<std::uint32_t>(testRate)));
    TRun run;
    run.code = engine.LOpenFiles(s.c_str(), t.c_str(), nullptr);
    if (run.code != VQE_NONE) {
        return run;
    }
    run.result = engine.AllMainsFiles(mode, collector);
    run.code = engine.GetErrorCode();
    return run;
}

double Quality(const TWave& source, const TWave& test) {
    auto engine = AppEngine();
    const TRun run = Compare(*engine, source, test);
    EXPECT_EQ(run.code, VQE_NONE);
    return run.result;
}

TEST(FLPass, AFileAgainstItselfGivesIdenticalTablesAndTheTopResult) {
    const TWave x = CleanSpeech();
    for (int parts : {-1, 1, 3}) {
        SCOPED_TRACE(parts);
        auto engine = AppEngine();
        engine->SetNParts(parts);
        CFaultsAnalyzer collector;
        const TRun run = Compare(*engine, x, x, 0, &collector);
        ASSERT_EQ(run.code, VQE_NONE);
        EXPECT_EQ(run.result, 100.0);
        EXPECT_EQ(engine->GetFactor(), 1.0);
        EXPECT_TRUE(engine->GetOptions().isAvlProcessor);
        const int used = engine->GetParts();
        EXPECT_EQ(used, parts == 3 ? 3 : 1);
        for (int kind = 0; kind < kVQBandKinds; ++kind) {
            const CTVBandsTable& bs = engine->GetBackgroundBands(0, kind);
            const CTVBandsTable& bt = engine->GetBackgroundBands(1, kind);
            for (int i = 0; i < bs.GetAmountOfBands(); ++i) {
                ASSERT_EQ(bs[i].value, bt[i].value);
            }
            for (int p = 0; p < used; ++p) {
                const CTVBandsTable* pairs[2][2] = {
                    {&engine->GetSpeechBands(0, p, kind), &engine->GetSpeechBands(1, p, kind)},
                    {&engine->GetPauseBands(0, p, kind), &engine->GetPauseBands(1, p, kind)}};
                for (const auto& pair : pairs) {
                    ASSERT_EQ(pair[0]->GetAmountOfBands(), pair[1]->GetAmountOfBands());
                    for (int i = 0; i < pair[0]->GetAmountOfBands(); ++i) {
                        ASSERT_EQ((*pair[0])[i].value, (*pair[1])[i].value);
                    }
                }
            }
        }
        // Every speech score reports one band group with no loss.
        const TFaultsFacts& facts = collector.GetFacts();
        EXPECT_EQ(facts.bandGroups, used * 5.0);
        EXPECT_EQ(facts.total.sum, 0.0);
        EXPECT_EQ(facts.source.snr, facts.test.snr);
        EXPECT_EQ(facts.activityDistortion, 1.0);
    }
}

TEST(FLPass, MoreNoiseNeverGivesABetterResult) {
    const TWave x = CleanSpeech();
    const double rms = ActiveRms(x, 500.0);
    double previous = 100.0;
    for (double snr : {40.0, 30.0, 20.0, 10.0, 5.0}) {
        SCOPED_TRACE(snr);
        TWave y = x;
        AddNoise(y, rms / std::pow(10.0, snr / 20.0), 99);
        const double q = Quality(x, y);
        EXPECT_LT(q, previous);
        EXPECT_GE(q, 0.0);
        previous = q;
    }
}

TEST(FLPass, ANarrowerBandNeverGivesABetterResult) {
    // The channel narrows the speech; the room noise is the same in both files, so the noise
    // floor (and with it background subtraction) does not change along the way.
    const TWave speech = SyntheticSpeech(kRate, kPeak, 6);
    TWave x = speech;
    AddNoise(x, 40.0, 1);
    double previous = 100.0;
    const double bands[][2] = {{100, 3900}, {300, 3400}, {500, 2500}, {800, 1800}};
    for (const auto& band : bands) {
        SCOPED_TRACE(band[0]);
        TWave y = BandPass(speech, kRate, band[0], band[1]);
        AddNoise(y, 40.0, 1);
        const double q = Quality(x, y);
        EXPECT_LT(q, previous);
        previous = q;
    }
}

TEST(FLPass, HarderClippingNeverGivesABetterResult) {
    const TWave x = CleanSpeech();
    double previous = 100.0;
    for (double level : {0.7, 0.4, 0.2, 0.1}) {
        SCOPED_TRACE(level);
        TWave y = x;
        Clip(y, level * kPeak);
        const double q = Quality(x, y);
        EXPECT_LE(q, previous);
        previous = q;
    }
    EXPECT_LT(previous, 90.0);
}

TEST(FLPass, AShortComparisonTakesOnePartOfAllActiveMarksAndCannotExceed72) {
    // 2.5 s recordings under a short length of 3 s: no trimming, one part, every mark active.
    TWave x = SyntheticSpeech(kRate, kPeak, 2, 0.3, 0.3, 0.4);
    AddNoise(x, 40.0, 3);
    x.resize(16000);  // with the appended half second: 2.5 s
    auto engine = AppEngine();
    engine->SetShortFileLength(3.0);
    engine->SetSrcTrimLevel(10.0);
    CFaultsAnalyzer collector;
    const TRun run = Compare(*engine, x, x, 0, &collector);
    ASSERT_EQ(run.code, VQE_NONE);
    EXPECT_TRUE(engine->IsShortFlag());
    EXPECT_EQ(engine->GetParts(), 1);
    EXPECT_NEAR(run.result, 72.0, 1e-9);
    EXPECT_FALSE(collector.GetFacts().source.trimSet);
    const int usable = engine->GetSrcData()->GetNSamples() -
                       2 * engine->GetSrcData()->GetFFTHalfBufferSize();
    const TVMarks& marks = engine->GetMarks(0);
    for (int k = 0; k * 80 < usable; ++k) {
        ASSERT_EQ(marks[static_cast<std::size_t>(k)], 1) << k;
    }
    EXPECT_EQ(engine->GetSignalFacts(0).start, 0);
    EXPECT_EQ(engine->GetSignalFacts(0).end, usable);
}

TEST(FLPass, FailuresSetTheirCodeAndTheNextComparisonStartsClean) {
    const TWave x = CleanSpeech(2);  // about 4.7 s
    auto engine = AppEngine();
    // 65536-point frames: the active region is shorter than two FFT halves.
    engine->SetFFTPowerBase(16);
    TRun run = Compare(*engine, x, x);
    EXPECT_EQ(run.code, VQE_SRC_SHORT_DATA);
    EXPECT_EQ(run.result, -2.0);
    engine->FLFini();
    // The same engine with normal frames: the earlier code is not reported again.
    engine->SetFFTPowerBase(-1);
    run = Compare(*engine, x, x);
    EXPECT_EQ(run.code, VQE_NONE);
    EXPECT_EQ(run.result, 100.0);
}

TEST(FLPass, AShortComparisonWhoseTestSpanHasNoTenMillisecondStepFails) {
    // 2.05 s at 8000 Hz with 16384-point frames: the usable length is 16 samples, below one
    // 10 ms step, so the activity agreement would divide by zero.
    TWave x = CleanSpeech(2);
    TWave y = x;
    y.resize(12400);  // 12400 + 4000 appended zeros = 16400 samples
    auto engine = AppEngine();
    engine->SetShortFileLength(3.0);
    engine->SetFFTPowerBase(14);
    const TRun run = Compare(*engine, x, y);
    EXPECT_EQ(run.code, VQE_TST_SHORT_DATA);
    EXPECT_EQ(run.result, -2.0);
}

TEST(FLPass, RelativeTrimmingAtLevelZeroCutsOnlyQuietFiles) {
    struct TCase {
        double noiseLevel;  // dB of the 30 ms frames
        bool trimmed;
    };
    for (const TCase c : {TCase{15.0, true}, TCase{25.0, false}}) {
        SCOPED_TRACE(c.noiseLevel);
        // Frame level = 10 lg(sd^2 x 0.397): the noise sd for the wanted floor.
        const double sd = std::sqrt(std::pow(10.0, c.noiseLevel / 10.0) / 0.3974);
        TWave x = SyntheticSpeech(kRate, kPeak, 4, 1.0, 1.2, 1.5);
        AddNoise(x, sd, 8);
        auto engine = AppEngine();
        engine->SetAbsoluteSrcTrim(false);  // relative, level 0
        CFaultsAnalyzer collector;
        const TRun run = Compare(*engine, x, x, 0, &collector);
        ASSERT_EQ(run.code, VQE_NONE);
        const TFaultsFacts& facts = collector.GetFacts();
        EXPECT_EQ(facts.source.trimSet, c.trimmed);
        EXPECT_EQ(engine->GetOptions().isAvlProcessor, !c.trimmed);
        if (c.trimmed) {
            EXPECT_NEAR(facts.source.trimLevel, engine->GetSignalFacts(0).floor, 1e-9);
            EXPECT_GT(facts.source.trimHead, 500.0);  // the 1 s lead-in, less the loud noise
            EXPECT_LT(engine->GetSrcData()->GetNSamples(), engine->GetTestData()->GetNSamples());
        }
    }
}

TEST(FLPass, BackgroundSubtractionSwitchedOffStaysOff) {
    // Noise of about 2 dB in the pauses: the noise floor is below 20 dB.
    TWave quiet = SyntheticSpeech(kRate, kPeak, 4);
    AddNoise(quiet, 2.0, 6);
    const TWave noisy = CleanSpeech(4);
    auto engine = AppEngine();
    ASSERT_EQ(Compare(*engine, quiet, quiet).code, VQE_NONE);
    EXPECT_FALSE(engine->GetOptions().isAvlProcessor);
    engine->FLFini();
    ASSERT_EQ(Compare(*engine, noisy, noisy).code, VQE_NONE);
    EXPECT_FALSE(engine->GetOptions().isAvlProcessor);
}

TEST(FLPass, EnergyNormalisationClosesHalfTheGapAndRMSAllOfIt) {
    // A dense signal (a tone over noise, nearly every sample inside the bounds of the bounded
    // RMS) 12 dB lower in the test file.
    TWave x = Tone(kRate, 6.0, 12000.0, 440.0);
    AddNoise(x, 300.0, 12);
    TWave y = x;
    for (double& v : y) {
        v *= 0.25;
    }
    struct TCase {
        bool rms;
        double gapDb;  // what is left of the 12 dB
        double tolerance;  // the bounded RMS keeps slightly different samples of each file
    };
    for (const TCase c : {TCase{false, 6.0, 0.5}, TCase{true, 0.0, 0.3}}) {
        SCOPED_TRACE(c.rms);
        auto engine = AppEngine();
        engine->EnableENormalisation(true);
        engine->EnableRMS(c.rms);
        ASSERT_EQ(Compare(*engine, x, y).code, VQE_NONE);
        const double gap = 10.0 * std::log10(engine->GetSrcData()->CalculateRMS() /
                                             engine->GetTestData()->CalculateRMS());
        EXPECT_NEAR(gap, c.gapDb, c.tolerance);
    }
}

TEST(FLPass, TheCollectorGetsTheTimingAndLevelFacts) {
    const TWave x = CleanSpeech(4);
    TWave y = x;
    AddNoise(y, 400.0, 17);
    auto engine = AppEngine();
    CFaultsAnalyzer collector;
    ASSERT_EQ(Compare(*engine, x, y, 0, &collector).code, VQE_NONE);
    const TFaultsFacts& facts = collector.GetFacts();
    // The words start after a 0.6 s lead-in; lengths leave out the appended half second.
    EXPECT_NEAR(facts.source.initialDelay, 600.0, 60.0);
    EXPECT_NEAR(facts.source.signalLength, 1000.0 * x.size() / kRate, 1e-9);
    EXPECT_DOUBLE_EQ(facts.source.snr, engine->GetSignalFacts(0).snr);
    EXPECT_GT(facts.source.snr, facts.test.snr + 10.0);
    EXPECT_TRUE(facts.source.rmsSet && facts.test.rmsSet);
    EXPECT_TRUE(facts.clippingSet);
    EXPECT_TRUE(facts.activeSpeechRatioSet);
    EXPECT_GT(facts.source.activeSpeechRatio, 20.0);
    EXPECT_LT(facts.source.activeSpeechRatio, 80.0);
    EXPECT_GT(facts.bandGroups, 0.0);
    EXPECT_GT(facts.total.minus, 0.0);  // noise raises the test bands
    EXPECT_GT(facts.source.vadPowerActive, facts.source.vadPowerPassive);
    // The application's pointer is not kept after the comparison.
    EXPECT_EQ(engine->GetCollector(), nullptr);
}

TEST(FLPass, FullScaleComesBackAs32766InTheSampleStatistics) {
    TWave x = CleanSpeech(3);
    x[20000] = 32767.0;
    x[20001] = -32768.0;
    auto engine = AppEngine();
    ASSERT_EQ(Compare(*engine, x, x).code, VQE_NONE);
    EXPECT_EQ(engine->GetSignalFacts(0).sampleMax, 32766);
    EXPECT_EQ(engine->GetSignalFacts(0).sampleMin, -32767);
}

TEST(FLPass, TheQualityModesScoreTheSameFileFully) {
    const TWave x = CleanSpeech(4);
    for (int mode : {0, 2, 3}) {
        SCOPED_TRACE(mode);
        auto engine = AppEngine();
        const TRun run = Compare(*engine, x, x, mode);
        ASSERT_EQ(run.code, VQE_NONE);
        EXPECT_EQ(run.result, 100.0);
    }
    // Naturalness: the waveform correlation, without a pass.
    auto engine = AppEngine();
    TWave inverted = x;
    for (double& v : inverted) {
        v = -v;
    }
    EXPECT_NEAR(Compare(*engine, x, x, 1).result, 100.0, 1e-3);
    engine->FLFini();
    EXPECT_NEAR(Compare(*engine, x, inverted, 1).result, -100.0, 1e-3);
}

TEST(FLPass, TheLevelStatisticsModeRanksNoise) {
    const TWave x = CleanSpeech(4);
    TWave y = x;
    AddNoise(y, 300.0, 4);
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        auto engine = AppEngine();
        const TRun run = Compare(*engine, x, y, mode);
        ASSERT_EQ(run.code, VQE_NONE);
        EXPECT_LT(run.result, 95.0);
        EXPECT_GT(run.result, 0.0);
    }
}

TEST(FLPass, DifferentRatesAndLengthsAreComparedWithoutFailing) {
    const TWave x = CleanSpeech(6);
    TWave y16 = SyntheticSpeech(16000, kPeak, 6);
    AddNoise(y16, 40.0, 2);
    auto engine = AppEngine();
    TRun run = Compare(*engine, x, y16, 0, nullptr, 16000);
    ASSERT_EQ(run.code, VQE_NONE);
    EXPECT_GT(run.result, 0.0);
    EXPECT_LE(run.result, 100.0);
    engine->FLFini();
    // A test holding a third of the source: the duration factor takes its share.
    TWave third(x.begin(), x.begin() + static_cast<long>(x.size() / 3));
    run = Compare(*engine, x, third);
    ASSERT_EQ(run.code, VQE_NONE);
    EXPECT_LT(engine->GetFactor(), 0.75);
    EXPECT_GE(run.result, 0.0);
}

TEST(FLPass, SilentFilesGiveFiniteResults) {
    const TWave silence(40000, 0.0);
    const TWave x = CleanSpeech(4);
    struct TCase {
        const char* name;
        const TWave* source;
        const TWave* test;
    };
    const TCase cases[] = {{"both silent", &silence, &silence},
                           {"silent test", &x, &silence},
                           {"silent source", &silence, &x}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool rms : {false, true}) {
            auto engine = AppEngine();
            engine->EnableENormalisation(true);
            engine->EnableRMS(rms);
            const TRun run = Compare(*engine, *c.source, *c.test);
            if (run.code == VQE_NONE) {
                EXPECT_TRUE(std::isfinite(run.result));
                EXPECT_GE(run.result, 0.0);
                EXPECT_LE(run.result, 100.0);
            }
        }
    }
}

}  // namespace

TEST(FLPass, SmartLevelMatchingLiftsAQuieterCopyAndSkipsASilentBand) {
    // A 1000 Hz tone over noise and a copy 12 dB lower: the smart matching scales each test
    // accumulator to the source's 500-1500 Hz level, so the copy scores better than without it.
    TWave x = Tone(kRate, 6.0, 12000.0, 1000.0);
    AddNoise(x, 300.0, 12);
    TWave quiet = x;
    for (double& v : quiet) {
        v *= 0.25;
    }
    double plain = 0.0;
    double matched = 0.0;
    for (bool smart : {false, true}) {
        auto engine = AppEngine();
        engine->EnableSmartNorm(smart);
        const TRun run = Compare(*engine, x, quiet);
        ASSERT_EQ(run.code, VQE_NONE);
        (smart ? matched : plain) = run.result;
    }
    EXPECT_GT(matched, plain);

    // A test file with nothing in 500-1500 Hz gives the gain x / 0: it is skipped, never
    // applied, and the result stays finite.
    TWave low = Tone(kRate, 6.0, 12000.0, 200.0);
    auto engine = AppEngine();
    engine->EnableSmartNorm(true);
    const TRun run = Compare(*engine, x, low);
    if (run.code == VQE_NONE) {
        EXPECT_TRUE(std::isfinite(run.result));
    }
}

namespace {

TWave FromFixture(const std::string& name) {
    const std::vector<short> s = echo_fixtures::ReadRaw(name);
    return TWave(s.begin(), s.end());
}

// The echo step, switched on: the collector gets each file's strongest echo.
TEST(FLPass, EchoStepHandsTheCollectorTheDelayOfAnEchoedFile) {
    const TWave clean = FromFixture("speech.raw");
    if (clean.empty()) {
        GTEST_SKIP() << "no echo fixtures (sox or espeak-ng missing)";
    }
    for (const int ms : {100, 250}) {
        SCOPED_TRACE(ms);
        const TWave echoed = FromFixture(echo_fixtures::EchoName(ms));
        auto engine = AppEngine();
        engine->EnableEcho(true);
        CFaultsAnalyzer collector;
        const TRun run = Compare(*engine, clean, echoed, 0, &collector);
        ASSERT_EQ(run.code, VQE_NONE);
        const TFaultsFacts& f = collector.GetFacts();
        ASSERT_TRUE(f.source.echoSet);
        ASSERT_TRUE(f.test.echoSet);
        EXPECT_GE(f.test.echoCount, 1);
        EXPECT_NEAR(f.test.echoDelay, ms / 1000.0, 0.002);
        EXPECT_NEAR(f.test.echoLevel, 20.0 * std::log10(0.5 / 1.25), 2.0);
        // The clean source has none.
        EXPECT_EQ(f.source.echoCount, 0);
        EXPECT_EQ(f.source.echoLevel, 0.0);
    }
    // Off, or without a collector, the step does nothing.
    auto engine = AppEngine();
    CFaultsAnalyzer collector;
    ASSERT_EQ(Compare(*engine, clean, clean, 0, &collector).code, VQE_NONE);
    EXPECT_FALSE(collector.GetFacts().source.echoSet || collector.GetFacts().test.echoSet);
}

}  // namespace
