/*
 * Checks a pitch tracker for 8000 Hz speech from the inside out: first the Fourier transform and
 * window helpers, then single frames, then whole tracks and the classes drawn from them. Most
 * tests run a synthetic signal through Track, which takes the tracker through its five steps in
 * order, and then read candidates, the chosen pitch per frame, or the class. Two kinds of
 * reference are used: plain re-computations that must agree to the bit, and signals whose pitch is
 * known beforehand. A pitch of 0 stands for an unvoiced frame throughout.
 */
#include "libs/sources/common/CPitchProcessor.h"

#include "libs/sources/common/CPitchProcessor_internal.h"
#include "tests/support/DetectorSignals.h"
#include "tests/support/VoiceSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using pitch::complex;

constexpr double kPi = 3.14159265358979323846;

// The steps pass their results on through p, so their order is fixed: the block is loaded before
// its peak is taken, and the frames must have candidates before a path through them can be chosen.
// Classify, IsSpeech and GetSPitch are meaningful after the last step.
void Track(CPitchProcessor& p, const std::vector<short>& x) {
    p.LoadData(x.data(), static_cast<long>(x.size()));
    p.GetWaveAbsMax();
    p.PrepareToMainLoop();
    p.MainFramesLoop();
    p.FindTheBestPath();
}

// Lays the tone over n zeros; the predicate accepts each index, so the tone has no gaps. With n =
// 0 the result is an empty block.
std::vector<short> Tone(double hz, std::size_t n, double amplitude) {
    return detector_signals::AddTone(std::vector<short>(n, 0), amplitude, hz, 8000.0,
                                     [](std::size_t) { return true; });
}

TEST(PitchFFT, MatchesTheDirectTransformForwardAndBack) {
    for (std::int64_t n : {1, 2, 8, 64, 1024}) {
        SCOPED_TRACE(n);
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        std::vector<complex> x(static_cast<std::size_t>(n));
        for (complex& c : x) {
            c = complex(u(gen), u(gen));
        }
        // fft is handed x itself, so the direct sum and the round trip below work from this copy.
        const std::vector<complex> original = x;
        const std::vector<double> table = pitch::calc_exp(n);
        // One table serves both directions. It holds n * log2(n) doubles: none for n = 1, 24 for n
        // = 8, 10240 for n = 1024.
        EXPECT_EQ(table.size(), static_cast<std::size_t>(n * std::llround(std::log2(n))));
        std::vector<complex> y(x.size());
        pitch::fft(x.data(), y.data(), n, false, table);
        double worst = 0.0;
        // The defining sum, with the negative exponent for the forward direction, computed in
        // std::complex so that it shares no arithmetic with the code under test.
        for (std::int64_t k = 0; k < n; ++k) {
            std::complex<double> sum;
            for (std::int64_t i = 0; i < n; ++i) {
                const double a = -2.0 * kPi * static_cast<double>(k * i) / static_cast<double>(n);
                sum +=
                    std::complex<double>(original[i].re(), original[i].im()) * std::polar(1.0, a);
            }
            worst = std::max(worst, std::abs(sum - std::complex<double>(y[k].re(), y[k].im())));
        }
        // The bound grows with n because each output adds up n rounded terms; for n = 1024 it is
        // about 1e-6.
        EXPECT_LT(worst, 1e-9 * static_cast<double>(n));

        // The inverse conjugates its input only, so it gives the conjugate of the signal (the
        // tracker transforms real spectra, where that makes no difference).
        std::vector<complex> back(x.size());
        // The result is compared without dividing by n, so the inverse has to apply that scale
        // itself.
        pitch::fft(y.data(), back.data(), n, true, table);
        for (std::int64_t i = 0; i < n; ++i) {
            EXPECT_NEAR(back[i].re(), original[i].re(), 1e-12);
            EXPECT_NEAR(-back[i].im(), original[i].im(), 1e-12);
        }
    }
}

