#pragma once
// The equal-loudness normaliser: maps each bin's level to the level a 1000 Hz tone needs to
// sound as loud, by its relative place between the two equal-loudness contours that enclose
// it. Bins below the threshold of hearing or above the threshold of pain become 0.

#include "fenq/psycho/CHearingThresholds.h"
#include "fenq/psycho/PsyTypes.h"

class CVolumeNormalizer {
public:
    CVolumeNormalizer();

    // Maps n bins of `in` (in the given form, amplitude A for form 5) into `out`; the two may
    // be the same array. False, out untouched, for a missing array, n < 64 or rate < 4000 Hz.
    bool Normalize(const float* in, float* out, long n, float sampleRate, EInSpecFormType form,
                   float amplitude) const;
    // The 1000 Hz equivalent (dB) of a level (dB) at f; 0 outside 20 .. 25000 Hz or the
    // contours.
    float NormalizeOne(float level, float f) const;

    static float LoadSample(float x, EInSpecFormType form, float amplitude);
    static float ExpandSample(float d, EInSpecFormType form, float amplitude);
    // Bin 0 = 0 and every other bin the distance from the threshold of hearing up to that of
    // pain, in the form, not below 0; false under the refusals of Normalize.
    bool FillTHsDelta(float* out, long n, float sampleRate, EInSpecFormType form,
                      float amplitude) const;

    long GetReferenceIndex() const { return m_Reference; }

private:
    long m_Reference = 0;  // index of 1000 Hz in the contours' frequencies
    CHearingThresholds m_Thresholds;
};
