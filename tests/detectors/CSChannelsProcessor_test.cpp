// The common detector pattern, through a probe detector that uses every kind of parameter row and
// an aggregated channel 0, and through the SNR detector for the mixed channel 0.
#include "detectors/CSChannelsProcessor.h"

#include "detectors/CSSNRDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Runs the shared channel processor with a detector simple enough that expected values can be
// worked out by hand: a record only counts and sums the 8000 Hz samples it is given. The probe
// supplies the hooks, constants and parameter table. Tests feed interleaved sound through
// PutSound, change settings through SetAny, and read them back through GetAny or the probe's
// accessors. Record 0 is the combined channel and the inputs start at 1. The last error is kept
// until GetLastError reads and clears it, so the order of calls and error checks matters.
struct TSProbeChannel {
    long fed = 0;  // 8000 Hz samples processed
    long sum = 0;
    double gain = 1.0;
    double weight = 0.0;
    std::int32_t shape = 0;  // from the detector's "Depth" when built
    ESCodecsTypes codec = ecUnKnownCodec;
    // Owned by the record, which can therefore be moved but not copied.
    std::unique_ptr<CSReSampler> resampler;
};

// The class passes itself to the base as a template argument, so the hooks below are found at
// compile time without virtual functions.
class CSProbeDetector : public CSChannelsProcessor<CSProbeDetector, TSProbeChannel> {
public:
    // The accessors do not check the index: the channel must be in 0..N and the channels must have
    // been built.
    long Fed(long channel) const { return m_Channels[static_cast<std::size_t>(channel)].fed; }

    long Sum(long channel) const { return m_Channels[static_cast<std::size_t>(channel)].sum; }

    int Aggregations() const { return m_Aggregations; }

    bool LimitEnabled() const { return m_LimitEnabled; }

    double Speed() const { return m_Speed; }

    std::int32_t Shape(long channel) const {
        return m_Channels[static_cast<std::size_t>(channel)].shape;
    }

private:
    // The hooks, the constants and the table are private, so the base needs friendship to reach
    // them.
    friend class CSChannelsProcessor<CSProbeDetector, TSProbeChannel>;

    // In seconds. At 8000 Hz it gives a frame of 80 samples.
    static constexpr double kFrameTime = 0.01;
    static constexpr int kNotInitCode = qdetErrStuckNotInitialized;
    // Record 0 receives no samples of its own; its sum is worked out from the input records in
    // AggregateChannelZero.
    static constexpr ESChannelZero kChannelZero = czAggregated;
    // With no filter, resampling a constant signal gives the same constant, which lets the tests
    // expect exact sums.
    static constexpr bool kResamplerFilter = false;
    using TResult = TSUnNSilResult;
    // Must equal the number of rows in the table. Extra rows would not compile, but missing ones
    // would leave empty rows at the end.
    static constexpr std::size_t kParamsCount = 15;
    static const TSParamRow<CSProbeDetector> dParams[kParamsCount];

    // Copies the setting once, when the record is built. A later change of m_Depth shows in a
    // record only if the record was built again, and the tests use that to detect a rebuild.
    bool BuildChannel(TSProbeChannel& record, long /*index*/) {
        record.shape = m_Depth;
        return true;
    }

    // Both totals run on from call to call until the record is rebuilt.
    void ProcessSample(TSProbeChannel& record, short sample) {
        ++record.fed;
        record.sum += sample;
    }

    // The sum restarts from 0 because the input sums are running totals; adding them to the
    // previous result would count earlier sound twice. Only sum is combined, so fed stays 0 in
    // record 0.
    void AggregateChannelZero() {
        ++m_Aggregations;
        m_Channels[0].sum = 0;
        for (std::size_t c = 1; c < m_Channels.size(); ++c) {
            m_Channels[0].sum += m_Channels[c].sum;
        }
    }

    // Record 0 is recognised by its address and is always ready, since its own fed count never
    // grows. The inputs need 80 samples, which is 10 ms at 8000 Hz. The code is written only when
    // the answer is false.
    bool IsChannelReady(const TSProbeChannel& record, int& notReadyCode) const {
        if (record.fed >= 80 || &record == &m_Channels[0]) {
            return true;
        }
        notReadyCode = qdetErrTooFewData;
        return false;
    }

    // Sets only the value; the sample count and the seconds that the tests also read are not
    // filled in here.
    void FillResult(const TSProbeChannel& record, TSUnNSilResult& result) const {
        result.value = static_cast<double>(record.sum);
    }

