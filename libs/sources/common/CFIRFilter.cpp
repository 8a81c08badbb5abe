/*
 * Designs symmetric FIR taps from band edges and an attenuation, then convolves samples with them.
 * A Make call releases the old filter, divides the edges by the rate, checks them and hands them
 * to the matching Create step, which fixes the length and writes the ideal response from the
 * outermost tap to the centre. BuildTaps then applies the window, mirrors the half and clears the
 * history. The fir_filter overloads all end in the double version and share that one history, so
 * the output depends on what was fed before.
 */
#include "libs/sources/common/CFIRFilter.h"

#include "libs/sources/common/Tools/SampleSaturation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>

namespace {

// The designs use these rounded constants; the tap values depend on them.
constexpr double kPi = 3.14159;
constexpr double k2Pi = 6.28318;

// Largest half length whose tap count 2M + 1 still fits an int32.
constexpr double kHalfLengthCap = 1073741823.0;

// Truncates the half length toward zero without leaving the int32 range: a tiny
// transition width gives a quotient far above it (NaN counts as too long).
std::int32_t HalfLengthFromDouble(double m) {
    // Converting an out-of-range double to an integer is undefined, so the limits are tested
    // first. At the cap 2M + 1 is 2147483647, the largest int32, and SetLength then refuses it
    // against the limit of 500.
    if (!(m < kHalfLengthCap)) {
        return static_cast<std::int32_t>(kHalfLengthCap);
    }
    if (m <= -kHalfLengthCap) {
        return -static_cast<std::int32_t>(kHalfLengthCap);
    }
    return static_cast<std::int32_t>(m);
}

// Kaiser's empirical fit from attenuation to window shape: A = 60 gives 0.1102 * 51.29 = 5.65, and
// A = 30 gives about 2.12. Below 21 dB beta is 0, which makes every window weight 1.
double KaiserBeta(double A) {
    if (A >= 50.0) {
        return 0.1102 * (A - 8.71);
    }
    if (A >= 21.0) {
        return 0.5842 * std::pow(A - 21.0, 0.4) + 0.07886 * (A - 21.0);
    }
    return 0.0;
}

// Edge over rate. A zero rate gives NaN, which every range check below refuses, in
// place of a division by zero.
double Normalise(double f, double rate) {
    return rate != 0.0 ? f / rate : std::numeric_limits<double>::quiet_NaN();
}

// The range checks are written so that NaN fails them: every argument that is not
// plainly inside its range is refused.
bool Positive(double n) {
    return n > 0.0;
}

bool BelowNyquist(double n) {
    return n < 0.5;
}

bool Below(double a, double b) {
    return a < b;
}

// Both limits are accepted values. The lower one also keeps A - 8 in SetLength positive, so a
// checked design cannot get a negative half length.
int CheckAttenuation(double A) {
    if (!(A >= 10.0)) {
        return FIR_ERR_ATTENUATION_TOO_LOW;
    }
    if (!(A <= 200.0)) {
        return FIR_ERR_ATTENUATION_TOO_HIGH;
    }
    return 0;
}

}  // namespace

// clang-format off
const char* const CFIRFilter::pErrorsNames[kErrorsNamesCount] = {
    "Unknown error!",                                                         //   0
    "The length of the filter exceeds the maximum permissible value.",        //  -1
    "The length of the filter exceeds the maximum permissible value.",        //  -2
    "The width of the cut-off should be the same.",                           //  -3
    "The length of the filter exceeds the maximum permissible value.",        //  -4
    "The width of the cut-off should be the same.",                           //  -5
    "The length of the filter exceeds the maximum permissible value.",        //  -6
    "dBandPass can not take a negative value.",                               //  -7
    "dBandPass must be less than half the sampling frequency.",               //  -8
    "dBandStop value can not be less than the value dBandPass.",              //  -9
    "dBandStop must be less than half the sampling frequency.",               // -10
    "dStopBandAttentuation value must be greater than 10.",                   // -11
    "dStopBandAttentuation value must not exceed 200.",                       // -12
    "Unknown error!",                                                         // -13
    "dBandStop can not take a negative value.",                               // -14
    "dBandStop must be less than half the sampling frequency.",               // -15
    "dBandPass value can not be less than the value dBandStop.",              // -16
    "dBandPass must be less than half the sampling frequency.",               // -17
    "dBandStop1 can not take a negative value.",                              // -18
    "dBandStop1 must be less than half the sampling frequency.",              // -19
    "dBandPass1 value can not be less than the value dBandStop1.",            // -20
    "dBandPass 1 should be less than half the sampling frequency.",           // -21
    "dBandPass2 value can not be less than 1 BandPass.",                      // -22
    "dBandPass2 must be less than half the sampling frequency.",              // -23
    "dBandStop2 value can not be less than the value dBandPass2.",            // -24
    "dBandStop2 must be less than half the sampling frequency.",              // -25
    "Began to carve BS-band filter set incorrectly. dBandPass1 value must be greater than 0.",  // -26
    "Began to carve BS-band filter set incorrectly. DBandPass1 value can not exceed half the sampling frequency.",  // -27
    "The value dBandStop1 must be greater than dBandPass1.",                  // -28
    "dBandStop1 value should be less than half the sampling frequency.",      // -29
    "The value dBandStop2 must be greater than dBandStop1.",                  // -30
    "dBandStop2 value should be less than half the sampling frequency.",      // -31
    "The value dBandPass2 must be greater than dBandStop2.",                  // -32
    "dBandPass2 value should be less than half the sampling frequency.",      // -33
};
// clang-format on
static_assert(std::size(CFIRFilter::pErrorsNames) == CFIRFilter::kErrorsNamesCount);
// Entry -code holds the text of a code, so the lowest code, -33, needs index 33 and a table of 34.
// Adding a lower code means naming it here and extending the table.
static_assert(-FIR_ERR_BS_PASS2_ABOVE_NYQUIST + 1 == CFIRFilter::kErrorsNamesCount);

