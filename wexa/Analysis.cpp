#include "wexa/Analysis.h"

#include "detectors/QDetLib.h"
#include "libs/sources/common/CSmartSamples.h"
#include "libs/sources/common/Tools/OutputFile.h"
#include "libs/sources/common/speexdsp/resampler.h"
#include "wexa/AnalysisReports.h"
#include "wexa/DetectorList.h"
#include "wexa/IntervalVerdicts.h"
#include "wexa/SettingsTool.h"
#include "wexa/StyledJsonWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

double mIntervalLength = 0.0;
double dPowers[3] = {0.0, 0.0, 0.0};

namespace {

// ---- The poor test, one rule per result type: T is the detector's FrameThresh.

using TPoorRule = bool (*)(const TUDetectorResult& r, double T);

// clang-format off
// Indexed by ESContextsTypes. The tests of SNR and EchoCorr are written as "not at least T",
// so that a NaN field makes the frame poor there and nowhere else.
const TPoorRule dPoorRules[] = {
    [](const TUDetectorResult& r, double T) { return !(r.snr.windowSNR >= T); },           // SNR
    [](const TUDetectorResult& r, double T) {                                               // AmpClipping
        return r.clipping.clipping > T || (T >= 1.0 && r.clipping.clipping >= T);
    },
    [](const TUDetectorResult& r, double T) { return !(r.echoCorr.correlation >= T); },    // EchoCorr
    [](const TUDetectorResult& r, double T) { return r.echoEchoC.negResidualLevel > T; },  // EchoEchoC
    [](const TUDetectorResult& r, double) { return (r.click.click & 1u) != 0; },           // Clicking
    [](const TUDetectorResult& r, double) { return (r.stuck.stuck & 1u) != 0; },           // DeadAir
    [](const TUDetectorResult& r, double) { return (r.vadClipping.clipped & 1u) != 0; },   // VADClipping
    [](const TUDetectorResult& r, double T) { return r.fuzzy.fillRatio > T; },             // Fuzzy
    [](const TUDetectorResult& r, double) { return r.smart.pitchClass == 2; },             // Smart
    [](const TUDetectorResult& r, double T) { return r.echoRec.level > T; },               // EchoRec
    [](const TUDetectorResult& r, double) { return r.dtmf.count >= 1; },                   // DTMF
    [](const TUDetectorResult& r, double T) { return r.frRep.repeats > T; },               // FrRep
    [](const TUDetectorResult& r, double T) { return r.unNSil.value > T; },                // UnNSil
    [](const TUDetectorResult& r, double T) {                                               // EchoMono
        return r.echoMono.level < -0.01 && r.echoMono.level > T;
    },
    [](const TUDetectorResult& r, double) { return (r.spDisp.poor & 1u) != 0; },           // SPDisp
    [](const TUDetectorResult& r, double) { return (r.tempo.alarm & 1u) != 0; },           // Tempo
    [](const TUDetectorResult& r, double) { return r.dtmfG.count >= 1; },                  // DTMF-G
    [](const TUDetectorResult& r, double) { return (r.median.alarm & 1u) != 0; },          // Median
};
// clang-format on
static_assert(std::size(dPoorRules) == kProcessorTypesCount, "one poor rule per processor type");

// Intervals of lengthSeconds in a signal of samples at rate Hz, both in whole milliseconds:
// the index of the last interval.
std::int64_t LastIntervalIndex(double samples, double rate, double lengthSeconds) {
    const auto durationMs = static_cast<std::int64_t>(std::trunc(samples / rate * 1000.0));
    const auto lengthMs = static_cast<std::int64_t>(std::trunc(1000.0 * lengthSeconds));
    return lengthMs > 0 ? durationMs / lengthMs : 0;
}

// What every end of a run that initialised the library leaves behind: no detectors, no
// corrections and the library released, so that nothing outlives the run.
struct TRunCleanup {
    TRunCleanup() = default;
    TRunCleanup(const TRunCleanup&) = delete;
    TRunCleanup& operator=(const TRunCleanup&) = delete;

