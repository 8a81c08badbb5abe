// Every detector's settings reach it in an analysis at 8000 Hz, where no change of rate builds
// the channels again after the settings: for each of the eighteen types, one setting from the
// configuration file must change the detector's column of the report on a signal made for it.
// The types without parameters of their own (DTMF, frame repeats, signal class, unnatural
// silences) and the quantisation detector, whose thresholds only set a flag that the poor test
// does not read, are given a setting of their detector section instead.
#include "tests/support/ImpairmentSignals.h"
#include "tests/support/ToneSignals.h"
#include "tests/wexa/WexaTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using wexa_test::ReadFile;
using wexa_test::ScratchDir;
using wexa_test::TSamples;

constexpr std::size_t kRate = 8000;
constexpr std::size_t kLength = 10 * kRate;

TSamples Speech() {
    return impairment_signals::VoicedSpeech(kLength, 12000.0, 7);
}

// The speech and a copy of it 200 ms later at half its level.
TSamples SpeechWithEcho() {
    TSamples s = Speech();
    const TSamples dry = s;
    for (std::size_t i = 1600; i < s.size(); ++i) {
        s[i] = static_cast<short>(std::lrint(dry[i] + 0.5 * dry[i - 1600]));
    }
    return s;
}

// A sine of amplitude 3000 at 1 kHz, silent for 50 ms in the middle of every second.
TSamples GappedTone() {
    TSamples s = impairment_signals::ClippedSine(3000.0, 32767.0, 1000.0, kLength);
    for (std::size_t start = kRate / 2; start < kLength; start += kRate) {
        std::fill(s.begin() + static_cast<long>(start), s.begin() + static_cast<long>(start + 400),
                  0);
    }
    return s;
}

// The tone with five impulses of +20000 every second.
TSamples ClickedTone() {
    std::vector<std::size_t> at;
    for (std::size_t p = 1000; p < kLength; p += kRate / 5) {
        at.push_back(p);
    }
    return impairment_signals::AddImpulses(
        impairment_signals::ClippedSine(3000.0, 32767.0, 1000.0, kLength), at, 20000);
}

// Keys of amplitude 500 per tone (a receiver magnitude of about 1000), 100 ms on, 100 ms off.
TSamples FaintKeys() {
    TSamples s = tone_signals::KeySequence({0, 1, 2, 4, 5, 6, 8, 9, 10, 13}, 800, 800, 500.0);
    s.resize(kLength, 0);
    return s;
}

TSamples LoudKeys() {
    TSamples s = tone_signals::KeySequence({0, 1, 2, 4, 5, 6, 8, 9, 10, 13}, 800, 800, 8000.0);
    s.resize(kLength, 0);
    return s;
}

// Which section holds the setting that differs between the two runs.
enum ESSection { kOwnSection, kDetectorSection };

struct TSCase {
    const char* type;
    const char* frameThresh;  // null: the setting below is the frame threshold
    const char* common;       // lines of the common section
    const char* base;         // lines of the detector's own section in both runs
    ESSection section;
    const char* setting;  // "Key = A|B"
    TSamples (*signal)();
};

// The detector's column of the text report: one cell per interval (time, average, detector).
std::vector<std::string> Column(const std::string& report) {
    std::vector<std::string> cells;
    std::istringstream in(report);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string cell;
        for (int i = 0; i < 3 && std::getline(row, cell, ';'); ++i) {
        }
        cells.push_back(cell);
    }
    return cells;
}

std::string Config(const TSCase& c, const std::string& setting) {
    const bool own = c.section == kOwnSection;
    std::string text = "BOF Common\n" + std::string(c.common) + "EOF Common\n";
    text += "BOF Detector\nName = Tried\nDetectorType = " + std::string(c.type) + "\n";
    if (c.frameThresh != nullptr) {
        text += "FrameThresh = " + std::string(c.frameThresh) + "\n";
    }
    text += (own ? "" : setting + "\n") + "EOF Detector\n";
    // The detector's own section, by its name.
    text += "BOF Tried\n" + std::string(c.base) + (own ? setting + "\n" : "") + "EOF Tried\n";
    return text;
}

// The report of one run on in.wav; an analysis gives the detector's column, graph mode the
// whole report (one row per step).
std::vector<std::string> RunWexa(const ScratchDir& dir, const TSCase& c, const std::string& setting,
                                 bool graph) {
    dir.Write("run.cfg", Config(c, setting));
    const std::string command =
        "cd '" + dir.Path() + "' && '" WEXA_EXE "' " +
        (graph ? "graph report.txt run.cfg in.wav"
               : "--mode analysis --config run.cfg --input in.wav --report report.txt "
                 "--time-interval 1") +
        " >out.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadFile(dir.Path() + "/out.txt");
    const std::string report = ReadFile(dir.Path() + "/report.txt");
    return graph ? std::vector<std::string>{report} : Column(report);
}

