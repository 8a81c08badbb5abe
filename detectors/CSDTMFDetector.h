#pragma once
// Detector "DTMF": finds dual-tone key presses with an integer DTMF receiver per channel, fed
// 40-sample frames (5 ms at 8000 Hz), and reports each key once with its start and end sample
// (1-based, 8000 Hz): reading a channel's result clears its events. A channel keeps at most 64
// unread events and record 0 (rebuilt from the input channels after every PutSound) at most
// the 128 of the result record; events beyond the room are dropped.

#include "detectors/CSChannelsProcessor.h"
#include "detectors/CSDTMFReceiver.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

struct TSDTMFChannel {
    std::int32_t count = 0;  // unread events
    std::array<TSDTMFEvent, kResultEventsCount> events{};
    std::array<short, 40> frame{};
    long fill = 0;
    std::int64_t frames = 0;  // frames decoded
    ESCodecsTypes codec = ecUnKnownCodec;
    std::unique_ptr<CSReSampler> resampler;
    CSDTMFReceiver receiver;
};

class CSDTMFDetector : public CSChannelsProcessor<CSDTMFDetector, TSDTMFChannel> {
public:
    static constexpr int kFrameLength = 40;
    static constexpr std::int32_t kChannelEventsCount = 64;

    CSDTMFDetector() = default;

    // The channel's record; the channel's events (all channels' for channel 0) are then cleared.
    TSDTMFResult GetResult(long channel);

private:
    friend class CSChannelsProcessor<CSDTMFDetector, TSDTMFChannel>;

    static constexpr double kFrameTime = 0.005;
    static constexpr int kNotInitCode = qdetErrDTMFNotInitialized;
    static constexpr ESChannelZero kChannelZero = czAggregated;
    static constexpr bool kResamplerFilter = true;
    using TResult = TSDTMFResult;
    static constexpr std::size_t kParamsCount = 2;
    static const TSParamRow<CSDTMFDetector> dParams[kParamsCount];

    void ProcessSample(TSDTMFChannel& record, short sample);
    void AggregateChannelZero();
    bool IsChannelReady(const TSDTMFChannel& record, int& notReadyCode) const;
    void FillResult(const TSDTMFChannel& record, TSDTMFResult& result) const;
};
