#include "fenq/synthesis/CSignalBands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(CSignalBands, SignalSizes) {
    CSignalBands bands;
    EXPECT_EQ(bands.GetSignalSize(512, 0, 8000), 4585312);
    EXPECT_EQ(bands.GetSignalSize(512, 1, 8000), 11401312);
    EXPECT_EQ(bands.GetSignalSize(512, 2, 8000), 26837312);
    EXPECT_EQ(bands.GetSignalSize(512, 0, 16000), 9170112);
    EXPECT_EQ(bands.GetSignalSize(0, 3, 8000), -1);
    EXPECT_EQ(bands.GetSignalSize(0, -1, 8000), -1);
    EXPECT_EQ(bands.GetSignalSize(0, 0, 0), -1);
    EXPECT_EQ(bands.GetSignalSize(0, 2, 2000000000), -1);  // beyond the int range
}

// The long model's step lengths: 5 s, then 2.5 s, then 1.25 s. A step's phase restarts at 0
// unless the phase is beyond the new step's length, which it then loses: 40000 into a 2.5 s
// step leaves 20000, and from then on each 2.5 s step ends at 40000 and the next starts at
// 20000 again (30000 for the 1.25 s steps).
TEST(CSignalBands, ModulatorPhaseAcrossSteps) {
    CSignalBands bands;
    bands.ResetModulator();
    const int rate = 8000;
    const int expectedStart[14] = {0,     0,     0,     0,     0,     20000, 20000,
                                   20000, 20000, 20000, 30000, 30000, 30000, 30000};
    for (int s = 0; s < kModulationStepsCount; ++s) {
        const TModulationStep& step = dLongModulationSrc[s];
        bands.InitModulator(step, rate);
        EXPECT_EQ(bands.GetModulatorPhase(), expectedStart[s]) << s;
        const int n = static_cast<int>(step.duration * rate);
        for (int i = 0; i < n; ++i) {
            bands.GetModuleCoeff();
        }
    }
    // The first step's envelope sin(phase x pi x 0.63 / 8000) crosses zero every 1 / 0.63 s.
    bands.ResetModulator();
    bands.InitModulator(dShortModulationSrc[0], rate);
    const int zero = static_cast<int>(std::lround(8000 / 0.63));
    double previous = bands.GetModuleCoeff();
    for (int i = 1; i <= zero + 1; ++i) {
        const double g = bands.GetModuleCoeff();
        if (i < zero) {
            ASSERT_GE(g, 0.0) << i;
        }
        previous = g;
    }
    EXPECT_LT(previous, 0.0);
}

double PowerAt(const std::int16_t* x, int n, double frequency, int rate) {
    double re = 0.0;
    double im = 0.0;
    for (int i = 0; i < n; ++i) {
        re += x[i] * std::cos(2.0 * kPi * frequency * i / rate);
        im += x[i] * std::sin(2.0 * kPi * frequency * i / rate);
    }
    return (re * re + im * im) / n;
}

TEST(CSignalBands, ShortModelLayout) {
    CSignalBands bands;
    const int rate = 8000;
    const int size = bands.GetSignalSize(512, 0, rate);
    std::vector<std::int16_t> x(static_cast<std::size_t>(size), 0);
    EXPECT_FALSE(bands.GetSignalSamples(x.data(), 1000, 0, rate));  // too small a buffer
    ASSERT_TRUE(bands.GetSignalSamples(x.data(), size, 0, rate));
    const int band = 14 * 5 * rate;  // samples of one band's steps
    for (int b = 0; b < kShortModelBandsCount; ++b) {
        SCOPED_TRACE(b);
        const std::int16_t* start = x.data() + static_cast<std::size_t>(b) * (band + rate);
        // Every band ends with exactly one second of zeros.
        EXPECT_TRUE(
            std::all_of(start + band, start + band + rate, [](std::int16_t v) { return v == 0; }));
        EXPECT_NE(start[band - 1], 0);
        // The noise sits in its band: around the first hump of the envelope (0.8 s in), the
        // power at the band's centre is far above that an octave away.
        const int centre = dShortModelBands[b].centre;
        const std::int16_t* hump = start + 4800;
        const double inBand = PowerAt(hump, 3200, centre, rate);
        const double outBand = PowerAt(hump, 3200, centre * 2, rate);
        EXPECT_GT(inBand, 100.0 * outBand);
        // 15-bit noise keeps every sample clear of the 16-bit limits.
        const auto [lo, hi] = std::minmax_element(start, start + band);
        EXPECT_GT(*lo, -32000);
        EXPECT_LT(*hi, 32000);
    }
    // The trailing trunc(5.1 x rate) + margin samples stay zero.
    EXPECT_TRUE(std::all_of(x.end() - 41312, x.end(), [](std::int16_t v) { return v == 0; }));
}

// The file form: the same layout without the trailing silence, written in blocks; a file that
// cannot be opened or written gives false.
TEST(CSignalBands, WriteSignalSamples) {
    CSignalBands bands;
    const std::string path = testing::TempDir() + "fenq_bands_" + std::to_string(getpid()) + ".pcm";
    ASSERT_TRUE(bands.WriteSignalSamples(path.c_str(), 0, 8000));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    EXPECT_EQ(std::ftell(f), 2L * (4585312 - 512 - 40800));
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_FALSE(bands.WriteSignalSamples("/nonexistent/folder/x.pcm", 0, 8000));
    EXPECT_FALSE(bands.WriteSignalSamples("/dev/full", 0, 8000));
    EXPECT_FALSE(bands.WriteSignalSamples(path.c_str(), 3, 8000));
    EXPECT_FALSE(bands.WriteSignalSamples(path.c_str(), 0, 0));
}

}  // namespace
