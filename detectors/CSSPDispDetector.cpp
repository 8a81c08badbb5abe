/*
 * Turns overlapping windows of samples into magnitude spectra and describes each by its peaks,
 * band means and grouped energy. ProcessSample drives the chain: scale, transform, Analyse, then
 * slide the window. Analyse needs the record's previous features for the differences, so the
 * record is replaced only after it returns. AggregateChannelZero averages the features into record
 * 0, and FillResult judges a record against the bounds when it is queried. A new feature has to be
 * added to the analysis, the averaging, the judging and the copying alike.
 */
#include "detectors/CSSPDispDetector.h"

#include "libs/sources/common/CVAD.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kHalf = 1024;            // bins 0 .. 1023 are summed; bin 1024 is the Nyquist bin
constexpr float kSampleScale = 3.0517578e-05f;  // 2^-15
constexpr int kLoudnessBands = 23;     // the bands whose centre is at most 4000 Hz
// Both limits are in 20 * log10 units: the floor is a magnitude of 0.001, and a valley 7 dB deep
// lies below the peak by a factor of about 2.24.
constexpr double kPeakFloorDB = -60.0;
constexpr double kValleyDepthDB = 7.0;
constexpr double kPeakLoHz = 50.0;
// At the rate of 8000 used in this detector the bins end at 4000 Hz, so this limit matters only
// for a higher rate.
constexpr double kPeakHiHz = 22000.0;
constexpr float kBinsPerHz = 0.256f;  // 2048 bins over 8000 Hz
constexpr float kSlopeScale = 0.00078539754f;
constexpr float kMinusOne60th = -0.016666668f;

double DB20(double x) {
    return 20.0 * std::log10(x);
}

// Strict on both sides, so a flat bottom is no valley and the searches run past it. Reads j - 1
// and j + 1, which the callers keep inside the spectrum.
bool IsValley(const float* S, int j) {
    return S[j] < S[j - 1] && S[j] < S[j + 1];
}

// The peak test of one bin 1 .. 1023 of a 1025-bin spectrum: above both neighbours and the
// floor, deep enough above its valleys on both sides, at a frequency of the speech range.
bool PeakAt(const float* S, int k, double rate) {
    // The comparison with the neighbours comes first; in a spectrum without negative values it
    // ensures a positive S[k] before the logarithm.
    if (!(S[k] > S[k - 1] && S[k] > S[k + 1]) || DB20(S[k]) < kPeakFloorDB) {
        return false;
    }
    int left = k;
    while (left > 0 && !IsValley(S, left)) {
        --left;
    }
    // Reaching bin 0 means there is no valley on this side, and the bin is rejected.
    if (left <= 0 || left == k) {
        return false;
    }
    // A valley of exactly 0 has an infinite depth and passes.
    if (20.0 * std::fabs(std::log10(S[k]) - std::log10(S[left])) < kValleyDepthDB) {
        return false;
    }
    int right = k;
    while (right < kHalf && S[right + 1] >= S[right]) {
        ++right;
    }
    // Stops at bin 1024 at the latest, so the valley test never reads past the last bin.
    while (right < kHalf && !IsValley(S, right)) {
        ++right;
    }
    if (right >= kHalf || right == k) {
        return false;
    }
    if (20.0 * std::fabs(std::log10(S[k]) - std::log10(S[right])) < kValleyDepthDB) {
        return false;
    }
    // Bins are 3.90625 Hz apart at 8000 Hz: bin 12 (46.9 Hz) is refused and bin 13 (50.8 Hz) is
    // the first that can pass.
    const double hz = k * rate / 2048.0;
    return hz > kPeakLoHz && hz < kPeakHiHz;
}

// The mean of S[lo .. hi - 1] in single precision; 0 for an empty range.
float BinMean(const float* S, int lo, int hi) {
    float sum = 0.0f;
    for (int k = lo; k < hi; ++k) {
        sum += S[k];
    }
    return hi > lo ? sum / static_cast<float>(hi - lo) : 0.0f;
}

}  // namespace

// Every detector gets its own copy of the default bounds, so changing them affects no other
// instance.
CSSPDispDetector::CSSPDispDetector() {
    for (std::size_t p = 0; p < kBoundPairs; ++p) {
        m_Bounds[p][0] = dBoundDefaults[p][0];
        m_Bounds[p][1] = dBoundDefaults[p][1];
    }
}

