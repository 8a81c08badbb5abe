// The signal class detector: one pitch analysis per second over a five-second window, on
// silence, steady tones and synthetic voiced syllables whose classes follow from the voice
// models worked by hand.
#include "detectors/CSSmartDetector.h"

#include "detectors/QDetLib.h"
#include "tests/support/DetectorSignals.h"
#include "tests/support/DetectorTestSupport.h"
#include "tests/support/ImpairmentSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using detector_test::Signal;

constexpr std::size_t kSecond = 8000;

Signal Tone(double hz, std::size_t n) {
    return detector_signals::AddTone(Signal(n, 0), 10000.0, hz, 8000.0,
                                     [](std::size_t) { return true; });
}

// The confidence of the model that wins for a steady pitch m (mean change 0).
double SteadyConfidence(double m, int& pitchClass) {
    const double a = std::exp(-0.5 * (0.025115468365811824 * 3.28 * 3.28 +
                                      0.0003193335789221444 * (232.47 - m) * (232.47 - m)));
    const double b = std::exp(-0.5 * (0.21236382169933532 * 1.88 * 1.88 +
                                      3.6798028391077237e-6 * (449.71 - m) * (449.71 - m)));
    const double c = std::exp(-0.5 * (0.15378700499807768 * 1.75 * 1.75 +
                                      0.0003360550995941295 * (145.7 - m) * (145.7 - m)));
    double winner = 0.0;
    if (c > a) {
        pitchClass = b > c ? 4 : 0;
        winner = b > c ? b : c;
    } else {
        pitchClass = b > a ? 4 : 1;
        winner = b > a ? b : a;
    }
    return winner * 100.0 / (a + b + c);
}

class SmartDetector
    : public detector_test::DetectorTest<ctSmart, TSSmartResult, &TUDetectorResult::smart> {
protected:
    SmartDetector() : DetectorTest("Smart", 1000) {}
};

TEST_F(SmartDetector, SilenceIsReadyAfterFiveSecondsAsClassTwo) {
    CSContext* h = Make();
    Feed(h, Signal(4 * kSecond, 0));
    EXPECT_EQ(QDET_GetResult(h, 1).ready, 0);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrTooFewData);
    EXPECT_EQ(QDET_GetResult(h, 1).result.smart.confidence, 0.0);  // not ready: a zero record
    Feed(h, Signal(kSecond - 1, 0));
    EXPECT_EQ(QDET_GetResult(h, 1).ready, 0);
    Feed(h, Signal(1, 0));
    const TSSmartResult r = Ready(h, 1);
    EXPECT_EQ(r.pitchClass, 2);
    EXPECT_EQ(r.confidence, 95.0);
    EXPECT_EQ(r.confidence2, 95.0);
    EXPECT_EQ(r.meanPitch, 0.0);
    EXPECT_EQ(r.samples, static_cast<std::int64_t>(5 * kSecond));
    EXPECT_EQ(Ready(h, 0).pitchClass, 2);
}

// A 200 Hz tone: lag 40 in every frame of the full window, class 1 (the first model).
TEST_F(SmartDetector, SteadyToneFollowsTheModels) {
    CSContext* h = Make();
    Feed(h, Tone(200.0, 6 * kSecond));
    const TSSmartResult r = Ready(h, 1);
    int expectedClass = -1;
    const double confidence = SteadyConfidence(200.0, expectedClass);
    EXPECT_EQ(expectedClass, 1);
    EXPECT_EQ(r.pitchClass, 1);
    EXPECT_NEAR(r.confidence, confidence, 1e-9);
    EXPECT_DOUBLE_EQ(r.meanPitch, 200.0);
    EXPECT_DOUBLE_EQ(r.meanPitchChange, 0.0);
    EXPECT_DOUBLE_EQ(r.pitchEnergy, 1.0 + 498.0 * 40000.0);
}

// Syllables of a steady 120 Hz voice: the third model, class 0; never "no usable voicing".
TEST_F(SmartDetector, VoicedSyllablesAreAVoice) {
    CSContext* h = Make();
    Feed(h, impairment_signals::VoicedSpeech(7 * kSecond, 12000, 2));
    const TSSmartResult r = Ready(h, 1);
    int expectedClass = -1;
    SteadyConfidence(120.0, expectedClass);
    EXPECT_EQ(expectedClass, 0);
    EXPECT_EQ(r.pitchClass, 0);
    EXPECT_NEAR(r.meanPitch, 8000.0 / 67.0, 1.0);  // lag 67 (119.4 Hz)
    EXPECT_GT(r.confidence, 50.0);
}

TEST_F(SmartDetector, ChannelZeroTakesTheMoreConfidentChannel) {
    CSContext* h = Make(2);
    const Signal tone = Tone(200.0, 5 * kSecond);
    const Signal silence(5 * kSecond, 0);
    Feed(h, detector_signals::Interleave({tone, silence}));
    EXPECT_EQ(Ready(h, 1).pitchClass, 1);
    EXPECT_EQ(Ready(h, 2).pitchClass, 2);
    const TSSmartResult z = Ready(h, 0);
    EXPECT_EQ(z.pitchClass, 2);  // 95 % against about 40 %
    EXPECT_EQ(z.confidence, 95.0);

    // Equal confidence: the lower channel.
    CSContext* same = Make(2);
    Feed(same, detector_signals::Interleave({tone, tone}));
    EXPECT_EQ(Ready(same, 0).pitchClass, 1);
}

TEST_F(SmartDetector, OnlySamplesTypeIsKnown) {
    CSContext* h = Make();
    EXPECT_EQ(QDET_SetAnyT(h, 0, "FuzzyLevelThreshLo", "1"), qdetErrUnknownParameter);
    EXPECT_EQ(QDET_GetAny(h, 0, "Window"), nullptr);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrUnknownParameter);
    EXPECT_EQ(QDET_SetAnyT(h, 1, "SamplesType", "G729"), 0);
    EXPECT_EQ(QDET_GetCodecType(h, 1), ecG729);
    EXPECT_EQ(QDET_GetFrameSize(h), 8000);
}

}  // namespace
