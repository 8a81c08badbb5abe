// The signal mode: the spectral variation measure on signals of known shape, and the program on
// silence, on a recording too short for the measure and on spoken phrases (espeak-ng, written
// at test time; those cases skip without it), with the verdict, the exit status and the summary
// log line.
#include "wexa/SignalMode.h"

#include "tests/support/DetectorSignals.h"
#include "tests/support/SpeechPhrases.h"
#include "tests/wexa/WexaTestSupport.h"
#include "wexa/CommandLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

using wexa_test::ReadFile;
using wexa_test::ScratchDir;
using wexa_test::TSamples;

std::string Banner() {
    return wexa_test::RunCaptured([] {
               PrintBanner();
               return 0;
           })
        .out;
}

// A scratch folder with the working directory's default configuration file, which every run
// loads first (the signal mode reads nothing from it).
struct TSignalDir : ScratchDir {
    TSignalDir() { Write("wexa.cfg", "# signal mode tests\n"); }
};

struct TSignalRun {
    int code;
    std::string out;
};

TSignalRun RunSignal(const ScratchDir& dir, const std::string& wave, const std::string& threshold) {
    const std::string command = "cd '" + dir.Path() + "' && '" WEXA_EXE "' signal '" + wave + "' " +
                                threshold + " >'" + dir.Path() + "/.out' 2>&1";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir.Path() + "/.out")};
}

TSamples Tone(double hz, double rate, std::size_t n) {
    return detector_signals::AddTone(TSamples(n, 0), 8000.0, hz, rate,
                                     [](std::size_t) { return true; });
}

TEST(ProcessISpectDiff, SteadySpectraVaryLittleAndChangesALot) {
    EXPECT_EQ(ProcessISpectDiff(nullptr, 5000), 0.0);
    const TSamples tone = Tone(250.0, 8000.0, 40000);      // 32 whole periods per hop of 1024
    EXPECT_EQ(ProcessISpectDiff(tone.data(), 2048), 0.0);  // no frame fits
    EXPECT_EQ(ProcessISpectDiff(TSamples(40000, 0).data(), 40000), 0.0);
    EXPECT_LT(ProcessISpectDiff(tone.data(), 40000), 1e-3);  // every frame the same

    // The tone stops half-way: the frames differ from their mean spectrum.
    TSamples half = tone;
    std::fill(half.begin() + 20000, half.end(), 0);
    EXPECT_GT(ProcessISpectDiff(half.data(), 40000), 60.0);
}

TEST(SignalMode, SilenceIsNegativeWithStatusZero) {
    TSignalDir dir;
    dir.Write("silence.wav", wexa_test::WavImage(TSamples(3 * 8000, 0), 8000));
    for (const char* threshold : {"0.5", "0"}) {
        SCOPED_TRACE(threshold);
        const TSignalRun run = RunSignal(dir, "silence.wav", threshold);
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, Banner() + "Negative.\n");
    }
    EXPECT_EQ(ReadFile(dir.Path() + "/wexa_report.txt"),
              "silence.wav\tNegative.\nsilence.wav\tNegative.\n");
}

// A steady tone is no voice, whatever the threshold: its blocks are mostly active, but its
// spectrum hardly varies. The half second of zeros that the store appends is fed to the
// detectors and left out of the spectral measure, where it alone once passed this tone (10 s at
// 1 kHz, -10 dBFS) as "Positive.".
TEST(SignalMode, ASteadyToneIsNegative) {
    TSignalDir dir;
    const TSamples tone =
        detector_signals::AddTone(TSamples(10 * 8000, 0), 32767.0 * std::pow(10.0, -0.5), 1000.0,
                                  8000.0, [](std::size_t) { return true; });
    dir.Write("tone.wav", wexa_test::WavImage(tone, 8000));
    for (const char* threshold : {"0", "0.5"}) {
        SCOPED_TRACE(threshold);
        const TSignalRun run = RunSignal(dir, "tone.wav", threshold);
        EXPECT_EQ(run.out, Banner() + "Negative.\n");
        EXPECT_EQ(run.code, 13);
    }
}

// 1000 samples at 2000 Hz and the 1000 appended zeros: no frame for the spectral measure, and
// too few frames for the SNR detector to be ready.
TEST(SignalMode, TooShortForTheSpectrumIsNegative) {
    TSignalDir dir;
    dir.Write("short.wav", wexa_test::WavImage(Tone(200.0, 2000.0, 1000), 2000));
    const TSignalRun run = RunSignal(dir, "short.wav", "0");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, Banner() + "Negative.\n");
}

TEST(SignalMode, UnreadableFile) {
    TSignalDir dir;
    dir.Write("bad.wav", "RIFF");
    const TSignalRun run = RunSignal(dir, "bad.wav", "0.5");
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.out, Banner() + "Cannot open input file 'bad.wav'!\n");
    EXPECT_FALSE(wexa_test::FileExists(dir.Path() + "/wexa_report.txt"));
}

// Speech: "Positive." up to its own share and "Negative." just above it; the exit status is the
// share in percent either way, at 8000 Hz and (every sample twice) at 16000 Hz.
TEST(SignalMode, SpeechIsPositiveUpToItsActiveShare) {
    const TSamples speech = speech_phrases::All(4000);
    if (speech.empty()) {
        GTEST_SKIP() << "no spoken phrases (espeak-ng or sox missing)";
    }
    TSignalDir dir;
    dir.Write("speech.wav", wexa_test::WavImage(speech, 8000));
    dir.Write("speech16.wav", wexa_test::WavImage(detector_signals::RepeatEach(speech, 2), 16000));
    for (const char* wave : {"speech.wav", "speech16.wav"}) {
        SCOPED_TRACE(wave);
        const TSignalRun first = RunSignal(dir, wave, "0.5");
        EXPECT_EQ(first.out, Banner() + "Positive.\n");
        const int share = first.code;
        EXPECT_GT(share, 50);
        EXPECT_LT(share, 100);
        const std::string below = std::to_string((share - 1) / 100.0);
        const std::string above = std::to_string((share + 1) / 100.0);
        const TSignalRun low = RunSignal(dir, wave, below);
        EXPECT_EQ(low.code, share);
        EXPECT_EQ(low.out, Banner() + "Positive.\n");
        const TSignalRun high = RunSignal(dir, wave, above);
        EXPECT_EQ(high.code, share);
        EXPECT_EQ(high.out, Banner() + "Negative.\n");
    }
    const std::string log = ReadFile(dir.Path() + "/wexa_report.txt");
    EXPECT_EQ(log.substr(0, 22), "speech.wav\tPositive.\ns");
    EXPECT_NE(log.find("speech16.wav\tNegative.\n"), std::string::npos);
}

}  // namespace
