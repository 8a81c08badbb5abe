#pragma once
// Radix-2 complex FFT of doubles with cached tables, and the real transforms built on it, for
// the frame-repeat detector. Data are (re, im) pairs in the caller's array; the tables belong
// to the object and are rebuilt whenever another size is asked for (a real transform of n
// points runs a complex one of n/2), so a caller that alternates sizes keeps one object each.

#include <cstdint>
#include <vector>

class CDFFT {
public:
    CDFFT() = default;
    ~CDFFT() = default;
    CDFFT(const CDFFT&) = delete;
    CDFFT& operator=(const CDFFT&) = delete;

    // Builds the tables for n points unless they are already built for n; the size is kept
    // only for a power of two.
    void FFTInit(unsigned n);
    void FFTFree();
    // In place, n complex values (2n doubles): X[k] = sum x[t] e^(-2 pi i k t / n). Nothing is
    // done for n below 2 or not a power of two.
    void FFT(double* x, unsigned n);
    // The inverse, with the factor 1/n.
    void IFFT(double* x, unsigned n);
    // x holds n real samples in at least n + 2 doubles; afterwards bins 0 .. n/2 as pairs.
    void RealFFT(double* x, unsigned n);
    // x holds bins 0 .. n/2 as pairs (the others are their mirrors' conjugates); afterwards the
    // n real samples of the inverse transform.
    void RealIFFT(double* x, unsigned n);

    static unsigned nextpow2(unsigned n);
    static bool ispow2(unsigned n);
    static int intlog2(unsigned n);

    unsigned GetSize() const { return m_Size; }

private:
    void Transform(double* x, unsigned n, bool inverse);
    // The factors e^(-2 pi i k / n), k <= n/4, that join the two halves of a real transform.
    const std::vector<double>& SplitFactors(unsigned n);

    unsigned m_Size = 0;  // of the cached tables; 0 when none
    int m_Log2Size = 0;
    std::vector<std::uint32_t> m_Permutation;  // bit reversal of n
    std::vector<double> m_Twiddles;            // n/2 (cos, sin) pairs of 2 pi k / n
    unsigned m_SplitSize = 0;
    std::vector<double> m_Split;  // (cos, sin) of 2 pi k / m_SplitSize, k <= m_SplitSize / 4
};
