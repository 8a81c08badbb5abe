// Find mode and the alternative passes of the engine: the search for a short test recording
// inside a longer source, the in-memory comparison of the codec path, a pass that gathers the
// band scores into running statistics, the spectral correlation pass, and a pitch-range
// spectral measure. No command line of fenq reaches them (only the find handler of the
// application, which nothing selects, and the codec path); they complete the engine's interface.

#include "fenq/engine/CFaultsAnalyzer.h"
#include "fenq/engine/CMainVQProcessor.h"
#include "fenq/engine/CMainVQProcessor_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// In speech mode the kind loops run over tables 0 to 4 and average them. In music mode they run
// over table 5 alone, so the two modes never share a kind.
constexpr int kSpeechKinds = 5;
constexpr int kMusicKind = 5;
// Find mode: the test recording must last this long (s); at most this many offsets give no
// mean score; the level ratios outside this range are not applied.
constexpr double kFindMinSeconds = 2.0;
constexpr int kFindFewOffsets = 5;
constexpr double kFindRatioLow = 0.01;
constexpr double kFindRatioHigh = 100.0;

// The hop of find mode in samples: f x max(2, (n / f) / 3), f = rate / 100.
std::int64_t FindHop(int n, int rate) {
    // f is the number of samples in 10 ms and n / f the whole 10 ms steps in one FFT frame. For n
    // = 4096 at 16000 Hz, f = 160, n / f = 25 and 25 / 3 = 8, so the hop is 1280 samples. A rate
    // below 100 gives 0, and since the caller divides by the hop, it must reject such rates first.
    const int f = rate / 100;
    return f > 0 ? static_cast<std::int64_t>(f) * std::max(2, (n / f) / 3) : 0;
}

}  // namespace

double CMainVQProcessor::AllMainsInFilesFind(double& score) {
    return main_FileFind(score);
}

// The result is a position in seconds when it is not negative. A failed size check and a search
// without a match both give -1.0; the codes -2.0 to -4.0 come from the search's own preconditions.
double CMainVQProcessor::main_FileFind(double& score) {
    m_ErrorCode = VQE_NONE;
    score = 0.0;
    if (!CheckStoreSizes(VQE_SRC_FIND_SHORT, VQE_TST_FIND_SHORT)) {
        return -1.0;
    }
    FLInit(true);
    return FLFileFind(score);
}

