// The flat interface: library state, texts, guard order, the last-error cell and the exception
// shield (through a test-only detector that throws where it is told to).
#include "detectors/QDetLib.h"

#include "detectors/CSContext.h"
#include "detectors/QDetLib_internal.h"
#include "detectors/QDetRegistry_internal.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

// Names the one operation of CSThrowingDetector that is to fail. Only one point can be armed at a
// time, so a test knows which call produced the code it reads.
enum class ESThrowAt {
    Nothing,
    Construct,
    Init,
    InitFails,  // Init returns false instead
    PutSound,
    GetFrameSize,
    GetSampleRate,
    GetNChannels,
    GetSamplesType,
    SetSampleRate,
    SetNChannels,
    SetSamplesType,
    SetAnyRaw,
    SetAnyText,
    GetAny,
    IsResulted,
    GetResult,
    Release,
};

// Shared by all tests of this file. SetUp and TearDown put it back to Nothing, so a test that
// stops early cannot make the next one throw.
ESThrowAt gThrowAt = ESThrowAt::Nothing;

// The detector's operations call this first, so a forced exception leaves them before they have
// changed anything.
void ThrowIf(ESThrowAt at) {
    if (gThrowAt == at) {
        throw std::runtime_error("thrown on purpose");
    }
}

// A detector that throws from the operation named by gThrowAt.
class CSThrowingDetector : public CSBaseProcessor {
public:
    // When a constructor throws, a new expression frees the memory itself, so no detector object
    // is left to release.
    CSThrowingDetector() { ThrowIf(ESThrowAt::Construct); }

    void Release() override {
        // The throw comes before the delete, so after a forced failure the detector object still
        // exists.
        ThrowIf(ESThrowAt::Release);
        delete this;
    }

    bool Init() override {
        ThrowIf(ESThrowAt::Init);
        // False without an exception drives the second failure path of creation, which reports the
        // row's init code instead of the crash code.
        return gThrowAt != ESThrowAt::InitFails;
    }

    long PutSound(const short*, long count) override {
        ThrowIf(ESThrowAt::PutSound);
        return count;
    }

    int GetFrameSize() override {
        ThrowIf(ESThrowAt::GetFrameSize);
        return 80;
    }

    long GetSampleRate() override {
        ThrowIf(ESThrowAt::GetSampleRate);
        return 8000;
    }

    long GetNChannels() override {
        ThrowIf(ESThrowAt::GetNChannels);
        return 1;
    }

    ESCodecsTypes GetSamplesType(long) override {
        ThrowIf(ESThrowAt::GetSamplesType);
        return ecNotCoded;
    }

    bool SetSampleRate(long rate) override {
        ThrowIf(ESThrowAt::SetSampleRate);
        // A rate of 8000 ends here: the code is stored but the call still succeeds.
        // NullWithoutAnErrorLeavesTheCellAlone needs such a leftover code.
        if (rate <= 8000) {
            m_LastError = qdetErrSampleRateNotSupported;  // kept, and still a success
        }
        return true;
    }

    // The count is accepted but not kept; GetNChannels goes on returning 1.
    bool SetNChannels(long) override {
        ThrowIf(ESThrowAt::SetNChannels);
        return true;
    }

    bool SetSamplesType(long, ESCodecsTypes) override {
        ThrowIf(ESThrowAt::SetSamplesType);
        return true;
    }

    // Reads and clears, so a stored code is handed out once, as with QDET_GetLastErrorCode.
    int GetLastError() override {
        const int code = m_LastError;
        m_LastError = 0;
        return code;
    }

    // The two SetAny overloads differ only in the type of the value. Each has its own throw point,
    // so the shield test can check the raw and the text path separately.
    int SetAny(long, const char*, const void*) override {
        ThrowIf(ESThrowAt::SetAnyRaw);
        return 0;
    }

    int SetAny(long, const char*, const char*) override {
        ThrowIf(ESThrowAt::SetAnyText);
        return 0;
    }

    void* GetAny(long, const char* name) override {
        ThrowIf(ESThrowAt::GetAny);
        return std::strcmp(name, "silent") == 0 ? nullptr : &m_Value;  // null without an error
    }

