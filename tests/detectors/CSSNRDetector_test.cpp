// The SNR detector on signals whose frame levels are known, fed through the flat interface in the
// order the analyser uses (create, 8000 Hz, channel count, text parameters, input rate, sound).
#include "detectors/CSSNRDetector.h"

#include "detectors/QDetLib.h"
#include "tests/support/DetectorSignals.h"
#include "tests/support/DetectorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using detector_signals::Signal;

constexpr long kFrame = CSSNRDetector::kFrameLength;
// Constant levels at 8000 Hz are exact up to the rounding of log10.
constexpr double kTolExact = 1e-9;
// Tone frames over sign noise: the tone-noise cross term moves their power by 0.4 % (30 dB)
// to 2.3 % (15 dB) per frame (one sigma); the loudest of 20 such frames stays within 0.3 dB.
constexpr double kTolToneNoise = 0.3;
// Seconds are summed per call: one rounding per call.
constexpr double kTolSeconds = 1e-12;
// At a higher rate peak picking is exact; with the anti-alias filter the pure frames of each
// block carry the same filter gain (it cancels in the difference) up to 16-bit truncation.
constexpr double kTolHigherRate = 0.05;
// Repeated samples through the anti-alias filter: the hold and the half-way interpolation
// lower the white noise by about 1.6 dB but the 1000 Hz tone by only 0.3 dB, and the noise
// frames no longer have one exact power.
constexpr double kTolRepeatedFiltered = 2.5;

// MOS at a table point: 5 minus the degradation there.
constexpr double kMOSAt20dB = 5.0 - 2.066201692;
constexpr double kMOSAt40dB = 5.0 - 0.1851326;

double Db(double amplitude) {
    return 20.0 * std::log10(amplitude);
}

bool FilterInBuild() {
    CSReSampler r;
    return r.Init(16000, 8000, true) && r.HasFilter();
}

class SNRDetector : public detector_test::DetectorTest<ctSNR, TSSNRResult, &TUDetectorResult::snr> {
protected:
    SNRDetector() : DetectorTest("SNR", 37) {}

    // Feeds the interleaved sound in blocks of an odd number of frames.
    static void Feed(CSContext* h, const Signal& sound, long channels, long framesPerCall = 37) {
        detector_test::FeedInBlocks(h, sound, framesPerCall * channels);
    }
};

TEST_F(SNRDetector, TenFramesOfOneLevel) {
    CSContext* h = Make(1, 8000);
    Feed(h, Signal(10 * kFrame, 1000), 1);
    const TSSNRResult r = Ready(h, 1);
    EXPECT_EQ(r.rangeSNR, 40.0);  // no spread: no estimate
    EXPECT_NEAR(r.MOS, kMOSAt40dB, kTolExact);
    EXPECT_EQ(r.windowSNR, 40.0);
    EXPECT_EQ(r.windowSNRValid, 0);
    EXPECT_EQ(r.windowStatPassed, 0);  // the levels never change
    EXPECT_NEAR(r.meanLevel, 60.0, kTolExact);
    EXPECT_EQ(r.crestFactor, 0.0);
    EXPECT_EQ(r.samples, 10 * kFrame);
}

TEST_F(SNRDetector, ReadinessFollowsTheActiveFrameCount) {
    CSContext* h = Make(1, 8000);
    const Signal frame(kFrame, 500);
    const Signal silence(kFrame, 0);
    Feed(h, silence, 1);  // inactive frames count for nothing
    for (int frames = 0; frames < 10; ++frames) {
        const TSProcessorResult r = QDET_GetResult(h, 0);
        EXPECT_EQ(r.ready, 0);
        EXPECT_EQ(QDET_GetLastErrorCode(), frames < 2 ? qdetErrTooFewData : qdetErrTooFewDataSNR)
            << frames;
        Feed(h, frame, 1);
    }
    EXPECT_EQ(QDET_GetResult(h, 0).ready, 1);
}

