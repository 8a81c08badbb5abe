// File set-up of the comparison engine: reading and checking the two recordings, preparing and
// releasing the per-comparison objects.

#include "fenq/engine/CMainVQProcessor.h"
#include "fenq/engine/CMainVQProcessor_internal.h"
#include "fenq/engine/FenqEdition.h"
#include "fenq/psycho/BandDivisions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

namespace {

// Below this rate a 10 ms step (rate / 100 samples) would hold no sample at all.
constexpr int kMinSampleRate = 100;
// Marks beyond the last full 10 ms step, so a frame that reaches past it still reads zeros.
constexpr int kMarksSpare = 50;
constexpr int kMinSamples = 4096;
constexpr int kHammingWindow = 2;

// The limit of the current edition bounds the source rate in CheckOpenedStores and is also the
// rate from which CalculateFFTPower derives the engine's FFT sizes.
int SRLimit() {
    return dGlobalSRLimit[dFenqEdition];
}

// The bin layout of the band tables is the FFT's own.
TBinGrid GridOf(const CFFT& fft) {
    // The FFT must have its size and sample rate set before this call, as both are copied into the
    // grid.
    TBinGrid grid;
    grid.sampleRate = fft.GetSampleRate();
    grid.half = fft.GetHalfSize();
    return grid;
}

void AllocateMarks(TVMarks& marks, const CSmartSamples& store) {
    // One mark stands for 10 ms. At 8000 Hz the step is 80 samples, so 16000 samples need 200
    // marks and get 250 with the spare ones.
    const int step = store.GetSampleRate() / 100;
    const std::int64_t count =
        step > 0 ? static_cast<std::int64_t>(store.GetNSamples()) / step + kMarksSpare
                 : kMarksSpare;
    // Swapping with a fresh vector zeroes the marks and gives back the memory of a longer earlier
    // recording.
    TVMarks(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), 0).swap(marks);
}

// A manual cut of `length` ms at the end and `start` ms at the head, when one is asked for.
bool ApplyCut(CSmartSamples& store, long start, long length) {
    // With neither value asked for the store is left untouched and counts as a success; a negative
    // result of CutSamples is a failure.
    if (start > 0 || length >= 1) {
        return store.CutSamples(start, length) >= 0;
    }
    return true;
}

// Strictly more than two half buffers are required when files are opened, while
// HoldsTwoHalvesOrMore accepts equality. With a half buffer of 512, exactly 1024 samples fail here
// and pass there. The 64-bit product cannot overflow.
bool HoldsTwoHalves(const CSmartSamples& store) {
    return static_cast<std::int64_t>(store.GetNSamples()) >
           2 * static_cast<std::int64_t>(store.GetFFTHalfBufferSize());
}

bool HoldsTwoHalvesOrMore(const CSmartSamples& store) {
    return static_cast<std::int64_t>(store.GetNSamples()) >=
           2 * static_cast<std::int64_t>(store.GetFFTHalfBufferSize());
}

}  // namespace

// Reads, cuts and measures the source before the test is touched, so when both are bad at this
// stage the source's code is returned. The code is just returned: m_ErrorCode is cleared here but
// not set. The marks stay empty unless the whole opening succeeds, and longest is written in that
// case alone.
int CMainVQProcessor::LOpenFiles(const char* sourcePath, const char* testPath, int* longest) {
    // A new comparison starts here: a failure of an earlier one must not be reported for it.
    m_ErrorCode = VQE_NONE;
    int size = 0;
    CalculateFFTPower(SRLimit(), m_FFTPower, size, m_FFTHalfSize, m_FFTDoubleSize);

    // Reads expect empty stores; Reset keeps the selected channels.
    m_Src.Reset();
    m_Tst.Reset();
    TVMarks().swap(m_Marks[0]);
    TVMarks().swap(m_Marks[1]);

    if (sourcePath == nullptr || m_Src.ReadFromFile(sourcePath, 0) != 0) {
        m_Src.Reset();
        return VQE_SRC_OPEN;
    }
    if (!ApplyCut(m_Src, m_Options.srcCutStart, m_Options.srcCutLength)) {
        return VQE_SRC_CUT;
    }
    // Measured after the cut, because the cut may leave too little of a file that was long enough.
    if (!HoldsTwoHalves(m_Src)) {
        m_Src.Reset();
        return VQE_SRC_TOO_FEW;
    }

    CalculateFFTPower(SRLimit(), m_FFTPower, size, m_FFTHalfSize, m_FFTDoubleSize);
    // The start delay applies to the test alone; the source is read from 0.
    if (testPath == nullptr || m_Tst.ReadFromFile(testPath, m_Options.tstStartDelay) != 0) {
        m_Src.Reset();
        m_Tst.Reset();
        return VQE_TST_OPEN;
    }
    if (!ApplyCut(m_Tst, m_Options.tstCutStart, m_Options.tstCutLength)) {
        return VQE_TST_CUT;
    }
    if (!HoldsTwoHalves(m_Tst)) {
        m_Tst.Reset();
        return VQE_TST_TOO_FEW;
    }

    // The remaining checks run once both recordings are loaded, and a failure of either one
    // empties both.
    const int code = CheckOpenedStores();
    if (code != VQE_NONE) {
        m_Src.Reset();
        m_Tst.Reset();
        return code;
    }

    // The marks are sized from the final sample counts and rates, so they must follow the cuts.
    AllocateMarks(m_Marks[0], m_Src);
    AllocateMarks(m_Marks[1], m_Tst);
    if (longest != nullptr) {
        *longest = std::max(m_Src.GetNSamples(), m_Tst.GetNSamples());
    }
    return VQE_NONE;
}

