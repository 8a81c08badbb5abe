// The JSON reasons report: a document that a JSON parser reads, with the root "FenqReport", its
// members in their order and types, and the same reasons and values as the text report of the
// same facts.

#include "fenq/engine/CFaultsAnalyzer.h"
#include "tests/support/FenqReports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace fenq_reports;

// The text and the JSON report of the same facts (the JSON one from a fresh fill, since a
// preparation changes the band sums).
struct TBothForms {
    std::string text;
    std::string json;
};

// Runs the same fill on two collectors, so a fill must set the same values on both calls. A plain
// function pointer is taken, which means that lambdas passed here cannot capture. Each text is
// copied before its collector goes out of scope, and a null result becomes "<null>", which is no
// JSON and so cannot pass for a report.
TBothForms BothForms(void (*fill)(CFaultsAnalyzer&)) {
    TBothForms both;
    CFaultsAnalyzer text;
    fill(text);
    const char* t = text.GetPAnalysisString();
    both.text = t != nullptr ? t : "<null>";
    CFaultsAnalyzer json;
    // Reset(true) selects the JSON form and must come before the fill, because it also clears what
    // the collector holds.
    json.Reset(true);
    fill(json);
    const char* j = json.GetPAnalysisString();
    both.json = j != nullptr ? j : "<null>";
    return both;
}

// rapidjson keeps members in the order in which they were added, so comparing the returned list
// checks order, absence of extra members and duplicates at once. The value must be an object,
// otherwise MemberBegin asserts.
std::vector<std::string> MemberNames(const rapidjson::Value& object) {
    std::vector<std::string> names;
    for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
        names.emplace_back(m->name.GetString());
    }
    return names;
}

// Adds the optional parts on top of the degraded facts: the spectrum pairs and all three quality
// results. The source falls from 100 to 25 and the test side rises from 0 to 1.5, so swapped sides
// or shifted indices show up in the pair checks.
void FillDegradedWithResults(CFaultsAnalyzer& fa) {
    FillDegraded(fa);
    std::vector<float> source(16);
    std::vector<float> test(16);
    for (int i = 0; i < 16; ++i) {
        source[static_cast<std::size_t>(i)] = 100.0f - 5.0f * static_cast<float>(i);
        test[static_cast<std::size_t>(i)] = 0.1f * static_cast<float>(i);
    }
    fa.SetSpectPairs(source.data(), test.data(), 16);
    fa.SetQualityValuePercent(61.25);
    fa.SetQualityValueMOS(3.5);
    fa.SetQualityValuePESQ(4);
}

