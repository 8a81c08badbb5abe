#pragma once
// Single-precision real FFT of n = 2^p points, computed in place, with a window table,
// a power spectrum, a real cepstrum and the Hz <-> bin mapping of the band tables.
// Packed (half-complex) layout with scale 2/n: [0] Re X0, [k] Re Xk, [n/2] Re X(n/2),
// [n-k] -Im Xk, for 1 <= k < n/2. Frames passed in are the caller's; the object owns its
// tables. Direct, Inverse and Spectrum allocate nothing.

#include <cstdint>
#include <vector>

class CFFT {
public:
    CFFT() = default;
    ~CFFT() = default;
    CFFT(const CFFT&) = delete;
    CFFT& operator=(const CFFT&) = delete;

    // Builds the tables for n = 2^p and the Blackman window (kind 3). A power outside
    // 0 .. 30 leaves the object empty (n = 0).
    void Init(int p);
    // 1 Hann, 2 Hamming, 3 Blackman, anything else rectangular; peak capped at 0.99.
    void MakeWindow(int kind);
    void ImposeWindow(float* frame) const;
    // Forward transform of n real samples into the packed layout.
    void Direct(float* frame) const;
    // Exact inverse of Direct: Inverse(Direct(x)) = x.
    void Inverse(float* frame) const;
    // Writes n/2 + 1 powers of a packed transform; power must hold n/2 + 1 floats.
    void Spectrum(const float* packed, float* power) const;
    // Real cepstrum of a packed transform, in place: Direct of the mirrored log power.
    void Cepstrum(float* packed) const;
    // From a cepstrum back to a signal, in place.
    void CepstrumBack(float* cepstrum) const;

    void SetSampleRate(float rate) { m_SampleRate = rate; }

    // Bin position of a frequency in Hz: 0 .. rate/2 onto 1 .. half - 1. Needs n > 4.
    float GetPos(float f) const;
    float GetFreq(float pos) const;
    void Destroy();

    int GetSize() const { return m_N; }

    int GetPower() const { return m_P; }

    int GetHalfSize() const { return m_Half; }

    float GetSampleRate() const { return m_SampleRate; }

    // The current window weights, n of them (null before Init).
    const float* GetWindow() const { return m_Window.empty() ? nullptr : m_Window.data(); }

private:
    std::vector<std::int32_t> m_BitReverse;
    std::vector<float> m_Cos;  // cos(pi i / n), i < n/2
    std::vector<float> m_Window;
    std::int32_t m_N = 0;
    std::int32_t m_P = 0;
    std::int32_t m_Half = 0;
    float m_SampleRate = 8000.0f;
};
