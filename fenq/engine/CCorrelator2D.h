#pragma once
// Correlation of two signals frame by frame, with the same-sign rule of CCorrelator: per
// value position over frames (raw values), over time and globally (deviations from each
// frame's mean), and a running statistic of the per-frame correlations. Frames hold n values.

#include "fenq/psycho/CNeutralizer.h"

#include <cstdint>
#include <vector>

// Same-sign sums of one value position, or of a time or global run.
struct TCorrSums {
    float s = 0.0f;
    float sxx = 0.0f;
    float syy = 0.0f;

    // -1 when sxx or syy is 0, else s / (sqrt(syy) * sqrt(sxx)).
    float Correlation() const;
};

class CCorrelator2D {
public:
    CCorrelator2D() = default;

    // n zeroed value lines; time sums, statistic and global sums reset. False for n < 0.
    bool Create(int n);
    void Reset();

    // One frame of n values each; nothing for a missing array.
    void AddData(const float* x, const float* y);
    void AddDData(const short* x, const short* y);  // scaled by 1 / 32768 first

    float GetTimeCorrelation() const;
    float GetCorrelation() const;
    float GetValueCorrelation() const;     // mean of the per-line correlations
    float GetMinValueCorrelation() const;  // their minimum
    float GetMaxValueCorrelation() const;  // their maximum
    float GetAvgCorrelation() const;       // mean of the per-frame correlations

    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_Lines.size()); }

private:
    CNeutralizer LineStatistic() const;

    std::vector<TCorrSums> m_Lines;
    TCorrSums m_Time;
    CNeutralizer m_Frames;
    TCorrSums m_Global;
};
