#pragma once
// The models of vowels, sonorants and voiced fricatives: one pitch period of a TPeriodSoundRec,
// played in a loop, its seam joined by a linear bridge. The three classes differ only in their
// type, description and level ceiling.

#include "fenq/synthesis/CSoundsBase.h"

#include <cstdint>
#include <vector>

class CPeriodSound : public CRecordedSound {
public:
    bool Init(const void* record) override;
    int GenerateLength() override;
    int RangeLength() override;
    int GetSamples(std::int16_t* out, int count) override;

    // The joined period (for the tests).
    const std::vector<std::int16_t>& GetPeriod() const { return m_Samples; }

protected:
    CPeriodSound(ESoundKind kind, const char* kindText, int levelCeiling)
        : CRecordedSound(kind, kindText, 3277, levelCeiling) {}

private:
    std::vector<std::int16_t> m_Samples;
    int m_P = 0;
};

class CVocals : public CPeriodSound {
public:
    CVocals() : CPeriodSound(eSoundVocal, "Vocal", 29490) {}
};

class CSonors : public CPeriodSound {
public:
    CSonors() : CPeriodSound(eSoundSonor, "Sonor", 19660) {}
};

class CNoiseds : public CPeriodSound {
public:
    CNoiseds() : CPeriodSound(eSoundNoised, "Noised", 19660) {}
};
