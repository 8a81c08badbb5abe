/*
 * Answers the whole sound interface without recorded data, so the level statistics are zero and a
 * level change has nothing to do. Init prepares the random lengths and SetSampleRate scales both
 * kinds of length. InitFrequencyTable then sets the range that decides which draws select the
 * silence.
 */
#pragma once
// The silence between words ("_"): zero samples, a natural length of a sixth of a second at the
// output rate and a random length drawn at 16000 Hz (2400 to 8000, mostly 5120 samples).

#include "fenq/synthesis/CSoundsBase.h"

#include <array>
#include <cstdint>

class CSilencer : public CSoundsBase {
public:
    static constexpr const char* kName = "_";

    CSilencer() = default;

    bool Init(const void* record) override;

    int GetAMax() const override { return 0; }

    int GetEMax() const override { return 0; }

    int GetAAvg() const override { return 0; }

    int GetEAvg() const override { return 0; }

    void SetSampleRate(int rate) override;

    const char* GetName() const override { return kName; }

    bool IsThis(const char* name) const override;

    int GetType() const override { return eSoundSilencer; }

    // Must agree with the 2 percent written into InitFrequencyTable, which does not read this
    // value.
    double GetFrequency() const override { return 2.0; }

    int GenerateLength() override { return m_NaturalLength; }

    int RangeLength() override;

    void RangeLevel(std::int16_t* /*samples*/, int /*count*/) override {}

    // Zeros have no loop to complete, so every count is already a valid length.
    int CorrectLength(int count) override { return count; }

    int GetSamples(std::int16_t* out, int count) override;

    void StartSampleBySample() override {}

    std::int16_t GetNextSample() override { return 0; }

    bool IsLastSample() const override { return true; }

    bool IsInThisCase(int draw) const override { return m_RangeStart <= draw && draw < m_RangeEnd; }

    int InitFrequencyTable(int start, int period) override;
    const char* GetSoundDescription() override;

private:
    // Equal ends make the range empty, so no draw matches until InitFrequencyTable runs.
    int m_RangeStart = -1;
    int m_RangeEnd = -1;
    int m_OutRate = kSoundsRecordRate;
    double m_Ratio = 1.0;
    int m_NaturalLength = kSoundsRecordRate / 6;
    CTriaRandomClass m_LengthGenerator;
    std::array<char, 128> m_Description{};
};