// Compares the stored bytes, because == would accept 0.0 for -0.0 and could not tell whether the
// two transforms round and sign alike.
bool SameBits(const complex& a, const complex& b) {
    return std::memcmp(&a, &b, sizeof(complex)) == 0;
}

// The stage-by-stage transform against the recursive one: the same bits, also for the outputs
// kept when the others are skipped, and with zeros of both signs in the input.
TEST(PitchFFT, PlanGivesTheRecursiveTransformsBits) {
    for (std::int64_t n : {1, 2, 8, 64, 1024}) {
        SCOPED_TRACE(n);
        std::mt19937 gen(11);
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        std::vector<complex> x(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < x.size(); ++i) {
            // Each fifth input is a zero of alternating sign: 0.0 at index 0, -0.0 at 5, 0.0 at
            // 10. A shortcut that drops a zero term can flip the sign of a zero output, which the
            // byte comparison would show.
            x[i] = i % 5 == 0 ? complex(i % 2 == 0 ? 0.0 : -0.0) : complex(u(gen), u(gen));
        }
        const std::vector<double> table = pitch::calc_exp(n);
        pitch::CFFTPlan plan;
        plan.Build(n);
        for (bool inverse : {false, true}) {
            // keep is the number of leading outputs wanted: 1024, 259 and 1 for n = 1024. For n =
            // 1 and 2 the middle value is 3, more than there are outputs, hence the std::min in
            // the check below.
            for (std::int64_t keep : {n, n / 4 + 3, std::int64_t{1}}) {
                SCOPED_TRACE(keep);
                std::vector<complex> in = x;
                std::vector<complex> plain(x.size());
                pitch::fft(in.data(), plain.data(), n, inverse, table);
                std::vector<complex> fast(x.size());
                plan.Transform(x.data(), fast.data(), inverse, keep);
                for (std::int64_t k = 0; k < std::min(keep, n); ++k) {
                    ASSERT_TRUE(SameBits(fast[k], plain[k])) << k;
                }
            }
        }
    }
}

