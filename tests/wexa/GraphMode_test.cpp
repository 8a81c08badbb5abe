// The graph mode: every result type's column in both forms from hand-filled records, the
// messages and exit codes, and whole runs on recordings of known content (speech, impairments
// at known places, DTMF keys, gated tones, clicks) in both forms, with a second recording of
// another length or rate and without one.
#include "wexa/GraphMode.h"

#include "detectors/CSBaseProcessor.h"
#include "detectors/QDetRegistry.h"
#include "detectors/QDetRegistry_internal.h"
#include "tests/support/ImpairmentSignals.h"
#include "tests/support/ToneSignals.h"
#include "tests/wexa/WexaTestSupport.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tone_signals::Signal;
using wexa_test::ScratchDir;

// ---- The columns of every result type.

struct TSColumnCase {
    // Shown through SCOPED_TRACE when a row fails; two rows share the type ctDTMF, so the type
    // alone would not tell them apart.
    const char* name;
    ESContextsTypes type;
    // A plain function pointer, so the lambdas in the table must stay without captures. Each has
    // to write the member that belongs to its row's type, because the formatter is given nothing
    // but the type to choose by.
    void (*fill)(TUDetectorResult& r);
    const char* text;  // the text form, with its separator
    const char* json;  // the JSON form of a last column
};

// clang-format off
// Each record is filled in more fields than its column reads, so that the field is checked.
const TSColumnCase kColumnCases[] = {
    {"SNR", ctSNR, [](TUDetectorResult& r) { r.snr.rangeSNR = 1; r.snr.windowSNR = 12.5; }, "12.500000; ", "12.500000"},
    {"AmpClipping", ctAmpClipping, [](TUDetectorResult& r) { r.clipping.clipping = 0.0125; r.clipping.clippedPairs = 3; }, "0.012500; ", "0.012500"},
    {"EchoCorr", ctEchoCorr, [](TUDetectorResult& r) { r.echoCorr.correlation = 0.75; r.echoCorr.level = -3; }, "0.750000; ", "0.750000"},
    {"EchoEchoC", ctEchoEchoC, [](TUDetectorResult& r) { r.echoEchoC.attenuation = 1; r.echoEchoC.negResidualLevel = -20.25; }, "-20.250000; ", "-20.250000"},
    {"Clicking", ctClicking, [](TUDetectorResult& r) { r.click.click = 1; r.click.clicks = 7; }, "1; ", "1"},
    {"DeadAir", ctDeadAir, [](TUDetectorResult& r) { r.stuck.stuck = 1; r.stuck.stuckRun = 9; }, "1; ", "1"},
    {"VADClipping", ctVADClipping, [](TUDetectorResult& r) { r.vadClipping.clipped = 1; r.vadClipping.clipRatio = 0.5; }, "0.500000; ", "0.500000"},
    {"Fuzzy", ctFuzzy, [](TUDetectorResult& r) { r.fuzzy.flagged = 1; r.fuzzy.fillRatio = 0.25; }, "0.250000; ", "0.250000"},
    {"Smart", ctSmart, [](TUDetectorResult& r) { r.smart.pitchClass = 2; r.smart.confidence = 90; }, "2; ", "2"},
    {"EchoRec", ctEchoRec, [](TUDetectorResult& r) { r.echoRec.lag = 4; r.echoRec.level = -6.5; }, "-6.500000; ", "-6.500000"},
    {"DTMF", ctDTMF, [](TUDetectorResult& r) { r.dtmf.count = 2; r.dtmf.events[0] = {15, 1201, 1680}; r.dtmf.events[1] = {3, 9, 9}; }, "2.15.1201.1680; ", "\"2.15.1201.1680\""},
    {"DTMFNone", ctDTMF, [](TUDetectorResult&) {}, "0.0.0.0; ", "\"0.0.0.0\""},
    {"FrRep", ctFrRep, [](TUDetectorResult& r) { r.frRep.repeats = 3; r.frRep.repeatEnergy = 0.125; }, "0.125000; ", "0.125000"},
    {"UnNSil", ctUnNSil, [](TUDetectorResult& r) { r.unNSil.value = 10.413927; }, "10.413927; ", "10.413927"},
    {"EchoMono", ctEchoMono, [](TUDetectorResult& r) { r.echoMono.level = -12; r.echoMono.delay = 0.05; r.echoMono.position = 3; }, "-12.000000 | 0.050000; ", "\"-12.000000 | 0.050000\""},
    {"SPDisp", ctSPDisp, [](TUDetectorResult& r) { r.spDisp.spDisp = 1.5; r.spDisp.spDispDelta = 9; }, "1.500000; ", "1.500000"},
    {"Tempo", ctTempo, [](TUDetectorResult& r) { r.tempo.tempoPow = 120; r.tempo.tempoSpect = 60; }, "120.000000; ", "120.000000"},
    {"DTMFG", ctDTMFG, [](TUDetectorResult& r) { r.dtmfG.count = 3; }, "3; ", "3"},
    {"Median", ctMedian, [](TUDetectorResult& r) { r.median.clickedAll = 123456789012; r.median.clickedAllDelta = 5; }, "123456789012; ", "123456789012"},
};

