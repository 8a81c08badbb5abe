// The voiced-segment tools on hand-made signals: step measures and bounds, the runs of a signal,
// the fit of one run, and the duration change of a 100 Hz tone with its refusals.

#include "fenq/synthesis/VoicedSegments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// n samples of a 100 Hz sine at 8000 Hz: half periods of 40 samples, each one run.
std::vector<short> Sine100(int n, double amplitude = 10000.0) {
    // One period is 80 samples. The first sample is about 393 and the crossing falls between
    // samples 39 (about 393) and 40 (about -393), so each half period is a run of exactly 40.
    std::vector<short> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Shifted by half a sample so that no sample is exactly 0 at a crossing.
        x[static_cast<std::size_t>(i)] = static_cast<short>(std::lround(
            amplitude * std::sin(2.0 * 3.14159265358979323846 * 100.0 * (i + 0.5) / 8000.0)));
    }
    return x;
}

TEST(VoicedSegments, StepMeasures) {
    // Zero belongs to the positive side, which decides where the run finder below splits a signal.
    EXPECT_EQ(GetSign(0), 1);
    EXPECT_EQ(GetSign(5), 1);
    EXPECT_EQ(GetSign(-1), 0);
    // The four steps are 100, -32868, 65535 and -767, so the largest magnitude needs more than 16
    // bits.
    const std::vector<short> x = {0, 100, -32768, 32767, 32000};
    EXPECT_EQ(GetMaxDerivative(x.data(), 5), 65535);
    EXPECT_EQ(GetMaxDerivative(x.data(), 1), 0);
    EXPECT_EQ(GetMaxDerivative(nullptr, 5), 0);
    short up = 1;
    short down = 1;
    GetMiniMaxDerivative(x.data(), 5, up, down);
    EXPECT_EQ(up, 32767);  // 65535 saturated
    // The fall from 100 to -32768 is -32868, saturated like the rise.
    EXPECT_EQ(down, -32768);
    GetMiniMaxDerivative(x.data(), 2, up, down);
    EXPECT_EQ(up, 100);
    EXPECT_EQ(down, 0);
    // A single sample has no step, yet the outputs are still written: up drops from 100 to 0.
    GetMiniMaxDerivative(x.data(), 1, up, down);
    EXPECT_EQ(up, 0);
    EXPECT_EQ(down, 0);
}

TEST(VoicedSegments, CorrectDerivativeBoundsEveryStep) {
    std::vector<short> x = {0, 1000, 0, -1000, 32767, -32768};
    // Each step is measured from the corrected previous sample, not the original one: 32767 after
    // -300 may rise only to 0, and -32768 after that 0 may fall only to -300.
    CorrectDerivative(x.data(), 6, 300);
    EXPECT_EQ(x, (std::vector<short>{0, 300, 0, -300, 0, -300}));
    std::vector<short> y = {0, 1000, 0, -1000};
    // With separate bounds the rise stops at 100, then each fall is held to 50.
    CorrectDerivative(y.data(), 4, 100, -50);
    EXPECT_EQ(y, (std::vector<short>{0, 100, 50, 0}));
    // Bounds of the wrong sign change nothing.
    std::vector<short> z = {0, 1000};
    CorrectDerivative(z.data(), 2, -1);
    CorrectDerivative(z.data(), 2, 100, 10);
    EXPECT_EQ(z, (std::vector<short>{0, 1000}));
}

TEST(VoicedSegments, FindStaticSegmentsSplitsAtEverySignChange) {
    const std::vector<short> x = {1, 2, -1, -2, -3, 0, 5};
    short count = 0;
    const std::vector<TStaticSegment> runs = FindStaticSegmentsV(x.data(), 7, count);
    ASSERT_EQ(count, 3);
    ASSERT_EQ(runs.size(), 3u);
    // The columns are start, length, sign and peak. The 0 at index 5 opens the third run because
    // it counts as positive, and the peak is a magnitude, 3 for the run down to -3.
    const int expected[3][4] = {{0, 2, 1, 2}, {2, 3, 0, 3}, {5, 2, 1, 5}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(runs[k].start, expected[k][0]);
        EXPECT_EQ(runs[k].length, expected[k][1]);
        EXPECT_EQ(runs[k].sign, expected[k][2]);
        EXPECT_EQ(runs[k].peak, expected[k][3]);
    }
    // A signal without a sign change yields no runs at all rather than one, and count goes back
    // from 3 to 0.
    const std::vector<short> one = {3, 0, 7};
    EXPECT_TRUE(FindStaticSegmentsV(one.data(), 3, count).empty());
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(FindStaticSegmentsV(one.data(), 0, count).empty());
}

