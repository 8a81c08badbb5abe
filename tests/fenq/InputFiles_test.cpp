// Input files of fenq as the shared reader hands them over: a channel the file does not have
// is a read error (not the silence that compares as perfect), an extensible float file is the
// same recording as its 16-bit twin, and a file cut short is compared as far as it goes with
// a warning on standard error.

#include "tests/fenq/FenqTestArgs.h"
#include "tests/support/FenqSignals.h"
#include "tests/support/SoxExtensible.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace fenq_signals;

constexpr int kRate = 8000;

TWave Speech() {
    TWave x = SyntheticSpeech(kRate, 12000.0, 4);
    AddNoise(x, 40.0, 1);
    return x;
}

struct TRun {
    TMainRun main;
    std::string err;
};

TRun Files(const std::string& source, const std::string& test,
           std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-nologo", "-mode", "files", "-src",
                                     "file",    source,  "-tstf", test};
    args.insert(args.end(), extra.begin(), extra.end());
    TRun run;
    run.main = RunLocalMain(args);  // captures standard error too
    run.err = run.main.errors;
    return run;
}

const std::string kTop = "File Quality is \n\tPercent value\t100.00\n\tMOS value    \t5.00\n";

TEST(InputFiles, AChannelTheFilesDoNotHaveIsAReadError) {
    const std::vector<std::int16_t> mono = ToShorts(Speech());
    std::vector<std::int16_t> stereo;
    for (std::int16_t s : mono) {
        stereo.push_back(s);
        stereo.push_back(s);
    }
    TTempFile one("mono.wav");
    TTempFile two("stereo.wav");
    ASSERT_TRUE(WriteWav(one.path(), mono, kRate));
    ASSERT_TRUE(WriteWav(two.path(), stereo, kRate, 2));

    struct TCase {
        const char* name;
        std::string source;
        std::string test;
        std::vector<std::string> options;
        int code;
        std::string out;
        std::string err;
    };

    const std::string noSource = "Error opening source file!\nError: Can't calculate Quality!\n";
    const std::string noTest =
        "Error opening file under test (degraded)!\nError: Can't calculate Quality!\n";
    const auto refused = [](int channel, const std::string& path, int channels) {
        return "Error: channel " + std::to_string(channel) + " selected, but file '" + path +
               "' has " + std::to_string(channels) + " channel(s).\n";
    };
    const TCase cases[] = {
        {"both mono, channel 1",
         one.path(),
         one.path(),
         {"-channel-src", "1", "-channel-tst", "1"},
         1,
         noSource,
         refused(1, one.path(), 1)},
        {"test mono, channel 1",
         one.path(),
         one.path(),
         {"-channel-tst", "1"},
         2,
         noTest,
         refused(1, one.path(), 1)},
        {"stereo, channel 2",
         two.path(),
         one.path(),
         {"-channel-src", "2"},
         1,
         noSource,
         refused(2, two.path(), 2)},
        {"stereo, channel 1", two.path(), one.path(), {"-channel-src", "1"}, 0, kTop, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TRun run = Files(c.source, c.test, c.options);
        EXPECT_EQ(run.main.status, c.code);
        EXPECT_EQ(run.main.output, c.out);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(InputFiles, ExtensibleFloatComparesAsItsPcmTwin) {
    if (!sox_extensible::HaveSox()) {
        GTEST_SKIP() << "sox missing";
    }
    TTempFile pcm("pcm.wav");
    TTempFile ext("float_ext.wav");
    ASSERT_TRUE(WriteWav(pcm.path(), Speech(), kRate));
    ASSERT_TRUE(sox_extensible::MakeExtensibleFloat(pcm.path(), ext.path()));
    for (const auto& pair :
         {std::make_pair(pcm.path(), ext.path()), std::make_pair(ext.path(), pcm.path())}) {
        const TRun run = Files(pair.first, pair.second);
        EXPECT_EQ(run.main.status, 0);
        EXPECT_EQ(run.main.output, kTop);
        EXPECT_EQ(run.err, "");
    }
}

TEST(InputFiles, ATruncatedFileIsComparedAsFarAsItGoesWithAWarning) {
    const std::vector<std::int16_t> x = ToShorts(Speech());
    TTempFile whole("whole.wav");
    TTempFile cut("cut.wav");
    ASSERT_TRUE(WriteWav(whole.path(), x, kRate));
    // The header of the whole file, three quarters of its samples.
    const std::string bytes = ReadText(whole.path());
    const std::size_t kept = x.size() * 3 / 4;
    const std::string part = bytes.substr(0, 44 + 2 * kept);
    ASSERT_TRUE(WriteBytes(cut.path(), std::vector<unsigned char>(part.begin(), part.end())));
    const TRun run = Files(whole.path(), cut.path(), {"-ratem", "%"});
    EXPECT_EQ(run.main.status, 0);
    ASSERT_EQ(Lines(run.main.output).size(), 2u) << run.main.output;
    EXPECT_EQ(run.err, "Warning: file '" + cut.path() + "' is truncated: its header declares " +
                           std::to_string(x.size()) + " samples, " + std::to_string(kept) +
                           " were read.\n");
}

}  // namespace
