/*
 * Runs real frames of 2^p samples through a radix-2 transform whose half-spectrum stays in the
 * frame itself, and builds windowing, power and cepstral steps on it. Init must come first: it
 * fills the cosine, bit-reversal and window tables that the const methods read, and while n is 0
 * the frame methods return without touching their data. Direct permutes and then runs the stages
 * from small blocks to large; Inverse runs them from large to small and permutes last. Cepstrum
 * chains Spectrum, a logarithm and Direct, while CepstrumBack calls Inverse twice. The sample rate
 * serves only GetPos and GetFreq.
 */
#include "libs/sources/common/CFFT.h"

#include "libs/sources/common/CVAD.h"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr double kPiD = 3.14159265358979323846;
constexpr float kPeakCap = 0.99f;
constexpr int kMaxPower = 30;  // 2^31 would not fit the int32 size

}  // namespace

// Old tables go first, so a refused power also discards an earlier setup. A window chosen through
// MakeWindow is lost too, because a successful Init ends with kind 3.
void CFFT::Init(int p) {
    Destroy();
    if (p < 0 || p > kMaxPower) {
        return;
    }
    const std::int32_t n = std::int32_t{1} << p;
    const std::int32_t half = n / 2;

    std::vector<float> cosTable(static_cast<std::size_t>(half));
    for (std::int32_t i = 0; i < half; ++i) {
        cosTable[static_cast<std::size_t>(i)] =
            static_cast<float>(std::cos(kPiD * static_cast<double>(i) / static_cast<double>(n)));
    }

    // Each doubling of the filled prefix adds the next lower bit of the reversed index.
    std::vector<std::int32_t> bitReverse(static_cast<std::size_t>(n), 0);
    // For n = 8 the prefix grows as 0, then 0 4, then 0 4 2 6, then 0 4 2 6 1 5 3 7.
    for (std::int32_t filled = 1, bit = half; filled < n; filled *= 2, bit /= 2) {
        for (std::int32_t i = 0; i < filled; ++i) {
            bitReverse[static_cast<std::size_t>(filled + i)] =
                bitReverse[static_cast<std::size_t>(i)] + bit;
        }
    }

    m_Cos = std::move(cosTable);
    m_BitReverse = std::move(bitReverse);
    m_Window.assign(static_cast<std::size_t>(n), 0.0f);
    // The sizes are set after the allocations above, so one that throws leaves n at 0. MakeWindow
    // reads m_N and therefore has to follow.
    m_N = n;
    m_P = p;
    m_Half = half;
    MakeWindow(3);
}

void CFFT::MakeWindow(int kind) {
    const std::int32_t n = m_N;
    if (n < 1) {
        return;
    }
    // A single point has no span; weigh it as the window's start.
    const float span = n > 1 ? static_cast<float>(n - 1) : 1.0f;
    float largest = 0.0f;
    for (std::int32_t i = 0; i < n; ++i) {
        // Dividing by n - 1 gives the first and last sample the same weight.
        const float a = 2.0f * kPi * static_cast<float>(i) / span;
        float w;
        switch (kind) {
            case 1:
                w = 0.5f - 0.5f * std::cos(a);
                break;
            case 2:
                w = 0.54f - 0.46f * std::cos(a);
                break;
            case 3:
                w = static_cast<float>(0.42f - 0.5f * std::cos(a) +
                                       0.08 * std::cos(2.0 * static_cast<double>(a)));
                break;
            default:
                w = 1.0f;
                break;
        }
        m_Window[static_cast<std::size_t>(i)] = w;
        largest = std::fmax(largest, std::fabs(w));
    }
    // Only a peak above the cap is scaled: the rectangular window drops from 1 to 0.99, while
    // Blackman at n = 8 peaks near 0.92 and stays as computed.
    if (largest > kPeakCap) {
        const float scale = kPeakCap / largest;
        for (float& w : m_Window) {
            w *= scale;
        }
    }
}

void CFFT::ImposeWindow(float* frame) const {
    for (std::int32_t i = 0; i < m_N; ++i) {
        frame[i] *= m_Window[static_cast<std::size_t>(i)];
    }
}

namespace {

void BitReversePermute(float* x, std::int32_t n, const std::vector<std::int32_t>& reverse) {
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t r = reverse[static_cast<std::size_t>(i)];
        // Each pair is swapped once, from its lower index; without this test the second visit
        // would undo the swap.
        if (i < r) {
            std::swap(x[i], x[r]);
        }
    }
}

// One stage of the transform over blocks of L points: the two-point butterfly at the head and
// the middle of every block, then, for L of 8 and more, `rotate` of the four points j, h - j,
// h + j and L - j of every block with the twiddle pair (cos, sin) of j, written back in that
// order.
template <typename Rotate>
void Stage(float* x, std::int32_t n, std::int32_t L, const std::vector<float>& cosTable,
           std::int32_t half, Rotate rotate) {
    const std::int32_t h = L / 2;
    for (std::int32_t b = 0; b < n; b += L) {
        const float a = x[b];
        const float c = x[b + h];
        x[b] = a + c;
        x[b + h] = a - c;
    }
    if (L < 8) {
        return;
    }
    // The table holds cos(pi i / n), so the angle 2 pi j / L sits at index j * 2n / L. With n = 16
    // and L = 8 the step is 4, and j = 1 reads cos(pi / 4).
    const std::int32_t step = n / h;
    // j stops before L/4 because the quarter points L/4 and 3L/4 already hold their results in the
    // packed layout. Blocks of 4 need nothing beyond the butterfly for the same reason.
    for (std::int32_t j = 1; j < L / 4; ++j) {
        const float c = cosTable[static_cast<std::size_t>(j * step)];
        // Reading the table backwards from n/2 gives the sine, since cos(pi/2 - t) = sin(t). j *
        // step stays below half, so the index is at least 1.
        const float s = cosTable[static_cast<std::size_t>(half - j * step)];
        for (std::int32_t b = 0; b < n; b += L) {
            const std::array<float, 4> out =
                rotate(x[b + j], x[b + h - j], x[b + h + j], x[b + L - j], c, s);
            x[b + j] = out[0];
            x[b + h - j] = out[1];
            x[b + h + j] = out[2];
            x[b + L - j] = out[3];
        }
    }
}

}  // namespace

