#include "fenq/psycho/CTVSNRBandsTable.h"

#include "fenq/psycho/BandDivisions.h"
#include "fenq/psycho/CTVBandsTable.h"
#include "fenq/psycho/PsychoMath.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float kFloorDb = -350.0f;  // 10 lg of silence
constexpr double kFlatTol = 1e-5;    // dB; a flat band's pow/ratio rounding

// GetPos(f) = f / 400 + 1 over 13 bins.
TBinGrid SmallGrid() {
    TBinGrid grid;
    grid.sampleRate = 8000;
    grid.half = 12;
    return grid;
}

TSourceBand Band(float centre, float width) {
    return {centre, width, 0.25f, 0.5f, 0.75f};
}

// One band over bins 2 .. 5 (600 .. 2000 Hz); the second row lies above half the rate.
CTVSNRBandsTable FourBinTable() {
    const TSourceBand rows[] = {Band(1300, 1400), Band(5000, 800)};
    const TBinGrid grid = SmallGrid();
    CTVSNRBandsTable table;
    EXPECT_TRUE(table.Init(rows, 2, &grid));
    EXPECT_EQ(table[0].loBin, 2);
    EXPECT_EQ(table[0].hiBin, 6);
    return table;
}

// The flatness by its definition, in long double logarithms: 10 lg(M / G) of the values
// scaled by 4 / (mean magnitude).
double DirectFlatness(const std::vector<float>& x) {
    long double magnitude = 0;
    for (float v : x) {
        magnitude += std::fabs(v);
    }
    magnitude /= x.size();
    long double sum = 0;
    long double logSum = 0;
    for (float v : x) {
        const long double s = 4.0L * std::fabs(v) / magnitude;
        sum += s;
        logSum += std::log(s);
    }
    const long double m = sum / x.size();
    return static_cast<double>(10.0L * (std::log10(m) - logSum / x.size() / std::log(10.0L)));
}

TEST(CTVSNRBandsTable, GeometryMatchesTheSpectrumTables) {
    for (float rate : {8000.0f, 16000.0f, 44100.0f}) {
        TBinGrid grid;
        grid.sampleRate = rate;
        grid.half = rate <= 8000 ? 4096 : rate <= 16000 ? 8192 : 32768;
        for (int kind = 0; kind < kBandDivisionsCount; ++kind) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " at " << rate << " Hz");
            const TBandDivision& d = dBandDivisions[kind];
            CTVBandsTable spectrum;
            CTVSNRBandsTable snr;
            ASSERT_TRUE(spectrum.Init(d.rows, d.count, &grid));
            ASSERT_TRUE(snr.Init(d.rows, d.count, &grid));
            ASSERT_EQ(snr.GetAmountOfBands(), spectrum.GetAmountOfBands());
            for (int i = 0; i < snr.GetAmountOfBands(); ++i) {
                EXPECT_EQ(snr[i].lo, spectrum[i].lo);
                EXPECT_EQ(snr[i].hi, spectrum[i].hi);
                EXPECT_EQ(snr[i].centre, spectrum[i].centre);
                EXPECT_EQ(snr[i].width, spectrum[i].width);
                EXPECT_EQ(snr[i].loBin, spectrum[i].loBin);
                EXPECT_EQ(snr[i].hiBin, spectrum[i].hiBin);
                for (int column = 0; column < 4; ++column) {
                    EXPECT_EQ(snr.GetCoefficient(i, column), spectrum.GetCoefficient(i, column));
                }
                EXPECT_EQ(snr[i].flatness.count, 0);
            }
            EXPECT_EQ(snr.GetMaxRBound(), spectrum.GetMaxRBound());
        }
    }
    CTVSNRBandsTable none;
    EXPECT_FALSE(none.Init(dFletchersBands, kFletchersBandsCount, nullptr));
    EXPECT_EQ(none.GetAmountOfBands(), 0);
}

