#include "libs/sources/common/CVAD.h"

#include "tests/support/FenqSignals.h"
#include "tests/support/RawPcm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kFs = 8000;
constexpr int kFrame = CVAD::kFrameSize;
// Frames after which a background that was present from the start has been learned: the
// start-up uses it as speech, the minimum tracker corrects that after frame 128.
constexpr int kLearnedFrames = 200;
// Frames into a pause before it must read as noise: the 30 ms window and the hangover.
constexpr int kPauseSettleFrames = 10;

// Reads the inner state that the public interface does not show.
class CVADProbe : public CVAD {
public:
    using CVAD::AzLSP;
    using CVAD::Levinsone;
    using CVAD::MakeDec;

    int FrameCount() const { return m_FrameCount; }

    int LessCount() const { return m_LessCount; }
};

std::vector<short> Tone(int n, double amplitude, double hz) {
    std::vector<short> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] =
            static_cast<short>(std::lrint(amplitude * std::sin(2.0 * kPi * hz * i / kFs)));
    }
    return x;
}

void AddNoise(std::vector<short>& x, double sd, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> dist(0.0, sd);
    for (short& v : x) {
        v = static_cast<short>(std::clamp(std::lrint(v + dist(gen)), -32768L, 32767L));
    }
}

std::vector<short> Noise(int n, double sd, unsigned seed) {
    std::vector<short> x(static_cast<std::size_t>(n), 0);
    AddNoise(x, sd, seed);
    return x;
}

std::vector<short> Concat(std::initializer_list<std::vector<short>> parts) {
    std::vector<short> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

std::vector<bool> Decide(CVAD& vad, const std::vector<short>& x) {
    std::vector<bool> marks;
    for (std::size_t i = 0; i + kFrame <= x.size(); i += kFrame) {
        marks.push_back(vad.GoOne(&x[i]));
    }
    return marks;
}

std::vector<bool> Decide(const std::vector<short>& x) {
    CVAD vad;
    vad.Init();
    return Decide(vad, x);
}

int CountVoice(const std::vector<bool>& marks, std::size_t from, std::size_t to) {
    return static_cast<int>(std::count(marks.begin() + static_cast<std::ptrdiff_t>(from),
                                       marks.begin() + static_cast<std::ptrdiff_t>(to), true));
}

// Per-frame truth: 1 speech, 0 settled pause, -1 not judged (onsets, ends, gaps in a word).
struct Labelled {
    std::vector<short> samples;
    std::vector<int> truth;
};

// Sample mask: 0 pause, 1 steady speech, 2 speech ramp or short gap.
std::vector<int> FrameTruth(const std::vector<int>& mask) {
    const int frames = static_cast<int>(mask.size()) / kFrame;
    std::vector<int> truth(static_cast<std::size_t>(frames), -1);
    long lastSpeech = -1000000;
    for (int f = 0; f < frames; ++f) {
        bool allSpeech = true;
        bool anySpeech = false;
        for (int k = 0; k < kFrame; ++k) {
            const long i = static_cast<long>(f) * kFrame + k;
            const int m = mask[static_cast<std::size_t>(i)];
            allSpeech = allSpeech && m == 1;
            if (m != 0) {
                anySpeech = true;
                lastSpeech = i;
            }
        }
        if (allSpeech) {
            truth[static_cast<std::size_t>(f)] = 1;
        } else if (!anySpeech && static_cast<long>(f) * kFrame - lastSpeech >=
                                     static_cast<long>(kPauseSettleFrames) * kFrame) {
            truth[static_cast<std::size_t>(f)] = 0;
        }
    }
    return truth;
}

// Speech-like signal: four words of three voiced syllables with 1.2 s pauses and a 0.6 s
// lead-in at 8000 Hz, peak 6000, with the frame truth of its labels.
Labelled SyntheticSpeech(double noiseSd, unsigned seed) {
    std::vector<int> mask;
    const fenq_signals::TWave x =
        fenq_signals::SyntheticSpeech(static_cast<int>(kFs), 6000.0, 4, 0.6, 1.2, 1.2, &mask);
    Labelled out;
    out.samples.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        out.samples[i] = static_cast<short>(std::lrint(x[i]));
    }
    if (noiseSd > 0.0) {
        AddNoise(out.samples, noiseSd, seed);
    }
    out.truth = FrameTruth(mask);
    return out;
}

