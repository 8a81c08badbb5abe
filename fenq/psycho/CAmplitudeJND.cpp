/*
 * Turns spectra into counts of half-JND steps. A spectrum is converted to dB and condensed into
 * one base level; Init then interpolates the JND table to that level, and Quantise divides the
 * bins by half the JND at their frequency. The form and the amplitude given to Init decide how a
 * dB figure is turned back into the units of the spectrum, so they must match the data. Two
 * spectra to be compared share one curve.
 */
#include "fenq/psycho/CAmplitudeJND.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFullScale = 1073676289.0;  // 32767^2

}  // namespace

bool CAmplitudeJND::Init(double level, EInSpecFormType form, double amplitude) {
    m_BaseLevel = level;
    m_Form = form;
    m_Amplitude = amplitude;
    m_Ready = false;
    // The negated test turns down NaN as well as levels outside the range.
    if (!(level >= 0.0 && level <= 140.0)) {
        return false;
    }
    // Rows are 140, 80, 60, 40 and 0 dB; a level on a boundary takes the higher pair.
    int upper = 0;
    if (level >= 80.0) {
        upper = 0;
    } else if (level >= 60.0) {
        upper = 1;
    } else if (level >= 40.0) {
        upper = 2;
    } else {
        upper = 3;
    }
    const double* hi = dJNDLinew[upper];
    const double* lo = dJNDLinew[upper + 1];
    // Column 0 of a row is its level and the curve points follow from column 1. A level of 70
    // takes the rows for 80 and 60, so t = (70 - 60) / (80 - 60) = 0.5.
    const double t = (level - lo[0]) / (hi[0] - lo[0]);
    for (int i = 0; i < kJNDPoints; ++i) {
        m_Curve[i] = lo[i + 1] + (hi[i + 1] - lo[i + 1]) * t;
    }
    m_Ready = true;
    return true;
}

double CAmplitudeJND::GetJNDPercent(double f) const {
    if (!m_Ready) {
        return 1.0;
    }
    if (!(f >= dFreqsBase[0])) {
        return m_Curve[0];
    }
    for (int i = 1; i < kJNDPoints; ++i) {
        if (f < dFreqsBase[i]) {
            return m_Curve[i - 1] + (m_Curve[i] - m_Curve[i - 1]) * (f - dFreqsBase[i - 1]) /
                                        (dFreqsBase[i] - dFreqsBase[i - 1]);
        }
    }
    return m_Curve[kJNDPoints - 1];
}

// Undoes the conversion of LoadInSpectrum: in ISF_POWER 20 dB becomes 10^2 = 100, which that
// method reads as 20 dB again.
double CAmplitudeJND::ExpandSample(double x) const {
    switch (m_Form) {
        case ISF_NONE:
            return 0.0;
        case ISF_POWER:
            return std::pow(10.0, x / 10.0);
        case ISF_BEL:
            return x / 10.0;
        case ISF_DB:
            return x;
        case ISF_POWER16:
            return std::pow(10.0, x / 10.0) / kFullScale;
        case ISF_POWER_AMP:
            return m_Amplitude * m_Amplitude * std::pow(10.0, x / 10.0) / kFullScale;
    }
    return x;
}

double CAmplitudeJND::GetJNDValue(double f) const {
    if (!m_Ready) {
        return 1.0;
    }
    return ExpandSample(GetJNDPercent(f) * m_BaseLevel / 100.0);
}

std::unique_ptr<double[]> CAmplitudeJND::LoadInSpectrum(const double* x, int n,
                                                        EInSpecFormType form, double amplitude) {
    if (x == nullptr || n < 0) {
        return nullptr;
    }
    // A value of 0 or below has no finite logarithm, so it counts as 0 dB instead of carrying
    // minus infinity or NaN into the sums.
    auto logOf = [](double v, double scale) {
        return v > 0.0 ? 10.0 * std::log10(v * scale) : 0.0;
    };
    std::unique_ptr<double[]> out;
    switch (form) {
        case ISF_POWER:
        case ISF_BEL:
        case ISF_DB:
        case ISF_POWER16:
        case ISF_POWER_AMP:
            out = std::make_unique<double[]>(static_cast<std::size_t>(n));
            break;
        default:
            return nullptr;
    }
    for (int k = 0; k < n; ++k) {
        switch (form) {
            case ISF_POWER:
                out[k] = logOf(x[k], 1.0);
                break;
            case ISF_BEL:
                out[k] = 10.0 * x[k];
                break;
            case ISF_DB:
                out[k] = x[k];
                break;
            case ISF_POWER16:
                out[k] = logOf(x[k], kFullScale);
                break;
            default:
                out[k] = logOf(x[k], kFullScale / (amplitude * amplitude));
                break;
        }
    }
    return out;
}

