/*
 * Carries one command-line run from its arguments to its return value. A first pass picks out the
 * help, pause and logo switches, then ProcessOptionsCMPR reads the same argv, and dMode selects
 * one operation of the CVoQuality object. The steps share their choices through the global option
 * variables, so these are reset first, and the logo waits until the first pass has looked for its
 * switch.
 */
#include "fenq/CVoQuality.h"
#include "fenq/VQcmd.h"
#include "fenq/engine/FenqEdition.h"

#include <cstdio>
#include <cstring>
#include <memory>

// Values 0 to 4 select an operation in local_main; -1 matches no case and leads to the full option
// list.
int dMode = -1;
int dSrcType = -1;
int dHelpType = 0;
bool isGCh = false;
bool isNoLogo = false;

namespace {

enum EHelpTopic : int { kHelpOptions = 0, kHelpSoundNames = 1, kHelpExamples = 2 };

void PrintUsageLine() {
    std::printf("Usage:\n");
    std::printf("%s [options]\n", dOutProgramNameExeFenq[dFenqEdition]);
}

// The "-gch" pause: the prompt has no line end, so it is flushed before waiting.
void WaitForKeyIfAsked() {
    if (isGCh) {
        std::printf("\nPress any key to continue....");
        std::fflush(stdout);
        std::getchar();
    }
}

}  // namespace

// Repeats the initial values above, so a second call of local_main in one process does not inherit
// the switches of the first.
void ResetCommandLineState() {
    dMode = -1;
    dSrcType = -1;
    dHelpType = kHelpOptions;
    isGCh = false;
    isNoLogo = false;
}

void PrintLogo() {
    if (isNoLogo) {
        return;
    }
    std::printf("\nKorvath Fenqmeter - %s v.%s.\n", dOutProgramNameFenq[dFenqEdition],
                pVersionNumberFenq);
    std::printf("---------------------------------------------------------------\n");
}

void PrintUsageExamplesCMPR() {
    const char* exe = dOutProgramNameExeFenq[dFenqEdition];
    std::printf("In order to test voice quality between original and degraded files\n");
    std::printf("use the following set of parameters:\n\n");
    std::printf("%s -mode files -src file ORIGINAL_FILE -tstf DEGRADED_FILE\n\n", exe);
    std::printf("To test voice codec provided as a DLL library use the following set\n");
    std::printf("of parameters:\n\n");
    std::printf("%s -mode codec -clibf DLL_LIBRARY_NAME -src file TEST_AUDIO_FILE\n\n", exe);
    std::printf("for example:\n\n");
    std::printf("%s -mode codec -clibf GSM610.dll -src file short.pcm\n", exe);
}

// Returns -1 at the first help request, else 0. Scanning ends there, so later switches are not
// seen: with "-h -nologo" the logo is still printed.
int PreProcessOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        char* arg = argv[i];
        if (std::strcmp(arg, "-?") == 0) {
            return -1;
        }
        if (std::strcmp(arg, "-h") == 0) {
            // The topic counts only as the very last argument.
            if (i == argc - 2) {
                // With "-h exam" argc is 3 and i is 1, so argv[2] is the topic; other words leave
                // dHelpType at kHelpOptions.
                if (std::strcmp(argv[i + 1], "sndn") == 0) {
                    dHelpType = kHelpSoundNames;
                } else if (std::strcmp(argv[i + 1], "exam") == 0) {
                    dHelpType = kHelpExamples;
                }
            }
            return -1;
        }
        if (std::strcmp(arg, "-gch") == 0) {
            isGCh = true;
            // Blanked in place because ProcessOptionsCMPR gets the same argv; argc and the
            // positions of the other arguments stay as they were.
            arg[0] = '\0';
        } else if (std::strcmp(arg, "-nologo") == 0) {
            isNoLogo = true;
            arg[0] = '\0';
        } else if (arg[0] == '?') {
            return -1;
        }
    }
    return 0;
}

int local_main(int argc, char** argv) {
    ResetCommandLineState();
    // Held by a smart pointer so that it is destroyed on every return path.
    auto app = std::make_unique<CVoQuality>();

    if (argc <= 1) {
        PrintLogo();
        PrintUsageLine();
        return -1;
    }

    const int help = PreProcessOptions(argc, argv);
    PrintLogo();
    if (help == -1) {
        if (dHelpType == kHelpSoundNames) {
            app->OnPrintSoundsNames();
        } else if (dHelpType == kHelpExamples) {
            PrintUsageExamplesCMPR();
        } else {
            PrintHelpCMPR();
        }
        WaitForKeyIfAsked();
        return -1;
    }

    int result = ProcessOptionsCMPR(*app, argc, argv);
    // Only a positive result ends the run as an error; zero and negative values go on to the mode
    // switch.
    if (result > 0) {
        TranslateCMDErrors(result);
        WaitForKeyIfAsked();
        return -1;
    }

    switch (dMode) {
        case 0:
            result = app->OnTestsCodecQuality();
            break;
        case 1:
            result = app->OnTestsCompareFiles(true);
            break;
        case 2:
            result = app->OnHSMGenerate(false);
            break;
        case 3:
            result = app->OnTestsFindInFiles();
            break;
        case 4:
            result = app->OnTestsCompareFolderFiles(true);
            break;
        // Here result still holds the value from ProcessOptionsCMPR, which is zero or negative.
        default:
            PrintUsageLine();
            std::printf("Full list of all configuration options:\n");
            PrintHelpCMPR();
            break;
    }
    WaitForKeyIfAsked();
    return result;
}
