// Writes the sample tables of the speech-sound database, one file per voice:
//     make_speech_sounds OUTPUT_FOLDER
// gives OUTPUT_FOLDER/InformationBaseMaleTables.cpp and InformationBaseFeMaleTables.cpp.
// Rerun it after a change here with
//     cmake --build build --target make_speech_sounds
//     build/fenq/synthesis/tools/make_speech_sounds fenq/synthesis
// The lengths come from the sound table (InformationBaseTables.cpp); the sample values are
// synthesised, deterministically (a fixed-seed generator per sound, no clock), so a rerun writes
// byte-identical files. A test checks that the committed files are what this program writes.
//
// The models, all at 16000 Hz:
// - vowels and sonorants: a Rosenberg glottal pulse (open 40 %, closing 16 % of the period,
//   differentiated for the lip radiation) through parallel formant resonators; the excitation is
//   run for several periods and the last one kept, so the period loops without a seam;
// - voiced fricatives and trills: the same voicing plus one period of band-filtered noise,
//   repeated with the pulse, so the sum stays periodic;
// - voiceless fricatives: white noise through the resonators of the sound's place, with 5 ms
//   fades at both ends;
// - voiceless plosives: faint closure noise, then a decaying noise burst shaped by its place,
//   with aspiration (and a fricative release for "c" and "ch");
// - voiced plosives: a faint low voice bar as the period, and an explosion of a burst followed
//   by the onset of a neutral vowel.

#include "fenq/synthesis/SynthesisTypes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 16000.0;

using TSignal = std::vector<double>;

struct TFormant {
    double frequency;  // Hz
    double bandwidth;  // Hz
    double gain;
};

// A fixed-seed generator of white noise in [-1, 1) (xorshift32).
class CNoise {
public:
    explicit CNoise(std::uint32_t seed) : m_State(seed != 0 ? seed : 0x9E3779B9u) {}

    double Next() {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 17;
        m_State ^= m_State << 5;
        return static_cast<double>(m_State) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t m_State;
};

// Two-pole resonator with unit gain at 0 Hz.
TSignal Resonate(const TSignal& x, double frequency, double bandwidth) {
    const double c = -std::exp(-2.0 * kPi * bandwidth / kRate);
    const double b =
        2.0 * std::exp(-kPi * bandwidth / kRate) * std::cos(2.0 * kPi * frequency / kRate);
    const double a = 1.0 - b - c;
    TSignal y(x.size(), 0.0);
    double y1 = 0.0;
    double y2 = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        y[i] = a * x[i] + b * y1 + c * y2;
        y2 = y1;
        y1 = y[i];
    }
    return y;
}

// Parallel formants: the gains weigh each resonator's band (alternating signs, as in parallel
// formant synthesis, so neighbouring bands do not cancel).
TSignal Formants(const TSignal& x, const std::vector<TFormant>& formants) {
    TSignal y(x.size(), 0.0);
    double sign = 1.0;
    for (const TFormant& f : formants) {
        const TSignal band = Resonate(x, f.frequency, f.bandwidth);
        // A resonator's gain at its centre grows with frequency / bandwidth; even it out.
        const double norm = f.bandwidth / f.frequency;
        for (std::size_t i = 0; i < y.size(); ++i) {
            y[i] += sign * f.gain * norm * band[i];
        }
        sign = -sign;
    }
    return y;
}

// One differentiated Rosenberg pulse per period, `periods` times.
TSignal GlottalPulses(int period, int periods) {
    TSignal pulse(static_cast<std::size_t>(period), 0.0);
    const double open = 0.40 * period;
    const double closing = 0.16 * period;
    double previous = 0.0;
    for (int n = 0; n < period; ++n) {
        double g = 0.0;
        if (n < open) {
            g = 0.5 * (1.0 - std::cos(kPi * n / open));
        } else if (n < open + closing) {
            g = std::cos(kPi * (n - open) / (2.0 * closing));
        }
        pulse[static_cast<std::size_t>(n)] = g - previous;
        previous = g;
    }
    pulse[0] -= previous;  // the closed phase ends at 0, so the loop has no step
    TSignal x;
    for (int k = 0; k < periods; ++k) {
        x.insert(x.end(), pulse.begin(), pulse.end());
    }
    return x;
}

