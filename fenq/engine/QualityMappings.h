#pragma once

// Mappings of a comparison's quality percentage (0 to 100) onto the MOS-like scale (1 to 5) and
// the PESQ-like scale (1 to 4.5). Both are fixed piecewise-linear tables, clamped to their scale.
// The MOS-like mapping reads engine options; they are handed in as one small record so the
// engine's own DoRetToMOS can forward to it.

#include <cstdint>
#include <cstdio>

// The engine options the MOS-like mapping reads: EnableMOSUpperBound(bound, c1, c2, c3, on),
// EnableRMS and EnableENormalisation.
struct TMOSMappingOptions {
    double upperBound = 5.0;
    double c1 = 0.0;  // correction with RMS normalisation (0.12 is taken off it)
    double c2 = 0.0;  // correction with energy normalisation
    double c3 = 0.0;  // correction without level normalisation
    bool upperBoundOn = false;
    bool rmsNormalisation = false;
    bool energyNormalisation = false;
};

class CQualityMappings {
public:
    // Percentage -> MOS-like value. Without the upper bound: the six-knot table clamped to 1..5.
    // With it: 5.0 at 100 %, otherwise the table rescaled to the bound, less the correction
    // chosen by the level options, clamped to 1..bound.
    static double DoRetToMOS(double percent, const TMOSMappingOptions& options);

    // The rescaling of one MOS value to the upper bound: 1 + (y - 1) x (bound - 1) / 4.
    static double ReBuildMOSPoint(double y, double bound);
};

// The MOS-like mapping without an upper bound.
double DoRetToMOS(double percent);

// Percentage -> PESQ-like value from its twelve-knot table; parts is not used.
double DoRetToPESQ(double percent, int parts);

// The size of an open file in bytes, read by seeking to its end and back; the position is kept.
// -1 for a null or unseekable file; a size beyond 32 bits is held at INT32_MAX, not wrapped.
std::int32_t m_filesize(std::FILE* f);
