#pragma once
// The common intake of the echo detectors that compare channel pairs (1, 2), (3, 4), ...: both
// samples of a pair go to their resamplers, and only when both deliver an 8000 Hz sample are
// both low-pass filtered (400/800 Hz, 25 dB), saturated to 16 bits and handed to
//     void ProcessPair(long a, short fa, short fb);   // then the detector adds them
// The channel count stays even and at least 2; record 0 is recomputed after each PutSound.
// TRecord must also have `std::unique_ptr<CFIRFilter> lowPass`.

#include "detectors/CSChannelsProcessor.h"
#include "libs/sources/common/Tools/SampleSaturation.h"
#include "libs/sources/common/CFIRFilter.h"

#include <cmath>
#include <cstdint>
#include <memory>

template <class D, class TRecord>
class CSEchoPairProcessor : public CSChannelsProcessor<D, TRecord> {
    using Base = CSChannelsProcessor<D, TRecord>;

public:
    bool SetNChannels(long count) override {
        if (count < 2 || count % 2 != 0) {
            this->m_LastError = qdetErrChannelsNotEven;
            return false;
        }
        return Base::SetNChannels(count);
    }

    long PutSound(const short* samples, long count) override {
        if (count == 0) {
            return 0;
        }
        if (this->m_NChannels < 2 || this->m_Channels.empty()) {
            this->m_LastError = qdetErrEchoNotInitialized;
            return -1;
        }
        const long n = this->m_NChannels;
        if (count < 0 || count % n != 0) {
            this->m_LastError = qdetErrSamplesNotMatchChannels;
            return -1;
        }
        if (samples == nullptr) {
            this->m_LastError = qdetErrNullParameterValue;
            return -1;
        }
        const long frames = count / n;
        for (long f = 0; f < frames; ++f) {
            const short* frame = samples + f * n;
            for (long a = 1; a < n; a += 2) {
                TRecord& ra = this->m_Channels[static_cast<std::size_t>(a)];
                TRecord& rb = this->m_Channels[static_cast<std::size_t>(a) + 1];
                const bool readyA = ra.resampler->PutSample(frame[a - 1]);
                const bool readyB = rb.resampler->PutSample(frame[a]);
                if (readyA && readyB) {
                    const short fa = tools::SaturateToShort(
                        ra.lowPass->fir_filter(static_cast<float>(ra.resampler->GetSample())));
                    const short fb = tools::SaturateToShort(
                        rb.lowPass->fir_filter(static_cast<float>(rb.resampler->GetSample())));
                    static_cast<D&>(*this).ProcessPair(a, fa, fb);
                }
            }
        }
        static_cast<D&>(*this).AggregateChannelZero();
        this->m_Samples += frames;
        this->m_Seconds +=
            static_cast<double>(frames) / static_cast<double>(this->m_SampleRate);
        return count;
    }

    // The pair intake above replaces the single-channel one, which therefore never runs.
    void ProcessSample(TRecord& /*record*/, short /*sample*/) {}

protected:
    CSEchoPairProcessor() { this->m_NChannels = 2; }

    // The pair filter of records 1..N; false when it cannot be designed.
    static bool BuildLowPass(TRecord& record, long index) {
        if (index == 0) {
            return true;
        }
        auto filter = std::make_unique<CFIRFilter>();
        if (filter->MakeLPFilter(8000.0, 400.0, 800.0, 25.0) < 1) {
            return false;
        }
        record.lowPass = std::move(filter);
        return true;
    }

    // log10(max(sum of x^2, 1) / n + 1e-38), x in 16-bit units: the level of a window.
    static double LogMeanSquare(const short* x, int n) {
        std::int64_t sum = 0;
        for (int k = 0; k < n; ++k) {
            sum += static_cast<std::int64_t>(x[k]) * x[k];
        }
        return std::log10(static_cast<double>(sum > 1 ? sum : 1) / n + 1e-38);
    }

    // The mean over records 1..N of a double field.
    double MeanOf(double TRecord::*field) const {
        double sum = 0.0;
        for (std::size_t c = 1; c < this->m_Channels.size(); ++c) {
            sum += this->m_Channels[c].*field;
        }
        return sum / static_cast<double>(this->m_NChannels);
    }

    // The sum over records 1..N of an integer field divided by N (integer division).
    template <class T>
    T IntegerMeanOf(T TRecord::*field) const {
        T sum = 0;
        for (std::size_t c = 1; c < this->m_Channels.size(); ++c) {
            sum += this->m_Channels[c].*field;
        }
        return sum / static_cast<T>(this->m_NChannels);
    }
};
