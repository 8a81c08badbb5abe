/*
 * Checks the command line at three depths: the fields that ParseCommandLine fills in, the exit
 * status and text of local_main run inside the test process, and the built program started through
 * a shell. The in-process runs go through RunCaptured, so a case can compare exit status, standard
 * output and standard error separately. Expected texts are assembled from the shared constants and
 * small builders, and the banner is captured from PrintBanner, so its version text is not repeated
 * here. The tests that depend on which configuration file exists use a scratch folder and write
 * wexa.cfg into it partway through, so the order of their steps matters.
 */
#include "wexa/CommandLine.h"

#include "tests/wexa/WexaTestSupport.h"
#include "wexa/CommandLine_internal.h"
#include "wexa/DefaultConfig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using wexa_test::ArgList;
using wexa_test::RunCaptured;

// The graph mode reads its first input first, so a missing one shows that the dispatch chose
// it.
constexpr int kGraphNoInput = 4;
// The signal mode ran and could not read its input.
constexpr int kSignalNoInput = 3;

// Expected on standard output both for help, with status 0, and for a refused command line, with
// status 1. In the refused cases that print it, the reason goes to standard error, so the two
// texts are compared apart.
const std::string kUsage =
    "Usage:\n"
    "wexa <graph | analysis> ....\n"
    "Analysis Mode Usage:\n"
    "wexa analysis <report-file> <cfg-file> <wave-file> [int-len]\n"
    "Graph Mode Usage:\n"
    "wexa graph <report-file> <cfg-file> <wave-file-1> [wave-file-2]\n";

// The analysis run shows that it was reached by its complaint about a missing configuration.
constexpr int kAnalysisNoSettings = 2;
// The first sentence has the same text as kStartupNoConfig. A full analysis run without a readable
// configuration therefore shows it twice, once before the banner and once after it, and only the
// second is followed by the settings failure.
const std::string kAnalysisNoConfig =
    "Error! Could not open configuration file.\nSettings file loading failed!\n";

// The configuration that the run will read cannot be opened: said once before the banner.
const std::string kStartupNoConfig = "Error! Could not open configuration file.\n";

// Has no newline at its end, unlike the two messages below it. The comparisons are exact, so
// adding one here would fail the cases that expect this text. It answers both an unknown --mode
// value and an unknown first positional word.
const std::string kPoorMode = "Poor mode value. It should be analysis / graph / signal value.";
// Belongs to the positional form, where the interval is the fifth word; --time-interval reports
// through RangeError instead. It covers text without a leading number, "nan", and 1e50, which is
// beyond the largest float of about 3.4e38.
const std::string kPoorInterval = "Poor interval value! It must be float in seconds.\n";
// Positional signal form only, with exit status 5. The same kind of mistake in --threshold ends
// with status 1 and the RangeError text.
const std::string kPoorThreshold =
    "Poor ActiveThreshold value! ActiveThreshold will be in range from 0.0 to 1.0\n";

// Captures what PrintBanner writes, so the tests that compare whole outputs follow a change of
// version on their own. The fixed layout is checked once, in BannerLayout.
std::string Banner() {
    return RunCaptured([] {
               PrintBanner();
               return 0;
           })
        .out;
}

// Builds the whole line a run prints for a long option outside its range. RangeError("--channel",
// "[0, 9)") ends in "Bad --channel parameter value. It must be in range [0, 9).". The upper bound
// is exclusive: 9 is refused there, while 8 is accepted in
// JoinedValueCountsOnceTheLongFormApplies. The range is passed as text because large bounds print
// in short form, such as 1e+09.
std::string RangeError(const std::string& option, const std::string& range) {
    return "Bad parameter value. Error is: Bad " + option +
           " parameter value. It must be in range " + range + ".\n";
}

// Expected on standard error, with kUsage on standard output. Only the first stray word is named:
// "a.wav b.wav c.wav" after --input gives b.wav. In "--report --time-interval 1" the report takes
// the next option as its value, so the word left over is "1".
std::string Operand(const std::string& word) {
    return "wexa: unexpected operand '" + word +
           "' (one recording per run; see \"Many files\" in the README)\n";
}

