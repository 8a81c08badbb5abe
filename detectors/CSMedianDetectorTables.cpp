#include "detectors/CSMedianDetector.h"

#include <iterator>

// The MOS curve of the median click detector: the MOS against the share of decisions in a block
// of one second at 8000 Hz, for windows of 3 and of 5 samples. Point i lies at
// x_i = points[i] / kMOSDivider with the MOS dMOSBase[i]. Transcribed from the detector's
// design tables (MOS: 1..5; points: decision counts scaled by kMOSDivider); x rises with i.

// clang-format off
const double CSMedianDetector::dMOSBase[kMOSPoints] = {
    4.91,  // 0
    4.74,  // 1
    4.33,  // 2
    3.98,  // 3
    3.93,  // 4
    3.59,  // 5
    3.42,  // 6
    3.0,  // 7
    2.9,  // 8
    2.91,  // 9
    2.83,  // 10
    2.25,  // 11
    2.02,  // 12
    1.83,  // 13
    1.49,  // 14
    1.43,  // 15
    1.4,  // 16
};

const long CSMedianDetector::dPoints3[kMOSPoints] = {
    4369,  // 0
    4454,  // 1
    5381,  // 2
    5952,  // 3
    6480,  // 4
    6852,  // 5
    7489,  // 6
    7953,  // 7
    8575,  // 8
    8995,  // 9
    9481,  // 10
    10505,  // 11
    11746,  // 12
    12883,  // 13
    14182,  // 14
    16434,  // 15
    18308,  // 16
};

const long CSMedianDetector::dPoints5[kMOSPoints] = {
    28603,  // 0
    28870,  // 1
    33070,  // 2
    35240,  // 3
    37656,  // 4
    39398,  // 5
    42003,  // 6
    44033,  // 7
    46368,  // 8
    48251,  // 9
    50276,  // 10
    55142,  // 11
    59869,  // 12
    64747,  // 13
    70026,  // 14
    79359,  // 15
    87638,  // 16
};
// clang-format on

static_assert(std::size(CSMedianDetector::dMOSBase) == CSMedianDetector::kMOSPoints);