// clang-format on

TEST(GraphColumns, EveryResultTypeInBothForms) {
    for (const TSColumnCase& c : kColumnCases) {
        SCOPED_TRACE(c.name);
        TSProcessorResult r{};
        r.type = c.type;
        c.fill(r.result);
        // The second argument chooses JSON and the third marks the last column. Text ends each
        // cell with "; " whether it is last or not, which is what Cells() depends on; JSON leaves
        // its ", " out after the last cell, since a trailing comma would make the array invalid.
        EXPECT_EQ(FormatGraphColumn(r, false, false), c.text);
        EXPECT_EQ(FormatGraphColumn(r, false, true), c.text);
        EXPECT_EQ(FormatGraphColumn(r, true, true), c.json);
        EXPECT_EQ(FormatGraphColumn(r, true, false), std::string(c.json) + ", ");
    }
    // An unknown type gives an empty string in JSON too, without even a separator. A row writer
    // therefore has to put null there itself to keep the array's width, which
    // FailedReadsKeepTheJsonValid checks in a whole run.
    TSProcessorResult unknown{};
    unknown.type = ctUnKnown;
    EXPECT_EQ(FormatGraphColumn(unknown, false, false), "");
    EXPECT_EQ(FormatGraphColumn(unknown, true, true), "");
    // A flag holding more than 1 is still written as 1.
    TSProcessorResult flag{};
    flag.type = ctClicking;
    flag.result.click.click = 3;
    EXPECT_EQ(FormatGraphColumn(flag, false, false), "1; ");
    // A value that is no number stays as printed in the text and is null in JSON.
    TSProcessorResult nan{};
    nan.type = ctSNR;
    nan.result.snr.windowSNR = std::nan("");
    // JSON has no literal for NaN, so printing the number as it is would make the whole document
    // unparsable.
    EXPECT_EQ(FormatGraphColumn(nan, true, true), "null");
}

TEST(GraphColumns, NamesAreEscapedForJson) {
    EXPECT_EQ(JsonEscape("SNR"), "SNR");
    EXPECT_EQ(JsonEscape("a\"b\\c\td\x01"), "a\\\"b\\\\c\\u0009d\\u0001");
}

// ---- Whole runs.

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, not as a failure, so Run() can call
    // this after a graph run that wrote no report.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
    // The newline at the end of the last row adds no empty line, so the number of lines is the
    // header plus the data rows.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The cells of a text row: the texts between "; " separators.
std::vector<std::string> Cells(const std::string& row) {
    // Text after the last separator is dropped. Since each cell of a row ends with "; ", nothing
    // is lost: "0.000000; 0; " gives the two cells "0.000000" and "0". A cell written without its
    // separator would be missing here and show up as a wrong cell count.
    std::vector<std::string> cells;
    std::size_t at = 0;
    for (std::size_t next; (next = row.find("; ", at)) != std::string::npos; at = next + 2) {
        cells.push_back(row.substr(at, next - at));
    }
    return cells;
}

// The JSON document of a report; false (with the parser's message) when it does not parse.
testing::AssertionResult ParseJson(const std::string& text, Json::Value& doc) {
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    if (Json::parseFromStream(builder, in, &doc, &errors)) {
        return testing::AssertionSuccess();
    }
    // The report's text follows the parser's message, so a failed run shows what was written.
    return testing::AssertionFailure() << errors << text;
}

