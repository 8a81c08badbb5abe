// ReadCommonSettings on a configuration text written to a file.
#include "wexa/SettingsTool.h"

#include <cmath>

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* path = fuzz_support::ScratchFile().Write(data, size);
    const int code = ReadCommonSettings(path);
    // 0, 1 or a code of GetPair.
    FUZZ_CHECK(code >= 0 && code <= kPairEmptyValue);
    // Numbers pass CheckFloat first, so none is NaN (a value beyond the float range is an
    // infinity).
    const TCommonSettings& c = dCommonSettings;
    for (float v : {c.IntervalLength, c.AllWeight, c.SilWeight, c.VoiWeight, c.AllCoefficient,
                    c.SilCoefficient, c.VoiCoefficient, c.SilThreshold}) {
        FUZZ_CHECK(!std::isnan(v));
    }
    return 0;
}
