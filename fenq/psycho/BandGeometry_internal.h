#pragma once
// The construction rules that the spectrum band table and the SNR band table share: edges
// from a division's rows, the Nyquist and validity checks, bin ranges and weights, and the
// printed form of a table. TRow is a record derived from TBandGeometry.

#include "fenq/psycho/BandTypes.h"
#include "fenq/psycho/PsychoMath.h"

#include <cstdint>
#include <vector>

namespace psycho {

// One row per source row: centre and width as given, hi = centre + width / 2 and
// lo = centre - width / 2 in double.
template <class TRow>
std::vector<TRow> MakeBandRows(const TSourceBand* source, int n) {
    std::vector<TRow> rows(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        TRow& row = rows[static_cast<std::size_t>(i)];
        row.centre = source[i].centre;
        row.width = source[i].width;
        row.hi = row.centre + row.width / 2;
        row.lo = row.centre - row.width / 2;
    }
    return rows;
}

// The validity rules with nyquist = half the sampling rate. Edges of the kept bands are
// clipped in place and their centres and widths recomputed; the result is the number of
// bands that remain (0: the table is unusable). Only a prefix of the rows is ever kept.
template <class TRow>
std::int32_t CheckBandRows(std::vector<TRow>& rows, double nyquist) {
    const int n = static_cast<int>(rows.size());
    if (n < 2 || rows[0].hi > nyquist) {
        return 0;
    }
    if (rows[0].lo < 0) {
        rows[0].lo = 0;
    }
    int count = n;
    for (int i = 0; i < n; ++i) {
        TRow& row = rows[static_cast<std::size_t>(i)];
        if (row.lo >= nyquist) {
            count = i;
            break;
        }
        if (i > 0 && row.lo < 0) {
            return 0;
        }
        if (row.hi >= nyquist) {
            row.hi = nyquist;
            count = i + 1;
            break;
        }
    }
    for (int i = 0; i < count; ++i) {
        TRow& row = rows[static_cast<std::size_t>(i)];
        row.width = row.hi - row.lo;
        row.centre = (row.hi + row.lo) / 2;
        if (row.width == 0 || row.centre == 0) {
            if (i == 0) {
                return 0;
            }
            count = i;
            break;
        }
    }
    return count;
}

// Keeps the first count rows and gives them their bins and weights; the divisions by the
// band count use the count after the checks.
template <class TRow>
void FinishBandRows(std::vector<TRow>& rows, std::int32_t count, const TSourceBand* source,
                    const TBinGrid& grid) {
    rows.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        TRow& row = rows[static_cast<std::size_t>(i)];
        row.hiBin = TruncToInt(grid.GetPos(static_cast<float>(row.hi)));
        row.loBin = TruncToInt(grid.GetPos(static_cast<float>(row.lo)));
        row.coefficient[0] = 1.0 / count;
        row.coefficient[1] = source[i].linear;
        row.coefficient[2] = source[i].logarithmic;
        row.coefficient[3] = source[i].htrsdelta / static_cast<double>(count);
    }
}

// One printed line of a band table.
struct TPrintedBand {
    double centre;
    double width;
    double value;
};

// Prints the table between two lines of 58 '-' and returns S, the sum of the values. Each
// line holds the value, value / S, S / value and a running figure: S / value divided by a
// sum that starts at the sum of S / value over all bands and grows by value / S before each
// line. `detailed` adds the centre and width truncated to whole Hz.
double PrintBandTable(const std::vector<TPrintedBand>& bands, bool detailed);

}  // namespace psycho
