// Codec mode: from the command line it always ends with its message; the path after a loaded
// codec runs with a coding function handed in by the test, and the in-memory comparisons are
// called directly.
#include "fenq/CVoQuality.h"
#include "tests/fenq/FenqTestArgs.h"
#include "tests/support/FenqSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// Parses the options into the application object, hands it the codec and runs codec mode.
TCodecRun RunCodec(CVoQuality& app, std::vector<std::string> options, TCodecReCode codec) {
    ResetCommandLineState();
    TArgs args(std::move(options));
    EXPECT_EQ(ProcessOptionsCMPR(app, args.argc(), args.argv()), 0);
    if (codec != nullptr) {
        app.SetCodecEntries(FrameSize, codec, 8000);
    }
    testing::internal::CaptureStdout();
    const int status = app.OnTestsCodecQuality();
    return {status, testing::internal::GetCapturedStdout()};
}

TCodecRun RunCodec(std::vector<std::string> options, TCodecReCode codec) {
    CVoQuality app;
    return RunCodec(app, std::move(options), codec);
}

std::string ReadText(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) {
            text.append(buffer, n);
        }
        std::fclose(f);
    }
    return text;
}

// A pairs line as the "-specp" text file writes it.
std::string PairLine(float source, float test) {
    char text[96];
    std::snprintf(text, sizeof(text), "%3.2f;\t%3.2f\n", static_cast<double>(source),
                  static_cast<double>(test));
    std::string line(text);
    line[line.find('.')] = ',';
    line[line.find('.')] = ',';
    return line;
}

// One speech file for the whole run, removed when the test program ends.
struct TSpeechFile {
    std::string path;
    ~TSpeechFile() { std::remove(path.c_str()); }
};

