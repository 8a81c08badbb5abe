#include "libs/sources/common/CPitchProcessor.h"

#include "libs/sources/common/CPitchProcessor_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace pitch {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Appends the factors of both half-size transforms before those of size m, the order in which
// fftRecursive does its butterflies. The halves get the same entries twice because the reader's
// pointer only moves forward. For m = 4 that is one pair, one pair, then two pairs: 8 doubles, or
// 4 * log2(4).
void calc_exp_recursive(std::int64_t m, std::vector<double>& table) {
    if (m < 2) {
        return;
    }
    calc_exp_recursive(m / 2, table);
    calc_exp_recursive(m / 2, table);
    for (std::int64_t k = 0; k < m / 2; ++k) {
        const double a = -2.0 * kPi * static_cast<double>(k) / static_cast<double>(m);
        table.push_back(std::cos(a));
        table.push_back(std::sin(a));
    }
}

// Computes m outputs, m a power of two, from inputs that lie stride apart. Even-numbered inputs go
// to the first half of out and odd-numbered ones to the second, and the loop merges the halves in
// place. in and out must not overlap, since out is written while in is still being read.
void fftRecursive(const complex* in, complex* out, std::int64_t m, std::int64_t stride,
                  const double*& table) {
    if (m == 1) {
        out[0] = in[0];
        return;
    }
    const std::int64_t half = m / 2;
    // table is one pointer shared by the whole recursion: both calls have to finish before the
    // loop so that it points at the factors for size m.
    fftRecursive(in, out, half, 2 * stride, table);
    fftRecursive(in + stride, out + half, half, 2 * stride, table);
    for (std::int64_t k = 0; k < half; ++k) {
        out[k].setComplexExp_multiply_here(table, out[k + half]);
    }
}

}  // namespace

complex complex_array_mean(const complex* x, std::int64_t n) {
    if (n < 1) {
        return complex();
    }
    double re = 0.0;
    double im = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        re += x[i].re();
        im += x[i].im();
    }
    return complex(re / static_cast<double>(n), im / static_cast<double>(n));
}

double array_variance(const complex* x, std::int64_t n) {
    if (n < 1) {
        return 0.0;
    }
    double sum = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        sum += x[i].re() * x[i].re();
    }
    return sum / static_cast<double>(n);
}

std::vector<double> calc_exp(std::int64_t n) {
    std::vector<double> table;
    if (n >= 2) {
        table.reserve(static_cast<std::size_t>(n * std::llround(lb(static_cast<double>(n)))));
    }
    calc_exp_recursive(n, table);
    return table;
}

void fft(complex* in, complex* out, std::int64_t n, bool inverse,
         const std::vector<double>& table) {
    if (n < 1) {
        return;
    }
    if (inverse) {
        // Conjugating the input lets the forward recursion and the same table serve the inverse;
        // the caller's array stays changed afterwards.
        for (std::int64_t i = 0; i < n; ++i) {
            in[i].set(in[i].re(), -in[i].im());
        }
    }
    const double* t = table.data();
    fftRecursive(in, out, n, 1, t);
    if (inverse) {
        const double scale = 1.0 / static_cast<double>(n);
        for (std::int64_t i = 0; i < n; ++i) {
            out[i].mult_here_re(scale);
        }
    }
}

