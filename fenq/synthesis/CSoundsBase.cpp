/*
 * Creates the sound models and supplies the playback shared by those with a record. A derived Init
 * calls TakeRecord, prepares its own samples, then hands them to SetLoop and TakeStatistics.
 * Reading steps through the samples by m_Ratio without interpolating between them. TakeRecord
 * resets the output rate, so SetSampleRate has to follow Init. Block reads bring their own
 * position, while sample-by-sample reading keeps its place in m_Position and m_Counter.
 */
#include "fenq/synthesis/CSoundsBase.h"

#include "fenq/psycho/Lagrange.h"
#include "fenq/synthesis/COcclusive.h"
#include "fenq/synthesis/CPeriodSounds.h"
#include "fenq/synthesis/CSilencer.h"
#include "fenq/synthesis/CUnVoiced.h"
#include "fenq/synthesis/CVoicedExplosiv.h"
#include "libs/sources/common/Tools/SampleSaturation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The model is empty until Init, whose untyped record must be the struct that belongs to this
// kind. A value outside the enum gives null.
CSoundsBase* CreateSoundModel(ESoundKind kind) {
    switch (kind) {
        case eSoundVocal:
            return new CVocals();
        case eSoundSonor:
            return new CSonors();
        case eSoundNoised:
            return new CNoiseds();
        case eSoundVoicedExplosiv:
            return new CVoicedExplosiv();
        case eSoundUnVoiced:
            return new CUnVoiced();
        case eSoundOcclusive:
            return new COcclusive();
        case eSoundSilencer:
            return new CSilencer();
    }
    return nullptr;
}

void CRecordedSound::SetSampleRate(int rate) {
    // With a 16000 Hz record, 8000 gives a ratio of 2.0, while 48000 is out of range and gives
    // 1.0.
    m_OutRate = (rate >= 8000 && rate <= 44100) ? rate : m_RecordRate;
    m_Ratio = static_cast<double>(m_RecordRate) / static_cast<double>(m_OutRate);
}

bool CRecordedSound::IsThis(const char* name) const {
    return name != nullptr && std::strcmp(m_Name, name) == 0;
}

int CRecordedSound::InitFrequencyTable(int start, int period) {
    m_RangeStart = start;
    m_RangeEnd = start + static_cast<int>(period * m_Occurrence / 100.0);
    return m_RangeEnd;
}

void CRecordedSound::RangeLevel(std::int16_t* samples, int count) {
    // Drawn before the early return, so a silent record or a null buffer still uses up one draw.
    const int level = m_LevelGenerator.GetRandom();
    if (m_AMax == 0 || samples == nullptr) {
        return;  // a silent record stays silent
    }
    // Scales the record's peak to the drawn level: peak 8000 and level 4000 give 0.5. This holds
    // only for samples not yet scaled.
    const double g = static_cast<double>(level) / static_cast<double>(m_AMax);
    for (int i = 0; i < count; ++i) {
        double v = samples[i] * g;
        v = std::min(32767.0, std::max(-32767.0, v));
        samples[i] = static_cast<std::int16_t>(v);
    }
}

double CRecordedSound::RangeEnergyCoefficient() {
    const int level = m_LevelGenerator.GetRandom();
    return m_AMax == 0 ? 0.0 : static_cast<double>(level) / static_cast<double>(m_AMax);
}

const char* CRecordedSound::GetSoundDescription() {
    std::snprintf(m_Description.data(), m_Description.size(), "%5s <<--- %s", m_Name, m_KindText);
    return m_Description.data();
}

void CRecordedSound::StartSampleBySample() {
    m_Index = 0;
    m_Counter = 0;
    m_Position = 0.0;
}

std::int16_t CRecordedSound::GetNextSample() {
    if (m_Loop == nullptr || m_LoopLength < 1) {
        return 0;
    }
    std::int16_t x = 0;
    ReadLoop(m_Loop->data(), m_LoopLength, m_Position, &x, 1);
    m_Index = static_cast<std::int16_t>(m_Position);
    ++m_Counter;
    return x;
}

bool CRecordedSound::IsLastSample() const {
    const int q = LoopAtRate();
    // The counter is also 0 right after StartSampleBySample, so this is true before the first
    // sample; ask after GetNextSample.
    return q < 1 || m_Counter % q == 0;
}

int CRecordedSound::CorrectLength(int count) {
    // The result is strictly above count: with 69 samples a pass, 300 becomes 345, and so does
    // 276, an exact multiple.
    return NextWholeAbove(count, LoopAtRate());
}