namespace vq_internal {

// Picks the number of parts from the whole seconds left after two half buffers are taken off. The
// rate must be at least 1. For 30 s at 8000 Hz and a half buffer of 512, (240000 - 1024) / 8000
// gives 29, which is below 36, so 3 parts.
int PartsByLength(const CSmartSamples& store) {
    const std::int64_t usable = static_cast<std::int64_t>(store.GetNSamples()) -
                                2 * static_cast<std::int64_t>(store.GetFFTHalfBufferSize());
    const std::int64_t seconds = usable / store.GetSampleRate();
    struct TStep {
        std::int64_t below;
        int parts;
    };
    constexpr TStep kSteps[] = {{9, 1},  {21, 2},  {36, 3},  {46, 4},
                                {61, 5}, {91, 6}, {121, 7}, {181, 8}};
    // The limits are exclusive and ascending, and the first one above the length wins: 8 s gives 1
    // part, 9 s gives 2. A negative length also ends at 1 part, and 181 s or more falls through to
    // 9.
    for (const TStep& step : kSteps) {
        if (seconds < step.below) {
            return step.parts;
        }
    }
    return 9;
}

}  // namespace vq_internal

// Returns the first rule broken; at each stage the source comes before the test.
int CMainVQProcessor::CheckOpenedStores() {
    const int srcRate = m_Src.GetSampleRate();
    const int tstRate = m_Tst.GetSampleRate();
    if (srcRate > SRLimit()) {
        return VQE_RATE;
    }
    // Every 10 ms loop steps by rate / 100 samples: a rate below 100 Hz would make that 0.
    if (srcRate < kMinSampleRate) {
        return VQE_SRC_RATE;
    }
    if (tstRate < kMinSampleRate) {
        return VQE_TST_RATE;
    }
    // Below 2048 Hz this count is the stricter limit; above it the two seconds below are. At 1000
    // Hz two seconds are just 2000 samples, at 8000 Hz they are 16000.
    if (m_Src.GetNSamples() < kMinSamples) {
        return VQE_SRC_TOO_FEW;
    }
    if (m_Tst.GetNSamples() < kMinSamples) {
        return VQE_TST_TOO_FEW;
    }
    if (static_cast<std::int64_t>(m_Src.GetNSamples()) < 2 * static_cast<std::int64_t>(srcRate)) {
        return VQE_SRC_UNDER_2S;
    }
    if (static_cast<std::int64_t>(m_Tst.GetNSamples()) < 2 * static_cast<std::int64_t>(tstRate)) {
        return VQE_TST_UNDER_2S;
    }
    return VQE_NONE;
}

// Takes two signals from memory in place of files. The rates must be set before AllocateMarks,
// which derives its step from them. The sizes are checked later, by CheckStoreSizes at the start
// of main_V1.
int CMainVQProcessor::LOpenMemFiles(const float* source, int sourceCount, int sourceRate,
                                    const float* test, int testCount, int testRate) {
    m_Src.SetFromFloat(source, sourceCount);
    m_Src.SetSampleRate(sourceRate);
    m_Tst.SetFromFloat(test, testCount);
    m_Tst.SetSampleRate(testRate);
    AllocateMarks(m_Marks[0], m_Src);
    AllocateMarks(m_Marks[1], m_Tst);
    return VQE_NONE;
}

