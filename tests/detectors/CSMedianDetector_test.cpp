// The median click detector on signals with impulses at known samples, on held values that
// meet the zeros read past each block, on speech with and without injected clicks, and its
// parameters, MOS curve and alarm.
#include "detectors/CSMedianDetector.h"

#include "detectors/CMedianFilter.h"
#include "detectors/QDetLib.h"
#include "tests/detectors/ParamCases.h"
#include "tests/support/DetectorSignals.h"
#include "tests/support/DetectorTestSupport.h"
#include "tests/support/ImpairmentSignals.h"
#include "tests/support/ToneSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <random>
#include <vector>

namespace {

using tone_signals::Signal;

constexpr double kTol = 1e-12;  // a few double operations on the curve's points

// A 25 Hz sine of amplitude 1000: neighbouring samples differ by at most 20, so a window holds
// no decision until an impulse of 20000 stands in it.
Signal SlowSine(std::size_t n) {
    return impairment_signals::ClippedSine(1000.0, 32767.0, 25.0, n);
}

class MedianDetector
    : public detector_test::DetectorTest<ctMedian, TSMedianResult, &TUDetectorResult::median> {
protected:
    MedianDetector() : DetectorTest("Median", 4000) {}

    // The result after each call of 4000 samples from the first full block on.
    static std::vector<TSMedianResult> Blocks(CSContext* h, const Signal& s) {
        std::vector<TSMedianResult> out;
        for (std::size_t at = 0; at + 4000 <= s.size(); at += 4000) {
            EXPECT_EQ(QDET_PutSound(h, s.data() + at, 4000), 4000);
            if (at >= 4000) {
                out.push_back(Ready(h, 0));
            }
        }
        return out;
    }
};

// The window sort against the library's sort, with repeated values and both extremes.
TEST(CMedianFilter, WindowSortMatchesTheLibrarySort) {
    std::mt19937 gen(8);
    for (int n : {1, 3, 5, 9}) {
        for (int round = 0; round < 200; ++round) {
            std::vector<short> w(static_cast<std::size_t>(n));
            for (short& v : w) {
                const unsigned r = gen() % 8u;
                v = r == 0 ? short{-32768} : r == 1 ? short{32767} : static_cast<short>(gen() % 7u);
            }
            std::vector<short> plain = w;
            std::sort(plain.begin(), plain.end());
            CMedianFilter::SortWindow(w.data(), n);
            ASSERT_EQ(w, plain) << n << " " << round;
        }
    }
}

TEST_F(MedianDetector, SilenceMakesNoDecisionAndTheFirstBlockComesAfterOneSecond) {
    CSContext* h = Make();
    Feed(h, Signal(7999, 0), 7999);
    EXPECT_EQ(QDET_GetResult(h, 0).ready, 0);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrTooFewData);
    Feed(h, Signal(1, 0), 1);
    const TSMedianResult r = Ready(h, 1);
    EXPECT_EQ(r.clickedAll, 0);
    EXPECT_EQ(r.clickedAllDelta, 0);
    EXPECT_EQ(r.clickedPrim, 0);
    EXPECT_EQ(r.mosAll, 4.91);
    EXPECT_EQ(r.mosPrim, 4.91);
    EXPECT_EQ(r.alarm, 0);
    EXPECT_EQ(r.samples, 8000);
}

TEST_F(MedianDetector, EveryImpulseIsJudgedInTheFiveWindowsThatHoldIt) {
    // Impulses on the steep parts of the sine. Each stands in the windows of the two samples
    // before it, its own and the two after it; on a monotone stretch the median differs from
    // the current sample in three of them. Blocks of one second start every half second.
    const std::vector<std::size_t> at = {1120, 3040, 5600, 7840, 9760, 13280, 17120, 18880};
    const Signal s = impairment_signals::AddImpulses(SlowSine(24000), at, 20000);
    const std::vector<TSMedianResult> blocks = Blocks(Make(), s);
    ASSERT_EQ(blocks.size(), 5u);
    std::int64_t all = 0;
    std::int64_t prim = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        SCOPED_TRACE(b);
        std::int64_t inBlock = 0;
        for (std::size_t p : at) {
            inBlock += (p >= 4000 * b && p < 4000 * b + 8000) ? 1 : 0;
        }
        all += 5 * inBlock;
        prim += 3 * inBlock;
        EXPECT_EQ(blocks[b].clickedAllDelta, 5 * inBlock);
        EXPECT_EQ(blocks[b].clickedPrimDelta, 3 * inBlock);
        EXPECT_EQ(blocks[b].clickedAll, all);
        EXPECT_EQ(blocks[b].clickedPrim, prim);
    }
}

