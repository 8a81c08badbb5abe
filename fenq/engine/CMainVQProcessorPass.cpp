// The comparison pass of the engine (modes 0, 2 and 3): levels, optional level matching and
// trimming, voice activity, background, parts and their band tables, the duration and activity
// factor, and the facts handed to the reasons collector. The order of the steps matters: level
// matching changes what the later measurements see, trimming changes the stores.

#include "fenq/engine/CFaultsAnalyzer.h"
#include "fenq/engine/CMainVQProcessor.h"
#include "fenq/psycho/CAmplitudeJND.h"
#include "libs/sources/common/CSEchoBaseProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Below this noise floor (dB) a file's pauses are too quiet to estimate a background from.
constexpr double kQuietFloor = 20.0;
constexpr int kSpeechKinds = 5;  // the background tables of the music kind are not filled

// Multiplies the signal and leaves the float view current, so that the next request for the
// 16-bit view rebuilds it from the changed samples.
void ApplyGain(CSmartSamples& store, double gain) {
    // A silent file gives 0 / 0 or x / 0: such a gain would turn the signal into NaN or
    // infinity, so the level is then left as it is.
    if (!std::isfinite(gain) || gain <= 0.0) {
        return;
    }
    store.ApplyCoefficient(static_cast<float>(gain));
    store.GetFloatSamples();
}

// The smart level match of two accumulators on the 500-1500 Hz band.
void MatchLevels(CIntegrator& source, CIntegrator& test) {
    // The quotient of the two single-precision band means is itself single precision: a gain
    // beyond the float range comes out infinite and is skipped like 0 / 0.
    const float g = source.Integrate(500, 1500) / test.Integrate(500, 1500);
    if (std::isfinite(g)) {
        test.Multiply(g);
    }
}

// The half-JND level gradations of a source and test pair of mean spectra, on the scale of the
// frame spectra (power relative to the frame amplitude). Spectra that cannot be graded (a
// base level below 0 or above 140 dB) stay as they are.
void Gradations(CIntegrator& source, CIntegrator& test) {
    TranslateTwoSpectrumsToLevels(source.means.data(), static_cast<int>(source.means.size()),
                                  source.sampleRate, test.means.data(),
                                  static_cast<int>(test.means.size()), test.sampleRate,
                                  ISF_POWER_AMP, kVQSpectrumAmplitude);
}

void TelephoneBand(CIntegrator& accumulator) {
    accumulator.ClearArea(0.0f, 300.0f);
    accumulator.ClearArea(3400.0f, static_cast<float>(accumulator.sampleRate / 2));
}

}  // namespace

int CMainVQProcessor::Fail(int code) {
    m_ErrorCode = code;
    return code;
}

void CMainVQProcessor::Trim(int signal) {
    const bool source = signal == 0;
    const bool on = source ? m_Options.isSrcTrim : m_Options.isTstTrim;
    if (!on || m_IsShort) {
        return;
    }
    const bool absolute = source ? m_Options.isAbsoluteSrcTrim : m_Options.isAbsoluteTstTrim;
    const double level = source ? m_Options.srcTrimLevel : m_Options.tstTrimLevel;
    const double floor = m_Facts[Index(signal)].floor;
    double at = 0.0;
    if (absolute) {
        at = level;
    } else if (level != 0.0) {
        at = floor + level;
    } else if (floor < kQuietFloor) {
        at = floor;
    } else {
        return;
    }
    CSmartSamples& store = *GetStore(signal);
    store.GetShortSamples();  // the trim works on the 16-bit view
    double head = 0.0;
    double tail = 0.0;
    store.TrimIt(at, head, tail);
    if (m_Collector != nullptr) {
        if (source) {
            m_Collector->SetSrcTrim(at, head, tail);
        } else {
            m_Collector->SetCodTrim(at, head, tail);
        }
    }
}

