#pragma once
// Static windows shared by the detectors that derive from this empty class (privately, beside
// CSBaseProcessor). Both are dimensionless weights.

#include <array>
#include <cstddef>

class CSCommonStatTables {
public:
    static constexpr std::size_t kHamWindowLength = 240;
    static constexpr std::size_t kHamWindowClickLength = 34;

    // Linear-prediction analysis window of ITU-T G.729: half Hamming over the first 200
    // points, quarter cosine over the last 40. No detector reads it.
    static const std::array<double, kHamWindowLength> pHamWindow;
    // Frame window of the click detector, which uses the first 32 entries; entry 33 is 0.
    static const std::array<double, kHamWindowClickLength> pHamWindowClick;
};
