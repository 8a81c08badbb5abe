/*
 * Turns a stream of frame spectra into running per-band statistics. Init builds the rows, lets
 * CheckTable settle the band count from the stored sampling rate and then completes the kept rows;
 * until it succeeds the count is 0 and a frame changes nothing. CalculateLogBands and
 * CalculateBands both pass through AddFrame, which takes a floor, peak, mean and flatness from
 * each band's bins and feeds seven averages in its row. The later operations (Multiply, Minimize,
 * LLIntegrate, Integrate) work on the spread averages alone, so they make sense only after frames
 * have been added.
 */
#include "fenq/psycho/CTVSNRBandsTable.h"

#include "fenq/psycho/BandGeometry_internal.h"
#include "fenq/psycho/PsychoMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr int kSmoothingPasses = 25;

// A frame value by bin; bins outside the spectrum hold nothing.
float At(const float* x, int n, std::int64_t k) {
    return (k >= 0 && k < n) ? x[k] : 0.0f;
}

// Floor and peak of the three-point averages; the three values are added as floats and
// the sum is divided in double.
void ThreePointExtremes(const float* x, int n, int start, int end, double& floor, double& peak) {
    // The first window needs start + 3 below n: with n = 10, start 6 averages bins 6 to 8, while
    // start 7 falls back to x[7] alone. The sum is made in 64 bits so that a start near the int
    // limit cannot overflow.
    if (static_cast<std::int64_t>(start) + 3 >= n) {
        floor = peak = At(x, n, start);
        return;
    }
    auto average = [&](std::int64_t j) {
        return static_cast<double>(At(x, n, j) + At(x, n, j + 1) + At(x, n, j + 2)) / 3.0;
    };
    floor = peak = average(start);
    // Only window starts are bounded by end, so the last window can read two bins above the band.
    for (std::int64_t j = static_cast<std::int64_t>(start) + 1; j < end && j + 3 < n; ++j) {
        const double a = average(j);
        floor = std::min(floor, a);
        peak = std::max(peak, a);
    }
}

// Adds a per-frame quantity to its statistic as a float, skipping values that are not finite.
void AddFinite(CNeutralizer& statistic, double value) {
    // The test follows the narrowing because the float is what gets stored; one NaN or infinity in
    // a running average would spoil all later results.
    const auto v = static_cast<float>(value);
    if (std::isfinite(v)) {
        statistic.AddData(v);
    }
}

}  // namespace

bool CTVSNRBandsTable::Init(const TSourceBand* rows, int n, const TBinGrid* fft) {
    // The comparison always hands a layout; a missing one is refused rather than read.
    if (fft == nullptr || rows == nullptr || n < 0) {
        return false;
    }
    m_Rows = psycho::MakeBandRows<TVSNRBand>(rows, n);
    m_SampleRate = fft->sampleRate;
    // CheckTable reads m_SampleRate, so the rate has to be stored first, and FinishBandRows below
    // needs the count that it sets.
    CheckTable();
    if (m_BandCount == 0) {
        // Swapping with an empty vector gives the memory back, which clear() would not promise.
        std::vector<TVSNRBand>().swap(m_Rows);
        return false;
    }
    psycho::FinishBandRows(m_Rows, m_BandCount, rows, *fft);
    return true;
}

void CTVSNRBandsTable::CheckTable() {
    m_BandCount = psycho::CheckBandRows(m_Rows, m_SampleRate / 2.0);
}

double CTVSNRBandsTable::GetCoefficient(int band, int column) const {
    if (band < 0 || band >= m_BandCount || column < 0 || column > 3) {
        return 0.0;
    }
    return m_Rows[static_cast<std::size_t>(band)].coefficient[column];
}

const TVSNRBand& CTVSNRBandsTable::operator[](int i) const {
    if (i < 0 || i >= m_BandCount) {
        return m_Empty;
    }
    return m_Rows[static_cast<std::size_t>(i)];
}

