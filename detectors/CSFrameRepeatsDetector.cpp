/*
 * Counts, in a sliding window per channel, the frames that come back a little later in the signal,
 * and measures the energy tied to them. ProcessSample fills the window and hands it to
 * DecodeFrameRepeats, which drops quiet frames with Envelope and questions Periodicity twice about
 * the others: first for short-range voicing, then for the later copy. The work arrays, transforms
 * and sine window are members shared by the channels, so two channels cannot be analysed at the
 * same time. The memo belongs to one channel and carries matches from one window to the next.
 */
#include "detectors/CSFrameRepeatsDetector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kPiF = 3.14159265f;
constexpr double kRate = 8000.0;
constexpr long kLookAhead = 1280;        // a frame needs this much signal after its start
constexpr double kLoudEnvelope = 100.0;  // frames at or below it are skipped
constexpr double kShortPeriodic = 0.6;   // voiced at short range: skipped
constexpr double kRepeatValue = 0.72f;   // the single-precision value, as a double
constexpr double kFarRepeatValue = 0.75;
constexpr long kNearLagLo = -16;  // lags of a near repeat: 240 .. 355 samples after the start
constexpr long kNearLagHi = 99;
constexpr int kGroup = 8;

}  // namespace

// clang-format off
// Two keys that are accepted and change nothing: one in the raw form, one in the text form.
const TSParamRow<CSFrameRepeatsDetector> CSFrameRepeatsDetector::dParams[kParamsCount] = {
    {"-------", ptNone, ptSame, pxIgnore, pfRaw, nullptr, nullptr, nullptr},
    {"-----------", ptNone, ptSame, pxIgnore, pfText | pfGetSilent, nullptr, nullptr, nullptr},
};

// clang-format on

bool CSFrameRepeatsDetector::BuildChannel(TSFrRepChannel& record, long index) {
    // Record 0 holds only means, so it goes without the 24000 doubles of a window.
    if (index > 0) {
        record.signal.assign(static_cast<std::size_t>(TSFrRepChannel::kLength), 0.0);
    }
    return true;
}

void CSFrameRepeatsDetector::ProcessSample(TSFrRepChannel& r, short sample) {
    if (!WindowFilled(r.signal, r.fill, static_cast<double>(sample))) {
        return;
    }
    // The analysis must come before the slide, which gives up the oldest samples. The shift passed
    // here has to equal that slide: it tells the memo that a frame lay 8000 / 32 = 250 frames
    // further on in the window before.
    DecodeFrameRepeats(r.signal.data(), TSFrRepChannel::kLength, r.repeats, r.repeatEnergy, &r.memo,
                       TSFrRepChannel::kStep);
    SlideWindow(r.signal, r.fill, TSFrRepChannel::kStep);
    ++r.analyses;
}

// Keeps one half-sine window and rebuilds it only when the length changes; a reference returned
// earlier then sees the new contents.
const std::vector<double>& CSFrameRepeatsDetector::Window(int length) {
    if (m_WindowLength != length) {
        std::vector<double> w(static_cast<std::size_t>(length));
        for (int k = 0; k < length; ++k) {
            const float kp = static_cast<float>(k) * kPiF;  // formed in single precision
            w[static_cast<std::size_t>(k)] = std::sin(static_cast<double>(kp) / length);
        }
        m_Window = std::move(w);
        m_WindowLength = length;
    }
    return m_Window;
}

