// Files mode of fenq end to end, run in process: the console form of the estimates, "-ratem",
// the failures with their numbered messages and exit codes, the channel options, the timing
// line, the reasons report, and byte-identical output from run to run.

#include "tests/fenq/FenqTestArgs.h"
#include "tests/support/FenqSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace fenq_signals;

constexpr int kRate = 8000;

TWave Speech(unsigned seed = 1) {
    TWave x = SyntheticSpeech(kRate, 12000.0, 4);
    AddNoise(x, 40.0, seed);
    return x;
}

// A source and a test file on disk for one test.
struct TPair {
    TTempFile source{"source.wav"};
    TTempFile test{"test.wav"};

    TPair(const TWave& s, const TWave& t) {
        EXPECT_TRUE(WriteWav(source.path(), s, kRate));
        EXPECT_TRUE(WriteWav(test.path(), t, kRate));
    }
};

// The value of a console line "<label><number>" printed with "%3.2lf" (or "%f" for the
// timing line), checked to be exactly that line; NaN when the line has another form.
double LineValue(const std::string& line, const std::string& label, const char* format,
                 const std::string& suffix = "") {
    if (line.compare(0, label.size(), label) != 0 || line.size() < label.size() + suffix.size() ||
        line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nan("");
    }
    const std::string number =
        line.substr(label.size(), line.size() - label.size() - suffix.size());
    double value = 0.0;
    char rest = 0;
    if (std::sscanf(number.c_str(), "%lf%c", &value, &rest) != 1) {
        return std::nan("");
    }
    char printed[64];
    std::snprintf(printed, sizeof(printed), format, value);
    return number == printed ? value : std::nan("");
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TMainRun Files(const std::string& source, const std::string& test,
               std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-nologo", "-mode", "files", "-src", "file", source,
                                     "-tstf", test};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunLocalMain(args);
}

TEST(FilesMode, AFileAgainstItselfPrintsTheTopEstimatesInTheirExactForm) {
    const TWave x = Speech();
    TPair files(x, x);
    struct TCase {
        std::vector<std::string> options;
        const char* estimates;
    };
    const TCase cases[] = {
        {{}, "\tPercent value\t100.00\n\tMOS value    \t5.00\n"},
        {{"-ratem", "%mp"},
         "\tPercent value\t100.00\n\tMOS value    \t5.00\n\tPESQ value   \t4.50\n"},
        {{"-ratem", "p"}, "\tPESQ value   \t4.50\n"},
        {{"-ratem", "m"}, "\tMOS value    \t5.00\n"},
        {{"-ratem", "MOS%"}, "\tPercent value\t100.00\n\tMOS value    \t5.00\n"},
        {{"-ratem", ""}, "\tPercent value\t100.00\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.estimates);
        const TMainRun run = Files(files.source.path(), files.test.path(), c.options);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, std::string("File Quality is \n") + c.estimates);
    }
}

TEST(FilesMode, ADegradedCopyPrintsItsEstimatesTheSameWayOnEveryRun) {
    const TWave x = Speech();
    TWave y = x;
    AddNoise(y, 600.0, 9);
    TPair files(x, y);
    const TMainRun first = Files(files.source.path(), files.test.path(), {"-ratem", "%mp"});
    const TMainRun second = Files(files.source.path(), files.test.path(), {"-ratem", "%mp"});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.output, second.output);
    const std::vector<std::string> lines = Lines(first.output);
    ASSERT_EQ(lines.size(), 4u) << first.output;
    EXPECT_EQ(lines[0], "File Quality is ");
    const double percent = LineValue(lines[1], "\tPercent value\t", "%3.2lf");
    const double mos = LineValue(lines[2], "\tMOS value    \t", "%3.2lf");
    const double pesq = LineValue(lines[3], "\tPESQ value   \t", "%3.2lf");
    EXPECT_GT(percent, 0.0);
    EXPECT_LT(percent, 100.0);
    EXPECT_GE(mos, 1.0);
    EXPECT_LE(mos, 5.0);
    EXPECT_GE(pesq, 1.0);
    EXPECT_LE(pesq, 4.5);
}

struct TFailureCase {
    const char* name;
    TWave source;
    std::uint32_t sourceRate;
    TWave test;
    std::uint32_t testRate;
    std::vector<std::string> options;
    int code;
    const char* message;
};

