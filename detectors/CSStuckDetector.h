#pragma once
// Detector "DeadAir": finds stretches where the signal stops moving after it has shown real
// activity (samples within a few steps of each other: a stuck or frozen signal), optionally
// with a level test over a sliding window (dead air by low level, dB) and a gap analysis that
// waits for voice and checks how far the signal fell from the window's recent peak. Lengths are
// samples at 8000 Hz. Each input channel owns its level ring, sized by "RMSDelayLength" (setting
// it builds the channels again). Record 0 is recomputed from the input channels after every
// PutSound.
// The level gate takes |s| through tools::fabs, which gives 32767 for -32768: a signal held at
// -32768 passes the gate and is flagged as dead air like one held at +32767.

#include "detectors/CSChannelsProcessor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct TSStuckChannel {
    short previous = 0;
    long sampleCount = 0;  // 8000 Hz samples processed
    long stuckRun = 0;
    long stuckSegments = 0;  // ended runs longer than "MinStuckTime"
    double meanStuckLength = 0.0;
    long nonStuckRun = 0;  // changing samples since the flag rose
    bool stuck = false;
    bool started = false;
    long startRun = 0;  // changing samples before the start
    ESCodecsTypes codec = ecUnKnownCodec;
    std::unique_ptr<CSReSampler> resampler;  // records 1..N
    std::vector<double> ring;                // samples / 32768; records 1..N
    int ringIndex = 0;
    long gapScanLength = 0;  // window entries scanned for the peak of the gap test
    double level = 0.0;      // dB
    double dcLevel = 0.0;    // window mean
    bool voiceFound = false;
};

class CSStuckDetector : public CSChannelsProcessor<CSStuckDetector, TSStuckChannel> {
public:
    static constexpr std::int64_t kMaxRMSDelayLength = 80000;  // 10 s at 8000 Hz
    static constexpr long kGapScanLength = 64;

    CSStuckDetector() = default;

private:
    friend class CSChannelsProcessor<CSStuckDetector, TSStuckChannel>;

    static constexpr double kFrameTime = 0.01;
    static constexpr int kNotInitCode = qdetErrStuckNotInitialized;
    static constexpr ESChannelZero kChannelZero = czAggregated;
    static constexpr bool kResamplerFilter = true;
    using TResult = TSStuckResult;
    static constexpr std::size_t kParamsCount = 11;
    static const TSParamRow<CSStuckDetector> dParams[kParamsCount];

    bool BuildChannel(TSStuckChannel& record, long index);
    void AggregateChannelZero();
    void ProcessSample(TSStuckChannel& record, short sample);
    // The entries of the ring that the window covers: "RMSDelayLength", at most the ring.
    long WindowLength(const TSStuckChannel& record) const;
    // Writes x into the ring and updates the record's level and DC level.
    void UpdateWindow(TSStuckChannel& record, double x) const;
    // Whether the signal fell at least "GapSpeedLimit" from the window's peak to x.
    bool GapTestPassed(const TSStuckChannel& record, double x) const;
    void EndStuckRun(TSStuckChannel& record) const;
    bool IsChannelReady(const TSStuckChannel& record, int& notReadyCode) const;
    void FillResult(const TSStuckChannel& record, TSStuckResult& result) const;

    static int CheckRMSDelayLength(const CSStuckDetector& d, const TSParamValue& v, bool fromText);

    std::int16_t m_StuckDeltaThreshold = 6;
    std::int64_t m_MinNonStuckTime = 80;
    std::int64_t m_MinStuckTime = 80;
    std::int64_t m_MinStartNonStuckTime = 2000;
    std::int16_t m_MinLevelThreshold = 256;
    bool m_IsUseRMSPower = false;
    double m_MinRMSThreshold = -60.0;  // dB
    std::int64_t m_RMSDelayLength = 64;
    bool m_GapsAnalyzer = false;
    double m_AvgVoiceRMS = 0.0;  // dB
    double m_GapSpeedLimit = 0.0;
};
