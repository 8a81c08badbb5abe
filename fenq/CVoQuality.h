#pragma once
// The application object of fenq: one instance lives for the whole run. It holds the option
// state filled by the command line, the input record of a comparison and the comparison engine,
// and it carries the mode handlers. Name setters copy into the record's fixed buffers and return
// false, changing nothing, for a text that does not fit; the spectrum-pairs and codec library
// names are kept as pointers to the argument text, which outlives the object.

#include "fenq/CCodecQualityInData.h"
#include "fenq/TNameBuffer.h"
#include "fenq/engine/CFaultsAnalyzer.h"
#include "fenq/engine/CMainVQProcessor.h"
#include "fenq/synthesis/CSignalBands.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CVoQuality {
public:
    static constexpr std::size_t kSoundNameSize = 128;

    CVoQuality() = default;
    // Releases the engine's per-run data before the members go.
    ~CVoQuality();
    CVoQuality(const CVoQuality&) = delete;
    CVoQuality& operator=(const CVoQuality&) = delete;

    // Mode handlers; each returns the exit status of its mode.
    int OnTestsCodecQuality();
    // Files mode: 0, the engine's code, the echo finder's code, or a status of FenqOutputs.h
    // (an output naming an input, a file that could not be written).
    int OnTestsCompareFiles(bool print);
    // Generate mode: dispatch on the "-sn" name; the header flag asks for a WAV header.
    int OnHSMGenerate(bool header);
    int OnHSMGenerateAllSpeech(bool header);
    int OnHMSGenerateOneSound(bool header);
    int OnHMSGenerateNoise(int model, int rate, bool header);
    // Find mode (reached only through the find parser): where the "-org" recording lies in the
    // "-smp" one, printed as "Time = %f" and "Prob = %f" lines; 0, or -1 after the engine's
    // message (the record's time found is then -1.0).
    int OnTestsFindInFiles();
    // Folder mode: 0, or a status of FenqOutputs.h (an output naming an input, a report that
    // could not be written, a folder that does not open, no pair compared).
    int OnTestsCompareFolderFiles(bool print);
    // The "-h sndn" topic: the sound names of the speech-sound database; returns 0.
    int OnPrintSoundsNames();

    // ---- Codec path and in-memory comparisons (an embedding interface) ----
    // The entries of a codec for the codec path (command-line runs never have any).
    void SetCodecEntries(TCodecGetFrameSize frameSize, TCodecReCode recode, int rate);
    // The band-noise model of "-src gen" at the codec's rate to a raw file.
    bool MakeCodecDataFile(const char* path);
    // Compares two 16-bit signals in memory and prints like codec mode when `print` is on: 0, or
    // -1 after the engine's message. The Add form appends to the signals held (-1 when a channel
    // count or rate differs from theirs); a success empties both.
    int OnTestAudioData(int sourceRate, int sourceChannels, const std::int16_t* sourceSamples,
                        int sourceCount, int testRate, int testChannels,
                        const std::int16_t* testSamples, int testCount, bool print);
    int OnTestAddAudioData(int sourceRate, int sourceChannels, const std::int16_t* sourceSamples,
                           int sourceCount, int testRate, int testChannels,
                           const std::int16_t* testSamples, int testCount, bool print);
    void PrintQuality(double percent);
    // The estimate lines of the last result into buffer[0 .. size), cut to fit; returns their
    // full length.
    int SPrintQuality(char* buffer, int size);
    int GetSPQualityStringSize();  // the lines' length plus 10
    // The chosen value of the last result, or -1.0 when its output is off.
    double _DoRetToPercent() const;
    double _DoRetToMOS() const;
    double _DoRetToPESQ() const;
    // By its header: a rate up to the edition's limit, a sample format 0 to 5, at most the
    // edition's channels and at least 2 s of sound.
    bool IsFileFormatSupportable(const char* name) const;
    // The source by its header, the test file read whole: formats 0 to 6, at most the edition's
    // channels each, the source rate within the limit and at least 2 s of sound in both.
    bool AreFilesComparable(const char* source, const char* test) const;
    // The spectrum pairs of the last comparison for the "-specp" count: 2 x count, or -3 for a
    // count outside 8 to 32. The array form writes them interleaved (source, test) into
    // out[0 .. size): 2 x count, -3, -(10 x engine code + 4) when the engine has none, or -1,
    // writing nothing, when out is null or holds fewer than 2 x count values.
    int GetSpecPairsSize() const;
    int GetSpecPairsArray(float* out, int size);
    // The text the "-specp" file holds for the same comparison (its text form), and its length
    // without the terminator. The fill writes it into buffer[0 .. size), cut to fit and always
    // terminated, and returns the full length.
    int GetSpecPairsStringSize();
    int FillSpecPairsString(char* buffer, int size);

    // The engine's mean spectra of the last comparison (source, test): their number of bins (0
    // when the first part took too few speech frames), and the values into out[0 .. size);
    // the number written, 0 when out is null or shorter than the spectrum.
    int GetSrcSignalSpecSize() const { return m_Engine.GetSrcSigIntegratorSize(); }

    int GetTstSignalSpecSize() const { return m_Engine.GetCodSigIntegratorSize(); }

    int FillSrcSignalSpecArray(float* out, int size) const;
    int FillTstSignalSpecArray(float* out, int size) const;

    // The reasons report of the collector as text (or JSON with JSON output); null when it
    // cannot be prepared. Valid until the next preparation or comparison.
    const char* GetPFaultsAnalysisString() { return m_Faults.GetPAnalysisString(); }

    // The chosen estimates of a percentage on the console: "\tPercent value\t%3.2lf\n" and
    // the MOS-like and PESQ-like lines; the percentage whenever neither of the others is chosen.
    void PrintEstimates(double percent);
    // The same estimates to the reasons collector, when a reasons report file is named.
    void AddQualityResultsToAnalyzer(double percent);
    // The estimate columns of one folder row ("\t" and "%3.2f" with a decimal comma each) and
    // the line end, to the report or, when it is null, to the console.
    void PrintQualityFile(std::FILE* report, double percent);

    // One estimate of a percentage: whether it is shown, and its value.
    struct TEstimate {
        bool chosen;
        double value;
    };

    // Percent, MOS-like and PESQ-like values in that order; the percentage is chosen whenever
    // neither of the others is (and stays chosen).
    std::array<TEstimate, 3> ChosenEstimates(double percent);

    // The spectrum pairs of the last comparison to the "-specp" file (text lines with decimal
    // commas, or JSON with JSON output) and to the reasons collector. Returns 0, or
    // kStatusOutputNotWritten after the message naming a file that could not be written (left
    // as it was).
    int WriteSpecPairs();
    // The same pairs to the collector, and the file's content into text: false when no file is
    // to be written.
    bool PrepareSpecPairs(std::string& text);
    bool IsSpecPairsFileNamed() const;

    // ---- Echo listing ----

    enum EchoDataType : int { kEchoSource = 0, kEchoTest = 1 };

    // One channel of one chunk of a recording.
    struct InputChunk {
        float startMs = 0.0f;
        const float* samples = nullptr;  // owned by the caller
        int count = 0;
        int rate = 0;  // Hz
        int channel = 0;
    };

    // One echo found in a chunk.
    struct EchoPoint {
        float startMs = 0.0f;   // chunk start
        float duration = 0.0f;  // chunk length, s
        float delayMs = 0.0f;
        float levelDb = 0.0f;
        int channel = 0;
    };

    // The echoes of the engine's source or test recording, chunk by chunk of the echo interval
    // and channel by channel: 0, or the first non-zero code of the finder. The channels of a
    // multi-channel recording held as a mix are read anew from the file the record names.
    int OnEchoDetect(CMainVQProcessor& engine, EchoDataType kind, std::vector<EchoPoint>& points);
    // One chunk through the echo finder, its echoes appended to points: the finder's code. A
    // chunk without samples or too short for the delay range has no echo and is not read.
    int OnCheckChunkForEchoMono(const InputChunk& chunk, std::vector<EchoPoint>& points);
    // The list as text, every line ended with "\r\n": files mode prints it on the console, or
    // writes it into the reasons file it commits; with JSON output the same list is a member of
    // the report (EchoListingFacts).
    static std::string EchoListingText(EchoDataType kind, const std::vector<EchoPoint>& points);
    static TFaultsEchoList EchoListingFacts(EchoDataType kind,
                                            const std::vector<EchoPoint>& points);

    // Names (false: the text does not fit its buffer; nothing changed).
    bool SetSrcVoiceFileName(const char* name);

    bool SetReCodedFileName(const char* name) { return m_InData.tstFileName.Assign(name); }

    bool SetSrcFilesFolder(const char* folder, const char* extension);

    bool SetReCodedFilesFolder(const char* folder) {
        return m_InData.tstFilesFolder.Assign(folder);
    }

    bool SetFilesReportFileName(const char* name) {
        return m_InData.filesReportFileName.Assign(name);
    }

    bool SetFaultsReportFileName(const char* name) {
        return m_InData.faultsReportFileName.Assign(name);
    }

    bool SetOutSpeechModelFileName(const char* name) { return m_OutFileName.Assign(name); }

    bool SetPhonemeName(const char* name) { return m_PhonemeName.Assign(name); }

    bool SetCodecDLLFileName(const char* name);

    // Application settings.
    void SetVoiceSourceType(int type);
    void SetSignalSizeType(int size);
    void SetQualityMode(int mode);  // 0, 1, 2 kept; anything else is 3

    int GetQualityMode() const { return m_InData.qualityMode; }

    void SetNumbebersOfLinksPoints(int points);
    void SetEnvelopeSmoothingLevel(int level);

    void SetSMVoiceType(int voice) { m_VoiceType = voice; }

    void SetPhonemeLength(int samples) { m_PhonemeLength = samples; }

    void EnableCodecPerformanceCalculation(bool on) { m_IsCodecPerformance = on; }

    void EnableTiming(bool on) { m_IsTiming = on; }

    void SetSpecPairsOut(const char* file, int count);

    void SetNumDDigits(int digits) { m_NumDDigits = digits; }

    void EnableTstEcho(bool on) { m_IsTstEcho = on; }

    void EnableSrcEcho(bool on) { m_IsSrcEcho = on; }

    void SetEchoInterval(int ms) { m_EchoInterval = ms; }

    void SetEchoMinDelay(int ms) { m_EchoMinDelay = ms; }

    void SetEchoMaxLength(int ms) { m_EchoMaxLength = ms; }

    void SetTstChannel(int channel) { m_TstChannel = channel; }

    void SetSrcChannel(int channel) { m_SrcChannel = channel; }

    void EnableJSONOutput(bool on);
    void EnableEnergyNormalization(bool on, bool rms);
    // Chooses the printed estimates from letters ('%', 'm', 'p') or words ("MOS", "PESQ");
    // false when the text chooses none.
    bool SetOutputEstimations(const char* text);

    // Engine settings, forwarded unchanged.
    void SetCoefficientsType(int type) { m_Engine.SetBWtCoeffType(type); }

    void EnableDeltaCorr(bool on) { m_Engine.EnableDeltaCorr(on); }

    void SetIntegrationMode(int mode) { m_Engine.SetIntegrationMode(mode); }

    void SetMusicMode(bool on) { m_Engine.SetMusicMode(on); }

    void SetTstStartDelay(long samples) { m_Engine.SetTstStartDelay(samples); }

    void EnableSpFreqCorrection(bool on) { m_Engine.EnableSpFreqCorrection(on); }

    void EnablePsyFilter(bool on) { m_Engine.EnablePsyFilter(on); }

    bool EnablePsyNormer(bool on) { return m_Engine.EnablePsyNormer(on); }

    void SetFFTPowerBase(int power) { m_Engine.SetFFTPowerBase(power); }

    void EnableSmartNorm(bool on) { m_Engine.EnableSmartNorm(on); }

    void EnableAvlProcessor(bool on) { m_Engine.EnableAvlProcessor(on); }

    void EnableVoIPFilter(bool on) { m_Engine.EnableVoIPFilter(on); }

    void EnableGradations(bool on) { m_Engine.EnableGradations(on); }

    void SetAbsoluteSrcTrim(bool absolute) { m_Engine.SetAbsoluteSrcTrim(absolute); }

    void SetAbsoluteTstTrim(bool absolute) { m_Engine.SetAbsoluteTstTrim(absolute); }

    void SetSrcTrimLevel(double dB) { m_Engine.SetSrcTrimLevel(dB); }

    void SetTstTrimLevel(double dB) { m_Engine.SetTstTrimLevel(dB); }

    void SetShortFileLength(double seconds) { m_Engine.SetShortFileLength(seconds); }

    void SetFstCoefficient(float value) { m_Engine.SetFstCoefficient(value); }

    void SetSrcFileCut(long start, long length) { m_Engine.SetSrcFileCut(start, length); }

    void SetTstFileCut(long start, long length) { m_Engine.SetTstFileCut(start, length); }

    void EnablePitchHisto(bool calculate, bool use) { m_Engine.EnablePitchHisto(calculate, use); }

    void EnableLevelHisto(bool calculate, bool useValues, bool useSteps) {
        m_Engine.EnableLevelHisto(calculate, useValues, useSteps);
    }

    void EnableMOSUpperBound(float bound, float c1, float c2, float c3, bool on) {
        m_Engine.EnableMOSUpperBound(bound, c1, c2, c3, on);
    }

    void EnableSNREvalItems(int item, bool on) { m_Engine.EnableSNREvalItems(item, on); }

    void SetDiapasone(float low, float high) { m_Engine.SetDiapasone(low, high); }

    void SetFluidsLevelFlag(bool on) { m_Engine.SetFluidsLevelFlag(on); }

    void SetHearingThresholdFlag(bool on) { m_Engine.SetHearingThresholdFlag(on); }

    void SetHThreshShifterFlag(bool on) { m_Engine.SetHThreshShifterFlag(on); }

    void SetLongTermHThreshFlag(bool on) { m_Engine.SetLongTermHThreshFlag(on); }

    void SetShortTermHThreshFlag(bool on) { m_Engine.SetShortTermHThreshFlag(on); }

    void SetTonesPartFlag(bool on) { m_Engine.SetTonesPartFlag(on); }

    void SetNoisesPartFlag(bool on) { m_Engine.SetNoisesPartFlag(on); }

    void SetPostMaskingFlag(bool on) { m_Engine.SetPostMaskingFlag(on); }

    void SetPreMaskingFlag(bool on) { m_Engine.SetPreMaskingFlag(on); }

    void SetPainThresholdFlag(bool on) { m_Engine.SetPainThresholdFlag(on); }

    // Find-mode fields of the record.
    void SetFindingThresh(double value) { m_InData.findingThresh = value; }

    void SetFindingAvgThresh(double value) { m_InData.findingAvgThresh = value; }

    void SetFindingTShift(double seconds) { m_InData.findingTShift = seconds; }

    // Read access for the modes and the tests.
    const CCodecQualityInData& GetInData() const { return m_InData; }

    const CMainVQProcessor& GetEngine() const { return m_Engine; }

    const CFaultsAnalyzer& GetFaultsAnalyzer() const { return m_Faults; }

    const char* GetCodecDLLFileName() const { return m_CodecDLLFileName; }

    int GetGeneratedSource() const { return m_IsGeneratedSource; }

    int GetSignalSizeType() const { return m_SignalSize; }

    const char* GetOutSpeechModelFileName() const { return m_OutFileName.c_str(); }

    const char* GetPhonemeName() const { return m_PhonemeName.c_str(); }

    int GetSMVoiceType() const { return m_VoiceType; }

    int GetPhonemeLength() const { return m_PhonemeLength; }

    bool IsCodecPerformance() const { return m_IsCodecPerformance; }

    int GetNumbebersOfLinksPoints() const { return m_LinksPoints; }

    int GetEnvelopeSmoothingLevel() const { return m_SmoothingLevel; }

    bool IsOutPercent() const { return m_IsOutPercent; }

    bool IsOutMOS() const { return m_IsOutMOS; }

    bool IsOutPESQ() const { return m_IsOutPESQ; }

    bool IsTiming() const { return m_IsTiming; }

    const char* GetSpecPairsFileName() const { return m_SpecPairsFileName; }

    int GetSpecPairsCount() const { return m_SpecPairsCount; }

    int GetNumDDigits() const { return m_NumDDigits; }

    bool IsJSONOutput() const { return m_IsJSONOutput; }

    bool IsTstEcho() const { return m_IsTstEcho; }

    bool IsSrcEcho() const { return m_IsSrcEcho; }

    int GetEchoInterval() const { return m_EchoInterval; }

    int GetEchoMinDelay() const { return m_EchoMinDelay; }

    int GetEchoMaxLength() const { return m_EchoMaxLength; }

    int GetTstChannel() const { return m_TstChannel; }

    int GetSrcChannel() const { return m_SrcChannel; }

