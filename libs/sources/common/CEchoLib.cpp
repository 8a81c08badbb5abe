/*
 * Finds echoes in a block of samples by autocorrelation and reports each as a delay in seconds
 * with a level in dB. run turns the millisecond settings into seconds, filters the block if asked,
 * and hands it to do_fft, whose result detect_peaks thresholds, groups and stores in m_Echoes.
 * do_fft also sets the lag limit L and rejects ranges that detect_peaks could not index, so it has
 * to come first. The transform plans, m_Echoes and m_Error belong to the object and are reused
 * from run to run, so one object must not serve two threads at once.
 */
#include "libs/sources/common/CEchoLib.h"

#include "libs/sources/common/CFIRFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <kissfft/kiss_fftr.h>
#include <limits>
#include <new>

// The block is referenced, not copied, so it must outlive the search. At 8000 Hz these times
// become a first lag of 400 samples, a span of 200 and a limit of 80000. The lp values matter only
// when isLPFir is set, which is not done here.
ECHOTEST_INPUT EchoSearchDefaults(float* samples, std::int32_t rate, std::int64_t count) {
    ECHOTEST_INPUT in{};
    in.samples = samples;
    in.rate = rate;
    in.count = count;
    in.minDelayMs = 50;
    in.bufferLimitMs = 10000;
    in.peakRatio = 7.5f;
    in.spanMs = 25.0f;
    in.lpPass = 2000.0f;
    in.lpStop = 3000.0f;
    in.lpAtt = 20.0f;
    in.minRMS = 0.0001f;
    in.isUseAntiphase = true;
    in.localFactor = 1.0f;
    in.globalFactor = 1.0f;
    return in;
}

#if !defined(COMMON_FLAVOUR_FENQ)
namespace echo_lib {
#endif

namespace {

// seconds x rate truncated toward zero, limited to the int64 range (NaN gives -1: no range).
std::int64_t SamplesOf(double seconds, double rate) {
    const double x = seconds * rate;
    if (!(x == x)) {
        return -1;
    }
    // Casting a double outside the int64 range is undefined, hence the limits. A quarter of the
    // range leaves room for sums such as D + H in do_fft to stay clear of overflow.
    if (x >= 9.0e18) {
        return std::numeric_limits<std::int64_t>::max() / 4;
    }
    if (x <= -9.0e18) {
        return std::numeric_limits<std::int64_t>::min() / 4;
    }
    return static_cast<std::int64_t>(x);
}

}  // namespace

CEchoLib::~CEchoLib() {
    FreeFFT();
}

// Counts the binary digits of n, so 1 shifted left by the result is strictly greater than n: 8
// gives 4 and thus 16, 6 gives 3 and thus 8. Zero counts as one digit.
unsigned long CEchoLib::NextPow2(unsigned long n) {
    unsigned long digits = 1;
    while ((n >>= 1) != 0) {
        ++digits;
    }
    return digits;
}

unsigned long CEchoLib::CalculateFftSize(unsigned long n) {
    return 1UL << NextPow2(n);
}

bool CEchoLib::coefs_by_value(const TLagValue& a, const TLagValue& b) {
    return a.value > b.value;
}

bool CEchoLib::coefs_by_position(const TLagValue& a, const TLagValue& b) {
    return a.lag < b.lag;
}

void CEchoLib::FreeFFT() {
    std::free(m_Forward);
    std::free(m_Inverse);
    std::free(m_Spectrum);
    m_Forward = nullptr;
    m_Inverse = nullptr;
    m_Spectrum = nullptr;
    m_FFTSize = 0;
}

// Keeps the plans while the size stays the same, since building them is costly. A failure releases
// whatever was allocated and leaves m_FFTSize at 0, so the next call starts afresh. The size must
// fit the int that kissfft takes.
bool CEchoLib::PrepareFFT(std::size_t size) {
    if (size == m_FFTSize && m_Forward != nullptr) {
        return true;
    }
    FreeFFT();
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return false;
    }
    m_Forward = kiss_fftr_alloc(static_cast<int>(size), 0, nullptr, nullptr);
    m_Inverse = kiss_fftr_alloc(static_cast<int>(size), 1, nullptr, nullptr);
    m_Spectrum = std::malloc((size / 2 + 1) * sizeof(kiss_fft_cpx));
    if (m_Forward == nullptr || m_Inverse == nullptr || m_Spectrum == nullptr) {
        FreeFFT();
        return false;
    }
    m_FFTSize = size;
    return true;
}

