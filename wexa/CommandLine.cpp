/*
 * Turns the program's arguments into a TWexaCommand and runs the mode it names. There are two
 * syntaxes: long options read by getopt_long, and a positional form whose first word is the mode;
 * one exactly spelled long option among the arguments selects the former. Each parser either sets
 * run or leaves through Finish with an exit code, and local_main goes on only when run is set. It
 * then settles the configuration path, reports a configuration that cannot be loaded, prints the
 * banner and returns what the mode returns.
 */
#include "wexa/CommandLine.h"

#include "wexa/Analysis.h"
#include "wexa/CommandLine_internal.h"
#include "wexa/DefaultConfig.h"
#include "wexa/GraphMode.h"
#include "wexa/SignalMode.h"
#include "wexa/ToFloat.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <getopt.h>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

constexpr const char* kProgramName = "wexa";
constexpr const char* kVersion = "1.0.0";
constexpr const char* kBannerFreeLine = "No-reference speech quality analyser";
constexpr const char* kDashes = "---------------------------------------------------------------";
constexpr const char* kPoorMode = "Poor mode value. It should be analysis / graph / signal value.";

// Indices into kLongOptions: getopt_long reports each option by its index.
enum ELongOption : int {
    // The order must be that of the rows in kLongOptions, because these values are used as indices
    // into the table. kOptCount stays last, so that it equals the number of options.
    kOptConfig,
    kOptInput,
    kOptInputRate,
    kOptMode,
    kOptTimeInterval,
    kOptThreshold,
    kOptCutBegin,
    kOptCutEnd,
    kOptTrimAbsolute,
    kOptChannel,
    kOptReport,
    kOptDedicatedTime,
    kOptHelp,
    kOptCount
};

// Each row has a null flag and the value 0, so getopt_long returns 0 for every option it
// recognises and only the index tells them apart. The row of zeros marks the end of the table.
const option kLongOptions[] = {
    {"config", required_argument, nullptr, 0},
    {"input", required_argument, nullptr, 0},
    {"input-rate", required_argument, nullptr, 0},
    {"mode", required_argument, nullptr, 0},
    {"time-interval", required_argument, nullptr, 0},
    {"threshold", required_argument, nullptr, 0},
    {"cut-begin", required_argument, nullptr, 0},
    {"cut-end", required_argument, nullptr, 0},
    {"trim-absolute", required_argument, nullptr, 0},
    {"channel", required_argument, nullptr, 0},
    {"report", required_argument, nullptr, 0},
    {"dedicated-time", no_argument, nullptr, 0},
    {"help", no_argument, nullptr, 0},
    {nullptr, 0, nullptr, 0},
};
// This catches a missing or surplus row, but not two rows that have changed places against the
// enum.
static_assert(sizeof(kLongOptions) / sizeof(kLongOptions[0]) == kOptCount + 1,
              "one table row per option and the closing row");

bool IsHelpWord(const char* text) {
    return std::strcmp(text, "-h") == 0 || std::strcmp(text, "/h") == 0 ||
           std::strcmp(text, "-?") == 0 || std::strcmp(text, "/?") == 0;
}

// The long form applies only when some argument is exactly "--" and an option's name.
bool HasLongOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // For an empty argument the first comparison already decides, so arg[1] is not read past
        // the terminating NUL.
        if (arg[0] != '-' || arg[1] != '-') {
            continue;
        }
        for (int k = 0; k < kOptCount; ++k) {
            // The whole word must match: "--mode graph" selects the long form, while
            // "--mode=graph" does not do so by itself. Once the long form is selected, getopt_long
            // accepts both spellings.
            if (std::strcmp(arg + 2, kLongOptions[k].name) == 0) {
                return true;
            }
        }
    }
    return false;
}

// std::stof of the leading number; false for text with no number, a value out of the float
// range (std::out_of_range) and NaN.
bool ReadPositionalFloat(const char* text, float& value) {
    try {
        value = std::stof(text);
    } catch (const std::exception&) {
        return false;
    }
    return !std::isnan(value);
}

