#include "wexa/CScoreMap.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

CScoreMap dScoresMap;

namespace {

constexpr std::array<float, CScoreMap::kPointsCount> kIdentity = {5.0f, 4.5f, 4.0f, 3.5f, 3.0f,
                                                                  2.5f, 2.0f, 1.5f, 1.0f};

}  // namespace

CScoreMap::CScoreMap() : m_Points(kIdentity) {}

bool CScoreMap::Check() const {
    for (int i = 0; i + 1 < kPointsCount; ++i) {
        // Written as "not >=" so that a NaN point also makes the map unusable.
        if (!(m_Points[i] >= m_Points[i + 1])) {
            return false;
        }
    }
    return true;
}

bool CScoreMap::ReadFromString(char* text) {
    if (text == nullptr || *text == 0) {
        return false;
    }
    char* p = text;
    for (int i = 0; i < kPointsCount; ++i) {
        char* end = p;
        const double v = std::strtod(p, &end);
        // A point out of float range or NaN would turn every mapped score into nonsense.
        if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) {
            return false;
        }
        m_Points[i] = static_cast<float>(v);
        if (*end != ';') {
            return false;
        }
        p = end + 1;
        if (i + 1 < kPointsCount && *p == 0) {
            return false;
        }
    }
    return true;
}

bool CScoreMap::WrineToString(char* text, std::size_t size) const {
    if (text == nullptr || size == 0) {
        return false;
    }
    std::size_t used = 0;
    text[0] = 0;
    for (float point : m_Points) {
        const int n = std::snprintf(text + used, size - used, "%f;", static_cast<double>(point));
        if (n < 0 || static_cast<std::size_t>(n) >= size - used) {
            return false;
        }
        used += static_cast<std::size_t>(n);
    }
    return true;
}

void CScoreMap::SetFromArray(const float* a) {
    if (a == nullptr) {
        return;
    }
    for (int i = 0; i < kPointsCount; ++i) {
        m_Points[i] = a[i];
    }
}

void CScoreMap::PutToArray(float* a) const {
    if (a == nullptr) {
        return;
    }
    for (int i = 0; i < kPointsCount; ++i) {
        a[i] = m_Points[i];
    }
}

float CScoreMap::MapScore(float score) const {
    if (!Check()) {
        return score;
    }
    if (score >= 5.0f) {
        return m_Points[0];
    }
    for (int i = 1; i < kPointsCount; ++i) {
        const float node = 5.0f - 0.5f * static_cast<float>(i);
        if (score >= node) {
            const float rise = m_Points[i - 1] - m_Points[i];
            const float mapped = m_Points[i] + 2.0f * rise * (score - node);
            if (std::isfinite(rise) && std::isfinite(mapped)) {
                return mapped;
            }
            // Points are bounded only by the float range: two far apart overflow the float
            // difference (NaN at the node itself) or its doubling. In double the line stays
            // between the two points, so its value fits a float again.
            const double wide = static_cast<double>(m_Points[i - 1]) - m_Points[i];
            return static_cast<float>(m_Points[i] + 2.0 * wide * (score - node));
        }
    }
    // Below 1.0, and a score without value (NaN), take the last point.
    return m_Points[kPointsCount - 1];
}
