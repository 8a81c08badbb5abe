/*
 * Lays the pause and the burst into one zeroed buffer at Init, then renders it as whole copies at
 * the output rate.
 */
#include "fenq/synthesis/COcclusive.h"

#include <algorithm>

namespace {

constexpr int kSpareSamples = 100;

}  // namespace

bool COcclusive::Init(const void* record) {
    const auto* rec = static_cast<const TBurstSoundRec*>(record);
    // Checked before anything is stored, so a refused record leaves the model as it was.
    if (rec == nullptr || rec->samples == nullptr || rec->length < 1 || rec->pause < 0) {
        return false;
    }
    TakeRecord(rec->name, rec->rate, rec->minLength, rec->maxLength, rec->mostLength,
               rec->occurrence);
    m_T = rec->pause + rec->length;
    m_Buffer.assign(static_cast<std::size_t>(m_T + kSpareSamples), 0);
    // The burst lands after the zeros of the pause: pause 300 and burst 200 give m_T 500 in a
    // buffer of 600.
    std::copy(rec->samples, rec->samples + rec->length, m_Buffer.begin() + rec->pause);
    SetLoop(&m_Buffer, m_T);
    TakeStatistics(m_Buffer, m_T);
    StartLengths(rec->length, rec->length);
    return true;
}

int COcclusive::GenerateLength() {
    return LoopAtRate();
}

int COcclusive::GetSamples(std::int16_t* out, int count) {
    const int l = GenerateLength();
    const int copies = WholeCopies(out, count, l);
    for (int k = 0; k < copies; ++k) {
        // Each copy starts again at 0, so it opens with the full pause.
        double position = 0.0;
        ReadLoop(m_Buffer.data(), m_T, position, out + k * l, l);
    }
    return copies * l;
}

int COcclusive::GenegeteOneSound(std::int16_t* out) {
    return GetSamples(out, GenerateLength());
}
