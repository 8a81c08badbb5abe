// The masking threshold model: life cycle, time constants, the tonal curves, the first frame's
// post-masking raise, and the windowed tonal and noise evaluation against the direct one (every
// masker against every bin and band), bit for bit, on speech at 8, 16 and 48 kHz.

#include "fenq/psycho/CPsyMaskMaker.h"

#include "fenq/psycho/CPsyFilter.h"
#include "fenq/psycho/CPsyMaskMaker_internal.h"
#include "libs/sources/common/CFFT.h"
#include "tests/support/FenqSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(CPsyMaskMaker, InitRefusalsAndTheDefaultTimeShift) {
    CPsyMaskMaker maker;
    EXPECT_FALSE(maker.Init(63, 8000.0f, ISF_POWER));
    EXPECT_FALSE(maker.Init(128, 3999.0f, ISF_POWER));
    EXPECT_FALSE(maker.ProcessOneFrame(std::vector<float>(128, 1.0f).data()));
    ASSERT_TRUE(maker.Init(128, 8000.0f, ISF_POWER));
    EXPECT_FLOAT_EQ(maker.GetTimeShift(), 32.0f);  // 128 x 2000 / 8000 ms
    EXPECT_EQ(maker.GetBaseBandCount(), 20);
    EXPECT_FALSE(maker.Init(128, 8000.0f, ISF_POWER));
    EXPECT_FALSE(maker.ProcessOneFrame(nullptr));

    // After ResetIt the defaults are back and the time shift is defaulted anew.
    maker.SetTimeShift(10.0f);
    maker.ResetIt();
    EXPECT_EQ(maker.GetTimeShift(), 0.0f);
    ASSERT_TRUE(maker.Init(256, 8000.0f, ISF_POWER));
    EXPECT_FLOAT_EQ(maker.GetTimeShift(), 64.0f);

    // The band division is taken only before Init.
    maker.SetCriticalRBandsType(CRB_GALUNOV);
    EXPECT_EQ(maker.CriticalBands().GetType(), CRB_FLETCHER);

    // An amplitude of 0 or above 32769 clears the normalisation and the form.
    EXPECT_TRUE(maker.SetNormalizatoinCoefficient(3200.0f));
    EXPECT_EQ(maker.GetForm(), ISF_POWER_AMP);
    EXPECT_FALSE(maker.SetNormalizatoinCoefficient(40000.0f));
    EXPECT_EQ(maker.GetForm(), ISF_NONE);
}

TEST(CPsyMaskMaker, PostAndPreMaskingFactorsOfTheTimeShift) {
    struct TCase {
        long bins;
        float post;
        float pre;
    };

    // exp(-sqrt(32 / 20)), exp(-sqrt(32 / 5)); the same for 64 ms.
    const TCase cases[] = {{128, 0.2823f, 0.0797f}, {256, 0.1672f, 0.0279f}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.bins);
        CPsyMaskMaker maker;
        ASSERT_TRUE(maker.Init(c.bins, 8000.0f, ISF_POWER));
        EXPECT_NEAR(maker.GetPostMaskedPoint(46.0f), c.post, 1e-4f);  // 45 dB are taken off
        EXPECT_NEAR(maker.GetPreMaskedPoint(1.0f), c.pre, 1e-4f);
    }
}

TEST(CToneMaskProcessor, CurvesBetweenTheRowsOfTheMaskingTable) {
    CToneMaskProcessor curve;
    // Every row of the table peaks at offset 0 with its own masker level: the windowed
    // evaluation bounds a curve by its masker level.
    for (int row = 0; row < kToneCurveRows; ++row) {
        for (int i = 0; i < kToneCurvePoints; ++i) {
            EXPECT_LE(dMasksTable[row][i], dMasksTable[row][11]);
        }
    }
    ASSERT_TRUE(curve.Init(112.0f));  // row 1 unchanged
    for (int i = 0; i < kToneCurvePoints; ++i) {
        EXPECT_EQ(curve.Curve()[i], dMasksTable[1][i]);
    }
    EXPECT_EQ(curve.GetMask(0.0f), 112.0f);
    EXPECT_EQ(curve.GetMask(0.25f), 111.0f);  // halfway from 112 to 110
    EXPECT_EQ(curve.GetMask(-9.0f), 0.0f);    // below the table: curve[0]
    EXPECT_EQ(curve.GetMask(11.5f), 0.0f);    // at the end: curve[34]
    ASSERT_TRUE(curve.Init(104.0f));          // halfway between rows 1 and 2
    EXPECT_EQ(curve.GetMask(0.0f), 104.0f);
    EXPECT_EQ(curve.GetMask(-5.0f), 1.0f);  // (2 + 0) / 2
    EXPECT_FALSE(curve.Init(128.0f));
    EXPECT_FALSE(curve.Init(-0.5f));
    EXPECT_EQ(curve.GetMask(0.0f), 0.0f);  // a refused level leaves a zero curve
    EXPECT_TRUE(curve.Init(0.0f));
}