bool CSSPDispDetector::BuildChannel(TSSPDispChannel& record, long index) {
    // Record 0 gets no FFT because AggregateChannelZero computes it from the others; it must not
    // be given to ProcessSample, which uses the pointer unchecked.
    if (index == 0) {
        return true;
    }
    auto fft = std::make_unique<CFFT>();
    fft->Init(11);
    fft->MakeWindow(2);
    // The sample and frame loops run over kFrame values, so a transform of another size is refused
    // and the channel is not built.
    if (fft->GetSize() != TSSPDispChannel::kFrame) {
        return false;
    }
    record.fft = std::move(fft);
    return true;
}

void CSSPDispDetector::ProcessSample(TSSPDispChannel& r, short sample) {
    if (!WindowFilled(r.samples, r.fill, sample)) {
        return;
    }
    // Scales 16-bit samples to -1 .. 1. The copy keeps r.samples intact, since SlideWindow still
    // needs the raw values for the next window.
    for (int k = 0; k < TSSPDispChannel::kFrame; ++k) {
        r.frame[static_cast<std::size_t>(k)] =
            static_cast<float>(r.samples[static_cast<std::size_t>(k)]) * kSampleScale;
    }
    // The order is fixed: the window must weight the samples before the transform, and the
    // magnitudes are taken from the transformed data in the same buffer.
    r.fft->ImposeWindow(r.frame.data());
    r.fft->Direct(r.frame.data());
    r.fft->Spectrum(r.frame.data(), r.spectrum.data());
    // Analyse reads r.f by reference as the previous features but builds the new ones in a local
    // object, so the assignment cannot disturb the differences.
    r.f = Analyse(r.spectrum.data(), r.f);
    SlideWindow(r.samples, r.fill, TSSPDispChannel::kHop);
}

TSSPDispFeatures CSSPDispDetector::Analyse(const float* S, const TSSPDispFeatures& previous) {
    TSSPDispFeatures f;
    f.spDisp = calcSpecDisp(S, kHalf);
    f.spDispDelta = f.spDisp - previous.spDisp;

    std::vector<double> frequencies;
    std::vector<float> magnitudes;
    f.avgPower = CalculatePeaks(S, frequencies, magnitudes, 8000.0);
    f.numPeaks = static_cast<std::int64_t>(frequencies.size());
    f.numPeaksDelta = static_cast<double>(f.numPeaks - previous.numPeaks);
    // With fewer than three peaks both measures keep their default values. The dissonance is
    // divided by the number of peaks, so a rich spectrum does not score high by its count alone.
    if (f.numPeaks >= 3) {
        f.dissonance = calcDissonance(frequencies, magnitudes) / static_cast<double>(f.numPeaks);
        f.inharmonicity = calcInharmonicity(frequencies, magnitudes);
    }

    float B[kBands];
    FillBands(S, B);
    f.crestFactor = calcCrestFactor(B);
    calcLoudnessFactors(B, f.loudnessN, f.loudnessA, f.loudnessET);
    f.slope = calcSlope(B);
    f.slopeDelta = f.slope - previous.slope;
    f.spectralFlatenessDB = calcSpectralFlatenessDB(B);
    f.spectralFlatenessDBDelta = f.spectralFlatenessDB - previous.spectralFlatenessDB;
    // Derived from the flatness, so it must follow it.
    f.tonality = calcTonality(f.spectralFlatenessDB);
    return f;
}

// Sums the bins into 16 groups whose width grows with the logarithm of the bin number, then
// expresses the variance of the group sums in dB. Bin 8 gives 3 * 2.08 = 6.2 and goes to group 6;
// bin 1000 would give 20 and is capped to group 15. Bin 0 is left out because it has no logarithm.
double CSSPDispDetector::calcSpecDisp(const float* S, int n) {
    double A[16] = {};
    for (int k = 1; k < n; ++k) {
        const int g = std::min(static_cast<int>(3.0f * ln(static_cast<float>(k))), 15);
        A[g] += S[k];
    }
    double sum = 0.0;
    double squares = 0.0;
    for (double a : A) {
        sum += a;
        squares += a * a;
    }
    const double mean = sum / 16.0;
    const double v = squares / 16.0 - mean * mean;
    // Equal groups have a variance of 0, and rounding can push it slightly below; both return 0
    // instead of an invalid logarithm. The sign makes a smaller variance the larger result: 0.01
    // gives 40.
    return v > 0.0 ? -20.0 * std::log10(v) : 0.0;
}