std::string SpeechFile() {
    static const TSpeechFile file = [] {
        const std::string p =
            testing::TempDir() + "fenq_codec_" + std::to_string(getpid()) + ".pcm";
        const std::vector<std::int16_t> x =
            fenq_signals::ToShorts(fenq_signals::SyntheticSpeech(8000, 12000.0));
        std::FILE* f = std::fopen(p.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        std::fwrite(x.data(), sizeof(std::int16_t), x.size(), f);
        std::fclose(f);
        return TSpeechFile{p};
    }();
    return file.path;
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
// but) identical. (It gives 99.98: the codec is fed fenq's 16-bit view of the store, which is
// trunc(v x 32767 / 32768), so even an unchanged copy is one step in 32768 quieter.)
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

namespace {

using fenq_signals::TTempFile;

// After a codec run with "-specp" and a reasons file: the pairs getters give the file's own text
// and values, the spectra getters the engine's spectra, bounded by the sizes handed in.
TEST(CodecMode, PairsSpectraAndReasonsOfTheLastComparison) {
    TTempFile pairs("pairs.txt");
    TTempFile reasons("reasons.txt");
    CVoQuality app;
    const TCodecRun run = RunCodec(
        app, {"-src", "file", SpeechFile(), "-specp", "8", pairs.path(), "-fau", reasons.path()},
        Coarse);
    ASSERT_EQ(run.status, 0) << run.output;

    const std::string file = ReadText(pairs.path());
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(app.GetSpecPairsStringSize(), static_cast<int>(file.size()));
    std::vector<char> text(file.size() + 1, 'x');
    EXPECT_EQ(app.FillSpecPairsString(text.data(), static_cast<int>(text.size())),
              static_cast<int>(file.size()));
    EXPECT_EQ(std::string(text.data()), file);
    char cut[10];
    EXPECT_EQ(app.FillSpecPairsString(cut, sizeof(cut)), static_cast<int>(file.size()));
    EXPECT_EQ(std::string(cut), file.substr(0, 9));

    EXPECT_EQ(app.GetSpecPairsSize(), 16);
    std::vector<float> values(16, -7.0f);
    EXPECT_EQ(app.GetSpecPairsArray(values.data(), 15), -1);  // too small: untouched
    EXPECT_EQ(std::count(values.begin(), values.end(), -7.0f), 16);
    ASSERT_EQ(app.GetSpecPairsArray(values.data(), 16), 16);
    std::string lines;
    for (std::size_t i = 0; i < 8; ++i) {
        lines += PairLine(values[2 * i], values[2 * i + 1]);
    }
    EXPECT_EQ(lines, file);
    // Both sides are scaled to a common maximum of 100.
    EXPECT_FLOAT_EQ(*std::max_element(values.begin(), values.end()), 100.0f);

    const int bins = app.GetSrcSignalSpecSize();
    ASSERT_GT(bins, 0);
    EXPECT_EQ(bins, app.GetEngine().GetSpeechIntegrator(0, 0).bins);
    EXPECT_EQ(app.GetTstSignalSpecSize(), bins);
    std::vector<float> src(static_cast<std::size_t>(bins), -7.0f);
    std::vector<float> tst(src.size(), -7.0f);
    EXPECT_EQ(app.FillSrcSignalSpecArray(src.data(), bins - 1), 0);
    EXPECT_EQ(app.FillSrcSignalSpecArray(nullptr, bins), 0);
    EXPECT_EQ(std::count(src.begin(), src.end(), -7.0f), bins);
    EXPECT_EQ(app.FillSrcSignalSpecArray(src.data(), bins), bins);
    EXPECT_EQ(app.FillTstSignalSpecArray(tst.data(), bins), bins);
    EXPECT_NE(src, tst);  // the coarse codec changes the spectrum
    EXPECT_GT(*std::max_element(src.begin(), src.end()), 0.0f);

    const char* report = app.GetPFaultsAnalysisString();
    ASSERT_NE(report, nullptr);
    // The reasons file holds the same report and a line end.
    EXPECT_EQ(std::string(report) + "\n", ReadText(reasons.path()));
}

// Identical signals compared in memory: the two spectra and each pair's two values agree.
TEST(CodecMode, IdenticalSignalsGiveEqualSpectraAndPairs) {
    const std::vector<std::int16_t> x =
        fenq_signals::ToShorts(fenq_signals::SyntheticSpeech(8000, 12000.0));
    const int n = static_cast<int>(x.size());
    CVoQuality app;
    app.SetSpecPairsOut(nullptr, 16);
    ASSERT_EQ(app.OnTestAudioData(8000, 1, x.data(), n, 8000, 1, x.data(), n, false), 0);
    std::vector<float> values(32);
    ASSERT_EQ(app.GetSpecPairsArray(values.data(), 32), 32);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(values[2 * i], values[2 * i + 1]) << i;
    }
    const int bins = app.GetSrcSignalSpecSize();
    ASSERT_GT(bins, 0);
    std::vector<float> src(static_cast<std::size_t>(bins));
    std::vector<float> tst(src.size());
    ASSERT_EQ(app.FillSrcSignalSpecArray(src.data(), bins), bins);
    ASSERT_EQ(app.FillTstSignalSpecArray(tst.data(), bins), bins);
    EXPECT_EQ(src, tst);

    // A count the engine refuses, after a comparison.
    app.SetSpecPairsOut(nullptr, 12);
    EXPECT_EQ(app.GetSpecPairsSize(), 24);
    EXPECT_EQ(app.GetSpecPairsArray(values.data(), 32), -34);
    char text[128];
    app.FillSpecPairsString(text, sizeof(text));
    EXPECT_STREQ(text, "Wrong numbers of spectrum pairs! Please check Fenq Manual.\n");
}

// Without a usable comparison or count the getters give their codes and the file's messages.
TEST(CodecMode, PairsGettersWithoutPairs) {
    struct TCase {
        int count;
        int size;
        int array;
        const char* text;
    };

    const TCase kCases[] = {
        {0, -3, -3, "Wrong number of spectrum pairs!\n"},
        {40, -3, -3, "Wrong number of spectrum pairs!\n"},
        {12, 24, -14, "Source file is too short!\n"},  // nothing compared yet
        {8, 16, -14, "Source file is too short!\n"},
    };
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.count);
        CVoQuality app;
        app.SetSpecPairsOut(nullptr, c.count);
        std::vector<float> values(64, -7.0f);
        EXPECT_EQ(app.GetSpecPairsSize(), c.size);
        EXPECT_EQ(app.GetSpecPairsArray(values.data(), 64), c.array);
        EXPECT_EQ(std::count(values.begin(), values.end(), -7.0f), 64);
        char text[128];
        EXPECT_EQ(app.FillSpecPairsString(text, sizeof(text)), static_cast<int>(strlen(c.text)));
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(app.GetSrcSignalSpecSize(), 0);
        EXPECT_EQ(app.FillTstSignalSpecArray(values.data(), 64), 0);
    }
}

