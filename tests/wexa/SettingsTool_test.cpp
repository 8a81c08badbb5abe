/*
 * Runs the readers of the configuration file on small real files and compares the return code, the
 * captured output and the global settings, correction lists or score map they fill. Most cases
 * stand in tables: a record holds the file text and the expected outcome, and one parameterised
 * test per reader walks its table. The readers work on shared globals, and those of the
 * corrections append, so a test clears or overwrites the state before it reads. The remaining
 * tests cover what concerns several readers at once: files that cannot be opened, size limits,
 * unclosed sections and one file with all sections.
 */
#include "wexa/SettingsTool.h"

#include "tests/wexa/WexaTestSupport.h"
#include "wexa/CCfgFile.h"
#include "wexa/CScoreMap.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using wexa_test::RunCaptured;
using wexa_test::ScratchDir;

// This text goes to the standard output. The path is named in a second message on the error
// stream, which the tests compare separately.
const std::string kOpenError = "Error! Could not open configuration file.\n";

// The bytes of a literal, NULs included.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
    // N counts the closing NUL of the literal, hence N - 1. Building the string from the pointer
    // alone would stop at the first NUL inside the text.
    return std::string(text, N - 1);
}

// The line is quoted as it was read, with its line end if it had one. So "garbage\n" puts a line
// break in front of the closing quote.
std::string LineError(const std::string& line) {
    return "Error parsing configuration file in line '" + line + "'!";
}

// ---- GetPair and KillSpaces

struct TPairCase {
    // A null key or value means that its content is not checked after this outcome.
    const char* line;
    int code;
    const char* key;
    const char* value;
};

// Codes: 0 for a pair, 2 without '=', 3 when '=' is the first character, 4 when the text ends
// right after '='. A blank before '=' avoids code 3 and gives an empty key; a line end after '='
// avoids code 4 and gives an empty value. The first '=' splits the line. Blanks inside the value
// go too, so "My Detector" becomes "MyDetector".
constexpr TPairCase kPairCases[] = {
    {"Name = My Detector\n", 0, "Name", "MyDetector"},
    {"a=b=c\n", 0, "a", "b=c"},
    {"\tKey\t=\t1 2\r\n", 0, "Key", "12"},
    {"Key =   \n", 0, "Key", ""},
    {"Key=\n", 0, "Key", ""},
    {"Key=", 4, "Key", ""},
    {"=value\n", 3, "", nullptr},
    {"no pair here\n", 2, nullptr, nullptr},
    {"  = x\n", 0, "", "x"},
};

TEST(GetPair, Table) {
    for (const TPairCase& c : kPairCases) {
        SCOPED_TRACE(c.line);
        // GetPair takes a writable char pointer, so it gets a copy of the literal, with the
        // closing NUL included by the + 1.
        std::vector<char> line(c.line, c.line + std::strlen(c.line) + 1);
        TValPair pair;
        // The filling makes a missing terminator visible: the text would run on into the letters
        // z. The zeros in the last places then still end the comparison inside the buffers.
        std::memset(&pair, 'z', sizeof(pair));
        pair.key[kPairTextMax] = pair.value[kPairTextMax] = 0;
        EXPECT_EQ(GetPair(line.data(), pair), c.code);
        if (c.key != nullptr) {
            EXPECT_STREQ(pair.key, c.key);
        }
        if (c.value != nullptr) {
            EXPECT_STREQ(pair.value, c.value);
        }
    }
}

// The buffers hold kPairTextMax characters and a NUL. Longer text is cut without an error, so the
// code is still 0.
TEST(GetPair, LongKeyAndValueAreCutToTheirBuffers) {
    std::string line = std::string(300, 'k') + " = " + std::string(300, '7') + "\n";
    TValPair pair;
    ASSERT_EQ(GetPair(&line[0], pair), 0);
    EXPECT_EQ(std::string(pair.key), std::string(kPairTextMax, 'k'));
    EXPECT_EQ(std::string(pair.value), std::string(kPairTextMax, '7'));
}

// Bytes up to the blank are removed in place, while 0x7f and 0xe9 stay. The text is unsigned,
// since 0xe9 as a signed char would be negative and compare below the blank.
TEST(KillSpaces, ControlCharactersAndBlanksGo) {
    unsigned char text[] = " a\x01 b\x1f\tc \x7f\xe9 ";
    KillSpaces(text);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "abc\x7f\xe9");
}

// ---- Common settings

// A fixture that writes a config text to a scratch file, so each case reads a real file.
class SettingsFile : public ::testing::Test {
protected:
    // The file name is fixed, so a test that needs several files at the same time writes the
    // others through m_Dir under names of their own.
    std::string Write(const std::string& text) { return m_Dir.Write("wexa.cfg", text); }

    // This leaves the score map as it is. A test that changes dScoresMap has to put a new
    // CScoreMap there itself.
    void TearDown() override { ClearAllCorrections(); }