// Slides a window as long as the test over the source and scores each offset against test spectra
// that are measured only once. Returns the best offset in seconds, or -2 for a rate under 100 or a
// test under two seconds, -3 for a test longer than the source, -4 for a test shorter than one FFT
// frame, and -1 when no offset passes the thresholds. The score stays 0 in all the negative cases.
double CMainVQProcessor::FLFileFind(double& score) {
    score = 0.0;
    const std::int64_t ns = m_Src.GetNSamples();
    const std::int64_t nt = m_Tst.GetNSamples();
    const int rs = m_Src.GetSampleRate();
    const int rt = m_Tst.GetSampleRate();
    const int n = m_FFT[1].GetSize();
    if (rs < 100 || rt < 100 || static_cast<double>(nt) < kFindMinSeconds * rt) {
        return -2.0;
    }
    // nt / rt > ns / rs, without rounding.
    if (nt * rs > ns * rt) {
        return -3.0;
    }
    if (nt < n) {
        return -4.0;
    }
    // The marks have to exist before the first ProcessData call, which uses them to sort frames
    // into speech and pause.
    FillVAD(&m_Src, m_Marks[0]);
    FillVAD(&m_Tst, m_Marks[1]);

    // The lower bound keeps the division by parts valid, and the upper one keeps p inside the
    // arrays of kVQMaxParts elements.
    const int parts = std::clamp(vq_internal::PartsByLength(m_Tst), 1, kVQMaxParts);
    const std::int64_t hop = FindHop(n, rt);
    // A part is a whole number of hops, rounded up past the quotient. With nt = 48000, n = 4096,
    // hop = 1280 and two parts, 43904 / 2 / 1280 = 17, plus 1 gives 18 hops or 23040 samples.
    const std::int64_t partLength = ((nt - n) / parts / hop + 1) * hop;
    // The same duration counted at the source's rate: 23040 samples at 16000 Hz become 11520 at
    // 8000 Hz.
    const std::int64_t srcPartLength = partLength * rs / rt;
    const bool levels = m_Options.isENormalisation;
    const int first = m_Options.isMusicMode ? kMusicKind : 0;
    const int last = m_Options.isMusicMode ? kMusicKind + 1 : kSpeechKinds;

    // The test parts, once.
    std::array<float, kVQMaxParts> speechMean{};
    std::array<float, kVQMaxParts> pauseMean{};
    for (int p = 0; p < parts; ++p) {
        const std::size_t i = Index(p);
        const std::int64_t start = p * partLength;
        // ProcessData takes the end before the start. The null arguments switch off the SNR tables
        // and the mark counts.
        ProcessData(&m_Tst, static_cast<int>(start + partLength), static_cast<int>(start),
                    &m_FFT[1], &m_Speech[1][i], &m_Pause[1][i], nullptr, nullptr, m_Marks[1],
                    m_PsyFilters[1].get(), nullptr);
        m_Speech[1][i].CutFluids();
        m_Pause[1][i].CutFluids();
        if (levels) {
            speechMean[i] = m_Speech[1][i].Integrate();
            pauseMean[i] = m_Pause[1][i].Integrate();
        }
        FillTables(&m_Speech[1][i], m_SpeechBands[1][i].data(), kVQBandKinds);
    }

    // The search step: the next multiple of the source hop above max(4, rate x step).
    const std::int64_t srcHop = FindHop(m_FFT[0].GetSize(), rs);
    // With rs = 16000, a shift of 0.5 s and a source hop of 1280, 8000 / 1280 = 6, so the step
    // becomes 7 hops or 8960 samples. An exact multiple also moves up by one hop, and the step can
    // never be 0, which the offset loop relies on to end.
    std::int64_t step = std::max<std::int64_t>(
        4, static_cast<std::int64_t>(std::trunc(rs * m_Options.findingTShift)));
    step = srcHop * (step / srcHop + 1);
    // The last offset at which the whole test still fits, in source samples. A 10 s source and a 3
    // s test at 16000 Hz give 112000. The length check above keeps it from being negative, so
    // offset 0 is always tried.
    const double lastOffset =
        (static_cast<double>(ns) / rs - static_cast<double>(nt) / rt) * static_cast<double>(rs);

    // Multiplies by a level ratio only within 0.01 .. 100.
    auto scale = [](CIntegrator& accumulator, float ratio) {
        // A ratio that is not a number fails both comparisons and becomes 1, so a division of zero
        // by zero leaves the spectrum unchanged.
        accumulator.Multiply(ratio >= kFindRatioLow && ratio <= kFindRatioHigh ? ratio : 1.0f);
    };
    double best = -1.0;
    std::int64_t bestOffset = 0;
    double sumAboveOne = 0.0;
    std::int64_t offsets = 0;
    for (std::int64_t o = 0; static_cast<double>(o) <= lastOffset; o += step) {
        double sum = 0.0;
        for (int p = 0; p < parts; ++p) {
            const std::size_t i = Index(p);
            CIntegrator& speech = m_Speech[0][i];
            CIntegrator& pause = m_Pause[0][i];
            // The same accumulators serve every offset; without the reset, frames of earlier
            // windows would leak into this one.
            speech.Reset();
            pause.Reset();
            const std::int64_t start = o + p * srcPartLength;
            ProcessData(&m_Src, static_cast<int>(start + srcPartLength), static_cast<int>(start),
                        &m_FFT[0], &speech, &pause, nullptr, nullptr, m_Marks[0],
                        m_PsyFilters[0].get(), nullptr);
            for (CIntegrator* accumulator : {&speech, &pause}) {
                const CIntegrator& test = accumulator == &speech ? m_Speech[1][i] : m_Pause[1][i];
                // Guards the division below; with an empty test accumulator the source one keeps
                // its scale.
                if (test.bins > 0) {
                    accumulator->Multiply(static_cast<float>(accumulator->bins) /
                                          static_cast<float>(test.bins));
                }
            }
            if (levels) {
                scale(speech, speechMean[i] / speech.Integrate());
                scale(pause, pauseMean[i] / pause.Integrate());
            }
            speech.CutFluids();
            pause.CutFluids();
            if (m_Options.isSmartNorm) {
                // Matches the source to the test over the 500 to 1500 range only, after the
                // overall levelling. Here just a non-finite gain is refused; the 0.01 to 100
                // limits do not apply.
                const float g = m_Speech[1][i].Integrate(500, 1500) / speech.Integrate(500, 1500);
                if (std::isfinite(g)) {
                    speech.Multiply(g);
                }
            }
            FillTables(&speech, m_SpeechBands[0][i].data(), kVQBandKinds);
            for (int kind = first; kind < last; ++kind) {
                const CTVBandsTable* test = &m_SpeechBands[1][i][Index(kind)];
                const CTVBandsTable* source = &m_SpeechBands[0][i][Index(kind)];
                sum += m_Options.isDiapasoneSet
                           ? GetQualityDiapason(test, source, m_Options.diapasoneLow,
                                                m_Options.diapasoneHigh)
                           : GetQuality(test, source, true);
            }
        }
        // Mean over parts and kinds: two parts in speech mode divide by 10, in music mode by 2.
        const double offsetScore = sum / (parts * (last - first));
        // The strict comparison keeps the earliest of several equally good offsets.
        if (offsetScore > best) {
            best = offsetScore;
            bestOffset = o;
        }
        if (offsetScore > 1.0) {
            sumAboveOne += offsetScore;
        }
        ++offsets;
    }
    // Offsets scoring 1 or less add nothing to the sum but still count in the divisor. Scores 40,
    // 1, 0.5, 0, 60 and 20 give 120 / 6 = 20.
    const double mean = offsets > kFindFewOffsets ? sumAboveOne / offsets : 0.0;
    // The best offset must stand out from the mean and also pass an absolute threshold. With a
    // mean of 20 and a factor of 2, a best of 60 passes and 40 does not. With five offsets or
    // fewer the mean is 0, so the first test only asks for a positive score.
    if (offsets > 0 && best > mean * m_Options.findingAvgThresh && best > m_Options.findingThresh) {
        score = best;
        return static_cast<double>(bestOffset) / rs;
    }
    return -1.0;
}