void CFFTPlan::Build(std::int64_t n) {
    m_N = n >= 1 ? n : 0;
    m_Reversed.assign(static_cast<std::size_t>(m_N), 0);
    m_Twiddles.clear();
    if (m_N < 1) {
        return;
    }
    // Output position j of the recursion's leaves holds input index bit-reversed(j).
    int bits = 0;
    while ((std::int64_t{1} << bits) < m_N) {
        ++bits;
    }
    for (std::int64_t j = 0; j < m_N; ++j) {
        std::int64_t r = 0;
        for (int b = 0; b < bits; ++b) {
            r |= ((j >> b) & 1) << (bits - 1 - b);
        }
        m_Reversed[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(r);
    }
    m_Twiddles.reserve(static_cast<std::size_t>(2 * m_N));
    for (std::int64_t m = 2; m <= m_N; m *= 2) {
        for (std::int64_t k = 0; k < m / 2; ++k) {
            // The expression of calc_exp_recursive, so the same values.
            const double a = -2.0 * kPi * static_cast<double>(k) / static_cast<double>(m);
            m_Twiddles.push_back(std::cos(a));
            m_Twiddles.push_back(std::sin(a));
        }
    }
}

void CFFTPlan::Transform(const complex* in, complex* out, bool inverse, std::int64_t keep) const {
    const std::int64_t n = m_N;
    if (n < 1) {
        return;
    }
    keep = std::min(std::max<std::int64_t>(keep, 1), n);
    for (std::int64_t j = 0; j < n; ++j) {
        const complex& c = in[m_Reversed[static_cast<std::size_t>(j)]];
        out[j] = inverse ? complex(c.re(), -c.im()) : c;
    }
    const double* stage = m_Twiddles.data();
    for (std::int64_t m = 2; m <= n; m *= 2) {
        const std::int64_t half = m / 2;
        // Every sub-transform's outputs 0 .. keep - 1 are needed, and butterfly k makes
        // outputs k (the sum) and k + half (the difference).
        const std::int64_t sums = std::min(half, keep);
        const std::int64_t differences = std::min(half, std::max<std::int64_t>(keep - half, 0));
        for (std::int64_t s = 0; s < n; s += m) {
            complex* a = out + s;
            const double* t = stage;
            for (std::int64_t k = 0; k < differences; ++k) {
                a[k].setComplexExp_multiply_here(t, a[k + half]);
            }
            for (std::int64_t k = differences; k < sums; ++k) {
                complex w(stage[2 * k], stage[2 * k + 1]);
                w.mult_here(a[k + half]);
                a[k].add_here(w);
            }
        }
        stage += m;
    }
    if (inverse) {
        const double scale = 1.0 / static_cast<double>(n);
        for (std::int64_t i = 0; i < keep; ++i) {
            out[i].mult_here_re(scale);
        }
    }
}

std::vector<complex> zeros(const complex* x, std::int64_t n, std::int64_t pad) {
    std::vector<complex> out(static_cast<std::size_t>(n + pad));
    std::copy(x, x + n, out.begin() + pad / 2);
    return out;
}

std::int64_t next_2_pow(std::int64_t n) {
    std::int64_t p = 1;
    while (p < n) {
        p *= 2;
    }
    return p;
}

std::vector<complex> zeros_up_to_2_pow(const complex* x, std::int64_t n) {
    return zeros(x, n, next_2_pow(n) - n);
}

double rect_win(std::int64_t /*i*/, std::int64_t /*n*/) {
    return 1.0;
}

// Falls to zero at both ends. The divisor n - 1 means n must be at least 2.
double hann_win(std::int64_t i, std::int64_t n) {
    return 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(n - 1));
}

double hamming_win(std::int64_t i, std::int64_t n) {
    return 0.54 - 0.46 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(n - 1));
}

double gaussian_win(std::int64_t i, std::int64_t n, double sigma) {
    const double half = static_cast<double>(n - 1) / 2.0;
    const double x = (static_cast<double>(i) - half) / (sigma * half);
    return std::exp(-0.5 * x * x);
}

double lb(double x) {
    return std::log2(x);
}

}  // namespace pitch

using pitch::complex;

namespace {

// Voice models: weights of the squared distance in mean change and in mean pitch, and the centre.
struct TVoiceModel {
    double changeWeight;
    double change;
    double pitchWeight;
    double pitch;
};

constexpr TVoiceModel kModelA{0.025115468365811824, 3.28, 0.0003193335789221444, 232.47};
constexpr TVoiceModel kModelB{0.21236382169933532, 1.88, 3.6798028391077237e-6, 449.71};
constexpr TVoiceModel kModelC{0.15378700499807768, 1.75, 0.0003360550995941295, 145.7};

// Reaches 1 when the mean change d and the mean pitch m both sit on the model's centre. A larger
// weight means a narrower tolerance: for kModelA a pitch about 56 Hz off centre, with a matching
// change, scores exp(-0.5), about 0.61.
double ModelScore(const TVoiceModel& model, double d, double m) {
    return std::exp(-0.5 * (model.changeWeight * (model.change - d) * (model.change - d) +
                            model.pitchWeight * (model.pitch - m) * (model.pitch - m)));
}

bool IsEmpty(const complex& c) {
    return c.re() == CPitchProcessor::kEmpty;
}

// A length or lag from a double, truncated; 0 for a rate or bound that makes it negative, not a
// number or too large to index.
std::int64_t ToCount(double x) {
    return (x >= 0.0 && x < 1e15) ? static_cast<std::int64_t>(x) : 0;
}

}  // namespace