TEST(CTVSNRBandsTable, ThreePointExtremesInDecibelForm) {
    CTVSNRBandsTable table = FourBinTable();
    // Windows from bin 2 to 5: averages 6, 9, 17 and 14 (the last two read past the band).
    const float x[] = {0, 0, 3, 6, 9, 12, 30, 0, 0, 0};
    table.CalculateBands(x, 10, false, false);
    const TVSNRBand& band = table[0];
    EXPECT_DOUBLE_EQ(band.floorLevel.mean, 6);
    EXPECT_DOUBLE_EQ(band.peakLevel.mean, 17);
    EXPECT_DOUBLE_EQ(band.meanLevel.mean, 7.5);
    EXPECT_DOUBLE_EQ(band.spread.mean, 11);
    EXPECT_DOUBLE_EQ(band.peakToMean.mean, 9.5);
    EXPECT_DOUBLE_EQ(band.meanToFloor.mean, 1.5);
    EXPECT_NEAR(band.flatness.mean, DirectFlatness({3, 6, 9, 12}), 1e-5);

    // Plain extremes: the band's own smallest and largest value.
    CTVSNRBandsTable plain = FourBinTable();
    plain.CalculateBands(x, 10, false, true);
    EXPECT_DOUBLE_EQ(plain[0].floorLevel.mean, 3);
    EXPECT_DOUBLE_EQ(plain[0].peakLevel.mean, 12);
}

TEST(CTVSNRBandsTable, ThreePointWindowsNearTheSpectrumEnd) {
    // Seven values: windows 2 and 3 only, so the last value (30) is never read.
    CTVSNRBandsTable seven = FourBinTable();
    const float x[] = {0, 0, 3, 6, 9, 12, 30};
    seven.CalculateBands(x, 7, false, false);
    EXPECT_DOUBLE_EQ(seven[0].floorLevel.mean, 6);
    EXPECT_DOUBLE_EQ(seven[0].peakLevel.mean, 9);

    // Five values: no window fits, so the first value is floor and peak; the band's bin 5
    // lies past the spectrum and reads as 0.
    CTVSNRBandsTable five = FourBinTable();
    five.CalculateBands(x, 5, false, false);
    EXPECT_DOUBLE_EQ(five[0].floorLevel.mean, 3);
    EXPECT_DOUBLE_EQ(five[0].peakLevel.mean, 3);
    EXPECT_DOUBLE_EQ(five[0].meanLevel.mean, 4.5);
}

TEST(CTVSNRBandsTable, PowerFormLevels) {
    const TSourceBand rows[] = {Band(1300, 1400), Band(3000, 100)};  // bins 2 .. 5; 8 .. 7
    const TBinGrid grid = SmallGrid();

    CTVSNRBandsTable flat;
    ASSERT_TRUE(flat.Init(rows, 2, &grid));
    const std::vector<float> twos(13, 2.0f);
    flat.CalculateLogBands(twos.data(), 13, false, false);
    const float level = 10.0f * std::log10(2.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(flat[0].meanLevel.mean), level);
    EXPECT_EQ(flat[0].spread.mean, 0);
    EXPECT_EQ(flat[0].peakToMean.mean, 0);
    EXPECT_EQ(flat[0].meanToFloor.mean, 0);
    EXPECT_NEAR(flat[0].flatness.mean, 0, kFlatTol);
    EXPECT_EQ(flat[0].flatness.count, 1);
    // An empty band: its mean is 0 (-350 dB) and its flatness 0, but the first window of
    // three values is still read for its extremes.
    EXPECT_EQ(flat[1].loBin, 8);
    EXPECT_EQ(flat[1].hiBin, 8);
    EXPECT_EQ(flat[1].meanLevel.mean, kFloorDb);
    EXPECT_EQ(flat[1].flatness.mean, 0);
    EXPECT_FLOAT_EQ(static_cast<float>(flat[1].peakLevel.mean), level);

    CTVSNRBandsTable silent;
    ASSERT_TRUE(silent.Init(rows, 2, &grid));
    const std::vector<float> zeros(13, 0.0f);
    silent.CalculateLogBands(zeros.data(), 13, false, false);
    EXPECT_EQ(silent[0].floorLevel.mean, kFloorDb);
    EXPECT_EQ(silent[0].peakLevel.mean, kFloorDb);
    EXPECT_EQ(silent[0].meanLevel.mean, kFloorDb);
    EXPECT_EQ(silent[0].spread.mean, 0);
    EXPECT_EQ(silent[0].flatness.mean, 0);
    EXPECT_EQ(silent[0].flatness.count, 1);
}

