#pragma once
// The MOS by a range SNR in dB that both programs report: a degradation table with one point
// every 5 dB from 0 to 40 dB, linear in between and constant outside, subtracted from 5.

// Degradation for snr; NaN gives NaN (there is no knot to take it from).
double SNRToMOSDegradation(double snr);
// 5 minus the degradation, limited to 1 .. 5; NaN gives NaN.
double SNRToMOS(double snr);
