#pragma once
// Collector of the facts that explain one comparison's quality loss, and writer of the reasons
// report as text or as JSON (both made from the rows of CFaultsAnalyzer_internal.h). The engine
// and the application hand facts in through the setters; times given in seconds are kept in ms,
// levels in dB, band losses in points of the band scores. The collector owns its report text (a
// 65536-byte block); GetPAnalysisString's pointer stays valid until the next preparation, Reset
// or destruction.

#include <rapidjson/document.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Band losses of one frequency range: all of them, and the magnitudes of those with negative and
// with positive sign (positive: the source exceeds the test).
struct TFaultsBandLoss {
    double sum = 0.0;
    double minus = 0.0;
    double plus = 0.0;
};

// The facts of one recording (source or test).
struct TFaultsSignalFacts {
    double initialDelay = 0.0;  // ms of silence before the active region
    double finalDelay = 0.0;    // ms of silence after it
    double signalLength = 0.0;  // usable length, ms
    double snr = 0.0;           // dB

    bool pitchFlag = false;
    // p1 (above 0 when the pitch is valid), p2 mean pitch, p3 pitch delta (Hz), p4, p5.
    std::array<double, 5> pitch{-1.0, -1.0, -1.0, -1.0, -1.0};

    double rmsBounded = -1.0;
    double rmsClassic = -1.0;
    bool rmsSet = false;
    bool rmsBoundedValid = false;

    double energyAverage = -1.0;  // dB
    double energyMinimum = -1.0;
    double energyMaximum = -1.0;
    bool energySet = false;

    int16_t sampleAverage = 0;
    int16_t sampleMinimum = 0;
    int16_t sampleMaximum = 0;
    bool samplesSet = false;

    double clipping = 0.0;           // %
    double activeSpeechRatio = 0.0;  // %

    double trimLevel = 0.0;  // dB
    double trimHead = 0.0;   // ms removed at the head
    double trimTail = 0.0;   // ms removed at the tail
    bool trimSet = false;

    int32_t echoCount = 0;
    double echoLevel = 0.0;  // dB of the strongest echo
    double echoDelay = 0.0;  // s
    bool echoSet = false;

    double vadPowerAverage = 0.0;  // dB
    double vadPowerActive = 0.0;
    double vadPowerPassive = 0.0;
};

constexpr int kFaultsMaxPairs = 128;

// One echo of the application's echo listing, as the listing prints it.
struct TFaultsEchoPeak {
    int channel = 0;
    int chunkStartMs = 0;  // truncated to whole ms
    int delayMs = 0;       // truncated to whole ms
    double levelDb = 0.0;
};

// The echo listing of one recording: every echo found is counted, those with a delay are listed.
struct TFaultsEchoList {
    std::string file;  // "source file" or "test file"
    int peaks = 0;
    std::vector<TFaultsEchoPeak> listed;
};

// Everything one comparison hands to the collector; construction gives the defaults of Reset.
struct TFaultsFacts {
    TFaultsBandLoss low;      // below 1000 Hz
    TFaultsBandLoss mid;      // 1000 to 3000 Hz
    TFaultsBandLoss high;     // above 3000 Hz
    TFaultsBandLoss total;    // whole band
    double bandGroups = 0.0;  // band tables reported (speech band scores)

    TFaultsSignalFacts source;
    TFaultsSignalFacts test;

    double durationRatio = 0.0;       // derived by a report preparation
    double delayDifference = 0.0;     // derived by a report preparation, ms
    double activityDistortion = 0.0;  // voice activity agreement (1 = agreement)

    double integralsEnergiesRate = 0.0;
    bool integralsEnergiesRateSet = false;
    double pitchDisturbance = 0.0;
    double valuesDisturbance = 0.0;
    double stepsDisturbance = 0.0;

    bool clippingSet = false;
    bool activeSpeechRatioSet = false;

    std::array<float, kFaultsMaxPairs> sourcePairs{};
    std::array<float, kFaultsMaxPairs> testPairs{};
    int32_t pairCount = 0;
    bool pairsSet = false;

    double percent = 0.0;
    bool percentSet = false;
    double mos = 0.0;
    bool mosSet = false;
    double pesq = 0.0;
    bool pesqSet = false;

    // The echo listings of a run with JSON output, in the order they were made; only the JSON
    // form carries them (the text form has the listing appended after it by the application).
    std::vector<TFaultsEchoList> echoLists;
};

class CFaultsAnalyzer {
public:
    static constexpr std::size_t kReportTextSize = 65536;
    // The one reason given when no reason block applies.
    static constexpr const char* kNoReasonLine =
        "Cannot determine the major reason for audio quality loss.";

