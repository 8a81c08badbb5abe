// Part framing of the comparison engine: the hop, the speech and pause classes by the share of
// active marks, the frame positions, the background normalisation, and the band tables of a
// file framed against itself.

#include "fenq/engine/CMainVQProcessor.h"
#include "fenq/engine/CACorrProcessor.h"
#include "fenq/psycho/BandDivisions.h"

#include "tests/support/FenqSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace fenq_signals;

constexpr int kRate = 8000;
constexpr int kN = 1024;  // 12 marks of 10 ms per frame, hop 4 marks (320 samples)

struct TFrameRig {
    CSmartSamples store;
    CFFT fft;
    CIntegrator speech;
    CIntegrator pause;
    TVLensData counts;

    explicit TFrameRig(const std::vector<float>& samples) {
        store.SetFromFloat(samples.data(), static_cast<int>(samples.size()));
        fft.Init(10);
        fft.SetSampleRate(kRate);
        fft.MakeWindow(2);
        speech.Init(kN / 2, kRate);
        pause.Init(kN / 2, kRate);
    }

    int Run(CMainVQProcessor& engine, int end, int start, const TVMarks& marks) {
        return engine.ProcessData(&store, end, start, &fft, &speech, &pause, nullptr, nullptr,
                                  marks, nullptr, &counts);
    }
};

std::vector<float> ToneSamples(int n, double hz, double amplitude) {
    std::vector<float> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] =
            static_cast<float>(amplitude * std::sin(2.0 * kPi * hz * i / kRate));
    }
    return x;
}

TEST(GetHop, AThirdOfTheFrameTimesTheSpeedWithAtLeastTwoSteps) {
    auto engine = std::make_unique<CMainVQProcessor>();
    EXPECT_EQ(engine->GetHop(1024, 8000), 4);  // 12 marks
    EXPECT_EQ(engine->GetHop(256, 8000), 2);   // 3 marks
    EXPECT_EQ(engine->GetHop(8192, 8000), 34);
    EXPECT_EQ(engine->GetHop(65536, 48000), 45);
    engine->SetFstCoefficient(0.5f);
    EXPECT_EQ(engine->GetHop(1024, 8000), 2);
    EXPECT_EQ(engine->GetHop(8192, 8000), 17);
    // Above 6553600 Hz a frame spans no whole mark.
    EXPECT_EQ(engine->GetHop(65536, 16384000), 2);
    // 4096 points at 13600 Hz span 30 marks: 10 x 0.7f is 6.99999988 exactly, 7 once rounded
    // to single precision, where the product is taken.
    engine->SetFstCoefficient(0.7f);
    EXPECT_EQ(engine->GetHop(4096, 13600), 7);
}

TEST(ProcessData, FramesAboveAShareOf035AreSpeech) {
    TFrameRig rig(ToneSamples(8000, 1000.0, 0.5));
    auto engine = std::make_unique<CMainVQProcessor>();
    // Frame k spans marks 4k .. 4k + 11: frame 0 holds 5 active marks (0.417, speech), frame 1
    // holds 4 (0.333, pause), frame 2 holds 3.
    TVMarks marks(100, 0);
    for (int k : {0, 1, 2, 3, 4, 12, 13, 14}) {
        marks[static_cast<std::size_t>(k)] = 1;
    }
    // Frames start at 0, 320 and 640: below the limit of 1724 - 1024 = 700.
    ASSERT_EQ(rig.Run(*engine, kN + 700, 0, marks), 0);
    EXPECT_EQ(rig.speech.frames, 1);
    EXPECT_EQ(rig.pause.frames, 2);
    // Marks 0 .. 1724 / 80 - 1 = 20 are counted.
    EXPECT_EQ(rig.counts.active, 8);
    EXPECT_EQ(rig.counts.inactive, 13);
}