// Returns the mean level in dB, or -120 for an empty spectrum, and refills both vectors. Entry i
// of one belongs to entry i of the other, and the frequencies rise, which calcDissonance depends
// on.
double CSSPDispDetector::CalculatePeaks(const float* S, std::vector<double>& frequencies,
                                        std::vector<float>& magnitudes, double rate) {
    const float P = BinMean(S, 0, kHalf);
    const double avgPower = P > 0.0f ? DB20(P) : -120.0;

    frequencies.clear();
    magnitudes.clear();
    for (int k = 3; k <= 1020; ++k) {
        if (PeakAt(S, k, rate)) {
            magnitudes.push_back(S[k]);
            frequencies.push_back(k * rate / 2048.0);
        }
    }
    return avgPower;
}

// Mean of the bins p - w to p + w, cut to 0 .. 1023: p = 2 and w = 5 average bins 0 to 7. The
// limits are computed in 64 bits so that extreme arguments cannot overflow. A range wholly outside
// the spectrum, or a negative w, leaves lo above hi and gives 0.
float CSSPDispDetector::GetPointAvg(const float* S, int p, int w) {
    const long long lo = std::max(static_cast<long long>(p) - w, 0LL);
    const long long hi = std::min(static_cast<long long>(p) + w, static_cast<long long>(kHalf - 1));
    if (S == nullptr || lo > hi) {
        return 0.0f;
    }
    return BinMean(S, static_cast<int>(lo), static_cast<int>(hi) + 1);
}

bool CSSPDispDetector::CheckPosPoint(const float* S, int k) {
    // The test reads one bin on either side and the valleys down to bin 0 and up to 1024.
    return S != nullptr && k >= 1 && k < kHalf && PeakAt(S, k, 8000.0);
}

// Takes the strongest peak as the base and measures how far the other peaks lie above a whole
// multiple of it, weighted by squared magnitude. With a base of 200 Hz, a peak at 650 Hz counts
// 650 - 3 * 200 = 50 Hz. The final division by the base makes the result a fraction of it. M must
// be as long as F.
double CSSPDispDetector::calcInharmonicity(const std::vector<double>& F,
                                           const std::vector<float>& M) {
    if (F.empty()) {
        return 1.0;
    }
    std::size_t m = 0;
    for (std::size_t i = 1; i < M.size(); ++i) {
        // Among equally strong peaks the lowest one stays the base.
        if (M[i] > M[m]) {
            m = i;
        }
    }
    const double f0 = F[m];
    double num = 0.0;
    double den = static_cast<double>(M[0]) * M[0];
    for (std::size_t i = 0; i < F.size(); ++i) {
        if (i == m) {
            continue;
        }
        const double d = std::fabs(F[i] - std::trunc(F[i] / f0) * f0);
        const double w = static_cast<double>(M[i]) * M[i];
        num += d * w;
        den += w;
    }
    return den == 0.0 ? 1.0 : num / (den * f0);
}

void CSSPDispDetector::FillBands(const float* S, float* B) {
    for (std::size_t b = 0; b < kBands; ++b) {
        // Band edges become bins by truncation and the right bin is excluded: 100 to 200 Hz would
        // cover bins 25 to 50.
        int lo = std::min(static_cast<int>(dLeftFreqLimit[b] * kBinsPerHz), kHalf);
        int hi = std::min(static_cast<int>(dRightFreqLimit[b] * kBinsPerHz), kHalf);
        // A band narrower than one bin still gets one. A band wholly above 4000 Hz has both edges
        // capped to 1024 and so reads bin 1023.
        if (lo >= hi) {
            lo = hi - 1;
        }
        // A band that ends in bin 0 would start at -1; limited to 0 it is empty and its mean is 0.
        lo = std::max(lo, 0);
        hi = std::max(hi, 0);
        B[b] = BinMean(S, lo, hi);
    }
}

