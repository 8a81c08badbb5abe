/*
 * Checks the building blocks of the analysis reports: time texts, header names, table cells, the
 * JSON document, its styled layout and the escaping of names for the summary log. The JSON tests
 * follow the path of a run in small: hand-made detector counters go into the global list
 * pContextsList, FPrintfInterval turns one interval into text cells, JsonReportRow and
 * JsonReportDocument make JSON values of them, and WriteStyledJson prints the result. The list,
 * the corrections and the score map are global, so each fixture sets up what it needs and empties
 * the list again. Expected texts are compared mostly character by character, spaces and line ends
 * included.
 */
#include "wexa/AnalysisReports.h"

#include "detectors/QDetLib.h"
#include "tests/wexa/WexaTestSupport.h"
#include "wexa/CScoreMap.h"
#include "wexa/DetectorList.h"
#include "wexa/IntervalVerdicts.h"
#include "wexa/SettingsTool.h"
#include "wexa/StyledJsonWriter.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(AnalysisReports, TimeTexts) {
    // Times are padded on the left to seven characters with three decimals, so rows line up below
    // 1000 s; 1234.5 needs eight characters and simply widens the column.
    char text[16];
    OutTime(text, sizeof(text), 0.0);
    EXPECT_STREQ(text, "  0.000");
    OutTime(text, sizeof(text), 12.5);
    EXPECT_STREQ(text, " 12.500");
    OutTime(text, sizeof(text), 1234.5);
    EXPECT_STREQ(text, "1234.500");
    OutTime(text, sizeof(text), 0.68);
    EXPECT_STREQ(text, "  0.680");
    // Four bytes hold three characters and the terminating zero, so "1234.500" is cut to "123".
    char tiny[4];
    OutTime(tiny, sizeof(tiny), 1234.5);
    EXPECT_STREQ(tiny, "123") << "cut at the buffer, never past it";

    // The same three decimals as OutTime but without padding, the form used in the JSON time label
    // "0.000 : 0.680".
    EXPECT_EQ(to_string_with_precision(0.68, 3), "0.680");
    EXPECT_EQ(to_string_with_precision(9.52, 3), "9.520");
    EXPECT_EQ(to_string_with_precision(1234.5, 3), "1234.500");
    EXPECT_EQ(to_string_with_precision(0.25, 0), "0");
}

// The whole text must read as a number: "1.5x" starts with one and still stays a string, as does
// the empty text. A whole number such as "-3" becomes a real too, so that a column keeps one type.
TEST(AnalysisReports, CellsThatReadAsNumbersBecomeReals) {
    EXPECT_TRUE(JsonCell("0.250000").isDouble());
    EXPECT_EQ(JsonCell("0.250000").asDouble(), 0.25);
    EXPECT_TRUE(JsonCell("-3").isDouble());
    EXPECT_TRUE(JsonCell("Poor").isString());
    EXPECT_TRUE(JsonCell("0.000 : 0.680").isString());
    EXPECT_TRUE(JsonCell("1.5x").isString());
    EXPECT_TRUE(JsonCell("").isString());
    EXPECT_TRUE(JsonCell("inf").isString()) << "JSON has no infinite number";
    EXPECT_TRUE(JsonCell("nan").isString());
}

// Two processors of the detector library named A and B (B comes first in the list).
class ReportsWithDetectors : public ::testing::Test {
protected:
    // /dev/null stands for an empty configuration, which must be accepted. A failed ASSERT here
    // skips the test body, but TearDown still runs.
    void SetUp() override {
        ASSERT_EQ(ReadCommonSettings("/dev/null"), 0);
        ASSERT_TRUE(QDET_InitLib());
        ASSERT_EQ(CreateOneProcessor("A", ctSNR, 1, nullptr, dmBoth), 0);
        ASSERT_EQ(CreateOneProcessor("B", ctSNR, 1, nullptr, dmBoth), 0);
    }

    // The processors are released while the library is still initialised.
    void TearDown() override {
        ReleaseProcessors();
        QDET_ReleaseLib();
    }
};