TEST(ProcessData, ThePsychoacousticFilterDropsTheFirstFrameOfEachCall) {
    TFrameRig rig(ToneSamples(8000, 1000.0, 0.5));
    auto engine = std::make_unique<CMainVQProcessor>();
    engine->EnablePsyFilter(true);
    CPsyFilter filter;
    ASSERT_TRUE(filter.Init(kN / 2, kRate, ISF_POWER_AMP));
    filter.SetNormalizatoinCoefficient(kVQSpectrumAmplitude);
    const TVMarks marks(100, 1);
    // Three frames (starts 0, 320, 640): the filter lags one, so two reach the accumulator.
    ASSERT_EQ(engine->ProcessData(&rig.store, kN + 700, 0, &rig.fft, &rig.speech, &rig.pause,
                                  nullptr, nullptr, marks, &filter, &rig.counts),
              0);
    EXPECT_EQ(rig.speech.frames + rig.pause.frames, 2);
    EXPECT_EQ(filter.GetNAvlSamples(), 3 * kN / 2);
    // A part with a single frame adds nothing.
    rig.speech.Reset();
    rig.pause.Reset();
    ASSERT_EQ(engine->ProcessData(&rig.store, kN + 100, 0, &rig.fft, &rig.speech, &rig.pause,
                                  nullptr, nullptr, marks, &filter, &rig.counts),
              0);
    EXPECT_EQ(rig.speech.frames + rig.pause.frames, 0);
    // With the option off the filter is not used.
    engine->EnablePsyFilter(false);
    ASSERT_EQ(engine->ProcessData(&rig.store, kN + 100, 0, &rig.fft, &rig.speech, &rig.pause,
                                  nullptr, nullptr, marks, &filter, &rig.counts),
              0);
    EXPECT_EQ(rig.speech.frames, 1);
    EXPECT_EQ(filter.GetNAvlSamples(), 4 * kN / 2);
}

TEST(ProcessData, TheNormaliserMapsEachFrameToItsLoudnessAt1000Hz) {
    // A 1000 Hz tone keeps its level at 1000 Hz; bins below the threshold of hearing, and
    // bin 0, become 0.
    TFrameRig plain(ToneSamples(4000, 1000.0, 0.5));
    TFrameRig normalised(ToneSamples(4000, 1000.0, 0.5));
    auto engine = std::make_unique<CMainVQProcessor>();
    const TVMarks marks(100, 1);
    ASSERT_EQ(plain.Run(*engine, kN + 100, 0, marks), 0);
    engine->EnablePsyNormer(true);
    ASSERT_EQ(normalised.Run(*engine, kN + 100, 0, marks), 0);
    const int tone = 1000 * kN / kRate;  // bin 128
    // The accumulator holds x + 1, so a bin of 0 reads 1.
    EXPECT_EQ(normalised.speech[0], 1.0);
    EXPECT_NEAR(10.0 * std::log10(normalised.speech[tone]), 10.0 * std::log10(plain.speech[tone]),
                0.2);
    int zeros = 0;
    for (int k = 1; k < kN / 2; ++k) {
        zeros += normalised.speech[k] == 1.0 ? 1 : 0;
    }
    EXPECT_GT(zeros, 0);
}

TEST(ProcessData, APartOfOneFrameLengthGivesNoFrameAndOneThatEndsEarlierFails) {
    TFrameRig rig(ToneSamples(8000, 1000.0, 0.5));
    auto engine = std::make_unique<CMainVQProcessor>();
    const TVMarks marks(100, 1);
    EXPECT_EQ(rig.Run(*engine, kN, 0, marks), 0);
    EXPECT_EQ(rig.speech.frames + rig.pause.frames, 0);
    EXPECT_EQ(rig.Run(*engine, kN - 1, 0, marks), -1);
    EXPECT_EQ(rig.speech.frames + rig.pause.frames, 0);
    // Frames start below the sample count (7000 .. 7960) and read zeros past it; the last
    // one's marks run past the array, which counts as inactive.
    EXPECT_EQ(rig.Run(*engine, 100000, 7000, marks), 0);
    EXPECT_EQ(rig.speech.frames, 3);
    EXPECT_EQ(rig.pause.frames, 1);
}