    // The value arrives in either the integer or the real member, as isInteger tells. The limit
    // itself is accepted: 0.5 passes, 0.75 is refused.
    static int RefuseAboveHalf(const CSProbeDetector&, const TSParamValue& v, bool) {
        const double x = v.isInteger ? static_cast<double>(v.integer) : v.real;
        return x > 0.5 ? qdetErrIncorrectParameterValue : 0;
    }

    // Serves a whole-number row, so only the integer member is read. A result of 0 means accepted.
    static int OnlyThreeOrFive(const CSProbeDetector&, const TSParamValue& v, bool) {
        return (v.integer == 3 || v.integer == 5) ? 0 : qdetErrNullParameterValue;
    }

    // Runs after a value has been stored, so a refused value must leave m_LimitEnabled false.
    static int EnableLimit(CSProbeDetector& d, long) {
        d.m_LimitEnabled = true;
        return 0;
    }

    // The 16-bit width matters: "5000ms" is 5000 * 8 = 40000 samples, above the maximum of 32767.
    std::int16_t m_Delta = 6;
    std::int64_t m_Length = 80;
    bool m_Flag = false;
    // Stored as double although the raw form passes a 32-bit float, so the value has to be
    // converted and not copied byte for byte.
    double m_Level = -60.0;
    // The raw form passes a 64-bit integer. The name cannot be read through GetAny, which is why
    // the probe has Speed().
    double m_Speed = 0.0;
    // The reverse of m_Level: the raw form is a double that has to fit into a float.
    float m_Single = 0.1f;
    std::int32_t m_Aperture = 5;
    double m_Limit = 0.1;
    bool m_LimitEnabled = false;
    double m_Coef = 20.0;
    // The raw form is a double, so both the fraction and the 32-bit range come into play.
    std::int32_t m_Count = 0;
    // Marked pfShaping in the table because BuildChannel reads it: setting it has to rebuild the
    // records.
    std::int32_t m_Depth = 3;
    int m_Aggregations = 0;
};

// clang-format off
const TSParamRow<CSProbeDetector> CSProbeDetector::dParams[kParamsCount] = {
    Param<&CSProbeDetector::m_Delta>("StuckDeltaThreshold", pxSamples),
    Param<&CSProbeDetector::m_Length>("MinStuckTime", pxSamples),
    Param<&CSProbeDetector::m_Flag>("IsUseRMSPower", pxBool),
    Param<&CSProbeDetector::m_Level>("MinRMSThreshold", pxFloat, pfDefault, ptReal32),
    Param<&CSProbeDetector::m_Speed>("GapSpeedLimit", pxDoubleSamples, pfRaw | pfText, ptInt64),
    Param<&CSProbeDetector::m_Single>("Threshold", pxFloat, pfDefault, ptReal64),
    Param<&CSProbeDetector::m_Aperture>("Apperture", pxInt, pfDefault, ptSame, &OnlyThreeOrFive),
    Param<&CSProbeDetector::m_Limit>("FlyAddingCoefficient", pxFloat, pfDefault, ptSame,
                                     &RefuseAboveHalf, &EnableLimit),
    Param<&CSProbeDetector::m_Coef>("LogEnergyCoefficient", pxUncheckedFloat),
    Param<&CSProbeDetector::m_Count>("Count", pxInt, pfDefault, ptReal64),
    Param<&CSProbeDetector::m_Depth>("Depth", pxInt, pfShaping),
    ChannelParam<&TSProbeChannel::gain>("Gain", pxFloat),
    ChannelParam<&TSProbeChannel::weight>("ECBetta", pxFloat, pfDefault | pfInputChannel),
    {"-------", ptNone, ptSame, pxIgnore, pfRaw, nullptr, nullptr, nullptr},
    {"-----------", ptNone, ptSame, pxIgnore, pfText | pfGetSilent, nullptr, nullptr, nullptr},
};

// clang-format on

template <class T>
T Read(CSBaseProcessor& d, long channel, const char* name) {
    // GetAny returns an untyped pointer, so T must be the exact type of the field; Read<double> on
    // a float field would read beyond it.
    void* p = d.GetAny(channel, name);
    EXPECT_NE(p, nullptr) << name;
    // EXPECT_NE does not stop the test, so a null pointer must be handled here as well.
    return p != nullptr ? *static_cast<T*>(p) : T{};
}

