#pragma once
// The handle of one processor of the detector library, made by QDET_CreateProcessor and freed by
// QDET_ReleaseProcessor. It owns the processor. A handle whose valid flag is 0 (a call on it
// caught an exception) refuses every further call, release included.

#include "detectors/CSBaseProcessor.h"

#include <cstdint>

struct CSContext {
    std::uint32_t type = ctUnKnown;        // ESContextsTypes
    CSBaseProcessor* processor = nullptr;  // never null in a handle the library returned
    std::uint8_t valid = 0;
};