TEST_F(ReportsWithDetectors, HeaderTexts) {
    // The first two flags are switched together here: on, they give the Average column and the
    // detectors' names; off, no Average and the type text SNR for both. The third flag splits Time
    // into a start and an end column.
    EXPECT_EQ(GetProcessorsList(true, true, false),
              (std::vector<std::string>{"Time", "Average", "B", "A"}));
    EXPECT_EQ(GetProcessorsList(true, true, true),
              (std::vector<std::string>{"Start Time", "End Time", "Average", "B", "A"}));
    EXPECT_EQ(GetProcessorsList(false, false, false),
              (std::vector<std::string>{"Time", "SNR", "SNR"}));

    char buffer[128] = {};
    std::FILE* f = fmemopen(buffer, sizeof(buffer), "w");
    ASSERT_NE(f, nullptr);
    PrintfProcessorsList(f, true, true);
    PrintfProcessorsList(f, false, false);
    // The stream is buffered, so the text is sure to be in buffer only after fclose.
    std::fclose(f);
    EXPECT_STREQ(buffer, "Time; Average; B; A; \nTime; SNR; SNR; \n");
}

// ---- The JSON document

// One detector A scoring 5 poor frames of 20 in interval 0: average and value 0.25.
class JsonExample : public ::testing::Test {
protected:
    // The contexts are built by hand in Push, without the detector library. Corrections or a score
    // map left by an earlier test could change the expected numbers, hence the reset.
    void SetUp() override {
        ASSERT_EQ(ReadCommonSettings("/dev/null"), 0);
        ClearAllCorrections();
        dScoresMap = CScoreMap();
    }

    // The head is moved on before its item is deleted, because next cannot be read afterwards. The
    // loop ends with a null list, ready for the next test.
    void TearDown() override {
        while (pContextsList != nullptr) {
            TSContextsListItem* item = pContextsList;
            pContextsList = item->next;
            delete item;
        }
    }

    // Adds a context at the head of the list, so the detector pushed last gets the first column.
    // Each vector has one entry, for interval 0, the only one used. Results equal frames, meaning
    // that every frame had a ready result; with 5 poor of 20 the value 0.25 lies above both
    // thresholds of 0.1, which makes the interval Poor.
    static void Push(const char* name, std::int64_t poor, std::int64_t frames, bool wexa) {
        auto* item = new TSContextsListItem();
        item->name = name;
        for (std::vector<std::int64_t>* v :
             {&item->poorSilence, &item->poorVoice, &item->framesSilence, &item->framesVoice,
              &item->resultsSilence, &item->resultsVoice}) {
            v->assign(1, 0);
        }
        item->poorAll = {poor};
        item->framesAll = {frames};
        item->resultsAll = {frames};
        item->isWexa = wexa;
        item->wexaWeight = 1.0;
        item->IntThresh = 0.1;
        item->DetThresh = 0.1;
        item->next = pContextsList;
        pContextsList = item;
    }

    // The document of a run with one interval from 0 to 0.68 s.
    static std::string Document(bool dedicatedTime) {
        std::vector<std::string> cells;
        bool poor = false;
        bool uncertain = false;
        TIntervalTotals totals;
        // FPrintfInterval fills the cells and both flags by reference and returns the average, so
        // it must run before the totals and the row are built.
        totals.sumAverages = FPrintfInterval(cells, 0, poor, uncertain);
        totals.total = 1;
        totals.poor = poor ? 1 : 0;
        totals.uncertain = uncertain ? 1 : 0;
        Json::Value rows(Json::arrayValue);
        rows.append(JsonReportRow(0.0, 0.68, dedicatedTime, cells));
        // One poor interval of one gives the lowest score, 5 - 4 x 1/1 = 1.
        const double mos = CalculateMOS(totals, 8000.0);
        return WriteStyledJson(JsonReportDocument(GetProcessorsList(true, true, dedicatedTime),
                                                  rows, mos, totals.poor, ReportedUncertain(totals),
                                                  totals.total));
    }
};

