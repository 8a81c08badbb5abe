/*
 * Gives each channel of a pair an adaptive canceller that predicts it from its partner, and
 * measures how much power the prediction removes. Samples arrive through ProcessPair, and
 * StoreSample puts each one beside its residual in two windows of equal length. When these fill,
 * the levels are recomputed and then hold until the next fill. Record 0 has no canceller and takes
 * means instead.
 */
#include "detectors/CSEchoDetectorEchoC.h"

#include <algorithm>
#include <cmath>

namespace {

// One below the window length, as readiness asks for more samples than this: the 2000th completes
// the first window.
constexpr std::int64_t kReadySamples = 1999;

}  // namespace

// clang-format off
const TSParamRow<CSEchoDetectorEchoC> CSEchoDetectorEchoC::dParams[kParamsCount] = {
    Param<&CSEchoDetectorEchoC::m_LogEnergyCoefficient>("LogEnergyCoefficient", pxFloat),
    // The step of one channel's canceller: channels 1..N only.
    {"ECBetta", ptReal64, ptSame, pxFloat, pfDefault | pfInputChannel, &BetaField, nullptr,
     nullptr},
};

// clang-format on

void* CSEchoDetectorEchoC::BetaField(CSEchoDetectorEchoC& d, long channel) {
    return d.m_Channels[static_cast<std::size_t>(channel)].canceller->GetPBetta();
}

bool CSEchoDetectorEchoC::BuildChannel(TSEchoEchoCChannel& record, long index) {
    if (index == 0) {
        return true;
    }
    record.canceller.reset(new CLinearEchoCanceller());
    record.canceller->Reset();
    return BuildLowPass(record, index);
}

double CSEchoDetectorEchoC::GetEnergy(const short* x, int n) const {
    return m_LogEnergyCoefficient * LogMeanSquare(x, n);
}

// The two cancellers of a pair run in one step (each channel's numbers as AddSampleToChannel
// would give them): the pair's two estimates overlap.
void CSEchoDetectorEchoC::ProcessPair(long a, short fa, short fb) {
    // A channel whose partner has no record takes the checked path: with records 0..3 and a = 3,
    // channel 3 is still processed and channel 4 is ignored.
    if (a < 1 || static_cast<std::size_t>(a) + 1 >= m_Channels.size()) {
        AddSampleToChannel(a, fa, fb);
        AddSampleToChannel(a + 1, fb, fa);
        return;
    }
    TSEchoEchoCChannel& ra = m_Channels[static_cast<std::size_t>(a)];
    TSEchoEchoCChannel& rb = m_Channels[static_cast<std::size_t>(a) + 1];
    short residualA = 0;
    short residualB = 0;
    // Each canceller takes the partner's sample first and its own second, so fa and fb swap
    // places.
    CLinearEchoCanceller::ProcessTwo(*ra.canceller, fb, fa, *rb.canceller, fa, fb, residualA,
                                     residualB);
    StoreSample(ra, fa, residualA);
    StoreSample(rb, fb, residualB);
}

void CSEchoDetectorEchoC::AddSampleToChannel(long channel, short own, short partner) {
    if (channel < 1 || static_cast<std::size_t>(channel) >= m_Channels.size()) {
        return;
    }
    TSEchoEchoCChannel& r = m_Channels[static_cast<std::size_t>(channel)];
    StoreSample(r, own, r.canceller->ProcessOne(partner, own));
}

void CSEchoDetectorEchoC::StoreSample(TSEchoEchoCChannel& r, short own, short residual) {
    const auto at = static_cast<std::size_t>(r.position);
    r.input[at] = own;
    r.residual[at] = residual;
    const std::int64_t before = r.position++;
    // The index just written is tested, so slot 1999 closes the window; the next window shares no
    // samples with it.
    if (before >= TSEchoEchoCChannel::kWindow - 1) {
        r.position = 0;
        const double c = m_LogEnergyCoefficient;
        const double LI = LogMeanSquare(r.input.data(), TSEchoEchoCChannel::kWindow);
        const double LR = LogMeanSquare(r.residual.data(), TSEchoEchoCChannel::kWindow);
        // A residual with a hundredth of the input power gives LI - LR = 2, which is 20 dB at the
        // default coefficient 10. Silence in both windows gives 0, since the two logarithms are
        // equal.
        r.attenuation = c * (LI - LR);
        r.inputLevel = c * LI;
        r.negResidualLevel = -(c * LR);
    }
}

void CSEchoDetectorEchoC::AggregateChannelZero() {
    TSEchoEchoCChannel& z = m_Channels[0];
    z.attenuation = MeanOf(&TSEchoEchoCChannel::attenuation);
    z.inputLevel = MeanOf(&TSEchoEchoCChannel::inputLevel);
    z.negResidualLevel = MeanOf(&TSEchoEchoCChannel::negResidualLevel);
}

bool CSEchoDetectorEchoC::IsChannelReady(const TSEchoEchoCChannel&, int& notReadyCode) const {
    return MoreSamplesThan(kReadySamples, notReadyCode);
}

void CSEchoDetectorEchoC::FillResult(const TSEchoEchoCChannel& r, TSEchoEchoCResult& result) const {
    result.attenuation = r.attenuation;
    result.inputLevel = r.inputLevel;
    result.negResidualLevel = r.negResidualLevel;
}
