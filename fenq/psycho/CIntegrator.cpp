/*
 * Keeps a running mean per bin over the frames given to AddData and works on those means: band
 * averages, clearing, thresholds, extremes, saving and loading. Init sizes the arrays and sets the
 * rate that BandBins needs to turn Hz into bins. The methods share means and frames, and loops
 * over bins are bounded by Bins() rather than by bins alone. AddData stores values transformed by
 * the mode, so a change of mode between frames mixes scales.
 */
#include "fenq/psycho/CIntegrator.h"

#include "fenq/psycho/PsychoMath.h"

#include <algorithm>
#include <cmath>

namespace {

// The value a mode averages for a bin holding x; NaN for a mode that adds nothing.
double ModeValue(std::int32_t mode, float x) {
    // Adding 1 keeps the logarithm of an empty bin at 0; IM_NORMAL carries the same offset. A
    // value of 99 gives 100, 2, 20 or 40 by mode.
    const double v = static_cast<double>(x) + 1.0;
    switch (mode) {
        case IM_NORMAL:
            return v;
        case IM_LOG:
            return std::log10(v);
        case IM_10LOG:
            return 10.0 * std::log10(v);
        case IM_20LOG:
            return 20.0 * std::log10(v);
        default:
            return std::nan("");
    }
}

// Bytes left in a seekable stream, or -1 when the stream cannot tell.
long RemainingBytes(std::FILE* file) {
    // The position is noted and restored because Load goes on reading from it.
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    const long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0 || end < here) {
        return -1;
    }
    return end - here;
}

}  // namespace

int CIntegrator::Bins() const {
    // The smallest of the three sizes bounds the loops, so they stay inside both arrays if these
    // disagree with bins.
    const auto held = static_cast<std::int32_t>(std::min(means.size(), counters.size()));
    return std::max(0, std::min(bins, held));
}

bool CIntegrator::Init(int n, int rate) {
    if (n < 0) {
        return false;
    }
    std::vector<double>(static_cast<std::size_t>(n), 0.0).swap(means);
    std::vector<std::int32_t>(static_cast<std::size_t>(n), 0).swap(counters);
    bins = n;
    frames = 0;
    sampleRate = rate;
    return true;
}

void CIntegrator::Reset() {
    frames = 0;
    std::fill(means.begin(), means.end(), 0.0);
    std::fill(counters.begin(), counters.end(), 0);
}

void CIntegrator::Destroy() {
    std::vector<double>().swap(means);
    std::vector<std::int32_t>().swap(counters);
    bins = 0;
    frames = 0;
}

const double& CIntegrator::operator[](int k) const {
    if (k < 0 || k >= Bins()) {
        return kOutside;
    }
    return means[static_cast<std::size_t>(k)];
}

bool CIntegrator::AddData(const float* x) {
    const int n = Bins();
    if (x == nullptr || n == 0) {
        return false;
    }
    // Raised before the division, so that the first frame has weight 1. Transformed values 4 and 8
    // give the means 4 and 4 + 4 / 2 = 6.
    frames += 1;
    for (int k = 0; k < n; ++k) {
        double& mean = means[static_cast<std::size_t>(k)];
        double step = ModeValue(mode, x[k]) - mean;
        // An infinite or NaN value, or a mode that adds nothing, leaves the mean alone, yet the
        // frame still counts in the divisor.
        if (!std::isfinite(step)) {
            step = 0.0;
        }
        mean += step / frames;
    }
    return true;
}

void CIntegrator::Multiply(float f) {
    const int n = Bins();
    for (int k = 0; k < n; ++k) {
        means[static_cast<std::size_t>(k)] *= f;
    }
}

void CIntegrator::Divide(float f) {
    const int n = Bins();
    for (int k = 0; k < n; ++k) {
        means[static_cast<std::size_t>(k)] /= f;
    }
}

float CIntegrator::Integrate() {
    const int n = Bins();
    if (n == 0) {
        return 0.0f;
    }
    double sum = 0.0;
    // Bin 0 takes no part in the average and is cleared afterwards: means 9, 1, 2, 3 give 2.
    for (int k = 1; k < n; ++k) {
        sum += means[static_cast<std::size_t>(k)];
    }
    const float result = n < 2 ? 0.0f : static_cast<float>(sum / (n - 1));
    means[0] = 0.0;
    return result;
}