// The last period of a steady state, rotated to start where the wave is quietest (the smallest
// pair of neighbouring magnitudes), so that a sound starts and ends near zero and the joins
// between sounds do not click.
TSignal LastPeriod(const TSignal& x, int period) {
    const TSignal last(x.end() - period, x.end());
    int best = 0;
    double quietest = 1e300;
    for (int n = 0; n < period; ++n) {
        const double m = std::fabs(last[static_cast<std::size_t>(n)]) +
                         std::fabs(last[static_cast<std::size_t>((n + period - 1) % period)]);
        if (m < quietest) {
            quietest = m;
            best = n;
        }
    }
    TSignal rotated(last.begin() + best, last.end());
    rotated.insert(rotated.end(), last.begin(), last.begin() + best);
    return rotated;
}

// Scales to the given peak magnitude.
void Normalise(TSignal& x, double peak) {
    double top = 0.0;
    for (double v : x) {
        top = std::max(top, std::fabs(v));
    }
    if (top > 0.0) {
        for (double& v : x) {
            v *= peak / top;
        }
    }
}

// Raised-cosine fades of `n` samples at both ends.
void Fade(TSignal& x, int n) {
    const int size = static_cast<int>(x.size());
    n = std::min(n, size / 2);
    for (int i = 0; i < n; ++i) {
        const double g = 0.5 * (1.0 - std::cos(kPi * i / n));
        x[static_cast<std::size_t>(i)] *= g;
        x[static_cast<std::size_t>(size - 1 - i)] *= g;
    }
}

TSignal WhiteNoise(int n, CNoise& noise) {
    TSignal x(static_cast<std::size_t>(n));
    for (double& v : x) {
        v = noise.Next();
    }
    return x;
}

// A periodic steady state: the pulse train (and an optional periodic noise) through the formants,
// long enough for the resonators to settle; the last period is kept.
TSignal VoicedPeriod(int period, const std::vector<TFormant>& formants, double noiseShare,
                     const std::vector<TFormant>& noiseFormants, CNoise& noise) {
    const int periods = std::max(12, 4000 / period);
    TSignal x = Formants(GlottalPulses(period, periods), formants);
    Normalise(x, 1.0);
    if (noiseShare > 0.0) {
        const TSignal one = WhiteNoise(period, noise);
        TSignal repeated;
        for (int k = 0; k < periods; ++k) {
            repeated.insert(repeated.end(), one.begin(), one.end());
        }
        TSignal shaped = Formants(repeated, noiseFormants);
        Normalise(shaped, noiseShare);
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] += shaped[i];
        }
    }
    return LastPeriod(x, period);
}

// Formants of the sound names (male values; the female voice is scaled up by 15 %). The digit
// of a vowel's name is its stress variant: each variant shifts the formants a little.
struct TVoicedModel {
    const char* name;
    std::vector<TFormant> formants;
    double peak;
};

std::vector<TFormant> VowelFormants(char vowel) {
    switch (vowel) {
        case 'a':
            return {{700, 90, 1.0}, {1220, 110, 0.6}, {2600, 160, 0.25}, {3500, 250, 0.1}};
        case 'e':
            return {{530, 80, 1.0}, {1840, 120, 0.5}, {2480, 160, 0.3}, {3500, 250, 0.1}};
        case 'i':
            return {{280, 70, 1.0}, {2250, 130, 0.35}, {2890, 170, 0.3}, {3500, 250, 0.1}};
        case 'o':
            return {{500, 80, 1.0}, {850, 90, 0.7}, {2400, 160, 0.15}, {3500, 250, 0.05}};
        case 'u':
            return {{320, 70, 1.0}, {800, 90, 0.45}, {2240, 160, 0.1}, {3500, 250, 0.05}};
        default:  // 'y'
            return {{360, 70, 1.0}, {1570, 110, 0.5}, {2400, 160, 0.25}, {3500, 250, 0.1}};
    }
}

