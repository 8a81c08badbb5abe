/*
 * Rates a processed signal against its source, either from two files on disk or by running a
 * source signal through a codec's callbacks. The codec route works on one of two independent sets,
 * codec and codec2, in a fixed order: set the entries, make the data, recode it, then compare. The
 * public methods for the two sets are thin wrappers over the shared MakeData, ReCode and Compare.
 * Both sets use the same settings, progress counters and resultPercent, so a result must be read
 * before the other set is compared.
 */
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
    // A failed open returns before options is touched, so an earlier result and its progress
    // values stay as they were.
    if (code != VQE_NONE) {
        return code;
    }
    // Progress is counted against the length LOpenFiles reports. It stands at 0 during the run and
    // jumps to the total afterwards, even when the engine reports an error.
    options.lengthCount = longest;
    options.progressCount = 0;
    engine.SetNParts(options.linksPoints);
    // A negative level means the engine keeps its own smoothing setting.
    if (options.smoothingLevel >= 0) {
        engine.SetVMiter(options.smoothingLevel);
    }
    options.resultPercent = engine.AllMainsFiles(options.qualityMode, collector);
    options.progressCount = options.lengthCount;
    // AllMainsFiles returns the percentage, so failure shows only in the engine's error code. The
    // percentage is then set to 0 so that a partial figure is not taken for a result.
    const int error = engine.GetErrorCode();
    if (error != VQE_NONE) {
        options.resultPercent = 0.0;
        return error;
    }
    return VQE_NONE;
}

bool CCodecQualityInData::LoadCodecDll(const char* /*name*/) {
    // The name is ignored and nothing is loaded: the answer depends on what SetCodecEntries
    // supplied beforehand.
    return IsCodecLoaded();
}

namespace {

void SetEntries(CCodecQualityInData::TCodecSet& set, TCodecGetFrameSize frameSize,
                TCodecReCode recode, int rate) {
    set.pFrameSize = frameSize;
    set.pReCode = recode;
    // A rate of 0 or less becomes 8000, while 16000 is kept. Signals already held by the set are
    // left alone.
    set.rate = rate > 0 ? rate : 8000;
}

}  // namespace

void CCodecQualityInData::SetCodecEntries(TCodecGetFrameSize frameSize, TCodecReCode recode,
                                          int rate) {
    SetEntries(codec, frameSize, recode, rate);
}

void CCodecQualityInData::SetCodec2Entries(TCodecGetFrameSize frameSize, TCodecReCode recode,
                                           int rate) {
    SetEntries(codec2, frameSize, recode, rate);
}

bool CCodecQualityInData::LoadForTwoCodecs(const char* /*first*/, const char* /*second*/) {
    return IsTwoCodecsLoaded();
}

bool CCodecQualityInData::MakeCodecData(CSignalBands& bands) {
    return MakeData(codec, bands);
}

bool CCodecQualityInData::MakeTwoCodec(CSignalBands& bands) {
    return MakeData(codec2, bands);
}

bool CCodecQualityInData::ReCodeCodecData(double& seconds) {
    return ReCode(codec, seconds);
}

bool CCodecQualityInData::ReCodeCodecDataFor2(double& seconds) {
    return ReCode(codec2, seconds);
}

int CCodecQualityInData::GetQuality(CFaultsAnalyzer* collector, CMainVQProcessor& engine) {
    return Compare(codec, collector, engine);
}

int CCodecQualityInData::GetQuality2(CFaultsAnalyzer* collector, CMainVQProcessor& engine) {
    return Compare(codec2, collector, engine);
}

