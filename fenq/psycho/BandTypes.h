#pragma once
// Records shared by the band tables: a compiled-in division row, the FFT layout the tables
// are laid over, and the geometry of one built band. Frequencies in Hz.

#include <cstdint>

// One row of a compiled-in band division.
struct TSourceBand {
    float centre;       // Hz
    float width;        // Hz
    float linear;       // weight for the "linear" band weighting
    float logarithmic;  // weight for the "logarithmic" band weighting
    float htrsdelta;    // weight for the "htrsdelta" weighting, divided by the band count on use
};

// What a band table needs from the FFT it is laid over: the sampling rate (its half is the
// Nyquist cut) and the FFT's half length n/2. GetPos is the FFT's own bin-position rule,
// which spreads 0 .. rate/2 over the positions 1 .. half - 1 (not the accumulator's bin rule,
// and not the psychoacoustic one: the three mappings differ on purpose). Fill it from the
// comparison's CFFT: its rate as set by SetSampleRate and its n/2.
struct TBinGrid {
    float sampleRate = 8000.0f;  // Hz
    std::int32_t half = 0;       // n/2 of the FFT

    // f * 2 * (half - 2) / rate + 1, with half - 2 taken as an integer first.
    float GetPos(float f) const { return f * 2 * (half - 2) / sampleRate + 1; }
};

// The geometry of one band of a built table. A band covers the bins loBin up to but not
// including hiBin; bin 0 never counts.
struct TBandGeometry {
    double centre = 0.0;     // Hz
    double width = 0.0;      // Hz
    double hi = 0.0;         // upper edge, Hz
    double lo = 0.0;         // lower edge, Hz
    std::int32_t hiBin = 0;  // trunc(GetPos(hi))
    std::int32_t loBin = 0;  // trunc(GetPos(lo))
    // Weights by column: 0 = 1 / bandCount ("uniform"), 1 = linear, 2 = logarithmic,
    // 3 = htrsdelta / bandCount.
    double coefficient[4] = {0.0, 0.0, 0.0, 0.0};
};