    ScratchDir m_Dir;
};

// out is the expected standard output. check looks at the settings afterwards, also after an
// error, and is null where the code and the message say enough.
struct TCommonCase {
    const char* name;
    std::string text;
    int code;
    std::string out;
    void (*check)(const TCommonSettings&);
};

// Test listings show the case name instead of the bytes of the record.
void PrintTo(const TCommonCase& c, std::ostream* os) {
    *os << c.name;
}

// IsSectionRead is not among the checks, because it tells whether a section was completed and not
// what a default is.
void ExpectDefaults(const TCommonSettings& s) {
    EXPECT_EQ(s.IntervalLength, 0.799f);
    EXPECT_FALSE(s.IsUseUncertain);
    EXPECT_FALSE(s.IsUseMixMode);
    EXPECT_FALSE(s.IsUseDistance);
    EXPECT_EQ(s.AllWeight, 1.0f);
    EXPECT_EQ(s.SilWeight, 0.2f);
    EXPECT_EQ(s.VoiWeight, 0.8f);
    EXPECT_EQ(s.AllCoefficient, 1.0f);
    EXPECT_EQ(s.SilCoefficient, 1.0f);
    EXPECT_EQ(s.VoiCoefficient, 10.0f);
    EXPECT_EQ(s.SilThreshold, -40.0f);
    EXPECT_TRUE(s.IsOnePointSil);
    EXPECT_FALSE(s.IsNormResult);
    EXPECT_FALSE(s.IsMapScore);
    EXPECT_FALSE(s.IsSilenceCorrection);
}

// Each value differs from its default, so a key that is not read shows up in the check. The
// fractions are exact in binary, which allows comparing floats with EXPECT_EQ.
const std::string kAllKeys =
    "BOF Common\n"
    "IntervalLength = 1.25\n"
    "IsUseUncertain = true\n"
    "IsUseMixMode = true\n"
    "IsUseDistance = true\n"
    "AllWeight = 2\n"
    "SilWeight = 0.5\n"
    "VoiWeight = 0.25\n"
    "AllCoefficient = 3\n"
    "SilCoefficient = 4\n"
    "VoiCoefficient = 5\n"
    "SilThreshold = -30.5\n"
    "IsOnePointSil = false\n"
    "IsNormResult = true\n"
    "IsMapScore = true\n"
    "IsSilenceCorrection = true\n"
    "EOF Common\n";

