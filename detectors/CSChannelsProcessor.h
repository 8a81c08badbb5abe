#pragma once
// The common pattern of a detector, written once: the head (channels, input rate, counters, last
// error), the array of per-channel records with one downsampler to 8000 Hz each, interleaved
// intake, frame size, readiness and result read-out, codecs and the named parameters of the
// detector's table. A detector derives as
//     class CSXDetector : public CSChannelsProcessor<CSXDetector, TSXChannel>
// and supplies (private, with this base as a friend):
//     static constexpr double kFrameTime;           // seconds
//     static constexpr int kNotInitCode;            // stored when used without channels
//     static constexpr ESChannelZero kChannelZero;  // how record 0 is served
//     static constexpr bool kResamplerFilter;
//     using TResult = TSXResult;
//     static const TSParamRow<CSXDetector> dParams[kParamsCount];
//     void ProcessSample(TSXChannel& record, short sample);              // one 8000 Hz sample
//     bool IsChannelReady(const TSXChannel& record, int& notReadyCode) const;
//     void FillResult(const TSXChannel& record, TResult& result) const;  // tail is added here
// and may hide BuildChannel, AggregateChannelZero and OnSamplesTypeSet. A parameter that
// BuildChannel reads has a pfShaping row, so that setting it builds the channels again.
// TSXChannel must have `ESCodecsTypes codec` and `std::unique_ptr<CSReSampler> resampler`.

#include "detectors/CSBaseProcessor.h"
#include "detectors/CSReSampler.h"
#include "detectors/DetectorParams.h"
#include "detectors/DetectorTools.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <vector>

enum ESChannelZero {
    czMixed,       // record 0 is fed the truncated mean of each input frame
    czAggregated,  // record 0 is fed nothing; the detector recomputes it after each PutSound
};

constexpr long kDetectorRate = 8000;

template <class D, class TRecord>
class CSChannelsProcessor : public CSBaseProcessor {
public:
    void Release() override { delete this; }

    bool Init() override {
        if (!UnSafeInit(m_NChannels) || m_Channels.empty()) {
            m_LastError = qdetErrChannelsAllocation;
            return false;
        }
        return true;
    }

    long PutSound(const short* samples, long count) override {
        if (count == 0) {
            return 0;
        }
        if (m_Channels.empty()) {
            m_LastError = D::kNotInitCode;
            return -1;
        }
        if (count < 0 || count % m_NChannels != 0) {
            m_LastError = qdetErrSamplesNotMatchChannels;
            return -1;
        }
        if (samples == nullptr) {
            m_LastError = qdetErrNullParameterValue;
            return -1;
        }
        const long frames = count / m_NChannels;
        const short* p = samples;
        for (long f = 0; f < frames; ++f) {
            long sum = 0;
            for (long c = 1; c <= m_NChannels; ++c, ++p) {
                AddSampleToChannel(c, *p);
                sum += *p;
            }
            if (D::kChannelZero == czMixed) {
                AddSampleToChannel(0, static_cast<short>(sum / m_NChannels));
            }
        }
        if (D::kChannelZero == czAggregated) {
            Self().AggregateChannelZero();
        }
        m_Samples += frames;
        m_Seconds += static_cast<double>(frames) / static_cast<double>(m_SampleRate);
        return count;
    }

    int GetFrameSize() override {
        return FrameSizeOf(static_cast<double>(m_SampleRate) * D::kFrameTime);
    }

    // x input samples rounded up, a fraction of at most 1e-7 dropped.
    static int FrameSizeOf(double x) {
        if (x >= static_cast<double>(INT_MAX)) {
            return INT_MAX;
        }
        const long k = static_cast<long>(x);
        return static_cast<int>(static_cast<double>(k) + 1e-7 >= x ? k : k + 1);
    }

    long GetSampleRate() override { return m_SampleRate; }

    long GetNChannels() override { return m_NChannels; }

    ESCodecsTypes GetSamplesType(long channel) override {
        if (channel < 0 || channel > m_NChannels) {
            m_LastError = qdetErrChannelOutOfRange;
            return ecUnKnownCodec;
        }
        if (m_Channels.empty()) {
            m_LastError = D::kNotInitCode;
            return ecUnKnownCodec;
        }
        return m_Channels[channel].codec;
    }

