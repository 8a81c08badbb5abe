// The frame of the mask maker: levels, threshold shifter, floor, hearing threshold, the tone
// and noise split, tonal masks, (noise masks: CPsyMaskMakerNoises.cpp), mix, post- and
// pre-masking, pain threshold and the way back to the input form.

#include "fenq/psycho/CPsyMaskMaker.h"

#include "fenq/psycho/PsychoMath.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr long kMinBins = 64;
constexpr float kMinRate = 4000.0f;
constexpr float kMaxAmplitude = 32769.0f;
constexpr float kPostMaskingOffset = 45.0f;  // dB taken off before the post-masking decay
constexpr int kBlock = 32;                   // bins per floor block of the tonal stage
constexpr int kGroup = 32;                   // blocks per group of blocks
// Above any rounding of the curve interpolation, which stays within a few ulp of its nodes.
constexpr float kCurveMargin = 1e-3f;

// Raises a mask value to v; a mask that is not a number stays so.
inline void Raise(float& mask, float v) {
    mask = mask < v ? v : mask;
}

// The larger of two values, the first when they do not compare.
inline float Larger(float a, float b) {
    return a < b ? b : a;
}

}  // namespace

bool CToneMaskProcessor::Init(float level) {
    if (!(level >= 0.0f && level < 128.0f)) {
        std::fill(std::begin(m_Curve), std::end(m_Curve), 0.0f);
        return false;
    }
    // Rows hold masker levels 128, 112, 96, 80, 60, 40, 20 and 0 dB at offset 0 (index 11).
    constexpr int kZero = 11;
    int upper = 0;
    while (upper < kToneCurveRows - 2 && dMasksTable[upper + 1][kZero] > level) {
        ++upper;
    }
    const float* hi = dMasksTable[upper];
    const float* lo = dMasksTable[upper + 1];
    float t = (level - lo[kZero]) / (hi[kZero] - lo[kZero]);
    t = std::min(1.0f, std::max(0.0f, t));
    for (int i = 0; i < kToneCurvePoints; ++i) {
        m_Curve[i] = lo[i] + t * (hi[i] - lo[i]);
    }
    return true;
}

void CPsyMaskMaker::SetCriticalRBandsType(ECriticalBandTypes type) {
    if (m_BaseBandCount == 0) {
        m_CriticalBandsType = type;
    }
}

// Keeps the squared amplitude, because it divides powers. Init overwrites m_Form with its own
// argument, so a coefficient given before Init takes effect only when Init is passed
// ISF_POWER_AMP. A refused amplitude selects ISF_NONE, under which LoadInSpectrum keeps the old
// levels.
bool CPsyMaskMaker::SetNormalizatoinCoefficient(float amplitude) {
    if (amplitude > 0.0f && amplitude <= kMaxAmplitude) {
        m_Normalisation = amplitude * amplitude;
        m_Form = ISF_POWER_AMP;
        return true;
    }
    m_Normalisation = -1.0f;
    m_Form = ISF_NONE;
    return false;
}

// Gives one more than the nearest multiple of the bin spacing, held within 1 .. n - 1. With 1025
// bins at 44100 Hz, 1000 Hz is 2048 * 1000 / 44100 = 46.44 spacings; adding 1.5 gives 47.94, which
// truncates to 47.
long CPsyMaskMaker::GetIndexByFrequency(float f) const {
    const float pos = static_cast<float>(2 * m_BinCount - 2) * f / m_SampleRate + 1.5f;
    const long k = psycho::TruncToInt(static_cast<double>(pos));
    return std::max(1L, std::min(m_BinCount - 1, k));
}

// A closed formula for the Bark scale: 1000 Hz gives 13 * atan(0.76) + 3.5 * atan(0.0178), about
// 8.45 + 0.06 = 8.51 Bark.
float CPsyMaskMaker::GetBarkByFrequency(float f) {
    const float ratio = f / 7500.0f;
    const double sum = 13.0 * static_cast<double>(std::atan(0.00076f * f)) +
                       3.5 * static_cast<double>(std::atan(ratio * ratio));
    return static_cast<float>(sum);
}