// Steps 1 to 9 of the frame analysis written out plainly, on the plain autocorrelation: the
// voiced candidates of frame f.
std::vector<complex> PlainCandidates(const std::vector<short>& x, std::int64_t f) {
    const std::int64_t n = static_cast<std::int64_t>(x.size());
    std::vector<double> v(x.size());
    for (std::int64_t i = 0; i < n; ++i) {
        // Each sample is averaged with its successor, and the last one, having none, is kept.
        // Adding 0.0 moves the sum to double, so 3 and 6 give 4.5 and not 4.
        v[i] = i + 1 < n ? (x[i] + 0.0 + x[i + 1]) / 2.0 : x[i] / 1.0;
    }
    const std::int64_t w = 400;
    const std::int64_t c = f * 80;
    // The frame is centred on c but pushed back inside the block at both ends. Frames 0, 1 and 2
    // (c = 0, 80, 160) all start at 0, and frame 3 starts at 40. The block must hold at least w
    // samples, or n - w would be negative.
    const std::int64_t start = c + w / 2 >= n ? n - w : std::max<std::int64_t>(c - w / 2, 0);
    double sum = 0.0;
    // Summed from the first sample to the last: the result is compared bit by bit, and another
    // order of additions could round differently.
    for (std::int64_t i = 0; i < w; ++i) {
        sum += v[start + i];
    }
    std::vector<double> frame(w);
    for (std::int64_t i = 0; i < w; ++i) {
        frame[i] = v[start + i] - sum / static_cast<double>(w);
    }
    // With 1024 points a 400-sample frame leaves room for lags up to 133 without the end wrapping
    // onto the start, as 400 + 133 = 533.
    const std::vector<double> table = pitch::calc_exp(1024);
    std::vector<complex> corr;
    std::vector<complex> windowCorr;
    double peak = 0.0;
    // The autocorrelation of a run of ones shows how the overlap shrinks with the lag: 400
    // products at lag 0 but 267 at lag 133. Dividing by it below keeps long lags from looking
    // weaker merely for having fewer products.
    const std::vector<double> ones(w, 1.0);
    pitch::PlainCovEst(ones.data(), w, table, windowCorr, peak);
    // Slots that find no peak keep kEmpty in both parts. Index 0 here corresponds to candidate 1
    // of the tracker, whose candidate 0 is the unvoiced one.
    std::vector<complex> out(14, complex(CPitchProcessor::kEmpty, CPitchProcessor::kEmpty));
    if (!pitch::PlainCovEst(frame.data(), w, table, corr, peak)) {
        return out;
    }
    std::vector<double> s(134, 0.0);
    for (int t = 6; t <= 133; ++t) {
        const double wc = windowCorr[t].re();
        // A window value under 0.001 gives 0 instead of a huge quotient. The subtracted cost rises
        // with the lag, so of two equally strong lags, such as 40 and 80 for a 200 Hz tone, the
        // shorter one wins.
        s[t] = (wc < 0.001 ? 0.0 : corr[t].re() / wc) - 0.01 * pitch::lb(t * 60.0);
    }
    std::vector<bool> taken(134, false);
    for (int k = 0; k < 14; ++k) {
        int best = -1;
        // Picks the strongest lag not yet taken; the strict comparison leaves a tie with the
        // shorter lag.
        for (int t = 6; t <= 132; ++t) {
            if (!taken[t] && (best < 0 || s[t] > s[best])) {
                best = t;
            }
        }
        // Written as a negated > so that NaN is refused as well. Nothing is marked as taken in
        // this case, so the remaining passes end here too and their slots stay empty.
        if (best < 0 || !(s[best] > -1.0)) {
            continue;
        }
        taken[best] = true;
        // Takes the falling slopes on both sides out of the choice, or the neighbours of one peak
        // would fill the next slots. With scores 0.3, 0.2, 0.5, 0.9 at lags 37 to 40 and the peak
        // at 40, lag 39 is taken because 0.5 > 0.2, while lag 38, the bottom of the valley, stays
        // free.
        for (int j = best - 1; j > 6 && s[j] > s[j - 1]; --j) {
            taken[j] = true;
        }
        for (int j = best + 1; j < 132 && s[j] > s[j + 1]; ++j) {
            taken[j] = true;
        }
        // The real part carries the frequency and the imaginary part the strength: lag 40 becomes
        // 200 Hz.
        out[k] = complex(8000.0 / best, s[best]);
    }
    return out;
}

TEST(CPitchProcessor, FramesMatchThePlainAnalysis) {
    std::vector<short> x = voice_signals::PulseVowel(137.0, 6000, 9000.0);
    const std::vector<short> noise = detector_signals::SignNoise(3000, 6000, 5);
    for (std::size_t i = 3000; i < x.size(); ++i) {
        // From the middle on, the vowel is mixed with noise so that weak and competing peaks are
        // compared too. Halves and thirds of 16-bit values add up to at most 27306 in size, so the
        // cast cannot overflow.
        x[i] = static_cast<short>(x[i] / 2 + noise[i] / 3);
    }
    CPitchProcessor p;
    Track(p, x);
    ASSERT_EQ(p.GetNFrames(), 73);
    // Steps of 3 run from frame 0 to frame 72, so the first and the last of the 73 frames are both
    // covered.
    for (std::int64_t f = 0; f < p.GetNFrames(); f += 3) {
        SCOPED_TRACE(f);
        const std::vector<complex> plain = PlainCandidates(x, f);
        for (int k = 1; k < CPitchProcessor::kCandidates; ++k) {
            ASSERT_TRUE(SameBits(p.GetCandidate(f, k), plain[k - 1])) << k;
        }
    }
}