TEST(SNRDetectorFrames, SilenceAndTheFrameBoundary) {
    CSSNRDetector d;
    ASSERT_TRUE(d.Init());
    const Signal zeros(20 * kFrame, 0);
    ASSERT_EQ(d.PutSound(zeros.data(), static_cast<long>(zeros.size())), 20 * kFrame);
    EXPECT_FALSE(d.IsResulted(1));
    EXPECT_EQ(d.GetLastError(), qdetErrTooFewData);
    EXPECT_EQ(d.GetResult(1).rangeSNR, 0.0);
    EXPECT_NEAR(d.GetResult(1).MOS, 5.0 - 3.910901308, kTolExact);

    CSSNRDetector e;
    ASSERT_TRUE(e.Init());
    const Signal ones(kFrame, 1000);
    ASSERT_EQ(e.PutSound(ones.data(), kFrame - 1), kFrame - 1);
    EXPECT_EQ(e.GetResult(1).meanPower, 0.0);  // no frame yet
    ASSERT_EQ(e.PutSound(ones.data(), 1), 1);
    EXPECT_EQ(e.GetResult(1).meanPower, 1e6);
    EXPECT_EQ(e.GetResult(1).diffPower, (1e6 - 1000) * (1e6 - 1000));
}

TEST_F(SNRDetector, AlternatingLevelsOnTwoInterleavedChannels) {
    // Frames alternate loud and quiet. Channel 1: -10000 and 1000 (80 and 60 dB); channel 2:
    // -3001 and -31. Channel 0 gets the truncated means -6500 and 484.
    CSContext* h = Make(2, 8000, {{"minsignallevel", "40"}, {"MinEnergyDisp", "3.0"}});
    constexpr long kFrames = 20;
    const Signal ch1 = detector_signals::ConstantBlocks({-10000, 1000}, kFrame, kFrames * kFrame);
    const Signal ch2 = detector_signals::ConstantBlocks({-3001, -31}, kFrame, kFrames * kFrame);
    Feed(h, detector_signals::Interleave({ch1, ch2}), 2);

    const TSSNRResult r1 = Ready(h, 1);
    EXPECT_NEAR(r1.rangeSNR, 20.0, kTolExact);
    EXPECT_NEAR(r1.MOS, kMOSAt20dB, kTolExact);
    EXPECT_NEAR(r1.meanLevel, 70.0, kTolExact);
    EXPECT_NEAR(r1.windowSNR, 20.0, kTolExact);
    EXPECT_EQ(r1.windowSNRValid, 1);
    EXPECT_EQ(r1.windowStatPassed, 1);
    double smoothed = 0.0;
    for (long f = 0; f < kFrames; ++f) {
        smoothed = 0.1 * (f % 2 == 0 ? 80.0 : 60.0) + 0.9 * smoothed;
    }
    EXPECT_NEAR(r1.smoothedLevel, smoothed, kTolExact);
    EXPECT_EQ(r1.meanPower, 1e6);  // the last frame is a quiet one
    EXPECT_EQ(r1.diffPower, (1e6 - 1000) * (1e6 - 1000));
    EXPECT_EQ(r1.powerRatio, 1000.0);  // limited
    EXPECT_EQ(r1.crestFactor, 0.0);
    EXPECT_EQ(r1.samples, kFrames * kFrame);
    EXPECT_NEAR(r1.seconds, kFrames * 0.03, kTolSeconds);

    const TSSNRResult r2 = Ready(h, 2);
    const double snr2 = Db(3001) - Db(31);  // 39.7 dB, on the 35..40 dB segment of the MOS table
    EXPECT_NEAR(r2.rangeSNR, snr2, kTolExact);
    EXPECT_NEAR(r2.MOS, 5.0 - (0.203751556 + (snr2 - 35.0) / 5.0 * (0.1851326 - 0.203751556)),
                kTolExact);
    EXPECT_NEAR(r2.meanPower, 31.0 * 31.0, kTolExact);

    const TSSNRResult r0 = Ready(h, 0);
    EXPECT_NEAR(r0.rangeSNR, Db(6500) - Db(484), kTolExact);  // floor would give 6501
    EXPECT_NEAR(r0.meanLevel, (Db(6500) + Db(484)) / 2.0, kTolExact);
}

