// The amplitude clipping detector on clipped sines whose clipped samples can be counted by hand,
// fed through the flat interface in the order the analyser uses.
#include "detectors/CSClippingDetector.h"

#include "detectors/QDetLib.h"
#include "tests/detectors/ParamCases.h"
#include "tests/support/DetectorSignals.h"
#include "tests/support/DetectorTestSupport.h"
#include "tests/support/ImpairmentSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using impairment_signals::ClippedSine;
using impairment_signals::Signal;

constexpr long kFrame = CSClippingDetector::kFrameLength;
// Fractions are counts over 80 or 79: exact in double up to one rounding per operation.
constexpr double kTol = 1e-12;

class ClippingDetector : public detector_test::DetectorTest<ctAmpClipping, TSClippingResult,
                                                            &TUDetectorResult::clipping> {
protected:
    ClippingDetector() : DetectorTest("AmpClipping", 37) {}
};

// A 100 Hz sine has one period per 80-sample frame, sample k at k * 4.5 degrees, so the clipped
// samples of each frame are two runs of whole steps around 90 and 270 degrees.
struct TSClipCase {
    const char* name;
    double amplitude;
    ESCodecsTypes codec;
    int clipped;  // of 80 samples per frame
    int pairs;    // neighbouring pairs both clipped
};

const TSClipCase kClipCases[] = {
    // 65534 sin limited to 32767: |sin| >= 1/2 from 31.5 to 148.5 degrees (k = 7..33), twice.
    {"HalfScaleOverdrive", 65534.0, ecUnKnownCodec, 54, 52},
    // 40000 sin: at least 32760 from 58.5 degrees (k = 13..27) ...
    {"Overdrive16Bit", 40000.0, ec16BitNotCoded, 30, 28},
    // ... at least 32256 from 54 degrees (k = 12..28).
    {"OverdriveALaw", 40000.0, ecG711ALaw, 34, 32},
    // 8BitNotCoded clips at 32256 above and -32760 below: 17 + 15.
    {"Overdrive8Bit", 40000.0, ec8BitNotCoded, 32, 30},
    // 32500 sin reaches 32400 at 85.5, 90 and 94.5 degrees: only the A-law and mu-law limits.
    {"NearFullScaleDefault", 32500.0, ecNotCoded, 0, 0},
    {"NearFullScaleALaw", 32500.0, ecG711ALaw, 6, 4},
    {"NearFullScaleULaw", 32500.0, ecG711ULaw, 6, 4},
    {"NearFullScaleG729", 32500.0, ecG729, 0, 0},
    {"NearFullScale8Bit", 32500.0, ec8BitNotCoded, 3, 2},
    // 32200 sin: only its peaks (32200) reach the mu-law limit 32124.
    {"PeaksULaw", 32200.0, ecG711ULaw, 2, 0},
    {"PeaksALaw", 32200.0, ecG711ALaw, 0, 0},
};

TEST_F(ClippingDetector, ClippedSinesAtKnownLevels) {
    constexpr int kFrames = 12;
    for (const TSClipCase& c : kClipCases) {
        SCOPED_TRACE(c.name);
        CSContext* h = Make();
        ASSERT_EQ(QDET_SetCodecType(h, 0, c.codec), 0);
        EXPECT_EQ(QDET_GetCodecType(h, 1), c.codec);
        Feed(h, ClippedSine(c.amplitude, 32767, 100, kFrames * kFrame));
        const TSClippingResult r = Ready(h, 1);
        const double x = c.clipped / 80.0;
        const double p = c.pairs / 80.0;
        EXPECT_NEAR(r.clipping, x, kTol);
        EXPECT_NEAR(r.clippedPairs, p, kTol);
        EXPECT_NEAR(r.meanClipped, x, kTol);
        EXPECT_NEAR(r.meanClippedPairs, p, kTol);
        // Smoothed from 0 with weight 0.1: x (1 - 0.9^k) after k frames.
        EXPECT_NEAR(r.smoothedClipped, x * (1.0 - std::pow(0.9, kFrames)), kTol);
        EXPECT_NEAR(r.smoothedClippedPairs, p * (1.0 - std::pow(0.9, kFrames)), kTol);
        const short peak = static_cast<short>(std::min(c.amplitude, 32767.0));
        EXPECT_EQ(r.maxSample, peak);
        EXPECT_EQ(r.minSample, -peak);
        EXPECT_EQ(r.samples, kFrames * kFrame);
        // Channel 0 of one channel is that channel.
        EXPECT_EQ(Ready(h, 0).clipping, r.clipping);
    }
}

