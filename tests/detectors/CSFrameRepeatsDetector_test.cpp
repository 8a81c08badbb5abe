// The frame-repeat detector on spoken phrases (espeak-ng, tests/libs/sources/common/
// make_speech.sh) with repeated frames put in at known places, on clean speech, tones and
// silence; and its double FFT against the transform's definition.
#include "detectors/CSFrameRepeatsDetector.h"

#include "detectors/CDFFT.h"
#include "detectors/QDetLib.h"
#include "tests/support/DetectorSignals.h"
#include "tests/support/DetectorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using detector_signals::Signal;

// The transforms against the sums of their definitions, for every size up to 1024.
TEST(CDFFT, TransformsMatchTheirDefinitions) {
    const double kPi = std::acos(-1.0);
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    CDFFT fft;
    for (unsigned n = 2; n <= 1024; n *= 2) {
        SCOPED_TRACE(n);
        std::vector<double> x(2 * n);
        for (double& v : x) {
            v = u(gen);
        }
        std::vector<double> X = x;
        fft.FFT(X.data(), n);
        EXPECT_EQ(fft.GetSize(), n);
        double worst = 0.0;
        for (unsigned k = 0; k < n; ++k) {
            double re = 0.0;
            double im = 0.0;
            for (unsigned t = 0; t < n; ++t) {
                const double a = -2.0 * kPi * static_cast<double>(k) * t / n;
                re += x[2 * t] * std::cos(a) - x[2 * t + 1] * std::sin(a);
                im += x[2 * t] * std::sin(a) + x[2 * t + 1] * std::cos(a);
            }
            worst = std::fmax(worst, std::fabs(re - X[2 * k]) + std::fabs(im - X[2 * k + 1]));
        }
        EXPECT_LT(worst, 1e-5 * n);
        fft.IFFT(X.data(), n);
        for (unsigned i = 0; i < 2 * n; ++i) {
            ASSERT_NEAR(X[i], x[i], 1e-6);
        }

        // Real transform: bins 0 .. n/2 of the complex transform of the real parts.
        std::vector<double> r(n + 2, 0.0);
        std::vector<double> c(2 * n, 0.0);
        for (unsigned t = 0; t < n; ++t) {
            r[t] = x[2 * t];
            c[2 * t] = x[2 * t];
        }
        fft.FFT(c.data(), n);
        fft.RealFFT(r.data(), n);
        for (unsigned i = 0; i < n + 2; ++i) {
            ASSERT_NEAR(r[i], c[i], 1e-6 * n) << i;
        }
        fft.RealIFFT(r.data(), n);
        for (unsigned t = 0; t < n; ++t) {
            ASSERT_NEAR(r[t], x[2 * t], 1e-6) << t;
        }
    }
    // Sizes that are not powers of two keep no tables and change nothing.
    fft.FFTInit(1000);
    EXPECT_EQ(fft.GetSize(), 0u);
    std::vector<double> y = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    fft.FFT(y.data(), 3);
    EXPECT_EQ(y, (std::vector<double>{1.0, 2.0, 3.0, 4.0, 5.0, 6.0}));
    EXPECT_EQ(CDFFT::nextpow2(600), 1024u);
    EXPECT_EQ(CDFFT::nextpow2(1), 1u);
    EXPECT_TRUE(CDFFT::ispow2(512));
    EXPECT_FALSE(CDFFT::ispow2(0));
    EXPECT_EQ(CDFFT::intlog2(1024), 10);
}

class FrameRepeats
    : public detector_test::DetectorTest<ctFrRep, TSFrRepResult, &TUDetectorResult::frRep> {
protected:
    FrameRepeats() : DetectorTest("FrRep", 8000) {}

    // The repeats of channel 0 after each analysis (every second from the fourth second on:
    // the first analysis is not readable).
    static std::vector<double> Repeats(CSContext* h, const Signal& s) {
        std::vector<double> out;
        for (std::size_t at = 0; at + 8000 <= s.size(); at += 8000) {
            EXPECT_EQ(QDET_PutSound(h, s.data() + at, 8000), 8000);
            const TSProcessorResult r = QDET_GetResult(h, 0);
            if (r.ready) {
                out.push_back(r.result.frRep.repeats);
            }
        }
        return out;
    }
};

