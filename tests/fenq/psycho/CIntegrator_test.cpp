#include "fenq/psycho/CIntegrator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Five bins at 8000 Hz: bin k stands for k * 4000 / 4 = 1000 k Hz, and the band operations
// map f to trunc(f * 4 / 4000), so 1000 Hz is bin 1 and 1999 Hz still bin 1.
CIntegrator FiveBins(const std::vector<float>& means) {
    CIntegrator a;
    a.Init(5, 8000);
    a.SetData(means.data());
    return a;
}

std::vector<double> Means(const CIntegrator& a) {
    return a.means;
}

TEST(CIntegrator, ModeValues) {
    struct Case {
        std::int32_t mode;
        double expected;  // for a bin holding 9
    };

    const Case cases[] = {
        {IM_NORMAL, 10.0}, {IM_LOG, 1.0}, {IM_10LOG, 10.0}, {IM_20LOG, 20.0}, {7, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CIntegrator a;
        a.mode = c.mode;
        ASSERT_TRUE(a.Init(3, 8000));
        EXPECT_EQ(a.mode, c.mode);  // Init leaves the mode alone
        const float x[] = {9.0f, 9.0f, 9.0f};
        EXPECT_TRUE(a.AddData(x));
        EXPECT_TRUE(a.AddData(x));
        EXPECT_EQ(a.frames, 2);  // counted in every mode
        EXPECT_DOUBLE_EQ(a[1], c.expected);
    }
}

TEST(CIntegrator, RunningAverageOfXPlusOne) {
    CIntegrator a;
    a.Init(4, 8000);
    const float zeros[] = {0, 0, 0, 0};
    const float f1[] = {1, 3, 0, 0};
    const float f2[] = {3, 6, 0, 0};
    a.AddData(zeros);
    EXPECT_EQ(Means(a), (std::vector<double>{1, 1, 1, 1}));  // x + 1: zero bins end at 1.0
    a.AddData(f1);
    a.AddData(f2);
    EXPECT_DOUBLE_EQ(a[0], (1 + 2 + 4) / 3.0);
    EXPECT_DOUBLE_EQ(a[1], (1 + 4 + 7) / 3.0);
    EXPECT_EQ(a[3], 1.0);
    // Out-of-range bins read as 0.
    EXPECT_EQ(a[-1], 0.0);
    EXPECT_EQ(a[4], 0.0);
}

TEST(CIntegrator, NonFiniteBinKeepsItsMean) {
    CIntegrator a;
    a.Init(3, 8000);
    const float first[] = {1, 1, 1};
    a.AddData(first);
    const float inf = std::numeric_limits<float>::infinity();
    const float second[] = {3, inf, 5};
    a.AddData(second);
    EXPECT_EQ(a.frames, 2);
    EXPECT_DOUBLE_EQ(a[0], 3.0);
    EXPECT_DOUBLE_EQ(a[1], 2.0);  // unchanged by the infinite frame
    EXPECT_DOUBLE_EQ(a[2], 4.0);

    // lg(0) in the log mode is not finite either.
    CIntegrator log;
    log.mode = IM_LOG;
    log.Init(2, 8000);
    const float minusOne[] = {-1.0f, 99.0f};
    log.AddData(minusOne);
    EXPECT_EQ(log[0], 0.0);
    EXPECT_DOUBLE_EQ(log[1], 2.0);
}

TEST(CIntegrator, EmptyAccumulatorDoesNothing) {
    CIntegrator a;
    const float x[] = {1, 2};
    EXPECT_FALSE(a.AddData(x));
    EXPECT_EQ(a.frames, 0);
    EXPECT_EQ(a.Integrate(), 0.0f);
    EXPECT_EQ(a.Integrate(0, 4000), 0.0f);
    a.ClearArea(0, 4000);
    a.CutFluids();
    std::unique_ptr<TExtremum[]> out;
    EXPECT_EQ(a.GetExtremums(out, true), 0);
    EXPECT_EQ(out, nullptr);

    a.Init(2, 8000);
    EXPECT_FALSE(a.AddData(nullptr));
    EXPECT_FALSE(a.Init(-1, 8000));
    EXPECT_EQ(a.bins, 2);  // a refused Init leaves the accumulator as it was
    a.Destroy();
    EXPECT_EQ(a.bins, 0);
    EXPECT_TRUE(a.means.empty());
}

TEST(CIntegrator, IntegrateSkipsAndClearsBinZero) {
    CIntegrator a = FiveBins({1000, 1, 2, 3, 6});
    EXPECT_FLOAT_EQ(a.Integrate(), 3.0f);
    EXPECT_EQ(a[0], 0.0);
    EXPECT_DOUBLE_EQ(a[4], 6.0);
}

TEST(CIntegrator, BandMean) {
    CIntegrator a = FiveBins({5, 10, 20, 40, 80});

    struct Case {
        float lo;
        float hi;
        float expected;
    };

    const Case cases[] = {
        {1000, 3000, (20 + 40) / 2.0f},  // bins 2 .. 3, each divided by 2
        {0, 1000, 10.0f},                // bin 1 only
        {1000, 1999, 1.0f},              // both limits in one bin
        {3000, 1000, 0.0f},              // swapped
        {2000, 8000, (40 + 80) / 6.0f},  // cut at the last bin, the divisor stays 6
        {4000, 8000, 0.0f},              // starts at the last bin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi);
        EXPECT_FLOAT_EQ(a.Integrate(c.lo, c.hi), c.expected);
    }
}

TEST(CIntegrator, ClearAreaReachesOneBinPastTheBandMean) {
    CIntegrator a = FiveBins({5, 10, 20, 40, 80});
    a.ClearArea(0, 2000);  // the band mean reads bins 1 .. 2; this clears 1 .. 3
    EXPECT_EQ(Means(a), (std::vector<double>{5, 0, 0, 0, 80}));

    CIntegrator b = FiveBins({5, 10, 20, 40, 80});
    b.ClearArea(1000, 1999);  // one bin: lo + 1
    EXPECT_EQ(Means(b), (std::vector<double>{5, 10, 0, 40, 80}));

    CIntegrator c = FiveBins({5, 10, 20, 40, 80});
    c.ClearArea(3000, 9000);  // stops at the last bin
    c.ClearArea(3000, 1000);  // swapped: nothing
    EXPECT_EQ(Means(c), (std::vector<double>{5, 10, 20, 40, 0}));
}

TEST(CIntegrator, CutFluids) {
    // The bound is 0.001 of the largest mean (1000 here): 1.0 stays, 0.999 goes, bin 0 stays.
    CIntegrator a = FiveBins({0.5f, 1000, 0.999f, 1.0f, 3});
    a.CutFluids();
    EXPECT_EQ(Means(a), (std::vector<double>{0.5, 1000, 0, 1, 3}));

    CIntegrator zeros = FiveBins({0, 0, 0, 0, 0});
    zeros.CutFluids();
    EXPECT_EQ(Means(zeros), (std::vector<double>(5, 0.0)));
}

TEST(CIntegrator, Extremums) {
    CIntegrator a;
    a.Init(6, 8000);
    const float m[] = {0, 3, 1, 2, 2, 0};
    a.SetData(m);
    std::unique_ptr<TExtremum[]> out;
    // Plateaus count at every bin: bins 3 and 4 are both maxima.
    ASSERT_EQ(a.GetExtremums(out, true), 3);
    EXPECT_EQ(out[0].index, 1.0f);
    EXPECT_EQ(out[0].value, 3.0f);
    EXPECT_EQ(out[1].index, 3.0f);
    EXPECT_EQ(out[2].index, 4.0f);
    EXPECT_EQ(out[2].value, 2.0f);
    ASSERT_EQ(a.GetExtremums(out, false), 1);
    EXPECT_EQ(out[0].index, 2.0f);
    EXPECT_EQ(out[0].value, 1.0f);

    CIntegrator rising;
    rising.Init(4, 8000);
    const float r[] = {0, 1, 2, 3};
    rising.SetData(r);
    EXPECT_EQ(rising.GetExtremums(out, true), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(CIntegrator, OperationsOutsideTheEngine) {
    CIntegrator a = FiveBins({4, 0, 2, 6, 3});
    a.SubAny(1);  // leaves the zero bin alone
    EXPECT_EQ(Means(a), (std::vector<double>{3, 0, 1, 5, 2}));
    a.Minimize(1);  // minus the mean of all bins (2.2), floor 0
    EXPECT_NEAR(a[0], 0.8, 1e-12);
    EXPECT_EQ(a[1], 0.0);
    EXPECT_EQ(a[2], 0.0);
    EXPECT_NEAR(a[3], 2.8, 1e-12);
    a.Multiply(10);
    a.Divide(4);
    EXPECT_NEAR(a[3], 7.0, 1e-12);

    CIntegrator b = FiveBins({1, 1, 1, 1, 1});
    b.UseDiapason(0, 2000);  // bins above bin 2 go
    EXPECT_EQ(Means(b), (std::vector<double>{1, 1, 1, 0, 0}));
    CIntegrator noRate;
    noRate.Init(3, 0);
    const float ones[] = {1, 1, 1};
    noRate.SetData(ones);
    noRate.UseDiapason(0, 0);
    EXPECT_EQ(Means(noRate), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(noRate.frames, 1);
}

TEST(CIntegrator, PrintITable) {
    CIntegrator a = FiveBins({1, 10, 100, 0, 1000});
    testing::internal::CaptureStdout();
    a.PrintITable();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "0.000000\n10.000000\n20.000000\n-350.000000\n30.000000\n" +
                           std::string(60, '-') + "\n");
}

TEST(CIntegrator, SaveAndLoadRoundTrip) {
    CIntegrator a;
    a.Init(3, 8000);
    const float x[] = {1.5f, 2.5f, -1.0f};
    a.AddData(x);
    a.AddData(x);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(a.Save(file));
    EXPECT_EQ(std::ftell(file), 8 + 12 * 3);
    std::rewind(file);
    CIntegrator b;
    ASSERT_TRUE(b.Load(file));
    EXPECT_EQ(b.frames, 2);
    EXPECT_EQ(b.bins, 3);
    EXPECT_EQ(b.means, a.means);
    std::fclose(file);
}

TEST(CIntegrator, LoadRefusesBadFiles) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> words;  // frames, n, then payload words
    };

    const Case cases[] = {
        {"empty", {}},
        {"no count", {5}},
        {"zero bins", {5, 0}},
        {"negative bins", {5, -3}},
        {"count beyond the file", {5, std::numeric_limits<std::int32_t>::max()}},
        {"truncated arrays", {5, 2, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        if (!c.words.empty()) {
            std::fwrite(c.words.data(), sizeof(std::int32_t), c.words.size(), file);
        }
        std::rewind(file);
        CIntegrator a;
        a.Init(4, 8000);
        EXPECT_FALSE(a.Load(file));
        EXPECT_EQ(a.frames, 0);
        EXPECT_EQ(a.bins, 0);
        EXPECT_TRUE(a.means.empty());
        std::fclose(file);
    }
}

}  // namespace