TEST(CTVSNRBandsTable, EachStatisticSkipsItsOwnNonFiniteValues) {
    CTVSNRBandsTable table = FourBinTable();
    const float inf = std::numeric_limits<float>::infinity();
    // Windows: inf, inf, 17, 14 -> floor 14, peak inf; the mean is inf; the flatness is 0
    // (its arithmetic mean is not a number).
    const float x[] = {0, 0, 3, inf, 9, 12, 30, 0, 0, 0};
    table.CalculateBands(x, 10, false, false);
    const TVSNRBand& band = table[0];
    EXPECT_EQ(band.floorLevel.count, 1);
    EXPECT_DOUBLE_EQ(band.floorLevel.mean, 14);
    EXPECT_EQ(band.flatness.count, 1);
    EXPECT_EQ(band.peakLevel.count, 0);
    EXPECT_EQ(band.meanLevel.count, 0);
    EXPECT_EQ(band.spread.count, 0);
    EXPECT_EQ(band.peakToMean.count, 0);
    EXPECT_EQ(band.meanToFloor.count, 0);
}

TEST(CTVSNRBandsTable, ResetKeepsTheFlatness) {
    CTVSNRBandsTable table = FourBinTable();
    const float x[] = {0, 0, 1, 4, 1, 4, 0, 0, 0, 0};
    table.CalculateLogBands(x, 10, false, false);
    table.CalculateLogBands(x, 10, false, false);
    const double flatness = table[0].flatness.mean;
    EXPECT_GT(flatness, 0.9);
    table.Reset();
    EXPECT_FALSE(table.IsValid());
    EXPECT_EQ(table[0].spread.count, 0);
    EXPECT_EQ(table[0].floorLevel.count, 0);
    EXPECT_EQ(table[0].peakLevel.count, 0);
    EXPECT_EQ(table[0].meanLevel.count, 0);
    EXPECT_EQ(table[0].peakToMean.count, 0);
    EXPECT_EQ(table[0].meanToFloor.count, 0);
    EXPECT_EQ(table[0].flatness.count, 2);
    EXPECT_EQ(table[0].flatness.mean, flatness);

    table.Destroy();
    EXPECT_EQ(table.GetAmountOfBands(), 0);
    EXPECT_EQ(table[0].flatness.count, 0);
}