    // Neither this method nor GetResult is marked override. The row is built from the concrete
    // class, which lets QDET_GetResult reach both for this detector.
    bool IsResulted(long) {
        ThrowIf(ESThrowAt::IsResulted);
        return true;
    }

    TSSNRResult GetResult(long) {
        ThrowIf(ESThrowAt::GetResult);
        TSSNRResult r{};
        // A non-zero mark that CreationFailures looks for in result.snr, to show that the
        // detector's result arrives in the member named by kThrowerRow.
        r.rangeSNR = 12.5;
        return r;
    }

private:
    double m_Value = 0.0;
    int m_LastError = 0;
};

// This code has no text in the message table of QDetErrors_test.cpp. It is expected when Init
// returns false.
constexpr std::int32_t kThrowerInitCode = 77;
// The thrower takes over this one slot, so ctSNR, which most tests here use, keeps its real
// detector.
constexpr ESContextsTypes kThrowerSlot = ctMedian;
// SetRowOverride is given the address of this row, so the row must outlive each test; at namespace
// scope it does.
constexpr TSDetectorRow kThrowerRow = DetectorRow<CSThrowingDetector, &TUDetectorResult::snr>(
    kThrowerSlot, "Thrower", kThrowerInitCode);

// Compares all bytes, padding included, so a result passes only when the whole object was cleared
// and not just one detector's member. The reference object is filled with memset because ordinary
// initialization need not clear padding.
bool IsZero(const TUDetectorResult& r) {
    TUDetectorResult zero;
    std::memset(&zero, 0, sizeof zero);
    return std::memcmp(&r, &zero, sizeof r) == 0;
}

// The largest count passed with this buffer is 8, its full length. On two channels 8 samples fit
// and 7 do not.
const short kSamples[8] = {1, 2, 3, 4, 5, 6, 7, 8};
const double kRawValue = 2.0;

// Every function that takes a handle, with a check that it returned its failure value for the
// code it was expected to store.
struct TSHandleCall {
    const char* name;
    // The difference shows only when both checks would fail. With a null handle and no library,
    // these functions report the wrong pointer and the others report the uninitialized library.
    bool handleFirst;  // checks the handle before the library
    // Makes the call and tells whether its return value was the failure value. The setters return
    // the code itself and compare it with the argument; the others ignore the argument, and their
    // code is checked through the last-error cell.
    std::function<bool(CSContext*, std::int32_t code)> returnsFailure;
};

// Built on the first call and shared by the guard tests. A new flat function that takes a handle
// needs an entry here, or those tests do not cover it.
const std::vector<TSHandleCall>& HandleCalls() {
    static const std::vector<TSHandleCall> kCalls = {
        {"ReleaseProcessor", false,
         [](CSContext* h, std::int32_t) {
             // There is no return value to check, so only the code stored afterwards counts. This
             // entry runs first, so if the release were not refused, the entries after it would
             // work on a freed handle.
             QDET_ReleaseProcessor(h);
             return true;
         }},
        {"PutSound", false,
         [](CSContext* h, std::int32_t) { return QDET_PutSound(h, kSamples, 2) == 0; }},
        {"GetFrameSize", false,
         [](CSContext* h, std::int32_t) { return QDET_GetFrameSize(h) == 0; }},
        {"GetSampleRate", false,
         [](CSContext* h, std::int32_t) { return QDET_GetSampleRate(h) == 0; }},
        {"GetNChannels", true,
         [](CSContext* h, std::int32_t) { return QDET_GetNChannels(h) == 0; }},
        {"GetCodecType", true,
         [](CSContext* h, std::int32_t) { return QDET_GetCodecType(h, 0) == ecUnKnownCodec; }},
        {"SetSampleRate", false,
         [](CSContext* h, std::int32_t c) { return QDET_SetSampleRate(h, 16000) == c; }},
        {"SetNChannels", false,
         [](CSContext* h, std::int32_t c) { return QDET_SetNChannels(h, 2) == c; }},
        {"SetCodecType", false,
         [](CSContext* h, std::int32_t c) { return QDET_SetCodecType(h, 0, ecG729) == c; }},
        {"GetResult", false,
         [](CSContext* h, std::int32_t) {
             // The channel asked for is echoed back even on a refusal, while the other fields show
             // that nothing was read.
             const TSProcessorResult r = QDET_GetResult(h, 3);
             return r.type == ctUnKnown && r.ready == 0 && r.channel == 3 && IsZero(r.result);
         }},
        {"SetAny", false,
         [](CSContext* h, std::int32_t c) {
             return QDET_SetAny(h, 0, "MinPowerThresh", &kRawValue) == c;
         }},
        {"SetAnyT", false,
         [](CSContext* h, std::int32_t c) {
             return QDET_SetAnyT(h, 0, "MinPowerThresh", "2") == c;
         }},
        {"GetAny", false,
         [](CSContext* h, std::int32_t) { return QDET_GetAny(h, 0, "MinPowerThresh") == nullptr; }},
    };
    return kCalls;
}

