// Files mode of fenq end to end, run in process: the console form of the estimates, "-ratem",
// the failures with their numbered messages and exit codes, the channel options, the timing
// line, the reasons report, and byte-identical output from run to run.

#include "tests/fenq/FenqTestArgs.h"
#include "tests/support/FenqReports.h"
#include "tests/support/FenqSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace fenq_signals;

// The sample counts below depend on this rate: two seconds are 16000 samples here, while 4096
// samples last 0.512 s, so a signal can pass the sample limit and still be too short in seconds.
constexpr int kRate = 8000;

// The seed fixes the noise, so two calls with the same seed are expected to give the same samples.
// Tests copy the result and degrade the copy, which leaves the shared noise floor in both files of
// a pair.
TWave Speech(unsigned seed = 1) {
    TWave x = SyntheticSpeech(kRate, 12000.0, 4);
    AddNoise(x, 40.0, seed);
    return x;
}

// A source and a test file on disk for one test.
struct TPair {
    TTempFile source{"source.wav"};
    TTempFile test{"test.wav"};

    // The checks here are EXPECT_TRUE because the ASSERT macros return from the function, which a
    // constructor does not allow. A failed write therefore marks the test as failed but lets it
    // run on.
    TPair(const TWave& s, const TWave& t) {
        EXPECT_TRUE(WriteWav(source.path(), s, kRate));
        EXPECT_TRUE(WriteWav(test.path(), t, kRate));
    }
};

// The value of a console line "<label><number>" printed with "%3.2lf" (or "%f" for the
// timing line), checked to be exactly that line; NaN when the line has another form.
double LineValue(const std::string& line, const std::string& label, const char* format,
                 const std::string& suffix = "") {
    // The length test comes before the suffix comparison, so the subtraction there cannot wrap
    // below zero and label and suffix cannot overlap. With "Calculating time " (17 characters) and
    // " sec." (5), a line under 22 characters is refused.
    if (line.compare(0, label.size(), label) != 0 || line.size() < label.size() + suffix.size() ||
        line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nan("");
    }
    const std::string number =
        line.substr(label.size(), line.size() - label.size() - suffix.size());
    double value = 0.0;
    char rest = 0;
    // The extra %c catches anything left after the number: "4.50" converts one item and passes,
    // "4.50x" converts two and an empty text converts none, so both of those are refused.
    if (std::sscanf(number.c_str(), "%lf%c", &value, &rest) != 1) {
        return std::nan("");
    }
    char printed[64];
    // Printing the parsed value again and comparing the texts checks the format as well as the
    // number. "4.5" parses but prints back as "4.50", so it gives NaN; leading blanks, which
    // sscanf skips, are caught the same way.
    std::snprintf(printed, sizeof(printed), format, value);
    return number == printed ? value : std::nan("");
}

// The extra words go after the fixed ones, so they cannot shift the two paths away from their
// options. The program name is not part of this list, as TArgs puts it in front.
TMainRun Files(const std::string& source, const std::string& test,
               std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-nologo", "-mode", "files", "-src", "file", source,
                                     "-tstf", test};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunLocalMain(args);
}

// Identical files must reach the top of each scale: 100.00 percent, 5.00 for MOS and 4.50 for
// PESQ. The whole console text is compared, so an additional line or a changed blank fails the
// test.
TEST(FilesMode, AFileAgainstItselfPrintsTheTopEstimatesInTheirExactForm) {
    const TWave x = Speech();
    TPair files(x, x);
    struct TCase {
        std::vector<std::string> options;
        const char* estimates;
    };
    // The cases fix how the rating letters are read. "MOS%" selects percent and MOS and still
    // prints percent first, so neither letter case nor order matters and the O and S add nothing.
    // Without the option percent and MOS appear; with an empty text the percentage alone remains.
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

// Negating each sample turns a correlation of +1 into -1. The percentage follows it down to
// -100.00, whereas MOS stops at 1.00, the bottom of its scale, so a negative percentage is a valid
// result in this mode.
TEST(FilesMode, NaturalnessRatesTheWaveformCorrelation) {
    const TWave x = Speech();
    TWave inverted = x;
    for (double& v : inverted) {
        v = -v;
    }
    TTempFile source("source.wav");
    TTempFile minus("inverted.wav");
    ASSERT_TRUE(WriteWav(source.path(), x, kRate));
    ASSERT_TRUE(WriteWav(minus.path(), inverted, kRate));
    const std::vector<std::string> naturalness = {"-qt", "naturalness", "-ratem", "%m"};
    const TMainRun same = Files(source.path(), source.path(), naturalness);
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.output, "File Quality is \n\tPercent value\t100.00\n\tMOS value    \t5.00\n");
    const TMainRun opposite = Files(source.path(), minus.path(), naturalness);
    EXPECT_EQ(opposite.status, 0);
    EXPECT_EQ(opposite.output,
              "File Quality is \n\tPercent value\t-100.00\n\tMOS value    \t1.00\n");
}