// Passes on just the settings that were explicitly set; for the others the filter keeps the values
// it already has.
void CMainVQProcessor::PreSetOnePsyFilter(CPsyFilter* filter) const {
    if (filter == nullptr) {
        return;
    }
    const TVQOptions& o = m_Options;
    if (o.criticalBandsType.isSet) {
        filter->SetCriticalRBandsType(o.criticalBandsType.value);
    }
    if (o.nlcMode.isSet) {
        filter->SetNLCMode(o.nlcMode.value);
    }
    using TFlagSetter = void (CPsyFilter::*)(bool);
    // Pairs each on/off setting with its setter, so a new flag needs one more row and no further
    // code.
    const std::pair<const TVQPsySetting<bool>*, TFlagSetter> flags[] = {
        {&o.fluidsLevel, &CPsyFilter::SetFluidsLevelFlag},
        {&o.hearingThreshold, &CPsyFilter::SetHearingThresholdFlag},
        {&o.hThreshShifter, &CPsyFilter::SetHThreshShifterFlag},
        {&o.longTermHThresh, &CPsyFilter::SetLongTermHThreshFlag},
        {&o.shortTermHThresh, &CPsyFilter::SetShortTermHThreshFlag},
        {&o.tonesPart, &CPsyFilter::SetTonesPartFlag},
        {&o.noisesPart, &CPsyFilter::SetNoisesPartFlag},
        {&o.postMasking, &CPsyFilter::SetPostMaskingFlag},
        {&o.preMasking, &CPsyFilter::SetPreMaskingFlag},
        {&o.painThreshold, &CPsyFilter::SetPainThresholdFlag},
    };
    for (const auto& [setting, setter] : flags) {
        if (setting->isSet) {
            (filter->*setter)(setting->value);
        }
    }
}

// Prepares the FFTs, accumulators, band tables and filters for the two loaded stores. main_V1
// calls it after the size check and before any measurement.
void CMainVQProcessor::FLInit(bool findMode) {
    // This comes first because the sizes below are read back from the stores. A power of 0 or less
    // keeps the one each store has.
    if (m_Options.fftPowerBase > 0) {
        m_Src.SetFFTPower(m_Options.fftPowerBase);
        m_Tst.SetFFTPower(m_Options.fftPowerBase);
    }
    for (int signal = 0; signal < kVQSignals; ++signal) {
        const std::size_t i = Index(signal);
        CSmartSamples& store = *GetStore(signal);
        CFFT& fft = m_FFT[i];
        // Size and rate are set before GridOf reads them for the band tables.
        fft.Init(store.GetFFTPower());
        fft.SetSampleRate(static_cast<float>(store.GetSampleRate()));
        fft.MakeWindow(kHammingWindow);
        const TBinGrid grid = GridOf(fft);
        const int half = store.GetFFTHalfBufferSize();
        const int rate = store.GetSampleRate();

        // Sets up one accumulator with a band table for each kind. The SNR tables are optional:
        // the background has none and passes nullptr.
        auto prepare = [&](CIntegrator& accumulator, TBandKinds& bands, TSNRBandKinds* snr) {
            accumulator.Init(half, rate);
            accumulator.mode = m_Options.integrationMode;
            for (int kind = 0; kind < kVQBandKinds; ++kind) {
                const TBandDivision& division = dBandDivisions[kind];
                bands[Index(kind)].Init(division.rows, division.count, &grid);
                if (snr != nullptr) {
                    (*snr)[Index(kind)].Init(division.rows, division.count, &grid);
                }
            }
        };
        // All ten parts are prepared whatever the number of parts.
        for (std::size_t part = 0; part < kVQMaxParts; ++part) {
            prepare(m_Speech[i][part], m_SpeechBands[i][part], &m_SpeechSNR[i][part]);
            prepare(m_Pause[i][part], m_PauseBands[i][part], &m_PauseSNR[i][part]);
            m_Lens[i][part] = TVLensData{};
        }
        prepare(m_Background[i], m_BackgroundBands[i], nullptr);
    }
    // Source, test, source background, test background: each filter from its own signal.
    for (std::unique_ptr<CPsyFilter>& filter : m_PsyFilters) {
        // Filters of an earlier comparison are dropped first. A slot that is not filled again
        // stays null, both when filtering is off and when Init refuses the signal.
        filter.reset();
    }
    if (!m_Options.isPsyFilter) {
        return;
    }
    for (int slot = 0; slot < kVQPsyFilters; ++slot) {
        // Slots 0 and 2 give signal 0, slots 1 and 3 give signal 1. FLPass uses the first two for
        // the parts and the last two for the backgrounds.
        const int signal = slot % kVQSignals;
        CSmartSamples& store = *GetStore(signal);
        const int rate = store.GetSampleRate();
        auto filter = std::make_unique<CPsyFilter>();
        // The mask maker needs a rate of 4000 Hz or more; a signal it refuses goes on
        // unfiltered, as the normaliser leaves such a signal as it is.
        if (!filter->Init(store.GetFFTHalfBufferSize(), static_cast<float>(rate),
                          ISF_POWER_AMP)) {
            continue;
        }
        filter->SetNormalizatoinCoefficient(kVQSpectrumAmplitude);
        PreSetOnePsyFilter(filter.get());
        // Runs after PreSetOnePsyFilter, so in this mode both maskings are off even if the options
        // switched them on.
        if (findMode) {
            filter->SetPostMaskingFlag(false);
            filter->SetPreMaskingFlag(false);
        } else {
            // A third of a frame, in ms.
            const int n = m_FFT[Index(signal)].GetSize();
            // A frame of 1024 samples at 8000 Hz gives 1024000 / 24000, about 42.7 ms.
            filter->SetTimeShift(static_cast<float>(n) * 1000.0f /
                                 (static_cast<float>(rate) * 3.0f));
        }
        m_PsyFilters[Index(slot)] = std::move(filter);
    }
}