// Blocks that move on by a step, as the signal-class detector gives them: the frames taken
// from the last block give the candidates, track and class of a fresh analysis, to the bit,
// with the right offset, a wrong one and while the window is still filling (offset 0).
TEST(CPitchProcessor, FramesTakenFromTheLastBlockChangeNothing) {
    std::vector<short> stream;
    for (double f0 : {120.0, 210.0, 95.0, 160.0}) {
        const std::vector<short> v = voice_signals::PulseVowel(f0, 7000, 11000.0);
        stream.insert(stream.end(), v.begin(), v.end());
        const std::vector<short> n = detector_signals::SignNoise(2500, 400, 9);
        stream.insert(stream.end(), n.begin(), n.end());
    }
    constexpr std::int64_t kBlock = 16000;
    constexpr std::int64_t kStep = 4000;
    // The true step of 4000 samples is exactly 50 hops of 80, so old and new frames line up. The
    // claim of 80 samples is wrong, and the tracker has to notice that the samples differ.
    for (std::int64_t claimed : {kStep, std::int64_t{80}}) {
        SCOPED_TRACE(claimed);
        CPitchProcessor reusing;
        std::vector<short> window(kBlock, 0);
        std::int64_t fill = 0;
        std::int64_t analyses = 0;
        for (short sample : stream) {
            window[fill++] = sample;
            if (fill % kStep != 0) {
                continue;
            }
            // During the first four analyses the window starts at the same sample and only its
            // zero tail is filled in, so the offset is 0. From the fifth on, the window has moved.
            reusing.SetBlockOffset(analyses >= kBlock / kStep ? claimed : 0);
            if (analyses == 5) {
                // A block loaded and prepared but never analysed is no last block.
                const std::vector<short> other = detector_signals::SignNoise(700, kBlock, 2);
                reusing.LoadData(other.data(), static_cast<long>(other.size()));
                reusing.PrepareToMainLoop();
            }
            Track(reusing, window);
            ++analyses;
            // Past the first block at least the frames of the all-zero tail or of the step
            // before come back; with the wrong offset only while the window still fills.
            if (analyses > 1 && (claimed == kStep || analyses < kBlock / kStep)) {
                EXPECT_GT(reusing.GetReusedFrames(), 100) << analyses;
            }
            // A tracker without any earlier block serves as the reference for what the reusing one
            // must give.
            CPitchProcessor fresh;
            Track(fresh, window);
            ASSERT_EQ(reusing.GetNFrames(), fresh.GetNFrames());
            for (std::int64_t f = 0; f < fresh.GetNFrames(); ++f) {
                // Starts at 0 to include the unvoiced candidate: its strength feeds the path
                // search, so a difference there could change the track.
                for (int k = 0; k < CPitchProcessor::kCandidates; ++k) {
                    ASSERT_TRUE(SameBits(reusing.GetCandidate(f, k), fresh.GetCandidate(f, k)))
                        << analyses << " " << f << " " << k;
                }
                ASSERT_EQ(reusing.GetSPitch(static_cast<long>(f)),
                          fresh.GetSPitch(static_cast<long>(f)));
            }
            const TPitchClass a = reusing.Classify();
            const TPitchClass b = fresh.Classify();
            ASSERT_EQ(a.pitchClass, b.pitchClass);
            ASSERT_EQ(a.confidence, b.confidence);
            if (fill == kBlock) {
                // Drops the oldest step and leaves 12000 samples, so the next analysis comes after
                // 4000 more. The ranges overlap, which std::copy allows because the destination
                // begins before the source.
                std::copy(window.begin() + kStep, window.end(), window.begin());
                fill = kBlock - kStep;
            }
        }
        // The stream has 4 * (7000 + 400) = 29600 samples, which is seven full steps; the last
        // 1600 are not analysed.
        EXPECT_EQ(analyses, 7);
    }
}