// The two runs read the same files and request no timing line, so their texts can be compared byte
// for byte. A timing line would differ between runs.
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
    // The percentage bounds are strict, which rules out the result of an identical pair, while MOS
    // and PESQ may touch the ends of their scales. A line of the wrong form also fails here, since
    // NaN makes each of these comparisons false.
    EXPECT_GT(percent, 0.0);
    EXPECT_LT(percent, 100.0);
    EXPECT_GE(mos, 1.0);
    EXPECT_LE(mos, 5.0);
    EXPECT_GE(pesq, 1.0);
    EXPECT_LE(pesq, 4.5);
}

// One failing run: both signals with their own rates, the extra options, and the exit code and
// first message expected. The shared closing message is left out of the rows and added when the
// output is compared.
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
    // These signals fix the order of the checks too. 3000 samples miss the 4096 limit. 11200
    // samples pass it but last 1.4 s at 8000 Hz, so they reach the two-second check and give 16 or
    // 17 instead of 8 or 9.
    const TWave tooFew(3000, 100.0);
    const TWave underTwoSeconds(11200, 100.0);
    // 1500 samples are also below 4096, yet the expected codes are 6 and 7, so the rate has to be
    // refused before the samples are counted.
    const TWave slow(1500, 100.0);  // 30 s at 50 Hz
    // 80000 samples are enough by count but far too short in time. Code 4 is expected, so the
    // upper rate limit must be applied before the duration check.
    const TWave fast(80000, 100.0);  // 4 ms at 20 MHz
    // In each row one side or one option is bad and the rest is valid, so the code identifies the
    // cause. The cut and "-acr" rows use good speech on both sides, which leaves the options as
    // the reason for failing.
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
        // A failure prints two messages, the specific one and then the common closing line, and no
        // "File Quality is" heading. The full comparison would catch estimates printed after an
        // error.
        EXPECT_EQ(run.output, std::string(c.message) + "Error: Can't calculate Quality!\n");
    }
}

// A missing file and a file of zero bytes must end alike. The code tells which side failed, 1 for
// the source and 2 for the test file, because the other side is a good file in each case.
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
    // WAV samples are interleaved by frame, so channel 0 is pushed before channel 1 for each
    // index. Swapping the two lines would make "-channel-src 1" select the noise. The noise was
    // sized from the speech, so n[i] stays in range.
    for (std::size_t i = 0; i < s.size(); ++i) {
        stereo.push_back(n[i]);
        stereo.push_back(s[i]);
    }
    TTempFile source("stereo.wav");
    TTempFile test("mono.wav");
    ASSERT_TRUE(WriteWav(source.path(), stereo, kRate, 2));
    // The mono file gets the same 16-bit samples as channel 1, so selecting that channel compares
    // equal data and has to print the top estimates.
    ASSERT_TRUE(WriteWav(test.path(), s, kRate));
    const TMainRun selected = Files(source.path(), test.path(), {"-channel-src", "1"});
    EXPECT_EQ(selected.output, "File Quality is \n\tPercent value\t100.00\n\tMOS value    \t5.00\n");
    // Without the option the noise channel must affect the result. This run shows that the perfect
    // score above comes from the channel selection and not from the files as such.
    const TMainRun mixed = Files(source.path(), test.path());
    EXPECT_EQ(mixed.status, 0);
    EXPECT_NE(mixed.output, selected.output);
}

// With no rating option the console holds the heading, percent and MOS, and the timing line makes
// four. The report goes to its own file, so a fifth line would mean that it leaked to the console.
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
    // The duration changes from run to run, so its form is checked and not its value: "%f"
    // requires six decimals, as in "0.125000 sec.".
    EXPECT_FALSE(std::isnan(LineValue(lines[3], "Calculating time ", "%f", " sec.")));
    EXPECT_EQ(run.output.back(), '\n');
    std::ifstream in(reasons.path());
    const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(report.empty());
}