TEST_F(ClippingDetector, FlatRunsAtTheExtremesAsDynamicClipping) {
    // The overdriven sine sits at +-32767 for 27 samples twice a frame: 2 x 26 flat pairs of 79.
    const Signal s = ClippedSine(65534, 32767, 100, 12 * kFrame);
    CSContext* plain = Make();
    CSContext* dynamic = Make(1, 8000, {{"IsUseDynamicClipping", "true"}});
    Feed(plain, s);
    Feed(dynamic, s);
    EXPECT_NEAR(Ready(plain, 1).flatRuns, 52.0 / 79.0, kTol);
    EXPECT_NEAR(Ready(plain, 1).clipping, 54.0 / 80.0, kTol);
    EXPECT_NEAR(Ready(dynamic, 1).clipping, 52.0 / 79.0, kTol);
    EXPECT_NEAR(Ready(dynamic, 1).meanClipped, 54.0 / 80.0, kTol);

    // Nothing but zeros seen: each pair sits at both extremes and counts twice.
    CSContext* zeros = Make(1, 8000, {{"IsUseDynamicClipping", "1"}});
    Feed(zeros, Signal(10 * kFrame, 0));
    EXPECT_NEAR(Ready(zeros, 1).clipping, 2.0, kTol);
    EXPECT_EQ(Ready(zeros, 1).maxSample, 0);
}

TEST_F(ClippingDetector, FullScaleFramesAndThePreviousSample) {
    CSContext* h = Make();
    Feed(h, Signal(kFrame, 32760));
    TSClippingResult r = QDET_GetResult(h, 1).result.clipping;  // not ready yet: record is zero
    EXPECT_EQ(r.clipping, 0.0);
    Feed(h, Signal(9 * kFrame, 32760));
    r = Ready(h, 1);
    EXPECT_EQ(r.clipping, 1.0);
    EXPECT_EQ(r.clippedPairs, 1.0);  // the previous frame ended clipped
    EXPECT_NEAR(r.meanClippedPairs, (79.0 / 80.0 + 9.0) / 10.0, kTol);

    // At the A-law limit 32256 is clipped and 32255 is not, at either sign.
    CSContext* a = Make();
    ASSERT_EQ(QDET_SetCodecType(a, 1, ecG711ALaw), 0);
    Signal s;
    for (short v : {32256, 32255, -32256, -32255}) {
        s.insert(s.end(), 5 * kFrame / 2, v);  // two and a half frames each
    }
    Feed(a, s);
    r = Ready(a, 1);
    EXPECT_NEAR(r.meanClipped, (2 * 2.5 * kFrame) / (10.0 * kFrame), kTol);
}

TEST_F(ClippingDetector, SmoothingWeightFromText) {
    struct TSCase {
        const char* text;
        double a;
    };

    // One clipped frame (fraction 1) among clean ones: after the clipped frame the smoothed value
    // is a, and each clean frame multiplies it by 1 - a. A negative weight is taken.
    for (const TSCase& c : {TSCase{"0.5", 0.5}, TSCase{"0.25", 0.25}, TSCase{"-0.1", -0.1}}) {
        SCOPED_TRACE(c.text);
        CSContext* h = Make(1, 8000, {{"FlyAddingCoefficient", c.text}});
        Signal s(kFrame, 32767);
        s.resize(11 * kFrame, 0);
        Feed(h, s);
        const TSClippingResult r = Ready(h, 1);
        EXPECT_NEAR(r.smoothedClipped, c.a * std::pow(1.0 - c.a, 10), kTol);
        EXPECT_NEAR(r.meanClipped, 1.0 / 11.0, kTol);
        EXPECT_EQ(r.clipping, 0.0);
    }
}

TEST_F(ClippingDetector, ReadyAfterTheTenthFrame) {
    CSContext* h = Make();
    const Signal frame(kFrame, 1000);
    for (int frames = 0; frames < 10; ++frames) {
        EXPECT_EQ(QDET_GetResult(h, 1).ready, 0);
        EXPECT_EQ(QDET_GetLastErrorCode(),
                  frames < 2 ? qdetErrTooFewData : qdetErrTooFewDataClipping)
            << frames;
        Feed(h, frame);
    }
    EXPECT_EQ(QDET_GetResult(h, 1).ready, 1);
    EXPECT_EQ(QDET_GetResult(h, 2).ready, 0);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrChannelOutOfRange);
}

