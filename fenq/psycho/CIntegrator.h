#pragma once
// Per-bin accumulator of power spectra: each bin's mean is the running average, over the
// spectra added, of a value chosen by the mode (x + 1, or a logarithm of x + 1).
// Bin k of an n-bin accumulator stands for k * (sampleRate / 2) / (n - 1) Hz (integer half
// rate); the band operations map a frequency f back to trunc(f * (n - 1) / (sampleRate / 2)).
// This is the accumulator's own bin rule, distinct from the FFT's GetPos.
// The fields are public: the engine reads the means and the bin count and writes the mode.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// One local extremum of the means found by GetExtremums.
struct TExtremum {
    float index;  // bin
    float value;  // its mean
};

// Accumulation modes: the value averaged for a bin holding x. Any other mode leaves the
// means as they are while frames still counts.
enum EIntegrationMode : std::int32_t {
    IM_NORMAL = 0,  // x + 1
    IM_LOG = 1,     // lg(x + 1)
    IM_10LOG = 2,   // 10 lg(x + 1)
    IM_20LOG = 3,   // 20 lg(x + 1)
};

class CIntegrator {
public:
    std::vector<double> means;           // one running value per bin
    std::int32_t bins = 0;               // n
    std::vector<std::int32_t> counters;  // zeroed with the means; only Save and Load use them
    std::int32_t frames = 0;             // spectra added since Init or Reset
    std::int32_t sampleRate = 0;         // Hz
    std::int32_t mode = IM_NORMAL;       // not set by Init: the owner writes it

    // Allocates and zeroes n means and counters, frames = 0, stores the rate; the mode stays.
    // False, leaving the accumulator as it was, for n < 0.
    bool Init(int n, int sampleRate);
    void Reset();    // frames and every mean and counter to 0
    void Destroy();  // frees both arrays; bins and frames to 0

    // means[k] for 0 <= k < n, else a 0 that the accumulator keeps.
    const double& operator[](int k) const;

    // Adds one spectrum of n values; false for a null spectrum. A bin whose step is not
    // finite keeps its mean for that frame.
    bool AddData(const float* x);

    void Multiply(float f);
    void Divide(float f);

    // Mean of the means of bins 1 .. n - 1 (0 when n < 2); then sets bin 0's mean to 0.
    float Integrate();

    // Band mean over bins lo + 1 .. hi of the accumulator's bin rule, each divided by hi - lo;
    // 1 when both limits fall in one bin, 0 for swapped limits or a band beyond the end.
    float Integrate(float loHz, float hiHz);

    // Zeroes bins lo + 1 .. hi + 1 (one past the band mean's last bin).
    void ClearArea(float loHz, float hiHz);

    // Zeroes every bin 1 .. n - 1 whose mean is below 0.001 of the largest mean.
    void CutFluids();

    // Not called by the engine.
    void SubAny(float v);                      // v off every mean that is not 0
    bool SetData(const float* x);              // frames = 1, x[k] added to means[k]
    void Minimize(float f);                    // f times the mean of all means off each, floor 0
    void UseDiapason(float loHz, float hiHz);  // zeroes the bins above hiHz's bin
    void PrintITable() const;                  // 10 lg of every mean, then 60 '-'
    bool Save(std::FILE* file) const;          // frames, n, means, counters in native byte order
    bool Load(std::FILE* file);

    // Local maxima (or minima) among bins 1 .. n - 2, plateaus counting at every bin, in
    // ascending order. The result is their number; out receives them (null when none).
    int GetExtremums(std::unique_ptr<TExtremum[]>& out, bool maxima) const;

    // The largest bin count Load accepts from a file.
    static constexpr std::int32_t kMaxLoadBins = 1 << 22;

private:
    int Bins() const;
    // The band limits of the bin rule; false while there is no rate to map with.
    bool BandBins(float loHz, float hiHz, std::int32_t& lo, std::int32_t& hi) const;

    static constexpr double kOutside = 0.0;
};
