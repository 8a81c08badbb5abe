// Spectrum pairs of the last comparison: the source's and the test's level in equal sub-bands
// from 0 Hz to half the sampling frequency, read from the per-part speech and pause
// accumulators of the pass (so only until FLFini releases them).

#include "fenq/engine/CMainVQProcessor.h"

#include <algorithm>
#include <cmath>

namespace {

// Fewer frames than this in both of a signal's first-part accumulators: no spectrum to read.
constexpr int kMinFrames = 3;

bool IsPairsCount(int count) {
    return count == 8 || count == 16 || count == 32;
}

}  // namespace

int CMainVQProcessor::FillSpecPiars(float* reference, float* test, int count) {
    if (m_Speech[0][0].frames < kMinFrames && m_Pause[0][0].frames < kMinFrames) {
        return 1;
    }
    if (m_Speech[1][0].frames < kMinFrames && m_Pause[1][0].frames < kMinFrames) {
        return 2;
    }
    if (!IsPairsCount(count) || reference == nullptr || test == nullptr) {
        return 3;
    }
    std::fill(reference, reference + count, 0.0f);
    std::fill(test, test + count, 0.0f);
    const int rate = std::max(m_Speech[0][0].sampleRate, m_Speech[1][0].sampleRate);
    const int width = (rate / 2) / count;  // whole hertz
    for (std::size_t p = 0; p < Index(std::clamp(m_Parts, 1, kVQMaxParts)); ++p) {
        for (int k = 0; k < count; ++k) {
            const auto lo = static_cast<float>(k * width);
            const auto hi = static_cast<float>(k * width + width);
            reference[k] +=
                std::fabs(m_Speech[0][p].Integrate(lo, hi) + m_Pause[0][p].Integrate(lo, hi));
            test[k] +=
                std::fabs(m_Speech[1][p].Integrate(lo, hi) + m_Pause[1][p].Integrate(lo, hi));
        }
    }
    ScaleSpecPairs(reference, test, count);
    return 0;
}

void CMainVQProcessor::ScaleSpecPairs(float* reference, float* test, int count) {
    float largest = 0.0f;
    for (int k = 0; k < count; ++k) {
        largest = std::max({largest, reference[k], test[k]});
    }
    // 100 x v / largest rounds twice in single precision and can miss 100 by one unit in the
    // last place for the largest value itself (or overshoot it just below); the largest is
    // therefore set to exactly 100 and nothing may exceed it. Every other value keeps its digits.
    auto scaled = [largest](float v) {
        return v >= largest ? 100.0f : std::min(100.0f, 100.0f * v / largest);
    };
    for (int k = 0; k < count; ++k) {
        if (largest > 0.0f) {
            reference[k] = scaled(reference[k]);
            test[k] = scaled(test[k]);
        } else {
            reference[k] = 0.0f;
            test[k] = 0.0f;
        }
    }
}

int CMainVQProcessor::GetSigIntegratorSize(int signal) const {
    const CIntegrator& first = m_Speech[Index(signal)][0];
    return first.frames >= kMinFrames ? first.bins : 0;
}

int CMainVQProcessor::FillSigSpectrum(int signal, float* out) const {
    const std::size_t i = Index(signal);
    const int n = GetSigIntegratorSize(signal);
    if (n < 1 || out == nullptr) {
        return 0;
    }
    std::fill(out, out + n, 0.0f);
    const int parts = std::clamp(m_Parts, 1, kVQMaxParts);
    for (std::size_t p = 0; p < Index(parts); ++p) {
        const CIntegrator& speech = m_Speech[i][p];
        const CIntegrator& pause = m_Pause[i][p];
        for (int k = 0; k < std::min(n, speech.bins); ++k) {
            out[k] = static_cast<float>(out[k] + (speech[k] + pause[k]));
        }
    }
    for (int k = 0; k < n; ++k) {
        out[k] /= static_cast<float>(parts);
    }
    return n;
}
