/*
 * Fills buffers with zeros and converts lengths to output samples; Init must run before
 * RangeLength draws, and SetSampleRate sets the rate that both lengths follow.
 */
#include "fenq/synthesis/CSilencer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

bool CSilencer::Init(const void* /*record*/) {
    m_RangeStart = -1;
    m_RangeEnd = -1;
    m_LengthGenerator.Start(2400, 8000, 5120);  // lengths at 16000 Hz
    return true;
}

void CSilencer::SetSampleRate(int rate) {
    // A rate outside 8000 to 44100 Hz moves to the nearer limit, while CRecordedSound falls back
    // to its record rate.
    if (rate < 8000) {
        m_OutRate = 8000;
        m_NaturalLength = 1333;
    } else if (rate > 44100) {
        m_OutRate = 44100;
        m_NaturalLength = 7350;
    } else {
        m_OutRate = rate;
        m_NaturalLength = rate / 6;
    }
    m_Ratio = 1.0;
}

bool CSilencer::IsThis(const char* name) const {
    return name != nullptr && std::strcmp(kName, name) == 0;
}

int CSilencer::RangeLength() {
    return static_cast<int>(m_LengthGenerator.GetRandom() /
                            (static_cast<double>(kSoundsRecordRate) / m_OutRate));
}

int CSilencer::GetSamples(std::int16_t* out, int count) {
    if (out == nullptr || count < 1) {
        return 0;
    }
    std::fill(out, out + count, std::int16_t{0});
    return count;
}

int CSilencer::InitFrequencyTable(int start, int period) {
    m_RangeStart = start;
    // The share is cut to a whole number: start 500 with period 1000 gives [500, 520), and a
    // positive period below 50 gives an empty range.
    m_RangeEnd = start + static_cast<int>(2 * period / 100.0);
    return m_RangeEnd;
}

const char* CSilencer::GetSoundDescription() {
    std::snprintf(m_Description.data(), m_Description.size(), "%5s <<--- Silencer", kName);
    return m_Description.data();
}