void CPsyMaskMaker::BuildIndexesToBarksArray() {
    if (m_Barks.empty()) {
        return;
    }
    m_Barks[0] = 0.0f;
    for (long k = 1; k < m_BinCount; ++k) {
        m_Barks[static_cast<std::size_t>(k)] = GetBarkByFrequency(GetFrequencyByIndex(k));
    }
    // The window sweep in Init and the binary searches in ProcessTonesPart are valid only on
    // ascending values; when this is false the plain evaluation is used.
    m_BarksAscending = std::is_sorted(m_Barks.begin(), m_Barks.end());
}

bool CPsyMaskMaker::Init(long n, float sampleRate, EInSpecFormType form) {
    if (m_BaseBandCount > 0 || n < kMinBins || !(sampleRate >= kMinRate)) {
        return false;
    }
    m_BinCount = n;
    m_SampleRate = sampleRate;
    m_Form = form;
    m_BinSpacing = 0.5f * sampleRate / static_cast<float>(n - 1);
    // An unset shift becomes the length of 2n samples in milliseconds: 1024 bins at 44100 Hz give
    // 2048000 / 44100 = 46.4 ms. A shift set earlier is kept.
    if (m_TimeShift == 0.0f) {
        m_TimeShift = static_cast<float>(n * 2000) / sampleRate;
    }
    const auto size = static_cast<std::size_t>(n);
    for (std::vector<float>* a : {&m_Level, &m_NoiseMask, &m_ToneMask, &m_MixMask, &m_PrevToneMap,
                                  &m_ToneMap, &m_NoiseMap, &m_Barks, &m_PreMask, &m_PostToneMask,
                                  &m_PostNoiseMask, &m_HearingByBin, &m_PainByBin, &m_EdgeBarks}) {
        a->assign(size, 0.0f);
    }
    BuildIndexesToBarksArray();
    // The bins of each masker whose Bark offset lies on the tonal curve's table.
    m_WindowLo.assign(size, 0L);
    m_WindowHi.assign(size, 0L);
    if (m_BarksAscending) {
        // Both limits only move up as the masker's Bark value grows, so one sweep finds every
        // window [lo, hi) without restarting from bin 0.
        long lo = 0;
        long hi = 0;
        for (long j = 0; j < n; ++j) {
            const float bark = m_Barks[static_cast<std::size_t>(j)];
            while (lo < n && m_Barks[static_cast<std::size_t>(lo)] - bark < dBarkksTable[0]) {
                ++lo;
            }
            hi = std::max(hi, lo);
            while (hi < n && m_Barks[static_cast<std::size_t>(hi)] - bark <
                                 dBarkksTable[kToneCurvePoints - 1]) {
                ++hi;
            }
            m_WindowLo[static_cast<std::size_t>(j)] = lo;
            m_WindowHi[static_cast<std::size_t>(j)] = hi;
        }
    }
    for (long k = 1; k < n; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const float f = GetFrequencyByIndex(k);
        m_HearingByBin[i] = m_Thresholds.GetHearingThreshold(f);
        m_PainByBin[i] = m_Thresholds.GetPainThreshold(f);
        const float a = GetBarkByFrequency((static_cast<float>(k) - 0.5f) * m_BinSpacing);
        const float b = GetBarkByFrequency((static_cast<float>(k) + 0.5f) * m_BinSpacing);
        m_EdgeBarks[i] = (a + b) / 2;
    }
    m_Maskers.clear();
    m_Maskers.reserve(size);
    m_MaskerOrder.clear();
    m_MaskerOrder.reserve(size);
    // One counter for each whole-dB class 0 .. 128; the size has to match kLevels in
    // ProcessTonesPart.
    m_LevelCounts.assign(129, 0L);
    // Rounding down and adding one leaves room for a partly filled last block: 1025 bins need 33
    // blocks, and 1025 / 32 + 1 = 33.
    m_BlockFloor.assign(size / kBlock + 1, 0.0f);
    m_GroupFloor.assign(size / (kBlock * kGroup) + 1, 0.0f);
    m_NoiseBands.clear();
    m_NoiseBands.reserve(size);
    m_LoudBands.clear();
    m_LoudBands.reserve(size);
    m_OutsideBins.clear();
    m_OutsideBins.reserve(size);
    m_PositiveBins.clear();
    m_PositiveBins.reserve(size);
    m_PositiveValues.clear();
    m_PositiveValues.reserve(size);

    long count = 0;
    if (!m_CriticalBands.Init(this, n, m_CriticalBandsType, count)) {
        return false;
    }
    // Written only once the bands exist, so after a failure above the count is still 0 and Init
    // may be tried again.
    m_BaseBandCount = count;
    m_Shifter.SetLongTermFlag(m_IsLongTermHThresh);
    m_Shifter.SetShortTermFlag(m_IsShortTermHThresh);
    return m_Shifter.Init(m_TimeShift, n);
}