// Gives each test a loaded library, an empty last-error cell and the thrower in its slot. Handles
// made by Live and Invalid belong to the fixture; a test that creates one itself must release it
// or add it to the list that fits its final state.
class QDetLib : public testing::Test {
protected:
    void SetUp() override {
        gThrowAt = ESThrowAt::Nothing;
        qdet_internal::SetRowOverride(kThrowerSlot, &kThrowerRow);
        QDET_InitLib();
        // Drops a code left from before, so the first code a test reads comes from its own calls.
        QDET_GetLastErrorCode();
    }

    void TearDown() override {
        gThrowAt = ESThrowAt::Nothing;
        // A test that stopped while the library was released would otherwise have its handles
        // refused by QDET_ReleaseProcessor. If the library is still loaded, this only stores a
        // code, which the last line clears.
        QDET_InitLib();
        for (CSContext* h : m_Live) {
            QDET_ReleaseProcessor(h);
        }
        // QDET_ReleaseProcessor refuses handles whose valid flag is 0 and leaves them allocated,
        // so these are destroyed through the internal function.
        for (CSContext* h : m_Invalid) {
            qdet_internal::DestroyHandle(h);
        }
        // The library goes after the handles, because without it their release is refused. The
        // thrower's row is removed last, when no handle of its type is left.
        QDET_ReleaseLib();
        qdet_internal::SetRowOverride(kThrowerSlot, nullptr);
        QDET_GetLastErrorCode();
    }

    CSContext* Live(ESContextsTypes type = ctSNR) {
        CSContext* h = QDET_CreateProcessor(type);
        EXPECT_NE(h, nullptr);
        m_Live.push_back(h);
        return h;
    }

    // A thrower handle invalidated by a caught exception.
    CSContext* Invalid() {
        CSContext* h = QDET_CreateProcessor(kThrowerSlot);
        EXPECT_NE(h, nullptr);
        // Listed before the exception is forced, because afterwards a normal release no longer
        // works on this handle.
        m_Invalid.push_back(h);
        // Armed for this single call, whose exception sets the valid flag to 0. The crash code is
        // then read away, so the test sees only codes from its own calls.
        gThrowAt = ESThrowAt::GetFrameSize;
        QDET_GetFrameSize(h);
        gThrowAt = ESThrowAt::Nothing;
        QDET_GetLastErrorCode();
        return h;
    }

    // Runs the whole call list on one handle that must be refused. Reading the code also clears
    // the cell, so a call that stores nothing shows up as 0 instead of passing on the code of the
    // call before it.
    void ExpectEveryCall(CSContext* h, std::int32_t libraryFirstCode,
                         std::int32_t handleFirstCode) {
        for (const TSHandleCall& call : HandleCalls()) {
            SCOPED_TRACE(call.name);
            const std::int32_t code = call.handleFirst ? handleFirstCode : libraryFirstCode;
            EXPECT_TRUE(call.returnsFailure(h, code));
            EXPECT_EQ(QDET_GetLastErrorCode(), code);
        }
    }

    // Handles for a normal release. They must be valid and have their own type again when the test
    // ends.
    std::vector<CSContext*> m_Live;
    // Handles that an exception made invalid during the test.
    std::vector<CSContext*> m_Invalid;
};

// SetUp has already loaded the library, so the first call here is the second load and must be
// refused. The last line shows that it can be loaded again after a release.
TEST_F(QDetLib, InitTwiceThenReadAndClear) {
    EXPECT_FALSE(QDET_InitLib());
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrLibAlreadyLoaded);
    EXPECT_EQ(QDET_GetLastErrorCode(), 0);
    QDET_ReleaseLib();
    EXPECT_EQ(QDET_CreateProcessor(ctSNR), nullptr);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrLibNotInitialized);
    EXPECT_TRUE(QDET_InitLib());
}