// The name becomes the column's header and the type selects the detector. When sections are
// joined, their columns appear in reverse order: the last section is the first column after Time.
std::string DetectorSection(const std::string& name, const std::string& type) {
    return "BOF Detector\nName = " + name + "\nDetectorType = " + type + "\nEOF Detector\n";
}

// What one call of DoGraph left behind: its exit code and printed messages in result, the report
// file's content in report.
struct TSGraphRun {
    wexa_test::TCaptured result;
    std::string report;
};

// Runs the graph mode inside the test process by calling DoGraph, not by starting the built
// program, which is what lets GraphPair put a probe in a detector's place. GoogleTest builds a new
// fixture for each test, so each has its own m_Dir for recordings, configurations and reports.
class GraphRun : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to write
    // files without a directory.
    void SetUp() override { ASSERT_FALSE(m_Dir.Path().empty()); }

    std::string Wav(const std::string& name, const Signal& s, std::uint32_t rate = 8000) {
        return m_Dir.Write(name, wexa_test::WavImage(s, rate));
    }

    // The file name is fixed, so one such configuration exists at a time. A test that needs
    // several side by side, as MessagesAndExitCodes does, writes the others through m_Dir under
    // names of their own.
    std::string Cfg(const std::string& text) { return m_Dir.Write("graph.cfg", text); }

    TSGraphRun Run(const std::string& wave1, const std::string& wave2, const std::string& cfg,
                   bool json, const std::string& report = "") {
        // An empty report name means the default one in the scratch directory. The two forms get
        // different names, so RunBoth does not write one over the other.
        const std::string path =
            report.empty() ? m_Dir.Path() + (json ? "/graph.json" : "/graph.txt") : report;
        TSGraphRun run;
        run.result = wexa_test::RunCaptured([&] { return DoGraph(path, wave1, wave2, cfg, json); });
        run.report = ReadFile(path);
        return run;
    }

    // Runs both forms and checks that the JSON document holds the text report's header and
    // numbers; returns the text rows' cells (the header row first).
    std::vector<std::vector<std::string>> RunBoth(const std::string& wave1,
                                                  const std::string& wave2,
                                                  const std::string& cfg) {
        const TSGraphRun text = Run(wave1, wave2, cfg, false);
        const TSGraphRun json = Run(wave1, wave2, cfg, true);
        // The checks here are EXPECT and not ASSERT because an ASSERT returns without a value,
        // which does not compile in a function that returns rows.
        EXPECT_EQ(text.result.code, 0) << text.result.out;
        EXPECT_EQ(json.result.code, 0) << json.result.out;
        std::vector<std::vector<std::string>> rows;
        for (const std::string& line : Lines(text.report)) {
            rows.push_back(Cells(line));
        }
        Json::Value doc;
        EXPECT_TRUE(ParseJson(json.report, doc));
        // The lookups by name and rows[0] below need an object and a header row. Since the checks
        // above do not stop the function, it has to leave by itself here.
        if (rows.empty() || !doc.isObject()) {
            ADD_FAILURE() << "no report";
            return rows;
        }
        const Json::Value& headers = doc["headers"];
        EXPECT_EQ(headers.size(), rows[0].size());
        // Both sizes bound the loop because a mismatch reported just above does not end the
        // function; the loops over rows and cells below do the same.
        for (Json::ArrayIndex i = 0; i < headers.size() && i < rows[0].size(); ++i) {
            EXPECT_EQ(headers[i].asString(), rows[0][i]);
        }
        const Json::Value& data = doc["data"];
        // The text rows include the header, the JSON data does not; hence the 1 here and the r + 1
        // below.
        EXPECT_EQ(data.size() + 1, rows.size());
        for (Json::ArrayIndex r = 0; r < data.size() && r + 1 < rows.size(); ++r) {
            const std::vector<std::string>& cells = rows[r + 1];
            EXPECT_EQ(data[r].size(), cells.size());
            for (Json::ArrayIndex c = 0; c < data[r].size() && c < cells.size(); ++c) {
                const Json::Value& v = data[r][c];
                // DTMF events and the echo level with its delay are quoted in JSON and compared as
                // text. The other cells are numbers, and exact equality holds for them because
                // both forms print the same digits.
                if (v.isString()) {
                    EXPECT_EQ(v.asString(), cells[c]);
                } else {
                    EXPECT_EQ(v.asDouble(), std::strtod(cells[c].c_str(), nullptr))
                        << "row " << r << " column " << c;
                }
            }
        }
        return rows;
    }

    ScratchDir m_Dir;
};

