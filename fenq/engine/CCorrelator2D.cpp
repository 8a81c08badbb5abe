/*
 * Turns a sequence of frame pairs into several correlations that share one same-sign test. AddData
 * updates the line, time, frame and global figures in a single pass, and the getters read them
 * without changing them. Create comes before the first frame, because the line count it sets is
 * also the number of values read from each array.
 */
#include "fenq/engine/CCorrelator2D.h"

#include "fenq/engine/CCorrelator.h"

#include <cmath>

namespace {

bool SameSign(float a, float b) {
    return (a > 0.0f && b > 0.0f) || (a < 0.0f && b < 0.0f);
}

void AddPair(TCorrSums& sums, float x, float y) {
    sums.s += std::fabs(x * y);
    sums.sxx += x * x;
    sums.syy += y * y;
}

}  // namespace

float TCorrSums::Correlation() const {
    if (sxx == 0.0f || syy == 0.0f) {
        return -1.0f;
    }
    return s / (std::sqrt(syy) * std::sqrt(sxx));
}

bool CCorrelator2D::Create(int n) {
    if (n < 0) {
        return false;
    }
    std::vector<TCorrSums>(static_cast<std::size_t>(n)).swap(m_Lines);
    m_Time = TCorrSums();
    m_Frames.Reset();
    m_Global = TCorrSums();
    return true;
}

// Clears the sums but keeps the line count, so frames of the same length can follow without
// another Create.
void CCorrelator2D::Reset() {
    for (TCorrSums& line : m_Lines) {
        line = TCorrSums();
    }
    m_Time = TCorrSums();
    m_Frames.Reset();
    m_Global = TCorrSums();
}

void CCorrelator2D::AddData(const float* x, const float* y) {
    if (x == nullptr || y == nullptr) {
        return;
    }
    const int n = GetCount();
    CNeutralizer meanX;
    CNeutralizer meanY;
    meanX.AddDataArray(x, n);
    meanY.AddDataArray(y, n);
    const auto mx = static_cast<float>(meanX.mean);
    const auto my = static_cast<float>(meanY.mean);
    TCorrSums frame;
    for (int i = 0; i < n; ++i) {
        if (SameSign(x[i], y[i])) {
            // Raw values decide here, deviations below, so a pair may count in one and not the
            // other: 1 and 2 with means 3 and 1 pass here, but their deviations -2 and 1 do not.
            AddPair(m_Lines[static_cast<std::size_t>(i)], x[i], y[i]);
        }
        const float dx = x[i] - mx;
        const float dy = y[i] - my;
        if (SameSign(dx, dy)) {
            AddPair(frame, dx, dy);
            AddPair(m_Time, dx, dy);
        }
    }
    // Adding sums instead of correlations gives frames with larger deviations more weight than
    // they have in m_Frames.
    m_Global.s += frame.s;
    m_Global.sxx += frame.sxx;
    m_Global.syy += frame.syy;
    // A frame without usable sums enters as 0 instead of -1 but still counts: 0.8 followed by such
    // a frame averages 0.4.
    const bool counted = frame.sxx != 0.0f && frame.syy != 0.0f;
    m_Frames.AddData(counted ? frame.Correlation() : 0.0f);
}

void CCorrelator2D::AddDData(const short* x, const short* y) {
    if (x == nullptr || y == nullptr) {
        return;
    }
    const std::size_t n = m_Lines.size();
    std::vector<float> fx(n);
    std::vector<float> fy(n);
    for (std::size_t i = 0; i < n; ++i) {
        fx[i] = static_cast<float>(x[i] * CCorrelator::kShortScale);
        fy[i] = static_cast<float>(y[i] * CCorrelator::kShortScale);
    }
    AddData(fx.data(), fy.data());
}

float CCorrelator2D::GetTimeCorrelation() const {
    return m_Time.Correlation();
}

float CCorrelator2D::GetCorrelation() const {
    return m_Global.Correlation();
}

CNeutralizer CCorrelator2D::LineStatistic() const {
    CNeutralizer statistic;
    for (const TCorrSums& line : m_Lines) {
        // The -1 of a line without usable sums is kept here, so lines of 0.8 and -1 give a mean of
        // -0.1 and a minimum of -1.
        statistic.AddData(line.Correlation());
    }
    return statistic;
}

float CCorrelator2D::GetValueCorrelation() const {
    return static_cast<float>(LineStatistic().mean);
}

float CCorrelator2D::GetMinValueCorrelation() const {
    return LineStatistic().min;
}

float CCorrelator2D::GetMaxValueCorrelation() const {
    return LineStatistic().max;
}

float CCorrelator2D::GetAvgCorrelation() const {
    return static_cast<float>(m_Frames.mean);
}