void CPitchProcessor::SetPitchBounds(double floor, double ceiling) {
    // The negated form refuses NaN bounds as well; a refused pair leaves both old bounds in place.
    if (!(floor > 0.0 && floor < ceiling && ceiling < 4000.0)) {
        return;
    }
    m_PitchFloor = floor;
    m_PitchCeiling = ceiling;
    // Only the lags follow at once. Frame length, FFT size and the window's autocorrelation stay
    // as they were until PrepareToMainLoop runs.
    UpdateLags();
}

void CPitchProcessor::UpdateLags() {
    m_MinLag = ToCount(std::floor(m_Rate / m_PitchCeiling));
    m_MaxLag = ToCount(std::floor(m_Rate / m_PitchFloor));
}

bool CPitchProcessor::TFrameGeometry::operator==(const TFrameGeometry& o) const {
    return frameLength == o.frameLength && hop == o.hop && fftSize == o.fftSize &&
           minLag == o.minLag && maxLag == o.maxLag && rate == o.rate && pitchFloor == o.pitchFloor;
}

void CPitchProcessor::LoadData(const short* x, long n) {
    m_N = (x != nullptr && n > 0) ? n : 0;
    m_Signal.assign(static_cast<std::size_t>(m_N), 0.0);
    for (std::int64_t i = 0; i < m_N; ++i) {
        // The last sample has no successor, so it is averaged over itself alone and the read stays
        // inside x. Samples 4, 6, 10 load as 5, 8, 10.
        const std::int64_t d = std::min<std::int64_t>(m_AveragingLength, m_N - i);
        double sum = 0.0;
        for (std::int64_t k = 0; k < d; ++k) {
            sum += x[i + k];
        }
        m_Signal[static_cast<std::size_t>(i)] = sum / static_cast<double>(d);
    }
}

void CPitchProcessor::GetWaveAbsMax() {
    m_GlobalPeak = 0.0;
    for (double v : m_Signal) {
        m_GlobalPeak = std::max(m_GlobalPeak, std::fabs(v));
    }
}

void CPitchProcessor::PrepareToMainLoop() {
    m_FrameLength = ToCount(3.0 * m_Rate / m_PitchFloor);
    m_Hop = ToCount(m_Rate * m_TimeStep);
    // Every frame reads W values of the block, so a block of W samples or fewer has none.
    m_NFrames =
        (m_Hop > 0 && m_FrameLength > 1 && m_N > m_FrameLength) ? (m_N - m_Hop - 1) / m_Hop : 0;
    m_FFTSize = pitch::next_2_pow(m_FrameLength + m_FrameLength / 2);
    UpdateLags();
    m_WindowCorr.clear();
    const TFrameGeometry geometry{m_FrameLength, m_Hop,  m_FFTSize,   m_MinLag,
                                  m_MaxLag,      m_Rate, m_PitchFloor};
    // The tables are sized by the frame, which is shorter than the block when frames exist;
    // without frames nothing reads them.
    if (m_NFrames > 0 && m_FFTSize != m_TwiddleSize) {
        m_Twiddles = pitch::calc_exp(m_FFTSize);
        m_TwiddleSize = m_FFTSize;
    }
    if (m_NFrames > 0 && !(geometry == m_Geometry && m_Plan.Size() == m_FFTSize)) {
        const auto w = static_cast<std::size_t>(m_FrameLength);
        const auto p = static_cast<std::size_t>(m_FFTSize);
        m_Plan.Build(m_FFTSize);
        m_Hann.resize(w);
        for (std::size_t i = 0; i < w; ++i) {
            m_Hann[i] = pitch::hann_win(static_cast<std::int64_t>(i), m_FrameLength);
        }
        m_OctaveTerms.assign(static_cast<std::size_t>(std::max<std::int64_t>(m_MaxLag, 0)) + 1,
                             0.0);
        for (std::size_t t = 0; t < m_OctaveTerms.size(); ++t) {
            m_OctaveTerms[t] = m_OctaveCost * pitch::lb(static_cast<double>(t) * m_PitchFloor);
        }
        m_Frame.resize(w);
        m_Input.assign(p, complex());
        m_Spectrum.resize(p);
        m_Corr.resize(p);
        m_JumpLags = m_MaxLag < 1024 ? m_MaxLag + 1 : 0;
        m_JumpCosts.assign(static_cast<std::size_t>(m_JumpLags * m_JumpLags),
                           std::numeric_limits<double>::quiet_NaN());
    }
    m_Geometry = m_NFrames > 0 ? geometry : TFrameGeometry{};
    if (m_NFrames > 0) {
        const std::vector<double> ones(static_cast<std::size_t>(m_FrameLength), 1.0);
        double peak = 0.0;
        pitch::PlainCovEst(ones.data(), m_FrameLength, m_Twiddles, m_WindowCorr, peak);
    }
    m_Candidates.assign(static_cast<std::size_t>(m_NFrames) * kCandidates, complex(kEmpty, kEmpty));
    m_Lags.assign(static_cast<std::size_t>(m_NFrames) * kCandidates, -1);
    m_LocalPeaks.assign(static_cast<std::size_t>(m_NFrames), 0.0);
    m_Track.assign(static_cast<std::size_t>(m_NFrames), 0.0);
}

