// wexa analyses recordings end to end: the program is run on recordings made here, and its
// console, report files, summary log and exit status are compared with the values worked out
// by hand below. When a detector or the scoring changes on purpose, these values may change;
// the commit that changes one says why.
//
// The recordings are a 400 Hz sine (12 periods in each 30 ms frame of the SNR detector) that
// is steady, silent, or alternates every 30 ms between the amplitudes 8000 and 800 (20 dB).
// The detector section below marks a frame poor when its window SNR is below 30 dB, so:
// - the steady sine gives a window SNR of 40 (no spread of levels): no frame is poor;
// - the alternating sine gives a window SNR of 20: every frame with a ready result is poor.
//   The result is ready from the tenth frame on, so the first interval of 0.68 s (frames 0 to
//   22 by their middles) has 14 poor frames of 23 (0.608696, below 0.7: Ok) and every later
//   interval is poor throughout (1.0: Poor);
// - silence never makes the detector ready: every interval is uncertain.

#include "tests/support/SoxExtensible.h"
#include "tests/wexa/WexaTestSupport.h"
#include "wexa/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using wexa_test::ReadFile;
using wexa_test::ScratchDir;
using wexa_test::TSamples;

const std::string kConfig =
    "BOF Common\n"
    "EOF Common\n"
    "BOF Detector\n"
    "Name = SNR\n"
    "DetectorType = SNR\n"
    "FrameThresh = 30\n"
    "IntThresh = 0.7\n"
    "DetThresh = 0.7\n"
    "WEXA-Flag = true\n"
    "WEXA-Weight = 1\n"
    "EOF Detector\n";

std::string Banner() {
    return wexa_test::RunCaptured([] {
               PrintBanner();
               return 0;
           })
        .out;
}

struct TProgramRun {
    int code;
    std::string out;
    std::string err;
};

// Runs the wexa program inside dir with standard input from stdinPath.
TProgramRun RunWexa(const std::string& dir, const std::string& args,
                    const std::string& stdinPath = "/dev/null") {
    const std::string command = "cd '" + dir + "' && '" WEXA_EXE "' " + args + " <'" + stdinPath +
                                "' >'" + dir + "/.out' 2>'" + dir + "/.err'";
    const int status = std::system(command.c_str());
    TProgramRun run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(dir + "/.out");
    run.err = ReadFile(dir + "/.err");
    return run;
}

enum ESignal { kSilence, kSteady, kAlternating, kSteadyBetweenSilences };

// The recording at rate Hz, seconds long.
TSamples Signal(ESignal kind, double rate, double seconds) {
    const auto total = static_cast<std::size_t>(std::lrint(rate * seconds));
    const auto block = static_cast<std::size_t>(std::lrint(rate * 0.03));
    switch (kind) {
        case kSilence:
            return TSamples(total, 0);
        case kSteady:
            return wexa_test::BlockSine(400.0, rate, {8000.0}, block, total);
        case kAlternating:
            return wexa_test::BlockSine(400.0, rate, {8000.0, 800.0}, block, total);
        case kSteadyBetweenSilences: {
            // A quarter of silence, half of steady sine, a quarter of silence.
            TSamples out(total / 4, 0);
            const TSamples tone = wexa_test::BlockSine(400.0, rate, {8000.0}, block, total / 2);
            out.insert(out.end(), tone.begin(), tone.end());
            out.resize(total, 0);
            return out;
        }
    }
    return {};
}

enum EForm { kWav, kPcm, kStream, kStereoSecond };

struct TEndToEnd {
    const char* name;
    ESignal signal;
    int rate;
    double seconds;
    EForm form;
    std::string options;  // besides --config and --input
    std::string report;   // the report file to compare ("wexa_report.txt" when not named)
    std::string console;  // after the banner
    std::string reportText;
    std::string logLine;  // appended to ./wexa_report.txt
    std::string err = "";
};

void PrintTo(const TEndToEnd& c, std::ostream* os) {
    *os << c.name;
}

const std::string kHeader = "Time; Average; SNR; \n";

std::string Row(const char* times, const char* values) {
    return std::string(times) + "; " + values + "\n";
}

const std::string kAlternatingRows = Row("  0.000 :   0.680", "0.608696; 0.608696; Ok") +
                                     Row("  0.680 :   1.360", "1.000000; 1.000000; Poor") +
                                     Row("  1.360 :   2.000", "1.000000; 1.000000; Poor");
const std::string kAlternatingConsole =
    "Found 2 poor and 0 Uncertain intervals. Total 3 intervals.\nMOS = 2.333333\n";

const std::string kSteadyOk = "0.000000; 0.000000; Ok";

