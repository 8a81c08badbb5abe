/*
 * Replaces each spectrum bin by its 1000 Hz loudness equivalent. The constructor looks up the 1000
 * Hz column once, and nothing changes the object afterwards. Normalize turns a bin into dB, drops
 * it if it lies outside the hearing range at its frequency, maps it with NormalizeOne and returns
 * it to the caller's form with ExpandSample. FillTHsDelta uses the same bin frequencies and the
 * same back conversion to write the height of the hearing range.
 */
#include "fenq/psycho/CVolumeNormalizer.h"

#include "fenq/psycho/PsyTables.h"

#include <cmath>

namespace {

constexpr long kMinBins = 64;
constexpr float kMinRate = 4000.0f;
// The normaliser's own full-scale constant, one below 32767^2.
constexpr float kNormaliserScale = 1073676288.0f;

}  // namespace

CVolumeNormalizer::CVolumeNormalizer() {
    // One past the last index marks "not found", and NormalizeOne then answers 0 instead of
    // reading beyond the contour rows.
    m_Reference = kLoudnessPoints;
    for (long i = 0; i < kLoudnessPoints; ++i) {
        if (dHertzesTable[i] == 1000.0f) {
            m_Reference = i;
            break;
        }
    }
}

float CVolumeNormalizer::NormalizeOne(float level, float f) const {
    if (m_Reference >= kLoudnessPoints) {
        return 0.0f;
    }
    long i = -1;
    for (long p = 0; p + 1 < kLoudnessPoints; ++p) {
        // The intervals are half open, so a frequency equal to the last table point matches none
        // and gives 0.
        if (dHertzesTable[p] <= f && f < dHertzesTable[p + 1]) {
            i = p;
            break;
        }
    }
    if (i < 0) {
        return 0.0f;
    }
    float c[kLoudnessRows];
    const float t = (f - dHertzesTable[i]) / (dHertzesTable[i + 1] - dHertzesTable[i]);
    for (int r = 0; r < kLoudnessRows - 1; ++r) {
        c[r] = dVolumesTable[r][i] + (dVolumesTable[r][i + 1] - dVolumesTable[r][i]) * t;
    }
    // At f the lowest contour is taken as a flat -10 dB, while its 1000 Hz value below still comes
    // from the table.
    c[kLoudnessRows - 1] = -10.0f;
    for (int j = 1; j < kLoudnessRows; ++j) {
        // Rows run from loud to quiet. If two contours lie at 70 and 60 dB at f and at 50 and 40
        // dB at 1000 Hz, a level of 65 gives 40 + 10 * 5 / 10 = 45. The strict lower comparison
        // also guarantees a divisor above 0.
        if (c[j] < level && level <= c[j - 1]) {
            const float v = dVolumesTable[j][m_Reference];
            const float up = dVolumesTable[j - 1][m_Reference];
            return v + (up - v) * (level - c[j]) / (c[j - 1] - c[j]);
        }
    }
    return 0.0f;
}

float CVolumeNormalizer::LoadSample(float x, EInSpecFormType form, float /*amplitude*/) {
    switch (form) {
        case ISF_NONE:
            return 0.0f;
        case ISF_POWER:
            return 10.0f * std::log10(x);
        case ISF_BEL:
            return 10.0f * x;
        case ISF_POWER16:
            return 10.0f * std::log10(x * kFullScale16Squared);
        case ISF_POWER_AMP:
            return 10.0f * std::log10(x);
        default:
            return x;
    }
}

float CVolumeNormalizer::ExpandSample(float d, EInSpecFormType form, float amplitude) {
    switch (form) {
        case ISF_NONE:
            return 0.0f;
        case ISF_POWER:
            return std::pow(10.0f, d / 10.0f);
        case ISF_BEL:
            return d / 10.0f;
        case ISF_POWER16:
            return std::pow(10.0f, d / 10.0f) / kFullScale16Squared;
        case ISF_POWER_AMP:
            // Undoes the scale that Normalize applies for form 5, so both must use the same
            // constant.
            return std::pow(10.0f, d / 10.0f) * (amplitude * amplitude) / kNormaliserScale;
        default:
            return d;
    }
}

bool CVolumeNormalizer::Normalize(const float* in, float* out, long n, float sampleRate,
                                  EInSpecFormType form, float amplitude) const {
    // Written as a negated comparison so that a NaN rate is refused too.
    if (in == nullptr || out == nullptr || n < kMinBins || !(sampleRate >= kMinRate)) {
        return false;
    }
    // The n bins span 0 to half the rate: n = 65 at 12800 Hz gives 100 Hz steps, and bin 10 is
    // evaluated half a step lower, at 950 Hz.
    const float df = 0.5f * sampleRate / static_cast<float>(n - 1);
    const float scale = kNormaliserScale / (amplitude * amplitude);
    out[0] = 0.0f;
    for (long k = 1; k < n; ++k) {
        const float x = in[k];
        // Zero bins skip the logarithm, which would give minus infinity; in every form they stay
        // 0.
        if (x == 0.0f) {
            out[k] = 0.0f;
            continue;
        }
        float level = x;
        switch (form) {
            case ISF_NONE:
                level = 0.0f;
                break;
            case ISF_POWER:
                level = 10.0f * std::log10(x);
                break;
            case ISF_BEL:
                level = 10.0f * x;
                break;
            case ISF_POWER16:
                level = 10.0f * std::log10(x * kFullScale16Squared);
                break;
            case ISF_POWER_AMP:
                level = 10.0f * std::log10(x * scale);
                break;
            default:
                break;
        }
        const float f = (static_cast<float>(k) - 0.5f) * df;
        if (level < m_Thresholds.GetHearingThreshold(f) ||
            level > m_Thresholds.GetPainThreshold(f)) {
            out[k] = 0.0f;
            continue;
        }
        out[k] = ExpandSample(NormalizeOne(level, f), form, amplitude);
    }
    return true;
}

bool CVolumeNormalizer::FillTHsDelta(float* out, long n, float sampleRate, EInSpecFormType form,
                                     float amplitude) const {
    if (out == nullptr || n < kMinBins || !(sampleRate >= kMinRate)) {
        return false;
    }
    const float df = 0.5f * sampleRate / static_cast<float>(n - 1);
    out[0] = 0.0f;
    for (long k = 1; k < n; ++k) {
        const float f = (static_cast<float>(k) - 0.5f) * df;
        const float delta = m_Thresholds.GetPainThreshold(f) - m_Thresholds.GetHearingThreshold(f);
        const float x = ExpandSample(delta, form, amplitude);
        // Forms 2 and 3 can carry a negative distance through, which becomes 0 here, as does NaN.
        out[k] = x > 0.0f ? x : 0.0f;
    }
    return true;
}