void CTVSNRBandsTable::CalculateLogBands(const float* x, int n, bool smooth, bool plainExtremes) {
    AddFrame(x, n, smooth, plainExtremes, true);
}

void CTVSNRBandsTable::CalculateBands(const float* x, int n, bool smooth, bool plainExtremes) {
    AddFrame(x, n, smooth, plainExtremes, false);
}

// Floor, peak and mean are found on the values as handed in and turned into dB only at the end.
// The mean level is therefore the level of the mean power: powers 1 and 100 give 10 lg 50.5, about
// 17 dB, not the 10 dB that averaging their levels would give. A frame with n = 0 is still
// counted; in power form each band then records levels of -350 dB and a spread of 0.
void CTVSNRBandsTable::AddFrame(const float* x, int n, bool smooth, bool plainExtremes,
                                bool powerForm) {
    if (x == nullptr || n < 0) {
        return;
    }
    for (int i = 0; i < m_BandCount; ++i) {
        TVSNRBand& band = m_Rows[static_cast<std::size_t>(i)];
        const std::int32_t lo = band.loBin;
        const std::int32_t hi = band.hiBin;
        const std::int64_t c = static_cast<std::int64_t>(hi) - lo;
        double floor = 0.0;
        double peak = 0.0;
        double mean = 0.0;
        float flatness = 0.0f;
        if (!smooth) {
            if (plainExtremes) {
                floor = peak = At(x, n, lo);
                for (std::int64_t k = lo + 1; c >= 2 && k < hi; ++k) {
                    floor = std::min<double>(floor, At(x, n, k));
                    peak = std::max<double>(peak, At(x, n, k));
                }
            } else {
                ThreePointExtremes(x, n, lo, hi, floor, peak);
            }
            // A band that covers no bin keeps mean and flatness 0, though its floor and peak were
            // read from bin lo on.
            if (c > 0) {
                double sum = 0.0;
                for (std::int64_t k = lo; k < hi; ++k) {
                    sum += At(x, n, k);
                }
                mean = sum / static_cast<double>(c);
                const float* values = nullptr;
                // A band inside the spectrum is read in place. Otherwise it is copied with zeros
                // for the absent bins, so that flatness covers the same c values as the mean; one
                // such zero makes the geometric mean 0 and the flatness 0.
                if (lo >= 0 && hi <= n) {
                    values = x + lo;
                } else {
                    m_Scratch.resize(static_cast<std::size_t>(c));
                    for (std::int64_t k = 0; k < c; ++k) {
                        m_Scratch[static_cast<std::size_t>(k)] = At(x, n, lo + k);
                    }
                    values = m_Scratch.data();
                }
                flatness = CalcSMF(values, static_cast<int>(c), nullptr);
            }
        } else {
            // One bin more on each side, smoothed by passes whose weights sum to 1.25.
            const std::int32_t lo2 = std::max(lo - 1, 0);
            // The INT32_MAX test keeps hi + 1 from overflowing. Clipping to n means that absent
            // bins are left out here, whereas the unsmoothed branch counts them as 0.
            const std::int32_t hi2 = std::min(hi == INT32_MAX ? hi : hi + 1, n);
            const int m = hi2 - lo2;
            if (m >= 1) {
                m_Scratch.assign(x + lo2, x + hi2);
                if (m > 2) {
                    for (int pass = 0; pass < kSmoothingPasses; ++pass) {
                        for (int k = 1; k < m - 1; ++k) {
                            // The pass works in place, so the left neighbour is already the new
                            // value and the two end bins never change: 1, 1, 1, 1 becomes 1, 1.25,
                            // 1.3125, 1 after one pass.
                            m_Scratch[k] = 0.25f * (m_Scratch[k - 1] + m_Scratch[k + 1]) +
                                           0.75f * m_Scratch[k];
                        }
                    }
                }
                floor = peak = m_Scratch[0];
                double sum = 0.0;
                for (const float v : m_Scratch) {
                    floor = std::min<double>(floor, v);
                    peak = std::max<double>(peak, v);
                    sum += v;
                }
                mean = sum / m;
                // Flatness comes from the raw bins, not the smoothed copy, so the passes affect
                // only the levels.
                flatness = CalcSMF(x + lo2, m, nullptr);
            }
        }
        double levelPeak = peak;
        double levelFloor = floor;
        double levelMean = mean;
        if (powerForm) {
            // Lg stops at -35, which keeps the differences finite for silent bins: a peak of 0.001
            // over a floor of 0 gives -30 - (-350) = 320 dB.
            levelPeak = 10.0f * psycho::Lg(static_cast<float>(peak));
            levelFloor = 10.0f * psycho::Lg(static_cast<float>(floor));
            levelMean = 10.0f * psycho::Lg(static_cast<float>(mean));
        }
        // Each quantity is tested on its own, so a value that is not finite drops only the
        // statistics built from it.
        AddFinite(band.spread, levelPeak - levelFloor);
        AddFinite(band.floorLevel, levelFloor);
        AddFinite(band.peakLevel, levelPeak);
        AddFinite(band.meanLevel, levelMean);
        AddFinite(band.peakToMean, levelPeak - levelMean);
        AddFinite(band.meanToFloor, levelMean - levelFloor);
        AddFinite(band.flatness, flatness);
    }
}