bool pitch::PlainCovEst(const double* x, std::int64_t w, const std::vector<double>& twiddles,
                        std::vector<complex>& out, double& peak) {
    std::vector<complex> windowed(static_cast<std::size_t>(w));
    peak = 0.0;
    for (std::int64_t i = 0; i < w; ++i) {
        const double v = x[i] * pitch::hann_win(i, w);
        windowed[static_cast<std::size_t>(i)] = complex(v);
        peak = std::max(peak, std::fabs(v));
    }
    std::vector<complex> padded = pitch::zeros(windowed.data(), w, w / 2);
    std::vector<complex> frame =
        pitch::zeros_up_to_2_pow(padded.data(), static_cast<std::int64_t>(padded.size()));
    const std::int64_t p = static_cast<std::int64_t>(frame.size());
    std::vector<complex> spectrum(frame.size());
    pitch::fft(frame.data(), spectrum.data(), p, false, twiddles);
    for (complex& c : spectrum) {
        c = complex(c.re() * c.re() + c.im() * c.im());
    }
    out.assign(frame.size(), complex());
    pitch::fft(spectrum.data(), out.data(), p, true, twiddles);
    const double lag0 = std::hypot(out[0].re(), out[0].im());
    if (lag0 == 0.0) {
        return false;
    }
    for (complex& c : out) {
        c.set(c.re() / lag0, c.im() / lag0);
    }
    return true;
}

// PlainCovEst on the tables made once: the window from m_Hann, the two paddings as one offset
// into the zeroed input, the transforms of the plan, the inverse cut to the lags wanted.
bool CPitchProcessor::zeros_and_cov_est(const double* x, std::int64_t keep, double& peak) {
    const std::int64_t w = m_FrameLength;
    const std::int64_t padded = w + w / 2;
    const std::int64_t offset = (m_FFTSize - padded) / 2 + (w / 2) / 2;
    complex* in = m_Input.data() + offset;
    peak = 0.0;
    for (std::int64_t i = 0; i < w; ++i) {
        const double v = x[i] * m_Hann[static_cast<std::size_t>(i)];
        in[i] = complex(v);
        peak = std::max(peak, std::fabs(v));
    }
    m_Plan.Transform(m_Input.data(), m_Spectrum.data(), false, m_FFTSize);
    for (complex& c : m_Spectrum) {
        c = complex(c.re() * c.re() + c.im() * c.im());
    }
    m_Plan.Transform(m_Spectrum.data(), m_Corr.data(), true, keep);
    const double lag0 = std::hypot(m_Corr[0].re(), m_Corr[0].im());
    if (lag0 == 0.0) {
        return false;
    }
    for (std::int64_t t = 0; t < keep; ++t) {
        complex& c = m_Corr[static_cast<std::size_t>(t)];
        c.set(c.re() / lag0, c.im() / lag0);
    }
    return true;
}

std::int64_t CPitchProcessor::FrameStart(std::int64_t f, std::int64_t n) const {
    const std::int64_t w = m_FrameLength;
    const std::int64_t c = f * m_Hop;
    return (c + w / 2 >= n) ? n - w : std::max<std::int64_t>(c - w / 2, 0);
}