// Largest band over the mean of the 23 bands: 1 when all are equal, 23 when only one carries
// energy, and 0 for silence.
double CSSPDispDetector::calcCrestFactor(const float* B) {
    float largest = 0.0f;
    float sum = 0.0f;
    for (int b = 0; b < kLoudnessBands; ++b) {
        largest = std::max(largest, B[b]);
        sum += B[b];
    }
    const float mean = sum / static_cast<float>(kLoudnessBands);
    return mean != 0.0f ? static_cast<double>(largest / mean) : 0.0;
}

// Compresses each band with the power 0.23 and derives a plain sum, a sum weighted towards high
// bands and the squared share left outside the largest band. Bands 1 to 22 all at 1, with band 0
// no larger, give n = 22 and et = (21 / 22)^2 = 0.91.
void CSSPDispDetector::calcLoudnessFactors(const float* B, double& n, double& a, double& et) {
    float s[kLoudnessBands];
    float largest = 0.0f;
    float sumN = 0.0f;
    float sumA = 0.0f;
    for (int b = 0; b < kLoudnessBands; ++b) {
        s[b] = std::pow(B[b], 0.23f);
        largest = std::max(largest, s[b]);
    }
    for (int b = 1; b < kLoudnessBands; ++b) {
        sumN += s[b];
        // The weight equals the band number up to 14 and then grows exponentially, from about 12.9
        // at band 15 to about 62.5 at band 22.
        const float g = b <= 14 ? static_cast<float>(b)
                                : 0.066f * static_cast<float>(b) *
                                      std::exp(0.171f * static_cast<float>(b));
        sumA += s[b] * g;
    }
    n = sumN;
    a = 0.11f * sumA / static_cast<float>(kLoudnessBands);
    // Silence has no share to compute, and dividing by the sum would give NaN.
    if (sumN > 0.0f) {
        const float r = (sumN - largest) / sumN;
        et = r * r;
    } else {
        et = 0.0;
    }
}

// Least-squares slope of the band means over the scaled centre frequency, divided by the sum of
// the values. Equal bands give a slope of about 0.
double CSSPDispDetector::calcSlope(const float* B) {
    float sx = 0.0f;
    float sy = 0.0f;
    float sxy = 0.0f;
    float sxx = 0.0f;
    for (int b = 0; b < kLoudnessBands; ++b) {
        const float x = dCenterFreq[b] * kSlopeScale;
        // The offset does not change the slope itself but dominates the sum it is divided by: 23
        // bands add 2300, so quiet frames are not blown up by a tiny divisor.
        const float y = B[b] + 100.0f;
        sx += x;
        sy += y;
        sxy += x * y;
        sxx += x * x;
    }
    if (sy == 0.0f) {
        return 0.0;
    }
    const float n = static_cast<float>(kLoudnessBands);
    return (n * sxy - sx * sy) / ((n * sxx - sx * sx) * sy);
}

// Compares the geometric with the arithmetic mean of the bands below 4000 Hz: equal bands give 0
// and uneven ones a negative value. Bands of 0 are skipped because their logarithm is infinite.
double CSSPDispDetector::calcSpectralFlatenessDB(const float* B) {
    double logs = 0.0;
    double sum = 0.0;
    int m = 0;
    for (std::size_t b = 0; b < kBands && dCenterFreq[b] < 4000.0f; ++b) {
        if (B[b] > 0.0f) {
            logs += std::log10(static_cast<double>(B[b]));
            sum += B[b];
            ++m;
        }
    }
    // Remains when no band has energy. A measured value does not rise above 0 apart from rounding,
    // so 1 marks this case.
    double value = 1.0;
    if (m > 0) {
        const double L = logs / m;
        const double M = sum / m;
        if (M > 0.0) {
            value = 10.0 * (L - std::log10(M)) / m;
        }
    }
    return static_cast<float>(value);
}

// A flatness of -30 gives 0.5, and -60 or less gives 1. There is no lower limit, so the value 1 of
// a silent frame becomes about -0.017.
double CSSPDispDetector::calcTonality(double flatnessDB) {
    return std::min(flatnessDB * static_cast<double>(kMinusOne60th), 1.0);
}

// 1000 Hz gives 8.53 without a correction, while 100 Hz gives 0.77 and is raised to 0.96. The low
// correction never lifts a value above 2, so at most one of the two applies.
double CSSPDispDetector::hz2bark(double f) {
    double z = 26.81 * f / (1960.0 + f) - 0.53;
    if (z < 2.0) {
        z = z + 0.15 * (2.0 - z);
    }
    if (z > 20.1) {
        z = z + 0.22 * (z - 20.1);
    }
    return z;
}

