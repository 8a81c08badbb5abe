#pragma once
// The echo fixtures of tests/libs/sources/common/make_echoes.sh (raw 16-bit PCM at 8000 Hz in
// TEST_DATA_DIR/echo), and white noise with a delayed copy of itself made in process.

#include "tests/support/RawPcm.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace echo_fixtures {

constexpr int kDelaysMs[] = {50, 100, 250, 500};

inline std::string Path(const std::string& name) {
    return std::string(TEST_DATA_DIR) + "/echo/" + name;
}

// The samples of a fixture, empty when it was not written (no sox or espeak-ng).
inline std::vector<short> ReadRaw(const std::string& name) {
    return raw_pcm::Read(Path(name));
}

inline std::string EchoName(int ms) { return "echo_" + std::to_string(ms) + ".raw"; }
inline std::string PairName(int ms) { return "pair_" + std::to_string(ms) + ".raw"; }

// Seeded uniform noise of amplitude a plus gain times itself delayed by delay samples.
inline std::vector<float> NoiseWithEcho(std::size_t n, std::size_t delay, float gain, float a,
                                        std::uint32_t seed = 7) {
    std::mt19937 gen(seed);
    std::vector<float> noise(n);
    for (float& v : noise) {
        v = a * (static_cast<float>(gen() % 20001u) / 10000.0f - 1.0f);
    }
    std::vector<float> out(noise);
    for (std::size_t i = delay; i < n; ++i) {
        out[i] += gain * noise[i - delay];
    }
    return out;
}

// Two mono signals as one interleaved two-channel signal, as long as the shorter.
inline std::vector<short> Stereo(const std::vector<short>& a, const std::vector<short>& b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    std::vector<short> out(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = a[i];
        out[2 * i + 1] = b[i];
    }
    return out;
}

}  // namespace echo_fixtures
