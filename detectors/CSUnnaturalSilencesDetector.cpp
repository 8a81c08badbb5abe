/*
 * Measures the signal that follows rapid changes between loud and quiet. ProcessSample fills an
 * overlapping block per channel and hands it to DetectUnnaturalSilences, which turns window levels
 * into marks, looks for marks that crowd together and averages the samples after them. The mark
 * arrays belong to the detector and are overwritten by each analysis, so channels have to be
 * analysed one after another.
 */
#include "detectors/CSUnnaturalSilencesDetector.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr long kWindow = 2560;     // 320 ms
constexpr long kWindowStep = 320;  // 40 ms
constexpr double kLoudLevel = 300.0;
constexpr double kQuietLevel = 100.0;
constexpr std::int64_t kReadyAnalyses = 3;

}  // namespace

const std::array<TSParamRow<CSUnnaturalSilencesDetector>, 0> CSUnnaturalSilencesDetector::dParams{};

bool CSUnnaturalSilencesDetector::BuildChannel(TSUnNSilChannel& record, long index) {
    if (index > 0) {
        record.block.assign(static_cast<std::size_t>(kBlockLength), 0.0);
    }
    return true;
}

void CSUnnaturalSilencesDetector::ProcessSample(TSUnNSilChannel& record, short sample) {
    if (record.block.empty()) {
        return;
    }
    record.block[static_cast<std::size_t>(record.fill)] = sample;
    if (++record.fill < kBlockLength) {
        return;
    }
    DetectUnnaturalSilences(record.block.data(), kBlockLength, record.value);
    std::copy(record.block.begin() + kHop, record.block.end(), record.block.begin());
    record.fill = kBlockLength - kHop;
    ++record.analyses;
}

bool CSUnnaturalSilencesDetector::DetectUnnaturalSilences(const double* x, long n, double& value) {
    // Up to 2240 samples give 0. From 2241 to 2559 the division below truncates to K = 0, so one
    // partial window is still measured.
    if (n - kWindow <= -kWindowStep || x == nullptr) {
        value = 0.0;
        return false;
    }
    const long K = (n - kWindow) / kWindowStep;
    int marks = 0;
    int rises = 0;
    int falls = 0;
    bool loud = false;
    for (long k = 0; k <= K; ++k) {
        // A window that reaches past the block counts only the samples inside it.
        const long first = kWindowStep * k;
        const long last = std::min(first + kWindow, n);
        double sum = 0.0;
        for (long i = first; i < last; ++i) {
            sum += x[i] * x[i];
        }
        const double r = std::sqrt(sum / static_cast<double>(kWindow));
        // Levels from 100 to 300 leave the state as it is: 50, 350, 200, 90 gives a rise at 350,
        // nothing at 200 and a fall at 90.
        const bool rise = !loud && r > kLoudLevel;
        const bool fall = loud && r < kQuietLevel;
        if (!rise && !fall) {
            continue;
        }
        if (marks + 1 >= kMaxMarks) {
            return false;  // too many marks: the block tells nothing, the value stays
        }
        // A rise is marked at the end of its window (8 steps of 320 are 2560 samples), a fall at
        // the start, so a later mark can be smaller: a rise at k = 10 gives 18, a fall at k = 12
        // gives 12.
        const auto mark = static_cast<std::int32_t>(rise ? k + 8 : k);
        m_Marks[static_cast<std::size_t>(marks++)] = mark;
        if (rise) {
            m_Rises[static_cast<std::size_t>(rises++)] = mark;
        } else {
            m_Falls[static_cast<std::size_t>(falls++)] = mark;
        }
        loud = rise;
    }
    if (marks == 0) {
        value = 0.0;
        return false;
    }
    // Reach of a burst in window steps: a rate of 8000 gives 65 - 8 + 1 = 58.
    const long L =
        static_cast<long>(std::trunc(static_cast<double>(m_SampleRate) * 0.008125 - 8.0)) + 1;
    double mean = 0.0;
    long count = 0;
    bool burst = false;
    for (int e = 0; e < marks; ++e) {
        const std::int32_t m = m_Marks[static_cast<std::size_t>(e)];
        if (m <= 0 || e + 1 >= marks - 1) {
            continue;
        }
        int j = 0;
        // The last mark is left out, so a burst, which needs three followers here, takes at least
        // five marks.
        for (int f = e + 1; f <= marks - 2; ++f) {
            if (m_Marks[static_cast<std::size_t>(f)] >= m + L) {
                break;
            }
            ++j;
        }
        if (j < 3) {
            continue;
        }
        burst = true;
        const long start =
            kWindowStep * static_cast<long>(m_Marks[static_cast<std::size_t>(e + 1)]);
        const long from = std::max(start, 0L);
        const long to = std::min(start + kWindow, n);
        for (long i = from; i < to; ++i) {
            // One running mean covers the stretches of all bursts; samples in overlapping
            // stretches count again.
            ++count;
            mean += (x[i] - mean) / static_cast<double>(count);
        }
    }
    // The mean is signed, so swings around zero cancel. A mean of 99 gives 20, and marks without a
    // burst give 0.
    value = 10.0 * std::log10(std::fabs(mean) + 1.0);
    return burst;
}

void CSUnnaturalSilencesDetector::AggregateChannelZero() {
    TSUnNSilChannel& zero = m_Channels[0];
    double sum = 0.0;
    std::int64_t analyses = 0;
    for (std::size_t c = 1; c < m_Channels.size(); ++c) {
        sum += m_Channels[c].value;
        analyses += m_Channels[c].analyses;
    }
    zero.value = sum / static_cast<double>(m_NChannels);
    zero.analyses = analyses / m_NChannels;
}

bool CSUnnaturalSilencesDetector::IsChannelReady(const TSUnNSilChannel& record,
                                                 int& notReadyCode) const {
    // True from the fourth analysis on, after 20800 + 3 * 5200 = 36400 samples.
    if (record.analyses > kReadyAnalyses) {
        return true;
    }
    notReadyCode = qdetErrTooFewData;
    return false;
}

void CSUnnaturalSilencesDetector::FillResult(const TSUnNSilChannel& record,
                                             TSUnNSilResult& result) const {
    result.value = record.value;
}