// Releases what FLInit prepared and empties the stores and marks, so recordings must be loaded
// again before the next comparison. The filter objects are reset but kept until FLInit replaces
// them.
void CMainVQProcessor::FLFini() {
    for (int signal = 0; signal < kVQSignals; ++signal) {
        const std::size_t i = Index(signal);
        m_FFT[i].Destroy();
        for (std::size_t part = 0; part < kVQMaxParts; ++part) {
            m_Speech[i][part].Destroy();
            m_Pause[i][part].Destroy();
            for (std::size_t kind = 0; kind < kVQBandKinds; ++kind) {
                m_SpeechBands[i][part][kind].Destroy();
                m_PauseBands[i][part][kind].Destroy();
                m_SpeechSNR[i][part][kind].Destroy();
                m_PauseSNR[i][part][kind].Destroy();
            }
        }
        m_Background[i].Destroy();
        for (CTVBandsTable& table : m_BackgroundBands[i]) {
            table.Destroy();
        }
        TVMarks().swap(m_Marks[i]);
    }
    for (std::unique_ptr<CPsyFilter>& filter : m_PsyFilters) {
        // Slots are null when filtering was off or the filter refused the signal.
        if (filter != nullptr) {
            filter->ResetIt();
        }
    }
    m_Src.Reset();
    m_Tst.Reset();
}

// Stores the suggested number of parts in the options. A missing store or a rate below 1, which
// would divide by zero in PartsByLength, leaves the option as it was.
void CMainVQProcessor::CalculateCodedDataPerts(CSmartSamples* store) {
    if (store == nullptr || store->GetSampleRate() < 1) {
        return;
    }
    m_Options.nParts = vq_internal::PartsByLength(*store);
}

bool CMainVQProcessor::IsShortFiles() {
    const double length = m_Options.shortFileLength;
    auto isShort = [length](const CSmartSamples& store) {
        // A negative length (-1: no file is short) gives a limit no count is below.
        const double limit = std::trunc(static_cast<double>(store.GetSampleRate()) * length);
        return static_cast<double>(store.GetNSamples()) < limit;
    };
    // One short file makes the whole comparison short. FLPass then skips trimming and uses a
    // single part, and the scores drop the pauses. With a length of 3.5 s at 8000 Hz the limit is
    // 28000 samples, and a file of exactly that count is not short.
    return isShort(m_Src) || isShort(m_Tst);
}

// The caller supplies the codes, and the source's is recorded if both stores are too small.
bool CMainVQProcessor::CheckStoreSizes(int sourceCode, int testCode) {
    if (!m_Src.Check()) {
        int size = 0;
        CalculateFFTPower(SRLimit(), m_FFTPower, size, m_FFTHalfSize, m_FFTDoubleSize);
    }
    if (!HoldsTwoHalvesOrMore(m_Src)) {
        m_ErrorCode = sourceCode;
        return false;
    }
    if (!HoldsTwoHalvesOrMore(m_Tst)) {
        m_ErrorCode = testCode;
        return false;
    }
    return true;
}

