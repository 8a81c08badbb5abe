/*
 * Writes small configuration files into a scratch folder, has CreateProcessors build the list at
 * pContextsList from their Detector sections, and checks the return code, the printed text and the
 * resulting items. ApplySettings is then given one item and the same file, and its effect is read
 * back through the detector library. The list is a global that outlives a call, so the fixture
 * starts the library before a test and empties the list after it. Tables of cases cover the
 * refused inputs: each row pairs a configuration text with its expected code and output.
 */
#include "wexa/DetectorList.h"

#include "detectors/QDetLib.h"
#include "tests/wexa/WexaTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using wexa_test::RunCaptured;
using wexa_test::ScratchDir;

const std::string kOpenError = "Error! Could not open configuration file.\n";

// The line is quoted with its own line break when it has one, so the closing quote may land on the
// next output line: "Name=" at the end of a file gives 'Name='!, while "= A\n" puts '! after the
// break. No line break follows the exclamation mark.
std::string LineError(const std::string& line) {
    return "Error parsing configuration file in line '" + line + "'!";
}

// Walks from the head, so the names come newest first.
std::vector<std::string> ListNames() {
    std::vector<std::string> names;
    for (const TSContextsListItem* p = pContextsList; p != nullptr; p = p->next) {
        names.push_back(p->name);
    }
    return names;
}

// Reads channel 0 and takes the value as a double, so it suits parameters stored as double and no
// others. The -12345.0 for a null result differs from the values expected here, so a missing
// parameter fails the comparison instead of crashing the test.
double Param(const TSContextsListItem* item, const char* name) {
    const void* value = QDET_GetAny(item->handle, 0, name);
    return value == nullptr ? -12345.0 : *static_cast<const double*>(value);
}

// The pointer refers to the live list item, not a copy, so it must not be used after
// ReleaseProcessors.
const TSContextsListItem* Find(const std::string& name) {
    for (const TSContextsListItem* p = pContextsList; p != nullptr; p = p->next) {
        if (p->name == name) {
            return p;
        }
    }
    return nullptr;
}

class DetectorList : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no processor is created without
    // the library; TearDown still runs.
    void SetUp() override { ASSERT_TRUE(QDET_InitLib()); }

    // The list items hold processor handles from the library, so the list is emptied before the
    // library is released. Some tests have already emptied it by then, so ReleaseProcessors is
    // also called on an empty list.
    void TearDown() override {
        ReleaseProcessors();
        QDET_ReleaseLib();
    }

    // CreateProcessors over a file of the given text; its output and code.
    wexa_test::TCaptured Create(const std::string& text) {
        // The file stays in the scratch folder after the call, which lets a test hand the same
        // text to ApplySettings through Path().
        const std::string path = m_Dir.Write("wexa.cfg", text);
        return RunCaptured([&path] { return CreateProcessors(path.c_str()); });
    }

    // The file name must match the one that Create writes.
    std::string Path() const { return m_Dir.Path() + "/wexa.cfg"; }

    // GoogleTest builds a new fixture object for each test, so tests do not share a folder.
    ScratchDir m_Dir;
};

