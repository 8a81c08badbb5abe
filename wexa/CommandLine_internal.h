#pragma once
// The reading of the command line without the run, so that tests can see what it yields.

#include "wexa/WexaProcessParams.h"

#include <string>

struct TWexaCommand {
    bool run = false;  // false: the run ends with exitCode (messages already printed)
    int exitCode = 0;
    std::string mode = "analysis";
    WexaProcessParams params;
    std::string input2;      // second recording of the graph mode
    float threshold = 0.0f;  // activity threshold of the signal mode
    bool configGiven = false;  // false: the run takes DefaultConfigPath()
};

// Steps up to the banner: prints help, usage and every command-line error itself.
TWexaCommand ParseCommandLine(int argc, char** argv);
