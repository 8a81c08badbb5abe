/*
 * Builds a voiced plosive from a repeated period and a final explosion. Init smooths the joins and
 * lays the whole sound out in m_Buffer, which serves sample-by-sample reading and the statistics.
 * GetSamples instead reads m_Period and m_Explosion directly, so its number of periods follows
 * GenerateLength and not the record's count.
 */
#include "fenq/synthesis/CVoicedExplosiv.h"

#include "fenq/psycho/Lagrange.h"
#include "libs/sources/common/Tools/SampleSaturation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSpareSamples = 100;

}  // namespace

bool CVoicedExplosiv::Init(const void* record) {
    const auto* rec = static_cast<const TExplosiveSoundRec*>(record);
    if (rec == nullptr || rec->samples == nullptr || rec->explosion == nullptr || rec->period < 1 ||
        rec->periods < 1 || rec->explosionLength < 1) {
        return false;
    }
    TakeRecord(rec->name, rec->rate, rec->minLength, rec->maxLength, rec->mostLength,
               rec->occurrence);
    m_P = rec->period;
    m_E = rec->explosionLength;
    m_Period.assign(rec->samples, rec->samples + m_P);
    m_Explosion.assign(rec->explosion, rec->explosion + m_E);
    // Must come before the bridge below, which reads the last period sample that this call
    // rewrites.
    JoinSeam(m_Period, m_P);
    if (m_P >= 3 && m_E >= 5) {
        // The bridge from the end of the period into the explosion.
        const double X[6] = {0, 1, 2, 5, 6, 7};
        const double Y[6] = {static_cast<double>(m_Period[static_cast<std::size_t>(m_P - 3)]),
                             static_cast<double>(m_Period[static_cast<std::size_t>(m_P - 2)]),
                             static_cast<double>(m_Period[static_cast<std::size_t>(m_P - 1)]),
                             static_cast<double>(m_Explosion[2]),
                             static_cast<double>(m_Explosion[3]),
                             static_cast<double>(m_Explosion[4])};
        // The interpolation can overshoot the 16-bit range near full scale.
        m_Explosion[0] = tools::SaturateToShort(Lagrange(3, Y, X, 6));
        m_Explosion[1] = tools::SaturateToShort(Lagrange(4, Y, X, 6));
    }
    m_T = m_P * rec->periods + m_E;
    m_Buffer.assign(static_cast<std::size_t>(m_T + kSpareSamples), 0);
    for (int k = 0; k < rec->periods; ++k) {
        std::copy(m_Period.begin(), m_Period.end(), m_Buffer.begin() + k * m_P);
    }
    std::copy(m_Explosion.begin(), m_Explosion.end(), m_Buffer.begin() + m_P * rec->periods);
    // m_T leaves out the spare zeros, so they are neither played nor averaged.
    SetLoop(&m_Buffer, m_T);
    TakeStatistics(m_Buffer, m_T);
    StartLengths(m_P + m_E, m_P + m_E);
    return true;
}

int CVoicedExplosiv::GenerateLength() {
    const int q = static_cast<int>(m_P / m_Ratio);
    if (q < 1) {
        return 0;
    }
    const int e = static_cast<int>(m_E / m_Ratio);
    const int m = static_cast<int>(m_MostLength / m_Ratio);
    // Whole periods plus one explosion: P = 202, E = 156 and most frequent length 1312 at ratio
    // 1.0 give (1156 / 202 + 1) x 202 + 156 = 1368.
    return ((m - e) / q + 1) * q + e;
}

int CVoicedExplosiv::RangeLength() {
    if (m_P < 1) {
        return 0;
    }
    // Adding half a period before cutting rounds the voiced part to the nearest whole period. With
    // P = 202 and E = 156, a draw of 1200 gives 1145, cut to 1010, so 1166 in all. The floor of P
    // + E set in Init leaves room for at least one period.
    int x = m_LengthGenerator.GetRandom() + m_P / 2 - m_E;
    x -= x % m_P;
    return static_cast<int>((m_E + x) / m_Ratio);
}

int CVoicedExplosiv::CorrectLength(int count) {
    // Counts in whole sounds, not loop passes, because GetSamples writes nothing for a partial
    // copy.
    return NextWholeAbove(count, GenerateLength());
}

int CVoicedExplosiv::GetSamples(std::int16_t* out, int count) {
    const int l = GenerateLength();
    // A model without a record has length 0 and so no copies, which keeps the fmod below from
    // dividing by zero.
    const int copies = WholeCopies(out, count, l);
    const int voiced = l - static_cast<int>(m_E / m_Ratio);
    for (int k = 0; k < copies; ++k) {
        std::int16_t* copy = out + k * l;
        double position = 0.0;
        if (voiced >= 1) {
            ReadLoop(m_Period.data(), m_P, position, copy, voiced);
        }
        // The explosion starts where the period reading stopped, wrapped into the explosion
        // (a period longer than the explosion can leave it beyond the explosion's end).
        position = std::fmod(position, static_cast<double>(m_E));
        const int start = std::max(voiced, 0);
        ReadLoop(m_Explosion.data(), m_E, position, copy + start, l - start);
    }
    return copies * l;
}

// The buffer must hold GenerateLength() samples at the current rate, so size it after
// SetSampleRate.
int CVoicedExplosiv::GenegeteOneSound(std::int16_t* out) {
    return GetSamples(out, GenerateLength());
}
