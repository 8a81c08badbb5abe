#pragma once
// Detector "SPDisp": sixteen spectral features per channel, every 256 samples at 8000 Hz
// (32 ms) over the last 2048 (256 ms): spectral dispersion, average power (dB), the spectral
// peaks with their dissonance and inharmonicity, the crest factor and three loudness measures
// of the third-octave bands, spectral slope, flatness (dB) and tonality, and four changes from
// the previous analysis. A record is poor when its average power lies inside the power window
// and an enabled bound is crossed; setting a bound enables it. Record 0 holds the means.

#include "detectors/CSChannelsProcessor.h"
#include "libs/sources/common/CFFT.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The sixteen features of one analysis.
struct TSSPDispFeatures {
    double spDisp = 0.0;
    double spDispDelta = 0.0;
    double avgPower = 0.0;
    double crestFactor = 0.0;
    double loudnessN = 0.0;
    double loudnessA = 0.0;
    double loudnessET = 0.0;
    double slope = 0.0;
    double numPeaksDelta = 0.0;
    double slopeDelta = 0.0;
    double spectralFlatenessDBDelta = 0.0;
    double spectralFlatenessDB = 0.0;
    double tonality = 0.0;
    std::int64_t numPeaks = 0;
    double dissonance = 0.0;
    double inharmonicity = 0.0;
};

struct TSSPDispChannel {
    static constexpr int kFrame = 2048;
    static constexpr int kHop = 256;
    static constexpr int kBins = kFrame / 2 + 1;

    std::array<short, kFrame> samples{};
    std::array<float, kFrame> frame{};  // the scaled, windowed frame and its transform
    std::array<float, kBins> spectrum{};
    ESCodecsTypes codec = ecUnKnownCodec;
    long fill = 0;
    TSSPDispFeatures f;
    std::unique_ptr<CSReSampler> resampler;  // records 1..N
    std::unique_ptr<CFFT> fft;               // records 1..N
};

class CSSPDispDetector : public CSChannelsProcessor<CSSPDispDetector, TSSPDispChannel> {
public:
    static constexpr std::size_t kBands = 30;
    static constexpr std::size_t kBoundPairs = 16;
    static constexpr std::size_t kParamsCount = 2 * kBoundPairs;

    // Third-octave bands (Hz) and the (Lo, Hi) defaults of the pairs; pair 0 is the power window.
    static const float dCenterFreq[kBands];
    static const float dLeftFreqLimit[kBands];
    static const float dRightFreqLimit[kBands];
    static const double dBoundDefaults[kBoundPairs][2];
    static const TSParamRow<CSSPDispDetector> dParams[kParamsCount];

    CSSPDispDetector();

    // The features of the power spectrum S (1025 bins of a 2048-point frame at 8000 Hz) after
    // the features of the previous analysis.
    static TSSPDispFeatures Analyse(const float* S, const TSSPDispFeatures& previous);

    static double hz2bark(double f);
    static double bark2hz(double z);
    static double barkCriticalBandwidth(double z);
    static double aWeighting(double f);
    static double plompLevelt(double x);
    static double consonance(double f1, double f2);
    static double calcSpecDisp(const float* S, int n);
    // Returns the average power (dB) and fills the peak lists.
    static double CalculatePeaks(const float* S, std::vector<double>& frequencies,
                                 std::vector<float>& magnitudes, double rate);
    // The mean of S over the bins p - w .. p + w that lie in 0 .. 1023 (0 when none does).
    static float GetPointAvg(const float* S, int p, int w);
    // The peak test of CalculatePeaks on bin k (1 .. 1023; others are no peak) at 8000 Hz.
    static bool CheckPosPoint(const float* S, int k);
    static double calcDissonance(const std::vector<double>& F, const std::vector<float>& M);
    static double calcInharmonicity(const std::vector<double>& F, const std::vector<float>& M);
    static void FillBands(const float* S, float* B);
    static double calcCrestFactor(const float* B);
    static void calcLoudnessFactors(const float* B, double& n, double& a, double& et);
    static double calcSlope(const float* B);
    static double calcSpectralFlatenessDB(const float* B);
    static double calcTonality(double flatnessDB);

private:
    friend class CSChannelsProcessor<CSSPDispDetector, TSSPDispChannel>;

    static constexpr double kFrameTime = 0.032;
    static constexpr int kNotInitCode = qdetErrClickingNotInitialized;
    static constexpr ESChannelZero kChannelZero = czAggregated;
    static constexpr bool kResamplerFilter = false;
    using TResult = TSSPDispResult;

    template <int Pair, int Side>
    static void* BoundField(CSSPDispDetector& d, long /*channel*/) {
        return &d.m_Bounds[Pair][Side];
    }

    template <int Pair, int Side>
    static int EnableBound(CSSPDispDetector& d, long /*channel*/) {
        if (Pair > 0) {
            d.m_Enabled[Pair][Side] = true;
        }
        return 0;
    }

    // A bound: written in both forms, not readable; pairs 1 .. 15 are enabled by being set.
    template <int Pair, int Side>
    static constexpr TSParamRow<CSSPDispDetector> BoundRow(const char* name) {
        return {name,    ptReal64, ptSame, pxFloat, pfRaw | pfText, &BoundField<Pair, Side>,
                nullptr, &EnableBound<Pair, Side>};
    }

    bool BuildChannel(TSSPDispChannel& record, long index);
    void AggregateChannelZero();
    void ProcessSample(TSSPDispChannel& record, short sample);
    bool IsChannelReady(const TSSPDispChannel& record, int& notReadyCode) const;
    void FillResult(const TSSPDispChannel& record, TSSPDispResult& result) const;
    bool IsPoor(const TSSPDispFeatures& f) const;

    double m_Bounds[kBoundPairs][2] = {};
    bool m_Enabled[kBoundPairs][2] = {};  // pair 0 has none
};