bool CIntegrator::BandBins(float loHz, float hiHz, std::int32_t& lo, std::int32_t& hi) const {
    const std::int32_t halfRate = sampleRate / 2;
    if (Bins() == 0 || halfRate == 0) {
        return false;
    }
    // Spreads 0 to half the rate over bins 0 to n - 1: at 8000 Hz with 257 bins s is 0.064, and
    // 1010 Hz gives 64.64, cut to bin 64.
    const double s = static_cast<double>(Bins() - 1) / halfRate;
    lo = psycho::TruncToInt(loHz * s);
    hi = psycho::TruncToInt(hiHz * s);
    return true;
}

float CIntegrator::Integrate(float loHz, float hiHz) {
    std::int32_t lo = 0;
    std::int32_t hi = 0;
    if (!BandBins(loHz, hiHz, lo, hi)) {
        return 0.0f;
    }
    const int n = Bins();
    // A band too narrow to reach the next bin gives 1 and avoids a zero divisor below.
    if (lo == hi) {
        return 1.0f;
    }
    if (lo > hi || lo >= n - 1) {
        return 0.0f;
    }
    // The divisor stays hi - lo where the band is cut at n - 1.
    const double divisor = static_cast<double>(hi) - lo;
    const std::int32_t last = std::min(hi, n - 1);
    double sum = 0.0;
    // Bins below 0 hold nothing: start at the first real one.
    for (std::int32_t k = std::max(lo + 1, 0); k <= last; ++k) {
        sum += means[static_cast<std::size_t>(k)] / divisor;
    }
    return static_cast<float>(sum);
}

void CIntegrator::ClearArea(float loHz, float hiHz) {
    std::int32_t lo = 0;
    std::int32_t hi = 0;
    if (!BandBins(loHz, hiHz, lo, hi)) {
        return;
    }
    const int n = Bins();
    if (lo > hi || lo >= n - 1) {
        return;
    }
    // The cleared run reaches one bin past hi, so lo = 2 and hi = 5 clear bins 3 to 6. 64-bit
    // arithmetic keeps the + 1 from overflowing.
    const std::int64_t last = std::min<std::int64_t>(static_cast<std::int64_t>(hi) + 1, n - 1);
    for (std::int64_t k = std::max<std::int64_t>(static_cast<std::int64_t>(lo) + 1, 0); k <= last;
         ++k) {
        means[static_cast<std::size_t>(k)] = 0.0;
    }
}

void CIntegrator::CutFluids() {
    const int n = Bins();
    if (n < 2) {
        return;
    }
    double top = 0.0;
    for (int k = 0; k < n; ++k) {
        top = std::max(top, means[static_cast<std::size_t>(k)]);
    }
    // Bin 0 can set the peak but is not cleared here. A peak of 500 gives a bound of 0.5; since
    // top starts at 0 the bound is not negative, and negative means are zeroed as well.
    const double bound = 0.001 * top;
    for (int k = 1; k < n; ++k) {
        double& mean = means[static_cast<std::size_t>(k)];
        if (mean < bound) {
            mean = 0.0;
        }
    }
}

void CIntegrator::SubAny(float v) {
    const int n = Bins();
    for (int k = 0; k < n; ++k) {
        double& mean = means[static_cast<std::size_t>(k)];
        if (mean != 0.0) {
            mean -= v;
        }
    }
}

bool CIntegrator::SetData(const float* x) {
    const int n = Bins();
    if (x == nullptr || n == 0) {
        return false;
    }
    // With the count at 1, the next AddData gives the means and the new frame equal weight. The
    // values below are added without the offset or logarithm of ModeValue.
    frames = 1;
    for (int k = 0; k < n; ++k) {
        means[static_cast<std::size_t>(k)] += x[k];
    }
    return true;
}

void CIntegrator::Minimize(float f) {
    const int n = Bins();
    if (n == 0) {
        return;
    }
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
        sum += means[static_cast<std::size_t>(k)];
    }
    // The average is taken before any bin changes. Means 1, 2 and 9 with f = 1 give a cut of 4 and
    // become 0, 0 and 5.
    const double cut = f * (sum / n);
    for (int k = 0; k < n; ++k) {
        double& mean = means[static_cast<std::size_t>(k)];
        mean = std::max(mean - cut, 0.0);
    }
}

