#pragma once
// One band division laid over the bins of an FFT: each band's edges (Hz), bin range and
// weights, and the band value summed from an accumulated spectrum (CIntegrator). Bands above
// half the sampling rate are dropped when the table is built and the last one is clipped to
// it. The table owns its rows; row references stay valid until the next Init or Destroy.

#include "fenq/psycho/BandTypes.h"
#include "fenq/psycho/CIntegrator.h"

#include <cstdint>
#include <vector>

// One band of a CTVBandsTable.
struct TVBand : TBandGeometry {
    double value = 0.0;  // from the last CalculateBands or CalculateLogBands
};

class CTVBandsTable {
public:
    // Builds the table from n division rows over the FFT layout `fft`; true when bands
    // remain. Without a layout or rows nothing happens and the result is false; a division
    // that leaves no band frees the rows of an earlier Init and gives false.
    bool Init(const TSourceBand* rows, int n, const TBinGrid* fft);

    // The validity and Nyquist rules; called by Init.
    void CheckTable();

    std::int32_t GetAmountOfBands() const { return m_BandCount; }

    // Row i for i below the band count, else an empty row that the table keeps.
    const TVBand& operator[](int i) const;

    // The band's weight in column 0 (uniform) to 3 (htrsdelta); 0 outside the table.
    double GetCoefficient(int band, int column) const;

    // Band values as sums of the accumulated bin means over loBin .. hiBin - 1 (bin 0 and
    // bins outside the accumulator count as 0). Marks the table valid; without a counted
    // frame, or with fewer than 2 bands, it marks it invalid and leaves the values.
    void CalculateBands(const CIntegrator* spectrum);

    bool IsValid() const { return m_Valid; }

    // Sets band i's value (the comparison takes the background off each band); nothing
    // outside the table.
    void SetBandValue(int i, double value);

    void Reset();    // every band value 0, invalid
    void Destroy();  // frees the rows, forgets the FFT layout, invalid

    // Not called by the engine.
    void CalculateLogBands(const CIntegrator* spectrum);  // sums of 10 lg of the bin means
    double GetMaxRBound() const;            // the last band's upper edge (0 without bands)
    void Multiply(double f);                // every band value times f
    void Minimize();                        // the smallest value off bands 1 .. count - 1
    double LLIntegrate() const;             // mean over the bands of value / width
    double Integrate(bool detailed) const;  // prints the table; the sum of the values

private:
    std::vector<TVBand> m_Rows;
    std::int32_t m_BandCount = 0;
    TBinGrid m_Grid;
    bool m_HasGrid = false;
    bool m_Valid = false;
    TVBand m_Empty;
};