double CAmplitudeJND::CalculateBaseVolume(const double* x, int n, EInSpecFormType form,
                                          double amplitude) {
    const std::unique_ptr<double[]> level = LoadInSpectrum(x, n, form, amplitude);
    if (level == nullptr) {
        return -1.0;
    }
    if (n < 2) {
        return n == 1 ? 1.3 * level[0] : -1.0;
    }
    double peak = level[0];
    double sum = level[0];
    int count = 0;
    for (int k = 1; k < n; ++k) {
        // Bins at exactly 0 dB are left out of both the sum and the divisor. Levels 60, 40 and 50
        // give peak 60, sum 150 and count 2, hence 60 + 0.3 * 90 / 2 = 73.5.
        if (level[k] != 0.0) {
            if (level[k] > peak) {
                peak = level[k];
            }
            sum += level[k];
            ++count;
        }
    }
    if (count == 0) {
        return 1.3 * level[0];
    }
    return peak + static_cast<double>(0.3f) * (sum - peak) / count;
}

namespace {

// Every bin but 0 into whole half-JND steps of `jnd` (bin k at (k - 0.5) df); zeros stay.
void Quantise(double* x, int n, double rate, const CAmplitudeJND& jnd) {
    if (n < 1) {
        return;
    }
    x[0] = 0.0;
    // The n bins span 0 to rate / 2, so 257 bins at 8000 Hz lie 15.625 Hz apart. A single bin
    // would divide by zero.
    const double df = n > 1 ? 0.5 * rate / (n - 1) : 0.0;
    for (int k = 1; k < n; ++k) {
        if (x[k] == 0.0) {
            continue;
        }
        const double s = jnd.GetJNDValue((k - 0.5) * df);
        // Adding a quarter JND before the floor rounds to the nearest half-JND step: with s = 2,
        // 5.4 gives floor(5.9) = 5 and 5.5 gives 6.
        x[k] = std::floor((x[k] + s / 4.0) / (s / 2.0));
    }
}

}  // namespace

bool TranslateTwoSpectrumsToLevels(double* source, int sourceCount, double sourceRate, double* test,
                                   int testCount, double testRate, EInSpecFormType form,
                                   double amplitude) {
    if (source == nullptr || test == nullptr) {
        return false;
    }
    const double b1 = CAmplitudeJND::CalculateBaseVolume(source, sourceCount, form, amplitude);
    const double b2 = CAmplitudeJND::CalculateBaseVolume(test, testCount, form, amplitude);
    if (!(b1 >= 0.0) || !(b2 >= 0.0)) {
        return false;
    }
    CAmplitudeJND jnd;
    // The larger level sets the curve for both, so a step has the same size at a given frequency
    // in either spectrum.
    if (!jnd.Init(std::max(b1, b2), form, amplitude)) {
        return false;
    }
    Quantise(source, sourceCount, sourceRate, jnd);
    Quantise(test, testCount, testRate, jnd);
    return true;
}

bool TranslateSpectrumToLevels(double* x, int n, double rate, EInSpecFormType form,
                               double amplitude) {
    if (x == nullptr) {
        return false;
    }
    const double b = CAmplitudeJND::CalculateBaseVolume(x, n, form, amplitude);
    CAmplitudeJND jnd;
    if (!(b >= 0.0) || !jnd.Init(b, form, amplitude)) {
        return false;
    }
    Quantise(x, n, rate, jnd);
    return true;
}
