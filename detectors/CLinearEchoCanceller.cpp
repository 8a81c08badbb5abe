/*
 * Predicts the near sample from recent far samples with an adaptive FIR filter and returns what
 * the prediction leaves over. Each ProcessOne stores the reference, estimates, limits the error
 * and then adapts the coefficients, so the output depends on all samples since Init.
 */
#include "detectors/CLinearEchoCanceller.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kScale = 128.0;
constexpr double kErrorLimit = 255.4;
constexpr double kStepScale = 1.0 / 8192.0;  // 2^-13

}  // namespace

CBuffer::CBuffer(int size)
    : m_Size(size > 0 ? size : 1), m_Items(2 * static_cast<std::size_t>(m_Size), 0.0) {}

void CBuffer::AddItem(double x) {
    // The position advances before the write, so it marks the newest item. With size 4 and
    // position 1, Run() covers indices 2 to 5, and 5 is the newest item's second copy.
    m_Position = m_Position + 1 >= m_Size ? 0 : m_Position + 1;
    m_Items[static_cast<std::size_t>(m_Position)] = x;
    m_Items[static_cast<std::size_t>(m_Position + m_Size)] = x;
}

double CBuffer::GetItem(int i) const {
    // The index is wrapped once at most; one still outside the buffer reads as 0.
    std::int64_t index = static_cast<std::int64_t>(m_Position) + i;
    if (i < 0 && index < 0) {
        index += m_Size;
    } else if (i >= 0 && index >= m_Size) {
        index -= m_Size;
    }
    if (index < 0 || index >= m_Size) {
        return 0.0;
    }
    return m_Items[static_cast<std::size_t>(index)];
}

double CBuffer::GetMax() const {
    double m = 0.0;
    for (int i = 0; i < m_Size; ++i) {
        m = std::max(m, std::fabs(m_Items[static_cast<std::size_t>(i)]));
    }
    return m;
}

double CBuffer::GetAverage() const {
    double sum = 0.0;
    for (int i = 0; i < m_Size; ++i) {
        sum += std::fabs(m_Items[static_cast<std::size_t>(i)]);
    }
    return sum / m_Size;
}

void CLinearEchoCanceller::Init(double beta, int taps) {
    m_Beta = beta;
    m_Taps = taps > 0 ? taps : 1;
    m_Coefficients.assign(static_cast<std::size_t>(m_Taps), 0.0);
    m_DelayLine.clear();
    m_DelayLine.emplace_back(m_Taps);
}

// y = sum over k = 0 .. taps - 1 of c[k] x GetItem(-k), added in that order (a sequential
// sum: the additions stay in order, only the loads are contiguous).
double CLinearEchoCanceller::EstimateEcho() const {
    const double* x = m_DelayLine.front().Run() + (m_Taps - 1);  // x[-k] is GetItem(-k)
    const double* c = m_Coefficients.data();
    double y = 0.0;
    for (int k = 0; k < m_Taps; ++k) {
        y += c[k] * x[-k];
    }
    return y;
}

// Every coefficient moves by its own product: independent, so the loop is vectorised.
void CLinearEchoCanceller::UpDateFilterCoefficients(double e) {
    // With the default beta and e = 10, g is 10 x 2^-23.
    const double g = m_Beta * (e * kStepScale);
    const double* __restrict x = m_DelayLine.front().Run() + (m_Taps - 1);
    double* __restrict c = m_Coefficients.data();
    for (int k = 0; k < m_Taps; ++k) {
        c[k] += x[-k] * g;
    }
}

short CLinearEchoCanceller::ProcessOne(short far, short near) {
    // The reference must enter first, since c[0] weighs the current far sample.
    m_DelayLine.front().AddItem(far / kScale);
    const double y = EstimateEcho();
    // The limit also bounds the adaptation step, and keeps the result within a short.
    const double e = std::min(kErrorLimit, std::max(-kErrorLimit, near / kScale - y));
    UpDateFilterCoefficients(e);
    return static_cast<short>(e * kScale);  // |e x 128| <= 32691.2
}