TEST(PitchHelpers, WindowsPaddingAndComplexOperations) {
    // Five points span four intervals, so index 2 is the exact centre and indices 0 and 4 are the
    // edges.
    EXPECT_DOUBLE_EQ(pitch::hann_win(0, 5), 0.0);
    EXPECT_DOUBLE_EQ(pitch::hann_win(2, 5), 1.0);
    EXPECT_NEAR(pitch::hamming_win(0, 5), 0.08, 1e-15);
    EXPECT_DOUBLE_EQ(pitch::rect_win(3, 5), 1.0);
    EXPECT_DOUBLE_EQ(pitch::gaussian_win(2, 5, 0.5), 1.0);
    // The edge lies 2 points from the centre and the deviation is 0.5 * 2 = 1 point, which gives
    // exp(-0.5 * 2 * 2) = exp(-2).
    EXPECT_NEAR(pitch::gaussian_win(0, 5, 0.5), std::exp(-2.0), 1e-15);

    const complex three[] = {complex(1.0), complex(2.0, 1.0), complex(3.0, -4.0)};
    // The third argument is the number of zeros added in all, split around the data: two before
    // and two after, so the values sit at 2 to 4.
    const std::vector<complex> z = pitch::zeros(three, 3, 4);
    ASSERT_EQ(z.size(), 7u);
    EXPECT_EQ(z[1].re(), 0.0);
    EXPECT_EQ(z[2].re(), 1.0);
    EXPECT_EQ(z[4].re(), 3.0);
    EXPECT_EQ(z[6].re(), 0.0);
    EXPECT_EQ(pitch::zeros_up_to_2_pow(three, 3).size(), 4u);
    EXPECT_EQ(pitch::zeros_up_to_2_pow(three, 3)[0].re(), 1.0);  // 1 zero: 0 before, 1 after
    EXPECT_EQ(pitch::zeros_up_to_2_pow(three, 3)[3].re(), 0.0);

    const complex mean = pitch::complex_array_mean(three, 3);
    EXPECT_DOUBLE_EQ(mean.re(), 2.0);
    EXPECT_DOUBLE_EQ(mean.im(), -1.0);
    // The expected value is the mean of the squared real parts, (1 + 4 + 9) / 3; the mean is not
    // taken off and the imaginary parts do not count.
    EXPECT_DOUBLE_EQ(pitch::array_variance(three, 3), 14.0 / 3.0);

    complex a(1.0, 2.0);
    // (1 + 2i)(3 - i) = 5 + 5i. Working in place needs the old real part for the imaginary one:
    // with the new value 5 it would come out as 1.
    a.mult_here(complex(3.0, -1.0));
    EXPECT_DOUBLE_EQ(a.re(), 5.0);
    EXPECT_DOUBLE_EQ(a.im(), 5.0);
}

TEST(CPitchProcessor, GeometryAtTheDefaultsAndPitchBounds) {
    CPitchProcessor p;
    const std::vector<short> x(40000, 0);
    Track(p, x);
    EXPECT_EQ(p.GetFrameLength(), 400);
    EXPECT_EQ(p.GetHop(), 80);
    EXPECT_EQ(p.GetNFrames(), 498);
    EXPECT_EQ(p.GetFFTSize(), 1024);
    EXPECT_EQ(p.GetShortestLag(), 6);
    EXPECT_EQ(p.GetLongestLag(), 133);

    p.SetPitchBounds(50, 4000);  // ceiling not below 4000: ignored
    EXPECT_EQ(p.GetShortestLag(), 6);
    // A floor above the ceiling is ignored as well; had it been accepted, 300 Hz would have made
    // the longest lag 26.
    p.SetPitchBounds(300, 200);
    EXPECT_EQ(p.GetLongestLag(), 133);
    // Bounds turn into lags by dividing the rate: 8000 / 500 = 16, and 8000 / 75 = 106.67 is cut
    // to 106. The new lags can be read without another run.
    p.SetPitchBounds(75, 500);
    EXPECT_EQ(p.GetShortestLag(), 16);
    EXPECT_EQ(p.GetLongestLag(), 106);
}

