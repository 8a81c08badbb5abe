#pragma once
// A number read in double precision and kept as float, by the command line and the
// configuration readers alike.

#include <cfloat>
#include <cmath>

// The float that the conversion gives on IEEE hardware (round to nearest), without the
// undefined conversion of a value beyond the float range: up to half a last place above
// FLT_MAX the value rounds to FLT_MAX, from there on it is an infinity of its sign.
inline float ToFloat(double v) {
    // FLT_MAX plus half its last place; this tie rounds to the even neighbour 2^128.
    constexpr double kOverflowEdge = 0x1.ffffffp+127;
    if (v >= kOverflowEdge) {
        return HUGE_VALF;
    }
    if (v <= -kOverflowEdge) {
        return -HUGE_VALF;
    }
    if (v > FLT_MAX) {
        return FLT_MAX;
    }
    if (v < -FLT_MAX) {
        return -FLT_MAX;
    }
    return static_cast<float>(v);
}
