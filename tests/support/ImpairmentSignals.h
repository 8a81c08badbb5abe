#pragma once
// Signals with impairments at known places for the clipping, dead-air and click detector tests:
// clipped sines, a synthetic voiced signal standing in for speech, and impulses at given
// samples. Deterministic; 8000 Hz unless a rate is given.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace impairment_signals {

using Signal = std::vector<short>;

// amplitude sin(2 pi frequency i / rate) rounded to the nearest value, then limited to
// -limit .. limit (a hard clip when amplitude exceeds limit).
inline Signal ClippedSine(double amplitude, double limit, double frequency, std::size_t total,
                          double rate = 8000.0) {
    const double kPi = std::acos(-1.0);
    Signal out(total);
    for (std::size_t i = 0; i < total; ++i) {
        const double v = std::lrint(amplitude * std::sin(2.0 * kPi * frequency * i / rate));
        out[i] = static_cast<short>(std::clamp(v, -limit, limit));
    }
    return out;
}

// A voiced signal standing in for speech: the harmonics of a 120 Hz pitch up to 3400 Hz under
// three formant peaks (700, 1200 and 2500 Hz), with seeded phases, in syllables of 200 ms with
// raised-cosine edges and 100 ms pauses of silence. peak is the largest magnitude reached.
inline Signal VoicedSpeech(std::size_t total, double peak, std::uint32_t seed) {
    const double kPi = std::acos(-1.0);
    const double f0 = 120.0;
    const double formants[] = {700.0, 1200.0, 2500.0};
    std::mt19937 gen(seed);
    std::vector<double> amplitude;
    std::vector<double> phase;
    for (double f = f0; f < 3400.0; f += f0) {
        double a = 0.0;
        for (double formant : formants) {
            const double x = (f - formant) / 150.0;
            a += 1.0 / (1.0 + x * x);
        }
        amplitude.push_back(a * 1000.0 / f);  // falling spectrum, as voiced speech has
        phase.push_back(2.0 * kPi * static_cast<double>(gen() % 1000) / 1000.0);
    }
    const std::size_t syllable = 1600;  // 200 ms
    const std::size_t pause = 800;      // 100 ms
    const std::size_t edge = 240;       // 30 ms
    std::vector<double> v(total, 0.0);
    double largest = 0.0;
    for (std::size_t i = 0; i < total; ++i) {
        const std::size_t at = i % (syllable + pause);
        if (at >= syllable) {
            continue;
        }
        double gain = 1.0;
        if (at < edge) {
            gain = 0.5 - 0.5 * std::cos(kPi * static_cast<double>(at) / edge);
        } else if (at >= syllable - edge) {
            gain = 0.5 - 0.5 * std::cos(kPi * static_cast<double>(syllable - at) / edge);
        }
        double s = 0.0;
        for (std::size_t k = 0; k < amplitude.size(); ++k) {
            s += amplitude[k] * std::sin(2.0 * kPi * f0 * (k + 1) * i / 8000.0 + phase[k]);
        }
        v[i] = gain * s;
        largest = std::max(largest, std::fabs(v[i]));
    }
    Signal out(total);
    for (std::size_t i = 0; i < total; ++i) {
        out[i] = static_cast<short>(std::lrint(v[i] * peak / largest));
    }
    return out;
}

// Adds value at each position, saturating to the 16-bit range.
inline Signal AddImpulses(Signal s, const std::vector<std::size_t>& positions, int value) {
    for (std::size_t p : positions) {
        s[p] = static_cast<short>(std::clamp(s[p] + value, -32768, 32767));
    }
    return s;
}

// Ten seconds of a 3000 sine at 1000 Hz (eight samples a period, never stuck, never clipped)
// with one impairment each in the intervals 2, 4 and 6 of one second:
// - 2 s to 3 s: the sine twelve times louder, limited to +-32767: 2 of every 8 samples clipped;
// - 4.2 s, 4.5 s and 4.8 s: impulses of +20000;
// - from sample 50002 (a crest of the sine) the signal holds 3000 for 0.5 s, until the sine is
//   back at that crest.
inline Signal ImpairedTone() {
    const double kPi = std::acos(-1.0);
    Signal s(80000);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double x = std::sin(2.0 * kPi * 1000.0 * static_cast<double>(i) / 8000.0);
        const double gain = (i >= 16000 && i < 24000) ? 36000.0 : 3000.0;
        s[i] = static_cast<short>(std::lrint(std::fmax(-32767.0, std::fmin(32767.0, gain * x))));
    }
    for (std::size_t p : {33600u, 36000u, 38400u}) {
        s[p] = static_cast<short>(s[p] + 20000);
    }
    for (std::size_t i = 50002; i < 54002; ++i) {
        s[i] = 3000;
    }
    return s;
}

}  // namespace impairment_signals