// Turns one input value into dB. A power of 1000 and a Bel value of 3 both become 30; ISF_POWER16
// first scales by full scale squared, and ISF_POWER_AMP also divides by the stored squared
// amplitude. A power of 0 becomes minus infinity. ExpandMask undoes each case, so the two must
// change together.
float CPsyMaskMaker::LevelOf(float x) const {
    switch (m_Form) {
        case ISF_POWER:
            return 10.0f * std::log10(x);
        case ISF_BEL:
            return 10.0f * x;
        case ISF_POWER16:
            return 10.0f * std::log10(x * kFullScale16Squared);
        case ISF_POWER_AMP:
            return 10.0f * std::log10(x * kFullScale16Squared / m_Normalisation);
        default:
            return x;
    }
}

void CPsyMaskMaker::LoadInSpectrum(const float* spectrum) {
    if (m_Form == ISF_NONE) {
        return;  // levels not touched
    }
    for (std::size_t k = 0; k < m_Level.size(); ++k) {
        m_Level[k] = LevelOf(spectrum[k]);
    }
}

// Starts both masks afresh at one hundredth of the loudest level, so a peak of 90 dB gives a floor
// of 0.9 dB. It overwrites where the threshold and tonal steps only raise, and therefore has to
// run before them.
void CPsyMaskMaker::ProcessFluidsLevel() {
    m_Level[0] = 0.0f;
    float peak = m_Level[1];
    for (long k = 2; k < m_BinCount; ++k) {
        peak = Larger(peak, m_Level[static_cast<std::size_t>(k)]);
    }
    std::fill(m_NoiseMask.begin(), m_NoiseMask.end(), 0.01f * peak);
    std::fill(m_ToneMask.begin(), m_ToneMask.end(), 0.01f * peak);
}

void CPsyMaskMaker::ProcessHearingThreshold() {
    const bool shifted = m_IsHThreshShifter;
    for (long k = 1; k < m_BinCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const float t = shifted ? m_HearingByBin[i] + m_Shifter[k] : m_HearingByBin[i];
        Raise(m_NoiseMask[i], t);
        Raise(m_ToneMask[i], t);
    }
}

