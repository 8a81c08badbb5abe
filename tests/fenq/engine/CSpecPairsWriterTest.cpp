// The spectrum-pairs JSON writer: the exact file for known pairs, the pairs object in another
// document, non-finite values and the result codes.

#include "fenq/engine/CSpecPairsWriter.h"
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

// gtest's TempDir() ends in a path separator, so the name is appended directly. The process id
// keeps two test processes running at once from writing and removing the same file.
std::string TempPath(const char* name) {
    return std::string(::testing::TempDir()) + name + std::to_string(::getpid());
}

// Binary mode keeps the bytes as they are on disk, so the comparison also covers line ends. A file
// that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CSpecPairsWriter, EightKnownPairsGiveTheExactFile) {
    std::vector<float> reference;
    std::vector<float> test;
    std::string expected =
        "{\n    \"SpectrumPairs\": {\n        \"PairsNumber\": 8,\n"
        "        \"Pairs\": [\n";
    for (int i = 1; i <= 8; ++i) {
        reference.push_back(static_cast<float>(i));
        // Halves are exact in binary, so the float widened to double still prints in its short
        // form: i = 3 gives 1.5 and i = 4 gives 2.0.
        test.push_back(0.5f * static_cast<float>(i));
        char pair[160];
        // The test value is spelled by integer division, independently of the writer's number
        // formatting: i = 5 gives "2" + ".5", i = 8 gives "4" + ".0". The last pair takes no
        // comma.
        std::snprintf(pair, sizeof(pair),
                      "            {\n                \"Reference\": %d.0,\n"
                      "                \"Test\": %s\n            }%s\n",
                      i,
                      i % 2 == 0 ? (std::to_string(i / 2) + ".0").c_str()
                                 : (std::to_string(i / 2) + ".5").c_str(),
                      i < 8 ? "," : "");
        expected += pair;
    }
    expected += "        ]\n    }\n}";  // no newline after the closing brace
    const std::string path = TempPath("fenq_specp_json_");
    EXPECT_EQ(CSpecPairsWriter::WriteAsJson(path.c_str(), reference.data(), test.data(), 8),
              CSpecPairsWriter::kWritten);
    const std::string content = ReadAll(path);
    std::remove(path.c_str());
    EXPECT_EQ(content, expected);
}

TEST(CSpecPairsWriter, FloatsAreWrittenAsTheirDoubleAndNonFiniteValuesAsNull) {
    const float reference[3] = {0.1f, std::numeric_limits<float>::infinity(), 100.0f};
    const float test[3] = {std::numeric_limits<float>::quiet_NaN(), -3.5f, 0.0f};
    // This document is the pairs object itself, without the "SpectrumPairs" member around it,
    // hence the direct lookups below.
    const rapidjson::Document d = CSpecPairsWriter::AssembleDataToRJsonDoc(reference, test, 3);
    std::string text;
    ASSERT_TRUE(CSpecPairsWriter::Serialise(d, text));
    // 0.1f has no exact decimal form of one digit: widened to double it is 0.10000000149011612,
    // and a plain 0.1 would read back as a different double.
    EXPECT_NE(text.find("\"Reference\": 0.10000000149011612,"), std::string::npos) << text;
    const rapidjson::Document back = fenq_reports::Parse(text);
    EXPECT_EQ(back["PairsNumber"].GetInt(), 3);
    EXPECT_EQ(back["Pairs"][0]["Reference"].GetDouble(), static_cast<double>(0.1f));
    // JSON has no NaN or infinity. Only the value concerned becomes null; the finite partner in
    // the same pair is kept.
    EXPECT_TRUE(back["Pairs"][0]["Test"].IsNull());
    EXPECT_TRUE(back["Pairs"][1]["Reference"].IsNull());
    EXPECT_EQ(back["Pairs"][1]["Test"].GetDouble(), -3.5);
    EXPECT_EQ(back["Pairs"][2]["Test"].GetDouble(), 0.0);
}

TEST(CSpecPairsWriter, ThePairsObjectJoinsAnotherDocumentAndNoPairsGiveAnEmptyArray) {
    const float values[2] = {1, 2};
    rapidjson::Document d;
    d.SetObject();
    // With no target the call gives 1 and leaves the document that lent its allocator untouched,
    // so the same document can serve for the next call.
    EXPECT_EQ(CSpecPairsWriter::SavePairsTo(nullptr, d.GetAllocator(), values, values, 2), 1);
    EXPECT_EQ(d.MemberCount(), 0u);
    EXPECT_EQ(CSpecPairsWriter::SavePairsTo(&d, d.GetAllocator(), values, values, 2), 0);
    ASSERT_TRUE(d.HasMember("SpectrumPairs"));
    EXPECT_EQ(d["SpectrumPairs"]["Pairs"].Size(), 2u);
    // The count is written as given, -4 included, while the array stays empty.
    for (int n : {0, -4}) {
        const rapidjson::Document empty =
            CSpecPairsWriter::AssembleDataToRJsonDoc(values, values, n);
        EXPECT_EQ(empty["PairsNumber"].GetInt(), n);
        EXPECT_TRUE(empty["Pairs"].IsArray());
        EXPECT_EQ(empty["Pairs"].Size(), 0u);
    }
}

TEST(CSpecPairsWriter, AFileThatCannotBeOpenedGivesOne) {
    const float values[8] = {};
    // The path is a directory, which cannot be opened for writing.
    EXPECT_EQ(CSpecPairsWriter::WriteAsJson(::testing::TempDir().c_str(), values, values, 8),
              CSpecPairsWriter::kCannotOpen);
    // A missing parent directory is not created by the writer.
    EXPECT_EQ(CSpecPairsWriter::WriteAsJson("/nonexistent-dir-fenq/pairs.json", values, values, 8),
              CSpecPairsWriter::kCannotOpen);
    EXPECT_EQ(CSpecPairsWriter::WriteAsJson(nullptr, values, values, 8),
              CSpecPairsWriter::kCannotOpen);
}

TEST(CSpecPairsWriter, AFullDiskIsAShortWrite) {
    // 32 pairs make a text of about 3000 bytes, which may still sit in a stdio buffer of 4096. The
    // device refuses the data only when it is really written, so the failure may show no earlier
    // than at the flush or close.
    const std::vector<float> values(32, 50.0f);
    std::FILE* probe = std::fopen("/dev/full", "w");
    if (probe == nullptr) {
        GTEST_SKIP() << "no /dev/full";
    }
    std::fclose(probe);
    EXPECT_EQ(CSpecPairsWriter::WriteAsJson("/dev/full", values.data(), values.data(), 32),
              CSpecPairsWriter::kShortWrite);
}

// The file's form for a comparison without pairs: the same root member, no pairs, the message.
TEST(CSpecPairsWriter, NoPairsGiveTheMessageAsAnObject) {
    // The text is returned, not written to a file, and "Error" follows the two usual members.
    EXPECT_EQ(CSpecPairsWriter::ErrorAsJson("Source file is too short!"),
              "{\n    \"SpectrumPairs\": {\n        \"PairsNumber\": 0,\n"
              "        \"Pairs\": [],\n        \"Error\": \"Source file is too short!\"\n    }\n}");
}

}  // namespace
