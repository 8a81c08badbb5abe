/*
 * Checks the constant band tables that dBandDivisions gathers under a kind number from 0 to 5. The
 * tests first tie each kind to its array and row count, then compare sampled rows through that
 * same index, so reordering the kinds breaks both. Two further tests look at whole tables: the
 * edges must rise from row to row, and the music rows are recomputed from a formula instead of
 * being listed.
 */
#include "fenq/psycho/BandDivisions.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Both numbers count from 0 and are used as indexes without a bounds check, so row must stay below
// the count of its kind: the 120 music rows end at 119.
struct AnchorRow {
    int kind;
    int row;
    TSourceBand expected;
};

// A few rows of each division, digit for digit.
const AnchorRow kAnchors[] = {
    {0, 0, {200, 53, 0.000554f, 0.06062f, 0.066928744f}},
    {0, 14, {3000, 141, 0.072089f, 0.04138f, 1}},
    {0, 19, {8000, 590, 0, 0, 0.003303651f}},
    {1, 0, {200, 60, 0.002201f, 0.119224f, 0.06630187f}},
    {1, 6, {2000, 130, 0.462036f, 0.123389f, 0.6254991f}},
    {1, 9, {8000, 600, 0, 0, 0.003308562f}},
    {2, 0, {51, 80, 0.022757f, 0.112257f, 0.000116909f}},
    {2, 15, {2900, 450, 0.072354f, 0.029355f, 1.0683073f}},
    {2, 23, {13500, 3500, 0, 0, 0.002605303f}},
    {3, 0, {260, 320, 0.000234f, 0.023221f, 0.18402763f}},
    {3, 11, {2230, 180, 0.153918f, 0.086423f, 0.6855403f}},
    {3, 19, {8625, 2750, 0, 0, 0.003743282f}},
    {4, 0, {74, 149, 0.00517f, 0.054466f, 0.00292352f}},
    {4, 16, {3035, 227, 0.069182f, 0.051326f, 1.0371754f}},
    {4, 19, {3836, 313, 0.204682f, 0.049642f, 0.6520054f}},
    // The music division's check values.
    {5, 0, {32.703f, 3.116f, 0.008333f, 0.008333f, 0}},
    {5, 45, {440.0f, 41.922f, 0.008333f, 0.008333f, 0}},
    {5, 119, {31608.531f, 3011.575f, 0.008333f, 0.008333f, 0}},
};

TEST(BandDivisions, KindsInOrder) {
    const TSourceBand* tables[] = {dFletchersBands, dSapozhkovsBands,  dCvikersBands,
                                   dPokrovskyBands, dLogarithmicBands, dSpecialMusicBands};
    const int counts[] = {20, 10, 24, 20, 20, 120};
    // Both local arrays need an entry for each kind, so a new division means extending them too.
    // The rows check compares addresses, and an equal copy of a table would fail.
    for (int kind = 0; kind < kBandDivisionsCount; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(dBandDivisions[kind].rows, tables[kind]);
        EXPECT_EQ(dBandDivisions[kind].count, counts[kind]);
    }
}

TEST(BandDivisions, AnchorRows) {
    for (const AnchorRow& a : kAnchors) {
        SCOPED_TRACE(testing::Message() << "kind " << a.kind << " row " << a.row);
        const TSourceBand& got = dBandDivisions[a.kind].rows[a.row];
        // Exact comparison works because the expected values are float constants too; no tolerance
        // hides a changed digit.
        EXPECT_EQ(got.centre, a.expected.centre);
        EXPECT_EQ(got.width, a.expected.width);
        EXPECT_EQ(got.linear, a.expected.linear);
        EXPECT_EQ(got.logarithmic, a.expected.logarithmic);
        EXPECT_EQ(got.htrsdelta, a.expected.htrsdelta);
    }
    EXPECT_EQ(dSpecialMusicBands[60].centre, 1046.502f);
}

TEST(BandDivisions, EdgesRiseThroughEveryDivision) {
    for (int kind = 0; kind < kBandDivisionsCount; ++kind) {
        const TBandDivision& d = dBandDivisions[kind];
        for (int i = 1; i < d.count; ++i) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " row " << i);
            const TSourceBand& a = d.rows[i - 1];
            const TSourceBand& b = d.rows[i];
            EXPECT_GT(b.centre, a.centre);
            // A rising centre alone does not order the edges: centre 100 with width 20 starts at
            // 90, but a following centre 110 with width 60 would start at 80. Overlaps and gaps
            // between neighbours are allowed.
            EXPECT_GT(b.centre - b.width / 2, a.centre - a.width / 2);
            EXPECT_GT(b.centre + b.width / 2, a.centre + a.width / 2);
            EXPECT_GT(b.width, 0.0f);
        }
    }
}

// Three decimals, half up.
double ToMilli(double v) {
    // For example 41.922012 becomes 41922.012, then 41922.512 after adding the half, and floor
    // gives 41.922.
    return std::floor(v * 1000.0 + 0.5) / 1000.0;
}

TEST(BandDivisions, MusicRowsFollowTheSemitoneRule) {
    // Every row digit for digit: the centre to three decimals, the width 0.0952773 times that
    // rounded centre to three decimals. 0.0952772 would give 3011.572 Hz in row 119, and the
    // unrounded centre 3011.576 Hz; only this form meets all three check widths.
    for (int k = 0; k < kSpecialMusicBandsCount; ++k) {
        SCOPED_TRACE(k);
        const TSourceBand& row = dSpecialMusicBands[k];
        // Row 45 is 440 Hz and twelve rows make an octave, so row 0 is 440 x 2^(-3.75) = 32.703
        // Hz. The divisor must stay 12.0, as an integer division would drop the semitones.
        const double rounded = ToMilli(440.0 * std::pow(2.0, (k - 45) / 12.0));
        // Rounding happens in double and the cast to float comes last, so the result can equal the
        // table's constant exactly.
        EXPECT_EQ(row.centre, static_cast<float>(rounded));
        EXPECT_EQ(row.width, static_cast<float>(ToMilli(0.0952773 * rounded)));
        EXPECT_EQ(row.linear, 0.008333f);
        EXPECT_EQ(row.logarithmic, 0.008333f);
        EXPECT_EQ(row.htrsdelta, 0.0f);
    }
}

}  // namespace