TEST(FilesMode, TheJSONReasonsReportStatesWhatTheTextReportStates) {
    const TWave x = Speech();
    TWave y = BandPass(x, kRate, 300.0, 2500.0);
    AddNoise(y, 300.0, 5);
    TPair files(x, y);
    TTempFile text("reasons.txt");
    TTempFile json("reasons.json");
    const TMainRun textRun = Files(files.source.path(), files.test.path(),
                                   {"-ratem", "%mp", "-fau", text.path()});
    const TMainRun jsonRun = Files(files.source.path(), files.test.path(),
                                   {"-ratem", "%mp", "-fau", json.path(), "-output", "json"});
    EXPECT_EQ(textRun.status, 0);
    EXPECT_EQ(jsonRun.output, textRun.output);
    const std::string report = ReadText(json.path());
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.back(), '\n');
    const rapidjson::Document d = fenq_reports::Parse(report);
    ASSERT_TRUE(d.IsObject() && d.HasMember("FenqReport"));
    const rapidjson::Value& r = d["FenqReport"];
    fenq_reports::ExpectSameReport(r, ReadText(text.path()));
    // The estimates of the console, at full precision.
    const std::vector<std::string> lines = Lines(jsonRun.output);
    ASSERT_EQ(lines.size(), 4u);
    ASSERT_TRUE(r.HasMember("QualityResults"));
    const rapidjson::Value& q = r["QualityResults"];
    fenq_reports::ExpectSameValue(q["Percent"], lines[1].substr(lines[1].rfind('\t') + 1));
    fenq_reports::ExpectSameValue(q["MOS"], lines[2].substr(lines[2].rfind('\t') + 1));
    fenq_reports::ExpectSameValue(q["PESQ"], lines[3].substr(lines[3].rfind('\t') + 1));
}

// "<value>;\t<value>" with decimal commas: the two values, or false for another form.
bool PairLine(const std::string& line, double& source, double& test) {
    // The separator is two characters long, hence the second value starts at tab + 2. If the first
    // value is refused, the second is not parsed, and the outputs are meaningful just when the
    // function returns true.
    const std::size_t tab = line.find(";\t");
    if (tab == std::string::npos) {
        return false;
    }
    auto value = [](std::string text, double& out) {
        const std::size_t comma = text.find(',');
        // The distance from the comma to the end must be 3, the comma and two decimals: "12,34"
        // has size 5 and its comma at 2, so it passes, while "12,345" gives 4 and is refused. A
        // point anywhere is refused as well, since it would mean the wrong decimal sign.
        if (comma == std::string::npos || text.size() - comma != 3 ||
            text.find('.') != std::string::npos) {
            return false;
        }
        // The text is a by-value copy, so replacing the comma leaves the line unchanged. sscanf
        // expects a point in the default C locale and would otherwise stop at the comma.
        text[comma] = '.';
        char rest = 0;
        return std::sscanf(text.c_str(), "%lf%c", &out, &rest) == 1;
    };
    return value(line.substr(0, tab), source) && value(line.substr(tab + 2), test);
}

