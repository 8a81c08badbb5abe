/*
 * Runs the files and find modes of fenq and stores the options that steer them. A files run
 * empties the engine, resets the reasons collector, chooses the channels, compares, then hands
 * estimates, spectrum pairs and echo lists to the collector before its report is built. The option
 * setters have to run before the mode handler, because the handlers read the stored state as they
 * go. Some settings are held twice, in the input record and in this object, and their setters keep
 * the two copies equal.
 */
#include "fenq/CVoQuality.h"

#include "fenq/FenqOutputs.h"
#include "fenq/FenqTextFiles.h"
#include "fenq/VQcmd.h"
#include "fenq/engine/CSpecPairsWriter.h"
#include "fenq/engine/QualityMappings.h"
#include "libs/sources/common/Tools/OutputFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Turns a non-zero engine result into the line written to the pairs file. The default text also
// serves a result of 0 whose pairs could not be put into JSON. Each message ends with a newline,
// which the JSON path strips again.
const char* SpecPairsMessage(int result) {
    switch (result) {
        case 3:
            return "Wrong numbers of spectrum pairs! Please check Fenq Manual.\n";
        case 2:
            return "Test file is too short!\n";
        case 1:
            return "Source file is too short!\n";
        default:
            return "An error occurred while calculating spectrum pairs!\n";
    }
}

const char* const kReasonsFile = "reasons file (-fau)";
const char* const kPairsFile = "spectrum-pairs file (-specp)";

}  // namespace

CVoQuality::~CVoQuality() {
    m_Engine.FLFini();
}

int CVoQuality::OnTestsCompareFiles(bool print) {
    const std::clock_t started = std::clock();
    const TRunFile reasonsFile{kReasonsFile, m_InData.faultsReportFileName.c_str()};
    // The name pointer may be null when no pairs file was asked for; it becomes an empty path
    // here, since building a string from null is undefined.
    const TRunFile pairsFile{kPairsFile, IsSpecPairsFileNamed() ? m_SpecPairsFileName : ""};
    // An output over an input would destroy the recording being measured: refused before
    // anything is read or written.
    if (OutputNamesAnInput({reasonsFile, pairsFile},
                           {{"the source file", m_InData.srcFileNameOpen.c_str()},
                            {"the test file", m_InData.tstFileName.c_str()}})) {
        return kStatusOutputIsInput;
    }
    m_Engine.FLFini();
    m_Faults.Reset(m_IsJSONOutput);
    // The channels are chosen before the files are read (FLFini has emptied both stores).
    try {
        m_Engine.GetTestData()->SelectChannel(m_TstChannel);
        m_Engine.GetSrcData()->SelectChannel(m_SrcChannel);
    } catch (const std::runtime_error&) {
        // Unreachable after FLFini; the comparison then runs on the channels chosen before.
    }
    // A reasons file name is what turns the collector on: without one the engine gets null and
    // gathers no reasons.
    const bool withReasons = !reasonsFile.path.empty();
    const int code =
        m_InData.GetFilesQuality(withReasons ? &m_Faults : nullptr, m_InData, m_Engine);
    if (code != VQE_NONE) {
        // With print off the caller learns of a failure from the returned code alone. The flag
        // covers these messages and the estimate lines; echo lists without an open reasons file
        // and the timing line are printed either way.
        if (print) {
            TranslateGetQualityError(code);
            std::printf("Error: Can't calculate Quality!\n");
        }
        return code;
    }
    const double percent = m_InData.resultPercent;
    if (print) {
        std::printf("File Quality is \n");
        PrintEstimates(percent);
    }
    AddQualityResultsToAnalyzer(percent);
    std::string pairsText;
    // Runs even when no pairs file is named, because it also passes the pairs to the collector. It
    // has to come before the report is built, or the report would lack them.
    const bool withPairs = PrepareSpecPairs(pairsText);

    // Every output is written only once the run has all its results, so that a run that stops
    // early (an echo finder failure) leaves earlier files as they were. The reasons file is
    // checked now: without it the echo lists go to the console.
    int status = 0;
    tools::COutputFile reasons;
    // A failed open does not end the run: the status is remembered, the pairs file is still
    // written, and the later steps test reasons.Get() rather than withReasons.
    if (withReasons && !reasons.Open(reasonsFile.path)) {
        ReportNotWritten(reasonsFile);
        status = kStatusOutputNotWritten;
    }
    std::string echoText;  // the lists that follow the text report in its file
    for (const EchoDataType kind : {kEchoSource, kEchoTest}) {
        if (kind == kEchoSource ? m_IsSrcEcho : m_IsTstEcho) {
            std::vector<EchoPoint> points;
            if (const int echo = OnEchoDetect(m_Engine, kind, points); echo != 0) {
                return echo;
            }
            // With JSON output the list goes into the collector, because text appended after the
            // report would leave the file no longer a single JSON document. In text form it is
            // held back and written after the report.
            if (reasons.Get() == nullptr) {
                std::fputs(EchoListingText(kind, points).c_str(), stdout);
            } else if (m_IsJSONOutput) {
                m_Faults.AddEchoList(EchoListingFacts(kind, points));
            } else {
                echoText += EchoListingText(kind, points);
            }
        }
    }
    // The pairs file first: when both name one file, the reasons report is what it holds, as
    // it always was.
    if (withPairs && !WriteWholeFile(pairsFile, pairsText)) {
        status = kStatusOutputNotWritten;
    }
    if (reasons.Get() != nullptr) {
        const char* report = m_Faults.GetPAnalysisString();
        // The chain stops at the first failure, so Commit is reached only when the report and the
        // echo lists have both been accepted by the stream.
        const bool written = report != nullptr &&
                             std::fprintf(reasons.Get(), "%s\n", report) >= 0 &&
                             std::fputs(echoText.c_str(), reasons.Get()) >= 0 && reasons.Commit();
        if (!written) {
            ReportNotWritten(reasonsFile);
            status = kStatusOutputNotWritten;
        }
    }
    if (m_IsTiming) {
        // std::clock counts processor time, so time spent waiting for the disk may not show in
        // this figure.
        const double seconds =
            static_cast<double>(std::clock() - started) / static_cast<double>(CLOCKS_PER_SEC);
        std::printf("Calculating time %f sec.\n", seconds);
    }
    return status;
}

