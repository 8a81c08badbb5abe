#pragma once
// A band division laid over the bins of an FFT, like CTVBandsTable, that keeps per band
// running statistics over frames of how the level varies inside the band: peak and floor
// level, mean level, their differences (dB) and the spectral flatness (dB). Fed one frame
// spectrum at a time. The table owns its rows; row references stay valid until the next
// Init or Destroy.

#include "fenq/psycho/BandTypes.h"
#include "fenq/psycho/CNeutralizer.h"

#include <cstdint>
#include <vector>

// One band of a CTVSNRBandsTable. Each statistic averages its quantity over the frames in
// which that quantity was finite, so their counts may differ.
struct TVSNRBand : TBandGeometry {
    CNeutralizer spread;       // peak level - floor level
    CNeutralizer floorLevel;   // the band's lowest level
    CNeutralizer peakLevel;    // the band's highest level
    CNeutralizer meanLevel;    // the band's mean level
    CNeutralizer peakToMean;   // peak level - mean level
    CNeutralizer meanToFloor;  // mean level - floor level
    CNeutralizer flatness;     // spectral flatness, dB
};

class CTVSNRBandsTable {
public:
    // Builds the rows as CTVBandsTable::Init does and remembers the FFT's rate; every
    // statistic starts empty. True when bands remain; otherwise the rows are freed and the
    // result is false. Without a layout or rows nothing happens and the result is false.
    bool Init(const TSourceBand* rows, int n, const TBinGrid* fft);

    // Adds one frame of n power values (one per FFT bin); levels are 10 lg of power. The
    // engine's form, with smooth and plainExtremes false. Bins beyond n read as 0.
    void CalculateLogBands(const float* x, int n, bool smooth, bool plainExtremes);

    // The same on a spectrum already in dB: levels are the values themselves.
    void CalculateBands(const float* x, int n, bool smooth, bool plainExtremes);

    std::int32_t GetAmountOfBands() const { return m_BandCount; }

    double GetCoefficient(int band, int column) const;

    // Row i for i below the band count, else an empty row that the table keeps.
    const TVSNRBand& operator[](int i) const;

    void Reset();    // empties the six level statistics (flatness keeps its values)
    void Destroy();  // frees the rows

    // Not called by the engine.
    bool IsValid() const { return m_Valid; }  // no operation sets it

    double GetMaxRBound() const;
    void CheckTable();  // the validity rules with the remembered rate

    // Smallest / largest of n values: x[0] for n < 2 (0 for n < 1).
    static float CalcMin(const float* x, int n);
    static float CalcMax(const float* x, int n);
    // Mean of n values, 0 for n < 1.
    static float CalcAvg(const float* x, int n);
    // Extremes of the three-point averages (x[j] + x[j + 1] + x[j + 2]) / 3 for window starts
    // j from start while j < end and j + 3 < n; the first window is taken whenever
    // start + 3 < n. Without a window, x[start].
    static double CalcMin3X(const float* x, int n, int start, int end);
    static double CalcMax3X(const float* x, int n, int start, int end);
    // Spectral flatness in dB of n values: 10 lg of arithmetic over geometric mean of the
    // values scaled by 4 / (their mean magnitude). The product behind the geometric mean is
    // kept as a mantissa and a summed exponent, so wide bands neither overflow nor underflow;
    // it equals the plain double product wherever that stays in range. The geometric mean is
    // handed back when `geometricMean` is given. 0 for n < 1 or a zero geometric mean.
    static float CalcSMF(const float* x, int n, double* geometricMean);

    void Multiply(double f);     // every band's spread mean times f
    void Minimize();             // the smallest spread mean uplifted off bands 1 .. count - 1
    double LLIntegrate() const;  // mean over the bands of spread mean / width
    double Integrate(bool detailed) const;  // prints the spread means; their sum

private:
    void AddFrame(const float* x, int n, bool smooth, bool plainExtremes, bool powerForm);

    std::vector<TVSNRBand> m_Rows;
    std::int32_t m_BandCount = 0;
    bool m_Valid = false;
    double m_SampleRate = 0.0;
    TVSNRBand m_Empty;
    std::vector<float> m_Scratch;  // band values copied where a band runs past the spectrum
};