// Type names must match exactly, letter case and trailing spaces included, unlike codec and
// parameter names. Mode texts are accepted in two spellings each, so "BOTH" is refused.
TEST_F(QDetLib, TypeModeAndIDTexts) {
    EXPECT_EQ(QDET_GetProcessorType("UnNSil"), ctUnNSil);
    EXPECT_EQ(QDET_GetProcessorType("EchoMono"), ctEchoMono);
    EXPECT_EQ(QDET_GetProcessorType("DTMF-G"), ctDTMFG);
    EXPECT_EQ(QDET_GetProcessorType("median"), ctUnKnown);
    EXPECT_EQ(QDET_GetProcessorType("SNR "), ctUnKnown);
    EXPECT_EQ(QDET_GetProcessorType(nullptr), ctUnKnown);

    struct {
        const char* text;
        EDetectorMode mode;
    } const kModes[] = {
        {"Silence", dmSilence}, {"silence", dmSilence}, {"Voice", dmVoice},
        {"voice", dmVoice},     {"Both", dmBoth},       {"both", dmBoth},
        {"BOTH", dmNone},       {"VOICE", dmNone},      {"", dmNone},
    };

    for (const auto& m : kModes) {
        EXPECT_EQ(QDET_GetProcessorMode(m.text), m.mode) << m.text;
    }
    EXPECT_EQ(QDET_GetProcessorMode(nullptr), dmNone);
    EXPECT_STREQ(QDET_GetProcessorID(16), "DTMF-G");
    EXPECT_STREQ(QDET_GetProcessorID(18), "UnKnown");
    for (std::int32_t t : {-1, 19, 1000, INT_MIN, INT_MAX}) {
        EXPECT_STREQ(QDET_GetProcessorID(t), "UnKnown") << t;
    }
}

TEST_F(QDetLib, CreateRefusesTypesOutsideTheTable) {
    // Negative numbers belong in this list: a check against the upper bound alone would let -1 and
    // INT_MIN through as indexes.
    for (std::int32_t t : {18, 19, -1, INT_MIN}) {
        EXPECT_EQ(QDET_CreateProcessor(static_cast<ESContextsTypes>(t)), nullptr) << t;
        EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrUnknownProcessorType);
    }
}

TEST_F(QDetLib, NewProcessorDefaults) {
    CSContext* h = Live();
    EXPECT_EQ(QDET_GetSampleRate(h), 8000);
    EXPECT_EQ(QDET_GetNChannels(h), 1);
    // 240 samples at 8000 Hz are 30 ms. The same 30 ms at 22050 Hz are 661.5 samples, which gives
    // the 662 below.
    EXPECT_EQ(QDET_GetFrameSize(h), 240);
    EXPECT_EQ(QDET_GetCodecType(h, 1), ecUnKnownCodec);
    EXPECT_EQ(QDET_SetSampleRate(h, 8000), 0);  // kept, and reported as success
    EXPECT_EQ(QDET_GetSampleRate(h), 8000);
    EXPECT_EQ(QDET_SetSampleRate(h, 22050), 0);
    EXPECT_EQ(QDET_GetFrameSize(h), 662);  // 661.5 rounded up
    // The cell is still empty, so neither rate change stored a code, not even the one to 8000.
    EXPECT_EQ(QDET_GetLastErrorCode(), 0);
    // Right after creation the result is not ready, with the detector's code.
    const TSProcessorResult r = QDET_GetResult(h, 0);
    EXPECT_EQ(r.type, ctSNR);
    EXPECT_EQ(r.ready, 0);
    EXPECT_TRUE(IsZero(r.result));
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrTooFewData);
}

TEST_F(QDetLib, NullHandleResult) {
    const TSProcessorResult r = QDET_GetResult(nullptr, 5);
    EXPECT_EQ(r.type, ctUnKnown);
    EXPECT_EQ(r.ready, 0);
    EXPECT_EQ(r.channel, 5);
    EXPECT_TRUE(IsZero(r.result));
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrWrongProcessorPointer);
}

