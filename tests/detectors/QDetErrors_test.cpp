/*
 * Pins the library's error texts against a second table kept in this test, so a change on one side
 * alone fails. The three tests complement each other: listed codes must give their exact text and
 * the two tables must have the same length, the library's table must ascend strictly by code, and
 * codes without an entry must give the fallback text. A code added to the library therefore needs
 * a row here as well.
 */
#include "detectors/QDetErrors.h"

#include "detectors/QDetLib.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <iterator>

namespace {

// One expected pair: a code and the text QDET_GetErrorMsg must return for it.
struct TSExpected {
    std::int32_t code;
    const char* text;
};

// Every code with a message, written out independently of the library's table.
// clang-format off
constexpr TSExpected kMessages[] = {
    {0, "OK"},
    {1, "Library is not initialized"},
    {6, "The library has been already loaded and is in use"},
    {9, "Unknown processor type"},
    {10, "Number of samples does not match the number of channels"},
    {11, "Provided sampling frequency is not supported"},
    {12, "Channel number is not in the range of sound channels for the processor"},
    {13, "Processor received too few data"},
    {14, "Too few data to calculate SNR mean value"},
    {15, "Too few data to calculate clipping mean value"},
    {16, "Crash in SetContextInValide"},
    {17, "Crash in QDET_InitLib"},
    {18, "Crash in QDET_ReleaseLib"},
    {19, "Wrong pointer to Processor"},
    {20, "Processor validity flag is false"},
    {21, "Crash in QDET_CreateProcessor"},
    {22, "Crash in QDET_ReleaseProcessor"},
    {23, "Crash in QDET_PutSound"},
    {24, "Crash in QDET_GetFrameSize"},
    {25, "Crash in QDET_GetSampleRate"},
    {26, "Crash in QDET_GetNChannels"},
    {27, "Crash in QDET_SetSampleRate"},
    {28, "Crash in QDET_SetNChannels"},
    {29, "Crash in QDET_GetResult"},
    {30, "Error initializing SNR processor"},
    {31, "Memory allocation error in SNR processor"},
    {32, "Context memory allocation error"},
    {33, "Error initializing Clipping processor"},
    {34, "Memory allocation error in Clipping processor"},
    {35, "Error initializing Echo processor"},
    {36, "Memory allocation error in Echo processor"},
    {37, "Error initializing Clicking processor"},
    {38, "Memory allocation error in Clicking processor"},
    {39, "Error initializing Stuck processor"},
    {40, "Memory allocation error in Stuck processor"},
    {41, "Error occurred during memory allocation for array of channels"},
    {42, "Error initializing channel data"},
    {43, "Crash in QDET_SetCodecType"},
    {44, "Crash in QDET_GetCodecType"},
    {45, "Channels Number is not even"},
    {50, "SNR Detector not initialized"},
    {51, "Clipping Detector not initialized"},
    {52, "Echo Detector not initialized"},
    {53, "Clicking Detector not initialized"},
    {54, "Stuck Detector not initialized"},
    {60, "Memory allocation error in VAD"},
    {61, "VAD Clipping Detector not initialized"},
    {62, "Too few data to calculate VAD Clipping"},
    {63, "Error initializing VAD Clipping processor"},
    {64, "Memory allocation error in VAD Clipping processor"},
    {71, "Fuzzy Detector not initialized"},
    {73, "Error initializing Fuzzy processor"},
    {74, "Memory allocation error in Fuzzy processor"},
    {81, "Smart Detector not initialized"},
    {83, "Error initializing Smart processor"},
    {84, "Memory allocation error in Smart processor"},
    {91, "EchoRec Detector not initialized"},
    {93, "Error initializing EchoRec processor"},
    {94, "Memory allocation error in EchoRec processor"},
    {1000, "Crash in QDET_SetAnyCrashed"},
    {1001, "Crash in QDET_GetAnyCrashed"},
    {1002, "Try to use Poor Codec Type"},
    {1003, "Set by the unknown parameter name"},
    {1004, "Set an incorrect parameter value"},
    {1005, "Pointer to Parameter Name is zerro"},
    {1006, "Pointer to Parameter Value is zerro"},
};

// clang-format on

TEST(QDetErrors, EveryCodeHasItsExactMessage) {
    // The loop below only visits codes listed here, so an extra entry in the library would go
    // unnoticed without this count. ASSERT ends the test on a mismatch.
    ASSERT_EQ(std::size(kMessages), kQDetErrorTextsCount);
    for (const auto& m : kMessages) {
        SCOPED_TRACE(m.code);
        // Compares the characters, not the pointers, because the two texts come from different
        // tables.
        EXPECT_STREQ(QDET_GetErrorMsg(m.code), m.text);
    }
}

TEST(QDetErrors, TableIsSortedWithoutRepeats) {
    // Starts at 1 so that i - 1 is a valid index. The strict comparison rejects a repeat as well
    // as a wrong order: 6 followed by 6 fails just as 9 followed by 6 does.
    for (std::size_t i = 1; i < kQDetErrorTextsCount; ++i) {
        EXPECT_LT(dQDetErrorTexts[i - 1].code, dQDetErrorTexts[i].code) << i;
    }
}

// The codes lie in gaps between entries (46 and 49 between 45 and 50), just past the last entry
// (1007), below the first (-1, -30) and at both ends of the type. At INT_MIN a search that
// compares by subtracting codes would overflow.
TEST(QDetErrors, CodesWithoutATextGiveTheFallback) {
    // Including the codes that detectors store without a text of their own.
    for (std::int32_t code :
         {2,   3,   4,   5,   7,   8,   46,  49,  55,   65, 72,  95,      100,
          101, 103, 111, 133, 135, 139, 161, 999, 1007, -1, -30, INT_MIN, INT_MAX}) {
        EXPECT_STREQ(QDET_GetErrorMsg(code), "Unknown error") << code;
    }
}

}  // namespace
