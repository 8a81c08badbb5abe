#pragma once
// The model of a voiceless plosive (TBurstSoundRec): a pause of Z zero samples, then the burst of
// B samples, T = Z + B in all, rendered as whole copies of the sound.

#include "fenq/synthesis/CSoundsBase.h"

#include <cstdint>
#include <vector>

class COcclusive : public CRecordedSound {
public:
    COcclusive() : CRecordedSound(eSoundOcclusive, "Occlusive", 3277, 32767) {}

    bool Init(const void* record) override;
    int GenerateLength() override;

    int RangeLength() override { return GenerateLength(); }

    // Whole copies only: count / L copies of L samples (0 when count is below L).
    int GetSamples(std::int16_t* out, int count) override;
    // One copy (L samples); nothing in the programs calls it.
    int GenegeteOneSound(std::int16_t* out);

    const std::vector<std::int16_t>& GetBuffer() const { return m_Buffer; }

private:
    std::vector<std::int16_t> m_Buffer;  // T + 100 samples: the pause, the burst, spare zeros
    int m_T = 0;
};
