// ReadSRCorrections on a configuration text written to a file, from an empty list.
#include "wexa/SettingsTool.h"

#include <cmath>

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* path = fuzz_support::ScratchFile().Write(data, size);
    ClearAllCorrections();
    const int code = ReadSRCorrections(path);
    FUZZ_CHECK(code >= 0 && code <= kPairEmptyValue);
    // Only complete sections are appended.
    for (const TOneSRCorrection& c : dSRCorrectionsList) {
        FUZZ_CHECK(c.SampleRate != -1.0 && c.Shift != 0.0);
        FUZZ_CHECK(!std::isnan(c.SampleRate) && !std::isnan(c.Shift));
    }
    ClearAllCorrections();
    return 0;
}