// Runs the whole command line path inside the test process, parsing and then the chosen mode. The
// list is a named local captured by reference, so the argument array is still alive while
// local_main reads it.
wexa_test::TCaptured RunMain(const std::vector<std::string>& args) {
    ArgList list(args);
    return RunCaptured([&list] { return local_main(list.argc(), list.argv()); });
}

// Stops after parsing, so no mode starts and no input file is needed. Anything printed on the way
// is captured and dropped, and the 0 only satisfies RunCaptured. The result has to be judged from
// the returned fields, with cmd.run telling whether a run should follow.
TWexaCommand Parse(const std::vector<std::string>& args) {
    ArgList list(args);
    TWexaCommand cmd;
    RunCaptured([&] {
        cmd = ParseCommandLine(list.argc(), list.argv());
        return 0;
    });
    return cmd;
}

TEST(CommandLine, BannerLayout) {
    const std::string dashes(63, '-');
    const std::string banner = Banner();
    std::istringstream lines(banner);
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) {
        all.push_back(line);
    }
    // Must be an ASSERT, because the lines below index into the vector and a shorter banner would
    // read past its end.
    ASSERT_EQ(all.size(), 5u) << banner;
    EXPECT_EQ(all[0], "");
    EXPECT_EQ(all[1], dashes);
    // rfind with position 0 can match only at the start of the string, so a result of 0 means
    // "starts with". The size check after it then demands that some version text follows the
    // prefix.
    EXPECT_EQ(all[2].rfind("Korvath Wexameter - WEXA v.", 0), 0u) << all[2];
    EXPECT_GT(all[2].size(), std::string("Korvath Wexameter - WEXA v.").size());
    EXPECT_EQ(all[4], dashes);
    // getline drops the line ends and returns a last line even without one, so the count of five
    // would not notice a missing final newline.
    EXPECT_EQ(banner.back(), '\n');
}

// One row of the table: the arguments without the program name, and the exact result expected.
// Rows that reach a mode use names such as 'w' that must not exist in the working directory of the
// test, since their result is the failure to open that file.
struct TMainCase {
    const char* name;
    std::vector<std::string> args;
    int code;
    bool banner;      // the expected output starts with the banner
    std::string out;  // after the banner, if any
    std::string err;
};

// Test listings show the case name instead of the bytes of the record.
void PrintTo(const TMainCase& c, std::ostream* os) {
    *os << c.name;
}

