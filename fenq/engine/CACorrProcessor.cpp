/*
 * Feeds each pair of values to the line of the same index and averages the results, so every line
 * has equal weight in the mean.
 */
#include "fenq/engine/CACorrProcessor.h"

CACorrProcessor::CACorrProcessor(int n) : m_Lines(n > 0 ? static_cast<std::size_t>(n) : 0) {}

// Both arrays must hold at least GetCount() values.
void CACorrProcessor::AddOneData(const float* x, const float* y) {
    if (x == nullptr || y == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < m_Lines.size(); ++i) {
        m_Lines[i].AddOneData(x[i], y[i]);
    }
}

float CACorrProcessor::GetCurResult() const {
    if (m_Lines.empty()) {
        return 0.0f;
    }
    float sum = 0.0f;
    for (const COneLineData& line : m_Lines) {
        sum += line.GetCurResult();
    }
    return sum / static_cast<float>(m_Lines.size());
}
