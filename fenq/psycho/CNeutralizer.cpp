/*
 * Folds a stream of values into one record, as a running mean or as a sum; both ways call Widen
 * before raising the count, because a count of 0 is what marks the first value.
 */
#include "fenq/psycho/CNeutralizer.h"

void CNeutralizer::Reset() {
    mean = 0.0;
    count = 0;
    min = 0.0f;
    max = 0.0f;
}

void CNeutralizer::Widen(float v) {
    if (count == 0) {
        min = v;
        max = v;
        return;
    }
    if (v < min) {
        min = v;
    }
    if (v > max) {
        max = v;
    }
}

void CNeutralizer::AddData(float v) {
    Widen(v);
    count += 1;
    // After 2 and then 4 the count is 2, so the mean is 2 + (4 - 2) / 2 = 3.
    mean += (static_cast<double>(v) - mean) / count;
}

void CNeutralizer::AddDataArray(const float* v, int n) {
    if (v == nullptr) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        AddData(v[i]);
    }
}

void CNeutralizer::Init(float v) {
    mean = v;
    count = 1;
    min = v;
    max = v;
}

void CNeutralizer::UpLift(float v) {
    Widen(v);
    count += 1;
    mean += v;
}

void CNeutralizer::Multiply(float f) {
    mean *= f;
}

void CNeutralizer::Divide(float f) {
    mean /= f;
}
