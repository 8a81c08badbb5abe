/*
 * Smooths frame levels per bin with two CSimpleSlider averages and lets a slow estimate trail each
 * of them. AddSpectrum drives this: it floors the frame, advances the estimates, derives new goals
 * from the averages and only then adds the frame. Through that order the levels of a frame reach
 * the estimates three calls later, by way of the average, the goal and the step. Before Init,
 * frames are ignored.
 */
#include "fenq/psycho/CHThresholdShifter.h"

#include <cmath>

namespace {

constexpr float kLevelFloorDB = -350.0f;

}  // namespace

bool CSimpleSlider::Init(float timeShift, float timeConstant, long n) {
    if (m_BinCount > 0 || timeShift > timeConstant || !(timeShift >= 1.0f) || n < 64) {
        return false;
    }
    m_TimeConstant = timeConstant;
    m_BinCount = n;
    const auto size = static_cast<std::size_t>(n);
    m_Value.assign(size, 0.0f);
    m_Goal.assign(size, 0.0f);
    m_Evaluated.assign(size, 0.0f);
    m_Step.assign(size, 0.0f);
    m_Alpha = timeShift / timeConstant;
    m_Keep = 1.0f - m_Alpha;
    // The check at the top keeps this at 1 or more, so EvalUpdate has no zero divisor. A shift of
    // 10 ms against 200 ms gives an alpha of 0.05 and 20 warm-up frames.
    m_WarmUp = static_cast<long>(timeConstant / timeShift);
    m_Count = 0;
    return true;
}

void CSimpleSlider::SlideOne(const float* x, float /*mean*/) {
    if (x == nullptr || m_BinCount < 1) {
        return;
    }
    if (m_Count < m_WarmUp) {
        // Counting first makes the divisor 1 for the first frame, which thus replaces the initial
        // 0: levels -40 and -20 give -40, then -40 + 20 / 2 = -30.
        ++m_Count;
        const auto count = static_cast<float>(m_Count);
        for (std::size_t k = 0; k < m_Value.size(); ++k) {
            m_Value[k] += (x[k] - m_Value[k]) / count;
        }
    } else {
        for (std::size_t k = 0; k < m_Value.size(); ++k) {
            m_Value[k] = m_Alpha * x[k] + m_Keep * m_Value[k];
        }
    }
}

void CSimpleSlider::EvalUpdate() {
    const auto w = static_cast<float>(m_WarmUp);
    for (std::size_t k = 0; k < m_Evaluated.size(); ++k) {
        // The step from the previous call is applied before a new one is computed. With w = 20, a
        // goal of 10 and an estimate of 0, the new step is 0.5, due at the next call.
        m_Evaluated[k] += m_Step[k];
        m_Step[k] = (m_Goal[k] - m_Evaluated[k]) / w;
    }
}

float* CSimpleSlider::operator[](int i) {
    if (m_BinCount < 1) {
        return nullptr;
    }
    switch (i) {
        case 0:
            return m_Value.data();
        case 1:
            return m_Goal.data();
        case 2:
            return m_Evaluated.data();
        default:
            return nullptr;
    }
}

void CSimpleSlider::ResetIt() {
    *this = CSimpleSlider();
}

bool CHThresholdShifter::Init(float timeShift, long n) {
    if (m_BinCount > 0 || !(timeShift >= 1.0f) || n < 64) {
        return false;
    }
    m_BinCount = n;
    m_Frame.assign(static_cast<std::size_t>(n), 0.0f);
    const bool longTerm = m_LongTerm.Init(timeShift, kLongTermConstant, n);
    bool shortTerm = m_ShortTerm.Init(timeShift, kShortTermConstant, n);
    if (!shortTerm && timeShift > kShortTermConstant) {
        // The first attempt failed before changing anything, so the slider can still be
        // initialised. A hop of 300 ms gets a constant of 1800 ms.
        shortTerm = m_ShortTerm.Init(timeShift, 6 * timeShift, n);
    }
    return longTerm && shortTerm;
}

void CHThresholdShifter::UpdateGoals() {
    float* longValue = m_LongTerm.Values();
    float* longGoal = m_LongTerm.Goals();
    float* shortValue = m_ShortTerm.Values();
    float* shortGoal = m_ShortTerm.Goals();
    if (longValue != nullptr && longGoal != nullptr) {
        for (long k = 0; k < m_LongTerm.GetBinCount(); ++k) {
            longGoal[k] = 0.6f * longValue[k];
        }
    }
    if (shortValue != nullptr && shortGoal != nullptr) {
        for (long k = 0; k < m_ShortTerm.GetBinCount(); ++k) {
            shortGoal[k] = shortValue[k] / 3;
        }
    }
}

void CHThresholdShifter::SlideOne() {
    m_LongTerm.SlideOne(m_Frame.data());
    m_ShortTerm.SlideOne(m_Frame.data());
}

void CHThresholdShifter::UpdateEvaluated() {
    m_LongTerm.EvalUpdate();
    m_ShortTerm.EvalUpdate();
}

void CHThresholdShifter::AddSpectrum(const float* levels) {
    if (levels == nullptr || m_BinCount < 1) {
        return;
    }
    m_Frame.assign(levels, levels + m_BinCount);
    // A bin of zero power has the level minus infinity. The masking stages take it as it is,
    // but in the running means it would stay for good (and its step turn NaN), so here it
    // counts at the floor of the programs' dB levels (10 lg of the smallest power, -350 dB).
    for (float& level : m_Frame) {
        // The negated comparison catches NaN too.
        if (!(level >= kLevelFloorDB)) {
            level = kLevelFloorDB;
        }
    }
    UpdateEvaluated();  // with the goals of the previous frame
    UpdateGoals();      // from the values before this frame
    SlideOne();
}

void CHThresholdShifter::ResetIt() {
    m_Frame.clear();
    m_BinCount = 0;
    m_LongTerm.ResetIt();
    m_ShortTerm.ResetIt();
    // The flags return to their defaults, so a choice made through the setters has to be made
    // again.
    m_UseLongTerm = true;
    m_UseShortTerm = true;
}