// A tap count passed by mistake is positive and gets the general text, as does any code below -33.
// The range test precedes the negation, so even the smallest int is never negated.
const char* CFIRFilter::TranslateError(int code) {
    if (code > 0 || code <= -kErrorsNamesCount) {
        return pErrorsNames[0];
    }
    return pErrorsNames[-code];
}

double CFIRFilter::izero(double x) {
    double sum = 1.0;
    double term = 1.0;
    const double halfX = x / 2.0;
    double k = 1.0;
    double factor = 0.0;
    // Term k is ((x/2)^k / k!)^2, built from the previous one without factorials. For x = 2 the
    // terms are 1, 1, 0.25, 0.0278 and so on, adding up to about 2.2796. The loop ends once a term
    // falls below 1e-7 of the sum; a NaN fails that comparison and ends it too.
    do {
        factor = halfX / k;
        k += 1.0;
        factor *= factor;
        term *= factor;
        sum += term;
        // Past about 713 the sum overflows; stop there instead of looping on infinities.
        if (std::isinf(sum)) {
            break;
        }
    } while (term >= 1e-7 * sum);
    return sum;
}

// Empty taps are what make fir_filter return 0, so this also switches the filter off.
void CFIRFilter::Release() {
    m_IdealHalf.fill(0.0);
    m_WindowHalf.fill(0.0);
    m_WindowedHalf.fill(0.0);
    m_M = 0;
    m_N = 0;
    m_Beta = 0.0;
    std::vector<double>().swap(m_Taps);
    std::vector<double>().swap(m_History);
}

// M = (A - 8) / (29 * width), truncated. For A = 60 and edges 1000 and 1500 Hz at 8000 Hz the
// width is 0.0625, so 52 / 1.8125 = 28.69 gives M = 28 and N = 57. The limit of 500 therefore asks
// for a transition wider than about 28.6 Hz at that rate and attenuation. On false M and N keep
// the refused values, so the callers must return before indexing the halves.
bool CFIRFilter::SetLength(double A, double width) {
    m_Beta = KaiserBeta(A);
    const double scaled = 29.0 * width;
    m_M = HalfLengthFromDouble(scaled != 0.0 ? (A - 8.0) / scaled
                                             : std::numeric_limits<double>::quiet_NaN());
    // An odd count gives a true centre tap, which the mirrored halves share, and a delay of
    // exactly M samples.
    m_N = 2 * m_M + 1;
    // Negative M is reachable only through the unchecked steps; it would index the
    // halves from below, so it is refused like a length above the limit.
    return m_M >= 0 && m_M <= kMaxHalfLength;
}

// The range result is dropped, so N may come back above 1001 or negative. Beta, M and N change
// while the taps and history of an earlier design stay.
int CFIRFilter::filter_length(double A, double width) {
    SetLength(A, width);
    return m_N;
}

