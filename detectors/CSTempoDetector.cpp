/*
 * Keeps a sliding window of scaled samples for the input channels and runs two independent
 * estimators whenever it fills. One counts runs of blocks whose energy stands out from the mean of
 * their group; the other looks for the strongest low bin in the spectrum of the energy curve. Both
 * are static and keep nothing between windows, so only the record's signal, fill count and last
 * two results carry over. AggregateChannelZero averages those results into record 0, and
 * FillResult tests a record against the enabled bounds.
 */
#include "detectors/CSTempoDetector.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace {

// Energy bursts: 100 blocks of 30 ms, three groups of 33 (the last block is not used).
constexpr int kBlock = 240;
constexpr int kBlocks = 100;
constexpr int kGroup = 33;
constexpr int kGroups = 3;
// Measured in doubled sums of squares, so it depends on the sample scaling in ProcessSample and on
// kBlock. A block of constant amplitude a has energy 480 * a * a, which makes 0.2 the energy of an
// amplitude of about 0.02.
constexpr double kBurstExcess = 0.2;
constexpr int kSkipAfterRun = 4;  // 120 ms after a burst
// The window lasts 3 s and 60 / 3 = 20, so six bursts read as 120. This factor is tied to the
// window length.
constexpr double kBPMPerBurst = 20.0;

// Spectral tempo: energies of 256 samples every 128, a 512-point spectrum, bins 2 .. 19.
constexpr int kEnergyLength = 256;
constexpr int kEnergyHop = 128;
constexpr int kFFTSize = 512;
// Energies are never negative, so no bin can exceed bin 0, their plain sum; including it would
// hide the periodicity.
constexpr int kFirstBin = 2;
constexpr int kLastBin = 19;
// The spectral tempo is reported on a fixed scale of 20.4 per bin (40.8 .. 387.6 over bins
// 2 .. 19), the scale that stored BPMSpectThreshLo / BPMSpectThreshHi bounds are written in. It
// is not a true beat rate: a bin of the 512-point spectrum of 62.5 energies a second is 7.32
// beats per minute, so the value reads about 2.8 times the periodicity it found.
constexpr double kBPMPerBin = 20.4;

// The kissfft configuration is an opaque type from malloc, which the default deleter cannot
// release.
struct TSFree {
    void operator()(void* p) const { std::free(p); }
};

}  // namespace

// clang-format off
const TSParamRow<CSTempoDetector> CSTempoDetector::dParams[kParamsCount] = {
    Param<&CSTempoDetector::m_BPMPowThreshLo>("BPMPowThreshLo", pxFloat, pfDefault, ptSame,
        nullptr, &Enable<&CSTempoDetector::m_PowLoEnabled>),
    Param<&CSTempoDetector::m_BPMPowThreshHi>("BPMPowThreshHi", pxFloat, pfDefault, ptSame,
        nullptr, &Enable<&CSTempoDetector::m_PowHiEnabled>),
    Param<&CSTempoDetector::m_BPMSpectThreshLo>("BPMSpectThreshLo", pxFloat, pfDefault, ptSame,
        nullptr, &Enable<&CSTempoDetector::m_SpectLoEnabled>),
    Param<&CSTempoDetector::m_BPMSpectThreshHi>("BPMSpectThreshHi", pxFloat, pfDefault, ptSame,
        nullptr, &Enable<&CSTempoDetector::m_SpectHiEnabled>),
    // Only in the text form.
    ChannelParam<&TSTempoChannel::codec>("SamplesType", pxCodec, pfText | pfGet | pfChannel),
};
// clang-format on

bool CSTempoDetector::BuildChannel(TSTempoChannel& record, long index) {
    if (index > 0) {
        // Record 0 receives only means, so it needs no sample window.
        record.signal.assign(static_cast<std::size_t>(TSTempoChannel::kLength), 0.0f);
    }
    return true;
}

void CSTempoDetector::ProcessSample(TSTempoChannel& r, short sample) {
    // Until the first window is full both tempos stay 0; between analyses they hold the last
    // result.
    if (!WindowFilled(r.signal, r.fill, static_cast<float>(sample) / 32768.0f)) {
        return;
    }
    r.tempoPow = CalcBPMEnergyPeaks(r.signal.data(), TSTempoChannel::kLength);
    r.tempoSpect = CalcTempEnergyFFT(r.signal.data(), TSTempoChannel::kLength);
    SlideWindow(r.signal, r.fill, TSTempoChannel::kStep);
}