// The codes 2, 3 and 4 come from GetPair and are passed on; 1 stands for the reader's own
// refusals. The names become parts of test names, so they must be unique and made of letters,
// digits and underscores.
const TCommonCase kCommonCases[] = {
    {"no_section_keeps_defaults", "IntervalLength = 2\n", 0, "",
     [](const TCommonSettings& s) {
         // The file has a valid key but no section around it, so 2 is not taken and the length
         // stays 0.799.
         ExpectDefaults(s);
         EXPECT_FALSE(s.IsSectionRead);
     }},
    {"every_key", kAllKeys, 0, "",
     [](const TCommonSettings& s) {
         EXPECT_EQ(s.IntervalLength, 1.25f);
         EXPECT_TRUE(s.IsUseUncertain);
         EXPECT_TRUE(s.IsUseMixMode);
         EXPECT_TRUE(s.IsUseDistance);
         EXPECT_EQ(s.AllWeight, 2.0f);
         EXPECT_EQ(s.SilWeight, 0.5f);
         EXPECT_EQ(s.VoiWeight, 0.25f);
         EXPECT_EQ(s.AllCoefficient, 3.0f);
         EXPECT_EQ(s.SilCoefficient, 4.0f);
         EXPECT_EQ(s.VoiCoefficient, 5.0f);
         EXPECT_EQ(s.SilThreshold, -30.5f);
         EXPECT_FALSE(s.IsOnePointSil);
         EXPECT_TRUE(s.IsNormResult);
         EXPECT_TRUE(s.IsMapScore);
         EXPECT_TRUE(s.IsSilenceCorrection);
         EXPECT_TRUE(s.IsSectionRead);
     }},
    {"boolean_quirks",
     "BOF Common\nIsOnePointSil = 0\nIsUseDistance = 1\nIsMapScore = TRUE\n"
     "IsNormResult = 0\nIsUseUncertain = untrue\nIsUseMixMode = truefalse\nEOF Common\n",
     0, "",
     [](const TCommonSettings& s) {
         // The words are searched inside the value in lower case: "untrue" counts as true, and
         // "truefalse" ends as false. A 0 turns IsNormResult from its default false to true, while
         // 1 and TRUE give false without an error.
         EXPECT_TRUE(s.IsOnePointSil);
         EXPECT_FALSE(s.IsUseDistance);
         EXPECT_FALSE(s.IsMapScore);
         EXPECT_TRUE(s.IsNormResult);
         EXPECT_TRUE(s.IsUseUncertain);
         EXPECT_FALSE(s.IsUseMixMode);
     }},
    {"key_found_inside_longer_key", "BOF Common\nMyIntervalLength = 1.5\nEOF Common\n", 0, "",
     [](const TCommonSettings& s) { EXPECT_EQ(s.IntervalLength, 1.5f); }},
    {"first_key_in_order_wins", "BOF Common\nSilThreshold_IntervalLength = 3\nEOF Common\n", 0, "",
     [](const TCommonSettings& s) {
         // A line sets one key at most. The name contains two known keys, and IntervalLength is
         // looked for before SilThreshold.
         EXPECT_EQ(s.IntervalLength, 3.0f);
         EXPECT_EQ(s.SilThreshold, -40.0f);
     }},
    {"markers_are_substrings", "[BOF Common]\nIntervalLength=2\n--EOF Common--\nAllWeight=7\n", 0,
     "",
     [](const TCommonSettings& s) {
         // The end marker also works with other text around it, so AllWeight = 7 lies outside the
         // section and the default 1 remains.
         EXPECT_EQ(s.IntervalLength, 2.0f);
         EXPECT_EQ(s.AllWeight, 1.0f);
     }},
    {"comments_and_short_lines_skipped",
     "# BOF Common\nBOF Common\n#IntervalLength = x\n;AllWeight=y\nx\n\nAllWeight=3\nEOF Common\n",
     0, "", [](const TCommonSettings& s) { EXPECT_EQ(s.AllWeight, 3.0f); }},
    {"unknown_key_ignored", "BOF Common\nColour = blue\nEOF Common\n", 0, "",
     [](const TCommonSettings& s) { ExpectDefaults(s); }},
    {"empty_value_with_line_end_is_0", "BOF Common\nIntervalLength=\n", 0, "",
     [](const TCommonSettings& s) { EXPECT_EQ(s.IntervalLength, 0.0f); }},
    {"empty_value_at_end_of_file", "BOF Common\nIntervalLength=", 4, LineError("IntervalLength="),
     nullptr},
    {"empty_key", "BOF Common\n= 5\n", 3, LineError("= 5\n"), nullptr},
    {"line_without_pair", "BOF Common\ngarbage\n", 2, LineError("garbage\n"), nullptr},
    {"repeated_section", "BOF Common\nEOF Common\nBOF Common\nEOF Common\n", 1,
     "A repeated section of the common settings was found.\n", nullptr},
    {"exponent_refused", "BOF Common\nIntervalLength = 1e400\n", 1,
     LineError("IntervalLength = 1e400\n"), nullptr},
    {"nan_refused", "BOF Common\nSilWeight = nan\n", 1, LineError("SilWeight = nan\n"), nullptr},
    {"double_sign_refused", "BOF Common\nSilThreshold = --1\n", 1,
     LineError("SilThreshold = --1\n"), nullptr},
    {"boolean_refused", "BOF Common\nIsMapScore = yes\n", 1, LineError("IsMapScore = yes\n"),
     nullptr},
    {"format_in_line_is_printed_as_text", "BOF Common\nAllWeight = %s%n\n", 1,
     LineError("AllWeight = %s%n\n"), nullptr},
    {"values_read_before_an_error_stay", "BOF Common\nAllWeight = 4\nVoiWeight = x\n", 1,
     LineError("VoiWeight = x\n"), [](const TCommonSettings& s) { EXPECT_EQ(s.AllWeight, 4.0f); }},
    {"file_ends_inside_section", "BOF Common\nAllWeight = 4\n", 0, "",
     [](const TCommonSettings& s) {
         // Values take effect line by line, but IsSectionRead waits for the end marker.
         EXPECT_EQ(s.AllWeight, 4.0f);
         EXPECT_FALSE(s.IsSectionRead);
     }},
    {"crlf_line_ends", "BOF Common\r\nIntervalLength = 2\r\nEOF Common\r\n", 0, "",
     [](const TCommonSettings& s) {
         // The carriage return does no harm: markers are found as substrings, and KillSpaces-like
         // removal of control characters takes it out of the value.
         EXPECT_EQ(s.IntervalLength, 2.0f);
         EXPECT_TRUE(s.IsSectionRead);
     }},
    {"nul_bytes_end_the_line_text",
     Bytes("BOF Common\nAllWeight = 2\0garbage\n\0IntervalLength = x\nEOF Common\n"), 0, "",
     [](const TCommonSettings& s) {
         // The first NUL hides "garbage", leaving "AllWeight = 2". The next line begins with a NUL
         // and so counts as empty, which is why its bad number x causes no error.
         EXPECT_EQ(s.AllWeight, 2.0f);
         EXPECT_EQ(s.IntervalLength, 0.799f);
     }},
    // A line fills the buffer with its line end; one byte more would leave the rest of it, here
    // the tail of a comment, to be read as a line of its own.
    {"line_that_fills_the_buffer_is_read",
     "BOF Common\nIntervalLength = 3" + std::string(kCfgLineBufferSize - 20, ' ') +
         "\nEOF Common\n",
     0, "", [](const TCommonSettings& s) { EXPECT_EQ(s.IntervalLength, 3.0f); }},
    {"longer_line_is_refused",
     "BOF Common\n#" + std::string(kCfgLineBufferSize - 2, 'x') +
         "IntervalLength = 3\nEOF Common\n",
     1, "", [](const TCommonSettings& s) { EXPECT_EQ(s.IntervalLength, 0.799f); }},
    {"number_beyond_float_range", "BOF Common\nAllWeight = " + std::string(250, '9') + "\n", 0, "",
     [](const TCommonSettings& s) {
         // 250 nines are far above the float range but still fit a double. The conversion to float
         // makes them an infinity, and the reader accepts it with code 0.
         EXPECT_TRUE(std::isinf(s.AllWeight));
         EXPECT_GT(s.AllWeight, 0.0f);
     }},
    // Stored as float by IEEE rounding: a little above FLT_MAX is still FLT_MAX; from FLT_MAX
    // plus half its last place (a tie, rounded to the even 2^128) on it is an infinity.
    {"numbers_at_the_float_overflow_edge",
     "BOF Common\nAllWeight = 340282350000000000000000000000000000000\n"
     "SilThreshold = -340282356779733661637539395458142568448\n",
     0, "",
     [](const TCommonSettings& s) {
         EXPECT_EQ(s.AllWeight, FLT_MAX);
         EXPECT_TRUE(std::isinf(s.SilThreshold));
         EXPECT_LT(s.SilThreshold, 0.0f);
     }},
};

