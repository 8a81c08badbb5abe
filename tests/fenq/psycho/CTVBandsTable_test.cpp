/*
 * Checks how a frequency band table is built from a band division and a bin layout, and how it
 * then sums spectrum means per band. Init turns source rows (centre and width) into edges in Hz,
 * cuts the table at half the sample rate and maps the edges through the grid to bin ranges whose
 * upper bin is excluded. Those ranges drive CalculateBands, so a successful Init has to come
 * first, and the accumulator must have received data. Large layouts exercise the complete
 * divisions, while a layout of 400 Hz per bin keeps sums and printed figures small enough to work
 * out by hand.
 */
#include "fenq/psycho/CTVBandsTable.h"

#include "fenq/psycho/BandDivisions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The FFT layouts of the comparison: the sample store's FFT half length for each rate.
TBinGrid GridAt(float rate) {
    TBinGrid grid;
    grid.sampleRate = rate;
    grid.half = rate <= 8000 ? 4096 : rate <= 16000 ? 8192 : 32768;
    return grid;
}

// A small layout for hand-worked sums: GetPos(f) = f * 2 * 10 / 8000 + 1 = f / 400 + 1.
TBinGrid SmallGrid() {
    TBinGrid grid;
    grid.sampleRate = 8000;
    grid.half = 12;
    return grid;
}

// The three weights are the same for every row, so a coefficient check depends only on the band
// count: the last one, 0.75, reads back as 0.375 from column 3 of a two-band table.
TSourceBand Band(float centre, float width) {
    return {centre, width, 0.25f, 0.5f, 0.75f};
}

struct BuiltCase {
    int kind;
    float rate;
    int bands;
    double lastLo;  // <0: take it from the source row
    double lastHi;
};

// Clipping moves only the upper edge: kind 0 ends in 7705 .. 8295 Hz at 44100 Hz, but in 7705 ..
// 8000 at 16000 Hz with the same 20 bands. Kind 4 ends at 3992.5 Hz, below half of either rate, so
// its rows are identical for both.
const BuiltCase kBuiltCases[] = {
    {0, 8000, 16, 3900, 4000},  {1, 8000, 8, 2900, 3100},       {2, 8000, 18, 3650, 4000},
    {3, 8000, 17, 3660, 4000},  {4, 8000, 20, 3679.5, 3992.5},  {5, 8000, 84, -1, 4000},
    {0, 16000, 20, 7705, 8000}, {1, 16000, 10, 7700, 8000},     {2, 16000, 22, 7600, 8000},
    {3, 16000, 20, 7250, 8000}, {4, 16000, 20, 3679.5, 3992.5}, {5, 16000, 96, -1, 8000},
    {0, 44100, 20, 7705, 8295}, {2, 44100, 24, 11750, 15250},   {3, 44100, 20, 7250, 10000},
    {5, 44100, 113, -1, 22050}, {5, 48000, 115, -1, 24000},
};

TEST(CTVBandsTable, DivisionsAtEachRate) {
    for (const BuiltCase& c : kBuiltCases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.rate << " Hz");
        const TBandDivision& d = dBandDivisions[c.kind];
        const TBinGrid grid = GridAt(c.rate);
        CTVBandsTable table;
        ASSERT_TRUE(table.Init(d.rows, d.count, &grid));
        // Fatal on mismatch, because the last index and the source row below are both derived from
        // this count.
        ASSERT_EQ(table.GetAmountOfBands(), c.bands);
        const int last = c.bands - 1;
        const TVBand& band = table[last];
        const TSourceBand& source = d.rows[last];
        const double lo =
            c.lastLo >= 0 ? c.lastLo : static_cast<double>(source.centre) - source.width / 2.0;
        EXPECT_DOUBLE_EQ(band.lo, lo);
        EXPECT_DOUBLE_EQ(band.hi, c.lastHi);
        // A clipped band's centre and width describe the clipped band.
        EXPECT_DOUBLE_EQ(band.centre, (c.lastHi + lo) / 2);
        EXPECT_DOUBLE_EQ(band.width, c.lastHi - lo);
        // Columns 0 and 3 use the count after the cut.
        EXPECT_DOUBLE_EQ(table.GetCoefficient(last, 0), 1.0 / c.bands);
        EXPECT_DOUBLE_EQ(table.GetCoefficient(last, 1), source.linear);
        EXPECT_DOUBLE_EQ(table.GetCoefficient(last, 2), source.logarithmic);
        EXPECT_DOUBLE_EQ(table.GetCoefficient(last, 3),
                         static_cast<double>(source.htrsdelta) / c.bands);
        // Edges are kept in double but narrowed to float before the position is taken, and the
        // position is truncated rather than rounded. The expectation repeats both steps, since an
        // edge close to a whole position could otherwise land one bin away.
        for (int i = 0; i < c.bands; ++i) {
            EXPECT_EQ(table[i].hiBin,
                      static_cast<int>(grid.GetPos(static_cast<float>(table[i].hi))));
            EXPECT_EQ(table[i].loBin,
                      static_cast<int>(grid.GetPos(static_cast<float>(table[i].lo))));
            // Half the sample rate maps to (half - 2) + 1 = half - 1, so clipping the edges in Hz
            // also bounds the bins.
            EXPECT_LE(table[i].hiBin, grid.half - 1);
            // Both edges must rise strictly, though neighbouring bands may still overlap or leave
            // gaps.
            if (i > 0) {
                EXPECT_GT(table[i].lo, table[i - 1].lo);
                EXPECT_GT(table[i].hi, table[i - 1].hi);
            }
        }
        EXPECT_DOUBLE_EQ(table.GetMaxRBound(), c.lastHi);
    }
}