// Uses EXPECT and not ASSERT because the fatal checks can only be used in functions that return
// void.
std::unique_ptr<CSProbeDetector> MakeProbe(long channels = 1, long rate = 8000) {
    auto d = std::make_unique<CSProbeDetector>();
    EXPECT_TRUE(d->Init());
    EXPECT_TRUE(d->SetNChannels(channels));
    d->SetSampleRate(rate);
    // At the default 8000 Hz SetSampleRate succeeds but still leaves an error code. Clearing it
    // lets each test start from 0.
    d->GetLastError();
    return d;
}

// Fractions round up: 11025 * 0.01 = 110.25 gives 111, and 11025 * 0.03 = 330.75 gives 331. The
// tolerance is for whole products, which binary arithmetic can leave slightly too high: 16000 *
// 0.01 must stay 160 and not become 161.
TEST(CSChannelsProcessor, FrameSizeIsACeilingWithTolerance) {
    struct {
        long rate;
        int probe;  // frame time 0.01 s
        int snr;    // frame time 0.03 s
    } const kCases[] = {
        {8000, 80, 240},    {11025, 111, 331},  {16000, 160, 480},
        {44100, 441, 1323}, {48000, 480, 1440},
    };

    // Init is not called on either detector, so the frame size has to follow from the rate alone.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.rate);
        CSProbeDetector probe;
        CSSNRDetector snr;
        probe.SetSampleRate(c.rate);
        snr.SetSampleRate(c.rate);
        EXPECT_EQ(probe.GetFrameSize(), c.probe);
        EXPECT_EQ(snr.GetFrameSize(), c.snr);
    }
}

TEST(CSChannelsProcessor, RatesAtOrBelow8000HzAreKeptAndStillSucceed) {
    CSSNRDetector d;
    ASSERT_TRUE(d.Init());
    EXPECT_EQ(d.GetNChannels(), 1);
    EXPECT_EQ(d.GetSampleRate(), 8000);
    EXPECT_EQ(d.GetSamplesType(0), ecUnKnownCodec);
    // The return value and the error code disagree on purpose: the call succeeds, yet the code
    // tells that the rate was not taken.
    EXPECT_TRUE(d.SetSampleRate(8000));
    EXPECT_EQ(d.GetSampleRate(), 8000);
    EXPECT_EQ(d.GetLastError(), qdetErrSampleRateNotSupported);
    EXPECT_EQ(d.GetLastError(), 0);  // read and cleared
    EXPECT_TRUE(d.SetSampleRate(16000));
    EXPECT_EQ(d.GetSampleRate(), 16000);
    // The rate that is kept is the previous one, 16000, and not a fallback to 8000.
    EXPECT_TRUE(d.SetSampleRate(4000));
    EXPECT_EQ(d.GetSampleRate(), 16000);
}

TEST(CSChannelsProcessor, RebuildLosesChannelStateButKeepsParameters) {
    auto d = MakeProbe(2);
    const double level = -30.0;
    ASSERT_EQ(d->SetAny(0, "MinRMSThreshold", "-30"), 0);
    const std::vector<short> in(2 * 100, 1);
    // 200 interleaved samples over two channels are 100 for each.
    ASSERT_EQ(d->PutSound(in.data(), 200), 200);
    EXPECT_EQ(d->Fed(1), 100);
    // The new rate builds new records, so fed drops from 100 to 0. The threshold is a member of
    // the detector and not of a record, so it survives.
    ASSERT_TRUE(d->SetSampleRate(16000));
    EXPECT_EQ(d->Fed(1), 0);
    EXPECT_EQ(Read<double>(*d, 0, "MinRMSThreshold"), level);
}