TEST(FilesMode, EveryFailurePrintsItsMessageAndEndsWithItsCode) {
    const TWave x = Speech();
    const TWave tooFew(3000, 100.0);
    const TWave underTwoSeconds(11200, 100.0);
    const TWave slow(1500, 100.0);  // 30 s at 50 Hz
    const TWave fast(80000, 100.0);  // 4 ms at 20 MHz
    const std::vector<TFailureCase> cases = {
        {"source too few", tooFew, kRate, x, kRate, {}, 8,
         "Error: Source sound signal duration is less than 4096 samples.\n"},
        {"test too few", x, kRate, tooFew, kRate, {}, 9,
         "Error: Test sound signal duration is less than 4096 samples.\n"},
        {"source rate over the limit", fast, 20000000, x, kRate, {}, 4,
         "Error: sampling frequency is not supported.\n"
         "Note: this software is working with sampling frequencies up to 16384000Hz\n"},
        {"source rate 50 Hz", slow, 50, x, kRate, {}, 6,
         "Error: sampling frequency (in source file) is not supported.\n"
         "Note: this software is working with sampling frequencies up to 16384000Hz\n"},
        {"test rate 50 Hz", x, kRate, slow, 50, {}, 7,
         "Error: sampling frequency (in degraded file) is not supported.\n"
         "Note: this software is working with sampling frequencies up to 16384000Hz\n"},
        {"source under 2 s", underTwoSeconds, kRate, x, kRate, {}, 16,
         "Error: Source file duration is too short (shorter than 2 seconds).\n"},
        {"test under 2 s", x, kRate, underTwoSeconds, kRate, {}, 17,
         "Error: Test file duration is too short (shorter than 2 seconds).\n"},
        {"source cut", x, kRate, x, kRate, {"-cut-src", "60000", "0"}, 32,
         "Error: Source file manual cut settings failed.\n"},
        {"test cut", x, kRate, x, kRate, {"-cut-tst", "0", "60000"}, 33,
         "Error: Test file manual cut settings failed.\n"},
        // 65536-point frames leave the active region shorter than two FFT halves.
        {"frames longer than the speech", x, kRate, x, kRate, {"-acr", "16"}, 12,
         "Error: Source file sound data is too short.\n"},
    };
    for (const TFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFile source("source.wav");
        TTempFile test("test.wav");
        ASSERT_TRUE(WriteWav(source.path(), c.source, c.sourceRate));
        ASSERT_TRUE(WriteWav(test.path(), c.test, c.testRate));
        const TMainRun run = Files(source.path(), test.path(), c.options);
        EXPECT_EQ(run.status, c.code);
        EXPECT_EQ(run.output, std::string(c.message) + "Error: Can't calculate Quality!\n");
    }
}

TEST(FilesMode, MissingAndUnreadableFilesGiveCodesOneAndTwo) {
    const TWave x = Speech();
    TTempFile good("good.wav");
    TTempFile empty("empty.wav");
    ASSERT_TRUE(WriteWav(good.path(), x, kRate));
    ASSERT_TRUE(WriteBytes(empty.path(), {}));
    struct TCase {
        std::string source;
        std::string test;
        int code;
        const char* message;
    };
    const TCase cases[] = {
        {"/nonexistent/source.wav", good.path(), 1, "Error opening source file!\n"},
        {empty.path(), good.path(), 1, "Error opening source file!\n"},
        {good.path(), "/nonexistent/test.wav", 2, "Error opening file under test (degraded)!\n"},
        {good.path(), empty.path(), 2, "Error opening file under test (degraded)!\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.source + " " + c.test);
        const TMainRun run = Files(c.source, c.test);
        EXPECT_EQ(run.status, c.code);
        EXPECT_EQ(run.output, std::string(c.message) + "Error: Can't calculate Quality!\n");
    }
}

TEST(FilesMode, TheSourceChannelOptionComparesThatChannelAlone) {
    // Stereo source: noise on channel 0, the speech on channel 1; the test is the speech.
    const TWave speech = Speech();
    TWave noise(speech.size(), 0.0);
    AddNoise(noise, 3000.0, 4);
    const std::vector<std::int16_t> s = ToShorts(speech);
    const std::vector<std::int16_t> n = ToShorts(noise);
    std::vector<std::int16_t> stereo;
    for (std::size_t i = 0; i < s.size(); ++i) {
        stereo.push_back(n[i]);
        stereo.push_back(s[i]);
    }
    TTempFile source("stereo.wav");
    TTempFile test("mono.wav");
    ASSERT_TRUE(WriteWav(source.path(), stereo, kRate, 2));
    ASSERT_TRUE(WriteWav(test.path(), s, kRate));
    const TMainRun selected = Files(source.path(), test.path(), {"-channel-src", "1"});
    EXPECT_EQ(selected.output, "File Quality is \n\tPercent value\t100.00\n\tMOS value    \t5.00\n");
    const TMainRun mixed = Files(source.path(), test.path());
    EXPECT_EQ(mixed.status, 0);
    EXPECT_NE(mixed.output, selected.output);
}

TEST(FilesMode, TimingAndTheReasonsReportComeAfterTheEstimates) {
    const TWave x = Speech();
    TWave y = x;
    AddNoise(y, 300.0, 2);
    TPair files(x, y);
    TTempFile reasons("reasons.txt");
    const TMainRun run = Files(files.source.path(), files.test.path(),
                               {"-tmc", "on", "-fau", reasons.path()});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 4u) << run.output;
    EXPECT_EQ(lines[0], "File Quality is ");
    EXPECT_FALSE(std::isnan(LineValue(lines[1], "\tPercent value\t", "%3.2lf")));
    EXPECT_FALSE(std::isnan(LineValue(lines[2], "\tMOS value    \t", "%3.2lf")));
    EXPECT_FALSE(std::isnan(LineValue(lines[3], "Calculating time ", "%f", " sec.")));
    EXPECT_EQ(run.output.back(), '\n');
    std::ifstream in(reasons.path());
    const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(report.empty());
}

}  // namespace