std::int64_t CPitchProcessor::ReusableFrame(std::int64_t f) const {
    if (!m_HaveLastBlock || m_LastNFrames < 1 || !(m_LastGeometry == m_Geometry)) {
        return -1;
    }
    const std::int64_t w = m_FrameLength;
    const std::int64_t start = FrameStart(f, m_N);
    const std::int64_t target = start + m_BlockOffset;
    if (target < 0 || target + w > m_LastN) {
        return -1;
    }
    // Frames start every hop from -W/2 on, clamped to the block at both ends.
    std::int64_t g = (target + w / 2) / m_Hop;
    if (g >= m_LastNFrames || FrameStart(g, m_LastN) != target) {
        g = m_LastNFrames - 1;
        if (FrameStart(g, m_LastN) != target) {
            return -1;
        }
    }
    const double* now = m_Signal.data() + start;
    const double* then = m_LastSignal.data() + target;
    return std::memcmp(now, then, static_cast<std::size_t>(w) * sizeof(double)) == 0 ? g : -1;
}

void CPitchProcessor::MainFramesLoop() {
    m_ReusedFrames = 0;
    if (m_NFrames < 1) {
        return;
    }
    for (std::int64_t f = 0; f < m_NFrames; ++f) {
        const std::int64_t g = ReusableFrame(f);
        if (g < 0) {
            AnalyseFrame(f);
            continue;
        }
        ++m_ReusedFrames;
        const auto to = static_cast<std::size_t>(f) * kCandidates;
        const auto from = static_cast<std::size_t>(g) * kCandidates;
        std::copy_n(m_LastCandidates.begin() + static_cast<std::ptrdiff_t>(from), kCandidates,
                    m_Candidates.begin() + static_cast<std::ptrdiff_t>(to));
        std::copy_n(m_LastLags.begin() + static_cast<std::ptrdiff_t>(from), kCandidates,
                    m_Lags.begin() + static_cast<std::ptrdiff_t>(to));
        m_LocalPeaks[static_cast<std::size_t>(f)] = m_LastLocalPeaks[static_cast<std::size_t>(g)];
    }
    // The unvoiced candidate holds the block's global peak, so every frame takes it anew.
    for (std::int64_t f = 0; f < m_NFrames; ++f) {
        const double localPeak = m_LocalPeaks[static_cast<std::size_t>(f)];
        const double intensity = m_GlobalPeak > 0.0 ? (localPeak / m_GlobalPeak) : 0.0;
        const double term =
            m_GlobalPeak > 0.0
                ? std::max(0.0, 2.0 - (intensity / m_SilenceThreshold) * (1.0 + m_VoicingThreshold))
                : 0.0;
        m_Candidates[static_cast<std::size_t>(f) * kCandidates] =
            complex(0.0, m_VoicingThreshold + term);
        m_Lags[static_cast<std::size_t>(f) * kCandidates] = 0;
    }
    if (m_KeepLastBlock) {
        m_LastSignal = m_Signal;
        m_LastN = m_N;
        m_LastNFrames = m_NFrames;
        m_LastGeometry = m_Geometry;
        m_LastCandidates = m_Candidates;
        m_LastLags = m_Lags;
        m_LastLocalPeaks = m_LocalPeaks;
        m_HaveLastBlock = true;
    }
}

