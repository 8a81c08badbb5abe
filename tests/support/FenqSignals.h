#pragma once
// Known signals for the fenq tests, made in process: speech-like words (a glottal pulse train
// through three vowel formants), tones, seeded white noise, band limiting, hard clipping, and
// 16-bit WAV files written byte by byte (any rate field, so bad headers can be made too).
// Amplitudes are in 16-bit units; the same seed gives the same signal on every run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fenq_signals {

constexpr double kPi = 3.14159265358979323846;

using TWave = std::vector<double>;  // samples in 16-bit units, not yet rounded

// Speech-like words at `rate`: `words` words of three voiced syllables (pitch 110 +/- 20 Hz,
// the vowels a, i, u, 30 ms ramps, 40 ms gaps), `pause` seconds between words, `leadIn`
// seconds of silence before the first and `tail` after the last; scaled to `peak`.
// With `labels`, each sample is labelled: 0 pause, 1 steady voice (ramp above 0.3), 2 a ramp
// or a gap between syllables.
// SyntheticSpeechAt takes the mean pitch in Hz (the +/- 20 Hz swing stays).
inline TWave SyntheticSpeechAt(double pitch, int rate, double peak, int words = 4,
                               double leadIn = 0.6, double pause = 1.2, double tail = 1.0,
                               std::vector<int>* labels = nullptr) {
    const double formants[3][3] = {{700, 1200, 2600}, {300, 2300, 3000}, {300, 800, 2300}};
    const double bandwidths[3] = {80, 100, 150};
    TWave x;
    auto silence = [&](double seconds, int label) {
        const auto n = static_cast<std::size_t>(seconds * rate);
        x.insert(x.end(), n, 0.0);
        if (labels != nullptr) {
            labels->insert(labels->end(), n, label);
        }
    };
    double phase = 0.0;
    int vowel = 0;
    auto syllable = [&](double seconds) {
        const int n = static_cast<int>(seconds * rate);
        const int ramp = static_cast<int>(0.03 * rate);
        double state[3][2] = {};
        const double* f = formants[vowel++ % 3];
        for (int i = 0; i < n; ++i) {
            phase += (pitch + 20.0 * std::sin(2.0 * kPi * i / n)) / rate;
            double v = 0.0;
            if (phase >= 1.0) {
                phase -= 1.0;
                v = 1.0;
            }
            for (int k = 0; k < 3; ++k) {
                const double r = std::exp(-kPi * bandwidths[k] / rate);
                const double out = v + 2.0 * r * std::cos(2.0 * kPi * f[k] / rate) * state[k][0] -
                                   r * r * state[k][1];
                state[k][1] = state[k][0];
                state[k][0] = out;
                v = out * (1.0 - r);
            }
            double env = 1.0;
            if (i < ramp) {
                env = 0.5 - 0.5 * std::cos(kPi * i / ramp);
            } else if (i > n - ramp) {
                env = 0.5 - 0.5 * std::cos(kPi * (n - i) / ramp);
            }
            x.push_back(v * env);
            if (labels != nullptr) {
                labels->push_back(env > 0.3 ? 1 : 2);
            }
        }
    };
    silence(leadIn, 0);
    for (int word = 0; word < words; ++word) {
        for (int s = 0; s < 3; ++s) {
            syllable(0.18 + 0.03 * s);
            silence(0.04, 2);
        }
        silence(word + 1 < words ? pause : tail, 0);
    }
    double largest = 0.0;
    for (double v : x) {
        largest = std::max(largest, std::fabs(v));
    }
    for (double& v : x) {
        v = v / largest * peak;
    }
    return x;
}

inline TWave SyntheticSpeech(int rate, double peak, int words = 4, double leadIn = 0.6,
                             double pause = 1.2, double tail = 1.0,
                             std::vector<int>* labels = nullptr) {
    return SyntheticSpeechAt(110.0, rate, peak, words, leadIn, pause, tail, labels);
}

inline TWave Tone(int rate, double seconds, double amplitude, double hz) {
    TWave x(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = amplitude * std::sin(2.0 * kPi * hz * static_cast<double>(i) / rate);
    }
    return x;
}

inline void Append(TWave& to, const TWave& from) {
    to.insert(to.end(), from.begin(), from.end());
}

inline void AddNoise(TWave& x, double sd, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> dist(0.0, sd);
    for (double& v : x) {
        v += dist(gen);
    }
}

