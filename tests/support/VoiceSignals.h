#pragma once
// Voiced signals of known pitch for the pitch tracker and signal class tests: a pulse train of
// fundamental f0 through three formant resonators (an /a/-like vowel), at 8000 Hz unless a rate
// is given. The period need not be a whole number of samples: pulses fall on the sample where
// the phase wraps. Deterministic; scaled so the largest magnitude is peak.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace voice_signals {

using Signal = std::vector<short>;

// f0(i) gives the fundamental in Hz at sample i.
template <class Pitch>
Signal PulseVowel(Pitch f0, std::size_t total, double peak, double rate = 8000.0) {
    const double kPi = std::acos(-1.0);
    const double formants[3] = {700.0, 1200.0, 2600.0};
    const double bandwidths[3] = {80.0, 100.0, 150.0};
    double state[3][2] = {};
    std::vector<double> v(total);
    double phase = 0.0;
    double largest = 0.0;
    for (std::size_t i = 0; i < total; ++i) {
        phase += f0(i) / rate;
        double x = 0.0;
        if (phase >= 1.0) {
            phase -= 1.0;
            x = 1.0;
        }
        for (int k = 0; k < 3; ++k) {
            const double r = std::exp(-kPi * bandwidths[k] / rate);
            const double out = x +
                               2.0 * r * std::cos(2.0 * kPi * formants[k] / rate) * state[k][0] -
                               r * r * state[k][1];
            state[k][1] = state[k][0];
            state[k][0] = out;
            x = out * (1.0 - r);
        }
        v[i] = x;
        largest = std::max(largest, std::fabs(x));
    }
    Signal s(total);
    for (std::size_t i = 0; i < total; ++i) {
        s[i] = static_cast<short>(std::lrint(largest > 0.0 ? v[i] / largest * peak : 0.0));
    }
    return s;
}

inline Signal PulseVowel(double f0, std::size_t total, double peak, double rate = 8000.0) {
    return PulseVowel([f0](std::size_t) { return f0; }, total, peak, rate);
}

}  // namespace voice_signals