int CMainVQProcessor::MarkActivity(bool checkHalves) {
    TVSignalFacts& fs = m_Facts[0];
    TVSignalFacts& ft = m_Facts[1];
    fs.start = ProcessVAD(&m_Src, m_Marks[0], fs.end);
    ft.start = ProcessVAD(&m_Tst, m_Marks[1], ft.end);
    if (fs.end == 0) {
        return Fail(VQE_SRC_NO_ACTIVITY);
    }
    if (ft.end == 0) {
        return Fail(VQE_TST_NO_ACTIVITY);
    }
    const int srcRate = m_Src.GetSampleRate();
    const int tstRate = m_Tst.GetSampleRate();
    const std::int64_t srcSpan = static_cast<std::int64_t>(fs.end) - fs.start;
    const std::int64_t tstSpan = static_cast<std::int64_t>(ft.end) - ft.start;
    if (checkHalves && !m_IsShort) {
        if (srcSpan < 2 * static_cast<std::int64_t>(m_Src.GetFFTHalfBufferSize())) {
            return Fail(VQE_SRC_SHORT_DATA);
        }
        if (tstSpan < 2 * static_cast<std::int64_t>(m_Tst.GetFFTHalfBufferSize())) {
            return Fail(VQE_TST_SHORT_DATA);
        }
    }
    // The activity agreement walks the spans in 10 ms steps: a span of less than one step
    // (possible in a short comparison) has nothing to walk.
    if (srcSpan / (srcRate / 100) < 1) {
        return Fail(VQE_SRC_SHORT_DATA);
    }
    if (tstSpan / (tstRate / 100) < 1) {
        return Fail(VQE_TST_SHORT_DATA);
    }
    return VQE_NONE;
}

void CMainVQProcessor::SplitIntoParts(std::int64_t& ps, std::int64_t& pt) {
    CFaultsAnalyzer* const fa = m_Collector;
    const TVSignalFacts& fs = m_Facts[0];
    const TVSignalFacts& ft = m_Facts[1];
    const int srcRate = m_Src.GetSampleRate();
    const int tstRate = m_Tst.GetSampleRate();
    CalculateNLinkPoints(&m_Src, m_Src.GetNSamples(), fs.start, m_Marks[0]);
    if (m_IsShort) {
        m_Parts = 1;
    }
    ps = (static_cast<std::int64_t>(fs.end) - fs.start) / m_Parts;
    pt = (static_cast<std::int64_t>(ft.end) - ft.start) / m_Parts;

    // Duration and activity factor.
    const double ds = static_cast<double>(ps) / srcRate;
    const double dt = static_cast<double>(pt) / tstRate;
    const double longer = std::max(ds, dt);
    double factor = longer > 0.0 ? 1.0 - std::fabs(ds - dt) / (2.0 * longer) : 1.0;
    const double activity =
        ProcessVads(m_Marks[0], fs.end, fs.start, m_Marks[1], ft.end, ft.start, srcRate, tstRate);
    factor *= activity;
    m_Factor = factor;

    // Timing facts, in seconds.
    if (fa != nullptr) {
        const bool srcTrimmed = m_Options.isSrcTrim && !m_IsShort;
        const bool tstTrimmed = m_Options.isTstTrim && !m_IsShort;
        const double bs = srcTrimmed ? 0.0 : static_cast<double>(srcRate / 2);
        const double bt = tstTrimmed ? 0.0 : static_cast<double>(tstRate / 2);
        fa->SetInitialDelay(static_cast<double>(fs.start) / srcRate,
                            static_cast<double>(ft.start) / tstRate);
        fa->SetFinalDelay(static_cast<double>(m_Src.GetNSamples() - fs.end) / srcRate,
                          static_cast<double>(m_Tst.GetNSamples() - ft.end) / tstRate);
        fa->SetSignalsLength((m_Src.GetNSamples() - bs) / srcRate,
                             (m_Tst.GetNSamples() - bt) / tstRate);
        fa->SetActivityDistortion(activity);
    }
}