[[noreturn]] void ThrowNotSet(const char* name) {
    throw std::runtime_error(std::string("Bad ") + name +
                             " parameter value. Seems it is not set at all.");
}

template <typename T>
[[noreturn]] void ThrowRange(const char* name, T lo, T hi) {
    std::ostringstream text;
    // For float bounds this means three significant digits, so 1.0001 is shown as 1; int bounds
    // such as 192001 are printed in full.
    text.precision(3);
    text << "Bad " << name << " parameter value. It must be in range [" << lo << ", " << hi << ").";
    throw std::runtime_error(text.str());
}

TWexaCommand Finish(TWexaCommand cmd, int exitCode) {
    cmd.run = false;
    cmd.exitCode = exitCode;
    return cmd;
}

std::string OptionName(int index) {
    return std::string("--") + kLongOptions[index].name;
}

// Applies option index with its argument; range errors throw.
void ApplyLongOption(int index, const char* arg, TWexaCommand& cmd) {
    WexaProcessParams& p = cmd.params;
    const std::string name = OptionName(index);
    switch (index) {
        case kOptConfig:
            p.config = arg;
            cmd.configGiven = true;
            break;
        case kOptInput:
            p.input = arg;
            break;
        case kOptInputRate:
            // Upper bounds are exclusive in get_int_arg and get_float_arg: 192001 admits 192000 as
            // the highest rate, and the 9 for the channel admits 0 to 8.
            p.inputRate = get_int_arg(name.c_str(), arg, 1, 192001);
            break;
        case kOptMode:
            cmd.mode = arg;
            break;
        case kOptTimeInterval:
            p.interval = get_float_arg(name.c_str(), arg, 0.001f, 10.0f);
            break;
        case kOptThreshold:
            // With a bound of 1.0f the half-open range would refuse a threshold of exactly 1, so
            // the bound lies just above it.
            cmd.threshold = get_float_arg(name.c_str(), arg, 0.0f, 1.0001f);
            break;
        case kOptCutBegin:
            p.cutBegin = get_float_arg(name.c_str(), arg, 0.0f, 1e9f);
            break;
        case kOptCutEnd:
            p.cutEnd = get_float_arg(name.c_str(), arg, 0.0f, 1e8f);
            break;
        case kOptTrimAbsolute:
            p.trim = get_float_arg(name.c_str(), arg, 0.0f, 100.0f);
            break;
        case kOptChannel:
            p.channel = get_int_arg(name.c_str(), arg, 0, 9);
            break;
        case kOptReport:
            p.report = arg;
            break;
        case kOptDedicatedTime:
            p.dedicatedTime = true;
            break;
        default:
            break;
    }
}

TWexaCommand ParseLongForm(int argc, char** argv, TWexaCommand cmd) {
    optind = 0;  // a full restart of getopt, also when the command line is read again
    try {
        for (;;) {
            // getopt_long stores an index only for an option it recognises. The -1 therefore
            // survives an unknown option and is caught by the range test below.
            int index = -1;
            // The empty string declares no short options, so a word such as "-x" is reported as an
            // error.
            const int c = getopt_long(argc, argv, "", kLongOptions, &index);
            if (c == -1) {
                break;
            }
            if (c != 0 || index < 0 || index >= kOptCount) {
                // getopt_long has named the unknown option or the missing argument on
                // standard error; a run without the intended option would mislead.
                PrintUsage();
                return Finish(cmd, 1);
            }
            if (index == kOptHelp) {
                PrintUsage();
                return Finish(cmd, 0);
            }
            // optarg is null for an option without an argument; the case of --dedicated-time does
            // not read it.
            ApplyLongOption(index, optarg, cmd);
        }
    } catch (const std::runtime_error& e) {
        // The errors thrown by get_int_arg and get_float_arg end here, so a bad value gives status
        // 1 and a message that names the option, for example "Bad --channel parameter value. It
        // must be in range [0, 9)."
        std::printf("Bad parameter value. Error is: %s\n", e.what());
        return Finish(cmd, 1);
    }
    // getopt_long moves the words that no option takes to the end. Each run rates one
    // recording, so a second file (a glob) or a value whose option lost it would be dropped
    // without a word.
    if (optind < argc) {
        // Flushing first keeps the output in order when both streams go to the same place, since
        // standard output may be buffered.
        std::fflush(stdout);
        std::fprintf(stderr,
                     "wexa: unexpected operand '%s' (one recording per run; see \"Many files\" "
                     "in the README)\n",
                     argv[optind]);
        PrintUsage();
        return Finish(cmd, 1);
    }
    if (cmd.mode != "analysis" && cmd.mode != "graph" && cmd.mode != "signal") {
        std::printf("%s", kPoorMode);
        return Finish(cmd, 1);
    }
    // Only the long form gives "-" this meaning; the positional form keeps it as an ordinary path.
    if (cmd.params.input == "-") {
        cmd.params.stream = stdin;
    }
    cmd.run = true;
    return cmd;
}