double CMainVQProcessor::AllMains(const float* source, int sourceCount, int sourceRate,
                                  const float* test, int testCount, int testRate,
                                  int correlationOnly, CFaultsAnalyzer* collector) {
    // The correlation branch cannot fail; a code left by an earlier run must not stand for it.
    m_ErrorCode = VQE_NONE;
    // The collector is borrowed for this call only; the pointer is cleared before returning so
    // that no later pass writes to it.
    m_Collector = collector;
    double result = 0.0;
    if (correlationOnly == 0) {
        result = main_VSignal(source, sourceCount, sourceRate, test, testCount, testRate, 0);
    } else {
        LOpenMemFiles(source, sourceCount, sourceRate, test, testCount, testRate);
        result = static_cast<double>(GetACorr(&m_Src, &m_Tst));
    }
    m_Collector = nullptr;
    return result;
}

// Scores two in-memory recordings: -1.0 when the size check fails, -2.0 when the pass fails,
// otherwise the weighted band score lowered by the pitch and SNR differences.
double CMainVQProcessor::main_VSignal(const float* source, int sourceCount, int sourceRate,
                                      const float* test, int testCount, int testRate,
                                      int correlationOnly) {
    m_ErrorCode = VQE_NONE;
    LOpenMemFiles(source, sourceCount, sourceRate, test, testCount, testRate);
    if (!CheckStoreSizes(VQE_SRC_FIND_SHORT, VQE_TST_FIND_SHORT)) {
        return -1.0;
    }
    FLInit(false);
    double score = 0.0;
    if (correlationOnly == 0) {
        if (FLPass() != VQE_NONE) {
            return -2.0;
        }
        const int first = m_Options.isMusicMode ? kMusicKind : 0;
        const int last = m_Options.isMusicMode ? kMusicKind + 1 : kSpeechKinds;
        // A pair counts when both of its accumulators took at least one frame.
        auto valid = [](const CIntegrator& a, const CIntegrator& b) {
            return a.frames > 0 && b.frames > 0;
        };
        double sum = 0.0;
        double weights = 0.0;
        for (int p = 0; p < m_Parts; ++p) {
            const std::size_t i = Index(p);
            for (int kind = first; kind < last; ++kind) {
                const std::size_t k = Index(kind);
                if (valid(m_Speech[0][i], m_Speech[1][i])) {
                    sum += kSpeechWeight *
                           GetQuality(&m_SpeechBands[0][i][k], &m_SpeechBands[1][i][k], true);
                    weights += kSpeechWeight;
                }
                // Short recordings are judged on speech alone.
                if (!m_IsShort && valid(m_Pause[0][i], m_Pause[1][i])) {
                    sum += kPauseWeight *
                           GetQuality(&m_PauseBands[0][i][k], &m_PauseBands[1][i][k], false);
                    weights += kPauseWeight;
                }
            }
        }
        // The sum is divided by the weights actually collected, so a skipped pair does not lower
        // the score. With no valid pair the divisor is 1 and the score 0.
        score = sum / (weights < 0.001 ? 1.0 : weights);
    } else {
        score = static_cast<double>(GetACorr(&m_Src, &m_Tst));
    }
    // The SNR factor is 1 for equal values and shrinks as they part: 9 and 19 give 10 / 20 = 0.5.
    // With a pitch disturbance of 20, a score of 90 and a factor of 1, the result is 80 x 0.5 x 90
    // / 100 = 36.
    const double lower = std::min(m_Facts[0].snr, m_Facts[1].snr);
    const double higher = std::max(m_Facts[0].snr, m_Facts[1].snr);
    return (100.0 - m_PitchDisturbance) * ((lower + 1.0) / (higher + 1.0)) * score * m_Factor /
           100.0;
}