TEST_F(JsonExample, OneDetectorOneIntervalToTheCharacter) {
    Push("A", 5, 20, true);
    EXPECT_EQ(Document(false),
              "{\n"
              "   \"detector\" : {\n"
              "      \"data\" : [\n"
              "         [ \"0.000 : 0.680\", 0.2500, 0.2500, \"Poor\" ]\n"
              "      ],\n"
              "      \"names\" : [ \"Time\", \"Average\", \"A\" ]\n"
              "   },\n"
              "   \"intervals\" : {\n"
              "      \"poor\" : 1,\n"
              "      \"total\" : 1,\n"
              "      \"undef\" : 0\n"
              "   },\n"
              "   \"mos\" : 1.0000\n"
              "}\n");
}

// B is pushed with isWexa false: it keeps its own column but stays out of the average. Counted
// with its equal weight it would pull the average down to 0.125.
TEST_F(JsonExample, TwoDetectorRows) {
    Push("A", 5, 20, true);
    Push("B", 0, 20, false);
    std::vector<std::string> cells;
    bool poor = false;
    bool uncertain = false;
    FPrintfInterval(cells, 0, poor, uncertain);
    // B comes first in the list; the average is A's alone.
    Json::Value rows(Json::arrayValue);
    rows.append(JsonReportRow(0.0, 0.68, false, cells));
    EXPECT_EQ(WriteStyledJson(rows[0]),
              "[ \"0.000 : 0.680\", 0.2500, 0.0000, 0.2500, \"Poor\" ]\n");
    // The same cells serve both time forms; only the label changes, from one string to two reals.
    EXPECT_EQ(WriteStyledJson(JsonReportRow(0.0, 0.68, true, cells)),
              "[ 0.0000, 0.6800, 0.2500, 0.0000, 0.2500, \"Poor\" ]\n");
    const std::string dedicated = Document(true);
    EXPECT_NE(dedicated.find("\"names\" : [ \"Start Time\", \"End Time\", \"Average\", \"B\", "
                             "\"A\" ]"),
              std::string::npos)
        << dedicated;
}

// With no interval at all the expected MOS is 1, and the empty data array is written as [] on its
// key's line.
TEST_F(JsonExample, RunWithoutIntervals) {
    Push("A", 0, 0, true);
    const std::string text = WriteStyledJson(
        JsonReportDocument(GetProcessorsList(true, true, false), Json::Value(Json::arrayValue),
                           CalculateMOS(TIntervalTotals(), 8000.0), 0, 0, 0));
    EXPECT_EQ(text,
              "{\n"
              "   \"detector\" : {\n"
              "      \"data\" : [],\n"
              "      \"names\" : [ \"Time\", \"Average\", \"A\" ]\n"
              "   },\n"
              "   \"intervals\" : {\n"
              "      \"poor\" : 0,\n"
              "      \"total\" : 0,\n"
              "      \"undef\" : 0\n"
              "   },\n"
              "   \"mos\" : 1.0000\n"
              "}\n");
}

// ---- The styled layout itself

Json::Value Strings(const std::vector<std::string>& texts) {
    // Created as an array, since a default Json::Value is null and an empty list would then print
    // as null.
    Json::Value a(Json::arrayValue);
    for (const std::string& t : texts) {
        a.append(Json::Value(t));
    }
    return a;
}

TEST(StyledJson, OneLineArraysStayUnderTheMargin) {
    // 2 + 2 x count + texts: one string of 123 quoted characters gives 127.
    EXPECT_EQ(WriteStyledJson(Strings({std::string(121, 'x')})),
              "[ \"" + std::string(121, 'x') + "\" ]\n");
    // One character more gives 2 + 2 + 124 = 128, which reaches the margin and breaks the line.
    EXPECT_EQ(WriteStyledJson(Strings({std::string(122, 'x')})),
              "[\n   \"" + std::string(122, 'x') + "\"\n]\n");
    // 42 one-digit integers: 2 + 84 + 42 = 128, no longer below the margin.
    Json::Value digits(Json::arrayValue);
    // 41 digits give 2 + 82 + 41 = 125, still one line; its only line end is the final one.
    for (int i = 0; i < 41; ++i) {
        digits.append(Json::Value(7));
    }
    const std::string oneLine = WriteStyledJson(digits);
    EXPECT_EQ(oneLine.find('\n'), oneLine.size() - 1) << oneLine;
    digits.append(Json::Value(7));
    EXPECT_EQ(WriteStyledJson(digits).substr(0, 7), "[\n   7,");
    // 43 elements are always written one per line, however short.
    Json::Value empties(Json::arrayValue);
    // Even at one character each, 43 elements would come to 2 + 86 + 43 = 131.
    for (int i = 0; i < 43; ++i) {
        empties.append(Json::Value(Json::arrayValue));
    }
    EXPECT_EQ(WriteStyledJson(empties).substr(0, 9), "[\n   [],\n");
}