struct Score {
    int speech = 0;
    int speechVoiced = 0;
    int pauses = 0;
    int pausesVoiced = 0;
};

Score Judge(const std::vector<bool>& marks, const std::vector<int>& truth, int pausesFrom) {
    Score s;
    for (std::size_t f = 0; f < std::min(marks.size(), truth.size()); ++f) {
        if (truth[f] == 1) {
            ++s.speech;
            s.speechVoiced += marks[f] ? 1 : 0;
        } else if (truth[f] == 0 && static_cast<int>(f) >= pausesFrom) {
            ++s.pauses;
            s.pausesVoiced += marks[f] ? 1 : 0;
        }
    }
    return s;
}

// ---------------------------------------------------------------------------------------------

TEST(CVADTest, DigitalSilenceIsNeverVoice) {
    CVADProbe vad;
    vad.Init();
    const std::vector<short> frame(kFrame, 0);
    EXPECT_FALSE(vad.GoOne(frame.data()));
    // r[0] raised to 1.0: E = 10 log10(1 / 240).
    EXPECT_NEAR(vad.GetPrevEnergy(), 10.0 * std::log10(1.0 / 240.0), 1e-3);
    EXPECT_NEAR(vad.GetPrevEnergy(), -23.80f, 0.01f);
    EXPECT_EQ(vad.LessCount(), 1);
    for (int f = 2; f <= 16; ++f) {
        ASSERT_FALSE(vad.GoOne(frame.data())) << "frame " << f;
    }
    // No start-up frame reached 21 dB: MeanE stays 0, so MeanSE = -10 and MeanSLE = -12. The
    // low band of a flat autocorrelation is r[0] times the filter's lag-0 value, 0.2402.
    const float e = vad.GetPrevEnergy();
    const float eLow = static_cast<float>(10.0 * std::log10(0.24017939691329 / 240.0));
    EXPECT_NEAR(vad.GetLowE(), eLow, 1e-3f);
    EXPECT_NEAR(vad.GetSE(), -10.0f - e, 1e-4f);
    EXPECT_NEAR(vad.GetSLE(), -12.0f - eLow, 1e-3f);
    EXPECT_EQ(vad.GetSZC(), 0.0f);
    EXPECT_EQ(vad.GetMin(), 1e38f) << "every eighth frame stores the minimum and restarts it";
    EXPECT_EQ(vad.GetVFlag(), 0);
    EXPECT_FALSE(vad.GoOne(frame.data()));
    EXPECT_NEAR(vad.GetMin(), e, 1e-4f);
    for (int f = 18; f <= 3000; ++f) {
        ASSERT_FALSE(vad.GoOne(frame.data())) << "frame " << f;
    }
    EXPECT_EQ(vad.LessCount(), 16);  // counted during start-up only
}

TEST(CVADTest, SilenceGivesEvenlySpreadLineSpectrum) {
    // Flat autocorrelation: A(z) = 1, whose line spectral frequencies split 0 .. pi into 11.
    CVAD vad;
    vad.Init();
    const std::vector<short> frame(kFrame, 0);
    vad.GoOne(frame.data());
    float lsp[CVAD::kOrder];
    float lsf[CVAD::kOrder];
    float rc[CVAD::kOrder];
    vad.GetLSP(lsp);
    vad.GetLSF(lsf);
    vad.GetRCFwd(rc);
    // Four bisections and an interpolation of a 60-point grid.
    constexpr float kRootTol = 2e-4f;
    for (int i = 0; i < CVAD::kOrder; ++i) {
        EXPECT_NEAR(lsp[i], std::cos((i + 1) * kPi / 11.0), kRootTol) << "lsp " << i;
        EXPECT_NEAR(lsf[i], (i + 1) / 22.0, kRootTol) << "lsf " << i;
        EXPECT_EQ(rc[i], 0.0f);
    }
    float rc0 = 1.0f;
    float rc1 = 1.0f;
    vad.GetRC(rc0, rc1);
    EXPECT_EQ(rc0, 0.0f);
    EXPECT_EQ(rc1, 0.0f);
}

