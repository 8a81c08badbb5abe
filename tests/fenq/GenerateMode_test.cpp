// Generate mode end to end: file sizes and contents of every generator, their messages and exit
// statuses, a write that fails, and the artificial speech as the analysers see it (fenq compares
// it with itself as 100.00, the voice activity detector finds speech in it).
#include "fenq/CVoQuality.h"
#include "libs/sources/common/CVAD.h"
#include "tests/fenq/FenqTestArgs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string kSuccess = "The test signal is successfully synthesized and saved.\n";
const std::string kNoSignal = "Error: The test signal can't be synthesized or saved.\n";
const std::string kOpenError = "Error: The test signal can't be saved. File opening error!\n";

std::vector<std::int16_t> ReadSamples(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    std::vector<std::int16_t> x(bytes.size() / 2);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return x;
}

long FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    return file ? static_cast<long>(file.tellg()) : -1;
}

std::string TempPath(const std::string& name) {
    return testing::TempDir() + "fenq_generate_" + std::to_string(getpid()) + "_" + name;
}

struct TGenerateCase {
    const char* name;
    std::vector<std::string> args;  // after "-nologo -mode generate"
    std::string output;
    int status;
    long bytes;     // the output file's size; -1: not checked
    long zeroTail;  // samples at the end that must be zero
};

