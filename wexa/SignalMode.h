#pragma once
// The signal mode of wexa: decides whether a recording holds an active voice signal.

#include <string>

// The share of active blocks in percent, or an error code; threshold in 0 .. 1.
int DoCheckSil(const std::string& wave, float threshold);