CSFrameRepeatsDetector::TSMatch CSFrameRepeatsDetector::Periodicity(const double* a, int na,
                                                                    const double* b, int nb, int n,
                                                                    double fLo, double fHi,
                                                                    double k, int mode) {
    if (n < 2) {
        return {0.0, 0};
    }
    // The spectrum of n real samples has n / 2 + 1 complex bins, hence n + 2 doubles. Shorter
    // inputs stay padded with zeros: 256 and 512 samples at n = 1024 leave room for lags -255 to
    // 511 without wrapping, while two 128-sample inputs at n = 128 are compared circularly.
    const auto size = static_cast<std::size_t>(n) + 2;
    m_A.assign(size, 0.0);
    m_B.assign(size, 0.0);
    m_C.assign(size, 0.0);
    std::copy(a, a + std::min(na, n), m_A.begin());
    std::copy(b, b + std::min(nb, n), m_B.begin());
    const auto un = static_cast<unsigned>(n);
    CDFFT& fft = n == 1024 ? m_FFT : m_ShortFFT;
    fft.RealFFT(m_A.data(), un);
    fft.RealFFT(m_B.data(), un);
    bool filtered = false;
    for (int m = 0; m <= n / 2; ++m) {
        const double f = m * kRate / n;
        double* A = &m_A[2 * static_cast<std::size_t>(m)];
        double* B = &m_B[2 * static_cast<std::size_t>(m)];
        double* C = &m_C[2 * static_cast<std::size_t>(m)];
        if (f < fLo || f > fHi) {
            A[0] = A[1] = B[0] = B[1] = C[0] = C[1] = 0.0;
            filtered = true;
        } else {
            // B times the conjugate of A: after the inverse transform, entry t belongs to the sum
            // of a[s] b[s + t], so a positive lag means that b holds the copy t samples in.
            C[0] = B[0] * A[0] + B[1] * A[1];
            C[1] = B[1] * A[0] - B[0] * A[1];
        }
    }
    fft.RealIFFT(m_C.data(), un);
    double ea = 0.0;
    double eb = 0.0;
    if (filtered) {
        // The energies of the band-limited inputs.
        fft.RealIFFT(m_A.data(), un);
        fft.RealIFFT(m_B.data(), un);
        for (int s = 0; s < n; ++s) {
            ea += m_A[static_cast<std::size_t>(s)] * m_A[static_cast<std::size_t>(s)];
            eb += m_B[static_cast<std::size_t>(s)] * m_B[static_cast<std::size_t>(s)];
        }
    } else {
        // Every bin passed: the band-limited inputs are the inputs.
        for (int s = 0; s < std::min(na, n); ++s) {
            ea += a[s] * a[s];
        }
        for (int s = 0; s < std::min(nb, n); ++s) {
            eb += b[s] * b[s];
        }
    }
    double norm = 1.0;
    const double nk = n * k;
    // The n k term keeps silence from dividing by zero. At n = 128 and k = 1, mode 0 adds 128 to
    // both energies, which also pulls very faint signals towards 0; mode 1 uses it only in place
    // of an energy of exactly 0.
    if (mode == 0) {
        norm = std::sqrt((ea + nk) * (eb + nk));
    } else if (mode == 1) {
        norm = std::sqrt((ea == 0.0 ? nk : ea) * (eb == 0.0 ? nk : eb));
    }
    const auto value = [&](long t) {
        // Negative lags sit at the end of the circular result: for n = 1024, lag -16 is entry
        // 1008.
        const double c = m_C[static_cast<std::size_t>(t < 0 ? n + t : t)];
        return (mode == 1 ? c : std::fabs(c)) / norm;
    };
    TSMatch best{0.0, 0};
    for (long t = -n / 2; t < 0; ++t) {
        const double v = value(t);
        if (v > best.value) {
            best = {v, t};
        }
    }
    // Equal values move the lag on, so a tie goes to the largest lag from 0 up. An all-zero
    // correlation at n = 1024 therefore returns value 0 with lag 511.
    for (long t = 0; t < n / 2; ++t) {
        const double v = value(t);
        if (v >= best.value) {
            best.lag = t;
            if (v > best.value) {
                best.value = v;
            }
        }
    }
    return best;
}

double CSFrameRepeatsDetector::Envelope(const double* x, long n, long start, int L) {
    if (x == nullptr || L < 2 || start < 0 || start > n - L) {
        return 0.0;
    }
    const std::vector<double>& w = Window(L);
    const double* f = x + start;
    double sum = 0.0;
    for (int k = 0; k < L; ++k) {
        const double v = f[k] * w[static_cast<std::size_t>(k)];
        sum += v * v;
    }
    // The squares of the half-sine window add up to L / 2, so a constant signal of 100 gives an
    // envelope of about 100.
    return std::sqrt(sum / (L / 2));
}

double CSFrameRepeatsDetector::GetPow(const double* x, long from, long to) {
    double sum = 0.0;
    if (x == nullptr) {
        return sum;
    }
    for (long k = from; k < to; ++k) {
        sum += x[k] * x[k];
    }
    return sum;
}