int CMainVQProcessor::AccumulatePart(int p, std::int64_t srcPos, std::int64_t ps,
                                     std::int64_t tstPos, std::int64_t pt) {
    const std::size_t i = Index(p);
    if (ProcessData(&m_Src, static_cast<int>(srcPos + ps), static_cast<int>(srcPos), &m_FFT[0],
                    &m_Speech[0][i], &m_Pause[0][i], m_SpeechSNR[0][i].data(),
                    m_PauseSNR[0][i].data(), m_Marks[0], m_PsyFilters[0].get(),
                    &m_Lens[0][i]) != 0) {
        return Fail(VQE_SRC_SHORT_DATA);
    }
    if (ProcessData(&m_Tst, static_cast<int>(tstPos + pt), static_cast<int>(tstPos), &m_FFT[1],
                    &m_Speech[1][i], &m_Pause[1][i], m_SpeechSNR[1][i].data(),
                    m_PauseSNR[1][i].data(), m_Marks[1], m_PsyFilters[1].get(),
                    &m_Lens[1][i]) != 0) {
        return Fail(VQE_TST_SHORT_DATA);
    }
    for (CIntegrator* accumulator :
         {&m_Speech[0][i], &m_Pause[0][i], &m_Speech[1][i], &m_Pause[1][i]}) {
        accumulator->CutFluids();
    }
    return VQE_NONE;
}

void CMainVQProcessor::Disturbances() {
    m_PitchDisturbance = 0.0;
    m_StepDisturbance = 0.0;
    m_ValueDisturbance = 0.0;
    if (m_Options.isLevelHistoCalc) {
        m_StepDisturbance = QuantizationDisturbance(&m_Src, &m_Tst);
    }
    if (m_Options.isPitchHistoCalc) {
        m_PitchDisturbance = FramesDisturbance(&m_Src, &m_Tst);
    }
}

