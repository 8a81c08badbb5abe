#pragma once
// The signal mode of wexa: decides whether a recording holds an active voice signal. The speech
// clipping detector (for its voice activity decision) and the SNR detector run over the
// recording twice in blocks of the smaller frame; in the second pass a block is active when at
// least two of three signs agree (the activity decision, the SNR detector's window statistics,
// a smoothed level above 60 dB). The recording is "Positive." when the share of active blocks
// reaches the threshold and its spectrum varies enough over time.

#include <string>

// Prints the verdict, appends it to ./wexa_report.txt and returns the share of active blocks in
// percent (0 .. 100); or 2 (library), 3 (file) or 4 (detectors), after a message.
int DoCheckSil(const std::string& wave, float threshold);

// Spectral variation of 16-bit samples: the mean over 2048-point frames (hop 1024) of the summed
// distance of each frame's power spectrum from the mean spectrum, times 30000; 0 when no frame
// fits (n <= 2048).
double ProcessISpectDiff(const short* samples, long n);
