#pragma once
// Enumerations and records shared by the psychoacoustic model: the forms in which spectra are
// handed in, the compiled-in critical-band divisions, the noise-level rules of a critical band
// and the working critical band of the mask maker. Frequencies in Hz, levels in dB.

#include <cstdint>

// The form of a spectrum handed to the filter, the mask maker, the JND functions and the
// normaliser (x a value, A the full-scale amplitude of form 5).
enum EInSpecFormType : std::int32_t {
    ISF_NONE = 0,       // not converted
    ISF_POWER = 1,      // 10 lg x
    ISF_BEL = 2,        // 10 x
    ISF_DB = 3,         // x
    ISF_POWER16 = 4,    // 10 lg(x 32767^2): power relative to 16-bit full scale
    ISF_POWER_AMP = 5,  // 10 lg(x 32767^2 / A^2): power relative to the amplitude A
};

// Which compiled-in critical-band division the mask maker uses. The numbers are stored and
// compared; 0 is refused.
enum ECriticalBandTypes : std::int32_t {
    CRB_NONE = 0,
    CRB_FLETCHER = 1,  // the default
    CRB_SAPOZHKOV = 2,
    CRB_ZWICKER = 3,
    CRB_POKROVSKY = 4,
    CRB_GALUNOV = 5,
    CRB_MICHAJLOV = 6,
    CRB_ZLATOUSTOVA = 7,
    CRB_MUSIC = 8,
};

// How the noise level of a critical band is taken from its bins of the noise map.
enum ENoiseLevelCalculationMode : std::int32_t {
    NLC_MEAN = 1,     // mean of the positive values (also every value not listed here)
    NLC_MAXIMUM = 2,  // the largest value
    NLC_MIDDLE = 3,   // (largest + smallest) / 2, the smallest over the first and the non-zero
};

// 32767 squared: the 16-bit full scale of forms 4 and 5.
constexpr float kFullScale16Squared = 1073676289.0f;

// One critical band as the mask maker uses it; bins and Bark values by its mapping.
struct TWorkCriticalRBand {
    float centre = 0.0f;  // Hz
    float width = 0.0f;   // Hz
    float lo = 0.0f;      // lower edge, Hz
    float hi = 0.0f;      // upper edge, Hz
    long loBin = 0;
    long centreBin = 0;
    long hiBin = 0;
    float loBark = 0.0f;
    float hiBark = 0.0f;
    float centreBark = 0.0f;
    float barkWidth = 0.0f;  // hiBark - loBark
};

// One point of a threshold table.
struct THThresholdItems {
    float frequency;  // Hz
    float level;      // dB
};
