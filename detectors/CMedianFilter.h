#pragma once
// Sliding median filter that judges impulsive samples: at every sample it sorts a window of a
// samples (b past ones, the current one and a - b - 1 following ones) and counts the sample as
// clicked when trimming the sorted window's extremes changes its variance by more than the
// ratio threshold allows. Samples are 16-bit; the window is scaled to +-1 for the variances.
// The caller keeps 1 <= b < a and c < a - 1, so that every tested window holds values.

#include <cstdint>
#include <vector>

class CMedianFilter {
public:
    // a: window length; b: past samples; c: trimmed windows tested; f: ratio threshold.
    CMedianFilter(int a, int b, int c, float f);

    // Decisions over n positions of in; a window that reaches past in + n reads zeros there.
    void process(const short* in, long n);
    // The same, writing the filtered samples (the median for a clicked sample) to out.
    void process(const short* in, short* out, long n);

    // The decision and filtered value for x[0]; available is the number of samples from x[0]
    // on that may be read.
    short GetMediana(const short* x, long available);
    // The decision of step 4 on the current sorted window.
    bool isClicked() const;

    std::int32_t GetClickedCounterAll() const { return m_ClickedAll; }

    std::int32_t GetClickedCounterPrim() const { return m_ClickedPrim; }

    // The n values in ascending order, by insertion (the window holds a few values).
    static void SortWindow(short* w, int n);
    static double calcAverage(const double* v, int n);
    static double calcVariance(const double* v, int n);

private:
    bool isClickedWin(int n, int w) const;

    int m_A;
    int m_B;
    int m_C;
    float m_F;
    std::vector<short> m_History;  // oldest first
    std::vector<short> m_Window;
    std::vector<double> m_Sorted;
    std::int32_t m_ClickedAll = 0;
    std::int32_t m_ClickedPrim = 0;
};
