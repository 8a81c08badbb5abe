// Spectrum pairs of a comparison: sub-bands of equal width up to half the sampling frequency,
// scaled to a common maximum of 100, and the codes for missing spectra and bad counts.

#include "fenq/engine/CMainVQProcessor.h"
#include "tests/support/FenqSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

namespace {

using namespace fenq_signals;

constexpr int kRate = 8000;

// Bursts of a tone (half a second on, half off) over a little noise.
TWave ToneBursts(double hz, int bursts = 6) {
    TWave x(static_cast<std::size_t>(kRate / 2), 0.0);
    for (int i = 0; i < bursts; ++i) {
        Append(x, Tone(kRate, 0.5, 8000.0, hz));
        Append(x, TWave(static_cast<std::size_t>(kRate / 2), 0.0));
    }
    AddNoise(x, 20.0, 3);
    return x;
}

// An engine after one successful comparison of two signals (its accumulators still held).
std::unique_ptr<CMainVQProcessor> Compared(const TWave& source, const TWave& test) {
    auto engine = std::make_unique<CMainVQProcessor>();
    engine->SetNParts(-1);
    TTempFile s("source.wav");
    TTempFile t("test.wav");
    EXPECT_TRUE(WriteWav(s.path(), source, kRate));
    EXPECT_TRUE(WriteWav(t.path(), test, kRate));
    EXPECT_EQ(engine->LOpenFiles(s.c_str(), t.c_str(), nullptr), VQE_NONE);
    engine->AllMainsFiles(0, nullptr);
    EXPECT_EQ(engine->GetErrorCode(), VQE_NONE);
    return engine;
}

TEST(FillSpecPiars, AToneFallsInItsSubBandAndTheLargestValueIs100) {
    // 16 sub-bands of 250 Hz at 8000 Hz: 1100 Hz lies in the fifth, 1000 to 1250 Hz.
    const TWave x = ToneBursts(1100.0);
    auto engine = Compared(x, x);
    for (int count : {8, 16, 32}) {
        SCOPED_TRACE(count);
        std::vector<float> reference(static_cast<std::size_t>(count), -1.0f);
        std::vector<float> test(reference.size(), -1.0f);
        ASSERT_EQ(engine->FillSpecPiars(reference.data(), test.data(), count), 0);
        EXPECT_EQ(reference, test);  // identical files
        const auto top = std::max_element(reference.begin(), reference.end());
        EXPECT_EQ(*top, 100.0f);
        EXPECT_EQ(top - reference.begin(), 1100 / (4000 / count));
        for (float v : reference) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 100.0f);
        }
    }
}

TEST(ScaleSpecPairs, TheLargestIsExactly100WhereSinglePrecisionWouldMissIt) {
    // For these largest values 100.0f * v / v comes out as 100.00000762939453 or
    // 99.99999237060547; the values below them keep the plain single-precision quotient.
    for (const float largest : {0x1.47ae16p+0f, 0x1.47ae18p+0f, 0x1.47ae28p+0f}) {
        SCOPED_TRACE(largest);
        const float below = std::nextafter(largest, 0.0f);
        float reference[8] = {0.25f, largest, 0.5f, 0.0f, below, 1.0f, 0.125f, 0.75f};
        float test[8] = {largest, 0.3f, 0.0f, 0.9f, 1.1f, 0.2f, 0.6f, 0.4f};
        float expected[8];
        float expectedTest[8];
        for (int k = 0; k < 8; ++k) {
            expected[k] = 100.0f * reference[k] / largest;
            expectedTest[k] = 100.0f * test[k] / largest;
        }
        CMainVQProcessor::ScaleSpecPairs(reference, test, 8);
        EXPECT_EQ(reference[1], 100.0f);
        EXPECT_EQ(test[0], 100.0f);
        EXPECT_LE(reference[4], 100.0f);
        for (int k : {0, 2, 3, 5, 6, 7}) {
            EXPECT_EQ(reference[k], expected[k]) << k;
        }
        for (int k = 1; k < 8; ++k) {  // the test array is scaled by the same largest value
            EXPECT_EQ(test[k], expectedTest[k]) << k;
        }
    }
    float zeros[8] = {};
    float other[8] = {};
    CMainVQProcessor::ScaleSpecPairs(zeros, other, 8);
    EXPECT_EQ(zeros[0], 0.0f);
}

