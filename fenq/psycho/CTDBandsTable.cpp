/*
 * Lays equal-width bands over an FFT grid, then reduces each spectrum to one sum per band and
 * feeds it to that band's running statistic. Create has to succeed first, because until then the
 * band list is empty and the loops do nothing. Integrate adds up the statistics' means, and Reset
 * empties the statistics but keeps the layout.
 */
#include "fenq/psycho/CTDBandsTable.h"

#include "fenq/psycho/PsychoMath.h"

#include <algorithm>

CTDBandsTable::CTDBandsTable(float requestedWidth) : m_Width(std::max(kMinWidth, requestedWidth)) {}

bool CTDBandsTable::Create(int n, const TBinGrid* fft) {
    if (n < 1 || fft == nullptr) {
        return false;
    }
    std::vector<TDBand> bands(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        TDBand& band = bands[static_cast<std::size_t>(i)];
        band.centre = static_cast<double>(i + 1) * m_Width;
        const auto centre = static_cast<float>(band.centre);
        // Neighbours share an edge: at 60 Hz width band 0 spans 30 to 90 Hz and band 1 starts at
        // 90, where the exclusive hiBin leaves the edge bin to band 1.
        band.loBin = psycho::TruncToInt(fft->GetPos(centre - m_Width / 2));
        band.hiBin = psycho::TruncToInt(fft->GetPos(centre + m_Width / 2));
    }
    m_Bands.swap(bands);
    m_HalfRate = fft->sampleRate / 2;
    return true;
}

void CTDBandsTable::CalculateBands(const CIntegrator* spectrum) {
    if (spectrum == nullptr) {
        return;
    }
    for (TDBand& band : m_Bands) {
        // A float running sum of the double means: each step rounds once, after the addition.
        float sum = 0.0f;
        for (std::int32_t k = band.loBin; k < band.hiBin && static_cast<float>(k) < m_HalfRate;
             ++k) {
            sum = static_cast<float>(sum + (*spectrum)[k]);
        }
        band.statistic.AddData(sum);
    }
}

double CTDBandsTable::Integrate() const {
    double sum = 0.0;
    for (const TDBand& band : m_Bands) {
        sum += band.statistic.mean;
    }
    return sum;
}

void CTDBandsTable::Reset() {
    for (TDBand& band : m_Bands) {
        band.statistic.Reset();
    }
}

const TDBand& CTDBandsTable::operator[](int i) const {
    if (i < 0 || i >= GetAmountOfBands()) {
        return m_Empty;
    }
    return m_Bands[static_cast<std::size_t>(i)];
}