// A setting that the channels are built from builds them again at once, at any rate: the
// channels lose their state and keep their codecs; other settings leave the channels alone.
TEST(CSChannelsProcessor, ShapingSettingBuildsTheChannelsAgain) {
    auto d = MakeProbe(2);
    const std::vector<short> in(2 * 100, 1);
    ASSERT_EQ(d->PutSound(in.data(), 200), 200);
    ASSERT_TRUE(d->SetSamplesType(2, ecG711ALaw));
    ASSERT_EQ(d->SetAny(0, "SamplesType", "G711_ULaw"), 0);  // record 0 only
    ASSERT_EQ(d->SetAny(0, "MinRMSThreshold", "-30"), 0);
    // Neither the codecs nor the threshold shape the channels, so the 100 samples are still
    // counted.
    EXPECT_EQ(d->Fed(1), 100);
    EXPECT_EQ(d->Shape(1), 3);

    // Three signs of one rebuild are checked: the new depth in every record including 0, fed back
    // at 0, and the three different codecs carried over.
    ASSERT_EQ(d->SetAny(0, "Depth", "7"), 0);
    for (long c = 0; c <= 2; ++c) {
        EXPECT_EQ(d->Shape(c), 7) << c;
    }
    EXPECT_EQ(d->Fed(1), 0);
    EXPECT_EQ(d->GetSamplesType(0), ecG711ULaw);
    EXPECT_EQ(d->GetSamplesType(1), ecUnKnownCodec);
    EXPECT_EQ(d->GetSamplesType(2), ecG711ALaw);
    // The raw form has to cause the rebuild just as the text form does.
    const std::int32_t raw = 9;
    ASSERT_EQ(d->SetAny(0, "Depth", &raw), 0);
    EXPECT_EQ(d->Shape(2), 9);

    // Without channels the value waits for them.
    EXPECT_FALSE(d->SetNChannels(0));
    ASSERT_EQ(d->SetAny(0, "Depth", "5"), 0);
    ASSERT_TRUE(d->SetNChannels(1));
    EXPECT_EQ(d->Shape(1), 5);
}

// Init succeeds first, so the failures come from the missing channels alone. Each call must then
// report an error and not touch a record; each code is read right after its call, because the next
// one could replace it.
TEST(CSChannelsProcessor, ChannelCountsBelowOneLeaveNoChannels) {
    for (long count : {0L, -3L}) {
        SCOPED_TRACE(count);
        CSSNRDetector d;
        ASSERT_TRUE(d.Init());
        EXPECT_FALSE(d.SetNChannels(count));
        EXPECT_EQ(d.GetLastError(), qdetErrChannelsAllocation);
        EXPECT_EQ(d.GetNChannels(), 0);
        const short s[2] = {1, 2};
        EXPECT_EQ(d.PutSound(s, 2), -1);
        EXPECT_EQ(d.GetLastError(), qdetErrSNRNotInitialized);
        EXPECT_FALSE(d.IsResulted(0));
        EXPECT_EQ(d.GetLastError(), qdetErrSNRNotInitialized);
        EXPECT_FALSE(d.SetSamplesType(0, ecG729));
        EXPECT_EQ(d.GetLastError(), qdetErrSNRNotInitialized);
        EXPECT_EQ(d.SetAny(0, "SamplesType", "G729"), qdetErrSNRNotInitialized);
        EXPECT_FALSE(d.SetSampleRate(16000));  // a rebuild of no channels fails too
        EXPECT_EQ(d.GetLastError(), qdetErrChannelsAllocation);
    }
}

// Shows that a failed rebuild is not final: SetSampleRate with a usable rate restores the channels
// without another Init or SetNChannels.
TEST(CSChannelsProcessor, RateTheResamplerRefusesLeavesNoChannels) {
    CSSNRDetector d;
    ASSERT_TRUE(d.Init());
    EXPECT_FALSE(d.SetSampleRate(1'000'000));
    EXPECT_EQ(d.GetLastError(), qdetErrChannelsAllocation);
    const short s[1] = {1};
    EXPECT_EQ(d.PutSound(s, 1), -1);
    EXPECT_EQ(d.GetLastError(), qdetErrSNRNotInitialized);
    EXPECT_TRUE(d.SetSampleRate(48000));  // a usable rate builds them again
    EXPECT_EQ(d.PutSound(s, 1), 1);
}

TEST(CSChannelsProcessor, PutSoundRefusesCountsThatDoNotFit) {
    auto d = MakeProbe(2);
    const std::vector<short> in(8, 1);
    EXPECT_EQ(d->PutSound(in.data(), 0), 0);
    // 7 samples cannot be shared evenly by two channels. The -2 below does divide evenly, so it
    // needs a refusal of its own for the sign.
    EXPECT_EQ(d->PutSound(in.data(), 7), -1);
    EXPECT_EQ(d->GetLastError(), qdetErrSamplesNotMatchChannels);
    EXPECT_EQ(d->PutSound(in.data(), -2), -1);
    EXPECT_EQ(d->GetLastError(), qdetErrSamplesNotMatchChannels);
    // The count is valid here, so the null pointer alone decides the code.
    EXPECT_EQ(d->PutSound(nullptr, 2), -1);
    EXPECT_EQ(d->GetLastError(), qdetErrNullParameterValue);
    EXPECT_EQ(d->Fed(1), 0);  // nothing was taken
    EXPECT_EQ(d->GetResult(1).samples, 0);
}

