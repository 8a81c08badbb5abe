#pragma once
// Detector "Clicking": finds short impulsive events. The signal is optionally high-pass filtered,
// cut into frames of 32 samples every 16 samples at 8000 Hz (4 ms every 2 ms), and five features
// per frame are kept for the last five frames; the frame two steps back is tested against its
// neighbours with a moderate and a strong set of thresholds. A jump test on the newest frame
// and short stuck runs at high amplitude raise clicks too. Each input channel owns its filters.
// Record 0 is recomputed from the input channels after every PutSound.

#include "detectors/CSChannelsProcessor.h"
#include "detectors/CSCommonStatTables.h"
#include "libs/sources/common/CFIRFilter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

struct TSClickChannel {
    static constexpr std::size_t kHistory = 5;
    using THistory = std::array<double, kHistory>;  // oldest first; [2] is the frame under test

    std::array<short, 32> frame{};
    THistory A{};  // level, dB
    THistory B{};  // peak ratio
    THistory C{};  // roughness, dB
    bool click = false;
    long clicks = 0;
    long fill = 0;
    long framesSinceClick = 0;
    long frames = 0;
    THistory D{};  // amplitude
    THistory E{};  // crest ratio
    double jumpRatio = 0.0;
    double restRatio = 0.0;
    ESCodecsTypes codec = ecUnKnownCodec;
    double x1 = 0.0;  // pre-filter state: x[n-1], x[n-2], y[n-2], y[n-1]
    double x2 = 0.0;
    double y2 = 0.0;
    double y1 = 0.0;
    short previous = 0;  // stuck state, on the unfiltered input
    long stuckRun = 0;
    bool stuck = false;
    std::unique_ptr<CSReSampler> resampler;  // records 1..N
    std::unique_ptr<CFIRFilter> fir;         // records 1..N
};

class CSClickDetector : public CSChannelsProcessor<CSClickDetector, TSClickChannel>,
                        private CSCommonStatTables {
public:
    static constexpr int kFrameLength = 32;
    static constexpr int kFrameStep = 16;

    CSClickDetector() = default;

    // The contrasts of the frame under test against its neighbours.
    struct TSContrasts {
        double DA;
        double DB;
        double DC;
        double DM;
    };

    static TSContrasts GetContrasts(const TSClickChannel& record);

private:
    friend class CSChannelsProcessor<CSClickDetector, TSClickChannel>;

    static constexpr double kFrameTime = 0.002;
    static constexpr int kNotInitCode = qdetErrClickingNotInitialized;
    static constexpr ESChannelZero kChannelZero = czAggregated;
    static constexpr bool kResamplerFilter = false;
    using TResult = TSClickResult;
    static constexpr std::size_t kParamsCount = 22;
    static const TSParamRow<CSClickDetector> dParams[kParamsCount];

    bool BuildChannel(TSClickChannel& record, long index);
    void AggregateChannelZero();
    void ProcessSample(TSClickChannel& record, short sample);
    void ProcessFrame(TSClickChannel& record) const;
    // Step 1: the stuck run on the unfiltered input.
    void CheckStuck(TSClickChannel& record, short sample) const;
    static short PreFilter(TSClickChannel& record, short sample);
    // A (level), D (amplitude) and E (crest ratio) of the frame.
    static void GoPreEnergy(const TSClickChannel& record, double& A, double& D, double& E);
    static double GoPrePeaks(const TSClickChannel& record);     // B
    static double GoDeltaEnergy(const TSClickChannel& record);  // C
    bool FeatureTest(const TSClickChannel& record) const;
    // The jump test on the newest frame; stores the jump and rest ratios.
    static bool CheckDeltas(TSClickChannel& record);
    static void RaiseClick(TSClickChannel& record);
    bool IsChannelReady(const TSClickChannel& record, int& notReadyCode) const;
    void FillResult(const TSClickChannel& record, TSClickResult& result) const;

    double m_MinAnergyLevel = 40.0;
    double m_MinPeaksLevel = 6.0;
    double m_MinDAnergyLevel = 20.0;
    double m_MinDPeakLevel = 10.0;
    double m_DMixedThreshold = 20.0;
    double m_MinDEnergyLevel = 20.0;
    double m_MinDDeltaEnergy = 15.0;
    double m_MinEnergyLevel = 1000.0;
    double m_MinEnergyAvgLevel = 12.0;
    double m_MaxPeaksLevel = 30.0;
    double m_MaxDAnergyLevel = 50.0;
    double m_MaxDPeakLevel = 100.0;
    double m_MaxDMixedLevel = 300.0;
    double m_MaxDDeltaEnergy = 100.0;
    double m_MaxEnergyLevel = 2700.0;  // stored only
    double m_MaxEnergyAvgLevel = 28.0;
    bool m_IsPreFilter = false;
    bool m_IsFIRFilter = true;
    bool m_IsUseStuck = true;
    std::int16_t m_DeltaThreshold = 5;
    std::int16_t m_MinSamplesLevel = 1000;
    std::int64_t m_MinStuckTime = 3;
};
