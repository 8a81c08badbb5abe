/*
 * Folds each pair into three sums, so no samples are stored and the result can be read after any
 * pair.
 */
#include "fenq/engine/COneLineData.h"

#include <cmath>

void COneLineData::AddOneData(float x, float y) {
    sxy += x * y;
    sxx += x * x;
    syy += y * y;
}

float COneLineData::GetCurResult() const {
    const float d = std::sqrt(syy) * std::sqrt(sxx);
    return d > 0.0f ? sxy / d : 0.0f;
}