// The geometry and the band count stay, so new frames can follow without another Init.
void CTVSNRBandsTable::Reset() {
    for (TVSNRBand& band : m_Rows) {
        band.spread.Reset();
        band.floorLevel.Reset();
        band.peakLevel.Reset();
        band.meanLevel.Reset();
        band.peakToMean.Reset();
        band.meanToFloor.Reset();
    }
    m_Valid = false;
}

void CTVSNRBandsTable::Destroy() {
    std::vector<TVSNRBand>().swap(m_Rows);
    // Lookups are checked against the count, not the vector's size, so it must drop to 0 together
    // with the rows.
    m_BandCount = 0;
    m_Valid = false;
    m_Empty = TVSNRBand();
}

double CTVSNRBandsTable::GetMaxRBound() const {
    return m_BandCount > 0 ? m_Rows[static_cast<std::size_t>(m_BandCount - 1)].hi : 0.0;
}

float CTVSNRBandsTable::CalcMin(const float* x, int n) {
    if (x == nullptr || n < 1) {
        return 0.0f;
    }
    return *std::min_element(x, x + n);
}

float CTVSNRBandsTable::CalcMax(const float* x, int n) {
    if (x == nullptr || n < 1) {
        return 0.0f;
    }
    return *std::max_element(x, x + n);
}

float CTVSNRBandsTable::CalcAvg(const float* x, int n) {
    if (x == nullptr || n < 1) {
        return 0.0f;
    }
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
        sum += x[k];
    }
    return static_cast<float>(sum / n);
}

// With x = 1 .. 6, start 0 and end 6, the windows start at 0, 1 and 2 and average 2, 3 and 4, so
// this gives 2 and CalcMax3X gives 4.
double CTVSNRBandsTable::CalcMin3X(const float* x, int n, int start, int end) {
    if (x == nullptr) {
        return 0.0;
    }
    double floor = 0.0;
    double peak = 0.0;
    ThreePointExtremes(x, n, start, end, floor, peak);
    return floor;
}

double CTVSNRBandsTable::CalcMax3X(const float* x, int n, int start, int end) {
    if (x == nullptr) {
        return 0.0;
    }
    double floor = 0.0;
    double peak = 0.0;
    ThreePointExtremes(x, n, start, end, floor, peak);
    return peak;
}

