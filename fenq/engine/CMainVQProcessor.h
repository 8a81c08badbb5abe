#pragma once
// The comparison engine of fenq: compares a source (reference) recording with a test (degraded)
// one and rates the test in percent. It owns both sample stores, the FFTs, the accumulators and
// band tables of up to ten parts and the activity marks of one comparison, with every option,
// the FFT-size rule and the engine's error codes. The sources: CMainVQProcessor.cpp (options),
// ...Setup.cpp (files and entry points), ...Levels.cpp (levels, SNR, activity), ...Frames.cpp
// (framing and spectra), ...Pass.cpp (the comparison pass), ...Scores.cpp (band scores,
// result, mappings), ...Disturbances.cpp (level and pitch distributions), ...Pairs.cpp
// (spectrum pairs). Frequencies in Hz, levels in dB, lengths in samples unless said otherwise.

#include "fenq/engine/CCorrelator.h"
#include "fenq/engine/CCorrelator2D.h"
#include "fenq/psycho/CIntegrator.h"
#include "fenq/psycho/CNeutralizer.h"
#include "fenq/psycho/CPsyFilter.h"
#include "fenq/psycho/CTDBandsTable.h"
#include "fenq/psycho/CTVBandsTable.h"
#include "fenq/psycho/CTVSNRBandsTable.h"
#include "libs/sources/common/CFFT.h"
#include "libs/sources/common/CSmartSamples.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CACorrProcessor;
class CFaultsAnalyzer;

// Error codes of one comparison (0: none). The numbers are printed to users and returned as the
// exit status, so they never change.
enum EVQErrors : std::int32_t {
    VQE_NONE = 0,
    VQE_SRC_OPEN = 1,          // the source file cannot be read
    VQE_TST_OPEN = 2,          // the test file cannot be read
    VQE_DIFF_RATES = 3,        // never produced
    VQE_RATE = 4,              // the source sampling frequency is above the edition's limit
    VQE_DIFF_CHANNELS = 5,     // never produced
    VQE_SRC_RATE = 6,          // source sampling frequency below 100 Hz (no 10 ms step)
    VQE_TST_RATE = 7,          // the same for the test file
    VQE_SRC_TOO_FEW = 8,       // source: too few samples for its FFT, or fewer than 4096
    VQE_TST_TOO_FEW = 9,       // the same for the test file
    VQE_SRC_NO_ACTIVITY = 10,  // source: nothing left after trimming
    VQE_TST_NO_ACTIVITY = 11,  // the same for the test file
    VQE_SRC_SHORT_DATA = 12,   // source store or active region shorter than two FFT halves
    VQE_TST_SHORT_DATA = 13,   // the same for the test file
    VQE_SRC_FIND_SHORT = 14,   // find mode: source store too short
    VQE_TST_FIND_SHORT = 15,   // find mode: test store too short
    VQE_SRC_UNDER_2S = 16,     // source shorter than 2 seconds
    VQE_TST_UNDER_2S = 17,     // test file shorter than 2 seconds
    VQE_SRC_CUT = 32,          // the source's manual cut failed
    VQE_TST_CUT = 33,          // the test file's manual cut failed
};

// One psychoacoustic filter setting: handed to the filters only once it has been set.
template <typename T>
struct TVQPsySetting {
    T value{};
    bool isSet = false;
};

// Number of band statistics that the SNR score can use.
constexpr int kSNREvalItemCount = 6;

// Every comparison option of the engine, with its default. Options persist between comparisons.
struct TVQOptions {
    std::int32_t nParts = 5;         // 1..10, or -1 automatic, -2 automatic by length
    std::int32_t vMiter = 5;         // voice activity smoothing block, 10 ms marks, 1..30
    std::int32_t fftPowerBase = -1;  // 7..16, or -1: size from the sample store

    float diapasoneLow = 0.0f;  // scoring range, Hz
    float diapasoneHigh = 0.0f;
    bool isDiapasoneSet = false;

    bool isDeltaCorr = false;

    double findingThresh = 60.0;     // find mode: lowest best score
    double findingAvgThresh = 1.25;  // find mode: lowest ratio of best to mean score
    double findingTShift = 0.1;      // find mode: search step, seconds

