#include "detectors/QDetLib.h"

#include "detectors/CSContext.h"
#include "detectors/QDetErrors.h"
#include "detectors/QDetLib_internal.h"
#include "detectors/QDetRegistry.h"

#include <cstring>
#include <memory>
#include <unordered_set>

// The interface passes counts and channels as std::int64_t while the processors take long. Where
// long has 32 bits, as on 64-bit Windows, large values would be cut on the way, so the build stops
// there instead.
static_assert(sizeof(long) == sizeof(std::int64_t), "processor counts are 64-bit longs");

namespace {

// A plain flag, not a counter: a second QDET_InitLib is refused, and a single QDET_ReleaseLib
// closes the library.
bool isInited = false;
// A success does not reset this cell, so a code found after a good call may come from an earlier
// failure. A later failure overwrites an unread one.
std::int32_t dLastError = qdetOK;

// Handles the library returned and has not freed, so that a released or foreign pointer is
// refused as a wrong pointer instead of being read.
std::unordered_set<const CSContext*>& LiveHandles() {
    // Built on first use, so it does not depend on the initialisation order of other translation
    // units.
    static std::unordered_set<const CSContext*> handles;
    return handles;
}

// The order matters when several guards would fail at once. With a null handle before
// QDET_InitLib, goLibraryFirst reports qdetErrLibNotInitialized and goHandleFirst reports
// qdetErrWrongProcessorPointer.
enum ESGuardOrder {
    goLibraryFirst,  // library, handle, valid flag, [name, value,] type
    goHandleFirst,   // handle, valid flag, library, type
};

// What one entry point asks of the guards. It is filled by position in braces, so {crashCode}
// alone means library first and no name or value check, and the order of the fields must not
// change.
struct TSCall {
    std::int32_t crashCode;
    ESGuardOrder order = goLibraryFirst;
    // Separate flags are needed because a null name or value is itself the failure: the pointers
    // alone cannot tell "not passed to this function" from "passed as null".
    bool checksName = false;
    bool checksValue = false;
    const void* name = nullptr;
    const void* value = nullptr;
};

// Returns the code of the first guard that fails, or qdetOK. It stores nothing itself; Shielded
// does that.
std::int32_t FailedGuard(const CSContext* handle, const TSCall& call) {
    if (call.order == goLibraryFirst && !isInited) {
        return qdetErrLibNotInitialized;
    }
    // Membership is tested on the address alone, before any field is read. Moving the valid test
    // above this would dereference freed memory for a released handle.
    if (handle == nullptr || LiveHandles().count(handle) == 0) {
        return qdetErrWrongProcessorPointer;
    }
    // The flag drops to 0 after an exception. From then on every shielded call is refused,
    // QDET_ReleaseProcessor included.
    if (handle->valid == 0) {
        return qdetErrProcessorInvalid;
    }
    if (call.order == goHandleFirst && !isInited) {
        return qdetErrLibNotInitialized;
    }
    // Name comes before value, so a call with both null reports the name.
    if (call.checksName && call.name == nullptr) {
        return qdetErrNullParameterName;
    }
    if (call.checksValue && call.value == nullptr) {
        return qdetErrNullParameterValue;
    }
    if (handle->type >= kProcessorTypesCount) {
        return qdetErrUnknownProcessorType;
    }
    return qdetOK;
}

// Runs the guards, then body(processor) inside a catch-all. A failed guard stores its code, an
// exception stores the call's crash code and invalidates the handle; both return fail(code).
template <class Fail, class Body>
auto Shielded(CSContext* handle, const TSCall& call, Fail fail, Body body) noexcept
    -> decltype(fail(0)) {
    // The condition treats any non-zero code as a failure, which relies on qdetOK being 0.
    if (const std::int32_t code = FailedGuard(handle, call)) {
        dLastError = code;
        return fail(code);
    }
    // The function is noexcept, so an exception that got past this block would end the process.
    try {
        return body(*handle->processor);
    } catch (...) {
        // A throw may have left the processor half changed, so the handle is closed to further
        // calls. It stays in the live set and is not freed here.
        handle->valid = 0;
        dLastError = call.crashCode;
        return fail(call.crashCode);
    }
}

// The processor refused: its own last error becomes the library's and is returned.
std::int32_t TakeProcessorError(CSBaseProcessor& processor) {
    // Read once and returned from the cell, because reading also clears the processor's own code;
    // QDET_GetAny uses that to discard an old one.
    dLastError = processor.GetLastError();
    return dLastError;
}

TSProcessorResult FailedResult(std::int64_t channel) {
    TSProcessorResult r;
    // Clears the whole record, so ready is 0 and the result union reads as zeros through whichever
    // member the caller picks.
    std::memset(&r, 0, sizeof r);
    r.type = ctUnKnown;
    r.channel = channel;
    return r;
}

// Lets unique_ptr give a processor back through its own Release() instead of delete.
struct TSProcessorReleaser {
    void operator()(CSBaseProcessor* p) const { p->Release(); }
};

}  // namespace

