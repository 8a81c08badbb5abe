// fenq's option reading on an argument list cut from the input at NUL bytes: the help pass, the
// option parser and the message of its code, as local_main takes them, but never a mode; then the
// find edition's parser on the same arguments.
#include "fenq/CVoQuality.h"
#include "fenq/VQcmd.h"

#include <memory>

#include "fuzz/FuzzSupport.h"

namespace {

bool Fits(const char* text, std::size_t capacity) {
    return text != nullptr && std::strlen(text) < capacity;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::TArgVector args("fenq", data, size);
    ResetCommandLineState();
    // Destroyed before the arguments: it keeps pointers to two of them.
    auto app = std::make_unique<CVoQuality>();
    const int help = PreProcessOptions(args.argc(), args.argv());
    FUZZ_CHECK(help == 0 || help == -1);
    FUZZ_CHECK(dHelpType >= 0 && dHelpType <= 2);
    if (help == -1) {
        return 0;
    }
    const int code = ProcessOptionsCMPR(*app, args.argc(), args.argv());
    FUZZ_CHECK(code >= 0);
    if (code > 0) {
        TranslateCMDErrors(code);
    }
    FUZZ_CHECK(dMode == -1 || (dMode >= 0 && dMode <= 4));
    FUZZ_CHECK(dSrcType >= -1 && dSrcType <= 2);

    // Every name stays within its buffer, and the two kept as pointers still read.
    const CCodecQualityInData& in = app->GetInData();
    constexpr std::size_t kName = CCodecQualityInData::kNameSize;
    FUZZ_CHECK(Fits(in.srcFileName.c_str(), kName) && Fits(in.tstFileName.c_str(), kName));
    FUZZ_CHECK(Fits(in.srcFilesFolder.c_str(), kName) && Fits(in.tstFilesFolder.c_str(), kName));
    FUZZ_CHECK(Fits(in.filesExtension.c_str(), CCodecQualityInData::kExtensionSize));
    FUZZ_CHECK(Fits(app->GetPhonemeName(), CVoQuality::kSoundNameSize));
    FUZZ_CHECK(Fits(app->GetOutSpeechModelFileName(), kName));
    if (app->GetSpecPairsFileName() != nullptr) {
        FUZZ_CHECK(Fits(app->GetSpecPairsFileName(), size + 1));
    }
    if (app->GetCodecDLLFileName() != nullptr) {
        FUZZ_CHECK(Fits(app->GetCodecDLLFileName(), kName));
    }

    // The find edition's parser on the same arguments, with an application of its own.
    auto finder = std::make_unique<CVoQuality>();
    const int findCode = ProcessOptionsFIND(*finder, args.argc(), args.argv());
    FUZZ_CHECK(findCode >= 0 && dMode == 3);
    if (findCode > 0) {
        TranslateCMDErrors(findCode);
    }
    const CCodecQualityInData& found = finder->GetInData();
    FUZZ_CHECK(Fits(found.srcFileNameOpen.c_str(), kName) &&
               Fits(found.tstFileName.c_str(), kName));
    return 0;
}
