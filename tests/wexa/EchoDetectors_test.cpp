// The echo detectors as the analysis run uses them: their results through the poor test, and
// the built program with the echo sections of the eighteen-detector test configuration switched
// on, on speech with and without sox's echo (tests/libs/sources/common/make_echoes.sh).
#include "detectors/QDetLib.h"
#include "tests/support/EchoFixtures.h"
#include "tests/wexa/WexaTestSupport.h"
#include "wexa/Analysis.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(EchoPoorTest, RulesOfTheFourDetectors) {
    TSProcessorResult r{};
    r.ready = 1;
    r.type = ctEchoMono;
    r.result.echoMono.level = -8.0;
    EXPECT_TRUE(IsPoorFrame(r, -20.0));
    r.result.echoMono.level = -25.0;
    EXPECT_FALSE(IsPoorFrame(r, -20.0));
    r.result.echoMono.level = 0.0;  // no echo
    EXPECT_FALSE(IsPoorFrame(r, -20.0));
    r = TSProcessorResult{};
    r.ready = 1;
    r.type = ctEchoCorr;
    r.result.echoCorr.correlation = 0.3;
    EXPECT_TRUE(IsPoorFrame(r, 0.5));
    r.result.echoCorr.correlation = 0.9;
    EXPECT_FALSE(IsPoorFrame(r, 0.5));
    r = TSProcessorResult{};
    r.ready = 1;
    r.type = ctEchoEchoC;
    r.result.echoEchoC.negResidualLevel = 5.0;
    EXPECT_TRUE(IsPoorFrame(r, 0.0));
    r = TSProcessorResult{};
    r.ready = 1;
    r.type = ctEchoRec;
    r.result.echoRec.level = 12.0;
    EXPECT_TRUE(IsPoorFrame(r, 10.0));
    r.result.echoRec.level = 3.0;
    EXPECT_FALSE(IsPoorFrame(r, 10.0));
}

// The eighteen-detector test configuration with the named detector's section as its only Detector
// section (the common and the base sections stay).
std::string WithSection(const std::string& name) {
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/../bench/all-detectors.cfg");
    std::string line;
    std::string out;
    std::string section;
    bool inside = false;
    bool wanted = false;
    while (std::getline(in, line)) {
        if (line == "BOF Detector") {
            inside = true;
            wanted = false;
            section.clear();
        }
        if (!inside) {
            out += line + "\n";
            continue;
        }
        section += line + "\n";
        wanted = wanted || line == "Name = " + name;
        if (line == "EOF Detector") {
            inside = false;
            if (wanted) {
                out += section;
            }
        }
    }
    return out;
}

struct TRun {
    int poor = -1;
    int total = -1;
    std::string printed;
    std::vector<double> column;  // the detector's value per interval (the first column)
};

TRun Analyse(const std::string& detector, const std::string& fixture, int channels = 1) {
    wexa_test::ScratchDir dir;
    const std::vector<short> s = echo_fixtures::ReadRaw(fixture);
    std::string input = "in.pcm";
    if (channels == 1) {
        dir.Write(input, std::string(reinterpret_cast<const char*>(s.data()), 2 * s.size()));
    }
    dir.Write("echo.cfg", WithSection(detector));
    const std::string command = "cd '" + dir.Path() + "' && '" + WEXA_EXE +
                                "' --mode analysis --config echo.cfg --input " + input +
                                " --report r.txt --time-interval 1 > out.txt";
    TRun run;
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream out(dir.Path() + "/out.txt");
    run.printed.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
    std::ifstream report(dir.Path() + "/r.txt");
    std::string line;
    std::getline(report, line);
    EXPECT_EQ(line.rfind("Time; Average; " + detector + "; ", 0), 0u) << line;
    while (std::getline(report, line)) {
        double from = 0.0;
        double to = 0.0;
        double average = 0.0;
        double value = 0.0;
        if (std::sscanf(line.c_str(), " %lf : %lf; %lf; %lf;", &from, &to, &average, &value) == 4) {
            run.column.push_back(value);
        }
    }
    const std::size_t at = run.printed.find("Found ");
    if (at != std::string::npos) {
        int uncertain = 0;
        std::sscanf(run.printed.c_str() + at, "Found %d poor and %d Uncertain intervals. Total %d",
                    &run.poor, &uncertain, &run.total);
    }
    return run;
}

TEST(EchoAnalysis, EchoMonoSectionMarksEchoedSpeech) {
    if (echo_fixtures::ReadRaw("speech.raw").empty()) {
        GTEST_SKIP() << "no echo fixtures (sox or espeak-ng missing)";
    }
    // The share of poor frames per interval: none in clean speech (its poor intervals are
    // SNR's), most in each interval with an echo once the first block is analysed.
    const TRun clean = Analyse("EchoMono", "speech.raw");
    ASSERT_GT(clean.column.size(), 5u);
    for (double v : clean.column) {
        EXPECT_EQ(v, 0.0);
    }
    for (const int ms : echo_fixtures::kDelaysMs) {
        SCOPED_TRACE(ms);
        const TRun echoed = Analyse("EchoMono", echo_fixtures::EchoName(ms));
        ASSERT_GT(echoed.column.size(), 5u);
        int marked = 0;
        for (double v : echoed.column) {
            marked += v > 0.5 ? 1 : 0;
        }
        EXPECT_GE(marked, static_cast<int>(echoed.column.size()) - 2) << echoed.printed;
    }
}

// The pair detectors' sections and their base sections are accepted as they stand.
TEST(EchoAnalysis, PairSectionsRun) {
    if (echo_fixtures::ReadRaw("speech.raw").empty()) {
        GTEST_SKIP() << "no echo fixtures (sox or espeak-ng missing)";
    }
    for (const char* name : {"EchoCorr", "EchoEchoC", "EchoRec"}) {
        SCOPED_TRACE(name);
        const TRun run = Analyse(name, echo_fixtures::EchoName(100));
        EXPECT_GT(run.total, 5) << run.printed;
    }
}

}  // namespace
