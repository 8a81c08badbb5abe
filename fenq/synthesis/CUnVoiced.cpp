#include "fenq/synthesis/CUnVoiced.h"

bool CUnVoiced::Init(const void* record) {
    const auto* rec = static_cast<const TFragmentSoundRec*>(record);
    if (rec == nullptr || rec->samples == nullptr || rec->length < 1) {
        return false;
    }
    TakeRecord(rec->name, rec->rate, rec->minLength, rec->maxLength, rec->mostLength,
               rec->occurrence);
    m_N = rec->length;
    m_Samples.assign(rec->samples, rec->samples + m_N);
    TakeStatistics(m_Samples, m_N);
    StartLengths(m_N / 5, m_N / 5);
    return true;
}

int CUnVoiced::GenerateLength() {
    return static_cast<int>(m_N / m_Ratio);
}

int CUnVoiced::CorrectLength(int count) {
    const int q = GenerateLength();
    return q < 1 ? count : (count / q + 1) * q;
}

int CUnVoiced::GetSamples(std::int16_t* out, int count) {
    if (out == nullptr || count < 1) {
        return 0;
    }
    double position = 0.0;
    ReadLoop(m_Samples.data(), m_N, position, out, count);
    return count;
}

void CUnVoiced::StartSampleBySample() {
    m_Index = 0;
    m_Counter = 0;
    m_Position = 0.0;
}

std::int16_t CUnVoiced::GetNextSample() {
    if (m_N < 1) {
        return 0;
    }
    std::int16_t x = 0;
    ReadLoop(m_Samples.data(), m_N, m_Position, &x, 1);
    m_Index = static_cast<std::int16_t>(m_Position);
    ++m_Counter;
    return x;
}

bool CUnVoiced::IsLastSample() const {
    const int q = static_cast<int>(m_N / m_Ratio);
    return q < 1 || m_Counter % q == 0;
}