TEST(CSChannelsProcessor, InterleavedIntakeAndAggregatedChannelZero) {
    // Three channels at 16000 Hz: channel c always carries the value c * 10. Without a filter
    // every second input becomes one 8000 Hz sample of the same value.
    auto d = MakeProbe(3, 16000);
    // One call carries 30 frames of 3 channels, which is 90 values.
    std::vector<short> in;
    for (int f = 0; f < 30; ++f) {
        for (short c = 1; c <= 3; ++c) {
            in.push_back(static_cast<short>(c * 10));
        }
    }
    // Several calls show that the channel state continues between them and that the aggregate does
    // not pile up.
    for (int call = 0; call < 3; ++call) {
        ASSERT_EQ(d->PutSound(in.data(), static_cast<long>(in.size())), 90);
    }
    EXPECT_EQ(d->Aggregations(), 3);  // once per call
    EXPECT_EQ(d->Fed(0), 0);          // record 0 is never fed
    // Three calls give each channel 90 samples at 16000 Hz, which become 45 at 8000 Hz.
    for (long c = 1; c <= 3; ++c) {
        EXPECT_EQ(d->Fed(c), 45);
        EXPECT_EQ(d->Sum(c), 45 * 10 * c);
    }
    // 45 * 10 * (1 + 2 + 3) = 2700. Without the reset in AggregateChannelZero the sums of the
    // earlier calls would be added in as well.
    EXPECT_EQ(d->Sum(0), 45 * 10 * 6);
    const TSUnNSilResult r = d->GetResult(2);
    // Channel 2 carries 20, so 45 * 20 = 900. The sample count and the seconds refer to the input
    // rate: 90 samples, not 45.
    EXPECT_EQ(r.value, 900.0);
    EXPECT_EQ(r.samples, 90);
    EXPECT_DOUBLE_EQ(r.seconds, 90.0 / 16000.0);
}

TEST(CSChannelsProcessor, ReadinessAndResultChannelRange) {
    auto d = MakeProbe(2);
    EXPECT_FALSE(d->IsResulted(3));
    EXPECT_EQ(d->GetLastError(), qdetErrChannelOutOfRange);
    EXPECT_FALSE(d->IsResulted(-1));
    EXPECT_EQ(d->GetLastError(), qdetErrChannelOutOfRange);
    // Channel 1 exists but has had no sound, so the code comes from the probe's IsChannelReady and
    // not from the range check.
    EXPECT_FALSE(d->IsResulted(1));
    EXPECT_EQ(d->GetLastError(), qdetErrTooFewData);
    // An invalid channel still returns a result, with zero value and samples; only the error code
    // tells it from a real one.
    const TSUnNSilResult r = d->GetResult(3);
    EXPECT_EQ(d->GetLastError(), qdetErrChannelOutOfRange);
    EXPECT_EQ(r.value, 0.0);
    EXPECT_EQ(r.samples, 0);
}

TEST(CSChannelsProcessor, CodecsPerChannel) {
    auto d = MakeProbe(2);
    EXPECT_TRUE(d->SetSamplesType(0, ecG711ALaw));  // channel 0 sets every record
    for (long c = 0; c <= 2; ++c) {
        EXPECT_EQ(d->GetSamplesType(c), ecG711ALaw);
    }
    // A channel above 0 changes its own record only, so channel 1 keeps A-law.
    EXPECT_TRUE(d->SetSamplesType(2, ecG729));
    EXPECT_EQ(d->GetSamplesType(1), ecG711ALaw);
    EXPECT_EQ(d->GetSamplesType(2), ecG729);
    EXPECT_FALSE(d->SetSamplesType(3, ecG729));
    EXPECT_EQ(d->GetLastError(), qdetErrChannelOutOfRange);
    EXPECT_FALSE(d->SetSamplesType(1, ecPoorCodec));
    EXPECT_EQ(d->GetLastError(), qdetErrPoorCodecType);
    EXPECT_FALSE(d->SetSamplesType(1, static_cast<ESCodecsTypes>(-1)));
    EXPECT_EQ(d->GetLastError(), qdetErrPoorCodecType);
    // The refused codecs have left the earlier one in place.
    EXPECT_EQ(d->GetSamplesType(1), ecG711ALaw);
    EXPECT_EQ(d->GetSamplesType(3), ecUnKnownCodec);  // out of range: not read
    EXPECT_EQ(d->GetLastError(), qdetErrChannelOutOfRange);
}

