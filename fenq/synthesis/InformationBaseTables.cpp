// The sound table of the speech-sound database, one row per sound, identical for both voices
// except for the sample lengths of the first 37 sounds.
//
// Provenance: copied mechanically from the design's sound table by a one-off script; every
// digit kept as written. Columns: name; kind; male lengths {P or N or Z, M or B, E} and female
// lengths in samples at 16000 Hz (the voiceless sounds 37..52 use the male records in both
// voices); minimum, maximum and most frequent length of the sound in samples at 16000 Hz;
// occurrence in percent (the 54 occurrences sum to 102.4).

#include "fenq/synthesis/SynthesisTypes.h"

#include <iterator>

// clang-format off
const TSoundTableRow dSoundsTable[kSoundsCount] = {
//   name  kind                   male {P|N|Z, M|B, E}  female          min   max   most  occ %
    {"a0", eSoundVocal, {139, 0, 0}, {94, 0, 0}, 992, 3072, 1488, 3.325},
    {"a1", eSoundVocal, {135, 0, 0}, {92, 0, 0}, 992, 3072, 1488, 3.325},
    {"a2", eSoundVocal, {114, 0, 0}, {91, 0, 0}, 992, 3072, 1488, 3.325},
    {"a4", eSoundVocal, {163, 0, 0}, {110, 0, 0}, 992, 3072, 1488, 3.325},
    {"e0", eSoundVocal, {174, 0, 0}, {101, 0, 0}, 1120, 2928, 1936, 3.9},
    {"e1", eSoundVocal, {125, 0, 0}, {94, 0, 0}, 1120, 2928, 1936, 3.9},
    {"i0", eSoundVocal, {182, 0, 0}, {79, 0, 0}, 880, 1728, 1376, 1.84},
    {"i1", eSoundVocal, {183, 0, 0}, {84, 0, 0}, 880, 1728, 1376, 1.84},
    {"i4", eSoundVocal, {133, 0, 0}, {112, 0, 0}, 880, 1728, 1376, 1.84},
    {"o0", eSoundVocal, {182, 0, 0}, {92, 0, 0}, 1536, 2928, 2016, 1.98},
    {"o1", eSoundVocal, {136, 0, 0}, {71, 0, 0}, 1536, 2928, 2016, 1.98},
    {"o4", eSoundVocal, {173, 0, 0}, {98, 0, 0}, 1536, 2928, 2016, 1.98},
    {"u0", eSoundVocal, {147, 0, 0}, {77, 0, 0}, 704, 2064, 1296, 1.04},
    {"u1", eSoundVocal, {153, 0, 0}, {64, 0, 0}, 704, 2064, 1296, 1.04},
    {"u4", eSoundVocal, {159, 0, 0}, {90, 0, 0}, 704, 2064, 1296, 1.04},
    {"y0", eSoundVocal, {144, 0, 0}, {126, 0, 0}, 880, 2880, 1392, 1.175},
    {"y1", eSoundVocal, {155, 0, 0}, {72, 0, 0}, 880, 2880, 1392, 1.175},
    {"l", eSoundSonor, {141, 0, 0}, {88, 0, 0}, 672, 1632, 896, 1.48},
    {"l'", eSoundSonor, {165, 0, 0}, {136, 0, 0}, 624, 960, 832, 0.76},
    {"m", eSoundSonor, {162, 0, 0}, {117, 0, 0}, 768, 1680, 1024, 3.25},
    {"m'", eSoundSonor, {143, 0, 0}, {109, 0, 0}, 992, 1280, 1200, 0.44},
    {"n", eSoundSonor, {175, 0, 0}, {105, 0, 0}, 800, 1920, 1136, 3.17},
    {"n'", eSoundSonor, {212, 0, 0}, {103, 0, 0}, 960, 1280, 1184, 2.2},
    {"j", eSoundSonor, {157, 0, 0}, {93, 0, 0}, 832, 1904, 1008, 4.17},
    {"v", eSoundNoised, {183, 0, 0}, {101, 0, 0}, 640, 1568, 960, 2.35},
    {"v'", eSoundNoised, {194, 0, 0}, {106, 0, 0}, 720, 1568, 960, 0.66},
    {"zh", eSoundNoised, {197, 0, 0}, {98, 0, 0}, 1152, 1440, 1360, 0.25},
    {"z", eSoundNoised, {197, 0, 0}, {131, 0, 0}, 784, 1120, 1040, 1.39},
    {"z'", eSoundNoised, {180, 0, 0}, {82, 0, 0}, 992, 1200, 1104, 0.11},
    {"r", eSoundNoised, {127, 0, 0}, {151, 0, 0}, 800, 1888, 1232, 2.95},
    {"r'", eSoundNoised, {127, 0, 0}, {237, 0, 0}, 896, 1360, 1296, 2.25},
    {"b", eSoundVoicedExplosiv, {202, 8, 156}, {75, 8, 160}, 1120, 1360, 1312, 0.86},
    {"b'", eSoundVoicedExplosiv, {191, 5, 310}, {131, 5, 255}, 832, 1120, 1088, 0.33},
    {"g", eSoundVoicedExplosiv, {189, 5, 340}, {116, 5, 198}, 832, 1120, 1024, 0.5},
    {"g'", eSoundVoicedExplosiv, {185, 5, 339}, {128, 5, 383}, 1120, 1296, 1200, 0.11},
    {"d", eSoundVoicedExplosiv, {225, 5, 429}, {127, 5, 260}, 800, 1680, 992, 1.82},
    {"d'", eSoundVoicedExplosiv, {190, 4, 755}, {77, 4, 392}, 928, 2032, 1248, 0.61},
    {"f", eSoundUnVoiced, {1669, 0, 0}, {1669, 0, 0}, 1440, 2112, 1504, 2.3},
    {"f'", eSoundUnVoiced, {1621, 0, 0}, {1621, 0, 0}, 1376, 1664, 1456, 0.035},
    {"h", eSoundUnVoiced, {1678, 0, 0}, {1678, 0, 0}, 896, 2224, 1632, 1.62},
    {"h'", eSoundUnVoiced, {1605, 0, 0}, {1605, 0, 0}, 1472, 1856, 1680, 0.03},
    {"s", eSoundUnVoiced, {1349, 0, 0}, {1349, 0, 0}, 1200, 2512, 1488, 5.13},
    {"s'", eSoundUnVoiced, {1771, 0, 0}, {1771, 0, 0}, 1344, 2576, 1632, 1.58},
    {"sh", eSoundUnVoiced, {1454, 0, 0}, {1454, 0, 0}, 1280, 2688, 1792, 1.54},
    {"sch", eSoundUnVoiced, {1657, 0, 0}, {1657, 0, 0}, 1392, 2912, 1936, 0.4},
    {"k", eSoundOcclusive, {975, 565, 0}, {975, 565, 0}, 784, 2224, 1440, 2.78},
    {"k'", eSoundOcclusive, {398, 707, 0}, {398, 707, 0}, 1168, 1600, 1472, 0.12},
    {"p", eSoundOcclusive, {975, 310, 0}, {975, 310, 0}, 944, 2000, 1312, 6.3},
    {"p'", eSoundOcclusive, {692, 309, 0}, {692, 309, 0}, 832, 1280, 1200, 0.365},
    {"t", eSoundOcclusive, {708, 418, 0}, {708, 418, 0}, 736, 1552, 1040, 6.1},
    {"t'", eSoundOcclusive, {632, 425, 0}, {632, 425, 0}, 928, 2224, 1520, 2.59},
    {"c", eSoundOcclusive, {315, 1231, 0}, {315, 1231, 0}, 1104, 2352, 1376, 0.16},
    {"ch", eSoundOcclusive, {329, 1216, 0}, {329, 1216, 0}, 1408, 2672, 1792, 1.66},
    {"_", eSoundSilencer, {0, 0, 0}, {0, 0, 0}, 2400, 8000, 5120, 2},
};
// clang-format on

static_assert(std::size(dSoundsTable) == kSoundsCount);
