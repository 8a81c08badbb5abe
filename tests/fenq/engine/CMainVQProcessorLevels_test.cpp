// Levels, SNR and voice activity marks of the comparison engine, on signals whose levels and
// activity are known: tone bursts over seeded noise and speech-like words with known pauses.

#include "fenq/engine/CMainVQProcessor.h"
#include "fenq/engine/CMainVQProcessor_internal.h"
#include "libs/sources/common/CVAD.h"

#include "tests/support/FenqSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using namespace fenq_signals;

// A store holding `x` as a file read would: the samples, then half a second of zeros.
void Fill(CSmartSamples& store, const TWave& x, int rate) {
    TTempFile file("store.wav");
    ASSERT_TRUE(WriteWav(file.path(), x, static_cast<std::uint32_t>(rate)));
    store.Reset();
    ASSERT_EQ(store.ReadFromFile(file.c_str(), 0), 0);
}

// The level of the detector's 30 ms frames for a signal of mean square ms (before the 140 Hz
// high-pass, which passes 1 kHz and nearly all of white noise): 10 lg(ms * mean(w^2)).
double FrameLevel(double meanSquare) {
    double w2 = 0.0;
    for (float w : CVAD::dHamWindow) {
        w2 += static_cast<double>(w) * w;
    }
    return 10.0 * std::log10(meanSquare * w2 / CVAD::kWindowSize);
}

TEST(ReSample, EightKilohertzIsCopiedAndOtherRatesTakeOneTapRowSum) {
    std::vector<std::int16_t> in(441);
    std::iota(in.begin(), in.end(), std::int16_t{-200});
    std::vector<std::int16_t> out(80, 999);

    EXPECT_EQ(CMainVQProcessor::ReSample(8000, in.data(), out.data(), 80, 80), 80);
    EXPECT_EQ(out[0], -200);
    EXPECT_EQ(out[79], -121);

    // 16000 Hz: the samples at even indices, scaled by row 0 (4096 / 4096).
    EXPECT_EQ(CMainVQProcessor::ReSample(16000, in.data(), out.data(), 160, 80), 80);
    for (int j = 0; j < 80; ++j) {
        EXPECT_EQ(out[static_cast<std::size_t>(j)], in[static_cast<std::size_t>(2 * j)]);
    }

    // 10000 Hz: phases 0, .25, .5, .75 take rows 0, 3, 5 and 8 (sums 4096, 4095, 4096, 4095).
    const std::vector<std::int16_t> level(100, 4096);
    const std::vector<std::int16_t> negative(100, -4096);
    EXPECT_EQ(CMainVQProcessor::ReSample(10000, level.data(), out.data(), 100, 80), 80);
    EXPECT_EQ(out[0], 4096);
    EXPECT_EQ(out[1], 4095);
    EXPECT_EQ(out[2], 4096);
    EXPECT_EQ(out[3], 4095);
    CMainVQProcessor::ReSample(10000, negative.data(), out.data(), 100, 80);
    EXPECT_EQ(out[1], -4095);  // the shift rounds toward minus infinity

    // Full scale is held to +/-32760.
    const std::vector<std::int16_t> loud = {32767, -32768};
    EXPECT_EQ(CMainVQProcessor::ReSample(16000, loud.data(), out.data(), 2, 80), 1);
    EXPECT_EQ(out[0], 32760);
    EXPECT_EQ(CMainVQProcessor::ReSample(16000, loud.data() + 1, out.data(), 1, 80), 0);
    const std::vector<std::int16_t> low = {-32768, 0};
    CMainVQProcessor::ReSample(16000, low.data(), out.data(), 2, 80);
    EXPECT_EQ(out[0], -32760);
}

TEST(ReSample, AShortConversionLeavesTheRestOfTheFrameSilent) {
    // 11025 Hz: 110 samples make 79, not 80; the 80th is zero, not what was there before.
    const std::vector<std::int16_t> in(110, 1000);
    std::vector<std::int16_t> out(80, 777);
    EXPECT_EQ(CMainVQProcessor::ReSample(11025, in.data(), out.data(), 110, 80), 79);
    EXPECT_NE(out[78], 0);
    EXPECT_EQ(out[79], 0);
}

TEST(SNRProcessor, ToneBurstsOverNoiseGiveTheirLevelsAndSNR) {
    struct TCase {
        double sd;  // noise, 16-bit units
    };
    const double amplitude = 8000.0;
    for (const TCase c : {TCase{25.0}, TCase{250.0}}) {
        SCOPED_TRACE(c.sd);
        TWave x;
        for (int burst = 0; burst < 4; ++burst) {
            Append(x, TWave(8000, 0.0));
            Append(x, Tone(8000, 1.0, amplitude, 1000.0));
        }
        Append(x, TWave(8000, 0.0));
        AddNoise(x, c.sd, 11);
        CSmartSamples store;
        Fill(store, x, 8000);
        auto engine = std::make_unique<CMainVQProcessor>();
        double floor = 0.0;
        double maximum = 0.0;
        double mean = 0.0;
        const double snr = engine->SNRProcessor(&store, floor, maximum, mean);

        const double toneLevel = FrameLevel(amplitude * amplitude / 2.0 + c.sd * c.sd);
        const double noiseLevel = FrameLevel(c.sd * c.sd);
        EXPECT_NEAR(maximum, toneLevel, 1.0);
        // The quietest of some hundred noise frames lies a little below the noise level.
        EXPECT_NEAR(floor, noiseLevel - 1.0, 1.5);
        EXPECT_DOUBLE_EQ(snr, maximum - floor);
        EXPECT_GT(mean, floor);
        EXPECT_LT(mean, maximum);
    }
}

