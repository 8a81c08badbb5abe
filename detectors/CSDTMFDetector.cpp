/*
 * Turns each channel's sample stream into a list of unread key events. Samples gather in a
 * 40-sample frame, a full frame goes through the channel's receiver, and the finished keys are
 * appended to the channel's list. Record 0 joins the lists of the input channels in channel order,
 * not in time order. Reading a result empties the list it came from.
 */
#include "detectors/CSDTMFDetector.h"

#include <algorithm>

namespace {

// Appends an event where the list has room; the rest is dropped.
void Append(TSDTMFChannel& record, const TSDTMFEvent& event, std::int32_t room) {
    if (record.count < room) {
        record.events[static_cast<std::size_t>(record.count++)] = event;
    }
}

}  // namespace

// clang-format off
// Two placeholder names of older configuration files, accepted and ignored.
const TSParamRow<CSDTMFDetector> CSDTMFDetector::dParams[kParamsCount] = {
    {"-------", ptNone, ptSame, pxIgnore, pfRaw, nullptr, nullptr, nullptr},
    {"-----------", ptNone, ptSame, pxIgnore, pfText | pfGetSilent, nullptr, nullptr, nullptr},
};

// clang-format on

void CSDTMFDetector::ProcessSample(TSDTMFChannel& record, short sample) {
    record.frame[static_cast<std::size_t>(record.fill)] = sample;
    if (++record.fill < kFrameLength) {
        return;
    }
    const int found = record.receiver.Decode(record.frame.data(), kFrameLength);
    // Decode refills the receiver's event list from the start on every call, so the events must be
    // copied out before the next frame.
    for (int e = 0; e < found; ++e) {
        Append(record, record.receiver.Event(e), kChannelEventsCount);
    }
    record.fill = 0;
    ++record.frames;
}

void CSDTMFDetector::AggregateChannelZero() {
    TSDTMFChannel& zero = m_Channels[0];
    zero.count = 0;
    std::int64_t frames = 0;
    for (std::size_t c = 1; c < m_Channels.size(); ++c) {
        const TSDTMFChannel& record = m_Channels[c];
        for (std::int32_t e = 0; e < record.count; ++e) {
            Append(zero, record.events[static_cast<std::size_t>(e)],
                   static_cast<std::int32_t>(kResultEventsCount));
        }
        frames += record.frames;
    }
    // Mean per input channel, rounded down: 3 and 0 frames on two channels give 1, which
    // IsChannelReady still refuses.
    zero.frames = frames / m_NChannels;
}

bool CSDTMFDetector::IsChannelReady(const TSDTMFChannel& record, int& notReadyCode) const {
    if (record.frames > 1) {
        return true;
    }
    notReadyCode = qdetErrTooFewData;
    return false;
}

void CSDTMFDetector::FillResult(const TSDTMFChannel& record, TSDTMFResult& result) const {
    const std::int32_t n = std::clamp<std::int32_t>(record.count, 0, kResultEventsCount);
    std::copy_n(record.events.begin(), n, result.events);
    result.count = n;
}

TSDTMFResult CSDTMFDetector::GetResult(long channel) {
    // The result has to be filled before the counts below are zeroed.
    const TSDTMFResult result = CSChannelsProcessor::GetResult(channel);
    if (channel < 0 || channel > m_NChannels || m_Channels.empty()) {
        return result;
    }
    // The input channels are emptied too, otherwise the next rebuild of record 0 would list the
    // same events again.
    if (channel == 0) {
        for (TSDTMFChannel& record : m_Channels) {
            record.count = 0;
        }
    } else {
        m_Channels[static_cast<std::size_t>(channel)].count = 0;
    }
    return result;
}
