/*
 * Pins down the exact console text that TranslateCMDErrors and TranslateGetQualityError print for
 * an integer code. Each translator has a constant table of codes and expected texts, and that
 * table is used twice: one test walks its rows, and a second sweeps a range of integers, skips the
 * listed codes and expects a single fallback text for the rest. A small helper per translator
 * captures standard output around one call and returns it as a string, so the tests compare plain
 * strings. The tests share only the constant tables, so they can run in any order.
 */
#include "fenq/VQcmd.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

namespace {

// A plain aggregate, so the tables below can be constexpr and filled with braces. The text pointer
// refers to string literals, which live for the whole program, so nothing has to be freed.
struct TMessageCase {
    int code;
    // Compared with a std::string, so the characters decide and not the pointer. Every line break
    // counts, including the last one.
    const char* output;  // the whole console output for the code
};

// clang-format off
constexpr TMessageCase kCmdCases[] = {
    {1, "Parameters listing error.\nUse help.\n"},
    {2, "Mode error (-mode).\nUse help.\n"},
    {3, "Data source error (-src).\nUse help.\n"},
    {4, "Sound data generator error (-src).\nUse help.\n"},
    {5, "Weights of sound bands error (-ct).\nUse help.\n"},
    {6, "Synthesized voice type error (-voit).\nUse help.\n"},
    {7, "Incorrect sound duration to synthesize (-slen).\nUse help.\n"},
    {8, "Unknown type of quality estimation defined (-qt).\nUse help.\n"},
    {9, "Incorrect numbers of links points (-npnt).\nUse help.\n"},
    {10, "Incorrect envelope smoothing level (-miter).\nUse help.\n"},
    {11, "Incorrect out quality mode (-ratem).\nUse help.\n"},
    {12, "Incorrect accuracy value (-acr).\nUse help.\n"},
    {13, "Test file name is missing (-tstf).\nUse help.\n"},
    {14, "Speech model file name is missing (-dst).\nUse help.\n"},
    {15, "Name of synthesized sound is missing (-sn).\nUse help.\n"},
    {16, "Codec performance measurement is not set (-power on|off).\nUse help.\n"},
    {17, "Unknown parameter in codec performance measurement option (-power).\nUse help.\n"},
    {18, "Parameter is missing in energy normalization management option (-enorm).\nUse help.\n"},
    {19, "Unknown parameter in in energy normalization management option (-enorm).\nUse help.\n"},
    {20, "File name to store reasons for audio quality loss is not specified.\nUse help.\n"},
    {21, "Parameter is missing in delta-correction management option (-decor).\nUse help.\n"},
    {22, "Unknown parameter in delta-correction management option (-decor).\nUse help.\n"},
    {23, "Parameter is missing in integration mode option (-emode).\nUse help.\n"},
    {24, "Unknown parameter in integration mode option (-emode).\nUse help.\n"},
    {25, "Parameter is missing in signal type selection option (-mprio).\nUse help.\n"},
    {26, "Unknown argument in signal type selection option (-mprio).\nUse help.\n"},
    {27, "Value of initial delay is missing (-tdel).\nUse help.\n"},
    {28, "Value of initial delay is negative or integer value set is incorrect (-tdel).\nUse help.\n"},
    {29, "Parameter is missing in option (-spfrcor).\nUse help.\n"},
    {30, "Unknown parameter in option (-spfrcor).\nUse help.\n"},
    {31, "Parameter is missing in psycho-acoustic model option (-psyf).\nUse help.\n"},
    {32, "Unknown parameter in option setting psycho-acoustic filter on (-psyf).\nUse help.\n"},
    {33, "Parameter in time measurement option is missing (-tmc).\nUse help.\n"},
    {34, "Unknown parameter in time measurement option (-tmc).\nUse help.\n"},
    {35, "Parameter in smart energy normalization option is missing (-smtnrm).\nUse help.\n"},
    {36, "Unknown parameter in smart energy normalization option (-smtnrm).\nUse help.\n"},
    {37, "Parameter is missing in option (-avlp).\nUse help.\n"},
    {38, "Unknown parameter in option (-avlp).\nUse help.\n"},
    {39, "Parameter in psy-normalizer management option is missing (-psyn).\nUse help.\n"},
    {40, "Unknown parameter in psy-normalizer management option (-psyn).\nUse help.\n"},
    {41, "Incomplete parameters in spectrum pairs output option (-specp).\nUse help.\n"},
    {42, "Incorrect amount of spectrum pairs (-specp).\nUse help.\n"},
    {43, "Parameter is missing in filter management option (-voip).\nUse help.\n"},
    {44, "Unknown parameter in filter management option (-voip).\nUse help.\n"},
    {45, "Incompatible set of parameters of psy-normalization and amplitude ranges.\nUse help.\n"},
    {46, "Parameter is missing in amplitude ranges management option (-grad) .\nUse help.\n"},
    {47, "Unknown parameter in amplitude ranges management option (-grad).\nUse help.\n"},
    {48, "Parameter is missing in program performance speed option (-fst).\nUse help.\n"},
    {49, "Program performance parameter is out of range (-fst).\nUse help.\n"},
    {50, "Parameter(s) is missing in silence trimming option (-trim).\nUse help.\n"},
    {51, "Unknown type of silence level detection (-trim).\nUse help.\n"},
    {52, "Incorrect silence level (-trim  [0.00; 120.00]).\nUse help.\n"},
    {53, "Source audio files folder or extension are not defined (-src).\nUse help.\n"},
    {54, "Data source type is not defined (-tstf).\nUse help.\n"},
    {55, "Test files folder is not defined (-tstf).\nUse help.\n"},
    {56, "Report file name is missing  (-frep).\nUse help.\n"},
    {57, "No value of the flag, enabling the shift range of estimates.\nUse help.\n"},
    {58, "Unknown value of the flag, enabling the shift range of estimates..\nUse help.\n"},
    {59, "No value of the parameter - the short file duration.\nUse help.\n"},
    {60, "Unknown value of the parameter - the short file duration.\nUse help.\n"},
    {61, "Unknown value of the parameter. Setting options (-short) must be a number. number = 2 .. 180, -1.\nUse help.\n"},
    {62, "Unknown value of the parameter. Setting options (-trim-tst) must be a number. number = 0.00 .. 120.00.\nUse help.\n"},
    {63, "Unknown value of the parameter. Setting options (-trim-src) must be a number. number = 0.00 .. 120.00.\nUse help.\n"},
    {64, "Unknown value of the parameter. Setting options (-trim) must be a number. number = 0.00 .. 120.00.\nUse help.\n"},
    {65, "Unknown value of the parameter. Setting options (-fst) must be a number. number = 0.00 .. 1.00.\nUse help.\n"},
    {66, "Unknown value of the parameter. Setting options (-specp) must be a number 8, 16 or 32.\nUse help.\n"},
    {67, "Unknown value of the parameter. Setting options (-tdel) must be a positive number.\nUse help.\n"},
    {68, "Unknown value of the parameter. Setting options (-acr) must be a number. number = 7 .. 16.\nUse help.\n"},
    {69, "Unknown value of the parameter. Setting options (-miter) must be \"auto\" or a number. number = 1 .. 10.\nUse help.\n"},
    {70, "Unknown value of the parameter. Setting options (-npnt) must be \"auto\" or a number. number = 1 .. 10.\nUse help.\n"},
    {71, "Unknown value of the parameter. Setting options (-slen) must be a positive number.\nUse help.\n"},
    {72, "Unknown value of the parameter. Setting options (-thr) must be a number. number = 0.00 .. 99.99...\nUse help.\n"},
    {73, "Unknown value of the parameter. Setting options (-ath) must be a number. number = 0.00 .. 9.99...\nUse help.\n"},
    {74, "Unknown value of the parameter. Setting options (-scan) must be a number. number = 0.00 .. 9.99...\nUse help.\n"},
    {75, "Unknown value of the parameter. Setting options (-dias) must be a number (0.0 < lVal < rVal).\nUse help.\n"},
    {80, "Histograms management options (-hist) format error! Use help.\nUse help.\n"},
    {81, "Unknown switch ID in histograms management options (-hist)!\nUse help.\n"},
    {82, "Unknown histogram ID in histograms management options (-hist)!\nUse help.\n"},
    {83, "Management trimming reference file option (-cut-src) format error!\nUse help.\n"},
    {84, "Option (-cut-src) format error! Time must be set a number greater or equal 0.\nUse help.\n"},
    {85, "Option (-cut-src) format error! Time must be set a number greater or equal 0.\nUse help.\n"},
    {86, "Management trimming degraded file option (-cut-tst) format error!\nUse help.\n"},
    {87, "Option (-cut-tst) format error! Time must be set a number greater or equal 0.\nUse help.\n"},
    {88, "Option (-cut-tst) format error! Time must be set a number greater or equal 0.\nUse help.\n"},
    {89, "Option (-snr-m-set) format error!\nUse help.\n"},
    {90, "Option (-snr-m-set) format error!\nUse help.\n"},
    {91, "Option (-snr-m-set) format error!\nUse help.\n"},
    {92, "Option (-snr-m-set) format error!\nUse help.\n"},
    {93, "Option (-ndd) format error!\nUse help.\n"},
    {94, "Option (-ndd) format error!\nUse help.\n"},
    {95, "Option (-output) format error!\nUse help.\n"},
    {96, "Option (-output) format error!\nUse help.\n"},
    {97, "Option (-echo) format error!\nUse help.\n"},
    {98, "Option (-echo) format error!\nUse help.\n"},
    {100, "Incorrect search threshold value.\nUse help.\n"},
    {101, "Incorrect value for factor of the avarage.\nUse help.\n"},
    {102, "Incorrect value of scanning step.\nUse help.\n"},
    {103, "Incorrect frequencies range.\nUse help.\n"},
    {104, "Incorrect value of echo-tst parameter. on/off is expected.Use help.\n"},
    {105, "Incorrect value of echo-tst parameter. on/off is expected.Use help.\n"},
    {106, "Incorrect value of echo-src parameter. on/off is expected.Use help.\n"},
    {107, "Incorrect value of echo-src parameter. on/off is expected.Use help.\n"},
    {108, "Incorrect value of echo-interval parameter. Value from 5 to 120000 (milliseconds) is expected.Use help.\n"},
    {109, "Incorrect value of echo-interval parameter. Value from 5 to 120000 (milliseconds) is expected.Use help.\n"},
    {110, "Incorrect value of echo-min-delay parameter. Value from 5 to 120000 (milliseconds) is expected.Use help.\n"},
    {111, "Incorrect value of echo-min-delay parameter. Value from 5 to 120000 (milliseconds) is expected.Use help.\n"},
    {112, "Incorrect value of echo-max-length parameter. Value from 5 to 120000 (milliseconds) is expected.Use help.\n"},
    {113, "Incorrect value of echo-max-length parameter. Value from 5 to 120000 (milliseconds) is expected.Use help.\n"},
    {114, "Incorrect value of channel-tst parameter. Value from 0 to 9 is expected.Use help.\n"},
    {115, "Incorrect value of channel-tst parameter. Value from 0 to 9 is expected.Use help.\n"},
    {116, "Incorrect value of channel-src parameter. Value from 0 to 9 is expected.Use help.\n"},
    {117, "Incorrect value of channel-src parameter. Value from 0 to 9 is expected.Use help.\n"},
};

// These codes are numbered independently of the command-line ones: 1 is a source file that can't
// be opened here, but a parameter listing error in kCmdCases. The texts carry no "Use help." line.
// The numbers jump from 17 to 32, and the codes between them are expected to print the fallback
// text.
constexpr TMessageCase kQualityCases[] = {
    {1, "Error opening source file!\n"},
    {2, "Error opening file under test (degraded)!\n"},
    {3, "Error: files have different sampling frequencies!\n"},
    {4, "Error: sampling frequency is not supported.\nNote: this software is working with sampling frequencies up to 16384000Hz\n"},
    {5, "Error: files have different channels!\n"},
    {6, "Error: sampling frequency (in source file) is not supported.\nNote: this software is working with sampling frequencies up to 16384000Hz\n"},
    {7, "Error: sampling frequency (in degraded file) is not supported.\nNote: this software is working with sampling frequencies up to 16384000Hz\n"},
    {8, "Error: Source sound signal duration is less than 4096 samples.\n"},
    {9, "Error: Test sound signal duration is less than 4096 samples.\n"},
    {10, "Error: After signal alignment source file duration became less than required.\n"},
    {11, "Error: After signal alignment test file duration became less than required.\n"},
    {12, "Error: Source file sound data is too short.\n"},
    {13, "Error: Test file sound data is too short.\n"},
    {14, "Error: Source file duration is too short.\n"},
    {15, "Error: Test file duration is too short.\n"},
    {16, "Error: Source file duration is too short (shorter than 2 seconds).\n"},
    {17, "Error: Test file duration is too short (shorter than 2 seconds).\n"},
    {32, "Error: Source file manual cut settings failed.\n"},
    {33, "Error: Test file manual cut settings failed.\n"},
};

// clang-format on

std::string CmdOutput(int code) {
    // The capture has to start before the call, or the text would go to the real console and the
    // result would be empty. GoogleTest allows one stdout capture at a time, so each start needs
    // its matching GetCapturedStdout before the next one begins.
    testing::internal::CaptureStdout();
    TranslateCMDErrors(code);
    // Ends the capture, restores the real standard output and returns everything printed since the
    // start. A code that printed nothing would give an empty string, which matches no expected
    // text in this file.
    return testing::internal::GetCapturedStdout();
}

// Works like CmdOutput but calls the other translator. The two must not be swapped, since the same
// number has a different text in each: for code 1 this one is expected to return "Error opening
// source file!\n".
std::string QualityOutput(int code) {
    testing::internal::CaptureStdout();
    TranslateGetQualityError(code);
    return testing::internal::GetCapturedStdout();
}

// Goes from the table to the function, so it proves that each row is right but not that the table
// is complete. The sweep in the next test covers that side.
TEST(TranslateCMDErrors, EveryListedCodePrintsItsMessageAndUseHelp) {
    for (const TMessageCase& c : kCmdCases) {
        // Adds the code to any failure message inside this iteration. The text alone would not
        // identify the row, because some codes share one: 84 and 85 do, and so do 89 to 92.
        SCOPED_TRACE(c.code);
        // EXPECT rather than ASSERT lets the loop go on, so one run reports every wrong code. The
        // match is exact, and the place of "Use help." varies: it has its own line for code 1,
        // follows the sentence directly for 104 to 117, and appears twice for 80.
        EXPECT_EQ(CmdOutput(c.code), c.output);
    }
}

TEST(TranslateCMDErrors, EveryOtherCodePrintsUnknownOption) {
    // The set is built from the table instead of a second handwritten list, so a new row moves its
    // code out of this test and into the previous one without further edits.
    std::set<int> listed;
    for (const TMessageCase& c : kCmdCases) {
        listed.insert(c.code);
    }
    // Starts below zero and runs well past the last listed code, 117. Besides the negative values
    // and 0, it reaches the gaps inside the table, 76 to 79 and 99. Of the 804 values, 112 are
    // listed, which leaves 692 to check.
    for (int code = -3; code <= 800; ++code) {
        // Code 75 is in the set and is skipped; 76 is not, so it must give the fallback text.
        if (listed.count(code) == 0) {
            SCOPED_TRACE(code);
            EXPECT_EQ(CmdOutput(code), "Unknown option.\nUse help.\n");
        }
    }
    // The two ends of the int range lie far outside the sweep and are checked directly. They need
    // no lookup in the set, because the table holds only small positive codes.
    EXPECT_EQ(CmdOutput(INT_MIN), "Unknown option.\nUse help.\n");
    EXPECT_EQ(CmdOutput(INT_MAX), "Unknown option.\nUse help.\n");
}

// The fallback of this translator is "OK!", so an error code that lost its own message would be
// shown as a success. Checking every row catches that.
TEST(TranslateGetQualityError, EveryListedCodePrintsItsMessage) {
    for (const TMessageCase& c : kQualityCases) {
        SCOPED_TRACE(c.code);
        // Codes 4, 6 and 7 print two lines, the error and a note on the supported frequencies, and
        // both belong to the compared text.
        EXPECT_EQ(QualityOutput(c.code), c.output);
    }
}

// A code without a row must print "OK!", and this holds for 0 as well as for unassigned numbers
// such as 18. Giving the translator a message for a new code in the swept range therefore requires
// a new row in kQualityCases, or this test fails.
TEST(TranslateGetQualityError, EveryOtherCodePrintsOK) {
    std::set<int> listed;
    for (const TMessageCase& c : kQualityCases) {
        listed.insert(c.code);
    }
    // The sweep takes in the negative values, 0, the gap from 18 to 31 and everything from 34 to
    // 200. With 19 of the 204 values listed, 185 are checked.
    for (int code = -3; code <= 200; ++code) {
        if (listed.count(code) == 0) {
            SCOPED_TRACE(code);
            EXPECT_EQ(QualityOutput(code), "OK!\n");
        }
    }
    // The smallest int lies far below the sweep and must also end in the fallback text.
    EXPECT_EQ(QualityOutput(INT_MIN), "OK!\n");
}

}  // namespace