TEST(CVADTest, FeaturesStayInTheirRanges) {
    const Labelled sig = SyntheticSpeech(60.0, 11u);
    CVAD vad;
    vad.Init();
    float lsp[CVAD::kOrder];
    float lsf[CVAD::kOrder];
    for (std::size_t i = 0; i + kFrame <= sig.samples.size(); i += kFrame) {
        vad.GoOne(&sig.samples[i]);
        vad.GetLSP(lsp);
        vad.GetLSF(lsf);
        for (int k = 0; k < CVAD::kOrder; ++k) {
            ASSERT_GE(lsf[k], 0.0f);
            ASSERT_LE(lsf[k], 0.5f);
            ASSERT_GE(lsp[k], -1.0f);
            ASSERT_LE(lsp[k], 1.0f);
            if (k > 0) {
                ASSERT_LT(lsf[k - 1], lsf[k]) << "frame " << i / kFrame;
            }
        }
    }
}

TEST(CVADTest, EnergyBoundDuringAndAfterStartUp) {
    // A 1 kHz tone of amplitude 40 reads about 24.9 dB once the window is full.
    const std::vector<short> tone25 = Tone(100 * kFrame, 40.0, 1000.0);
    {
        CVAD vad;
        vad.Init();
        const std::vector<bool> marks = Decide(vad, tone25);
        EXPECT_NEAR(vad.GetPrevEnergy(), 24.9f, 0.2f);
        EXPECT_EQ(CountVoice(marks, 0, 15), 15) << "start-up frames from 21 dB are voice";
    }
    {
        CVAD vad;
        vad.Init();
        vad.SetEnergyBound(30.0f);
        const std::vector<bool> marks = Decide(vad, tone25);
        EXPECT_EQ(CountVoice(marks, 0, 15), 0) << "start-up frames below the bound are noise";
    }
    // About 21.8 dB: voice by default (the start-up learned it as speech and it stays above
    // the background), noise under a bound of 30 since it is below 0.75 * 30 = 22.5 dB.
    const std::vector<short> tone22 = Tone(100 * kFrame, 28.0, 1000.0);
    {
        CVAD vad;
        vad.Init();
        const std::vector<bool> marks = Decide(vad, tone22);
        EXPECT_GT(vad.GetPrevEnergy(), 21.5f);
        EXPECT_LT(vad.GetPrevEnergy(), 22.5f);
        EXPECT_EQ(CountVoice(marks, 16, 60), 44);
    }
    {
        CVAD vad;
        vad.Init();
        vad.SetEnergyBound(30.0f);
        EXPECT_EQ(CountVoice(Decide(vad, tone22), 0, 100), 0);
    }
}

TEST(CVADTest, EnergyBoundHasAFloorOf21) {
    CVAD vad;  // constructed ready, as after Init
    EXPECT_EQ(vad.GetEnergyBound(), 21.0f);
    vad.SetEnergyBound(10.0f);
    EXPECT_EQ(vad.GetEnergyBound(), 21.0f);
    vad.SetEnergyBound(21.5f);
    EXPECT_EQ(vad.GetEnergyBound(), 21.5f);
    vad.Init();
    EXPECT_EQ(vad.GetEnergyBound(), 21.0f);
}

struct VoteCase {
    const char* name;
    float dSLE, dSE, SD, dSZC;
    int holding;  // conditions that hold, counted by hand
    bool voice;
};