// Splits the levels into two maps, with 0 in the tone map meaning not tonal. A tone starts at a
// bin above both neighbours and not below the mean of up to nine bins on each side, then takes in
// the falling slopes around it. What is left goes to the noise map.
void CPsyMaskMaker::DivideForTonesAndNoises() {
    std::fill(m_ToneMap.begin(), m_ToneMap.end(), 0.0f);
    std::fill(m_NoiseMap.begin(), m_NoiseMap.end(), 0.0f);
    const long n = m_BinCount;
    const float* level = m_Level.data();
    for (long k = 2; k <= n - 2; ++k) {
        if (!(level[k - 1] < level[k] && level[k] > level[k + 1])) {
            continue;
        }
        float sum = 0.0f;
        int count = 0;
        for (long j = k - 1; j >= std::max(k - 9, 1L); --j) {
            sum += level[j];
            ++count;
        }
        for (long j = k + 1; j <= std::min(k + 9, n - 1); ++j) {
            sum += level[j];
            ++count;
        }
        const float mean = sum / static_cast<float>(count);
        if (!(mean <= level[k])) {
            continue;
        }
        m_ToneMap[static_cast<std::size_t>(k)] = level[k];
        // A valley bin goes to the peak on its left: in 50 30 25 28 60 this run takes 30 and 25,
        // while the leftward run from the peak 60 takes 28 and stops at 25. A level of exactly 0
        // ends a run, because 0 in the map means no tone.
        for (long j = k + 1; j <= n - 2 && level[j] < level[j - 1] && level[j] != 0.0f; ++j) {
            m_ToneMap[static_cast<std::size_t>(j)] = level[j];
        }
        for (long j = k - 1; j >= 2 && level[j] > level[j - 1] && level[j] != 0.0f; --j) {
            m_ToneMap[static_cast<std::size_t>(j)] = level[j];
        }
    }
    for (std::size_t k = 0; k < m_NoiseMap.size(); ++k) {
        if (m_ToneMap[k] == 0.0f) {
            m_NoiseMap[k] = level[k];
        }
    }
}

// Direct evaluation: each masker's curve is read at every bin's Bark distance from it and the
// largest value wins. The cost grows with maskers times bins. This route needs no ordering of the
// Bark values.
void CPsyMaskMaker::ProcessTonesPartPlain() {
    const long n = m_BinCount;
    for (long j = 1; j < n; ++j) {
        const float level = m_ToneMap[static_cast<std::size_t>(j)];
        if (level == 0.0f || !m_ToneCurve.Init(level)) {
            continue;
        }
        const float bark = m_Barks[static_cast<std::size_t>(j)];
        for (long i = 0; i < n; ++i) {
            const auto b = static_cast<std::size_t>(i);
            Raise(m_ToneMask[b], m_ToneCurve.GetMask(m_Barks[b] - bark));
        }
    }
}