TWexaCommand ParsePositionalForm(int argc, char** argv, TWexaCommand cmd) {
    // The count leaves out the program name. ParseCommandLine has already made sure of at least
    // two words, so argv[1] exists.
    const int count = argc - 1;
    cmd.mode = argv[1];
    WexaProcessParams& p = cmd.params;
    if (cmd.mode == "analysis" || cmd.mode == "graph") {
        if (count < 4) {
            std::fputs("Not enough parameters for analysis / graph mode. ", stderr);
            PrintUsage();
            return Finish(cmd, 1);
        }
        p.report = argv[2];
        p.config = argv[3];
        cmd.configGiven = true;
        p.input = argv[4];
        // In graph mode the fifth word is a second recording, so this default is what gets parsed
        // there and the interval stays 0.68 s.
        const char* intervalText = "0.680";
        if (count >= 5) {
            if (cmd.mode == "analysis") {
                intervalText = argv[5];
            } else {
                cmd.input2 = argv[5];
            }
        }
        // The range of --time-interval is not applied here; DoAnalysis has its own status for a
        // bad interval length.
        if (!ReadPositionalFloat(intervalText, p.interval)) {
            std::puts("Poor interval value! It must be float in seconds.");
            return Finish(cmd, 1);
        }
    } else if (cmd.mode == "signal") {
        if (count < 3) {
            std::puts("Check Signal Mode Usage:");
            std::printf("%s signal <wave-file> <ActiveThreshold>\n", argv[0]);
            return Finish(cmd, 1);
        }
        p.input = argv[2];
        float threshold = 0.0f;
        // Here both ends are allowed, so 0 and 1 are valid thresholds. A refusal returns 5, while
        // the other refusals of this form return 1.
        if (!ReadPositionalFloat(argv[3], threshold) || threshold < 0.0f || threshold > 1.0f) {
            std::puts(
                "Poor ActiveThreshold value! ActiveThreshold will be in range from 0.0 to 1.0");
            return Finish(cmd, 5);
        }
        cmd.threshold = threshold;
    } else {
        std::printf("%s", kPoorMode);
        return Finish(cmd, 1);
    }
    cmd.run = true;
    return cmd;
}

int RunMode(const TWexaCommand& cmd) {
    const WexaProcessParams& p = cmd.params;
    if (cmd.mode == "graph") {
        const bool json = p.report.find(".json") != std::string::npos;
        return DoGraph(p.report, p.input, cmd.input2, p.config, json);
    }
    if (cmd.mode == "analysis") {
        return DoAnalysis(p);
    }
    // Only the signal mode is left at this point, because both parsers refuse any other word
    // before they set run.
    return DoCheckSil(p.input, cmd.threshold);
}

}  // namespace

int get_int_arg(const char* name, const char* text, int lo, int hi) {
    if (text == nullptr) {
        ThrowNotSet(name);
    }
    // atoi's reading, with an overflow kept in the int range instead of undefined.
    const long raw = std::strtol(text, nullptr, 10);
    // A value beyond the int range is held at the nearest limit. INT_MAX can never pass the test
    // below, since no int bound hi is greater than it.
    const int value = raw > INT_MAX ? INT_MAX : (raw < INT_MIN ? INT_MIN : static_cast<int>(raw));
    if (lo <= value && value < hi) {
        return value;
    }
    ThrowRange(name, lo, hi);
}