    bool SetSampleRate(long rate) override {
        if (rate <= kDetectorRate) {
            m_LastError = qdetErrSampleRateNotSupported;  // the rate is kept; not a failure
            return true;
        }
        m_SampleRate = rate;
        if (!UnSafeInit(m_NChannels)) {
            m_LastError = qdetErrChannelsAllocation;
            return false;
        }
        return true;
    }

    bool SetNChannels(long count) override {
        if (!UnSafeInit(count)) {
            m_LastError = qdetErrChannelsAllocation;
            return false;
        }
        return true;
    }

    bool SetSamplesType(long channel, ESCodecsTypes codec) override {
        if (channel < 0 || channel > m_NChannels) {
            m_LastError = qdetErrChannelOutOfRange;
            return false;
        }
        if (codec < 0 || codec >= ecPoorCodec) {
            m_LastError = qdetErrPoorCodecType;
            return false;
        }
        if (m_Channels.empty()) {
            m_LastError = D::kNotInitCode;
            return false;
        }
        if (channel == 0) {
            for (TRecord& record : m_Channels) {
                record.codec = codec;
            }
        } else {
            m_Channels[channel].codec = codec;
        }
        Self().OnSamplesTypeSet();
        return true;
    }

    int GetLastError() override {
        const int code = m_LastError;
        m_LastError = 0;
        return code;
    }

    int SetAny(long channel, const char* name, const void* value) override {
        return Refuse(SetParamRaw(channel, name, value));
    }

    int SetAny(long channel, const char* name, const char* value) override {
        return Refuse(SetParamText(channel, name, value));
    }

    void* GetAny(long channel, const char* name) override {
        if (name == nullptr) {
            m_LastError = qdetErrNullParameterName;
            return nullptr;
        }
        const TSParamRow<D>* row = FindParam(name);
        if (row != nullptr && (row->flags & pfGetSilent) != 0) {
            return nullptr;
        }
        if (row == nullptr || (row->flags & pfGet) == 0 || row->type == ptNone) {
            m_LastError = qdetErrUnknownParameter;
            return nullptr;
        }
        if (const int code = CheckParamChannel(*row, channel)) {
            m_LastError = code;
            return nullptr;
        }
        return row->field(Self(), channel);
    }

    // Frees the old channels and builds count + 1 fresh records at the current rate. Parameters
    // are kept; every channel's state is lost. A count below 1 leaves no channels.
    bool UnSafeInit(long count) {
        ReleaseChannels();
        m_NChannels = count > 0 ? count : 0;
        if (count <= 0) {
            m_LastError = qdetErrChannelsNotEven;
            return false;
        }
        std::vector<TRecord> fresh(static_cast<std::size_t>(count) + 1);
        for (long i = 0; i <= count; ++i) {
            TRecord& record = fresh[static_cast<std::size_t>(i)];
            record.codec = ecUnKnownCodec;
            if (i > 0 || D::kChannelZero == czMixed) {
                record.resampler = std::make_unique<CSReSampler>();
                if (!record.resampler->Init(static_cast<double>(m_SampleRate),
                                            static_cast<double>(kDetectorRate),
                                            D::kResamplerFilter)) {
                    m_LastError = qdetErrChannelsAllocation;
                    return false;
                }
            }
            if (!Self().BuildChannel(record, i)) {
                m_LastError = qdetErrChannelsAllocation;
                return false;
            }
        }
        m_Channels = std::move(fresh);
        return true;
    }

    void ReleaseChannels() { std::vector<TRecord>().swap(m_Channels); }

    // Hands one input sample to the channel's downsampler and processes each 8000 Hz sample.
    void AddSampleToChannel(long channel, short sample) {
        if (channel < 0 || static_cast<std::size_t>(channel) >= m_Channels.size()) {
            return;
        }
        TRecord& record = m_Channels[static_cast<std::size_t>(channel)];
        if (record.resampler && record.resampler->PutSample(sample)) {
            Self().ProcessSample(record, record.resampler->GetSample());
        }
    }

    bool IsResulted(long channel) {
        if (channel < 0 || channel > m_NChannels) {
            m_LastError = qdetErrChannelOutOfRange;
            return false;
        }
        if (m_Channels.empty()) {
            m_LastError = D::kNotInitCode;
            return false;
        }
        int code = 0;
        if (!Self().IsChannelReady(m_Channels[static_cast<std::size_t>(channel)], code)) {
            m_LastError = code;
            return false;
        }
        return true;
    }

