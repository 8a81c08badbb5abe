#pragma once
// The comparison engine of fenq: compares a source (reference) recording with a test (degraded)
// one and rates the test in percent. This header holds the engine's option state with its
// defaults and limits, the FFT-size rule and the engine's error codes; the signal objects and the
// comparison itself are added beside them. Frequencies in Hz, levels in dB, lengths in samples
// unless a setter says otherwise.

#include <array>
#include <cstdint>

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
    VQE_SRC_RATE = 6,          // never produced
    VQE_TST_RATE = 7,          // never produced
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

    // Psychoacoustic filter settings. The critical-band type and the noise-level rule join them
    // once their types exist (fenq/psycho).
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

private:
    TVQOptions m_Options;

    // Signal objects (sample stores, FFTs, accumulators, band tables, psychoacoustic filters,
    // activity marks, correlators) and the measurements of a comparison go here.

    double m_Factor = 1.0;  // duration and activity factor of the last pass
    std::int32_t m_ErrorCode = VQE_NONE;
    std::int32_t m_FFTPower = 12;
    std::int32_t m_FFTHalfSize = 2048;
    std::int32_t m_FFTDoubleSize = 8192;
    bool m_IsShort = false;
    std::int32_t m_Mode = 0;
    CFaultsAnalyzer* m_Collector = nullptr;  // not owned; null: no reasons report
};