TEST_F(GraphRun, MessagesAndExitCodes) {
    const std::string wave = Wav("w.wav", Signal(8000, 0));
    // This configuration is valid, so each case that uses it fails for its report path or its
    // recordings alone.
    const std::string snr = Cfg(DetectorSection("SNR", "SNR"));
    const std::string missing = m_Dir.Path() + "/missing.wav";

    struct TSCase {
        const char* name;
        std::string report;
        std::string wave1;
        std::string wave2;
        std::string cfg;
        int code;
        std::string out;
    };

    // Each case breaks one thing and leaves the rest usable, so the code can be traced to it. An
    // empty report stands for the default path and an empty second wave for none. Two cases share
    // code 6 and differ in their messages: a configuration without detectors prints one line, an
    // unknown type prints two. The settings error names the detector S although the unknown
    // parameter stands in the base section.
    const std::vector<TSCase> cases = {
        {"report", m_Dir.Path() + "/no-dir/r.txt", wave, "", snr, 3, "Cannot open report file!\n"},
        {"first", "", missing, "", snr, 4, "Cannot open first input file '" + missing + "'!\n"},
        {"second", "", wave, missing, snr, 5, "Cannot open second input file '" + missing + "'!\n"},
        {"no detector", "", wave, "", m_Dir.Write("none.cfg", "BOF Common\nEOF Common\n"), 6,
         "Could not create detectors. Check WEXA configuration file.\n"},
        {"bad type", "", wave, "", m_Dir.Write("bad.cfg", DetectorSection("X", "Nonsense")), 6,
         "Error! Unknown type of detector X. Check WEXA configuration file.\n"
         "Cannot create processors!\n"},
        {"settings", "", wave, "",
         m_Dir.Write("set.cfg",
                     DetectorSection("S", "SNR") + "BOF Base SNR\nNoSuch = 1\nEOF Base SNR\n"),
         1, "Detector settings error S (0). Check WEXA configuration file.\n"},
    };
    // The whole output is compared, so an additional message fails a case just as a missing one
    // does.
    for (const TSCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TSGraphRun run = Run(c.wave1, c.wave2, c.cfg, false, c.report);
        EXPECT_EQ(run.result.code, c.code);
        EXPECT_EQ(run.result.out, c.out);
    }
}

TEST_F(GraphRun, EveryBuiltDetectorOverSpeech) {
    const Signal speech = tone_signals::SpeechPhrase(TEST_DATA_DIR, 1);
    if (speech.empty()) {
        GTEST_SKIP() << "no spoken phrases (espeak-ng or sox missing)";
    }
    std::string cfg;
    for (const char* type :
         {"SNR", "AmpClipping", "Clicking", "DeadAir", "Median", "UnNSil", "DTMF"}) {
        // The prefix makes the name differ from the type, so the header check proves that columns
        // are titled by Name and not by DetectorType.
        cfg += DetectorSection(std::string("d") + type, type);
    }
    // The recording's length need not be a multiple of a row's 16 samples, and a part row counts
    // as a row: 100 samples would give (100 + 15) / 16 = 7 rows.
    const auto rows = RunBoth(Wav("speech.wav", speech), "", Cfg(cfg));
    ASSERT_GT(rows.size(), 1u);
    const std::vector<std::string> header = {"Time",     "dDTMF",     "dUnNSil",      "dMedian",
                                             "dDeadAir", "dClicking", "dAmpClipping", "dSNR"};
    EXPECT_EQ(rows[0], header);
    // Rows every 2 ms (the click detector's frame) over the whole recording.
    EXPECT_EQ(rows.size() - 1, (speech.size() + 15) / 16);
    // The time is that of the row's start. rows[0] is the header and rows[1] stands at 0, so the
    // second data row stands at 16 / 8000 = 0.002 s.
    EXPECT_EQ(rows[2][0], "0.002000");
    const std::vector<std::string>& last = rows.back();
    EXPECT_EQ(last[1], "0.0.0.0");                           // no key
    EXPECT_GT(std::strtod(last[3].c_str(), nullptr), 0.0);   // median decisions
    EXPECT_GT(std::strtod(last[7].c_str(), nullptr), 10.0);  // an SNR of speech over silence
}