TEST(CSChannelsProcessor, SamplesTypeParameter) {
    // Unlike SetSamplesType, where channel 0 sets every record, this parameter writes just the
    // record it names.
    auto d = MakeProbe(2);
    // Text: the codec name without regard to case, into the record of that channel only.
    EXPECT_EQ(d->SetAny(1, "samplestype", "g711_alaw"), 0);
    EXPECT_EQ(d->GetSamplesType(1), ecG711ALaw);
    EXPECT_EQ(d->GetSamplesType(0), ecUnKnownCodec);
    // A text that names no codec stores 7 and reports 1006.
    EXPECT_EQ(d->SetAny(2, "SamplesType", "G.711"), qdetErrNullParameterValue);
    EXPECT_EQ(d->GetLastError(), qdetErrNullParameterValue);
    EXPECT_EQ(Read<ESCodecsTypes>(*d, 2, "SamplesType"), ecPoorCodec);
    // Raw: the 32-bit value as given, into record 0 only for channel 0.
    const std::int32_t raw = 3;
    EXPECT_EQ(d->SetAny(0, "SamplesType", static_cast<const void*>(&raw)), 0);
    EXPECT_EQ(d->GetSamplesType(0), ecG729);
    EXPECT_EQ(d->GetSamplesType(1), ecG711ALaw);
    // The channel must be in 0..N.
    EXPECT_EQ(d->SetAny(3, "SamplesType", "G729"), qdetErrChannelOutOfRange);
    EXPECT_EQ(d->GetAny(-1, "SamplesType"), nullptr);
    EXPECT_EQ(d->GetLastError(), qdetErrChannelOutOfRange);
}

TEST(CSChannelsProcessor, ParameterKindsFromText) {
    auto d = MakeProbe(2);

    // The cases run in order on one detector, and a refused text must leave the value stored
    // before it. Times are converted at 8000 Hz, 8 samples per millisecond: "10ms" is 80 and
    // "2.5ms" is 20.
    struct {
        const char* name;
        const char* text;
        int code;
    } const kCases[] = {
        {"stuckdeltathreshold", "10ms", 0},       // 80 samples
        {"StuckDeltaThreshold", "5000ms", 1006},  // 40000 does not fit 16 bits
        {"MinStuckTime", "2.5ms", 0},             // 20 samples
        {"MinStuckTime", "1e3", 1006},
        {"IsUseRMSPower", "True", 0},
        {"IsUseRMSPower", "yes", 1006},
        {"MinRMSThreshold", "-42.5", 0},
        {"MinRMSThreshold", "-4e1", 1006},
        {"GapSpeedLimit", "1.5ms", 0},  // 12.0, not truncated
        {"Threshold", "0.25", 0},
        {"Apperture", "3", 0},
        {"Apperture", "4", 1006},
        {"Apperture", "3.0", 1006},
        {"FlyAddingCoefficient", "0.75", 1004},
        {"LogEnergyCoefficient", "12abc", 0},  // read without a check: 12
        {"Count", "-17", 0},
        {"Count", "99999999999", 1004},  // a whole number beyond 32 bits
        {"-----------", "anything", 0},
        {"-------", "1", 1003},  // raw form only
        {"NoSuchName", "1", 1003},
    };

    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.name << " = " << c.text);
        EXPECT_EQ(d->SetAny(0, c.name, c.text), c.code);
        // The code is both returned and kept as the last error; reading it here also clears it for
        // the next case.
        EXPECT_EQ(d->GetLastError(), c.code);
    }
    EXPECT_EQ(Read<std::int16_t>(*d, 0, "StuckDeltaThreshold"), 80);
    // Still 20 from "2.5ms", since "1e3" was refused.
    EXPECT_EQ(Read<std::int64_t>(*d, 0, "MinStuckTime"), 20);
    EXPECT_TRUE(Read<bool>(*d, 0, "IsUseRMSPower"));
    EXPECT_EQ(Read<double>(*d, 0, "MinRMSThreshold"), -42.5);
    EXPECT_EQ(d->Speed(), 12.0);
    EXPECT_EQ(Read<float>(*d, 0, "Threshold"), 0.25f);
    EXPECT_EQ(Read<std::int32_t>(*d, 0, "Apperture"), 3);
    EXPECT_EQ(Read<double>(*d, 0, "FlyAddingCoefficient"), 0.1);
    // 0.75 was refused by the check, so the field keeps 0.1 and EnableLimit has not run.
    EXPECT_FALSE(d->LimitEnabled());
    EXPECT_EQ(Read<double>(*d, 0, "LogEnergyCoefficient"), 12.0);
    EXPECT_EQ(Read<std::int32_t>(*d, 0, "Count"), -17);
}