TEST_F(MedianDetector, HistoriesAtOrBeyondTheWindowAndTheDeepestDepthAreDefined) {
    // "Delay" 5 or 9 with "Apperture" 5: the window is the oldest five of the past samples, so
    // an impulse still stands in five windows, those of the samples after it. "Depth" 4 adds the
    // windows of one value, which have no variance and decide nothing.
    const std::vector<std::size_t> at = {1120, 3040, 5600, 7840};
    const Signal s = impairment_signals::AddImpulses(SlowSine(12000), at, 20000);
    for (const char* delay : {"5", "9"}) {
        SCOPED_TRACE(delay);
        const std::vector<TSMedianResult> blocks = Blocks(Make(1, 8000, {{"Delay", delay}}), s);
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(blocks[0].clickedAllDelta, 5 * 4);
        EXPECT_EQ(blocks[1].clickedAllDelta, 5 * 2);
    }
    const std::vector<TSMedianResult> deepest = Blocks(Make(1, 8000, {{"Depth", "4"}}), s);
    ASSERT_EQ(deepest.size(), 2u);
    EXPECT_EQ(deepest[0].clickedAllDelta, 5 * 4);
    EXPECT_EQ(deepest[0].clickedPrimDelta, 3 * 4);
}

TEST_F(MedianDetector, DelayAtOrBeyondTheWindowTakesTheOldestPastSamples) {
    // One impulse on silence, 4 samples before the end of the first block. With a ratio
    // threshold of 2 (30000 units) exactly the windows that hold the impulse decide (every other
    // window has no variance). The window of sample n is x[n - Delay ..] for five samples, so
    // the impulse at p stands in the windows of n = p - 4 + Delay .. p + Delay, cut at the
    // block's end (7999): Delay 2 keeps all five, 4 keeps four; at 5 and beyond the window holds
    // past samples only, the oldest five of them (n = p + Delay - 4 .. p + Delay).
    constexpr std::size_t kAt = 7996;
    const Signal s = impairment_signals::AddImpulses(Signal(8000, 0), {kAt}, 20000);

    const struct {
        const char* delay;
        std::int64_t decisions;
    } cases[] = {{"1", 5}, {"2", 5}, {"4", 4}, {"5", 3}, {"7", 1}, {"9", 0}};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        CSContext* h = Make(1, 8000, {{"Threshold", "30000"}, {"Delay", c.delay}});
        Feed(h, s, 8000);
        EXPECT_EQ(Ready(h, 1).clickedAllDelta, c.decisions);
    }
}

TEST_F(MedianDetector, WindowsPastTheBlockReadZeros) {
    // 500 and 501 in turn: no window inside the signal holds a decision, but the last two
    // positions of every block meet two zeros past its end (and the first two positions of the
    // first block meet the empty history): [500, 501] then varies little against the spread.
    // At 7998 the median is the current 500, at 7999 it is 500 against the current 501.
    Signal s(20000);
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<short>(500 + i % 2);
    }
    const std::vector<TSMedianResult> blocks = Blocks(Make(), s);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].clickedAllDelta, 4);
    EXPECT_EQ(blocks[0].clickedPrimDelta, 2);
    for (std::size_t b = 1; b < blocks.size(); ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(blocks[b].clickedAllDelta, 2);
        EXPECT_EQ(blocks[b].clickedPrimDelta, 1);
    }
}

TEST_F(MedianDetector, NegativeThresholdJudgesEverySample) {
    CSContext* h = Make(1, 8000, {{"Threshold", "-1"}, {"MOSAllThreshLo", "4.0"}});
    const std::vector<TSMedianResult> blocks = Blocks(h, Signal(12000, 1000));
    ASSERT_EQ(blocks.size(), 2u);
    for (const TSMedianResult& r : blocks) {
        EXPECT_EQ(r.clickedAllDelta, 8000);
        EXPECT_EQ(r.clickedPrimDelta, 0);  // a held value is its own median, zeros or not
        EXPECT_EQ(r.mosAll, 1.4);
        EXPECT_EQ(r.mosPrim, 4.91);
        EXPECT_EQ(r.alarm, 1);
    }
}