TEST(FilesMode, SpectrumPairsComeOutAsTextLinesOrAsJSONWithEveryCount) {
    const TWave x = Speech();
    const TWave y = BandPass(x, kRate, 0.0, 1200.0);
    TPair files(x, y);
    for (int count : {8, 16, 32}) {
        SCOPED_TRACE(count);
        TTempFile text("pairs.txt");
        TTempFile json("pairs.json");
        TTempFile reasons("reasons.json");
        const TMainRun textRun = Files(files.source.path(), files.test.path(),
                                       {"-specp", std::to_string(count), text.path()});
        const TMainRun jsonRun =
            Files(files.source.path(), files.test.path(),
                  {"-specp", std::to_string(count), json.path(), "-output", "json", "-fau",
                   reasons.path()});
        EXPECT_EQ(textRun.status, 0);
        EXPECT_EQ(jsonRun.output, textRun.output);  // the file changes nothing on the console

        const std::string content = ReadText(text.path());
        ASSERT_FALSE(content.empty());
        EXPECT_EQ(content.back(), '\n');
        const std::vector<std::string> lines = Lines(content);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(count));
        std::vector<double> source;
        std::vector<double> test;
        for (const std::string& line : lines) {
            double s = 0;
            double t = 0;
            ASSERT_TRUE(PairLine(line, s, t)) << line;
            source.push_back(s);
            test.push_back(t);
        }
        EXPECT_EQ(std::max(*std::max_element(source.begin(), source.end()),
                           *std::max_element(test.begin(), test.end())),
                  100.0);
        EXPECT_LT(test.back(), source.back());  // the test has lost its high band

        const rapidjson::Document d = fenq_reports::Parse(ReadText(json.path()));
        ASSERT_TRUE(d.IsObject() && d.HasMember("SpectrumPairs"));
        const rapidjson::Value& pairs = d["SpectrumPairs"];
        EXPECT_EQ(pairs["PairsNumber"].GetInt(), count);
        ASSERT_EQ(pairs["Pairs"].Size(), static_cast<rapidjson::SizeType>(count));
        for (int i = 0; i < count; ++i) {
            const rapidjson::Value& pair = pairs["Pairs"][static_cast<rapidjson::SizeType>(i)];
            EXPECT_NEAR(pair["Reference"].GetDouble(), source[static_cast<std::size_t>(i)], 0.005);
            EXPECT_NEAR(pair["Test"].GetDouble(), test[static_cast<std::size_t>(i)], 0.005);
        }
        // The same pairs reach the reasons report.
        const rapidjson::Document r = fenq_reports::Parse(ReadText(reasons.path()));
        ASSERT_TRUE(r.IsObject() && r.HasMember("FenqReport"));
        ASSERT_TRUE(r["FenqReport"].HasMember("SpectrumPairs"));
        EXPECT_TRUE(r["FenqReport"]["SpectrumPairs"] == pairs);
    }
}

TEST(FilesMode, SpectrumPairsWithoutSpectraLeaveTheirMessageInTheFile) {
    const TWave x = Speech();
    TPair files(x, x);
    TTempFile pairs("pairs.txt");
    TTempFile reasons("reasons.json");
    // Naturalness runs no pass: there are no spectra to read.
    const TMainRun text = Files(files.source.path(), files.test.path(),
                                {"-qt", "naturalness", "-specp", "8", pairs.path()});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(ReadText(pairs.path()), "Source file is too short!\n");
    // With JSON output the file stays a JSON document, and the message is its "Error".
    const TMainRun json = Files(files.source.path(), files.test.path(),
                                {"-qt", "naturalness", "-specp", "8", pairs.path(), "-fau",
                                 reasons.path(), "-output", "json"});
    EXPECT_EQ(json.status, 0);
    const rapidjson::Document d = fenq_reports::Parse(ReadText(pairs.path()));
    ASSERT_TRUE(d.IsObject() && d.HasMember("SpectrumPairs")) << ReadText(pairs.path());
    const rapidjson::Value& p = d["SpectrumPairs"];
    EXPECT_EQ(p["PairsNumber"].GetInt(), 0);
    EXPECT_EQ(p["Pairs"].Size(), 0u);
    EXPECT_STREQ(p["Error"].GetString(), "Source file is too short!");
    const rapidjson::Document r = fenq_reports::Parse(ReadText(reasons.path()));
    ASSERT_TRUE(r.IsObject() && r.HasMember("FenqReport"));
    EXPECT_FALSE(r["FenqReport"].HasMember("SpectrumPairs"));
}

