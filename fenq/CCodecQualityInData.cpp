#include "fenq/CCodecQualityInData.h"

#include "fenq/engine/CMainVQProcessor.h"
#include "fenq/synthesis/CSignalBands.h"

#include <algorithm>
#include <ctime>
#include <vector>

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

bool CCodecQualityInData::LoadCodecDll(const char* /*name*/) {
    return IsCodecLoaded();
}

void CCodecQualityInData::SetCodecEntries(TCodecGetFrameSize frameSize, TCodecReCode recode,
                                          int rate) {
    pCodecFrameSize = frameSize;
    pCodecReCode = recode;
    codecRate = rate > 0 ? rate : 8000;
}

bool CCodecQualityInData::LoadForTwoCodecs(const char* /*first*/, const char* /*second*/) {
    return false;
}

bool CCodecQualityInData::MakeCodecData(CSignalBands& bands) {
    if (!IsCodecLoaded()) {
        return false;
    }
    codecFrameSize = std::max(0, pCodecFrameSize());
    codecSrcData.Reset();
    codecDstData.Reset();
    int coded = 0;
    int rate = codecRate;
    if (isSrcFile != 0) {
        if (codecSrcData.ReadFromFile(srcFileName.c_str(), 0) != 0) {
            return false;
        }
        rate = codecSrcData.GetSampleRate();
        coded = codecSrcData.GetNSamples() + static_cast<int>(5.1 * rate);
    } else {
        const int n = bands.GetSignalSize(codecFrameSize, signalSize, rate);
        if (n < 1) {
            return false;
        }
        std::vector<std::int16_t> x(static_cast<std::size_t>(n), 0);
        if (!bands.GetSignalSamples(x.data(), n, signalSize, rate)) {
            return false;
        }
        codecSrcData.SetFromShort(x.data(), n);
        codecSrcData.SetSampleRate(rate);
        coded = n;
    }
    if (codecSrcData.GetNSamples() < 1 || coded < 1) {
        return false;
    }
    const std::vector<std::int16_t> zeros(static_cast<std::size_t>(coded), 0);
    codecDstData.SetFromShort(zeros.data(), coded);
    codecDstData.SetSampleRate(rate);
    codecRate = rate;
    lengthCount = coded;
    progressCount = 0;
    return true;
}

bool CCodecQualityInData::ReCodeCodecData(double& seconds) {
    seconds = 0.0;
    if (!IsCodecLoaded() || !codecSrcData.Check() || !codecDstData.Check()) {
        return false;
    }
    const int n = codecSrcData.GetNSamples();
    const std::int16_t* in = codecSrcData.GetShortSamples();
    if (in == nullptr) {
        return false;
    }
    // The coded store is at least as long as the source, so the codec's output always fits.
    std::vector<std::int16_t> out(static_cast<std::size_t>(codecDstData.GetNSamples()), 0);
    const std::clock_t started = std::clock();
    const int code = pCodecReCode(in, out.data(), n);
    seconds = static_cast<double>(std::clock() - started) / static_cast<double>(CLOCKS_PER_SEC);
    if (code != 0) {
        return false;
    }
    const int rate = codecDstData.GetSampleRate();
    codecDstData.SetFromShort(out.data(), static_cast<int>(out.size()));
    codecDstData.SetSampleRate(rate);
    codecSamples = n;
    progressCount = lengthCount;
    return true;
}

int CCodecQualityInData::GetQuality(CFaultsAnalyzer* collector, CMainVQProcessor& engine) {
    engine.SetNParts(linksPoints);
    if (smoothingLevel >= 0) {
        engine.SetVMiter(smoothingLevel);
    }
    engine.SetSampleRate(codecRate);
    const float* source = codecSrcData.GetFloatSamples();
    const float* coded = codecDstData.GetFloatSamples();
    if (source == nullptr || coded == nullptr) {
        resultPercent = 0.0;
        return VQE_SRC_OPEN;
    }
    // The in-memory comparison: both signals go into the engine's stores and are compared
    // as two opened files are.
    engine.LOpenMemFiles(source, codecSrcData.GetNSamples(), codecSrcData.GetSampleRate(), coded,
                         codecDstData.GetNSamples(), codecDstData.GetSampleRate());
    resultPercent = engine.AllMainsFiles(qualityMode, collector);
    const int error = engine.GetErrorCode();
    if (error != VQE_NONE) {
        resultPercent = 0.0;
        return error;
    }
    return VQE_NONE;
}

bool CCodecQualityInData::MakeCodecDataFile(CSignalBands& bands, const char* path) {
    return bands.WriteSignalSamples(path, signalSize, codecRate);
}

void CCodecQualityInData::ReleaseCodecData() {
    codecSrcData.Reset();
    codecDstData.Reset();
}