// clang-format off
const TEndToEnd kEndToEnd[] = {
    {"silence_8000Hz_text", kSilence, 8000, 2.0, kWav, "--report r.txt", "r.txt",
     "Found 0 poor and 3 Uncertain intervals. Total 3 intervals.\nMOS = 5.000000\n",
     kHeader + Row("  0.000 :   0.680", "0.000000; 0.000000; Uncertain") +
         Row("  0.680 :   1.360", "0.000000; 0.000000; Uncertain") +
         Row("  1.360 :   2.000", "0.000000; 0.000000; Uncertain"),
     "in.wav\t5.000000\n", "Warning: no interval could be rated: every interval (3) is Uncertain.\n"},
    // The console and the document stay as they were; only standard error tells "no verdict"
    // from "perfect".
    {"silence_8000Hz_json", kSilence, 8000, 2.0, kWav, "--report r.json", "r.json", "",
     "{\n"
     "   \"detector\" : {\n"
     "      \"data\" : [\n"
     "         [ \"0.000 : 0.680\", 0.0000, 0.0000, \"Uncertain\" ],\n"
     "         [ \"0.680 : 1.360\", 0.0000, 0.0000, \"Uncertain\" ],\n"
     "         [ \"1.360 : 2.000\", 0.0000, 0.0000, \"Uncertain\" ]\n"
     "      ],\n"
     "      \"names\" : [ \"Time\", \"Average\", \"SNR\" ]\n"
     "   },\n"
     "   \"intervals\" : {\n"
     "      \"poor\" : 0,\n"
     "      \"total\" : 3,\n"
     "      \"undef\" : 3\n"
     "   },\n"
     "   \"mos\" : 5.0000\n"
     "}\n",
     "in.wav\t5.000000\n", "Warning: no interval could be rated: every interval (3) is Uncertain.\n"},
    {"alternating_8000Hz_text", kAlternating, 8000, 2.0, kWav, "--report r.txt", "r.txt",
     kAlternatingConsole, kHeader + kAlternatingRows, "in.wav\t2.333333\n"},
    {"alternating_8000Hz_raw_file", kAlternating, 8000, 2.0, kPcm, "--report r.txt", "r.txt",
     kAlternatingConsole, kHeader + kAlternatingRows, "in.pcm\t2.333333\n"},
    {"alternating_8000Hz_second_channel", kAlternating, 8000, 2.0, kStereoSecond,
     "--report r.txt --channel 1", "r.txt", kAlternatingConsole, kHeader + kAlternatingRows,
     "in.wav\t2.333333\n"},
    {"alternating_16000Hz_text", kAlternating, 16000, 2.0, kWav, "--report r.txt", "r.txt",
     kAlternatingConsole, kHeader + kAlternatingRows, "in.wav\t2.333333\n"},
    {"alternating_16000Hz_json", kAlternating, 16000, 2.0, kWav, "--report r.json", "r.json", "",
     "{\n"
     "   \"detector\" : {\n"
     "      \"data\" : [\n"
     "         [ \"0.000 : 0.680\", 0.6087, 0.6087, \"Ok\" ],\n"
     "         [ \"0.680 : 1.360\", 1.0000, 1.0000, \"Poor\" ],\n"
     "         [ \"1.360 : 2.000\", 1.0000, 1.0000, \"Poor\" ]\n"
     "      ],\n"
     "      \"names\" : [ \"Time\", \"Average\", \"SNR\" ]\n"
     "   },\n"
     "   \"intervals\" : {\n"
     "      \"poor\" : 2,\n"
     "      \"total\" : 3,\n"
     "      \"undef\" : 0\n"
     "   },\n"
     "   \"mos\" : 2.3333\n"
     "}\n",
     "in.wav\t2.333333\n"},
    // 1.4 s: the last interval holds the frames 45 and 46, both poor.
    {"alternating_44100Hz_json_dedicated_time", kAlternating, 44100, 1.4, kWav,
     "--report r.json --dedicated-time", "r.json", "",
     "{\n"
     "   \"detector\" : {\n"
     "      \"data\" : [\n"
     "         [ 0.0000, 0.6800, 0.6087, 0.6087, \"Ok\" ],\n"
     "         [ 0.6800, 1.3600, 1.0000, 1.0000, \"Poor\" ],\n"
     "         [ 1.3600, 1.4000, 1.0000, 1.0000, \"Poor\" ]\n"
     "      ],\n"
     "      \"names\" : [ \"Start Time\", \"End Time\", \"Average\", \"SNR\" ]\n"
     "   },\n"
     "   \"intervals\" : {\n"
     "      \"poor\" : 2,\n"
     "      \"total\" : 3,\n"
     "      \"undef\" : 0\n"
     "   },\n"
     "   \"mos\" : 2.3333\n"
     "}\n",
     "in.wav\t2.333333\n"},
    // 1 s at the highest rate: frames 23 to 33 make the second interval.
    {"alternating_192000Hz_text", kAlternating, 192000, 1.0, kWav, "--report r.txt", "r.txt",
     "Found 1 poor and 0 Uncertain intervals. Total 2 intervals.\nMOS = 3.000000\n",
     kHeader + Row("  0.000 :   0.680", "0.608696; 0.608696; Ok") +
         Row("  0.680 :   1.000", "1.000000; 1.000000; Poor"),
     "in.wav\t3.000000\n"},
    // 480 ms cut from the start keep the 30 ms blocks in step with the frames.
    {"alternating_8000Hz_cut_begin", kAlternating, 8000, 2.0, kWav, "--report r.txt --cut-begin 0.48",
     "r.txt", kAlternatingConsole,
     kHeader + Row("  0.000 :   0.680", "0.608696; 0.608696; Ok") +
         Row("  0.680 :   1.360", "1.000000; 1.000000; Poor") +
         Row("  1.360 :   1.520", "1.000000; 1.000000; Poor"),
     "in.wav\t2.333333\n"},
    {"alternating_8000Hz_refused_cut", kAlternating, 8000, 2.0, kWav, "--report r.txt --cut-begin 5",
     "r.txt", kAlternatingConsole, kHeader + kAlternatingRows, "in.wav\t2.333333\n"},
    // The trim keeps the samples 1 to 15999 of the tone (its first sample is 0); the last half
    // second of them is left out: 11999 samples, 1.499875 s.
    {"steady_8000Hz_trimmed", kSteadyBetweenSilences, 8000, 4.0, kWav, "--report r.txt --trim-absolute 20",
     "r.txt", "Found 0 poor and 0 Uncertain intervals. Total 3 intervals.\nMOS = 5.000000\n",
     kHeader + Row("  0.000 :   0.680", kSteadyOk.c_str()) + Row("  0.680 :   1.360", kSteadyOk.c_str()) +
         Row("  1.360 :   1.500", kSteadyOk.c_str()),
     "in.wav\t5.000000\n"},
    {"steady_8000Hz_10s", kSteady, 8000, 10.0, kWav, "--report r.txt", "r.txt",
     "Found 0 poor and 0 Uncertain intervals. Total 15 intervals.\nMOS = 5.000000\n",
     kHeader + Row("  0.000 :   0.680", kSteadyOk.c_str()) + Row("  0.680 :   1.360", kSteadyOk.c_str()) +
         Row("  1.360 :   2.040", kSteadyOk.c_str()) + Row("  2.040 :   2.720", kSteadyOk.c_str()) +
         Row("  2.720 :   3.400", kSteadyOk.c_str()) + Row("  3.400 :   4.080", kSteadyOk.c_str()) +
         Row("  4.080 :   4.760", kSteadyOk.c_str()) + Row("  4.760 :   5.440", kSteadyOk.c_str()) +
         Row("  5.440 :   6.120", kSteadyOk.c_str()) + Row("  6.120 :   6.800", kSteadyOk.c_str()) +
         Row("  6.800 :   7.480", kSteadyOk.c_str()) + Row("  7.480 :   8.160", kSteadyOk.c_str()) +
         Row("  8.160 :   8.840", kSteadyOk.c_str()) + Row("  8.840 :   9.520", kSteadyOk.c_str()) +
         Row("  9.520 :  10.000", kSteadyOk.c_str()),
     "in.wav\t5.000000\n"},
    // Exactly ten intervals: the tenth ends at the end of the recording.
    {"steady_8000Hz_6.8s_positional", kSteady, 8000, 6.8, kWav, "", "r.txt",
     "Found 0 poor and 0 Uncertain intervals. Total 10 intervals.\nMOS = 5.000000\n",
     kHeader + Row("  0.000 :   0.680", kSteadyOk.c_str()) + Row("  0.680 :   1.360", kSteadyOk.c_str()) +
         Row("  1.360 :   2.040", kSteadyOk.c_str()) + Row("  2.040 :   2.720", kSteadyOk.c_str()) +
         Row("  2.720 :   3.400", kSteadyOk.c_str()) + Row("  3.400 :   4.080", kSteadyOk.c_str()) +
         Row("  4.080 :   4.760", kSteadyOk.c_str()) + Row("  4.760 :   5.440", kSteadyOk.c_str()) +
         Row("  5.440 :   6.120", kSteadyOk.c_str()) + Row("  6.120 :   6.800", kSteadyOk.c_str()),
     "in.wav\t5.000000\n"},
    {"steady_8000Hz_interval_2s", kSteady, 8000, 3.0, kWav, "--report r.txt --time-interval 2", "r.txt",
     "Found 0 poor and 0 Uncertain intervals. Total 2 intervals.\nMOS = 5.000000\n",
     kHeader + Row("  0.000 :   2.000", kSteadyOk.c_str()) + Row("  2.000 :   3.000", kSteadyOk.c_str()),
     "in.wav\t5.000000\n"},
    {"steady_standard_input", kSteady, 8000, 2.0, kStream, "--report r.txt", "r.txt",
     "Read from stream: 32000 bytes\n"
     "Found 0 poor and 0 Uncertain intervals. Total 3 intervals.\nMOS = 5.000000\n",
     kHeader + Row("  0.000 :   0.680", kSteadyOk.c_str()) + Row("  0.680 :   1.360", kSteadyOk.c_str()) +
         Row("  1.360 :   2.000", kSteadyOk.c_str()),
     "-\t5.000000\n"},
    // The stream is read at the given rate: the same two seconds at 16000 Hz.
    {"steady_standard_input_16000Hz", kSteady, 16000, 2.0, kStream, "--report r.txt --input-rate 16000", "r.txt",
     "Read from stream: 64000 bytes\n"
     "Found 0 poor and 0 Uncertain intervals. Total 3 intervals.\nMOS = 5.000000\n",
     kHeader + Row("  0.000 :   0.680", kSteadyOk.c_str()) + Row("  0.680 :   1.360", kSteadyOk.c_str()) +
         Row("  1.360 :   2.000", kSteadyOk.c_str()),
     "-\t5.000000\n"},
    // Without --report the text report is the summary log: written first, then appended to.
    {"default_report_is_the_log", kSteady, 8000, 1.0, kWav, "", "wexa_report.txt",
     "Found 0 poor and 0 Uncertain intervals. Total 2 intervals.\nMOS = 5.000000\n",
     kHeader + Row("  0.000 :   0.680", kSteadyOk.c_str()) + Row("  0.680 :   1.000", kSteadyOk.c_str()) +
         "in.wav\t5.000000\n",
     ""},
};

