/*
 * Looks for a channel's signal reappearing later in its partner, using covariances of two windows
 * at lags 10 samples apart. ProcessPair fills both windows in step, and once both are full it
 * analyses each direction and then slides them on by 1000 samples. ProcessOneChannel takes the
 * level from the zero-lag correlation and the two lags from the largest covariances. Results stay
 * in the channel's record until a later analysis replaces them, and record 0 takes means.
 */
#include "detectors/CSEchoDetectorRec.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kShift = 1000;
constexpr int kLagStep = 10;
constexpr std::int64_t kReadySamples = 3999;

}  // namespace

// clang-format off
const TSParamRow<CSEchoDetectorRec> CSEchoDetectorRec::dParams[kParamsCount] = {
    Param<&CSEchoDetectorRec::m_LogEnergyCoefficient>("LogEnergyCoefficient", pxFloat),
};

// clang-format on

bool CSEchoDetectorRec::AddSampleToChannel(long channel, short x) {
    if (channel < 1 || static_cast<std::size_t>(channel) >= m_Channels.size()) {
        return false;
    }
    TSEchoRecChannel& r = m_Channels[static_cast<std::size_t>(channel)];
    // A full window ignores further samples until ShiftOneChannel makes room.
    if (r.fill < TSEchoRecChannel::kWindow) {
        r.window[static_cast<std::size_t>(r.fill++)] = x;
    }
    return r.fill >= TSEchoRecChannel::kWindow;
}

void CSEchoDetectorRec::ShiftOneChannel(long channel) {
    if (channel < 1 || static_cast<std::size_t>(channel) >= m_Channels.size()) {
        return;
    }
    TSEchoRecChannel& r = m_Channels[static_cast<std::size_t>(channel)];
    std::copy(r.window.begin() + kShift, r.window.end(), r.window.begin());
    r.fill = std::max<std::int64_t>(0, r.fill - kShift);
}

void CSEchoDetectorRec::ProcessPair(long a, short fa, short fb) {
    const bool fullA = AddSampleToChannel(a, fa);
    const bool fullB = AddSampleToChannel(a + 1, fb);
    // Both analyses read the live windows, so they must finish before either shift. If a + 1 has
    // no record, fullB stays false and nothing is analysed.
    if (fullA && fullB) {
        const short* x = m_Channels[static_cast<std::size_t>(a)].window.data();
        const short* y = m_Channels[static_cast<std::size_t>(a) + 1].window.data();
        ProcessOneChannel(a, x, y);
        ProcessOneChannel(a + 1, y, x);
        ShiftOneChannel(a);
        ShiftOneChannel(a + 1);
    }
}

// The window mean rounded half away from zero.
short CSEchoDetectorRec::CalculateAverage(const short* x) {
    double sum = 0.0;
    for (int k = 0; k < TSEchoRecChannel::kWindow; ++k) {
        // The factor is 1/4000 and has to change together with kWindow.
        sum += x[k] * 0.00025;
    }
    // The cast truncates, so a mean of -2.6 becomes -3.1 and then -3, while 0 becomes -0.5 and
    // then 0.
    return static_cast<short>(sum + (sum > 0.0 ? 0.5 : -0.5));
}

double CSEchoDetectorRec::CalculateRxyTau(const short* x, const short* y, short mx, short my,
                                          int tau) {
    const int n = TSEchoRecChannel::kWindow - tau;
    if (n < 1 || tau < 0) {
        return 0.0;
    }
    // Dividing by the overlap instead of the whole window keeps large lags from shrinking just
    // because they have fewer terms.
    const double inverse = 1.0 / n;
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
        sum += (static_cast<double>(x[k] - mx) * inverse) * static_cast<double>(y[k + tau] - my);
    }
    return sum;
}

