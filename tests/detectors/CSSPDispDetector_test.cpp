// The spectral features detector on silence, tones, harmonic complexes and seeded white noise
// made here, with the values its formulas give for them; the bounds and the poor flag; the
// channel means of record 0.
#include "detectors/CSSPDispDetector.h"

#include "detectors/QDetLib.h"
#include "libs/sources/common/CFFT.h"
#include "tests/support/DetectorSignals.h"
#include "tests/support/DetectorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using detector_signals::Signal;

constexpr std::size_t kFrame = 2048;

class SPDisp
    : public detector_test::DetectorTest<ctSPDisp, TSSPDispResult, &TUDetectorResult::spDisp> {
protected:
    SPDisp() : DetectorTest("SPDisp", 256) {}

    // The record of channel 0 after the signal was fed.
    TSSPDispResult After(const Signal& s, const detector_test::TextParams& params = {}) {
        CSContext* h = Make(1, 8000, params);
        Feed(h, s);
        return Ready(h, 0);
    }
};

// Sines (Hz, amplitude in 16-bit units) over n samples.
Signal Sines(const std::vector<std::pair<double, double>>& parts, std::size_t n) {
    Signal s(n, 0);
    for (const auto& p : parts) {
        s = detector_signals::AddTone(s, p.second, p.first, 8000.0, [](std::size_t) { return true; });
    }
    return s;
}

Signal WhiteNoise(double sd, std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> g(0.0, sd);
    Signal s(n);
    for (short& v : s) {
        v = static_cast<short>(std::lrint(std::fmax(-32767.0, std::fmin(32767.0, g(gen)))));
    }
    return s;
}

TEST_F(SPDisp, SilenceAndBeforeTheFirstAnalysis) {
    CSContext* h = Make();
    // Ready at once; the record reads zeros before the first analysis.
    const TSSPDispResult before = Ready(h, 0);
    EXPECT_EQ(before.avgPower, 0.0);
    EXPECT_EQ(before.tonality, 0.0);
    Feed(h, Signal(kFrame, 0));
    const TSSPDispResult r = Ready(h, 0);
    EXPECT_EQ(r.avgPower, -120.0);
    EXPECT_EQ(r.numPeaks, 0);
    EXPECT_EQ(r.dissonance, 0.0);
    EXPECT_EQ(r.inharmonicity, 0.0);
    EXPECT_EQ(r.spDisp, 0.0);
    EXPECT_EQ(r.crestFactor, 0.0);
    EXPECT_EQ(r.loudnessN, 0.0);
    EXPECT_EQ(r.loudnessET, 0.0);
    EXPECT_NEAR(r.slope, 0.0, 1e-6);  // every band at 0 + 100
    EXPECT_EQ(r.spectralFlatenessDB, 1.0);
    EXPECT_EQ(r.spectralFlatenessDBDelta, 1.0);  // against the zeros before
    EXPECT_EQ(r.tonality, static_cast<double>(-0.016666668f));
    EXPECT_EQ(r.poor, 0);
    EXPECT_EQ(QDET_GetFrameSize(h), 256);
}

TEST_F(SPDisp, PureTone) {
    // 1000 Hz falls on bin 256: one peak, so no dissonance and no inharmonicity.
    const TSSPDispResult loud = After(Sines({{1000.0, 16000.0}}, kFrame));
    EXPECT_EQ(loud.numPeaks, 1);
    EXPECT_EQ(loud.dissonance, 0.0);
    EXPECT_EQ(loud.inharmonicity, 0.0);
    // All power in one band of 23: the crest factor is about 23, the flatness far below 0.
    EXPECT_GT(loud.crestFactor, 22.0);
    EXPECT_LE(loud.crestFactor, 23.0);
    EXPECT_LT(loud.spectralFlatenessDB, -3.0);
    EXPECT_NEAR(loud.tonality, -loud.spectralFlatenessDB / 60.0, 1e-6);
    EXPECT_NEAR(loud.loudnessET, 0.0, 0.1);  // one band holds nearly all the loudness... of N
    // The average power is 20 log10 of a power: a quarter of the amplitude is 24.08 dB less.
    const TSSPDispResult quiet = After(Sines({{1000.0, 4000.0}}, kFrame));
    EXPECT_NEAR(loud.avgPower - quiet.avgPower, 40.0 * std::log10(4.0), 0.01);
    // By Parseval, the bins 0 .. 1023 of the 2/n-scaled transform hold the power 2/n sum (x w)^2
    // = a^2 mean(w^2) for a sine of amplitude a (full scale 1); mean(w^2) of the Hamming window
    // is 0.3974, so P = 0.3974 a^2 / 1024 and, for a = 4000 / 32768, 20 log10 P = -104.8 dB.
    const double a = 4000.0 / 32768.0;
    EXPECT_NEAR(quiet.avgPower, 20.0 * std::log10(0.3974 * a * a / 1024.0), 0.3);
}