    ~TRunCleanup() {
        ReleaseProcessors();
        ClearAllCorrections();
        QDET_ReleaseLib();
    }
};

int InputError(const WexaProcessParams& p) {
    std::printf("Cannot open input file '%s'!\n", p.input.c_str());
    return 4;
}

int ReportWriteError(const WexaProcessParams& p) {
    std::printf("Cannot write report file '%s'!\n", p.report.c_str());
    return 4;
}

// True, with the reason on standard error, for a rate the analysis does not convert.
bool BelowRateFloor(int rate) {
    if (rate < 1 || rate >= kMinAnalysisRate) {
        return false;
    }
    std::fprintf(stderr,
                 "wexa: the sampling rate %d Hz is below %d Hz, the lowest one analysed: no "
                 "speech recording has a lower rate, and converting it to 8000 Hz would multiply "
                 "its samples\n",
                 rate, kMinAnalysisRate);
    return true;
}

// The read, or false when an allocation in it fails. The store's reads name their own
// allocation failures; what fails here is the 16-bit view.
template <typename TRead>
bool ReadWithinMemory(TRead read) {
    try {
        return read();
    } catch (const std::bad_alloc&) {
        std::fputs("wexa: the recording does not fit in memory\n", stderr);
        return false;
    }
}

bool ReadRecordingUnguarded(const WexaProcessParams& p, CSmartSamples& store) {
    store.SelectChannel(p.channel);
    if (p.stream != nullptr && BelowRateFloor(p.inputRate)) {
        return false;
    }
    const int code = p.stream != nullptr ? store.ReadRawAudioFromStream(p.stream, p.inputRate, 1, 0)
                                         : store.ReadFromFile(p.input.c_str(), 0);
    if (code != 0) {
        return false;
    }
    // A rate of 0 can be neither resampled nor divided into intervals; above the highest
    // rate the detectors' downsampler cannot follow.
    const int rate = store.GetSampleRate();
    if (BelowRateFloor(rate)) {
        return false;
    }
    return rate >= 1 && rate <= kMaxAnalysisRate && store.GetShortSamples() != nullptr;
}

// Reads the recording into store; false (with the message printed) when it cannot be used.
bool ReadRecording(const WexaProcessParams& p, CSmartSamples& store) {
    return ReadWithinMemory([&] { return ReadRecordingUnguarded(p, store); });
}

}  // namespace

bool ReadWholeRecording(const std::string& path, CSmartSamples& store) {
    return ReadWithinMemory([&] {
        return store.ReadFromFile(path.c_str(), 0) == 0 && store.GetSampleRate() >= 1 &&
               store.GetShortSamples() != nullptr;
    });
}

bool IsPoorFrame(const TSProcessorResult& result, double frameThresh) {
    if (result.type < 0 || static_cast<std::uint32_t>(result.type) >= kProcessorTypesCount) {
        return false;
    }
    return dPoorRules[result.type](result.result, frameThresh);
}

double FramePower(const short* samples, long n) {
    const double silent = static_cast<double>(dCommonSettings.SilThreshold - 1.0f);
    if (samples == nullptr || n < 1) {
        return silent;
    }
    double sum = 0.0;
    for (long i = 0; i < n; ++i) {
        sum += std::abs(static_cast<int>(samples[i]));
    }
    // The mean is the sum times the reciprocal of the count, not the quotient: the two can
    // differ in the last bit, and the silence decision compares the power with a threshold.
    const double mean = (1.0 / static_cast<double>(n)) * sum;
    double spread = 0.0;
    for (long i = 0; i < n; ++i) {
        const double d = (std::abs(static_cast<int>(samples[i])) - mean) / 32768.0;
        spread += d * d;
    }
    if (spread == 0.0) {
        return silent;
    }
    return 10.0 * std::log10(spread / static_cast<double>(n));
}