// Every way the command line ends the run itself, and one run per mode that reaches it.
// clang-format off
const TMainCase kMainCases[] = {
    {"no_argument", {}, 0, true, kUsage, ""},
    {"one_argument_is_too_few", {"analysis"}, 0, true, kUsage, ""},
    {"help_alone_is_too_few", {"--help"}, 0, true, kUsage, ""},
    {"help_among_options", {"--help", "--input", "x.wav"}, 0, false, kUsage, ""},
    {"help_after_options", {"--input", "x.wav", "--help"}, 0, false, kUsage, ""},
    {"help_word_second", {"analysis", "-h", "r", "c"}, 0, true, kUsage, ""},
    {"help_word_first", {"/?", "a", "b"}, 0, true, kUsage, ""},
    {"help_words_slash_h", {"x", "/h", "y"}, 0, true, kUsage, ""},
    {"help_word_minus_q", {"-?", "y", "z"}, 0, true, kUsage, ""},
    {"help_word_untested_with_two", {"-h", "x"}, 1, false, kPoorMode, ""},
    {"range_error_before_help", {"--channel", "9", "--help"}, 1, false, RangeError("--channel", "[0, 9)"), ""},
    {"channel_9", {"--channel", "9"}, 1, false, RangeError("--channel", "[0, 9)"), ""},
    {"channel_negative", {"--channel", "-1"}, 1, false, RangeError("--channel", "[0, 9)"), ""},
    {"channel_overflow", {"--channel", "99999999999"}, 1, false, RangeError("--channel", "[0, 9)"), ""},
    {"input_rate_0", {"--input-rate", "0"}, 1, false, RangeError("--input-rate", "[1, 192001)"), ""},
    {"input_rate_high", {"--input-rate", "192001"}, 1, false, RangeError("--input-rate", "[1, 192001)"), ""},
    {"input_rate_text_is_0", {"--input-rate", "fast"}, 1, false, RangeError("--input-rate", "[1, 192001)"), ""},
    {"interval_10", {"--time-interval", "10"}, 1, false, RangeError("--time-interval", "[0.001, 10)"), ""},
    {"interval_tiny", {"--time-interval", "0.0009"}, 1, false, RangeError("--time-interval", "[0.001, 10)"), ""},
    {"interval_text_is_0", {"--time-interval", "abc"}, 1, false, RangeError("--time-interval", "[0.001, 10)"), ""},
    {"threshold_bound", {"--threshold", "1.0001"}, 1, false, RangeError("--threshold", "[0, 1)"), ""},
    {"threshold_nan", {"--threshold", "nan"}, 1, false, RangeError("--threshold", "[0, 1)"), ""},
    {"cut_begin_bound", {"--cut-begin", "1e9"}, 1, false, RangeError("--cut-begin", "[0, 1e+09)"), ""},
    {"cut_begin_beyond_float", {"--cut-begin", "1e50"}, 1, false, RangeError("--cut-begin", "[0, 1e+09)"), ""},
    {"cut_end_bound", {"--cut-end", "1e8"}, 1, false, RangeError("--cut-end", "[0, 1e+08)"), ""},
    {"cut_end_negative", {"--cut-end", "-0.5"}, 1, false, RangeError("--cut-end", "[0, 1e+08)"), ""},
    {"trim_bound", {"--trim-absolute", "100"}, 1, false, RangeError("--trim-absolute", "[0, 100)"), ""},
    {"long_mode_unknown", {"--mode", "graphs", "--input", "x"}, 1, false, kPoorMode, ""},
    {"unknown_option", {"--input", "x", "--inptu", "y"}, 1, false, kUsage, "wexa: unrecognized option '--inptu'\n"},
    {"missing_argument", {"--input", "x", "--config"}, 1, false, kUsage, "wexa: option '--config' requires an argument\n"},
    // One recording per run: a word that no option takes is refused, not dropped.
    {"second_recording", {"--input", "a.wav", "b.wav", "--report", "r.txt"}, 1, false, kUsage, Operand("b.wav")},
    {"glob_of_recordings", {"--input", "a.wav", "b.wav", "c.wav", "--report", "r.txt"}, 1, false, kUsage, Operand("b.wav")},
    {"value_whose_option_took_the_next_word", {"--input", "a.wav", "--report", "--time-interval", "1"}, 1, false, kUsage, Operand("1")},
    {"operand_before_the_options", {"a.wav", "--input", "b.wav"}, 1, false, kUsage, Operand("a.wav")},
    {"operand_after_the_end_of_options", {"--input", "a.wav", "--", "b.wav"}, 1, false, kUsage, Operand("b.wav")},
    {"operand_before_a_range_error", {"--input", "a.wav", "b.wav", "--channel", "9"}, 1, false, RangeError("--channel", "[0, 9)"), ""},
    {"joined_form_alone_is_positional", {"--config=a", "--input=b"}, 1, false, kPoorMode, ""},
    {"analysis_too_short", {"analysis", "r", "c"}, 1, false, kUsage, "Not enough parameters for analysis / graph mode. "},
    {"graph_too_short", {"graph", "r", "c"}, 1, false, kUsage, "Not enough parameters for analysis / graph mode. "},
    {"signal_too_short", {"signal", "w"}, 1, false, "Check Signal Mode Usage:\nwexa signal <wave-file> <ActiveThreshold>\n", ""},
    {"positional_mode_unknown", {"analyse", "r", "c", "w"}, 1, false, kPoorMode, ""},
    {"interval_no_number", {"analysis", "r", "c", "w", "abc"}, 1, false, kPoorInterval, ""},
    {"interval_out_of_float", {"analysis", "r", "c", "w", "1e50"}, 1, false, kPoorInterval, ""},
    {"interval_nan", {"analysis", "r", "c", "w", "nan"}, 1, false, kPoorInterval, ""},
    {"signal_threshold_high", {"signal", "w", "1.5"}, 5, false, kPoorThreshold, ""},
    {"signal_threshold_negative", {"signal", "w", "-0.1"}, 5, false, kPoorThreshold, ""},
    {"signal_threshold_text", {"signal", "w", "half"}, 5, false, kPoorThreshold, ""},
    {"signal_threshold_out_of_float", {"signal", "w", "1e50"}, 5, false, kPoorThreshold, ""},
    {"signal_threshold_nan", {"signal", "w", "nan"}, 5, false, kPoorThreshold, ""},
    {"run_signal", {"signal", "w", "1"}, kSignalNoInput, true, "Cannot open input file 'w'!\n", ""},
    {"run_long_signal", {"--mode", "signal", "--threshold", "1"}, kSignalNoInput, true, "Cannot open input file ''!\n", ""},
};