    // snr, min, max, avg, snr-avg, avg-min
    std::array<bool, kSNREvalItemCount> snrEvalItems{true, true, true, true, true, true};

    bool isJSONOutput = false;
    bool isEcho = false;
    std::int32_t integrationMode = 0;
    bool isMusicMode = false;
    long tstStartDelay = 0;  // samples skipped at the start of the test file
    bool isSpFreqCorrection = false;
    bool isSmartNorm = false;
    bool isRMS = false;
    bool isENormalisation = false;
    bool isAvlProcessor = true;
    bool isVoIPFilter = false;
    bool isLogFile = false;
    std::int32_t bwtCoeffType = 0;
    bool isGradations = false;
    float fstCoefficient = 1.0f;

    bool isSrcTrim = false;
    bool isTstTrim = false;
    bool isAbsoluteSrcTrim = false;
    bool isAbsoluteTstTrim = false;
    double srcTrimLevel = 0.0;  // dB
    double tstTrimLevel = 0.0;  // dB

    double shortFileLength = -1.0;  // seconds; -1: no file is short

    bool isPitchHistoCalc = false;
    bool isPitchHistoUse = false;
    bool isLevelHistoCalc = false;
    bool isLevelHistoUseValue = false;
    bool isLevelHistoUseStep = false;

    long srcCutStart = 0;
    long srcCutLength = 0;
    long tstCutStart = 0;
    long tstCutLength = 0;

    double mosUpperBound = 5.0;
    double mosCorrection1 = 0.0;
    double mosCorrection2 = 0.0;
    double mosCorrection3 = 0.0;
    bool isMOSUpperBound = false;

    bool isPsyFilter = false;
    bool isPsyNormer = false;

    // Psychoacoustic filter settings.
    TVQPsySetting<ECriticalBandTypes> criticalBandsType;
    TVQPsySetting<ENoiseLevelCalculationMode> nlcMode;
    TVQPsySetting<bool> fluidsLevel;
    TVQPsySetting<bool> hearingThreshold;
    TVQPsySetting<bool> hThreshShifter;
    TVQPsySetting<bool> longTermHThresh;
    TVQPsySetting<bool> shortTermHThresh;
    TVQPsySetting<bool> tonesPart;
    TVQPsySetting<bool> noisesPart;
    TVQPsySetting<bool> postMasking;
    TVQPsySetting<bool> preMasking;
    TVQPsySetting<bool> painThreshold;
};

// Per part and recording: the numbers of active and inactive 10 ms activity marks.
struct TVLensData {
    std::int32_t active = 0;
    std::int32_t inactive = 0;
};

// What the engine measured on one recording during the last pass (levels in dB, positions in
// samples of the recording's own rate).
struct TVSignalFacts {
    double snr = 0.0;      // maximum - floor of the 30 ms levels
    double maximum = 0.0;  // highest counted 30 ms level
    double floor = 0.0;    // lowest counted 30 ms level
    double mean = 0.0;     // mean of the counted 30 ms levels
    double rmsBounded = 0.0;
    bool rmsBoundedValid = true;
    double rms = 0.0;
    double vadAverage = 0.0;  // mean 10 ms energies: all frames, voice frames, other frames
    double vadActive = 0.0;
    double vadPassive = 0.0;
    std::int16_t sampleMean = 0;  // statistics of the 16-bit view
    std::int16_t sampleMin = 0;
    std::int16_t sampleMax = 0;
    double clipping = 0.0;  // % of neighbouring samples stuck at the extremes
    std::int32_t start = 0;  // first active sample
    std::int32_t end = 0;    // end of activity (exclusive sample index)
    bool hasASR = false;     // the active speech ratio could be measured
    double asr = 0.0;        // active speech ratio, %
};

// Marks of voice activity, one per 10 ms step of a recording (1 voice, 0 none).
using TVMarks = std::vector<std::int16_t>;

constexpr int kVQSignals = 2;   // 0 source, 1 test
constexpr int kVQMaxParts = 10;
constexpr int kVQBandKinds = 6;  // the band divisions; kinds 0 .. 4 speech, 5 music
constexpr int kVQPsyFilters = 4;  // source, test, source background, test background
// Frames are taken from the float view (full scale 1.0) at this amplitude, and the
// psychoacoustic stages read their spectra as power relative to it.
constexpr float kVQSpectrumAmplitude = 3200.0f;