TEST(FaultsReportJSON, EveryMemberOfAFilledCollectorInOrderAndType) {
    const TBothForms both = BothForms(FillDegradedWithResults);
    const rapidjson::Document d = Parse(both.json);
    ASSERT_TRUE(d.IsObject());
    ASSERT_EQ(MemberNames(d), std::vector<std::string>{"FenqReport"});
    const rapidjson::Value& r = d["FenqReport"];
    // "EchoListing" is missing here because the fill adds no echo list.
    EXPECT_EQ(MemberNames(r),
              (std::vector<std::string>{
                  "Reasons", "ValuesArray", "PitchFrequenciesDistributionDistortion",
                  "SamplesValuesDistributionDistortion", "QuantizationStepsDistributionDistortion",
                  "IntegralsEnergiesRate", "SpectrumPairs", "QualityResults"}));
    EXPECT_EQ(MemberNames(r["ValuesArray"]), (std::vector<std::string>{"SNR",
                                                                       "MOSbySNR",
                                                                       "AveragePitch",
                                                                       "PitchDelta",
                                                                       "ASR",
                                                                       "RMSClassic",
                                                                       "RMSBounded",
                                                                       "IsRMSboundedValid",
                                                                       "AvgEnergy",
                                                                       "MinEnergy",
                                                                       "MaxEnergy",
                                                                       "AvgSample",
                                                                       "MinSample",
                                                                       "MaxSample",
                                                                       "AmplitudeClipping",
                                                                       "Trimmed",
                                                                       "TrimmingLevel",
                                                                       "TrimmingInHead",
                                                                       "TrimmingInTail",
                                                                       "EchoNumPeaks",
                                                                       "EchoLevel",
                                                                       "EchoDelay",
                                                                       "AvgPowerByVAD",
                                                                       "AvgActPowerByVAD",
                                                                       "AvgPassPowerByVAD"}));
    // The text comes from a separate collector, so this compares two independent preparations of
    // equal facts.
    ExpectSameReport(r, both.text);

    const rapidjson::Value& v = r["ValuesArray"];
    // "Units" is written for the SNR but not for the MOS derived from it, which has only the two
    // values.
    EXPECT_EQ(MemberNames(v["SNR"]),
              (std::vector<std::string>{"SourceValue", "DegradedValue", "Units"}));
    EXPECT_EQ(MemberNames(v["MOSbySNR"]),
              (std::vector<std::string>{"SourceValue", "DegradedValue"}));
    EXPECT_EQ(v["SNR"]["SourceValue"].GetDouble(), 35.5);
    // Whole numbers are JSON integers, flags the words "true" and "false".
    EXPECT_TRUE(v["AvgSample"]["SourceValue"].IsInt());
    EXPECT_EQ(v["AvgSample"]["SourceValue"].GetInt(), -3);
    // The lowest 16-bit sample value has to keep its sign and full size.
    EXPECT_EQ(v["MinSample"]["SourceValue"].GetInt(), -32768);
    EXPECT_EQ(v["TrimmingInHead"]["DegradedValue"].GetInt(), 120);
    EXPECT_EQ(v["EchoNumPeaks"]["SourceValue"].GetInt(), 3);
    // GetString needs a JSON string, so a flag written as a JSON boolean would not get through
    // this check.
    EXPECT_STREQ(v["IsRMSboundedValid"]["SourceValue"].GetString(), "true");
    EXPECT_STREQ(v["IsRMSboundedValid"]["DegradedValue"].GetString(), "false");
    EXPECT_STREQ(v["Trimmed"]["SourceValue"].GetString(), "false");
    EXPECT_STREQ(v["Trimmed"]["DegradedValue"].GetString(), "true");
    // The comparison is exact: a value that had passed through a float would come back as about
    // -0.1000000015 and fail.
    EXPECT_EQ(r["QuantizationStepsDistributionDistortion"].GetDouble(), -0.1);

    const rapidjson::Value& pairs = r["SpectrumPairs"];
    EXPECT_EQ(MemberNames(pairs), (std::vector<std::string>{"PairsNumber", "Pairs"}));
    EXPECT_TRUE(pairs["PairsNumber"].IsInt());
    EXPECT_EQ(pairs["PairsNumber"].GetInt(), 16);
    ASSERT_EQ(pairs["Pairs"].Size(), 16u);
    // Pair 3 of the fill: 100 - 5 x 3 = 85.
    EXPECT_EQ(pairs["Pairs"][3]["Reference"].GetDouble(), 85.0);
    // The pairs are floats, so the expected value is 0.1f widened to double, not the double 0.1.
    EXPECT_EQ(pairs["Pairs"][1]["Test"].GetDouble(), static_cast<double>(0.1f));

    const rapidjson::Value& q = r["QualityResults"];
    EXPECT_EQ(MemberNames(q), (std::vector<std::string>{"Percent", "MOS", "PESQ"}));
    // GetDouble also accepts a JSON integer, so this shows the value but not how it is spelled;
    // the test of the writer's format checks the "4.0".
    EXPECT_EQ(q["PESQ"].GetDouble(), 4.0);
}

TEST(FaultsReportJSON, ThePrettyWriterIndentsByFourAndWritesWholeNumbersWithAPoint) {
    const TBothForms both = BothForms(FillDegradedWithResults);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix check. A result of npos means that the beginning differs.
    EXPECT_EQ(both.json.rfind("{\n    \"FenqReport\": {\n        \"Reasons\": [\n"
                              "            \"Duration distortion.\",\n",
                              0),
              0u)
        << both.json;
    // An integer has no decimal point. The 16 spaces are four levels of four: report, values
    // array, value, side.
    EXPECT_NE(both.json.find("\n                \"SourceValue\": -3,\n"), std::string::npos);
    // PESQ was set to a whole 4 but is held as a floating-point number, so it keeps the point. As
    // the last member of its object it has no comma after it.
    EXPECT_NE(both.json.find("\n            \"PESQ\": 4.0\n"), std::string::npos);
    EXPECT_NE(both.json.find("\"Test\": 0.10000000149011612\n"), std::string::npos);
    // The string itself ends at the brace; the newline at the end belongs to the file that
    // WriteAnalysisData produces.
    EXPECT_EQ(both.json.back(), '}');
}

