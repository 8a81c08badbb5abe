// wexa's detector list on a configuration text written to a file: the library's initialisation,
// CreateProcessors, ApplySettings for every item that it made (also after a refused section,
// whose earlier items stay in the list), the frame size at two rates, and the release of every
// processor and of the library.
#include "detectors/QDetLib.h"
#include "wexa/DetectorList.h"
#include "wexa/SettingsTool.h"

#include <set>
#include <string>

#include "fuzz/FuzzSupport.h"

namespace {

// The codes that the library's parameter calls return for a refused setting; no crash code
// (an exception inside a processor) may ever come back.
bool IsParameterCode(int code) {
    switch (code) {
        case qdetErrChannelOutOfRange:
        case qdetErrPoorCodecType:
        case qdetErrUnknownParameter:
        case qdetErrIncorrectParameterValue:
        case qdetErrNullParameterName:
        case qdetErrNullParameterValue:
        // The mono echo detector refuses its step and search settings with codes of its own.
        case qdetErrEchoMonoStep:
        case qdetErrEchoMonoMinDelay:
        case qdetErrEchoMonoMaxLength:
        case qdetErrEchoMonoWindow:
        case qdetErrEchoMonoPeakCoef:
            return true;
        default:
            return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* path = fuzz_support::ScratchFile().Write(data, size);
    FUZZ_CHECK(pContextsList == nullptr);
    FUZZ_CHECK(QDET_InitLib());
    const int code = CreateProcessors(path);
    // 0, 1 or a code of GetPair.
    FUZZ_CHECK(code >= 0 && code <= kPairEmptyValue);

    std::set<std::string> names;
    int count = 0;
    for (TSContextsListItem* item = pContextsList; item != nullptr; item = item->next) {
        ++count;
        FUZZ_CHECK(!item->name.empty() && names.insert(item->name).second);
        FUZZ_CHECK(item->handle != nullptr && GetItemType(item) != ctUnKnown);
        FUZZ_CHECK(item->mode >= dmSilence && item->mode <= dmBoth);
        const int applied = ApplySettings(item, path);
        FUZZ_CHECK(applied >= 0 && (applied <= kPairEmptyValue || IsParameterCode(applied)));
    }
    FUZZ_CHECK(CalculateProcessord() == count);
    if (count > 0) {
        // The analysis takes the smallest frame at the signal's rate: at 8000 Hz and above.
        FUZZ_CHECK(CalculateMinStep(8000) >= 1);
        FUZZ_CHECK(CalculateMinStep(48000) >= 1);
    }
    FUZZ_CHECK(ReleaseProcessors() == 0);
    FUZZ_CHECK(pContextsList == nullptr);
    QDET_ReleaseLib();
    // The last-error cell is process state too.
    const std::int32_t last = QDET_GetLastErrorCode();
    FUZZ_CHECK(last < qdetErrCrashSetContextInValide || last > qdetErrCrashGetResult);
    FUZZ_CHECK(last != qdetErrCrashSetAny && last != qdetErrCrashGetAny);
    return 0;
}
