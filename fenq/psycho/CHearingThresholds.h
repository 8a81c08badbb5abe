#pragma once
// The absolute threshold of hearing and the threshold of pain against frequency, by linear
// interpolation in compiled-in point tables (0 .. 25000 Hz); 120 dB outside them.

#include "fenq/psycho/PsyTypes.h"

class CHearingThresholds {
public:
    float GetHearingThreshold(float f) const;  // dB
    float GetPainThreshold(float f) const;     // dB
    // The same on any table of `count` points in ascending order of frequency.
    static float GetThreshold(const THThresholdItems* table, long count, float f);

    static constexpr float kOutside = 120.0f;  // dB outside a table

private:
    long m_HearingPoints = 17;
    long m_PainPoints = 32;
};