// A flat frame in dB: no peaks, so neither tonal nor noise maskers; the floor stage sets both
// masks to 1 % of the peak level.
TEST(CPsyMaskMaker, TheFirstFrameRaisesTheMixMaskToZeroDecibels) {
    for (const bool post : {true, false}) {
        SCOPED_TRACE(post);
        CPsyMaskMaker maker;
        maker.SetHearingThresholdFlag(false);
        maker.SetHThreshShifterFlag(false);
        maker.SetPostMaskingFlag(post);
        ASSERT_TRUE(maker.Init(128, 8000.0f, ISF_DB));
        const std::vector<float> frame(128, -20.0f);
        ASSERT_TRUE(maker.ProcessOneFrame(frame.data()));
        const float* mix = maker.GetPRMask();
        const float floor = 0.01f * -20.0f;
        EXPECT_EQ(mix[0], floor);
        for (int k = 1; k < 128; ++k) {
            ASSERT_EQ(mix[k], post ? 0.0f : floor) << k;
        }
    }
}

TEST(CPsyMaskMaker, ABinAtExactlyZeroDecibelsIsNoise) {
    CPsyMaskMaker maker;
    maker.SetHearingThresholdFlag(false);
    maker.SetHThreshShifterFlag(false);
    ASSERT_TRUE(maker.Init(128, 8000.0f, ISF_DB));
    std::vector<float> frame(128, -30.0f);
    frame[40] = 0.0f;   // a peak of 0 dB
    frame[80] = 50.0f;  // a tonal peak
    ASSERT_TRUE(maker.ProcessOneFrame(frame.data()));
    EXPECT_EQ(maker.ToneMap()[40], 0.0f);
    EXPECT_EQ(maker.NoiseMap()[40], 0.0f);
    EXPECT_EQ(maker.ToneMap()[80], 50.0f);
    EXPECT_EQ(maker.NoiseMap()[80], 0.0f);
    // The tonal masker raised the tone mask around itself: its own bin gets the curve at
    // offset 0, its level.
    EXPECT_EQ(maker.ToneMask()[80], 50.0f);
}

// ---- Windowed against direct evaluation ----

std::vector<double> ReadPhrase(int i) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/speech/phrase" + std::to_string(i) + ".raw",
                     std::ios::binary);
    std::vector<double> x;
    std::int16_t s = 0;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s)) {
        x.push_back(s);
    }
    return x;
}

// 8000 Hz samples at a whole multiple of that rate, by linear interpolation.
std::vector<double> Upsample(const std::vector<double>& x, int factor) {
    std::vector<double> y;
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        for (int j = 0; j < factor; ++j) {
            y.push_back(x[i] + (x[i + 1] - x[i]) * j / factor);
        }
    }
    return y;
}

// Power spectra of frames a third of a frame apart, as the comparison makes them (Hamming
// window, samples at an amplitude of 3200 for full scale).
std::vector<std::vector<float>> Spectra(const std::vector<double>& x, int power, int frames) {
    CFFT fft;
    fft.Init(power);
    fft.MakeWindow(2);
    const int n = fft.GetSize();
    std::vector<std::vector<float>> out;
    std::vector<float> frame(static_cast<std::size_t>(n));
    for (std::size_t start = 0; out.size() < static_cast<std::size_t>(frames) &&
                                start + static_cast<std::size_t>(n) <= x.size();
         start += static_cast<std::size_t>(n / 3)) {
        for (int i = 0; i < n; ++i) {
            frame[static_cast<std::size_t>(i)] =
                static_cast<float>(x[start + static_cast<std::size_t>(i)] / 32768.0) * 3200.0f;
        }
        fft.ImposeWindow(frame.data());
        fft.Direct(frame.data());
        std::vector<float> p(static_cast<std::size_t>(n / 2 + 1));
        fft.Spectrum(frame.data(), p.data());
        p.resize(static_cast<std::size_t>(n / 2));
        out.push_back(p);
    }
    return out;
}

