#pragma once
// One COneLineData per spectrum bin: correlates two spectra bin by bin over frames and
// reports the mean of the per-bin correlations. Nothing in the programs calls it.

#include "fenq/engine/COneLineData.h"

#include <vector>

class CACorrProcessor {
public:
    explicit CACorrProcessor(int n);  // n zeroed lines (none for n < 1)

    // Line i gets x[i], y[i] for i from 0 to n - 1; nothing for a missing array.
    void AddOneData(const float* x, const float* y);

    // The mean over the lines of their correlation; 0 without lines.
    float GetCurResult() const;

    int GetCount() const { return static_cast<int>(m_Lines.size()); }

private:
    std::vector<COneLineData> m_Lines;
};