std::vector<TFormant> SonorFormants(const std::string& name) {
    const bool soft = name.size() > 1 && name.back() == '\'';
    const double f2 = soft ? 1.3 : 1.0;
    switch (name[0]) {
        case 'l':
            return {{360, 80, 1.0}, {1100 * f2, 120, 0.3}, {2600, 200, 0.1}};
        case 'm':
            return {{250, 60, 1.0}, {1100 * f2, 150, 0.1}, {2200, 250, 0.05}};
        case 'n':
            return {{250, 60, 1.0}, {1500 * f2, 150, 0.12}, {2500, 250, 0.05}};
        default:  // 'j'
            return {{280, 70, 1.0}, {2200, 150, 0.3}, {3000, 200, 0.2}};
    }
}

// Noise bands of the fricative places.
std::vector<TFormant> NoiseFormants(const std::string& name) {
    const bool soft = name.size() > 1 && name.back() == '\'';
    const std::string base = soft ? name.substr(0, name.size() - 1) : name;
    const double up = soft ? 1.12 : 1.0;
    if (base == "v" || base == "f") {
        return {{1500 * up, 2500, 1.0}, {3500, 2000, 0.6}};
    }
    if (base == "h") {
        return {{900 * up, 400, 1.0}, {1500 * up, 500, 0.7}, {2600, 600, 0.4}};
    }
    if (base == "z" || base == "s") {
        return {{3600 * up, 900, 1.0}, {5200, 1600, 0.8}};
    }
    if (base == "zh" || base == "sh" || base == "sch") {
        return {{2300 * up, 700, 1.0}, {3300 * up, 900, 0.8}};
    }
    if (base == "r") {
        return {{1300, 600, 1.0}};
    }
    // plosive places: labial, alveolar, velar
    if (base == "b" || base == "p") {
        return {{700, 900, 1.0}, {1800, 1200, 0.4}};
    }
    if (base == "d" || base == "t" || base == "c" || base == "ch") {
        return {{3300 * up, 1200, 1.0}, {4500, 1500, 0.6}};
    }
    return {{1800 * up, 700, 1.0}, {2800, 900, 0.5}};  // g, k
}

TSignal ToPeriodSound(const TSoundTableRow& row, int period, bool female, CNoise& noise) {
    const std::string name = row.name;
    const double scale = female ? 1.15 : 1.0;
    std::vector<TFormant> formants;
    double peak = 0.0;
    double noiseShare = 0.0;
    std::vector<TFormant> noiseFormants;
    if (row.kind == eSoundVocal) {
        formants = VowelFormants(name[0]);
        const int variant = name[1] - '0';
        const double shift[5] = {1.0, 0.97, 1.03, 1.0, 0.94};
        for (TFormant& f : formants) {
            f.frequency *= shift[variant];
        }
        peak = variant == 4 ? 11000.0 : 15000.0 + 1000.0 * variant;
    } else if (row.kind == eSoundSonor) {
        formants = SonorFormants(name);
        peak = 8000.0;
    } else {  // voiced fricatives and trills
        if (name[0] == 'r') {
            formants = std::vector<TFormant>{{450, 90, 1.0}, {1250, 120, 0.5}, {1600, 150, 0.3}};
            noiseShare = 0.15;
        } else {
            formants = std::vector<TFormant>{{280, 80, 1.0}, {1200, 200, 0.15}};
            noiseShare = name[0] == 'v' ? 0.3 : 0.5;
        }
        noiseFormants = NoiseFormants(name);
        peak = 7000.0;
    }
    for (TFormant& f : formants) {
        f.frequency *= scale;
    }
    TSignal x = VoicedPeriod(period, formants, noiseShare, noiseFormants, noise);
    Normalise(x, peak);
    return x;
}