TEST(FaultsReportJSON, ReasonsAndValuesAgreeWithTheTextReport) {
    struct TCase {
        const char* name;
        void (*fill)(CFaultsAnalyzer&);
    };

    // The cases with a lambda start from the matching facts and then override only what they are
    // about, so a disagreement points to those few values.
    const TCase cases[] = {
        {"matching", FillMatching},
        {"degraded", FillDegraded},
        {"delayed and shrunk",
         [](CFaultsAnalyzer& fa) {
             FillMatching(fa);
             fa.SetSignalsLength(3.0, 2.9);
             fa.SetInitialDelay(0, 0.0609);
         }},
        {"attenuation and vibration in the middle",
         [](CFaultsAnalyzer& fa) {
             FillMatching(fa);
             // Two separate bands get a negative value and one a positive value, so both signs
             // pass through the two reports.
             fa.AddOneBand(100, 200, -6);
             fa.AddOneBand(1500, 1600, -10);
             fa.AddOneBand(2000, 2100, 12);
             // An SNR of 39 lies just below the 40 of the last case, so the two cases stand on
             // either side of that value.
             fa.SetSNRs(39, 0);
             fa.SetASR(0, 50);
         }},
        {"SNR of exactly 40",
         [](CFaultsAnalyzer& fa) {
             FillMatching(fa);
             fa.SetSNRs(40, 10);
             // 10.5 and 20.5 lie halfway between whole numbers, where the two forms would part if
             // they rounded differently.
             fa.SetSrcTrim(-30, 10.5, 20.5);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TBothForms both = BothForms(c.fill);
        const rapidjson::Document d = Parse(both.json);
        // HasMember is valid only on an object, hence the order of the two conditions. The
        // assertion has to stop the test here, since looking up a missing member with [] trips an
        // assertion inside rapidjson.
        ASSERT_TRUE(d.IsObject() && d.HasMember("FenqReport"));
        ExpectSameReport(d["FenqReport"], both.text);
    }
}

TEST(FaultsReportJSON, NoReasonGivesTheFallbackAndOptionalMembersStayOut) {
    CFaultsAnalyzer fa;
    fa.Reset(true);
    FillMatching(fa);
    fa.SetQualityValuePercent(100);
    const rapidjson::Document d = Parse(fa.GetPAnalysisString());
    const rapidjson::Value& r = d["FenqReport"];
    // The distortion values and the spectrum pairs were never set, so their members are left out
    // altogether rather than written as zero or null.
    EXPECT_EQ(MemberNames(r),
              (std::vector<std::string>{"Reasons", "ValuesArray", "QualityResults"}));
    // The fallback is an ordinary entry of the array, so a reader finds at least one reason even
    // here.
    ASSERT_EQ(r["Reasons"].Size(), 1u);
    EXPECT_STREQ(r["Reasons"][0].GetString(),
                 "Cannot determine the major reason for audio quality loss.");
    // The SNR and the three VAD powers remain with matching signals, while the MOS derived from
    // the SNR is not among them.
    EXPECT_EQ(MemberNames(r["ValuesArray"]),
              (std::vector<std::string>{"SNR", "AvgPowerByVAD", "AvgActPowerByVAD",
                                        "AvgPassPowerByVAD"}));
    // Only the percentage was set, so the other two results have no member.
    EXPECT_EQ(MemberNames(r["QualityResults"]), std::vector<std::string>{"Percent"});
    EXPECT_EQ(r["QualityResults"]["Percent"].GetDouble(), 100.0);

    // Reusing the collector: Reset drops the percentage set above, and with no result left the
    // whole "QualityResults" object disappears. The facts have to be filled in again afterwards.
    fa.Reset(true);
    FillMatching(fa);
    const rapidjson::Document none = Parse(fa.GetPAnalysisString());
    EXPECT_FALSE(none["FenqReport"].HasMember("QualityResults"));
}

TEST(FaultsReportJSON, NonFiniteNumbersAreWrittenAsNullAndTheFileStaysValid) {
    const double inf = std::numeric_limits<double>::infinity();
    CFaultsAnalyzer fa;
    fa.Reset(true);
    FillMatching(fa);
    // One side is infinite and the other finite, to show that null replaces a single value and not
    // the whole entry.
    fa.SetSNRs(-inf, 30);
    fa.SetSrcVADPowers(inf, std::nan(""), -80);
    fa.SetPitchDisturbance(inf);
    // The same array serves for both sides, so the first pair is NaN on both and the last one is 7
    // on both.
    const float pairs[8] = {std::numeric_limits<float>::quiet_NaN(), 1, 2, 3, 4, 5, 6, 7};
    fa.SetSpectPairs(pairs, pairs, 8);
    fa.SetQualityValueMOS(std::nan(""));
    const std::string path =
        std::string(::testing::TempDir()) + "fenq_reasons_json_" + std::to_string(::getpid());
    // This goes through the file and not through the string, so the newline at the end is covered
    // as well.
    ASSERT_TRUE(fa.WriteAnalysisData(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // Removed before the assertions that follow, since a failing ASSERT leaves the test at once
    // and the file would stay behind.
    std::remove(path.c_str());
    // On an empty file size() - 2 would wrap around to a huge position and substr would throw.
    ASSERT_FALSE(content.empty());
    EXPECT_EQ(content.substr(content.size() - 2), "}\n");  // one newline after the document
    const rapidjson::Document d = Parse(content);
    const rapidjson::Value& r = d["FenqReport"];
    const rapidjson::Value& v = r["ValuesArray"];
    ASSERT_TRUE(v.HasMember("MOSbySNR"));
    EXPECT_TRUE(v["SNR"]["SourceValue"].IsNull());
    EXPECT_EQ(v["SNR"]["DegradedValue"].GetDouble(), 30.0);
    // The MOS is still a finite number for an SNR of minus infinity: 5 - 3.910901308 =
    // 1.089098692. Only the SNR itself becomes null.
    EXPECT_NEAR(v["MOSbySNR"]["SourceValue"].GetDouble(), 5 - 3.910901308, 1e-12);
    EXPECT_TRUE(v["AvgPowerByVAD"]["SourceValue"].IsNull());
    EXPECT_TRUE(v["AvgActPowerByVAD"]["SourceValue"].IsNull());
    // A value that was set but is not finite keeps its member, as null; one that was never set has
    // no member. A reader can thus tell the two cases apart.
    EXPECT_TRUE(r["PitchFrequenciesDistributionDistortion"].IsNull());
    EXPECT_TRUE(r["SpectrumPairs"]["Pairs"][0]["Reference"].IsNull());
    EXPECT_EQ(r["SpectrumPairs"]["Pairs"][7]["Test"].GetDouble(), 7.0);
    EXPECT_TRUE(r["QualityResults"]["MOS"].IsNull());
}

// The echo listing handed to the collector is the last member of the JSON report, one object per
// list in the order given, and stays out of the text form.
TEST(FaultsReportJSON, EchoListsAreTheLastMemberAndStayOutOfTheText) {
    CFaultsAnalyzer fa;
    fa.Reset(true);
    FillMatching(fa);
    // The percentage makes "QualityResults" appear, so the echo listing has a member it must come
    // after.
    fa.SetQualityValuePercent(100.0);
    // A list without peaks is still reported, with a count of 0 and an empty array.
    fa.AddEchoList({"source file", 0, {}});
    // The count of 3 differs on purpose from the two peaks listed. Each peak holds the channel,
    // the start of the chunk in ms, the echo delay in ms and the level in dB, as the checks on the
    // second peak show.
    fa.AddEchoList({"test file", 3, {{1, 4096, 120, -6.5}, {0, 8192, 250, -12.25}}});
    const rapidjson::Document d = Parse(fa.GetPAnalysisString());
    const rapidjson::Value& r = d["FenqReport"];
    const std::vector<std::string> names = MemberNames(r);
    // back() on an empty vector is undefined, so the test has to stop here if there are no
    // members.
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "EchoListing");
    const rapidjson::Value& lists = r["EchoListing"];
    ASSERT_EQ(lists.Size(), 2u);
    EXPECT_EQ(MemberNames(lists[0]), (std::vector<std::string>{"File", "PeaksNumber", "Peaks"}));
    EXPECT_STREQ(lists[0]["File"].GetString(), "source file");
    EXPECT_EQ(lists[0]["PeaksNumber"].GetInt(), 0);
    EXPECT_EQ(lists[0]["Peaks"].Size(), 0u);
    EXPECT_STREQ(lists[1]["File"].GetString(), "test file");
    EXPECT_EQ(lists[1]["PeaksNumber"].GetInt(), 3);  // the count, not the listed peaks
    ASSERT_EQ(lists[1]["Peaks"].Size(), 2u);
    const rapidjson::Value& peak = lists[1]["Peaks"][1];
    EXPECT_EQ(MemberNames(peak), (std::vector<std::string>{"Channel", "ChunkStartMs",
                                                           "EchoDelayMs", "EchoLevelDb"}));
    EXPECT_EQ(peak["Channel"].GetInt(), 0);
    EXPECT_EQ(peak["ChunkStartMs"].GetInt(), 8192);
    EXPECT_EQ(peak["EchoDelayMs"].GetInt(), 250);
    EXPECT_EQ(peak["EchoLevelDb"].GetDouble(), -12.25);

    CFaultsAnalyzer plain;
    plain.Reset(false);
    FillMatching(plain);
    // Copied into a string, because the next preparation may rewrite the text that the returned
    // pointer refers to.
    const std::string before = plain.GetPAnalysisString();
    plain.AddEchoList({"test file", 1, {{0, 0, 120, -6.5}}});
    EXPECT_EQ(std::string(plain.GetPAnalysisString()), before);
    // Reset also drops the echo list added just before. Without a list the member is left out, not
    // written as an empty array.
    plain.Reset(true);
    FillMatching(plain);
    EXPECT_FALSE(Parse(plain.GetPAnalysisString())["FenqReport"].HasMember("EchoListing"));
}

// A long echo listing makes the document longer than the report's usual block: it is still
// written whole.
TEST(FaultsReportJSON, ALongEchoListingIsWrittenWhole) {
    CFaultsAnalyzer fa;
    fa.Reset(true);
    FillMatching(fa);
    // Here the count and the listed peaks agree, so the array size alone shows whether anything
    // was cut off.
    TFaultsEchoList list{"test file", 2000, {}};
    for (int i = 0; i < 2000; ++i) {
        // 50 peaks share a chunk, which gives 40 chunks. The last peak, i = 1999, starts at 4096 x
        // 39 = 159744 ms with a delay of 50 + 49 = 99 ms.
        list.listed.push_back({0, 4096 * (i / 50), 50 + i % 50, -20.0});
    }
    fa.AddEchoList(list);
    const char* text = fa.GetPAnalysisString();
    // Building a std::string from a null pointer is undefined, so the check comes first and ends
    // the test.
    ASSERT_NE(text, nullptr);
    // Makes sure that the case really exceeds the usual size; with a shorter listing the test
    // would pass without showing anything.
    EXPECT_GT(std::string(text).size(), CFaultsAnalyzer::kReportTextSize);
    const rapidjson::Document d = Parse(text);
    // A text cut short would lose its closing brackets and not parse; the number of peaks shows
    // that none was skipped either.
    EXPECT_EQ(d["FenqReport"]["EchoListing"][0]["Peaks"].Size(), 2000u);
}

TEST(FaultsReportJSON, DocumentEntryPoints) {
    CFaultsAnalyzer fa;
    fa.Reset(true);
    FillMatching(fa);
    // A null target gives 1, the same code that SavePairsTo of the spectrum-pairs writer uses.
    EXPECT_EQ(fa.SaveFaultsTo(nullptr), 1);
    rapidjson::Document d;
    // A new rapidjson document holds null, and members can be added only to an object.
    d.SetObject();
    EXPECT_EQ(fa.SaveFaultsTo(&d), 0);
    EXPECT_EQ(MemberNames(d), std::vector<std::string>{"FenqReport"});
    EXPECT_TRUE(fa.PrepareFaultsString());
    EXPECT_TRUE(fa.PrepareFaultsStringJSON());
    // The text form is still there on request.
    EXPECT_TRUE(fa.PrepareFaultsStringText());
    // The text form prepared just above does not change the collector's choice: Reset(true) still
    // holds, so the string is JSON again and starts with a brace.
    EXPECT_EQ(std::string(fa.GetPAnalysisString()).front(), '{');
}

}  // namespace