// SettingsFile is already a gtest Test, so the parameter is added through WithParamInterface;
// TestWithParam would bring in a second Test base.
class CommonTable : public SettingsFile, public ::testing::WithParamInterface<TCommonCase> {};

TEST_P(CommonTable, Reads) {
    const TCommonCase& c = GetParam();
    const std::string path = Write(c.text);
    // Zeros differ from several defaults, such as 0.799 and -40. A default found afterwards was
    // thus set by the reader and is not left from an earlier case.
    std::memset(&dCommonSettings, 0, sizeof(dCommonSettings));
    const auto r = RunCaptured([&] { return ReadCommonSettings(path.c_str()); });
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    // This runs after failures too, which is how values read before the bad line are shown to
    // stay.
    if (c.check != nullptr) {
        c.check(dCommonSettings);
    }
}

INSTANTIATE_TEST_SUITE_P(ReadCommonSettings, CommonTable, ::testing::ValuesIn(kCommonCases),
                         [](const ::testing::TestParamInfo<TCommonCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(SettingsFile, UnreadableFileSetsDefaultsAndSaysSo) {
    const std::string missing = m_Dir.Path() + "/none.cfg";
    // The second path is a directory. On Linux fopen can open one for reading and the failure
    // comes only with the first read, yet the outcome must be the same as for a missing file.
    for (const std::string& path : {missing, m_Dir.Path()}) {
        SCOPED_TRACE(path);
        std::memset(&dCommonSettings, 0, sizeof(dCommonSettings));
        const std::string named = "wexa: cannot open the configuration '" + path + "'\n";
        const auto r = RunCaptured([&] { return ReadCommonSettings(path.c_str()); });
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, kOpenError);
        EXPECT_EQ(r.err, named);
        // Even when the file cannot be opened, the settings hold the defaults and not the zeros
        // written above.
        ExpectDefaults(dCommonSettings);
        // The other three readers share the signature and must give the same code and both
        // messages.
        for (auto reader : {ReadCorrections, ReadSRCorrections, ReadScoreMap}) {
            const auto other = RunCaptured([&] { return reader(path.c_str()); });
            EXPECT_EQ(other.code, 1);
            EXPECT_EQ(other.out, kOpenError);
            EXPECT_EQ(other.err, named);
        }
    }
}

// Every reader of the configuration stops at 1 MiB and at a line longer than its buffer, so that a
// device or a stream named as the configuration ends the run with the configuration error.
TEST_F(SettingsFile, EveryReaderRefusesAConfigurationBeyondItsBounds) {
    // 2 + 61 + 1 = 64 bytes, and 16384 x 64 = 1048576. As the lines are comments, the readers find
    // nothing to complain about but the size.
    const std::string line = "# " + std::string(61, 'x') + "\n";  // 64 bytes
    std::string mebibyte;
    for (int i = 0; i < 16384; ++i) {
        mebibyte += line;
    }
    ASSERT_EQ(mebibyte.size(), static_cast<size_t>(kCfgMaxBytes));

    // The limits are inclusive: exactly 1 MiB passes and one byte more is refused. The long line
    // has 4095 letters and its line end, 4096 bytes in all. /dev/zero never sends a line end, so
    // the limit on the line stops it long before the limit on the size.
    const struct {
        const char* name;
        std::string path;
        int code;
        std::string err;  // after "wexa: "
    } cases[] = {
        {"exactly 1 MiB", Write(mebibyte), 0, ""},
        {"1 MiB and one byte", m_Dir.Write("more.cfg", mebibyte + "\n"), 1,
         "the configuration '" + m_Dir.Path() +
             "/more.cfg' is larger than 1048576 bytes (1 MiB); "
             "it is refused\n"},
        {"a line of 4096 bytes in line 3",
         m_Dir.Write("long.cfg", "a\nb\n" + std::string(4095, 'c') + "\n"), 1,
         "line 3 of the configuration '" + m_Dir.Path() +
             "/long.cfg' is longer than 4095 bytes; "
             "the configuration is refused\n"},
        {"/dev/zero", "/dev/zero", 1,
         "line 1 of the configuration '/dev/zero' is longer than 4095 bytes; the configuration is "
         "refused\n"},
    };

    // The lambda captures nothing and so converts to the same function pointer type as the
    // readers. It brings the line list of CCfgFile under the same limits.
    const struct {
        const char* name;
        int (*read)(const char*);
    } readers[] = {
        {"common", ReadCommonSettings},
        {"corrections", ReadCorrections},
        {"sample-rate corrections", ReadSRCorrections},
        {"score map", ReadScoreMap},
        {"line list",
         [](const char* path) {
             CCfgFile* cfg = new CCfgFile();
             const int code = cfg->Load(path);
             // The object is given up through Release, after the code has been saved, and is not
             // touched again.
             cfg->Release();
             return code;
         }},
    };

    for (const auto& c : cases) {
        for (const auto& reader : readers) {
            SCOPED_TRACE(std::string(c.name) + ", " + reader.name);
            const auto r = RunCaptured([&] { return reader.read(c.path.c_str()); });
            EXPECT_EQ(r.code, c.code);
            EXPECT_EQ(r.out, "");
            // The prefix is added here for the cases with a message; an empty err means that the
            // error stream must stay empty as well.
            EXPECT_EQ(r.err, c.err.empty() ? "" : "wexa: " + c.err);
        }
    }
}

// The sections whose content counts only at their end line (detectors, corrections) are dropped
// when the file ends inside them, and that is said; the others have been read line by line.
TEST_F(SettingsFile, SectionLeftOpenAtTheEnd) {
    // An open section is no failure: the code is 0 in all four cases. The message names the line
    // of the opening marker; in the second text that is the sixth, after a closed section of four
    // lines and a comment.
    const struct {
        const char* name;
        int (*read)(const char*);
        std::string text;
        std::string err;
    } cases[] = {
        {"correction", ReadCorrections, "BOF Correction\nIntStart=5\nIntEnd=4\nMult=0.5\n",
         "wexa: section 'Correction' opened in line 1 is not closed; it is ignored\n"},
        {"sample-rate correction", ReadSRCorrections,
         "BOF SR Correction\nSampleRate=8000\nShift=1\nEOF SR Correction\n#\nBOF SR "
         "Correction\nSampleRate=16000\nShift=1\n",
         "wexa: section 'SR Correction' opened in line 6 is not closed; it is ignored\n"},
        {"common settings", ReadCommonSettings, "BOF Common\nAllWeight = 4\n", ""},
        {"score map", ReadScoreMap,
         "BOF Scores Map\nScoresLine = 5; 4.8; 4.6; 4.0; 3.4; 2.8; 2.2; 1.6; 1.0;\n", ""},
    };

    // The lists are cleared once and not per case, because the checks after the loop look at what
    // all four files left behind.
    ClearAllCorrections();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.text);
        const auto r = RunCaptured([&] { return c.read(path.c_str()); });
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_TRUE(dCorrectionsList.empty());
    // The closed section for 8000 was stored, while the open one for 16000 added nothing.
    ASSERT_EQ(dSRCorrectionsList.size(), 1u);
    EXPECT_EQ(dSRCorrectionsList[0].SampleRate, 8000.0);
    // The last case has filled the map although its section was left open, and TearDown does not
    // reset it.
    dScoresMap = CScoreMap();
}