// A reasons or spectrum-pairs file that cannot be written (missing folder, a directory, a full
// disk): the quality lines stay, a message names the file on stderr, and the run ends with 121.
TEST(FilesMode, AnOutputFileThatCannotBeWrittenEndsWithItsOwnStatus) {
    const TWave x = Speech();
    TPair files(x, x);
    const std::string quality =
        "File Quality is \n\tPercent value\t100.00\n\tMOS value    \t5.00\n";
    const std::string folder = testing::TempDir();
    for (const char* format : {"txt", "json"}) {
        for (const std::string& path :
             {std::string("/nonexistent-dir-fenq/out.txt"), folder, std::string("/dev/full")}) {
            SCOPED_TRACE(std::string(format) + " " + path);
            const TMainRun reasons =
                Files(files.source.path(), files.test.path(), {"-fau", path, "-output", format});
            EXPECT_EQ(reasons.status, 121);
            EXPECT_EQ(reasons.output, quality);
            EXPECT_EQ(reasons.errors,
                      "Error: the reasons file (-fau) '" + path + "' cannot be written.\n");
            const TMainRun pairs = Files(files.source.path(), files.test.path(),
                                         {"-specp", "16", path, "-output", format});
            EXPECT_EQ(pairs.status, 121);
            EXPECT_EQ(pairs.output, quality);
            EXPECT_EQ(pairs.errors, "Error: the spectrum-pairs file (-specp) '" + path +
                                        "' cannot be written.\n");
        }
    }
    // Both at once: both are named, and a writable one is still written.
    TTempFile good("reasons.txt");
    const TMainRun both = Files(files.source.path(), files.test.path(),
                                {"-fau", good.path(), "-specp", "8", "/dev/full"});
    EXPECT_EQ(both.status, 121);
    EXPECT_NE(ReadText(good.path()).find("Value Name"), std::string::npos);
}

// A run that fails leaves earlier reasons and pairs files byte for byte and creates none.
TEST(FilesMode, AFailedComparisonLeavesEarlierOutputFilesAsTheyWere) {
    const TWave x = Speech();
    TWave y = x;
    y.resize(20000);  // too short to compare
    TPair files(x, y);
    TTempFile reasons("reasons.txt");
    TTempFile pairs("pairs.txt");
    { std::ofstream(reasons.path()) << "earlier reasons\n"; }
    { std::ofstream(pairs.path()) << "earlier pairs\n"; }
    TTempFile fresh("fresh.txt");
    for (const std::vector<std::string>& outputs :
         {std::vector<std::string>{"-fau", reasons.path(), "-specp", "8", pairs.path()},
          std::vector<std::string>{"-fau", fresh.path(), "-output", "json"}}) {
        const TMainRun run = Files(files.source.path(), files.test.path(), outputs);
        EXPECT_EQ(run.status, 13);  // the test file's sound data is too short
    }
    EXPECT_EQ(ReadText(reasons.path()), "earlier reasons\n");
    EXPECT_EQ(ReadText(pairs.path()), "earlier pairs\n");
    EXPECT_FALSE(std::ifstream(fresh.path()).good());
}

// The slips that would have an output destroy a recording: every spelling of an input's path
// as the reasons or spectrum-pairs file is refused before anything is read or written, with
// status 120, and both recordings keep every byte.
TEST(FilesMode, AnOutputThatNamesAnInputIsRefusedBeforeAnythingIsWritten) {
    const TWave x = Speech();
    TWave y = x;
    AddNoise(y, 300.0, 2);
    TPair files(x, y);
    const std::string source = files.source.path();
    const std::string test = files.test.path();
    const std::string sourceBytes = ReadText(source);
    const std::string testBytes = ReadText(test);
    TTempFile hard("hard.wav");
    TTempFile soft("soft.wav");
    ASSERT_EQ(link(test.c_str(), hard.c_str()), 0);
    ASSERT_EQ(symlink(test.c_str(), soft.c_str()), 0);
    const std::string folder = test.substr(0, test.rfind('/'));
    const std::string dotted = folder + "/./" + test.substr(test.rfind('/') + 1);

    struct TCase {
        std::vector<std::string> outputs;
        std::string named;  // the output path as the message names it
        const char* what;
        const char* input;
    };

    const TCase cases[] = {
        {{"-fau", test}, test, "reasons file (-fau)", "the test file"},
        {{"-fau", source}, source, "reasons file (-fau)", "the source file"},
        {{"-specp", "8", test}, test, "spectrum-pairs file (-specp)", "the test file"},
        {{"-specp", "16", source, "-output", "json"},
         source,
         "spectrum-pairs file (-specp)",
         "the source file"},
        {{"-fau", hard.path()}, hard.path(), "reasons file (-fau)", "the test file"},
        {{"-fau", soft.path()}, soft.path(), "reasons file (-fau)", "the test file"},
        {{"-fau", dotted, "-echo-tst", "on"}, dotted, "reasons file (-fau)", "the test file"},
        {{"-fau", "/tmp/fenq-absent.txt", "-specp", "8", test},
         test,
         "spectrum-pairs file (-specp)",
         "the test file"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.named);
        const TMainRun run = Files(source, test, c.outputs);
        EXPECT_EQ(run.status, 120);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, std::string("Error: the ") + c.what + " '" + c.named + "' names " +
                                  c.input + "; nothing is written.\n");
        EXPECT_EQ(ReadText(source), sourceBytes);
        EXPECT_EQ(ReadText(test), testBytes);
    }
    EXPECT_FALSE(std::ifstream("/tmp/fenq-absent.txt").good());
}