TEST(CTVSNRBandsTable, SmoothedForm) {
    // A one-bin band (bin 2) widened to bins 1 .. 3 = {4, 0, 4}. Each pass sets the middle to
    // 0.25 * 8 + 0.75 * itself, so after 25 passes it is 8 - 8 * 0.75^25: above both
    // neighbours, as the weights sum to 1.25.
    const TSourceBand rows[] = {Band(800, 200), Band(5000, 800)};
    const TBinGrid grid = SmallGrid();
    CTVSNRBandsTable table;
    ASSERT_TRUE(table.Init(rows, 2, &grid));
    ASSERT_EQ(table[0].loBin, 2);
    ASSERT_EQ(table[0].hiBin, 3);
    const float x[] = {0, 4, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    table.CalculateBands(x, 13, true, false);
    const double middle = 8.0 - 8.0 * std::pow(0.75, 25);
    EXPECT_NEAR(table[0].peakLevel.mean, middle, 1e-5);
    EXPECT_DOUBLE_EQ(table[0].floorLevel.mean, 4);
    EXPECT_NEAR(table[0].meanLevel.mean, (8.0 + middle) / 3, 1e-5);
    EXPECT_EQ(table[0].flatness.mean, 0);  // from the unsmoothed values, one of them 0
}

TEST(CTVSNRBandsTable, FlatnessKnownAnswers) {
    // Alternating a and b: 10 lg((a + b) / (2 sqrt(a b))).
    const std::vector<float> ab = {1, 4, 1, 4, 1, 4};
    double g = 0;
    EXPECT_NEAR(CTVSNRBandsTable::CalcSMF(ab.data(), 6, &g), 10 * std::log10(1.25), 1e-6);
    EXPECT_NEAR(g, 4 * 2 / 2.5, 1e-12);
    EXPECT_EQ(CTVSNRBandsTable::CalcSMF(ab.data(), 0, &g), 0.0f);
    EXPECT_EQ(g, 0.0);
    const std::vector<float> zeros(8, 0.0f);
    EXPECT_EQ(CTVSNRBandsTable::CalcSMF(zeros.data(), 8, nullptr), 0.0f);
}

TEST(CTVSNRBandsTable, FlatnessOfWideBandsDoesNotOverflow) {
    // A plain product of 3000 scaled values of 4 would be 4^3000.
    const std::vector<float> flat(3000, 0.37f);
    double g = 0;
    EXPECT_NEAR(CTVSNRBandsTable::CalcSMF(flat.data(), 3000, &g), 0.0, kFlatTol);
    EXPECT_NEAR(g, 4.0, 1e-9);

    // Noise-like powers (exponentially distributed, as a periodogram of white noise): the
    // product grows as about 2.25^n. The flatness tends to 10 gamma / ln 10 = 2.507 dB.
    std::mt19937 random(20240611u);
    std::exponential_distribution<float> power(1.0f);
    std::vector<float> noise(4000);
    for (float& v : noise) {
        v = power(random);
    }
    const float flatness = CTVSNRBandsTable::CalcSMF(noise.data(), 4000, &g);
    EXPECT_NEAR(flatness, DirectFlatness(noise), 1e-4);
    EXPECT_NEAR(flatness, 2.507, 0.2);
}

TEST(CTVSNRBandsTable, FlatnessOfVeryUnevenBandsDoesNotUnderflow) {
    // 1 and 1e-30 alternating over 64 values: a plain product near 1e-920 would be 0.
    std::vector<float> uneven(64);
    for (std::size_t k = 0; k < uneven.size(); ++k) {
        uneven[k] = k % 2 == 0 ? 1.0f : 1e-30f;
    }
    EXPECT_NEAR(CTVSNRBandsTable::CalcSMF(uneven.data(), 64, nullptr), DirectFlatness(uneven),
                1e-3);
    EXPECT_NEAR(DirectFlatness(uneven), 10 * std::log10(5e14), 1e-6);
}

TEST(CTVSNRBandsTable, FlatnessEqualsThePlainProductWhereItFits) {
    std::mt19937 random(7u);
    std::uniform_real_distribution<float> value(0.01f, 10.0f);
    int compared = 0;
    for (int n = 1; n <= 400; ++n) {
        std::vector<float> x(static_cast<std::size_t>(n));
        for (float& v : x) {
            v = value(random);
        }
        // The plain form: the product of the scaled values, in double.
        double magnitude = 0;
        for (float v : x) {
            magnitude += std::fabs(v);
        }
        magnitude /= n;
        double sum = 0;
        double product = 1;
        for (float v : x) {
            const double s = (4.0f * std::fabs(v)) / magnitude;
            sum += s;
            product *= s;
        }
        if (!(product >= DBL_MIN && product <= DBL_MAX)) {
            continue;
        }
        const double plainG = std::pow(product, 1.0 / n);
        const float plainFlatness = 10.0f * psycho::Lg(static_cast<float>((sum / n) / plainG));
        double g = 0;
        SCOPED_TRACE(n);
        EXPECT_EQ(CTVSNRBandsTable::CalcSMF(x.data(), n, &g), plainFlatness);
        EXPECT_EQ(g, plainG);
        ++compared;
    }
    EXPECT_GT(compared, 300);
}

TEST(CTVSNRBandsTable, WideBandsAt16kHz) {
    // Zwicker's division at 16000 Hz: the upper bands span well over 500 bins each.
    TBinGrid grid;
    grid.sampleRate = 16000;
    grid.half = 8192;
    CTVSNRBandsTable table;
    ASSERT_TRUE(table.Init(dCvikersBands, kCvikersBandsCount, &grid));
    ASSERT_EQ(table.GetAmountOfBands(), 22);
    EXPECT_GT(table[20].hiBin - table[20].loBin, 1000);
    const std::vector<float> flat(8193, 1e-3f);
    table.CalculateLogBands(flat.data(), 8192, false, false);
    for (int i = 0; i < table.GetAmountOfBands(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].flatness.count, 1);
        EXPECT_NEAR(table[i].flatness.mean, 0.0, kFlatTol);
        EXPECT_FLOAT_EQ(static_cast<float>(table[i].meanLevel.mean), -30.0f);
    }
}