TEST(SNRProcessor, SilenceCountsNoFrame) {
    CSmartSamples store;
    Fill(store, TWave(24000, 0.0), 8000);
    auto engine = std::make_unique<CMainVQProcessor>();
    double floor = -1.0;
    double maximum = -1.0;
    double mean = -1.0;
    EXPECT_EQ(engine->SNRProcessor(&store, floor, maximum, mean), 0.0);
    EXPECT_EQ(floor, 0.0);
    EXPECT_EQ(maximum, 0.0);
    EXPECT_EQ(mean, 0.0);

    double average = -1.0;
    double active = -1.0;
    double passive = -1.0;
    engine->CalculatePowers(&store, average, active, passive);
    EXPECT_EQ(active, 0.0);  // no voice frame
    EXPECT_EQ(average, passive);
}

TEST(CalculatePowers, VoiceFramesAreLouderThanTheOthers) {
    // Noise below the detector's lowest energy bound (21 dB): never taken for voice.
    TWave x = SyntheticSpeech(8000, 8000.0);
    AddNoise(x, 10.0, 3);
    CSmartSamples store;
    Fill(store, x, 8000);
    auto engine = std::make_unique<CMainVQProcessor>();
    double average = 0.0;
    double active = 0.0;
    double passive = 0.0;
    engine->CalculatePowers(&store, average, active, passive);
    EXPECT_GT(active, passive + 20.0);
    EXPECT_GT(average, passive);
    EXPECT_LT(average, active);
}

TEST(ProcessVAD, SpeechWordsAreMarkedBetweenTheirOnsetAndEnd) {
    for (int rate : {8000, 16000, 11025}) {
        SCOPED_TRACE(rate);
        // Lead-in 0.6 s, 4 words of 0.75 s with 1.2 s pauses, 1 s after the last word.
        TWave x = SyntheticSpeech(rate, 8000.0);
        AddNoise(x, 20.0, 5);
        CSmartSamples store;
        Fill(store, x, rate);
        auto engine = std::make_unique<CMainVQProcessor>();
        const int f = rate / 100;
        TVMarks marks(static_cast<std::size_t>(store.GetNSamples() / f + 50), 0);
        int end = 0;
        const int start = engine->ProcessVAD(&store, marks, end);

        const double wordSeconds = 0.18 + 0.21 + 0.24 + 3 * 0.04;
        const double lastEnd = 0.6 + 4 * wordSeconds + 3 * 1.2;
        if (rate == 11025) {
            // 110 samples make 79 at 8000 Hz and the 80th is silence: a small click in every
            // frame, which the detector may take for voice in a very quiet lead-in.
            EXPECT_LE(start / static_cast<double>(rate), 0.66);
        } else {
            EXPECT_NEAR(start / static_cast<double>(rate), 0.6, 0.06);
        }
        EXPECT_NEAR(end / static_cast<double>(rate), lastEnd, 0.25);
        // Inside each word the marks are active; in the middle of each pause they are not.
        for (int word = 0; word < 4; ++word) {
            const double wordStart = 0.6 + word * (wordSeconds + 1.2);
            const auto mid = static_cast<std::size_t>((wordStart + 0.3) * 100);
            EXPECT_EQ(marks[mid], 1) << "word " << word;
            if (word < 3) {
                const auto pause = static_cast<std::size_t>((wordStart + wordSeconds + 0.6) * 100);
                EXPECT_EQ(marks[pause], 0) << "pause " << word;
            }
        }
        for (std::int16_t m : marks) {
            ASSERT_TRUE(m == 0 || m == 1);
        }
    }
}

TEST(ProcessVAD, AStoreWithoutUsableLengthEndsAtItsCount) {
    CSmartSamples store;
    std::vector<float> samples(8000, 0.1f);
    store.SetFromFloat(samples.data(), 8000);  // 8000 samples, two FFT halves are 8192
    auto engine = std::make_unique<CMainVQProcessor>();
    TVMarks marks(200, 7);
    int end = 0;
    EXPECT_EQ(engine->ProcessVAD(&store, marks, end), 0);
    EXPECT_EQ(end, 8000);
    EXPECT_EQ(marks[0], 7);  // nothing written
}

