#include "libs/sources/common/CFFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Float transforms against a double-precision DFT: the rounding of p radix-2 stages stays
// above 130 dB SNR for unit-range frames at every size up to 2^16.
constexpr double kMinSnrDb = 120.0;
// One packed value against its exact answer: a few float roundings on values near 1.
constexpr float kTol = 2e-5f;

std::vector<float> Noise(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(static_cast<std::size_t>(n));
    for (float& v : x) {
        v = dist(gen);
    }
    return x;
}

// Above this size the O(n^2) reference covers a spread of bins instead of all of them, which
// keeps the test short while every stage and both halves of the layout are still reached.
constexpr int kFullDftMaxPower = 13;
constexpr int kSampledBins = 512;

// The bins to check: all of them for small sizes, else the edges plus an even spread whose
// offsets wander so that every butterfly stage's index bits vary.
std::vector<int> BinsToCheck(int n, int p) {
    std::vector<int> bins;
    if (p <= kFullDftMaxPower) {
        for (int k = 0; k <= n / 2; ++k) {
            bins.push_back(k);
        }
        return bins;
    }
    const int stride = (n / 2) / kSampledBins;
    bins = {0, 1, 2, 3, n / 2 - 1, n / 2};
    for (int j = 1; j < kSampledBins; ++j) {
        bins.push_back(j * stride + (j * 7919) % stride);
    }
    return bins;
}

// The packed layout by its definition: a direct DFT sum in double with the 2/n scale. Entries
// of bins not listed stay NaN.
std::vector<double> PackedDft(const std::vector<float>& x, const std::vector<int>& bins) {
    const std::size_t n = x.size();
    std::vector<double> cosT(n);
    std::vector<double> sinT(n);
    for (std::size_t m = 0; m < n; ++m) {
        cosT[m] = std::cos(2.0 * kPi * static_cast<double>(m) / static_cast<double>(n));
        sinT[m] = std::sin(2.0 * kPi * static_cast<double>(m) / static_cast<double>(n));
    }
    std::vector<double> packed(n, std::nan(""));
    const double scale = 2.0 / static_cast<double>(n);
    for (int bin : bins) {
        const std::size_t k = static_cast<std::size_t>(bin);
        double re = 0.0;
        double im = 0.0;  // Im X_k = -sum x sin
        std::size_t m = 0;
        for (std::size_t t = 0; t < n; ++t) {
            re += x[t] * cosT[m];
            im -= x[t] * sinT[m];
            m = (m + k) & (n - 1);
        }
        packed[k] = scale * re;
        if (k > 0 && k < n / 2) {
            packed[n - k] = -scale * im;
        }
    }
    return packed;
}

TEST(CFFTTest, DirectMatchesDirectDftAtEverySize) {
    for (int p = 1; p <= 16; ++p) {
        SCOPED_TRACE("p = " + std::to_string(p));
        CFFT fft;
        fft.Init(p);
        const int n = 1 << p;
        ASSERT_EQ(fft.GetSize(), n);
        ASSERT_EQ(fft.GetHalfSize(), n / 2);
        const std::vector<float> x = Noise(n, 1000u + static_cast<unsigned>(p));
        std::vector<float> got = x;
        fft.Direct(got.data());
        const std::vector<double> want = PackedDft(x, BinsToCheck(n, p));
        double signal = 0.0;
        double error = 0.0;
        double worst = 0.0;
        double peak = 0.0;
        int checked = 0;
        for (int i = 0; i < n; ++i) {
            if (std::isnan(want[i])) {
                continue;
            }
            const double e = got[i] - want[i];
            signal += want[i] * want[i];
            error += e * e;
            worst = std::max(worst, std::fabs(e));
            peak = std::max(peak, std::fabs(want[i]));
            ++checked;
        }
        EXPECT_GE(checked, std::min(n, 2 * kSampledBins));
        EXPECT_GT(10.0 * std::log10(signal / std::max(error, 1e-300)), kMinSnrDb);
        EXPECT_LT(worst, 2e-6 * peak);
    }
}

