/*
 * Runs tables of texts through the narrow and wide argument checkers and compares their verdicts,
 * then tests the hex decoder. Widen turns a narrow table text into TParamChar, so one table can
 * serve both variants of a check. The two boolean checks have separate tables, since the narrow
 * one looks for a substring and the wide one compares the whole word.
 */
#include "libs/sources/common/Tools/CheckArgs.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

struct TextCase {
    const char* text;
    bool expected;
};

std::basic_string<TParamChar> Widen(const char* text) {
    std::basic_string<TParamChar> out;
    for (const char* p = text; *p != 0; ++p) {
        // The step through unsigned char keeps byte 0xB2 at 0xB2 in a wider TParamChar; a signed
        // char would arrive there sign-extended.
        out.push_back(static_cast<TParamChar>(static_cast<unsigned char>(*p)));
    }
    return out;
}

// Empty text passes; otherwise one optional sign must be followed by digits only.
constexpr TextCase kIntCases[] = {
    {"", true},    {"7", true},    {"-7", true},   {"+12", true},  {"-", false},
    {"+", false},  {"--7", false}, {"7-", false},  {" 7", false},  {"1.5", false},
    {"-x", false}, {"0099", true}, {"12a", false}, {"\xB2", false},
};

// A sign needs a digit before the point, so "-0.5" passes and "-.5" fails, although the unsigned
// ".5" and a lone "." pass.
constexpr TextCase kFloatCases[] = {
    {"", true},        {".", true},      {"-0.5", true},  {"-.5", false},
    {"1.2.3", false},  {"1..2", false},  {"1e3", false},  {"5.", true},
    {".5", true},      {"+3.25", true},  {"1,5", false},  {"1 ", false},
    {"nan", false},    {"1e400", false}, {"--1", false},
};

// "untrue" passes because it contains "true", and "10" because it contains a digit that passes
// alone.
constexpr TextCase kBooleanCases[] = {
    {"0", true},     {"off", false},  {"untrue", true}, {"truth", false}, {"10", true},
    {"x1", true},    {"True", false}, {"yes", false},   {"FALSE", true},  {"", false},
};

TEST(CheckArgs, IntTable) {
    for (const auto& c : kIntCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CheckInt(c.text), c.expected);
        EXPECT_EQ(CheckIntW(Widen(c.text).c_str()), c.expected);
    }
    // Null is refused although empty text is accepted.
    EXPECT_FALSE(CheckInt(nullptr));
    EXPECT_FALSE(CheckIntW(nullptr));
}

TEST(CheckArgs, FloatTable) {
    for (const auto& c : kFloatCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CheckFloat(c.text), c.expected);
        EXPECT_EQ(CheckFloatW(Widen(c.text).c_str()), c.expected);
    }
    EXPECT_FALSE(CheckFloat(nullptr));
}

TEST(CheckArgs, BooleanIsSubstringSearch) {
    for (const auto& c : kBooleanCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CheckBoolean(c.text), c.expected);
    }
    EXPECT_FALSE(CheckBoolean(nullptr));
}

TEST(CheckArgs, BooleanWIsWholeWord) {
#if defined(COMMON_FLAVOUR_FENQ)
    const bool mixedCase = false;  // exact comparison in the fenq build
#else
    const bool mixedCase = true;  // letter case ignored in the wexa build
#endif
    const TextCase cases[] = {{"TRUE", true},     {"True", mixedCase}, {"fAlSe", mixedCase},
                              {"1", true},        {"0", true},         {"yes", false},
                              {"10", false},      {"", false},         {"true ", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CheckBooleanW(Widen(c.text).c_str()), c.expected);
    }
}

#if defined(COMMON_FLAVOUR_FENQ)
TEST(CheckArgs, WideCodePointsAboveAsciiAreNoDigits) {
    const wchar_t text[] = {L'1', static_cast<wchar_t>(0x0661), 0};  // Arabic-Indic one
    EXPECT_FALSE(CheckIntW(text));
    EXPECT_FALSE(CheckFloatW(text));
}
#endif

TEST(CheckArgs, HexToBytes) {
    char out[4] = {0, 0, 0, 0};
    hex2bin("0aFf", out);
    EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x0A);
    EXPECT_EQ(static_cast<unsigned char>(out[1]), 0xFF);

    // Only whole pairs are decoded: "ab" gives 0xAB and the odd "c" is dropped.
    EXPECT_EQ(hex2bin("abc"), std::string("\xAB"));
    EXPECT_EQ(hex2bin(nullptr), std::string());
    EXPECT_THROW(hex2bin("zz"), std::invalid_argument);

    char partial[2] = {0, 0};
    EXPECT_THROW(hex2bin("12zz", partial), std::invalid_argument);
    EXPECT_EQ(partial[0], 0x12);  // bytes before the bad pair stay written
}

}  // namespace
