#pragma once
// Tools that change the duration of a voiced fragment by stretching or shortening its runs of
// same-sign samples (the half periods of its waveform), with helpers that bound the
// sample-to-sample step. Runs shorter than a minimum are kept as they are, so the change falls on
// the long runs and short details (the glottal closures) keep their shape.

#include <cstdint>
#include <vector>

// One run of same-sign samples of a signal.
struct TStaticSegment {
    std::int16_t start = 0;      // index of its first sample
    std::int16_t length = 0;     // number of samples
    std::int16_t sign = 0;       // 1: samples >= 0, 0: samples < 0
    std::int16_t peak = 0;       // largest magnitude in the run (saturated to 32767)
    std::int16_t newLength = 0;  // length given by the last ProcessSegments, else `length`
};

// Settings of ProcessSegments.
struct TPPrSettings {
    std::int16_t minLength;     // shortest run that may be changed
    double minRatio;            // lowest accepted stretch ratio of the long runs
    double maxRatio;            // highest accepted stretch ratio
    std::int16_t maxRuns;       // most runs a fragment may hold
    std::int16_t minNewLength;  // shortest length a changed run may get
    std::uint8_t smooth;        // bound the steps of the result by those of the input
};

extern const TPPrSettings dPPrSettings;

// 1 when x >= 0, else 0.
int GetSign(short x);

// Largest |x[i+1] - x[i]|; 0 for fewer than 2 samples (or a null array).
int GetMaxDerivative(const short* x, int n);

// Largest rising and most negative falling step, each saturated to the 16-bit range; both 0 for
// fewer than 2 samples.
void GetMiniMaxDerivative(const short* x, int n, short& up, short& down);

// Sets x[i+1] to x[i] +/- limit wherever the step exceeds the limit, pass after pass, until a
// pass changes nothing. A negative limit changes nothing.
void CorrectDerivative(short* x, int n, short limit);
// The same with a bound for rising steps (up, 0 or more) and for falling ones (down, 0 or less);
// a bound of the wrong sign changes nothing.
void CorrectDerivative(short* x, int n, short up, short down);

// The runs of x: a run starts at 0 and wherever the sign (x >= 0 or not) changes. A signal of a
// single run (or of no sample) gives no runs; count is the number returned.
std::vector<TStaticSegment> FindStaticSegmentsV(const short* x, short n, short& count);

// One run of `length` samples fitted to `newLength` samples by linear interpolation that keeps
// both end samples; the samples stay of the run's sign. Empty for a length or new length below 1.
std::vector<short> UpdateOneSegment(const short* x, short length, short newLength);

// Changes the duration of x to about newLength samples: the long runs (dPPrSettings.minLength
// or more) are fitted to their share of the new length, at least minNewLength samples each;
// the others are copied. `runs` must be the runs of x (FindStaticSegmentsV). Returns the new
// length of x, or -1 (x unchanged, runs emptied) when the ratio of the long runs lies outside
// minRatio .. maxRatio, when there are more than maxRuns runs or no long run, or when the runs
// do not tile x.
int ProcessSegments(std::vector<short>& x, short newLength, std::vector<TStaticSegment>& runs);