TEST(CFFTTest, InverseUndoesDirectAtEverySize) {
    for (int p = 1; p <= 16; ++p) {
        SCOPED_TRACE("p = " + std::to_string(p));
        CFFT fft;
        fft.Init(p);
        const std::vector<float> x = Noise(1 << p, 2000u + static_cast<unsigned>(p));
        std::vector<float> y = x;
        fft.Direct(y.data());
        fft.Inverse(y.data());
        float worst = 0.0f;
        for (std::size_t i = 0; i < x.size(); ++i) {
            worst = std::max(worst, std::fabs(y[i] - x[i]));
        }
        EXPECT_LT(worst, kTol);
    }
}

struct LayoutCase {
    const char* name;
    int bin;
    bool sine;  // sin instead of cos
    float amplitude;
    int index;  // packed index that carries the value
    float expected;
};

// Cosines land on Re (index k), sines on index n - k with +1 (= -Im X_k); DC and Nyquist are
// real and, with the same 2/n scale, show twice their amplitude.
constexpr LayoutCase kLayoutCases[] = {
    {"cos_bin1", 1, false, 1.0f, 1, 1.0f},
    {"cos_bin100", 100, false, 1.0f, 100, 1.0f},
    {"cos_bin1023", 1023, false, 1.0f, 1023, 1.0f},
    {"sin_bin1", 1, true, 1.0f, 2047, 1.0f},
    {"sin_bin100", 100, true, 1.0f, 1948, 1.0f},
    {"sin_bin1023_half", 1023, true, 0.5f, 1025, 0.5f},
    {"dc", 0, false, 0.5f, 0, 1.0f},
    {"nyquist", 1024, false, 1.0f, 1024, 2.0f},
};

TEST(CFFTTest, PackedLayoutAndScale) {
    constexpr int n = 2048;
    CFFT fft;
    fft.Init(11);
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.name);
        std::vector<float> x(n);
        for (int t = 0; t < n; ++t) {
            const double a = 2.0 * kPi * c.bin * t / n;
            x[static_cast<std::size_t>(t)] =
                c.amplitude * static_cast<float>(c.sine ? std::sin(a) : std::cos(a));
        }
        fft.Direct(x.data());
        for (int i = 0; i < n; ++i) {
            const float want = i == c.index ? c.expected : 0.0f;
            ASSERT_NEAR(x[static_cast<std::size_t>(i)], want, kTol) << "index " << i;
        }
    }
}

TEST(CFFTTest, SpectrumWritesHalfPlusOnePowers) {
    constexpr int n = 16;
    CFFT fft;
    fft.Init(4);
    std::vector<float> packed(n);
    for (int i = 0; i < n; ++i) {
        packed[static_cast<std::size_t>(i)] = 0.25f * static_cast<float>(i) - 1.5f;
    }
    constexpr float kSentinel = -7.0f;
    std::vector<float> power(n / 2 + 4, kSentinel);
    fft.Spectrum(packed.data(), power.data());
    EXPECT_EQ(power[0], packed[0] * packed[0]);
    for (int k = 1; k < n / 2; ++k) {
        EXPECT_FLOAT_EQ(
            power[static_cast<std::size_t>(k)],
            packed[static_cast<std::size_t>(k)] * packed[static_cast<std::size_t>(k)] +
                packed[static_cast<std::size_t>(n - k)] * packed[static_cast<std::size_t>(n - k)]);
    }
    EXPECT_EQ(power[n / 2], packed[n / 2] * packed[n / 2]);
    for (std::size_t i = n / 2 + 1; i < power.size(); ++i) {
        EXPECT_EQ(power[i], kSentinel) << "written past n/2 at " << i;
    }
}