// Covers four kinds of unusable handle while the library is loaded. The library check passes in
// each block, so both groups of functions must give the same code.
TEST_F(QDetLib, GuardsForNullReleasedInvalidAndWrongTypedHandles) {
    {
        SCOPED_TRACE("null handle");
        ExpectEveryCall(nullptr, qdetErrWrongProcessorPointer, qdetErrWrongProcessorPointer);
    }
    {
        SCOPED_TRACE("released handle");
        CSContext* h = QDET_CreateProcessor(ctSNR);
        ASSERT_NE(h, nullptr);
        QDET_ReleaseProcessor(h);
        ASSERT_EQ(QDET_GetLastErrorCode(), 0);
        // The address no longer belongs to a live processor, so the library has to recognize it
        // without reading through it. No processor is created in between that could be given the
        // same address.
        ExpectEveryCall(h, qdetErrWrongProcessorPointer, qdetErrWrongProcessorPointer);
    }
    {
        SCOPED_TRACE("invalid handle");
        CSContext* h = Invalid();
        ExpectEveryCall(h, qdetErrProcessorInvalid, qdetErrProcessorInvalid);
    }
    {
        SCOPED_TRACE("wrong type");
        CSContext* h = Live();
        // 25 is not a processor type. The right type is put back afterwards, because the release
        // in TearDown would be refused with this one and the handle would stay allocated.
        h->type = 25;
        ExpectEveryCall(h, qdetErrUnknownProcessorType, qdetErrUnknownProcessorType);
        h->type = ctSNR;
    }
}

TEST_F(QDetLib, GuardsWithoutTheLibrary) {
    CSContext* h = Live();
    QDET_ReleaseLib();
    {
        SCOPED_TRACE("live handle");
        // A live handle passes its own check, so both groups of functions end at the library
        // check.
        ExpectEveryCall(h, qdetErrLibNotInitialized, qdetErrLibNotInitialized);
    }
    {
        SCOPED_TRACE("null handle: two functions check the handle first");
        ExpectEveryCall(nullptr, qdetErrLibNotInitialized, qdetErrWrongProcessorPointer);
    }
    // The release was refused: the handle still works once the library is back.
    ASSERT_TRUE(QDET_InitLib());
    // ReleaseProcessor was among the refused calls, so a correct frame size shows that it did not
    // free the handle.
    EXPECT_EQ(QDET_GetFrameSize(h), 240);
}

TEST_F(QDetLib, ParameterGuardsInOrder) {
    CSContext* h = Live();
    EXPECT_EQ(QDET_SetAnyT(h, 0, nullptr, "1"), qdetErrNullParameterName);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "MinPowerThresh", nullptr), qdetErrNullParameterValue);
    // Both pointers are null here, so the code shows that the name is checked before the value.
    EXPECT_EQ(QDET_SetAny(h, 0, nullptr, nullptr), qdetErrNullParameterName);
    EXPECT_EQ(QDET_SetAny(h, 0, "MinPowerThresh", nullptr), qdetErrNullParameterValue);
    EXPECT_EQ(QDET_GetAny(h, 0, nullptr), nullptr);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrNullParameterName);
    // The valid flag comes before the name, the name before the type.
    EXPECT_EQ(QDET_SetAnyT(Invalid(), 0, nullptr, "1"), qdetErrProcessorInvalid);
    h->type = 25;
    // Two faults at once again: the null name is reported although the type is wrong too. The next
    // line has a good name and gets as far as the type check.
    EXPECT_EQ(QDET_SetAnyT(h, 0, nullptr, "1"), qdetErrNullParameterName);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "MinPowerThresh", "1"), qdetErrUnknownProcessorType);
    h->type = ctSNR;
}