int CFIRFilter::CreateLPFilter(double A, double n_pass, double n_stop) {
    if (!SetLength(A, n_stop - n_pass)) {
        return FIR_ERR_LP_TOO_LONG;
    }
    // The cut-off lies midway between the edges, so this sum is twice the cut-off, which is also
    // the centre value of the ideal low-pass sin(pi c k) / (pi k). Edges 0.125 and 0.1875 give
    // 0.3125. The centre is stored separately because k = 0 would divide by zero.
    const double c = n_pass + n_stop;
    for (int k = 1; k <= m_M; ++k) {
        m_IdealHalf[m_M - k] = std::sin(kPi * c * k) / (kPi * k);
    }
    m_IdealHalf[m_M] = c;
    return m_N;
}

int CFIRFilter::CreateHPFilter(double A, double n_stop, double n_pass) {
    if (!SetLength(A, n_pass - n_stop)) {
        return FIR_ERR_HP_TOO_LONG;
    }
    // High-pass is a unit impulse minus the low-pass with the same cut-off: the side values change
    // sign and the centre becomes 1 - c.
    const double c = n_stop + n_pass;
    for (int k = 1; k <= m_M; ++k) {
        m_IdealHalf[m_M - k] = -std::sin(kPi * c * k) / (kPi * k);
    }
    m_IdealHalf[m_M] = 1.0 - c;
    return m_N;
}

int CFIRFilter::CreateBPFilter(double A, double edge1, double edge2, double edge3, double edge4) {
    const double width = edge2 - edge1;
    // One M and one beta serve both transitions, so their widths must agree to within 1e-5 of the
    // rate, which is 0.08 Hz at 8000 Hz. The negated form also refuses NaN.
    if (!(std::fabs(width - (edge4 - edge3)) <= 1e-5)) {
        return FIR_ERR_BP_WIDTHS_DIFFER;
    }
    if (!SetLength(A, width)) {
        return FIR_ERR_BP_TOO_LONG;
    }
    const double c1 = (edge1 + edge2) / 2.0;
    const double c2 = (edge3 + edge4) / 2.0;
    const double b = c2 - c1;
    const double mid = (c1 + c2) / 2.0;
    for (int k = 1; k <= m_M; ++k) {
        // The difference of two low-passes with cut-offs c2 and c1, turned into a product by sin u
        // - sin v = 2 sin((u - v)/2) cos((u + v)/2). Edges 300, 500, 3000 and 3200 Hz at 8000 Hz
        // give c1 = 0.05, c2 = 0.3875 and a centre of 0.675.
        m_IdealHalf[m_M - k] = 2.0 * std::sin(kPi * b * k) * std::cos(k2Pi * mid * k) / (kPi * k);
    }
    m_IdealHalf[m_M] = 2.0 * b;
    return m_N;
}

int CFIRFilter::CreateBSFilter(double A, double edge1, double edge2, double edge3, double edge4) {
    const double width = edge2 - edge1;
    if (!(std::fabs(width - (edge4 - edge3)) <= 1e-5)) {
        return FIR_ERR_BS_WIDTHS_DIFFER;
    }
    if (!SetLength(A, width)) {
        return FIR_ERR_BS_TOO_LONG;
    }
    const double c1 = (edge1 + edge2) / 2.0;
    const double c2 = (edge3 + edge4) / 2.0;
    const double b = c2 - c1;
    const double mid = (c1 + c2) / 2.0;
    for (int k = 1; k <= m_M; ++k) {
        // A unit impulse minus the band-pass over the same four edges, so the centre in that
        // example is 1 - 0.675 = 0.325.
        m_IdealHalf[m_M - k] = -2.0 * std::sin(kPi * b * k) * std::cos(k2Pi * mid * k) / (kPi * k);
    }
    m_IdealHalf[m_M] = 1.0 - 2.0 * b;
    return m_N;
}

// Relies on the beta and M left by SetLength and on the ideal half written by the same Create
// call.
void CFIRFilter::FillFilterCoefficients() {
    const double i0Beta = izero(m_Beta);
    for (int i = 0; i < m_M; ++i) {
        // t runs from -1 at the outermost tap towards 0 at the centre, so the weight rises from 1
        // / I0(beta), about 0.02 for A = 60, to 1. With M = 0 the loop does not run, which avoids
        // the division by zero; the centre is set directly.
        const double t = static_cast<double>(i - m_M) / m_M;
        m_WindowHalf[i] = izero(m_Beta * std::sqrt(1.0 - t * t)) / i0Beta;
    }
    m_WindowHalf[m_M] = 1.0;
    for (int i = 0; i <= m_M; ++i) {
        m_WindowedHalf[i] = m_IdealHalf[i] * m_WindowHalf[i];
    }
}

