// Folder mode of fenq: every source file whose name holds the extension text is compared with
// its namesake in the test folder, one report row per file, to the folder report file or the
// console. Rows use a decimal comma, so that spreadsheets of comma locales read them as numbers.

#include "fenq/CVoQuality.h"

#include "fenq/FenqOutputs.h"
#include "fenq/FenqTextFiles.h"
#include "libs/sources/common/Tools/OutputFile.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TDirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// folder + '/' + entry into a name buffer; false when the path does not fit, so that a cut
// path can never name another file.
bool JoinPath(CCodecQualityInData::TName& out, const char* folder, const char* entry) {
    char path[CCodecQualityInData::kNameSize];
    const int n = std::snprintf(path, sizeof(path), "%s/%s", folder, entry);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof(path)) {
        return false;
    }
    return out.Assign(path);
}

// The names of the folder's entries that hold `text` (a substring, not a suffix; an empty text
// takes every entry), in the platform's listing order; false when the folder does not open.
bool ListEntries(const std::string& folder, const char* text, std::vector<std::string>& names) {
    const std::unique_ptr<DIR, TDirCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        return false;
    }
    while (const dirent* entry = readdir(dir.get())) {
        if (std::strstr(entry->d_name, text) != nullptr) {
            names.emplace_back(entry->d_name);
        }
    }
    return true;
}

}  // namespace

void CVoQuality::PrintQualityFile(std::FILE* report, double percent) {
    std::FILE* const out = report != nullptr ? report : stdout;
    for (const TEstimate& estimate : ChosenEstimates(percent)) {
        if (estimate.chosen) {
            std::fprintf(out, "\t%s", DecimalComma(estimate.value).c_str());
        }
    }
    std::fputc('\n', out);
}

int CVoQuality::OnTestsCompareFolderFiles(bool /*print*/) {
    const std::string srcFolder = m_InData.srcFilesFolder.c_str();
    const std::string tstFolder = m_InData.tstFilesFolder.c_str();
    const TRunFile reportFile{"folder report (-frep)", m_InData.filesReportFileName.c_str()};
    const bool named = !reportFile.path.empty();
    auto printHeader = [this](std::FILE* out) {
        // The header shows the flags as chosen; a row adds the percentage when it shows nothing
        // else.
        std::fprintf(out, "FName%s%s%s\n", m_IsOutPercent ? "\tPercent" : "",
                     m_IsOutMOS ? "\tMOS" : "", m_IsOutPESQ ? "\tPESQ" : "");
    };

    // The entries are taken before anything is written, so that a report or its temporary file
    // in the source folder is never compared as a pair of its own.
    std::vector<std::string> entries;
    if (!ListEntries(srcFolder, m_InData.filesExtension.c_str(), entries)) {
        if (!named) {
            printHeader(stdout);
        }
        std::fprintf(stderr, "Error: the source folder '%s' cannot be opened.\n",
                     srcFolder.c_str());
        return kStatusFolderMissing;
    }
    std::vector<TRunFile> inputs;
    for (const std::string& entry : entries) {
        inputs.push_back({"a file of the source folder", srcFolder + "/" + entry});
        inputs.push_back({"a file of the test folder", tstFolder + "/" + entry});
    }
    if (OutputNamesAnInput({reportFile}, inputs)) {
        return kStatusOutputIsInput;
    }

    int status = 0;
    tools::COutputFile file;
    if (named && !file.Open(reportFile.path)) {
        std::fprintf(stderr, "Error: the %s '%s' cannot be written; the rows go to the console.\n",
                     reportFile.what, reportFile.path.c_str());
        status = kStatusOutputNotWritten;
    }
    std::FILE* const report = file.Get();
    std::FILE* const out = report != nullptr ? report : stdout;
    printHeader(out);
    const bool tstFolderOpens =
        std::unique_ptr<DIR, TDirCloser>(opendir(tstFolder.c_str())) != nullptr;

    // A quiet pair switches background subtraction off in the engine; each pair starts from
    // the setting of the command line, so that its row does not depend on the pairs before it.
    const bool backgroundSubtraction = m_Engine.GetOptions().isAvlProcessor;
    int count = 0;
    int compared = 0;
    for (const std::string& entry : entries) {
        const char* const name = entry.c_str();
        const bool fits = JoinPath(m_InData.srcFileName, srcFolder.c_str(), name) &&
                          JoinPath(m_InData.srcFileNameOpen, srcFolder.c_str(), name) &&
                          JoinPath(m_InData.tstFileName, tstFolder.c_str(), name);
        m_Engine.FLFini();
        m_Faults.Reset(m_IsJSONOutput);
        m_Engine.EnableAvlProcessor(backgroundSubtraction);
        const int code = fits ? m_InData.GetFilesQuality(nullptr, m_InData, m_Engine) : -1;
        std::fputs(name, out);
        if (code != 0) {
            std::fputs("\tError: Can't calculate Quality!\n", out);
        } else {
            PrintQualityFile(report, m_InData.resultPercent);
            ++compared;
        }
        ++count;
    }
    std::printf("%i files are processed!\n", count);

    if (!tstFolderOpens) {
        std::fprintf(stderr, "Error: the test folder '%s' cannot be opened.\n", tstFolder.c_str());
        return kStatusFolderMissing;
    }
    if (compared == 0) {
        std::fprintf(stderr, "Error: no pair of files could be compared.\n");
        return kStatusNoPairCompared;
    }
    // Only a run that compared its pairs replaces an earlier report.
    if (report != nullptr && !file.Commit()) {
        ReportNotWritten(reportFile);
        status = kStatusOutputNotWritten;
    }
    return status;
}