TEST_F(QDetLib, ProcessorRefusalsReachTheCaller) {
    CSContext* h = Live();
    ASSERT_EQ(QDET_SetNChannels(h, 2), 0);
    // Unknown names, refused texts (value unchanged), values beyond their type.
    EXPECT_EQ(QDET_SetAnyT(h, 0, "NoSuchParameter", "1"), qdetErrUnknownParameter);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrUnknownParameter);
    EXPECT_EQ(QDET_SetAny(h, 0, "NoSuchParameter", &kRawValue), qdetErrUnknownParameter);
    EXPECT_EQ(QDET_GetAny(h, 0, "NoSuchParameter"), nullptr);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrUnknownParameter);
    // Stores the value that the two refused texts and the NaN below must leave in place; it is
    // read back through the pointer further down.
    EXPECT_EQ(QDET_SetAnyT(h, 0, "MinPowerThresh", "2.5"), 0);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "MinPowerThresh", "2,5"), qdetErrNullParameterValue);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "MinPowerThresh", "1e2"), qdetErrNullParameterValue);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A refused raw value has a code of its own, different from the one for a refused text.
    EXPECT_EQ(QDET_SetAny(h, 0, "MinPowerThresh", &nan), qdetErrIncorrectParameterValue);
    // Clears the code of the NaN refusal, so the later check for 0 shows that a successful GetAny
    // stores nothing.
    QDET_GetLastErrorCode();
    const auto* thresh = static_cast<const double*>(QDET_GetAny(h, 0, "minpowerthresh"));
    ASSERT_NE(thresh, nullptr);
    EXPECT_EQ(*thresh, 2.5);
    EXPECT_EQ(QDET_GetLastErrorCode(), 0);
    EXPECT_EQ(QDET_SetAny(h, 0, "MinPowerThresh", &kRawValue), 0);
    EXPECT_EQ(*thresh, 2.0);  // the pointer is the parameter itself
    // Channels beyond the count.
    EXPECT_EQ(QDET_GetResult(h, 3).type, ctSNR);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrChannelOutOfRange);
    EXPECT_EQ(QDET_GetResult(h, -1).ready, 0);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrChannelOutOfRange);
    EXPECT_EQ(QDET_SetCodecType(h, 3, ecG729), qdetErrChannelOutOfRange);
    EXPECT_EQ(QDET_GetCodecType(h, 3), ecUnKnownCodec);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrChannelOutOfRange);
    EXPECT_EQ(QDET_SetAnyT(h, 3, "SamplesType", "G729"), qdetErrChannelOutOfRange);
    EXPECT_EQ(QDET_GetAny(h, 3, "SamplesType"), nullptr);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrChannelOutOfRange);
    // Codecs.
    EXPECT_EQ(QDET_SetCodecType(h, 0, ecG711ULaw), 0);
    // Channels are numbered from 1, so 2 is the last one here and 3 is out of range. Setting the
    // codec on channel 0 has reached channel 2 as well.
    EXPECT_EQ(QDET_GetCodecType(h, 2), ecG711ULaw);
    EXPECT_EQ(QDET_SetCodecType(h, 1, ecPoorCodec), qdetErrPoorCodecType);
    EXPECT_EQ(QDET_SetAnyT(h, 1, "SamplesType", "none"), qdetErrNullParameterValue);
    // Channel 1 no longer reads the ecG711ULaw set through channel 0, so an error code from a
    // codec change does not mean that the earlier codec was kept.
    EXPECT_EQ(QDET_GetCodecType(h, 1), ecPoorCodec);
    // Sample counts that do not fit the channels.
    EXPECT_EQ(QDET_PutSound(h, kSamples, 0), 0);
    EXPECT_EQ(QDET_PutSound(h, kSamples, 7), -1);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrSamplesNotMatchChannels);
    // -2 is a multiple of two channels, so a remainder check alone would accept it. The sign needs
    // a check of its own.
    EXPECT_EQ(QDET_PutSound(h, kSamples, -2), -1);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrSamplesNotMatchChannels);
    EXPECT_EQ(QDET_PutSound(h, nullptr, 2), -1);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrNullParameterValue);
    // The return value counts samples over all channels: 8, not the 4 per channel.
    EXPECT_EQ(QDET_PutSound(h, kSamples, 8), 8);
    // No channels.
    EXPECT_EQ(QDET_SetNChannels(h, 0), qdetErrChannelsAllocation);
    // A remainder by zero channels is undefined, so the missing channels must be noticed before
    // the count is checked. The code is therefore the detector's own and not the one for a count
    // mismatch.
    EXPECT_EQ(QDET_PutSound(h, kSamples, 2), -1);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrSNRNotInitialized);
}