double CSTempoDetector::CalcBPMEnergyPeaks(const float* x, long n) {
    // Three groups need 3 * 33 * 240 = 23760 samples. Shorter input gives 0, the same value as a
    // window without bursts.
    if (n < static_cast<long>(kGroups * kGroup * kBlock)) {
        return 0.0;
    }
    std::vector<double> E(kBlocks, 0.0);
    const int blocks = static_cast<int>(std::min<long>(kBlocks, n / kBlock));
    for (int k = 0; k < blocks; ++k) {
        double sum = 0.0;
        for (int i = 0; i < kBlock; ++i) {
            const double v = x[k * kBlock + i];
            sum += v * v;
        }
        E[static_cast<std::size_t>(k)] = 2.0 * sum;
    }
    std::vector<double> D(kBlocks, 0.0);
    for (int g = 0; g < kGroups; ++g) {
        double sum = 0.0;
        for (int k = g * kGroup; k < (g + 1) * kGroup; ++k) {
            sum += E[static_cast<std::size_t>(k)];
        }
        const double A = sum / kGroup;
        double spread = 0.0;
        for (int k = g * kGroup; k < (g + 1) * kGroup; ++k) {
            const double d = A - E[static_cast<std::size_t>(k)];
            spread += d * d;
        }
        const double V = spread / kGroup;
        const double C = 1.64 - 4.545455e-08 * V;
        for (int k = g * kGroup; k < (g + 1) * kGroup; ++k) {
            const double e = E[static_cast<std::size_t>(k)];
            // With a group mean of 1.0 the threshold is about 1.64: a block of 2.0 leaves an
            // excess of 0.36 and can count as a burst, one of 1.7 leaves 0.06 and cannot. In
            // silence both sides are 0 and the strict comparison leaves no excess.
            D[static_cast<std::size_t>(k)] = e > C * A ? e - C * A : 0.0;
        }
    }
    int bursts = 0;
    int k = 0;
    while (k < kBlocks) {
        if (!(D[static_cast<std::size_t>(k)] > 0.0)) {
            ++k;
            continue;
        }
        double largest = 0.0;
        int end = k;
        while (end < kBlocks && D[static_cast<std::size_t>(end)] > 0.0) {
            largest = std::max(largest, D[static_cast<std::size_t>(end)]);
            ++end;
        }
        if (largest > kBurstExcess) {
            ++bursts;
        }
        // The skip also follows runs too weak to count. A run over blocks 8 to 10 has end = 11, so
        // the search resumes at block 15.
        k = end + kSkipAfterRun;
    }
    return kBPMPerBurst * bursts;
}

double CSTempoDetector::CalcTempEnergyFFT(const float* x, long n) {
    // A 24000-sample window gives 187 energies, the last summed over only 192 samples; the rest of
    // P stays zero as padding.
    const long count = std::min<long>(n / kEnergyHop, kFFTSize);
    std::vector<kiss_fft_scalar> P(kFFTSize, 0.0f);
    for (long k = 0; k < count; ++k) {
        double sum = 0.0;
        const long end = std::min<long>(k * kEnergyHop + kEnergyLength, n);
        for (long i = k * kEnergyHop; i < end; ++i) {
            const double v = x[i];
            sum += v * v;
        }
        P[static_cast<std::size_t>(k)] = static_cast<kiss_fft_scalar>(2.0 * sum);
    }
    // The configuration is allocated by kissfft and released with free.
    const std::unique_ptr<std::remove_pointer_t<kiss_fftr_cfg>, TSFree> cfg(
        kiss_fftr_alloc(kFFTSize, 0, nullptr, nullptr));
    // A failed allocation or fewer than 128 samples returns 40.8, the lowest reading, rather than
    // 0.
    if (!cfg || count < 1) {
        return kBPMPerBin * kFirstBin;
    }
    std::vector<kiss_fft_cpx> F(kFFTSize / 2 + 1);
    kiss_fftr(cfg.get(), P.data(), F.data());
    const double scale = static_cast<double>(kFFTSize) / static_cast<double>(count);
    int best = kFirstBin;
    double bestValue = -1.0;
    for (int j = kFirstBin; j <= kLastBin; ++j) {
        const double re = F[static_cast<std::size_t>(j)].r;
        const double im = F[static_cast<std::size_t>(j)].i;
        const double M = std::sqrt(re * re + im * im) / kFFTSize * scale;
        // The strict comparison keeps the lowest bin on a tie, so a silent window also reads 40.8.
        if (M > bestValue) {
            bestValue = M;
            best = j;
        }
    }
    return kBPMPerBin * best;
}

void CSTempoDetector::AggregateChannelZero() {
    TSTempoChannel& z = m_Channels[0];
    double pow = 0.0;
    double spect = 0.0;
    for (std::size_t c = 1; c < m_Channels.size(); ++c) {
        pow += m_Channels[c].tempoPow;
        spect += m_Channels[c].tempoSpect;
    }
    z.tempoPow = pow / static_cast<double>(m_NChannels);
    z.tempoSpect = spect / static_cast<double>(m_NChannels);
}

bool CSTempoDetector::IsChannelReady(const TSTempoChannel& /*record*/,
                                     int& /*notReadyCode*/) const {
    return true;
}

void CSTempoDetector::FillResult(const TSTempoChannel& r, TSTempoResult& result) const {
    result.tempoPow = r.tempoPow;
    result.tempoSpect = r.tempoSpect;
    // A value equal to its bound raises no alarm. Record 0 is judged by its means: channels at 40
    // and 160 average 100, which passes an upper bound of 150 that the second channel breaks.
    const bool alarm = (m_PowLoEnabled && r.tempoPow < m_BPMPowThreshLo) ||
                       (m_PowHiEnabled && r.tempoPow > m_BPMPowThreshHi) ||
                       (m_SpectLoEnabled && r.tempoSpect < m_BPMSpectThreshLo) ||
                       (m_SpectHiEnabled && r.tempoSpect > m_BPMSpectThreshHi);
    result.alarm = alarm ? 1 : 0;
}
