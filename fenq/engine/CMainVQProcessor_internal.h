#pragma once
// Steps of the comparison engine exposed for its tests.

#include "fenq/engine/CMainVQProcessor.h"

#include <cstdint>

namespace vq_internal {

// Blocks of w marks from index 0 (the last one may be shorter): every mark of a block becomes
// 1 when the block holds more than w / 2 (integer division) active marks, else 0.
void SmoothMarks(TVMarks& marks, int w);

// Index of the first mark that starts activity (searched in steps of w), or -1.
std::int64_t FindActivityStart(const TVMarks& marks, int w);

// Index of the last mark of activity (searched back from the end in steps of w), or -1.
std::int64_t FindActivityEnd(const TVMarks& marks, int w);

// Number of parts for a recording's length: whole seconds of (count - 2 FFT halves) / rate,
// 1 below 9 s, 2 below 21, 3 below 36, 4 below 46, 5 below 61, 6 below 91, 7 below 121,
// 8 below 181, else 9. The rate must be above 0.
int PartsByLength(const CSmartSamples& store);

}  // namespace vq_internal