// Each row's count is worked out line by line from the decision table.
constexpr VoteCase kVoteCases[] = {
    {"nothing", 5.0f, 5.0f, 0.0f, 0.0f, 0, false},
    {"eight", -10.0f, -10.0f, 0.0f, 0.0f, 8, false},       // 2 3 4 7 8 9 12 13
    {"nine", -16.0f, -10.0f, 0.0f, 0.0f, 9, false},        // + 10
    {"ten", -16.0f, -13.0f, 0.0f, 0.0f, 10, true},         // + 5
    {"nine_b", -13.0f, -13.0f, 0.0f, 0.0f, 9, false},      // 2 3 4 5 7 8 9 12 13
    {"ten_b", -20.0f, -20.0f, 0.0f, 0.0f, 10, true},       // + 10
    {"thirteen", -20.0f, -20.0f, 0.002f, 0.0f, 13, true},  // all but 11
    // Lines 7 .. 9 read the full-band difference: with the low-band one they would fail here
    // and leave 9.
    {"lines_7_to_9_on_dSE", -3.0f, -13.0f, 0.001f, 0.0f, 12, true},
};

TEST(CVADTest, DecisionNeedsTenOfFourteenLines) {
    for (const VoteCase& c : kVoteCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CVADProbe::MakeDec(c.dSLE, c.dSE, c.SD, c.dSZC), c.voice)
            << c.holding << " lines hold";
    }
}

TEST(CVADTest, NumericalGuardsFallBack) {
    // One float division and a few products per coefficient.
    constexpr float kTol = 1e-6f;
    CVADProbe vad;
    vad.Init();
    // r = 100, 50, 0, ...: the autocorrelation of e[t] + e[t-1], whose order-10 predictor has
    // A[j] = (-1)^j (11 - j) / 11 and reflection coefficients -1/2, 1/3, -1/4, ..., 1/11.
    float r[CVAD::kLagCount + 1] = {100.0f, 50.0f};
    float a[CVAD::kOrder + 1];
    float rc[CVAD::kOrder] = {};
    vad.Levinsone(r, a, rc);
    for (int j = 0; j <= CVAD::kOrder; ++j) {
        EXPECT_NEAR(a[j], (j % 2 == 0 ? 1.0f : -1.0f) * (11 - j) / 11.0f, kTol) << "A " << j;
    }
    for (int k = 0; k < CVAD::kOrder; ++k) {
        EXPECT_NEAR(rc[k], (k % 2 == 0 ? -1.0f : 1.0f) / (k + 2), kTol) << "rc " << k;
    }
    // r = 100, 90, 60, 0, ...: rc[0] = -0.9, error 19, s = 60 - 0.9 * 90 = -21, so rc[1] would
    // be 21/19 > 0.999451. The filter and the first two coefficients stay the stable ones.
    float unstable[CVAD::kLagCount + 1] = {100.0f, 90.0f, 60.0f};
    float a2[CVAD::kOrder + 1];
    float rc2[CVAD::kOrder] = {};
    vad.Levinsone(unstable, a2, rc2);
    for (int j = 0; j <= CVAD::kOrder; ++j) {
        EXPECT_EQ(a2[j], a[j]) << "A " << j;
    }
    EXPECT_EQ(rc2[0], rc[0]);
    EXPECT_EQ(rc2[1], rc[1]);
    float rc0 = 0.0f;
    float rc1 = 0.0f;
    vad.GetRC(rc0, rc1);
    EXPECT_EQ(rc0, rc[0]);
    EXPECT_EQ(rc1, rc[1]);

    // A(z) = 1 + 10 z^-1 has its zero outside the unit circle: on the circle the sum and
    // difference polynomials follow cos(4.5 w) and sin(4.5 w), four roots each, not five. The
    // search finds fewer than ten and the initial LSPs stand in.
    const float outside[CVAD::kOrder + 1] = {1.0f, 10.0f};
    float lsp[CVAD::kOrder];
    CVADProbe::AzLSP(outside, lsp, CVAD::dPreLSPold);
    for (int i = 0; i < CVAD::kOrder; ++i) {
        EXPECT_EQ(lsp[i], CVAD::dPreLSPold[i]) << "lsp " << i;
    }
}