// FFT power of a sampling frequency (or any length): the bit length of the value clamped to
// 7..16 (values of 0 and below give 7); size = 2^power, half = size / 2, twice = size * 2.
// Returns the power.
int CalculateFFTPower(int value, int& power, int& size, int& half, int& twice);

// Ascending order of two doubles for qsort: -1 when the second is greater, else 1 (never 0).
int cmprdbl(const void* a, const void* b);

class CMainVQProcessor {
public:
    CMainVQProcessor() = default;
    CMainVQProcessor(const CMainVQProcessor&) = delete;
    CMainVQProcessor& operator=(const CMainVQProcessor&) = delete;

    // ---- File set-up and entry points ----

    // Runs one comparison of the opened files in a quality mode (0 spectral, 1 naturalness,
    // 2 level statistics, 3 flatness) with an optional reasons collector (not owned; null:
    // none): the quality in percent, or -1.0 / -2.0 with the error code set.
    double AllMainsFiles(int mode, CFaultsAnalyzer* collector);
    double main_V1(int mode);
    // The comparison pass of modes 0, 2 and 3: 0, or the error code (also stored).
    int FLPass();
    // The echo step at the end of the pass: the strongest echo of each file, handed to the
    // collector (with the echo option on and a collector attached).
    void ProcessEcho();
    // The step, value and pitch disturbances of the opened stores, each 0 when its option is
    // off (the collector gets what is computed).
    void Disturbances();

    // Reads both files, applies the manual cuts and checks lengths and rates. 0 and the larger
    // sample count through `longest` (when given), or an error code (returned, not stored).
    int LOpenFiles(const char* sourcePath, const char* testPath, int* longest);
    // Fills both stores from float arrays and allocates the marks; no checks; 0.
    int LOpenMemFiles(const float* source, int sourceCount, int sourceRate, const float* test,
                      int testCount, int testRate);
    // Prepares FFTs, accumulators and band tables for the opened files.
    void FLInit(bool findMode);
    // Releases what FLInit and the set-up allocated (stores and marks included).
    void FLFini();
    // ---- Find mode and the alternative passes (reached by nothing in the programs) ----

    // Find mode on the opened files: where the test recording lies in the source, in
    // seconds; -1.0 when not found, -2.0 for a test under 2 s, -3.0 for a test longer than
    // the source, -4.0 for a test shorter than its FFT; -1.0 with code 14 / 15 for stores below
    // two FFT halves. The best score goes out through `score` (0 when not found).
    double AllMainsInFilesFind(double& score);
    double main_FileFind(double& score);
    double FLFileFind(double& score);
    // The in-memory comparison of the codec path: with correlationOnly 0 the band comparison
    // of the pass, otherwise the waveform correlation; times the pitch, SNR and activity terms.
    double main_VSignal(const float* source, int sourceCount, int sourceRate, const float* test,
                        int testCount, int testRate, int correlationOnly);
    // main_VSignal with a collector (correlationOnly 0), or the plain waveform correlation.
    double AllMains(const float* source, int sourceCount, int sourceRate, const float* test,
                    int testCount, int testRate, int correlationOnly, CFaultsAnalyzer* collector);
    // A pass that gathers each band kind's scores over the parts: GetSpareStatistic(kind) for
    // speech, GetSpareStatistic(6 + kind) for pauses. 0 or the error code (stored).
    int FLPassSignal();
    // Spectral correlation of the frames where both recordings are active (after FLInit).
    void CrPass();
    // Feeds both correlators with the frame spectra of s and t taken at the same 10 ms steps,
    // where `marks` is active; nothing when the two FFTs differ in size or from the 2-D
    // correlator's line count.
    void ProcessCrData(CSmartSamples* s, CSmartSamples* t, const CFFT* fs, const CFFT* ft,
                       CCorrelator* correlator, CCorrelator2D* correlator2D, const TVMarks& marks);
    // Mean value of the accumulator's local maxima strictly between 60 and 600 Hz (by the
    // FFT's bin rule); 0 when there is none.
    static double GetAvg(const CIntegrator& accumulator, const CFFT& fft);

