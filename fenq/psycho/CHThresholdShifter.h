#pragma once
// The adaptive shift of the threshold of hearing: a long-term (120 s) and a short-term (200 ms)
// average of the frame levels per bin, each followed slowly by an estimate; the shift of a bin
// is the mean of the estimates in use. Levels in dB, times in ms.

#include <vector>

// Per-bin running average: the plain mean of the first W frames, exponential smoothing after
// them, and an estimate that moves a W-th of the way to a goal per frame.
class CSimpleSlider {
public:
    // False when already initialised, timeShift > timeConstant, timeShift < 1 or n < 64.
    bool Init(float timeShift, float timeConstant, long n);
    // Adds one frame of n levels; the mean level does not affect the per-bin values.
    void SlideOne(const float* x, float mean = 0.0f);
    void EvalUpdate();
    // value for 0, goal for 1, evaluated for 2, null otherwise.
    float* operator[](int i);
    void ResetIt();

    float* Values() { return m_Value.data(); }

    float* Goals() { return m_Goal.data(); }

    const float* Evaluated() const { return m_Evaluated.data(); }

    long GetWarmUp() const { return m_WarmUp; }

    float GetAlpha() const { return m_Alpha; }

    float GetTimeConstant() const { return m_TimeConstant; }

    long GetBinCount() const { return m_BinCount; }

private:
    std::vector<float> m_Value;
    long m_BinCount = 0;
    float m_Keep = 0.0f;
    float m_Alpha = 0.0f;
    float m_TimeConstant = 0.0f;
    long m_WarmUp = 0;
    long m_Count = 0;
    std::vector<float> m_Goal;
    std::vector<float> m_Evaluated;
    std::vector<float> m_Step;
};

class CHThresholdShifter {
public:
    void SetLongTermFlag(bool on) { m_UseLongTerm = on; }

    void SetShortTermFlag(bool on) { m_UseShortTerm = on; }

    // False when already initialised, timeShift < 1 or n < 64. The short-term constant is
    // 200 ms, or 6 x timeShift when the hop exceeds 200 ms.
    bool Init(float timeShift, long n);
    // One frame of n levels in dB.
    void AddSpectrum(const float* levels);

    // The shift of bin k in dB (the caller keeps k below n).
    float operator[](long k) const {
        const auto i = static_cast<std::size_t>(k);
        if (m_UseLongTerm && m_UseShortTerm) {
            return (m_LongTerm.Evaluated()[i] + m_ShortTerm.Evaluated()[i]) / 2;
        }
        if (m_UseLongTerm) {
            return m_LongTerm.Evaluated()[i];
        }
        return m_UseShortTerm ? m_ShortTerm.Evaluated()[i] : 0.0f;
    }

    void UpdateGoals();
    void SlideOne();
    void UpdateEvaluated();
    void ResetIt();

    const CSimpleSlider& LongTerm() const { return m_LongTerm; }

    const CSimpleSlider& ShortTerm() const { return m_ShortTerm; }

    long GetBinCount() const { return m_BinCount; }

    static constexpr float kLongTermConstant = 120000.0f;
    static constexpr float kShortTermConstant = 200.0f;

private:
    CSimpleSlider m_LongTerm;
    CSimpleSlider m_ShortTerm;
    long m_BinCount = 0;
    std::vector<float> m_Frame;
    bool m_UseLongTerm = true;
    bool m_UseShortTerm = true;
};