TEST_F(SPDisp, InharmonicityOfHarmonicComplexes) {
    // 200, 400, 600 and 800 Hz, one component twice as strong as the three others.
    const auto complex = [](int strongest) {
        std::vector<std::pair<double, double>> parts;
        for (int k = 1; k <= 4; ++k) {
            parts.emplace_back(200.0 * k, k == strongest ? 8000.0 : 4000.0);
        }
        return Sines(parts, kFrame);
    };
    const TSSPDispResult low = After(complex(1));
    EXPECT_EQ(low.numPeaks, 4);
    EXPECT_GT(low.inharmonicity, 0.0);
    EXPECT_LT(low.inharmonicity, 0.01);  // from the 3.9 Hz spacing of the bins
    // Partials 200 Hz apart lie more than a critical band apart: no dissonance.
    EXPECT_EQ(low.dissonance, 0.0);
    // With 600 Hz strongest, trunc(f / f0) is 0 below it: (199.2 + 398.4 + 199.2) / (4 x 601.6)
    // for equal peaks; the window's scalloping makes the three peaks a little unequal.
    const TSSPDispResult third = After(complex(3));
    EXPECT_EQ(third.numPeaks, 4);
    EXPECT_NEAR(third.inharmonicity, (199.21875 + 398.4375 + 199.21875) / (4.0 * 601.5625),
                0.035);
    // Two partials 40 Hz apart, well within a critical band, are dissonant.
    const TSSPDispResult rough =
        After(Sines({{1000.0, 4000.0}, {1040.0, 4000.0}, {2000.0, 4000.0}}, kFrame));
    EXPECT_EQ(rough.numPeaks, 3);
    EXPECT_GT(rough.dissonance, 0.01);
    EXPECT_LT(rough.dissonance, 0.5);
}

TEST_F(SPDisp, WhiteNoise) {
    const TSSPDispResult r = After(WhiteNoise(3000.0, kFrame, 11));
    // A flat spectrum: band means near each other, flatness near 0 dB, no tonality.
    EXPECT_GT(r.crestFactor, 1.0);
    EXPECT_LT(r.crestFactor, 3.0);
    EXPECT_LT(r.spectralFlatenessDB, 0.0);
    EXPECT_GT(r.spectralFlatenessDB, -0.2);
    EXPECT_LT(r.tonality, 0.004);
    EXPECT_GT(r.loudnessN, 0.0);
    const TSSPDispResult tone = After(Sines({{1000.0, 3000.0}}, kFrame));
    EXPECT_GT(tone.tonality, r.tonality + 0.05);
}

// The detector's power spectrum (1025 bins) of the first 2048 samples: scaled by 2^-15,
// Hamming-windowed, transformed.
std::vector<float> PowerSpectrum(const Signal& s) {
    CFFT fft;
    fft.Init(11);
    fft.MakeWindow(2);
    std::vector<float> frame(kFrame);
    std::vector<float> power(kFrame / 2 + 1);
    for (std::size_t i = 0; i < kFrame; ++i) {
        frame[i] = static_cast<float>(s[i]) * 3.0517578e-05f;
    }
    fft.ImposeWindow(frame.data());
    fft.Direct(frame.data());
    fft.Spectrum(frame.data(), power.data());
    return power;
}

TEST(CSSPDispDetector, PointMeansAndThePeakTestOfOneBin) {
    // S[k] = k: a mean over a whole window is its centre; windows are cut to bins 0 .. 1023.
    std::vector<float> ramp(kFrame / 2 + 1);
    for (std::size_t k = 0; k < ramp.size(); ++k) {
        ramp[k] = static_cast<float>(k);
    }
    EXPECT_EQ(CSSPDispDetector::GetPointAvg(ramp.data(), 300, 5), 300.0f);
    EXPECT_EQ(CSSPDispDetector::GetPointAvg(ramp.data(), 300, 0), 300.0f);
    EXPECT_EQ(CSSPDispDetector::GetPointAvg(ramp.data(), 0, 2), 1.0f);        // 0 .. 2
    EXPECT_EQ(CSSPDispDetector::GetPointAvg(ramp.data(), 1023, 3), 1021.5f);  // 1020 .. 1023
    EXPECT_EQ(CSSPDispDetector::GetPointAvg(ramp.data(), 1024, 0), 0.0f);     // bin 1024: none
    EXPECT_EQ(CSSPDispDetector::GetPointAvg(ramp.data(), 5000, 1), 0.0f);
    EXPECT_EQ(CSSPDispDetector::GetPointAvg(ramp.data(), 300, -1), 0.0f);

    // A 1000 Hz tone has its one peak at bin 256, and the one-bin test agrees bin by bin.
    const std::vector<float> power = PowerSpectrum(Sines({{1000.0, 8000.0}}, kFrame));
    std::vector<int> peaks;
    for (int k = -2; k <= 1026; ++k) {
        if (CSSPDispDetector::CheckPosPoint(power.data(), k)) {
            peaks.push_back(k);
        }
    }
    EXPECT_EQ(peaks, std::vector<int>{256});
    EXPECT_FALSE(CSSPDispDetector::CheckPosPoint(nullptr, 256));
}

