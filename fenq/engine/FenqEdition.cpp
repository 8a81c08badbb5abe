/*
 * Defines the edition tables, which are parallel: row i of each one describes edition i, so a row
 * must be added or moved in all four together. Edition 2, the one in force, selects "Fenq-Full",
 * "Fenq-F", 16384000 Hz and 16 channels.
 */
#include "fenq/engine/FenqEdition.h"

#include <iterator>

// clang-format off
const char* const dOutProgramNameFenq[kFenqEditionCount] = {
    "Fenq-Lite",    // 0
    "Fenq-Plus",    // 1
    "Fenq-Full",    // 2
    "Fenq-Seek",    // 3
};

const char* const dOutProgramNameExeFenq[kFenqEditionCount] = {
    "Fenq-L",       // 0
    "Fenq-P",       // 1
    "Fenq-F",       // 2
    "FenqSeek",     // 3
};

const std::int32_t dGlobalSRLimit[kFenqEditionCount] = {
    8000,           // 0
    22050,          // 1
    16384000,       // 2
    16384000,       // 3
};

const std::int32_t dGlobalChannelsLimit[kFenqEditionCount] = {
    1,              // 0
    2,              // 1
    16,             // 2
    5,              // 3
};
// clang-format on

static_assert(std::size(dOutProgramNameFenq) == kFenqEditionCount);
static_assert(std::size(dOutProgramNameExeFenq) == kFenqEditionCount);
static_assert(std::size(dGlobalSRLimit) == kFenqEditionCount);
static_assert(std::size(dGlobalChannelsLimit) == kFenqEditionCount);
// An edition number outside 0 to 3 stops the build instead of indexing past the tables.
static_assert(dFenqEdition >= 0 && dFenqEdition < kFenqEditionCount);

const char* const pVersionNumberFenq = "1.0.0";