TEST_F(GraphRun, ImpairmentsShowInTheirColumnsAtTheirTimes) {
    const Signal s = impairment_signals::ImpairedTone();
    std::string cfg;
    for (const char* type : {"AmpClipping", "Clicking", "DeadAir"}) {
        cfg += DetectorSection(type, type);
    }
    const auto rows = RunBoth(Wav("tone.wav", s), "", Cfg(cfg));
    // There is no rounding up here as there is for speech: the equality needs a tone that fills
    // its last 16-sample row.
    ASSERT_EQ(rows.size() - 1, s.size() / 16);
    // Columns: Time, DeadAir, Clicking, AmpClipping. Each flag or share is set only within
    // its impairment (clipping 2 s to 3 s, clicks from 4.2 s to 4.8 s, the hold from 6.25 s to
    // 6.76 s, which ends as one click).
    std::vector<double> deadAir;
    std::vector<double> clicks;
    std::vector<double> clipping;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const double t = std::strtod(rows[r][0].c_str(), nullptr);
        // The column index counts the Time cell as 0, so the detectors start at 1, in reverse
        // order of the sections added above.
        const auto value = [&](std::size_t c) { return std::strtod(rows[r][c].c_str(), nullptr); };
        if (value(1) != 0.0) {
            deadAir.push_back(t);
        }
        if (value(2) != 0.0) {
            clicks.push_back(t);
        }
        if (value(3) != 0.0) {
            clipping.push_back(t);
        }
    }
    // front() and back() on an empty vector are undefined, so the emptiness check has to end the
    // test.
    ASSERT_FALSE(deadAir.empty());
    EXPECT_GE(deadAir.front(), 6.25);
    // The upper bound lies past the end of the hold because the flag falls late: about 108 samples
    // of the sine after 6.76 s, which is 6.76 + 108 / 8000 = 6.7735 s.
    EXPECT_LE(deadAir.back(), 6.8);
    // Three impulses and the end of the hold. The exact count also shows that a click is flagged
    // in one row and not repeated in the rows that follow.
    ASSERT_EQ(clicks.size(), 4u);
    EXPECT_NEAR(clicks[0], 4.2, 0.01);
    EXPECT_NEAR(clicks[1], 4.5, 0.01);
    EXPECT_NEAR(clicks[2], 4.8, 0.01);
    EXPECT_NEAR(clicks[3], 6.75, 0.02);
    ASSERT_FALSE(clipping.empty());
    EXPECT_GE(clipping.front(), 2.0);
    EXPECT_LE(clipping.back(), 3.01);
}

TEST_F(GraphRun, DTMFColumnReportsEveryKeyOnceWithItsTimes) {
    std::vector<int> keys(16);
    std::iota(keys.begin(), keys.end(), 0);
    // Full-scale keys of 100 ms with gaps of 100 ms, as a tone generator writes them.
    const Signal s = tone_signals::KeySequence(keys, 800, 800, 16383.0, 800);
    // The second cell of each row is the DTMF column, with the form count.key.start.end and the
    // times in samples.
    const auto rows = RunBoth(Wav("keys.wav", s), "", Cfg(DetectorSection("Keys", "DTMF")));
    std::vector<std::string> events;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        if (rows[r][1] != "0.0.0.0") {
            events.push_back(rows[r][1]);
        }
    }
    // Rows without an event were left out above, so sixteen entries mean that no key was missed
    // and none was reported in two rows.
    ASSERT_EQ(events.size(), 16u);
    for (std::size_t k = 0; k < 16; ++k) {
        SCOPED_TRACE(tone_signals::kKeypad[k]);
        long count = 0;
        long key = 0;
        long start = 0;
        long end = 0;
        ASSERT_EQ(std::sscanf(events[k].c_str(), "%ld.%ld.%ld.%ld", &count, &key, &start, &end), 4);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(key, tone_signals::kKeyValues[k]);
        // The silence before the first key is 800 samples, and each key with its gap takes 1600.
        // Key 2 thus begins at 800 + 3200 = 4000: its start must lie between 4000 and 4800, and
        // its end after the start but before 5600, where the next key begins.
        const long begin = 800 + 1600 * static_cast<long>(k);
        EXPECT_GT(start, begin);
        EXPECT_LT(start, begin + 800);
        EXPECT_GT(end, start);
        EXPECT_LT(end, begin + 1600);
    }
}

