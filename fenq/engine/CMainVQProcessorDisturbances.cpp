// Whole-file disturbances of the comparison pass: how far the distributions of the two
// recordings' sample steps, sample values and pitches lie apart, each in percent (0 identical,
// 100 never overlapping). They work on the 16-bit views of the stores as the pass left them
// (level matched and trimmed).

#include "fenq/engine/CFaultsAnalyzer.h"
#include "fenq/engine/CMainVQProcessor.h"
#include "libs/sources/common/CPitchProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t kLevelBins = 32768;
constexpr int kStepWidth = 32;     // 16-bit units per step bin
constexpr int kValueWidth = 1000;  // 16-bit units per value bin
constexpr std::size_t kPitchBins = 150;
constexpr double kPitchBinHz = 10.0;
constexpr std::size_t kFirstPitchBin = 7;   // 70 Hz
constexpr std::size_t kLastPitchBin = 119;  // up to 1199 Hz

using THistogram = std::vector<double>;

// The step and value histograms of one store, each divided by its sample count.
void LevelHistograms(CSmartSamples& store, THistogram& steps, THistogram& values) {
    steps.assign(kLevelBins, 0.0);
    values.assign(kLevelBins, 0.0);
    const int n = store.GetNSamples();
    const std::int16_t* x = store.GetShortSamples();
    if (x == nullptr || n < 1) {
        return;
    }
    for (int i = 1; i < n; ++i) {
        // C++ division truncates toward zero, as the bins need.
        const int step = (static_cast<int>(x[i]) - static_cast<int>(x[i - 1])) / kStepWidth;
        steps[static_cast<std::size_t>(std::abs(step))] += 1.0;
        values[static_cast<std::size_t>(std::abs(static_cast<int>(x[i]) / kValueWidth))] += 1.0;
    }
    for (std::size_t b = 0; b < kLevelBins; ++b) {
        steps[b] /= n;
        values[b] /= n;
    }
}

// The pitch histogram of one store (10 Hz bins, divided by the frame count) and its
// classification.
void PitchHistogram(CSmartSamples& store, THistogram& histogram, TPitchClass& voice) {
    histogram.assign(kPitchBins, 0.0);
    CPitchProcessor tracker;
    tracker.SetSampleRate(store.GetSampleRate());
    const std::int16_t* x = store.GetShortSamples();
    tracker.LoadData(x, x != nullptr ? store.GetNSamples() : 0);
    tracker.GetWaveAbsMax();
    tracker.PrepareToMainLoop();
    tracker.MainFramesLoop();
    tracker.FindTheBestPath();
    voice = tracker.Classify();
    const std::int64_t frames = tracker.GetNFrames();
    for (std::int64_t f = 0; f < frames; ++f) {
        // At some rates the shortest lag gives pitches of 1500 Hz and more: such a frame has
        // no bin (it still counts in the frame total); a non-finite pitch has none either.
        const double bin = std::trunc(tracker.GetSPitch(static_cast<long>(f)) / kPitchBinHz);
        if (bin >= 0.0 && bin < static_cast<double>(kPitchBins)) {
            histogram[static_cast<std::size_t>(bin)] += 1.0;
        }
    }
    if (frames > 0) {
        for (double& v : histogram) {
            v /= static_cast<double>(frames);
        }
    }
}

}  // namespace

double CMainVQProcessor::HistogramsDistance(const double* source, const double* test,
                                            std::size_t first, std::size_t last) {
    double sum = 0.0;
    int counted = 0;
    for (std::size_t b = first; b <= last; ++b) {
        const double total = source[b] + test[b];
        if (total != 0.0) {
            sum += std::fabs(source[b] - test[b]) / total;
            ++counted;
        }
    }
    return counted > 0 ? 100.0 * sum / counted : 0.0;
}

double CMainVQProcessor::QuantizationDisturbance(CSmartSamples* source, CSmartSamples* test) {
    THistogram sourceSteps;
    THistogram sourceValues;
    THistogram testSteps;
    THistogram testValues;
    LevelHistograms(*source, sourceSteps, sourceValues);
    LevelHistograms(*test, testSteps, testValues);
    const double steps =
        HistogramsDistance(sourceSteps.data(), testSteps.data(), 0, kLevelBins - 1);
    m_ValueDisturbance =
        HistogramsDistance(sourceValues.data(), testValues.data(), 0, kLevelBins - 1);
    if (m_Collector != nullptr) {
        m_Collector->SetLevelsDisturbance(m_ValueDisturbance, steps);
    }
    return steps;
}

double CMainVQProcessor::FramesDisturbance(CSmartSamples* source, CSmartSamples* test) {
    THistogram sourcePitches;
    THistogram testPitches;
    TPitchClass sourceVoice;
    TPitchClass testVoice;
    PitchHistogram(*source, sourcePitches, sourceVoice);
    PitchHistogram(*test, testPitches, testVoice);
    const double disturbance =
        HistogramsDistance(sourcePitches.data(), testPitches.data(), kFirstPitchBin, kLastPitchBin);
    if (m_Collector != nullptr) {
        m_Collector->SetPitchDisturbance(disturbance);
        m_Collector->SetSrcPitchType(sourceVoice.pitchClass == 0, sourceVoice.confidence,
                                     sourceVoice.meanPitch, sourceVoice.meanPitchChange,
                                     sourceVoice.pitchEnergy, sourceVoice.changeEnergy);
        m_Collector->SetCodPitchType(testVoice.pitchClass == 0, testVoice.confidence,
                                     testVoice.meanPitch, testVoice.meanPitchChange,
                                     testVoice.pitchEnergy, testVoice.changeEnergy);
    }
    return disturbance;
}

double CMainVQProcessor::CalcCorrelation(const double* a, const double* b, int n) {
    double sa = 0.0;
    double sb = 0.0;
    int counted = 0;
    for (int i = 0; i < n; ++i) {
        if (a[i] > 0 || b[i] > 0) {
            sa += a[i];
            sb += b[i];
            ++counted;
        }
    }
    if (counted == 0) {
        return 0.5;  // nothing to correlate: halfway, as r = 0
    }
    const double ma = sa / counted;
    const double mb = sb / counted;
    double ab = 0.0;
    double aa = 0.0;
    double bb = 0.0;
    for (int i = 0; i < n; ++i) {
        if (a[i] > 0 || b[i] > 0) {
            const double da = a[i] - ma;
            const double db = b[i] - mb;
            ab += da * db;
            aa += da * da;
            bb += db * db;
        }
    }
    const double d = std::sqrt(aa) * std::sqrt(bb);
    const double r = d > 0.0 ? ab / d : 0.0;
    return (r + 1.0) / 2.0;
}