TEST(SmoothMarks, BlocksTakeTheMajorityOfTheirMarks) {
    // The last block may be shorter; it is still judged against w / 2.
    TVMarks marks = {1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1};
    vq_internal::SmoothMarks(marks, 5);
    EXPECT_EQ(marks, (TVMarks{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}));
    TVMarks tail = {1, 1, 1, 1, 1, 1};
    vq_internal::SmoothMarks(tail, 5);
    EXPECT_EQ(tail, (TVMarks{1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(vq_internal::FindActivityStart(marks, 5), 5);

    // With w = 1 every mark keeps its value.
    TVMarks single = {0, 1, 0, 1, 1, 0};
    vq_internal::SmoothMarks(single, 1);
    EXPECT_EQ(single, (TVMarks{0, 1, 0, 1, 1, 0}));
}

TEST(FindActivity, WithSingleMarkBlocksThreeActiveMarksInARowAreNeeded) {
    // An isolated active mark starts nothing; three in a row do.
    EXPECT_EQ(vq_internal::FindActivityStart({0, 1, 0, 0, 0, 0, 0, 0}, 1), -1);
    EXPECT_EQ(vq_internal::FindActivityStart({0, 1, 0, 1, 1, 1, 0, 0}, 1), 3);
    EXPECT_EQ(vq_internal::FindActivityEnd({0, 1, 1, 1, 0, 0, 1, 0}, 1), 3);
    // Blocks of two or more: one active mark at a block start is enough.
    EXPECT_EQ(vq_internal::FindActivityStart({0, 0, 0, 1, 1, 1, 0, 0}, 3), 3);
    EXPECT_EQ(vq_internal::FindActivityEnd({0, 0, 0, 1, 1, 1, 0, 0}, 2), 5);
    // Too few marks to search.
    EXPECT_EQ(vq_internal::FindActivityStart({1, 1, 1}, 1), -1);
    EXPECT_EQ(vq_internal::FindActivityEnd({1, 1}, 1), -1);
}

TEST(CalculateNLinkPoints, LongRunsBetweenChangesSetTheNumberOfParts) {
    // A store of 60 s at 8000 Hz in memory (FFT half 4096, so 8192 samples are not usable).
    CSmartSamples store;
    std::vector<float> samples(60 * 8000 + 8192, 0.0f);
    store.SetFromFloat(samples.data(), static_cast<int>(samples.size()));
    const int count = store.GetNSamples();
    auto marksWithRuns = [](std::initializer_list<int> runs) {
        TVMarks marks;
        std::int16_t value = 1;
        for (int run : runs) {
            marks.insert(marks.end(), static_cast<std::size_t>(run), value);
            value = value != 0 ? 0 : 1;
        }
        // The last run goes on to the end of the marks.
        marks.resize(6200, marks.back());
        return marks;
    };
    struct TCase {
        const char* name;
        int option;
        TVMarks marks;
        int parts;
    };
    const TCase cases[] = {
        {"given number kept", 4, marksWithRuns({100, 100}), 4},
        {"no long run", -1, marksWithRuns({300, 300, 300, 300}), 1},
        // Runs of 600 marks (6 s): each change after one of them counts.
        {"three long runs", -1, marksWithRuns({600, 600, 600, 4000}), 3},
        {"one long run only", -1, marksWithRuns({600, 100, 4000}), 1},
        // Smart: R = (U - start) * 0.1 / 80 = 600 marks, so 6 s runs no longer count.
        {"smart needs longer runs", -2, marksWithRuns({600, 600, 600, 4000}), 1},
        {"smart with 7 s runs", -2, marksWithRuns({700, 700, 700, 700, 3000}), 4},
        {"many changes give ten", -1,
         marksWithRuns({510, 510, 510, 510, 510, 510, 510, 510, 510, 510, 510, 400}), 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto engine = std::make_unique<CMainVQProcessor>();
        engine->SetNParts(c.option);
        engine->CalculateNLinkPoints(&store, count, 0, c.marks);
        EXPECT_EQ(engine->GetParts(), c.parts);
    }
}

TEST(ProcessVads, AgreementOfTheTwoFilesActivity) {
    auto engine = std::make_unique<CMainVQProcessor>();
    TVMarks a(400, 0);
    for (std::size_t k = 50; k < 300; ++k) {
        a[k] = 1;
    }
    // Identical marks agree fully.
    EXPECT_DOUBLE_EQ(engine->ProcessVads(a, 32000, 0, a, 32000, 0, 8000, 8000), 1.0);
    // A silent source correlates with nothing (a = 0.5); half of its marks equal the test's.
    TVMarks silent(400, 0);
    TVMarks half(400, 0);
    for (std::size_t k = 0; k < 200; ++k) {
        half[k] = 1;
    }
    EXPECT_DOUBLE_EQ(engine->ProcessVads(silent, 32000, 0, half, 32000, 0, 8000, 8000), 0.75);
    // The same activity at 16000 Hz in the test file: the marks are per 10 ms either way.
    EXPECT_DOUBLE_EQ(engine->ProcessVads(a, 32000, 0, a, 64000, 0, 8000, 16000), 1.0);
    // A test span half as long is read at half the pace.
    TVMarks halfPace(400, 0);
    for (std::size_t k = 25; k < 150; ++k) {
        halfPace[k] = 1;
    }
    EXPECT_NEAR(engine->ProcessVads(a, 32000, 0, halfPace, 16000, 0, 8000, 8000), 1.0, 0.01);
}

}  // namespace