bool CheckPow(short* samples, long n) {
    dPowers[0] = dPowers[1];
    dPowers[1] = dPowers[2];
    if (samples != nullptr && n >= 1) {
        dPowers[2] = FramePower(samples, n);
    }
    const double threshold = dCommonSettings.SilThreshold;
    if (dCommonSettings.IsOnePointSil) {
        return dPowers[1] < threshold;
    }
    return dPowers[0] < threshold || dPowers[1] < threshold || dPowers[2] < threshold;
}

int ProcessWave(TSContextsListItem* item, short* samples, long n) {
    const std::clock_t before = std::clock();
    QDET_PutSound(item->handle, samples, n);
    const std::clock_t after = std::clock();
    item->cpuSeconds += static_cast<double>(after - before) * 1e-6;
    return 0;
}

void FillReport(TSContextsListItem* item, long interval, bool silence, float /*unused*/) {
    if (interval < 0 || static_cast<std::size_t>(interval) >= item->framesAll.size()) {
        return;
    }
    const auto k = static_cast<std::size_t>(interval);
    const bool countSilence = silence && item->mode != dmVoice;
    const bool countVoice = !silence && item->mode != dmSilence;
    item->framesAll[k] += 1;
    if (countSilence) {
        item->framesSilence[k] += 1;
    }
    if (countVoice) {
        item->framesVoice[k] += 1;
    }
    item->lastResult = QDET_GetResult(item->handle, 0);
    if (item->lastResult.ready == 0) {
        return;
    }
    item->resultsAll[k] += 1;
    if (countSilence) {
        item->resultsSilence[k] += 1;
    }
    if (countVoice) {
        item->resultsVoice[k] += 1;
    }
    if (!IsPoorFrame(item->lastResult, item->FrameThresh)) {
        return;
    }
    item->poorAll[k] += 1;
    if (countSilence) {
        item->poorSilence[k] += 1;
    }
    if (countVoice) {
        item->poorVoice[k] += 1;
    }
}

int ProcessDetector(TSContextsListItem* item, short* samples, long n, long rate) {
    QDET_SetSampleRate(item->handle, rate);
    const long frame = QDET_GetFrameSize(item->handle);
    const std::int64_t last =
        LastIntervalIndex(static_cast<double>(n), static_cast<double>(rate), mIntervalLength);
    const auto entries = static_cast<std::size_t>(last + 1);
    for (std::vector<std::int64_t>* counters :
         {&item->poorAll, &item->poorSilence, &item->poorVoice, &item->framesAll,
          &item->framesSilence, &item->framesVoice, &item->resultsAll, &item->resultsSilence,
          &item->resultsVoice}) {
        counters->assign(entries, 0);
    }
    if (frame < 1 || rate < 1) {
        return 1;  // no frame can be cut: the processor is unusable
    }

    const long first = std::min(frame, n);
    if (first >= 1) {
        dPowers[0] = 0.0;
        dPowers[1] = dPowers[2] = FramePower(samples, first);
    } else {
        dPowers[0] = dPowers[1] = dPowers[2] = 0.0;
    }
    if (n < 1) {
        return 0;
    }
    const double reciprocal = 1.0 / static_cast<double>(rate);
    const auto lengthTenthsMs = static_cast<std::int64_t>(std::trunc(mIntervalLength * 10000.0));
    for (long s = 0; s < n; s += frame) {
        const long length = s + frame <= n ? frame : n - s;
        const double middle = static_cast<double>(s + frame / 2);
        const auto middleTenthsMs =
            static_cast<std::int64_t>(std::trunc(middle * reciprocal * 10000.0));
        std::int64_t k = lengthTenthsMs > 0 ? middleTenthsMs / lengthTenthsMs : 0;
        k = std::min(k, last);

        ProcessWave(item, samples + s, length);

        // The history holds the power of the frame after this one; the last frame has none.
        long nextLength = 0;
        if (length == frame && s + frame < n) {
            nextLength = std::min(frame, n - (s + frame));
        }
        const bool silence = CheckPow(nextLength > 0 ? samples + s + frame : nullptr, nextLength);
        if (silence) {
            item->silenceFrames += 1;
        } else {
            item->voiceFrames += 1;
        }
        item->totalFrames += 1;
        FillReport(item, static_cast<long>(k), silence, 0.0f);
    }
    return 0;
}