TEST(VoicedSegments, UpdateOneSegmentKeepsTheEndsAndTheShape) {
    const std::vector<short> ramp = {0, 10, 20, 30};
    // Seven outputs span the three input steps, so each advances by 3 / 6 = 0.5 of an input sample
    // and half of them are interpolated.
    EXPECT_EQ(UpdateOneSegment(ramp.data(), 4, 7), (std::vector<short>{0, 5, 10, 15, 20, 25, 30}));
    EXPECT_EQ(UpdateOneSegment(ramp.data(), 4, 2), (std::vector<short>{0, 30}));
    // Interpolating between the extremes must not reach 0, since a 0 would count as positive and
    // split the negative run.
    const std::vector<short> negative = {-1, -32768, -1};
    for (short v : UpdateOneSegment(negative.data(), 3, 10)) {
        EXPECT_LT(v, 0);
    }
    EXPECT_TRUE(UpdateOneSegment(ramp.data(), 4, 0).empty());
}

TEST(VoicedSegments, ProcessSegmentsStretchesAndShortensTheLongRuns) {
    for (const short target : {short{600}, short{200}}) {
        SCOPED_TRACE(target);
        std::vector<short> x = Sine100(400);
        short count = 0;
        std::vector<TStaticSegment> runs = FindStaticSegmentsV(x.data(), 400, count);
        ASSERT_EQ(count, 10);
        // Ten equal runs of 40 share the change evenly: each becomes 60 samples for a target of
        // 600 and 20 for 200.
        ASSERT_EQ(ProcessSegments(x, target, runs), target);
        ASSERT_EQ(x.size(), static_cast<std::size_t>(target));
        short newCount = 0;
        // The rewritten signal is scanned again, so the new lengths are checked in the samples
        // themselves and not only in the newLength values reported through runs.
        const std::vector<TStaticSegment> after = FindStaticSegmentsV(x.data(), target, newCount);
        ASSERT_EQ(newCount, 10);
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(after[k].length, target / 10);
            EXPECT_EQ(after[k].sign, runs[k].sign);
            EXPECT_EQ(runs[k].newLength, target / 10);
        }
    }
}

TEST(VoicedSegments, ProcessSegmentsRefusals) {
    struct TCase {
        const char* name;
        int samples;
        short target;
    };

    // The first two ratios are 1700 / 400 = 4.25 and 90 / 400 = 0.225. The third keeps the length
    // at 1640 samples, ratio 1, so its 41 runs are the only ground for refusal.
    const TCase cases[] = {
        {"ratio above 4", 400, 1700},
        {"ratio below 0.25", 400, 90},
        {"more than 40 runs", 41 * 40, 41 * 40},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<short> x = Sine100(c.samples);
        const std::vector<short> before = x;
        short count = 0;
        std::vector<TStaticSegment> runs =
            FindStaticSegmentsV(x.data(), static_cast<short>(c.samples), count);
        EXPECT_EQ(ProcessSegments(x, c.target, runs), -1);
        // A refusal empties the caller's run list but leaves the samples as they were.
        EXPECT_TRUE(runs.empty());
        EXPECT_EQ(x, before);
    }
    // Runs that do not tile the signal, and runs all shorter than the minimum length.
    std::vector<short> x = Sine100(400);
    short count = 0;
    std::vector<TStaticSegment> runs = FindStaticSegmentsV(x.data(), 400, count);
    // Run 3 covers samples 120 to 159; one more sample makes it overlap run 4, which starts at
    // 160. The ratio of 1.25 is within bounds.
    runs[3].length = static_cast<std::int16_t>(runs[3].length + 1);
    EXPECT_EQ(ProcessSegments(x, 500, runs), -1);
    // Six runs of one sample each, with an acceptable ratio of 8 / 6.
    std::vector<short> fast = {5, -5, 5, -5, 5, -5};
    runs = FindStaticSegmentsV(fast.data(), 6, count);
    EXPECT_EQ(ProcessSegments(fast, 8, runs), -1);
}

}  // namespace
