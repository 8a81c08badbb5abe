#pragma once

// Running normalised correlation of two value streams: sum xy / sqrt(sum xx * sum yy),
// from -1 to 1. The voice activity agreement of a comparison feeds it the two files'
// activity marks.

class COneLineData {
public:
    float sxy = 0.0f;
    float sxx = 0.0f;
    float syy = 0.0f;

    void AddOneData(float x, float y);

    // sxy / (sqrt(syy) * sqrt(sxx)), or 0 while either stream holds only zeros.
    float GetCurResult() const;
};
