#pragma once
// The analysis mode of wexa: rates one recording by the detectors of its configuration file.

#include "wexa/WexaProcessParams.h"

// Exit status of the analysis run.
int DoAnalysis(const WexaProcessParams& p);
