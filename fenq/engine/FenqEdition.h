#pragma once
// Edition constants of fenq: the names printed in the banner and the usage lines, and the limits
// that the comparison engine checks. One edition is in force for the whole build; the table keeps
// all four rows so that the names and limits of the editions stay together.

#include <cstdint>

constexpr int kFenqEditionCount = 4;

// The edition in force (fixed; no option changes it).
constexpr int dFenqEdition = 2;

// Long name, printed in the banner.
extern const char* const dOutProgramNameFenq[kFenqEditionCount];
// Short name, printed at the start of the usage lines.
extern const char* const dOutProgramNameExeFenq[kFenqEditionCount];
// Highest accepted sampling frequency, Hz.
extern const std::int32_t dGlobalSRLimit[kFenqEditionCount];
// Highest channel count.
extern const std::int32_t dGlobalChannelsLimit[kFenqEditionCount];
// Version text printed in the banner.
extern const char* const pVersionNumberFenq;
