#pragma once
// The analysis mode of wexa: rates one recording by the detectors of its configuration file.
// The recording is resampled to 8000 Hz and fed to every detector frame by frame; each frame
// is classed as silence or voice by its power and counted per interval; the intervals then
// give the report rows, their verdicts and the MOS. Messages go to standard output.

#include "detectors/DetectorsTypes.h"
#include "wexa/WexaProcessParams.h"

#include <string>

class CSmartSamples;

struct TSContextsListItem;

// Highest input rate accepted: the detectors' downsampler serves ratios up to 64.
constexpr int kMaxAnalysisRate = 192000;
// Lowest input rate accepted: half the telephone rate. Below it a recording holds less than
// the 0 .. 2 kHz band, so no speech recording is made that way, and the conversion to 8000 Hz
// would multiply the samples without bound (a 1 Hz header 8000-fold); from 4000 Hz the
// converted signal is at most twice the samples read.
constexpr int kMinAnalysisRate = 4000;

// The interval length of the run, s.
extern double mIntervalLength;
// Frame powers in dB: previous, current and next frame.
extern double dPowers[3];

// Reads a whole recording at its own rate into store for graph and signal mode; false when it
// cannot be used (unreadable, no rate, or its 16-bit view does not fit in memory: then said on
// stderr).
bool ReadWholeRecording(const std::string& path, CSmartSamples& store);

// Exit status of the analysis run: 0, 1 (settings), 2 (library or common settings), 3 (bad
// interval length), 4 (input or report cannot be used) or a detector-creation code.
int DoAnalysis(const WexaProcessParams& p);

// The run after the detectors are created: 0, 1 or 4.
int ProcessFile(const WexaProcessParams& p);

// Feeds the item's processor the whole signal of n samples at rate Hz in frames of its own
// size and fills the item's counters. 0, or 1 when the processor gives no usable frame size.
int ProcessDetector(TSContextsListItem* item, short* samples, long n, long rate);

// Counts one frame of interval k for the item and reads the processor's result after it.
void FillReport(TSContextsListItem* item, long interval, bool silence, float unused);

// Feeds one block to the item's processor and adds the processor-clock time to its total.
int ProcessWave(TSContextsListItem* item, short* samples, long n);

// One step of the power history with the n samples of the frame after the current one (none
// when n is 0); true when the current frame is silence.
bool CheckPow(short* samples, long n);

// Power of n samples in dB: the spread of their magnitudes about their mean, relative to
// full scale; SilThreshold - 1 when they have no spread at all.
double FramePower(const short* samples, long n);

// The poor test of one frame's result with the detector's frame threshold.
bool IsPoorFrame(const TSProcessorResult& result, double frameThresh);
