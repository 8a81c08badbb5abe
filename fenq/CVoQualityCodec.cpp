// Codec mode and the in-memory comparisons of the application object. No codec library is ever
// loaded from a name, so from the command line codec mode ends with its message; an embedding
// caller can hand in a codec's entries (SetCodecEntries) and then runs the whole path.

#include "fenq/CVoQuality.h"
#include "fenq/VQcmd.h"
#include "fenq/engine/FenqEdition.h"
#include "fenq/engine/QualityMappings.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

// Compares signals held in memory and hands out the result as printed text, bounded strings,
// numbers or arrays. Codec mode and the two audio-data entry points each fill the source and test
// stores in m_InData.codec, reset the engine and m_Faults, and then meet in CompareInMemory. The
// formatting and _DoRet methods read m_InData.resultPercent, so a comparison has to come before
// them. The two file checks stand apart: they use local stores and leave the object's own signals
// alone.
constexpr double kShortestSeconds = 2.0;

// Bytes of one sample of a source format; 0 for none.
int FormatBytes(int format) {
    // The 0 for an unlisted format makes ReadHeaderFacts skip its division, so the duration stays
    // 0 and the file fails the shortest-length test.
    switch (format) {
        case eSFPcm16:
            return 2;
        case eSFPcm8:
        case eSFALaw:
        case eSFMuLaw:
            return 1;
        case eSFPcm32:
        case eSFFloat32:
            return 4;
        case eSFPcm24:
            return 3;
        default:
            return 0;
    }
}

// The defaults describe an unusable file, so an early return from ReadHeaderFacts is rejected by
// both callers through the read flag.
struct THeaderFacts {
    bool read = false;
    int rate = 0;
    int format = eSFNone;
    int channels = 0;
    double seconds = 0.0;
};

THeaderFacts ReadHeaderFacts(const char* name) {
    THeaderFacts facts;
    CSmartSamples store;
    if (name == nullptr || store.ReadFileHeader(name) != 0) {
        return facts;
    }
    facts.read = true;
    facts.rate = store.GetSampleRate();
    facts.format = store.GetSampleType();
    facts.channels = store.GetNChannels();
    const int frameBytes = FormatBytes(facts.format) * facts.channels;
    // Guards both divisions against zero. For example, 64000 bytes of 16-bit stereo at 8000 Hz
    // give 64000 / 4 / 8000 = 2.0 seconds, which just meets kShortestSeconds.
    if (frameBytes > 0 && facts.rate > 0) {
        // The header's count is the data size in bytes.
        facts.seconds = static_cast<double>(store.GetNSamples()) / frameBytes / facts.rate;
    }
    return facts;
}

// Both limits are inclusive and are looked up by the edition index; a zero or negative rate or
// channel count fails.
bool WithinEdition(int rate, int channels) {
    return rate > 0 && rate <= dGlobalSRLimit[dFenqEdition] && channels >= 1 &&
           channels <= dGlobalChannelsLimit[dFenqEdition];
}

// The text into buffer[0 .. size), cut to fit and terminated; returns its full length.
int CopyBounded(const std::string& text, char* buffer, int size) {
    // A null buffer or a size of 0 only measures. The returned length leaves out the terminator,
    // so a result of size or more means the text was cut: 12 characters into a buffer of 8 store 7
    // and return 12.
    if (buffer != nullptr && size > 0) {
        std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text.c_str());
    }
    return static_cast<int>(text.size());
}

// A spectrum into out[0 .. size) when it fits: the number of values written.
template <typename TFill>
int FillBounded(int bins, float* out, int size, TFill fill) {
    // All or nothing, unlike CopyBounded: a buffer that is too small gets no partial spectrum, and
    // fill runs only once there is room for every bin.
    if (out == nullptr || bins < 1 || size < bins) {
        return 0;
    }
    return fill(out);
}

// std::clock counts processor time, so this is not elapsed wall time.
double SecondsSince(std::clock_t started) {
    return static_cast<double>(std::clock() - started) / static_cast<double>(CLOCKS_PER_SEC);
}

}  // namespace

int CVoQuality::OnTestsCodecQuality() {
    const std::clock_t started = std::clock();
    if (!m_InData.LoadCodecDll(m_InData.codecLibName.c_str())) {
        std::printf("Error: DLL Can't be loaded!\n");
        return -1;
    }
    if (!m_InData.MakeCodecData(m_SignalBands)) {
        std::printf("Error: Voice Data Can't be Prepared!\n");
        return -1;
    }
    double coding = 0.0;
    if (!m_InData.ReCodeCodecData(coding)) {
        std::printf("Error: Voice Data Can't be Recoded!\n");
        return -1;
    }
    // Real-time channels are seconds of 8000 Hz sound coded per second of work: 80000 samples
    // coded in 0.5 s give 80000 / 4000 = 20.
    if (m_IsCodecPerformance) {
        std::printf("Coding time %f sec.\nIt corresponded to %f real-time channels.\n", coding,
                    m_InData.codec.samples / (8000.0 * coding));
    }
    m_Engine.FLFini();
    m_Faults.Reset(m_IsJSONOutput);
    const int result = CompareInMemory(true);
    if (result != 0) {
        return result;
    }
    // The same file name test in CompareInMemory decides whether m_Faults is passed to the
    // comparison, so the two conditions must stay in step.
    if (!m_InData.faultsReportFileName.IsEmpty()) {
        m_Faults.WriteAnalysisData(m_InData.faultsReportFileName.c_str());
    }
    if (m_IsTiming) {
        std::printf("Calculating time %f sec.\n", SecondsSince(started));
    }
    return 0;
}