// Scores each part and feeds the results to running statistics instead of one total. It stops at
// the first error code, and the parts already added then stay in the statistics.
int CMainVQProcessor::FLPassSignal() {
    m_ErrorCode = VQE_NONE;
    for (CNeutralizer& statistic : m_Spare) {
        statistic.Reset();
    }
    m_IsShort = IsShortFiles();
    if (const int code = MarkActivity(false); code != VQE_NONE) {
        return code;
    }
    Disturbances();
    std::int64_t ps = 0;
    std::int64_t pt = 0;
    SplitIntoParts(ps, pt);
    std::int64_t srcPos = m_Facts[0].start;
    std::int64_t tstPos = m_Facts[1].start;
    for (int p = 0; p < m_Parts; ++p) {
        const std::size_t i = Index(p);
        if (const int code = AccumulatePart(p, srcPos, ps, tstPos, pt); code != VQE_NONE) {
            return code;
        }
        FillTables(&m_Speech[0][i], m_SpeechBands[0][i].data(), kVQBandKinds);
        FillTables(&m_Pause[0][i], m_PauseBands[0][i].data(), kVQBandKinds);
        FillTables(&m_Speech[1][i], m_SpeechBands[1][i].data(), kVQBandKinds);
        FillTables(&m_Pause[1][i], m_PauseBands[1][i].data(), kVQBandKinds);
        for (int kind = 0; kind < kVQBandKinds; ++kind) {
            const std::size_t k = Index(kind);
            // Speech scores fill the first kVQBandKinds slots and pause scores the next ones, so
            // kind 2 goes to slots 2 and kVQBandKinds + 2.
            m_Spare[k].AddData(static_cast<float>(
                GetQuality(&m_SpeechBands[0][i][k], &m_SpeechBands[1][i][k], true)));
            m_Spare[kVQBandKinds + k].AddData(static_cast<float>(
                GetQuality(&m_PauseBands[0][i][k], &m_PauseBands[1][i][k], false)));
        }
        srcPos += ps;
        tstPos += pt;
    }
    return VQE_NONE;
}

void CMainVQProcessor::CrPass() {
    // The size must equal half the FFT size, because ProcessCrData returns without adding anything
    // when they differ.
    m_Correlator2D.Create(m_FFT[0].GetHalfSize());
    m_Correlator2D.Reset();
    m_Correlator.Reset();
    TVSignalFacts& fs = m_Facts[0];
    TVSignalFacts& ft = m_Facts[1];
    fs.start = ProcessVAD(&m_Src, m_Marks[0], fs.end);
    ft.start = ProcessVAD(&m_Tst, m_Marks[1], ft.end);
    // A frame counts where both recordings are active at the same 10 ms step.
    const std::size_t n = std::min(m_Marks[0].size(), m_Marks[1].size());
    TVMarks both(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        both[k] = (m_Marks[0][k] > 0 && m_Marks[1][k] > 0) ? 1 : 0;
    }
    ProcessCrData(&m_Src, &m_Tst, &m_FFT[0], &m_FFT[1], &m_Correlator, &m_Correlator2D, both);
}

// Mean value of the spectrum's extremums strictly between 60 and 600 Hz, or 0 when there are none.
// Values 9 at 50 Hz, 4 at 120 Hz, 2 at 240 Hz and 8 at 700 Hz give (4 + 2) / 2 = 3.
double CMainVQProcessor::GetAvg(const CIntegrator& accumulator, const CFFT& fft) {
    std::unique_ptr<TExtremum[]> maxima;
    const int count = accumulator.GetExtremums(maxima, true);
    double sum = 0.0;
    int used = 0;
    for (int k = 0; k < count; ++k) {
        const float hz = fft.GetFreq(maxima[static_cast<std::size_t>(k)].index);
        if (hz > 60.0f && hz < 600.0f) {
            sum += maxima[static_cast<std::size_t>(k)].value;
            ++used;
        }
    }
    return used > 0 ? sum / used : 0.0;
}
