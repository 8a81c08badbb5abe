/*
 * Computes in-place power-of-two FFTs on (re, im) pairs: reorder by bit reversal, then butterfly
 * stages that double in width. A real transform of n points packs its samples into n/2 complex
 * values, so it runs Transform at half the size and splits or joins the spectrum with a second
 * table. The two tables are cached under separate sizes, and GetSize reports n/2 after a real
 * transform. Even a transform may rewrite these caches, so calls on one object must not overlap.
 */
#include "detectors/CDFFT.h"

#include <cmath>
#include <utility>

namespace {

constexpr float kTwoPiF = 6.2831855f;

}  // namespace

// Doubles p until it reaches n: 5 gives 8, and 0 gives 1. The second condition ends the loop at
// 2^31; one more shift would make p zero and the loop endless.
unsigned CDFFT::nextpow2(unsigned n) {
    unsigned p = 1;
    while (p < n && p < 0x80000000u) {
        p <<= 1;
    }
    return p;
}

bool CDFFT::ispow2(unsigned n) {
    return n != 0 && (n & (n - 1)) == 0;
}

int CDFFT::intlog2(unsigned n) {
    // Adding 0.5 before the floor rounds the logarithm to the nearest integer, so 5 gives 2 but 6
    // gives 3. n must be at least 1.
    return static_cast<int>(std::floor(std::log2(static_cast<double>(n)) + 0.5));
}

void CDFFT::FFTFree() {
    // Swapping with an empty temporary gives the memory back, which clear() would not promise.
    std::vector<std::uint32_t>().swap(m_Permutation);
    std::vector<double>().swap(m_Twiddles);
    m_Size = 0;
    m_Log2Size = 0;
}

void CDFFT::FFTInit(unsigned n) {
    if (n == m_Size && m_Size != 0) {
        return;
    }
    // The old tables go first, so a refused size leaves the object with none and m_Size at 0.
    FFTFree();
    if (!ispow2(n) || n < 2) {
        return;
    }
    int bits = 0;
    while ((1u << bits) < n) {
        ++bits;
    }
    std::vector<std::uint32_t> permutation(n);
    for (unsigned i = 0; i < n; ++i) {
        unsigned r = 0;
        for (int b = 0; b < bits; ++b) {
            // Bit b moves to place bits - 1 - b: for n = 8, index 3 (011) becomes 6 (110).
            r |= ((i >> b) & 1u) << (bits - 1 - b);
        }
        permutation[i] = r;
    }
    std::vector<double> twiddles(n);
    const float step = 1.0f / static_cast<float>(n);
    for (unsigned k = 0; k < n / 2; ++k) {
        // The angle is formed in single precision.
        const float angle = static_cast<float>(k) * kTwoPiF * step;
        twiddles[2 * k] = std::cos(static_cast<double>(angle));
        twiddles[2 * k + 1] = std::sin(static_cast<double>(angle));
    }
    // Members change only once both tables are complete; if an allocation throws, m_Size is still
    // 0 and the next call builds again.
    m_Permutation = std::move(permutation);
    m_Twiddles = std::move(twiddles);
    m_Size = n;
    m_Log2Size = bits;
}

void CDFFT::Transform(double* x, unsigned n, bool inverse) {
    if (n < 2 || !ispow2(n)) {
        return;
    }
    FFTInit(n);
    for (unsigned i = 0; i < n; ++i) {
        const unsigned j = m_Permutation[i];
        // Reversal is its own inverse, so each pair is met twice; swapping only when j > i keeps
        // the second visit from undoing the first.
        if (j > i) {
            std::swap(x[2 * i], x[2 * j]);
            std::swap(x[2 * i + 1], x[2 * j + 1]);
        }
    }
    // The table holds positive angles; the sign turns them into e^(-i angle) for the forward
    // direction.
    const double sign = inverse ? 1.0 : -1.0;
    // The first stage multiplies by 1 only.
    for (unsigned start = 0; start < n; start += 2) {
        double* a = x + 2 * start;
        const double br = a[2];
        const double bi = a[3];
        a[2] = a[0] - br;
        a[3] = a[1] - bi;
        a[0] += br;
        a[1] += bi;
    }
    for (unsigned half = 2; half < n; half <<= 1) {
        // A stage needs angles 2 pi k / (2 half), found in the table for n by stepping. With n = 8
        // and half = 2 the stride is 2, giving 0 and 90 degrees.
        const unsigned stride = n / (2 * half);
        // Each factor is taken once per stage and applied to every group.
        for (unsigned k = 0; k < half; ++k) {
            const double wr = m_Twiddles[2 * (k * stride)];
            const double wi = sign * m_Twiddles[2 * (k * stride) + 1];
            for (unsigned start = k; start < n; start += 2 * half) {
                double* a = x + 2 * start;
                double* b = a + 2 * half;
                const double tr = wr * b[0] - wi * b[1];
                const double ti = wr * b[1] + wi * b[0];
                // b is written before a because both results need the old a.
                b[0] = a[0] - tr;
                b[1] = a[1] - ti;
                a[0] += tr;
                a[1] += ti;
            }
        }
    }
    if (inverse) {
        const double scale = 1.0 / static_cast<double>(n);
        for (unsigned i = 0; i < 2 * n; ++i) {
            x[i] *= scale;
        }
    }
}