TEST(CVADTest, FrameCounterWrapsTo256) {
    CVADProbe vad;
    vad.Init();
    const std::vector<short> frame(kFrame, 0);
    for (int f = 1; f <= 32767; ++f) {
        vad.GoOne(frame.data());
    }
    EXPECT_EQ(vad.FrameCount(), 32767);
    vad.GoOne(frame.data());
    EXPECT_EQ(vad.FrameCount(), 256);
    vad.GoOne(frame.data());
    EXPECT_EQ(vad.FrameCount(), 257);
    EXPECT_EQ(vad.LessCount(), 16) << "start-up is not entered again";
    vad.Init();
    EXPECT_EQ(vad.FrameCount(), 0);
}

TEST(CVADTest, PreEnergyOfSilenceAndOfATone) {
    CVAD vad;
    vad.Init();
    const std::vector<short> zeros(CVAD::kWindowSize, 0);
    EXPECT_NEAR(vad.GoPreEnergy(zeros.data()), 10.0 * std::log10(1.0 / 240.0), 1e-3);

    // Steady 1 kHz tone of amplitude A: E = 10 log10(A^2 / 2 |H|^2 sum(w^2) / 240), H the
    // 140 Hz high-pass filter at 1 kHz. The first block carries the filter's start.
    constexpr double amplitude = 1000.0;
    const std::vector<short> tone = Tone(4 * CVAD::kWindowSize, amplitude, 1000.0);
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * 1000.0 / kFs);
    const std::complex<double> h =
        (double(CVAD::dB140[0]) + double(CVAD::dB140[1]) * z1 + double(CVAD::dB140[2]) * z1 * z1) /
        (1.0 - double(CVAD::dA140[1]) * z1 - double(CVAD::dA140[2]) * z1 * z1);
    double sumW2 = 0.0;
    for (float w : CVAD::dHamWindow) {
        sumW2 += double(w) * w;
    }
    const double want =
        10.0 * std::log10(amplitude * amplitude / 2.0 * std::norm(h) * sumW2 / 240.0);
    vad.GoPreEnergy(tone.data());
    for (int b = 1; b < 4; ++b) {
        EXPECT_NEAR(vad.GoPreEnergy(&tone[static_cast<std::size_t>(b) * CVAD::kWindowSize]), want,
                    0.05)
            << "block " << b;
    }
}

TEST(CVADTest, EnergyHookSeesEveryFrame) {
    static std::vector<float> seen;
    seen.clear();
    CVAD::pPutEnergy = [](float e) { seen.push_back(e); };
    CVAD vad;
    vad.Init();
    const std::vector<short> x = Tone(40 * kFrame, 500.0, 440.0);
    std::vector<float> energies;
    for (std::size_t i = 0; i + kFrame <= x.size(); i += kFrame) {
        vad.GoOne(&x[i]);
        energies.push_back(vad.GetPrevEnergy());
    }
    CVAD::pPutEnergy = nullptr;
    EXPECT_EQ(seen, energies);
}

struct SpeechCase {
    const char* name;
    double noiseSd;
    int pausesFrom;  // first frame whose pause marks are judged
};

// A background below 21 dB is never taken for speech, so its pauses read as noise right after
// the start-up; a louder one is learned by frame 200.
constexpr SpeechCase kSpeechCases[] = {
    {"clean", 0.0, 16},
    {"quiet_background", 3.0, 16},
    {"background_31dB", 60.0, kLearnedFrames},
};

