#pragma once
// Small numeric helpers shared by the accumulators and band tables of this folder.

#include <cmath>
#include <cstdint>
#include <limits>

namespace psycho {

// Decimal logarithm with the level floor the dB figures of fenq rely on: -35 for arguments
// not above 1e-35 (and for NaN), so 10 lg gives -350 dB for silence instead of -inf. The
// comparison is made in float, so lg(1e-35f) is floored too. Same rule as the common
// layer's `lg`, kept here so this folder does not depend on the voice activity detector.
inline float Lg(float x) {
    return x > 1e-35f ? std::log10(x) : -35.0f;
}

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
