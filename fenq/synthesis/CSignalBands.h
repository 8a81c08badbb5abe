#pragma once
// The band-noise test signals ("short", "normal" and "long" model): for each band of the model,
// noise band-pass filtered to it and amplitude-modulated by a slow sine, once per modulation step
// (each with its own frequency and duration), then one second of silence. Samples are 16-bit at
// the rate asked for. The noise source is the platform's rand limited to 15 bits, which keeps the
// filtered and modulated values inside the 16-bit range.

#include <cstdint>

struct TModulationStep {
    double frequency;  // Hz
    double duration;   // seconds
};

struct TSignalBand {
    std::int32_t centre;  // Hz
    std::int32_t width;   // Hz
};

struct TSignalModel {
    const TSignalBand* bands;
    std::int32_t bandCount;
    const TModulationStep* steps;
    std::int32_t stepCount;
};

constexpr int kSignalModelsCount = 3;  // 0 short, 1 normal, 2 long
constexpr int kShortModelBandsCount = 8;
constexpr int kNormalModelBandsCount = 20;
constexpr int kLongModelBandsCount = 77;
constexpr int kModulationStepsCount = 14;

extern const TSignalBand dShortModelBands[kShortModelBandsCount];
extern const TSignalBand dNormalModelBands[kNormalModelBandsCount];
extern const TSignalBand dLongModelBands[kLongModelBandsCount];
extern const TModulationStep dShortModulationSrc[kModulationStepsCount];
extern const TModulationStep dNormalModulationSrc[kModulationStepsCount];
extern const TModulationStep dLongModulationSrc[kModulationStepsCount];
extern const TSignalModel dSignalModelsOne[kSignalModelsCount];

class CSignalBands {
public:
    CSignalBands() = default;

    // Samples GetSignalSamples writes for the model at the rate, plus the margin (the trailing
    // trunc(5.1 x rate) + margin samples stay zero); resets the modulator. -1 for an unknown
    // model, a rate below 1 or a size beyond the int range.
    int GetSignalSize(int margin, int model, int rate);
    // Renders the model into out[0 .. count), which the caller has cleared; false for an unknown
    // model, a rate below 1, a count below GetSignalSize(0, ...) or a failed filter design (the
    // rest of the buffer then stays zero).
    bool GetSignalSamples(std::int16_t* out, int count, int model, int rate);
    // The same signal without the trailing silence, straight into a raw 16-bit file in blocks of
    // `rate` samples; false when the rate is below 1, the file cannot be opened or written, or a
    // filter design fails. Nothing in the programs calls it.
    bool WriteSignalSamples(const char* path, int model, int rate);

    // The modulator: phase 0; the phase and step of a new modulation step (the phase restarts
    // unless it is beyond the new step's length, which it then loses); sin(phase x step), then
    // phase + 1.
    void ResetModulator() {
        m_Phase = 0;
        m_Step = 0.0;
    }

    void InitModulator(const TModulationStep& step, int rate);
    double GetModuleCoeff();

    int GetModulatorPhase() const { return m_Phase; }

private:
    int m_Phase = 0;      // samples
    double m_Step = 0.0;  // radians per sample
};