// Finds the plain route's maximum with less work. It collects the maskers, orders them loudest
// first, keeps the lowest mask value of each block of 32 bins and each group of 32 blocks, and
// skips stretches whose lowest value a curve cannot exceed. Loud maskers raise those floors early,
// which lets more of the quiet ones be skipped.
void CPsyMaskMaker::ProcessTonesPart() {
    if (m_PlainEvaluation || !m_BarksAscending) {
        ProcessTonesPartPlain();
        return;
    }
    // Every masker raises every bin; the result is the largest value each bin meets, so the
    // maskers may go in any order. Outside the Bark window where its curve is not 0 a masker
    // gives 0, and that 0 is applied to every bin once any masker counted. The loudest
    // maskers go first (by whole dB), and a block of bins already at or above what a curve
    // can reach there is passed over.
    const long n = m_BinCount;
    constexpr int kLevels = 129;  // peaks of the curves lie in 0 .. 128 dB
    m_Maskers.clear();
    std::fill(m_LevelCounts.begin(), m_LevelCounts.end(), 0L);
    for (long j = 1; j < n; ++j) {
        const float level = m_ToneMap[static_cast<std::size_t>(j)];
        // The levels whose curve Init accepts. Every row of the masking table peaks at offset
        // 0 with its own masker level, so a curve never exceeds its level by more than the
        // rounding of the interpolation.
        if (level > 0.0f && level < 128.0f) {
            const float peak = level;
            m_Maskers.push_back({j, level, peak});
            // Class 0 is the loudest: a level of 70.4 falls in class 128 - 70 = 58.
            ++m_LevelCounts[static_cast<std::size_t>(kLevels - 1 - static_cast<int>(peak))];
        }
    }
    if (m_Maskers.empty()) {
        return;
    }
    // Counting sort into descending whole-dB classes.
    long position = 0;
    // Turns counts into start positions: 2, 0, 3 becomes 0, 2, 2.
    for (long& count : m_LevelCounts) {
        const long c = count;
        count = position;
        position += c;
    }
    m_MaskerOrder.resize(m_Maskers.size());
    for (std::size_t m = 0; m < m_Maskers.size(); ++m) {
        const auto cls =
            static_cast<std::size_t>(kLevels - 1 - static_cast<int>(m_Maskers[m].peak));
        m_MaskerOrder[static_cast<std::size_t>(m_LevelCounts[cls]++)] = static_cast<long>(m);
    }

    float* mask = m_ToneMask.data();
    const float* barks = m_Barks.data();
    const long blocks = (n + kBlock - 1) / kBlock;
    // The lowest comparable value of each block (a value that is not a number never rises).
    auto floorOf = [&](long block) {
        // A block without a comparable value keeps an infinite floor and is passed over by every
        // masker.
        float low = INFINITY;
        const long end = std::min(n, (block + 1) * kBlock);
        for (long i = block * kBlock; i < end; ++i) {
            if (mask[i] < low) {
                low = mask[i];
            }
        }
        return low;
    };
    for (long b = 0; b < blocks; ++b) {
        m_BlockFloor[static_cast<std::size_t>(b)] = floorOf(b);
    }
    const long groups = (blocks + kGroup - 1) / kGroup;
    auto groupFloorOf = [&](long group) {
        const auto begin = m_BlockFloor.begin() + group * kGroup;
        return *std::min_element(begin,
                                 m_BlockFloor.begin() + std::min(blocks, (group + 1) * kGroup));
    };
    for (long g = 0; g < groups; ++g) {
        m_GroupFloor[static_cast<std::size_t>(g)] = groupFloorOf(g);
    }

    for (const long m : m_MaskerOrder) {
        const TToneMasker& masker = m_Maskers[static_cast<std::size_t>(m)];
        const float ceiling = masker.peak + kCurveMargin;
        // A masker that cannot raise any group of blocks of its whole window is passed over
        // before its window is narrowed.
        const long wideLo = m_WindowLo[static_cast<std::size_t>(masker.bin)];
        const long wideHi = m_WindowHi[static_cast<std::size_t>(masker.bin)];
        bool reaches = false;
        for (long group = wideLo / (kBlock * kGroup); group * kBlock * kGroup < wideHi; ++group) {
            if (m_GroupFloor[static_cast<std::size_t>(group)] < ceiling) {
                reaches = true;
                break;
            }
        }
        if (!reaches) {
            continue;
        }
        m_ToneCurve.Init(masker.level);
        const CToneMaskProcessor& tone = m_ToneCurve;
        const float* curve = tone.Curve();
        // Segments first .. last are the ones with a node that is not 0.
        int first = 0;
        // Segment i joins nodes i and i + 1 and gives 0 throughout when both are 0. If the whole
        // curve is 0, first ends one past last and the masker is dropped below.
        while (first < kToneCurvePoints - 1 && curve[first] == 0.0f && curve[first + 1] == 0.0f) {
            ++first;
        }
        int last = kToneCurvePoints - 2;
        while (last > first && curve[last] == 0.0f && curve[last + 1] == 0.0f) {
            --last;
        }
        if (first > last) {
            continue;
        }
        const float bark = barks[masker.bin];
        const float from = dBarkksTable[first];
        const float to = dBarkksTable[last + 1];
        // The bins whose offset lies in [from, to): the offset grows with the bin.
        const long lo = std::partition_point(barks + wideLo, barks + wideHi,
                                             [&](float z) { return z - bark < from; }) -
                        barks;
        // The test uses z - bark, the same rounded difference that is interpolated below;
        // comparing z with bark + to could round a border bin to the other side.
        const long hi = std::partition_point(barks + lo, barks + wideHi,
                                             [&](float z) { return z - bark < to; }) -
                        barks;
        // Every offset of the window lies at or above segment `first`; blocks go up in
        // offset, so the segment of a block's first bin only moves up.
        int segment = first;
        for (long block = lo / kBlock; block * kBlock < hi; ++block) {
            const long group = block / kGroup;
            if (m_GroupFloor[static_cast<std::size_t>(group)] >= ceiling) {
                // Jumps to the group's last block so that the loop's increment lands on the next
                // group: in group 0, block becomes 31 and then 32.
                block = (group + 1) * kGroup - 1;
                continue;
            }
            float& low = m_BlockFloor[static_cast<std::size_t>(block)];
            if (low >= ceiling) {
                continue;
            }
            const long a = std::max(lo, block * kBlock);
            const long b = std::min(hi, (block + 1) * kBlock);
            // The curve is linear within a segment, so over this stretch of offsets it stays
            // within its values at both ends and the nodes between them.
            const float za = barks[a] - bark;
            const float zb = barks[b - 1] - bark;
            segment = CToneMaskProcessor::Advance(segment, za);
            const int s0 = segment;
            const int s1 = CToneMaskProcessor::Advance(s0, zb);
            float reach = std::max(tone.Interpolate(s0, za), tone.Interpolate(s1, zb));
            for (int node = s0 + 1; node <= s1; ++node) {
                reach = std::max(reach, curve[node]);
            }
            // The ceiling bounds the whole curve, while reach bounds this stretch alone, so a
            // block far from the masker can be skipped here although it passed the earlier test.
            if (low >= reach + kCurveMargin) {
                continue;
            }
            const float raised = tone.RaiseAlong(mask, barks, bark, a, b, reach + kCurveMargin, s0);
            // Masks only rise, so a floor left as it was stays a valid lower bound; it is
            // renewed when the whole block was evaluated.
            if (a == block * kBlock && b == std::min(n, (block + 1) * kBlock) && low < raised) {
                low = raised;
                // The group floor is the minimum of its block floors, so raising one block may
                // raise it too, and later maskers can then skip the whole group.
                m_GroupFloor[static_cast<std::size_t>(group)] = groupFloorOf(group);
            }
        }
    }
    for (long i = 0; i < n; ++i) {
        Raise(mask[i], 0.0f);
    }
}