    const CNeutralizer& GetSpareStatistic(int i) const { return m_Spare.at(Index(i)); }

    const CCorrelator& GetCorrelator() const { return m_Correlator; }

    const CCorrelator2D& GetCorrelator2D() const { return m_Correlator2D; }

    // Hands the psychoacoustic settings that were set to one filter.
    void PreSetOnePsyFilter(CPsyFilter* filter) const;
    // Sets the number of parts from a store's length (codec path).
    void CalculateCodedDataPerts(CSmartSamples* store);
    // One of the two recordings is shorter than the short-file length.
    bool IsShortFiles();

    // ---- Levels, SNR and voice activity marks ----

    // Mean 10 ms energies (dB) of all frames, of the voice frames and of the others.
    void CalculatePowers(CSmartSamples* s, double& average, double& active, double& passive);
    // The range of the 30 ms levels (dB): returns maximum - floor.
    double SNRProcessor(CSmartSamples* s, double& floor, double& maximum, double& mean);
    // Fills the marks; returns the first active sample and the end of activity through `end`.
    int ProcessVAD(CSmartSamples* s, TVMarks& marks, int& end);
    // Sets the number of parts when it is automatic (-1, -2), from the source's marks.
    void CalculateNLinkPoints(CSmartSamples* s, int count, int start, const TVMarks& marks);
    // Activity agreement of the two files, 0.5 to 1. Needs a source span of one 10 ms step.
    double ProcessVads(const TVMarks& sourceMarks, int sourceEnd, int sourceStart,
                       const TVMarks& testMarks, int testEnd, int testStart, int sourceRate,
                       int testRate) const;
    // One frame of `count` samples at `rate` to 8000 Hz in out[0 .. outSize): returns the
    // number of samples made; the rest of `out` is zero.
    static int ReSample(int rate, const std::int16_t* in, std::int16_t* out, int count,
                        int outSize);
    // Marks every 10 ms step of the usable length as active.
    void FillVAD(CSmartSamples* s, TVMarks& marks);
    // Active speech ratio (%) of marks from `start` below `limit`; false when nothing counts.
    static bool ProcessASR(CSmartSamples* s, const CFFT* fft, int limit, int start,
                           const TVMarks& marks, double& ratio);
    // Normalised correlation of two mark sequences over n marks.
    static double VACorr(const std::int16_t* a, const std::int16_t* b, int n);

    // ---- Part framing and spectra ----

    // Frames [start, end) of a store into the speech or pause accumulator (and, in modes 2
    // and 3, the six SNR band tables) by the marks; 0, or -1 when end lies before sample N.
    int ProcessData(CSmartSamples* s, int end, int start, const CFFT* fft, CIntegrator* speech,
                    CIntegrator* pause, CTVSNRBandsTable* speechSNR, CTVSNRBandsTable* pauseSNR,
                    const TVMarks& marks, CPsyFilter* filter, TVLensData* counts);
    // Adds the pause frames of [start, end) to the background accumulator.
    void ProcessAvlData(CSmartSamples* s, int start, int end, const CFFT* fft,
                        CIntegrator* background, const TVMarks& marks, CPsyFilter* filter);
    // Feeds `processor` (one line per bin of the FFT's half) with the power spectra of the
    // frames of a and b (aCount, bCount samples at `rate`) at the same 10 ms steps, every hop,
    // wherever the step's mark or the next one is active; frames stop where either array
    // ends. Nothing when the processor has another line count or the rate has no 10 ms step.
    void ProcessACorrData(const std::int16_t* a, int aCount, const std::int16_t* b, int bCount,
                          const CFFT* fft, const TVMarks& marks, int rate,
                          CACorrProcessor* processor);
    static void FillTables(const CIntegrator* spectrum, CTVBandsTable* tables, int n);
    static void FillLogTables(const CIntegrator* spectrum, CTVBandsTable* tables, int n);
    static void FillSLTables(const CIntegrator* spectrum, CTDBandsTable& table);
    // For n table pairs: every band of a less the same band of b, not below 0.
    static void CompactBands(CTVBandsTable* a, const CTVBandsTable* b, int n);
    // Hop of the frames in 10 ms steps for an FFT of n points at a rate.
    int GetHop(int n, int rate) const;

