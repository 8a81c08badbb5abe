// Console messages of the option error codes and of the comparison error codes. Texts are
// users' reference and are kept exactly, typos included; a code that is not listed gets the
// table's fallback.
#include "fenq/VQcmd.h"
#include "fenq/engine/FenqEdition.h"

#include <cstddef>
#include <cstdio>
#include <iterator>

namespace {

// One row of the option message table. The code is a plain int holding a value of ECMDErrors, so
// each number must stay equal to the enum value that the option parser returns. The build checks
// the order and the number of rows, but not that match.
struct TCmdMessage {
    int code;
    // Points to a string literal, so a row owns nothing and a row found by FindMessage stays valid
    // for the whole run.
    const char* text;
    bool hasLineEnd;  // false: "Use help." follows on the same line
};

// One row of the engine message table. Its numbering is separate from the option codes: 4 is a
// generator error in the option table and an unsupported sampling frequency here, so a code must
// go to the translator of its own kind.
struct TQualityMessage {
    int code;
    const char* text;
    // True for codes 4, 6 and 7, whose texts call a sampling frequency unsupported.
    bool hasRateNote;  // followed by the sampling-frequency limit
};

// clang-format off
constexpr TCmdMessage kCmdMessages[] = {
    {1, "Parameters listing error.", true},
    {2, "Mode error (-mode).", true},
    {3, "Data source error (-src).", true},
    {4, "Sound data generator error (-src).", true},
    {5, "Weights of sound bands error (-ct).", true},
    {6, "Synthesized voice type error (-voit).", true},
    {7, "Incorrect sound duration to synthesize (-slen).", true},
    {8, "Unknown type of quality estimation defined (-qt).", true},
    {9, "Incorrect numbers of links points (-npnt).", true},
    {10, "Incorrect envelope smoothing level (-miter).", true},
    {11, "Incorrect out quality mode (-ratem).", true},
    {12, "Incorrect accuracy value (-acr).", true},
    {13, "Test file name is missing (-tstf).", true},
    {14, "Speech model file name is missing (-dst).", true},
    {15, "Name of synthesized sound is missing (-sn).", true},
    {16, "Codec performance measurement is not set (-power on|off).", true},
    {17, "Unknown parameter in codec performance measurement option (-power).", true},
    {18, "Parameter is missing in energy normalization management option (-enorm).", true},
    {19, "Unknown parameter in in energy normalization management option (-enorm).", true},
    {20, "File name to store reasons for audio quality loss is not specified.", true},
    {21, "Parameter is missing in delta-correction management option (-decor).", true},
    {22, "Unknown parameter in delta-correction management option (-decor).", true},
    {23, "Parameter is missing in integration mode option (-emode).", true},
    {24, "Unknown parameter in integration mode option (-emode).", true},
    {25, "Parameter is missing in signal type selection option (-mprio).", true},
    {26, "Unknown argument in signal type selection option (-mprio).", true},
    {27, "Value of initial delay is missing (-tdel).", true},
    {28, "Value of initial delay is negative or integer value set is incorrect (-tdel).", true},
    {29, "Parameter is missing in option (-spfrcor).", true},
    {30, "Unknown parameter in option (-spfrcor).", true},
    {31, "Parameter is missing in psycho-acoustic model option (-psyf).", true},
    {32, "Unknown parameter in option setting psycho-acoustic filter on (-psyf).", true},
    {33, "Parameter in time measurement option is missing (-tmc).", true},
    {34, "Unknown parameter in time measurement option (-tmc).", true},
    {35, "Parameter in smart energy normalization option is missing (-smtnrm).", true},
    {36, "Unknown parameter in smart energy normalization option (-smtnrm).", true},
    {37, "Parameter is missing in option (-avlp).", true},
    {38, "Unknown parameter in option (-avlp).", true},
    {39, "Parameter in psy-normalizer management option is missing (-psyn).", true},
    {40, "Unknown parameter in psy-normalizer management option (-psyn).", true},
    {41, "Incomplete parameters in spectrum pairs output option (-specp).", true},
    {42, "Incorrect amount of spectrum pairs (-specp).", true},
    {43, "Parameter is missing in filter management option (-voip).", true},
    {44, "Unknown parameter in filter management option (-voip).", true},
    {45, "Incompatible set of parameters of psy-normalization and amplitude ranges.", true},
    {46, "Parameter is missing in amplitude ranges management option (-grad) .", true},
    {47, "Unknown parameter in amplitude ranges management option (-grad).", true},
    {48, "Parameter is missing in program performance speed option (-fst).", true},
    {49, "Program performance parameter is out of range (-fst).", true},
    {50, "Parameter(s) is missing in silence trimming option (-trim).", true},
    {51, "Unknown type of silence level detection (-trim).", true},
    {52, "Incorrect silence level (-trim  [0.00; 120.00]).", true},
    {53, "Source audio files folder or extension are not defined (-src).", true},
    {54, "Data source type is not defined (-tstf).", true},
    {55, "Test files folder is not defined (-tstf).", true},
    {56, "Report file name is missing  (-frep).", true},
    {57, "No value of the flag, enabling the shift range of estimates.", true},
    {58, "Unknown value of the flag, enabling the shift range of estimates..", true},
    {59, "No value of the parameter - the short file duration.", true},
    {60, "Unknown value of the parameter - the short file duration.", true},
    {61, "Unknown value of the parameter. Setting options (-short) must be a number. number = 2 .. 180, -1.", true},
    {62, "Unknown value of the parameter. Setting options (-trim-tst) must be a number. number = 0.00 .. 120.00.", true},
    {63, "Unknown value of the parameter. Setting options (-trim-src) must be a number. number = 0.00 .. 120.00.", true},
    {64, "Unknown value of the parameter. Setting options (-trim) must be a number. number = 0.00 .. 120.00.", true},
    {65, "Unknown value of the parameter. Setting options (-fst) must be a number. number = 0.00 .. 1.00.", true},
    {66, "Unknown value of the parameter. Setting options (-specp) must be a number 8, 16 or 32.", true},
    {67, "Unknown value of the parameter. Setting options (-tdel) must be a positive number.", true},
    {68, "Unknown value of the parameter. Setting options (-acr) must be a number. number = 7 .. 16.", true},
    {69, "Unknown value of the parameter. Setting options (-miter) must be \"auto\" or a number. number = 1 .. 10.", true},
    {70, "Unknown value of the parameter. Setting options (-npnt) must be \"auto\" or a number. number = 1 .. 10.", true},
    {71, "Unknown value of the parameter. Setting options (-slen) must be a positive number.", true},
    {72, "Unknown value of the parameter. Setting options (-thr) must be a number. number = 0.00 .. 99.99...", true},
    {73, "Unknown value of the parameter. Setting options (-ath) must be a number. number = 0.00 .. 9.99...", true},
    {74, "Unknown value of the parameter. Setting options (-scan) must be a number. number = 0.00 .. 9.99...", true},
    {75, "Unknown value of the parameter. Setting options (-dias) must be a number (0.0 < lVal < rVal).", true},
    {80, "Histograms management options (-hist) format error! Use help.", true},
    {81, "Unknown switch ID in histograms management options (-hist)!", true},
    {82, "Unknown histogram ID in histograms management options (-hist)!", true},
    {83, "Management trimming reference file option (-cut-src) format error!", true},
    {84, "Option (-cut-src) format error! Time must be set a number greater or equal 0.", true},
    {85, "Option (-cut-src) format error! Time must be set a number greater or equal 0.", true},
    {86, "Management trimming degraded file option (-cut-tst) format error!", true},
    {87, "Option (-cut-tst) format error! Time must be set a number greater or equal 0.", true},
    {88, "Option (-cut-tst) format error! Time must be set a number greater or equal 0.", true},
    {89, "Option (-snr-m-set) format error!", true},
    {90, "Option (-snr-m-set) format error!", true},
    {91, "Option (-snr-m-set) format error!", true},
    {92, "Option (-snr-m-set) format error!", true},
    {93, "Option (-ndd) format error!", true},
    {94, "Option (-ndd) format error!", true},
    {95, "Option (-output) format error!", true},
    {96, "Option (-output) format error!", true},
    {97, "Option (-echo) format error!", true},
    {98, "Option (-echo) format error!", true},
    {100, "Incorrect search threshold value.", true},
    {101, "Incorrect value for factor of the avarage.", true},
    {102, "Incorrect value of scanning step.", true},
    {103, "Incorrect frequencies range.", true},
    {104, "Incorrect value of echo-tst parameter. on/off is expected.", false},
    {105, "Incorrect value of echo-tst parameter. on/off is expected.", false},
    {106, "Incorrect value of echo-src parameter. on/off is expected.", false},
    {107, "Incorrect value of echo-src parameter. on/off is expected.", false},
    {108, "Incorrect value of echo-interval parameter. Value from 5 to 120000 (milliseconds) is expected.", false},
    {109, "Incorrect value of echo-interval parameter. Value from 5 to 120000 (milliseconds) is expected.", false},
    {110, "Incorrect value of echo-min-delay parameter. Value from 5 to 120000 (milliseconds) is expected.", false},
    {111, "Incorrect value of echo-min-delay parameter. Value from 5 to 120000 (milliseconds) is expected.", false},
    {112, "Incorrect value of echo-max-length parameter. Value from 5 to 120000 (milliseconds) is expected.", false},
    {113, "Incorrect value of echo-max-length parameter. Value from 5 to 120000 (milliseconds) is expected.", false},
    {114, "Incorrect value of channel-tst parameter. Value from 0 to 9 is expected.", false},
    {115, "Incorrect value of channel-tst parameter. Value from 0 to 9 is expected.", false},
    {116, "Incorrect value of channel-src parameter. Value from 0 to 9 is expected.", false},
    {117, "Incorrect value of channel-src parameter. Value from 0 to 9 is expected.", false},
};

// Codes 1 to 17, then 32 and 33. The gap does no harm because the lookup compares codes and does
// not use them as an index. A new row goes in at its place by code, and the count asserted below
// rises with it.
constexpr TQualityMessage kQualityMessages[] = {
    {1, "Error opening source file!", false},
    {2, "Error opening file under test (degraded)!", false},
    {3, "Error: files have different sampling frequencies!", false},
    {4, "Error: sampling frequency is not supported.", true},
    {5, "Error: files have different channels!", false},
    {6, "Error: sampling frequency (in source file) is not supported.", true},
    {7, "Error: sampling frequency (in degraded file) is not supported.", true},
    {8, "Error: Source sound signal duration is less than 4096 samples.", false},
    {9, "Error: Test sound signal duration is less than 4096 samples.", false},
    {10, "Error: After signal alignment source file duration became less than required.", false},
    {11, "Error: After signal alignment test file duration became less than required.", false},
    {12, "Error: Source file sound data is too short.", false},
    {13, "Error: Test file sound data is too short.", false},
    {14, "Error: Source file duration is too short.", false},
    {15, "Error: Test file duration is too short.", false},
    {16, "Error: Source file duration is too short (shorter than 2 seconds).", false},
    {17, "Error: Test file duration is too short (shorter than 2 seconds).", false},
    {32, "Error: Source file manual cut settings failed.", false},
    {33, "Error: Test file manual cut settings failed.", false},
};

// clang-format on

template <typename Row, std::size_t N>
constexpr bool IsAscending(const Row (&rows)[N]) {
    // Compares each row with the one before it, starting at 1 so that rows[i - 1] exists; a table
    // of one row has no pair and passes. Only the member code is read, so the same function serves
    // both row types.
    for (std::size_t i = 1; i < N; ++i) {
        // Equal neighbours fail as well as falling ones. Codes 17, 32, 33 pass both comparisons,
        // while 17, 32, 32 stop at the second. If every neighbouring pair rises, no code can occur
        // twice anywhere in the table.
        if (rows[i - 1].code >= rows[i].code) {
            return false;
        }
    }
    return true;
}

// A repeated code would leave the later row unreachable, because FindMessage stops at the first
// match. The lookup itself does not need the order; the order is what lets a comparison of
// neighbours find every repeat.
static_assert(IsAscending(kCmdMessages), "option messages must be sorted by code, no repeats");
static_assert(IsAscending(kQualityMessages), "engine messages must be sorted by code, no repeats");
// Codes 1 to 75 give 75 rows, 80 to 98 give 19 and 100 to 117 give 18, together 112. A row lost or
// added by mistake stops the build, and an intended change has to adjust this number too.
static_assert(std::size(kCmdMessages) == 112);
// 17 rows for codes 1 to 17, plus the two for 32 and 33.
static_assert(std::size(kQualityMessages) == 19);

// Searches a table from the top and returns a pointer to the row itself, or null for a code
// without a row; each translator turns null into its own fallback. The array is taken by reference
// so that its length is deduced and the loop covers exactly its rows.
template <typename Row, std::size_t N>
const Row* FindMessage(const Row (&rows)[N], int code) {
    for (const Row& row : rows) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

// Prints the text of the code or the fallback, and the help hint after either. It returns nothing
// and does not end the process, so what follows an error is up to the caller.
void TranslateCMDErrors(int code) {
    const TCmdMessage* row = FindMessage(kCmdMessages, code);
    // CMDE_UNKNOWN_OPTION, 777, has no row and gets its text from this branch, as would 0 or the
    // unused numbers 76 to 79 and 99.
    if (row == nullptr) {
        std::printf("Unknown option.\n");
    } else {
        // The text is an argument and not the format, so a percent sign in a message would print
        // as it stands. Code 3 gives two lines, message and hint; code 104 gives a single one that
        // ends in "is expected.Use help."
        std::printf(row->hasLineEnd ? "%s\n" : "%s", row->text);
    }
    std::printf("Use help.\n");
}

// Works like the option translator on the other table, but adds no help hint, since these codes
// come from comparing the sound files and not from the command line.
void TranslateGetQualityError(int code) {
    const TQualityMessage* row = FindMessage(kQualityMessages, code);
    // Every code without a row takes this branch, 0 included. A new engine error code therefore
    // needs a row of its own before it can appear as an error.
    if (row == nullptr) {
        std::printf("OK!\n");
        return;
    }
    std::printf("%s\n", row->text);
    // Code 6 prints its message and then the note on a second line; code 5 ends after the message.
    if (row->hasRateNote) {
        // The limit is looked up by edition while printing, so the table of texts holds no number
        // that depends on the edition. The cast gives printf the int that %i requires, whatever
        // the element type of the array. dFenqEdition must be a valid index of dGlobalSRLimit.
        std::printf("Note: this software is working with sampling frequencies up to %iHz\n",
                    static_cast<int>(dGlobalSRLimit[dFenqEdition]));
    }
}