// Returns 0 or -1. A failure leaves before ReleaseCodecData, the spectrum pairs and the analyzer,
// so none of them sees a failed run; print affects only the console messages.
int CVoQuality::CompareInMemory(bool print) {
    const bool withReasons = !m_InData.faultsReportFileName.IsEmpty();
    const int code = m_InData.GetQuality(withReasons ? &m_Faults : nullptr, m_Engine);
    if (code != VQE_NONE) {
        if (print) {
            TranslateGetQualityError(code);
            std::printf("Error: Can't calculate Quality!\n");
        }
        return -1;
    }
    // Copied before the release below, so the later steps do not depend on what that call leaves
    // behind.
    const double percent = m_InData.resultPercent;
    if (print) {
        std::printf("Codec Quality is \n");
        PrintEstimates(percent);
    }
    m_InData.ReleaseCodecData();
    AddQualityResultsToAnalyzer(percent);
    WriteSpecPairs();
    return 0;
}

void CVoQuality::SetCodecEntries(TCodecGetFrameSize frameSize, TCodecReCode recode, int rate) {
    m_InData.SetCodecEntries(frameSize, recode, rate);
}

bool CVoQuality::MakeCodecDataFile(const char* path) {
    return m_InData.MakeCodecDataFile(m_SignalBands, path);
}

int CVoQuality::OnTestAudioData(int sourceRate, int sourceChannels,
                                const std::int16_t* sourceSamples, int sourceCount, int testRate,
                                int testChannels, const std::int16_t* testSamples, int testCount,
                                bool print) {
    // Only the samples are stored here; CompareHeldSignals sets their rates and channel counts
    // afterwards.
    m_InData.codec.srcData.SetFromShort(sourceSamples, sourceCount);
    m_InData.codec.dstData.SetFromShort(testSamples, testCount);
    return CompareHeldSignals(sourceRate, sourceChannels, testRate, testChannels, print);
}

int CVoQuality::OnTestAddAudioData(int sourceRate, int sourceChannels,
                                   const std::int16_t* sourceSamples, int sourceCount, int testRate,
                                   int testChannels, const std::int16_t* testSamples, int testCount,
                                   bool print) {
    CSmartSamples& src = m_InData.codec.srcData;
    CSmartSamples& dst = m_InData.codec.dstData;
    // Both stores are checked before either one grows, so a mismatch returns -1 without adding to
    // just one side. New samples must share the rate and channel count of those already held.
    if (src.Check() &&
        (src.GetNChannels() != sourceChannels || src.GetSampleRate() != sourceRate)) {
        return -1;
    }
    if (dst.Check() && (dst.GetNChannels() != testChannels || dst.GetSampleRate() != testRate)) {
        return -1;
    }
    src.AddFromShort(sourceSamples, sourceCount);
    dst.AddFromShort(testSamples, testCount);
    // A success empties both stores (CompareInMemory releases them).
    return CompareHeldSignals(sourceRate, sourceChannels, testRate, testChannels, print);
}

int CVoQuality::CompareHeldSignals(int sourceRate, int sourceChannels, int testRate,
                                   int testChannels, bool print) {
    CSmartSamples& src = m_InData.codec.srcData;
    CSmartSamples& dst = m_InData.codec.dstData;
    src.SetNChannels(sourceChannels);
    dst.SetNChannels(testChannels);
    src.SetSampleRate(sourceRate);
    dst.SetSampleRate(testRate);
    // The higher of the two rates is used: 8000 and 16000 give 16000.
    m_InData.codec.rate = sourceRate > testRate ? sourceRate : testRate;
    m_Engine.FLFini();
    m_Faults.Reset(m_IsJSONOutput);
    return CompareInMemory(print);
}

void CVoQuality::PrintQuality(double percent) {
    PrintEstimates(percent);
}

std::string CVoQuality::FormatQuality(double percent) {
    const char* const formats[] = {"\tPercent value\t%3.2lf\n", "\tMOS value    \t%3.2lf\n",
                                   "\tPESQ value   \t%3.2lf\n"};
    std::string text;
    char line[64];
    const std::array<TEstimate, 3> estimates = ChosenEstimates(percent);
    // Formats and estimates are paired by index, so ChosenEstimates must keep the order percent,
    // MOS, PESQ.
    for (std::size_t i = 0; i < estimates.size(); ++i) {
        if (estimates[i].chosen) {
            std::snprintf(line, sizeof(line), formats[i], estimates[i].value);
            text += line;
        }
    }
    return text;
}

