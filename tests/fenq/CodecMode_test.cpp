// Codec mode: from the command line it always ends with its message; the path after a loaded
// codec runs with a coding function handed in by the test, and the in-memory comparisons are
// called directly.
#include "fenq/CVoQuality.h"
#include "tests/fenq/FenqTestArgs.h"
#include "tests/support/FenqSignals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string kPerfect = "Codec Quality is \n\tPercent value\t100.00\n\tMOS value    \t5.00\n";

int FrameSize() {
    return 160;
}

int Identity(const std::int16_t* in, std::int16_t* out, int count) {
    std::copy(in, in + count, out);
    return 0;
}

// A coarse quantiser: every sample to a multiple of 2048.
int Coarse(const std::int16_t* in, std::int16_t* out, int count) {
    for (int i = 0; i < count; ++i) {
        out[i] = static_cast<std::int16_t>((in[i] / 2048) * 2048);
    }
    return 0;
}

int Failing(const std::int16_t*, std::int16_t*, int) {
    return 1;
}

struct TCodecRun {
    int status;
    std::string output;
};

// Parses the options into a fresh application object, hands it the codec and runs codec mode.
TCodecRun RunCodec(std::vector<std::string> options, TCodecReCode codec) {
    ResetCommandLineState();
    CVoQuality app;
    TArgs args(std::move(options));
    EXPECT_EQ(ProcessOptionsCMPR(app, args.argc(), args.argv()), 0);
    if (codec != nullptr) {
        app.SetCodecEntries(FrameSize, codec, 8000);
    }
    testing::internal::CaptureStdout();
    const int status = app.OnTestsCodecQuality();
    return {status, testing::internal::GetCapturedStdout()};
}

std::string SpeechFile() {
    static const std::string path = [] {
        const std::string p =
            testing::TempDir() + "fenq_codec_" + std::to_string(getpid()) + ".pcm";
        const std::vector<std::int16_t> x =
            fenq_signals::ToShorts(fenq_signals::SyntheticSpeech(8000, 12000.0));
        std::FILE* f = std::fopen(p.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        std::fwrite(x.data(), sizeof(std::int16_t), x.size(), f);
        std::fclose(f);
        return p;
    }();
    return path;
}

TEST(CodecMode, CommandLineNeverLoadsALibrary) {
    const std::vector<std::vector<std::string>> kArgs = {
        {"-nologo", "-mode", "codec"},
        {"-nologo", "-mode", "codec", "-clibf", "GSM610.dll", "-src", "file", "short.pcm"},
        {"-nologo", "-mode", "codec", "-src", "gen", "short", "-power", "on", "-tmc", "on"},
    };
    for (const auto& args : kArgs) {
        const TMainRun run = RunLocalMain(args);
        EXPECT_EQ(run.status, -1);
        EXPECT_EQ(run.output, "Error: DLL Can't be loaded!\n");
    }
}

TEST(CodecMode, LoadedCodecPath) {
    const std::string file = SpeechFile();

    struct TCase {
        const char* name;
        std::vector<std::string> options;
        TCodecReCode codec;
        int status;
        std::string output;  // empty: checked below
    };

    const TCase kCases[] = {
        {"no_codec", {"-src", "file", file}, nullptr, -1, "Error: DLL Can't be loaded!\n"},
        {"missing_source",
         {"-src", "file", "/nonexistent/a.pcm"},
         Identity,
         -1,
         "Error: Voice Data Can't be Prepared!\n"},
        {"failing_codec",
         {"-src", "file", file},
         Failing,
         -1,
         "Error: Voice Data Can't be Recoded!\n"},
        {"coarse", {"-src", "file", file, "-ratem", "%"}, Coarse, 0, ""},
        {"power", {"-src", "file", file, "-power", "on"}, Identity, 0, ""},
    };
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const TCodecRun run = RunCodec(c.options, c.codec);
        EXPECT_EQ(run.status, c.status);
        if (!c.output.empty()) {
            EXPECT_EQ(run.output, c.output);
        }
    }
    const TCodecRun coarse = RunCodec({"-src", "file", file, "-ratem", "%"}, Coarse);
    double percent = 0.0;
    ASSERT_EQ(
        std::sscanf(coarse.output.c_str(), "Codec Quality is \n\tPercent value\t%lf", &percent), 1)
        << coarse.output;
    EXPECT_LT(percent, 99.0);
    EXPECT_GT(percent, 0.0);
    const TCodecRun power = RunCodec({"-src", "file", file, "-power", "on"}, Identity);
    EXPECT_EQ(power.output.rfind("Coding time ", 0), 0u) << power.output;
    EXPECT_NE(power.output.find(" real-time channels.\nCodec Quality is \n"), std::string::npos);
}

