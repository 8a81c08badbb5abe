#include "detectors/CMedianFilter.h"

#include <algorithm>
#include <climits>

namespace {

// The counters stop at the top of their range instead of overflowing.
void Increase(std::int32_t& counter) {
    if (counter < INT32_MAX) {
        ++counter;
    }
}

}  // namespace

CMedianFilter::CMedianFilter(int a, int b, int c, float f)
    : m_A(a),
      m_B(b),
      m_C(c),
      m_F(f),
      m_History(static_cast<std::size_t>(std::max(b, 0)), 0),
      m_Window(static_cast<std::size_t>(std::max(a + b, 1)), 0),
      m_Sorted(static_cast<std::size_t>(std::max(a + b, 1)), 0.0) {}

// Equal shorts cannot be told apart, so any sort gives the same array.
void CMedianFilter::SortWindow(short* w, int n) {
    for (int i = 1; i < n; ++i) {
        const short v = w[i];
        int j = i;
        for (; j > 0 && w[j - 1] > v; --j) {
            w[j] = w[j - 1];
        }
        w[j] = v;
    }
}

double CMedianFilter::calcAverage(const double* v, int n) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += v[i];
    }
    return sum / n;
}

double CMedianFilter::calcVariance(const double* v, int n) {
    const double mean = calcAverage(v, n);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        sum += (v[i] - mean) * (v[i] - mean);
    }
    return sum / n;
}

bool CMedianFilter::isClickedWin(int n, int w) const {
    const double V = calcVariance(m_Sorted.data(), n);
    // A flat window has no variance to compare with and is never clicked.
    if (!(V > 0.0)) {
        return false;
    }
    const double f = m_F;
    const double inverse = 1.0f / m_F;
    // Slides a run of w values along the sorted window, dropping extremes at either end. For 1, 2,
    // 3, 4, 100 the variance is 1522 but that of the first four is 1.25, a ratio near 0.0008. A
    // ratio of 0 is ignored.
    for (int j = 0; j <= n - w; ++j) {
        const double ratio = calcVariance(m_Sorted.data() + j, w) / V;
        if (ratio > 0.0 && (ratio < f || ratio > inverse)) {
            return true;
        }
    }
    return false;
}

bool CMedianFilter::isClicked() const {
    // A negative threshold makes this a plain median filter.
    if (m_F < 0.0f) {
        return true;
    }
    for (int i = 0; i < m_C; ++i) {
        // Widths shrink from a - 1 by one per round, c rounds in all.
        if (isClickedWin(m_A, m_A - 1 - i)) {
            return true;
        }
    }
    return false;
}

short CMedianFilter::GetMediana(const short* x, long available) {
    const int past = std::min(m_B, m_A);
    for (int i = 0; i < past; ++i) {
        m_Window[static_cast<std::size_t>(i)] = m_History[static_cast<std::size_t>(i)];
    }
    for (int i = past; i < m_A; ++i) {
        const long at = i - past;
        m_Window[static_cast<std::size_t>(i)] = at < available ? x[at] : 0;
    }
    SortWindow(m_Window.data(), m_A);
    for (int i = 0; i < m_A; ++i) {
        m_Sorted[static_cast<std::size_t>(i)] = m_Window[static_cast<std::size_t>(i)] / 32768.0;
    }
    const short median = m_Window[static_cast<std::size_t>(m_A / 2)];
    const short current = available > 0 ? x[0] : 0;
    if (!m_History.empty()) {
        std::copy(m_History.begin() + 1, m_History.end(), m_History.begin());
        m_History.back() = current;
    }
    if (!isClicked()) {
        return current;
    }
    Increase(m_ClickedAll);
    if (median != current) {
        Increase(m_ClickedPrim);
    }
    return median;
}

void CMedianFilter::process(const short* in, long n) {
    for (long p = 0; p < n; ++p) {
        GetMediana(in + p, n - p);
    }
}

void CMedianFilter::process(const short* in, short* out, long n) {
    for (long p = 0; p < n; ++p) {
        // Only in[p] and later samples are read here, so out may be the same array as in.
        out[p] = GetMediana(in + p, n - p);
    }
}