// The psychoacoustic filter, the equal-loudness normaliser and the level gradations, alone
// and together.
const std::vector<std::vector<std::string>> kPsychoOptions = {
    {"-psyf", "on"},
    {"-psyn", "on"},
    {"-grad", "on"},
    {"-psyf", "on", "-psyn", "on", "-grad", "on"},
};

TEST(FilesMode, APsychoacousticComparisonOfAFileWithItselfStaysAtTheTop) {
    for (const int rate : {8000, 16000, 48000}) {
        TWave x = SyntheticSpeech(rate, 12000.0, 3);
        AddNoise(x, 40.0, 3);
        TTempFile file("self.wav");
        ASSERT_TRUE(WriteWav(file.path(), x, static_cast<std::uint32_t>(rate)));
        for (const std::vector<std::string>& options : kPsychoOptions) {
            SCOPED_TRACE(testing::Message() << rate << " Hz " << options.size() << " words");
            const TMainRun run = Files(file.path(), file.path(), options);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.output,
                      "File Quality is \n\tPercent value\t100.00\n\tMOS value    \t5.00\n");
        }
    }
}

TEST(FilesMode, APsychoacousticComparisonOfADegradedCopyGivesItsOwnPercentage) {
    const TWave x = Speech();
    TWave y = x;
    AddNoise(y, 600.0, 9);
    TPair files(x, y);
    auto percent = [&](const std::vector<std::string>& options) {
        const TMainRun run = Files(files.source.path(), files.test.path(), options);
        EXPECT_EQ(run.status, 0);
        const std::vector<std::string> lines = Lines(run.output);
        return lines.size() == 3 ? LineValue(lines[1], "\tPercent value\t", "%3.2lf") : -1.0;
    };
    const double plain = percent({});
    for (const std::vector<std::string>& options : kPsychoOptions) {
        SCOPED_TRACE(options.size());
        const double value = percent(options);
        EXPECT_GT(value, 0.0);
        EXPECT_LT(value, 100.0);
        EXPECT_NE(value, plain);
    }
}

TEST(FilesMode, GradationsWithoutTheNormaliserAreRefused) {
    const TWave x = Speech();
    TPair files(x, x);
    const TMainRun run =
        Files(files.source.path(), files.test.path(), {"-grad", "on", "-psyn", "off"});
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.output, CapturedCmdError(45));
}

TEST(FilesMode, ARateBelowTheFiltersRangeIsComparedUnfiltered) {
    // The mask maker takes 4000 Hz and more: a 3000 Hz recording goes through unfiltered, so
    // "-psyf on" changes nothing there.
    constexpr int kLowRate = 3000;
    TWave x = SyntheticSpeech(kLowRate, 12000.0, 4);
    AddNoise(x, 40.0, 4);
    TWave y = x;
    AddNoise(y, 600.0, 8);
    TTempFile source("low_source.wav");
    TTempFile test("low_test.wav");
    ASSERT_TRUE(WriteWav(source.path(), x, kLowRate));
    ASSERT_TRUE(WriteWav(test.path(), y, kLowRate));
    const TMainRun self = Files(source.path(), source.path(), {"-psyf", "on"});
    EXPECT_EQ(self.status, 0);
    EXPECT_EQ(self.output, "File Quality is \n\tPercent value\t100.00\n\tMOS value    \t5.00\n");
    const TMainRun plain = Files(source.path(), test.path());
    const TMainRun filtered = Files(source.path(), test.path(), {"-psyf", "on"});
    EXPECT_EQ(filtered.status, 0);
    EXPECT_EQ(filtered.output, plain.output);
}