// clang-format on

class MainTable : public ::testing::TestWithParam<TMainCase> {};

TEST_P(MainTable, OutputAndExitStatus) {
    const TMainCase& c = GetParam();
    const wexa_test::TCaptured r = RunMain(c.args);
    EXPECT_EQ(r.code, c.code);
    // The banner is captured anew after the run has finished and is put in front only where the
    // row asks for it. Because the comparison covers the whole output, a banner printed before a
    // usage or range error fails the row.
    EXPECT_EQ(r.out, (c.banner ? Banner() : std::string()) + c.out);
    EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, MainTable, ::testing::ValuesIn(kMainCases),
                         [](const ::testing::TestParamInfo<TMainCase>& row) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and requires them to be unique, so a new row needs a fresh
                             // name of that form.
                             return std::string(row.param.name);
                         });

// --dedicated-time takes no value, so it can stand last. The -1 defaults of channel and trim lie
// outside the ranges their options accept, both of which start at 0, so a default can be told
// apart from a given 0.
TEST(CommandLine, LongFormDefaults) {
    const TWexaCommand cmd = Parse({"--input", "in.wav", "--dedicated-time"});
    ASSERT_TRUE(cmd.run);
    EXPECT_EQ(cmd.mode, "analysis");
    const WexaProcessParams& p = cmd.params;
    EXPECT_EQ(p.config, "wexa.cfg");
    EXPECT_EQ(p.input, "in.wav");
    EXPECT_EQ(p.report, "wexa_report.txt");
    EXPECT_EQ(p.channel, -1);
    EXPECT_EQ(p.interval, 0.68f);
    EXPECT_EQ(p.stream, nullptr);
    EXPECT_EQ(p.inputRate, 8000);
    EXPECT_EQ(p.cutBegin, 0.0f);
    EXPECT_EQ(p.cutEnd, 0.0f);
    EXPECT_EQ(p.trim, -1.0f);
    EXPECT_TRUE(p.dedicatedTime);
    EXPECT_EQ(cmd.threshold, 0.0f);
}

