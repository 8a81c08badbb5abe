/*
 * Checks the parsers and small helpers that turn parameter text into sample counts, reals, codec
 * types and booleans. Most tests walk a table or a literal list and report the failing text
 * through SCOPED_TRACE or a streamed message. Where a refusal must leave the output alone, the
 * variable is preset first, so a parser that writes before it fails is caught.
 */
#include "detectors/DetectorTools.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct TSSamplesCase {
    const char* text;
    bool ok;
    std::int64_t value;  // expected when ok
};

// Lengths in samples at 8000 Hz, or milliseconds with the suffix (times 8, truncated).
constexpr TSSamplesCase kSamplesCases[] = {
    {"10ms", true, 80},    {"10.5ms", true, 84}, {"100", true, 100},
    {"-5", true, -5},      {"0.1ms", true, 0},   {"0.2ms", true, 1},
    {"10msabc", true, 80}, {"ms", true, 0},      {"-2.5ms", true, -20},
    {"1e3", false, 0},     {"1.5", false, 0},    {"", false, 0},
    {"x10ms", false, 0},   {"10 ms", false, 0},  {"99999999999999999999", false, 0},
};

TEST(DetectorTools, GetParamReadsSamplesOrMilliseconds) {
    for (const auto& c : kSamplesCases) {
        SCOPED_TRACE(c.text);
        // The start value differs from all results in the table, so an untouched output cannot be
        // mistaken for a parsed one.
        std::int64_t v = 12345;
        EXPECT_EQ(tools::get_param(c.text, v), c.ok);
        EXPECT_EQ(v, c.ok ? c.value : 12345);  // a refused text leaves the value
    }
    std::int64_t v = 7;
    EXPECT_FALSE(tools::get_param(nullptr, v));
    EXPECT_EQ(v, 7);
}

TEST(DetectorTools, GetParamSixteenBitRefusesWhatDoesNotFit) {
    std::int16_t v = 3;
    // 4095.9 * 8 = 32767.2, truncated to 32767, the largest 16-bit value. 4096 * 8 = 32768 is one
    // too many and is refused below.
    EXPECT_TRUE(tools::get_param("4095.9ms", v));
    EXPECT_EQ(v, 32767);
    EXPECT_TRUE(tools::get_param("-32768", v));
    EXPECT_EQ(v, -32768);
    v = 3;
    EXPECT_FALSE(tools::get_param("4096ms", v));
    EXPECT_FALSE(tools::get_param("40000", v));
    EXPECT_EQ(v, 3);
}

TEST(DetectorTools, GetDoubleParamKeepsTheFraction) {
    double v = 0.0;
    EXPECT_TRUE(tools::get_double_param("10.5ms", v));
    EXPECT_DOUBLE_EQ(v, 84.0);
    // 0.01 * 8 = 0.08 is kept here, while get_param truncates 0.1ms, or 0.8 samples, to 0.
    EXPECT_TRUE(tools::get_double_param("0.01ms", v));
    EXPECT_DOUBLE_EQ(v, 0.08);
    EXPECT_TRUE(tools::get_double_param("-2.5", v));
    EXPECT_DOUBLE_EQ(v, -2.5);
    v = 9.0;
    EXPECT_FALSE(tools::get_double_param("1e3", v));
    EXPECT_FALSE(tools::get_double_param("", v));
    EXPECT_EQ(v, 9.0);
}

TEST(DetectorTools, SpanChecks) {
    const char* text = "12ms";
    // The end pointer limits the check to "12", so the suffix is not looked at.
    EXPECT_TRUE(tools::is_float(text, text + 2));
    EXPECT_TRUE(tools::is_float(text, text));  // empty span of a non-empty text
    EXPECT_FALSE(tools::is_float(text));       // 'm' is not allowed
    EXPECT_FALSE(tools::is_float(""));
    EXPECT_FALSE(tools::is_float(nullptr));
    // Only the characters are checked, not the syntax of a number: signs and points may repeat and
    // stand in odd places.
    EXPECT_TRUE(tools::is_float("+-1.2.3"));
    EXPECT_TRUE(tools::is_int("-12+"));
    EXPECT_FALSE(tools::is_int("1.5"));
}

// A text that matches no name gives ecPoorCodec, even for one trailing space. "UnKnownCodec" is a
// name of its own with a different value.
TEST(DetectorTools, CodecNamesIgnoreCase) {
    struct {
        const char* text;
        ESCodecsTypes codec;
    } const kCases[] = {
        {"NotCoded", ecNotCoded},
        {"g711_alaw", ecG711ALaw},
        {"G711_ULAW", ecG711ULaw},
        {"g729", ecG729},
        {"16bitnotcoded", ec16BitNotCoded},
        {"8BitNotCoded", ec8BitNotCoded},
        {"UnKnownCodec", ecUnKnownCodec},
        {"G711", ecPoorCodec},
        {"", ecPoorCodec},
        {"G711_ALaw ", ecPoorCodec},
    };

    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GetCodecTypeByText(c.text), c.codec);
    }
    EXPECT_EQ(GetCodecTypeByText(nullptr), ecPoorCodec);
}

TEST(DetectorTools, BooleanTextAndSmallHelpers) {
    for (const char* t : {"1", "true", "TRUE", "True", "tRuE"}) {
        EXPECT_TRUE(GetBoolByText(t)) << t;
    }
    for (const char* t : {"0", "false", "yes", "", "10", " true"}) {
        EXPECT_FALSE(GetBoolByText(t)) << t;
    }
    EXPECT_FALSE(GetBoolByText(nullptr));
    EXPECT_EQ(tools::fabs(static_cast<std::int16_t>(-5)), 5);
    // +32768 does not fit in 16 bits, so the lowest value is expected to give 32767.
    EXPECT_EQ(tools::fabs(static_cast<std::int16_t>(-32768)), 32767);
    EXPECT_EQ(tools::max(-3, 2), 2);
}

}  // namespace