// Returns 1 or 2 for missing pointers and 0 otherwise, even when memory runs out: that shows only
// in m_Error, which is reset after the pointer checks. A count of 0 therefore means no echo found,
// nothing to search, or a failure that m_Error tells apart. in->samples must hold at least
// in->count values.
int CEchoLib::run(ECHOTEST_INPUT* in, ECHOTEST_OUTPUT* out) {
    if (in == nullptr || out == nullptr) {
        return 1;
    }
    out->count = 0;
    out->pairs = nullptr;
    if (in->samples == nullptr) {
        return 2;
    }
    m_Error = 0;
    SPROP p{};
    p.rate = in->rate;
    p.count = in->count;
    p.minDelay = static_cast<float>(in->minDelayMs / 1000.0);
    p.bufferLimit = static_cast<float>(in->bufferLimitMs / 1000.0);
    p.peakRatio = in->peakRatio;
    p.span = static_cast<float>(in->spanMs / 1000.0);
    p.minRMS = in->minRMS;
    p.isDoubleCondition = in->isDoubleCondition;
    p.isUseAntiphase = in->isUseAntiphase;
    p.localFactor = in->localFactor;
    p.globalFactor = in->globalFactor;
    if (p.count <= 0) {
        return 0;
    }

    std::int64_t L = 0;
    int found = 0;
    try {
        std::vector<float> x(static_cast<std::size_t>(p.count));
        CFIRFilter lowPass;
        // A design that fails (crossed edges, say) leaves the block unfiltered.
        if (in->isLPFir && lowPass.MakeLPFilter(p.rate, in->lpPass, in->lpStop, in->lpAtt) >= 1) {
            for (std::size_t i = 0; i < x.size(); ++i) {
                x[i] = lowPass.fir_filter(in->samples[i]);
            }
        } else {
            std::copy(in->samples, in->samples + x.size(), x.begin());
        }
        std::vector<float> a = do_fft(x, p, L);
        if (a.empty()) {
            return 0;
        }
        found = detect_peaks(a, L, p);
    } catch (const std::bad_alloc&) {
        m_Error = kErrFFTMemory;
        return 0;
    }
    if (found <= 0) {
        return 0;
    }
    // The array comes from malloc and the object keeps no pointer to it, so whoever receives out
    // has to release it with free.
    auto* pairs = static_cast<float*>(std::malloc(sizeof(float) * 2 * (found + 1)));
    if (pairs == nullptr) {
        m_Error = kErrCandidatesMemory;
        return 0;
    }
    for (int i = 0; i < found; ++i) {
        pairs[2 * i] = static_cast<float>(m_Echoes[i].lag) / static_cast<float>(p.rate);
        pairs[2 * i + 1] = m_Echoes[i].value;
    }
    out->pairs = pairs;
    out->count = found;
    return 0;
}