TEST(ProcessData, AToneLandsInItsOwnBin) {
    // 1000 Hz is bin 128 of 1024 points at 8000 Hz; the frame is scaled to 3200 and windowed.
    TFrameRig rig(ToneSamples(8000, 1000.0, 0.25));
    auto engine = std::make_unique<CMainVQProcessor>();
    ASSERT_EQ(rig.Run(*engine, 8000, 0, TVMarks(100, 1)), 0);
    ASSERT_GT(rig.speech.frames, 0);
    int peak = 1;
    for (int k = 1; k < kN / 2; ++k) {
        if (rig.speech.means[static_cast<std::size_t>(k)] >
            rig.speech.means[static_cast<std::size_t>(peak)]) {
            peak = k;
        }
    }
    EXPECT_EQ(peak, 128);
    // Amplitude 0.25 x 3200 = 800 through the Hamming window (mean 0.54, peak held to 0.99):
    // |X| = 800 x 0.54 x 0.99 in the FFT's 2 / n scale; the accumulator adds 1.
    const double expected = 800.0 * 0.54 * 0.99;
    EXPECT_NEAR(std::sqrt(rig.speech.means[128] - 1.0), expected, expected * 0.01);
}

TEST(ProcessAvlData, OnlyQuietFramesMakeTheBackgroundEachRelativeToItsBinZero) {
    const std::vector<float> samples = ToneSamples(8000, 500.0, 0.1);
    CSmartSamples store;
    store.SetFromFloat(samples.data(), static_cast<int>(samples.size()));
    CFFT fft;
    fft.Init(10);
    fft.SetSampleRate(kRate);
    fft.MakeWindow(2);
    CIntegrator background;
    background.Init(kN / 2, kRate);
    // Frame 0 holds 1 active mark of 12 (0.083: taken), frame 1 two (0.167: skipped).
    TVMarks marks(100, 0);
    marks[6] = 1;
    marks[14] = 1;
    auto engine = std::make_unique<CMainVQProcessor>();
    engine->ProcessAvlData(&store, 0, kN + 400, &fft, &background, marks, nullptr);
    ASSERT_EQ(background.frames, 1);

    // The same frame by hand: P[0] / (P[0] + 1) first, then every bin over the new P[0] + 1.
    std::vector<float> frame(kN);
    for (int i = 0; i < kN; ++i) {
        frame[static_cast<std::size_t>(i)] = samples[static_cast<std::size_t>(i)] * 3200.0f;
    }
    fft.ImposeWindow(frame.data());
    fft.Direct(frame.data());
    std::vector<float> power(kN / 2 + 1);
    fft.Spectrum(frame.data(), power.data());
    const float p0 = power[0] / (power[0] + 1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(background.means[0] - 1.0), p0);
    for (int k : {1, 64, 200, 511}) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(background.means[static_cast<std::size_t>(k)] - 1.0,
                    power[static_cast<std::size_t>(k)] / (p0 + 1.0f),
                    1e-6 * (1.0 + power[static_cast<std::size_t>(k)]));
    }

    // With background subtraction off nothing is added.
    CIntegrator off;
    off.Init(kN / 2, kRate);
    engine->EnableAvlProcessor(false);
    engine->ProcessAvlData(&store, 0, kN + 400, &fft, &off, marks, nullptr);
    EXPECT_EQ(off.frames, 0);
}

TEST(ProcessAvlData, AFrameSpanningNoWholeMarkIsAPauseForBothClasses) {
    // 128 points at 16000 Hz: a frame is shorter than one 10 ms step (160 samples), so it
    // spans no mark and its share is not a number; the hop is the floor of 2 steps (320).
    constexpr int kRate16k = 16000;
    const std::vector<float> samples(4000, 0.01f);
    CSmartSamples store;
    store.SetFromFloat(samples.data(), static_cast<int>(samples.size()));
    store.SetSampleRate(kRate16k);
    CFFT fft;
    fft.Init(7);
    fft.SetSampleRate(kRate16k);
    fft.MakeWindow(2);
    const TVMarks marks(100, 1);
    auto engine = std::make_unique<CMainVQProcessor>();

    // Frame starts 0, 320, 640, 960 lie below 1128 - 128 = 1000: four pause frames each way.
    CIntegrator background;
    background.Init(64, kRate16k);
    engine->ProcessAvlData(&store, 0, 1128, &fft, &background, marks, nullptr);
    EXPECT_EQ(background.frames, 4);

    CIntegrator speech;
    CIntegrator pause;
    speech.Init(64, kRate16k);
    pause.Init(64, kRate16k);
    ASSERT_EQ(engine->ProcessData(&store, 1128, 0, &fft, &speech, &pause, nullptr, nullptr, marks,
                                  nullptr, nullptr),
              0);
    EXPECT_EQ(speech.frames, 0);
    EXPECT_EQ(pause.frames, 4);
}

