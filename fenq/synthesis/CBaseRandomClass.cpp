/*
 * Steps a 32-bit state with RandomStep and reduces it to a value by a mask, a scale or a
 * remainder. The mask, fractions and weights come from Start, so the generators that use them must
 * be started before they draw. The weighted table keeps a second state for draws beyond its
 * weights. The multi-table generator steps its own state to choose a table and then asks that
 * table for an index, so two or three sequences move on in one draw.
 */
#include "fenq/synthesis/CBaseRandomClass.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace {

constexpr std::uint32_t kFractionMask = 0x1FFFFF;   // 21 bits
constexpr double kFractionScale = 1.0 / 2097152.0;  // 2^-21

}  // namespace

double CBaseRandomClass::GetRandom() {
    m_State = RandomStep(m_State);
    // From state 0 the first state is 13849, which gives 13849 / 2097152, about 0.0066; the
    // largest low part, 2097151, still stays below 1.
    return static_cast<double>(m_State & kFractionMask) * kFractionScale;
}

void CUNIRandomClass::Start(int period) {
    m_Period = period;
    // For a power of two this keeps the low bits: period 64 gives mask 63, and the first draw is
    // 13849 & 63 = 25.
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
    // The peak's place between min and max as a fraction: 100, 200 and 150 give m_A 0.5, m_F 0.5
    // and m_R 0.5.
    m_F = (static_cast<double>(mode) / top - m_A) / (1.0 - m_A);
    m_R = 1.0 - m_A;
    m_State = 0;
}

int CTriaRandomClass::GetRandom() {
    m_State = RandomStep(m_State);
    const double u = static_cast<double>(m_State & kFractionMask) * kFractionScale;
    double v;
    // Both branches give m_F at u = m_F, so the curve has no jump. With the values 100, 200, 150,
    // u = 0.125 gives v = 0.25 and x = 125, and u = 0.875 gives v = 0.75 and x = 175.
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

bool CTableRandomClass::Start(const int* table, int count, int period, int extra) {
    m_Table.clear();
    m_Sum = 0;
    m_Period = period;
    m_Mask = static_cast<std::uint32_t>(period) - 1u;
    m_State = 0;
    m_ExtraState = 0;
    if (table == nullptr || count < 0 || extra < 0) {
        return false;
    }
    // Summed in 64 bits, and copied only after the whole table has passed, so a refusal keeps the
    // sum at 0.
    std::int64_t sum = static_cast<std::int64_t>(extra);
    for (int i = 0; i < count; ++i) {
        if (table[i] < 0) {
            return false;
        }
        sum += table[i];
    }
    m_Table.assign(table, table + count);
    m_Sum = sum;
    return true;
}

void CTableRandomClass::ReStart() {
    m_Mask = static_cast<std::uint32_t>(m_Period) - 1u;
    m_State = 0;
    m_ExtraState = 0;
}

unsigned int CTableRandomClass::GetRandom() {
    m_State = RandomStep(m_State);
    if (m_Sum > 0) {
        const std::int64_t draw = static_cast<std::int64_t>(m_State) % m_Sum;
        std::int64_t bound = 0;
        for (std::size_t i = 0; i < m_Table.size(); ++i) {
            bound += m_Table[i];
            // Strictly greater, so a zero weight is never picked: weights 3, 0, 5 with extra 2
            // give index 0 for draws 0 to 2, index 2 for 3 to 7, and the extra path for 8 and 9.
            if (bound > draw) {
                return static_cast<unsigned int>(i);
            }
        }
    }
    m_ExtraState = RandomStep(m_ExtraState);
    return (m_ExtraState & m_Mask) + static_cast<unsigned int>(m_Table.size());
}

void CMultiTablesRandomClass::Start(int n) {
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
    m_Tables.assign(count, CTableRandomClass());
    m_Cumulative.assign(count, 0);
    m_State = 0;
}

bool CMultiTablesRandomClass::AddTable(int i, const int* table, int count, int period, int extra) {
    if (i < 0 || static_cast<std::size_t>(i) >= m_Tables.size() || table == nullptr) {
        return false;
    }
    CTableRandomClass filled;
    if (!filled.Start(table, count, period, extra)) {
        return false;
    }
    m_Tables[static_cast<std::size_t>(i)] = std::move(filled);
    // Tables may be filled in any order: the running sums are made again.
    std::int64_t total = 0;
    for (std::size_t t = 0; t < m_Tables.size(); ++t) {
        total += m_Tables[t].GetPeriod();
        m_Cumulative[t] = total;
    }
    return true;
}

std::uint64_t CMultiTablesRandomClass::GetRandom() {
    m_State = RandomStep(m_State);
    const std::int64_t total = m_Cumulative.empty() ? 0 : m_Cumulative.back();
    if (total <= 0) {
        return 0;
    }
    const std::int64_t draw = static_cast<std::int64_t>(m_State) % total;
    for (std::size_t t = 0; t < m_Tables.size(); ++t) {
        // An empty table repeats the sum before it and is passed over. Totals 10 and 30 give sums
        // 10 and 40, so draw 9 takes table 0 and draw 10 table 1.
        if (m_Cumulative[t] > draw) {
            const std::uint64_t index = m_Tables[t].GetRandom();
            return static_cast<std::uint64_t>(t) | (index << 32);
        }
    }
    return 0;
}

void CMultiTablesRandomClass::ReStart() {
    m_State = 0;
    for (CTableRandomClass& table : m_Tables) {
        table.ReStart();
    }
}