TEST(CTVBandsTable, FletcherBinsAt8000Hz) {
    // GetPos(f) = f * 8188 / 8000 + 1 for an FFT of 8192 points.
    const TBinGrid grid = GridAt(8000);
    CTVBandsTable table;
    ASSERT_TRUE(table.Init(dFletchersBands, kFletchersBandsCount, &grid));
    // The first row is 200 Hz wide-centred at 53 Hz width: 173.5 Hz gives position 178.58 and
    // 226.5 Hz gives 232.82, truncated to 178 and 232.
    EXPECT_EQ(table[0].lo, 173.5);
    EXPECT_EQ(table[0].hi, 226.5);
    EXPECT_EQ(table[0].loBin, 178);
    EXPECT_EQ(table[0].hiBin, 232);
    EXPECT_EQ(table[15].centre, 3950);
    EXPECT_EQ(table[15].width, 100);
    EXPECT_EQ(table[15].loBin, 3992);
    EXPECT_EQ(table[15].hiBin, 4095);
    // Zwicker's first lower edge (51 - 40 Hz) stays as it is.
    CTVBandsTable zwicker;
    ASSERT_TRUE(zwicker.Init(dCvikersBands, kCvikersBandsCount, &grid));
    EXPECT_EQ(zwicker[0].lo, 11);
}