TEST(CSChannelsProcessor, ParameterKindsFromRawValues) {
    auto d = MakeProbe(2);
    // A raw pointer carries no type, so each variable must have the type its table row names, for
    // example float for MinRMSThreshold and double for Threshold.
    const float level = -12.5f;
    const std::int64_t speed = 7;
    const double single = 0.125;
    const double limit = 0.5;
    const std::int64_t huge = 1'000'000;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const unsigned char yes = 1;
    EXPECT_EQ(d->SetAny(0, "MinRMSThreshold", static_cast<const void*>(&level)), 0);
    EXPECT_EQ(d->SetAny(0, "GapSpeedLimit", static_cast<const void*>(&speed)), 0);
    EXPECT_EQ(d->SetAny(0, "Threshold", static_cast<const void*>(&single)), 0);
    // 0.5 is exactly the limit of RefuseAboveHalf and is accepted.
    EXPECT_EQ(d->SetAny(0, "FlyAddingCoefficient", static_cast<const void*>(&limit)), 0);
    EXPECT_EQ(d->SetAny(0, "IsUseRMSPower", static_cast<const void*>(&yes)), 0);
    EXPECT_EQ(d->SetAny(0, "-------", static_cast<const void*>(&yes)), 0);
    EXPECT_EQ(d->SetAny(0, "-----------", static_cast<const void*>(&yes)), 1003);  // text only
    EXPECT_EQ(Read<double>(*d, 0, "MinRMSThreshold"), -12.5);
    EXPECT_EQ(d->Speed(), 7.0);
    EXPECT_EQ(Read<float>(*d, 0, "Threshold"), 0.125f);
    EXPECT_EQ(Read<double>(*d, 0, "FlyAddingCoefficient"), 0.5);
    EXPECT_TRUE(d->LimitEnabled());  // the after-set step ran
    EXPECT_TRUE(Read<bool>(*d, 0, "IsUseRMSPower"));
    // Values the stored type cannot hold are refused and leave the field.
    const std::int16_t delta = 9;
    EXPECT_EQ(d->SetAny(0, "StuckDeltaThreshold", static_cast<const void*>(&delta)), 0);
    std::int64_t wide = huge;
    // A raw value for a time parameter is already in samples: 1000000 is stored as it is, with no
    // conversion from milliseconds.
    EXPECT_EQ(d->SetAny(0, "MinStuckTime", static_cast<const void*>(&wide)), 0);
    EXPECT_EQ(d->SetAny(0, "Threshold", static_cast<const void*>(&nan)), 1004);
    const double tooBig = 1e300;
    // 1e300 is finite as a double but far above the largest float, about 3.4e38.
    EXPECT_EQ(d->SetAny(0, "Threshold", static_cast<const void*>(&tooBig)), 1004);
    EXPECT_EQ(Read<float>(*d, 0, "Threshold"), 0.125f);
    EXPECT_EQ(Read<std::int16_t>(*d, 0, "StuckDeltaThreshold"), 9);
    EXPECT_EQ(Read<std::int64_t>(*d, 0, "MinStuckTime"), huge);
    // A raw double into a whole-number field is truncated toward zero; beyond it is refused.
    const double count = -2.9;
    EXPECT_EQ(d->SetAny(0, "Count", static_cast<const void*>(&count)), 0);
    EXPECT_EQ(d->SetAny(0, "Count", static_cast<const void*>(&tooBig)), 1004);
    EXPECT_EQ(d->SetAny(0, "Count", static_cast<const void*>(&nan)), 1004);
    // -2.9 became -2, not -3, and the two refused values after it changed nothing.
    EXPECT_EQ(Read<std::int32_t>(*d, 0, "Count"), -2);
    // Null name and value.
    EXPECT_EQ(d->SetAny(0, nullptr, "1"), qdetErrNullParameterName);
    // The cast picks the text form; a bare nullptr would fit both overloads equally well and would
    // not compile.
    EXPECT_EQ(d->SetAny(0, "Threshold", static_cast<const char*>(nullptr)),
              qdetErrNullParameterValue);
    EXPECT_EQ(d->SetAny(0, "Threshold", static_cast<const void*>(nullptr)),
              qdetErrNullParameterValue);
}

