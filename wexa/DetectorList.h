#pragma once
// wexa's list of configured detectors. Each item owns one processor of the detector library
// with the settings that the interval scoring needs and the per-interval counters that the
// analysis fills. New items are pushed at the head, so every walk over the list runs in the
// reverse order of creation. Messages go to standard output.

#include "detectors/DetectorsTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct CSContext;

struct TSContextsListItem {
    std::string name;  // unique in the list
    CSContext* handle = nullptr;
    double cpuSeconds = 0.0;  // processor-clock time of its sound calls
    TSProcessorResult lastResult{};
    TSContextsListItem* next = nullptr;
    // Per interval, one entry each; allocated by the analysis.
    std::vector<std::int64_t> poorAll;
    std::vector<std::int64_t> poorSilence;
    std::vector<std::int64_t> poorVoice;
    std::vector<std::int64_t> framesAll;
    std::vector<std::int64_t> framesSilence;
    std::vector<std::int64_t> framesVoice;
    std::vector<std::int64_t> resultsAll;  // frames after which a result was ready
    std::vector<std::int64_t> resultsSilence;
    std::vector<std::int64_t> resultsVoice;
    std::int64_t silenceFrames = 0;
    std::int64_t voiceFrames = 0;
    std::int64_t totalFrames = 0;
    double IntThresh = 0.0;
    double FrameThresh = 0.0;
    double DetThresh = 0.0;
    bool isWexa = false;  // takes part in the interval average and verdict
    double wexaWeight = 0.0;
    std::int32_t mode = dmNone;  // EDetectorMode: which frames count
    bool isBaseSeen = false;
    bool isPersonalSeen = false;
};

// Head of the list; null when it is empty.
extern TSContextsListItem* pContextsList;

// 0, or 1 for a null name, a name already in the list or a processor the library refuses.
// A non-null text is printed as it is.
int CreateOneProcessor(const char* name, ESContextsTypes type, int channels, const char* text,
                       EDetectorMode mode);

// Builds the list from the "Detector" sections of the configuration file: 0 (also without any
// such section), 1, or a GetPair code. Items made before a fault stay in the list.
int CreateProcessors(const char* path);

// The fixed pair of the signal mode: "VADClipping", then "SNR". 0, or 1.
int CreateProcessors();

// Hands the item's processor the pairs of its type's section, then of its own section:
// 0, 1, a GetPair code or the library's code.
int ApplySettings(TSContextsListItem* item, const char* path);

int ReleaseProcessors();
int CalculateProcessord();

// Every processor takes rate as its input rate; returns the smallest frame size among them
// (0 for an empty list).
int CalculateMinStep(long rate);

// The processor type of an item (ctUnKnown without a handle).
ESContextsTypes GetItemType(const TSContextsListItem* item);
