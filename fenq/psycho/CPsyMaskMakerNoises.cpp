// The noise stage of the mask maker: the noise level in a critical band around every tonal
// peak, spread along the Bark scale into the noise mask (which the mix applies to tonal bins).

#include "fenq/psycho/CPsyMaskMaker.h"

#include <algorithm>
#include <cmath>

namespace {

// The spreading value of a noise masker of level N at Bark z0, at Bark z.
inline float Spread(float level, float z0, float z) {
    return level - 2.25f - 0.175f * std::fabs(z - z0);
}

// No spreading value of a masker exceeds this: the distance term is never negative.
inline float SpreadCeiling(float level) {
    return level - 2.25f;
}

// Above any rounding of the curve interpolation (see the tonal stage).
constexpr float kCurveMargin = 1e-3f;

inline void Raise(float& mask, float v) {
    mask = mask < v ? v : mask;
}

}  // namespace

float CPsyMaskMaker::GetNoisePower(long lo, long hi) const {
    const float* map = m_NoiseMap.data();
    switch (m_NLCMode) {
        case NLC_MAXIMUM: {
            float largest = map[lo];
            for (long k = lo + 1; k <= hi; ++k) {
                largest = std::max(largest, map[k]);
            }
            return largest;
        }
        case NLC_MIDDLE: {
            if (hi <= lo) {
                return map[lo];
            }
            float largest = map[lo];
            float smallest = map[lo];
            for (long k = lo + 1; k <= hi; ++k) {
                largest = std::max(largest, map[k]);
                if (map[k] != 0.0f) {
                    smallest = std::min(smallest, map[k]);
                }
            }
            return (largest + smallest) / 2;
        }
        default: {
            float sum = 0.0f;
            float mean = 0.0f;
            PositiveSumAndMean(lo, hi, sum, mean);
            return mean;
        }
    }
}

