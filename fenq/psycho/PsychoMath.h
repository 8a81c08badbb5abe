#pragma once
// Small numeric helpers shared by the accumulators and band tables of this folder.

#include "libs/sources/common/CVAD.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace psycho {

// Decimal logarithm with the level floor the dB figures of fenq rely on: -35 for arguments
// not above 1e-35 (and for NaN), so 10 lg gives -350 dB for silence instead of -inf.
inline float Lg(float x) { return ::lg(x); }

// Truncation toward zero that saturates instead of overflowing: bin numbers computed from
// frequencies are only meaningful inside int32, and a cast of a larger value is undefined.
inline std::int32_t TruncToInt(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(v);
}

}  // namespace psycho