TEST_F(MedianDetector, AlarmOnlyForLimitsThatWereSet) {
    const std::vector<std::size_t> at = {1120, 3040, 5600, 7840};
    const Signal s = impairment_signals::AddImpulses(SlowSine(8000), at, 20000);

    struct TSCase {
        detector_test::TextParams params;
        std::uint8_t alarm;
    };

    const std::vector<TSCase> cases = {
        {{}, 0},
        {{{"MOSAllThreshLo", "4.0"}}, 0},                      // 4.91 is not below 4
        {{{"MOSAllThreshLo", "4.95"}}, 1},                     // but below 4.95
        {{{"AllClickedCounterAllDeltaThreshHi", "19.5"}}, 1},  // 20 decisions
        {{{"AllClickedCounterAllDeltaThreshHi", "20"}}, 0},
        {{{"AllClickedCounterPrimThreshLo", "12.5"}}, 1},  // 12 changed samples
        {{{"MOSPrimThreshHi", "4.9"}}, 1},
    };
    for (const TSCase& c : cases) {
        SCOPED_TRACE(c.params.empty() ? "none" : c.params[0].first);
        CSContext* h = Make(1, 8000, c.params);
        Feed(h, s);
        EXPECT_EQ(Ready(h, 0).alarm, c.alarm);
    }
}

TEST_F(MedianDetector, ClicksInjectedIntoSpeechAreCountedAndCleanSpeechGivesFew) {
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const Signal speech = tone_signals::SpeechPhrase(TEST_DATA_DIR, n);
        if (speech.empty()) {
            GTEST_SKIP() << "no spoken phrases (espeak-ng or sox missing)";
        }
        // Full-scale impulses every 1100 samples, each at the first sample of active speech
        // (magnitude 300 or more) from its place on: in digital silence the trimmed windows
        // have no variance, so no impulse there is judged.
        std::vector<std::size_t> at;
        for (std::size_t p = 1000; p + 1000 < speech.size(); p += 1100) {
            std::size_t q = p;
            while (q < p + 1000 && std::abs(speech[q]) < 300) {
                ++q;
            }
            at.push_back(q);
        }
        const Signal clicked = impairment_signals::AddImpulses(speech, at, 30000);
        CSContext* clean = Make();
        CSContext* dirty = Make();
        Feed(clean, speech);
        Feed(dirty, clicked);
        const TSMedianResult c = Ready(clean, 0);
        const TSMedianResult d = Ready(dirty, 0);
        // Every sample is judged in two blocks; in speech the close pairs that an impulse makes
        // stand out are there in some of its five windows only.
        const double judged = 2.0 * static_cast<double>(speech.size());
        EXPECT_LT(static_cast<double>(c.clickedAll), 0.01 * judged);
        EXPECT_EQ(c.mosAll, 4.91);
        EXPECT_GE(d.clickedAll - c.clickedAll, static_cast<std::int64_t>(at.size()));
    }
}

TEST_F(MedianDetector, ChannelZeroIsTheTruncatedMeanOfTheChannels) {
    const std::vector<std::size_t> at = {1120, 3040, 5600};
    const Signal a = impairment_signals::AddImpulses(SlowSine(8000), at, 20000);
    CSContext* h = Make(2);
    Feed(h, detector_signals::Interleave({a, Signal(8000, 0)}), 8000);
    EXPECT_EQ(Ready(h, 1).clickedAll, 15);
    EXPECT_EQ(Ready(h, 2).clickedAll, 0);
    const TSMedianResult zero = Ready(h, 0);
    EXPECT_EQ(zero.clickedAll, 7);
    EXPECT_EQ(zero.clickedPrim, 4);
    EXPECT_DOUBLE_EQ(zero.mosAll, 4.91);
}

TEST_F(MedianDetector, ThreeSampleWindowKeepsAUsableShape) {
    // "Apperture" 3 after the default "Depth" 3: the depth is limited to the trimmed windows
    // that a window of three has (of two values, and of one that decides nothing), and an
    // impulse stands in three windows.
    const std::vector<std::size_t> at = {1120, 3040, 5600, 7840};
    const Signal s = impairment_signals::AddImpulses(SlowSine(8000), at, 20000);
    CSContext* h = Make(1, 8000, {{"Apperture", "3"}});
    Feed(h, s);
    EXPECT_EQ(Ready(h, 0).clickedAll, 12);
}

