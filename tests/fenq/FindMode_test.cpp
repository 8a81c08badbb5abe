// The find edition: its option parser (every word, each bad value and missing argument) and the
// find handler of the application object, run directly on a search recording that holds the
// reference.

#include "fenq/CVoQuality.h"
#include "fenq/VQcmd.h"
#include "tests/fenq/FenqTestArgs.h"
#include "tests/support/FenqSignals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace fenq_signals;

struct TFindParse {
    explicit TFindParse(std::vector<std::string> args) : argv(std::move(args)) {
        ResetCommandLineState();
        code = ProcessOptionsFIND(app, argv.argc(), argv.argv());
    }

    const TVQOptions& engine() const { return app.GetEngine().GetOptions(); }

    TArgs argv;
    CVoQuality app;
    int code = 0;
};

TEST(ProcessOptionsFIND, EveryWordSetsItsField) {
    const struct {
        std::vector<std::string> args;
        void (*check)(const TFindParse&);
    } cases[] = {
        {{}, [](const TFindParse&) { EXPECT_EQ(dMode, 3); }},
        {{"-smp", "long.wav", "-org", "ref.wav"},
         [](const TFindParse& p) {
             EXPECT_STREQ(p.app.GetInData().srcFileNameOpen.c_str(), "long.wav");
             EXPECT_STREQ(p.app.GetInData().tstFileName.c_str(), "ref.wav");
         }},
        {{"-ct", "htrsdelta"}, [](const TFindParse& p) { EXPECT_EQ(p.engine().bwtCoeffType, 3); }},
        {{"-enorm", "rms"},
         [](const TFindParse& p) {
             EXPECT_TRUE(p.engine().isENormalisation);
             EXPECT_TRUE(p.engine().isRMS);
         }},
        {{"-decor", "on"}, [](const TFindParse& p) { EXPECT_TRUE(p.engine().isDeltaCorr); }},
        {{"-emode", "10log"},
         [](const TFindParse& p) { EXPECT_EQ(p.engine().integrationMode, 2); }},
        {{"-mprio", "on"}, [](const TFindParse& p) { EXPECT_TRUE(p.engine().isMusicMode); }},
        {{"-spfrcor", "on"},
         [](const TFindParse& p) { EXPECT_TRUE(p.engine().isSpFreqCorrection); }},
        {{"-psyf", "on"}, [](const TFindParse& p) { EXPECT_TRUE(p.engine().isPsyFilter); }},
        {{"-fst", "0.25"},
         [](const TFindParse& p) { EXPECT_EQ(p.engine().fstCoefficient, 0.25f); }},
        {{"-thr", "75.5", "-ath", "2", "-scan", "0.05"},
         [](const TFindParse& p) {
             EXPECT_EQ(p.app.GetInData().findingThresh, 75.5);
             EXPECT_EQ(p.app.GetInData().findingAvgThresh, 2.0);
             EXPECT_EQ(p.app.GetInData().findingTShift, 0.05);
         }},
        {{"-dias", "300", "3400"},
         [](const TFindParse& p) {
             EXPECT_TRUE(p.engine().isDiapasoneSet);
             EXPECT_EQ(p.engine().diapasoneLow, 300.0f);
             EXPECT_EQ(p.engine().diapasoneHigh, 3400.0f);
         }},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("none") : c.args[0]);
        const TFindParse p(c.args);
        ASSERT_EQ(p.code, 0);
        EXPECT_EQ(dMode, 3);
        c.check(p);
    }
}

TEST(ProcessOptionsFIND, EveryBadValueAndMissingArgumentGivesItsCode) {
    const struct {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"-smp"}, 4},
        {{"-smp", std::string(1024, 'a')}, 4},
        {{"-org"}, 13},
        {{"-ct"}, 5},
        {{"-ct", "flat"}, 5},
        {{"-enorm"}, 18},
        {{"-enorm", "yes"}, 19},
        {{"-decor"}, 21},
        {{"-decor", "1"}, 22},
        {{"-emode"}, 23},
        {{"-emode", "ln"}, 24},
        {{"-mprio"}, 25},
        {{"-mprio", "music"}, 26},
        {{"-spfrcor"}, 29},
        {{"-spfrcor", "x"}, 30},
        {{"-psyf"}, 31},
        {{"-psyf", "x"}, 32},
        {{"-fst"}, 48},
        {{"-fst", "2"}, 49},
        {{"-fst", "fast"}, 65},
        {{"-thr"}, 100},
        {{"-thr", "high"}, 72},
        {{"-ath"}, 101},
        {{"-ath", "1,5"}, 73},
        {{"-scan"}, 102},
        {{"-scan", "0.1s"}, 74},
        // The step is bounded as its message says, 0 .. 9.99...: 400 digits would become an
        // infinity and then an integer that cannot hold it.
        {{"-scan", std::string(400, '9')}, 74},
        {{"-scan", "10"}, 74},
        {{"-scan", "-0.5"}, 74},
        {{"-dias"}, 103},
        {{"-dias", "300"}, 103},
        {{"-dias", "low", "3400"}, 75},
        {{"-dias", "300", "high"}, 75},
        {{"-dias", "3400", "300"}, 103},
        {{"-dias", "0", "3400"}, 103},
        // Words of the main table that the find edition does not have.
        {{"-mode", "files"}, 777},
        {{"-src", "file", "a.wav"}, 777},
        {{"-thr", "60", "stray"}, 1},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1].substr(0, 8) : ""));
        testing::internal::CaptureStdout();
        const TFindParse p(c.args);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(p.code, c.code);
        EXPECT_EQ(printed, c.code == 777 ? "Not recognized " + c.args[0] + "\n" : "");
    }
}