int CMainVQProcessor::FLPass() {
    CFaultsAnalyzer* const fa = m_Collector;
    TVSignalFacts& fs = m_Facts[0];
    TVSignalFacts& ft = m_Facts[1];
    fs = TVSignalFacts{};
    ft = TVSignalFacts{};
    m_PitchDisturbance = 0.0;
    m_StepDisturbance = 0.0;
    m_ValueDisturbance = 0.0;

    // 1. Short comparison.
    m_IsShort = IsShortFiles();

    // 2. Levels: mean squares of the float signals.
    fs.rmsBounded = m_Src.CalculateRMSBounded(fs.rmsBoundedValid);
    ft.rmsBounded = m_Tst.CalculateRMSBounded(ft.rmsBoundedValid);
    fs.rms = m_Src.CalculateRMS();
    ft.rms = m_Tst.CalculateRMS();

    // 3. Mean frame energies by voice activity.
    CalculatePowers(&m_Src, fs.vadAverage, fs.vadActive, fs.vadPassive);
    CalculatePowers(&m_Tst, ft.vadAverage, ft.vadActive, ft.vadPassive);
    if (fa != nullptr) {
        fa->SetSrcVADPowers(fs.vadAverage, fs.vadActive, fs.vadPassive);
        fa->SetCodVADPowers(ft.vadAverage, ft.vadActive, ft.vadPassive);
    }

    // 4. RMS level matching.
    if (m_Options.isENormalisation && m_Options.isRMS) {
        const double ratio = (fs.rmsBoundedValid && ft.rmsBoundedValid)
                                 ? fs.rmsBounded / ft.rmsBounded
                                 : fs.rms / ft.rms;
        ApplyGain(m_Tst, std::sqrt(ratio));
    }

    // 5. Level range, SNR and noise floor.
    fs.snr = SNRProcessor(&m_Src, fs.floor, fs.maximum, fs.mean);
    ft.snr = SNRProcessor(&m_Tst, ft.floor, ft.maximum, ft.mean);

    // 6. Sample statistics of the 16-bit views.
    for (int signal = 0; signal < kVQSignals; ++signal) {
        CSmartSamples& store = *GetStore(signal);
        TVSignalFacts& facts = m_Facts[Index(signal)];
        store.GetShortSamples();
        store.GetSamplesStat(facts.sampleMean, facts.sampleMin, facts.sampleMax, facts.clipping);
    }

    // 7. Collector.
    if (fa != nullptr) {
        fa->SetSNRs(fs.snr, ft.snr);
        fa->SetSrcRMS(fs.rmsBounded, fs.rmsBoundedValid, fs.rms);
        fa->SetCodRMS(ft.rmsBounded, ft.rmsBoundedValid, ft.rms);
        fa->SetSrcEnergyExt(fs.mean, fs.floor, fs.maximum);
        fa->SetSrcSamplesExt(fs.sampleMean, fs.sampleMin, fs.sampleMax);
        fa->SetCodEnergyExt(ft.mean, ft.floor, ft.maximum);
        fa->SetCodSamplesExt(ft.sampleMean, ft.sampleMin, ft.sampleMax);
        fa->SetClipping(fs.clipping, ft.clipping);
    }

    // 8, 9. Trimming.
    Trim(0);
    Trim(1);

    // 10. Quiet files switch background subtraction off, for this and later comparisons.
    if (fs.floor < kQuietFloor || ft.floor < kQuietFloor) {
        m_Options.isAvlProcessor = false;
    }

    // 11. Energy level matching (it closes half of a level gap in dB: the ratio is of peak
    // magnitudes, not of powers).
    if (m_Options.isENormalisation && !m_Options.isRMS) {
        ApplyGain(m_Tst, std::sqrt(static_cast<double>(m_Src.CalculateEnergy()) /
                                   static_cast<double>(m_Tst.CalculateEnergy())));
    }

    // 12, 13, 14. Voice activity and the spans it leaves.
    if (const int code = MarkActivity(true); code != VQE_NONE) {
        return code;
    }
    const std::int64_t srcSpan = static_cast<std::int64_t>(fs.end) - fs.start;
    const std::int64_t tstSpan = static_cast<std::int64_t>(ft.end) - ft.start;

    // 15 .. 18. Background spectra and their band tables.
    ProcessAvlData(&m_Src, fs.start, fs.end, &m_FFT[0], &m_Background[0], m_Marks[0],
                   m_PsyFilters[2].get());
    ProcessAvlData(&m_Tst, ft.start, ft.end, &m_FFT[1], &m_Background[1], m_Marks[1],
                   m_PsyFilters[3].get());
    if (m_Options.isSmartNorm) {
        MatchLevels(m_Background[0], m_Background[1]);
    }
    if (m_Options.isVoIPFilter) {
        TelephoneBand(m_Background[0]);
        TelephoneBand(m_Background[1]);
    }
    FillTables(&m_Background[0], m_BackgroundBands[0].data(), kSpeechKinds);
    FillTables(&m_Background[1], m_BackgroundBands[1].data(), kSpeechKinds);

    // 19 .. 22. Parts, their lengths, the duration and activity factor, the timing facts.
    std::int64_t ps = 0;
    std::int64_t pt = 0;
    SplitIntoParts(ps, pt);
    const int parts = m_Parts;

    // 23. Active speech ratios (a file with no whole frame in its span, or no counted mark,
    // has none).
    fs.hasASR = ProcessASR(&m_Src, &m_FFT[0], static_cast<int>(srcSpan - m_FFT[0].GetSize()),
                           fs.start, m_Marks[0], fs.asr);
    ft.hasASR = ProcessASR(&m_Tst, &m_FFT[1], static_cast<int>(tstSpan - m_FFT[1].GetSize()),
                           ft.start, m_Marks[1], ft.asr);
    if (fa != nullptr && fs.hasASR && ft.hasASR) {
        fa->SetASR(fs.asr, ft.asr);
    }

    // 24. Level and pitch disturbances.
    Disturbances();

    // 25. Parts.
    std::int64_t srcPos = fs.start;
    std::int64_t tstPos = ft.start;
    for (int p = 0; p < parts; ++p) {
        const std::size_t i = Index(p);
        if (const int code = AccumulatePart(p, srcPos, ps, tstPos, pt); code != VQE_NONE) {
            return code;
        }
        CIntegrator* const four[] = {&m_Speech[0][i], &m_Pause[0][i], &m_Speech[1][i],
                                     &m_Pause[1][i]};
        if (m_Options.isSmartNorm) {
            MatchLevels(m_Speech[0][i], m_Speech[1][i]);
            MatchLevels(m_Pause[0][i], m_Pause[1][i]);
        }
        for (CIntegrator* accumulator : four) {
            accumulator->Integrate();  // zeroes bin 0
        }
        if (m_Options.isVoIPFilter) {
            for (CIntegrator* accumulator : four) {
                TelephoneBand(*accumulator);
            }
        }
        if (m_Options.isGradations) {
            Gradations(m_Speech[0][i], m_Speech[1][i]);
            Gradations(m_Pause[0][i], m_Pause[1][i]);
        }
        FillTables(&m_Speech[0][i], m_SpeechBands[0][i].data(), kVQBandKinds);
        FillTables(&m_Pause[0][i], m_PauseBands[0][i].data(), kVQBandKinds);
        FillTables(&m_Speech[1][i], m_SpeechBands[1][i].data(), kVQBandKinds);
        FillTables(&m_Pause[1][i], m_PauseBands[1][i].data(), kVQBandKinds);
        CompactBands(m_SpeechBands[0][i].data(), m_BackgroundBands[0].data(), kVQBandKinds);
        CompactBands(m_PauseBands[0][i].data(), m_BackgroundBands[0].data(), kVQBandKinds);
        CompactBands(m_SpeechBands[1][i].data(), m_BackgroundBands[1].data(), kVQBandKinds);
        CompactBands(m_PauseBands[1][i].data(), m_BackgroundBands[1].data(), kVQBandKinds);
        srcPos += ps;
        tstPos += pt;
    }

    // 26. Echoes; nothing in the programs switches the step on.
    if (m_Options.isEcho && fa != nullptr) {
        ProcessEcho();
    }
    return 0;
}