void CSFrameRepeatsDetector::DecodeFrameRepeats(const double* x, long n, double& repeats,
                                                double& energy, TSFrRepMemo* memo, long shift) {
    const long h = kHop;
    const int L = kFrameLength;
    const long frames = n >= L ? (n - L) / h + 1 : 0;
    // The matches read the 768 samples from a frame's start.
    constexpr long kRead = 768;
    std::vector<TSFrRepMemo::TSFrame> found(memo != nullptr ? static_cast<std::size_t>(frames) : 0);
    const auto matches = [&](long i, TSFrRepMemo::TSFrame& out) {
        const double* f = x + i * h;
        // In full windows frames 0 to 459 can find themselves at 250 to 709 of the last one, and
        // only 460 to 709 need new transforms. Entries of skipped frames are not known and cannot
        // be reused; the comparison covers all the samples that both matches read.
        if (memo != nullptr && shift % h == 0 && shift >= 0) {
            const long g = i + shift / h;
            const long at = g * h;
            if (g < static_cast<long>(memo->frames.size()) &&
                memo->frames[static_cast<std::size_t>(g)].known && i * h + kRead <= n &&
                at + kRead <= static_cast<long>(memo->signal.size()) &&
                std::memcmp(f, memo->signal.data() + at, kRead * sizeof(double)) == 0) {
                out = memo->frames[static_cast<std::size_t>(g)];
                return;
            }
        }
        out.known = true;
        out.shortValue = Periodicity(f, 128, f + 128, 128, 128, 0.0, 4000.0, 1.0, 0).value;
        if (out.shortValue < kShortPeriodic) {
            const TSMatch p2 = Periodicity(f, 256, f + 256, 512, 1024, 0.0, 4000.0, 1.0, 1);
            out.value = p2.value;
            out.lag = p2.lag;
        }
    };
    std::vector<double> e(static_cast<std::size_t>(std::max(frames, 0L)), 0.0);
    std::vector<long> q(e.size(), 0);
    double R = 0.0;
    double S = 1.0;
    double best = 0.0;
    long j = 0;
    for (long i = 0; i < frames; ++i) {
        const double* f = x + i * h;
        // Set before any skip, because a far repeat looks up the loudness of the frame it lands
        // on.
        e[static_cast<std::size_t>(i)] = Envelope(x, n, i * h, L);
        if (i * h + kLookAhead >= n || e[static_cast<std::size_t>(i)] <= kLoudEnvelope) {
            continue;
        }
        TSFrRepMemo::TSFrame local;
        TSFrRepMemo::TSFrame& m = memo != nullptr ? found[static_cast<std::size_t>(i)] : local;
        matches(i, m);
        if (m.shortValue >= kShortPeriodic) {
            continue;
        }
        const TSMatch p2{m.value, m.lag};
        q[static_cast<std::size_t>(i)] = p2.lag;
        // Frame 0 only opens the first group; a later boundary frame closes one group and opens
        // the next. If a boundary frame was skipped above, the group runs on to the next boundary.
        // A full window has boundaries 8 to 704, so at most 88 repeats.
        if (i == 0 || i % kGroup != 0) {
            if (p2.value > best) {
                best = p2.value;
                j = i;
            }
            continue;
        }
        // A group boundary: judge the best of the group that ends here.
        if (best > kRepeatValue) {
            const long d = q[static_cast<std::size_t>(j)];
            bool counted = d >= kNearLagLo && d <= kNearLagHi;
            if (!counted && best > kFarRepeatValue) {
                // The copy starts d + 256 samples after frame j. With j = 5, i = 8 and d = -150,
                // 106 / 32 truncates to 3 and the frame looked up is 8. A low d can put it before
                // frame 0, and a high one past the envelopes computed so far, hence the bounds.
                const long at = j + static_cast<long>(std::trunc(static_cast<double>(d + 256) /
                                                                 static_cast<double>(h)));
                counted = at >= 0 && at <= i && e[static_cast<std::size_t>(at)] > kLoudEnvelope;
            }
            if (counted) {
                R += 1.0;
                for (int k = 0; k < L; ++k) {
                    S += f[k] * f[k];
                }
            }
        }
        best = p2.value;
        j = i;
    }
    repeats = R;
    // S starts at 1, so a window of 24000 samples without repeats reports 1 / 24000 and not 0.
    energy = n >= 1 ? S / static_cast<double>(n) : 1.0;
    if (memo != nullptr) {
        // The memo needs its own copy, since the caller slides the window afterwards.
        memo->signal.assign(x, x + std::max(n, 0L));
        memo->frames = std::move(found);
    }
}

void CSFrameRepeatsDetector::AggregateChannelZero() {
    TSFrRepChannel& z = m_Channels[0];
    double repeats = 0.0;
    double energy = 0.0;
    long analyses = 0;
    for (std::size_t c = 1; c < m_Channels.size(); ++c) {
        repeats += m_Channels[c].repeats;
        energy += m_Channels[c].repeatEnergy;
        analyses += m_Channels[c].analyses;
    }
    const double n = static_cast<double>(m_NChannels);
    z.repeats = repeats / n;
    z.repeatEnergy = energy / n;
    z.analyses = analyses / m_NChannels;
}

bool CSFrameRepeatsDetector::IsChannelReady(const TSFrRepChannel& record, int& notReadyCode) const {
    // A second analysis is required: 24000 samples for the first and 8000 more, so results begin
    // after 4 s.
    if (record.analyses > 1) {
        return true;
    }
    notReadyCode = qdetErrTooFewData;
    return false;
}

void CSFrameRepeatsDetector::FillResult(const TSFrRepChannel& r, TSFrRepResult& result) const {
    result.repeats = r.repeats;
    result.repeatEnergy = r.repeatEnergy;
}