// The long form turns an input of "-" into the stdin stream while still keeping "-" as the name.
// The trim of 0 is an accepted value and differs from the default of -1, and 9.99 stays just below
// the exclusive bound of 10.
TEST(CommandLine, LongFormEveryOptionAndItsBounds) {
    // Values at the edges that are still accepted; "x" counts as 0 for --channel.
    const TWexaCommand cmd =
        Parse({"--config",    "my.cfg", "--input",         "-",       "--input-rate",    "192000",
               "--mode",      "signal", "--time-interval", "9.99",    "--threshold",     "1",
               "--cut-begin", "0.25",   "--cut-end",       "1.5",     "--trim-absolute", "0",
               "--channel",   "x",      "--report",        "out.json"});
    ASSERT_TRUE(cmd.run);
    const WexaProcessParams& p = cmd.params;
    EXPECT_EQ(p.config, "my.cfg");
    EXPECT_EQ(p.input, "-");
    EXPECT_EQ(p.stream, stdin);
    EXPECT_EQ(p.inputRate, 192000);
    EXPECT_EQ(cmd.mode, "signal");
    EXPECT_EQ(p.interval, 9.99f);
    EXPECT_EQ(cmd.threshold, 1.0f);
    EXPECT_EQ(p.cutBegin, 0.25f);
    EXPECT_EQ(p.cutEnd, 1.5f);
    EXPECT_EQ(p.trim, 0.0f);
    EXPECT_EQ(p.channel, 0);
    EXPECT_EQ(p.report, "out.json");
    EXPECT_FALSE(p.dedicatedTime);
}

// The separate word "--input" is what makes the long form apply here, and then the joined options
// before and after it count too. With joined options alone, as in the row
// joined_form_alone_is_positional, the words are read as positional and the first one fails as a
// mode.
TEST(CommandLine, JoinedValueCountsOnceTheLongFormApplies) {
    const TWexaCommand cmd = Parse({"--config=joined.cfg", "--input", "a", "--channel=8"});
    ASSERT_TRUE(cmd.run);
    EXPECT_EQ(cmd.params.config, "joined.cfg");
    EXPECT_EQ(cmd.params.channel, 8);
}

TEST(CommandLine, PositionalForms) {
    TWexaCommand cmd = Parse({"analysis", "rep.txt", "set.cfg", "-"});
    ASSERT_TRUE(cmd.run);
    EXPECT_EQ(cmd.mode, "analysis");
    EXPECT_EQ(cmd.params.report, "rep.txt");
    EXPECT_EQ(cmd.params.config, "set.cfg");
    EXPECT_EQ(cmd.params.input, "-");
    EXPECT_EQ(cmd.params.stream, nullptr) << "a positional '-' is a file name";
    EXPECT_EQ(cmd.params.interval, 0.68f);
    EXPECT_EQ(cmd.params.channel, -1);
    EXPECT_EQ(cmd.params.trim, -1.0f);

    cmd = Parse({"analysis", "r", "c", "w", "2"});
    EXPECT_EQ(cmd.params.interval, 2.0f);
    cmd = Parse({"analysis", "r", "c", "w", "0"});
    EXPECT_EQ(cmd.params.interval, 0.0f) << "0 leaves the interval to the configuration file";
    // Parsing stops at the first character that is not part of the number, so "1.5s" gives 1.5. A
    // word with no number in front, such as "abc", is refused instead.
    cmd = Parse({"analysis", "r", "c", "w", "1.5s"});
    EXPECT_EQ(cmd.params.interval, 1.5f) << "the leading number counts";

    cmd = Parse({"graph", "r", "c", "w1", "w2"});
    ASSERT_TRUE(cmd.run);
    EXPECT_EQ(cmd.params.input, "w1");
    EXPECT_EQ(cmd.input2, "w2");
    // In graph mode the fifth word is the second recording, not an interval, so the interval keeps
    // its default of 0.68.
    EXPECT_EQ(cmd.params.interval, 0.68f);

    cmd = Parse({"signal", "voice.wav", "0.25"});
    ASSERT_TRUE(cmd.run);
    EXPECT_EQ(cmd.params.input, "voice.wav");
    EXPECT_EQ(cmd.threshold, 0.25f);
}