    // ---- Band comparison scores and result integration ----

    // Scores of one source and test table pair, 0 to 100 (x 0.8 for a short comparison). With
    // `report` and a collector, every scored band's loss and one band group go to it.
    double GetQuality(const CTVBandsTable* source, const CTVBandsTable* test, bool report);
    double GetSNRQuality(const CTVSNRBandsTable* source, const CTVSNRBandsTable* test,
                         bool report);
    double GetSMFQuality(const CTVSNRBandsTable* source, const CTVSNRBandsTable* test,
                         bool report);
    // The spectral score over the bands centred from low to high Hz (find mode).
    double GetQualityDiapason(const CTVBandsTable* source, const CTVBandsTable* test, float low,
                              float high) const;
    static double GetSLQuality(const CTDBandsTable& source, const CTDBandsTable& test);
    static double GetM2Quality(const CIntegrator* source, const CIntegrator* test);
    static double GetCrsQuality(const CIntegrator* source, const CIntegrator* test);
    // The band frequency factor of the spectral score (1 without the frequency correction).
    double FrequencyFactor(double centre) const;

    // The percentage of the last pass by mode 0, 2 or 3.
    double CalculateResult();
    double CalculateResultBySNR();
    double CalculateResultBySMF();

    // Waveform correlation of the two stores in percent (naturalness mode).
    static float GetACorr(CSmartSamples* source, CSmartSamples* test);

    // ---- Level and pitch disturbances ----

    // Distance of the sample-step histograms of the two stores, in percent (0 identical, 100
    // apart); stores the distance of the sample-value histograms (GetValueDisturbance) and
    // hands both to the collector.
    double QuantizationDisturbance(CSmartSamples* source, CSmartSamples* test);
    // Distance of the two pitch histograms (10 Hz bins, 70 to 1199 Hz), in percent; hands it
    // and both voice classifications to the collector.
    double FramesDisturbance(CSmartSamples* source, CSmartSamples* test);
    // Over the bins first .. last: 100 x the mean of |s - t| / (s + t) of the bins where
    // s + t is not 0; 0 when there is none.
    static double HistogramsDistance(const double* source, const double* test, std::size_t first,
                                     std::size_t last);
    // (r + 1) / 2 of the normalised correlation over the indices where a or b is above 0.
    static double CalcCorrelation(const double* a, const double* b, int n);

    // ---- Spectrum pairs ----

    // The source's and the test's level in `count` equal sub-bands up to half the higher
    // sampling frequency, summed over the parts and scaled to a common maximum of 100. 0; or
    // 1 (2) when the source's (test's) first part holds fewer than 3 speech and 3 pause frames,
    // 3 for a count other than 8, 16 or 32; on a failure the arrays are untouched.
    int FillSpecPiars(float* reference, float* test, int count);
    // Scales both arrays of count values to their common maximum: the largest becomes exactly
    // 100, the others 100 x v / largest; all 0 when the largest is not above 0.
    static void ScaleSpecPairs(float* reference, float* test, int count);
    // Bins of the first part's speech accumulator when it holds 3 frames, else 0.
    int GetSrcSigIntegratorSize() const { return GetSigIntegratorSize(0); }

    int GetCodSigIntegratorSize() const { return GetSigIntegratorSize(1); }

    // The mean speech plus pause spectrum over the parts into out (the size above); the
    // number of values written.
    int FillSrcSigSpectrum(float* out) const { return FillSigSpectrum(0, out); }

    int FillCodSigSpectrum(float* out) const { return FillSigSpectrum(1, out); }

    // ---- Quality mappings ----

    // Percentage -> MOS-like value, with the upper bound and corrections of the options.
    double DoRetToMOS(double percent) const;
    // One MOS value rescaled to the upper bound.
    double ReBuildMOSPoint(double y) const;

    static constexpr double kSpeechWeight = 0.9;
    static constexpr double kPauseWeight = 0.1;

    // Options. Setters that clamp or refuse say so; the others store their argument.
    void SetNParts(int parts);       // -1, -2 kept; below 1 -> 1; above 10 -> 10
    void SetVMiter(int marks);       // above 0 accepted, capped at 30; else unchanged
    void SetSampleRate(int rate);    // FFT power, half and double size from the rate
    int SetFFTPowerBase(int power);  // 7..16 kept, else -1; returns the stored value
    void SetDiapasone(float low, float high);

