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
    m_Pending = false;
}

namespace {

// c[k] += x[-k] x g for every k: independent, so the loop is vectorised.
void UpdateCoefficients(double* __restrict c, const double* __restrict x, int taps, double g) {
    for (int k = 0; k < taps; ++k) {
        c[k] += x[-k] * g;
    }
}

double LimitedError(short near, double y) {
    return std::min(kErrorLimit, std::max(-kErrorLimit, near / kScale - y));
}

}  // namespace

void CLinearEchoCanceller::Settle() const {
    if (m_Pending) {
        m_Pending = false;
        UpdateCoefficients(m_Coefficients.data(), m_DelayLine.front().Run() + (m_Taps - 1), m_Taps,
                           m_PendingGain);
    }
}

// y = sum over k = 0 .. taps - 1 of c[k] x GetItem(-k), added in that order (a sequential
// sum: the additions stay in order, only the loads are contiguous).
double CLinearEchoCanceller::EstimateEcho() const {
    Settle();
    const double* x = m_DelayLine.front().Run() + (m_Taps - 1);  // x[-k] is GetItem(-k)
    const double* c = m_Coefficients.data();
    double y = 0.0;
    for (int k = 0; k < m_Taps; ++k) {
        y += c[k] * x[-k];
    }
    return y;
}

void CLinearEchoCanceller::UpDateFilterCoefficients(double e) {
    Settle();
    UpdateCoefficients(m_Coefficients.data(), m_DelayLine.front().Run() + (m_Taps - 1), m_Taps,
                       m_Beta * (e * kStepScale));
}

short CLinearEchoCanceller::ProcessOne(short far, short near) {
    Settle();
    m_DelayLine.front().AddItem(far / kScale);
    const double e = LimitedError(near, EstimateEcho());
    UpDateFilterCoefficients(e);
    return static_cast<short>(e * kScale);  // |e x 128| <= 32691.2
}

namespace {

// One canceller's part of ProcessTwo: its delay line after the new item, its coefficients, and
// its pending update (gain g over the line as it was before the new item: old[k] is x[-(k + 1)]
// for k < taps - 1, and `oldest` for the last tap, the item the new one replaced).
struct TSLane {
    const double* x;
    double* c;
    double g;
    double oldest;
};

}  // namespace

void CLinearEchoCanceller::ProcessTwo(CLinearEchoCanceller& a, short farA, short nearA,
                                      CLinearEchoCanceller& b, short farB, short nearB,
                                      short& residualA, short& residualB) {
    if (a.m_Taps != b.m_Taps || &a == &b) {
        residualA = a.ProcessOne(farA, nearA);
        residualB = b.ProcessOne(farB, nearB);
        return;
    }
    const int taps = a.m_Taps;
    // A canceller without a pending update takes a zero gain over its own line: c + x x 0 is c
    // itself (no coefficient is ever -0: they start at +0 and a sum is -0 only of two -0).
    TSLane la{nullptr, a.m_Coefficients.data(), a.m_Pending ? a.m_PendingGain : 0.0,
              a.m_DelayLine.front().Run()[0]};
    TSLane lb{nullptr, b.m_Coefficients.data(), b.m_Pending ? b.m_PendingGain : 0.0,
              b.m_DelayLine.front().Run()[0]};
    a.m_DelayLine.front().AddItem(farA / kScale);
    b.m_DelayLine.front().AddItem(farB / kScale);
    la.x = a.m_DelayLine.front().Run() + (taps - 1);
    lb.x = b.m_DelayLine.front().Run() + (taps - 1);
    // Four separate arrays: what one lane writes, no other load reads.
    double* __restrict ca = la.c;
    double* __restrict cb = lb.c;
    const double* __restrict xa = la.x;
    const double* __restrict xb = lb.x;
    const double ga = la.g;
    const double gb = lb.g;
    double ya = 0.0;
    double yb = 0.0;
    const int last = taps - 1;
    for (int k = 0; k < last; ++k) {
        ca[k] += xa[-(k + 1)] * ga;
        cb[k] += xb[-(k + 1)] * gb;
        ya += ca[k] * xa[-k];
        yb += cb[k] * xb[-k];
    }
    ca[last] += la.oldest * ga;
    cb[last] += lb.oldest * gb;
    ya += ca[last] * xa[-last];
    yb += cb[last] * xb[-last];
    const double ea = LimitedError(nearA, ya);
    const double eb = LimitedError(nearB, yb);
    a.m_PendingGain = a.m_Beta * (ea * kStepScale);
    b.m_PendingGain = b.m_Beta * (eb * kStepScale);
    a.m_Pending = true;
    b.m_Pending = true;
    residualA = static_cast<short>(ea * kScale);
    residualB = static_cast<short>(eb * kScale);
}