void CPitchProcessor::AnalyseFrame(std::int64_t f) {
    const std::int64_t w = m_FrameLength;
    const std::int64_t start = FrameStart(f, m_N);
    double sum = 0.0;
    for (std::int64_t i = 0; i < w; ++i) {
        sum += m_Signal[static_cast<std::size_t>(start + i)];
    }
    const double mean = sum / static_cast<double>(w);
    for (std::int64_t i = 0; i < w; ++i) {
        m_Frame[static_cast<std::size_t>(i)] = m_Signal[static_cast<std::size_t>(start + i)] - mean;
    }
    // Lags shorter than one sample or beyond the autocorrelation's half have no strength.
    const std::int64_t first = std::max<std::int64_t>(m_MinLag, 1);
    const std::int64_t last = std::min<std::int64_t>(m_MaxLag, m_FFTSize / 2 - 1);
    double localPeak = 0.0;
    const bool voiced =
        zeros_and_cov_est(m_Frame.data(), std::max<std::int64_t>(last + 1, 1), localPeak);

    complex* row = &m_Candidates[static_cast<std::size_t>(f) * kCandidates];
    std::int32_t* lags = &m_Lags[static_cast<std::size_t>(f) * kCandidates];
    m_LocalPeaks[static_cast<std::size_t>(f)] = localPeak;
    for (int k = 1; k < kCandidates; ++k) {
        row[k] = complex(kEmpty, kEmpty);
        lags[k] = -1;
    }
    if (!voiced || last - 1 < first) {
        return;
    }
    std::vector<double>& s = m_Strengths;
    s.assign(static_cast<std::size_t>(last + 1), 0.0);
    for (std::int64_t t = first; t <= last; ++t) {
        const double wc = m_WindowCorr[static_cast<std::size_t>(t)].re();
        const double r =
            wc < m_WindowCorrFloor ? 0.0 : m_Corr[static_cast<std::size_t>(t)].re() / wc;
        s[static_cast<std::size_t>(t)] = r - m_OctaveTerms[static_cast<std::size_t>(t)];
    }

    // Peak picking over first .. last - 1: each pick removes itself and its falling flanks.
    const std::int64_t hi = last - 1;
    std::vector<char>& available = m_Available;
    available.assign(static_cast<std::size_t>(last + 1), 1);
    for (int k = 1; k < kCandidates; ++k) {
        std::int64_t best = -1;
        for (std::int64_t t = first; t <= hi; ++t) {
            if (available[static_cast<std::size_t>(t)] != 0 &&
                (best < 0 || s[static_cast<std::size_t>(t)] > s[static_cast<std::size_t>(best)])) {
                best = t;
            }
        }
        if (best < 0 || !(s[static_cast<std::size_t>(best)] > -1.0)) {
            continue;
        }
        available[static_cast<std::size_t>(best)] = 0;
        for (std::int64_t j = best - 1;
             j > first && s[static_cast<std::size_t>(j)] > s[static_cast<std::size_t>(j - 1)];
             --j) {
            available[static_cast<std::size_t>(j)] = 0;
        }
        for (std::int64_t j = best + 1;
             j < hi && s[static_cast<std::size_t>(j)] > s[static_cast<std::size_t>(j + 1)]; ++j) {
            available[static_cast<std::size_t>(j)] = 0;
        }
        row[k] = complex(m_Rate / static_cast<double>(best), s[static_cast<std::size_t>(best)]);
        lags[k] = static_cast<std::int32_t>(best);
    }
}

// Frequency 0 stands for unvoiced, and handling it first keeps 0 out of the quotient. Between
// voiced frames the price grows with the distance in octaves, alike in both directions: 220 to 110
// Hz costs exactly jumpCost.
double CPitchProcessor::transitionCost(double f1, double f2, double vuCost, double jumpCost) {
    const bool v1 = f1 != 0.0;
    const bool v2 = f2 != 0.0;
    if (!v1 && !v2) {
        return 0.0;
    }
    if (v1 != v2) {
        return vuCost;
    }
    return jumpCost * std::fabs(pitch::lb(f1 / f2));
}

double CPitchProcessor::JumpCost(std::int32_t lag1, std::int32_t lag2) {
    const double f1 = m_Rate / static_cast<double>(lag1);  // the candidates' own frequencies
    const double f2 = m_Rate / static_cast<double>(lag2);
    if (lag1 >= m_JumpLags || lag2 >= m_JumpLags) {
        return transitionCost(f1, f2, m_VoicedUnvoicedCost, m_OctaveJumpCost);
    }
    double& cost = m_JumpCosts[static_cast<std::size_t>(lag1 * m_JumpLags + lag2)];
    if (std::isnan(cost)) {
        cost = transitionCost(f1, f2, m_VoicedUnvoicedCost, m_OctaveJumpCost);
    }
    return cost;
}

double CPitchProcessor::Transition(const complex* prev, const std::int32_t* prevLags, int i,
                                   const complex* cur, const std::int32_t* curLags, int j) {
    if (prevLags[i] > 0 && curLags[j] > 0) {
        return JumpCost(prevLags[i], curLags[j]);
    }
    return transitionCost(prev[i].re(), cur[j].re(), m_VoicedUnvoicedCost, m_OctaveJumpCost);
}