TSignal ToFragment(const TSoundTableRow& row, int length, CNoise& noise) {
    const std::string name = row.name;
    TSignal x = Formants(WhiteNoise(length + 400, noise), NoiseFormants(name));
    x.erase(x.begin(), x.begin() + 400);  // the resonators' start
    Fade(x, 80);
    double peak = 5000.0;
    if (name[0] == 'f') {
        peak = 2500.0;
    } else if (name[0] == 'h') {
        peak = 3500.0;
    } else if (name[0] == 's') {
        peak = 6000.0;
    }
    Normalise(x, peak);
    return x;
}

// A noise burst decaying with the given time constant (samples), shaped by its place.
TSignal Burst(const std::string& place, int length, double decay, CNoise& noise) {
    TSignal x = Formants(WhiteNoise(length + 400, noise), NoiseFormants(place));
    x.erase(x.begin(), x.begin() + 400);
    Normalise(x, 1.0);
    for (int n = 0; n < length; ++n) {
        const double onset = std::min(1.0, n / 16.0);
        x[static_cast<std::size_t>(n)] *= onset * (0.15 + 0.85 * std::exp(-n / decay));
    }
    return x;
}

TSignal ToBurst(const TSoundTableRow& row, int length, CNoise& noise) {
    const std::string name = row.name;
    TSignal x = Burst(name, length, 120.0, noise);
    if (name == "c" || name == "ch") {
        // the fricative release: "s" after the "t" burst, "sh" after the soft one
        TSignal release =
            Formants(WhiteNoise(length + 400, noise), NoiseFormants(name == "c" ? "s" : "sh"));
        release.erase(release.begin(), release.begin() + 400);
        Normalise(release, 0.6);
        for (int n = 0; n < length; ++n) {
            const double rise = std::min(1.0, n / 240.0);
            x[static_cast<std::size_t>(n)] += rise * release[static_cast<std::size_t>(n)];
        }
    }
    Fade(x, 16);
    Normalise(x, name.size() > 1 && name[1] == 'h' ? 8000.0 : 10000.0);
    // The closure before the release: the burst record starts with a stretch of faint room
    // noise (a few 16-bit units), as a recorded fragment does. The level of the frames across
    // the pause's end stays far below the speech, as in the pauses of recorded speech.
    const bool affricate = name == "c" || name == "ch";
    const int lead = affricate ? length / 2 : 4 * length / 5;
    TSignal released(x.begin(), x.end() - lead);
    for (int n = 0; n < length; ++n) {
        x[static_cast<std::size_t>(n)] =
            n < lead ? 3.0 * noise.Next() : released[static_cast<std::size_t>(n - lead)];
    }
    return x;
}

// The voice bar: the pulse train through one low resonator, faint.
TSignal ToVoiceBar(int period, CNoise& noise) {
    TSignal x = VoicedPeriod(period, {{200, 100, 1.0}}, 0.0, {}, noise);
    // Far below the explosion: little of a voice bar passes a telephone band.
    Normalise(x, 150.0);
    return x;
}

// The explosion: a burst of the place, then the onset of a neutral vowel at the bar's pitch.
TSignal ToExplosion(const TSoundTableRow& row, int period, int length, bool female, CNoise& noise) {
    const std::string name = row.name;
    const std::string place = name.substr(0, 1);
    TSignal x = Burst(place, length, 60.0, noise);
    const double scale = female ? 1.15 : 1.0;
    const int periods = length / period + 8;
    TSignal vowel =
        Formants(GlottalPulses(period, periods),
                 {{500 * scale, 90, 1.0}, {1500 * scale, 120, 0.5}, {2500 * scale, 160, 0.25}});
    vowel.erase(vowel.begin(), vowel.end() - length);
    Normalise(vowel, 1.0);
    for (int n = 0; n < length; ++n) {
        const double rise = std::min(1.0, static_cast<double>(n) / length * 1.5);
        x[static_cast<std::size_t>(n)] = 0.7 * x[static_cast<std::size_t>(n)] * (1.0 - rise) +
                                         rise * vowel[static_cast<std::size_t>(n)];
    }
    // The end fades out: the explosion runs straight into the next sound.
    for (int n = 0; n < 32 && n < length; ++n) {
        x[static_cast<std::size_t>(length - 1 - n)] *= n / 32.0;
    }
    Normalise(x, 9000.0);
    return x;
}

