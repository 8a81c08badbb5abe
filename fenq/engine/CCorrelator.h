#pragma once

// Correlation of two signals that counts only pairs of the same sign and enters their
// product as a magnitude: s / sqrt(sxx * syy), from 0 to 1, or -1 before any accepted pair.
// Samples given as 16-bit values are scaled by 1 / 32768.

class CCorrelator {
public:
    CCorrelator() = default;

    void Reset();

    // Only when x and y are both above 0 or both below 0: s += |x y|, sxx += x x, syy += y y.
    void AddData(float x, float y);

    // The same rule on the deviations from each array's mean; nothing for n < 1.
    void AddData(const float* x, const float* y, int n);

    void AddSData(short x, short y);
    void AddSData(const short* x, const short* y, int n);

    // -1 when sxx or syy is 0, else s / (sqrt(syy) * sqrt(sxx)).
    float GetCorrelation() const;

    float GetS() const { return m_S; }

    float GetSxx() const { return m_Sxx; }

    float GetSyy() const { return m_Syy; }

    static constexpr double kShortScale = 3.0517578e-5;  // 1 / 32768

private:
    float m_S = 0.0f;
    float m_Sxx = 0.0f;
    float m_Syy = 0.0f;
};