void CPsyMaskMaker::MakeMixMask() {
    for (std::size_t k = 0; k < m_MixMask.size(); ++k) {
        // A tonal bin is judged against the noise mask and any other bin against the tone mask, so
        // neither is tested by the mask of its own kind.
        m_MixMask[k] = m_ToneMap[k] != 0.0f ? m_NoiseMask[k] : m_ToneMask[k];
    }
}

void CPsyMaskMaker::ApplayPostMask() {
    for (long k = 1; k < m_BinCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // These values were stored by UpdatePostMask in an earlier frame; on the first frame they
        // are the zeros from Init, which lift the mix to at least 0 dB.
        Raise(m_MixMask[i], m_ToneMap[i] != 0.0f ? m_PostToneMask[i] : m_PostNoiseMask[i]);
    }
}

float CPsyMaskMaker::GetPostMaskedPoint(float x) const {
    // With a shift of 20 ms the factor is exp(-1) = 0.368, so 85 dB leaves 0.368 * (85 - 45) =
    // 14.7 dB. UpdatePostMask repeats this formula with the factor computed once.
    return std::exp(-std::sqrt(m_TimeShift / 20.0f)) * (x - kPostMaskingOffset);
}

float CPsyMaskMaker::GetPreMaskedPoint(float x) const {
    return std::exp(-std::sqrt(m_TimeShift / 5.0f)) * x;
}

