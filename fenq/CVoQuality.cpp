#include "fenq/CVoQuality.h"

#include <cstdio>
#include <cstring>

namespace {

// The modes below are completed one by one; until then each says so and fails.
int ReportModeNotBuilt(const char* mode) {
    std::printf("Error: the %s mode is not built yet.\n", mode);
    return -1;
}

}  // namespace

int CVoQuality::OnTestsCodecQuality() {
    return ReportModeNotBuilt("codec");
}

int CVoQuality::OnTestsCompareFiles(bool /*print*/) {
    return ReportModeNotBuilt("files");
}

int CVoQuality::OnHSMGenerate(bool /*header*/) {
    return ReportModeNotBuilt("generate");
}

int CVoQuality::OnTestsFindInFiles() {
    return ReportModeNotBuilt("find");
}

int CVoQuality::OnTestsCompareFolderFiles(bool /*print*/) {
    return ReportModeNotBuilt("folder");
}

int CVoQuality::OnPrintSoundsNames() {
    std::printf(
        "The list of sound names is not available: the speech-sound database is not "
        "built yet.\n");
    return 0;
}

bool CVoQuality::SetSrcVoiceFileName(const char* name) {
    // Both fields share one size, so a name that fits one fits the other.
    if (!m_InData.srcFileName.Assign(name)) {
        return false;
    }
    return m_InData.srcFileNameOpen.Assign(name);
}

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

void CVoQuality::SetNumbebersOfLinksPoints(int points) {
    m_InData.linksPoints = points;
    m_LinksPoints = points;
}

void CVoQuality::SetEnvelopeSmoothingLevel(int level) {
    m_InData.smoothingLevel = level;
    m_SmoothingLevel = level;
}

void CVoQuality::SetSpecPairsOut(const char* file, int count) {
    m_SpecPairsFileName = file;
    m_SpecPairsCount = count;
}

void CVoQuality::EnableJSONOutput(bool on) {
    m_IsJSONOutput = on;
    m_Engine.EnableJSONOutput(on);
}

void CVoQuality::EnableEnergyNormalization(bool on, bool rms) {
    m_Engine.EnableENormalisation(on);
    m_Engine.EnableRMS(rms);
}

bool CVoQuality::SetOutputEstimations(const char* text) {
    m_IsOutPercent = false;
    m_IsOutMOS = false;
    m_IsOutPESQ = false;
    if (text == nullptr || text[0] == '\0') {
        return true;
    }
    // Letter form: any run of 'p', 'm' and '%'.
    const char* p = text;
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
