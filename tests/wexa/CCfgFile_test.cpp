/*
 * Exercises the configuration reader on two inputs, a file and an in-memory string, which share
 * one line store but follow different rules for line ends, short lines and the count. Each object
 * lives on the heap and ends with Release, not delete, because it counts its own references.
 */
#include "wexa/CCfgFile.h"

#include "tests/wexa/WexaTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using wexa_test::RunCaptured;

TEST(CCfgFile, LoadKeepsMeaningfulLinesWithTheirEnds) {
    wexa_test::ScratchDir dir;
    // Of the eight lines four survive: the two comments go, and so do "a\n" and "\n", which have
    // under three characters.
    const std::string path =
        dir.Write("wexa.cfg", "; comment\nBOF Common\n#x\na\nab\n\nIntervalLength=1\nlast");
    CCfgFile* cfg = new CCfgFile();
    EXPECT_EQ(cfg->Load(path.c_str()), 0);
    ASSERT_EQ(cfg->GetNumLines(), 4);
    EXPECT_STREQ(cfg->GetLine(0), "BOF Common\n");
    EXPECT_STREQ(cfg->GetLine(1), "ab\n") << "three characters with the line end count";
    EXPECT_STREQ(cfg->GetLine(2), "IntervalLength=1\n");
    EXPECT_STREQ(cfg->GetLine(3), "last");
    EXPECT_EQ(cfg->GetLine(4), nullptr);
    EXPECT_EQ(cfg->GetLine(-1), nullptr);

    const auto r = RunCaptured([&] { return cfg->Load((dir.Path() + "/none").c_str()); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "Error! Could not open configuration file.\n");
    EXPECT_EQ(cfg->GetNumLines(), 4) << "a failed load keeps the lines";
    cfg->Release();
}

TEST(CCfgFile, LoadDataSplitsTextAndKeepsTheCount) {
    wexa_test::ScratchDir dir;
    const std::string path = dir.Write("wexa.cfg", "one line\ntwo line\n");
    CCfgFile* cfg = new CCfgFile();
    ASSERT_EQ(cfg->Load(path.c_str()), 0);
    ASSERT_EQ(cfg->GetNumLines(), 2);

    // Unlike Load, this path strips line ends.
    EXPECT_EQ(cfg->LoadData("#c\n;d\nkey=1\r\n\nx"), 0);
    EXPECT_EQ(cfg->GetNumLines(), 2) << "LoadData leaves the count of the last Load";
    EXPECT_STREQ(cfg->GetLine(0), "key=1");
    EXPECT_STREQ(cfg->GetLine(1), "");

    // A one-character line survives here, though Load dropped "a\n" above.
    EXPECT_EQ(cfg->LoadData("a\nbc"), 0);
    EXPECT_STREQ(cfg->GetLine(0), "a");
    EXPECT_STREQ(cfg->GetLine(1), "bc");

    // Fewer lines than the stale count: the missing ones are not there to read.
    EXPECT_EQ(cfg->LoadData("only\n"), 0);
    EXPECT_STREQ(cfg->GetLine(0), "only");
    // A loop bounded by GetNumLines must therefore expect null.
    EXPECT_EQ(cfg->GetLine(1), nullptr);
    cfg->Release();
}

TEST(CCfgFile, ReferenceCount) {
    CCfgFile* cfg = new CCfgFile();
    // The count starts at 1 on construction, so the first AddRef gives 2.
    EXPECT_EQ(cfg->AddRef(), 2);
    EXPECT_EQ(cfg->Release(), 1);
    EXPECT_EQ(cfg->Release(), 0);  // destroyed here; the sanitizer build checks nothing leaks
}

}  // namespace