Signal Speech() {
    Signal s;
    for (int k = 1; k <= 3; ++k) {
        std::ifstream in(std::string(TEST_DATA_DIR) + "/speech/phrase" + std::to_string(k) + ".raw",
                         std::ios::binary);
        const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
            s.push_back(static_cast<short>(static_cast<unsigned char>(b[i]) |
                                           (static_cast<unsigned char>(b[i + 1]) << 8)));
        }
    }
    return s;
}

// Every 0.5 s from 0.25 s on: a 30 ms frame played twice and followed by 40 ms of silence, as
// a concealment that repeats the last good frame and then mutes.
Signal WithRepeats(Signal s) {
    for (std::size_t p = 2000; p + 2000 < s.size(); p += 4000) {
        std::copy(s.begin() + static_cast<long>(p), s.begin() + static_cast<long>(p) + 240,
                  s.begin() + static_cast<long>(p) + 240);
        std::fill(s.begin() + static_cast<long>(p) + 480, s.begin() + static_cast<long>(p) + 800,
                  0);
    }
    return s;
}

TEST_F(FrameRepeats, RepeatsPutIntoSpeech) {
    const Signal speech = Speech();
    if (speech.size() < 48000) {
        GTEST_SKIP() << "no spoken phrases (espeak-ng or sox missing)";
    }
    const std::vector<double> clean = Repeats(Make(), speech);
    const std::vector<double> repeated = Repeats(Make(), WithRepeats(speech));
    ASSERT_EQ(clean.size(), repeated.size());
    ASSERT_GE(clean.size(), 3u);
    double cleanSum = 0.0;
    double repeatedSum = 0.0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        SCOPED_TRACE(i);
        // Six repeats in each window of 3 s; a few false ones in clean speech.
        EXPECT_LE(clean[i], 2.0);
        EXPECT_GE(repeated[i], 3.0);
        EXPECT_LE(repeated[i], 8.0);
        cleanSum += clean[i];
        repeatedSum += repeated[i];
    }
    EXPECT_GE(repeatedSum, 3.0 * cleanSum);
}

// Windows that move on by a second, each analysed with the memo of the one before and
// without: the same repeats and energies to the bit, with the right shift and a wrong one.
TEST(CSFrameRepeatsDetector, MemoOfTheLastWindowChangesNothing) {
    Signal speech = WithRepeats(Speech());
    if (speech.size() < 48000) {
        speech = detector_signals::SignNoise(9000, 48000, 4);
        for (std::size_t p = 2000; p + 2000 < speech.size(); p += 4000) {
            std::copy_n(speech.begin() + static_cast<long>(p), 240,
                        speech.begin() + static_cast<long>(p) + 240);
        }
    }
    for (const long shift : {8000L, 8032L}) {
        SCOPED_TRACE(shift);
        CSFrameRepeatsDetector fast;
        CSFrameRepeatsDetector plain;
        TSFrRepMemo memo;
        for (std::size_t at = 0; at + 24000 <= speech.size(); at += 8000) {
            const std::vector<double> x(speech.begin() + static_cast<long>(at),
                                        speech.begin() + static_cast<long>(at) + 24000);
            double r1 = 0.0;
            double e1 = 0.0;
            double r2 = 0.0;
            double e2 = 0.0;
            fast.DecodeFrameRepeats(x.data(), 24000, r1, e1, &memo, shift);
            plain.DecodeFrameRepeats(x.data(), 24000, r2, e2);
            ASSERT_EQ(r1, r2) << at;
            ASSERT_EQ(e1, e2) << at;
        }
        EXPECT_EQ(memo.frames.size(), 743u);
    }
}

TEST_F(FrameRepeats, SilenceTonesAndReadiness) {
    // Silence: no frame is loud enough; the energy is the 1 that the sum starts from.
    CSContext* h = Make();
    const Signal silence(32000, 0);
    Feed(h, Signal(silence.begin(), silence.begin() + 24000));
    EXPECT_EQ(QDET_GetResult(h, 0).ready, 0);  // one analysis
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrTooFewData);
    Feed(h, Signal(silence.begin(), silence.begin() + 8000));
    const TSFrRepResult r = Ready(h, 0);
    EXPECT_EQ(r.repeats, 0.0);
    EXPECT_DOUBLE_EQ(r.repeatEnergy, 1.0 / 24000.0);
    EXPECT_EQ(r.samples, 32000);

    // A steady sine is periodic at short range: every frame is skipped.
    const Signal sine = detector_signals::AddTone(Signal(40000, 0), 8000.0, 440.0, 8000.0,
                                                  [](std::size_t) { return true; });
    for (double v : Repeats(Make(), sine)) {
        EXPECT_EQ(v, 0.0);
    }
    EXPECT_EQ(QDET_GetFrameSize(Make(1, 16000)), 16000);
}