void CFIRFilter::BuildTaps() {
    FillFilterCoefficients();
    std::vector<double> taps(static_cast<std::size_t>(m_N));
    // For M = 2 the taps become h0 h1 h2 h1 h0; at i = M both writes hit the same centre slot.
    for (int i = 0; i <= m_M; ++i) {
        taps[i] = m_WindowedHalf[i];
        taps[m_N - 1 - i] = m_WindowedHalf[i];
    }
    m_Taps = std::move(taps);
    // The history must be as long as the taps, since fir_filter walks both with one index. Zeros
    // make the new filter start from silence.
    m_History.assign(m_Taps.size(), 0.0);
}

// The first failing check decides the code, and the earlier filter is gone even when the arguments
// are refused. A zero rate turns the edges into NaN and so reports -7.
int CFIRFilter::MakeLPFilter(double rate, double pass, double stop, double A) {
    Release();
    const double n_pass = Normalise(pass, rate);
    const double n_stop = Normalise(stop, rate);
    if (!Positive(n_pass)) {
        return FIR_ERR_LP_PASS_NOT_POSITIVE;
    }
    if (!BelowNyquist(n_pass)) {
        return FIR_ERR_LP_PASS_ABOVE_NYQUIST;
    }
    if (!Below(n_pass, n_stop)) {
        return FIR_ERR_LP_STOP_BELOW_PASS;
    }
    if (!BelowNyquist(n_stop)) {
        return FIR_ERR_LP_STOP_ABOVE_NYQUIST;
    }
    if (const int code = CheckAttenuation(A); code != 0) {
        return code;
    }
    // The checks guarantee 0 < pass < stop < 0.5, so the width is positive and the only refusal
    // left is a filter that is too long.
    const int result = CreateLPFilter(A, n_pass, n_stop);
    if (result < 1) {
        return result;
    }
    BuildTaps();
    return m_N;
}

// The stop edge comes first because it is the lower one here. Swapped edges are refused: stop 1500
// and pass 1000 at 8000 Hz return -16.
int CFIRFilter::MakeHPFilter(double rate, double stop, double pass, double A) {
    Release();
    const double n_stop = Normalise(stop, rate);
    const double n_pass = Normalise(pass, rate);
    if (!Positive(n_stop)) {
        return FIR_ERR_HP_STOP_NOT_POSITIVE;
    }
    if (!BelowNyquist(n_stop)) {
        return FIR_ERR_HP_STOP_ABOVE_NYQUIST;
    }
    if (!Below(n_stop, n_pass)) {
        return FIR_ERR_HP_PASS_BELOW_STOP;
    }
    if (!BelowNyquist(n_pass)) {
        return FIR_ERR_HP_PASS_ABOVE_NYQUIST;
    }
    if (const int code = CheckAttenuation(A); code != 0) {
        return code;
    }
    const int result = CreateHPFilter(A, n_stop, n_pass);
    if (result < 1) {
        return result;
    }
    BuildTaps();
    return m_N;
}

// The edges must rise strictly from stop1 to stop2, so an empty pass band with pass1 equal to
// pass2 returns -22.
int CFIRFilter::MakeBPFilter(double rate, double stop1, double pass1, double pass2, double stop2,
                             double A) {
    Release();
    const double n_stop1 = Normalise(stop1, rate);
    const double n_pass1 = Normalise(pass1, rate);
    const double n_pass2 = Normalise(pass2, rate);
    const double n_stop2 = Normalise(stop2, rate);
    if (!Positive(n_stop1)) {
        return FIR_ERR_BP_STOP1_NOT_POSITIVE;
    }
    if (!BelowNyquist(n_stop1)) {
        return FIR_ERR_BP_STOP1_ABOVE_NYQUIST;
    }
    if (!Below(n_stop1, n_pass1)) {
        return FIR_ERR_BP_PASS1_BELOW_STOP1;
    }
    if (!BelowNyquist(n_pass1)) {
        return FIR_ERR_BP_PASS1_ABOVE_NYQUIST;
    }
    if (!Below(n_pass1, n_pass2)) {
        return FIR_ERR_BP_PASS2_BELOW_PASS1;
    }
    if (!BelowNyquist(n_pass2)) {
        return FIR_ERR_BP_PASS2_ABOVE_NYQUIST;
    }
    if (!Below(n_pass2, n_stop2)) {
        return FIR_ERR_BP_STOP2_BELOW_PASS2;
    }
    if (!BelowNyquist(n_stop2)) {
        return FIR_ERR_BP_STOP2_ABOVE_NYQUIST;
    }
    if (const int code = CheckAttenuation(A); code != 0) {
        return code;
    }
    // Unequal transitions are noticed only here, after all range checks: 300, 500, 3000 and 3300
    // Hz at 8000 Hz have widths 0.025 and 0.0375 and return -3.
    const int result = CreateBPFilter(A, n_stop1, n_pass1, n_pass2, n_stop2);
    if (result < 1) {
        return result;
    }
    BuildTaps();
    return m_N;
}

