/*
 * Finds how strongly each channel of a pair repeats its partner and at what delay. ProcessPair
 * feeds both channels with their roles swapped, and AddSampleToChannel collects own and partner
 * samples at equal positions until 10000 of each are held. Analyse then slides a fixed span of
 * 2000 partner samples along the own window and keeps the best match in the record. The newest
 * 8000 samples stay, so later analyses follow every 2000 samples. Channel 0 holds means of the
 * other records, and FillResult copies a record out.
 */
#include "detectors/CSEchoDetectorCorr.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLags = 100;
constexpr int kLagStep = 80;          // samples, 10 ms
constexpr int kLagOrigin = 4000;      // the partner's analysed span starts here
constexpr int kSpan = 2000;           // pairs per correlation
constexpr int kHalf = 4000;           // samples of each half of the own window tested for level
constexpr std::int64_t kFirstHalfStep = 12;
constexpr double kMinLevel = 40.0;    // dB
constexpr int kShift = 2000;          // samples dropped after each analysis
constexpr std::int64_t kReadySamples = 9999;

}  // namespace

// clang-format off
const TSParamRow<CSEchoDetectorCorrCpp> CSEchoDetectorCorrCpp::dParams[kParamsCount] = {
    Param<&CSEchoDetectorCorrCpp::m_LogEnergyCoefficient>("LogEnergyCoefficient",
                                                          pxUncheckedFloat),
    Param<&CSEchoDetectorCorrCpp::m_EchoCorrStep>("EchoCorrStep", pxUncheckedInt, pfDefault,
                                                  ptSame, &CheckStep),
    ChannelParam<&TSEchoCorrChannel::codec>("SamplesType", pxCodec,
                                            pfDefault | pfChannel | pfLenientCodec),
};
// clang-format on

// A step below 1 would never end the correlation loop.
int CSEchoDetectorCorrCpp::CheckStep(const CSEchoDetectorCorrCpp&, const TSParamValue& v, bool) {
    // The real form is tested by negation so that NaN is refused too; 0.5 fails and 1 passes.
    const bool below = v.isInteger ? v.integer < 1 : !(v.real >= 1.0);
    return below ? qdetErrIncorrectParameterValue : 0;
}

bool CSEchoDetectorCorrCpp::SetSamplesType(long channel, ESCodecsTypes codec) {
    // The range is tested before the empty-table case, so a bad channel number reports out of
    // range even before initialisation. Channel 0 is accepted.
    if (channel < 0 || channel > m_NChannels) {
        m_LastError = qdetErrChannelOutOfRange;
        return false;
    }
    if (m_Channels.empty()) {
        m_LastError = kNotInitCode;
        return false;
    }
    m_Channels[static_cast<std::size_t>(channel)].codec = codec;
    return true;
}

double CSEchoDetectorCorrCpp::GetEnergy(const short* x, int n) {
    // The factor is fixed at 10, so LogEnergyCoefficient does not move the 40 dB gates in Analyse.
    // 40 dB is a mean square of 10000, an RMS of 100.
    return 10.0 * LogMeanSquare(x, n);
}

double CSEchoDetectorCorrCpp::GetCorrelation(const short* x, const short* y, int n,
                                             std::int64_t step, double* unclamped) {
    double xy = 0.0;
    double xx = 0.0;
    double yy = 0.0;
    // The step must be at least 1 or the loop does not end. With n = 2000 and step 12, k runs 0,
    // 12, ... 1992, which is 167 pairs.
    for (std::int64_t k = 0; k < n; k += step) {
        const double u = x[k];
        const double v = y[k];
        xy += u * v;
        xx += u * u;
        yy += v * v;
    }
    const double root = std::sqrt(xx * yy);
    // An all-zero side makes the root 0; the result is then 0 instead of a division by zero.
    const double c = root > 0.0 ? xy / root : 0.0;
    if (unclamped != nullptr) {
        *unclamped = c;
    }
    // Negative values become 0, so a copy in opposite phase does not count as an echo.
    return std::min(1.0, std::max(0.0, c));
}

double CSEchoDetectorCorrCpp::GetAverage(const short* x, int n, std::int64_t step) {
    double sum = 0.0;
    for (std::int64_t k = 0; k < n; k += std::max<std::int64_t>(step, 1)) {
        sum += x[k];
    }
    return n > 0 ? sum / n : 0.0;
}

