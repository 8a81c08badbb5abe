#pragma once
// The input record of one fenq comparison: file and folder names, the quality mode and the
// result of the run. Names live in fixed buffers (1024 characters for file and folder names,
// 64 for the folder-mode extension) that refuse a longer text. Files and folder mode read the
// names, the quality mode, the link points and the smoothing level; the codec fields serve the
// codec path.

#include "fenq/TNameBuffer.h"

#include <cstddef>
#include <cstdint>

class CFaultsAnalyzer;
class CMainVQProcessor;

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

    // Codec entry points, frame size, sample counts and the codec's sample stores go here.

    long lengthCount = 0;    // larger sample count of the two files of the last run
    long progressCount = 0;  // 0 before a run, lengthCount after it

    double resultPercent = 0.0;
    std::int32_t linksPoints = -1;     // -1 automatic, -2 smart, or 1..10
    std::int32_t smoothingLevel = -1;  // -1: not set

    double findingThresh = 60.0;
    double findingAvgThresh = 1.25;
    double findingTShift = 0.1;
};