void CFFT::Direct(float* x) const {
    const std::int32_t n = m_N;
    if (n < 1) {
        return;
    }
    BitReversePermute(x, n, m_BitReverse);
    for (std::int32_t k = 1; k <= m_P; ++k) {
        Stage(x, n, std::int32_t{1} << k, m_Cos, m_Half,
              [](float a1, float a2, float b1, float b2, float c, float s) {
                  // (t1, t2) is the second half-block's value times the twiddle, in the (Re, -Im)
                  // form of the layout. Adding it gives bin j, subtracting it gives bin h - j.
                  const float t1 = c * b1 - s * b2;
                  const float t2 = s * b1 + c * b2;
                  return std::array<float, 4>{a1 + t1, a1 - t1, t2 - a2, t2 + a2};
              });
    }
    // 2/n, written as 1/(n/2); a single point keeps the same 2/n.
    const float scale = m_Half > 0 ? 1.0f / static_cast<float>(m_Half) : 2.0f;
    for (std::int32_t i = 0; i < n; ++i) {
        x[i] *= scale;
    }
}

void CFFT::Inverse(float* x) const {
    const std::int32_t n = m_N;
    if (n < 1) {
        return;
    }
    // Bins 0 and n/2 have no mirrored partner, so they count half. With n = 2, {3, 1} becomes {4,
    // 2} in Direct, {2, 1} here and {3, 1} after the stage.
    x[0] *= 0.5f;
    if (m_Half > 0) {
        x[m_Half] *= 0.5f;
    }
    // Each stage undoes the Direct stage of the same L, so the order must be reversed. No final
    // scaling follows, as Direct has already applied 2/n.
    for (std::int32_t k = m_P; k >= 1; --k) {
        Stage(x, n, std::int32_t{1} << k, m_Cos, m_Half,
              [](float a1, float a2, float b1, float b2, float c, float s) {
                  const float d = a1 - a2;
                  const float e = b2 + b1;
                  return std::array<float, 4>{a1 + a2, b2 - b1, s * e + c * d, c * e - s * d};
              });
    }
    BitReversePermute(x, n, m_BitReverse);
}

void CFFT::Spectrum(const float* packed, float* power) const {
    const std::int32_t n = m_N;
    if (n < 1) {
        return;
    }
    // With the 2/n scale a cosine of amplitude A centred on bin k gives A * A there, but a
    // constant A gives 4 * A * A in bin 0.
    power[0] = packed[0] * packed[0];
    for (std::int32_t k = 1; k < m_Half; ++k) {
        power[k] = packed[k] * packed[k] + packed[n - k] * packed[n - k];
    }
    if (m_Half > 0) {
        power[m_Half] = packed[m_Half] * packed[m_Half];
    }
}

void CFFT::Cepstrum(float* x) const {
    const std::int32_t n = m_N;
    if (n < 1) {
        return;
    }
    // In place: entry k <= n/2 reads only itself and entry n - k >= n/2.
    Spectrum(x, x);
    for (std::int32_t k = 0; k <= m_Half; ++k) {
        x[k] = ln(x[k]);
    }
    // Overwriting the upper half drops what Spectrum left there and makes the log power even, so
    // the -Im half of Direct's result is zero up to rounding.
    for (std::int32_t k = 1; k < m_Half; ++k) {
        x[n - k] = x[k];
    }
    Direct(x);
}

void CFFT::CepstrumBack(float* x) const {
    const std::int32_t n = m_N;
    if (n < 1) {
        return;
    }
    Inverse(x);
    const float g = static_cast<float>(n) / 4.0f;
    x[0] = std::exp(g * x[0] / 2.0f);
    // x[k] and x[n - k] are both input and output, so e and phase are taken before either is
    // written.
    for (std::int32_t k = 1; k < m_Half; ++k) {
        const float e = std::exp(g * x[k]);
        const float phase = g * x[n - k];
        x[k] = e * std::cos(phase);
        x[n - k] = e * std::sin(phase);
    }
    if (m_Half > 0) {
        x[m_Half] = std::exp(g * x[m_Half] / 2.0f);
    }
    Inverse(x);
}

// This is not the plain bin number f * n / rate: with n = 256 at 8000 Hz, 0 Hz maps to 1, 1000 Hz
// to 32.5 and 4000 Hz to 127. The rate must not be zero.
float CFFT::GetPos(float f) const {
    const std::int32_t span = m_Half - 2;
    return f * 2.0f * static_cast<float>(span) / m_SampleRate + 1.0f;
}

// Undoes GetPos: position 127 in that example gives 126 * 8000 / 252 = 4000 Hz.
float CFFT::GetFreq(float pos) const {
    const std::int32_t span = 2 * (m_Half - 2);
    return (pos - 1.0f) * m_SampleRate / static_cast<float>(span);
}

// Swapping with temporaries releases the memory, which clear() need not do. The sample rate is
// kept.
void CFFT::Destroy() {
    std::vector<std::int32_t>().swap(m_BitReverse);
    std::vector<float>().swap(m_Cos);
    std::vector<float>().swap(m_Window);
    m_N = 0;
    m_P = 0;
    m_Half = 0;
}
