/*
 * Builds bands from source rows on an FFT grid and holds one value per band. Init has to succeed
 * first, since it sets m_BandCount, the limit that lookups and spectrum sums obey. CalculateBands
 * and CalculateLogBands overwrite the values, so Multiply and Minimize belong after them, and the
 * integrals read whatever is left. Reset zeroes the values but keeps the bands, while Destroy
 * drops both.
 */
#include "fenq/psycho/CTVBandsTable.h"

#include "fenq/psycho/BandGeometry_internal.h"
#include "fenq/psycho/PsychoMath.h"

#include <algorithm>

bool CTVBandsTable::Init(const TSourceBand* rows, int n, const TBinGrid* fft) {
    if (fft == nullptr || rows == nullptr || n < 0) {
        return false;
    }
    m_Rows = psycho::MakeBandRows<TVBand>(rows, n);
    m_Grid = *fft;
    m_HasGrid = true;
    // CheckTable reads the rows, the grid and m_HasGrid, so all three must be set before it. If it
    // counts no bands the previous table is already gone, whereas refused arguments leave that
    // table untouched.
    CheckTable();
    if (m_BandCount == 0) {
        std::vector<TVBand>().swap(m_Rows);
        return false;
    }
    psycho::FinishBandRows(m_Rows, m_BandCount, rows, m_Grid);
    return true;
}

void CTVBandsTable::CheckTable() {
    m_BandCount = m_HasGrid ? psycho::CheckBandRows(m_Rows, m_Grid.sampleRate / 2.0) : 0;
}

const TVBand& CTVBandsTable::operator[](int i) const {
    if (i < 0 || i >= m_BandCount) {
        return m_Empty;
    }
    return m_Rows[static_cast<std::size_t>(i)];
}

double CTVBandsTable::GetCoefficient(int band, int column) const {
    if (band < 0 || band >= m_BandCount || column < 0 || column > 3) {
        return 0.0;
    }
    return m_Rows[static_cast<std::size_t>(band)].coefficient[column];
}

void CTVBandsTable::CalculateBands(const CIntegrator* spectrum) {
    if (spectrum == nullptr || spectrum->frames == 0 || m_BandCount < 2) {
        m_Valid = false;
        return;
    }
    m_Valid = true;
    for (int i = 0; i < m_BandCount; ++i) {
        TVBand& band = m_Rows[static_cast<std::size_t>(i)];
        double sum = 0.0;
        // Bin 0 stays out of the sum: a band with loBin 0 and hiBin 4 adds bins 1, 2 and 3.
        for (std::int32_t k = std::max(band.loBin, 1); k < band.hiBin; ++k) {
            sum += (*spectrum)[k];
        }
        band.value = sum;
    }
}

void CTVBandsTable::CalculateLogBands(const CIntegrator* spectrum) {
    if (spectrum == nullptr) {
        return;
    }
    for (int i = 0; i < m_BandCount; ++i) {
        TVBand& band = m_Rows[static_cast<std::size_t>(i)];
        double sum = 0.0;
        for (std::int32_t k = std::max(band.loBin, 1); k < band.hiBin; ++k) {
            // The log is taken per bin before adding, so the result is not the log of the band's
            // sum.
            sum += 10.0f * psycho::Lg(static_cast<float>((*spectrum)[k]));
        }
        band.value = sum;
    }
}

void CTVBandsTable::SetBandValue(int i, double value) {
    if (i >= 0 && i < m_BandCount) {
        m_Rows[static_cast<std::size_t>(i)].value = value;
    }
}

void CTVBandsTable::Reset() {
    for (TVBand& band : m_Rows) {
        band.value = 0.0;
    }
    m_Valid = false;
}

void CTVBandsTable::Destroy() {
    // Swapping with an empty temporary gives the storage back, which clear() need not do.
    std::vector<TVBand>().swap(m_Rows);
    m_BandCount = 0;
    m_HasGrid = false;
    m_Valid = false;
}

double CTVBandsTable::GetMaxRBound() const {
    return m_BandCount > 0 ? m_Rows[static_cast<std::size_t>(m_BandCount - 1)].hi : 0.0;
}

void CTVBandsTable::Multiply(double f) {
    for (TVBand& band : m_Rows) {
        band.value *= f;
    }
}

void CTVBandsTable::Minimize() {
    if (m_BandCount < 2) {
        return;
    }
    double smallest = m_Rows[0].value;
    for (const TVBand& band : m_Rows) {
        smallest = std::min(smallest, band.value);
    }
    for (int i = 1; i < m_BandCount; ++i) {
        m_Rows[static_cast<std::size_t>(i)].value -= smallest;
    }
}

double CTVBandsTable::LLIntegrate() const {
    if (m_BandCount == 0) {
        return 0.0;
    }
    double sum = 0.0;
    for (const TVBand& band : m_Rows) {
        // Each value is divided by its band's width before averaging: values 6 and 8 over widths 2
        // and 4 count as 3 and 2, giving 2.5.
        sum += band.value / band.width;
    }
    return sum / m_BandCount;
}

double CTVBandsTable::Integrate(bool detailed) const {
    std::vector<psycho::TPrintedBand> printed;
    printed.reserve(m_Rows.size());
    for (const TVBand& band : m_Rows) {
        printed.push_back({band.centre, band.width, band.value});
    }
    return psycho::PrintBandTable(printed, detailed);
}