TEST(MedianDetectorCurve, MOSOfKnownShares) {
    const double x5 = 39398.0 / CSMedianDetector::kMOSDivider;
    const double x6 = 42003.0 / CSMedianDetector::kMOSDivider;

    struct TSCase {
        double r;
        int a;
        double mos;
    };

    const TSCase cases[] = {
        {0.0, 5, 4.91},
        {28602.0 / CSMedianDetector::kMOSDivider, 5, 4.91},
        {x5, 5, 3.59},
        {(x5 + x6) / 2.0, 5, (3.59 + 3.42) / 2.0},
        {87639.0 / CSMedianDetector::kMOSDivider, 5, 1.4},
        {1.0, 5, 1.4},
        {6852.0 / CSMedianDetector::kMOSDivider, 3, 3.59},  // the curve of three
        {6852.0 / CSMedianDetector::kMOSDivider, 4, 3.59},  // any other length takes it too
    };
    for (const TSCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.a);
        EXPECT_NEAR(CSMedianDetector::DoRetToPESQ(c.r, c.a), c.mos, kTol);
    }
    for (std::size_t i = 1; i < CSMedianDetector::kMOSPoints; ++i) {
        EXPECT_LT(CSMedianDetector::dPoints3[i - 1], CSMedianDetector::dPoints3[i]);
        EXPECT_LT(CSMedianDetector::dPoints5[i - 1], CSMedianDetector::dPoints5[i]);
    }
}

TEST(MedianDetectorParams, EveryNameInBothForms) {
    using param_cases::TSParamCase;
    using namespace param_cases;
    std::vector<TSParamCase> cases = {
        {"Apperture",
         kInt32,
         true,
         5,
         "3",
         3,
         kInt32,
         5,
         {{"4", qdetErrNullParameterValue}, {"x", qdetErrNullParameterValue}},
         {}},
        {"Delay",
         kInt32,
         true,
         2,
         "1",
         1,
         kInt32,
         4,
         {{"0", qdetErrIncorrectParameterValue},
          {"8001", qdetErrIncorrectParameterValue},
          {"1.5", qdetErrNullParameterValue}},
         {0, 8001, -1}},
        {"Depth",
         kInt32,
         true,
         3,
         "4",
         4,
         kInt32,
         0,
         {{"5", qdetErrIncorrectParameterValue}},
         {5, 6}},
        {"Threshold",
         kReal32,
         true,
         static_cast<double>(0.1f),
         "0.5",
         0.5,
         kReal64,
         0.25,
         {{"abc", qdetErrNullParameterValue}},
         {}},
    };
    const char* limits[] = {"AllClickedCounterAllThreshLo",
                            "AllClickedCounterAllThreshHi",
                            "AllClickedCounterAllDeltaThreshLo",
                            "AllClickedCounterAllDeltaThreshHi",
                            "AllClickedCounterPrimThreshLo",
                            "AllClickedCounterPrimThreshHi",
                            "AllClickedCounterPrimDeltaThreshLo",
                            "AllClickedCounterPrimDeltaThreshHi",
                            "MOSAllThreshLo",
                            "MOSAllThreshHi",
                            "MOSPrimThreshLo",
                            "MOSPrimThreshHi"};
    const double defaults[] = {10, 10, 10, 10, 10, 10, 10, 10, 3, 6, 3, 6};
    for (std::size_t i = 0; i < std::size(limits); ++i) {
        cases.push_back({limits[i],
                         kReal32,
                         true,
                         defaults[i],
                         "1.5",
                         1.5,
                         kReal64,
                         2.5,
                         {{"1,5", qdetErrNullParameterValue}},
                         {}});
    }
    QDET_InitLib();
    CheckParams(ctMedian, cases);

    // A raw window length other than 3 or 5 is refused as the text is.
    CSContext* h = QDET_CreateProcessor(ctMedian);
    QDET_SetNChannels(h, 1);
    const std::int32_t four = 4;
    EXPECT_EQ(QDET_SetAny(h, 0, "Apperture", &four), qdetErrNullParameterValue);
    EXPECT_EQ(*static_cast<std::int32_t*>(QDET_GetAny(h, 0, "apperture")), 5);
    QDET_ReleaseProcessor(h);
    QDET_ReleaseLib();
}

TEST(MedianDetectorHead, NotInitialisedCodes) {
    CSMedianDetector d;
    EXPECT_FALSE(d.SetNChannels(0));
    d.GetLastError();
    const short s[2] = {1, 2};
    EXPECT_EQ(d.PutSound(s, 2), -1);
    EXPECT_EQ(d.GetLastError(), qdetErrInitDTMFG);
    EXPECT_FALSE(d.IsResulted(0));
    EXPECT_EQ(d.GetLastError(), qdetErrInitDTMFG);
    d.GetResult(0);
    EXPECT_EQ(d.GetLastError(), qdetErrDTMFNotInitialized);
}

}  // namespace