TEST_F(SettingsFile, ReadOnlyFileIsRead) {
    const std::string path = Write(kAllKeys);
    // Mode 0444 makes opening for writing fail for ordinary users. Root passes over the mode bits,
    // so under root this test shows less, and the next one uses a file that refuses root too.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(RunCaptured([&] { return ReadCommonSettings(path.c_str()); }).code, 0);
    EXPECT_EQ(dCommonSettings.IntervalLength, 1.25f);
}

TEST_F(SettingsFile, FileThatCannotBeOpenedForWritingIsRead) {
    // A read-only sysfs attribute refuses opening for writing even to root.
    const char* path = "/sys/kernel/address_bits";
    // Mode "r+" asks for reading and writing without creating or emptying the file. A null result
    // is the wanted situation.
    std::FILE* probe = std::fopen(path, "r+");
    // The test makes sense only if writing is refused and reading is allowed. A file that is
    // absent fails the access check and also leads to the skip.
    if (probe != nullptr || access(path, R_OK) != 0) {
        if (probe != nullptr) {
            std::fclose(probe);
        }
        GTEST_SKIP() << "no file here that is readable but not writable";
    }
    // The attribute contains no section marker, so the readers pass over its content and return 0
    // without output.
    for (auto reader : {ReadCommonSettings, ReadCorrections, ReadSRCorrections, ReadScoreMap}) {
        const auto r = RunCaptured([&] { return reader(path); });
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "");
    }
}