TEST_F(SPDisp, NumPeaksDeltaIsSigned) {
    const auto features = [](int components, const TSSPDispFeatures& previous) {
        std::vector<std::pair<double, double>> parts;
        for (int k = 1; k <= components; ++k) {
            parts.emplace_back(250.0 * k, 3000.0);
        }
        return CSSPDispDetector::Analyse(PowerSpectrum(Sines(parts, kFrame)).data(), previous);
    };
    const TSSPDispFeatures twelve = features(12, TSSPDispFeatures{});
    EXPECT_EQ(twelve.numPeaks, 12);
    EXPECT_EQ(twelve.numPeaksDelta, 12.0);
    const TSSPDispFeatures nine = features(9, twelve);
    EXPECT_EQ(nine.numPeaks, 9);
    EXPECT_EQ(nine.numPeaksDelta, -3.0);
}

TEST_F(SPDisp, BoundsAndThePoorFlag) {
    const Signal tone = Sines({{1000.0, 3000.0}}, kFrame);
    // The defaults never make a record poor, nor does the power window alone.
    EXPECT_EQ(After(tone).poor, 0);
    // The tone's average power is about -110 dB.
    const detector_test::TextParams window = {{"AvgPowerThreshLo", "-150"},
                                              {"AvgPowerThreshHi", "0"}};
    EXPECT_EQ(After(tone, window).poor, 0);
    detector_test::TextParams peaks = window;
    peaks.emplace_back("NumPeaksThreshHi", "0.5");
    EXPECT_EQ(After(tone, peaks).poor, 1);
    detector_test::TextParams tonal = window;
    tonal.emplace_back("TonalityThreshLo", "0.9");
    EXPECT_EQ(After(tone, tonal).poor, 1);
    // Outside the power window nothing counts.
    peaks[1].second = "-130";
    peaks[0].second = "-140";
    EXPECT_EQ(After(tone, peaks).poor, 0);

    // A bound that is not a number is refused and stays as it was (off).
    CSContext* h = Make(1, 8000, window);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "NumPeaksThreshHi", "abc"), qdetErrNullParameterValue);
    Feed(h, tone);
    EXPECT_EQ(Ready(h, 0).poor, 0);
    // The raw form sets and enables a bound too; the bounds cannot be read back.
    const double hi = 0.5;
    EXPECT_EQ(QDET_SetAny(h, 0, "numpeaksthreshhi", &hi), 0);
    EXPECT_EQ(Ready(h, 0).poor, 1);
    QDET_GetLastErrorCode();
    EXPECT_EQ(QDET_GetAny(h, 0, "NumPeaksThreshHi"), nullptr);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrUnknownParameter);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "NumPeaksThresh", "1"), qdetErrUnknownParameter);
    // Rebuilding the channels keeps the bounds.
    EXPECT_EQ(QDET_SetNChannels(h, 1), 0);
    Feed(h, tone);
    EXPECT_EQ(Ready(h, 0).poor, 1);
}

TEST_F(SPDisp, ChannelZeroHoldsTheMeans) {
    const Signal a = Sines({{1000.0, 3000.0}}, kFrame);
    const Signal b = Sines({{200.0, 3000.0}, {400.0, 3000.0}, {600.0, 3000.0}}, kFrame);
    CSContext* h = Make(2);
    Feed(h, detector_signals::Interleave({a, b}), 512);
    const TSSPDispResult one = Ready(h, 1);
    const TSSPDispResult two = Ready(h, 2);
    const TSSPDispResult all = Ready(h, 0);
    EXPECT_EQ(one.numPeaks, 1);
    EXPECT_EQ(two.numPeaks, 3);
    EXPECT_EQ(all.numPeaks, 2);
    EXPECT_DOUBLE_EQ(all.avgPower, (one.avgPower + two.avgPower) / 2.0);
    EXPECT_DOUBLE_EQ(all.dissonance, (one.dissonance + two.dissonance) / 2.0);
    EXPECT_EQ(QDET_PutSound(h, a.data(), 3), -1);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrSamplesNotMatchChannels);
}

}  // namespace
