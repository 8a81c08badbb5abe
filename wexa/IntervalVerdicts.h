#pragma once
// Interval verdicts and the MOS of a wexa analysis: per interval the weighted average of the
// poor-frame shares of the scoring detectors, one value per detector and the verdict word;
// then the MOS (1 .. 5) from the interval counts through the score map or the score
// corrections and the sample-rate correction. Reads the detector list and the common
// settings; writes nothing but the report cells.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// x / n and x / y; 0 for a zero divisor or a quotient that is not finite.
double DivideL(double x, long n);
double DivideD(double x, double y);

// The row of interval k, as printed.
struct TIntervalRow {
    double average = 0.0;
    std::vector<double> values;  // one per detector, in list order
    bool poor = false;
    bool uncertain = false;
    const char* verdict = "Ok";
};

// Interval k over the detector list. An interval beyond a detector's counters counts as one
// in which that detector was fed no frame.
TIntervalRow EvaluateInterval(long k);

// Writes the average, the detector values and the verdict of interval k ("%f; " each, then
// the verdict and a line end); returns the average as printed.
double FPrintfInterval(std::FILE* report, long k, bool& poor, bool& uncertain);

// The same texts appended as cells (the verdict without line end).
double FPrintfInterval(std::vector<std::string>& cells, long k, bool& poor, bool& uncertain);

double applyCorrections(double score);
double applySRCorrections(double rate);

// What the interval rows of a run add up to.
struct TIntervalTotals {
    long total = 0;      // T: rows written
    long poor = 0;       // P
    long uncertain = 0;  // U
    long both = 0;       // B: poor and uncertain
    // The interval averages, each weighed by its length in intervals (1 for a full one, less
    // for a shorter last one), and the sum of those lengths: a fault in a last interval of a
    // few ms then counts for its few ms, not for a whole interval.
    double sumAverages = 0.0;
    double lengths = 0.0;
};

// The MOS of the run for a recording of rate Hz.
double CalculateMOS(const TIntervalTotals& totals, double rate);

// The uncertain count that the run reports: U with IsUseUncertain, else U - B.
long ReportedUncertain(const TIntervalTotals& totals);