TEST_F(QDetLib, NegativeCountsAreRefusedWithTheirCode) {
    // On one channel every count is a multiple of the channel count; -1 is also the refusal
    // value itself, so only the code tells it from a success.
    CSContext* h = Live();
    for (std::int64_t count : {-1, -2, -240}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(QDET_PutSound(h, kSamples, count), -1);
        EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrSamplesNotMatchChannels);
    }
    // Without channels the refusal of -1 carries the detector's own code.
    EXPECT_EQ(QDET_SetNChannels(h, 0), qdetErrChannelsAllocation);
    // Clears the code of the refused channel count, so the one read below comes from PutSound.
    QDET_GetLastErrorCode();
    EXPECT_EQ(QDET_PutSound(h, kSamples, -1), -1);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrSNRNotInitialized);
}

// The cell holds the last failure, not the status of the last call. Three successful calls follow
// the refused name here, and its code is still there until it is read.
TEST_F(QDetLib, SuccessfulCallsKeepTheLastError) {
    CSContext* h = Live();
    EXPECT_EQ(QDET_SetAnyT(h, 0, "Nope", "1"), qdetErrUnknownParameter);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "MinSNRDelta", "0.5"), 0);
    EXPECT_EQ(QDET_PutSound(h, kSamples, 8), 8);
    EXPECT_NE(QDET_GetAny(h, 0, "MinSNRDelta"), nullptr);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrUnknownParameter);
    EXPECT_EQ(QDET_GetLastErrorCode(), 0);
}

TEST_F(QDetLib, AllocationFailureInsideADetectorReachesTheShield) {
    CSContext* h = QDET_CreateProcessor(ctSNR);
    ASSERT_NE(h, nullptr);
    // Listed before the call that makes it invalid, since only DestroyHandle can free it
    // afterwards.
    m_Invalid.push_back(h);
    // So many channels cannot be allocated, which makes the real SNR detector throw. This covers
    // the shield without the thrower.
    EXPECT_EQ(QDET_SetNChannels(h, LONG_MAX), qdetErrCrashSetNChannels);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrCrashSetNChannels);
    EXPECT_EQ(QDET_GetFrameSize(h), 0);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrProcessorInvalid);
}

// An exception from the constructor or from Init gives the crash code, while false from Init gives
// the code in the detector's row. Each assignment replaces the point armed before it, and no
// handle comes back that would have to be destroyed.
TEST_F(QDetLib, CreationFailures) {
    gThrowAt = ESThrowAt::Construct;
    EXPECT_EQ(QDET_CreateProcessor(kThrowerSlot), nullptr);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrCrashCreateProcessor);
    gThrowAt = ESThrowAt::Init;
    EXPECT_EQ(QDET_CreateProcessor(kThrowerSlot), nullptr);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrCrashCreateProcessor);
    gThrowAt = ESThrowAt::InitFails;
    EXPECT_EQ(QDET_CreateProcessor(kThrowerSlot), nullptr);
    EXPECT_EQ(QDET_GetLastErrorCode(), kThrowerInitCode);
    gThrowAt = ESThrowAt::Nothing;
    // The same slot works again once nothing is armed, so the failed attempts left nothing behind
    // that blocks it.
    CSContext* h = Live(kThrowerSlot);
    const TSProcessorResult r = QDET_GetResult(h, 1);
    EXPECT_EQ(r.type, kThrowerSlot);
    // The thrower's IsResulted returns true at once, so the result is ready although no sound was
    // put in.
    EXPECT_EQ(r.ready, 1);
    EXPECT_EQ(r.result.snr.rangeSNR, 12.5);
}

TEST_F(QDetLib, NullWithoutAnErrorLeavesTheCellAlone) {
    // A code the processor kept from an earlier success does not surface on a later null.
    CSContext* h = Live(kThrowerSlot);
    EXPECT_EQ(QDET_SetSampleRate(h, 8000), 0);
    EXPECT_EQ(QDET_GetLastErrorCode(), 0);
    // The thrower answers this name with null and stores no code. The code from the rate change
    // would be taken for the reason if it were still waiting in the detector.
    EXPECT_EQ(QDET_GetAny(h, 0, "silent"), nullptr);
    EXPECT_EQ(QDET_GetLastErrorCode(), 0);
}

struct TSShieldCase {
    const char* name;
    ESThrowAt at;
    // The cases give these as plain numbers instead of the qdetErr names, so a change to a
    // constant's value is caught too.
    std::int32_t crashCode;
    std::function<bool(CSContext*)> returnsFailure;
};