void CPitchProcessor::FindTheBestPath() {
    const std::size_t frames = static_cast<std::size_t>(m_NFrames);
    m_Track.assign(frames, 0.0);
    m_Costs.assign(frames * kCandidates, kEmpty);
    m_Back.assign(frames * kCandidates, 0);
    if (frames == 0) {
        return;
    }
    for (int j = 0; j < kCandidates; ++j) {
        if (!IsEmpty(m_Candidates[static_cast<std::size_t>(j)])) {
            m_Costs[static_cast<std::size_t>(j)] = 0.0;
        }
    }
    for (std::size_t t = 1; t < frames; ++t) {
        const complex* prev = &m_Candidates[(t - 1) * kCandidates];
        const complex* cur = &m_Candidates[t * kCandidates];
        const std::int32_t* prevLags = &m_Lags[(t - 1) * kCandidates];
        const std::int32_t* curLags = &m_Lags[t * kCandidates];
        const double* prevCost = &m_Costs[(t - 1) * kCandidates];
        for (int j = 0; j < kCandidates; ++j) {
            if (IsEmpty(cur[j])) {
                continue;
            }
            // The unvoiced candidate is never empty and starts the search.
            int bestI = 0;
            double best =
                prevCost[0] + Transition(prev, prevLags, 0, cur, curLags, j) - cur[j].im();
            for (int i = 1; i < kCandidates; ++i) {
                if (IsEmpty(prev[i])) {
                    continue;
                }
                const double c =
                    prevCost[i] + Transition(prev, prevLags, i, cur, curLags, j) - cur[j].im();
                if (c < best) {
                    best = c;
                    bestI = i;
                }
            }
            m_Costs[t * kCandidates + static_cast<std::size_t>(j)] = best;
            m_Back[t * kCandidates + static_cast<std::size_t>(j)] = bestI;
        }
    }
    const std::size_t lastRow = (frames - 1) * kCandidates;
    int chosen = 0;
    for (int j = 1; j < kCandidates; ++j) {
        if (!IsEmpty(m_Candidates[lastRow + static_cast<std::size_t>(j)]) &&
            m_Costs[lastRow + static_cast<std::size_t>(j)] < m_Costs[lastRow + chosen]) {
            chosen = j;
        }
    }
    for (std::size_t t = frames; t-- > 0;) {
        m_Track[t] = m_Candidates[t * kCandidates + static_cast<std::size_t>(chosen)].re();
        chosen = m_Back[t * kCandidates + static_cast<std::size_t>(chosen)];
    }
}

TPitchClass CPitchProcessor::Classify() const {
    TPitchClass out;  // class 2, confidence 95, means 0: also the answer without frames
    const std::int64_t frames = static_cast<std::int64_t>(m_Track.size());
    if (frames == 0) {
        return out;
    }
    const std::vector<double>& p = m_Track;
    if (frames < 2) {
        out.meanPitch = p[0];
        out.pitchEnergy = 1.0 + p[0] * p[0];
        return out;
    }
    std::int64_t nv = 0;
    std::int64_t np = 0;
    double sumPitch = 0.0;
    double sumChange = 0.0;
    double sumSquares = 0.0;
    double sumSquaredChanges = 0.0;
    for (std::int64_t t = 0; t < frames; ++t) {
        if (p[static_cast<std::size_t>(t)] == 0.0) {
            continue;
        }
        ++nv;
        sumPitch += p[static_cast<std::size_t>(t)];
        sumSquares += p[static_cast<std::size_t>(t)] * p[static_cast<std::size_t>(t)];
        if (t > 0 && p[static_cast<std::size_t>(t) - 1] != 0.0) {
            ++np;
            const double d = p[static_cast<std::size_t>(t)] - p[static_cast<std::size_t>(t) - 1];
            sumChange += std::fabs(d);
            sumSquaredChanges += d * d;
        }
    }
    out.pitchEnergy = 1.0 + sumSquares;
    out.changeEnergy = 1.0 + sumSquaredChanges;
    // These sums stand until the true means replace them further down, so the early returns
    // between hand out sums.
    out.meanPitch = sumPitch;
    out.meanPitchChange = sumChange;
    if (nv == 0 || np == 0) {
        return out;
    }
    // The limit is a whole-number tenth: with 98 frames it is 9, so 9 voiced frames give class 3.
    // Below 10 frames the limit is 0.
    if (nv <= frames / 10 || np <= frames / 10) {
        out.pitchClass = 3;
        out.confidence = 100.0;
        return out;
    }
    const double d = sumChange / static_cast<double>(np);
    const double m = sumPitch / static_cast<double>(nv);
    out.meanPitch = m;
    out.meanPitchChange = d;
    const double a = ModelScore(kModelA, d, m);
    const double b = ModelScore(kModelB, d, m);
    const double c = ModelScore(kModelC, d, m);
    const double sum = a + b + c;
    if (sum < 0.01) {
        out.pitchClass = 2;
        out.confidence = 100.0;
        return out;
    }
    double winner = 0.0;
    // Picks the largest score: a is class 1, b class 4 and c class 0. Strict comparisons let a win
    // its ties, and c a tie with b.
    if (c > a) {
        out.pitchClass = b > c ? 4 : 0;
        winner = b > c ? b : c;
    } else {
        out.pitchClass = b > a ? 4 : 1;
        winner = b > a ? b : a;
    }
    // The winner's share of the total: scores 0.6, 0.1 and 0.1 give 75 percent.
    out.confidence = winner * 100.0 / sum;
    return out;
}

