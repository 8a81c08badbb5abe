#include "fenq/synthesis/CBaseRandomClass.h"

#include <cmath>

namespace {

constexpr std::uint32_t kFractionMask = 0x1FFFFF;   // 21 bits
constexpr double kFractionScale = 1.0 / 2097152.0;  // 2^-21

}  // namespace

double CBaseRandomClass::GetRandom() {
    m_State = RandomStep(m_State);
    return static_cast<double>(m_State & kFractionMask) * kFractionScale;
}

void CUNIRandomClass::Start(int period) {
    m_Period = period;
    m_Mask = static_cast<std::uint32_t>(period) - 1u;
    m_State = 0;
}

void CUNIRandomClass::ReStart() {
    m_Mask = static_cast<std::uint32_t>(m_Period) - 1u;
    m_State = 0;
}

unsigned int CUNIRandomClass::GetRandom() {
    m_State = RandomStep(m_State);
    return m_State & m_Mask;
}

void CTriaRandomClass::Start(int min, int max, int mode) {
    m_Min = min;
    m_Max = max;
    m_Mode = mode;
    const double top = static_cast<double>(max);
    m_A = static_cast<double>(min) / top;
    m_One = top / top;
    m_F = (static_cast<double>(mode) / top - m_A) / (1.0 - m_A);
    m_R = 1.0 - m_A;
    m_State = 0;
}

int CTriaRandomClass::GetRandom() {
    m_State = RandomStep(m_State);
    const double u = static_cast<double>(m_State & kFractionMask) * kFractionScale;
    double v;
    if (m_F > u) {
        v = std::sqrt(m_F * u);
    } else {
        v = m_One - std::sqrt((1.0 - u) * (1.0 - m_F));
    }
    double x = static_cast<double>(m_Max) * (m_A + m_R * v);
    // With min equal to max (or max 0) the fractions are not numbers; the clamp then gives min,
    // and no value outside [min, max] reaches the conversion.
    if (!(x >= static_cast<double>(m_Min))) {
        x = static_cast<double>(m_Min);
    }
    if (x > static_cast<double>(m_Max)) {
        x = static_cast<double>(m_Max);
    }
    return static_cast<int>(x);
}
