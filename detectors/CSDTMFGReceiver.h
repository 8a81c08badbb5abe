#pragma once
// The tone receiver of detector "DTMF-G": a bank of 30 Goertzel filters over one block of N
// samples (160 at 8000 Hz in the detector) for five tone sets: DTMF, call progress ("ATS":
// ready, ringback, busy), MF R1 and MF R2 forward and backward. A set reports a symbol when
// exactly one of its two-tone combinations is above the magnitude threshold, and only in the
// first block that holds it. Every text it hands out points at the static tables below.

#include <cstddef>
#include <cstdint>

class CSDTMFGReceiver {
public:
    static constexpr std::size_t kDTMFTones = 8;
    static constexpr std::size_t kDTMFCombinations = 16;
    static constexpr std::size_t kATSTones = 4;
    static constexpr std::size_t kATSCombinations = 3;
    static constexpr std::size_t kMFTones = 6;
    static constexpr std::size_t kMFCombinations = 15;
    static constexpr int kSets = 5;
    static constexpr int kTones = 30;

    // Tones in Hz; combinations are masks of two tones of the set (bit i = tone i); the symbol
    // at index k belongs to combination k.
    static const float m_DTMFtones[kDTMFTones];
    static const std::uint32_t m_DTMFmap[kDTMFCombinations];
    static const char* const m_DTMFchar[kDTMFCombinations];
    static const float m_ATStones[kATSTones];
    static const std::uint32_t m_ATSmap[kATSCombinations];
    static const char* const m_ATSchar[kATSCombinations];
    static const float m_MFR1tones[kMFTones];
    static const std::uint32_t m_MFR1map[kMFCombinations];
    static const char* const m_MFR1char[kMFCombinations];
    static const float m_MFR2ftones[kMFTones];
    static const std::uint32_t m_MFR2fmap[kMFCombinations];
    static const char* const m_MFR2fchar[kMFCombinations];
    static const float m_MFR2btones[kMFTones];
    static const std::uint32_t m_MFR2bmap[kMFCombinations];
    static const char* const m_MFR2bchar[kMFCombinations];

    CSDTMFGReceiver();

    // Block length, rate (Hz) and magnitude threshold; recomputes the coefficients and clears
    // the states, the current symbols, the set name and the identifiers.
    void Init(int n, float rate, float threshold);
    // One Goertzel step of all 30 filters.
    void ProcessSample(float x);
    // Runs the first N samples of block through the filters and keeps their magnitudes; each
    // block is analysed on its own (the states are cleared afterwards).
    void detect(const short* block);
    // The symbol that appeared in the last block, or null.
    const char* button();

    const char* stype() const { return m_SetName; }

    std::int32_t curSymbolID() const { return m_SymbolIndex; }

    std::int32_t curSTypeID() const { return m_SetNumber; }

    // The first current symbol in set order, or null.
    const char* curSymbol() const;
    void ResetDTMF();
    void ResetDTMF2();

    float GetMagnitude(int tone) const {
        return tone >= 0 && tone < kTones ? m_Magnitudes[tone] : 0.0f;
    }

private:
    struct TSToneSet {
        const char* name;
        std::int32_t number;
        int firstTone;  // index of its first tone among the 30
        int toneCount;
        const float* tones;
        const std::uint32_t* map;
        const char* const* chars;
        int combinations;
    };

    static const TSToneSet dSets[kSets];

    void ClearStates();

    float m_SampleRate = 8000.0f;
    std::int32_t m_N = 80;
    float m_Threshold = 7000.0f;
    const char* m_SetName = nullptr;
    float m_Coefficients[kTones] = {};
    float m_S1[kTones] = {};
    float m_S2[kTones] = {};
    float m_Magnitudes[kTones] = {};
    const char* m_Previous[kSets] = {};
    const char* m_Current[kSets] = {};
    std::int32_t m_SymbolIndex = 0;
    std::int32_t m_SetNumber = 0;
};
