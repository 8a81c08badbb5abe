// CCfgFile: Load of the text written to a file, then LoadData of the same text, every line read
// back, and the reference count taken down to the destruction.
#include "wexa/CCfgFile.h"

#include <string>

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* path = fuzz_support::ScratchFile().Write(data, size);
    CCfgFile* cfg = new CCfgFile();
    FUZZ_CHECK(cfg->Load(path) == 0);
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