// Empty containers may sit inside a one-line array, but a single non-empty object forces its array
// onto several lines, however short it is, as "c" shows. Keys are added as b, a, c and printed
// sorted.
TEST(StyledJson, NestingAndEmptyValues) {
    Json::Value root(Json::objectValue);
    root["b"] = Json::Value(Json::objectValue);
    root["a"]["list"] = Json::Value(Json::arrayValue);
    root["a"]["list"].append(Json::Value(Json::arrayValue));
    root["a"]["list"].append(Json::Value(Json::objectValue));
    root["a"]["list"].append(Json::Value(true));
    root["a"]["list"].append(Json::Value());
    root["c"].append(Json::Value(Json::objectValue));
    root["c"][0]["x"] = Json::Value(-2);
    EXPECT_EQ(WriteStyledJson(root),
              "{\n"
              "   \"a\" : {\n"
              "      \"list\" : [ [], {}, true, null ]\n"
              "   },\n"
              "   \"b\" : {},\n"
              "   \"c\" : [\n"
              "      {\n"
              "         \"x\" : -2\n"
              "      }\n"
              "   ]\n"
              "}\n");
}

TEST(StyledJson, KeysInByteOrderAndValueTexts) {
    Json::Value root(Json::objectValue);
    root["b"] = Json::Value(1.0);
    // Rounds to zero at four decimals but keeps its minus sign.
    root["B"] = Json::Value(-0.00004);
    root["a"] = Json::Value(12345678901.23456);
    root["\xC3\xA9"] = Json::Value("\"q\" \\ \n\t\x01 caf\xC3\xA9 \xFF");
    // The largest unsigned 64-bit value must be printed as an integer; a double would round it to
    // 18446744073709551616.
    root["_"] = Json::Value(static_cast<Json::UInt64>(18446744073709551615ull));
    EXPECT_EQ(WriteStyledJson(root),
              "{\n"
              "   \"B\" : -0.0000,\n"
              "   \"_\" : 18446744073709551615,\n"
              "   \"a\" : 12345678901.2346,\n"
              "   \"b\" : 1.0000,\n"
              "   \"\xC3\xA9\" : \"\\\"q\\\" \\\\ \\n\\t\\u0001 caf\xC3\xA9 \\u00ff\"\n"
              "}\n");
    EXPECT_EQ(WriteStyledJson(Json::Value(2.5)), "2.5000\n");
    EXPECT_EQ(WriteStyledJson(Json::Value(Json::objectValue)), "{}\n");
}

// A name that holds a line end would forge a line of the summary log; the other bytes (a
// backslash, UTF-8) stay as they are, so that ordinary names read as before.
TEST(SummaryLog, ControlCharactersOfTheNameAreEscaped) {
    struct TSCase {
        std::string name;
        std::string logged;
    };

    // Line feed, tab and carriage return get their short escapes, other control bytes and 0x7F the
    // form \x with two hex digits. The tab matters because it parts the name from the score in a
    // log line.
    const TSCase cases[] = {
        {"calls/a b.wav", "calls/a b.wav"},
        {"a\nfake.wav\t1.000000", "a\\nfake.wav\\t1.000000"},
        {"cr\r.wav", "cr\\r.wav"},
        {std::string("nul\x01\x1f\x7f", 6), "nul\\x01\\x1f\\x7f"},
        {"back\\slash caf\xC3\xA9.wav", "back\\slash caf\xC3\xA9.wav"},
    };
    for (const TSCase& c : cases) {
        SCOPED_TRACE(c.logged);
        EXPECT_EQ(EscapedLogName(c.name), c.logged);
    }
}

}  // namespace