TEST_F(DetectorList, SectionsMakeTheListInReverseOrderWithTheirSettings) {
    const wexa_test::TCaptured r = Create(
        "; three detectors\n"
        "BOF Detector\n"
        "Name = A\n"
        "DetectorType = SNR\n"
        "EOF Detector\n"
        "Lines = outside sections are ignored\n"
        "BOF Detector\n"
        "DetectorName = B\n"  // a key containing a known name is that key
        "DetectorType=SNR\n"
        "IntThresh = 0.25\n"
        "FrameThresh = -12.5\n"
        "DetThresh = 0.75\n"
        "WEXA-Flag = TRUE\n"
        "WEXA-Weight = 2\n"
        "DetMode = voice\n"
        "STAT-Flag = 1\n"
        "EOF Detector\n"
        "BOF Detector\n"
        "Name = C\n"
        "DetectorType = SNR\n"
        "DetMode = Silence\n"
        "EOF Detector\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    // New items go in at the head: after A, B and C are created in file order, the walk gives C,
    // B, A.
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(CalculateProcessord(), 3);

    const TSContextsListItem* a = Find("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetItemType(a), ctSNR);
    // Section A sets just a name and a type, so this and the following checks pin the defaults.
    // Equality on doubles is exact here: the default has to be the same double as the literal 0.1.
    EXPECT_EQ(a->IntThresh, 0.1);
    EXPECT_EQ(a->FrameThresh, 0.0);
    EXPECT_EQ(a->DetThresh, 0.1);
    EXPECT_FALSE(a->isWexa);
    EXPECT_EQ(a->wexaWeight, 0.0);
    EXPECT_EQ(a->mode, dmBoth);
    // Creating the list leaves both marks unset; they are raised when ApplySettings meets the
    // matching section.
    EXPECT_FALSE(a->isBaseSeen);
    EXPECT_FALSE(a->isPersonalSeen);
    EXPECT_TRUE(a->framesAll.empty()) << "the counters belong to the analysis";

    const TSContextsListItem* b = Find("B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->IntThresh, 0.25);
    EXPECT_EQ(b->FrameThresh, -12.5);
    EXPECT_EQ(b->DetThresh, 0.75);
    EXPECT_TRUE(b->isWexa);
    EXPECT_EQ(b->wexaWeight, 2.0);
    EXPECT_EQ(b->mode, dmVoice);
    EXPECT_EQ(Find("C")->mode, dmSilence);

    // Each processor starts at 8000 Hz with one channel.
    EXPECT_EQ(QDET_GetSampleRate(a->handle), 8000);
    EXPECT_EQ(QDET_GetNChannels(a->handle), 1);
}

TEST_F(DetectorList, FlagAndModeWords) {
    struct TWord {
        const char* text;
        bool flag;
    };

    // The check wants one of 1, true, TRUE, 0, false, FALSE somewhere; the first character
    // decides.
    const TWord flags[] = {{"TRUE", true}, {"true", true},   {"1", true},   {"truest", true},
                           {"0", false},   {"false", false}, {"x1", false}, {"FALSE", false}};
    // "truest" passes because it contains "true" and begins with t. "x1" also passes, as it
    // contains 1, but its first character makes it false.
    for (const TWord& w : flags) {
        SCOPED_TRACE(w.text);
        const wexa_test::TCaptured r =
            Create(std::string("BOF Detector\nName = A\n") +
                   "DetectorType = SNR\nWEXA-Flag = " + w.text + "\nEOF Detector\n");
        // Stops before pContextsList is dereferenced, since a refused file may leave the list
        // empty.
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(pContextsList->isWexa, w.flag);
        // Each round creates a detector named A again, and a second A in the list would be
        // refused, so the list is emptied between rounds.
        ReleaseProcessors();
    }

    struct TMode {
        const char* text;
        EDetectorMode mode;
    };

    // Two spellings per mode are accepted, all lower case or with a leading capital; the
    // mode_in_capitals case below shows that VOICE is refused.
    const TMode modes[] = {{"Silence", dmSilence}, {"silence", dmSilence}, {"Voice", dmVoice},
                           {"voice", dmVoice},     {"Both", dmBoth},       {"both", dmBoth}};
    for (const TMode& m : modes) {
        SCOPED_TRACE(m.text);
        const wexa_test::TCaptured r =
            Create(std::string("BOF Detector\nName = A\n") +
                   "DetectorType = SNR\nDetMode = " + m.text + "\nEOF Detector\n");
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(pContextsList->mode, m.mode);
        ReleaseProcessors();
    }
}

// One row of the creation table. An error does not undo earlier sections, so list can hold names
// even when code is not 0. The err text defaults to empty, so a row names it just when a warning
// is expected.
struct TCreateCase {
    const char* name;
    std::string text;
    int code;
    std::string out;
    std::vector<std::string> list;  // what stays in the list
    std::string err = "";
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the type; a
// failing row is then shown by name instead of as raw bytes.
void PrintTo(const TCreateCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kA = "BOF Detector\nName = A\nDetectorType = SNR\nEOF Detector\n";

// clang-format off
const TCreateCase kCreateCases[] = {
    {"no_section", "BOF Common\nEOF Common\n", 0, "", {}},
    {"empty_file", "", 0, "", {}},
    // The last section without its end line creates no detector, and that is said; the line
    // number counts every line, the comments and short ones too.
    {"section_left_open", kA + "BOF Detector\nName = B\nDetectorType = SNR\n", 0, "", {"A"},
     "wexa: section 'Detector' opened in line 5 is not closed; it is ignored\n"},
    {"section_left_open_after_comments", "; one\n\n# two\n" + kA + "BOF Detector\nName = B\n", 0, "",
     {"A"}, "wexa: section 'Detector' opened in line 8 is not closed; it is ignored\n"},
    {"no_name", "BOF Detector\nDetectorType = SNR\nEOF Detector\n", 1,
     "Error! Detector name is not set. Check WEXA configuration file.\n", {}},
    {"blank_name", "BOF Detector\nName =   \nDetectorType = SNR\nEOF Detector\n", 1,
     "Error! Detector name is not set. Check WEXA configuration file.\n", {}},
    {"no_type", "BOF Detector\nName = A\nEOF Detector\n", 1,
     "Error! Unknown type of detector A. Check WEXA configuration file.\n", {}},
    {"type_in_lower_case", "BOF Detector\nName = A\nDetectorType = snr\nEOF Detector\n", 1,
     "Error! Unknown type of detector A. Check WEXA configuration file.\n", {}},
    {"same_name_twice", kA + kA, 1, "Detector A(0) creation error!\n", {"A"}},
    {"mode_in_capitals", "BOF Detector\nName = A\nDetMode = VOICE\nEOF Detector\n", 1,
     LineError("DetMode = VOICE\n"), {}},
    {"number_with_exponent", "BOF Detector\nName = A\nFrameThresh = 1e3\nEOF Detector\n", 1,
     LineError("FrameThresh = 1e3\n"), {}},
    {"flag_word", "BOF Detector\nWEXA-Flag = yes\nEOF Detector\n", 1,
     LineError("WEXA-Flag = yes\n"), {}},
    {"stat_flag_checked", "BOF Detector\nSTAT-Flag = on\nEOF Detector\n", 1,
     LineError("STAT-Flag = on\n"), {}},
    {"line_without_pair", kA + "BOF Detector\nName = B\njust words\n", 2,
     LineError("just words\n"), {"A"}},
    {"empty_key", "BOF Detector\n= A\n", 3, LineError("= A\n"), {}},
    {"empty_value_at_end", "BOF Detector\nName=", 4, LineError("Name="), {}},
};

// clang-format on

class DetectorListCreate : public DetectorList,
                           public ::testing::WithParamInterface<TCreateCase> {};

// Output and error text are compared apart: an unclosed section gives a warning on the error
// stream while the code stays 0 and the normal output stays empty.
TEST_P(DetectorListCreate, MessageCodeAndList) {
    const TCreateCase& c = GetParam();
    const wexa_test::TCaptured r = Create(c.text);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ListNames(), c.list);
}

INSTANTIATE_TEST_SUITE_P(DetectorList, DetectorListCreate, ::testing::ValuesIn(kCreateCases),
                         [](const ::testing::TestParamInfo<TCreateCase>& row) {
                             // The row name becomes part of the test name, so it must be unique in
                             // the table and hold just letters, digits and underscores.
                             return std::string(row.param.name);
                         });

TEST_F(DetectorList, FileThatCannotBeRead) {
    wexa_test::TCaptured r =
        RunCaptured([this] { return CreateProcessors((m_Dir.Path() + "/missing.cfg").c_str()); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, kOpenError);
    // A folder opens on some systems but cannot be read.
    r = RunCaptured([this] { return CreateProcessors(m_Dir.Path().c_str()); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, kOpenError);
    // Neither failed read may leave an item behind.
    EXPECT_EQ(pContextsList, nullptr);
}

TEST_F(DetectorList, CreateOneProcessor) {
    wexa_test::TCaptured r =
        RunCaptured([] { return CreateOneProcessor("X", ctSNR, 1, "made X\n", dmSilence); });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "made X\n");
    EXPECT_EQ(pContextsList->mode, dmSilence);
    // The name alone clashes here, as the mode differs from the first call; the message is held
    // back because the item was not made.
    r = RunCaptured([] { return CreateOneProcessor("X", ctSNR, 1, "again\n", dmBoth); });
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "") << "a refused item prints nothing";
    EXPECT_EQ(CreateOneProcessor(nullptr, ctSNR, 1, nullptr, dmBoth), 1);
    EXPECT_EQ(CreateOneProcessor("Y", ctUnKnown, 1, nullptr, dmBoth), 1);
    // A null message is accepted and the item is still created, so the 1 returned by the two calls
    // above comes from the null name and the unknown type.
    EXPECT_EQ(CreateOneProcessor("Z", ctSNR, 2, nullptr, dmBoth), 0);
    // Z was added last and is therefore the head; its two channels come from the third argument.
    EXPECT_EQ(QDET_GetNChannels(pContextsList->handle), 2);
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Z", "X"}));

    // Every processor takes the rate; the step is the smallest frame (30 ms for SNR).
    EXPECT_EQ(CalculateMinStep(16000), 480);
    // The item after the head is X, which shows that the rate reached more than the first
    // processor.
    EXPECT_EQ(QDET_GetSampleRate(pContextsList->next->handle), 16000);
    EXPECT_EQ(ReleaseProcessors(), 0);
    EXPECT_EQ(pContextsList, nullptr);
    EXPECT_EQ(CalculateProcessord(), 0);
    // With an empty list there is no frame to take a minimum from, and the result is 0.
    EXPECT_EQ(CalculateMinStep(8000), 0);
}

// The personal section of A stands before the base section in the file, yet its 20 must win over
// the base value of 30. The order of application therefore does not follow the order in the file.
TEST_F(DetectorList, BaseSectionThenPersonalSection) {
    const wexa_test::TCaptured created =
        Create(kA +
               "BOF Detector\nName = Other\nDetectorType = SNR\nEOF Detector\n"
               "BOF A\n"
               "MinSignalLevel = 20\n"
               "EOF A\n"
               "BOF Base SNR\n"
               "MinSignalLevel = 30\n"
               "minenergydisp = 5\n"  // the detectors take names in any case
               "EOF Base SNR\n");
    ASSERT_EQ(created.code, 0) << created.out;
    // Other was created last, so it is the head and A comes after it; the check above guarantees
    // that both exist.
    TSContextsListItem* b = pContextsList;
    TSContextsListItem* a = b->next;
    const std::string path = Path();
    wexa_test::TCaptured r = RunCaptured([&] { return ApplySettings(a, path.c_str()); });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Param(a, "MinSignalLevel"), 20.0) << "the personal section comes last";
    // The personal section does not set this one, so the base value of 5 remains.
    EXPECT_EQ(Param(a, "MinEnergyDisp"), 5.0);
    EXPECT_TRUE(a->isBaseSeen);
    EXPECT_TRUE(a->isPersonalSeen);
    r = RunCaptured([&] { return ApplySettings(b, path.c_str()); });
    EXPECT_EQ(r.code, 0);
    // Other has no section of its own and keeps the base value, although A was given 20 from the
    // same file just before.
    EXPECT_EQ(Param(b, "MinSignalLevel"), 30.0);
    EXPECT_TRUE(b->isBaseSeen);
    EXPECT_FALSE(b->isPersonalSeen);
}

// The detector is called SNR and the file has no section of exactly that name; the settings under
// "BOF SNR2" are applied to it all the same. A detector name that is part of another section's
// name therefore picks up that section.
TEST_F(DetectorList, PersonalMarkerIsFoundInsideLongerNames) {
    ASSERT_EQ(Create("BOF Detector\nName = SNR\nDetectorType = SNR\nEOF Detector\n"
                     "BOF SNR2\nMinSignalLevel = 33\nEOF SNR2\n")
                  .code,
              0);
    const std::string path = Path();
    EXPECT_EQ(ApplySettings(pContextsList, path.c_str()), 0);
    EXPECT_EQ(Param(pContextsList, "MinSignalLevel"), 33.0);
}

// One row of the ApplySettings table; sections is appended to kA, so the detector is always A of
// type SNR.
struct TApplyCase {
    const char* name;
    std::string sections;
    int code;
    std::string out;
};

void PrintTo(const TApplyCase& c, std::ostream* os) {
    *os << c.name;
}

// clang-format off
const TApplyCase kApplyCases[] = {
    {"repeated_base", "BOF Base SNR\nEOF Base SNR\nBOF Base SNR\nEOF Base SNR\n", 1,
     "A repeated section of the general settings for the detector SNR was found. \n"},
    {"repeated_personal", "BOF A\nEOF A\nBOF A\nEOF A\n", 1,
     "A repeated section of the personal settings for the detector A was found. \n"},
    {"unknown_parameter", "BOF Base SNR\nNoSuchThing = 1\nEOF Base SNR\n", qdetErrUnknownParameter, ""},
    {"value_failing_its_check", "BOF A\nMinSignalLevel = loud\nEOF A\n", qdetErrNullParameterValue, ""},
    {"line_without_pair", "BOF A\nno pair\nEOF A\n", 2, ""},
    {"empty_key", "BOF Base SNR\n= 4\nEOF Base SNR\n", 3, ""},
};

// clang-format on

class DetectorListApply : public DetectorList, public ::testing::WithParamInterface<TApplyCase> {};

TEST_P(DetectorListApply, CodeAndMessage) {
    const TApplyCase& c = GetParam();
    // CreateProcessors reads the same text first and must return 0: a faulty line outside a
    // Detector section, such as "no pair" under "BOF A", does not stop it.
    ASSERT_EQ(Create(kA + c.sections).code, 0);
    const std::string path = Path();
    const wexa_test::TCaptured r =
        RunCaptured([&] { return ApplySettings(pContextsList, path.c_str()); });
    // Codes 2 and 3 mean the same faults as in CreateProcessors, a line without a pair and an
    // empty key, but here they come without a message. Errors from the detector library are passed
    // on as their own codes.
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
}

INSTANTIATE_TEST_SUITE_P(DetectorList, DetectorListApply, ::testing::ValuesIn(kApplyCases),
                         [](const ::testing::TestParamInfo<TApplyCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(DetectorList, ApplySettingsWithoutFileIsSilent) {
    ASSERT_EQ(Create(kA).code, 0);
    const std::string missing = m_Dir.Path() + "/missing.cfg";
    const wexa_test::TCaptured r =
        RunCaptured([&] { return ApplySettings(pContextsList, missing.c_str()); });
    // The code is the same 1 that CreateProcessors gives for an unreadable file, but without its
    // message, so a caller has to look at the return value.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    // A folder opens but cannot be read: the same silent 1.
    const std::string folder = m_Dir.Path();
    const wexa_test::TCaptured unread =
        RunCaptured([&] { return ApplySettings(pContextsList, folder.c_str()); });
    EXPECT_EQ(unread.code, 1);
    EXPECT_EQ(unread.out, "");
}

}  // namespace