// A file source coded unchanged: the coded store carries 5.1 s of zeros after the speech, which
// lowers its level floor, so the only loss is the level-range term of the in-memory comparison,
// 100 x (lower range + 1) / (higher range + 1).
TEST(CodecMode, FileSourceCodedUnchanged) {
    ResetCommandLineState();
    CVoQuality app;
    TArgs args({"-src", "file", SpeechFile()});
    ASSERT_EQ(ProcessOptionsCMPR(app, args.argc(), args.argv()), 0);
    app.SetCodecEntries(FrameSize, Identity, 8000);
    testing::internal::CaptureStdout();
    EXPECT_EQ(app.OnTestsCodecQuality(), 0);
    const std::string output = testing::internal::GetCapturedStdout();
    const CMainVQProcessor& engine = app.GetEngine();
    const double source = engine.GetSignalFacts(0).snr;
    const double coded = engine.GetSignalFacts(1).snr;
    EXPECT_GT(coded, source);
    EXPECT_DOUBLE_EQ(engine.GetFactor(), 1.0);
    EXPECT_DOUBLE_EQ(engine.GetPitchDisturbance(), 0.0);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "Codec Quality is \n\tPercent value\t%3.2lf\n",
                  100.0 * (source + 1.0) / (coded + 1.0));
    EXPECT_EQ(output.rfind(expected, 0), 0u) << output;
    EXPECT_EQ(output.rfind("Codec Quality is \n\tPercent value\t99.69\n", 0), 0u) << output;
}

// The band-noise source: a short model at the codec's rate, coded unchanged, compares as (all
// but) identical. (The engine gives 99.99 for this pair at the codec's FFT size.)
TEST(CodecMode, GeneratedSource) {
    const TCodecRun run = RunCodec({"-mode", "codec", "-src", "gen", "short"}, Identity);
    EXPECT_EQ(run.status, 0);
    double percent = 0.0;
    ASSERT_EQ(std::sscanf(run.output.c_str(), "Codec Quality is \n\tPercent value\t%lf", &percent),
              1)
        << run.output;
    EXPECT_GE(percent, 99.9);
}

TEST(CodecMode, InMemoryComparisons) {
    const std::vector<std::int16_t> x =
        fenq_signals::ToShorts(fenq_signals::SyntheticSpeech(8000, 12000.0));
    const int n = static_cast<int>(x.size());
    CVoQuality app;
    testing::internal::CaptureStdout();
    EXPECT_EQ(app.OnTestAudioData(8000, 1, x.data(), n, 8000, 1, x.data(), n, true), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kPerfect);
    EXPECT_DOUBLE_EQ(app._DoRetToPercent(), 100.0);
    EXPECT_DOUBLE_EQ(app._DoRetToPESQ(), -1.0);  // its output is off
    char text[80];
    const int length = app.SPrintQuality(text, sizeof(text));
    EXPECT_STREQ(text, "\tPercent value\t100.00\n\tMOS value    \t5.00\n");
    EXPECT_EQ(length, 42);
    EXPECT_EQ(app.GetSPQualityStringSize(), 52);
    EXPECT_EQ(app.SPrintQuality(text, 5), 42);  // cut to fit
    EXPECT_STREQ(text, "\tPer");

    // Appending: a piece too short to compare is kept, and the next piece completes it; a
    // differing rate or channel count is refused.
    CVoQuality added;
    const int piece = 1000;
    EXPECT_EQ(added.OnTestAddAudioData(8000, 1, x.data(), piece, 8000, 1, x.data(), piece, false),
              -1);
    EXPECT_EQ(added.OnTestAddAudioData(16000, 1, x.data(), 10, 8000, 1, x.data(), 10, false), -1);
    EXPECT_EQ(added.OnTestAddAudioData(8000, 2, x.data(), 10, 8000, 1, x.data(), 10, false), -1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(added.OnTestAddAudioData(8000, 1, x.data() + piece, n - piece, 8000, 1,
                                       x.data() + piece, n - piece, true),
              0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kPerfect);
}

TEST(CodecMode, FileChecks) {
    const std::string base = testing::TempDir() + "fenq_check_" + std::to_string(getpid());
    const std::vector<std::int16_t> three(3 * 8000, 100);
    const std::vector<std::int16_t> one(8000, 100);
    const std::string good = base + "_good.wav";
    const std::string shortFile = base + "_short.wav";
    const std::string fast = base + "_fast.wav";
    const std::string many = base + "_many.wav";
    ASSERT_TRUE(fenq_signals::WriteWav(good, three, 8000));
    ASSERT_TRUE(fenq_signals::WriteWav(shortFile, one, 8000));
    ASSERT_TRUE(fenq_signals::WriteWav(fast, three, 20000000));  // above the edition's limit
    ASSERT_TRUE(
        fenq_signals::WriteWav(many, std::vector<std::int16_t>(17 * 2 * 8000, 1), 8000, 17));
    CVoQuality app;
    EXPECT_TRUE(app.IsFileFormatSupportable(good.c_str()));
    EXPECT_FALSE(app.IsFileFormatSupportable(shortFile.c_str()));
    EXPECT_FALSE(app.IsFileFormatSupportable(fast.c_str()));
    EXPECT_FALSE(app.IsFileFormatSupportable(many.c_str()));
    EXPECT_FALSE(app.IsFileFormatSupportable("/nonexistent/a.wav"));
    EXPECT_TRUE(app.AreFilesComparable(good.c_str(), good.c_str()));
    EXPECT_FALSE(app.AreFilesComparable(good.c_str(), shortFile.c_str()));
    EXPECT_FALSE(app.AreFilesComparable(shortFile.c_str(), good.c_str()));
    EXPECT_FALSE(app.AreFilesComparable(fast.c_str(), good.c_str()));
    EXPECT_FALSE(app.AreFilesComparable(good.c_str(), "/nonexistent/a.wav"));
    for (const std::string& f : {good, shortFile, fast, many}) {
        std::remove(f.c_str());
    }
}

}  // namespace