// clang-format on

class EndToEnd : public ::testing::TestWithParam<TEndToEnd> {};

TEST_P(EndToEnd, ConsoleReportAndLog) {
    const TEndToEnd& c = GetParam();
    ScratchDir dir;
    dir.Write("wexa.cfg", kConfig);
    const TSamples samples = Signal(c.signal, c.rate, c.seconds);
    std::string input = "in.wav";
    std::string stdinPath = "/dev/null";
    switch (c.form) {
        case kWav:
            dir.Write(input, wexa_test::WavImage(samples, static_cast<std::uint32_t>(c.rate)));
            break;
        case kPcm:
            input = "in.pcm";
            dir.Write(input, wexa_test::RawImage(samples));
            break;
        case kStream:
            input = "-";
            stdinPath = dir.Write("in.raw", wexa_test::RawImage(samples));
            break;
        case kStereoSecond: {
            TSamples stereo;
            for (short s : samples) {
                stereo.push_back(0);
                stereo.push_back(s);
            }
            dir.Write(input, wexa_test::WavImage(stereo, static_cast<std::uint32_t>(c.rate), 2));
            break;
        }
    }
    const std::string args = c.options.empty() && c.report == "r.txt"
                                 ? "analysis r.txt wexa.cfg " + input
                                 : "--config wexa.cfg --input " + input + " " + c.options;
    const TProgramRun run = RunWexa(dir.Path(), args, stdinPath);
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(run.out, Banner() + c.console);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ReadFile(dir.Path() + "/" + c.report), c.reportText);
    if (!c.logLine.empty()) {
        EXPECT_EQ(ReadFile(dir.Path() + "/wexa_report.txt"), c.logLine);
    }
}