// Half-second tones stepping through a fixed shuffle of 300 .. 3300 Hz, over light noise: every
// offset of a search sees a different spectrum sequence.
inline TWave ToneSequence(int rate, double seconds) {
    const double hz[] = {700, 1900, 300, 2500, 1300, 3100, 900, 2100, 500, 1700, 2900, 1100};
    TWave x;
    for (int k = 0; x.size() < static_cast<std::size_t>(seconds * rate); ++k) {
        Append(x, Tone(rate, 0.5, 8000.0, hz[k % 12] + 37.0 * (k / 12)));
    }
    x.resize(static_cast<std::size_t>(seconds * rate));
    AddNoise(x, 30.0, 5);
    return x;
}

// RMS of the samples whose magnitude is above `gate` (the active part of a signal).
inline double ActiveRms(const TWave& x, double gate) {
    double sum = 0.0;
    std::size_t n = 0;
    for (double v : x) {
        if (std::fabs(v) > gate) {
            sum += v * v;
            ++n;
        }
    }
    return n > 0 ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

// Windowed-sinc band-pass (Hamming, `taps` odd), zero phase.
inline TWave BandPass(const TWave& x, int rate, double lo, double hi, int taps = 201) {
    std::vector<double> h(static_cast<std::size_t>(taps));
    const int mid = taps / 2;
    for (int i = 0; i < taps; ++i) {
        const int k = i - mid;
        auto sinc = [&](double fc) {
            const double w = 2.0 * fc / rate;
            return k == 0 ? w : std::sin(kPi * w * k) / (kPi * k);
        };
        const double window = 0.54 - 0.46 * std::cos(2.0 * kPi * i / (taps - 1));
        h[static_cast<std::size_t>(i)] = (sinc(hi) - sinc(lo)) * window;
    }
    TWave y(x.size(), 0.0);
    for (std::size_t n = 0; n < x.size(); ++n) {
        double acc = 0.0;
        for (int i = 0; i < taps; ++i) {
            const long j = static_cast<long>(n) + mid - i;
            if (j >= 0 && j < static_cast<long>(x.size())) {
                acc += h[static_cast<std::size_t>(i)] * x[static_cast<std::size_t>(j)];
            }
        }
        y[n] = acc;
    }
    return y;
}

inline void Clip(TWave& x, double level) {
    for (double& v : x) {
        v = std::clamp(v, -level, level);
    }
}

inline std::vector<std::int16_t> ToShorts(const TWave& x) {
    std::vector<std::int16_t> s(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        s[i] = static_cast<std::int16_t>(std::clamp(std::lrint(x[i]), -32768L, 32767L));
    }
    return s;
}

// A 16-bit PCM WAV; `rateField` is written as given (0 or tiny rates included).
inline bool WriteWav(const std::string& path, const std::vector<std::int16_t>& samples,
                     std::uint32_t rateField, int channels = 1) {
    std::vector<unsigned char> b;
    auto put = [&b](std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            b.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFFu));
        }
    };
    auto text = [&b](const char* t) { b.insert(b.end(), t, t + 4); };
    const std::uint64_t dataBytes = samples.size() * 2;
    text("RIFF");
    put(36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    put(1, 2);
    put(static_cast<std::uint64_t>(channels), 2);
    put(rateField, 4);
    put(static_cast<std::uint64_t>(rateField) * 2u * static_cast<unsigned>(channels), 4);
    put(static_cast<std::uint64_t>(2 * channels), 2);
    put(16, 2);
    text("data");
    put(dataBytes, 4);
    for (std::int16_t s : samples) {
        put(static_cast<std::uint16_t>(s), 2);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

inline bool WriteWav(const std::string& path, const TWave& x, std::uint32_t rate) {
    return WriteWav(path, ToShorts(x), rate);
}

inline bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A file in the system's temporary folder, named after the running test, removed when the
// object goes. The process id and the test name keep parallel runs apart.
class TTempFile {
public:
    explicit TTempFile(const std::string& name) {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string test = info != nullptr ? std::string(info->test_suite_name()) + "_" +
                                                 info->name()
                                           : std::string("fenq");
        for (char& c : test) {
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
                c = '_';
            }
        }
        const char* tmp = std::getenv("TMPDIR");
        m_Path = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/fenq_" +
                 std::to_string(static_cast<long>(getpid())) + "_" + test + "_" + name;
    }

    ~TTempFile() { std::remove(m_Path.c_str()); }

    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    const std::string& path() const { return m_Path; }

    const char* c_str() const { return m_Path.c_str(); }

private:
    std::string m_Path;
};

}  // namespace fenq_signals
