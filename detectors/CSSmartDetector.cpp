/*
 * Collects 8000 Hz samples per channel and, at each whole second of fill, runs the pitch tracker
 * over the entire window and keeps its classification. BuildChannel has to size the window and
 * create the tracker before ProcessSample runs, since that method uses both unchecked. Aggregation
 * then hands record 0 the most confident classification, and readiness and results are worked out
 * for it by the same rules as for an input channel.
 */
#include "detectors/CSSmartDetector.h"

#include <algorithm>

namespace {

// The fifth analysis falls at sample 40000, the first one whose window has no zero tail.
constexpr std::int64_t kReadyAnalyses = 5;

}  // namespace

// Only "SamplesType", which every detector knows.
const std::array<TSParamRow<CSSmartDetector>, CSSmartDetector::kParamsCount>
    CSSmartDetector::dParams{};

bool CSSmartDetector::BuildChannel(TSSmartChannel& record, long /*index*/) {
    record.window.assign(static_cast<std::size_t>(kWindowLength), 0);
    record.classification = TPitchClass{0, 0.0, 0.0, 0.0, 0.0, 0.0};  // zero until analysed
    record.tracker = std::make_unique<CPitchProcessor>();
    record.tracker->SetSampleRate(static_cast<double>(kDetectorRate));
    return true;
}

void CSSmartDetector::ProcessSample(TSSmartChannel& r, short sample) const {
    r.window[static_cast<std::size_t>(r.fill)] = sample;
    ++r.fill;
    if (r.fill % kStep != 0) {
        return;
    }
    CPitchProcessor& p = *r.tracker;
    // Once the window is full it moves on a step before each analysis; the tracker takes the
    // frames it has seen already from the last analysis.
    p.SetBlockOffset(r.analyses >= kWindowLength / kStep ? kStep : 0);
    p.LoadData(r.window.data(), static_cast<long>(kWindowLength));
    p.GetWaveAbsMax();
    p.PrepareToMainLoop();
    p.MainFramesLoop();
    p.FindTheBestPath();
    r.classification = p.Classify();
    ++r.analyses;
    // Drops the oldest second: samples 8000 to 39999 move to the front and fill becomes 32000, so
    // the next analysis comes 8000 samples later and the write index stays below 40000.
    if (r.fill == kWindowLength) {
        std::copy(r.window.begin() + kStep, r.window.end(), r.window.begin());
        r.fill = kWindowLength - kStep;
    }
}

void CSSmartDetector::AggregateChannelZero() {
    TSSmartChannel& z = m_Channels[0];
    std::size_t best = 1;
    std::int64_t analyses = 0;
    for (std::size_t c = 1; c < m_Channels.size(); ++c) {
        // The strict comparison lets the lowest-numbered channel win a tie.
        if (m_Channels[c].classification.confidence > m_Channels[best].classification.confidence) {
            best = c;
        }
        analyses += m_Channels[c].analyses;
    }
    z.classification = m_Channels[best].classification;
    // Integer mean: 5 and 4 analyses on two channels give 9 / 2 = 4, which is still too few for
    // record 0.
    z.analyses = analyses / m_NChannels;
}

bool CSSmartDetector::IsChannelReady(const TSSmartChannel& record, int& notReadyCode) const {
    if (record.analyses >= kReadyAnalyses) {
        return true;
    }
    notReadyCode = qdetErrTooFewData;
    return false;
}

void CSSmartDetector::FillResult(const TSSmartChannel& r, TSSmartResult& result) const {
    result.pitchClass = r.classification.pitchClass;
    result.confidence = r.classification.confidence;
    result.meanPitch = r.classification.meanPitch;
    result.meanPitchChange = r.classification.meanPitchChange;
    result.pitchEnergy = r.classification.pitchEnergy;
    result.confidence2 = r.classification.confidence;
}