TEST_F(SNRDetector, FullWindowLeavesOutTheNewestOldestPair) {
    // 25 frames at 60 dB fill the window. A 26th frame at 90 dB lands next to the oldest entry:
    // its jump is the pair left out, so the window change is 0 and the window does not pass.
    // The 27th frame at 60 dB puts the jump inside the window: change 30/23, passed.
    CSContext* h = Make(1, 8000);
    const Signal quiet(kFrame, 1000);
    const Signal loud(kFrame, 31623);  // 90.0000069 dB
    for (int f = 0; f < 25; ++f) {
        Feed(h, quiet, 1);
    }
    EXPECT_EQ(Ready(h, 1).windowStatPassed, 0);
    Feed(h, loud, 1);
    TSSNRResult r = Ready(h, 1);
    EXPECT_EQ(r.windowStatPassed, 0);
    EXPECT_EQ(r.windowSNR, 40.0);
    EXPECT_NEAR(r.rangeSNR, Db(31623) - 60.0, kTolExact);
    Feed(h, quiet, 1);
    r = Ready(h, 1);
    EXPECT_EQ(r.windowStatPassed, 1);
    EXPECT_EQ(r.windowSNRValid, 1);
    EXPECT_NEAR(r.windowSNR, Db(31623) - 60.0, kTolExact);
    const double x = r.rangeSNR;
    EXPECT_NEAR(r.MOS, 5.0 - (0.551055 + (x - 30.0) / 5.0 * (0.203751556 - 0.551055)), kTolExact);
}

TEST_F(SNRDetector, LevelsBelowTheSignalFloorGiveNoEstimate) {
    // 30 and 10 dB frames: a spread of 20 dB, but the highest level is not above 40 dB.
    CSContext* h = Make(1, 8000);
    Feed(h, detector_signals::ConstantBlocks({32, 3}, kFrame, 20 * kFrame), 1);
    EXPECT_EQ(Ready(h, 1).rangeSNR, 40.0);
    // The same frames with the floor lowered by a text parameter.
    CSContext* g = Make(1, 8000, {{"MinSignalLevel", "20"}});
    Feed(g, detector_signals::ConstantBlocks({32, 3}, kFrame, 20 * kFrame), 1);
    EXPECT_NEAR(Ready(g, 1).rangeSNR, Db(32) - Db(3), kTolExact);
}

// Two channels of sign noise (exactly 40 and 49.5 dB) with 1000 Hz tone bursts (two frames on,
// two off) set 30 dB and 15 dB above the noise.
std::vector<Signal> ToneOverNoise(long frames) {
    const auto gate = [](std::size_t i) { return (i / kFrame / 2) % 2 == 0; };
    const std::size_t n = static_cast<std::size_t>(frames * kFrame);
    const double a1 = 100.0 * std::sqrt(2.0 * (std::pow(10.0, 3.0) - 1.0));
    const double a2 = 300.0 * std::sqrt(2.0 * (std::pow(10.0, 1.5) - 1.0));
    return {
        detector_signals::AddTone(detector_signals::SignNoise(100, n, 11), a1, 1000, 8000, gate),
        detector_signals::AddTone(detector_signals::SignNoise(300, n, 29), a2, 1000, 8000, gate)};
}

TEST_F(SNRDetector, ToneOverSeededNoiseAt8000Hz) {
    CSContext* h = Make(2, 8000);
    Feed(h, detector_signals::Interleave(ToneOverNoise(40)), 2);
    const TSSNRResult r1 = Ready(h, 1);
    EXPECT_NEAR(r1.rangeSNR, 30.0, kTolToneNoise);
    EXPECT_NEAR(r1.windowSNR, 30.0, kTolToneNoise);
    EXPECT_EQ(r1.windowSNRValid, 1);
    const TSSNRResult r2 = Ready(h, 2);
    EXPECT_NEAR(r2.rangeSNR, 15.0, kTolToneNoise);
    EXPECT_NEAR(r2.windowSNR, 15.0, kTolToneNoise);
    // Quiet frames are pure noise: the last frame (tone off) is exactly the noise power.
    EXPECT_EQ(r1.meanPower, 100.0 * 100.0);
    EXPECT_EQ(r2.meanPower, 300.0 * 300.0);
}

