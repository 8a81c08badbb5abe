#pragma once
// Detector "EchoCorr": for each channel of a pair, every 250 ms the normalised cross-correlation
// of its low-passed 8000 Hz signal with its partner's over lags -500 .. +490 ms in 10 ms steps;
// the best correlation, its delay (samples and ms) and an echo level in dB. A positive delay
// means the channel carries a copy of its partner delayed by that much. Record 0 holds the mean.
// CSEchoDetectorCorr is the library's object; it owns the CSEchoDetectorCorrCpp that works.

#include "detectors/CSEchoPairProcessor.h"

#include <array>
#include <cstdint>
#include <memory>

struct TSEchoCorrChannel {
    static constexpr int kWindow = 10000;
    std::int64_t ownPosition = 0;
    std::int64_t partnerPosition = 0;
    std::array<short, kWindow> own{};
    std::array<short, kWindow> partner{};
    double correlation = 0.0;
    std::int64_t delay = 0;
    double level = 0.0;
    ESCodecsTypes codec = ecUnKnownCodec;
    std::unique_ptr<CSReSampler> resampler;
    std::unique_ptr<CFIRFilter> lowPass;
};

class CSEchoDetectorCorrCpp
    : public CSEchoPairProcessor<CSEchoDetectorCorrCpp, TSEchoCorrChannel> {
public:
    CSEchoDetectorCorrCpp() = default;

    // The type is stored in record ch alone, whatever its value.
    bool SetSamplesType(long channel, ESCodecsTypes codec) override;

    // 10 log10(max(sum of x^2, 1) / n + 1e-38).
    static double GetEnergy(const short* x, int n);
    // The normalised correlation of (x[k], y[k]) for k = 0, step, ... below n, limited to
    // 0 .. 1; unclamped receives the value before the limits.
    static double GetCorrelation(const short* x, const short* y, int n, std::int64_t step,
                                 double* unclamped = nullptr);
    // The sum of every step-th sample divided by n.
    static double GetAverage(const short* x, int n, std::int64_t step);

    void AddSampleToChannel(long channel, short own, short partner);

private:
    friend class CSChannelsProcessor<CSEchoDetectorCorrCpp, TSEchoCorrChannel>;
    friend class CSEchoPairProcessor<CSEchoDetectorCorrCpp, TSEchoCorrChannel>;

    static constexpr double kFrameTime = 0.25;
    static constexpr int kNotInitCode = qdetErrEchoNotInitialized;
    static constexpr ESChannelZero kChannelZero = czAggregated;
    static constexpr bool kResamplerFilter = true;
    using TResult = TSEchoCorrResult;
    static constexpr std::size_t kParamsCount = 3;
    static const TSParamRow<CSEchoDetectorCorrCpp> dParams[kParamsCount];

    static int CheckStep(const CSEchoDetectorCorrCpp& d, const TSParamValue& v, bool fromText);

    bool BuildChannel(TSEchoCorrChannel& record, long index) { return BuildLowPass(record, index); }
    void ProcessPair(long a, short fa, short fb);
    void Analyse(TSEchoCorrChannel& record) const;
    void AggregateChannelZero();
    bool IsChannelReady(const TSEchoCorrChannel& record, int& notReadyCode) const;
    void FillResult(const TSEchoCorrChannel& record, TSEchoCorrResult& result) const;

    std::int64_t m_EchoCorrStep = 12;
    double m_LogEnergyCoefficient = 20.0;
};

class CSEchoDetectorCorr : public CSBaseProcessor {
public:
    CSEchoDetectorCorr() : m_Inner(std::make_unique<CSEchoDetectorCorrCpp>()) {}

    void Release() override { delete this; }
    bool Init() override { return m_Inner->Init(); }
    long PutSound(const short* samples, long count) override {
        return m_Inner->PutSound(samples, count);
    }
    int GetFrameSize() override { return m_Inner->GetFrameSize(); }
    long GetSampleRate() override { return m_Inner->GetSampleRate(); }
    long GetNChannels() override { return m_Inner->GetNChannels(); }
    ESCodecsTypes GetSamplesType(long channel) override {
        return m_Inner->GetSamplesType(channel);
    }
    bool SetSampleRate(long rate) override { return m_Inner->SetSampleRate(rate); }
    bool SetNChannels(long count) override { return m_Inner->SetNChannels(count); }
    bool SetSamplesType(long channel, ESCodecsTypes codec) override {
        return m_Inner->SetSamplesType(channel, codec);
    }
    int GetLastError() override { return m_Inner->GetLastError(); }
    int SetAny(long channel, const char* name, const void* value) override {
        return m_Inner->SetAny(channel, name, value);
    }
    int SetAny(long channel, const char* name, const char* value) override {
        return m_Inner->SetAny(channel, name, value);
    }
    void* GetAny(long channel, const char* name) override { return m_Inner->GetAny(channel, name); }

    bool IsResulted(long channel) { return m_Inner->IsResulted(channel); }
    TSEchoCorrResult GetResult(long channel) { return m_Inner->GetResult(channel); }

private:
    std::unique_ptr<CSEchoDetectorCorrCpp> m_Inner;
};