// The second codec rates on the same source with its own data set; names never load.
TEST(CodecMode, SecondCodecVariant) {
    CSignalBands bands;
    CMainVQProcessor engine;
    CCodecQualityInData data;
    data.isSrcFile = 1;
    ASSERT_TRUE(data.srcFileName.Assign(SpeechFile().c_str()));
    EXPECT_FALSE(data.LoadForTwoCodecs("a.dll", "b.dll"));
    EXPECT_FALSE(data.MakeTwoCodec(bands));
    double seconds = 0.0;
    EXPECT_FALSE(data.ReCodeCodecDataFor2(seconds));
    EXPECT_EQ(data.GetQuality2(nullptr, engine), VQE_SRC_OPEN);

    data.SetCodecEntries(FrameSize, Identity, 8000);
    EXPECT_FALSE(data.IsTwoCodecsLoaded());
    data.SetCodec2Entries(FrameSize, Coarse, 8000);
    EXPECT_TRUE(data.IsTwoCodecsLoaded());
    EXPECT_TRUE(data.LoadForTwoCodecs("a.dll", "b.dll"));
    ASSERT_TRUE(data.MakeCodecData(bands));
    ASSERT_TRUE(data.MakeTwoCodec(bands));
    const int n = data.codec2.srcData.GetNSamples();
    EXPECT_EQ(n, data.codec.srcData.GetNSamples());
    EXPECT_EQ(data.codec2.dstData.GetNSamples(), n + 40800);  // trunc(5.1 x 8000) more
    ASSERT_TRUE(data.ReCodeCodecData(seconds));
    ASSERT_TRUE(data.ReCodeCodecDataFor2(seconds));
    EXPECT_EQ(data.codec2.samples, n);
    // The second store holds the second codec's output: multiples of 2048 only.
    const float* coded = data.codec2.dstData.GetFloatSamples();
    ASSERT_NE(coded, nullptr);
    EXPECT_TRUE(std::all_of(coded, coded + n,
                            [](float v) { return static_cast<int>(v * 32768.0f) % 2048 == 0; }));

    ASSERT_EQ(data.GetQuality(nullptr, engine), VQE_NONE);
    const double first = data.resultPercent;
    ASSERT_EQ(data.GetQuality2(nullptr, engine), VQE_NONE);
    const double second = data.resultPercent;
    EXPECT_LT(second, first - 1.0);
    EXPECT_GT(second, 0.0);

    // The same codec in both slots rates the same.
    data.SetCodec2Entries(FrameSize, Identity, 8000);
    ASSERT_TRUE(data.MakeTwoCodec(bands));
    ASSERT_TRUE(data.ReCodeCodecDataFor2(seconds));
    ASSERT_EQ(data.GetQuality2(nullptr, engine), VQE_NONE);
    EXPECT_DOUBLE_EQ(data.resultPercent, first);

    // A failing second codec leaves the first set alone.
    data.SetCodec2Entries(FrameSize, Failing, 8000);
    ASSERT_TRUE(data.MakeTwoCodec(bands));
    EXPECT_FALSE(data.ReCodeCodecDataFor2(seconds));
    data.ReleaseCodec2Data();
    EXPECT_EQ(data.GetQuality2(nullptr, engine), VQE_SRC_OPEN);
    EXPECT_EQ(data.codec.srcData.GetNSamples(), n);
}

}  // namespace
