#pragma once
// The parameters of one wexa analysis run, filled by the command line and read by the run.
// Times in seconds, the trim level in dB; stream is standard input or null, never owned.

#include <cstdint>
#include <cstdio>
#include <string>

struct WexaProcessParams {
    std::string config = "wexa.cfg";
    std::string input;
    std::string report = "wexa_report.txt";
    std::int32_t channel = -1;  // -1: weighted mix of all channels
    float interval = 0.68f;     // 0: from the configuration file
    std::FILE* stream = nullptr;
    std::int32_t inputRate = 8000;  // checked and carried; a raw stream is read as 8000 Hz
    float cutBegin = 0.0f;
    float cutEnd = 0.0f;
    float trim = -1.0f;  // only a level above 0 trims
    bool dedicatedTime = false;
};