double CSSPDispDetector::bark2hz(double z) {
    if (z < 2.0) {
        z = (z - 0.3) / 0.85;
    }
    if (z > 20.1) {
        z = (z + 4.422) / 1.22;
    }
    return (1960.0 * z + 1038.8) / (26.28 - z);
}

// Bandwidth in Hz at a Bark value; at 8.53, which is 1000 Hz, it is about 167 Hz.
double CSSPDispDetector::barkCriticalBandwidth(double z) {
    return 52548.0 / (z * z - 52.56 * z + 690.39);
}

// A linear factor, not dB: about 1 at 1000 Hz and about 0.11 at 100 Hz.
double CSSPDispDetector::aWeighting(double f) {
    const double f2 = f * f;
    return 187379141.2 * f2 * f2 /
           (std::sqrt(f2 + 544496.41) * std::sqrt(f2 + 11599.29) * (f2 + 148840000.0) *
            (f2 + 424.36));
}

// Consonance of two tones whose distance x is given in critical bandwidths: 1 at equal pitch,
// close to 0 near x = 0.24 and 1 again beyond 1.18. The limits remove the polynomial's small
// excess, such as 1.00027 at x = 0.
double CSSPDispDetector::plompLevelt(double x) {
    if (x < 0.0 || x > 1.18) {
        return 1.0;
    }
    const double x2 = x * x;
    const double x3 = x2 * x;
    const double x4 = x3 * x;
    const double x5 = x4 * x;
    const double p = 1.00026609 - 10.36526344 * x + 35.70679761 * x2 - 47.36739986 * x3 +
                     28.58224226 * x4 - 6.58977878 * x5;
    return std::min(std::max(p, 0.0), 1.0);
}

// Uses the narrower of the two bandwidths. 1000 and 1040 Hz lie 40 / 167 = 0.24 apart, close to
// the roughest distance.
double CSSPDispDetector::consonance(double f1, double f2) {
    const double w =
        std::min(barkCriticalBandwidth(hz2bark(f1)), barkCriticalBandwidth(hz2bark(f2)));
    return plompLevelt(std::fabs(f2 - f1) / w);
}

double CSSPDispDetector::calcDissonance(const std::vector<double>& F,
                                        const std::vector<float>& M) {
    const std::size_t n = F.size();
    std::vector<double> l(n);
    double T = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = aWeighting(F[i]);
        // The weighting enters squared, the magnitude only once.
        l[i] = a * a * M[i];
        T += l[i];
    }
    if (T == 0.0) {
        return 0.0;
    }
    const double absT = std::fabs(T);
    double D = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(F[i] > kPeakLoHz)) {
            continue;
        }
        const double z = hz2bark(F[i]);
        const double fLo = bark2hz(z - 1.18);
        const double fHi = bark2hz(z + 1.18);
        const double wi = barkCriticalBandwidth(z);
        std::size_t j = 0;
        while (j < n && !(F[j] >= fLo || F[j] >= kPeakLoHz)) {
            ++j;
        }
        double d = 0.0;
        // Ends at the first peak beyond the reach of 1.18 Bark, which is right only for rising
        // frequencies. The peak meets itself here too, but at distance 0 the consonance is 1 and
        // nothing is added.
        for (std::size_t k = j; k < n && F[k] < fHi && F[k] < kPeakHiHz; ++k) {
            const double w = std::min(barkCriticalBandwidth(hz2bark(F[k])), wi);
            const double p = plompLevelt(std::fabs(F[k] - F[i]) / w);
            if (1.0 - p > 0.0) {
                d += (std::fabs(l[k]) + std::fabs(l[i])) * (1.0 - p) / absT;
            }
        }
        // A peak contributes at most its own share of the total loudness. The shares sum to 1, so
        // D cannot exceed 1 apart from rounding.
        D += std::min(std::fabs(l[i]) / absT, d);
    }
    // Two peaks within reach of each other are counted once from either side, hence the half.
    return D / 2.0;
}