TEST(CFFTTest, WindowedToneShowsAmplitudeTimesWindowGain) {
    constexpr int n = 2048;
    constexpr int bin = 256;  // 1000 Hz at 8000 Hz
    constexpr float amplitude = 0.5f;
    CFFT fft;
    fft.Init(11);
    fft.MakeWindow(2);
    const float* w = fft.GetWindow();
    double gain = 0.0;
    for (int i = 0; i < n; ++i) {
        gain += w[i];
    }
    gain /= n;
    std::vector<float> x(n);
    for (int t = 0; t < n; ++t) {
        x[static_cast<std::size_t>(t)] =
            amplitude * static_cast<float>(std::cos(2.0 * kPi * bin * t / n));
    }
    fft.ImposeWindow(x.data());
    fft.Direct(x.data());
    std::vector<float> power(n / 2 + 1);
    fft.Spectrum(x.data(), power.data());
    const double want = amplitude * amplitude * gain * gain;
    EXPECT_NEAR(power[bin], want, 1e-4 * want);
    EXPECT_NEAR(gain, 0.54 * 0.99, 1e-3);  // Hamming mean, peak-capped
}

struct WindowCase {
    int kind;
    float expected[4];
};

// n = 4: a = 2 pi i / 3, cos(a) = 1, -0.5, -0.5, 1. The cosine windows peak below 0.99 here,
// so only the rectangular one is capped.
constexpr WindowCase kSmallWindows[] = {
    {1, {0.0f, 0.75f, 0.75f, 0.0f}},   {2, {0.08f, 0.77f, 0.77f, 0.08f}},
    {3, {0.0f, 0.63f, 0.63f, 0.0f}},   {0, {0.99f, 0.99f, 0.99f, 0.99f}},
    {7, {0.99f, 0.99f, 0.99f, 0.99f}},
};

TEST(CFFTTest, WindowTablesAtKnownPoints) {
    CFFT fft;
    fft.Init(2);
    for (const WindowCase& c : kSmallWindows) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        fft.MakeWindow(c.kind);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(fft.GetWindow()[i], c.expected[i], 1e-6f);
        }
    }

    constexpr int n = 2048;
    fft.Init(11);  // Blackman by default
    const float* w = fft.GetWindow();
    EXPECT_NEAR(*std::max_element(w, w + n), 0.99f, 1e-6f);
    EXPECT_NEAR(w[0], 0.0f, 1e-6f);
    EXPECT_NEAR(w[n - 1], 0.0f, 1e-6f);
    // Blackman at a quarter span, (n-1)/4: 0.42 - 0.5 cos(pi/2) + 0.08 cos(pi) = 0.34, and the
    // index just below a quarter sits a hair under it.
    EXPECT_NEAR(w[511], 0.34f * 0.99f, 2e-3f);

    fft.MakeWindow(2);
    EXPECT_NEAR(*std::max_element(w, w + n), 0.99f, 1e-6f);
    EXPECT_NEAR(w[0], 0.08f * 0.99f, 1e-6f);
    EXPECT_NEAR(w[n - 1], 0.08f * 0.99f, 1e-6f);
    for (int i = 0; i < n / 2; ++i) {
        ASSERT_NEAR(w[i], w[n - 1 - i], 1e-6f) << "asymmetric at " << i;
    }

    fft.MakeWindow(1);
    EXPECT_NEAR(w[0], 0.0f, 1e-7f);
    EXPECT_NEAR(*std::max_element(w, w + n), 0.99f, 1e-6f);

    fft.MakeWindow(7);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(w[i], 0.99f);
    }
}