// The order percent, MOS-like, PESQ-like is a contract: AddQualityResultsToAnalyzer picks the
// entries by index. A mapping is computed only for an estimate that is on; otherwise its value is
// 0.0, so callers test chosen before using it.
std::array<CVoQuality::TEstimate, 3> CVoQuality::ChosenEstimates(double percent) {
    if (!m_IsOutMOS && !m_IsOutPESQ) {
        m_IsOutPercent = true;
    }
    return {TEstimate{m_IsOutPercent, percent},
            TEstimate{m_IsOutMOS, m_IsOutMOS ? m_Engine.DoRetToMOS(percent) : 0.0},
            TEstimate{m_IsOutPESQ, m_IsOutPESQ ? DoRetToPESQ(percent, m_LinksPoints) : 0.0}};
}

void CVoQuality::PrintEstimates(double percent) {
    std::fputs(FormatQuality(percent).c_str(), stdout);
}

void CVoQuality::AddQualityResultsToAnalyzer(double percent) {
    if (m_InData.faultsReportFileName.IsEmpty()) {
        return;
    }
    const std::array<TEstimate, 3> estimates = ChosenEstimates(percent);
    if (estimates[0].chosen) {
        m_Faults.SetQualityValuePercent(estimates[0].value);
    }
    if (estimates[1].chosen) {
        m_Faults.SetQualityValueMOS(estimates[1].value);
    }
    if (estimates[2].chosen) {
        m_Faults.SetQualityValuePESQ(estimates[2].value);
    }
}

// Sizes both arrays to the requested count and zeroes them before the engine fills them. A
// negative count gives empty arrays, while the engine receives the count unchanged and reports
// through its result.
int CVoQuality::FillSpecPairs(std::vector<float>& source, std::vector<float>& test) {
    const int count = m_SpecPairsCount;
    source.assign(static_cast<std::size_t>(std::max(count, 0)), 0.0f);
    test.assign(source.size(), 0.0f);
    return m_Engine.FillSpecPiars(source.data(), test.data(), count);
}