float get_float_arg(const char* name, const char* text, float lo, float hi) {
    if (text == nullptr) {
        ThrowNotSet(name);
    }
    // Compared as float, so that "1.0001" meets the bound 1.0001 exactly.
    const float value = ToFloat(std::atof(text));
    // Both comparisons are false for NaN, so "nan" ends in the range error. The opposite test,
    // value < lo or value >= hi, would let it through.
    if (lo <= value && value < hi) {
        return value;
    }
    ThrowRange(name, lo, hi);
}

void PrintUsage() {
    std::puts("Usage:");
    // These texts are written by hand, so a change to the word order in ParsePositionalForm has to
    // be repeated here.
    std::printf("%s <graph | analysis> ....\n", kProgramName);
    std::puts("Analysis Mode Usage:");
    std::printf("%s analysis <report-file> <cfg-file> <wave-file> [int-len]\n", kProgramName);
    std::puts("Graph Mode Usage:");
    std::printf("%s graph <report-file> <cfg-file> <wave-file-1> [wave-file-2]\n", kProgramName);
}

void PrintBanner() {
    std::printf("\n%s\n", kDashes);
    std::printf("Korvath Wexameter - WEXA v.%s\n", kVersion);
    std::puts(kBannerFreeLine);
    std::puts(kDashes);
}

TWexaCommand ParseCommandLine(int argc, char** argv) {
    TWexaCommand cmd;
    const int count = argc - 1;
    // A lone "--help" ends here as well and gets the banner; together with other words it reaches
    // the long form, which prints the usage alone.
    if (count < 2) {
        PrintBanner();
        PrintUsage();
        return Finish(cmd, 0);
    }
    // This has to come before the long form, where getopt_long knows no short options and would
    // turn "-h" into an error with status 1.
    if (count >= 3 && (IsHelpWord(argv[1]) || IsHelpWord(argv[2]))) {
        PrintBanner();
        PrintUsage();
        return Finish(cmd, 0);
    }
    if (HasLongOption(argc, argv)) {
        return ParseLongForm(argc, argv, cmd);
    }
    return ParsePositionalForm(argc, argv, cmd);
}

int local_main(int argc, char** argv) {
    TWexaCommand cmd = ParseCommandLine(argc, argv);
    if (!cmd.run) {
        return cmd.exitCode;
    }
    bool workingFolder = false;
    // Positional analysis and graph runs have named their configuration, so the default serves the
    // long form. The signal mode gets a path too, but RunMode does not pass it on.
    if (!cmd.configGiven) {
        cmd.params.config = DefaultConfigPath(&workingFolder);
        // A stray copy in the working folder wins over the installed one; a run that reads it
        // says so, since it may rate quite differently.
        if (workingFolder && cmd.mode != "signal") {
            std::fputs("wexa: reading the configuration ./wexa.cfg of the working folder\n",
                       stderr);
        }
    }
    // The open error comes first, before the banner, and only for a configuration this run
    // reads: the signal mode reads none.
    if (cmd.mode != "signal" && !ReportUnloadableConfig(cmd.params.config) && !cmd.configGiven &&
        !workingFolder) {
        // Without --config both places were tried; the message above names the first only.
        const std::string installed = InstalledConfigPath();
        // When the path tried was the installed one, the first message has already named it and a
        // second would only repeat it.
        if (!installed.empty() && cmd.params.config != installed) {
            std::fprintf(stderr,
                         "wexa: no --config given, and the installed configuration '%s' cannot be "
                         "opened either\n",
                         installed.c_str());
        }
    }
    // A configuration that failed to load does not end the run here: control still reaches
    // RunMode, and the mode's own result becomes the exit status.
    PrintBanner();
    return RunMode(cmd);
}
