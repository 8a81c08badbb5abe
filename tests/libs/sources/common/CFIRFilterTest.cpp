#include "libs/sources/common/CFIRFilter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

// Expected taps below come from the design formulas evaluated separately; only the
// last bits of sin, cos and the I0 series may differ.
constexpr double kTapTol = 1e-12;
// The I0 series stops once a term is below 1e-7 of the sum; its tail is smaller.
constexpr double kBesselRelTol = 1e-6;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTrueTwoPi = 6.283185307179586;

enum EKind { LP, HP, BP, BS };

// Edges in the order of the design call's own arguments.
int Design(CFIRFilter& f, EKind kind, double rate, const double e[4], double A) {
    switch (kind) {
        case LP:
            return f.MakeLPFilter(rate, e[0], e[1], A);
        case HP:
            return f.MakeHPFilter(rate, e[0], e[1], A);
        case BP:
            return f.MakeBPFilter(rate, e[0], e[1], e[2], e[3], A);
        case BS:
            return f.MakeBSFilter(rate, e[0], e[1], e[2], e[3], A);
    }
    return 0;
}

std::vector<double> Taps(const CFIRFilter& f) {
    std::vector<double> taps;
    for (int i = 0; i < f.GetAmountOfFilterCoefficients(); ++i) {
        taps.push_back(f.GetFilterCoefficient(i));
    }
    return taps;
}