// Does the work of CalculateRxyTau for tau = 0, 10, 20 and so on, six lags per pass. Each lane
// keeps that method's order of multiplications and additions, because regrouping them could change
// the last bits of the sum.
void CSEchoDetectorRec::CalculateCovariances(const short* x, const short* y, short mx, short my,
                                             double* R) {
    constexpr int n = TSEchoRecChannel::kWindow;
    constexpr int kLanes = 6;
    static_assert(TSEchoRecChannel::kLags % kLanes == 0, "whole groups of lags");
    // The integer differences as doubles (exact), made once for all lags.
    std::array<double, n> dx;
    std::array<double, n> dy;
    for (int k = 0; k < n; ++k) {
        dx[static_cast<std::size_t>(k)] = static_cast<double>(x[k] - mx);
        dy[static_cast<std::size_t>(k)] = static_cast<double>(y[k] - my);
    }
    for (int L0 = 0; L0 < TSEchoRecChannel::kLags; L0 += kLanes) {
        double sum[kLanes] = {};
        double inverse[kLanes];
        int terms[kLanes];
        for (int j = 0; j < kLanes; ++j) {
            // The first group has 4000, 3990 and so on down to 3950 terms; the shared loop covers
            // 3950 of them, and the tail loop adds at most 50 more per lane.
            terms[j] = n - kLagStep * (L0 + j);
            inverse[j] = terms[j] >= 1 ? 1.0 / terms[j] : 0.0;
        }
        // Lane j adds its terms k = 0 .. terms[j] - 1 in order; the last lane has the fewest.
        const int common = std::max(terms[kLanes - 1], 0);
        for (int k = 0; k < common; ++k) {
            for (int j = 0; j < kLanes; ++j) {
                sum[j] += (dx[static_cast<std::size_t>(k)] * inverse[j]) *
                          dy[static_cast<std::size_t>(k + kLagStep * (L0 + j))];
            }
        }
        for (int j = 0; j < kLanes; ++j) {
            for (int k = common; k < terms[j]; ++k) {
                sum[j] += (dx[static_cast<std::size_t>(k)] * inverse[j]) *
                          dy[static_cast<std::size_t>(k + kLagStep * (L0 + j))];
            }
            R[L0 + j] = terms[j] >= 1 ? sum[j] : 0.0;
        }
    }
}

void CSEchoDetectorRec::ProcessOneChannel(long channel, const short* x, const short* y) {
    if (channel < 1 || static_cast<std::size_t>(channel) >= m_Channels.size()) {
        return;
    }
    TSEchoRecChannel& r = m_Channels[static_cast<std::size_t>(channel)];
    const short mx = CalculateAverage(x);
    const short my = CalculateAverage(y);
    std::int64_t sxx = 0;
    std::int64_t syy = 0;
    std::int64_t sxy = 0;
    for (int k = 0; k < TSEchoRecChannel::kWindow; ++k) {
        const std::int64_t dx = x[k] - mx;
        const std::int64_t dy = y[k] - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    // A zero sxx or syy would divide by zero, and a zero sxy would take the logarithm of 0. Such a
    // window only clears valid; the level and lags keep their former values.
    if (sxx == 0 || syy == 0 || sxy == 0) {
        r.valid = 0;
        return;
    }
    const double ratio =
        static_cast<double>(sxy) / std::sqrt(static_cast<double>(sxx) * static_cast<double>(syy));
    // Only the magnitude counts, so an inverted copy gets the same level: a ratio of 0.1 or -0.1
    // gives -20 at a coefficient of 20.
    r.level = m_LogEnergyCoefficient * std::log10(std::fabs(ratio));
    r.valid = 1;
    CalculateCovariances(x, y, mx, my, r.covariance.data());
    for (int L = 0; L < TSEchoRecChannel::kLags; ++L) {
        const double R = r.covariance[static_cast<std::size_t>(L)];
        // Lag 0 reseeds the search, so a peak from the previous window cannot survive; the strict
        // comparison keeps the shorter lag on a tie.
        if (L == 0 || R > r.largest) {
            r.largest = R;
            r.lag = L;
        }
    }
    // The second peak: the largest covariance more than kSecondPeakGap steps from the first.
    bool found = false;
    for (int L = 0; L < TSEchoRecChannel::kLags; ++L) {
        const double R = r.covariance[static_cast<std::size_t>(L)];
        // The found flag does the seeding here, since lag 0 may lie inside the excluded gap.
        if (std::abs(L - r.lag) > kSecondPeakGap && (!found || R > r.second)) {
            r.second = R;
            r.lag2 = L;
            found = true;
        }
    }
}

void CSEchoDetectorRec::AggregateChannelZero() {
    TSEchoRecChannel& z = m_Channels[0];
    z.largest = MeanOf(&TSEchoRecChannel::largest);
    z.second = MeanOf(&TSEchoRecChannel::second);
    z.level = MeanOf(&TSEchoRecChannel::level);
    z.lag = IntegerMeanOf(&TSEchoRecChannel::lag);
    z.lag2 = IntegerMeanOf(&TSEchoRecChannel::lag2);
}

bool CSEchoDetectorRec::IsChannelReady(const TSEchoRecChannel&, int& notReadyCode) const {
    return MoreSamplesThan(kReadySamples, notReadyCode);
}

void CSEchoDetectorRec::FillResult(const TSEchoRecChannel& r, TSEchoRecResult& result) const {
    // Lags are counted in steps of kLagStep, so 7 means 70 samples.
    result.lag = r.lag;
    result.lag2 = r.lag2;
    result.level = r.level;
    result.valid = r.valid;
}
