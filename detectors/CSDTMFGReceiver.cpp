/*
 * Measures the strength of 30 tones in a block of samples and names the tone pair that is present.
 * Init sets the coefficients, detect() turns a block into magnitudes, and button() compares these
 * with the threshold, set by set, and remembers each set's symbol so that a held one is not
 * reported twice. The set name and numbers are valid from button() until the next detect(), which
 * clears them.
 */
#include "detectors/CSDTMFGReceiver.h"

#include <cmath>

namespace {

// A tone of amplitude A at a filter's frequency ends with a magnitude of about A * 0.025 * N / 2.
// With N = 160 that is 2A, so a threshold of 4000 asks for an amplitude near 2000.
constexpr float kInputScale = 0.025f;
constexpr double kTwoPi = 6.283185307179586;

}  // namespace

// The 30 filters are the tones of the five sets in this order.
const CSDTMFGReceiver::TSToneSet CSDTMFGReceiver::dSets[kSets] = {
    {"DTMF", 1, 0, kDTMFTones, m_DTMFtones, m_DTMFmap, m_DTMFchar, kDTMFCombinations},
    {"ATS", 2, 8, kATSTones, m_ATStones, m_ATSmap, m_ATSchar, kATSCombinations},
    {"MFR1", 3, 12, kMFTones, m_MFR1tones, m_MFR1map, m_MFR1char, kMFCombinations},
    {"MFR2f", 4, 18, kMFTones, m_MFR2ftones, m_MFR2fmap, m_MFR2fchar, kMFCombinations},
    {"MFR2b", 5, 24, kMFTones, m_MFR2btones, m_MFR2bmap, m_MFR2bchar, kMFCombinations},
};

CSDTMFGReceiver::CSDTMFGReceiver() {
    Init(80, 8000.0f, 7000.0f);
}

void CSDTMFGReceiver::Init(int n, float rate, float threshold) {
    m_N = n;
    m_SampleRate = rate;
    m_Threshold = threshold;
    for (const TSToneSet& set : dSets) {
        for (int t = 0; t < set.toneCount; ++t) {
            const double w = kTwoPi * static_cast<double>(set.tones[t]) / rate;
            // For 697 Hz at 8000 Hz this is 2 cos(0.5474), about 1.708.
            m_Coefficients[set.firstTone + t] = static_cast<float>(2.0 * std::cos(w));
        }
    }
    ClearStates();
    for (int s = 0; s < kSets; ++s) {
        m_Current[s] = nullptr;
    }
}

void CSDTMFGReceiver::ClearStates() {
    for (int t = 0; t < kTones; ++t) {
        m_S1[t] = 0.0f;
        m_S2[t] = 0.0f;
    }
    m_SetName = nullptr;
    m_SymbolIndex = 0;
    m_SetNumber = 0;
}

void CSDTMFGReceiver::ProcessSample(float x) {
    const float v = kInputScale * x;
    for (int t = 0; t < kTones; ++t) {
        const float s0 = m_Coefficients[t] * m_S1[t] - m_S2[t] + v;
        m_S2[t] = m_S1[t];
        m_S1[t] = s0;
    }
}

void CSDTMFGReceiver::detect(const short* block) {
    for (int i = 0; i < m_N; ++i) {
        ProcessSample(static_cast<float>(block[i]));
    }
    for (int t = 0; t < kTones; ++t) {
        const float s1 = m_S1[t];
        const float s2 = m_S2[t];
        // Squared magnitude from the last two states alone; the phase is not needed.
        const float e = s1 * s1 + s2 * s2 - m_Coefficients[t] * s1 * s2;
        // Rounding can leave a tiny negative value where the power is 0.
        m_Magnitudes[t] = e > 0.0f ? std::sqrt(e) : 0.0f;
    }
    ClearStates();
}

const char* CSDTMFGReceiver::button() {
    const char* found = nullptr;
    const char* foundSet = nullptr;
    int newSymbols = 0;
    for (int s = 0; s < kSets; ++s) {
        const TSToneSet& set = dSets[s];
        m_Current[s] = nullptr;
        std::uint32_t mask = 0;
        for (int t = 0; t < set.toneCount; ++t) {
            if (m_Magnitudes[set.firstTone + t] > m_Threshold) {
                // 770 Hz and 1336 Hz are DTMF tones 1 and 5, giving mask 0x22, combination 4,
                // symbol "5". A third tone above the threshold changes the mask and nothing
                // matches.
                mask |= 1u << t;
            }
        }
        int k = 0;
        while (k < set.combinations && set.map[k] != mask) {
            ++k;
        }
        if (k == set.combinations) {
            // Forgetting the symbol lets the same key be reported again after a block without it.
            m_Previous[s] = nullptr;
            continue;
        }
        const char* symbol = set.chars[k];
        m_Current[s] = symbol;
        // Comparing pointers is enough, as the texts within one set all differ.
        if (symbol != m_Previous[s]) {
            m_Previous[s] = symbol;
            found = symbol;
            foundSet = set.name;
            ++newSymbols;
        }
        m_SymbolIndex = k;
        m_SetNumber = set.number;
    }
    // New symbols in two sets at once are ambiguous, so neither is reported.
    if (newSymbols == 1) {
        m_SetName = foundSet;
        return found;
    }
    m_SetName = nullptr;
    m_SymbolIndex = -1;
    m_SetNumber = 0;
    return nullptr;
}

// Unlike button(), this also returns a symbol that is merely held.
const char* CSDTMFGReceiver::curSymbol() const {
    for (const char* symbol : m_Current) {
        if (symbol != nullptr) {
            return symbol;
        }
    }
    return nullptr;
}

void CSDTMFGReceiver::ResetDTMF() {
    ClearStates();
}

void CSDTMFGReceiver::ResetDTMF2() {
    for (int t = 0; t < kTones; ++t) {
        m_S1[t] *= 0.5f;
        m_S2[t] *= 0.5f;
    }
    m_SetName = nullptr;
}