bool SameBits(const float* a, const float* b, long n) {
    return std::memcmp(a, b, static_cast<std::size_t>(n) * sizeof(float)) == 0;
}

struct TEquivalenceCase {
    const char* name;
    int rate;
    int fftPower;
    ENoiseLevelCalculationMode nlc;
    ECriticalBandTypes bands;
};

void ExpectSameAsDirect(const std::vector<double>& x, const TEquivalenceCase& c, int frames) {
    const std::vector<std::vector<float>> spectra = Spectra(x, c.fftPower, frames);
    ASSERT_GE(spectra.size(), 4u);
    const long n = static_cast<long>(spectra[0].size());
    CPsyFilter fast;
    CPsyFilter plain;
    TPsyMaskMakerAccess::SetPlainEvaluation(plain.Maker(), true);
    for (CPsyFilter* f : {&fast, &plain}) {
        f->SetNLCMode(c.nlc);
        f->SetCriticalRBandsType(c.bands);
        ASSERT_TRUE(f->Init(n, static_cast<float>(c.rate), ISF_POWER_AMP));
        f->SetNormalizatoinCoefficient(3200.0f);
        f->SetTimeShift(static_cast<float>(2 * n) * 1000.0f / (static_cast<float>(c.rate) * 3.0f));
    }
    for (std::size_t t = 0; t < spectra.size(); ++t) {
        SCOPED_TRACE(testing::Message() << "frame " << t);
        ASSERT_TRUE(fast.PutSpectrum(spectra[t].data(), nullptr));
        ASSERT_TRUE(plain.PutSpectrum(spectra[t].data(), nullptr));
        const CPsyMaskMaker& a = fast.Maker();
        const CPsyMaskMaker& b = plain.Maker();
        ASSERT_TRUE(SameBits(a.ToneMask().data(), b.ToneMask().data(), n));
        ASSERT_TRUE(SameBits(a.NoiseMask().data(), b.NoiseMask().data(), n));
        ASSERT_TRUE(SameBits(a.GetPRMask(), b.GetPRMask(), n));
        ASSERT_TRUE(SameBits(a.GetPPreMask(), b.GetPPreMask(), n));
        ASSERT_TRUE(SameBits(fast.GetPSpectrum(), plain.GetPSpectrum(), n));
    }
    // The frames were really filtered: bins were set to 0 by both masks.
    EXPECT_GT(fast.GetNNullSamples(), 0);
    EXPECT_LT(fast.GetNNullSamples(), fast.GetNAvlSamples());
}

const TEquivalenceCase kEquivalenceCases[] = {
    {"8 kHz, the comparison's frame", 8000, 13, NLC_MEAN, CRB_FLETCHER},
    {"8 kHz, maximum noise level", 8000, 11, NLC_MAXIMUM, CRB_FLETCHER},
    {"8 kHz, middle noise level, Zwicker", 8000, 11, NLC_MIDDLE, CRB_ZWICKER},
    {"8 kHz, music bands", 8000, 11, NLC_MEAN, CRB_MUSIC},
    {"16 kHz", 16000, 12, NLC_MEAN, CRB_FLETCHER},
    {"48 kHz", 48000, 13, NLC_MEAN, CRB_FLETCHER},
};

TEST(CPsyMaskMaker, WindowedEvaluationMatchesTheDirectOneOnSpokenPhrases) {
    std::vector<double> speech;
    for (int i = 1; i <= 3; ++i) {
        const std::vector<double> phrase = ReadPhrase(i);
        speech.insert(speech.end(), phrase.begin(), phrase.end());
    }
    if (speech.size() < 16000) {
        GTEST_SKIP() << "no spoken phrases (espeak-ng or sox missing)";
    }
    for (const TEquivalenceCase& c : kEquivalenceCases) {
        SCOPED_TRACE(c.name);
        ExpectSameAsDirect(Upsample(speech, c.rate / 8000), c, 8);
    }
}

TEST(CPsyMaskMaker, WindowedEvaluationMatchesTheDirectOneOnSyntheticSpeech) {
    for (const TEquivalenceCase& c : kEquivalenceCases) {
        SCOPED_TRACE(c.name);
        fenq_signals::TWave x = fenq_signals::SyntheticSpeech(c.rate, 12000.0, 2, 0.1);
        fenq_signals::AddNoise(x, 30.0, 5);
        ExpectSameAsDirect(x, c, 6);
    }
}