void CSSPDispDetector::AggregateChannelZero() {
    TSSPDispFeatures& z = m_Channels[0].f;
    // The sums are built in the record itself, so the last averages must be cleared first.
    z = TSSPDispFeatures{};
    std::int64_t peaks = 0;
    for (std::size_t c = 1; c < m_Channels.size(); ++c) {
        const TSSPDispFeatures& f = m_Channels[c].f;
        z.spDisp += f.spDisp;
        z.spDispDelta += f.spDispDelta;
        z.avgPower += f.avgPower;
        z.crestFactor += f.crestFactor;
        z.loudnessN += f.loudnessN;
        z.loudnessA += f.loudnessA;
        z.loudnessET += f.loudnessET;
        z.slope += f.slope;
        z.numPeaksDelta += f.numPeaksDelta;
        z.slopeDelta += f.slopeDelta;
        z.spectralFlatenessDBDelta += f.spectralFlatenessDBDelta;
        z.spectralFlatenessDB += f.spectralFlatenessDB;
        z.tonality += f.tonality;
        peaks += f.numPeaks;
        z.dissonance += f.dissonance;
        z.inharmonicity += f.inharmonicity;
    }
    const double n = static_cast<double>(m_NChannels);
    for (double* v : {&z.spDisp, &z.spDispDelta, &z.avgPower, &z.crestFactor, &z.loudnessN,
                      &z.loudnessA, &z.loudnessET, &z.slope, &z.numPeaksDelta, &z.slopeDelta,
                      &z.spectralFlatenessDBDelta, &z.spectralFlatenessDB, &z.tonality,
                      &z.dissonance, &z.inharmonicity}) {
        *v /= n;
    }
    // The peak count stays an integer and is truncated: 7 and 8 peaks give 7. Its difference is a
    // double and keeps the fraction.
    z.numPeaks = peaks / m_NChannels;
}

bool CSSPDispDetector::IsChannelReady(const TSSPDispChannel& /*record*/,
                                      int& /*notReadyCode*/) const {
    // A query before the first full window is answered with the default features rather than an
    // error.
    return true;
}

bool CSSPDispDetector::IsPoor(const TSSPDispFeatures& f) const {
    // The mean level must lie strictly inside pair 0 whether or not that pair is enabled; outside
    // it a record is never poor, whatever its other features are.
    if (!(m_Bounds[0][0] < f.avgPower && f.avgPower < m_Bounds[0][1])) {
        return false;
    }
    // The order must match the rows of m_Bounds, because both are read with the same index.
    const double values[kBoundPairs] = {f.avgPower,
                                        f.spDisp,
                                        f.spDispDelta,
                                        static_cast<double>(f.numPeaks),
                                        f.dissonance,
                                        f.inharmonicity,
                                        f.crestFactor,
                                        f.loudnessN,
                                        f.loudnessA,
                                        f.loudnessET,
                                        f.slope,
                                        f.numPeaksDelta,
                                        f.slopeDelta,
                                        f.spectralFlatenessDBDelta,
                                        f.spectralFlatenessDB,
                                        f.tonality};
    for (std::size_t p = 1; p < kBoundPairs; ++p) {
        // Crossing one enabled bound is enough. A value equal to its bound passes, and a NaN
        // crosses none.
        if ((m_Enabled[p][0] && values[p] < m_Bounds[p][0]) ||
            (m_Enabled[p][1] && values[p] > m_Bounds[p][1])) {
            return true;
        }
    }
    return false;
}

void CSSPDispDetector::FillResult(const TSSPDispChannel& r, TSSPDispResult& result) const {
    const TSSPDispFeatures& f = r.f;
    result.spDisp = f.spDisp;
    result.spDispDelta = f.spDispDelta;
    result.avgPower = f.avgPower;
    result.numPeaks = f.numPeaks;
    result.dissonance = f.dissonance;
    result.inharmonicity = f.inharmonicity;
    result.crestFactor = f.crestFactor;
    result.loudnessN = f.loudnessN;
    result.loudnessA = f.loudnessA;
    result.loudnessET = f.loudnessET;
    result.slope = f.slope;
    result.numPeaksDelta = f.numPeaksDelta;
    result.slopeDelta = f.slopeDelta;
    result.spectralFlatenessDBDelta = f.spectralFlatenessDBDelta;
    result.spectralFlatenessDB = f.spectralFlatenessDB;
    result.tonality = f.tonality;
    // Computed at the query, so changed bounds take effect without a new window.
    result.poor = IsPoor(f) ? 1 : 0;
}
