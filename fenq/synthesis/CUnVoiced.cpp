/*
 * Plays a noise fragment from its start, scaled to the output rate, and wraps round if more
 * samples are asked for than it holds.
 */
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
    SetLoop(&m_Samples, m_N);
    TakeStatistics(m_Samples, m_N);
    StartLengths(m_N / 5, m_N / 5);
    return true;
}

int CUnVoiced::GenerateLength() {
    // A fragment of 1669 samples at ratio 2.0 gives 834.
    return LoopAtRate();
}

int CUnVoiced::GetSamples(std::int16_t* out, int count) {
    if (out == nullptr || count < 1) {
        return 0;
    }
    // A local position leaves sample-by-sample reading undisturbed.
    double position = 0.0;
    ReadLoop(m_Samples.data(), m_N, position, out, count);
    return count;
}
