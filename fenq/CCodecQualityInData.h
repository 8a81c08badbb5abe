#pragma once
// The input record of one fenq comparison: file and folder names, the quality mode and the
// result of the run. Names live in fixed buffers (1024 characters for file and folder names,
// 64 for the folder-mode extension) that refuse a longer text. Files and folder mode read the
// names, the quality mode, the link points and the smoothing level; the codec fields serve the
// codec path.

#include "fenq/TNameBuffer.h"
#include "libs/sources/common/CSmartSamples.h"

#include <cstddef>
#include <cstdint>

class CFaultsAnalyzer;
class CMainVQProcessor;
class CSignalBands;

// The two entries of a codec: its frame size in samples, and the coding of `count` 16-bit
// samples from `in` into `out` (as many samples), 0 on success.
using TCodecGetFrameSize = int (*)();
using TCodecReCode = int (*)(const std::int16_t* in, std::int16_t* out, int count);

class CCodecQualityInData {
public:
    static constexpr std::size_t kNameSize = 1024;
    static constexpr std::size_t kExtensionSize = 64;
    using TName = TNameBuffer<kNameSize>;

    CCodecQualityInData() = default;
    CCodecQualityInData(const CCodecQualityInData&) = delete;
    CCodecQualityInData& operator=(const CCodecQualityInData&) = delete;

    // One comparison of the named files by `engine` (`options` is this record): 0 with the
    // percentage in resultPercent, or the engine's code with resultPercent 0. The collector
    // is handed to the engine as given (null: no reasons report).
    int GetFilesQuality(CFaultsAnalyzer* collector, CCodecQualityInData& options,
                        CMainVQProcessor& engine);

    TName srcFileName;                           // source file name
    TName srcFilesFolder;                        // folder mode: source folder
    TName tstFilesFolder;                        // folder mode: test folder
    TNameBuffer<kExtensionSize> filesExtension;  // folder mode: text the names must contain
    TName filesReportFileName;                   // folder mode: report file
    std::int32_t isSrcFile = 0;                  // codec mode: the source is a file
    std::int32_t signalSize = 1;                 // codec mode: 0 short, 1 normal, 2 long
    std::int32_t qualityMode = 0;                // 0 quality, 1 naturalness, 2 by SNR, 3 by SMF
    TName srcFileNameOpen;                       // the source name that the engine opens
    TName tstFileName;                           // test (degraded) file name
    TName faultsReportFileName;                  // reasons report; empty: none
    double findTime = 0.0;                       // find mode: time found, seconds
    double findProbability = 0.0;                // find mode: its probability
    TName codecLibName;                          // codec mode: library name

    // ---- Codec path ----
    // A codec library named on the command line never loads: the library interface is not part
    // of this system. Entries handed in by an embedding caller (SetCodecEntries) count as a
    // loaded codec. True when the codec's entries are there.
    bool LoadCodecDll(const char* name);
    void SetCodecEntries(TCodecGetFrameSize frameSize, TCodecReCode recode, int rate);

    bool IsCodecLoaded() const { return pCodecFrameSize != nullptr && pCodecReCode != nullptr; }

    // The second-codec variant reports no library, like the single loader.
    bool LoadForTwoCodecs(const char* first, const char* second);

    bool IsTwoCodecsLoaded() const { return false; }

    // The source (the "-src" file, or the band-noise model at the codec's rate with the frame
    // size as margin) and a zeroed coded store of its length (plus trunc(5.1 x rate) samples
    // for a file source); false when the source cannot be read or rendered.
    bool MakeCodecData(CSignalBands& bands);
    // Codes the source into the coded store; the coding time in seconds goes to `seconds`.
    bool ReCodeCodecData(double& seconds);
    // Compares the two stores in memory: 0 with the percentage in resultPercent, or the
    // engine's code.
    int GetQuality(CFaultsAnalyzer* collector, CMainVQProcessor& engine);
    // Writes the band-noise model of the codec's rate to a raw file.
    bool MakeCodecDataFile(CSignalBands& bands, const char* path);
    void ReleaseCodecData();

    TCodecGetFrameSize pCodecFrameSize = nullptr;
    TCodecReCode pCodecReCode = nullptr;
    std::int32_t codecFrameSize = 0;  // samples
    std::int32_t codecRate = 8000;    // Hz
    std::int32_t codecSamples = 0;    // samples coded by the last run
    CSmartSamples codecSrcData;       // the uncoded signal
    CSmartSamples codecDstData;       // the coded signal

    long lengthCount = 0;    // larger sample count of the two files of the last run
    long progressCount = 0;  // 0 before a run, lengthCount after it

    double resultPercent = 0.0;
    std::int32_t linksPoints = -1;     // -1 automatic, -2 smart, or 1..10
    std::int32_t smoothingLevel = -1;  // -1: not set

    double findingThresh = 60.0;
    double findingAvgThresh = 1.25;
    double findingTShift = 0.1;
};
