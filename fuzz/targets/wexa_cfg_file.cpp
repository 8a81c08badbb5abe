// CCfgFile: Load of the text written to a file, then LoadData of the same text, every line read
// back, and the reference count taken down to the destruction.
#include "wexa/CCfgFile.h"
#include "wexa/SettingsTool.h"

#include <string>

#include "fuzz/FuzzSupport.h"

namespace {

// A text the readers refuse: more than kCfgMaxBytes, or a line (its line end included) longer
// than the line buffer holds.
bool PassesABound(const std::uint8_t* data, std::size_t size) {
    if (size > static_cast<std::size_t>(kCfgMaxBytes)) {
        return true;
    }
    std::size_t line = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (++line > static_cast<std::size_t>(kCfgLineBufferSize - 1)) {
            return true;
        }
        if (data[i] == '\n') {
            line = 0;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* path = fuzz_support::ScratchFile().Write(data, size);
    CCfgFile* cfg = new CCfgFile();
    FUZZ_CHECK(cfg->Load(path) == (PassesABound(data, size) ? 1 : 0));
    const int count = cfg->GetNumLines();
    FUZZ_CHECK(count >= 0);
    for (int i = 0; i < count; ++i) {
        const char* line = cfg->GetLine(i);
        FUZZ_CHECK(line != nullptr);
        // The line rules of the readers: no comment, at least 3 characters with the line end.
        FUZZ_CHECK(std::strlen(line) >= 3 && line[0] != ';' && line[0] != '#');
    }
    FUZZ_CHECK(cfg->GetLine(-1) == nullptr && cfg->GetLine(count) == nullptr);

    FUZZ_CHECK(cfg->LoadData(std::string(reinterpret_cast<const char*>(data), size)) == 0);
    FUZZ_CHECK(cfg->GetNumLines() == count);
    for (int i = -1; i <= count; ++i) {
        const char* line = cfg->GetLine(i);
        if (line != nullptr) {
            FUZZ_CHECK(line[0] != ';' && line[0] != '#' && std::strlen(line) <= size);
        }
    }

    FUZZ_CHECK(cfg->AddRef() == 2);
    FUZZ_CHECK(cfg->Release() == 1);
    FUZZ_CHECK(cfg->Release() == 0);
    return 0;
}