INSTANTIATE_TEST_SUITE_P(AnalysisRun, EndToEnd, ::testing::ValuesIn(kEndToEnd),
                         [](const ::testing::TestParamInfo<TEndToEnd>& row) {
                             std::string name = row.param.name;
                             for (char& ch : name) {
                                 if (ch == '.') {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

// ---- Recordings, report paths and configurations that the run refuses

// A configuration the run cannot open is named once before the banner, and again by the run.
const std::string kStartupNoConfig = "Error! Could not open configuration file.\n";

struct TBadCase {
    const char* name;
    std::string config;  // wexa.cfg; empty: the good one
    std::string args;
    int code;
    std::string out;  // after the banner
    std::string err = "";
};

void PrintTo(const TBadCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kRun = "--config wexa.cfg --report r.txt --input ";
const std::string kGood = kRun + "good.wav";

std::string WithDetector(const std::string& more) {
    return kConfig + more;
}

// clang-format off
const TBadCase kBadCases[] = {
    {"missing_recording", "", kRun + "missing.wav", 4, "Cannot open input file 'missing.wav'!\n"},
    {"folder_as_recording", "", kRun + "sub", 4, "Cannot open input file 'sub'!\n"},
    {"header_cut_short", "", kRun + "cut.wav", 4, "Cannot open input file 'cut.wav'!\n"},
    {"zero_rate", "", kRun + "rate0.wav", 4, "Cannot open input file 'rate0.wav'!\n"},
    {"negative_rate", "", kRun + "rateneg.wav", 4, "Cannot open input file 'rateneg.wav'!\n"},
    {"rate_above_192000", "", kRun + "rate192001.wav", 4, "Cannot open input file 'rate192001.wav'!\n"},
    {"wav_without_samples", "", kRun + "nodata.wav", 4, "Cannot open input file 'nodata.wav'!\n"},
    {"empty_wav_file", "", kRun + "empty.wav", 4, "Cannot open input file 'empty.wav'!\n"},
    {"empty_raw_file", "", kRun + "empty.pcm", 4, "Cannot open input file 'empty.pcm'!\n"},
    {"standard_input_ends_at_once", "", kRun + "-", 4, "Cannot open input file '-'!\n"},
    {"positional_minus_is_a_file", "", "analysis r.txt wexa.cfg -", 4, "Cannot open input file '-'!\n"},
    // A channel the recording does not have would be silence, rated 5.
    {"channel_beyond_mono", "", kGood + " --channel 1", 4, "Cannot open input file 'good.wav'!\n",
     "Error: channel 1 selected, but file 'good.wav' has 1 channel(s).\n"},
    {"channel_beyond_stereo", "", kRun + "stereo.wav --channel 5", 4, "Cannot open input file 'stereo.wav'!\n",
     "Error: channel 5 selected, but file 'stereo.wav' has 2 channel(s).\n"},
    {"channel_beyond_raw_file", "", kRun + "good.pcm --channel 1", 4, "Cannot open input file 'good.pcm'!\n",
     "Error: channel 1 selected, but file 'good.pcm' has 1 channel(s).\n"},
    {"report_is_a_folder", "", "--config wexa.cfg --input good.wav --report sub", 4,
     "Cannot open report file 'sub'!\n"},
    {"report_in_missing_folder", "", "--config wexa.cfg --input good.wav --report nodir/r.txt", 4,
     "Cannot open report file 'nodir/r.txt'!\n"},
    {"json_report_in_missing_folder", "", "--config wexa.cfg --input good.wav --report nodir/r.json", 4,
     "Cannot open report file 'nodir/r.json'!\n"},
    {"json_report_write_fails", "", "--config wexa.cfg --input good.wav --report full.json", 4,
     "Cannot write report file 'full.json'!\n"},
    {"text_report_write_fails", "", "--config wexa.cfg --input good.wav --report /dev/full", 4,
     "Cannot write report file '/dev/full'!\n"},
    {"bad_common_line", "BOF Common\nIntervalLength = abc\nEOF Common\n", kGood, 2,
     "Error parsing configuration file in line 'IntervalLength = abc\n'!Settings file loading failed!\n"},
    {"repeated_common_section", "BOF Common\nEOF Common\n" + kConfig, kGood, 2,
     "A repeated section of the common settings was found.\nSettings file loading failed!\n"},
    {"interval_too_long", "", "analysis r.txt wexa.cfg good.wav 16.5", 3, "Poor Interval Length!\n"},
    {"interval_negative", "", "analysis r.txt wexa.cfg good.wav -1", 3, "Poor Interval Length!\n"},
    {"file_interval_too_long", "BOF Common\nIntervalLength = 17\nEOF Common\n" + kConfig.substr(22),
     "analysis r.txt wexa.cfg good.wav 0", 3, "Poor Interval Length!\n"},
    {"no_detector_section", "BOF Common\nEOF Common\n", kGood, 1,
     "Could not create detectors. Check WEXA configuration file.\n"},
    {"detector_without_type", "BOF Detector\nName = A\nEOF Detector\n", kGood, 1,
     "Error! Unknown type of detector A. Check WEXA configuration file.\nCannot create processors!\n"},
    {"detector_line_without_pair", "BOF Detector\njunk\nEOF Detector\n", kGood, 2,
     "Error parsing configuration file in line 'junk\n'!Cannot create processors!\n"},
    {"detector_parameter_unknown", WithDetector("BOF Base SNR\nNoSuchParameter = 1\nEOF Base SNR\n"), kGood, 1,
     "Detector settings error SNR (0). Check WEXA configuration file.\n"},
    {"detector_parameter_refused", WithDetector("BOF SNR\nMinSignalLevel = high\nEOF SNR\n"), kGood, 1,
     "Detector settings error SNR (0). Check WEXA configuration file.\n"},
    {"repeated_personal_section", WithDetector("BOF SNR\nEOF SNR\nBOF SNR\nEOF SNR\n"), kGood, 1,
     "A repeated section of the personal settings for the detector SNR was found. \n"
     "Detector settings error SNR (0). Check WEXA configuration file.\n"},
    {"correction_without_value", WithDetector("BOF Correction\nIntStart = 5\nIntEnd = 4\nEOF Correction\n"), kGood, 1,
     "Error! Correction value is not set. Check WEXA configuration file.\n"
     "Corrections settings error. Check WEXA configuration file.\n"},
    {"sr_correction_without_rate", WithDetector("BOF SR Correction\nShift = 0.1\nEOF SR Correction\n"), kGood, 1,
     "Error! SR Correction frequency is not set. Check WEXA configuration file.\n"
     "SR Corrections settings error. Check WEXA configuration file.\n"},
    {"score_map_without_line", WithDetector("BOF Scores Map\nEOF Scores Map\n"), kGood, 1,
     "Scores map reading error!\nScore Map settings error. Check WEXA configuration file.\n"},
    {"score_line_refused", WithDetector("BOF Scores Map\nScoresLine = 5;4\nEOF Scores Map\n"), kGood, 1,
     "Error parsing configuration file in line 'ScoresLine = 5;4\n'!"
     "Score Map settings error. Check WEXA configuration file.\n"},
};

// clang-format on

// The recordings and folders the bad cases name.
void MakeBadInputs(const ScratchDir& dir) {
    const TSamples good = Signal(kSteady, 8000, 1.0);
    const std::string goodWav = wexa_test::WavImage(good, 8000);
    dir.Write("good.wav", goodWav);
    dir.Write("good.pcm", wexa_test::RawImage(good));
    TSamples stereo;
    for (short v : good) {
        stereo.push_back(v);
        stereo.push_back(v);
    }
    dir.Write("stereo.wav", wexa_test::WavImage(stereo, 8000, 2));
    dir.Write("cut.wav", goodWav.substr(0, 30));
    dir.Write("rate0.wav", wexa_test::WavImage(good, 0));
    dir.Write("rateneg.wav", wexa_test::WavImage(good, 0xFFFFFFF0u));
    dir.Write("rate192001.wav", wexa_test::WavImage(good, 192001));
    dir.Write("nodata.wav", wexa_test::WavImage(TSamples(), 8000));
    dir.Write("empty.wav", "");
    dir.Write("empty.pcm", "");
    ASSERT_EQ(mkdir((dir.Path() + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/full", (dir.Path() + "/full.json").c_str()), 0);
}

class BadInput : public ::testing::TestWithParam<TBadCase> {};

TEST_P(BadInput, MessageAndExitStatus) {
    const TBadCase& c = GetParam();
    ScratchDir dir;
    MakeBadInputs(dir);
    dir.Write("wexa.cfg", c.config.empty() ? kConfig : c.config);
    const TProgramRun run = RunWexa(dir.Path(), c.args);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.out, Banner() + c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(wexa_test::FileExists(dir.Path() + "/wexa_report.txt"))
        << "a failed run appends no summary";
}

INSTANTIATE_TEST_SUITE_P(AnalysisRun, BadInput, ::testing::ValuesIn(kBadCases),
                         [](const ::testing::TestParamInfo<TBadCase>& row) {
                             return std::string(row.param.name);
                         });

// A configuration that cannot be read is named once before the banner, then by the run itself.
TEST(AnalysisRunInput, ConfigurationThatCannotBeRead) {
    ScratchDir dir;
    MakeBadInputs(dir);
    dir.Write("wexa.cfg", kConfig);
    for (const char* config : {"other.cfg", "sub"}) {
        const TProgramRun run = RunWexa(
            dir.Path(), std::string("--config ") + config + " --report r.txt --input good.wav");
        EXPECT_EQ(run.code, 2) << config;
        EXPECT_EQ(run.out, "Error! Could not open configuration file.\n" + Banner() +
                               "Error! Could not open configuration file.\n"
                               "Settings file loading failed!\n")
            << config;
        EXPECT_FALSE(wexa_test::FileExists(dir.Path() + "/wexa_report.txt"));
    }
}

TEST(AnalysisRunInput, UnreadableRecording) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "file permissions do not bind the superuser";
    }
    ScratchDir dir;
    dir.Write("wexa.cfg", kConfig);
    const std::string path =
        dir.Write("locked.wav", wexa_test::WavImage(Signal(kSteady, 8000, 1.0), 8000));
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    const TProgramRun run = RunWexa(dir.Path(), kRun + "locked.wav");
    EXPECT_EQ(run.code, 4);
    EXPECT_EQ(run.out, Banner() + "Cannot open input file 'locked.wav'!\n");
}

TEST(AnalysisRunInput, RecordingCutInItsSamplesIsAnalysedAsFarAsItGoes) {
    // The header promises a second; 50 samples are there: one interval of 6.25 ms, fed to the
    // detector but too short for a result. Standard error says both.
    ScratchDir dir;
    dir.Write("wexa.cfg", kConfig);
    const std::string whole = wexa_test::WavImage(Signal(kSteady, 8000, 1.0), 8000);
    dir.Write("short.wav", whole.substr(0, 44 + 100));
    const TProgramRun run = RunWexa(dir.Path(), kRun + "short.wav");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(
        run.out,
        Banner() + "Found 0 poor and 1 Uncertain intervals. Total 1 intervals.\nMOS = 5.000000\n");
    EXPECT_EQ(run.err,
              "Warning: file 'short.wav' is truncated: its header declares 8000 samples, 50 were "
              "read.\n"
              "Warning: no interval could be rated: every interval (1) is Uncertain.\n");
    EXPECT_EQ(ReadFile(dir.Path() + "/r.txt"),
              kHeader + Row("  0.000 :   0.006", "0.000000; 0.000000; Uncertain"));
}

TEST(AnalysisRunInput, ThreeBytesOnStandardInputAreNoVerdict) {
    ScratchDir dir;
    dir.Write("wexa.cfg", kConfig);
    const TProgramRun run = RunWexa(dir.Path(), kRun + "-", dir.Write("abc.raw", "abc"));
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, Banner() +
                           "Read from stream: 3 bytes\n"
                           "Found 0 poor and 1 Uncertain intervals. Total 1 intervals.\n"
                           "MOS = 5.000000\n");
    EXPECT_EQ(run.err, "Warning: no interval could be rated: every interval (1) is Uncertain.\n");
}

// An extensible file with the IEEE float subformat is the same recording as its 16-bit twin.
TEST(AnalysisRunInput, ExtensibleFloatScoresAsItsPcmTwin) {
    ScratchDir dir;
    dir.Write("wexa.cfg", kConfig);
    const std::string pcm =
        dir.Write("pcm.wav", wexa_test::WavImage(Signal(kAlternating, 8000, 2.0), 8000));
    if (!sox_extensible::HaveSox()) {
        GTEST_SKIP() << "sox missing";
    }
    ASSERT_TRUE(sox_extensible::MakeExtensibleFloat(pcm, dir.Path() + "/float_ext.wav"));
    const TProgramRun pcmRun = RunWexa(dir.Path(), kRun + "pcm.wav");
    const TProgramRun extRun = RunWexa(dir.Path(), kRun + "float_ext.wav");
    EXPECT_EQ(pcmRun.code, 0);
    EXPECT_EQ(extRun.code, 0);
    EXPECT_EQ(extRun.out, Banner() + kAlternatingConsole);
    EXPECT_EQ(extRun.out, pcmRun.out);
}

TEST(AnalysisRunInput, IntervalFromTheConfiguration) {
    // The positional interval 0 takes IntervalLength; without it 0.799 s. The first interval
    // of 0.25 s ends before the detector's first result (frame 9): uncertain, and left out of
    // the MOS.
    ScratchDir dir;
    dir.Write("in.wav", wexa_test::WavImage(Signal(kSteady, 8000, 1.0), 8000));
    dir.Write("wexa.cfg", "BOF Common\nIntervalLength = 0.25\nEOF Common\n" + kConfig.substr(22));
    TProgramRun run = RunWexa(dir.Path(), "analysis r.txt wexa.cfg in.wav 0");
    EXPECT_EQ(
        run.out,
        Banner() + "Found 0 poor and 1 Uncertain intervals. Total 4 intervals.\nMOS = 5.000000\n");
    EXPECT_EQ(ReadFile(dir.Path() + "/r.txt").substr(0, 70),
              kHeader + Row("  0.000 :   0.250", "0.000000; 0.000000; Uncertain"));
    dir.Write("wexa.cfg", kConfig);
    run = RunWexa(dir.Path(), "analysis r.txt wexa.cfg in.wav 0");
    EXPECT_EQ(
        run.out,
        Banner() + "Found 0 poor and 0 Uncertain intervals. Total 2 intervals.\nMOS = 5.000000\n");
    EXPECT_EQ(ReadFile(dir.Path() + "/r.txt"), kHeader +
                                                   Row("  0.000 :   0.799", kSteadyOk.c_str()) +
                                                   Row("  0.799 :   1.000", kSteadyOk.c_str()));
}

TEST(AnalysisRunInput, LastRowBeyondTheDetectorCounters) {
    // 12013 samples at 12000 Hz resample to 8008 samples: 1001.08 ms give 1002 rows of 1 ms,
    // while 8008 / 8000 s (1000.99... ms in double) give counters for 1001 intervals. The last
    // row has no counters: it counts as an interval in which the detector was fed nothing.
    ScratchDir dir;
    dir.Write("wexa.cfg", kConfig);
    dir.Write("in.wav", wexa_test::WavImage(Signal(kSteady, 12000, 12013.0 / 12000.0), 12000));
    const TProgramRun run = RunWexa(dir.Path(), kRun + "in.wav --time-interval 0.001");
    EXPECT_EQ(run.code, 0);
    // The frames before the first result (0 to 8) fall in the intervals 15, 45, ... 255.
    EXPECT_EQ(run.out, Banner() +
                           "Found 0 poor and 9 Uncertain intervals. Total 1002 intervals.\n"
                           "MOS = 5.000000\n");
    const std::string report = ReadFile(dir.Path() + "/r.txt");
    const std::string lastRow = Row("  1.001 :   1.001", kSteadyOk.c_str());
    ASSERT_GE(report.size(), lastRow.size());
    EXPECT_EQ(report.substr(report.size() - lastRow.size()), lastRow);
}

// The eighteen-detector test configuration (values tuned on a synthetic voice).
TEST(AnalysisRunInput, EighteenDetectorConfigurationRuns) {
    ScratchDir dir;
    dir.Write("in.wav", wexa_test::WavImage(Signal(kAlternating, 8000, 2.0), 8000));
    const TProgramRun run =
        RunWexa(dir.Path(), "--config '" TEST_SOURCE_DIR
                            "/../bench/all-detectors.cfg' --input in.wav --report r.txt");
    EXPECT_EQ(run.code, 0);
    // Its SNR detector marks more than half of an interval poor: 0.608696 is already Poor.
    EXPECT_EQ(run.out.substr(run.out.find("Found")),
              "Found 3 poor and 0 Uncertain intervals. Total 3 intervals.\nMOS = 1.000000\n");
}

// Every detector type has its section in the eighteen-detector configuration, and the run that
// takes them all reports one column for each (the DTMF detector must not take the tone receiver's
// base section for its own, nor the pair detectors stop a run of one signal).
TEST(AnalysisRunInput, EighteenDetectorConfigurationRunsEveryDetector) {
    std::ifstream cfg(TEST_SOURCE_DIR "/../bench/all-detectors.cfg");
    std::set<std::string> types;
    std::string line;
    while (std::getline(cfg, line)) {
        if (line.rfind("DetectorType = ", 0) == 0) {
            types.insert(line.substr(15));
        }
    }
    EXPECT_EQ(types.size(), 18u);
    ScratchDir dir;
    dir.Write("in.wav", wexa_test::WavImage(Signal(kAlternating, 8000, 6.0), 8000));
    const TProgramRun run =
        RunWexa(dir.Path(), "--config '" TEST_SOURCE_DIR
                            "/../bench/all-detectors.cfg' --input in.wav --report r.txt");
    EXPECT_EQ(run.code, 0) << run.out;
    std::ifstream report(dir.Path() + "/r.txt");
    ASSERT_TRUE(std::getline(report, line));
    EXPECT_EQ(std::count(line.begin(), line.end(), ';'), 2 + 18) << line;
}

TEST(AnalysisRunScoreMap, MosThroughTheMapInSinglePrecision) {
    // 8.84 s at 8000 Hz, full scale for 4.08 s and silent after: 6 of 13 intervals of 0.68 s
    // are poor, so the score 5 - 4 x 6/13 goes through the map's line from 3.0 (3.4) to 3.5
    // (4.0), in float: 3.5846155.
    ScratchDir dir;
    dir.Write("wexa.cfg",
              "BOF Common\nIsMapScore = true\nEOF Common\n"
              "BOF Detector\nName = Clip\nDetectorType = AmpClipping\nFrameThresh = 0.5\n"
              "IntThresh = 0.5\nDetThresh = 0.5\nWEXA-Flag = true\nWEXA-Weight = 1\n"
              "EOF Detector\n"
              "BOF Scores Map\nScoresLine = 5;4.8;4.6;4.0;3.4;2.8;2.2;1.6;1.0;\nEOF Scores Map\n");
    TSamples samples(70720, 0);
    std::fill(samples.begin(), samples.begin() + 32640, static_cast<short>(32767));
    dir.Write("in.wav", wexa_test::WavImage(samples, 8000));
    const TProgramRun run = RunWexa(dir.Path(), kRun + "in.wav");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, Banner() +
                           "Found 6 poor and 0 Uncertain intervals. Total 13 intervals.\n"
                           "MOS = 3.584616\n");
}

TEST(AnalysisRunScoreMap, ShortLastIntervalWeighsItsLength) {
    // 1.40 s at 8000 Hz, silent but for full scale in the last 40 ms: the third and last
    // interval (1.36 .. 1.40 s, its 4 frames all clipped) is poor with the average 1. In the
    // mean it weighs 0.04 / 0.68 of a whole interval, so the ratio is 0.04 / 1.40 = 1/35 and
    // the MOS 5 - 4/35 (a whole interval's weight would give 5 - 4/3 = 3.666667).
    ScratchDir dir;
    dir.Write("wexa.cfg",
              "BOF Common\nIsUseDistance = true\nEOF Common\n"
              "BOF Detector\nName = Clip\nDetectorType = AmpClipping\nFrameThresh = 0.5\n"
              "IntThresh = 0.5\nDetThresh = 0.5\nWEXA-Flag = true\nWEXA-Weight = 1\n"
              "EOF Detector\n");
    TSamples samples(11200, 0);
    std::fill(samples.end() - 320, samples.end(), static_cast<short>(32767));
    dir.Write("in.wav", wexa_test::WavImage(samples, 8000));
    const TProgramRun run = RunWexa(dir.Path(), kRun + "in.wav");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, Banner() +
                           "Found 1 poor and 0 Uncertain intervals. Total 3 intervals.\n"
                           "MOS = 4.885714\n");
}

// The names in a folder, the test's own capture files left out.
std::set<std::string> Listing(const std::string& path) {
    std::set<std::string> names;
    const std::string command = "ls -A '" + path + "' > '" + path + "/.ls'";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "cannot list " << path;
    }
    std::ifstream in(path + "/.ls");
    for (std::string name; std::getline(in, name);) {
        if (name != ".ls" && name != ".out" && name != ".err") {
            names.insert(name);
        }
    }
    return names;
}

TEST(AnalysisRunReports, FailedRunLeavesEveryReportAsItWas) {
    // Every report reaches its path only at the end: a run that stops early keeps a report
    // from before byte for byte, and leaves no file where there was none.
    struct TCase {
        const char* name;
        std::string config;
        std::string args;  // the report is appended
        int code;
    };

    const std::string analysis = "--config wexa.cfg --input good.wav --report ";
    const std::string graph = "--mode graph --config wexa.cfg --input good.wav --report ";
    const std::string echoMono =
        "BOF Detector\nName = Echo\nDetectorType = EchoMono\nEOF Detector\n"
        "BOF Echo\nMaxLengthMs = 10001\nEOF Echo\n";
    // clang-format off
    const TCase cases[] = {
        {"detector_settings", WithDetector("BOF SNR\nMinSignalLevel = high\nEOF SNR\n"), analysis, 1},
        {"max_length_in_a_detector_section", WithDetector(echoMono), analysis, 1},
        {"corrections", WithDetector("BOF Correction\nIntStart = 5\nIntEnd = 4\nEOF Correction\n"), analysis, 1},
        {"sr_corrections", WithDetector("BOF SR Correction\nShift = 0.1\nEOF SR Correction\n"), analysis, 1},
        {"score_map", WithDetector("BOF Scores Map\nEOF Scores Map\n"), analysis, 1},
        {"graph_detector_settings", WithDetector(echoMono), graph, 1},
        {"graph_missing_first_input", kConfig, "graph @ wexa.cfg missing.wav", 4},
        {"graph_missing_second_input", kConfig, "graph @ wexa.cfg good.wav missing.wav", 5},
        {"graph_no_detector", "BOF Common\nEOF Common\n", graph, 6},
    };
    // clang-format on
    // The args with the report in the place of "@", or at the end.
    const auto withReport = [](std::string args, const std::string& report) {
        const std::size_t at = args.find('@');
        return at == std::string::npos ? args + report : args.replace(at, 1, report);
    };
    for (const TCase& c : cases) {
        for (const char* form : {"txt", "json"}) {
            SCOPED_TRACE(std::string(c.name) + " " + form);
            ScratchDir dir;
            MakeBadInputs(dir);
            dir.Write("wexa.cfg", c.config);
            const std::string before = "{ \"earlier\" : \"report\" }\n";
            const std::string old = std::string("old.") + form;
            const std::string fresh = std::string("new.") + form;
            dir.Write(old, before);
            const std::set<std::string> files = Listing(dir.Path());
            TProgramRun run = RunWexa(dir.Path(), withReport(c.args, old));
            EXPECT_EQ(run.code, c.code) << run.out;
            EXPECT_EQ(ReadFile(dir.Path() + "/" + old), before);
            run = RunWexa(dir.Path(), withReport(c.args, fresh));
            EXPECT_EQ(run.code, c.code) << run.out;
            EXPECT_EQ(Listing(dir.Path()), files);
        }
    }
}

// The slips that used to replace a recording or a configuration with a report: each is
// refused before anything is opened for writing, with the mode's own report error, and every
// file in the folder stays as it was.
struct TSlip {
    const char* name;
    std::string args;
    int code;
    std::string out;  // after the banner
    std::string err;
};

void PrintTo(const TSlip& c, std::ostream* os) {
    *os << c.name;
}

std::string Refused(const std::string& report, const std::string& role, const std::string& path) {
    return "Refused: the report file '" + report + "' is the " + role + " '" + path + "'.\n";
}

// clang-format off
const TSlip kSlips[] = {
    {"report_is_the_input", "--config wexa.cfg --input v.wav --report v.wav", 4,
     "Cannot open report file 'v.wav'!\n", Refused("v.wav", "input file", "v.wav")},
    {"report_is_the_input_by_another_path", "--config wexa.cfg --input v.wav --report sub/../v.wav", 4,
     "Cannot open report file 'sub/../v.wav'!\n", Refused("sub/../v.wav", "input file", "v.wav")},
    {"report_is_a_link_to_the_input", "--config wexa.cfg --input v.wav --report link.wav", 4,
     "Cannot open report file 'link.wav'!\n", Refused("link.wav", "input file", "v.wav")},
    {"report_is_a_hard_link_to_the_input", "--config wexa.cfg --input v.wav --report hard.wav", 4,
     "Cannot open report file 'hard.wav'!\n", Refused("hard.wav", "input file", "v.wav")},
    {"json_report_is_the_input", "--config wexa.cfg --input take.json --report take.json", 4,
     "Cannot open report file 'take.json'!\n", Refused("take.json", "input file", "take.json")},
    {"report_is_the_configuration", "--config wexa.cfg --input v.wav --report wexa.cfg", 4,
     "Cannot open report file 'wexa.cfg'!\n", Refused("wexa.cfg", "configuration file", "wexa.cfg")},
    {"positional_report_is_the_input", "analysis v.wav wexa.cfg v.wav", 4,
     "Cannot open report file 'v.wav'!\n", Refused("v.wav", "input file", "v.wav")},
    {"graph_report_is_the_first_input", "--mode graph --config wexa.cfg --input v.wav --report v.wav", 3,
     "Cannot open report file!\n", Refused("v.wav", "first input file", "v.wav")},
    {"graph_report_is_the_second_input", "graph w.wav wexa.cfg v.wav w.wav", 3,
     "Cannot open report file!\n", Refused("w.wav", "second input file", "w.wav")},
    {"graph_report_is_the_configuration", "graph wexa.cfg wexa.cfg v.wav", 3,
     "Cannot open report file!\n", Refused("wexa.cfg", "configuration file", "wexa.cfg")},
    // The recording given as the report and a report as the recording.
    {"graph_arguments_swapped", "graph v.wav wexa.cfg out.txt", 4,
     "Cannot open first input file 'out.txt'!\n", ""},
    {"graph_arguments_swapped_over_an_earlier_report", "graph v.wav wexa.cfg old.txt", 4,
     "Cannot open first input file 'old.txt'!\n", ""},
};

// clang-format on

class Slip : public ::testing::TestWithParam<TSlip> {};

TEST_P(Slip, NoInputIsReplaced) {
    const TSlip& c = GetParam();
    ScratchDir dir;
    dir.Write("wexa.cfg", kConfig);
    const std::string recording = wexa_test::WavImage(Signal(kSteady, 8000, 1.0), 8000);
    const std::string other = wexa_test::WavImage(Signal(kAlternating, 8000, 1.0), 8000);
    dir.Write("v.wav", recording);
    dir.Write("w.wav", other);
    dir.Write("take.json", recording);
    dir.Write("old.txt", "an earlier report\n");
    ASSERT_EQ(mkdir((dir.Path() + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("v.wav", (dir.Path() + "/link.wav").c_str()), 0);
    ASSERT_EQ(link((dir.Path() + "/v.wav").c_str(), (dir.Path() + "/hard.wav").c_str()), 0);
    const std::set<std::string> files = Listing(dir.Path());
    const TProgramRun run = RunWexa(dir.Path(), c.args);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.out, Banner() + c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ReadFile(dir.Path() + "/v.wav"), recording);
    EXPECT_EQ(ReadFile(dir.Path() + "/w.wav"), other);
    EXPECT_EQ(ReadFile(dir.Path() + "/take.json"), recording);
    EXPECT_EQ(ReadFile(dir.Path() + "/wexa.cfg"), kConfig);
    EXPECT_EQ(ReadFile(dir.Path() + "/old.txt"), "an earlier report\n");
    EXPECT_EQ(Listing(dir.Path()), files) << "a refused run creates no file";
}

INSTANTIATE_TEST_SUITE_P(AnalysisRunReports, Slip, ::testing::ValuesIn(kSlips),
                         [](const ::testing::TestParamInfo<TSlip>& row) {
                             return std::string(row.param.name);
                         });

TEST(AnalysisRunReports, GraphReportToAFullDiskIsAReportError) {
    ScratchDir dir;
    MakeBadInputs(dir);
    dir.Write("wexa.cfg", kConfig);
    for (const char* report : {"/dev/full", "full.json"}) {
        SCOPED_TRACE(report);
        const TProgramRun run = RunWexa(
            dir.Path(),
            std::string("--mode graph --config wexa.cfg --input good.wav --report ") + report);
        EXPECT_EQ(run.code, 3);
        EXPECT_EQ(run.out, Banner() + "Cannot write report file '" + report + "'!\n");
    }
}

TEST(AnalysisRunJsonReport, SuccessfulRunReplacesTheReport) {
    ScratchDir dir;
    MakeBadInputs(dir);
    dir.Write("wexa.cfg", kConfig);
    dir.Write("old.json", std::string(5000, 'x'));
    const TProgramRun run =
        RunWexa(dir.Path(), "--config wexa.cfg --input good.wav --report old.json");
    EXPECT_EQ(run.code, 0);
    const std::string report = ReadFile(dir.Path() + "/old.json");
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.front(), '{');
    EXPECT_EQ(report.find('x'), std::string::npos);
}

}  // namespace
