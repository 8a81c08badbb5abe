#pragma once
// Detector "EchoMono": echoes inside each channel on its own. Each channel's 8000 Hz signal is
// collected in a buffer; every step (4096 samples by default) the oldest 32768 samples go to the
// channel's echo analyser, and the strongest echo whose delay lies in MinDelayMs .. MaxLengthMs
// becomes the channel's level (dB) and delay (s). Record 0 reports the strongest channel.

#include "detectors/CSChannelsProcessor.h"
#include "libs/sources/common/CSEchoBaseProcessor.h"

#include <cstdint>
#include <memory>
#include <vector>

struct TSEchoAnalyserRelease {
    void operator()(CSEchoBaseProcessor* p) const {
        if (p != nullptr) {
            p->Release();
        }
    }
};

struct TSEchoMonoChannel {
    std::int64_t fill = 0;
    std::int64_t sinceLast = 0;
    std::vector<short> buffer;  // oldest first; records 1..N only
    ESCodecsTypes codec = ecUnKnownCodec;
    std::unique_ptr<CSEchoBaseProcessor, TSEchoAnalyserRelease> analyser;
    std::unique_ptr<CSReSampler> resampler;
    double level = 0.0;  // dB of the chosen echo, 0 when none
    double delay = 0.0;  // s
    double position = 0.0;
};

class CSEchoDetectorMono : public CSChannelsProcessor<CSEchoDetectorMono, TSEchoMonoChannel> {
public:
    static constexpr std::int64_t kBlock = 32768;     // samples per analysis
    static constexpr std::int64_t kMaxStep = 16384;
    static constexpr std::int64_t kFirstAnalysis = 12288;

    CSEchoDetectorMono() = default;

    int GetFrameSize() override;
    // A count below 1 leaves no channels and is refused with 45.
    bool SetNChannels(long count) override;

    std::int32_t GetStep() const { return m_Step; }

private:
    friend class CSChannelsProcessor<CSEchoDetectorMono, TSEchoMonoChannel>;

    static constexpr double kFrameTime = 0.512;  // unused: the frame follows the step
    static constexpr int kNotInitCode = qdetErrEchoNotInitialized;
    static constexpr ESChannelZero kChannelZero = czAggregated;
    static constexpr bool kResamplerFilter = true;
    using TResult = TSEchoMonoResult;
    static constexpr std::size_t kParamsCount = 15;
    static const TSParamRow<CSEchoDetectorMono> dParams[kParamsCount];

    static int CheckStep(const CSEchoDetectorMono& d, const TSParamValue& v, bool fromText);
    static int AfterStep(CSEchoDetectorMono& d, long channel);
    static int AfterMinDelay(CSEchoDetectorMono& d, long channel);
    static int AfterMaxLength(CSEchoDetectorMono& d, long channel);
    static int CheckPeakCoef(const CSEchoDetectorMono& d, const TSParamValue& v, bool fromText);
    static int AfterPeakCoef(CSEchoDetectorMono& d, long channel);
    static int AfterWindow(CSEchoDetectorMono& d, long channel);

    bool BuildChannel(TSEchoMonoChannel& record, long index);
    void AggregateChannelZero();
    void ProcessSample(TSEchoMonoChannel& record, short sample);
    void Analyse(TSEchoMonoChannel& record);
    bool IsChannelReady(const TSEchoMonoChannel& record, int& notReadyCode) const;
    void FillResult(const TSEchoMonoChannel& record, TSEchoMonoResult& result) const;

    std::int32_t m_Step = 4096;
    double m_StepLengthSec = 0.5;
    std::int32_t m_MinDelayMs = 50;
    std::int32_t m_MaxLengthMs = 10000;
    std::int32_t m_WindowFunckID = 0;
    double m_MinPeakCoef = 7.5;
    double m_SpanLengthMs = 25.0;
    bool m_IsLPFir = false;
    double m_LPFirBP = 2000.0;
    double m_LPFirBS = 3000.0;
    double m_LPFirAtt = 20.0;
    double m_MinRMSThreshold = 0.0001;
    bool m_IsDoubleCondition = false;
    bool m_IsUseAntiphase = true;
    double m_WatermarkCoeff = 1.0;
    double m_VirtNoiseLevelCoeff = 1.0;
    // The peak ratio's range is checked on the text form only, and the value is stored even
    // when it fails: the check notes the code and the step after storing returns it.
    mutable int m_PendingPeakCode = 0;
};