// ---- Score corrections

struct TCorrectionCase {
    // list is the expected content of dCorrectionsList after the read, also when the code reports
    // an error.
    const char* name;
    std::string text;
    int code;
    std::string out;
    std::vector<TOneCorrection> list;
};

// Test listings show the case name instead of the bytes of the record.
void PrintTo(const TCorrectionCase& c, std::ostream* os) {
    *os << c.name;
}

// A section needs both ends of the interval and at least one of Mult and Shift; the one left out
// is stored as 0. The expected records run IntStart, IntEnd, Shift, Mult, so Mult = 0.5 and Shift
// = 2 appear as {5, 4, 2, 0.5}. The checks for missing keys come at the end marker, and sections
// completed before the error stay in the list.
const TCorrectionCase kCorrectionCases[] = {
    {"two_sections_in_file_order",
     "BOF Correction\nIntStart = 5\nIntEnd = 4\nMult = 0.5\nShift = 2\nEOF Correction\n"
     "BOF Correction\nIntStart=4\nIntEnd=1\nShift=-0.25\nEOF Correction\n",
     0,
     "",
     {{5, 4, 2, 0.5}, {4, 1, -0.25, 0}}},
    {"sr_section_is_not_a_correction",
     "BOF SR Correction\nShift = 1\nEOF SR Correction\n",
     0,
     "",
     {}},
    {"interval_missing",
     "BOF Correction\nIntStart = 5\nMult = 1\nEOF Correction\n",
     1,
     "Error! Correction interval is not set. Check WEXA configuration file.\n",
     {}},
    {"value_missing",
     "BOF Correction\nIntStart = 5\nIntEnd = 4\nEOF Correction\n",
     1,
     "Error! Correction value is not set. Check WEXA configuration file.\n",
     {}},
    {"bad_number", "BOF Correction\nIntStart = 5.0.1\n", 1, LineError("IntStart = 5.0.1\n"), {}},
    {"pair_code", "BOF Correction\nIntStart\n", 2, LineError("IntStart\n"), {}},
    {"entries_before_an_error_stay",
     "BOF Correction\nIntStart=5\nIntEnd=4\nMult=1\nEOF Correction\n"
     "BOF Correction\nEOF Correction\n",
     1,
     "Error! Correction interval is not set. Check WEXA configuration file.\n",
     {{5, 4, 0, 1}}},
    {"unclosed_section_adds_nothing", "BOF Correction\nIntStart=5\nIntEnd=4\nMult=1\n", 0, "", {}},
};

class CorrectionTable : public SettingsFile,
                        public ::testing::WithParamInterface<TCorrectionCase> {};

void ExpectCorrections(const std::vector<TOneCorrection>& want) {
    // The size is asserted first, because the loop indexes both lists. A failed ASSERT leaves just
    // this helper, and the calling test goes on.
    ASSERT_EQ(dCorrectionsList.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(dCorrectionsList[i].IntStart, want[i].IntStart) << i;
        EXPECT_EQ(dCorrectionsList[i].IntEnd, want[i].IntEnd) << i;
        EXPECT_EQ(dCorrectionsList[i].Shift, want[i].Shift) << i;
        EXPECT_EQ(dCorrectionsList[i].Mult, want[i].Mult) << i;
    }
}

TEST_P(CorrectionTable, Reads) {
    const TCorrectionCase& c = GetParam();
    const std::string path = Write(c.text);
    // ReadCorrections appends, so entries of an earlier test would be counted with those of this
    // file.
    ClearAllCorrections();
    const auto r = RunCaptured([&] { return ReadCorrections(path.c_str()); });
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    ExpectCorrections(c.list);
}

INSTANTIATE_TEST_SUITE_P(ReadCorrections, CorrectionTable, ::testing::ValuesIn(kCorrectionCases),
                         [](const ::testing::TestParamInfo<TCorrectionCase>& row) {
                             return std::string(row.param.name);
                         });

