#pragma once
// Running mean, count, minimum and maximum of a stream of single values.
// A plain record: the band tables, the correlators and the comparison engine read its
// fields directly. After UpLift calls, `mean` holds a sum rather than a mean.

#include <cstdint>

class CNeutralizer {
public:
    double mean = 0.0;
    std::int32_t count = 0;
    float min = 0.0f;
    float max = 0.0f;

    void Reset();

    // count += 1; mean += (v - mean) / count; the first value sets min and max.
    void AddData(float v);

    // n values exactly as n calls of AddData; nothing for n < 1 or no array.
    void AddDataArray(const float* v, int n);

    // Starts the record at one value: mean = min = max = v, count = 1.
    void Init(float v);

    // Like AddData, but treats `mean` as a sum: mean += v.
    void UpLift(float v);

    void Multiply(float f);
    void Divide(float f);

private:
    void Widen(float v);
};
