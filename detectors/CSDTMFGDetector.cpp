/*
 * Feeds each channel's samples through a sliding window into that channel's own tone receiver and
 * copies out what the receiver reports. ProcessSample replaces the channel's symbol at each
 * analysis, AggregateChannelZero gathers the symbols present at that moment into m_Events, and
 * FillResult reads either that list or the single channel. Aggregation has to follow sample
 * processing, because the list is rebuilt from the channels' current state.
 */
#include "detectors/CSDTMFGDetector.h"

#include <algorithm>

// clang-format off
const TSParamRow<CSDTMFGDetector> CSDTMFGDetector::dParams[kParamsCount] = {
    // The raw form is read as a double and stored as a float.
    Param<&CSDTMFGDetector::m_MagnitudeThreshold>("MagnitudeThreshold", pxFloat, pfShaping,
                                                  ptReal64),
};

// clang-format on

bool CSDTMFGDetector::BuildChannel(TSDTMFGChannel& record, long /*index*/) {
    record.receiver = std::make_unique<CSDTMFGReceiver>();
    record.receiver->Init(TSDTMFGChannel::kWindow, static_cast<float>(kDetectorRate),
                          m_MagnitudeThreshold);
    return true;
}

void CSDTMFGDetector::ProcessSample(TSDTMFGChannel& r, short sample) {
    if (!WindowFilled(r.window, r.fill, sample)) {
        return;
    }
    r.receiver->detect(r.window.data());
    r.symbol = r.receiver->button();
    r.setName = r.receiver->stype();
    r.symbolIndex = r.receiver->curSymbolID();
    r.setNumber = r.receiver->curSTypeID();
    // A window without a new symbol clears the flag, so a symbol not collected before the next
    // analysis is gone.
    r.symbolPresent = r.symbol != nullptr;
    SlideWindow(r.window, r.fill, TSDTMFGChannel::kHop);
    ++r.analyses;
}

void CSDTMFGDetector::AggregateChannelZero() {
    m_EventCount = 0;
    long analyses = 0;
    for (std::size_t c = 1; c < m_Channels.size(); ++c) {
        const TSDTMFGChannel& r = m_Channels[c];
        analyses += r.analyses;
        // More channels with a symbol than the list holds: the later ones are dropped.
        if (r.symbolPresent && static_cast<std::size_t>(m_EventCount) < kEventsCount) {
            m_Events[static_cast<std::size_t>(m_EventCount++)] = {r.symbol, r.setName,
                                                                  r.symbolIndex, r.setNumber};
        }
    }
    m_Channels[0].analyses = analyses / m_NChannels;
}

bool CSDTMFGDetector::IsChannelReady(const TSDTMFGChannel& record, int& notReadyCode) const {
    // Two analyses take 160 + 40 = 200 samples, or 25 ms. Record 0 holds a truncated mean: two
    // channels with 2 and 1 analyses give 3 / 2 = 1, which is not ready.
    if (record.analyses > 1) {
        return true;
    }
    notReadyCode = qdetErrTooFewData;
    return false;
}

void CSDTMFGDetector::FillResult(const TSDTMFGChannel& r, TSDTMFGResult& result) const {
    // Record 0 is recognised by its address, so a copy of it would be treated as an ordinary
    // channel.
    if (&r == &m_Channels[0]) {
        const auto n = std::min<std::size_t>(static_cast<std::size_t>(m_EventCount),
                                             std::min(kEventsCount, kResultEventsCount));
        std::copy(m_Events.begin(), m_Events.begin() + static_cast<std::ptrdiff_t>(n),
                  result.events);
        result.count = static_cast<std::int32_t>(n);
        return;
    }
    if (r.symbolPresent) {
        result.events[0] = {r.symbol, r.setName, r.symbolIndex, r.setNumber};
        result.count = 1;
    }
}
