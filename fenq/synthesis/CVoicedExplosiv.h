#pragma once
// The model of a voiced plosive (TExplosiveSoundRec): M voicing periods of P samples, then the
// explosion of E samples (T = P x M + E), the seams of the period and of the period into the
// explosion joined; rendered as whole copies of the sound.

#include "fenq/synthesis/CSoundsBase.h"

#include <cstdint>
#include <vector>

class CVoicedExplosiv : public CRecordedSound {
public:
    CVoicedExplosiv() : CRecordedSound(eSoundVoicedExplosiv, "Voiced Explosiv", 3277, 19660) {}

    bool Init(const void* record) override;
    int GenerateLength() override;
    int RangeLength() override;
    int CorrectLength(int count) override;
    // Whole copies only: count / L copies (0 when count is below L), each the voiced part read
    // from the period and the rest from the explosion.
    int GetSamples(std::int16_t* out, int count) override;
    int GenegeteOneSound(std::int16_t* out);

    const std::vector<std::int16_t>& GetPeriod() const { return m_Period; }

    const std::vector<std::int16_t>& GetExplosion() const { return m_Explosion; }

    const std::vector<std::int16_t>& GetBuffer() const { return m_Buffer; }

private:
    std::vector<std::int16_t> m_Period;
    std::vector<std::int16_t> m_Explosion;
    std::vector<std::int16_t> m_Buffer;  // T + 100 samples: M periods, the explosion, zeros
    int m_P = 0;
    int m_E = 0;
    int m_T = 0;
};