ESContextsTypes QDET_GetProcessorType(const char* text) noexcept {
    if (text == nullptr) {
        return ctUnKnown;
    }
    // The registry keeps row i for type i, so the matching index is the type: "AmpClipping" is
    // found at 1. The "UnKnown" entry is not searched, and that text reaches the same answer
    // through the final return.
    for (std::uint32_t t = 0; t < kProcessorTypesCount; ++t) {
        if (std::strcmp(text, pDetectorsIDsList[t]) == 0) {
            return static_cast<ESContextsTypes>(t);
        }
    }
    return ctUnKnown;
}

EDetectorMode QDET_GetProcessorMode(const char* text) noexcept {
    if (text == nullptr) {
        return dmNone;
    }

    struct TSModeWord {
        const char* word;
        EDetectorMode mode;
    };

    static constexpr TSModeWord kWords[] = {
        {"Silence", dmSilence}, {"silence", dmSilence}, {"Voice", dmVoice},
        {"voice", dmVoice},     {"Both", dmBoth},       {"both", dmBoth},
    };
    // Two spellings per mode are accepted and nothing between: "Voice" and "voice" match, "VOICE"
    // gives dmNone.
    for (const TSModeWord& w : kWords) {
        if (std::strcmp(text, w.word) == 0) {
            return w.mode;
        }
    }
    return dmNone;
}

const char* const* QDET_GetProcessorsIDsList() noexcept {
    return pDetectorsIDsList.data();
}

const char* QDET_GetProcessorID(std::int32_t type) noexcept {
    // The bound is the full list, so ctUnKnown (18) is a valid index, while -1 and 19 both get its
    // text.
    if (type < 0 || static_cast<std::size_t>(type) >= pDetectorsIDsList.size()) {
        return pDetectorsIDsList[ctUnKnown];
    }
    return pDetectorsIDsList[static_cast<std::size_t>(type)];
}

bool QDET_InitLib() noexcept {
    if (isInited) {
        dLastError = qdetErrLibAlreadyLoaded;
        return false;
    }
    isInited = true;
    return true;
}

// Existing handles remain in the live set and become usable again after another QDET_InitLib.
// While the library is closed, QDET_ReleaseProcessor is refused as well.
void QDET_ReleaseLib() noexcept {
    isInited = false;
}

std::int32_t QDET_GetLastErrorCode() noexcept {
    // Reading empties the cell, so a second call in a row returns qdetOK. Callers that need the
    // code twice must keep it.
    const std::int32_t code = dLastError;
    dLastError = qdetOK;
    return code;
}

const char* QDET_GetErrorMsg(std::int32_t code) noexcept {
    return GetQDetErrorText(code);
}

