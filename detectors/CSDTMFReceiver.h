#pragma once
// Integer-only DTMF receiver: halves the rate to 4000 Hz, splits the row and column tone groups
// with two cross-tuned notch filters, measures each group's period by interpolated zero
// crossings (1/256 of a 4000 Hz sample) and confirms a key when both periods stay in one row
// band and one column band long enough above an adaptive noise floor. All state is 32-bit and
// wraps as 32-bit arithmetic does, except where a wider type is named; the level and noise-floor
// products are taken in 64 bits so that a loud key cannot wrap them. Events carry 1-based
// 8000 Hz sample indices.

#include "detectors/DetectorsTypes.h"

#include <array>
#include <cstdint>

// One tone band: period bounds (1/256 of a 4000 Hz sample), slope (not used by the decoding)
// and the Q15 coefficient that tunes the other group's filter to this tone.
struct TSOneFreqFData {
    std::int64_t lower;
    std::int64_t upper;
    std::int64_t slope;
    std::int64_t coefficient;
};

class CSDTMFReceiver {
public:
    static constexpr int kBandsCount = 8;  // four column bands, then four row bands
    static constexpr int kKeysCount = 16;
    static constexpr int kEventsCount = 10;  // per Decode call
    static constexpr std::int32_t kMaxPhase = 1 << 30;

    static const TSOneFreqFData dDefaultBands[kBandsCount];
    static const int dBandCodes[kBandsCount];

    CSDTMFReceiver() { SetDefault(); }

    void SetDefault();
    // The defaults, then the given key map (16 values) and bands (8 rows), when given.
    void SetFromTable(const TSOneFreqFData* bands, const std::int32_t* map);
    // The defaults, then, when all three are given, the map and each band computed from its
    // frequency (Hz) and tolerance.
    void SetFromFrequencies(const std::int64_t* frequencies, const std::int64_t* tolerances,
                            const std::int32_t* map);
    static TSOneFreqFData Calc_OneFrequencyCoefficients(std::int64_t f, std::int64_t t);

    // Decodes n samples at 8000 Hz; returns the number of events written by this call, which
    // Event(0 .. count - 1) then reads.
    int Decode(const short* samples, int n);

    const TSDTMFEvent& Event(int i) const { return m_Events[static_cast<std::size_t>(i)]; }

private:
    struct TSTracker {
        std::int32_t fraction = 0;
        std::int32_t period = 0;   // smoothed period P
        std::int32_t lowByte = 0;  // smoothed low byte L
        std::int32_t average = 0;  // two-period average A
        std::int32_t counter = 0;  // phase counter
    };

    // The crossing update of one tracker; f is the crossing fraction (1/256 of a step).
    static void Crossing(TSTracker& t, std::int32_t f);
    // The key decision of one step at sample i with the noise floor absN of before the step.
    void Decide(std::int64_t i, std::int32_t absN, int& written);

    std::int32_t m_S = 0;
    std::array<std::int32_t, 4> m_Y{};  // y[n], y[n-1], y[n-2], y[n-3]
    std::array<std::int32_t, 5> m_Z{};  // row path z[n] .. z[n-4]
    std::array<std::int32_t, 3> m_R{};  // row output and two previous values
    std::int32_t m_Cz = 0;
    std::array<std::int32_t, 5> m_W{};  // column path w[n] .. w[n-4]
    std::array<std::int32_t, 3> m_Q{};  // column output and two previous values
    std::int32_t m_Cw = 0;
    TSTracker m_Column;
    TSTracker m_Row;
    std::int32_t m_AbsN = 0;
    std::int32_t m_NFraction = 0;
    std::int32_t m_N = 0;
    std::int32_t m_E = 0;
    std::array<std::int32_t, kKeysCount> m_Map{};
    std::array<TSDTMFEvent, kEventsCount> m_Events{};
    std::int32_t m_RowCode = 0;
    std::int32_t m_ColumnCode = 0;
    std::int32_t m_Hold = 0;
    std::int32_t m_Run = 0;
    std::int32_t m_LastCode = 0;       // k
    std::int32_t m_ConfirmedCode = 0;  // K
    std::int32_t m_Duration = 0;       // D
    bool m_Level = false;
    std::int32_t m_Code = 0;
    std::int64_t m_SampleCounter = 0;
    std::int64_t m_EventStart = 0;
    std::int64_t m_EventEnd = 0;
    std::array<TSOneFreqFData, kBandsCount> m_Bands{};
};