TEST_F(GraphRun, DTMFKeysMadeBySox) {
    // The shell's exit status is nonzero when it finds no such command, so the test is skipped
    // where sox is not installed.
    if (std::system("command -v sox > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "sox missing";
    }
    // Each key as sox writes it (two full-scale sines mixed to one channel, 100 ms), then
    // 100 ms of silence; the sixteen files joined in keypad order.
    std::string files;
    // Keypad order runs row by row: k / 4 picks the row tone and k % 4 the column tone, so k = 6
    // takes row 1 and column 2.
    for (int k = 0; k < 16; ++k) {
        const std::string key = m_Dir.Path() + "/k" + std::to_string(k) + ".wav";
        const std::string command =
            "sox -n -r 8000 -b 16 '" + key + "' synth 0.1 sine " +
            std::to_string(static_cast<int>(tone_signals::kRowTones[k / 4])) + " sine " +
            std::to_string(static_cast<int>(tone_signals::kColumnTones[k % 4])) +
            " remix - pad 0 0.1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        files += " '" + key + "'";
    }
    const std::string all = m_Dir.Path() + "/keys.wav";
    ASSERT_EQ(std::system(("sox" + files + " '" + all + "'").c_str()), 0);
    const auto rows = RunBoth(all, "", Cfg(DetectorSection("Keys", "DTMF")));
    std::vector<long> keys;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        long count = 0;
        long key = 0;
        // Reading count and key is enough here, as the times are checked by the test above. Rows
        // with a count of 0 hold no event.
        if (std::sscanf(rows[r][1].c_str(), "%ld.%ld", &count, &key) == 2 && count > 0) {
            keys.push_back(key);
        }
    }
    // Comparing the whole sequence catches a missed, doubled or mistaken key as well as a wrong
    // order.
    EXPECT_EQ(keys, std::vector<long>(std::begin(tone_signals::kKeyValues),
                                      std::end(tone_signals::kKeyValues)));
}

TEST_F(GraphRun, UnNSilAndMedianColumns) {
    const Signal gated = tone_signals::GatedTone(48000, 3000.0, 250.0, 3200, 3200, 10.0);
    const auto sil = RunBoth(Wav("gated.wav", gated), "", Cfg(DetectorSection("Sil", "UnNSil")));
    ASSERT_GT(sil.size(), 2u);
    // A row every 0.65 s; the value of the gated tone over +10 once the first block is analysed.
    EXPECT_EQ(sil[2][0], "0.650000");
    // The number is compared as printed text, so a change in the sixth decimal fails the test.
    EXPECT_EQ(sil.back()[1], "10.413927");

    // Sample positions at 8000 Hz in a recording of 16000 samples. Their spread gives the three
    // overlapping blocks different numbers of impulses.
    const std::vector<std::size_t> at = {1120, 3040, 5600, 7840, 9760, 13280};
    const Signal clicked = impairment_signals::AddImpulses(
        impairment_signals::ClippedSine(1000.0, 32767.0, 25.0, 16000), at, 20000);
    const auto median =
        RunBoth(Wav("clicked.wav", clicked), "", Cfg(DetectorSection("Med", "Median")));
    // Blocks of one second every half second: 0..1 s holds four impulses, 0.5..1.5 s three,
    // 1..2 s two; five decisions each.
    ASSERT_EQ(median.size(), 5u);
    // The column is a running total over the blocks. The first row, 0 to 0.5 s, ends before a
    // block is full. The next adds 4 x 5 = 20; then 5600, 7840 and 9760 lie in samples 4000 to
    // 12000 and add 15, giving 35; then 9760 and 13280 add 10, giving 45.
    EXPECT_EQ(median[2][1], "20");
    EXPECT_EQ(median[3][1], "35");
    EXPECT_EQ(median[4][1], "45");
}