CSContext* QDET_CreateProcessor(ESContextsTypes type) noexcept {
    if (!isInited) {
        dLastError = qdetErrLibNotInitialized;
        return nullptr;
    }
    const auto t = static_cast<std::uint32_t>(type);
    if (t >= kProcessorTypesCount) {
        dLastError = qdetErrUnknownProcessorType;
        return nullptr;
    }
    try {
        auto handle = std::make_unique<CSContext>();
        handle->type = t;
        const TSDetectorRow& row = GetDetectorRow(t);
        if (row.create == nullptr) {
            dLastError = row.initFailureCode;  // a row without a processor
            return nullptr;
        }
        std::unique_ptr<CSBaseProcessor, TSProcessorReleaser> processor(row.create());
        if (!processor->Init()) {
            dLastError = row.initFailureCode;
            return nullptr;
        }
        LiveHandles().insert(handle.get());
        handle->processor = processor.release();
        handle->valid = 1;
        return handle.release();
    } catch (...) {
        dLastError = qdetErrCrashCreateProcessor;
        return nullptr;
    }
}

void QDET_ReleaseProcessor(CSContext* handle) noexcept {
    // Only the processor is freed inside the shield. The handle must outlive it, because the catch
    // block writes to handle->valid. If Release throws, released is false and the handle is kept.
    const bool released = Shielded(
        handle, {qdetErrCrashReleaseProcessor}, [](std::int32_t) { return false; },
        [](CSBaseProcessor& p) {
            p.Release();
            return true;
        });
    if (released) {
        // Once the address is out of the set, a second release of the same pointer is refused as a
        // wrong pointer.
        LiveHandles().erase(handle);
        delete handle;
    }
}

std::int64_t QDET_PutSound(CSContext* handle, const short* samples, std::int64_t count) noexcept {
    return Shielded(
        handle, {qdetErrCrashPutSound}, [](std::int32_t) -> std::int64_t { return 0; },
        [&](CSBaseProcessor& p) -> std::int64_t {
            const long taken = p.PutSound(samples, count);
            // A refused count of -1 comes back as itself: a negative result is never a success.
            if (taken != count || taken < 0) {
                TakeProcessorError(p);
            }
            return taken;
        });
}

std::int32_t QDET_GetFrameSize(CSContext* handle) noexcept {
    return Shielded(
        handle, {qdetErrCrashGetFrameSize}, [](std::int32_t) -> std::int32_t { return 0; },
        [](CSBaseProcessor& p) -> std::int32_t { return p.GetFrameSize(); });
}

std::int64_t QDET_GetSampleRate(CSContext* handle) noexcept {
    return Shielded(
        handle, {qdetErrCrashGetSampleRate}, [](std::int32_t) -> std::int64_t { return 0; },
        [](CSBaseProcessor& p) -> std::int64_t { return p.GetSampleRate(); });
}

std::int64_t QDET_GetNChannels(CSContext* handle) noexcept {
    return Shielded(
        handle, {qdetErrCrashGetNChannels, goHandleFirst},
        [](std::int32_t) -> std::int64_t { return 0; },
        [](CSBaseProcessor& p) -> std::int64_t { return p.GetNChannels(); });
}

ESCodecsTypes QDET_GetCodecType(CSContext* handle, std::int64_t channel) noexcept {
    return Shielded(
        handle, {qdetErrCrashGetCodecType, goHandleFirst},
        [](std::int32_t) { return ecUnKnownCodec; },
        [&](CSBaseProcessor& p) {
            // Channel 0 passes along with 1..N: with two channels 0, 1 and 2 are accepted and 3 is
            // refused. The code is stored directly because the processor has not been asked yet.
            if (channel < 0 || channel > p.GetNChannels()) {
                dLastError = qdetErrChannelOutOfRange;
                return ecUnKnownCodec;
            }
            return p.GetSamplesType(channel);
        });
}

std::int32_t QDET_SetSampleRate(CSContext* handle, std::int64_t rate) noexcept {
    return Shielded(
        handle, {qdetErrCrashSetSampleRate}, [](std::int32_t code) { return code; },
        [&](CSBaseProcessor& p) { return p.SetSampleRate(rate) ? qdetOK : TakeProcessorError(p); });
}

std::int32_t QDET_SetNChannels(CSContext* handle, std::int64_t count) noexcept {
    return Shielded(
        handle, {qdetErrCrashSetNChannels}, [](std::int32_t code) { return code; },
        [&](CSBaseProcessor& p) { return p.SetNChannels(count) ? qdetOK : TakeProcessorError(p); });
}