// The loops over bin pairs run to k = n/4 inclusive, hence the extra entry: n = 8 needs k = 0, 1,
// 2. The reference holds its contents until a call with another size.
const std::vector<double>& CDFFT::SplitFactors(unsigned n) {
    if (m_SplitSize != n) {
        const double step = 6.283185307179586 / static_cast<double>(n);
        std::vector<double> split(2 * (n / 4 + 1));
        for (unsigned k = 0; k <= n / 4; ++k) {
            split[2 * k] = std::cos(step * k);
            split[2 * k + 1] = std::sin(step * k);
        }
        m_Split = std::move(split);
        m_SplitSize = n;
    }
    return m_Split;
}

void CDFFT::FFT(double* x, unsigned n) {
    Transform(x, n, false);
}

void CDFFT::IFFT(double* x, unsigned n) {
    Transform(x, n, true);
}

// The n reals are taken as n/2 complex values z[m] = x[2m] + i x[2m+1], transformed at half
// the size and split into the spectrum of the even and the odd samples:
// X[k] = E[k] + e^(-2 pi i k / n) O[k].
void CDFFT::RealFFT(double* x, unsigned n) {
    if (n < 4 || !ispow2(n)) {
        if (n == 2) {
            const double a = x[0];
            const double b = x[1];
            x[0] = a + b;
            x[1] = 0.0;
            x[2] = a - b;
            x[3] = 0.0;
        }
        return;
    }
    const unsigned h = n / 2;
    Transform(x, h, false);
    // Bins 0 and h both come from Z[0] and are purely real: its real part sums the even samples,
    // its imaginary part the odd ones. Samples 1, 2, 3, 4 give Z[0] = 4 + 6i, so X[0] = 10 and
    // X[2] = -2.
    const double zr0 = x[0];
    const double zi0 = x[1];
    x[0] = zr0 + zi0;
    x[1] = 0.0;
    x[2 * h] = zr0 - zi0;
    x[2 * h + 1] = 0.0;
    const std::vector<double>& w = SplitFactors(n);
    // Bins k and h - k depend on each other's input, so both are read before either is written. At
    // k = h/2 they are the same bin and the two writes agree up to rounding.
    for (unsigned k = 1; k <= h / 2; ++k) {
        const unsigned m = h - k;
        const double ar = x[2 * k];
        const double ai = x[2 * k + 1];
        const double br = x[2 * m];
        const double bi = x[2 * m + 1];
        // E = (Z[k] + conj Z[h-k]) / 2, O = (Z[k] - conj Z[h-k]) / (2i).
        const double er = 0.5 * (ar + br);
        const double ei = 0.5 * (ai - bi);
        const double or_ = 0.5 * (ai + bi);
        const double oi = -0.5 * (ar - br);
        const double wr = w[2 * k];
        const double wi = -w[2 * k + 1];
        const double tr = wr * or_ - wi * oi;
        const double ti = wr * oi + wi * or_;
        x[2 * k] = er + tr;
        x[2 * k + 1] = ei + ti;
        // X[h-k] = conj(E[k] - w_k O[k]), by the symmetry of E and O.
        x[2 * m] = er - tr;
        x[2 * m + 1] = -(ei - ti);
    }
}

void CDFFT::RealIFFT(double* x, unsigned n) {
    if (n < 4 || !ispow2(n)) {
        if (n == 2) {
            const double a = x[0];
            const double b = x[2];
            x[0] = 0.5 * (a + b);
            x[1] = 0.5 * (a - b);
        }
        return;
    }
    const unsigned h = n / 2;
    const std::vector<double>& w = SplitFactors(n);
    // Z[k] = E[k] + i O[k], with E[k] = (X[k] + conj X[h-k]) / 2 and
    // O[k] = (X[k] - conj X[h-k]) e^(+2 pi i k / n) / 2.
    const double x0 = x[0];
    const double xh = x[2 * h];
    // Only the real parts of bins 0 and h are used; E[0] goes to the real part and O[0] to the
    // imaginary part.
    x[0] = 0.5 * (x0 + xh);
    x[1] = 0.5 * (x0 - xh);
    for (unsigned k = 1; k <= h / 2; ++k) {
        const unsigned m = h - k;
        const double ar = x[2 * k];
        const double ai = x[2 * k + 1];
        const double br = x[2 * m];
        const double bi = x[2 * m + 1];
        const double er = 0.5 * (ar + br);
        const double ei = 0.5 * (ai - bi);
        const double dr = 0.5 * (ar - br);
        const double di = 0.5 * (ai + bi);
        const double wr = w[2 * k];
        const double wi = w[2 * k + 1];
        const double or_ = dr * wr - di * wi;
        const double oi = dr * wi + di * wr;
        // Z[k] = E[k] + i O[k] and Z[h-k] = conj(E[k]) + i conj(O[k]).
        x[2 * k] = er - oi;
        x[2 * k + 1] = ei + or_;
        x[2 * m] = er + oi;
        x[2 * m + 1] = -ei + or_;
    }
    // Transform scales by 1/h, and the halves taken above supply the remaining factor of 2. The
    // last two of the n + 2 doubles are not rewritten.
    Transform(x, h, true);
}
