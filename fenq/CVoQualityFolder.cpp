// Folder mode of fenq: every source file whose name holds the extension text is compared with
// its namesake in the test folder, one report row per file, to the folder report file or the
// console. Rows use a decimal comma, so that spreadsheets of comma locales read them as numbers.

#include "fenq/CVoQuality.h"

#include "fenq/FenqTextFiles.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>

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
    std::unique_ptr<std::FILE, TFileCloser> file;
    if (!m_InData.filesReportFileName.IsEmpty()) {
        file.reset(std::fopen(m_InData.filesReportFileName.c_str(), "w"));
    }
    std::FILE* const report = file.get();
    std::FILE* const out = report != nullptr ? report : stdout;
    // The header shows the flags as chosen; a row adds the percentage when it shows nothing else.
    std::fprintf(out, "FName%s%s%s\n", m_IsOutPercent ? "\tPercent" : "", m_IsOutMOS ? "\tMOS" : "",
                 m_IsOutPESQ ? "\tPESQ" : "");

    const std::unique_ptr<DIR, TDirCloser> dir(opendir(m_InData.srcFilesFolder.c_str()));
    if (!dir) {
        return 0;
    }
    const char* const extension = m_InData.filesExtension.c_str();
    int count = 0;
    while (const dirent* entry = readdir(dir.get())) {
        const char* const name = entry->d_name;
        if (std::strstr(name, extension) == nullptr) {
            continue;
        }
        const bool named =
            JoinPath(m_InData.srcFileName, m_InData.srcFilesFolder.c_str(), name) &&
            JoinPath(m_InData.srcFileNameOpen, m_InData.srcFilesFolder.c_str(), name) &&
            JoinPath(m_InData.tstFileName, m_InData.tstFilesFolder.c_str(), name);
        m_Engine.FLFini();
        m_Faults.Reset(m_IsJSONOutput);
        const int code = named ? m_InData.GetFilesQuality(nullptr, m_InData, m_Engine) : -1;
        std::fputs(name, out);
        if (code != 0) {
            std::fputs("\tError: Can't calculate Quality!\n", out);
        } else {
            PrintQualityFile(report, m_InData.resultPercent);
        }
        ++count;
    }
    std::printf("%i files are processed!\n", count);
    return 0;
}
