/*
 * Keeps one period of a sound and fills any requested count by looping it; unlike a plosive, it
 * may stop in mid-period.
 */
#include "fenq/synthesis/CPeriodSounds.h"

bool CPeriodSound::Init(const void* record) {
    const auto* rec = static_cast<const TPeriodSoundRec*>(record);
    if (rec == nullptr || rec->samples == nullptr || rec->period < 1) {
        return false;
    }
    TakeRecord(rec->name, rec->rate, rec->minLength, rec->maxLength, rec->mostLength,
               rec->occurrence);
    m_P = rec->period;
    m_Samples.assign(rec->samples, rec->samples + m_P);
    // Joined first, so the loop and the statistics both work on the joined period.
    JoinSeam(m_Samples, m_P);
    SetLoop(&m_Samples, m_P);
    TakeStatistics(m_Samples, m_P);
    StartLengths(m_P, m_P);
    return true;
}

int CPeriodSound::GenerateLength() {
    if (m_P < 1) {
        return 0;
    }
    return (m_MostLength / m_P + 1) * LoopAtRate();
}

int CPeriodSound::RangeLength() {
    if (m_P < 1) {
        return 0;
    }
    int x = m_LengthGenerator.GetRandom() + m_P / 2;
    // With m_P 160, a draw of 250 becomes 330 and then 320, while a draw of 60 becomes 140 and
    // then 0.
    x -= x % m_P;  // whole periods, halves up
    return static_cast<int>(x / m_Ratio);
}

int CPeriodSound::GetSamples(std::int16_t* out, int count) {
    if (out == nullptr || count < 1) {
        return 0;
    }
    double position = 0.0;
    ReadLoop(m_Samples.data(), m_P, position, out, count);
    return count;
}