std::vector<float> CEchoLib::do_fft(std::vector<float>& x, const SPROP& p, std::int64_t& L) {
    const std::int64_t n = static_cast<std::int64_t>(x.size());
    double sum = 0.0;
    double squares = 0.0;
    for (float v : x) {
        sum += v;
        squares += static_cast<double>(v) * v;
    }
    const float mean = static_cast<float>(sum / static_cast<double>(n));
    const double rms = std::sqrt(squares / static_cast<double>(n));
    // A block that is too quiet, or holds a NaN or an infinity, ends here. The level is taken
    // before the mean is removed, so a constant offset counts towards it.
    if (!std::isfinite(rms) || rms < p.minRMS) {
        return {};
    }
    for (float& v : x) {
        v -= mean;
    }
    L = n;
    const std::int64_t limit = SamplesOf(p.bufferLimit, p.rate);
    if (limit < L) {
        L = limit;
    }
    // The lag range must exist: the correlation is indexed by these without further checks.
    const std::int64_t D = SamplesOf(p.minDelay, p.rate);
    const std::int64_t H = SamplesOf(p.span, p.rate);
    // D + H < L leaves at least one lag in the searched range from D to L - H, and L - 1 - D > 0
    // keeps the divisor of the spread in detect_peaks positive.
    if (L < 1 || D < 0 || H < 0 || D + H >= L || L - 1 - D <= 0) {
        return {};
    }
    // At least 2L - 1 points, so that the zero extension keeps the correlation linear: with
    // only L points it would be circular and every echo at lag d would show again at P - d.
    const std::size_t P = static_cast<std::size_t>(1)
                          << NextPow2(static_cast<unsigned long>(2 * L - 2));
    if (!PrepareFFT(P)) {
        m_Error = kErrFFTMemory;
        return {};
    }
    std::vector<float> buffer(P, 0.0f);
    std::copy(x.begin(), x.begin() + L, buffer.begin());
    if (m_WindowHook != nullptr) {
        m_WindowHook(buffer.data(), static_cast<std::size_t>(L));
    }
    auto* spectrum = static_cast<kiss_fft_cpx*>(m_Spectrum);
    kiss_fftr(m_Forward, buffer.data(), spectrum);
    spectrum[0].r = 0.0f;
    spectrum[0].i = 0.0f;
    // The inverse transform of the power spectrum is the autocorrelation, so the phase is dropped.
    // kissfft does not divide by P, which is harmless because detect_peaks only compares values
    // with each other or takes their ratios.
    for (std::size_t k = 1; k <= P / 2; ++k) {
        const float re = spectrum[k].r;
        const float im = spectrum[k].i;
        spectrum[k].r = re * re + im * im;
        spectrum[k].i = 0.0f;
    }
    kiss_fftri(m_Inverse, spectrum, buffer.data());
    return buffer;
}

// Sorted by value the candidates above T come first; the search keeps some of them and sorts
// those by lag, and lags are unique, so taking them in lag order without the value sort gives
// the same echoes.
std::vector<CEchoLib::TLagValue> CEchoLib::CandidatesAbove(const std::vector<float>& a,
                                                           std::int64_t first, std::int64_t end,
                                                           double T, std::int64_t& total) {
    std::vector<TLagValue> out;
    total = 0;
    for (std::int64_t lag = first; lag < end; ++lag) {
        const float v = a[static_cast<std::size_t>(lag)];
        ++total;
        if (v > T) {
            out.push_back({static_cast<std::int32_t>(lag), v});
        }
    }
    return out;
}