// The runs with the two values of the case's setting.
std::pair<std::vector<std::string>, std::vector<std::string>> RunBoth(const ScratchDir& dir,
                                                                      const TSCase& c, bool graph) {
    dir.Write("in.wav", wexa_test::WavImage(c.signal(), kRate));
    const std::string setting = c.setting;
    const std::size_t eq = setting.find(" = ");
    const std::size_t bar = setting.find('|');
    EXPECT_TRUE(eq != std::string::npos && bar != std::string::npos);
    return {RunWexa(dir, c, setting.substr(0, bar), graph),
            RunWexa(dir, c, setting.substr(0, eq + 3) + setting.substr(bar + 1), graph)};
}

std::vector<TSCase> Cases() {
    const char* mix = "IsUseMixMode = true\n";  // values from the silence and voice frames
    // clang-format off
    return {
        {"SNR", "20", "", "", kOwnSection, "MinSNRDelta = 0|20", Speech},
        {"AmpClipping", "0.01", "", "", kOwnSection, "IsUseDynamicClipping = false|true",
         [] { return impairment_signals::ClippedSine(30000.0, 20000.0, 440.0, kLength); }},
        {"EchoCorr", "0.999", "", "", kOwnSection, "EchoCorrStep = 2000|10", SpeechWithEcho},
        {"EchoEchoC", "-100", "", "", kOwnSection, "LogEnergyCoefficient = 10|40",
         SpeechWithEcho},
        {"Clicking", "0", "", "", kOwnSection, "IsFIRFilter = true|false", ClickedTone},
        {"DeadAir", "0", "", "IsUseRMSPower = true\nMinRMSThreshold = -60\n", kOwnSection,
         "RMSDelayLength = 64|1000", GappedTone},
        {"VADClipping", "0", "", "", kOwnSection, "ClpProbThreshLeft = 50|0", Speech},
        // Its thresholds set a flag that the poor test does not read.
        {"Fuzzy", nullptr, "", "", kDetectorSection, "FrameThresh = -1|2", Speech},
        // Digital silence has no usable voicing: poor frames, all of them silence frames.
        {"Smart", "0", mix, "", kDetectorSection, "DetMode = Both|Voice",
         [] { return TSamples(kLength, 0); }},
        {"EchoRec", "-1", "", "", kOwnSection, "LogEnergyCoefficient = 10|1000", SpeechWithEcho},
        {"DTMF", "0", mix, "", kDetectorSection, "DetMode = Both|Silence", LoudKeys},
        {"FrRep", nullptr, "", "", kDetectorSection, "FrameThresh = -1|1000000", Speech},
        {"UnNSil", nullptr, "", "", kDetectorSection, "FrameThresh = -1|1000000",
         [] { return tone_signals::GatedTone(kLength, 3000.0, 1000.0, 2000, 2000, 100.0); }},
        {"EchoMono", "-100", "", "", kOwnSection, "MaxLengthMs = 10000|100", SpeechWithEcho},
        {"SPDisp", "0", "", "AvgPowerThreshLo = -119\nAvgPowerThreshHi = 0\n", kOwnSection,
         "CrestFactorThreshHi = 1000|5", Speech},
        {"Tempo", "0", "", "", kOwnSection, "BPMPowThreshLo = 0|1000", Speech},
        {"DTMF-G", "0", "", "", kOwnSection, "MagnitudeThreshold = 4000|500", FaintKeys},
        {"Median", "0", "", "MOSAllThreshLo = 4.5\n", kOwnSection, "Threshold = 0.1|-1", Speech},
    };
    // clang-format on
}

TEST(DetectorSettings, EveryTypeTakesItsSettingsAt8000Hz) {
    const std::vector<TSCase> cases = Cases();
    ASSERT_EQ(cases.size(), 18u);
    ScratchDir dir;
    for (const TSCase& c : cases) {
        SCOPED_TRACE(c.type);
        const auto runs = RunBoth(dir, c, false);
        EXPECT_EQ(runs.first.size(), 10u);
        EXPECT_EQ(runs.second.size(), 10u);
        EXPECT_NE(runs.first, runs.second);
    }
}

// The settings that the channels are built from, in graph mode at 8000 Hz too.
TEST(DetectorSettings, ChannelShapesTakeEffectInGraphModeAt8000Hz) {
    ScratchDir dir;
    int shaped = 0;
    for (const TSCase& c : Cases()) {
        const std::string type = c.type;
        if (type != "DeadAir" && type != "DTMF-G" && type != "Median") {
            continue;
        }
        SCOPED_TRACE(type);
        ++shaped;
        const auto runs = RunBoth(dir, c, true);
        EXPECT_GT(runs.first[0].size(), 100u);
        EXPECT_NE(runs.first, runs.second);
    }
    EXPECT_EQ(shaped, 3);
}

}  // namespace