// Gain in dB of a steady tone: the output after the filter has filled is fitted by
// least squares with a sine and a cosine of the tone's frequency, which is exact for
// a pure tone whatever the number of periods.
double ToneGainDb(CFIRFilter& f, double freq, double rate) {
    f.ReSetHistory();
    const int n = f.GetAmountOfFilterCoefficients();
    const int total = n + 4000;
    const double w = kTrueTwoPi * freq / rate;
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (int i = 0; i < total; ++i) {
        const double y = f.fir_filter(std::sin(w * i));
        if (i >= n - 1) {
            const double s = std::sin(w * i);
            const double c = std::cos(w * i);
            ss += s * s;
            sc += s * c;
            cc += c * c;
            ys += y * s;
            yc += y * c;
        }
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return 20.0 * std::log10(std::hypot(a, b));
}

struct HandCase {
    const char* name;
    EKind kind;
    double edges[4];
    double A;
    int n;
    std::vector<double> half;  // taps[0] .. taps[M]; the rest mirrors them
};

// At 8000 Hz. Worked out from the design steps with pi = 3.14159:
//  LP 1000/3000 at 20 dB: w = 0.25, M = trunc(12 / 7.25) = 1, beta = 0, c = 0.5,
//    h[1] = sin(3.14159 * 0.5) / 3.14159.
//  LP 1000/3000 at 30 dB: M = trunc(22 / 7.25) = 3, beta = 0.5842 * 9^0.4 + 0.07886 * 9;
//    h[2] = sin(6.28318) / 6.28318 is not quite 0 because of the rounded pi.
//  HP 1000/3000 at 20 dB: centre 1 - c, h[k] negated.
//  BP 400/1600/2000/3200 at 20 dB: w = 0.15, M = 2, c1 = 0.125, c2 = 0.325, b = 0.2;
//    h[1] = 2 sin(0.2 pi) cos(0.45 pi) / pi.
//  BS with the same edges at 25 dB: M = 3, beta = 0.5842 * 4^0.4 + 0.07886 * 4,
//    centre 1 - 2b = 0.6.
//  LP 400/2000 at 50 dB: w = 0.2, M = trunc(42 / 5.8) = 7, beta = 0.1102 * (50 - 8.71).
//  LP 2000/3200 at 10 dB: M = trunc(2 / 4.35) = 0, a single tap c = 0.65.
const HandCase kHandCases[] = {
    {"LP_beta0", LP, {1000, 3000, 0, 0}, 20, 3, {0.31831015504859639, 0.5}},
    {"LP_kaiser",
     LP,
     {1000, 3000, 0, 0},
     30,
     7,
     {-0.042860944316555537, 2.9445909444053845e-07, 0.29221196738989119, 0.5}},
    {"HP_beta0", HP, {1000, 3000, 0, 0}, 20, 3, {-0.31831015504859639, 0.5}},
    {"BP_beta0",
     BP,
     {400, 1600, 2000, 3200},
     20,
     5,
     {-0.28791391726896631, 0.058537554280299664, 0.4}},
    {"BS_kaiser",
     BS,
     {400, 1600, 2000, 3200},
     25,
     7,
     {0.061258272276288141, 0.24297633142693442, -0.056172982074884685, 0.6}},
    {"LP_beta_above_50",
     LP,
     {400, 2000, 0, 0},
     50,
     15,
     {0.00076906730627861024, -0.0049888806186080556, -0.019770320385614552, -0.023030229425130402,
      0.022329112342103694, 0.12812137188565198, 0.24714351105343765, 0.3}},
    {"LP_single_tap", LP, {2000, 3200, 0, 0}, 10, 1, {0.65}},
};

TEST(CFIRFilter, TapsWorkedOutByHand) {
    for (const auto& c : kHandCases) {
        SCOPED_TRACE(c.name);
        CFIRFilter f;
        ASSERT_EQ(Design(f, c.kind, 8000, c.edges, c.A), c.n);
        ASSERT_EQ(f.GetAmountOfFilterCoefficients(), c.n);
        const int m = (c.n - 1) / 2;
        ASSERT_EQ(static_cast<int>(c.half.size()), m + 1);
        for (int i = 0; i <= m; ++i) {
            EXPECT_NEAR(f.GetFilterCoefficient(i), c.half[i], kTapTol) << "tap " << i;
            EXPECT_EQ(f.GetFilterCoefficient(c.n - 1 - i), f.GetFilterCoefficient(i));
        }
        // Filtering an impulse gives the taps back in order.
        std::vector<double> impulse(c.n, 0.0);
        impulse[0] = 1.0;
        f.fir_filter(impulse.data(), c.n);
        EXPECT_EQ(impulse, Taps(f));
    }
}

TEST(CFIRFilter, DetectorDesignsHaveTheirLengthAndWindow) {
    CFIRFilter f;
    // w = 0.05: 17 / 1.45 = 11.72, M = 11.
    ASSERT_EQ(f.MakeLPFilter(8000, 400, 800, 25), 23);
    // Outermost tap: ideal h[11] with c = 0.15 times the Kaiser weight 1 / I0(beta),
    // here with the library's Bessel function as an independent reference.
    const double beta = 0.5842 * std::pow(4.0, 0.4) + 0.07886 * 4.0;
    const double h11 = std::sin(3.14159 * 0.15 * 11) / (3.14159 * 11);
    EXPECT_NEAR(f.GetFilterCoefficient(0), h11 / std::cyl_bessel_i(0.0, beta), 1e-9);
    EXPECT_NEAR(f.GetFilterCoefficient(11), 0.15, kTapTol);
    // w = 0.0375: 32 / 1.0875 = 29.43, M = 29.
    EXPECT_EQ(f.MakeHPFilter(8000, 800, 1100, 40), 59);
    const double betaHp = 0.5842 * std::pow(19.0, 0.4) + 0.07886 * 19.0;
    const double h29 = -std::sin(3.14159 * (0.1 + 0.1375) * 29) / (3.14159 * 29);
    EXPECT_NEAR(f.GetFilterCoefficient(0), h29 / std::cyl_bessel_i(0.0, betaHp), 1e-9);
}

TEST(CFIRFilter, LengthLimitIsHalfLength500) {
    CFIRFilter f;
    // rate 1000, edges 100/102: w = 0.002; (A - 8) / 0.058 is 500.5 and 501.7.
    ASSERT_EQ(f.MakeLPFilter(1000, 100, 102, 37.029), 1001);
    double sum = 0.0;
    for (int i = 0; i < 1001; ++i) {
        sum += f.GetFilterCoefficient(i);
    }
    EXPECT_NEAR(sum, 1.0, 0.05);  // unit gain at DC within the pass-band ripple
    EXPECT_NE(f.GetFilterCoefficient(1000), 0.0);
    EXPECT_EQ(f.GetFilterCoefficient(1001), 0.0);
    EXPECT_EQ(f.GetFilterCoefficient(-1), 0.0);

    EXPECT_EQ(f.MakeLPFilter(1000, 100, 102, 37.1), FIR_ERR_LP_TOO_LONG);
    EXPECT_EQ(f.GetAmountOfFilterCoefficients(), 2 * 501 + 1);  // kept as designed
    EXPECT_EQ(f.GetFilterCoefficient(0), 0.0);
}

TEST(CFIRFilter, BesselSeries) {
    EXPECT_EQ(CFIRFilter::izero(0.0), 1.0);
    for (double x : {0.5, 1.0, 2.1166, 5.0, 12.0, 21.08, 100.0}) {
        SCOPED_TRACE(x);
        const double ref = std::cyl_bessel_i(0.0, x);
        EXPECT_NEAR(CFIRFilter::izero(x) / ref, 1.0, kBesselRelTol);
    }
    // Overflowing arguments end with infinity instead of looping.
    EXPECT_TRUE(std::isinf(CFIRFilter::izero(1000.0)));
    EXPECT_TRUE(std::isinf(CFIRFilter::izero(kInf)));
    EXPECT_TRUE(std::isnan(CFIRFilter::izero(kNaN)));
}

struct ResponseCase {
    const char* name;
    EKind kind;
    double rate;
    double edges[4];
    double A;
    double stopBoundDb;
};

// The Kaiser length estimate with the half length truncated leaves the first side
// lobe right at the stop edge a few dB short of A (for example 37.5 dB of 40); from
// a fifth of the transition width on, the stop band holds the attenuation asked for.
constexpr double kStopMargin = 0.2;

// clang-format off
const ResponseCase kResponseCases[] = {
    {"LP_echo_prefilter", LP, 8000,  {400, 800, 0, 0},        25, -25},
    {"HP_click_prefilter", HP, 8000, {800, 1100, 0, 0},       40, -40},
    {"LP_antialias_16k",  LP, 16000, {3800, 4200, 0, 0},      25, -25},
    {"LP_60dB",           LP, 8000,  {1000, 1200, 0, 0},      60, -60},
    {"HP_60dB",           HP, 8000,  {1000, 1400, 0, 0},      60, -60},
    {"BP_40dB",           BP, 8000,  {500, 700, 1500, 1700},  40, -40},
    {"BS_40dB",           BS, 8000,  {500, 800, 1800, 2100},  40, -40},
    {"BS_30dB",           BS, 8000,  {1000, 1200, 2000, 2200}, 30, -30},
    // Below 21 dB beta is 0 (plain truncation of the ideal response), whose side
    // lobes stay near -18.5 dB however much is asked for.
    {"BP_20dB_rectangular", BP, 8000, {300, 600, 1500, 1800}, 20, -18},
};

// clang-format on

struct Band {
    double lo;
    double hi;
};

void Bands(const ResponseCase& c, std::vector<Band>& pass, std::vector<Band>& stop) {
    const double* e = c.edges;
    const double nyq = c.rate / 2;
    const double d = kStopMargin * (e[1] - e[0]);
    const double guard = 10.0;  // keeps the fit away from 0 Hz and the Nyquist frequency
    switch (c.kind) {
        case LP:
            pass = {{guard, e[0]}};
            stop = {{e[1] + d, nyq - guard}};
            break;
        case HP:
            pass = {{e[1], nyq - guard}};
            stop = {{guard, e[0] - d}};
            break;
        case BP:
            pass = {{e[1], e[2]}};
            stop = {{guard, e[0] - d}, {e[3] + d, nyq - guard}};
            break;
        case BS:
            pass = {{guard, e[0]}, {e[3], nyq - guard}};
            stop = {{e[1] + d, e[2] - d}};
            break;
    }
}

TEST(CFIRFilter, TonesShowTheResponseAskedFor) {
    constexpr int kTonesPerBand = 16;
    for (const auto& c : kResponseCases) {
        SCOPED_TRACE(c.name);
        CFIRFilter f;
        ASSERT_GT(Design(f, c.kind, c.rate, c.edges, c.A), 0);
        // Window designs have about equal ripple in both bands, and the short design
        // leaves up to three times the ripple asked for at the band edges.
        const double delta = std::pow(10.0, -c.A / 20.0);
        const double passTolDb = 20.0 * std::log10(1.0 + 3.0 * delta);
        std::vector<Band> pass;
        std::vector<Band> stop;
        Bands(c, pass, stop);
        for (const Band& b : pass) {
            for (int i = 0; i < kTonesPerBand; ++i) {
                const double freq = b.lo + (b.hi - b.lo) * i / (kTonesPerBand - 1);
                EXPECT_NEAR(ToneGainDb(f, freq, c.rate), 0.0, passTolDb) << freq << " Hz";
            }
        }
        for (const Band& b : stop) {
            for (int i = 0; i < kTonesPerBand; ++i) {
                const double freq = b.lo + (b.hi - b.lo) * i / (kTonesPerBand - 1);
                EXPECT_LT(ToneGainDb(f, freq, c.rate), c.stopBoundDb) << freq << " Hz";
            }
        }
    }
}

TEST(CFIRFilter, AllFormsFilterAlike) {
    CFIRFilter f;
    ASSERT_EQ(f.MakeHPFilter(8000, 800, 1100, 40), 59);
    std::vector<double> x(300);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = 0.6 * std::sin(0.37 * i) + 0.3 * std::sin(2.1 * i) + (i % 17 == 0 ? 0.5 : 0.0);
    }
    std::vector<double> single;
    for (double v : x) {
        single.push_back(f.fir_filter(v));
    }

    f.ReSetHistory();
    std::vector<double> block = x;
    f.fir_filter(block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(block, single);

    // The float forms compute in double from the float input.
    std::vector<float> xf(x.begin(), x.end());
    CFIRFilter g;
    ASSERT_EQ(g.MakeHPFilter(8000, 800, 1100, 40), 59);
    std::vector<float> expectedF;
    for (float v : xf) {
        expectedF.push_back(static_cast<float>(g.fir_filter(static_cast<double>(v))));
    }
    g.ReSetHistory();
    std::vector<float> singleF;
    for (float v : xf) {
        singleF.push_back(g.fir_filter(v));
    }
    EXPECT_EQ(singleF, expectedF);
    g.ReSetHistory();
    std::vector<float> blockF = xf;
    g.fir_filter(blockF.data(), static_cast<int>(blockF.size()));
    EXPECT_EQ(blockF, expectedF);
}

TEST(CFIRFilter, ShortFormSaturatesAndTruncatesTowardZero) {
    // Taps {h, 0.5, h} with h = 0.3183...: gain 1.137 at DC, so a steady input of
    // 30000 overshoots the 16-bit range. Outputs of the first three samples are
    // x * h, x * (h + 0.5) and x * (2h + 0.5).
    CFIRFilter f;
    ASSERT_EQ(f.MakeLPFilter(8000, 1000, 3000, 20), 3);

    struct Row {
        short in;
        short out[4];
    };

    const Row rows[] = {
        {30000, {9549, 24549, 32767, 32767}},
        {-30000, {-9549, -24549, -32768, -32768}},
        {5, {1, 4, 5, 5}},       // 1.59, 4.09, 5.68: not rounded
        {-5, {-1, -4, -5, -5}},  // -1.59, -4.09, -5.68: not floored
        {0, {0, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        f.ReSetHistory();
        short buf[4] = {r.in, r.in, r.in, r.in};
        f.fir_filter(buf, 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(buf[i], r.out[i]) << "sample " << i;
        }
    }
}

TEST(CFIRFilter, HistoryRestartsOnResetAndNewDesign) {
    CFIRFilter f;
    ASSERT_EQ(f.MakeLPFilter(8000, 1000, 3000, 30), 7);
    const std::vector<double> taps = Taps(f);
    std::vector<double> noise = {0.3, -0.7, 0.2, 0.9, -0.1, 0.4, 0.8};
    f.fir_filter(noise.data(), 7);

    f.ReSetHistory();
    std::vector<double> impulse(7, 0.0);
    impulse[0] = 1.0;
    f.fir_filter(impulse.data(), 7);
    EXPECT_EQ(impulse, taps);

    f.fir_filter(noise.data(), 7);
    ASSERT_EQ(f.MakeLPFilter(8000, 1000, 3000, 30), 7);
    std::vector<double> again(7, 0.0);
    again[0] = 1.0;
    f.fir_filter(again.data(), 7);
    EXPECT_EQ(again, taps);
}

struct ErrorCase {
    const char* name;
    EKind kind;
    double rate;
    double edges[4];
    double A;
    int code;
};

// clang-format off
const ErrorCase kErrorCases[] = {
    {"LP_pass_zero",        LP, 8000, {0, 800, 0, 0},         25,     -7},
    {"LP_pass_negative",    LP, 8000, {-10, 800, 0, 0},       25,     -7},
    {"LP_pass_nan",         LP, 8000, {kNaN, 800, 0, 0},      25,     -7},
    {"LP_rate_negative",    LP, -8000, {400, 800, 0, 0},      25,     -7},
    {"LP_rate_nan",         LP, kNaN, {400, 800, 0, 0},       25,     -7},
    {"LP_rate_zero",        LP, 0,    {400, 800, 0, 0},       25,     -7},
    {"LP_rate_inf",         LP, kInf, {400, 800, 0, 0},       25,     -7},
    {"LP_pass_nyquist",     LP, 8000, {4000, 4100, 0, 0},     25,     -8},
    {"LP_stop_eq_pass",     LP, 8000, {800, 800, 0, 0},       25,     -9},
    {"LP_stop_below_pass",  LP, 8000, {800, 400, 0, 0},       25,     -9},
    {"LP_stop_nan",         LP, 8000, {400, kNaN, 0, 0},      25,     -9},
    {"LP_stop_nyquist",     LP, 8000, {400, 4000, 0, 0},      25,     -10},
    {"LP_A_low",            LP, 8000, {400, 800, 0, 0},       9.99,   -11},
    {"LP_A_nan",            LP, 8000, {400, 800, 0, 0},       kNaN,   -11},
    {"LP_A_high",           LP, 8000, {400, 800, 0, 0},       200.01, -12},
    {"LP_A_inf",            LP, 8000, {400, 800, 0, 0},       kInf,   -12},
    {"LP_too_long",         LP, 8000, {400, 401, 0, 0},       200,    -1},
    // A width of 1.25e-10 gives M near 4.7e9, far above the int range.
    {"LP_tiny_width",       LP, 8000, {2000, 2000.000001, 0, 0}, 25,  -1},
    {"HP_stop_zero",        HP, 8000, {0, 1100, 0, 0},        40,     -14},
    {"HP_stop_nyquist",     HP, 8000, {4000, 4100, 0, 0},     40,     -15},
    {"HP_pass_eq_stop",     HP, 8000, {800, 800, 0, 0},       40,     -16},
    {"HP_pass_nan",         HP, 8000, {800, kNaN, 0, 0},      40,     -16},
    {"HP_pass_nyquist",     HP, 8000, {800, 4000, 0, 0},      40,     -17},
    {"HP_A_low",            HP, 8000, {800, 1100, 0, 0},      9.99,   -11},
    {"HP_A_high",           HP, 8000, {800, 1100, 0, 0},      200.01, -12},
    {"HP_too_long",         HP, 8000, {800, 800.001, 0, 0},   40,     -2},
    {"BP_stop1_zero",       BP, 8000, {0, 700, 1500, 1700},   40,     -18},
    {"BP_stop1_nyquist",    BP, 8000, {4000, 4100, 4200, 4300}, 40,   -19},
    {"BP_pass1_le_stop1",   BP, 8000, {700, 700, 1500, 1700}, 40,     -20},
    {"BP_pass1_nyquist",    BP, 8000, {500, 4000, 4100, 4200}, 40,    -21},
    {"BP_pass2_le_pass1",   BP, 8000, {500, 700, 700, 900},   40,     -22},
    {"BP_pass2_nyquist",    BP, 8000, {500, 700, 4000, 4200}, 40,     -23},
    {"BP_stop2_le_pass2",   BP, 8000, {500, 700, 1500, 1500}, 40,     -24},
    {"BP_stop2_nyquist",    BP, 8000, {500, 700, 1500, 4000}, 40,     -25},
    {"BP_A_low",            BP, 8000, {500, 700, 1500, 1700}, 9.99,   -11},
    {"BP_A_high",           BP, 8000, {500, 700, 1500, 1700}, 200.01, -12},
    {"BP_widths_differ",    BP, 8000, {500, 700, 1500, 1800}, 40,     -3},
    {"BP_too_long",         BP, 8000, {500, 500.01, 1500, 1500.01}, 40, -4},
    {"BS_pass1_zero",       BS, 8000, {0, 800, 1800, 2100},   40,     -26},
    {"BS_pass1_nyquist",    BS, 8000, {4000, 4100, 4200, 4300}, 40,   -27},
    {"BS_stop1_le_pass1",   BS, 8000, {800, 800, 1800, 2100}, 40,     -28},
    {"BS_stop1_nyquist",    BS, 8000, {500, 4000, 4100, 4200}, 40,    -29},
    {"BS_stop2_le_stop1",   BS, 8000, {500, 800, 800, 1100},  40,     -30},
    {"BS_stop2_nyquist",    BS, 8000, {500, 800, 4000, 4300}, 40,     -31},
    {"BS_pass2_le_stop2",   BS, 8000, {500, 800, 1800, 1800}, 40,     -32},
    {"BS_pass2_nyquist",    BS, 8000, {500, 800, 1800, 4000}, 40,     -33},
    {"BS_A_low",            BS, 8000, {500, 800, 1800, 2100}, 9.99,   -11},
    {"BS_A_high",           BS, 8000, {500, 800, 1800, 2100}, 200.01, -12},
    {"BS_widths_differ",    BS, 8000, {500, 800, 1800, 2000}, 40,     -5},
    {"BS_too_long",         BS, 8000, {500, 500.01, 1800, 1800.01}, 40, -6},
};

// clang-format on

bool IsLengthCode(int code) {
    return code == -1 || code == -2 || code == -4 || code == -6;
}

TEST(CFIRFilter, RefusesEveryOutOfRangeArgument) {
    for (const auto& c : kErrorCases) {
        SCOPED_TRACE(c.name);
        // Start from a working design: a failed call must leave no taps behind.
        CFIRFilter f;
        ASSERT_EQ(f.MakeLPFilter(8000, 400, 800, 25), 23);
        EXPECT_EQ(Design(f, c.kind, c.rate, c.edges, c.A), c.code);
        EXPECT_STRNE(CFIRFilter::TranslateError(c.code), "Unknown error!");
        EXPECT_EQ(f.GetFilterCoefficient(0), 0.0);
        const int n = f.GetAmountOfFilterCoefficients();
        if (IsLengthCode(c.code)) {
            // M and N stay as designed: above the limit, odd, and without taps.
            EXPECT_GT(n, 2 * CFIRFilter::kMaxHalfLength + 1);
            EXPECT_EQ(n % 2, 1);
            EXPECT_EQ(f.GetFilterCoefficient(n - 1), 0.0);
        } else {
            EXPECT_EQ(n, 0);
        }
        // Filtering without taps touches nothing beyond the caller's buffer.
        double buf[3] = {1.0, 2.0, 3.0};
        f.fir_filter(buf, 3);
        EXPECT_EQ(buf[0], 0.0);
        EXPECT_EQ(buf[2], 0.0);
        short sbuf[2] = {100, -100};
        f.fir_filter(sbuf, 2);
        EXPECT_EQ(sbuf[1], 0);
    }
}

TEST(CFIRFilter, UncheckedStepsStayInsideTheirArrays) {
    CFIRFilter f;
    EXPECT_EQ(f.filter_length(25, 0.05), 23);
    // A width that sends M past the int range saturates instead.
    const int huge = f.filter_length(25, 1e-300);
    EXPECT_GT(huge, 1001);
    EXPECT_EQ(huge % 2, 1);
    EXPECT_EQ(f.filter_length(25, kNaN), huge);
    EXPECT_EQ(f.filter_length(25, 0.0), huge);

    EXPECT_EQ(f.CreateLPFilter(25, 0.05, 0.1), 23);
    EXPECT_EQ(f.GetAmountOfFilterCoefficients(), 23);
    EXPECT_EQ(f.GetFilterCoefficient(0), 0.0);  // no taps are built
    // Edges in the wrong order give a negative half length, refused like a long one.
    EXPECT_EQ(f.CreateLPFilter(25, 0.1, 0.05), FIR_ERR_LP_TOO_LONG);
    EXPECT_EQ(f.CreateHPFilter(25, 0.1, 0.05), FIR_ERR_HP_TOO_LONG);
    EXPECT_EQ(f.CreateBPFilter(25, 0.1, 0.05, 0.3, 0.25), FIR_ERR_BP_TOO_LONG);
    EXPECT_EQ(f.CreateBSFilter(25, 0.1, 0.05, 0.3, 0.25), FIR_ERR_BS_TOO_LONG);
    EXPECT_EQ(f.CreateBPFilter(25, 0.05, 0.1, 0.3, 0.36), FIR_ERR_BP_WIDTHS_DIFFER);
    EXPECT_EQ(f.CreateBSFilter(25, 0.05, 0.1, 0.3, 0.36), FIR_ERR_BS_WIDTHS_DIFFER);
    EXPECT_EQ(f.CreateBSFilter(25, 0.05, 0.1, 0.3, 0.35), 23);

    // After a real design the unchecked step changes N but never the taps it reads.
    ASSERT_EQ(f.MakeLPFilter(8000, 1000, 3000, 20), 3);
    EXPECT_EQ(f.CreateLPFilter(25, 0.05, 0.1), 23);
    EXPECT_NE(f.GetFilterCoefficient(2), 0.0);
    EXPECT_EQ(f.GetFilterCoefficient(3), 0.0);
}

TEST(CFIRFilter, ErrorTexts) {
    struct Text {
        int code;
        const char* text;
    };

    const char* const tooLong = "The length of the filter exceeds the maximum permissible value.";
    const char* const widths = "The width of the cut-off should be the same.";
    const Text texts[] = {
        {0, "Unknown error!"},
        {-1, tooLong},
        {-2, tooLong},
        {-3, widths},
        {-4, tooLong},
        {-5, widths},
        {-6, tooLong},
        {-7, "dBandPass can not take a negative value."},
        {-8, "dBandPass must be less than half the sampling frequency."},
        {-9, "dBandStop value can not be less than the value dBandPass."},
        {-10, "dBandStop must be less than half the sampling frequency."},
        {-11, "dStopBandAttentuation value must be greater than 10."},
        {-12, "dStopBandAttentuation value must not exceed 200."},
        {-13, "Unknown error!"},
        {-14, "dBandStop can not take a negative value."},
        {-15, "dBandStop must be less than half the sampling frequency."},
        {-16, "dBandPass value can not be less than the value dBandStop."},
        {-17, "dBandPass must be less than half the sampling frequency."},
        {-18, "dBandStop1 can not take a negative value."},
        {-19, "dBandStop1 must be less than half the sampling frequency."},
        {-20, "dBandPass1 value can not be less than the value dBandStop1."},
        {-21, "dBandPass 1 should be less than half the sampling frequency."},
        {-22, "dBandPass2 value can not be less than 1 BandPass."},
        {-23, "dBandPass2 must be less than half the sampling frequency."},
        {-24, "dBandStop2 value can not be less than the value dBandPass2."},
        {-25, "dBandStop2 must be less than half the sampling frequency."},
        {-26,
         "Began to carve BS-band filter set incorrectly. dBandPass1 value must be greater than "
         "0."},
        {-27,
         "Began to carve BS-band filter set incorrectly. DBandPass1 value can not exceed half "
         "the sampling frequency."},
        {-28, "The value dBandStop1 must be greater than dBandPass1."},
        {-29, "dBandStop1 value should be less than half the sampling frequency."},
        {-30, "The value dBandStop2 must be greater than dBandStop1."},
        {-31, "dBandStop2 value should be less than half the sampling frequency."},
        {-32, "The value dBandPass2 must be greater than dBandStop2."},
        {-33, "dBandPass2 value should be less than half the sampling frequency."},
    };
    static_assert(std::size(texts) == CFIRFilter::kErrorsNamesCount);
    for (const Text& t : texts) {
        SCOPED_TRACE(t.code);
        EXPECT_STREQ(CFIRFilter::TranslateError(t.code), t.text);
        EXPECT_STREQ(CFIRFilter::pErrorsNames[-t.code], t.text);
    }
    for (int code : {1, 5, -34, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(code);
        EXPECT_STREQ(CFIRFilter::TranslateError(code), "Unknown error!");
    }
}

}  // namespace
