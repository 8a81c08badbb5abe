// The band-noise signal models: band tables (centre and width in Hz) and modulation steps
// (modulation frequency in Hz, duration in seconds).
//
// Provenance: copied mechanically from the design's model description by a one-off script;
// every digit kept as written.

#include "fenq/synthesis/CSignalBands.h"

#include <iterator>

// clang-format off
const TSignalBand dShortModelBands[kShortModelBandsCount] = {
    {200, 60}, {300, 60}, {500, 60}, {800, 70}, {1000, 80}, {1500, 100}, {2000, 130}, {3000, 200},
};

// From 207 to 3539 Hz the band edges meet to within 1 Hz, while the first and last bands overlap
// their neighbours. The last filter slope ends at 3804 + 156 + 39 = 3999 Hz, just under half of an
// 8000 Hz sample rate, so a wider or higher band would need a higher rate.
const TSignalBand dNormalModelBands[kNormalModelBandsCount] = {
    {149, 74}, {207, 117}, {324, 117}, {445, 125}, {574, 133}, {715, 148}, {867, 156}, {1035, 180},
    {1219, 188}, {1410, 195}, {1609, 203}, {1816, 211}, {2047, 250}, {2301, 258}, {2551, 242}, {2797, 250},
    {3035, 227}, {3273, 250}, {3539, 281}, {3804, 313},
};

// Five series: 15, 8, 17, 17 and 20 bands.
const TSignalBand dLongModelBands[kLongModelBandsCount] = {
    {200, 53}, {300, 50}, {400, 50}, {500, 50}, {600, 53}, {700, 54}, {800, 58}, {900, 60},
    {1000, 63}, {1250, 71}, {1500, 80}, {1750, 87}, {2000, 98}, {2500, 120}, {3000, 141}, {200, 60},
    {300, 60}, {500, 60}, {800, 70}, {1000, 80}, {1500, 100}, {2000, 130}, {3000, 200}, {51, 80},
    {150, 100}, {250, 100}, {350, 100}, {450, 110}, {570, 120}, {700, 140}, {840, 150}, {1000, 160},
    {1170, 190}, {1370, 210}, {1600, 240}, {1850, 280}, {2150, 320}, {2500, 380}, {2900, 450}, {3400, 550},
    {260, 320}, {495, 150}, {640, 140}, {787, 155}, {947, 165}, {1125, 190}, {1315, 190}, {1505, 190},
    {1690, 180}, {1870, 180}, {2050, 180}, {2230, 180}, {2435, 230}, {2725, 350}, {3100, 400}, {3480, 360},
    {3755, 390}, {120, 100}, {207, 117}, {324, 117}, {445, 125}, {574, 133}, {715, 148}, {867, 156},
    {1035, 180}, {1219, 188}, {1410, 195}, {1609, 203}, {1816, 211}, {2047, 250}, {2301, 258}, {2551, 242},
    {2797, 250}, {3035, 227}, {3273, 250}, {3539, 281}, {3736, 313},
};

// Fourteen steps of 5 seconds make 70 seconds of noise for each band. Equal durations also mean
// that the modulator's phase restarts at 0 on every step.
const TModulationStep dShortModulationSrc[kModulationStepsCount] = {
    {0.63, 5.0},
    {0.84, 5.0},
    {1.05, 5.0},
    {1.26, 5.0},
    {1.68, 5.0},
    {2.1, 5.0},
    {2.52, 5.0},
    {3.36, 5.0},
    {4.2, 5.0},
    {5.04, 5.0},
    {6.72, 5.0},
    {8.4, 5.0},
    {10.08, 5.0},
    {13.44, 5.0},
};

// Same steps as the short model; with 20 bands of 71 seconds the signal runs 1420 seconds before
// the tail.
const TModulationStep dNormalModulationSrc[kModulationStepsCount] = {
    {0.63, 5.0},
    {0.84, 5.0},
    {1.05, 5.0},
    {1.26, 5.0},
    {1.68, 5.0},
    {2.1, 5.0},
    {2.52, 5.0},
    {3.36, 5.0},
    {4.2, 5.0},
    {5.04, 5.0},
    {6.72, 5.0},
    {8.4, 5.0},
    {10.08, 5.0},
    {13.44, 5.0},
};

// The durations halve as the modulation gets faster: 25 + 12.5 + 5 = 42.5 seconds for each band,
// and 77 bands of 43.5 seconds make 3349.5 seconds. The shorter steps do not restart the phase but
// carry part of it over.
const TModulationStep dLongModulationSrc[kModulationStepsCount] = {
    {0.63, 5.0},
    {0.84, 5.0},
    {1.05, 5.0},
    {1.26, 5.0},
    {1.68, 5.0},
    {2.1, 2.5},
    {2.52, 2.5},
    {3.36, 2.5},
    {4.2, 2.5},
    {5.04, 2.5},
    {6.72, 1.25},
    {8.4, 1.25},
    {10.08, 1.25},
    {13.44, 1.25},
};

// The position in this array is the model number that callers pass. Entries point to the tables
// above and copy nothing.
const TSignalModel dSignalModelsOne[kSignalModelsCount] = {
    {dShortModelBands, kShortModelBandsCount, dShortModulationSrc, kModulationStepsCount},    // short
    {dNormalModelBands, kNormalModelBandsCount, dNormalModulationSrc, kModulationStepsCount}, // normal
    {dLongModelBands, kLongModelBandsCount, dLongModulationSrc, kModulationStepsCount},       // long
};
// clang-format on

static_assert(std::size(dShortModelBands) == kShortModelBandsCount);
static_assert(std::size(dNormalModelBands) == kNormalModelBandsCount);
static_assert(std::size(dLongModelBands) == kLongModelBandsCount);
// All three step tables share this one count, so a step added to one model must be added to the
// others as well.
static_assert(std::size(dShortModulationSrc) == kModulationStepsCount);
static_assert(std::size(dNormalModulationSrc) == kModulationStepsCount);
static_assert(std::size(dLongModulationSrc) == kModulationStepsCount);
// The same constant is the upper bound for model numbers in FindModel.
static_assert(std::size(dSignalModelsOne) == kSignalModelsCount);
