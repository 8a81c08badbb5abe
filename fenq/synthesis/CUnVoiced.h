#pragma once
// The model of a voiceless fricative: a noise fragment of N samples (TFragmentSoundRec), played
// once at its natural length; its length is not drawn.

#include "fenq/synthesis/CSoundsBase.h"

#include <cstdint>
#include <vector>

class CUnVoiced : public CRecordedSound {
public:
    CUnVoiced() : CRecordedSound(eSoundUnVoiced, "UnVoiced", 1640, 16383) {}

    bool Init(const void* record) override;
    int GenerateLength() override;

    int RangeLength() override { return GenerateLength(); }

    int GetSamples(std::int16_t* out, int count) override;

private:
    std::vector<std::int16_t> m_Samples;
    int m_N = 0;
};