TEST_F(GraphRun, TenMillisecondRowsAtAnyRate) {
    const Signal s(16000, 0);
    const auto rows =
        RunBoth(Wav("w16.wav", s, 16000), "", Cfg(DetectorSection("Dead", "DeadAir")));
    ASSERT_EQ(rows.size() - 1, 100u);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        char expected[32];
        // The same six decimals as the report prints, so the cells can be compared as text. For r
        // = 3 the time is 2 x 160 / 16000 = 0.020000.
        std::snprintf(expected, sizeof(expected), "%lf", static_cast<double>(r - 1) * 160 / 16000);
        EXPECT_EQ(rows[r][0], expected);
    }
}

// ---- The correlation echo detector's two channels, seen through a probe in its slot.

class CSPairProbe : public CSBaseProcessor {
public:
    // Static because the graph mode creates and releases the probe itself, and the test has to
    // read the samples after that. All probes share this one vector, so it must be cleared before
    // each run that is checked.
    static std::vector<short>& Received() {
        static std::vector<short> samples;
        return samples;
    }

    // The probe deletes itself, so it has to be created with new and must not be touched after
    // this call.
    void Release() override { delete this; }

    bool Init() override { return true; }

    // n counts single values over both channels: for a row of 80 sample pairs, 160 values arrive,
    // first and second recording in turn. Returning n reports all of them as taken.
    long PutSound(const short* s, long n) override {
        Received().insert(Received().end(), s, s + n);
        return n;
    }

    // Ten milliseconds at the rate set last, 80 samples at 8000 Hz. The row and padding counts in
    // the tests below rest on this.
    int GetFrameSize() override { return static_cast<int>(m_Rate / 100); }

    long GetSampleRate() override { return m_Rate; }

    long GetNChannels() override { return 1; }

    ESCodecsTypes GetSamplesType(long) override { return ecUnKnownCodec; }

    bool SetSampleRate(long rate) override {
        m_Rate = rate;
        return true;
    }

    bool SetNChannels(long) override { return true; }

    bool SetSamplesType(long, ESCodecsTypes) override { return true; }

    int GetLastError() override { return 0; }

    int SetAny(long, const char*, const void*) override { return 0; }

    int SetAny(long, const char*, const char*) override { return 0; }

    void* GetAny(long, const char*) override { return nullptr; }

    // This and GetResult override nothing in the base class; they are reached through the
    // accessors that the detector row is built with. A result is ready at once, so the first row
    // already holds a value.
    bool IsResulted(long) { return true; }

    TSEchoCorrResult GetResult(long) {
        TSEchoCorrResult r{};
        // 0.5 has an exact binary form and survives printing and parsing, so the test can compare
        // it with equality.
        r.correlation = 0.5;
        return r;
    }

private:
    long m_Rate = 8000;
};

// A row whose result accessors expect another class than the one it creates: every result
// read fails and comes back without a type.
class CSOtherProbe : public CSPairProbe {};

// Both rows exist for the whole program, so the addresses given to SetRowOverride stay valid until
// TearDown takes them back.
constexpr TSDetectorRow kFailingProbeRow = {
    ctEchoCorr,
    "EchoCorr",
    &CreateDetector<CSPairProbe>,
    35,
    &IsResultedOf<CSOtherProbe>,
    &GetResultOf<CSOtherProbe, &TUDetectorResult::echoCorr>};

// Here the created class and the class of the result accessors are the same, so reads succeed.
constexpr TSDetectorRow kPairProbeRow =
    DetectorRow<CSPairProbe, &TUDetectorResult::echoCorr>(ctEchoCorr, "EchoCorr", 35);

class GraphPair : public GraphRun {
protected:
    void SetUp() override {
        // The base SetUp must be called by hand because this one hides it; it checks the scratch
        // directory.
        GraphRun::SetUp();
        // This has to come before Run(), since the detectors are created within DoGraph.
        qdet_internal::SetRowOverride(ctEchoCorr, &kPairProbeRow);
        CSPairProbe::Received().clear();
    }

    // The override outlives the fixture, so without this a later test in the same process would
    // get the probe in place of the EchoCorr detector. GoogleTest calls TearDown after a failed
    // test too.
    void TearDown() override { qdet_internal::SetRowOverride(ctEchoCorr, nullptr); }

