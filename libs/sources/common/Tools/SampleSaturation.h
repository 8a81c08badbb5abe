#pragma once
// Conversion of a filter output to a 16-bit sample: truncated toward zero and limited to
// -32768 .. 32767. Filters overshoot on full-scale edges, and converting a value beyond the
// 16-bit range straight to short is undefined; every float-to-16-bit conversion of both
// programs goes through here.

#include <cmath>

namespace tools {

// Truncates toward zero and saturates to the 16-bit range; NaN gives 0.
inline short SaturateToShort(double x) {
    if (std::isnan(x)) {
        return 0;
    }
    if (x >= 32767.0) {
        return 32767;
    }
    if (x <= -32768.0) {
        return -32768;
    }
    return static_cast<short>(x);
}

inline short SaturateToShort(float x) {
    return SaturateToShort(static_cast<double>(x));
}

}  // namespace tools
