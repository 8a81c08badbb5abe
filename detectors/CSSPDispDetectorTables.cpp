// Third-octave bands and the feature bounds of the spectral features detector.
// Provenance: transcribed by a script from the detector's design tables (not retyped).
// Bands: the nominal third-octave centres from 25 Hz to 20 kHz with their left and right
// limits, all in Hz. Bounds: the names of the 16 (Lo, Hi) pairs in their order, their
// defaults and the feature each pair is compared with; pair 0 is the average-power gate.
#include "detectors/CSSPDispDetector.h"

#include <iterator>

// clang-format off
const float CSSPDispDetector::dCenterFreq[] = {
    25.0f, 31.5f, 40.0f, 50.0f, 63.0f, 80.0f, 100.0f, 125.0f, 160.0f, 200.0f, 250.0f, 315.0f, 400.0f, 500.0f, 630.0f, 800.0f, 1000.0f, 1250.0f, 1600.0f, 2000.0f, 2500.0f, 3150.0f, 4000.0f, 5000.0f, 6300.0f, 8000.0f, 10000.0f, 12500.0f, 16000.0f, 20000.0f,
};
const float CSSPDispDetector::dLeftFreqLimit[] = {
    22.0f, 28.0f, 36.0f, 45.0f, 56.0f, 71.0f, 89.0f, 112.0f, 141.0f, 178.0f, 224.0f, 282.0f, 355.0f, 448.0f, 562.0f, 708.0f, 891.0f, 1122.0f, 1413.0f, 1779.0f, 2240.0f, 2819.0f, 3548.0f, 4470.0f, 5625.0f, 7082.0f, 8916.0f, 11225.0f, 13920.0f, 17678.0f,
};
const float CSSPDispDetector::dRightFreqLimit[] = {
    28.0f, 36.0f, 45.0f, 56.0f, 71.0f, 89.0f, 112.0f, 141.0f, 178.0f, 224.0f, 282.0f, 355.0f, 448.0f, 562.0f, 708.0f, 891.0f, 1122.0f, 1413.0f, 1779.0f, 2240.0f, 2819.0f, 3548.0f, 4470.0f, 5625.0f, 7082.0f, 8916.0f, 11225.0f, 13920.0f, 17678.0f, 22627.0f,
};

// {Lo, Hi} defaults, in the order of the pairs.
const double CSSPDispDetector::dBoundDefaults[][2] = {
    {-120.0, -120.0},  // avgPower
    {100.0, 100.0},  // spDisp
    {0.0, 0.0},  // spDispDelta
    {10.0, 10.0},  // numPeaks
    {0.12, 0.12},  // dissonance
    {0.45, 0.45},  // inharmonicity
    {0.0, 0.0},  // crestFactor
    {0.0, 0.0},  // loudnessN
    {0.0, 0.0},  // loudnessA
    {0.0, 0.0},  // loudnessET
    {0.0, 0.0},  // slope
    {0.0, 0.0},  // numPeaksDelta
    {0.0, 0.0},  // slopeDelta
    {0.0, 0.0},  // spectralFlatenessDBDelta
    {0.0, 0.0},  // spectralFlatenessDB
    {0.0, 0.0},  // tonality
};

const TSParamRow<CSSPDispDetector> CSSPDispDetector::dParams[] = {
    BoundRow<0, 0>("AvgPowerThreshLo"), BoundRow<0, 1>("AvgPowerThreshHi"),
    BoundRow<1, 0>("SpDispThreshLo"), BoundRow<1, 1>("SpDispThreshHi"),
    BoundRow<2, 0>("SpDispDeltaThreshLo"), BoundRow<2, 1>("SpDispDeltaThreshHi"),
    BoundRow<3, 0>("NumPeaksThreshLo"), BoundRow<3, 1>("NumPeaksThreshHi"),
    BoundRow<4, 0>("DissonanceThreshLo"), BoundRow<4, 1>("DissonanceThreshHi"),
    BoundRow<5, 0>("InharmonicityThreshLo"), BoundRow<5, 1>("InharmonicityThreshHi"),
    BoundRow<6, 0>("CrestFactorThreshLo"), BoundRow<6, 1>("CrestFactorThreshHi"),
    BoundRow<7, 0>("LoudnessNThreshLo"), BoundRow<7, 1>("LoudnessNThreshHi"),
    BoundRow<8, 0>("LoudnessAThreshLo"), BoundRow<8, 1>("LoudnessAThreshHi"),
    BoundRow<9, 0>("LoudnessETThreshLo"), BoundRow<9, 1>("LoudnessETThreshHi"),
    BoundRow<10, 0>("SlopeThreshLo"), BoundRow<10, 1>("SlopeThreshHi"),
    BoundRow<11, 0>("NumPeaksDeltaThreshLo"), BoundRow<11, 1>("NumPeaksDeltaThreshHi"),
    BoundRow<12, 0>("SlopeDeltaThreshLo"), BoundRow<12, 1>("SlopeDeltaThreshHi"),
    BoundRow<13, 0>("SpectralFlatenessDBDeltaThreshLo"), BoundRow<13, 1>("SpectralFlatenessDBDeltaThreshHi"),
    BoundRow<14, 0>("SpectralFlatenessDBThreshLo"), BoundRow<14, 1>("SpectralFlatenessDBThreshHi"),
    BoundRow<15, 0>("TonalityThreshLo"), BoundRow<15, 1>("TonalityThreshHi"),
};
// clang-format on

static_assert(std::size(CSSPDispDetector::dCenterFreq) == CSSPDispDetector::kBands);
static_assert(std::size(CSSPDispDetector::dLeftFreqLimit) == CSSPDispDetector::kBands);
static_assert(std::size(CSSPDispDetector::dRightFreqLimit) == CSSPDispDetector::kBands);
static_assert(std::size(CSSPDispDetector::dBoundDefaults) == CSSPDispDetector::kBoundPairs);
static_assert(std::size(CSSPDispDetector::dParams) == CSSPDispDetector::kParamsCount);