void CPsyMaskMaker::PositiveSumAndMean(long lo, long hi, float& sum, float& mean) const {
    sum = 0.0f;
    int count = 0;
    for (long k = lo; k <= hi; ++k) {
        const float x = m_NoiseMap[static_cast<std::size_t>(k)];
        const bool positive = x > 0.0f;
        sum += positive ? x : 0.0f;
        count += positive ? 1 : 0;
    }
    mean = count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

float CPsyMaskMaker::GetNoiseIntPower(long lo, long hi) const {
    float sum = 0.0f;
    float mean = 0.0f;
    PositiveSumAndMean(lo, hi, sum, mean);
    return sum;
}

float CPsyMaskMaker::MakeUnBandNoiseMask(long k, float centreBark, float level) {
    const float v = Spread(level, centreBark, m_EdgeBarks[static_cast<std::size_t>(k)]);
    float& mask = m_NoiseMask[static_cast<std::size_t>(k)];
    mask = std::max(mask, v);
    return v;
}

void CPsyMaskMaker::CollectNoiseBands() {
    m_NoiseBands.clear();
    // The positive noise-map values in bin order: a band's sum adds exactly these, and the
    // zeros between them change no sum.
    m_PositiveBins.clear();
    m_PositiveValues.clear();
    for (long k = 0; k < m_BinCount; ++k) {
        const float x = m_NoiseMap[static_cast<std::size_t>(k)];
        if (x > 0.0f) {
            m_PositiveBins.push_back(k);
            m_PositiveValues.push_back(x);
        }
    }
    const float* tones = m_ToneMap.data();
    for (long k = 1; k + 1 < m_BinCount; ++k) {
        if (tones[k - 1] < tones[k] && tones[k] > tones[k + 1]) {
            const TWorkCriticalRBand& band = m_CriticalBands(static_cast<int>(k));
            // The mean rule and the curve of the band's own noise share one sum.
            float sum = 0.0f;
            float level = 0.0f;
            if (m_PlainEvaluation) {
                PositiveSumAndMean(band.loBin, band.hiBin, sum, level);
            } else {
                const auto first =
                    std::lower_bound(m_PositiveBins.begin(), m_PositiveBins.end(), band.loBin);
                const auto last = std::upper_bound(first, m_PositiveBins.end(), band.hiBin);
                const float* value = m_PositiveValues.data() + (first - m_PositiveBins.begin());
                const auto count = last - first;
                for (std::ptrdiff_t i = 0; i < count; ++i) {
                    sum += value[i];
                }
                level = count > 0 ? sum / static_cast<float>(count) : 0.0f;
            }
            if (m_NLCMode == NLC_MAXIMUM || m_NLCMode == NLC_MIDDLE) {
                level = GetNoisePower(band.loBin, band.hiBin);
            }
            m_NoiseBands.push_back({k, level, sum});
        }
    }
}

void CPsyMaskMaker::NoiseOutsideBins(std::vector<long>& bins) const {
    // Before the first band, between neighbouring bands, and from the last band's own upper
    // bin to the end; the same for every masker.
    bins.clear();
    const TWorkCriticalRBand& first = m_CriticalBands(static_cast<int>(m_NoiseBands.front().bin));
    if (first.loBin >= 2) {
        for (long k = 1; k < first.loBin; ++k) {
            if (m_NoiseMap[static_cast<std::size_t>(k)] == 0.0f) {
                bins.push_back(k);
            }
        }
    }
    for (std::size_t i = 0; i + 1 < m_NoiseBands.size(); ++i) {
        const TWorkCriticalRBand& a = m_CriticalBands(static_cast<int>(m_NoiseBands[i].bin));
        const TWorkCriticalRBand& b = m_CriticalBands(static_cast<int>(m_NoiseBands[i + 1].bin));
        for (long k = a.hiBin + 1; k <= b.loBin - 2; ++k) {
            bins.push_back(k);
        }
    }
    const TWorkCriticalRBand& last = m_CriticalBands(static_cast<int>(m_NoiseBands.back().bin));
    for (long k = last.hiBin; k < m_BinCount; ++k) {
        bins.push_back(k);
    }
}

void CPsyMaskMaker::ProcessNoisesPartPlain() {
    CollectNoiseBands();
    if (m_BinCount < 3 || m_NoiseBands.empty()) {
        return;
    }
    NoiseOutsideBins(m_OutsideBins);
    for (const TNoiseBand& b : m_NoiseBands) {
        if (b.level == 0.0f) {
            continue;
        }
        const float z0 = m_CriticalBands(static_cast<int>(b.bin)).centreBark;
        for (const TNoiseBand& m : m_NoiseBands) {
            if (&m == &b) {
                continue;
            }
            const TWorkCriticalRBand& band = m_CriticalBands(static_cast<int>(m.bin));
            const float v = Spread(b.level, z0, band.centreBark);
            for (long k = band.loBin; k <= band.hiBin; ++k) {
                Raise(m_NoiseMask[static_cast<std::size_t>(k)], v);
            }
        }
        for (long k : m_OutsideBins) {
            MakeUnBandNoiseMask(k, z0, b.level);
        }
    }
}

void CPsyMaskMaker::ProcessNoisesPart() {
    if (m_PlainEvaluation) {
        ProcessNoisesPartPlain();
    } else {
        CollectNoiseBands();
        if (m_BinCount < 3 || m_NoiseBands.empty()) {
            return;
        }
        NoiseOutsideBins(m_OutsideBins);
        // Each masker raises every other band and the bins outside the bands to its spreading
        // value; a bin ends at the largest value it meets, so the maskers are taken loudest
        // first and the search stops once no quieter masker can reach the value found. A
        // level that is not a number or minus infinity raises nothing.
        m_LoudBands.clear();
        for (std::size_t i = 0; i < m_NoiseBands.size(); ++i) {
            const float level = m_NoiseBands[i].level;
            if (level != 0.0f && level > -INFINITY) {
                m_LoudBands.push_back({static_cast<long>(i), level, 0.0f});
            }
        }
        std::sort(m_LoudBands.begin(), m_LoudBands.end(),
                  [](const TNoiseBand& a, const TNoiseBand& b) {
                      return a.level > b.level || (a.level == b.level && a.bin < b.bin);
                  });
        auto centreOf = [this](long i) {
            return m_CriticalBands(static_cast<int>(m_NoiseBands[static_cast<std::size_t>(i)].bin))
                .centreBark;
        };
        for (std::size_t m = 0; m < m_NoiseBands.size(); ++m) {
            const float z = centreOf(static_cast<long>(m));
            bool found = false;
            float best = 0.0f;
            for (const TNoiseBand& b : m_LoudBands) {
                if (found && !(SpreadCeiling(b.level) > best)) {
                    break;
                }
                if (b.bin == static_cast<long>(m)) {
                    continue;
                }
                const float v = Spread(b.level, centreOf(b.bin), z);
                if (!found || best < v) {
                    best = v;
                    found = true;
                }
            }
            if (found) {
                const TWorkCriticalRBand& band =
                    m_CriticalBands(static_cast<int>(m_NoiseBands[m].bin));
                for (long k = band.loBin; k <= band.hiBin; ++k) {
                    Raise(m_NoiseMask[static_cast<std::size_t>(k)], best);
                }
            }
        }
        for (long k : m_OutsideBins) {
            float& mask = m_NoiseMask[static_cast<std::size_t>(k)];
            const float z = m_EdgeBarks[static_cast<std::size_t>(k)];
            for (const TNoiseBand& b : m_LoudBands) {
                if (!(SpreadCeiling(b.level) > mask)) {
                    break;
                }
                Raise(mask, Spread(b.level, centreOf(b.bin), z));
            }
        }
    }
    // The band's own noise as a tonal-type curve over its bins, when its sum stays below the
    // curves' range.
    for (const TNoiseBand& m : m_NoiseBands) {
        const TWorkCriticalRBand& band = m_CriticalBands(static_cast<int>(m.bin));
        if (m.sum == 0.0f || !m_ToneCurve.Init(m.sum)) {
            continue;
        }
        const float centre = m_Barks[static_cast<std::size_t>(band.centreBin)];
        if (m_PlainEvaluation) {
            for (long k = band.loBin; k <= band.hiBin; ++k) {
                Raise(m_NoiseMask[static_cast<std::size_t>(k)],
                      m_ToneCurve.GetMask(m_Barks[static_cast<std::size_t>(k)] - centre));
            }
        } else if (band.hiBin >= band.loBin) {
            m_ToneCurve.RaiseAlong(m_NoiseMask.data(), m_Barks.data(), centre, band.loBin,
                                   band.hiBin + 1, m.sum + kCurveMargin);
        }
    }
}