void CRecordedSound::TakeRecord(const char* name, int rate, int minLength, int maxLength,
                                int mostLength, double occurrence) {
    // Only the pointer is kept, so the record's name must outlive the model. The empty string
    // keeps null away from strcmp in IsThis.
    m_Name = name != nullptr ? name : "";
    m_RecordRate = rate > 0 ? rate : kSoundsRecordRate;
    m_MinLength = minLength;
    m_MaxLength = maxLength;
    m_MostLength = mostLength;
    m_Occurrence = occurrence;
    m_Index = 0;
    m_Counter = 0;
    m_OutRate = m_RecordRate;
    m_Ratio = 1.0;
    m_Position = 0.0;
}

void CRecordedSound::TakeStatistics(const std::vector<std::int16_t>& samples, int count) {
    // 64-bit sums: the squares of a few thousand full-scale samples overflow 32 bits.
    std::int64_t sumAbs = 0;
    std::int64_t sumSq = 0;
    int aMax = 0;
    std::int64_t eMax = 0;
    const int n = std::min(count, static_cast<int>(samples.size()));
    for (int i = 0; i < n; ++i) {
        const int x = samples[static_cast<std::size_t>(i)];
        const std::int64_t sq = static_cast<std::int64_t>(x) * x;
        aMax = std::max(aMax, std::abs(x));
        eMax = std::max(eMax, sq);
        sumAbs += std::abs(x);
        sumSq += sq;
    }
    m_AMax = aMax;
    // The largest possible square, 32768 x 32768 = 1073741824, fits a 32-bit int, and the mean
    // cannot exceed it.
    m_EMax = static_cast<int>(eMax);
    m_AAvg = n > 0 ? static_cast<int>(sumAbs / n) : 0;
    m_EAvg = n > 0 ? static_cast<int>(sumSq / n) : 0;
    // The bounds widen to include the peak: limits 1640 and 16383 with a peak of 20000 give 1640
    // to 20000.
    m_LevelGenerator.Start(std::min(m_AMax, m_LevelFloor), std::max(m_AMax, m_LevelCeiling),
                           m_AMax);
}

void CRecordedSound::StartLengths(int floor, int extra) {
    // Keeps lo <= mo <= hi for a non-negative extra. Minimum 928, most frequent 1248 and floor 945
    // give lo 945 and mo 1248; a maximum of 1000 would then be replaced by extra + 1248.
    const int lo = std::max(m_MinLength, floor);
    const int mo = std::max(m_MostLength, lo);
    const int hi = m_MaxLength < mo ? extra + mo : m_MaxLength;
    m_LengthGenerator.Start(lo, hi, mo);
}

void CRecordedSound::ReadLoop(const std::int16_t* source, int length, double& position,
                              std::int16_t* out, int n) const {
    if (length < 1) {
        std::fill(out, out + std::max(n, 0), std::int16_t{0});
        return;
    }
    for (int i = 0; i < n; ++i) {
        out[i] = source[static_cast<int>(position)];
        position += m_Ratio;
        if (position >= length) {
            // Subtracting keeps the overshoot, so the step stays even across the seam: length 139
            // and ratio 2 go from 138 to 1. One subtraction is enough while the ratio is no larger
            // than the length.
            position -= length;
        }
    }
}

void CRecordedSound::JoinSeam(std::vector<std::int16_t>& x, int P) {
    if (P < 5 || static_cast<int>(x.size()) < P) {
        return;  // too short to have a bridge
    }
    // Places 3 and 4 are the gap to fill. For P = 139, samples 135 to 137 and 1 to 3 are the known
    // points, and 138 and 0 are rewritten.
    const double X[6] = {0, 1, 2, 5, 6, 7};
    const double Y[6] = {static_cast<double>(x[static_cast<std::size_t>(P - 4)]),
                         static_cast<double>(x[static_cast<std::size_t>(P - 3)]),
                         static_cast<double>(x[static_cast<std::size_t>(P - 2)]),
                         static_cast<double>(x[1]),
                         static_cast<double>(x[2]),
                         static_cast<double>(x[3])};
    // The interpolation can overshoot the 16-bit range near full scale.
    x[static_cast<std::size_t>(P - 1)] = tools::SaturateToShort(Lagrange(3, Y, X, 6));
    x[0] = tools::SaturateToShort(Lagrange(4, Y, X, 6));
}