std::int32_t QDET_SetCodecType(CSContext* handle, std::int64_t channel,
                               ESCodecsTypes codec) noexcept {
    return Shielded(
        handle, {qdetErrCrashSetCodecType}, [](std::int32_t code) { return code; },
        [&](CSBaseProcessor& p) {
            return p.SetSamplesType(channel, codec) ? qdetOK : TakeProcessorError(p);
        });
}

TSProcessorResult QDET_GetResult(CSContext* handle, std::int64_t channel) noexcept {
    return Shielded(
        handle, {qdetErrCrashGetResult}, [channel](std::int32_t) { return FailedResult(channel); },
        [&](CSBaseProcessor& p) {
            const TSDetectorRow& row = GetDetectorRow(handle->type);
            // Starts from the failed record and fills it step by step. A wrong class leaves type
            // at ctUnKnown, a result that is not ready has its type set but ready at 0, and only a
            // complete result has ready at 1.
            TSProcessorResult r = FailedResult(channel);
            const ESResultState state =
                row.isResulted != nullptr ? row.isResulted(p, channel) : rsWrongClass;
            if (state == rsWrongClass) {
                dLastError = qdetErrUnknownProcessorType;
                return r;
            }
            r.type = static_cast<ESContextsTypes>(handle->type);
            if (state == rsNotReady) {
                TakeProcessorError(p);
                return r;
            }
            // r already carries the type at this point, so a fresh failed record is returned in
            // its place.
            if (!row.getResult(p, channel, r.result)) {
                dLastError = qdetErrUnknownProcessorType;
                return FailedResult(channel);
            }
            r.ready = 1;
            return r;
        });
}

std::int32_t QDET_SetAny(CSContext* handle, std::int64_t channel, const char* name,
                         const void* value) noexcept {
    return Shielded(
        handle, {qdetErrCrashSetAny, goLibraryFirst, true, true, name, value},
        [](std::int32_t code) { return code; },
        [&](CSBaseProcessor& p) {
            // SetAny reports success as 0, the reverse of the bool setters used above.
            return p.SetAny(channel, name, value) == 0 ? qdetOK : TakeProcessorError(p);
        });
}

std::int32_t QDET_SetAnyT(CSContext* handle, std::int64_t channel, const char* name,
                          const char* value) noexcept {
    return Shielded(
        handle, {qdetErrCrashSetAny, goLibraryFirst, true, true, name, value},
        [](std::int32_t code) { return code; },
        [&](CSBaseProcessor& p) {
            // Here value is still a const char*, not a const void*, so overload resolution can
            // choose a text form of SetAny.
            return p.SetAny(channel, name, value) == 0 ? qdetOK : TakeProcessorError(p);
        });
}

void* QDET_GetAny(CSContext* handle, std::int64_t channel, const char* name) noexcept {
    // The name is checked but there is no value to check. A null return can mean a failure or a
    // name that reads as null, and the last error separates the two.
    return Shielded(
        handle, {qdetErrCrashGetAny, goLibraryFirst, true, false, name},
        [](std::int32_t) -> void* { return nullptr; },
        [&](CSBaseProcessor& p) -> void* {
            p.GetLastError();  // a code left from an earlier success must not surface here
            void* field = p.GetAny(channel, name);
            if (field == nullptr) {
                // Some names read as null without an error; they leave the cell alone.
                if (const std::int32_t code = p.GetLastError()) {
                    dLastError = code;
                }
            }
            return field;
        });
}

namespace qdet_internal {

void DestroyHandle(CSContext* handle) {
    // The erase doubles as the membership test, so null, foreign and already freed pointers are
    // ignored. The valid flag is not looked at.
    if (handle == nullptr || LiveHandles().erase(handle) == 0) {
        return;
    }
    if (handle->processor != nullptr) {
        handle->processor->Release();
    }
    delete handle;
}

}  // namespace qdet_internal
