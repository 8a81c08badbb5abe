/*
 * Checks the detector registry against a hand-written table and then builds a processor from each
 * processor type. The type number ties everything together: it indexes the expected rows, the
 * registry and the ID list alike, so a row inserted or moved in one must move in the others.
 * Creation runs between library init and release.
 */
#include "detectors/QDetRegistry.h"

#include "detectors/QDetLib.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

struct TSRowExpected {
    const char* id;
    // Not unique: EchoCorr and EchoEchoC share 35, DTMF-G and Median share 161, so a code alone
    // does not identify a type.
    std::int32_t initFailureCode;
};

// Type i has text ID and Init-failure code of row i.
constexpr TSRowExpected kRows[] = {
    {"SNR", 30},     {"AmpClipping", 33}, {"EchoCorr", 35}, {"EchoEchoC", 35}, {"Clicking", 38},
    {"DeadAir", 39}, {"VADClipping", 63}, {"Fuzzy", 73},    {"Smart", 83},     {"EchoRec", 93},
    {"DTMF", 103},   {"FrRep", 113},      {"UnNSil", 123},  {"EchoMono", 133}, {"SPDisp", 141},
    {"Tempo", 151},  {"DTMF-G", 161},     {"Median", 161},  {"UnKnown", 0},
};

TEST(QDetRegistry, RowsInTypeOrderAndNamesRoundTrip) {
    // Must stop the test on a mismatch, since the loop indexes kRows up to kRegistryRows.
    ASSERT_EQ(std::size(kRows), kRegistryRows);
    const char* const* ids = QDET_GetProcessorsIDsList();
    for (std::uint32_t t = 0; t < kRegistryRows; ++t) {
        SCOPED_TRACE(kRows[t].id);
        EXPECT_EQ(dDetectorsRegistry[t].type, static_cast<ESContextsTypes>(t));
        EXPECT_STREQ(dDetectorsRegistry[t].id, kRows[t].id);
        EXPECT_STREQ(ids[t], kRows[t].id);
        EXPECT_STREQ(QDET_GetProcessorID(static_cast<std::int32_t>(t)), kRows[t].id);
        EXPECT_EQ(dDetectorsRegistry[t].initFailureCode, kRows[t].initFailureCode);
        // Addresses are compared, so the lookup has to return the registry's own row, not a copy.
        EXPECT_EQ(&GetDetectorRow(t), &dDetectorsRegistry[t]);
        if (t < kProcessorTypesCount) {
            EXPECT_EQ(QDET_GetProcessorType(kRows[t].id), static_cast<ESContextsTypes>(t));
        }
        // A row has every accessor (a processor type) or none (the unknown type).
        const TSDetectorRow& row = dDetectorsRegistry[t];
        const bool built = row.create != nullptr;
        EXPECT_EQ(row.isResulted != nullptr, built);
        EXPECT_EQ(row.getResult != nullptr, built);
    }
    EXPECT_EQ(QDET_GetProcessorType("UnKnown"), ctUnKnown);
    // An index past the last row, here 1000 against 19 rows, falls back to the unknown row.
    EXPECT_EQ(&GetDetectorRow(1000), &dDetectorsRegistry[ctUnKnown]);
}

TEST(QDetRegistry, EveryTypeCreatesItsProcessor) {
    QDET_InitLib();
    // Read and discarded, so that an earlier error is not blamed on the first creation.
    QDET_GetLastErrorCode();
    for (std::uint32_t t = 0; t < kProcessorTypesCount; ++t) {
        SCOPED_TRACE(kRows[t].id);
        CSContext* h = QDET_CreateProcessor(static_cast<ESContextsTypes>(t));
        EXPECT_NE(h, nullptr);
        EXPECT_EQ(QDET_GetLastErrorCode(), 0);
        QDET_ReleaseProcessor(h);
    }
    EXPECT_EQ(QDET_CreateProcessor(ctUnKnown), nullptr);
    QDET_ReleaseLib();
}

}  // namespace