TEST(ProcessACorrData, FramesWhereAStepOrTheNextIsActiveInsideBothArrays) {
    // 256 points at 8000 Hz: steps of 80 samples, hop 2 steps. Of the steps 0, 2, 4, ...
    // step 6 (its next mark, 7, active) and step 20 (itself active) are fed; mark 24 lies in
    // step 24, whose frame (1920 + 256) passes the 2000 samples of b.
    constexpr int kPoints = 256;
    CFFT fft;
    fft.Init(8);
    fft.SetSampleRate(kRate);
    fft.MakeWindow(2);
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> noise(-8000, 8000);
    std::vector<std::int16_t> a(2200);
    std::vector<std::int16_t> b(2000);
    for (auto& v : a) {
        v = static_cast<std::int16_t>(noise(gen));
    }
    for (auto& v : b) {
        v = static_cast<std::int16_t>(noise(gen));
    }
    TVMarks marks(60, 0);  // longer than both arrays: never read past them
    marks[7] = marks[20] = marks[24] = marks[59] = 1;

    // The same spectra made by hand: the 16-bit samples at full scale 1, times 3200.
    const auto spectrum = [&fft](const std::vector<std::int16_t>& x, int at) {
        std::vector<float> frame(kPoints);
        std::vector<float> power(kPoints / 2 + 1);
        for (int k = 0; k < kPoints; ++k) {
            frame[static_cast<std::size_t>(k)] =
                static_cast<float>(x[static_cast<std::size_t>(at + k)]) * (1.0f / 32768.0f) *
                3200.0f;
        }
        fft.ImposeWindow(frame.data());
        fft.Direct(frame.data());
        fft.Spectrum(frame.data(), power.data());
        return power;
    };
    CACorrProcessor expected(kPoints / 2);
    for (int at : {480, 1600}) {
        expected.AddOneData(spectrum(a, at).data(), spectrum(b, at).data());
    }

    auto engine = std::make_unique<CMainVQProcessor>();
    CACorrProcessor fed(kPoints / 2);
    engine->ProcessACorrData(a.data(), 2200, b.data(), 2000, &fft, marks, kRate, &fed);
    EXPECT_EQ(fed.GetCurResult(), expected.GetCurResult());
    EXPECT_NE(fed.GetCurResult(), 0.0f);

    // The same signal twice: every bin correlates fully.
    CACorrProcessor self(kPoints / 2);
    engine->ProcessACorrData(a.data(), 2200, a.data(), 2200, &fft, marks, kRate, &self);
    EXPECT_FLOAT_EQ(self.GetCurResult(), 1.0f);

    // Refused: a processor of another size, no active mark, no 10 ms step.
    CACorrProcessor other(kPoints);
    engine->ProcessACorrData(a.data(), 2200, b.data(), 2000, &fft, marks, kRate, &other);
    EXPECT_EQ(other.GetCurResult(), 0.0f);
    CACorrProcessor idle(kPoints / 2);
    engine->ProcessACorrData(a.data(), 2200, b.data(), 2000, &fft, TVMarks(60, 0), kRate, &idle);
    engine->ProcessACorrData(a.data(), 2200, b.data(), 2000, &fft, marks, 99, &idle);
    engine->ProcessACorrData(nullptr, 2200, b.data(), 2000, &fft, marks, kRate, &idle);
    EXPECT_EQ(idle.GetCurResult(), 0.0f);
}

