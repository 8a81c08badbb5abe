/*
 * Judges one recording by two measures: the share of its blocks found active and the variation of
 * its spectrum over time. DoCheckSil loads the samples, creates the detectors and hands them the
 * sound through FeedBlock, then ReadSigns turns their results into three signs that are counted as
 * votes. The detector list and the signs are shared by the whole process, so two runs must not
 * overlap.
 */
#include "wexa/SignalMode.h"

#include "detectors/QDetLib.h"
#include "libs/sources/common/CFFT.h"
#include "libs/sources/common/CSmartSamples.h"
#include "wexa/Analysis.h"
#include "wexa/AnalysisReports.h"
#include "wexa/DetectorList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSpectrumPower = 11;  // 2048 points
constexpr long kSpectrumSize = 1L << kSpectrumPower;
constexpr long kSpectrumHop = kSpectrumSize / 2;
constexpr int kHammingWindow = 2;
constexpr double kSpectrumScale = 30000.0;
constexpr double kLeastVariation = 60.0;
constexpr float kLoudLevel = 60.0f;  // dB, the SNR detector's smoothed level

// The signs of the block being judged.
bool isActiveFrame = false;
float dCurFramePower = 0.0f;
bool isSpeechFrame = false;

// Every end of a run that initialised the library leaves no detectors and no library behind.
struct TSignalCleanup {
    TSignalCleanup() = default;
    TSignalCleanup(const TSignalCleanup&) = delete;
    TSignalCleanup& operator=(const TSignalCleanup&) = delete;

    // The detectors are released first, while the library is still initialised.
    ~TSignalCleanup() {
        ReleaseProcessors();
        QDET_ReleaseLib();
    }
};

void FeedBlock(const short* block, long count) {
    for (TSContextsListItem* p = pContextsList; p != nullptr; p = p->next) {
        QDET_PutSound(p->handle, block, count);
    }
}

// Reads every detector's channel 0 into the signs; false when a result is not ready.
bool ReadSigns() {
    // Cleared for each block, so a sign that no detector supplies counts as absent. After a false
    // return the signs may be half filled and must not be used.
    isActiveFrame = false;
    dCurFramePower = 0.0f;
    isSpeechFrame = false;
    for (TSContextsListItem* p = pContextsList; p != nullptr; p = p->next) {
        p->lastResult = QDET_GetResult(p->handle, 0);
        if (p->lastResult.ready == 0) {
            return false;
        }
        if (p->lastResult.type == ctVADClipping) {
            isActiveFrame = p->lastResult.result.vadClipping.decision != 0;
        } else if (p->lastResult.type == ctSNR) {
            const TSSNRResult& snr = p->lastResult.result.snr;
            dCurFramePower = static_cast<float>(snr.smoothedLevel);
            // Only bit 0 of the mask decides; the other bits are ignored.
            isSpeechFrame = (snr.windowStatPassed & 1u) != 0;
        }
    }
    return true;
}

}  // namespace

double ProcessISpectDiff(const short* samples, long n) {
    // Longer input gives at least one frame, which keeps both divisions by the frame count below
    // valid.
    if (samples == nullptr || n <= kSpectrumSize) {
        return 0.0;
    }
    CFFT fft;
    fft.Init(kSpectrumPower);
    fft.MakeWindow(kHammingWindow);
    const long half = kSpectrumSize / 2;
    std::vector<float> frame(static_cast<std::size_t>(kSpectrumSize));
    std::vector<float> power(static_cast<std::size_t>(half) + 1);
    // Refills the one frame buffer from the samples on every call, so both passes can compute a
    // spectrum again instead of storing them all.
    const auto spectrumAt = [&](long start) {
        for (long i = 0; i < kSpectrumSize; ++i) {
            frame[static_cast<std::size_t>(i)] = static_cast<float>(samples[start + i]) / 32768.0f;
        }
        fft.ImposeWindow(frame.data());
        fft.Direct(frame.data());
        fft.Spectrum(frame.data(), power.data());
    };

    std::vector<double> mean(static_cast<std::size_t>(half), 0.0);
    long frames = 0;
    // The bound is strict: n = 4096 gives frames at 0 and 1024, but none at 2048.
    for (long start = 0; start < n - kSpectrumSize; start += kSpectrumHop) {
        spectrumAt(start);
        for (long k = 0; k < half; ++k) {
            mean[static_cast<std::size_t>(k)] += power[static_cast<std::size_t>(k)];
        }
        ++frames;
    }
    for (double& m : mean) {
        m /= static_cast<double>(frames);
    }
    double total = 0.0;
    // Needs the finished mean, hence a second pass. If one bin holds 1 and 3 in two frames, its
    // mean is 2 and it adds (1 + 1) / 2 * 30000 = 30000.
    for (long start = 0; start < n - kSpectrumSize; start += kSpectrumHop) {
        spectrumAt(start);
        for (long k = 0; k < half; ++k) {
            total += std::fabs(mean[static_cast<std::size_t>(k)] -
                               static_cast<double>(power[static_cast<std::size_t>(k)]));
        }
    }
    return total / static_cast<double>(frames) * kSpectrumScale;
}

int DoCheckSil(const std::string& wave, float threshold) {
    if (!QDET_InitLib()) {
        std::puts("QDET_InitLib failed!");
        return 2;
    }
    // Declared only after the library has started, so each later return cleans up.
    const TSignalCleanup cleanup;
    CSmartSamples store;
    if (!ReadWholeRecording(wave, store)) {
        std::printf("Cannot open input file '%s'!\n", wave.c_str());
        return 3;
    }
    if (CreateProcessors() != 0) {
        std::puts("Cannot create processors!");
        return 4;
    }

    // The block passes take all of the store, its appended half second of zeros too. The
    // spectral measure leaves those zeros out: they alone vary the spectrum enough to pass a
    // steady tone for a voice.
    const long n = store.GetNSamples();
    const short* view = store.GetShortSamples();
    const double spect = ProcessISpectDiff(view, store.GetNSamplesBeforeTail());
    const long step = CalculateMinStep(store.GetSampleRate());

    long counted = 0;
    long active = 0;
    // A step of 0 would never advance the loops; without blocks the share stays 0.
    if (step > 0) {
        // No result is read in this pass, and the detectors are not recreated before the next one.
        for (long pos = 0; pos < n; pos += step) {
            FeedBlock(view + pos, std::min(step, n - pos));
        }
        for (long pos = 0; pos < n; pos += step) {
            FeedBlock(view + pos, std::min(step, n - pos));
            // A block without ready results leaves the denominator too: 40 active of 80 counted
            // blocks give 0.5, however many were skipped.
            if (!ReadSigns()) {
                continue;
            }
            ++counted;
            const int signs = (isSpeechFrame ? 1 : 0) + (isActiveFrame ? 1 : 0) +
                              (dCurFramePower > kLoudLevel ? 1 : 0);
            active += signs >= 2 ? 1 : 0;
        }
    }

    const float share =
        counted > 0 ? static_cast<float>(active) / static_cast<float>(counted) : 0.0f;
    const char* verdict =
        (share >= threshold && spect >= kLeastVariation) ? "Positive." : "Negative.";
    std::puts(verdict);
    AppendSummaryLog(wave, verdict, {{"input file", wave}});
    // The fraction is cut off: 2 active of 3 blocks return 66. The spectral measure affects the
    // verdict only, not this number.
    return static_cast<int>(share * 100.0f);
}