TEST(CTVBandsTable, ValidityRules) {
    const TBinGrid grid = GridAt(8000);

    struct Case {
        const char* name;
        std::vector<TSourceBand> rows;
        int bands;
    };

    // A bad first row or a later negative lower edge rejects the whole division, whereas a later
    // zero width or a lower edge at the limit just ends the table before that row. Band(4010, 20)
    // starts at exactly 4000 Hz and is already out, so the limit itself is excluded for lower
    // edges. A single row is refused even though its band would fit.
    const Case cases[] = {
        {"one row", {Band(100, 20)}, 0},
        {"first band above half the rate", {Band(4100, 200), Band(4500, 100)}, 0},
        {"first band touching half the rate", {Band(3900, 200), Band(4500, 100)}, 1},
        {"later negative lower edge", {Band(100, 20), Band(50, 200)}, 0},
        {"first band of zero width", {Band(100, 0), Band(200, 20)}, 0},
        {"later band of zero width ends the table",
         {Band(100, 20), Band(200, 20), Band(300, 0), Band(400, 20)},
         2},
        {"later lower edge at half the rate ends the table", {Band(100, 20), Band(4010, 20)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTVBandsTable table;
        // Init's result must agree with the count: true exactly when at least one band is left.
        EXPECT_EQ(table.Init(c.rows.data(), static_cast<int>(c.rows.size()), &grid), c.bands > 0);
        EXPECT_EQ(table.GetAmountOfBands(), c.bands);
    }

    // A negative first lower edge starts the table at 0 Hz.
    const TSourceBand low[] = {Band(10, 40), Band(100, 20)};
    CTVBandsTable table;
    // The row spans -10 .. 30 Hz. After the lower edge is raised to 0, centre and width are
    // recomputed from the new edges, giving 15 and 30 instead of the source's 10 and 40.
    ASSERT_TRUE(table.Init(low, 2, &grid));
    EXPECT_EQ(table[0].lo, 0);
    EXPECT_EQ(table[0].hi, 30);
    EXPECT_EQ(table[0].centre, 15);
    EXPECT_EQ(table[0].width, 30);
}

TEST(CTVBandsTable, InitWithoutLayoutChangesNothing) {
    const TBinGrid grid = GridAt(8000);
    CTVBandsTable table;
    ASSERT_TRUE(table.Init(dSapozhkovsBands, kSapozhkovsBandsCount, &grid));
    // A null layout is refused before the existing table is touched, so the 8 bands survive. The
    // failure further down differs: there the old bands are already gone when Init returns false.
    EXPECT_FALSE(table.Init(dFletchersBands, kFletchersBandsCount, nullptr));
    EXPECT_EQ(table.GetAmountOfBands(), 8);
    // A division that leaves no band empties the table.
    const TSourceBand high[] = {Band(4100, 200), Band(4500, 100)};
    EXPECT_FALSE(table.Init(high, 2, &grid));
    EXPECT_EQ(table.GetAmountOfBands(), 0);
    EXPECT_EQ(table[0].centre, 0);
}

// Means equal to the bin index, over 13 bins of the small layout.
CIntegrator IndexSpectrum(int bins) {
    CIntegrator spectrum;
    spectrum.Init(bins, 8000);
    // This buffer ends with the function, so the returned accumulator has to hold the means
    // itself. After a single frame the mean of a bin is simply its value.
    std::vector<float> x(static_cast<std::size_t>(bins));
    for (int k = 0; k < bins; ++k) {
        x[static_cast<std::size_t>(k)] = static_cast<float>(k);
    }
    spectrum.SetData(x.data());
    return spectrum;
}

TEST(CTVBandsTable, BandSums) {
    // Bins: 600 .. 1400 Hz -> 2 .. 3; 1600 .. 2400 Hz -> 5 .. 6; 950 .. 1050 Hz -> none.
    const TSourceBand rows[] = {Band(1000, 800), Band(2000, 800), Band(3000, 100)};
    const TBinGrid grid = SmallGrid();
    CTVBandsTable table;
    ASSERT_TRUE(table.Init(rows, 3, &grid));
    EXPECT_EQ(table[0].loBin, 2);
    EXPECT_EQ(table[0].hiBin, 4);
    // 2950 and 3050 Hz give positions 8.375 and 8.625, which both truncate to 8. The range is
    // empty, yet the band stays in the table and sums to 0.
    EXPECT_EQ(table[2].loBin, table[2].hiBin);

    CIntegrator none;
    // Init sizes the accumulator without supplying a frame, and that alone must not make the table
    // valid.
    none.Init(13, 8000);
    table.CalculateBands(&none);  // no frame counted
    EXPECT_FALSE(table.IsValid());

    CIntegrator spectrum = IndexSpectrum(13);
    table.CalculateBands(&spectrum);
    EXPECT_TRUE(table.IsValid());
    EXPECT_EQ(table[0].value, 2 + 3);
    EXPECT_EQ(table[1].value, 5 + 6);
    EXPECT_EQ(table[2].value, 0);

    // Bins beyond the accumulator count as 0.
    CIntegrator shortSpectrum = IndexSpectrum(6);
    table.CalculateBands(&shortSpectrum);
    EXPECT_EQ(table[1].value, 5);

    table.Reset();
    EXPECT_FALSE(table.IsValid());
    EXPECT_EQ(table[0].value, 0);

    // A table of one band is never valid, and its value stays.
    const TSourceBand one[] = {Band(1000, 800), Band(5000, 800)};
    CTVBandsTable single;
    // The second row starts at 4600 Hz and is cut. It is there only because a division of one row
    // would be refused. With the same spectrum a larger table gave 5 for this band, so the 0 below
    // means the calculation was skipped.
    ASSERT_TRUE(single.Init(one, 2, &grid));
    ASSERT_EQ(single.GetAmountOfBands(), 1);
    single.CalculateBands(&spectrum);
    EXPECT_FALSE(single.IsValid());
    EXPECT_EQ(single[0].value, 0);
}

TEST(CTVBandsTable, RowsAndWeightsOutsideTheTable) {
    const TBinGrid grid = SmallGrid();
    const TSourceBand rows[] = {Band(1000, 800), Band(2000, 800)};
    CTVBandsTable table;
    ASSERT_TRUE(table.Init(rows, 2, &grid));
    EXPECT_EQ(table.GetCoefficient(1, 0), 0.5);
    EXPECT_EQ(table.GetCoefficient(1, 3), 0.375);
    // Columns run from 0 to 3 and rows from 0 to 1 here; outside them the weight reads as 0.
    // Indexing past either end yields a zeroed band, so callers get no error to detect.
    EXPECT_EQ(table.GetCoefficient(1, 4), 0.0);
    EXPECT_EQ(table.GetCoefficient(2, 1), 0.0);
    EXPECT_EQ(table[2].centre, 0);
    EXPECT_EQ(table[-1].hiBin, 0);
    table.Destroy();
    EXPECT_EQ(table.GetAmountOfBands(), 0);
    EXPECT_FALSE(table.IsValid());
}

TEST(CTVBandsTable, OperationsOutsideTheEngine) {
    const TSourceBand rows[] = {Band(1000, 800), Band(2000, 800), Band(3000, 100)};
    const TBinGrid grid = SmallGrid();
    CTVBandsTable table;
    ASSERT_TRUE(table.Init(rows, 3, &grid));

    CIntegrator spectrum;
    spectrum.Init(13, 8000);
    std::vector<float> x(13, 1.0f);
    x[2] = 10;
    x[3] = 100;
    spectrum.SetData(x.data());
    // Each bin is converted to decibels before summing: 10 lg 10 + 10 lg 100 = 30. Bins holding 1
    // contribute 0 dB, which is why band 1 stays at 0.
    table.CalculateLogBands(&spectrum);
    EXPECT_FALSE(table.IsValid());  // untouched
    EXPECT_FLOAT_EQ(static_cast<float>(table[0].value), 10 + 20);
    EXPECT_EQ(table[1].value, 0);

    CIntegrator index = IndexSpectrum(13);
    table.CalculateBands(&index);  // 5, 11, 0
    table.Multiply(2);             // 10, 22, 0
    // Each value is divided by its band's width and the total by the number of bands, so the empty
    // third band still counts in the divisor.
    EXPECT_DOUBLE_EQ(table.LLIntegrate(), (10.0 / 800 + 22.0 / 800 + 0) / 3);
    table.Minimize();  // the smallest (0) off bands 1 and 2
    EXPECT_EQ(table[1].value, 22);
    EXPECT_DOUBLE_EQ(table.GetMaxRBound(), 3050);
}

TEST(CTVBandsTable, PrintedTable) {
    const TBinGrid grid = SmallGrid();
    CIntegrator spectrum;
    spectrum.Init(13, 8000);
    std::vector<float> x(13, 0.0f);
    x[2] = 1;   // band 0: 1
    x[5] = 3;   // band 1: 3
    x[12] = 4;  // outside every band
    spectrum.SetData(x.data());
    const std::string rule(58, '-');
    // Two bands with values: the running figure is S / value over a growing sum.
    const TSourceBand two[] = {Band(1000, 800), Band(2000, 800)};
    CTVBandsTable pair;
    ASSERT_TRUE(pair.Init(two, 2, &grid));
    pair.CalculateBands(&spectrum);
    testing::internal::CaptureStdout();
    // The total is 1 + 3 = 4, because bin 12 belongs to no band. The columns are value, value / S,
    // S / value and the running figure. The last divides S / value by a sum starting at 16/3: 4 /
    // (16/3 + 1/4) = 0.716418, then (4/3) / (16/3 + 1/4 + 3/4) = 0.210526.
    EXPECT_EQ(pair.Integrate(false), 4.0);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, rule + "\n" +
                           "0) 1.000000 :: 0.250000 :: 4.000000 :: 0.716418\n"
                           "1) 3.000000 :: 0.750000 :: 1.333333 :: 0.210526\n" +
                           rule + "\n");
    testing::internal::CaptureStdout();
    // The flag only adds centre and width, zero-padded to four digits, and pads the index to two.
    // Equal figures on this second call show that the growing sum restarts each time.
    EXPECT_EQ(pair.Integrate(true), 4.0);
    printed = testing::internal::GetCapturedStdout();
    // Sum of S / value = 4 + 4/3; before band 0 it grows by 1/4, before band 1 by 3/4.
    EXPECT_EQ(printed, rule + "\n" +
                           "00) [1000 : 0800] 1.000000 :: 0.250000 :: 4.000000 :: 0.716418\n"
                           "01) [2000 : 0800] 3.000000 :: 0.750000 :: 1.333333 :: 0.210526\n" +
                           rule + "\n");
}

}  // namespace
