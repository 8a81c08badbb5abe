#pragma once
// Piecewise-linear interpolation in a table of points (despite the name, no Lagrange
// polynomial): y(x) on the broken line through (X[i], Y[i]), X ascending. Below X[0] the
// line through the origin and the first point; beyond X[n - 1] the last segment extended.
// Used by the quality mappings and the speech-sound models.

// n must be at least 2; fewer points (or a missing table) give 0.
double Lagrange(double x, const double* Y, const double* X, int n);