    // n samples counting up from first.
    static Signal Ramp(std::size_t n, short first) {
        // The last value, first + n - 1, must fit in a short. The ramps used here run from 1 to
        // 12000 and from -20000 to -8001 at most: they share no value and do not contain 0, so
        // swapped channels or padding cannot pass for samples.
        Signal s(n);
        std::iota(s.begin(), s.end(), first);
        return s;
    }
};

TEST_F(GraphPair, SecondRecordingOfAnotherLengthOrRateAndNone) {
    // Every sample of a recording is fed: the half second less is the zeros the store appends.
    const Signal first = Ramp(12000, 1);

    struct TSCase {
        const char* name;
        Signal second;
        std::uint32_t rate;
        std::size_t fed2;  // the second recording's samples that are fed
    };

    // In the lower-rate case samples are paired one to one, without resampling: all 6050 are fed,
    // although they last longer than the first recording's 12000 at 8000 Hz.
    const std::vector<TSCase> cases = {
        {"equal", Ramp(12000, -20000), 8000, 12000},
        {"shorter", Ramp(8500, -20000), 8000, 8500},
        {"lower rate", Ramp(6050, -20000), 4000, 6050},
        {"none", Signal(), 8000, 0},
    };
    for (const TSCase& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp clears the vector once per test, but each case is a run of its own.
        CSPairProbe::Received().clear();
        const std::string wave2 = c.second.empty() ? "" : Wav("second.wav", c.second, c.rate);
        const TSGraphRun run =
            Run(Wav("first.wav", first), wave2, Cfg(DetectorSection("Pair", "EchoCorr")), true);
        ASSERT_EQ(run.result.code, 0) << run.result.out;
        Json::Value doc;
        ASSERT_TRUE(ParseJson(run.report, doc));

        // Blocks of 80 samples while both recordings last; the last block of a shorter second
        // recording is filled with zeros.
        const std::size_t fed1 = first.size();
        // Rounding up counts the block that is filled with zeros. For 8500 samples this is (8500 +
        // 79) / 80 = 107 rows, or 8560 pairs, the last 60 of them with a zero partner; for 6050 it
        // is 76 rows with 30 zeros. Without a second recording the first alone sets the count:
        // 12000 / 80 = 150.
        const std::size_t rows = c.second.empty() ? fed1 / 80 : (std::min(fed1, c.fed2) + 79) / 80;
        EXPECT_EQ(doc["data"].size(), rows);
        EXPECT_EQ(doc["data"][0][1].asDouble(), 0.5);
        const std::vector<short>& got = CSPairProbe::Received();
        // This has to stop the test, because the loop below indexes got up to 2 * rows * 80 - 1.
        ASSERT_EQ(got.size(), 2 * rows * 80);
        for (std::size_t i = 0; i < rows * 80; ++i) {
            ASSERT_EQ(got[2 * i], first[i]) << i;
            const short partner = i < c.fed2 ? c.second[i] : 0;
            ASSERT_EQ(got[2 * i + 1], partner) << i;
        }
    }
}

TEST_F(GraphPair, FailedReadsKeepTheJsonValid) {
    // Replaces the working row that SetUp installed; TearDown removes whichever is set.
    qdet_internal::SetRowOverride(ctEchoCorr, &kFailingProbeRow);
    // The Dead section comes last and so takes column 1, which puts the failing Pair column in
    // column 2, at the end of the row.
    const std::string cfg =
        DetectorSection("Pair", "EchoCorr") + DetectorSection("Dead", "DeadAir");
    const TSGraphRun text = Run(Wav("first.wav", Ramp(800, 1)), "", Cfg(cfg), false);
    const TSGraphRun json = Run(Wav("first.wav", Ramp(800, 1)), "", Cfg(cfg), true);
    ASSERT_EQ(json.result.code, 0);
    // The text rows leave the failed column out; JSON writes null in its place.
    EXPECT_EQ(Lines(text.report)[1], "0.000000; 0; ");
    Json::Value doc;
    ASSERT_TRUE(ParseJson(json.report, doc));
    // 800 samples in rows of 80. The failed reads cost no rows.
    ASSERT_EQ(doc["data"].size(), 10u);
    EXPECT_TRUE(doc["data"][0][2].isNull());
}

}  // namespace