void CSEchoDetectorCorrCpp::ProcessPair(long a, short fa, short fb) {
    AddSampleToChannel(a, fa, fb);
    AddSampleToChannel(a + 1, fb, fa);
}

void CSEchoDetectorCorrCpp::AddSampleToChannel(long channel, short own, short partner) {
    if (channel < 1 || static_cast<std::size_t>(channel) >= m_Channels.size()) {
        return;
    }
    TSEchoCorrChannel& r = m_Channels[static_cast<std::size_t>(channel)];
    const std::int64_t before = r.ownPosition;
    r.own[static_cast<std::size_t>(r.ownPosition++)] = own;
    r.partner[static_cast<std::size_t>(r.partnerPosition++)] = partner;
    // True on the 10000th sample. Analyse must run before the shift, which overwrites the oldest
    // 2000 samples; both positions then drop from 10000 to 8000 and stay aligned.
    if (before >= TSEchoCorrChannel::kWindow - 1) {
        Analyse(r);
        std::copy(r.own.begin() + kShift, r.own.end(), r.own.begin());
        std::copy(r.partner.begin() + kShift, r.partner.end(), r.partner.begin());
        r.ownPosition -= kShift;
        r.partnerPosition -= kShift;
    }
}

void CSEchoDetectorCorrCpp::Analyse(TSEchoCorrChannel& r) const {
    const short* X = r.own.data();
    // Starting the partner span in mid-window leaves room for own samples both before and after
    // it, hence negative and positive lags.
    const short* Y = r.partner.data() + kLagOrigin;
    const auto none = [&r] {
        r.correlation = 0.0;
        r.delay = 0;
        r.level = 0.0;
    };
    if (GetEnergy(Y, kSpan) < kMinLevel) {
        none();
        return;
    }
    std::array<double, kLags> c{};
    const bool first = GetEnergy(X, kHalf) > kMinLevel;
    const bool second = GetEnergy(X + kHalf, kHalf) > kMinLevel;
    // Entries of a half that is too quiet stay 0 and cannot beat a positive correlation from the
    // other half.
    if (first) {
        for (int i = 0; i < kLags / 2; ++i) {
            c[static_cast<std::size_t>(i)] =
                GetCorrelation(X + kLagStep * i, Y, kSpan, kFirstHalfStep);
        }
    }
    // EchoCorrStep acts here alone, on lags of 0 and above (i = 50 is lag 0); negative lags use
    // the fixed step.
    if (second) {
        for (int i = kLags / 2; i < kLags; ++i) {
            c[static_cast<std::size_t>(i)] =
                GetCorrelation(X + kLagStep * i, Y, kSpan, m_EchoCorrStep);
        }
    }
    if (!first && !second) {
        none();
        return;
    }
    // On equal values the first entry wins, which is the lowest lag.
    const auto best = static_cast<int>(std::max_element(c.begin(), c.end()) - c.begin());
    r.correlation = c[static_cast<std::size_t>(best)];
    if (!(r.correlation > 0.0)) {
        none();
        return;
    }
    // Index 60 gives 80 * 60 - 4000 = 800 samples: own[4800 + k] matched partner[4000 + k], so the
    // channel lags by 100 ms.
    r.delay = static_cast<std::int64_t>(kLagStep) * best - kLagOrigin;
    // The correlation is above 0 here, as the logarithm needs. With the default coefficient 0.5
    // gives about -6 dB and 1 gives 0 dB.
    r.level = m_LogEnergyCoefficient * std::log10(r.correlation);
}

void CSEchoDetectorCorrCpp::AggregateChannelZero() {
    TSEchoCorrChannel& z = m_Channels[0];
    z.correlation = MeanOf(&TSEchoCorrChannel::correlation);
    z.level = MeanOf(&TSEchoCorrChannel::level);
    z.delay = IntegerMeanOf(&TSEchoCorrChannel::delay);
}

bool CSEchoDetectorCorrCpp::IsChannelReady(const TSEchoCorrChannel&, int& notReadyCode) const {
    // The limit is one below the window length, matching the first analysis.
    return MoreSamplesThan(kReadySamples, notReadyCode);
}

void CSEchoDetectorCorrCpp::FillResult(const TSEchoCorrChannel& r,
                                       TSEchoCorrResult& result) const {
    result.correlation = r.correlation;
    result.delay = r.delay;
    result.delayMs = static_cast<double>(r.delay) * 0.125;
    result.level = r.level;
}