TEST(CFFTTest, BinPositionsAndFrequencies) {
    CFFT fft;
    fft.Init(11);
    EXPECT_EQ(fft.GetSampleRate(), 8000.0f);
    EXPECT_FLOAT_EQ(fft.GetPos(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(fft.GetPos(4000.0f), 1023.0f);  // n/2 - 1
    EXPECT_FLOAT_EQ(fft.GetPos(1000.0f), 256.5f);   // 1000 * 2044 / 8000 + 1
    EXPECT_FLOAT_EQ(fft.GetFreq(256.5f), 1000.0f);
    for (float f : {0.0f, 60.0f, 440.0f, 3399.5f, 4000.0f}) {
        EXPECT_NEAR(fft.GetFreq(fft.GetPos(f)), f, 1e-3f);
    }

    fft.SetSampleRate(16000.0f);
    fft.Init(14);
    EXPECT_FLOAT_EQ(fft.GetPos(8000.0f), 8191.0f);
    EXPECT_FLOAT_EQ(fft.GetFreq(1.0f), 0.0f);
}

TEST(CFFTTest, DestroyThenInitKeepsRate) {
    CFFT fft;
    EXPECT_EQ(fft.GetSize(), 0);
    EXPECT_EQ(fft.GetWindow(), nullptr);
    fft.SetSampleRate(44100.0f);
    fft.Init(16);
    fft.Destroy();
    EXPECT_EQ(fft.GetSize(), 0);
    EXPECT_EQ(fft.GetPower(), 0);
    EXPECT_EQ(fft.GetHalfSize(), 0);
    EXPECT_EQ(fft.GetWindow(), nullptr);
    EXPECT_EQ(fft.GetSampleRate(), 44100.0f);

    fft.Init(7);
    EXPECT_EQ(fft.GetSize(), 128);
    EXPECT_EQ(fft.GetSampleRate(), 44100.0f);
    std::vector<float> x = Noise(128, 7u);
    const std::vector<float> original = x;
    fft.Direct(x.data());
    fft.Inverse(x.data());
    for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_NEAR(x[i], original[i], kTol);
    }

    fft.Init(31);  // no such size: stays empty instead of shifting past the int range
    EXPECT_EQ(fft.GetSize(), 0);
    fft.Init(-1);
    EXPECT_EQ(fft.GetSize(), 0);
}

TEST(CFFTTest, CepstrumOfImpulseAndEcho) {
    constexpr int n = 2048;
    CFFT fft;
    fft.Init(11);

    // A unit impulse has a flat power (2/n)^2: only the constant term 2 ln(4/n^2) remains.
    std::vector<float> x(n, 0.0f);
    x[0] = 1.0f;
    fft.Direct(x.data());
    fft.Cepstrum(x.data());
    const float flat = 2.0f * std::log(4.0f / (static_cast<float>(n) * n));
    EXPECT_NEAR(x[0], flat, 1e-4f);
    for (int i = 1; i < n; ++i) {
        ASSERT_NEAR(x[static_cast<std::size_t>(i)], 0.0f, 1e-4f) << "index " << i;
    }

    // An echo of gain a at delay d: ln|1 + a e^{-iwd}|^2 = 2 sum (-1)^(m+1) a^m / m cos(m w d),
    // so the cepstrum shows 2a, -a^2, 2a^3/3 at d, 2d, 3d.
    constexpr float a = 0.5f;
    constexpr int d = 10;
    std::fill(x.begin(), x.end(), 0.0f);
    x[0] = 1.0f;
    x[d] = a;
    fft.Direct(x.data());
    fft.Cepstrum(x.data());
    EXPECT_NEAR(x[0], flat, 1e-4f);
    EXPECT_NEAR(x[d], 2.0f * a, 1e-4f);
    EXPECT_NEAR(x[2 * d], -a * a, 1e-4f);
    EXPECT_NEAR(x[3 * d], 2.0f * a * a * a / 3.0f, 1e-4f);
    EXPECT_NEAR(x[d + 1], 0.0f, 1e-4f);
    EXPECT_NEAR(x[n - d], 0.0f, 1e-4f);  // a symmetric log power has no odd part

    // Silence: every log power takes the floor -80.59.
    std::fill(x.begin(), x.end(), 0.0f);
    fft.Cepstrum(x.data());
    EXPECT_NEAR(x[0], 2.0f * -80.59f, 1e-3f);
    EXPECT_NEAR(x[1], 0.0f, 1e-4f);
}

TEST(CFFTTest, CepstrumBackOfZeroIsAnImpulse) {
    // exp(0) = 1 in every bin with zero phase: the flat packed spectrum of an impulse n/2.
    constexpr int n = 256;
    CFFT fft;
    fft.Init(8);
    std::vector<float> x(n, 0.0f);
    fft.CepstrumBack(x.data());
    EXPECT_NEAR(x[0], n / 2.0f, 1e-3f);
    for (int i = 1; i < n; ++i) {
        ASSERT_NEAR(x[static_cast<std::size_t>(i)], 0.0f, 1e-3f) << "index " << i;
    }
}

}  // namespace
