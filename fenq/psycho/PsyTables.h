#pragma once
// Compiled-in auditory data of the psychoacoustic model (PsyTables_tables.cpp): the three
// critical-band divisions not shared with the comparison's band kinds, the thresholds of
// hearing and pain, the amplitude JND rows, the tonal masking curves and the equal-loudness
// contours.

#include "fenq/psycho/BandTypes.h"
#include "fenq/psycho/PsyTypes.h"

constexpr int kGalunovsBandsCount = 7;
constexpr int kMichajlovsBandsCount = 20;
constexpr int kZlatoustovasBandsCount = 20;

// Centre and width only; the weight columns are 0.
extern const TSourceBand dGalunovsBands[kGalunovsBandsCount];
extern const TSourceBand dMichajlovsBands[kMichajlovsBandsCount];
extern const TSourceBand dZlatoustovasBands[kZlatoustovasBandsCount];

constexpr int kHThreshPoints = 17;
constexpr int kPainThreshPoints = 32;
extern const THThresholdItems dHThreshTable[kHThreshPoints];
extern const THThresholdItems dPainThreshTable[kPainThreshPoints];

constexpr int kJNDPoints = 26;
constexpr int kJNDRows = 5;  // rows for 140, 80, 60, 40 and 0 dB
extern const double dFreqsBase[kJNDPoints];
extern const double dJNDLinew[kJNDRows][kJNDPoints + 1];

constexpr int kToneCurvePoints = 35;  // Bark offsets -5.5 .. 11.5 in steps of 0.5
constexpr int kToneCurveRows = 8;     // masker levels 128, 112, 96, 80, 60, 40, 20, 0 dB
extern const float dBarkksTable[kToneCurvePoints];
extern const float dMasksTable[kToneCurveRows][kToneCurvePoints];

constexpr int kLoudnessPoints = 31;  // 20 .. 25000 Hz
constexpr int kLoudnessRows = 10;
extern const float dHertzesTable[kLoudnessPoints];
extern const float dVolumesTable[kLoudnessRows][kLoudnessPoints];