TEST_F(QDetLib, EachFunctionStoresItsCrashCodeAndInvalidatesTheHandle) {
    const TSShieldCase kCases[] = {
        {"PutSound", ESThrowAt::PutSound, 23,
         [](CSContext* h) { return QDET_PutSound(h, kSamples, 2) == 0; }},
        {"GetFrameSize", ESThrowAt::GetFrameSize, 24,
         [](CSContext* h) { return QDET_GetFrameSize(h) == 0; }},
        {"GetSampleRate", ESThrowAt::GetSampleRate, 25,
         [](CSContext* h) { return QDET_GetSampleRate(h) == 0; }},
        {"GetNChannels", ESThrowAt::GetNChannels, 26,
         [](CSContext* h) { return QDET_GetNChannels(h) == 0; }},
        {"GetCodecType", ESThrowAt::GetSamplesType, 44,
         [](CSContext* h) { return QDET_GetCodecType(h, 1) == ecUnKnownCodec; }},
        {"SetSampleRate", ESThrowAt::SetSampleRate, 27,
         [](CSContext* h) { return QDET_SetSampleRate(h, 16000) == 27; }},
        {"SetNChannels", ESThrowAt::SetNChannels, 28,
         [](CSContext* h) { return QDET_SetNChannels(h, 2) == 28; }},
        {"SetCodecType", ESThrowAt::SetSamplesType, 43,
         [](CSContext* h) { return QDET_SetCodecType(h, 0, ecG729) == 43; }},
        {"GetResult in IsResulted", ESThrowAt::IsResulted, 29,
         [](CSContext* h) {
             // After an exception the type is ctUnKnown although the handle's type is known, so
             // the caller gets the same empty result as for a refused handle.
             const TSProcessorResult r = QDET_GetResult(h, 1);
             return r.type == ctUnKnown && r.ready == 0 && r.channel == 1 && IsZero(r.result);
         }},
        {"GetResult in GetResult", ESThrowAt::GetResult, 29,
         [](CSContext* h) {
             // QDET_GetResult uses two detector methods. An exception from the second one must
             // also leave the result all zero, not partly filled.
             const TSProcessorResult r = QDET_GetResult(h, 1);
             return r.type == ctUnKnown && r.ready == 0 && IsZero(r.result);
         }},
        {"SetAny", ESThrowAt::SetAnyRaw, 1000,
         [](CSContext* h) { return QDET_SetAny(h, 0, "x", &kRawValue) == 1000; }},
        {"SetAnyT", ESThrowAt::SetAnyText, 1000,
         [](CSContext* h) { return QDET_SetAnyT(h, 0, "x", "1") == 1000; }},
        {"GetAny", ESThrowAt::GetAny, 1001,
         [](CSContext* h) { return QDET_GetAny(h, 0, "x") == nullptr; }},
        {"ReleaseProcessor", ESThrowAt::Release, 22,
         [](CSContext* h) {
             // The detector throws before it deletes itself, so the handle has to remain allocated
             // and be marked invalid like the others.
             QDET_ReleaseProcessor(h);
             return true;
         }},
    };
    for (const TSShieldCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CSContext* h = QDET_CreateProcessor(kThrowerSlot);
        ASSERT_NE(h, nullptr);
        // Each case ends with an invalid handle, the release case included, so TearDown has to
        // destroy them all.
        m_Invalid.push_back(h);
        gThrowAt = c.at;
        EXPECT_TRUE(c.returnsFailure(h));
        // Disarmed before the calls that follow, so that they fail because of the valid flag and
        // not through another exception.
        gThrowAt = ESThrowAt::Nothing;
        EXPECT_EQ(QDET_GetLastErrorCode(), c.crashCode);
        EXPECT_EQ(h->valid, 0);
        // Terminal: every later call is refused, release included (the handle stays allocated).
        EXPECT_EQ(QDET_GetSampleRate(h), 0);
        EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrProcessorInvalid);
        QDET_ReleaseProcessor(h);
        EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrProcessorInvalid);
        // The second release shows that the first one was only refused. Had it freed the handle,
        // the expected code would be the one for a wrong pointer.
        QDET_ReleaseProcessor(h);
        EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrProcessorInvalid);
    }
}

}  // namespace
