#include "fenq/engine/QualityMappings.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstddef>
#include <iterator>

namespace {

// Percent -> MOS-like knots, ascending in percent.
constexpr double dMOSPercent[] = {0.0, 30.0, 45.0, 60.0, 75.0, 100.0};
constexpr double dMOSValue[] = {1.0, 1.75, 2.5, 3.2, 4.0, 5.0};
constexpr std::size_t kMOSKnots = 6;
static_assert(std::size(dMOSPercent) == kMOSKnots && std::size(dMOSValue) == kMOSKnots);

// Percent -> PESQ-like knots, descending in percent.
constexpr double dPESQPercent[] = {100.0, 97.0,  94.7,  89.8, 75.45, 74.19,
                                   56.6,  43.32, 26.92, 17.0, 6.4,   0.0};
constexpr double dPESQValue[] = {4.5, 4.0, 3.5, 3.2, 2.96, 2.93, 2.86, 2.67, 2.41, 2.0, 1.35, 1.0};
constexpr std::size_t kPESQKnots = 12;
static_assert(std::size(dPESQPercent) == kPESQKnots && std::size(dPESQValue) == kPESQKnots);

// Broken line through the knots (x ascending), the last segment continued beyond the last knot.
// Callers handle x below the first knot themselves.
double Interpolate(double x, const double* xs, const double* ys, std::size_t n) {
    for (std::size_t i = 1; i < n; ++i) {
        if (x < xs[i]) {
            return ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
        }
    }
    return ys[n - 1] + (ys[n - 1] - ys[n - 2]) * (x - xs[n - 1]) / (xs[n - 1] - xs[n - 2]);
}

double Clamp(double y, double low, double high) {
    if (y < low) {
        return low;
    }
    if (y > high) {
        return high;
    }
    return y;
}

}  // namespace

double CQualityMappings::ReBuildMOSPoint(double y, double bound) {
    return 1.0 + (y - 1.0) * (bound - 1.0) * 0.25;
}

double CQualityMappings::DoRetToMOS(double percent, const TMOSMappingOptions& options) {
    if (!options.upperBoundOn) {
        return ::DoRetToMOS(percent);
    }
    if (std::fabs(percent - 100.0) < 0.001) {
        return 5.0;  // a perfect match keeps the top of the scale whatever the bound
    }
    const double bound = options.upperBound;
    // Below the first knot the scale bottom holds, whatever the correction.
    if (percent < dMOSPercent[0]) {
        return 1.0;
    }
    double rescaled[kMOSKnots];
    for (std::size_t i = 0; i < kMOSKnots; ++i) {
        rescaled[i] = ReBuildMOSPoint(dMOSValue[i], bound);
    }
    double y = Interpolate(percent, dMOSPercent, rescaled, kMOSKnots);
    double correction = options.c3;
    if (options.rmsNormalisation) {
        correction = options.c1 - 0.12;
    } else if (options.energyNormalisation) {
        correction = options.c2;
    }
    y -= correction;
    return Clamp(y, 1.0, bound);
}

double DoRetToMOS(double percent) {
    if (percent < dMOSPercent[0]) {
        return 1.0;
    }
    return Clamp(Interpolate(percent, dMOSPercent, dMOSValue, kMOSKnots), 1.0, 5.0);
}

double DoRetToPESQ(double percent, int /*parts*/) {
    // The first segment from the top that holds the percentage; outside 0..100 the lowest one.
    std::size_t i = 1;
    while (i < kPESQKnots - 1 && !(dPESQPercent[i] <= percent && percent <= dPESQPercent[i - 1])) {
        ++i;
    }
    const double r = (percent - dPESQPercent[i]) * (dPESQValue[i - 1] - dPESQValue[i]) /
                         (dPESQPercent[i - 1] - dPESQPercent[i]) +
                     dPESQValue[i];
    return Clamp(r, 1.0, 4.5);
}

std::int32_t m_filesize(std::FILE* f) {
    if (f == nullptr) {
        return -1;
    }
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) {
        return -1;
    }
    const long size = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    if (size < 0) {
        return -1;
    }
    return size > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(size);
}