// The C++ name part of a sound: upper case, a single letter doubled, "'" as "_".
std::string NamePart(const std::string& name) {
    std::string out;
    for (char c : name) {
        out += c == '\'' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (name.size() == 1) {
        out += out;
    }
    return out;
}

class CTableWriter {
public:
    explicit CTableWriter(std::FILE* file) : m_File(file) {}

    void Samples(const std::string& arrayName, const TSignal& x) {
        std::fprintf(m_File, "const std::int16_t %s[%zu] = {\n", arrayName.c_str(), x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double v = std::max(-32767.0, std::min(32767.0, std::round(x[i])));
            std::fprintf(m_File, "%s%d,", i % 12 == 0 ? "    " : " ", static_cast<int>(v));
            if (i % 12 == 11 || i + 1 == x.size()) {
                std::fprintf(m_File, "\n");
            }
        }
        std::fprintf(m_File, "};\n\n");
    }

    void Line(const std::string& text) { std::fprintf(m_File, "%s\n", text.c_str()); }

private:
    std::FILE* m_File;
};

std::string Occurrence(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.17g", value);
    return text;
}

bool WriteVoice(const std::string& folder, bool female) {
    const std::string voice = female ? "FeMale" : "Male";
    const std::string path = folder + "/InformationBase" + voice + "Tables.cpp";
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    CTableWriter w(file);
    w.Line("// The " + std::string(female ? "female" : "male") +
           " voice of the speech-sound database: the sample arrays and records of its sounds.");
    w.Line("//");
    w.Line("// Generated by fenq/synthesis/tools/MakeSpeechSounds.cpp; do not edit. Rerun with");
    w.Line("//     cmake --build build --target make_speech_sounds");
    w.Line("//     build/fenq/synthesis/tools/make_speech_sounds fenq/synthesis");
    w.Line("// Samples: 16-bit, at 16000 Hz. The lengths, length statistics (samples at 16000 Hz)");
    w.Line("// and occurrences (percent) are those of InformationBaseTables.cpp.");
    if (female) {
        w.Line("// The voiceless fricatives and plosives use the male records.");
    }
    w.Line("");
    w.Line("#include \"fenq/synthesis/SynthesisTypes.h\"");
    w.Line("");
    w.Line("#include <cstdint>");
    w.Line("#include <iterator>");
    w.Line("");
    // Namespace-scope const objects have internal linkage: the declarations make the shared
    // voiceless records visible to the female file.
    for (int i = 0; i < kSoundsCount; ++i) {
        const TSoundTableRow& row = dSoundsTable[i];
        const std::string part = NamePart(row.name);
        if (row.kind == eSoundUnVoiced) {
            w.Line("extern const TFragmentSoundRec dMale" + part + "Struct;");
        } else if (row.kind == eSoundOcclusive) {
            w.Line("extern const TBurstSoundRec dMale" + part + "Struct;");
        }
    }
    w.Line("");
    w.Line("// clang-format off");
    w.Line("");
    std::vector<std::string> entries;
    for (int i = 0; i < kSoundsCount; ++i) {
        const TSoundTableRow& row = dSoundsTable[i];
        const TSoundLengths& len = female ? row.female : row.male;
        const std::string part = NamePart(row.name);
        const std::string rec = "d" + voice + part + "Struct";
        const std::string samples = "p" + voice + part + "Samples";
        const std::string stats = std::to_string(row.minLength) + ", " +
                                  std::to_string(row.maxLength) + ", " +
                                  std::to_string(row.mostLength);
        const std::string name = "\"" + std::string(row.name) + "\"";
        CNoise noise(static_cast<std::uint32_t>((female ? 1000u : 0u) + 17u * i + 1u) *
                     2654435761u);
        const char* kinds[] = {"",
                               "eSoundVocal",
                               "eSoundSonor",
                               "eSoundNoised",
                               "eSoundVoicedExplosiv",
                               "eSoundUnVoiced",
                               "eSoundOcclusive",
                               "eSoundSilencer"};
        const std::string kind = kinds[row.kind];
        switch (row.kind) {
            case eSoundVocal:
            case eSoundSonor:
            case eSoundNoised:
                w.Samples(samples, ToPeriodSound(row, len.first, female, noise));
                w.Line("extern const TPeriodSoundRec " + rec + ";");
                w.Line("const TPeriodSoundRec " + rec + " = {" + name + ", " + samples + ", " +
                       std::to_string(len.first) + ", 16000, " + stats + ", {75, 130, 120}, " +
                       Occurrence(row.occurrence) + "};");
                w.Line("");
                entries.push_back("{" + kind + ", &" + rec + "}");
                break;
            case eSoundVoicedExplosiv: {
                const std::string explosion = "p" + voice + part + "ExpSamples";
                w.Samples(samples, ToVoiceBar(len.first, noise));
                w.Samples(explosion, ToExplosion(row, len.first, len.third, female, noise));
                w.Line("extern const TExplosiveSoundRec " + rec + ";");
                w.Line("const TExplosiveSoundRec " + rec + " = {" + name + ", " + samples + ", " +
                       std::to_string(len.first) + ", " + std::to_string(len.second) + ", " +
                       explosion + ", " + std::to_string(len.third) + ", 0, 16000, " + stats +
                       ", {75, 130, 120}, " + Occurrence(row.occurrence) + "};");
                w.Line("");
                entries.push_back("{" + kind + ", &" + rec + "}");
                break;
            }
            case eSoundUnVoiced:
                if (!female) {
                    w.Samples(samples, ToFragment(row, len.first, noise));
                    w.Line("const TFragmentSoundRec " + rec + " = {" + name + ", " + samples +
                           ", " + std::to_string(len.first) + ", 16000, " + stats + ", " +
                           Occurrence(row.occurrence) + "};");
                    w.Line("");
                }
                entries.push_back("{" + kind + ", &dMale" + part + "Struct}");
                break;
            case eSoundOcclusive:
                if (!female) {
                    w.Samples(samples, ToBurst(row, len.second, noise));
                    w.Line("const TBurstSoundRec " + rec + " = {" + name + ", " +
                           std::to_string(len.first) + ", " + samples + ", " +
                           std::to_string(len.second) + ", 16000, " + stats + ", " +
                           Occurrence(row.occurrence) + "};");
                    w.Line("");
                }
                entries.push_back("{" + kind + ", &dMale" + part + "Struct}");
                break;
            case eSoundSilencer:
                entries.push_back("{" + kind + ", nullptr}");
                break;
        }
    }
    w.Line("const TSoundEntry d" + voice + "Sounds[kSoundsCount] = {");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        w.Line("    " + entries[i] + ",  // " + std::to_string(i) + " \"" + dSoundsTable[i].name +
               "\"");
    }
    w.Line("};");
    w.Line("// clang-format on");
    w.Line("");
    w.Line("static_assert(std::size(d" + voice + "Sounds) == kSoundsCount);");
    const bool ok = std::ferror(file) == 0;
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_speech_sounds OUTPUT_FOLDER\n");
        return 2;
    }
    return WriteVoice(argv[1], false) && WriteVoice(argv[1], true) ? 0 : 1;
}
