#pragma once
// Detector "Tempo": the tempo of each channel in beats per minute, every 0.5 s over the last
// 3 s at 8000 Hz, by two methods: energy bursts that stand out from the local mean energy of
// 30 ms blocks, and the strongest periodicity of the short-time energy in its spectrum
// (kissfft). Each result can be tested against enabled bounds; a crossed bound raises the
// alarm. Record 0 holds the means of the channels.

#include "detectors/CSChannelsProcessor.h"

#include <cstddef>
#include <memory>
#include <vector>

struct TSTempoChannel {
    static constexpr long kLength = 24000;  // 3 s at 8000 Hz
    static constexpr long kStep = 4000;     // analysed every 0.5 s

    std::vector<float> signal;  // records 1..N: samples / 32768
    long fill = 0;
    double tempoPow = 0.0;
    double tempoSpect = 0.0;
    ESCodecsTypes codec = ecUnKnownCodec;
    std::unique_ptr<CSReSampler> resampler;  // records 1..N
};

class CSTempoDetector : public CSChannelsProcessor<CSTempoDetector, TSTempoChannel> {
public:
    CSTempoDetector() = default;

    // BPM from the count of energy bursts in n >= 23760 samples (a multiple of 20).
    static double CalcBPMEnergyPeaks(const float* x, long n);
    // 20.4 x the strongest bin 2 .. 19 of the energy spectrum (a fixed scale, not a true BPM:
    // one bin is 7.32 beats per minute).
    static double CalcTempEnergyFFT(const float* x, long n);

private:
    friend class CSChannelsProcessor<CSTempoDetector, TSTempoChannel>;

    static constexpr double kFrameTime = 0.5;
    static constexpr int kNotInitCode = qdetErrClickingNotInitialized;
    static constexpr ESChannelZero kChannelZero = czAggregated;
    static constexpr bool kResamplerFilter = false;
    using TResult = TSTempoResult;
    static constexpr std::size_t kParamsCount = 5;
    static const TSParamRow<CSTempoDetector> dParams[kParamsCount];

    template <bool CSTempoDetector::*Flag>
    static int Enable(CSTempoDetector& d, long /*channel*/) {
        d.*Flag = true;
        return 0;
    }

    bool BuildChannel(TSTempoChannel& record, long index);
    void AggregateChannelZero();
    void ProcessSample(TSTempoChannel& record, short sample);
    bool IsChannelReady(const TSTempoChannel& record, int& notReadyCode) const;
    void FillResult(const TSTempoChannel& record, TSTempoResult& result) const;

    double m_BPMPowThreshLo = 10.0;
    bool m_PowLoEnabled = false;
    double m_BPMPowThreshHi = 1000.0;
    bool m_PowHiEnabled = false;
    double m_BPMSpectThreshLo = 10.0;
    bool m_SpectLoEnabled = false;
    double m_BPMSpectThreshHi = 1000.0;
    bool m_SpectHiEnabled = false;
};