int ProcessFile(const WexaProcessParams& p) {
    CSmartSamples store;
    if (!ReadRecording(p, store)) {
        return InputError(p);
    }
    if (p.cutBegin > 0.0f || p.cutEnd > 0.0f) {
        // A refused cut leaves the recording as it was read.
        store.CutSamples(static_cast<long>(std::trunc(1000.0f * p.cutBegin)),
                         static_cast<long>(std::trunc(1000.0f * p.cutEnd)));
    }
    if (p.trim > 0.0f) {
        store.TrimIt(p.trim);
    }
    std::int16_t* view = store.GetShortSamples();

    // The report is checked before any detector runs, in both forms, and reaches its path only
    // once the run has its results: a run that stops early leaves an earlier report as it was.
    // It must not name the recording or the configuration.
    const bool json = p.report.find(".json") != std::string::npos;
    std::vector<TReadFile> read = {{"configuration file", p.config}};
    // Standard input is the file behind descriptor 0 (`< call.raw`), which /dev/stdin names.
    read.push_back(p.stream == nullptr ? TReadFile{"input file", p.input}
                                       : TReadFile{"standard input", "/dev/stdin"});
    tools::COutputFile report;
    if (ReportOverwritesInput(p.report, read) || !report.Open(p.report)) {
        std::printf("Cannot open report file '%s'!\n", p.report.c_str());
        return 4;
    }

    for (TSContextsListItem* item = pContextsList; item != nullptr; item = item->next) {
        if (ApplySettings(item, p.config.c_str()) != 0) {
            std::printf("Detector settings error %s (%i). Check WEXA configuration file.\n",
                        item->name.c_str(), static_cast<int>(GetItemType(item)));
            return 1;
        }
    }
    if (ReadCorrections(p.config.c_str()) != 0) {
        std::puts("Corrections settings error. Check WEXA configuration file.");
        return 1;
    }
    if (ReadSRCorrections(p.config.c_str()) != 0) {
        std::puts("SR Corrections settings error. Check WEXA configuration file.");
        return 1;
    }
    if (ReadScoreMap(p.config.c_str()) != 0) {
        std::puts("Score Map settings error. Check WEXA configuration file.");
        return 1;
    }

    // The stored samples less their last half second: after a plain read, the appended zeros.
    const long rate = store.GetSampleRate();
    const long N = store.GetNSamplesBeforeTail();
    short* signal = view;
    long M = N;
    std::vector<short> resampled;
    if (N > 0 && rate != 8000) {
        speexdsp::resampler resampler;
        resampler.start(1, static_cast<int>(rate), 8000, 0);
        const std::size_t bytes = static_cast<std::size_t>(N) * 2;
        const std::size_t capacity = resampler.get_dest_length(bytes) & ~std::size_t{1};
        try {
            resampled.resize(capacity / 2);
        } catch (const std::bad_alloc&) {
            std::fputs("wexa: the recording converted to 8000 Hz does not fit in memory\n", stderr);
            return InputError(p);
        }
        std::size_t used = 0;
        const std::size_t written =
            capacity > 0 ? resampler.process_buffer(view, bytes, used, resampled.data(), capacity)
                         : 0;
        M = static_cast<long>(written / 2);
        // No sample at 8000 Hz from a recording with samples: nothing could be rated.
        if (M == 0) {
            return InputError(p);
        }
        signal = resampled.data();
    }

    for (TSContextsListItem* item = pContextsList; item != nullptr; item = item->next) {
        if (ProcessDetector(item, signal, M, 8000) != 0) {
            std::printf("Detector settings error %s (%i). Check WEXA configuration file.\n",
                        item->name.c_str(), static_cast<int>(GetItemType(item)));
            return 1;
        }
    }

    std::vector<std::string> names;
    Json::Value rows(Json::arrayValue);
    if (json) {
        names = GetProcessorsList(true, true, p.dedicatedTime);
    } else {
        PrintfProcessorsList(report.Get(), true, true);
    }

    const double L = mIntervalLength;
    const double r = static_cast<double>(rate);
    const std::int64_t K = LastIntervalIndex(static_cast<double>(N), r, L);
    TIntervalTotals totals;
    for (std::int64_t i = 0; i <= K; ++i) {
        double end = static_cast<double>(i + 1) * L;
        bool isLast = false;
        if (r * end > static_cast<double>(N)) {
            end = static_cast<double>(N) / r;
            isLast = true;
        }
        const double start = static_cast<double>(i) * L;
        if (std::fabs(start - end) < 1e-5) {
            break;
        }
        bool poor = false;
        bool uncertain = false;
        double average;
        if (json) {
            std::vector<std::string> cells;
            average = FPrintfInterval(cells, static_cast<long>(i), poor, uncertain);
            rows.append(JsonReportRow(start, end, p.dedicatedTime, cells));
        } else {
            char startText[32];
            char endText[32];
            OutTime(startText, sizeof(startText), start);
            OutTime(endText, sizeof(endText), end);
            std::fprintf(report.Get(), "%s : %s; ", startText, endText);
            average = FPrintfInterval(report.Get(), static_cast<long>(i), poor, uncertain);
        }
        // Every interval but a shorter last one is a whole interval long.
        const double length = isLast ? std::min(1.0, (end - start) / L) : 1.0;
        totals.total += 1;
        totals.sumAverages += average * length;
        totals.lengths += length;
        totals.poor += poor ? 1 : 0;
        totals.uncertain += uncertain ? 1 : 0;
        totals.both += (poor && uncertain) ? 1 : 0;
        if (isLast) {
            break;
        }
    }

    const double mos = CalculateMOS(totals, r);
    const long undef = ReportedUncertain(totals);
    if (json) {
        const std::string text =
            WriteStyledJson(JsonReportDocument(names, rows, mos, totals.poor, undef, totals.total));
        std::fwrite(text.data(), 1, text.size(), report.Get());
    }
    // A report on the console (/dev/stdout) comes after what was printed before it.
    std::fflush(stdout);
    if (!report.Commit()) {
        return ReportWriteError(p);
    }
    if (!json) {
        std::printf("Found %li poor and %li Uncertain intervals. Total %li intervals.\n",
                    totals.poor, undef, totals.total);
        std::printf("MOS = %lf\n", mos);
    }
    // The MOS of a run without a rated interval is no verdict, whatever its value: scripts read
    // the console and the JSON counts as before, and learn it here.
    if (totals.total == 0) {
        std::fputs("Warning: no interval could be rated: the recording has no interval.\n", stderr);
    } else if (totals.uncertain == totals.total) {
        std::fprintf(stderr,
                     "Warning: no interval could be rated: every interval (%li) is Uncertain.\n",
                     totals.total);
    }
    char result[64];
    std::snprintf(result, sizeof(result), "%lf", mos);
    AppendSummaryLog(p.input, result, read);
    return 0;
}

int DoAnalysis(const WexaProcessParams& p) {
    if (!QDET_InitLib()) {
        std::puts("QDET_InitLib failed!");
        return 2;
    }
    const TRunCleanup cleanup;
    if (ReadCommonSettings(p.config.c_str()) != 0) {
        std::puts("Settings file loading failed!");
        return 2;
    }
    float L = 0.799f;
    if (p.interval != 0.0f) {
        L = p.interval;
    } else if (dCommonSettings.IntervalLength > 0.0f) {
        L = dCommonSettings.IntervalLength;
    }
    mIntervalLength = L;
    // Written so that a length that is not a number is refused too.
    if (!(mIntervalLength >= 0.001 && mIntervalLength <= 16.0)) {
        std::puts("Poor Interval Length!");
        return 3;
    }
    const int code = CreateProcessors(p.config.c_str());
    if (code != 0) {
        std::puts("Cannot create processors!");
        return code;
    }
    if (pContextsList == nullptr) {
        std::puts("Could not create detectors. Check WEXA configuration file.");
        return 1;
    }
    return ProcessFile(p);
}
