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
    // One codec's entries and data: the uncoded signal and what the codec made of it.
    struct TCodecSet {
        TCodecGetFrameSize pFrameSize = nullptr;
        TCodecReCode pReCode = nullptr;
        std::int32_t frameSize = 0;  // samples
        std::int32_t rate = 8000;    // Hz
        std::int32_t samples = 0;    // samples coded by the last run
        CSmartSamples srcData;       // the uncoded signal
        CSmartSamples dstData;       // the coded signal

        bool IsLoaded() const { return pFrameSize != nullptr && pReCode != nullptr; }
    };

    // A codec library named on the command line never loads: the library interface is not part
    // of this system. Entries handed in by an embedding caller (SetCodecEntries) count as a
    // loaded codec. True when the codec's entries are there.
    bool LoadCodecDll(const char* name);
    void SetCodecEntries(TCodecGetFrameSize frameSize, TCodecReCode recode, int rate);

    bool IsCodecLoaded() const { return codec.IsLoaded(); }

    // The second-codec variant rates a second codec on the same source, with a data set of its
    // own. Like the single loader it reports no library for names; entries handed in
    // (SetCodec2Entries) count as loaded. True when both codecs' entries are there.
    bool LoadForTwoCodecs(const char* first, const char* second);
    void SetCodec2Entries(TCodecGetFrameSize frameSize, TCodecReCode recode, int rate);

    bool IsTwoCodecsLoaded() const { return codec.IsLoaded() && codec2.IsLoaded(); }

    // The source (the "-src" file, or the band-noise model at the codec's rate with the frame
    // size as margin) and a zeroed coded store of its length (plus trunc(5.1 x rate) samples
    // for a file source); false when the source cannot be read or rendered.
    bool MakeCodecData(CSignalBands& bands);
    // Codes the source into the coded store; the coding time in seconds goes to `seconds`.
    bool ReCodeCodecData(double& seconds);
    // Compares the two stores in memory: 0 with the percentage in resultPercent, or the
    // engine's code.
    int GetQuality(CFaultsAnalyzer* collector, CMainVQProcessor& engine);
    // The same three steps for the second codec's set (false / the engine's code when the
    // second codec is not loaded or its data are missing).
    bool MakeTwoCodec(CSignalBands& bands);
    bool ReCodeCodecDataFor2(double& seconds);
    int GetQuality2(CFaultsAnalyzer* collector, CMainVQProcessor& engine);
    // Writes the band-noise model of the codec's rate to a raw file.
    bool MakeCodecDataFile(CSignalBands& bands, const char* path);
    // Empty the stores of the codec's set and of the second codec's.
    void ReleaseCodecData();
    void ReleaseCodec2Data();

    TCodecSet codec;   // the codec
    TCodecSet codec2;  // the second codec of the two-codec variant

    long lengthCount = 0;    // larger sample count of the two files of the last run
    long progressCount = 0;  // 0 before a run, lengthCount after it

    double resultPercent = 0.0;
    std::int32_t linksPoints = -1;     // -1 automatic, -2 smart, or 1..10
    std::int32_t smoothingLevel = -1;  // -1: not set

    double findingThresh = 60.0;
    double findingAvgThresh = 1.25;
    double findingTShift = 0.1;

private:
    bool MakeData(TCodecSet& set, CSignalBands& bands);
    bool ReCode(TCodecSet& set, double& seconds);
    int Compare(TCodecSet& set, CFaultsAnalyzer* collector, CMainVQProcessor& engine);
};