TEST(CPitchProcessor, SilenceHasNoVoicedCandidateAndClassTwo) {
    CPitchProcessor p;
    Track(p, std::vector<short>(40000, 0));
    for (std::int64_t f = 0; f < p.GetNFrames(); ++f) {
        ASSERT_EQ(p.GetSPitch(static_cast<long>(f)), 0.0);
        ASSERT_EQ(p.GetCandidate(f, 1).re(), CPitchProcessor::kEmpty);
        ASSERT_DOUBLE_EQ(p.GetCandidate(f, 0).im(), 0.45);  // no global peak: the threshold
    }
    const TPitchClass c = p.Classify();
    EXPECT_EQ(c.pitchClass, 2);
    EXPECT_EQ(c.confidence, 95.0);
    EXPECT_EQ(c.meanPitch, 0.0);
    EXPECT_FALSE(p.IsSpeech());
}

// Blocks of at most one frame length have no frames; none reads outside the block.
TEST(CPitchProcessor, ShortBlocksHaveNoFrames) {
    struct Case {
        long n;
        std::int64_t frames;
    };

    // Above 400 samples the counts follow ceil(n / 80) - 2: 401 gives 6 - 2 = 4 and 481 gives 7 -
    // 2 = 5. One tracker runs through all the lengths, so each load has to replace the state of
    // the block before.
    const Case cases[] = {{0, 0}, {1, 0}, {80, 0}, {200, 0}, {400, 0}, {401, 4}, {481, 5}};
    CPitchProcessor p;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const std::vector<short> x = Tone(200.0, static_cast<std::size_t>(c.n), 8000.0);
        Track(p, x);
        EXPECT_EQ(p.GetNFrames(), c.frames);
        const TPitchClass k = p.Classify();
        if (c.frames == 0) {
            EXPECT_EQ(k.pitchClass, 2);
            EXPECT_EQ(k.confidence, 95.0);
            EXPECT_EQ(k.meanPitch, 0.0);
            EXPECT_EQ(k.meanPitchChange, 0.0);
        }
    }
    // A null pointer counts as an empty block whatever the length says, and the five frames of the
    // previous block must be gone.
    p.LoadData(nullptr, 100);
    p.GetWaveAbsMax();
    p.PrepareToMainLoop();
    EXPECT_EQ(p.GetNFrames(), 0);

    // Rates that give no frame length, and a pitch floor whose frame would be far longer than
    // the block: no frames, and nothing sized by the frame.
    const std::vector<short> x = Tone(200.0, 4000, 8000.0);
    for (double rate : {0.0, -8000.0, std::nan(""), 1e300}) {
        SCOPED_TRACE(rate);
        CPitchProcessor q;
        q.SetSampleRate(rate);
        Track(q, x);
        EXPECT_EQ(q.GetNFrames(), 0);
        EXPECT_EQ(q.Classify().pitchClass, 2);
    }
    CPitchProcessor low;
    low.SetPitchBounds(1e-9, 100.0);
    Track(low, x);
    EXPECT_EQ(low.GetNFrames(), 0);
}

// Pulse trains through formants: every frame voiced at the lag nearest the period (one sample of
// lag is the resolution), also when the period is not a whole number of samples. (Lags are
// whole samples: a strictly periodic train whose period is a third of a sample off, such as
// 240 or 300 Hz, repeats exactly at three periods and is tracked there.)
TEST(CPitchProcessor, FindsThePitchOfFormantPulseTrains) {
    for (double f0 : {100.0, 123.0, 150.0, 200.0, 250.0, 8000.0 / 27.0}) {
        SCOPED_TRACE(f0);
        CPitchProcessor p;
        Track(p, voice_signals::PulseVowel(f0, 16000, 12000.0));
        ASSERT_GT(p.GetNFrames(), 0);
        for (std::int64_t f = 0; f < p.GetNFrames(); ++f) {
            const double got = p.GetSPitch(static_cast<long>(f));
            ASSERT_GT(got, 0.0) << "frame " << f;
            // The error is measured in lags because a lag is worth a different number of Hz at
            // each pitch: from lag 80 to 81 it is about 1.2 Hz, from lag 32 to 33 about 7.6 Hz.
            ASSERT_LE(std::fabs(8000.0 / got - 8000.0 / f0), 1.0) << "frame " << f << ": " << got;
        }
        EXPECT_FALSE(p.IsSpeech());  // voiced throughout
    }
}