// Reading the same file twice stores its correction twice; duplicates are not merged. The Create
// functions append to the same lists, with the arguments in the order of the record: start, end,
// shift, multiplier.
TEST_F(SettingsFile, CorrectionListsGrowUntilCleared) {
    const std::string path = Write(
        "BOF Correction\nIntStart=5\nIntEnd=4\nMult=1\nEOF Correction\n"
        "BOF SR Correction\nSampleRate=8000\nShift=0.5\nEOF SR Correction\n");
    ClearAllCorrections();
    EXPECT_EQ(ReadCorrections(path.c_str()), 0);
    EXPECT_EQ(ReadCorrections(path.c_str()), 0);
    EXPECT_EQ(ReadSRCorrections(path.c_str()), 0);
    EXPECT_EQ(CreateCorrection(3, 2, 0.1, 0.9), 0);
    EXPECT_EQ(CreateSRCorrection(16000, -0.5), 0);
    ExpectCorrections({{5, 4, 0, 1}, {5, 4, 0, 1}, {3, 2, 0.1, 0.9}});
    ASSERT_EQ(dSRCorrectionsList.size(), 2u);
    EXPECT_EQ(dSRCorrectionsList[1].SampleRate, 16000.0);
    EXPECT_EQ(dSRCorrectionsList[1].Shift, -0.5);

    // The points are copied out before and after the clearing and compared byte by byte, which
    // also works without knowing what the map holds.
    float before[CScoreMap::kPointsCount];
    dScoresMap.PutToArray(before);
    ClearAllCorrections();
    EXPECT_TRUE(dCorrectionsList.empty());
    EXPECT_TRUE(dSRCorrectionsList.empty());
    float after[CScoreMap::kPointsCount];
    dScoresMap.PutToArray(after);
    EXPECT_EQ(std::memcmp(before, after, sizeof(before)), 0) << "the score map stays";
}

// ---- Sample-rate corrections

struct TSRCase {
    const char* name;
    std::string text;
    int code;
    std::string out;
    std::vector<TOneSRCorrection> list;
};

// Test listings show the case name instead of the bytes of the record.
void PrintTo(const TSRCase& c, std::ostream* os) {
    *os << c.name;
}

// A bad SampleRate such as "8k" does not stop the reader as a bad number in the other sections
// does. The line is passed over, so a later valid line still counts, and without one the end
// marker reports the frequency as missing. A line that is no pair ends the reading with the code
// of GetPair.
const TSRCase kSRCases[] = {
    {"two_sections",
     "BOF SR Correction\nSampleRate = 8000\nShift = -0.2\nEOF SR Correction\n"
     "BOF SR Correction\nSampleRate = 16000\nShift = 0.1\nEOF SR Correction\n",
     0,
     "",
     {{8000, -0.2}, {16000, 0.1}}},
    {"bad_rate_ignored_then_missing",
     "BOF SR Correction\nSampleRate = 8k\nShift = 1\nEOF SR Correction\n",
     1,
     "Error! SR Correction frequency is not set. Check WEXA configuration file.\n",
     {}},
    {"bad_rate_ignored_later_line_counts",
     "BOF SR Correction\nSampleRate = 8k\nSampleRate = 11025\nShift = 1\nEOF SR Correction\n",
     0,
     "",
     {{11025, 1}}},
    {"shift_missing",
     "BOF SR Correction\nSampleRate = 8000\nEOF SR Correction\n",
     1,
     "Error! SR Correction value is not set. Check WEXA configuration file.\n",
     {}},
    {"pair_code", "BOF SR Correction\n=8000\n", 3, LineError("=8000\n"), {}},
};

class SRTable : public SettingsFile, public ::testing::WithParamInterface<TSRCase> {};

