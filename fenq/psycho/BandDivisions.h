#pragma once
// The six compiled-in band divisions, in the order in which the comparison numbers its band
// kinds 0 to 5. Kinds 0 to 4 serve speech, kind 5 the music mode. The data live in
// BandDivisions_tables.cpp; a table built over an FFT drops the bands above half its rate.

#include "fenq/psycho/BandTypes.h"

#include <cstdint>

constexpr int kFletchersBandsCount = 20;      // 200 .. 8000 Hz
constexpr int kSapozhkovsBandsCount = 10;     // 200 .. 8000 Hz
constexpr int kCvikersBandsCount = 24;        // Zwicker's critical bands, 51 .. 13500 Hz
constexpr int kPokrovskyBandsCount = 20;      // 260 .. 8625 Hz
constexpr int kLogarithmicBandsCount = 20;    // 74 .. 3836 Hz
constexpr int kSpecialMusicBandsCount = 120;  // semitones, 32.703 .. 31608.531 Hz

extern const TSourceBand dFletchersBands[kFletchersBandsCount];
extern const TSourceBand dSapozhkovsBands[kSapozhkovsBandsCount];
extern const TSourceBand dCvikersBands[kCvikersBandsCount];
extern const TSourceBand dPokrovskyBands[kPokrovskyBandsCount];
extern const TSourceBand dLogarithmicBands[kLogarithmicBandsCount];
extern const TSourceBand dSpecialMusicBands[kSpecialMusicBandsCount];

// A division by its band kind.
struct TBandDivision {
    const TSourceBand* rows;
    std::int32_t count;
};

constexpr int kBandDivisionsCount = 6;
extern const TBandDivision dBandDivisions[kBandDivisionsCount];
