#pragma once
// Signals of known content for the detector tests, made in process and deterministic.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace detector_signals {

using Signal = std::vector<short>;

// Blocks of blockLength samples cycling through the given constant values, total samples long.
inline Signal ConstantBlocks(const std::vector<short>& values, std::size_t blockLength,
                             std::size_t total) {
    Signal out(total);
    for (std::size_t i = 0; i < total; ++i) {
        out[i] = values[(i / blockLength) % values.size()];
    }
    return out;
}

// Noise of exactly known power: +amplitude or -amplitude, the sign drawn from a seeded
// generator (raw mt19937 bits, so the sequence is the same on every platform).
inline Signal SignNoise(short amplitude, std::size_t total, std::uint32_t seed) {
    std::mt19937 gen(seed);
    Signal out(total);
    for (short& s : out) {
        s = (gen() & 1u) != 0 ? amplitude : static_cast<short>(-amplitude);
    }
    return out;
}

// Adds a sine of the given amplitude and frequency (Hz, at rate Hz) to the signal wherever
// gate(i) is true, rounding to the nearest sample value.
template <class Gate>
Signal AddTone(Signal base, double amplitude, double frequency, double rate, Gate gate) {
    const double kPi = std::acos(-1.0);
    for (std::size_t i = 0; i < base.size(); ++i) {
        if (gate(i)) {
            const double v = base[i] + amplitude * std::sin(2.0 * kPi * frequency * i / rate);
            base[i] = static_cast<short>(std::lrint(v));
        }
    }
    return base;
}

// Each sample repeated factor times: the same content at factor times the rate.
inline Signal RepeatEach(const Signal& in, std::size_t factor) {
    Signal out;
    out.reserve(in.size() * factor);
    for (short s : in) {
        out.insert(out.end(), factor, s);
    }
    return out;
}

// Channel signals of equal length, interleaved frame by frame.
inline Signal Interleave(const std::vector<Signal>& channels) {
    Signal out;
    const std::size_t n = channels.front().size();
    out.reserve(n * channels.size());
    for (std::size_t i = 0; i < n; ++i) {
        for (const Signal& c : channels) {
            out.push_back(c[i]);
        }
    }
    return out;
}

}  // namespace detector_signals