TEST(GenerateMode, SizesMessagesAndStatus) {
    const std::string out = TempPath("out.pcm");
    const TGenerateCase kCases[] = {
        {"female_a0", {"-sn", "a0", "-dst", out}, kSuccess, 0, 15040, 0},  // 10 x 752
        {"male_a0", {"-sn", "a0", "-voit", "male", "-dst", out}, kSuccess, 0, 15180, 0},
        {"female_a0_slen",
         {"-sn", "a0", "-slen", "2000", "-dst", out},
         kSuccess,
         0,
         2 * 752 * 2,
         0},
        {"silence", {"-sn", "_", "-dst", out}, kSuccess, 0, 15996, 7998},  // 6 x 1333
        {"short_noise", {"-sn", "short-noise", "-dst", out}, kSuccess, 0, 2L * 4585312, 41312},
        {"normal_noise", {"-sn", "normal-noise", "-dst", out}, kSuccess, 0, 2L * 11401312, 41312},
        // No signal: no file is created.
        {"too_short", {"-sn", "a0", "-slen", "100", "-dst", out}, kNoSignal, -1, -1, 0},
        {"unknown_sound", {"-sn", "xyz", "-dst", out}, kNoSignal, -1, -1, 0},
        {"no_dst", {"-sn", "a0"}, kOpenError, -1, -1, 0},
        {"bad_folder", {"-sn", "a0", "-dst", "/nonexistent/folder/x.pcm"}, kOpenError, -1, -1, 0},
        {"noise_bad_folder",
         {"-sn", "long-noise", "-dst", "/nonexistent/x.pcm"},
         kOpenError,
         -1,
         -1,
         0},
        // A full device: the writes fail, which is never reported as success.
        {"full_disk_sound", {"-sn", "a0", "-dst", "/dev/full"}, kNoSignal, -1, -1, 0},
        {"full_disk_noise", {"-sn", "short-noise", "-dst", "/dev/full"}, kNoSignal, -1, -1, 0},
        {"full_disk_speech", {"-sn", "all-speech", "-dst", "/dev/full"}, kNoSignal, -1, -1, 0},
    };
    for (const TGenerateCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::remove(out.c_str());
        std::vector<std::string> args = {"-nologo", "-mode", "generate"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TMainRun run = RunLocalMain(args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, c.output);
        if (c.bytes >= 0 || c.status != 0) {
            EXPECT_EQ(FileBytes(out), c.bytes);
        }
        if (c.zeroTail > 0) {
            const std::vector<std::int16_t> x = ReadSamples(out);
            ASSERT_GE(x.size(), static_cast<std::size_t>(c.zeroTail));
            EXPECT_TRUE(
                std::all_of(x.end() - c.zeroTail, x.end(), [](std::int16_t v) { return v == 0; }));
            if (x.size() > static_cast<std::size_t>(c.zeroTail)) {
                EXPECT_FALSE(std::all_of(x.begin(), x.end() - c.zeroTail,
                                         [](std::int16_t v) { return v == 0; }));
            }
        }
    }
    std::remove(out.c_str());
}

// A generator that fails leaves an earlier file byte for byte; an output that names the
// source or test file of the same command line is refused before anything is written.
TEST(GenerateMode, AFailureOrASlipLeavesAnEarlierFileAsItWas) {
    const std::string out = TempPath("kept.pcm");
    const std::string old = "earlier signal";
    const std::string other = TempPath("other.pcm");

    struct TCase {
        const char* name;
        std::vector<std::string> args;  // after "-nologo -mode generate"
        std::string output;
        std::string errors;
    };

    const TCase cases[] = {
        {"unknown_sound", {"-sn", "xyz", "-dst", out}, kNoSignal, ""},
        {"too_short", {"-sn", "a0", "-slen", "100", "-dst", out}, kNoSignal, ""},
        {"dst_is_source",
         {"-src", "file", out, "-sn", "a0", "-dst", out},
         kOpenError,
         "Error: the output file (-dst) '" + out +
             "' names the source file; nothing is written.\n"},
        {"dst_is_test",
         {"-src", "file", other, "-tstf", out, "-sn", "a0", "-dst", out},
         kOpenError,
         "Error: the output file (-dst) '" + out + "' names the test file; nothing is written.\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        { std::ofstream(out, std::ios::binary) << old; }
        std::vector<std::string> args = {"-nologo", "-mode", "generate"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TMainRun run = RunLocalMain(args);
        EXPECT_EQ(run.status, -1);
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.errors, c.errors);
        std::ifstream in(out, std::ios::binary);
        EXPECT_EQ(
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            old);
    }
    std::remove(out.c_str());
}

// The WAV header that no command-line run asks for: 44 bytes (PCM, one channel, 8000 Hz, 16
// bits) with the data size filled in, then the same samples.
TEST(GenerateMode, WaveHeaderOnRequest) {
    const std::string out = TempPath("header.wav");
    ResetCommandLineState();
    CVoQuality app;
    TArgs args({"-sn", "a0", "-dst", out});
    ASSERT_EQ(ProcessOptionsCMPR(app, args.argc(), args.argv()), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(app.OnHSMGenerate(true), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kSuccess);
    std::ifstream file(out, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 44u + 15040u);
    auto u32 = [&bytes](std::size_t at) {
        return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
               (static_cast<unsigned>(bytes[at + 3]) << 24);
    };
    auto u16 = [&bytes](std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), 36u + 15040u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1u);
    EXPECT_EQ(u16(22), 1u);
    EXPECT_EQ(u32(24), 8000u);
    EXPECT_EQ(u32(28), 16000u);
    EXPECT_EQ(u16(32), 2u);
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(u32(40), 15040u);
    std::remove(out.c_str());
}

// Runs the fenq executable in a process of its own: the platform generator then starts from its
// unseeded state, as on the command line.
int RunFenqProcess(const std::string& args) {
    const std::string command = std::string(FENQ_EXE) + " -nologo " + args + " > /dev/null";
    return std::system(command.c_str());
}

TEST(GenerateMode, ArtificialSpeech) {
    const std::string first = TempPath("speech1.pcm");
    const std::string second = TempPath("speech2.pcm");
    ASSERT_EQ(RunFenqProcess("-mode generate -sn all-speech -dst " + first), 0);
    ASSERT_EQ(RunFenqProcess("-mode generate -sn all-speech -dst " + second), 0);
    const std::vector<std::int16_t> x = ReadSamples(first);
    // The same command writes the same file.
    EXPECT_EQ(x, ReadSamples(second));
    // 2048 sounds: a few minutes of speech.
    EXPECT_GT(x.size(), 8000u * 120);

    // The timing line follows the success message.
    const TMainRun timed = RunLocalMain(
        {"-nologo", "-mode", "generate", "-sn", "all-speech", "-dst", second, "-tmc", "on"});
    EXPECT_EQ(timed.status, 0);
    EXPECT_EQ(timed.output.rfind(kSuccess + "Generation time ", 0), 0u) << timed.output;

    // fenq finds no loss comparing the speech with itself.
    const TMainRun same =
        RunLocalMain({"-nologo", "-mode", "files", "-src", "file", first, "-tstf", first});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.output, "File Quality is \n\tPercent value\t100.00\n\tMOS value    \t5.00\n");

    // The voice activity detector marks most of it as speech.
    CVAD vad;
    int voiced = 0;
    const int frames = static_cast<int>(x.size()) / CVAD::kFrameSize;
    for (int f = 0; f < frames; ++f) {
        voiced += vad.GoOne(x.data() + static_cast<std::size_t>(f) * CVAD::kFrameSize) ? 1 : 0;
    }
    EXPECT_GT(voiced, frames * 6 / 10) << voiced << " of " << frames;

    // wexa's SNR detector (the eighteen-detector test configuration: 35 dB over its last 25
    // active frames) finds most intervals clean: the closures before the plosives are its pauses.
    // wexa appends its summary log to the working folder: a folder of the test's own keeps it
    // out of the shared temporary folder.
    const std::string report = TempPath("wexa.txt");
    const std::string folder = TempPath("wexa_run");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
    const std::string command = "cd '" + folder + "' && '" + WEXA_EXE + "' --config '" + WEXA_CFG +
                                "' --input '" + first + "' --report '" + report + "' > /dev/null";
    const int status = std::system(command.c_str());
    std::remove((folder + "/wexa_report.txt").c_str());
    rmdir(folder.c_str());
    ASSERT_EQ(status, 0);
    std::ifstream rows(report);
    auto cellsOf = [](const std::string& text) {
        std::vector<std::string> cells;
        std::size_t from = 0;
        for (std::size_t at = text.find(';'); at != std::string::npos; at = text.find(';', from)) {
            std::string cell = text.substr(from, at - from);
            cell.erase(0, cell.find_first_not_of(' '));
            cells.push_back(cell);
            from = at + 1;
        }
        return cells;
    };
    std::string line;
    std::getline(rows, line);
    // The header names the columns; the SNR column is found by its name, since the
    // configuration decides the order.
    const std::vector<std::string> header = cellsOf(line);
    const auto snrColumn = std::find(header.begin(), header.end(), "SNR");
    ASSERT_NE(snrColumn, header.end()) << line;
    const auto column = static_cast<std::size_t>(snrColumn - header.begin());
    int intervals = 0;
    int snrPoor = 0;
    while (std::getline(rows, line)) {
        // "start :   end; average; ...; verdict": the time cell holds both interval ends.
        const std::vector<std::string> cells = cellsOf(line);
        ASSERT_GT(cells.size(), column) << line;
        ++intervals;
        snrPoor += std::stod(cells[column]) > 0.5 ? 1 : 0;
    }
    EXPECT_GT(intervals, 200);
    EXPECT_LT(snrPoor, intervals / 4) << snrPoor << " of " << intervals;
    std::remove(report.c_str());
    std::remove(first.c_str());
    std::remove(second.c_str());
}

}  // namespace