int CVoQuality::SPrintQuality(char* buffer, int size) {
    return CopyBounded(FormatQuality(m_InData.resultPercent), buffer, size);
}

int CVoQuality::GetSPQualityStringSize() {
    // The extra 10 leaves room for the terminator, which the text length does not count.
    return static_cast<int>(FormatQuality(m_InData.resultPercent).size()) + 10;
}

double CVoQuality::_DoRetToPercent() const {
    // In these three getters, -1.0 marks an estimate that was not chosen for output.
    return m_IsOutPercent ? m_InData.resultPercent : -1.0;
}

double CVoQuality::_DoRetToMOS() const {
    return m_IsOutMOS ? m_Engine.DoRetToMOS(m_InData.resultPercent) : -1.0;
}

double CVoQuality::_DoRetToPESQ() const {
    return m_IsOutPESQ ? DoRetToPESQ(m_InData.resultPercent, m_LinksPoints) : -1.0;
}

bool CVoQuality::IsFileFormatSupportable(const char* name) const {
    const THeaderFacts h = ReadHeaderFacts(name);
    // The format test is a range, so it depends on the order of the enumerators; inserting one
    // changes what is accepted.
    return h.read && WithinEdition(h.rate, h.channels) && h.format >= eSFPcm16 &&
           h.format <= eSFPcm24 && h.seconds >= kShortestSeconds;
}

bool CVoQuality::AreFilesComparable(const char* source, const char* test) const {
    const THeaderFacts h = ReadHeaderFacts(source);
    // The source is judged from its header alone, while the test file below is read in full.
    if (!h.read || !WithinEdition(h.rate, h.channels) || h.format < eSFPcm16 ||
        h.format > eSFFloat32 || h.seconds < kShortestSeconds) {
        return false;
    }
    CSmartSamples store;
    if (test == nullptr || store.ReadFromFile(test, 0) != 0) {
        return false;
    }
    // Here the count is in samples, not bytes as in the header path. At 8000 Hz, 20000 samples
    // less the 4000 appended zeros make 2.0 seconds.
    const int rate = store.GetSampleRate();
    const int format = store.GetSampleType();
    const int channels = store.GetNChannels();
    // The store appends half a second of zeros; they are not sound.
    const double seconds =
        rate > 0 ? static_cast<double>(store.GetNSamples() - rate / 2) / rate : 0.0;
    return rate > 0 && channels >= 1 && channels <= dGlobalChannelsLimit[dFenqEdition] &&
           format >= eSFPcm16 && format <= eSFFloat32 && seconds >= kShortestSeconds;
}

int CVoQuality::GetSpecPairsSize() const {
    // Valid counts of 8 to 32 pairs give 16 to 64 values; a count outside that range gives -3,
    // which GetSpecPairsArray passes on.
    return m_SpecPairsCount >= 8 && m_SpecPairsCount <= 32 ? 2 * m_SpecPairsCount : -3;
}

int CVoQuality::GetSpecPairsArray(float* out, int size) {
    const int values = GetSpecPairsSize();
    if (values < 0) {
        return values;
    }
    std::vector<float> source;
    std::vector<float> test;
    const int result = FillSpecPairs(source, test);
    if (result != 0) {
        // Folds the inner code into a distinct value: a result of 1 becomes -14, apart from the -1
        // for a missing or short buffer.
        return -(10 * result + 4);
    }
    if (out == nullptr || size < values) {
        return -1;
    }
    // Interleaves the pairs, so pair 3 lands in out[6] and out[7]. Room was checked for
    // m_SpecPairsCount pairs, so both vectors must hold exactly that many.
    for (std::size_t i = 0; i < source.size(); ++i) {
        out[2 * i] = source[i];
        out[2 * i + 1] = test[i];
    }
    return values;
}

int CVoQuality::GetSpecPairsStringSize() {
    // With no buffer this only measures; the length excludes the terminator.
    return FillSpecPairsString(nullptr, 0);
}

int CVoQuality::FillSpecPairsString(char* buffer, int size) {
    std::vector<float> source;
    std::vector<float> test;
    const int result = FillSpecPairs(source, test);
    // The result code goes into the text builder instead of ending the call, so a failure is also
    // answered with text.
    return CopyBounded(SpecPairsText(result, source, test), buffer, size);
}

int CVoQuality::FillSrcSignalSpecArray(float* out, int size) const {
    // The lambda defers the engine call until FillBounded has checked the buffer; 0 means nothing
    // was written.
    return FillBounded(GetSrcSignalSpecSize(), out, size,
                       [this](float* to) { return m_Engine.FillSrcSigSpectrum(to); });
}

int CVoQuality::FillTstSignalSpecArray(float* out, int size) const {
    return FillBounded(GetTstSignalSpecSize(), out, size,
                       [this](float* to) { return m_Engine.FillCodSigSpectrum(to); });
}