    CFaultsAnalyzer() = default;
    CFaultsAnalyzer(const CFaultsAnalyzer&) = delete;
    CFaultsAnalyzer& operator=(const CFaultsAnalyzer&) = delete;

    // Back to the defaults, report text freed; json chooses the report form.
    void Reset(bool json);

    // Band losses of the band scores: one signed loss per band (lo, hi in Hz), one group per
    // scored speech band table.
    void AddOneBand(double lo, double hi, double loss);
    void IncNBoundsGroups();

    // Facts of the comparison pass; delays and lengths in seconds.
    void SetInitialDelay(double source, double test);
    void SetFinalDelay(double source, double test);
    void SetSignalsLength(double source, double test);
    void SetActivityDistortion(double ratio);
    void SetSNRs(double source, double test);
    void SetSrcRMS(double bounded, bool boundedValid, double classic);
    void SetCodRMS(double bounded, bool boundedValid, double classic);
    void SetSrcEnergyExt(double average, double minimum, double maximum);
    void SetCodEnergyExt(double average, double minimum, double maximum);
    void SetSrcSamplesExt(short average, short minimum, short maximum);
    void SetCodSamplesExt(short average, short minimum, short maximum);
    void SetClipping(double source, double test);
    void SetASR(double source, double test);
    void SetSrcTrim(double level, double head, double tail);
    void SetCodTrim(double level, double head, double tail);
    void SetPitchDisturbance(double value);
    void SetLevelsDisturbance(double values, double steps);
    void SetSrcPitchType(bool flag, double p1, double p2, double p3, double p4, double p5);
    void SetCodPitchType(bool flag, double p1, double p2, double p3, double p4, double p5);
    void SetSrcEcho(int count, double level, double delay);
    void SetCodEcho(int count, double level, double delay);
    void SetSrcVADPowers(double average, double active, double passive);
    void SetCodVADPowers(double average, double active, double passive);
    void SetGenEnergyCoeff(double rate);

    // Facts of the application. A count outside 1..128 (or a null array) changes nothing.
    void SetSpectPairs(const float* source, const float* test, int count);
    void SetQualityValuePercent(double value);
    void SetQualityValueMOS(double value);
    void SetQualityValuePESQ(double value);
    void AddEchoList(TFaultsEchoList list);

    // Reports. WriteAnalysisData prepares the report in the chosen form and writes it with one
    // added newline; false when the preparation fails or the file cannot be written.
    bool WriteAnalysisData(const char* path);
    bool PrepareFaultsString();
    const char* GetPAnalysisString();  // null when the preparation failed
    bool PrepareFaultsStringText();
    bool PrepareFaultsStringJSON();
    static const char* GetBoolName(bool value);

    // SNR (dB) -> the base value of the SNR table, and the MOS-like value 5 - base (1..5).
    static double CalculateBaseMOSbySNR(double snr);
    static double CalculateMOSbySNR(double snr);

    const TFaultsFacts& GetFacts() const { return mFacts; }

    bool IsJSON() const { return mJSON; }

    // The JSON form: SaveFaultsTo adds "FenqReport" (a copy of AssembleDataToRJsonDoc's
    // object) to a document object; 1 for a null document (nothing added), else 0.
    int SaveFaultsTo(rapidjson::Document* document);
    rapidjson::Document AssembleDataToRJsonDoc();
    // One member of "ValuesArray": {"SourceValue", "DegradedValue"} as numbers (null when not
    // finite), integers or the words "true" and "false", and "Units" when units is not null.
    static void PushBackValuesArrayItem(rapidjson::Value& values,
                                        rapidjson::Document::AllocatorType& allocator,
                                        const char* name, double source, double degraded,
                                        const char* units);
    static void PushBackValuesArrayItemLong(rapidjson::Value& values,
                                            rapidjson::Document::AllocatorType& allocator,
                                            const char* name, long long source,
                                            long long degraded, const char* units);
    static void PushBackValuesArrayItemBool(rapidjson::Value& values,
                                            rapidjson::Document::AllocatorType& allocator,
                                            const char* name, bool source, bool degraded);

private:
    // Derivations shared by both forms: durationRatio, delayDifference and, once, the band sums
    // divided by bandGroups.
    void DeriveReportValues();
    // Frees the old report text and returns a new zero-filled block of kReportTextSize bytes, or
    // of `size` when that is more.
    char* NewReportText(std::size_t size = 0);

    TFaultsFacts mFacts;
    bool mJSON = false;
    std::vector<char> mReportText;  // empty: no report prepared
};
