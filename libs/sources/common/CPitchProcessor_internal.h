#pragma once
// The plain form of the tracker's frame autocorrelation, kept for the window's own
// autocorrelation and for the tests of the fast form inside CPitchProcessor.

#include "libs/sources/common/CPitchProcessor.h"

#include <cstdint>
#include <vector>

namespace pitch {

// W values times the Hann window, padded with W/4 zeros before and the rest after to W + W/2
// values, then padded the same way to the next power of two; transformed with fft() and the
// table of calc_exp, squared magnitudes, transformed back and divided by the magnitude at lag
// 0 (all of out). False, with out unnormalised, when that magnitude is 0. peak receives the
// largest magnitude of the windowed values.
bool PlainCovEst(const double* x, std::int64_t w, const std::vector<double>& twiddles,
                 std::vector<complex>& out, double& peak);

}  // namespace pitch