// The count is tested before the result, so a failure with a count of 40 gives the wrong-number
// line, while result 2 with a count of 16 gives "Test file is too short!". With result 0, a count
// of 16 gives 16 lines, source value first, and a count outside 8 to 32 gives an empty text.
std::string CVoQuality::SpecPairsText(int result, const std::vector<float>& source,
                                      const std::vector<float>& test) {
    const std::size_t count = std::min(source.size(), test.size());
    if (count < 8 || count > 32) {
        return result != 0 ? "Wrong number of spectrum pairs!\n" : "";
    }
    if (result != 0) {
        return SpecPairsMessage(result);
    }
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += DecimalComma(static_cast<double>(source[i])) + ";\t" +
                DecimalComma(static_cast<double>(test[i])) + "\n";
    }
    return text;
}

bool CVoQuality::IsSpecPairsFileNamed() const {
    return m_SpecPairsFileName != nullptr && m_SpecPairsFileName[0] != '\0';
}

// A true return does not mean that there are pairs: when the engine fails and a file is named, the
// text holds the error message, so the file explains why it has no values. Result 0 with a count
// outside 8 to 32 writes no file.
bool CVoQuality::PrepareSpecPairs(std::string& text) {
    const int count = m_SpecPairsCount;
    std::vector<float> source;
    std::vector<float> test;
    const int result = FillSpecPairs(source, test);
    const bool named = IsSpecPairsFileNamed();
    if (result == 0) {
        m_Faults.SetSpectPairs(source.data(), test.data(), count);
    }
    if (!named || (result == 0 && (count < 8 || count > 32))) {
        return false;
    }
    if (!m_IsJSONOutput) {
        text = SpecPairsText(result, source, test);
        return true;
    }
    if (result == 0 && CSpecPairsWriter::PairsAsJson(source.data(), test.data(), count, text)) {
        return true;
    }
    // No pairs: the message of the text form, as JSON, so the file stays a JSON document.
    std::string message =
        result != 0 ? SpecPairsText(result, source, test) : SpecPairsMessage(result);
    while (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    text = CSpecPairsWriter::ErrorAsJson(message);
    return true;
}

int CVoQuality::WriteSpecPairs() {
    std::string text;
    // PrepareSpecPairs returns true only for a named file, so the name pointer is not null when
    // the path is built from it.
    if (PrepareSpecPairs(text) && !WriteWholeFile({kPairsFile, m_SpecPairsFileName}, text)) {
        return kStatusOutputNotWritten;
    }
    return 0;
}

// Opens both recordings, passes the find settings to the engine and searches. Unlike files mode, a
// failure returns -1 instead of the engine's code, and the record's probability keeps its earlier
// value.
int CVoQuality::OnTestsFindInFiles() {
    const std::clock_t started = std::clock();
    m_Engine.FLFini();
    int code = m_Engine.LOpenFiles(m_InData.srcFileNameOpen.c_str(), m_InData.tstFileName.c_str(),
                                   nullptr);
    double probability = 0.0;
    double time = -1.0;
    if (code == VQE_NONE) {
        m_Engine.SetNParts(m_InData.linksPoints);
        m_Engine.SetFindingThresh(m_InData.findingThresh);
        m_Engine.SetFindingAvgThresh(m_InData.findingAvgThresh);
        m_Engine.SetFindingTShift(m_InData.findingTShift);
        // A negative level means not set, and the engine then keeps the smoothing it already has.
        if (m_InData.smoothingLevel >= 0) {
            m_Engine.SetVMiter(m_InData.smoothingLevel);
        }
        time = m_Engine.AllMainsInFilesFind(probability);
        // The search returns a time, not a status, so its failure is seen only by asking for the
        // error code afterwards.
        code = m_Engine.GetErrorCode();
    }
    if (code != VQE_NONE) {
        TranslateGetQualityError(code);
        std::printf("Error: Can't calculate Quality!\n");
        m_InData.findTime = -1.0;
        return -1;
    }
    m_InData.findTime = time;
    m_InData.findProbability = probability;
    std::printf("Time = %f\n", time);
    std::printf("Prob = %f\n", probability);
    if (m_IsTiming) {
        const double seconds =
            static_cast<double>(std::clock() - started) / static_cast<double>(CLOCKS_PER_SEC);
        std::printf("Finding time %f sec.\n", seconds);
    }
    return 0;
}

bool CVoQuality::SetSrcVoiceFileName(const char* name) {
    // Both fields share one size, so a name that fits one fits the other.
    if (!m_InData.srcFileName.Assign(name)) {
        return false;
    }
    return m_InData.srcFileNameOpen.Assign(name);
}

// Both texts are tried in local buffers first. If a 70-character extension were refused after the
// folder had been stored, the record would pair the new folder with the old extension.
bool CVoQuality::SetSrcFilesFolder(const char* folder, const char* extension) {
    TNameBuffer<CCodecQualityInData::kNameSize> newFolder;
    TNameBuffer<CCodecQualityInData::kExtensionSize> newExtension;
    if (!newFolder.Assign(folder) || !newExtension.Assign(extension)) {
        return false;
    }
    m_InData.srcFilesFolder = newFolder;
    m_InData.filesExtension = newExtension;
    return true;
}

bool CVoQuality::SetCodecDLLFileName(const char* name) {
    if (!m_InData.codecLibName.Assign(name)) {
        return false;
    }
    m_CodecDLLFileName = name;
    return true;
}

// Type 0 is a file and any other value a generated source, so the two flags are always opposite:
// type 2 gives isSrcFile 0 and m_IsGeneratedSource 1.
void CVoQuality::SetVoiceSourceType(int type) {
    m_InData.isSrcFile = type == 0 ? 1 : 0;
    m_IsGeneratedSource = type != 0 ? 1 : 0;
}

void CVoQuality::SetSignalSizeType(int size) {
    m_SignalSize = size;
    m_InData.signalSize = size;
}

void CVoQuality::SetQualityMode(int mode) {
    m_InData.qualityMode = (mode == 0 || mode == 1 || mode == 2) ? mode : 3;
}

// The record's copy drives the comparison and the other one the PESQ-like mapping. Changing just
// one would map a percentage with a different link setting from the one it was measured with.
void CVoQuality::SetNumbebersOfLinksPoints(int points) {
    m_InData.linksPoints = points;
    m_LinksPoints = points;
}

void CVoQuality::SetEnvelopeSmoothingLevel(int level) {
    m_InData.smoothingLevel = level;
    m_SmoothingLevel = level;
}

// The count is stored unchecked; the limits of 8 to 32 are applied when the pairs are prepared.
void CVoQuality::SetSpecPairsOut(const char* file, int count) {
    m_SpecPairsFileName = file;
    m_SpecPairsCount = count;
}

// The collector takes this flag when OnTestsCompareFiles resets it, so a change made after a
// comparison does not reach the collector until the next one.
void CVoQuality::EnableJSONOutput(bool on) {
    m_IsJSONOutput = on;
    m_Engine.EnableJSONOutput(on);
}

void CVoQuality::EnableEnergyNormalization(bool on, bool rms) {
    m_Engine.EnableENormalisation(on);
    m_Engine.EnableRMS(rms);
}

// Clears the earlier choice first. Null or empty text is accepted with all three off, and
// ChosenEstimates then falls back to the percentage.
bool CVoQuality::SetOutputEstimations(const char* text) {
    m_IsOutPercent = false;
    m_IsOutMOS = false;
    m_IsOutPESQ = false;
    if (text == nullptr || text[0] == '\0') {
        return true;
    }
    // Letter form: any run of 'p', 'm' and '%'.
    const char* p = text;
    // Letters read before the scan stops keep their effect, and the word search adds to them:
    // "mPESQ" turns on MOS at 'm', stops at 'P', then finds "PESQ". A text of letters alone, such
    // as "m%", returns without the word search.
    for (; *p == 'p' || *p == 'm' || *p == '%'; ++p) {
        if (*p == 'p') {
            m_IsOutPESQ = true;
        } else if (*p == 'm') {
            m_IsOutMOS = true;
        } else {
            m_IsOutPercent = true;
        }
    }
    if (*p == '\0') {
        return true;
    }
    // Word form, searched in the whole text.
    if (std::strstr(text, "MOS") != nullptr) {
        m_IsOutMOS = true;
    }
    if (std::strstr(text, "PESQ") != nullptr || std::strstr(text, "pesq") != nullptr) {
        m_IsOutPESQ = true;
    }
    if (std::strchr(text, '%') != nullptr) {
        m_IsOutPercent = true;
    }
    return m_IsOutPercent || m_IsOutMOS || m_IsOutPESQ;
}