void CMainVQProcessor::ProcessEcho() {
    CFaultsAnalyzer* const fa = m_Collector;
    if (fa == nullptr) {
        return;
    }
    for (int signal = 0; signal < 2; ++signal) {
        CSmartSamples& store = signal == 0 ? m_Src : m_Tst;
        CSEchoBaseProcessor* const analyser = CreateEchoBaseProcessor();
        if (analyser == nullptr) {
            continue;
        }
        const int n = store.GetNSamples();
        const int rate = store.GetSampleRate();
        // The usual search over the whole file.
        ECHOTEST_INPUT in = EchoSearchDefaults(nullptr, rate, n);
        in.bufferLimitMs =
            rate > 0 ? static_cast<std::int32_t>(static_cast<std::int64_t>(n) * 1000 / rate) : 0;
        analyser->SetAny(L"InitStruct", &in);
        const std::int16_t* samples = store.GetShortSamples();
        analyser->PutSound(samples, samples != nullptr ? n : 0);
        if (analyser->IsResulted()) {
            const ECHOTEST_OUTPUT out = analyser->GetResult();
            float level = 0.0f;
            float delay = 0.0f;
            for (int i = 0; i < out.count; ++i) {
                if (i == 0 || out.pairs[2 * i + 1] > level) {
                    delay = out.pairs[2 * i];
                    level = out.pairs[2 * i + 1];
                }
            }
            if (signal == 0) {
                fa->SetSrcEcho(out.count, level, delay);
            } else {
                fa->SetCodEcho(out.count, level, delay);
            }
        }
        analyser->Release();
    }
}