TEST(CVADTest, SyntheticSpeechWithPauses) {
    for (const SpeechCase& c : kSpeechCases) {
        SCOPED_TRACE(c.name);
        const Labelled sig = SyntheticSpeech(c.noiseSd, 5u);
        const Score s = Judge(Decide(sig.samples), sig.truth, c.pausesFrom);
        ASSERT_GT(s.speech, 150);
        ASSERT_GT(s.pauses, 300);
        EXPECT_EQ(s.speechVoiced, s.speech);
        EXPECT_EQ(s.pausesVoiced, 0);
    }
}

TEST(CVADTest, InitRestartsOnANewSignal) {
    const Labelled a = SyntheticSpeech(60.0, 21u);
    const Labelled b = SyntheticSpeech(3.0, 22u);
    CVAD used;
    used.Init();
    Decide(used, a.samples);
    used.SetEnergyBound(35.0f);
    used.Init();
    EXPECT_EQ(Decide(used, b.samples), Decide(b.samples));
}

TEST(CVADTest, ToneBurstAfterSilence) {
    const std::vector<short> x =
        Concat({std::vector<short>(100 * kFrame, 0), Tone(50 * kFrame, 3277.0, 1000.0),
                std::vector<short>(100 * kFrame, 0)});
    const std::vector<bool> marks = Decide(x);
    EXPECT_EQ(CountVoice(marks, 0, 100), 0);
    EXPECT_EQ(CountVoice(marks, 101, 150), 49) << "the burst from its second frame";
    EXPECT_EQ(CountVoice(marks, 150 + kPauseSettleFrames, 250), 0);
}

TEST(CVADTest, SteadyToneAndNoiseAreLearnedAsBackground) {
    // Present from the first frame, the start-up takes them for speech; once the minimum
    // tracker runs the detector settles on noise and stays there.
    struct Case {
        const char* name;
        std::vector<short> x;
    };

    const Case cases[] = {
        {"tone_1k", Tone(500 * kFrame, 3277.0, 1000.0)},
        {"tone_300", Tone(500 * kFrame, 3277.0, 300.0)},
        {"white_noise_sd100", Noise(500 * kFrame, 100.0, 3u)},
        {"white_noise_sd1000", Noise(500 * kFrame, 1000.0, 4u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<bool> marks = Decide(c.x);
        EXPECT_EQ(CountVoice(marks, 0, 16), 16);
        EXPECT_EQ(CountVoice(marks, kLearnedFrames, marks.size()), 0);
    }
    // Noise below 21 dB never counts as speech.
    const std::vector<bool> faint = Decide(Noise(1000 * kFrame, 5.0, 5u));
    EXPECT_EQ(CountVoice(faint, 0, faint.size()), 0);
}

std::vector<short> ReadRaw(const std::string& path) {
    return raw_pcm::Read(path);
}

TEST(CVADTest, SpokenPhrasesWithPauses) {
    const std::string dir = std::string(TEST_DATA_DIR) + "/speech/";
    std::vector<std::vector<short>> phrases;
    for (int i = 1; i <= 3; ++i) {
        phrases.push_back(ReadRaw(dir + "phrase" + std::to_string(i) + ".raw"));
        if (phrases.back().size() < static_cast<std::size_t>(kFs)) {
            GTEST_SKIP() << "no spoken phrases in " << dir << " (espeak-ng or sox missing)";
        }
    }
    // Lead-in 0.5 s, phrases apart by 1.5 s, 1 s at the end. A frame is speech when its own
    // level is above 50 dB (RMS 316); the inserted pauses are judged from their 10th frame.
    std::vector<short> x;
    std::vector<int> truth;
    auto pause = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            truth.push_back(f >= kPauseSettleFrames ? 0 : -1);
        }
        x.insert(x.end(), static_cast<std::size_t>(frames) * kFrame, 0);
    };
    auto speech = [&](const std::vector<short>& p) {
        const std::size_t frames = p.size() / kFrame;
        for (std::size_t f = 0; f < frames; ++f) {
            double energy = 0.0;
            for (int k = 0; k < kFrame; ++k) {
                const double v = p[f * kFrame + static_cast<std::size_t>(k)];
                energy += v * v;
            }
            truth.push_back(10.0 * std::log10(energy / kFrame + 1e-9) > 50.0 ? 1 : -1);
        }
        x.insert(x.end(), p.begin(), p.begin() + static_cast<std::ptrdiff_t>(frames * kFrame));
    };
    pause(50);
    speech(phrases[0]);
    pause(150);
    speech(phrases[1]);
    pause(150);
    speech(phrases[2]);
    pause(100);

    for (const SpeechCase& c : kSpeechCases) {
        SCOPED_TRACE(c.name);
        std::vector<short> noisy = x;
        if (c.noiseSd > 0.0) {
            AddNoise(noisy, c.noiseSd, 9u);
        }
        const Score s = Judge(Decide(noisy), truth, c.pausesFrom);
        ASSERT_GT(s.speech, 400);
        ASSERT_GT(s.pauses, 300);
        // Real speech has quiet stretches inside words that the detector may let go.
        EXPECT_GE(s.speechVoiced, s.speech * 97 / 100) << s.speechVoiced << " of " << s.speech;
        EXPECT_EQ(s.pausesVoiced, 0);
    }
}