constexpr int kRate = 8000;

// A 24 s search recording and its reference, 4 s taken at 6.12 s (a point of the search grid of
// 2720-sample steps).
struct TFindFiles {
    TTempFile search{"search.wav"};
    TTempFile ref{"reference.wav"};
    bool written = false;

    TFindFiles() {
        const TWave x = ToneSequence(kRate, 24.0);
        const TWave reference(x.begin() + 48960, x.begin() + 48960 + 4 * kRate);
        written = WriteWav(search.path(), x, kRate) && WriteWav(ref.path(), reference, kRate);
    }
};

TEST(OnTestsFindInFiles, PrintsTheTimeAndProbabilityOfTheReferenceInTheSearchRecording) {
    const TFindFiles files;
    ASSERT_TRUE(files.written);
    const TTempFile& search = files.search;
    const TTempFile& ref = files.ref;

    for (const bool timing : {false, true}) {
        SCOPED_TRACE(timing);
        TFindParse q({"-smp", search.path(), "-org", ref.path()});
        ASSERT_EQ(q.code, 0);
        q.app.EnableTiming(timing);  // the find edition has no "-tmc" word of its own
        testing::internal::CaptureStdout();
        const int status = q.app.OnTestsFindInFiles();
        const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
        EXPECT_EQ(status, 0);
        ASSERT_EQ(lines.size(), timing ? 3u : 2u);
        EXPECT_EQ(lines[0], "Time = 6.120000");
        EXPECT_EQ(lines[1].rfind("Prob = ", 0), 0u) << lines[1];
        const double probability = std::stod(lines[1].substr(7));
        EXPECT_GT(probability, 60.0);
        EXPECT_EQ(q.app.GetInData().findTime, 6.12);
        EXPECT_NEAR(q.app.GetInData().findProbability, probability, 1e-6);
        if (timing) {
            EXPECT_EQ(lines[2].rfind("Finding time ", 0), 0u) << lines[2];
            EXPECT_EQ(lines[2].substr(lines[2].size() - 5), " sec.");
        }
    }
}

// The find settings of the record reach the engine, each deciding the answer on the recording
// above (whose best score at 6.12 s is 100): a finding threshold above the best score, an
// average threshold of 100, and a search step of 1.1 s, which makes the grid step
// 2720 x (8800 / 2720 + 1) = 10880 samples, so that 6.12 s is no longer tried and 5.44 s wins
// with a lower score that a threshold of 80.1 then refuses. The smoothing level is handed over
// when it is set (find mode marks every 10 ms as active, so it cannot change the answer).
TEST(OnTestsFindInFiles, TheFindSettingsDecideTheAnswer) {
    const TFindFiles files;
    ASSERT_TRUE(files.written);
    const TTempFile& search = files.search;
    const TTempFile& ref = files.ref;

    const struct {
        std::vector<std::string> words;
        int smoothing;  // -1: not set
        const char* time;
        const char* probability;
    } cases[] = {
        {{}, -1, "Time = 6.120000", "Prob = 100.000000"},
        {{"-thr", "99.99"}, -1, "Time = 6.120000", "Prob = 100.000000"},
        {{"-thr", "100.01"}, -1, "Time = -1.000000", "Prob = 0.000000"},
        {{"-ath", "100"}, -1, "Time = -1.000000", "Prob = 0.000000"},
        {{"-scan", "1.1"}, -1, "Time = 5.440000", "Prob = 80.025062"},
        {{"-scan", "1.1", "-thr", "80.1"}, -1, "Time = -1.000000", "Prob = 0.000000"},
        {{}, 12, "Time = 6.120000", "Prob = 100.000000"},
    };

    for (const auto& c : cases) {
        std::vector<std::string> words = {"-smp", search.path(), "-org", ref.path()};
        words.insert(words.end(), c.words.begin(), c.words.end());
        SCOPED_TRACE(words.size() > 4 ? words[4] + " " + words[5] : "defaults");
        TFindParse q(words);
        ASSERT_EQ(q.code, 0);
        if (c.smoothing >= 0) {
            q.app.SetEnvelopeSmoothingLevel(c.smoothing);
        }
        testing::internal::CaptureStdout();
        EXPECT_EQ(q.app.OnTestsFindInFiles(), 0);
        EXPECT_EQ(Lines(testing::internal::GetCapturedStdout()),
                  (std::vector<std::string>{c.time, c.probability}));
        EXPECT_EQ(q.engine().vMiter, c.smoothing >= 0 ? c.smoothing : 5);
    }
}

TEST(OnTestsFindInFiles, FailuresPrintTheEngineMessageAndEndWithMinusOne) {
    TTempFile search("search.wav");
    ASSERT_TRUE(WriteWav(search.path(), ToneSequence(kRate, 8.0), kRate));
    TFindParse p({"-smp", search.path(), "-org", "/nonexistent/reference.wav"});
    ASSERT_EQ(p.code, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(p.app.OnTestsFindInFiles(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error opening file under test (degraded)!\nError: Can't calculate Quality!\n");
    EXPECT_EQ(p.app.GetInData().findTime, -1.0);
}

}  // namespace