TEST(FillSpecPiars, ALowPassedTestKeepsTheLowBandsAndLosesTheHighOnes) {
    // Half-second bursts of white noise between quiet stretches: every sub-band holds about
    // the same level.
    TWave x(static_cast<std::size_t>(7 * kRate), 0.0);
    TWave noise = x;
    TWave hiss = x;
    AddNoise(noise, 3000.0, 8);
    AddNoise(hiss, 20.0, 3);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = (i / (kRate / 2)) % 2 == 1 ? noise[i] : hiss[i];
    }
    const TWave y = BandPass(x, kRate, 0.0, 1500.0);
    auto engine = Compared(x, y);
    float reference[8];
    float test[8];
    ASSERT_EQ(engine->FillSpecPiars(reference, test, 8), 0);
    EXPECT_EQ(std::max(*std::max_element(std::begin(reference), std::end(reference)),
                       *std::max_element(std::begin(test), std::end(test))),
              100.0f);
    for (int k = 0; k < 2; ++k) {  // below 1000 Hz
        EXPECT_NEAR(test[k], reference[k], 0.05 * reference[k]) << k;
    }
    for (int k = 4; k < 8; ++k) {  // 2000 Hz and above
        EXPECT_LT(test[k], 0.25f * reference[k]) << k;
    }
}

TEST(FillSpecPiars, CodesLeaveTheArraysUntouched) {
    const TWave x = ToneBursts(700.0);
    auto engine = Compared(x, x);
    std::vector<float> a(32, -7.0f);
    std::vector<float> b(32, -7.0f);
    for (int count : {0, 12, 64, -8}) {
        EXPECT_EQ(engine->FillSpecPiars(a.data(), b.data(), count), 3) << count;
    }
    EXPECT_EQ(engine->FillSpecPiars(nullptr, nullptr, 8), 3);
    EXPECT_EQ(a, std::vector<float>(32, -7.0f));
    EXPECT_EQ(b, std::vector<float>(32, -7.0f));
    // Released (or never filled) accumulators hold no frames: the source comes first.
    engine->FLFini();
    EXPECT_EQ(engine->FillSpecPiars(a.data(), b.data(), 12), 1);
    EXPECT_EQ(CMainVQProcessor().FillSpecPiars(a.data(), b.data(), 8), 1);
    EXPECT_EQ(a, std::vector<float>(32, -7.0f));
}

TEST(FillSigSpectrum, TheMeanSpectrumOverThePartsPeaksAtTheTone) {
    const TWave x = ToneBursts(1000.0);
    auto engine = Compared(x, x);
    const int n = engine->GetSrcSigIntegratorSize();
    ASSERT_EQ(n, engine->GetSpeechIntegrator(0, 0).bins);
    ASSERT_EQ(engine->GetCodSigIntegratorSize(), n);
    std::vector<float> source(static_cast<std::size_t>(n));
    std::vector<float> test(static_cast<std::size_t>(n));
    ASSERT_EQ(engine->FillSrcSigSpectrum(source.data()), n);
    ASSERT_EQ(engine->FillCodSigSpectrum(test.data()), n);
    EXPECT_EQ(source, test);
    // Bin k stands for k * 4000 / (n - 1) Hz.
    const auto peak = std::max_element(source.begin(), source.end()) - source.begin();
    EXPECT_NEAR(static_cast<double>(peak) * 4000.0 / (n - 1), 1000.0, 2.0 * 4000.0 / (n - 1));
    engine->FLFini();
    EXPECT_EQ(engine->GetSrcSigIntegratorSize(), 0);
    EXPECT_EQ(engine->FillSrcSigSpectrum(source.data()), 0);
}

}  // namespace
