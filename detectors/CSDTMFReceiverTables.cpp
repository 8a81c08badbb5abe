#include "detectors/CSDTMFReceiver.h"

#include <iterator>

// The default tone bands of the DTMF receiver (the four column tones, highest first, then the
// four row tones, highest first). Periods are in 1/256 of a sample at 4000 Hz; the coefficient
// tunes the other group's filter to this tone (Q15); the slope is kept for the table form but
// not read by the decoding. Transcribed from the receiver's design table.

// clang-format off
const TSOneFreqFData CSDTMFReceiver::dDefaultBands[kBandsCount] = {
    // lower, upper, slope, coefficient
    {588, 648, 18702, -21588},  // column 1, code 4, 1633 Hz
    {649, 720, 20552, -21097},  // column 2, code 3, 1477 Hz
    {723, 800, 19841, -14095},  // column 3, code 2, 1336 Hz
    {803, 877, 17804, -7743},  // column 4, code 1, 1209 Hz
    {880, 1137, 11345, 2604},  // row 1, code 12, 941 Hz
    {1141, 1246, 9089, 4245},  // row 2, code 8, 852 Hz
    {1248, 1392, 7136, 6047},  // row 3, code 4, 770 Hz
    {1398, 1550, 5548, 8250},  // row 4, code 0, 697 Hz
};

const int CSDTMFReceiver::dBandCodes[kBandsCount] = {4, 3, 2, 1, 12, 8, 4, 0};
// clang-format on

static_assert(std::size(CSDTMFReceiver::dDefaultBands) == CSDTMFReceiver::kBandsCount);