// Each mode that reads a configuration is reached; the one it would read cannot be opened, so
// the start-up check names it before the banner.
TEST(CommandLine, RunsThatReadAMissingConfiguration) {
    // The expected status also selects how often the configuration is named on standard error:
    // twice for kAnalysisNoSettings, once for the graph rows. The graph rows end at their first
    // input, so that file must be missing as well as the configuration.
    const struct {
        std::vector<std::string> args;
        int code;
        std::string out;
        std::string config;  // named on standard error after each open error
    } cases[] = {
        {{"analysis", "r", "no-such-dir/c.cfg", "w", "2"},
         kAnalysisNoSettings,
         kAnalysisNoConfig,
         "no-such-dir/c.cfg"},
        {{"graph", "no-such-dir/r.json", "c", "w1", "w2"},
         kGraphNoInput,
         "Cannot open first input file 'w1'!\n",
         "c"},
        {{"--input", "w", "--dedicated-time", "--config", "no-such-dir/w.cfg"},
         kAnalysisNoSettings,
         kAnalysisNoConfig,
         "no-such-dir/w.cfg"},
        {{"--mode", "graph", "--input", "w", "--config", "c", "--report", "no-such-dir/r"},
         kGraphNoInput,
         "Cannot open first input file 'w'!\n",
         "c"},
    };

    for (const auto& c : cases) {
        const wexa_test::TCaptured r = RunMain(c.args);
        EXPECT_EQ(r.code, c.code) << c.args[0];
        // The order is part of the check: the open error comes first, then the banner, then what
        // the mode itself prints.
        EXPECT_EQ(r.out, kStartupNoConfig + Banner() + c.out) << c.args[0];
        const std::string named = "wexa: cannot open the configuration '" + c.config + "'\n";
        // The start-up check, and for the analysis the common settings' reader after it.
        EXPECT_EQ(r.err, c.code == kAnalysisNoSettings ? named + named : named) << c.args[0];
    }
}

// Without --config, from a folder without wexa.cfg and a program without an installed share/
// beside it (this test program's own folder has none): both places are named, the run ends with
// the configuration error. With ./wexa.cfg there the run names that file instead.
TEST(CommandLine, DefaultConfigurationWithShareMissing) {
    // These conditions are checked before the working directory changes. If the installed file
    // existed, the first run would have a configuration to fall back on and could not show the
    // message that names both places.
    const std::string installed = InstalledConfigPath();
    ASSERT_FALSE(installed.empty());
    ASSERT_NE(installed.find("/../share/wexa/wexa.cfg"), std::string::npos) << installed;
    ASSERT_FALSE(wexa_test::FileExists(installed));
    wexa_test::ScratchDir dir;
    char previous[4096];
    // The working directory belongs to the whole process, so the old one is saved here and
    // restored before the results are compared. Between the two changes there is no ASSERT, which
    // would return early and leave later tests in the scratch folder.
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    const wexa_test::TCaptured none = RunMain({"--input", "w.wav", "--report", "r.txt"});
    // Written only after the first run, which needs the folder without it. The value "abc" cannot
    // be read as an interval, so the second run opens the file but stops with the settings error,
    // before a recording matters.
    dir.Write("wexa.cfg", "BOF Common\nIntervalLength = abc\nEOF Common\n");
    const wexa_test::TCaptured local = RunMain({"--input", "w.wav", "--report", "r.txt"});
    ASSERT_EQ(chdir(previous), 0);

    EXPECT_EQ(none.code, kAnalysisNoSettings);
    EXPECT_EQ(none.out, kStartupNoConfig + Banner() + kAnalysisNoConfig);
    const std::string named = "wexa: cannot open the configuration 'wexa.cfg'\n";
    // The working folder's file is named first, then the installed one, and the last line comes
    // from the analysis trying wexa.cfg again after the banner.
    EXPECT_EQ(none.err, named + "wexa: no --config given, and the installed configuration '" +
                            installed + "' cannot be opened either\n" + named);
    EXPECT_EQ(local.code, kAnalysisNoSettings);
    // The quoted line still holds its newline, so the closing quote and the exclamation mark land
    // on the next output line. No open error precedes the banner, because the file does open and
    // only its content is refused.
    EXPECT_EQ(local.out, Banner() +
                             "Error parsing configuration file in line 'IntervalLength = abc\n'!"
                             "Settings file loading failed!\n");
    EXPECT_EQ(local.err, "wexa: reading the configuration ./wexa.cfg of the working folder\n");
}