private:
    // The comparison of the record's two stores, its console lines and the hand-offs after it.
    int CompareInMemory(bool print);
    // The channels and rates of the signals just put into the record's stores, then the
    // comparison.
    int CompareHeldSignals(int sourceRate, int sourceChannels, int testRate, int testChannels,
                           bool print);
    std::string FormatQuality(double percent);
    // The engine's spectrum pairs for the "-specp" count into the two arrays (resized to it):
    // the engine's result, 0 on success.
    int FillSpecPairs(std::vector<float>& source, std::vector<float>& test);
    // The text of the "-specp" file for an engine result and its pairs.
    static std::string SpecPairsText(int result, const std::vector<float>& source,
                                     const std::vector<float>& test);

    // Declaration order is destruction order in reverse: the reasons collector goes first, then
    // the engine, the band-noise generator and the record.
    CCodecQualityInData m_InData;
    CSignalBands m_SignalBands;
    CMainVQProcessor m_Engine;
    CFaultsAnalyzer m_Faults;

    const char* m_CodecDLLFileName = nullptr;
    int m_IsGeneratedSource = 0;  // 1 when the source kind is not a file
    int m_SignalSize = 1;         // band-noise source: 0 short, 1 normal, 2 long
    TNameBuffer<CCodecQualityInData::kNameSize> m_OutFileName;  // generate mode output
    TNameBuffer<kSoundNameSize> m_PhonemeName;                  // generate mode sound or model
    int m_VoiceType = 0;                                        // 0 female, 1 male
    int m_PhonemeLength = 8000;                                 // samples
    bool m_IsCodecPerformance = false;
    int m_LinksPoints = -1;     // copy of the record's value, for the PESQ-like mapping
    int m_SmoothingLevel = -1;  // copy of the record's value
    bool m_IsOutPercent = true;
    bool m_IsOutMOS = true;
    bool m_IsOutPESQ = false;
    bool m_IsTiming = false;
    const char* m_SpecPairsFileName = nullptr;
    int m_SpecPairsCount = 0;
    int m_NumDDigits = 0;  // stored only
    bool m_IsJSONOutput = false;
    bool m_IsTstEcho = false;
    bool m_IsSrcEcho = false;
    int m_EchoInterval = 4096;   // ms
    int m_EchoMinDelay = 50;     // ms
    int m_EchoMaxLength = 3000;  // ms
    int m_TstChannel = -1;       // -1: weighted mix of all channels
    int m_SrcChannel = -1;
};