    void EnableDeltaCorr(bool on) { m_Options.isDeltaCorr = on; }

    void SetFindingThresh(double value) { m_Options.findingThresh = value; }

    void SetFindingAvgThresh(double value) { m_Options.findingAvgThresh = value; }

    void SetFindingTShift(double seconds) { m_Options.findingTShift = seconds; }

    void EnableSNREvalItems(int item, bool on);  // items 0..5; others ignored

    void EnableJSONOutput(bool on) { m_Options.isJSONOutput = on; }

    void EnableEcho(bool on) { m_Options.isEcho = on; }

    void SetIntegrationMode(int mode) { m_Options.integrationMode = mode; }

    void SetMusicMode(bool on) { m_Options.isMusicMode = on; }

    long SetTstStartDelay(long samples);  // negative -> 0; returns the stored value

    void EnableSpFreqCorrection(bool on) { m_Options.isSpFreqCorrection = on; }

    void EnableSmartNorm(bool on) { m_Options.isSmartNorm = on; }

    void EnableRMS(bool on) { m_Options.isRMS = on; }

    void EnableENormalisation(bool on) { m_Options.isENormalisation = on; }

    void EnableAvlProcessor(bool on) { m_Options.isAvlProcessor = on; }

    void EnableVoIPFilter(bool on) { m_Options.isVoIPFilter = on; }

    void EnableLogFile(bool on) { m_Options.isLogFile = on; }

    void SetBWtCoeffType(int type) { m_Options.bwtCoeffType = type; }

    void EnableGradations(bool on);  // on also switches the psycho-normaliser on

    void SetFstCoefficient(float value) { m_Options.fstCoefficient = value; }

    void SetAbsoluteSrcTrim(bool absolute);  // each trim setter also switches trimming on
    void SetAbsoluteTstTrim(bool absolute);
    void SetSrcTrimLevel(double dB);
    void SetTstTrimLevel(double dB);

    void SetShortFileLength(double seconds) { m_Options.shortFileLength = seconds; }

    void EnablePitchHisto(bool calculate, bool use);
    void EnableLevelHisto(bool calculate, bool useValues, bool useSteps);
    void SetSrcFileCut(long start, long length);
    void SetTstFileCut(long start, long length);
    void EnableMOSUpperBound(float bound, float c1, float c2, float c3, bool on);

    void EnablePsyFilter(bool on) { m_Options.isPsyFilter = on; }

    // Stores the setting; false when the normaliser is switched off while gradations are on.
    bool EnablePsyNormer(bool on);

    void SetCriticalRBandsType(ECriticalBandTypes type) {
        m_Options.criticalBandsType = {type, true};
    }

    void SetNLCMode(ENoiseLevelCalculationMode mode) { m_Options.nlcMode = {mode, true}; }

    void SetFluidsLevelFlag(bool on) { m_Options.fluidsLevel = {on, true}; }

    void SetHearingThresholdFlag(bool on) { m_Options.hearingThreshold = {on, true}; }

    void SetHThreshShifterFlag(bool on) { m_Options.hThreshShifter = {on, true}; }

    void SetLongTermHThreshFlag(bool on) { m_Options.longTermHThresh = {on, true}; }

    void SetShortTermHThreshFlag(bool on) { m_Options.shortTermHThresh = {on, true}; }

    void SetTonesPartFlag(bool on) { m_Options.tonesPart = {on, true}; }

    void SetNoisesPartFlag(bool on) { m_Options.noisesPart = {on, true}; }

    void SetPostMaskingFlag(bool on) { m_Options.postMasking = {on, true}; }

    void SetPreMaskingFlag(bool on) { m_Options.preMasking = {on, true}; }

    void SetPainThresholdFlag(bool on) { m_Options.painThreshold = {on, true}; }

    const TVQOptions& GetOptions() const { return m_Options; }

    // 10 ms frame helpers (truncating toward zero).
    static int GetLFrame(int x) { return x / 100; }

    static int GetLFrame2(int x) { return 2 * (x / 100); }

    int GetErrorCode() const { return m_ErrorCode; }