// A copy of a WAV file changed by a sox effect; false when sox is not there or fails.
bool SoxEffect(const std::string& in, const std::string& out, const std::string& effect) {
    // The -R option makes sox repeatable and -D turns dithering off, so the effect is the only
    // change to the samples. The effect text stays unquoted so that the shell splits "gain -1"
    // into two arguments.
    const std::string command = "sox -R -D '" + in + "' '" + out + "' " + effect + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

TEST(FilesMode, TheDisturbanceOptionsKeepAnIdenticalPairAtTheTopAndLowerPitchAndLevelChanges) {
    const TWave x = Speech();
    TTempFile source("source.wav");
    ASSERT_TRUE(WriteWav(source.path(), x, kRate));
    const std::vector<std::string> both = {"-hist-pitch", "on", "on", "-hist-levels", "on", "on",
                                           "on"};
    // An identical pair has no pitch or level difference, so turning on all the disturbance
    // options must not cost it anything in any of the three quality modes.
    for (const char* mode : {"quality", "quality-by-snr", "quality-by-smf"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> options = {"-qt", mode};
        options.insert(options.end(), both.begin(), both.end());
        const TMainRun run = Files(source.path(), source.path(), options);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, "File Quality is \n\tPercent value\t100.00\n\tMOS value    \t5.00\n");
    }

    // The same words spoken 5 Hz higher; level changes made by sox.
    TWave higher = SyntheticSpeechAt(115.0, kRate, 12000.0, 4);
    // The noise level and seed equal the defaults of Speech(), so the pitch is what sets this file
    // apart from the source.
    AddNoise(higher, 40.0, 1);
    TTempFile pitched("higher.wav");
    ASSERT_TRUE(WriteWav(pitched.path(), higher, kRate));
    struct TCase {
        const char* change;
        const char* soxEffect;  // null: the pitched file
        std::vector<std::string> options;
    };
    // The pitch case needs no sox and comes first, so it has already been checked if a later case
    // ends the test for lack of sox.
    const TCase cases[] = {
        {"pitch", nullptr, {"-hist-pitch", "on", "on"}},
        {"gain", "gain -1", {"-hist-levels", "on", "on", "on"}},
        {"tremolo", "tremolo 20 20", {"-hist-levels", "on", "on", "on"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.change);
        TTempFile changed("changed.wav");
        // GTEST_SKIP returns from the whole test, not just from this pass of the loop, so the
        // remaining cases are not run either.
        if (c.soxEffect != nullptr && !SoxEffect(source.path(), changed.path(), c.soxEffect)) {
            GTEST_SKIP() << "sox is not available";
        }
        const std::string test = c.soxEffect != nullptr ? changed.path() : pitched.path();
        // The baseline rates the same changed file without the disturbance options, so the drop
        // measured below comes from the options and not from the change alone. "-ratem %" leaves
        // two console lines, the heading and the percentage.
        const std::vector<std::string> plainOptions = {"-qt", "quality-by-smf", "-ratem", "%"};
        std::vector<std::string> options = plainOptions;
        options.insert(options.end(), c.options.begin(), c.options.end());
        const std::vector<std::string> a = Lines(Files(source.path(), test, plainOptions).output);
        const std::vector<std::string> b = Lines(Files(source.path(), test, options).output);
        ASSERT_EQ(a.size(), 2u);
        ASSERT_EQ(b.size(), 2u);
        const double before = LineValue(a[1], "\tPercent value\t", "%3.2lf");
        const double after = LineValue(b[1], "\tPercent value\t", "%3.2lf");
        EXPECT_GT(before, 80.0);  // the penalties apply above 80 only
        // The drop must exceed one point, well above the two-decimal rounding of the console: with
        // 95.00 before, 94.00 after would still fail and 93.99 would pass.
        EXPECT_LT(after, before - 1.0);
    }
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
