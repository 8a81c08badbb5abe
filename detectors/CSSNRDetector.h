#pragma once
// Detector "SNR": estimates the signal-to-noise ratio from the spread of frame levels (dB) over
// 240-sample frames at 8000 Hz: the loudest active frames stand for speech, the quietest for
// noise. Keeps a whole-recording estimate mapped to a MOS and an estimate over the last 25
// active frames. Record 0 is fed the truncated mean of each input frame.

#include "detectors/CSChannelsProcessor.h"
#include "detectors/CSCommonStatTables.h"

#include <array>
#include <cstddef>
#include <memory>

struct TSSNRChannel {
    std::array<short, 240> frame{};  // 8000 Hz samples
    long fill = 0;
    std::array<double, 25> ring{};  // levels of the last active frames
    int ringIndex = 0;              // next write position
    double lowest = 0.0;
    double meanLevel = 0.0;
    double highest = 0.0;
    double smoothedLevel = 0.0;
    double rangeSNR = 0.0;
    double windowSNR = 0.0;
    bool windowValid = false;
    bool windowPassed = false;
    double meanPower = 0.0;
    double diffPower = 0.0;
    double MOS = 0.0;
    double crestFactor = 0.0;
    long activeFrames = 0;
    ESCodecsTypes codec = ecUnKnownCodec;
    std::unique_ptr<CSReSampler> resampler;
};

class CSSNRDetector : public CSChannelsProcessor<CSSNRDetector, TSSNRChannel>,
                      private CSCommonStatTables {
public:
    static constexpr int kFrameLength = 240;
    static constexpr int kWindowLength = 25;

    CSSNRDetector() = default;

    // Energy, peak and difference of the record's frame: stores its mean power, difference
    // power and crest factor and returns its level in dB.
    double GoPreEnergy(TSSNRChannel& record) const;
    // Degradation d of a range SNR (dB) by the piecewise-linear table.
    static double CalculateBaseMOSbySNR(double snr);
    // MOS = 5 - d, limited to 1..5.
    static double CalculateMOSbySNR(double snr);

private:
    friend class CSChannelsProcessor<CSSNRDetector, TSSNRChannel>;

    static constexpr double kFrameTime = 0.03;
    static constexpr int kNotInitCode = qdetErrSNRNotInitialized;
    static constexpr ESChannelZero kChannelZero = czMixed;
    static constexpr bool kResamplerFilter = true;
    using TResult = TSSNRResult;
    static constexpr std::size_t kParamsCount = 6;
    static const TSParamRow<CSSNRDetector> dParams[kParamsCount];

    void ProcessSample(TSSNRChannel& record, short sample);
    void ProcessFrame(TSSNRChannel& record);
    void UpdateWindow(TSSNRChannel& record) const;
    bool IsChannelReady(const TSSNRChannel& record, int& notReadyCode) const;
    void FillResult(const TSSNRChannel& record, TSSNRResult& result) const;

    double m_MinPowerThresh = 1.0;  // least frame energy of an active frame
    double m_LogEnergyCoefficient = 10.0;
    double m_MinSignalLevel = 40.0;  // dB
    double m_MinSNRDelta = 0.0001;   // dB
    double m_MinEnergyDisp = 3.0;
    double m_MinEnergyDelta = 1.0;
};