// The collector may be null; the comparison then runs without reporting.
double CMainVQProcessor::AllMainsFiles(int mode, CFaultsAnalyzer* collector) {
    m_Mode = mode;
    m_Collector = collector;
    const double result = main_V1(mode);
    // The collector is the application's; the engine holds it only during the comparison.
    m_Collector = nullptr;
    return result;
}

// Returns the quality percentage, -1 when a store is too small or -2 when the pass fails;
// m_ErrorCode then holds the reason. The size check comes first because FLInit and the pass work
// in whole frames.
double CMainVQProcessor::main_V1(int mode) {
    // One engine serves many comparisons: each one starts without the code of an earlier one.
    m_ErrorCode = VQE_NONE;
    m_Mode = mode;
    if (!CheckStoreSizes(VQE_SRC_SHORT_DATA, VQE_TST_SHORT_DATA)) {
        return -1.0;
    }
    FLInit(false);

    double r = 0.0;
    if (mode == 1) {
        // No pass runs: the factor is the one the last pass of this engine left (1.0 at first).
        r = static_cast<double>(GetACorr(&m_Src, &m_Tst)) * m_Factor;
    } else {
        // The pass fills the tables, the facts and m_Factor, all of which are read below, so it
        // must finish before any score is taken.
        if (FLPass() != VQE_NONE) {
            return -2.0;
        }
        double score = 0.0;
        if (mode == 0) {
            score = CalculateResult();
        } else if (mode == 2) {
            score = CalculateResultBySNR();
        } else {
            score = CalculateResultBySMF();
        }
        r = score * m_Factor;
    }

    if (mode == 2 || mode == 3) {
        const double srcSNR = m_Facts[0].snr;
        const double tstSNR = m_Facts[1].snr;
        // A test noisier than the source lowers the result, a cleaner one does not raise it. With
        // 30 for the source and 20 for the test, r is multiplied by 21 / 31, about 0.68.
        if (srcSNR > tstSNR) {
            r = r * (tstSNR + 1.0) / (srcSNR + 1.0);
        }
        // The limit is tested once, so all enabled reductions apply even if the first takes r
        // below 80. A pitch disturbance of 20 turns 90 into 90 * 0.9 = 81. FLPass zeroes the
        // disturbances at its start, so one that was not measured leaves r unchanged.
        if (r > 80.0) {
            if (m_Options.isPitchHistoUse) {
                r = r * (100.0 - 0.5 * m_PitchDisturbance) / 100.0;
            }
            if (m_Options.isLevelHistoUseStep) {
                r = r * (100.0 - 0.25 * m_StepDisturbance) / 100.0;
            }
            if (m_Options.isLevelHistoUseValue) {
                r = r * (100.0 - 0.1 * m_ValueDisturbance) / 100.0;
            }
        }
        return r;
    }
    // Modes 0 and 1 take the factor twice.
    return r * m_Factor;
}

// The correlation of the two signals over their common length, in percent from -100 to 100. Means
// are removed first and the spreads divided out, so a constant offset or a positive gain on either
// signal does not change it, apart from rounding. Samples are paired by index, without any
// alignment. A null view or an empty signal gives 0.
float CMainVQProcessor::GetACorr(CSmartSamples* source, CSmartSamples* test) {
    const float* x = source->GetFloatSamples();
    const float* y = test->GetFloatSamples();
    const int n = std::min(source->GetNSamples(), test->GetNSamples());
    if (x == nullptr || y == nullptr || n < 1) {
        return 0.0f;
    }
    float sx = 0.0f;
    float sy = 0.0f;
    for (int i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
    }
    const float mx = sx / static_cast<float>(n);
    const float my = sy / static_cast<float>(n);
    float c = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float dx = x[i] - mx;
        const float dy = y[i] - my;
        c += dy * dx;
        vx += dx * dx;
        vy += dy * dy;
    }
    // Two roots are taken instead of one root of the product, which could exceed the float range:
    // 1e20 * 1e20 overflows, while 1e10 * 1e10 does not.
    const float d = std::sqrt(vy) * std::sqrt(vx);
    // A constant signal has no defined correlation: it is taken as unrelated (0 %).
    return d > 0.0f ? 100.0f * c / d : 0.0f;
}