double CPitchProcessor::GetSPitch(long i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= m_Track.size()) {
        return 0.0;
    }
    return m_Track[static_cast<std::size_t>(i)];
}

complex CPitchProcessor::GetCandidate(std::int64_t f, int k) const {
    if (f < 0 || f >= m_NFrames || k < 0 || k >= kCandidates) {
        return complex(kEmpty, kEmpty);
    }
    return m_Candidates[static_cast<std::size_t>(f) * kCandidates + static_cast<std::size_t>(k)];
}

bool CPitchProcessor::IsSpeech() const {
    bool voiced = false;
    bool unvoiced = false;
    for (double v : m_Track) {
        (v != 0.0 ? voiced : unvoiced) = true;
    }
    return voiced && unvoiced;
}

// Updates running means without keeping the values. count must start at 0, so that the first x
// replaces the mean and sets both limits. After 100 and 200, mean is 100 + 100 / 2 = 150 and
// meanSquare 25000.
void CPitchProcessor::UpdateAvgODisp(double x, double& mean, double& meanSquare, double& min,
                                     double& max, double& count) {
    count += 1.0;
    mean += (x - mean) / count;
    meanSquare += (x * x - meanSquare) / count;
    if (count == 1.0) {
        min = x;
        max = x;
    } else {
        min = std::min(min, x);
        max = std::max(max, x);
    }
}

// For the track 0, 100, 110, 130 there are 3 voiced frames, 2 pairs with changes 10 and 20, and
// one triple with |130 - 220 + 100| = 10, so the shares are 0.75, 0.5 and 0.25.
TPitchFreqParams CPitchProcessor::CalculateFreqParams() const {
    TPitchFreqParams out;
    const std::size_t frames = m_Track.size();
    if (frames == 0) {
        return out;
    }
    out.valid = true;
    double voiced = 0.0;
    double pairs = 0.0;
    double triples = 0.0;
    for (std::size_t t = 0; t < frames; ++t) {
        const double p0 = m_Track[t];
        if (p0 == 0.0) {
            continue;
        }
        UpdateAvgODisp(p0, out.meanFreq, out.meanSquareFreq, out.minFreq, out.maxFreq, voiced);
        if (t < 1 || m_Track[t - 1] == 0.0) {
            continue;
        }
        const double p1 = m_Track[t - 1];
        UpdateAvgODisp(std::fabs(p0 - p1), out.meanDelta, out.meanSquareDelta, out.minDelta,
                       out.maxDelta, pairs);
        if (t < 2 || m_Track[t - 2] == 0.0) {
            continue;
        }
        const double p2 = m_Track[t - 2];
        UpdateAvgODisp(std::fabs(p0 - 2.0 * p1 + p2), out.meanDelta2, out.meanSquareDelta2,
                       out.minDelta2, out.maxDelta2, triples);
    }
    const double n = static_cast<double>(frames);
    out.voicedShare = voiced / n;
    out.pairsShare = pairs / n;
    out.triplesShare = triples / n;
    return out;
}

bool CPitchProcessor::WritePitchToFile(const char* path) const {
    if (path == nullptr) {
        return false;
    }
    std::FILE* f = std::fopen(path, "w+t");
    if (f == nullptr) {
        return false;
    }
    bool ok = true;
    for (double v : m_Track) {
        ok = std::fprintf(f, "%f\n", v) > 0 && ok;
    }
    // fclose runs whatever ok says, and its result catches errors that show up only when buffered
    // text is flushed.
    return std::fclose(f) == 0 && ok;
}