void CPsyMaskMaker::UpdatePostMask() {
    const float c = std::exp(-std::sqrt(m_TimeShift / 20.0f));
    for (long k = 1; k < m_BinCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // Built from the frame's own levels and masks, not from the mix that already holds
        // carried-over values, so the post-mask does not feed on itself.
        m_PostToneMask[i] = c * (Larger(m_ToneMap[i], m_NoiseMask[i]) - kPostMaskingOffset);
        m_PostNoiseMask[i] = c * (Larger(m_NoiseMap[i], m_ToneMask[i]) - kPostMaskingOffset);
    }
}

void CPsyMaskMaker::UpdatePreMask() {
    const float c = std::exp(-std::sqrt(m_TimeShift / 5.0f));
    for (long k = 1; k < m_BinCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // The pre-mask tests the previous frame, so that frame's tone map decides the kind of the
        // bin, while the masking values come from the new frame.
        m_PreMask[i] = m_PrevToneMap[i] != 0.0f ? c * Larger(m_NoiseMask[i], m_NoiseMap[i])
                                                : c * Larger(m_ToneMask[i], m_ToneMap[i]);
    }
}

void CPsyMaskMaker::ProcessPainThreshold() {
    for (long k = 1; k < m_BinCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (m_Level[i] > m_PainByBin[i]) {
            m_NoiseMask[i] = 2 * m_Level[i];
            m_ToneMask[i] = 2 * m_Level[i];
        }
    }
}

// Takes the mix mask and the pre-mask from dB back to the input's form, the reverse of LevelOf: 30
// dB becomes 1000 for ISF_POWER and 3 for ISF_BEL. The working tone and noise masks stay in dB.
void CPsyMaskMaker::ExpandMask() {
    auto expand = [this](std::vector<float>& mask) {
        for (float& x : mask) {
            switch (m_Form) {
                case ISF_POWER:
                    x = std::pow(10.0f, x / 10.0f);
                    break;
                case ISF_BEL:
                    x = x / 10.0f;
                    break;
                case ISF_POWER16:
                    x = std::pow(10.0f, x / 10.0f) / kFullScale16Squared;
                    break;
                case ISF_POWER_AMP:
                    if (m_Normalisation > 0.0f) {
                        x = std::pow(10.0f, x / 10.0f) * m_Normalisation / kFullScale16Squared;
                    }
                    break;
                default:
                    break;
            }
        }
    };
    expand(m_MixMask);
    expand(m_PreMask);
}

// Runs one spectrum through the stages, whose order matters. The shifter receives the levels
// before the hearing threshold reads it. The masks are refilled and raised before they are mixed,
// and the mix takes the stored post-mask before UpdatePostMask replaces it. Conversion comes last,
// since the earlier stages work in dB. A null spectrum or a maker that is not initialised gives
// false with no state changed.
bool CPsyMaskMaker::ProcessOneFrame(const float* spectrum) {
    if (spectrum == nullptr || m_BinCount < kMinBins || !(m_SampleRate >= kMinRate) ||
        m_BaseBandCount <= 0 || m_Shifter.GetBinCount() != m_BinCount) {
        return false;
    }
    m_PrevToneMap.swap(m_ToneMap);  // the split clears the tone map
    LoadInSpectrum(spectrum);
    if (m_IsHThreshShifter) {
        m_Shifter.AddSpectrum(m_Level.data());
    }
    if (m_IsFluidsLevel) {
        ProcessFluidsLevel();
    }
    if (m_IsHearingThreshold) {
        ProcessHearingThreshold();
    }
    DivideForTonesAndNoises();
    if (m_IsTonesPart) {
        ProcessTonesPart();
    }
    if (m_IsNoisesPart) {
        ProcessNoisesPart();
    }
    MakeMixMask();
    if (m_IsPostMasking) {
        ApplayPostMask();
        UpdatePostMask();
    }
    if (m_IsPreMasking) {
        UpdatePreMask();
    }
    if (m_IsPainThreshold) {
        ProcessPainThreshold();
    }
    ExpandMask();
    return true;
}