TEST(CTVSNRBandsTable, ArrayHelpers) {
    const float x[] = {5, -1, 7, 3, 2};
    EXPECT_EQ(CTVSNRBandsTable::CalcMin(x, 5), -1);
    EXPECT_EQ(CTVSNRBandsTable::CalcMax(x, 5), 7);
    EXPECT_EQ(CTVSNRBandsTable::CalcMin(x, 1), 5);
    EXPECT_EQ(CTVSNRBandsTable::CalcMin(x, 0), 0);
    EXPECT_FLOAT_EQ(CTVSNRBandsTable::CalcAvg(x, 5), 3.2f);
    EXPECT_EQ(CTVSNRBandsTable::CalcAvg(x, 0), 0);
    // Windows from 0 while j < 2 and j + 3 < 5: (5 - 1 + 7) / 3 and (-1 + 7 + 3) / 3.
    EXPECT_DOUBLE_EQ(CTVSNRBandsTable::CalcMin3X(x, 5, 0, 2), 3);
    EXPECT_DOUBLE_EQ(CTVSNRBandsTable::CalcMax3X(x, 5, 0, 2), 11 / 3.0);
    EXPECT_DOUBLE_EQ(CTVSNRBandsTable::CalcMax3X(x, 5, 2, 4), 7);  // no window: x[start]
}

TEST(CTVSNRBandsTable, OperationsOutsideTheEngine) {
    const TSourceBand rows[] = {Band(1000, 800), Band(2000, 800)};  // bins 2 .. 3; 5 .. 6
    const TBinGrid grid = SmallGrid();
    CTVSNRBandsTable table;
    ASSERT_TRUE(table.Init(rows, 2, &grid));
    const float x[] = {0, 0, 0, 3, 0, 0, 5, 0, 0, 0, 0, 0, 0};
    table.CalculateBands(x, 13, false, true);  // spreads 3 and 5
    EXPECT_FALSE(table.IsValid());
    EXPECT_DOUBLE_EQ(table.LLIntegrate(), (3.0 / 800 + 5.0 / 800) / 2);
    testing::internal::CaptureStdout();
    EXPECT_DOUBLE_EQ(table.Integrate(false), 8);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("0) 3.000000 :: 0.375000 :: 2.666667 :: "), std::string::npos);
    table.Minimize();  // the smallest spread (3) uplifted off band 1 only
    EXPECT_DOUBLE_EQ(table[0].spread.mean, 3);
    EXPECT_DOUBLE_EQ(table[1].spread.mean, 2);
    EXPECT_EQ(table[1].spread.count, 2);
    table.Multiply(1.5);
    EXPECT_DOUBLE_EQ(table[1].spread.mean, 3);
    EXPECT_DOUBLE_EQ(table.GetMaxRBound(), 2400);
    table.CheckTable();
    EXPECT_EQ(table.GetAmountOfBands(), 2);
}

}  // namespace
