// ReadCommonSettings on a configuration text written to a file.
#include "wexa/SettingsTool.h"

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* path = fuzz_support::ScratchFile().Write(data, size);
    const int code = ReadCommonSettings(path);
    // 0, 1 or a code of GetPair.
    FUZZ_CHECK(code >= 0 && code <= kPairEmptyValue);
    return 0;
}