TEST(CVADTest, LogarithmsHaveFiniteFloors) {
    struct Case {
        float x;
        float ln;
        float lg;
    };

    const Case cases[] = {
        {0.0f, -80.59f, -35.0f},
        {-1.0f, -80.59f, -35.0f},
        {1e-35f, -80.59f, -35.0f},
        {2e-35f, static_cast<float>(std::log(2e-35)), static_cast<float>(std::log10(2e-35))},
        {1.0f, 0.0f, 0.0f},
        {100.0f, static_cast<float>(std::log(100.0)), 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(ln(c.x), c.ln, 1e-5f);
        EXPECT_NEAR(lg(c.x), c.lg, 1e-5f);
    }
    EXPECT_NEAR(lg(2e-35f), -34.699f, 1e-3f);
    EXPECT_EQ(ln(std::nanf("")), -80.59f);
}

TEST(CVADTest, TablesAtKnownPoints) {
    // The transcribed windows against the formulas they come from: a half Hamming of 2 * 200 - 1
    // points, then a quarter cosine of 4 * 40 - 1; the lag window is a 60 Hz Gaussian / 1.0001.
    // The window's literals come from a single-precision computation and stray up to 9e-7.
    for (int i = 0; i < CVAD::kWindowSize; ++i) {
        const double w = i < 200 ? 0.54 - 0.46 * std::cos(2.0 * kPi * i / 399.0)
                                 : std::cos(2.0 * kPi * (i - 200) / 159.0);
        ASSERT_NEAR(CVAD::dHamWindow[i], w, 2e-6) << "index " << i;
    }
    for (int k = 1; k <= CVAD::kLagCount; ++k) {
        const double g = kPi * 60.0 * k / kFs;
        ASSERT_NEAR(CVAD::dLWindow[k - 1], std::exp(-2.0 * g * g) / 1.0001, 5e-8) << "lag " << k;
    }
    EXPECT_EQ(CVAD::dLBFCorr[0], 0.24017939691329f);
    EXPECT_EQ(CVAD::dLBFCorr[CVAD::kLagCount], 0.00015015782285f);

    EXPECT_EQ(CVAD::dGrid[0], 0.9997559f);
    EXPECT_EQ(CVAD::dGrid[CVAD::kGridCount - 1], -0.9997559f);
    EXPECT_FLOAT_EQ(CVAD::dGrid[20], 0.5f);
    EXPECT_NEAR(CVAD::dGrid[30], 0.0f, 1e-7f);
    for (int i = 1; i < CVAD::kGridCount; ++i) {
        ASSERT_LT(CVAD::dGrid[i], CVAD::dGrid[i - 1]) << "grid must fall from +1 to -1";
    }
}

}  // namespace
