/*
 * Looks up a level at a frequency by scanning a table for the two points around it and
 * interpolating between them; the hearing and pain getters differ only in the table and count they
 * pass.
 */
#include "fenq/psycho/CHearingThresholds.h"

#include "fenq/psycho/PsyTables.h"

// Ties the point counts written as literals in the class to the constants used with the tables.
static_assert(kHThreshPoints == 17 && kPainThreshPoints == 32);

float CHearingThresholds::GetThreshold(const THThresholdItems* table, long count, float f) {
    // Point i - 1 at or below f, point i above it; the first point is 0 Hz.
    if (table == nullptr || count < 2 || !(f >= table[0].frequency)) {
        return kOutside;
    }
    for (long i = 1; i < count; ++i) {
        if (f < table[i].frequency) {
            const THThresholdItems& a = table[i - 1];
            const THThresholdItems& b = table[i];
            return a.level + (b.level - a.level) * (f - a.frequency) / (b.frequency - a.frequency);
        }
    }
    return kOutside;
}

float CHearingThresholds::GetHearingThreshold(float f) const {
    return GetThreshold(dHThreshTable, m_HearingPoints, f);
}

float CHearingThresholds::GetPainThreshold(float f) const {
    return GetThreshold(dPainThreshTable, m_PainPoints, f);
}
