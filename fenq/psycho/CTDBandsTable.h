#pragma once
// A table of n fixed-width bands (band i centred at (i + 1) * width Hz) that keeps, per band,
// a running statistic of the band's summed bin means over the spectra it is given. Nothing
// in the programs uses it; it is kept with the other band tables.

#include "fenq/psycho/BandTypes.h"
#include "fenq/psycho/CIntegrator.h"
#include "fenq/psycho/CNeutralizer.h"

#include <cstdint>
#include <vector>

struct TDBand {
    double centre = 0.0;     // Hz
    std::int32_t loBin = 0;  // trunc(GetPos(centre - width / 2))
    std::int32_t hiBin = 0;  // trunc(GetPos(centre + width / 2)), exclusive
    CNeutralizer statistic;  // the band sums over the calls of CalculateBands
};

class CTDBandsTable {
public:
    static constexpr float kMinWidth = 60.0f;  // Hz

    // Bands of max(60 Hz, requestedWidth).
    explicit CTDBandsTable(float requestedWidth = kMinWidth);

    // Allocates and resets n bands over the FFT layout; false for n < 1 or no layout.
    bool Create(int n, const TBinGrid* fft);

    // Adds each band's float sum of the means from loBin up to hiBin - 1 to its statistic,
    // stopping early at the first bin index that is not below half the sampling rate in Hz.
    void CalculateBands(const CIntegrator* spectrum);

    double Integrate() const;  // the sum of the band means
    void Reset();              // every band's statistic emptied

    float GetWidth() const { return m_Width; }

    std::int32_t GetAmountOfBands() const { return static_cast<std::int32_t>(m_Bands.size()); }

    const TDBand& operator[](int i) const;

private:
    float m_Width;
    float m_HalfRate = 0.0f;
    std::vector<TDBand> m_Bands;
    TDBand m_Empty;
};
