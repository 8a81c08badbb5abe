/*
 * Scans upward for the first X above x and interpolates on the segment ending there.
 */
#include "fenq/psycho/Lagrange.h"

double Lagrange(double x, const double* Y, const double* X, int n) {
    if (Y == nullptr || X == nullptr || n < 2) {
        return 0.0;
    }
    if (x < X[0]) {
        return x * Y[0] / X[0];
    }
    for (int i = 1; i < n; ++i) {
        if (x < X[i]) {
            return Y[i - 1] + (Y[i] - Y[i - 1]) * (x - X[i - 1]) / (X[i] - X[i - 1]);
        }
    }
    // Points (1, 10) and (2, 30) give 50 at x = 3.
    return Y[n - 1] + (Y[n - 1] - Y[n - 2]) * (x - X[n - 1]) / (X[n - 1] - X[n - 2]);
}