// Calls the checkers directly to reach the null value, which must raise std::runtime_error with
// the option's name in the text. ADD_FAILURE runs only if the call returns, so a checker that
// accepts null fails the test.
TEST(CommandLine, ArgumentCheckers) {
    EXPECT_EQ(get_int_arg("--channel", "8", 0, 9), 8);
    EXPECT_EQ(get_float_arg("--threshold", "0.5", 0.0f, 1.0001f), 0.5f);
    try {
        get_int_arg("--channel", nullptr, 0, 9);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Bad --channel parameter value. Seems it is not set at all.");
    }
    try {
        get_float_arg("--time-interval", nullptr, 0.001f, 10.0f);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Bad --time-interval parameter value. Seems it is not set at all.");
    }
}

// The built program, run in dir with its own working directory.
int RunProgram(const std::string& dir, const std::string& args, std::string& out) {
    // The redirection is opened after the cd, while the file is read back from the test's own
    // folder, so dir has to be an absolute path for both to mean the same file. args is left
    // unquoted so that the shell splits it into words. Standard error is discarded, so callers can
    // judge only the status and standard output.
    const std::string outPath = dir + "/stdout.txt";
    const std::string command =
        "cd '" + dir + "' && '" WEXA_EXE "' " + args + " >'" + outPath + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    std::ifstream in(outPath);
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    // The shell passes on the exit code of its last command, here the program. WEXITSTATUS yields
    // 0 to 255, so -1 cannot be mistaken for a real exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The open error before the banner names the configuration this run reads, and nothing else:
// a named file that opens, a usage error and the signal mode (which reads none) stay silent.
// The build tree has no installed copy beside the program, so without ./wexa.cfg and without
// --config the run has no configuration.
TEST(WexaProgram, StartupNamesOnlyTheConfigurationOfTheRun) {
    wexa_test::ScratchDir dir;
    dir.Write("other.cfg", "BOF Common\nEOF Common\n");
    std::string out;
    EXPECT_EQ(RunProgram(dir.Path(), "--config other.cfg --mode none", out), 1);
    EXPECT_EQ(out, kPoorMode);

    RunProgram(dir.Path(), "--config other.cfg --input w.wav --report r.txt", out);
    // Only the start of the output is compared, since what follows the banner depends on the
    // missing w.wav. Starting with the banner already proves that no open error came before it.
    EXPECT_EQ(out.rfind(Banner(), 0), 0u) << out;

    RunProgram(dir.Path(), "--config missing.cfg --input w.wav --report r.txt", out);
    EXPECT_EQ(out.rfind(kStartupNoConfig + Banner(), 0), 0u) << out;

    // Relies on the scratch folder still having no wexa.cfg; that file is written only for the
    // last run below.
    EXPECT_EQ(RunProgram(dir.Path(), "--input w.wav --report r.txt", out), kAnalysisNoSettings);
    EXPECT_EQ(out, kStartupNoConfig + Banner() + kAnalysisNoConfig);

    EXPECT_EQ(RunProgram(dir.Path(), "signal w 2", out), 5);
    EXPECT_EQ(out, kPoorThreshold);
    // There is still no wexa.cfg here, so a start-up check that also ran for the signal mode would
    // put its error before the banner and fail this.
    RunProgram(dir.Path(), "signal w.wav 0.5", out);
    EXPECT_EQ(out.rfind(Banner(), 0), 0u) << out;

    // Without --config, ./wexa.cfg is the one the run reads.
    dir.Write("wexa.cfg", "BOF Common\nEOF Common\n");
    RunProgram(dir.Path(), "--input w.wav --report r.txt", out);
    EXPECT_EQ(out.rfind(Banner(), 0), 0u) << out;
}

}  // namespace
