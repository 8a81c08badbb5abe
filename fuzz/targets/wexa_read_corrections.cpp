// ReadCorrections on a configuration text written to a file, from an empty list.
#include "wexa/SettingsTool.h"

#include <cmath>

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* path = fuzz_support::ScratchFile().Write(data, size);
    ClearAllCorrections();
    const int code = ReadCorrections(path);
    FUZZ_CHECK(code >= 0 && code <= kPairEmptyValue);
    // Only complete sections are appended.
    for (const TOneCorrection& c : dCorrectionsList) {
        FUZZ_CHECK(c.IntStart != -1.0 && c.IntEnd != -1.0);
        FUZZ_CHECK(c.Mult != 0.0 || c.Shift != 0.0);
        FUZZ_CHECK(!std::isnan(c.IntStart + c.IntEnd + c.Shift + c.Mult));
    }
    ClearAllCorrections();
    return 0;
}