int CEchoLib::detect_peaks(std::vector<float>& a, std::int64_t L, const SPROP& p) {
    const std::int64_t D = SamplesOf(p.minDelay, p.rate);
    const std::int64_t H = SamplesOf(p.span, p.rate);
    for (std::int64_t i = 0; i < L; ++i) {
        float& v = a[static_cast<std::size_t>(i)];
        // With antiphase on, an inverted echo, whose correlation is negative, counts like an
        // upright one; otherwise it is flattened to 0.
        v = p.isUseAntiphase ? std::fabs(v) : std::max(v, 0.0f);
        if (!std::isfinite(v)) {
            return 0;  // the orderings below need comparable values
        }
    }

    double mean = 0.0;
    for (std::int64_t i = D; i < L; ++i) {
        mean += a[static_cast<std::size_t>(i)];
    }
    mean /= static_cast<double>(L - D);
    double spread = 0.0;
    for (std::int64_t i = D; i < L; ++i) {
        const double d = a[static_cast<std::size_t>(i)] - mean;
        spread += d * d;
    }
    const double S = std::sqrt(spread / static_cast<double>(L - 1 - D));
    const double T = (mean / 2.0 + 3.0 * S) * p.globalFactor;

    float R = a[0];
    // R is the 0 dB reference. It covers lag 0 and every lag searched, so no echo is reported
    // above 0 dB.
    for (std::int64_t lag = D; lag < L - H; ++lag) {
        R = std::max(R, a[static_cast<std::size_t>(lag)]);
    }
    std::int64_t total = 0;
    const std::vector<TLagValue> candidates = CandidatesAbove(a, D, L - H, T, total);
    const std::size_t k = candidates.size();
    // When every lag passes, nothing stands out. With a global factor of 1, a flat correlation of
    // 4 has S = 0 and T = 2, so all lags exceed T and no echo is reported.
    if (k == 0 || static_cast<std::int64_t>(k) == total) {
        return 0;
    }

    std::vector<TLagValue> kept;
    for (std::size_t i = 0; i < k; ++i) {
        const TLagValue& c = candidates[i];
        // The neighbourhood runs from lag - H up to but not including lag + H, cut to the valid
        // lags. With H = 0 it is empty, m stays 0 and the candidate is dropped.
        const std::int64_t lo = std::max<std::int64_t>(0, c.lag - H);
        const std::int64_t hi = std::min<std::int64_t>(L, c.lag + H);
        std::int64_t count = 0;
        double sum = 0.0;
        float Mx = 0.0f;
        for (std::int64_t j = lo; j < hi; ++j) {
            const float v = a[static_cast<std::size_t>(j)];
            if (v > 0.0f) {
                ++count;
                sum += v;
                Mx = std::max(Mx, v);
            }
        }
        const double m = count > 0 ? sum / static_cast<double>(count) : 0.0;
        double var = 0.0;
        if (count >= 2) {
            for (std::int64_t j = lo; j < hi; ++j) {
                const double d = a[static_cast<std::size_t>(j)] - m;
                var += d * d;
            }
            var /= static_cast<double>(count - 1);
        }
        const double t = (m + 3.0 * std::sqrt(var)) * p.localFactor;
        const bool peaked = m > 0.0 && Mx / m > p.peakRatio;
        // The double condition also admits a candidate below t if its neighbourhood holds a value
        // above t. Such flanks of a peak are merged by the grouping below.
        if (peaked && (c.value >= t || (p.isDoubleCondition && Mx > t))) {
            kept.push_back(c);
        }
    }

    int slot = -1;
    std::int64_t groupStart = 0;
    float best = 0.0f;
    for (const TLagValue& c : kept) {
        // Candidates arrive in rising lag order, and a group reaches 2H past its start. With H =
        // 200, lags 450, 700 and 900 make two groups: 700 is within 850, 900 is not. Each group
        // keeps its largest value.
        if (slot < 0 || c.lag > groupStart + 2 * H) {
            if (slot >= 0 || c.lag > 2 * H) {
                groupStart = c.lag;  // else the first group is the one that starts at lag 0
            }
            // Once the table is full, a further group takes over the last slot, so the index never
            // passes kMaxEchoes - 1.
            slot = std::min(slot + 1, kMaxEchoes - 1);
            best = 0.0f;
            m_Echoes[slot] = {c.lag, 0.0f};
        }
        if (c.value > best) {
            best = c.value;
            m_Echoes[slot] = c;
        }
    }
    int found = 0;
    for (int i = 0; i <= slot; ++i) {
        if (m_Echoes[i].value > 0.0f) {  // a group whose values never rose above 0 has no echo
            m_Echoes[found++] = m_Echoes[i];
        }
    }
    std::stable_sort(m_Echoes, m_Echoes + found, coefs_by_position);
    for (int i = 0; i < found; ++i) {
        // Values of 0 or less were removed above and R is at least as large as any left, so the
        // logarithm is defined. A value of a tenth of R becomes -20 dB.
        m_Echoes[i].value = 20.0f * std::log10(m_Echoes[i].value / R);
    }
    return found;
}

#if !defined(COMMON_FLAVOUR_FENQ)
}  // namespace echo_lib
#endif
