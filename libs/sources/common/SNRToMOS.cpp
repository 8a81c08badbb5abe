#include "libs/sources/common/SNRToMOS.h"

#include <cmath>
#include <cstddef>
#include <iterator>

namespace {

constexpr double kSNRStep = 5.0;  // dB between knots
// clang-format off
constexpr double dSNRDegradation[] = {
    3.910901308,  //  0 dB
    4.064747462,  //  5 dB
    3.910901308,  // 10 dB
    3.278806769,  // 15 dB
    2.066201692,  // 20 dB
    1.304166538,  // 25 dB
    0.551055,     // 30 dB
    0.203751556,  // 35 dB
    0.1851326,    // 40 dB
};
// clang-format on
constexpr std::size_t kSNRDegradationCount = 9;
static_assert(std::size(dSNRDegradation) == kSNRDegradationCount);

}  // namespace

double SNRToMOSDegradation(double snr) {
    if (std::isnan(snr)) {
        return snr;
    }
    if (snr <= 0.0) {
        return dSNRDegradation[0];
    }
    const double last = kSNRStep * static_cast<double>(kSNRDegradationCount - 1);
    if (snr >= last) {
        return dSNRDegradation[kSNRDegradationCount - 1];
    }
    // A knot belongs to the segment that starts at it.
    const auto j = static_cast<std::size_t>(snr / kSNRStep);
    const double t = (snr - kSNRStep * static_cast<double>(j)) / kSNRStep;
    return dSNRDegradation[j] + t * (dSNRDegradation[j + 1] - dSNRDegradation[j]);
}

double SNRToMOS(double snr) {
    const double mos = 5.0 - SNRToMOSDegradation(snr);
    if (mos < 1.0) {
        return 1.0;
    }
    if (mos > 5.0) {
        return 5.0;
    }
    return mos;
}