// Scaling brings the mean magnitude to 4 and cancels out in the ratio. For values 1 and 4 the
// scaled values are 1.6 and 6.4, the arithmetic mean 4 and the geometric mean 3.2, so the result
// is 10 lg 1.25, about 0.97 dB.
float CTVSNRBandsTable::CalcSMF(const float* x, int n, double* geometricMean) {
    if (geometricMean != nullptr) {
        *geometricMean = 0.0;
    }
    if (x == nullptr || n < 1) {
        return 0.0f;
    }
    double magnitude = 0.0;
    for (int k = 0; k < n; ++k) {
        magnitude += std::fabs(x[k]);
    }
    magnitude /= n;
    // All values are 0 here; dividing by 1 avoids 0 / 0, and the zero product then leads to the
    // result 0.
    if (magnitude == 0.0) {
        magnitude = 1.0;
    }
    // The product of the scaled values, as mantissa * 2^exponent: a plain double product
    // overflows for wide flat or noise-like bands (about 2.25^n) and underflows for very
    // uneven ones. Multiplying the mantissa rounds exactly as the plain product would, so
    // both agree bit for bit wherever the plain one stays a normal number.
    double sum = 0.0;
    double mantissa = 1.0;
    long exponent = 0;
    bool scaled = true;
    for (int k = 0; k < n; ++k) {
        const double s = (4.0f * std::fabs(x[k])) / magnitude;
        sum += s;
        if (scaled && std::isfinite(s)) {
            int e = 0;
            // frexp brings the mantissa back to 0.5 .. 1 after each factor, so it cannot leave the
            // double range; a zero stays zero.
            mantissa = std::frexp(mantissa * s, &e);
            exponent += e;
        } else {
            // A value that is not finite makes the product what a plain one would be.
            scaled = false;
            mantissa *= s;
        }
    }
    const double arithmetic = sum / n;
    double geometric = 0.0;
    if (!scaled) {
        geometric = std::pow(mantissa, 1.0 / n);
    } else if (mantissa == 0.0) {
        geometric = 0.0;
    } else if (exponent >= DBL_MIN_EXP && exponent <= DBL_MAX_EXP) {
        geometric = std::pow(std::ldexp(mantissa, static_cast<int>(exponent)), 1.0 / n);
    } else {
        // The root is taken on the logarithm when the product itself would not fit: 2000 equal
        // values give mantissa 0.5 and exponent 4001, hence 2^((-1 + 4001) / 2000) = 4.
        geometric = std::exp2((std::log2(mantissa) + static_cast<double>(exponent)) / n);
    }
    if (geometricMean != nullptr) {
        *geometricMean = geometric;
    }
    // The negated comparison also catches NaN, which an infinite input value produces through
    // infinity / infinity.
    if (!(arithmetic > 0.0) || geometric == 0.0) {
        return 0.0f;
    }
    return 10.0f * psycho::Lg(static_cast<float>(arithmetic / geometric));
}

void CTVSNRBandsTable::Multiply(double f) {
    for (TVSNRBand& band : m_Rows) {
        band.spread.mean *= f;
    }
}

// Band 0 takes part in the search but is not shifted: means 3, 5 and 9 give an uplift of -3 for
// bands 1 and 2 only.
void CTVSNRBandsTable::Minimize() {
    if (m_BandCount < 2) {
        return;
    }
    double smallest = m_Rows[0].spread.mean;
    for (const TVSNRBand& band : m_Rows) {
        smallest = std::min(smallest, band.spread.mean);
    }
    const auto m = static_cast<float>(smallest);
    for (int i = 1; i < m_BandCount; ++i) {
        m_Rows[static_cast<std::size_t>(i)].spread.UpLift(-m);
    }
}

double CTVSNRBandsTable::LLIntegrate() const {
    if (m_BandCount == 0) {
        return 0.0;
    }
    double sum = 0.0;
    for (const TVSNRBand& band : m_Rows) {
        sum += band.spread.mean / band.width;
    }
    return sum / m_BandCount;
}

// The spread means are narrowed to float before the shared printer receives them, and its return
// value is passed on.
double CTVSNRBandsTable::Integrate(bool detailed) const {
    std::vector<psycho::TPrintedBand> printed;
    printed.reserve(m_Rows.size());
    for (const TVSNRBand& band : m_Rows) {
        printed.push_back({band.centre, band.width, static_cast<float>(band.spread.mean)});
    }
    return psycho::PrintBandTable(printed, detailed);
}
