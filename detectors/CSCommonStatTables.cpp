// pHamWindow is computed from the G.729 definition (ITU-T G.729, 3.2.1):
//     w(n) = 0.54 - 0.46 cos(2 pi n / 399),  n = 0..199
//     w(n) = cos(2 pi (n - 200) / 159),      n = 200..239
// pHamWindowClick is transcribed as the click detector defines it: 34 weights, of which that
// detector uses the first 32; the last is exactly 0.
#include "detectors/CSCommonStatTables.h"

#include <cmath>

namespace {

std::array<double, CSCommonStatTables::kHamWindowLength> MakeG729Window() {
    const double kPi = std::acos(-1.0);
    std::array<double, CSCommonStatTables::kHamWindowLength> w{};
    for (std::size_t n = 0; n < 200; ++n) {
        w[n] = 0.54 - 0.46 * std::cos(2.0 * kPi * static_cast<double>(n) / 399.0);
    }
    for (std::size_t n = 200; n < w.size(); ++n) {
        w[n] = std::cos(2.0 * kPi * static_cast<double>(n - 200) / 159.0);
    }
    return w;
}

}  // namespace

const std::array<double, CSCommonStatTables::kHamWindowLength> CSCommonStatTables::pHamWindow =
    MakeG729Window();

// clang-format off
const std::array<double, CSCommonStatTables::kHamWindowClickLength>
    CSCommonStatTables::pHamWindowClick = {
    0.002254554, 0.020169174, 0.055353639, 0.106541607, 0.171890745, 0.249049037,  // 0..5
    0.335239438, 0.427359823, 0.52209464,  0.616034236, 0.705797583, 0.78815396,   // 6..11
    0.860139236, 0.919162549, 0.963099561, 0.990368911, 0.999989134, 0.991613983,  // 12..17
    0.965544893, 0.92272013,  0.864681023, 0.793516488, 0.711787846, 0.622436635,  // 18..23
    0.528678742, 0.433888657, 0.341478021, 0.254772833, 0.176893747, 0.110643748,  // 24..29
    0.058407277, 0.022064403, 0.002923162, 0.0,                                    // 30..33
};
// clang-format on