TEST(CompactBands, BackgroundComesOffEachBandNotBelowZero) {
    CFFT fft;
    fft.Init(10);
    fft.SetSampleRate(kRate);
    TBinGrid grid;
    grid.sampleRate = kRate;
    grid.half = fft.GetHalfSize();
    CTVBandsTable a;
    CTVBandsTable b;
    const TBandDivision& division = dBandDivisions[1];
    ASSERT_TRUE(a.Init(division.rows, division.count, &grid));
    ASSERT_TRUE(b.Init(division.rows, division.count, &grid));
    CIntegrator loud;
    CIntegrator quiet;
    loud.Init(kN / 2, kRate);
    quiet.Init(kN / 2, kRate);
    std::vector<float> x(kN / 2, 3.0f);
    std::vector<float> y(kN / 2, 1.0f);
    x[40] = 0.0f;  // one bin of a below b
    loud.AddData(x.data());
    quiet.AddData(y.data());
    a.CalculateBands(&loud);
    b.CalculateBands(&quiet);
    const double before0 = a[0].value;
    CMainVQProcessor::CompactBands(&a, &b, 1);
    EXPECT_DOUBLE_EQ(a[0].value, before0 - b[0].value);
    for (int i = 0; i < a.GetAmountOfBands(); ++i) {
        EXPECT_GE(a[i].value, 0.0);
    }
    // Background above the band: 0, never below.
    CMainVQProcessor::CompactBands(&b, &a, 1);
    EXPECT_EQ(b[0].value, 0.0);
}

TEST(ProcessData, AFileFramedAgainstItselfFillsIdenticalBandTables) {
    TWave x = SyntheticSpeech(kRate, 9000.0, 6);
    AddNoise(x, 30.0, 21);
    TTempFile file("speech.wav");
    ASSERT_TRUE(WriteWav(file.path(), x, kRate));

    auto engine = std::make_unique<CMainVQProcessor>();
    ASSERT_EQ(engine->LOpenFiles(file.c_str(), file.c_str(), nullptr), VQE_NONE);
    engine->FLInit(false);
    struct TSide {
        int start = 0;
        int end = 0;
        CIntegrator speech;
        CIntegrator pause;
        TVLensData counts;
        std::vector<CTVBandsTable> tables = std::vector<CTVBandsTable>(kVQBandKinds);
    };
    TSide sides[2];
    for (int signal = 0; signal < 2; ++signal) {
        TSide& side = sides[signal];
        CSmartSamples* store = engine->GetStore(signal);
        const CFFT& fft = engine->GetFFT(signal);
        TVMarks marks = engine->GetMarks(signal);
        side.start = engine->ProcessVAD(store, marks, side.end);
        side.speech.Init(fft.GetHalfSize(), store->GetSampleRate());
        side.pause.Init(fft.GetHalfSize(), store->GetSampleRate());
        ASSERT_EQ(engine->ProcessData(store, side.end, side.start, &fft, &side.speech,
                                      &side.pause, nullptr, nullptr, marks, nullptr, &side.counts),
                  0);
        EXPECT_GT(side.counts.active, 0);
        EXPECT_GT(side.counts.inactive, 0);
        EXPECT_GT(side.speech.frames, 0);
        EXPECT_GT(side.pause.frames, 0);
        TBinGrid grid;
        grid.sampleRate = fft.GetSampleRate();
        grid.half = fft.GetHalfSize();
        for (int kind = 0; kind < kVQBandKinds; ++kind) {
            const TBandDivision& division = dBandDivisions[kind];
            ASSERT_TRUE(side.tables[static_cast<std::size_t>(kind)].Init(division.rows,
                                                                         division.count, &grid));
        }
        CMainVQProcessor::FillTables(&side.speech, side.tables.data(), kVQBandKinds);
    }
    EXPECT_EQ(sides[0].start, sides[1].start);
    EXPECT_EQ(sides[0].end, sides[1].end);
    EXPECT_EQ(sides[0].speech.means, sides[1].speech.means);
    EXPECT_EQ(sides[0].pause.means, sides[1].pause.means);
    for (int kind = 0; kind < kVQBandKinds; ++kind) {
        SCOPED_TRACE(kind);
        const CTVBandsTable& s = sides[0].tables[static_cast<std::size_t>(kind)];
        const CTVBandsTable& t = sides[1].tables[static_cast<std::size_t>(kind)];
        ASSERT_EQ(s.GetAmountOfBands(), t.GetAmountOfBands());
        for (int i = 0; i < s.GetAmountOfBands(); ++i) {
            EXPECT_EQ(s[i].value, t[i].value);
        }
        EXPECT_GT(s[s.GetAmountOfBands() / 2].value, 0.0);
    }
}

}  // namespace