TEST_P(SRTable, Reads) {
    const TSRCase& c = GetParam();
    const std::string path = Write(c.text);
    ClearAllCorrections();
    const auto r = RunCaptured([&] { return ReadSRCorrections(path.c_str()); });
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    // Also checked after an error, where the cases expect an empty list. The assert protects the
    // indexing below.
    ASSERT_EQ(dSRCorrectionsList.size(), c.list.size());
    for (size_t i = 0; i < c.list.size(); ++i) {
        EXPECT_EQ(dSRCorrectionsList[i].SampleRate, c.list[i].SampleRate) << i;
        EXPECT_EQ(dSRCorrectionsList[i].Shift, c.list[i].Shift) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(ReadSRCorrections, SRTable, ::testing::ValuesIn(kSRCases),
                         [](const ::testing::TestParamInfo<TSRCase>& row) {
                             return std::string(row.param.name);
                         });

// ---- Score map section

struct TMapCase {
    // Two of the nine points are enough here: they tell the default map, which ends in 5 and 1,
    // from most of the maps in the table.
    const char* name;
    std::string text;
    int code;
    std::string out;
    float first;  // p0 afterwards
    float last;   // p8 afterwards
};

// Test listings show the case name instead of the bytes of the record.
void PrintTo(const TMapCase& c, std::ostream* os) {
    *os << c.name;
}

// The ninth score needs its closing ';': the refused line lacks it and gives -1. A scores line
// takes effect as soon as it is read, so the later of two wins and an unclosed section still
// changes the map. A closed section without such a line is an error, whereas a file without the
// section is not.
const TMapCase kMapCases[] = {
    {"one_line",
     "BOF Scores Map\nScoresLine = 5;4.8;4.6;4.0;3.4;2.8;2.2;1.6;1.2;\nEOF Scores Map\n", 0, "",
     5.0f, 1.2f},
    {"later_line_wins",
     "BOF Scores Map\nScoresLine=5;4.5;4;3.5;3;2.5;2;1.5;1;\n"
     "MyScoresLine=4.9;4.5;4;3.5;3;2.5;2;1.5;1.1;\nEOF Scores Map\n",
     0, "", 4.9f, 1.1f},
    {"no_scores_line", "BOF Scores Map\nOther = 1\nEOF Scores Map\n", 1,
     "Scores map reading error!\n", 5.0f, 1.0f},
    {"refused_line", "BOF Scores Map\nScoresLine = 5;4.5;4;3.5;3;2.5;2;1.5;1\nEOF Scores Map\n", -1,
     LineError("ScoresLine = 5;4.5;4;3.5;3;2.5;2;1.5;1\n"), 5.0f, 1.0f},
    {"repeated_section",
     "BOF Scores Map\nScoresLine=5;4.5;4;3.5;3;2.5;2;1.5;1;\nEOF Scores Map\nBOF Scores Map\n", 1,
     "A repeated section of the Scores Map was found.\n", 5.0f, 1.0f},
    {"unclosed_section", "BOF Scores Map\nScoresLine=4;4;4;3;3;2;2;1;0.5;\n", 0, "", 4.0f, 0.5f},
    {"pair_code", "BOF Scores Map\nScoresLine\n", 2, LineError("ScoresLine\n"), 5.0f, 1.0f},
    {"no_section", "ScoresLine=4;4;4;3;3;2;2;1;0.5;\n", 0, "", 5.0f, 1.0f},
};

class MapTable : public SettingsFile, public ::testing::WithParamInterface<TMapCase> {};

TEST_P(MapTable, Reads) {
    const TMapCase& c = GetParam();
    const std::string path = Write(c.text);
    // The failing cases expect the default ends 5 and 1, so the map must not carry points from an
    // earlier row.
    dScoresMap = CScoreMap();
    const auto r = RunCaptured([&] { return ReadScoreMap(path.c_str()); });
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    float points[CScoreMap::kPointsCount];
    dScoresMap.PutToArray(points);
    EXPECT_EQ(points[0], c.first);
    EXPECT_EQ(points[8], c.last);
    // Puts the default map back for the tests that follow, since the fixture does not.
    dScoresMap = CScoreMap();
}

INSTANTIATE_TEST_SUITE_P(ReadScoreMap, MapTable, ::testing::ValuesIn(kMapCases),
                         [](const ::testing::TestParamInfo<TMapCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(SettingsFile, WholeFileWithEverySection) {
    // The detector sections belong to none of the four readers and must be passed over without an
    // error. The same goes for each reader and the sections of the other three.
    const std::string path =
        Write("; wexa configuration\n" + kAllKeys +
              "BOF Detector\nName = SNR\nDetectorType = SNR\nEOF Detector\n"
              "BOF Base SNR\nSomeParameter = 1\nEOF Base SNR\n"
              "BOF SNR\nOther = 2\nEOF SNR\n"
              "BOF Correction\nIntStart=5\nIntEnd=4\nMult=0.5\nShift=2\nEOF Correction\n"
              "BOF SR Correction\nSampleRate=8000\nShift=-0.2\nEOF SR Correction\n"
              "BOF Scores Map\nScoresLine = 5; 4.8; 4.6; 4.0; 3.4; 2.8; 2.2; 1.6; 1.0;\nEOF Scores "
              "Map\n");
    ClearAllCorrections();
    const auto r = RunCaptured([&] {
        // The order in which the four calls run is not fixed by the language. That does not
        // matter, as each one opens the file itself and fills a different global.
        return ReadCommonSettings(path.c_str()) + ReadCorrections(path.c_str()) +
               ReadSRCorrections(path.c_str()) + ReadScoreMap(path.c_str());
    });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dCommonSettings.IntervalLength, 1.25f);
    // Exactly one entry shows that the SR Correction section was not taken for a score correction
    // too.
    ExpectCorrections({{5, 4, 2, 0.5}});
    ASSERT_EQ(dSRCorrectionsList.size(), 1u);
    EXPECT_EQ(dSRCorrectionsList[0].Shift, -0.2);
    // 4.25 lies halfway between the nodes 4.0 and 4.5, whose points are 4.6 and 4.8, so the map
    // gives 4.7.
    EXPECT_FLOAT_EQ(dScoresMap.MapScore(4.25f), 4.7f);
    dScoresMap = CScoreMap();
}

}  // namespace
