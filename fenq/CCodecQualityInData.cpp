#include "fenq/CCodecQualityInData.h"

#include "fenq/engine/CMainVQProcessor.h"

int CCodecQualityInData::GetFilesQuality(CFaultsAnalyzer* collector,
                                         CCodecQualityInData& options,
                                         CMainVQProcessor& engine) {
    int longest = 0;
    const int code = engine.LOpenFiles(options.srcFileNameOpen.c_str(),
                                       options.tstFileName.c_str(), &longest);
    if (code != VQE_NONE) {
        return code;
    }
    options.lengthCount = longest;
    options.progressCount = 0;
    engine.SetNParts(options.linksPoints);
    if (options.smoothingLevel >= 0) {
        engine.SetVMiter(options.smoothingLevel);
    }
    options.resultPercent = engine.AllMainsFiles(options.qualityMode, collector);
    options.progressCount = options.lengthCount;
    const int error = engine.GetErrorCode();
    if (error != VQE_NONE) {
        options.resultPercent = 0.0;
        return error;
    }
    return VQE_NONE;
}