TEST(CSFrameRepeatsDetector, EnvelopeAndPowerOfAFrame) {
    // Under the half-sine window sum w^2 = L / 2: a constant frame has its own value as its
    // envelope; a half-sine frame sqrt(sum sin^4 / (L / 2)) = sqrt(3 / 4).
    constexpr double kTol = 1e-6;  // the window's angle is formed in single precision
    CSFrameRepeatsDetector d;
    constexpr int L = CSFrameRepeatsDetector::kFrameLength;
    std::vector<double> x(1000, 0.0);
    std::fill(x.begin() + 100, x.begin() + 100 + L, 1000.0);
    EXPECT_NEAR(d.Envelope(x.data(), 1000, 100, L), 1000.0, 1000.0 * kTol);
    for (int k = 0; k < L; ++k) {
        x[static_cast<std::size_t>(500 + k)] = std::sin(std::acos(-1.0) * k / L);
    }
    EXPECT_NEAR(d.Envelope(x.data(), 1000, 500, L), std::sqrt(0.75), kTol);
    // A frame not wholly inside the signal is not read.
    EXPECT_EQ(d.Envelope(x.data(), 1000, 1000 - L + 1, L), 0.0);
    EXPECT_EQ(d.Envelope(x.data(), 1000, -1, L), 0.0);
    EXPECT_EQ(d.Envelope(nullptr, 1000, 0, L), 0.0);

    const double four[] = {1.0, 2.0, 3.0, 4.0};
    EXPECT_EQ(CSFrameRepeatsDetector::GetPow(four, 1, 3), 13.0);  // 4 + 9
    EXPECT_EQ(CSFrameRepeatsDetector::GetPow(four, 0, 4), 30.0);
    EXPECT_EQ(CSFrameRepeatsDetector::GetPow(four, 2, 2), 0.0);
}

TEST_F(FrameRepeats, ChannelZeroIsTheMeanAndTheIgnoredKeys) {
    const Signal speech = Speech();
    if (speech.size() < 48000) {
        GTEST_SKIP() << "no spoken phrases (espeak-ng or sox missing)";
    }
    const Signal repeated = WithRepeats(speech);
    const Signal part(repeated.begin(), repeated.begin() + 32000);
    const Signal quiet(32000, 0);
    CSContext* h = Make(2);
    Feed(h, detector_signals::Interleave({part, quiet}), 16000);
    const TSFrRepResult one = Ready(h, 1);
    EXPECT_GT(one.repeats, 0.0);
    EXPECT_EQ(Ready(h, 2).repeats, 0.0);
    EXPECT_DOUBLE_EQ(Ready(h, 0).repeats, one.repeats / 2.0);
    EXPECT_DOUBLE_EQ(Ready(h, 0).repeatEnergy, (one.repeatEnergy + 1.0 / 24000.0) / 2.0);

    // Two keys are accepted and change nothing: one in each form.
    const double x = 1.0;
    EXPECT_EQ(QDET_SetAny(h, 0, "-------", &x), 0);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "-----------", "1"), 0);
    QDET_GetLastErrorCode();
    EXPECT_EQ(QDET_GetAny(h, 0, "-----------"), nullptr);
    EXPECT_EQ(QDET_GetLastErrorCode(), 0);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "-------", "1"), qdetErrUnknownParameter);
    EXPECT_EQ(QDET_SetAny(h, 0, "-----------", &x), qdetErrUnknownParameter);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "Repeats", "1"), qdetErrUnknownParameter);
    EXPECT_EQ(QDET_SetAnyT(h, 1, "SamplesType", "G711_ALaw"), 0);
    EXPECT_EQ(QDET_GetCodecType(h, 1), ecG711ALaw);
}

}  // namespace
