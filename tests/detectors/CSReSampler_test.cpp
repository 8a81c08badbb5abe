#include "detectors/CSReSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Feeds the samples one by one and collects every output.
std::vector<short> ResampleAll(CSReSampler& r, const std::vector<short>& in) {
    std::vector<short> out;
    for (short s : in) {
        if (r.PutSample(s)) {
            out.push_back(r.GetSample());
        }
    }
    return out;
}

TEST(CSReSampler, PassesEverySampleAt8000Hz) {
    CSReSampler r;
    ASSERT_TRUE(r.Init(8000, 8000, true));
    EXPECT_FALSE(r.HasFilter());  // a ratio of 1 needs no filter
    const std::vector<short> in = {5, -7, 32767, -32768, 0, 12};
    EXPECT_EQ(ResampleAll(r, in), in);
}

TEST(CSReSampler, RefusesUpsamplingAndRatiosBeyondTheBuffer) {
    CSReSampler r;
    EXPECT_FALSE(r.Init(7999, 8000, false));
    EXPECT_FALSE(r.Init(8000.0 * 64, 8000, false));
    EXPECT_FALSE(r.Init(8000, 0, false));
    EXPECT_TRUE(r.Init(8000.0 * 63, 8000, false));
}

TEST(CSReSampler, PeakPickingAt32000Hz) {
    // Without a filter: the first output is the larger magnitude of the first two samples,
    // every later one the largest magnitude of the next four, the earliest on ties.
    CSReSampler r;
    ASSERT_TRUE(r.Init(32000, 8000, false));
    ASSERT_FALSE(r.HasFilter());
    const std::vector<short> in = {3,      -9,             // -9
                                   1,      2,     -4, 4,   // -4 (earliest of the tie)
                                   -32768, 32767, 0,  0,   // -32768
                                   7,      1,     1,  1};  // 7
    EXPECT_EQ(ResampleAll(r, in), (std::vector<short>{-9, -4, -32768, 7}));
}

TEST(CSReSampler, PeakPickingAt12000HzTakesTheSamplesAroundEachPosition) {
    // Ratio 1.5: positions 0.5, 2.0, 3.5, 5.0, 6.5. The buffer is emptied when the position
    // reaches the count and otherwise loses the samples already passed, so it never grows: each
    // output is the peak of the two samples around its position.
    CSReSampler r;
    ASSERT_TRUE(r.Init(12000, 8000, false));
    const std::vector<short> in = {1, 2, 30, 4, 5, 6, 70, 8, 9};
    std::vector<short> out;
    for (short s : in) {
        if (r.PutSample(s)) {
            out.push_back(r.GetSample());
        }
        EXPECT_LE(r.GetCount(), 3);
    }
    EXPECT_EQ(out, (std::vector<short>{2, 30, 5, 70, 70}));
}

// Outputs after n inputs: output k (at position 0.5 + k * ratio) needs the input after it.
long ExpectedOutputs(long n, double ratio) {
    return n < 2 ? 0 : static_cast<long>(std::ceil((n - 1.5) / ratio));
}

// Feeds half a second plus an odd remainder at the rate; checks the buffer bound after every
// sample and the number of outputs.
void SweepOne(long rate, bool filter) {
    SCOPED_TRACE(testing::Message() << rate << " Hz, filter " << filter);
    CSReSampler r;
    ASSERT_TRUE(r.Init(static_cast<double>(rate), 8000, filter));
    const long n = rate / 2 + 17;
    const int maxCount = static_cast<int>(std::ceil(r.GetRatio())) + 1;
    long outputs = 0;
    for (long i = 0; i < n; ++i) {
        if (r.PutSample(static_cast<short>(i % 20000 - 10000))) {
            r.GetSample();
            ++outputs;
        }
        ASSERT_LE(r.GetCount(), maxCount);
        ASSERT_LT(r.GetCount(), CSReSampler::kBufferSize);
    }
    EXPECT_NEAR(outputs, ExpectedOutputs(n, r.GetRatio()), 1);
}

// The rates of common recordings and those near 8000 Hz, where the position creeps slowly past
// the count.
const long kNamedRates[] = {8001,  8002,  8003,  8010,  8080,  8800,  11025,  12000,
                            16000, 22050, 24000, 44100, 48000, 96000, 176400, 192000};

TEST(CSReSampler, RateSweepNeverOverrunsTheBuffer) {
    for (long rate : kNamedRates) {
        SweepOne(rate, false);
    }
    for (long rate = 8001; rate <= 192000; rate += 1733) {
        SweepOne(rate, false);
    }
}

TEST(CSReSampler, RateSweepWithTheFilterRequested) {
    // The filter's length grows with the rate, so only the named rates are run.
    for (long rate : kNamedRates) {
        SweepOne(rate, true);
    }
}

TEST(CSReSampler, FilteredOutputSettlesAtTheInputLevel) {
    CSReSampler r;
    ASSERT_TRUE(r.Init(16000, 8000, true));
    ASSERT_TRUE(r.HasFilter());
    // A constant input settles at the filter's DC gain; every second input gives one output.
    const std::vector<short> in(400, 10000);
    const std::vector<short> out = ResampleAll(r, in);
    ASSERT_EQ(out.size(), 200u);
    EXPECT_NEAR(out.back(), 10000, 10000 * 0.06);  // within the 25 dB design's ripple
}

}  // namespace