// Sorts the input values into two arrays by a slope rule, separate from the split used for masking
// and without touching the frame's state. Each value lands unchanged in one array, with 0 in the
// other. Both outputs need room for n values.
void CPsyMaskMaker::SeparateAny(const float* in, float* tones, float* rest) const {
    const long n = m_BinCount;
    if (in == nullptr || tones == nullptr || rest == nullptr || n < kMinBins) {
        return;
    }
    std::vector<float> level(in, in + n);
    if (m_Form != ISF_NONE) {
        for (float& x : level) {
            x = LevelOf(x);
        }
    }
    std::vector<bool> marked(static_cast<std::size_t>(n), false);
    const float step = m_TNSLevel;
    for (long k = 2; k <= n - 2; ++k) {
        const float* l = level.data();
        if (!(l[k - 1] < l[k] && l[k] > l[k + 1])) {
            continue;
        }
        // A bin is marked while the level drops by at least step to the next one: with a step of
        // 6, the run 50, 40, 37 marks 50 but not 40, whose drop is 3. The peak itself is covered
        // by this rightward run, as the leftward one starts beside it.
        for (long j = k; j + 1 < n - 1 && l[j + 1] <= l[j] && l[j] - l[j + 1] >= step; ++j) {
            marked[static_cast<std::size_t>(j)] = true;
        }
        for (long j = k - 1; j >= 2 && l[j] >= l[j - 1] && l[j] - l[j - 1] >= step; --j) {
            marked[static_cast<std::size_t>(j)] = true;
        }
    }
    for (long k = 0; k < n; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // tones is written before in is read for rest, so tones must not be the same array as in.
        tones[k] = marked[i] ? in[k] : 0.0f;
        rest[k] = marked[i] ? 0.0f : in[k];
    }
}

// Frees the buffers by swapping them with empty vectors and puts the settings listed here back to
// fixed values, so other choices have to be made again before the next Init. A band count of 0 is
// what lets Init run again, and a shift of 0 makes it derive one from the bin count and rate.
void CPsyMaskMaker::ResetIt() {
    for (std::vector<float>* a : {&m_Level, &m_NoiseMask, &m_ToneMask, &m_MixMask, &m_PrevToneMap,
                                  &m_ToneMap, &m_NoiseMap, &m_Barks, &m_PreMask, &m_PostToneMask,
                                  &m_PostNoiseMask, &m_HearingByBin, &m_PainByBin, &m_EdgeBarks}) {
        std::vector<float>().swap(*a);
    }
    std::vector<TToneMasker>().swap(m_Maskers);
    std::vector<long>().swap(m_MaskerOrder);
    std::vector<long>().swap(m_LevelCounts);
    std::vector<float>().swap(m_BlockFloor);
    std::vector<float>().swap(m_GroupFloor);
    std::vector<long>().swap(m_WindowLo);
    std::vector<long>().swap(m_WindowHi);
    std::vector<TNoiseBand>().swap(m_NoiseBands);
    std::vector<TNoiseBand>().swap(m_LoudBands);
    std::vector<long>().swap(m_OutsideBins);
    std::vector<long>().swap(m_PositiveBins);
    std::vector<float>().swap(m_PositiveValues);
    m_Form = ISF_NONE;
    m_BinCount = 0;
    m_SampleRate = 0.0f;
    m_BinSpacing = 0.0f;
    m_BaseBandCount = 0;
    m_TimeShift = 0.0f;
    m_CriticalBandsType = CRB_FLETCHER;
    m_Normalisation = -1.0f;
    m_NLCMode = NLC_MEAN;
    m_IsFluidsLevel = m_IsHearingThreshold = m_IsHThreshShifter = m_IsLongTermHThresh = true;
    m_IsShortTermHThresh = m_IsTonesPart = m_IsNoisesPart = m_IsPostMasking = true;
    m_IsPreMasking = m_IsPainThreshold = true;
    m_BarksAscending = false;
    m_Shifter.ResetIt();
    m_CriticalBands.ResetIt();
}
