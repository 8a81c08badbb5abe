#pragma once
// Signals for the tone and level-pattern detector tests: DTMF key sequences, tones gated on and
// off over a DC offset, and the spoken phrases that make_speech.sh writes (raw 16-bit PCM at
// 8000 Hz). Deterministic; 8000 Hz unless a rate is given.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tone_signals {

using Signal = std::vector<short>;

// The keys in the order of the standard keypad layout, row by row: "123A456B789C*0#D", with the
// value each takes in a DTMF event (digits as themselves, A..D as 10..13, * 14, # 15).
constexpr const char* kKeypad = "123A456B789C*0#D";
constexpr int kKeyValues[16] = {1, 2, 3, 10, 4, 5, 6, 11, 7, 8, 9, 12, 14, 0, 15, 13};
constexpr double kRowTones[4] = {697.0, 770.0, 852.0, 941.0};
constexpr double kColumnTones[4] = {1209.0, 1336.0, 1477.0, 1633.0};

// Keypad position k (0..15) as a dual tone of n samples, each tone of the given amplitude.
inline Signal DualTone(int k, std::size_t n, double amplitude, double rate = 8000.0) {
    const double kPi = std::acos(-1.0);
    Signal out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double v = amplitude * (std::sin(2.0 * kPi * kRowTones[k / 4] * t) +
                                      std::sin(2.0 * kPi * kColumnTones[k % 4] * t));
        out[i] = static_cast<short>(std::lrint(v));
    }
    return out;
}

// The keypad positions in keys, each a dual tone of on samples followed by off samples of
// silence, after lead samples of silence.
inline Signal KeySequence(const std::vector<int>& keys, std::size_t on, std::size_t off,
                          double amplitude, std::size_t lead = 0, double rate = 8000.0) {
    Signal out(lead, 0);
    for (int k : keys) {
        const Signal tone = DualTone(k, on, amplitude, rate);
        out.insert(out.end(), tone.begin(), tone.end());
        out.insert(out.end(), off, 0);
    }
    return out;
}

// offset plus a sine of frequency Hz and amplitude, the sine switched on for on samples and off
// for off samples in turn (starting on); rounded to the nearest value.
inline Signal GatedTone(std::size_t total, double amplitude, double frequency, std::size_t on,
                        std::size_t off, double offset, double rate = 8000.0) {
    const double kPi = std::acos(-1.0);
    Signal out(total);
    for (std::size_t i = 0; i < total; ++i) {
        const bool gate = i % (on + off) < on;
        const double s = gate ? amplitude * std::sin(2.0 * kPi * frequency * i / rate) : 0.0;
        out[i] = static_cast<short>(std::lrint(offset + s));
    }
    return out;
}

// Spoken phrase n (1..3) written by make_speech.sh into TEST_DATA_DIR/speech; empty when the
// phrases were not made (no espeak-ng or sox).
inline Signal SpeechPhrase(const std::string& dataDir, int n) {
    std::ifstream in(dataDir + "/speech/phrase" + std::to_string(n) + ".raw", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Signal out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto lo = static_cast<unsigned char>(bytes[2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        out[i] = static_cast<short>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    return out;
}

// The three phrases one after the other; empty when any is missing.
inline Signal AllSpeech(const std::string& dataDir) {
    Signal out;
    for (int n = 1; n <= 3; ++n) {
        const Signal p = SpeechPhrase(dataDir, n);
        if (p.empty()) {
            return Signal();
        }
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

}  // namespace tone_signals