// A glide from 110 to 260 Hz over two seconds: each frame within one lag of the pitch at its
// centre.
TEST(CPitchProcessor, FollowsAGlidingPitch) {
    const auto f0 = [](std::size_t i) { return 110.0 + 150.0 * static_cast<double>(i) / 16000.0; };
    CPitchProcessor p;
    Track(p, voice_signals::PulseVowel(f0, 16000, 12000.0));
    // The first three frames are left out because they are pushed to the start of the block, so
    // their middle is not at f * 80. The pitch also moves by 3.75 Hz within one frame, hence the
    // wider bound of 1.5 lags.
    for (std::int64_t f = 3; f + 3 < p.GetNFrames(); ++f) {
        const double got = p.GetSPitch(static_cast<long>(f));
        const double want = f0(static_cast<std::size_t>(f * 80));
        ASSERT_GT(got, 0.0) << "frame " << f;
        ASSERT_LE(std::fabs(8000.0 / got - 8000.0 / want), 1.5) << "frame " << f << ": " << got;
    }
}

TEST(CPitchProcessor, NoiseAndSilenceAroundAVowelAreUnvoiced) {
    std::vector<short> x = detector_signals::SignNoise(3000, 8000, 11);
    const std::vector<short> vowel = voice_signals::PulseVowel(150.0, 8000, 12000.0);
    x.insert(x.end(), vowel.begin(), vowel.end());
    x.insert(x.end(), 8000, 0);
    CPitchProcessor p;
    Track(p, x);
    int voicedNoise = 0;
    int voicedVowel = 0;
    int voicedSilence = 0;
    for (std::int64_t f = 0; f < p.GetNFrames(); ++f) {
        const bool voiced = p.GetSPitch(static_cast<long>(f)) != 0.0;
        const std::int64_t centre = f * 80;
        // A frame reaches 200 samples to either side of its centre, and those that straddle a
        // boundary are not counted. Frame 100, centred on 8000, is half noise and half vowel and
        // falls in none of the three groups.
        if (centre + 200 < 8000) {
            voicedNoise += voiced ? 1 : 0;
        } else if (centre >= 8200 && centre + 200 < 16000) {
            voicedVowel += voiced ? 0 : 1;  // counts unvoiced vowel frames
        } else if (centre >= 16200) {
            voicedSilence += voiced ? 1 : 0;
        }
    }
    EXPECT_EQ(voicedNoise, 0);
    EXPECT_EQ(voicedVowel, 0);
    EXPECT_EQ(voicedSilence, 0);
    // Voiced and unvoiced stretches together count as speech, whereas silence alone and voicing
    // throughout do not.
    EXPECT_TRUE(p.IsSpeech());
}

