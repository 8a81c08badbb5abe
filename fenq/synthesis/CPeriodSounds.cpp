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
    JoinSeam(m_Samples, m_P);
    TakeStatistics(m_Samples, m_P);
    StartLengths(m_P, m_P);
    return true;
}

int CPeriodSound::PeriodAtRate() const {
    return static_cast<int>(m_P / m_Ratio);
}

int CPeriodSound::GenerateLength() {
    if (m_P < 1) {
        return 0;
    }
    return (m_MostLength / m_P + 1) * PeriodAtRate();
}

int CPeriodSound::RangeLength() {
    if (m_P < 1) {
        return 0;
    }
    int x = m_LengthGenerator.GetRandom() + m_P / 2;
    x -= x % m_P;  // whole periods, halves up
    return static_cast<int>(x / m_Ratio);
}

int CPeriodSound::CorrectLength(int count) {
    const int q = PeriodAtRate();
    return q < 1 ? count : (count / q + 1) * q;
}

int CPeriodSound::GetSamples(std::int16_t* out, int count) {
    if (out == nullptr || count < 1) {
        return 0;
    }
    double position = 0.0;
    ReadLoop(m_Samples.data(), m_P, position, out, count);
    return count;
}

void CPeriodSound::StartSampleBySample() {
    m_Index = 0;
    m_Counter = 0;
    m_Position = 0.0;
}

std::int16_t CPeriodSound::GetNextSample() {
    if (m_P < 1) {
        return 0;
    }
    std::int16_t x = 0;
    ReadLoop(m_Samples.data(), m_P, m_Position, &x, 1);
    m_Index = static_cast<std::int16_t>(m_Position);
    ++m_Counter;
    return x;
}

bool CPeriodSound::IsLastSample() const {
    const int q = PeriodAtRate();
    return q < 1 || m_Counter % q == 0;
}