    int GetFFTPower() const { return m_FFTPower; }

    int GetFFTHalfSize() const { return m_FFTHalfSize; }

    int GetFFTDoubleSize() const { return m_FFTDoubleSize; }

    double GetFactor() const { return m_Factor; }

    int GetMode() const { return m_Mode; }

    bool IsShortFlag() const { return m_IsShort; }

    CFaultsAnalyzer* GetCollector() const { return m_Collector; }

    // The reasons collector of the band scores (not owned; null: none). AllMainsFiles attaches
    // the application's for one comparison and lets it go afterwards.
    void AttachCollector(CFaultsAnalyzer* collector) { m_Collector = collector; }

    // The two recordings (the application selects their channels before a read).
    CSmartSamples* GetSrcData() { return &m_Src; }

    CSmartSamples* GetTestData() { return &m_Tst; }

    CSmartSamples* GetStore(int signal) { return signal == 0 ? &m_Src : &m_Tst; }

    // Read access to what a comparison built; signal 0 source, 1 test; part 0 .. 9; kind 0 .. 5.
    // References stay valid until FLFini or the next FLInit.
    const CFFT& GetFFT(int signal) const { return m_FFT.at(Index(signal)); }

    const TVMarks& GetMarks(int signal) const { return m_Marks.at(Index(signal)); }

    // Psychoacoustic filter of a slot (0 source, 1 test, 2 and 3 their backgrounds); null when
    // the filter option is off or the slot's signal has a rate the filter does not take.
    const CPsyFilter* GetPsyFilter(int slot) const { return m_PsyFilters.at(Index(slot)).get(); }

    const CIntegrator& GetSpeechIntegrator(int signal, int part) const {
        return m_Speech.at(Index(signal)).at(Index(part));
    }

    const CIntegrator& GetPauseIntegrator(int signal, int part) const {
        return m_Pause.at(Index(signal)).at(Index(part));
    }

    const CIntegrator& GetBackgroundIntegrator(int signal) const {
        return m_Background.at(Index(signal));
    }

    const CTVBandsTable& GetSpeechBands(int signal, int part, int kind) const {
        return m_SpeechBands.at(Index(signal)).at(Index(part)).at(Index(kind));
    }

    const CTVBandsTable& GetPauseBands(int signal, int part, int kind) const {
        return m_PauseBands.at(Index(signal)).at(Index(part)).at(Index(kind));
    }

    const CTVBandsTable& GetBackgroundBands(int signal, int kind) const {
        return m_BackgroundBands.at(Index(signal)).at(Index(kind));
    }

    const CTVSNRBandsTable& GetSpeechSNRBands(int signal, int part, int kind) const {
        return m_SpeechSNR.at(Index(signal)).at(Index(part)).at(Index(kind));
    }

    const CTVSNRBandsTable& GetPauseSNRBands(int signal, int part, int kind) const {
        return m_PauseSNR.at(Index(signal)).at(Index(part)).at(Index(kind));
    }

    const TVLensData& GetLens(int signal, int part) const {
        return m_Lens.at(Index(signal)).at(Index(part));
    }

    const TVSignalFacts& GetSignalFacts(int signal) const { return m_Facts.at(Index(signal)); }

    // Number of parts of the last pass (1 .. 10 once a pass has set it).
    int GetParts() const { return m_Parts; }

    double GetPitchDisturbance() const { return m_PitchDisturbance; }

    double GetStepDisturbance() const { return m_StepDisturbance; }

    double GetValueDisturbance() const { return m_ValueDisturbance; }

private:
    using TBandKinds = std::array<CTVBandsTable, kVQBandKinds>;
    using TSNRBandKinds = std::array<CTVSNRBandsTable, kVQBandKinds>;
    template <typename T>
    using TPerPart = std::array<std::array<T, kVQMaxParts>, kVQSignals>;

    static std::size_t Index(int i) { return static_cast<std::size_t>(i); }

