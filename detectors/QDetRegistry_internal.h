#pragma once
// Test hook: puts another row in place of a type's shipped row, for instance a detector that
// throws on purpose. Null restores the shipped row. Not for the library's callers.

#include "detectors/QDetRegistry.h"

#include <cstdint>

namespace qdet_internal {

void SetRowOverride(std::uint32_t type, const TSDetectorRow* row);

}  // namespace qdet_internal