    // The channel's record, zero when the channel is out of range or there are no channels.
    auto GetResult(long channel) {
        typename D::TResult result{};
        if (channel < 0 || channel > m_NChannels) {
            m_LastError = qdetErrChannelOutOfRange;
            return result;
        }
        if (m_Channels.empty()) {
            m_LastError = D::kNotInitCode;
            return result;
        }
        Self().FillResult(m_Channels[static_cast<std::size_t>(channel)], result);
        result.samples = m_Samples;
        result.seconds = m_Seconds;
        return result;
    }

protected:
    CSChannelsProcessor() = default;

    // Appends an 8000 Hz sample to a record's fixed frame (`frame`, an array, and `fill`); true
    // when that filled the frame, whose fill then starts again at 0.
    template <class TFramed>
    static bool FrameFilled(TFramed& record, short sample) {
        record.frame[static_cast<std::size_t>(record.fill)] = sample;
        if (static_cast<std::size_t>(++record.fill) < record.frame.size()) {
            return false;
        }
        record.fill = 0;
        return true;
    }

    // Readiness by the samples put per channel: more than `least`, else 13 ("too few data").
    bool MoreSamplesThan(long least, int& notReadyCode) const {
        if (m_Samples > least) {
            return true;
        }
        notReadyCode = qdetErrTooFewData;
        return false;
    }

    // Appends a value to a sliding window (`window`, an array or a vector, holding `fill`
    // values); true when that filled the window. After its analysis, SlideWindow drops the
    // oldest hop values and keeps the others at the front.
    template <class TWindow, class TValue>
    static bool WindowFilled(TWindow& window, long& fill, TValue value) {
        window[static_cast<std::size_t>(fill)] = value;
        return static_cast<std::size_t>(++fill) >= window.size();
    }

    template <class TWindow>
    static void SlideWindow(TWindow& window, long& fill, long hop) {
        std::copy(window.begin() + hop, window.begin() + fill, window.begin());
        fill -= hop;
    }

    // Hooks a detector may hide.
    bool BuildChannel(TRecord& /*record*/, long /*index*/) { return true; }

    void AggregateChannelZero() {}

    void OnSamplesTypeSet() {}

    // Row builders for the detector's table: a field of the detector, or of every channel record.
    template <auto M>
    static constexpr TSParamRow<D> Param(const char* name, ESParamText text,
                                         unsigned flags = pfDefault, ESParamType raw = ptSame,
                                         int (*check)(const D&, const TSParamValue&,
                                                      bool) = nullptr,
                                         int (*after)(D&, long) = nullptr) {
        using TField = typename TSMemberOf<decltype(M)>::Field;
        return {name, ParamTypeOf<TField>(), raw, text, flags, &DetectorField<M>, check, after};
    }

    template <auto M>
    static constexpr TSParamRow<D> ChannelParam(
        const char* name, ESParamText text, unsigned flags = pfDefault | pfChannel,
        ESParamType raw = ptSame, int (*check)(const D&, const TSParamValue&, bool) = nullptr,
        int (*after)(D&, long) = nullptr) {
        using TField = typename TSMemberOf<decltype(M)>::Field;
        return {name, ParamTypeOf<TField>(), raw, text, flags, &RecordField<M>, check, after};
    }

    std::vector<TRecord> m_Channels;  // records 0..N; empty until built
    long m_NChannels = 1;
    long m_SampleRate = kDetectorRate;
    long m_Samples = 0;    // input samples consumed per channel
    double m_Seconds = 0;  // input time consumed
    int m_LastError = 0;

private:
    D& Self() { return static_cast<D&>(*this); }

    template <auto M>
    static void* DetectorField(D& detector, long /*channel*/) {
        return &(detector.*M);
    }

    template <auto M>
    static void* RecordField(D& detector, long channel) {
        return &(detector.m_Channels[static_cast<std::size_t>(channel)].*M);
    }

    static void* CodecField(D& detector, long channel) {
        return &detector.m_Channels[static_cast<std::size_t>(channel)].codec;
    }