    // The entry points' store check: the FFT sizes recomputed from the edition's limit when the
    // source store is empty, then both stores must hold two FFT halves; false with the code
    // stored otherwise.
    bool CheckStoreSizes(int sourceCode, int testCode);
    // Store checks of LOpenFiles after the reads; both stores are reset on a failure.
    int CheckOpenedStores();
    // Stores the code as the engine's error code and returns it.
    int Fail(int code);
    // Trimming of one recording by its trim options (pass steps 8 and 9).
    void Trim(int signal);
    // Voice activity marks, start and end of both recordings, with their span checks (the
    // two-FFT-halves one when asked and the comparison is not short): 0 or the code (stored).
    int MarkActivity(bool checkHalves);
    // The number of parts, the part lengths ps and pt, the duration and activity factor, and
    // the timing facts for the collector.
    void SplitIntoParts(std::int64_t& ps, std::int64_t& pt);
    // Part p of both recordings into their accumulators, from srcPos (ps samples) and tstPos
    // (pt samples), then CutFluids on the four: 0 or code 12 / 13 (stored).
    int AccumulatePart(int p, std::int64_t srcPos, std::int64_t ps, std::int64_t tstPos,
                       std::int64_t pt);
    // The end of every band score: delta correction, band group, floor at 0, short factor.
    double FinishScore(double score, double excess, int n, bool report) const;
    int GetSigIntegratorSize(int signal) const;
    int FillSigSpectrum(int signal, float* out) const;

    // What one band of a score gives: a weighted loss (the band is present in the source), the
    // share of one band off (present in the test alone), or nothing.
    struct TBandOutcome {
        enum EKind { kNothing, kLoss, kExtra } kind = kNothing;
        double loss = 0.0;         // weighted, before the cap
        bool sourceAbove = false;  // the sign of the loss handed to the collector

        static TBandOutcome Loss(double loss, bool sourceAbove) {
            return {kLoss, loss, sourceAbove};
        }

        static TBandOutcome Extra(bool extra) { return {extra ? kExtra : kNothing, 0.0, false}; }
    };

    // The band loop of the scores: row(i, weight) gives each band's outcome; the losses are
    // capped, reported and taken off 100, then FinishScore.
    template <typename TTable, typename TRow>
    double ScoreBands(const TTable* source, const TTable* test, bool report, TRow row);
    // Folds one band score over the parts and kinds of the last pass.
    template <typename TScore, typename TTables>
    double Integrate(TScore score, const TTables& speechSource, const TTables& speechTest,
                     const TTables& pauseSource, const TTables& pauseTest);

    TVQOptions m_Options;

    // Signal objects, all owned; index 0 is the source, 1 the test.
    std::array<CFFT, kVQSignals> m_FFT;
    TPerPart<CIntegrator> m_Speech;
    TPerPart<CIntegrator> m_Pause;
    std::array<CIntegrator, kVQSignals> m_Background;
    TPerPart<TBandKinds> m_SpeechBands;
    TPerPart<TBandKinds> m_PauseBands;
    std::array<TBandKinds, kVQSignals> m_BackgroundBands;
    TPerPart<TSNRBandKinds> m_SpeechSNR;
    TPerPart<TSNRBandKinds> m_PauseSNR;
    TPerPart<TVLensData> m_Lens;
    std::array<CNeutralizer, 32> m_Spare;  // for the alternative passes
    // Source, test, source background, test background. Null unless the filter option is on
    // and the filter accepted its signal.
    std::array<std::unique_ptr<CPsyFilter>, kVQPsyFilters> m_PsyFilters{};
    CSmartSamples m_Src;
    CSmartSamples m_Tst;
    std::array<TVMarks, kVQSignals> m_Marks;
    CCorrelator2D m_Correlator2D;
    CCorrelator m_Correlator;

    // Measurements of the current comparison.
    std::array<TVSignalFacts, kVQSignals> m_Facts;
    double m_PitchDisturbance = 0.0;
    double m_StepDisturbance = 0.0;
    double m_ValueDisturbance = 0.0;
    std::int32_t m_Parts = 5;

    double m_Factor = 1.0;  // duration and activity factor of the last pass
    std::int32_t m_ErrorCode = VQE_NONE;
    std::int32_t m_FFTPower = 12;
    std::int32_t m_FFTHalfSize = 2048;
    std::int32_t m_FFTDoubleSize = 8192;
    bool m_IsShort = false;
    std::int32_t m_Mode = 0;
    CFaultsAnalyzer* m_Collector = nullptr;  // not owned; null: no reasons report
};