// A steady 200 Hz tone: lag 40 in every frame, mean change 0; the voice models worked by hand.
TEST(CPitchProcessor, SteadyToneClassifiedByTheModels) {
    CPitchProcessor p;
    Track(p, Tone(200.0, 40000, 10000.0));
    ASSERT_EQ(p.GetNFrames(), 498);
    for (std::int64_t f = 0; f < p.GetNFrames(); ++f) {
        ASSERT_EQ(p.GetSPitch(static_cast<long>(f)), 200.0);
    }
    // Each model is exp(-d / 2), with d the sum of two weighted squared distances, one for the
    // mean change and one for the mean pitch. Here a = 0.738, b = 0.613 and c = 0.481, so the
    // confidence is 100 * 0.738 / 1.832 = 40.3.
    const double a = std::exp(
        -0.5 * (0.025115468365811824 * 3.28 * 3.28 + 0.0003193335789221444 * 32.47 * 32.47));
    const double b = std::exp(
        -0.5 * (0.21236382169933532 * 1.88 * 1.88 + 3.6798028391077237e-6 * 249.71 * 249.71));
    const double c =
        std::exp(-0.5 * (0.15378700499807768 * 1.75 * 1.75 + 0.0003360550995941295 * 54.3 * 54.3));
    const TPitchClass k = p.Classify();
    EXPECT_EQ(k.pitchClass, 1);  // A is the largest
    EXPECT_NEAR(k.confidence, a * 100.0 / (a + b + c), 1e-9);
    EXPECT_NEAR(k.confidence, 40.3, 0.1);
    EXPECT_DOUBLE_EQ(k.meanPitch, 200.0);
    EXPECT_DOUBLE_EQ(k.meanPitchChange, 0.0);
    // Both energies start at 1, so the change energy of a constant track is exactly 1 and not 0.
    EXPECT_DOUBLE_EQ(k.pitchEnergy, 1.0 + 498 * 40000.0);
    EXPECT_DOUBLE_EQ(k.changeEnergy, 1.0);

    const TPitchFreqParams s = p.CalculateFreqParams();
    EXPECT_TRUE(s.valid);
    EXPECT_DOUBLE_EQ(s.meanFreq, 200.0);
    EXPECT_DOUBLE_EQ(s.maxDelta, 0.0);
    EXPECT_DOUBLE_EQ(s.voicedShare, 1.0);
    // A triple needs three neighbouring frames, so 498 voiced frames contain 496 of them.
    EXPECT_DOUBLE_EQ(s.triplesShare, 496.0 / 498.0);
}

// Little voicing (one short vowel in five seconds of silence) is class 3 with the plain sums.
TEST(CPitchProcessor, TooLittleVoicingIsClassThree) {
    std::vector<short> x(40000, 0);
    const std::vector<short> vowel = voice_signals::PulseVowel(200.0, 2400, 12000.0);
    std::copy(vowel.begin(), vowel.end(), x.begin() + 20000);
    CPitchProcessor p;
    Track(p, x);
    double sum = 0.0;
    int voiced = 0;
    for (std::int64_t f = 0; f < p.GetNFrames(); ++f) {
        sum += p.GetSPitch(static_cast<long>(f));
        voiced += p.GetSPitch(static_cast<long>(f)) != 0.0 ? 1 : 0;
    }
    // Makes sure the signal is neither unvoiced nor voiced enough for the models: at most 49 of
    // 498 frames is just under a tenth.
    ASSERT_GT(voiced, 1);
    ASSERT_LE(voiced, 49);
    const TPitchClass k = p.Classify();
    EXPECT_EQ(k.pitchClass, 3);
    EXPECT_EQ(k.confidence, 100.0);
    // In this class meanPitch holds the plain sum over the frames, not an average: 30 frames at
    // 200 Hz would give 6000.
    EXPECT_DOUBLE_EQ(k.meanPitch, sum);
}

TEST(CPitchProcessor, TransitionCosts) {
    EXPECT_EQ(CPitchProcessor::transitionCost(0, 0, 0.14, 0.35), 0.0);
    EXPECT_EQ(CPitchProcessor::transitionCost(0, 100, 0.14, 0.35), 0.14);
    EXPECT_EQ(CPitchProcessor::transitionCost(100, 0, 0.14, 0.35), 0.14);
    // From 100 to 400 Hz is two octaves at 0.35 each. Where one side is 0, the fixed voicing cost
    // of 0.14 applies instead, in either direction.
    EXPECT_DOUBLE_EQ(CPitchProcessor::transitionCost(100, 400, 0.14, 0.35), 0.7);
}

TEST(CPitchProcessor, WritesTheTrack) {
    CPitchProcessor p;
    Track(p, Tone(200.0, 1200, 10000.0));
    // The process id keeps test runs that share a working directory from writing to the same file.
    const std::string path = "pitch_track_" + std::to_string(getpid()) + ".txt";
    ASSERT_TRUE(p.WritePitchToFile(path.c_str()));
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    // The track is written as text, one frequency per line with six decimals; the first line
    // belongs to frame 0.
    EXPECT_STREQ(line, "200.000000\n");
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_FALSE(p.WritePitchToFile("/nonexistent-dir/x.txt"));
}

}  // namespace