TEST(CSChannelsProcessor, GetAnyKnowsOnlyReadableNames) {
    auto d = MakeProbe(2);
    d->GetLastError();
    // The row has pfRaw and pfText but no flag for reading.
    EXPECT_EQ(d->GetAny(0, "GapSpeedLimit"), nullptr);  // settable, not readable
    EXPECT_EQ(d->GetLastError(), qdetErrUnknownParameter);
    // pfGetSilent makes the difference here: the result is null as for an unknown name, but no
    // error is left.
    EXPECT_EQ(d->GetAny(0, "-----------"), nullptr);  // null without an error
    EXPECT_EQ(d->GetLastError(), 0);
    EXPECT_EQ(d->GetAny(0, "Unknown"), nullptr);
    EXPECT_EQ(d->GetLastError(), qdetErrUnknownParameter);
    EXPECT_EQ(d->GetAny(0, nullptr), nullptr);
    EXPECT_EQ(d->GetLastError(), qdetErrNullParameterName);
    // The pointer is the field itself.
    auto* threshold = static_cast<float*>(d->GetAny(0, "THRESHOLD"));
    ASSERT_NE(threshold, nullptr);
    // The pointer was taken before this call, so it sees the new value only if it points at the
    // live field and not at a copy.
    ASSERT_EQ(d->SetAny(0, "Threshold", "0.5"), 0);
    EXPECT_EQ(*threshold, 0.5f);
}

TEST(CSChannelsProcessor, PerChannelParameters) {
    auto d = MakeProbe(2);
    // Channel 0 means record 0 alone here; it does not spread to the inputs, so channel 1 still
    // has the default 1.0 below.
    EXPECT_EQ(d->SetAny(0, "Gain", "2"), 0);
    EXPECT_EQ(d->SetAny(2, "Gain", "3"), 0);
    EXPECT_EQ(Read<double>(*d, 0, "Gain"), 2.0);
    EXPECT_EQ(Read<double>(*d, 1, "Gain"), 1.0);
    EXPECT_EQ(Read<double>(*d, 2, "Gain"), 3.0);
    EXPECT_EQ(d->SetAny(3, "Gain", "3"), qdetErrChannelOutOfRange);
    // Input channels only: channel 0 is refused.
    EXPECT_EQ(d->SetAny(0, "ECBetta", "0.5"), qdetErrChannelOutOfRange);
    EXPECT_EQ(d->GetAny(0, "ECBetta"), nullptr);
    EXPECT_EQ(d->GetLastError(), qdetErrChannelOutOfRange);
    EXPECT_EQ(d->SetAny(1, "ECBetta", "0.5"), 0);
    EXPECT_EQ(Read<double>(*d, 1, "ECBetta"), 0.5);
    // A rebuild resets channel records, and with them their parameters.
    ASSERT_TRUE(d->SetNChannels(2));
    EXPECT_EQ(Read<double>(*d, 2, "Gain"), 1.0);
}

// Every SNR parameter in both forms, read back through GetAny.
TEST(CSChannelsProcessor, SNRParameterTable) {
    const char* const kNames[] = {"MinPowerThresh", "LogEnergyCoefficient", "MinSignalLevel",
                                  "MinSNRDelta",    "MinEnergyDisp",        "MinEnergyDelta"};
    // Matched to kNames by position, so both lists must change together; the loop takes its length
    // from kNames alone.
    const double kDefaults[] = {1.0, 10.0, 40.0, 0.0001, 3.0, 1.0};
    CSSNRDetector d;
    ASSERT_TRUE(d.Init());
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        SCOPED_TRACE(kNames[i]);
        EXPECT_EQ(Read<double>(d, 0, kNames[i]), kDefaults[i]);
        EXPECT_EQ(d.SetAny(0, kNames[i], "12.5"), 0);
        EXPECT_EQ(Read<double>(d, 0, kNames[i]), 12.5);
        // Negative values are accepted for all six names, as no range check applies to them.
        const double raw = -3.25;
        EXPECT_EQ(d.SetAny(0, kNames[i], static_cast<const void*>(&raw)), 0);
        EXPECT_EQ(Read<double>(d, 0, kNames[i]), -3.25);
        // A decimal comma is refused as a whole and not read as 1, so the raw value set before
        // stays.
        EXPECT_EQ(d.SetAny(0, kNames[i], "1,5"), qdetErrNullParameterValue);
        EXPECT_EQ(Read<double>(d, 0, kNames[i]), -3.25);
    }
    // The name must match in full: adding letters to the known MinPowerThresh makes it unknown.
    EXPECT_EQ(d.SetAny(0, "MinPowerThreshold", "1"), qdetErrUnknownParameter);
}

}  // namespace