void CIntegrator::UseDiapason(float loHz, float hiHz) {
    std::int32_t lo = 0;
    std::int32_t hi = 0;
    if (sampleRate == 0 || !BandBins(loHz, hiHz, lo, hi)) {
        return;
    }
    const int n = Bins();
    for (std::int64_t k = std::max<std::int64_t>(static_cast<std::int64_t>(hi) + 1, 0); k < n;
         ++k) {
        means[static_cast<std::size_t>(k)] = 0.0;
    }
}

void CIntegrator::PrintITable() const {
    const int n = Bins();
    for (int k = 0; k < n; ++k) {
        std::printf("%lf\n",
                    10.0 * psycho::Lg(static_cast<float>(means[static_cast<std::size_t>(k)])));
    }
    std::printf("%s\n", "------------------------------------------------------------");
}

// The rate and the mode are not stored, so they have to be set apart from Load.
bool CIntegrator::Save(std::FILE* file) const {
    if (file == nullptr) {
        return false;
    }
    const std::int32_t n = bins;
    bool complete = std::fwrite(&frames, sizeof frames, 1, file) == 1;
    complete = std::fwrite(&n, sizeof n, 1, file) == 1 && complete;
    const int held = Bins();
    if (held != 0 && held == n) {
        const auto count = static_cast<std::size_t>(n);
        complete = std::fwrite(means.data(), sizeof(double), count, file) == count && complete;
        complete =
            std::fwrite(counters.data(), sizeof(std::int32_t), count, file) == count && complete;
    }
    return complete;
}

bool CIntegrator::Load(std::FILE* file) {
    // Emptied first, so that a failed load leaves no bins behind.
    Destroy();
    if (file == nullptr) {
        return false;
    }
    std::int32_t savedFrames = 0;
    std::int32_t n = 0;
    if (std::fread(&savedFrames, sizeof savedFrames, 1, file) != 1 ||
        std::fread(&n, sizeof n, 1, file) != 1 || n <= 0) {
        return false;
    }
    // The count comes from the file: refuse one the file cannot hold before allocating.
    const long left = RemainingBytes(file);
    const long long needed = static_cast<long long>(n) * (sizeof(double) + sizeof(std::int32_t));
    if (n > kMaxLoadBins || (left >= 0 && left < needed)) {
        return false;
    }
    // Both arrays are read into temporaries and swapped in only when complete.
    std::vector<double> loadedMeans(static_cast<std::size_t>(n), 0.0);
    std::vector<std::int32_t> loadedCounters(static_cast<std::size_t>(n), 0);
    const auto count = static_cast<std::size_t>(n);
    if (std::fread(loadedMeans.data(), sizeof(double), count, file) != count ||
        std::fread(loadedCounters.data(), sizeof(std::int32_t), count, file) != count) {
        return false;
    }
    means.swap(loadedMeans);
    counters.swap(loadedCounters);
    bins = n;
    frames = savedFrames;
    return true;
}

int CIntegrator::GetExtremums(std::unique_ptr<TExtremum[]>& out, bool maxima) const {
    out.reset();
    const int n = Bins();
    if (n < 3) {
        return 0;
    }
    auto isExtremum = [&](int k) {
        const double left = means[static_cast<std::size_t>(k - 1)];
        const double here = means[static_cast<std::size_t>(k)];
        const double right = means[static_cast<std::size_t>(k + 1)];
        // The comparisons admit equality, so a plateau counts at each of its bins: 1, 3, 3, 1 has
        // maxima at bins 1 and 2. The end bins lack a neighbour and are skipped.
        return maxima ? (left <= here && right <= here) : (here <= left && here <= right);
    };
    int found = 0;
    for (int k = 1; k < n - 1; ++k) {
        found += isExtremum(k) ? 1 : 0;
    }
    if (found == 0) {
        return 0;
    }
    out.reset(new TExtremum[static_cast<std::size_t>(found)]);
    int i = 0;
    // The second pass repeats the same test, so it fills exactly the entries counted above; the
    // position stored is the bin number, not Hz.
    for (int k = 1; k < n - 1; ++k) {
        if (isExtremum(k)) {
            out[static_cast<std::size_t>(i++)] = {
                static_cast<float>(k), static_cast<float>(means[static_cast<std::size_t>(k)])};
        }
    }
    return found;
}