// Prepares the source signal and a zeroed coded signal for ReCode. Both stores are reset early, so
// a later failure leaves no signal from the previous run.
bool CCodecQualityInData::MakeData(TCodecSet& set, CSignalBands& bands) {
    if (!set.IsLoaded()) {
        return false;
    }
    // A negative answer from the codec is treated as 0.
    set.frameSize = std::max(0, set.pFrameSize());
    set.srcData.Reset();
    set.dstData.Reset();
    int coded = 0;
    int rate = set.rate;
    if (isSrcFile != 0) {
        if (set.srcData.ReadFromFile(srcFileName.c_str(), 0) != 0) {
            return false;
        }
        // A file brings its own rate, which replaces the one given with the entries. The coded
        // length gets 5.1 extra seconds as room beyond the source: 80000 samples at 8000 Hz give
        // 80000 + 40800 = 120800.
        rate = set.srcData.GetSampleRate();
        coded = set.srcData.GetNSamples() + static_cast<int>(5.1 * rate);
    } else {
        // For a generated signal the length depends on the codec's frame size, and the coded
        // signal gets the same length with no extra room.
        const int n = bands.GetSignalSize(set.frameSize, signalSize, rate);
        if (n < 1) {
            return false;
        }
        std::vector<std::int16_t> x(static_cast<std::size_t>(n), 0);
        if (!bands.GetSignalSamples(x.data(), n, signalSize, rate)) {
            return false;
        }
        set.srcData.SetFromShort(x.data(), n);
        set.srcData.SetSampleRate(rate);
        coded = n;
    }
    if (set.srcData.GetNSamples() < 1 || coded < 1) {
        return false;
    }
    // The zeros give dstData its length and rate before any coding; ReCode takes the size of its
    // output buffer from them.
    const std::vector<std::int16_t> zeros(static_cast<std::size_t>(coded), 0);
    set.dstData.SetFromShort(zeros.data(), coded);
    set.dstData.SetSampleRate(rate);
    // Compare later hands this rate to the engine, so it must be the rate of the signal really
    // used.
    set.rate = rate;
    lengthCount = coded;
    progressCount = 0;
    return true;
}

// Needs a successful MakeData first. seconds is cleared at once, so a refusal before the codec
// runs reports 0.
bool CCodecQualityInData::ReCode(TCodecSet& set, double& seconds) {
    seconds = 0.0;
    if (!set.IsLoaded() || !set.srcData.Check() || !set.dstData.Check()) {
        return false;
    }
    const int n = set.srcData.GetNSamples();
    const std::int16_t* in = set.srcData.GetShortSamples();
    if (in == nullptr || set.dstData.GetNSamples() < n) {
        return false;
    }
    // The coded store is at least as long as the source, so the codec's output always fits.
    std::vector<std::int16_t> out(static_cast<std::size_t>(set.dstData.GetNSamples()), 0);
    // std::clock measures processor time, not elapsed time, and only the codec call lies between
    // the two readings. The figure is also set when the codec then returns a failure.
    const std::clock_t started = std::clock();
    const int code = set.pReCode(in, out.data(), n);
    seconds = static_cast<double>(std::clock() - started) / static_cast<double>(CLOCKS_PER_SEC);
    if (code != 0) {
        return false;
    }
    // The rate is saved before the store is refilled and written back after, so it survives
    // whatever SetFromShort does to it.
    const int rate = set.dstData.GetSampleRate();
    // The whole buffer is stored, not just n samples, so whatever the codec wrote past the source
    // length is compared as well. In the file example above that is 120800 samples for a source of
    // 80000.
    set.dstData.SetFromShort(out.data(), static_cast<int>(out.size()));
    set.dstData.SetSampleRate(rate);
    set.samples = n;
    progressCount = lengthCount;
    return true;
}

int CCodecQualityInData::Compare(TCodecSet& set, CFaultsAnalyzer* collector,
                                 CMainVQProcessor& engine) {
    // Cleared first, so every error return below leaves 0 and not the figure of an earlier
    // comparison.
    resultPercent = 0.0;
    engine.SetNParts(linksPoints);
    if (smoothingLevel >= 0) {
        engine.SetVMiter(smoothingLevel);
    }
    engine.SetSampleRate(set.rate);
    const float* source = set.srcData.GetFloatSamples();
    const float* coded = set.dstData.GetFloatSamples();
    // A missing signal is reported with the codes named for opening the source and test files, so
    // callers can treat both routes alike.
    if (source == nullptr) {
        return VQE_SRC_OPEN;
    }
    if (coded == nullptr) {
        return VQE_TST_OPEN;
    }
    const double percent = engine.AllMains(
        source, set.srcData.GetNSamples(), set.srcData.GetSampleRate(), coded,
        set.dstData.GetNSamples(), set.dstData.GetSampleRate(), qualityMode, collector);
    const int error = engine.GetErrorCode();
    if (error != VQE_NONE) {
        return error;
    }
    resultPercent = percent;
    return VQE_NONE;
}

bool CCodecQualityInData::MakeCodecDataFile(CSignalBands& bands, const char* path) {
    // Writes the generated signal at the first codec's current rate; the second set and any source
    // file play no part.
    return bands.WriteSignalSamples(path, signalSize, codec.rate);
}

void CCodecQualityInData::ReleaseCodecData() {
    // Only the signals are dropped. The callbacks and the rate remain, so MakeCodecData can be
    // called again without setting the entries anew.
    codec.srcData.Reset();
    codec.dstData.Reset();
}

void CCodecQualityInData::ReleaseCodec2Data() {
    codec2.srcData.Reset();
    codec2.dstData.Reset();
}