TEST_F(SNRDetector, ToneOverSeededNoiseAt16000Hz) {
    // Each 8000 Hz sample twice: peak picking brings back exactly the 8000 Hz signal.
    const std::vector<Signal> base = ToneOverNoise(40);
    CSContext* slow = Make(2, 8000);
    CSContext* fast = Make(2, 16000);
    Feed(slow, detector_signals::Interleave(base), 2);
    Feed(fast,
         detector_signals::Interleave(
             {detector_signals::RepeatEach(base[0], 2), detector_signals::RepeatEach(base[1], 2)}),
         2, 41);
    const bool filtered = FilterInBuild();
    const double tol = filtered ? kTolRepeatedFiltered : kTolToneNoise;
    const TSSNRResult r1 = Ready(fast, 1);
    const TSSNRResult r2 = Ready(fast, 2);
    EXPECT_NEAR(r1.rangeSNR, 30.0, tol);
    EXPECT_NEAR(r2.rangeSNR, 15.0, tol);
    EXPECT_EQ(r1.samples, 2 * 40 * kFrame);
    EXPECT_NEAR(r1.seconds, 40 * 0.03, kTolSeconds);
    if (!filtered) {
        for (long c = 0; c <= 2; ++c) {
            const TSSNRResult a = Ready(slow, c);
            const TSSNRResult b = Ready(fast, c);
            EXPECT_EQ(a.rangeSNR, b.rangeSNR) << c;
            EXPECT_EQ(a.windowSNR, b.windowSNR) << c;
            EXPECT_EQ(a.smoothedLevel, b.smoothedLevel) << c;
        }
    }
}

TEST_F(SNRDetector, AlternatingBlocksAt48000HzOnThreeChannels) {
    // Blocks of two 8000 Hz frames, so the second frame of each block is free of transitions.
    constexpr long kFrames = 40;
    constexpr long kRatio = 6;
    const std::size_t block = 2 * kFrame * kRatio;
    const std::size_t n = kFrames * kFrame * kRatio;
    CSContext* h = Make(3, 48000);
    EXPECT_EQ(QDET_GetFrameSize(h), kFrame * kRatio);
    Feed(h,
         detector_signals::Interleave({detector_signals::ConstantBlocks({10000, 1000}, block, n),
                                       detector_signals::ConstantBlocks({20000, 200}, block, n),
                                       detector_signals::ConstantBlocks({5000, 2500}, block, n)}),
         3, 1001);
    EXPECT_NEAR(Ready(h, 1).rangeSNR, 20.0, kTolHigherRate);
    EXPECT_NEAR(Ready(h, 2).rangeSNR, 40.0, kTolHigherRate);
    EXPECT_NEAR(Ready(h, 3).rangeSNR, Db(5000) - Db(2500), kTolHigherRate);
    // Channel 0: the truncated means 11666 and 1233.
    EXPECT_NEAR(Ready(h, 0).rangeSNR, Db(11666) - Db(1233), kTolHigherRate);
    EXPECT_NEAR(Ready(h, 1).MOS, kMOSAt20dB, kTolHigherRate);
    EXPECT_EQ(Ready(h, 2).samples, static_cast<long>(n));
    EXPECT_NEAR(Ready(h, 2).seconds, kFrames * 0.03, kTolSeconds);
}

TEST_F(SNRDetector, RateSweepWithOddBlocks) {
    // Every 8000 Hz frame of a constant signal has the same level whatever the input rate. With
    // the anti-alias filter the first frames carry its start-up and all its DC gain (the 25 dB
    // design's ripple, under 0.6 dB).
    const bool filtered = FilterInBuild();
    for (long rate = 8001; rate <= 192000; rate += 19997) {
        SCOPED_TRACE(rate);
        CSContext* h = Make(2, rate);
        const long perChannel = rate * 4 / 10 + 3;  // 0.4 s and an odd remainder: 13 frames
        Feed(h, Signal(static_cast<std::size_t>(2 * perChannel), 1000), 2, 2 * (rate / 1000) + 1);
        const TSSNRResult r = Ready(h, 2);
        if (!filtered) {
            EXPECT_EQ(r.rangeSNR, 40.0);
        }
        EXPECT_NEAR(r.meanLevel, 60.0, filtered ? 0.6 : kTolExact);
        EXPECT_EQ(r.samples, perChannel);
    }
}

}  // namespace