TEST_F(ClippingDetector, ChannelZeroAveragesTheChannels) {
    // Channel 1 overdriven (54 of 80 clipped), channel 2 clean at a small level.
    const Signal loud = ClippedSine(65534, 32767, 100, 12 * kFrame);
    const Signal quiet = ClippedSine(-1000, 32767, 100, 12 * kFrame);
    CSContext* h = Make(2);
    Feed(h, detector_signals::Interleave({loud, quiet}), 2 * 41);
    const TSClippingResult r0 = Ready(h, 0);
    EXPECT_NEAR(r0.clipping, (54.0 / 80.0 + 0.0) / 2.0, kTol);
    EXPECT_NEAR(r0.clippedPairs, 52.0 / 80.0 / 2.0, kTol);
    EXPECT_NEAR(r0.flatRuns, (52.0 / 79.0 + Ready(h, 2).flatRuns) / 2.0, kTol);
    EXPECT_EQ(r0.maxSample, 32767);
    EXPECT_EQ(r0.minSample, -32767);
    EXPECT_EQ(Ready(h, 2).maxSample, 1000);
    EXPECT_EQ(r0.samples, 12 * kFrame);

    // Channel 0 is ready by the mean frame count of its channels.
    CSContext* g = Make(2);
    Feed(g, Signal(2 * 10 * kFrame, 0), 2 * 41);
    EXPECT_EQ(QDET_GetResult(g, 0).ready, 1);
}

TEST_F(ClippingDetector, HigherRatesKeepTheClippedPeaks) {
    // Without an anti-alias filter the downsampler picks the largest magnitude: at 16000 Hz each
    // sample given twice comes back exactly.
    const Signal s = ClippedSine(40000, 32767, 100, 12 * kFrame);
    CSContext* slow = Make();
    CSContext* fast = Make(1, 16000);
    EXPECT_EQ(QDET_GetFrameSize(fast), 2 * kFrame);
    Feed(slow, s);
    Feed(fast, detector_signals::RepeatEach(s, 2));
    EXPECT_EQ(Ready(fast, 1).clipping, Ready(slow, 1).clipping);
    EXPECT_EQ(Ready(fast, 1).clippedPairs, Ready(slow, 1).clippedPairs);
    EXPECT_EQ(Ready(fast, 1).samples, 2 * 12 * kFrame);

    // At 48000 Hz the same sine, sampled six times as densely, keeps its clipped share: the
    // largest of six neighbours is clipped wherever the sine is, and at most one more sample per
    // run edge.
    CSContext* dense = Make(1, 48000);
    Feed(dense, ClippedSine(40000, 32767, 100, 6 * 12 * kFrame, 48000.0), 1001);
    EXPECT_NEAR(Ready(dense, 1).meanClipped, 30.0 / 80.0, 4.0 / 80.0);
}

TEST_F(ClippingDetector, TheSamplesTypeParameterStoresTheCodecOnly) {
    // The codec call derives the limits; the parameter of the same name does not.
    const Signal s(10 * kFrame, 32300);
    CSContext* byParameter = Make(1, 8000, {{"SamplesType", "g711_alaw"}});
    EXPECT_EQ(QDET_GetCodecType(byParameter, 0), ecG711ALaw);
    CSContext* byCall = Make();
    ASSERT_EQ(QDET_SetCodecType(byCall, 0, ecG711ALaw), 0);
    Feed(byParameter, s);
    Feed(byCall, s);
    EXPECT_EQ(Ready(byParameter, 1).clipping, 0.0);
    EXPECT_EQ(Ready(byCall, 1).clipping, 1.0);
    EXPECT_EQ(QDET_SetCodecType(byCall, 0, ecPoorCodec), qdetErrPoorCodecType);

    CSClippingDetector d;
    ASSERT_TRUE(d.Init());
    EXPECT_TRUE(d.IsClipped(1, -32760));
    EXPECT_FALSE(d.IsClipped(1, 32759));
    EXPECT_FALSE(d.IsClipped(5, 32767));
}

TEST(ClippingDetectorParams, EveryNameInBothForms) {
    using namespace param_cases;
    QDET_InitLib();
    const TSRefusal aboveHalf{"0.51", qdetErrIncorrectParameterValue};
    const TSRefusal exponent{"1e-3", qdetErrNullParameterValue};
    const TSRefusal word{"x", qdetErrNullParameterValue};
    const TSRefusal notBool{"yes", qdetErrNullParameterValue};
    // clang-format off
    // name, stored type, readable, default, text, its value, raw type, raw value, refused texts,
    // refused raw values
    const std::vector<TSParamCase> cases = {
        {"FlyAddingCoefficient", kReal64, true, 0.1, "0.5", 0.5, kReal64, -0.25,
         {aboveHalf, exponent, word}, {0.5000001, 2.0, std::nan("")}},
        {"IsUseDynamicClipping", kBool, true, 0, "TRUE", 1, kBool, 0, {notBool}, {}},
    };
    // clang-format on
    CheckParams(ctAmpClipping, cases);
    CSContext* h = QDET_CreateProcessor(ctAmpClipping);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "MinStuckTime", "80"), qdetErrUnknownParameter);
    EXPECT_EQ(QDET_GetAny(h, 0, "Frame"), nullptr);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrUnknownParameter);
    QDET_ReleaseProcessor(h);
    QDET_ReleaseLib();
}

}  // namespace