// The edges rise here too, but with the pass edges outside and the stop edges inside. A stop band
// without width, stop1 equal to stop2, returns -30.
int CFIRFilter::MakeBSFilter(double rate, double pass1, double stop1, double stop2, double pass2,
                             double A) {
    Release();
    const double n_pass1 = Normalise(pass1, rate);
    const double n_stop1 = Normalise(stop1, rate);
    const double n_stop2 = Normalise(stop2, rate);
    const double n_pass2 = Normalise(pass2, rate);
    if (!Positive(n_pass1)) {
        return FIR_ERR_BS_PASS1_NOT_POSITIVE;
    }
    if (!BelowNyquist(n_pass1)) {
        return FIR_ERR_BS_PASS1_ABOVE_NYQUIST;
    }
    if (!Below(n_pass1, n_stop1)) {
        return FIR_ERR_BS_STOP1_BELOW_PASS1;
    }
    if (!BelowNyquist(n_stop1)) {
        return FIR_ERR_BS_STOP1_ABOVE_NYQUIST;
    }
    if (!Below(n_stop1, n_stop2)) {
        return FIR_ERR_BS_STOP2_BELOW_STOP1;
    }
    if (!BelowNyquist(n_stop2)) {
        return FIR_ERR_BS_STOP2_ABOVE_NYQUIST;
    }
    if (!Below(n_stop2, n_pass2)) {
        return FIR_ERR_BS_PASS2_BELOW_STOP2;
    }
    if (!BelowNyquist(n_pass2)) {
        return FIR_ERR_BS_PASS2_ABOVE_NYQUIST;
    }
    if (const int code = CheckAttenuation(A); code != 0) {
        return code;
    }
    const int result = CreateBSFilter(A, n_pass1, n_stop1, n_stop2, n_pass2);
    if (result < 1) {
        return result;
    }
    BuildTaps();
    return m_N;
}

// Starts a new signal with the same taps; the length is left alone because it must match them.
void CFIRFilter::ReSetHistory() {
    std::fill(m_History.begin(), m_History.end(), 0.0);
}

double CFIRFilter::GetFilterCoefficient(int i) const {
    // The count of taps, not N, bounds the read: after an unchecked design step N
    // may describe a design whose taps were never built.
    if (i < 0 || i >= m_N || static_cast<std::size_t>(i) >= m_Taps.size()) {
        return 0.0;
    }
    return m_Taps[static_cast<std::size_t>(i)];
}

// A single 1 after silence comes out as the taps in order, with the peak M samples later: 28
// samples, or 3.5 ms, for 57 taps at 8000 Hz. A NaN input spoils N outputs, until it has moved out
// of the history or ReSetHistory is called.
double CFIRFilter::fir_filter(double x) {
    const std::size_t n = m_Taps.size();
    if (n == 0) {
        return 0.0;
    }
    // Moves every sample one place towards the old end, which costs N steps per sample. The ranges
    // overlap, but copying to a lower position is allowed; with one tap the range is empty.
    std::copy(m_History.begin() + 1, m_History.end(), m_History.begin());
    m_History[n - 1] = x;
    double sum = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        // The newest sample, at n - 1, meets tap 0.
        sum += m_Taps[k] * m_History[n - 1 - k];
    }
    return sum;
}

float CFIRFilter::fir_filter(float x) {
    // The cast selects the double overload; without it this function would call itself. Only the
    // result is rounded to float.
    return static_cast<float>(fir_filter(static_cast<double>(x)));
}

// Consecutive blocks join without a seam, because the history carries over from one call to the
// next. A null buffer or a count of 0 or less leaves the history as it was, and without taps the
// buffer is filled with zeros.
void CFIRFilter::fir_filter(double* buf, int n) {
    if (buf == nullptr) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        buf[i] = fir_filter(buf[i]);
    }
}

void CFIRFilter::fir_filter(float* buf, int n) {
    if (buf == nullptr) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        buf[i] = fir_filter(buf[i]);
    }
}

void CFIRFilter::fir_filter(short* buf, int n) {
    if (buf == nullptr) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        // A NaN (fed earlier through the floating forms) gives 0.
        buf[i] = tools::SaturateToShort(fir_filter(static_cast<double>(buf[i])));
    }
}