    // "SamplesType", known to every detector whose table does not define it itself.
    static const TSParamRow<D>* SamplesTypeRow() {
        static constexpr TSParamRow<D> kRow{"SamplesType",         ptCodec,     ptSame,  pxCodec,
                                            pfDefault | pfChannel, &CodecField, nullptr, nullptr};
        return &kRow;
    }

    static const TSParamRow<D>* FindParam(const char* name) {
        for (const TSParamRow<D>& row : D::dParams) {
            if (tools::EqualsNoCase(row.name, name)) {
                return &row;
            }
        }
        return tools::EqualsNoCase(name, "SamplesType") ? SamplesTypeRow() : nullptr;
    }

    int CheckParamChannel(const TSParamRow<D>& row, long channel) const {
        if ((row.flags & (pfChannel | pfInputChannel)) == 0) {
            return 0;
        }
        const long first = (row.flags & pfInputChannel) != 0 ? 1 : 0;
        if (channel < first || channel > m_NChannels) {
            return qdetErrChannelOutOfRange;
        }
        return m_Channels.empty() ? D::kNotInitCode : 0;
    }

    int Refuse(int code) {
        if (code != 0) {
            m_LastError = code;
        }
        return code;
    }

    int SetParamRaw(long channel, const char* name, const void* value) {
        if (name == nullptr) {
            return qdetErrNullParameterName;
        }
        if (value == nullptr) {
            return qdetErrNullParameterValue;
        }
        const TSParamRow<D>* row = FindParam(name);
        if (row == nullptr || (row->flags & pfRaw) == 0) {
            return qdetErrUnknownParameter;
        }
        if (const int code = CheckParamChannel(*row, channel)) {
            return code;
        }
        if (row->type == ptNone) {
            return 0;
        }
        const TSParamValue v = params::ReadRaw(row->raw == ptSame ? row->type : row->raw, value);
        return StoreParam(*row, channel, v, false);
    }

    int SetParamText(long channel, const char* name, const char* value) {
        if (name == nullptr) {
            return qdetErrNullParameterName;
        }
        if (value == nullptr) {
            return qdetErrNullParameterValue;
        }
        const TSParamRow<D>* row = FindParam(name);
        if (row == nullptr || (row->flags & pfText) == 0) {
            return qdetErrUnknownParameter;
        }
        if (const int code = CheckParamChannel(*row, channel)) {
            return code;
        }
        if (row->type == ptNone || row->text == pxIgnore) {
            return 0;
        }
        TSParamValue v;
        if (const int code = params::ReadText(row->text, row->type, value, v)) {
            return code;
        }
        return StoreParam(*row, channel, v, true);
    }

    int StoreParam(const TSParamRow<D>& row, long channel, const TSParamValue& v, bool fromText) {
        if (row.check != nullptr) {
            if (const int code = row.check(Self(), v, fromText)) {
                return code;
            }
        }
        if (const int code = params::Store(row.type, row.field(Self(), channel), v)) {
            return code;
        }
        if (fromText && row.text == pxCodec && (row.flags & pfLenientCodec) == 0 &&
            v.integer == ecPoorCodec) {
            return qdetErrNullParameterValue;  // the 7 stays in the record
        }
        if (row.after != nullptr) {
            if (const int code = row.after(Self(), channel)) {
                return code;
            }
        }
        return (row.flags & pfRebuilds) != 0 ? RebuildForSetting() : 0;
    }

    // A setting that the channels are built from takes effect at once, whenever it arrives: the
    // channels are built again with it. As on a rate change their accumulated state is lost;
    // the codecs are kept, since they were set on these channels and no rate or count changed.
    int RebuildForSetting() {
        if (m_Channels.empty()) {
            return 0;  // built with the setting when the channels are first made
        }
        std::vector<ESCodecsTypes> codecs;
        codecs.reserve(m_Channels.size());
        for (const TRecord& record : m_Channels) {
            codecs.push_back(record.codec);
        }
        if (!UnSafeInit(m_NChannels)) {
            m_LastError = qdetErrChannelsAllocation;
            return qdetErrChannelsAllocation;
        }
        for (std::size_t i = 0; i < codecs.size(); ++i) {
            m_Channels[i].codec = codecs[i];
        }
        Self().OnSamplesTypeSet();
        return 0;
    }
};