TEST(CPsyMaskMaker, OutsideItsWindowATonalMaskerStillRaisesEveryBinToZero) {
    // A quiet frame leaves both masks below 0 dB (1 % of a negative peak); the tonal stage of
    // the next frame's masker then raises every bin to at least 0, far from it too.
    CPsyMaskMaker fast;
    CPsyMaskMaker plain;
    TPsyMaskMakerAccess::SetPlainEvaluation(plain, true);
    for (CPsyMaskMaker* m : {&fast, &plain}) {
        ASSERT_TRUE(m->Init(512, 8000.0f, ISF_DB));
        m->LoadInSpectrum(std::vector<float>(512, -40.0f).data());
        m->ProcessFluidsLevel();
        std::vector<float> loud(512, -40.0f);
        loud[20] = 60.0f;
        m->LoadInSpectrum(loud.data());
        m->DivideForTonesAndNoises();
        m->ProcessTonesPart();
    }
    ASSERT_EQ(fast.ToneMap()[20], 60.0f);
    EXPECT_EQ(fast.ToneMask(), plain.ToneMask());
    EXPECT_EQ(fast.ToneMask()[511], 0.0f);
    EXPECT_EQ(fast.ToneMask()[20], 60.0f);
}

// ---- The filter ----

TEST(CPsyFilter, HandsBackThePreviousFrameMasked) {
    CPsyFilter filter;
    ASSERT_TRUE(filter.Init(128, 8000.0f, ISF_POWER));
    EXPECT_FALSE(filter.Init(128, 8000.0f, ISF_POWER));
    std::vector<float> a(128);
    std::vector<float> b(128);
    for (int k = 0; k < 128; ++k) {
        a[static_cast<std::size_t>(k)] = 1e6f * (1.0f + static_cast<float>(k % 7));
        b[static_cast<std::size_t>(k)] = 1e5f * (1.0f + static_cast<float>(k % 5));
    }
    ASSERT_TRUE(filter.PutSpectrum(a.data(), nullptr));
    // No previous frame yet: the zeroed start buffer.
    EXPECT_EQ(std::vector<float>(filter.GetPSpectrum(), filter.GetPSpectrum() + 128),
              std::vector<float>(128, 0.0f));
    EXPECT_EQ(filter.GetNAvlSamples(), 128);
    ASSERT_TRUE(filter.PutSpectrum(b.data(), nullptr));
    const float* out = filter.GetPSpectrum();
    EXPECT_EQ(out[0], a[0]);  // bin 0 is never set to 0
    int kept = 0;
    for (int k = 1; k < 128; ++k) {
        ASSERT_TRUE(out[k] == 0.0f || out[k] == a[static_cast<std::size_t>(k)]) << k;
        kept += out[k] != 0.0f ? 1 : 0;
    }
    EXPECT_GT(kept, 0);
    EXPECT_EQ(filter.GetNAvlSamples(), 256);
    filter.ResetIt();
    EXPECT_EQ(filter.GetPSpectrum(), nullptr);
    EXPECT_FALSE(filter.PutSpectrum(a.data(), nullptr));
    // The mask maker refuses a rate below 4000 Hz, and so does the filter.
    EXPECT_FALSE(filter.Init(128, 3000.0f, ISF_POWER));
}

TEST(CPsyFilter, WithPreMaskingOffThePreMaskSettlesNearTheFormsZero) {
    // The pre-mask keeps its start value of 0 dB and is converted back at every frame: in
    // form 5 at 3200 it settles where 10^(x / 10) x 3200^2 / 32767^2 = x, about 0.0096.
    CPsyFilter filter;
    filter.SetPreMaskingFlag(false);
    ASSERT_TRUE(filter.Init(128, 8000.0f, ISF_POWER_AMP));
    filter.SetNormalizatoinCoefficient(3200.0f);
    const std::vector<float> frame(128, 1.0f);
    for (int t = 0; t < 20; ++t) {
        ASSERT_TRUE(filter.PutSpectrum(frame.data(), nullptr));
    }
    EXPECT_NEAR(filter.Maker().GetPPreMask()[10], 0.0096f, 0.0001f);
}

}  // namespace
