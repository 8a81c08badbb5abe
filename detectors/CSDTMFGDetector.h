#pragma once
// Detector "DTMF-G": signalling tones per channel (DTMF digits, call-progress tones, MF R1 and
// MF R2 signals) by the Goertzel tone receiver. Every 40 samples at 8000 Hz (5 ms) the last 160
// samples (20 ms) are analysed; a symbol is reported in the first analysis that holds it.
// Record 0 lists the channels that reported a symbol in the last PutSound, at most
// kEventsCount of them (further events are dropped); every record owns its receiver.

#include "detectors/CSChannelsProcessor.h"
#include "detectors/CSDTMFGReceiver.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

struct TSDTMFGChannel {
    static constexpr int kWindow = 160;
    static constexpr int kHop = 40;

    std::array<short, kWindow> window{};  // the last samples at 8000 Hz
    long fill = 0;
    long analyses = 0;
    ESCodecsTypes codec = ecUnKnownCodec;
    bool symbolPresent = false;  // the last analysis reported a new symbol
    const char* symbol = nullptr;
    const char* setName = nullptr;
    std::int32_t symbolIndex = 0;
    std::int32_t setNumber = 0;
    std::unique_ptr<CSReSampler> resampler;
    std::unique_ptr<CSDTMFGReceiver> receiver;
};

class CSDTMFGDetector : public CSChannelsProcessor<CSDTMFGDetector, TSDTMFGChannel> {
public:
    static constexpr std::size_t kEventsCount = 64;

    CSDTMFGDetector() = default;

private:
    friend class CSChannelsProcessor<CSDTMFGDetector, TSDTMFGChannel>;

    static constexpr double kFrameTime = 0.005;
    static constexpr int kNotInitCode = qdetErrDTMFNotInitialized;
    static constexpr ESChannelZero kChannelZero = czAggregated;
    static constexpr bool kResamplerFilter = true;
    using TResult = TSDTMFGResult;
    static constexpr std::size_t kParamsCount = 1;
    static const TSParamRow<CSDTMFGDetector> dParams[kParamsCount];

    bool BuildChannel(TSDTMFGChannel& record, long index);
    void AggregateChannelZero();
    void ProcessSample(TSDTMFGChannel& record, short sample);
    bool IsChannelReady(const TSDTMFGChannel& record, int& notReadyCode) const;
    void FillResult(const TSDTMFGChannel& record, TSDTMFGResult& result) const;

    std::int32_t m_EventCount = 0;
    std::array<TSToneEvent, kEventsCount> m_Events{};
    float m_MagnitudeThreshold = 4000.0f;  // the receivers' (setting it builds them again)
};
