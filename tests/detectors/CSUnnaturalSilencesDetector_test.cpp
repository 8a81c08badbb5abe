// The unnatural silences detector on gated tones over a DC offset, steady tones, silence and
// speech, through the flat interface and through its analysis of one block.
#include "detectors/CSUnnaturalSilencesDetector.h"

#include "detectors/QDetLib.h"
#include "tests/support/DetectorSignals.h"
#include "tests/support/DetectorTestSupport.h"
#include "tests/support/ToneSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using tone_signals::Signal;

constexpr double kTol = 1e-9;  // a running mean of 10 over tens of thousands of samples
constexpr std::size_t kReadySamples = 20800 + 3 * 5200;  // four analyses, 4.55 s

// 250 Hz (32 samples a period) gated 400 ms on and 400 ms off, over an offset: every stretch
// that the analysis averages holds whole periods, so its mean is the offset.
Signal Gated(std::size_t n, double offset) {
    return tone_signals::GatedTone(n, 3000.0, 250.0, 3200, 3200, offset);
}

std::vector<double> AsDoubles(const Signal& s) {
    return std::vector<double>(s.begin(), s.end());
}

class UnNSilDetector
    : public detector_test::DetectorTest<ctUnNSil, TSUnNSilResult, &TUDetectorResult::unNSil> {
protected:
    UnNSilDetector() : DetectorTest("UnNSil", 5200) {}
};

TEST_F(UnNSilDetector, GatedToneOverAnOffsetGivesTheOffsetsLevel) {
    CSContext* h = Make();
    Feed(h, Gated(2 * kReadySamples, 10.0));
    EXPECT_NEAR(Ready(h, 1).value, 10.0 * std::log10(11.0), kTol);
    EXPECT_NEAR(Ready(h, 0).value, 10.0 * std::log10(11.0), kTol);
}

TEST_F(UnNSilDetector, ReadyAfterFourAnalyses) {
    CSContext* h = Make();
    Feed(h, Signal(kReadySamples - 1, 0));
    EXPECT_EQ(QDET_GetResult(h, 0).ready, 0);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrTooFewData);
    Feed(h, Signal(1, 0));
    EXPECT_EQ(Ready(h, 0).value, 0.0);  // silence never rises above 300: no mark
}

TEST_F(UnNSilDetector, SteadyToneOrToneWithoutOffsetGivesZero) {
    const Signal steady = tone_signals::GatedTone(kReadySamples, 3000.0, 250.0, 1, 0, 10.0);
    CSContext* a = Make();
    Feed(a, steady);
    EXPECT_EQ(Ready(a, 0).value, 0.0);  // one mark, no burst
    CSContext* b = Make();
    Feed(b, Gated(kReadySamples, 0.0));
    EXPECT_NEAR(Ready(b, 0).value, 0.0, kTol);  // bursts, but a mean of 0
}

TEST_F(UnNSilDetector, SpeechNearZeroUnlessGatedOverAnOffset) {
    const Signal speech = tone_signals::AllSpeech(TEST_DATA_DIR);
    if (speech.empty()) {
        GTEST_SKIP() << "no spoken phrases (espeak-ng or sox missing)";
    }
    // The synthetic speech carries a DC offset and slow drift of its own; a telephone channel
    // removes them (here a first-order high-pass at about 100 Hz). Then the speech is cut by
    // 400 ms gaps of silence, the whole with or without an offset of +10.
    std::vector<double> clean(speech.size());
    double previousIn = 0.0;
    double previousOut = 0.0;
    for (std::size_t i = 0; i < speech.size(); ++i) {
        previousOut = 0.92 * previousOut + speech[i] - previousIn;
        previousIn = speech[i];
        clean[i] = previousOut;
    }
    const auto gate = [&clean](double offset) {
        Signal out(clean.size());
        for (std::size_t i = 0; i < clean.size(); ++i) {
            const double v = (i / 3200) % 2 == 0 ? clean[i] : 0.0;
            out[i] = static_cast<short>(std::lrint(v + offset));
        }
        return out;
    };
    CSContext* plain = Make();
    Feed(plain, gate(0.0));
    EXPECT_LT(Ready(plain, 0).value, 5.0);  // a mean of speech of about 1.5 at most
    CSContext* offset = Make();
    Feed(offset, gate(10.0));
    EXPECT_NEAR(Ready(offset, 0).value, 10.0 * std::log10(11.0), 1.0);
}

TEST_F(UnNSilDetector, ChannelZeroIsTheMeanOfTheChannels) {
    CSContext* h = Make(2);
    Feed(h, detector_signals::Interleave({Gated(kReadySamples, 10.0), Signal(kReadySamples, 0)}),
         10400);
    EXPECT_NEAR(Ready(h, 1).value, 10.0 * std::log10(11.0), kTol);
    EXPECT_EQ(Ready(h, 2).value, 0.0);
    EXPECT_NEAR(Ready(h, 0).value, 5.0 * std::log10(11.0), kTol);
}

TEST(UnNSilAnalysis, OneBlock) {
    CSUnnaturalSilencesDetector d;
    const std::vector<double> gated = AsDoubles(Gated(20800, 10.0));
    double value = 7.0;
    EXPECT_TRUE(d.DetectUnnaturalSilences(gated.data(), 20800, value));
    EXPECT_NEAR(value, 10.0 * std::log10(11.0), kTol);

    // Too short for one window step: 0.
    value = 7.0;
    EXPECT_FALSE(d.DetectUnnaturalSilences(gated.data(), 2240, value));
    EXPECT_EQ(value, 0.0);

    // Bursts of 320 samples every 5120 give two marks per 16 windows: a stretch long enough for
    // 50 marks is not analysed and leaves the value as it was.
    const std::size_t n = 16 * 320 * 26 + 2560;
    std::vector<double> bursts(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        bursts[i] = i % 5120 < 320 ? 3000.0 * ((i % 2 == 0) ? 1.0 : -1.0) : 0.0;
    }
    value = 7.0;
    EXPECT_FALSE(d.DetectUnnaturalSilences(bursts.data(), static_cast<long>(n), value));
    EXPECT_EQ(value, 7.0);
    // The first 24 of those periods give 48 marks and are analysed.
    EXPECT_TRUE(d.DetectUnnaturalSilences(bursts.data(), 16 * 320 * 24 + 2560, value));
    EXPECT_NE(value, 7.0);
}

}  // namespace
