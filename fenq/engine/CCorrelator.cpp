/*
 * Keeps three running sums over pairs of values and divides them on request. The array and 16-bit
 * calls all end in the single-pair AddData, so its sign test covers them too, and the sums grow
 * across calls until Reset.
 */
#include "fenq/engine/CCorrelator.h"

#include "fenq/psycho/CNeutralizer.h"

#include <cmath>
#include <vector>

namespace {

bool SameSign(float a, float b) {
    return (a > 0.0f && b > 0.0f) || (a < 0.0f && b < 0.0f);
}

float MeanOf(const float* v, int n) {
    CNeutralizer mean;
    mean.AddDataArray(v, n);
    return static_cast<float>(mean.mean);
}

}  // namespace

void CCorrelator::Reset() {
    m_S = 0.0f;
    m_Sxx = 0.0f;
    m_Syy = 0.0f;
}

void CCorrelator::AddData(float x, float y) {
    // A zero on either side has no sign here, so such a pair is dropped.
    if (!SameSign(x, y)) {
        return;
    }
    m_S += std::fabs(x * y);
    m_Sxx += x * x;
    m_Syy += y * y;
}

void CCorrelator::AddData(const float* x, const float* y, int n) {
    if (x == nullptr || y == nullptr || n < 1) {
        return;
    }
    // The means cover this call's arrays only, so splitting a signal over two calls can change the
    // deviations.
    const float mx = MeanOf(x, n);
    const float my = MeanOf(y, n);
    for (int i = 0; i < n; ++i) {
        AddData(x[i] - mx, y[i] - my);
    }
}

void CCorrelator::AddSData(short x, short y) {
    AddData(static_cast<float>(x * kShortScale), static_cast<float>(y * kShortScale));
}

void CCorrelator::AddSData(const short* x, const short* y, int n) {
    if (x == nullptr || y == nullptr || n < 1) {
        return;
    }
    std::vector<float> fx(static_cast<std::size_t>(n));
    std::vector<float> fy(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        fx[static_cast<std::size_t>(i)] = static_cast<float>(x[i] * kShortScale);
        fy[static_cast<std::size_t>(i)] = static_cast<float>(y[i] * kShortScale);
    }
    AddData(fx.data(), fy.data(), n);
}

float CCorrelator::GetCorrelation() const {
    // Avoids a division by zero. Pairs (1, 2) and (-2, -1) give s = 4, sxx = 5 and syy = 5, so
    // 0.8.
    if (m_Sxx == 0.0f || m_Syy == 0.0f) {
        return -1.0f;
    }
    return m_S / (std::sqrt(m_Syy) * std::sqrt(m_Sxx));
}
