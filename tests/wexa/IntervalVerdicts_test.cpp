/*
 * Checks how the counters of one interval turn into a table row with an average, values and a
 * verdict, and how the totals of a run turn into a MOS. The code under test reads global state:
 * the detector list, the common settings, two correction lists and the score map. The fixture
 * therefore puts all of these back around a test, and the MOS tests inherit that. A test sets its
 * switches after the reset, pushes detectors or builds totals, then compares the result with
 * numbers worked out by hand.
 */
#include "wexa/IntervalVerdicts.h"

#include "tests/wexa/WexaTestSupport.h"
#include "wexa/CScoreMap.h"
#include "wexa/DetectorList.h"
#include "wexa/SettingsTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// One float operation and a few double ones away from the hand-worked value.
constexpr double kTol = 1e-6;

// The counters of one detector in one interval.
struct TCounts {
    // Everything starts at 0, so a test names just the counts it needs, and TCounts() stands for a
    // detector without frames or results.
    std::int64_t poorAll = 0, poorSilence = 0, poorVoice = 0;
    std::int64_t framesAll = 0, framesSilence = 0, framesVoice = 0;
    std::int64_t resultsAll = 0;
};

// Detector lists built by hand (without processors) over the default common settings.
class Verdicts : public ::testing::Test {
protected:
    // Reading /dev/null works as reading an empty configuration: it returns 0 and puts the
    // defaults back. A switch such as IsUseMixMode must therefore be set after this call, or it is
    // lost.
    void SetUp() override {
        ASSERT_EQ(ReadCommonSettings("/dev/null"), 0);
        ClearAllCorrections();
        dScoresMap = CScoreMap();
    }

    // Frees the detectors that Push made and leaves pContextsList null. A second call then finds
    // an empty list, which VerdictTable needs because it calls TearDown itself before the
    // framework does.
    void TearDown() override {
        while (pContextsList != nullptr) {
            TSContextsListItem* item = pContextsList;
            // The successor has to be taken before the delete, since item->next is gone
            // afterwards.
            pContextsList = item->next;
            delete item;
        }
        ClearAllCorrections();
        dScoresMap = CScoreMap();
        ReadCommonSettings("/dev/null");
    }

    // Pushes a detector whose interval 0 has the given counts (so it comes first in the list).
    TSContextsListItem* Push(const TCounts& c, bool wexa, double weight, double intThresh = 0.1,
                             double detThresh = 0.1) {
        auto* item = new TSContextsListItem();
        item->name = "D" + std::to_string(CalculateProcessord());
        // Each counter vector gets one element, so just interval 0 has data. Asking for interval 7
        // goes past the end of the vectors, which a test below uses on purpose.
        item->poorAll = {c.poorAll};
        item->poorSilence = {c.poorSilence};
        item->poorVoice = {c.poorVoice};
        item->framesAll = {c.framesAll};
        item->framesSilence = {c.framesSilence};
        item->framesVoice = {c.framesVoice};
        item->resultsAll = {c.resultsAll};
        item->resultsSilence = {0};
        item->resultsVoice = {0};
        item->isWexa = wexa;
        item->wexaWeight = weight;
        item->IntThresh = intThresh;
        item->DetThresh = detThresh;
        // The new item becomes the head, so pContextsList is the detector pushed last. The list
        // owns it from here on; the returned pointer is valid until TearDown.
        item->next = pContextsList;
        pContextsList = item;
        return item;
    }

    // Gives as many results as frames, which keeps the detector from making the interval
    // uncertain.
    static TCounts Poor(std::int64_t q, std::int64_t f) {
        TCounts c;
        c.poorAll = q;
        c.framesAll = f;
        c.resultsAll = f;
        return c;
    }
};

// With weight 1 and the default coefficient 1, both the average and the detector's own value are 5
// / 20 = 0.25.
TEST_F(Verdicts, ShareOfOneScoringDetector) {
    Push(Poor(5, 20), true, 1.0);
    const TIntervalRow row = EvaluateInterval(0);
    EXPECT_NEAR(row.average, 0.25, kTol);
    ASSERT_EQ(row.values.size(), 1u);
    EXPECT_NEAR(row.values[0], 0.25, kTol);
    EXPECT_TRUE(row.poor) << "0.25 > IntThresh 0.1";
    EXPECT_FALSE(row.uncertain);
    EXPECT_STREQ(row.verdict, "Poor");
}

// An interval can be poor in two ways: by the weighted average against IntThresh or by one
// detector's value against DetThresh. Weight 0 takes the first way out, as the average is 0.
TEST_F(Verdicts, WeightZeroLeavesOnlyTheDetectorValue) {
    Push(Poor(5, 20), true, 0.0);
    TIntervalRow row = EvaluateInterval(0);
    EXPECT_EQ(row.average, 0.0);
    EXPECT_NEAR(row.values[0], 0.25, kTol);
    EXPECT_TRUE(row.poor) << "the value 0.25 > DetThresh 0.1";

    // Now 0.25 stays below DetThresh 0.3 and the average 0 below IntThresh 0.1, so neither way
    // marks the interval.
    pContextsList->DetThresh = 0.3;
    row = EvaluateInterval(0);
    EXPECT_FALSE(row.poor);
    EXPECT_STREQ(row.verdict, "Ok");
}

// Normalising divides by the coefficient that went in: 2.5 / 10 = 0.25, the plain share again.
TEST_F(Verdicts, NormalisedValuesAreLimitedToOne) {
    dCommonSettings.IsNormResult = true;
    dCommonSettings.AllCoefficient = 10.0f;
    Push(Poor(5, 20), true, 1.0);  // average 5 x 10 / 20 = 2.5
    TIntervalRow row = EvaluateInterval(0);
    EXPECT_NEAR(row.average, 0.25, kTol);
    EXPECT_NEAR(row.values[0], 0.25, kTol);
    // 24 x 10 / 20 = 12 and 12 / 10 = 1.2, which is cut to exactly 1. Such a share needs more poor
    // counts than frames.
    pContextsList->poorAll = {24};  // average 12
    row = EvaluateInterval(0);
    EXPECT_EQ(row.average, 1.0);
    EXPECT_EQ(row.values[0], 1.0);
}

// With isWexa false the detector adds nothing to the average, and its value 20 / 20 = 1.0 does not
// mark the interval poor although it exceeds DetThresh 0.1. Frames without results make the
// interval uncertain.
TEST_F(Verdicts, DetectorOutsideScoringMakesUncertainButNeverPoor) {
    TCounts noResult;
    noResult.framesAll = 20;
    noResult.poorAll = 20;  // counts that could never come from a run, to show they are not read
    Push(noResult, false, 1.0);
    TIntervalRow row = EvaluateInterval(0);
    EXPECT_FALSE(row.poor);
    EXPECT_TRUE(row.uncertain);
    EXPECT_EQ(row.average, 0.0);
    EXPECT_NEAR(row.values[0], 1.0, kTol) << "its value is still shown";

    // A detector without frames in the interval is not uncertain there.
    pContextsList->framesAll = {0};
    row = EvaluateInterval(0);
    EXPECT_FALSE(row.uncertain);
}

// Without frames the value is 0, and 0 > -0.5 holds, so DetThresh alone makes the interval poor;
// the average 0 does not reach IntThresh 0.1.
TEST_F(Verdicts, NegativeDetThreshMarksAnIntervalWithoutFramesPoor) {
    Push(TCounts(), true, 1.0, 0.1, -0.5);
    const TIntervalRow row = EvaluateInterval(0);
    EXPECT_EQ(row.values[0], 0.0);
    EXPECT_TRUE(row.poor);
    // An interval beyond the counters is one without frames, too.
    EXPECT_TRUE(EvaluateInterval(7).poor);
    // With a positive threshold the same empty interval is neither poor nor uncertain, because 0
    // does not exceed 0.1.
    pContextsList->DetThresh = 0.1;
    const TIntervalRow beyond = EvaluateInterval(7);
    EXPECT_FALSE(beyond.poor);
    EXPECT_FALSE(beyond.uncertain);
    EXPECT_STREQ(beyond.verdict, "Ok");
}

// The default weights and coefficients apply here: silence 0.2 and 1, voice 0.8 and 10. poorAll
// stays 0, so a result other than 0 can come just from the separate silence and voice counters.
TEST_F(Verdicts, MixModeWeighsSilenceAndVoice) {
    dCommonSettings.IsUseMixMode = true;
    TCounts c;
    c.framesAll = 20;
    c.resultsAll = 20;
    c.poorVoice = 2;
    c.framesVoice = 10;
    c.poorSilence = 1;
    c.framesSilence = 10;
    Push(c, true, 1.0);
    // Voice share 2 x 10 / 10 = 2, silence share 1 x 1 / 10 = 0.1; 0.8 x 2 + 0.2 x 0.1.
    TIntervalRow row = EvaluateInterval(0);
    // 0.8 x 2 = 1.6 and 0.2 x 0.1 = 0.02 add up to 1.62. Without normalising, the average may
    // exceed 1.
    EXPECT_NEAR(row.average, 1.62, kTol);
    EXPECT_TRUE(row.poor) << "threshold 0.8 x 0.1 + 0.2 x 0.1";
    // Value: 2 x 10 x 0.8 / 10 + 1 x 1 x 0.2 / 10.
    EXPECT_NEAR(row.values[0], 1.62, kTol);

    // The scale is 0.2 + 8 = 8.2, so 1.62 becomes about 0.198.
    dCommonSettings.IsNormResult = true;
    row = EvaluateInterval(0);
    // Scale 0.2 x 1 + 0.8 x 10 for both.
    EXPECT_NEAR(row.average, 1.62 / 8.2, kTol);
    EXPECT_NEAR(row.values[0], 1.62 / 8.2, kTol);

    // Without voice frames only the silence term is present, with its own scale.
    pContextsList->framesVoice = {0};
    pContextsList->poorVoice = {0};
    // The silence term is 1 x 1 x 0.2 / 10 = 0.02. Divided by its own scale 0.2 it gives 0.1; with
    // the full scale 8.2 it would shrink to about 0.0024.
    row = EvaluateInterval(0);
    EXPECT_NEAR(row.values[0], 0.1 / 1.0, kTol) << "0.02 / (0.2 x 1)";
}

TEST_F(Verdicts, VerdictTable) {
    struct TRow {
        bool uncertain;
        bool useUncertain;
        bool poor;
        const char* verdict;
    };

    // IsUseUncertain changes the text just for uncertain intervals, where it adds the verdict in
    // brackets. The rows cover all eight combinations of the three flags.
    const TRow rows[] = {
        {false, false, false, "Ok"},          {false, true, false, "Ok"},
        {false, false, true, "Poor"},         {false, true, true, "Poor"},
        {true, false, false, "Uncertain"},    {true, false, true, "Uncertain"},
        {true, true, false, "Uncertain(Ok)"}, {true, true, true, "Uncertain(Poor)"},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.verdict);
        // The framework runs SetUp and TearDown once for the whole test, so the loop renews the
        // state by hand. Otherwise the detectors of earlier rows would stay in the list and decide
        // later verdicts.
        TearDown();
        SetUp();
        dCommonSettings.IsUseUncertain = r.useUncertain;
        // 10 / 20 = 0.5 is above both default thresholds of 0.1, while 0 / 20 is below them.
        Push(Poor(r.poor ? 10 : 0, 20), true, 1.0);
        // The second detector has frames but no results, which makes the interval uncertain. As it
        // is outside the scoring, the poor flag still depends on the first detector alone.
        if (r.uncertain) {
            TCounts noResult;
            noResult.framesAll = 5;
            Push(noResult, false, 0.0);
        }
        const TIntervalRow row = EvaluateInterval(0);
        EXPECT_EQ(row.poor, r.poor);
        EXPECT_EQ(row.uncertain, r.uncertain);
        EXPECT_STREQ(row.verdict, r.verdict);
    }
}

TEST_F(Verdicts, PrintedForms) {
    Push(Poor(5, 20), true, 1.0);  // the first in the list after the next push: shown second
    Push(TCounts(), false, 0.0);
    char buffer[256] = {};
    std::FILE* f = fmemopen(buffer, sizeof(buffer), "w");
    ASSERT_NE(f, nullptr);
    // Both flags start with the opposite of the expected result, so the checks below fail if
    // FPrintfInterval does not write them.
    bool poor = false;
    bool uncertain = true;
    const double average = FPrintfInterval(f, 0, poor, uncertain);
    // The stream is buffered, so the text is sure to be in the buffer only after the close.
    std::fclose(f);
    // The order is average, detector values in list order, verdict. The detector pushed last has
    // no frames and gives the 0.000000 in front of 0.250000.
    EXPECT_STREQ(buffer, "0.250000; 0.000000; 0.250000; Poor\n");
    EXPECT_NEAR(average, 0.25, kTol);
    EXPECT_TRUE(poor);
    EXPECT_FALSE(uncertain);

    std::vector<std::string> cells = {"first"};
    // This overload appends to the cells already there, so "first" keeps its place.
    FPrintfInterval(cells, 0, poor, uncertain);
    EXPECT_EQ(cells,
              (std::vector<std::string>{"first", "0.250000", "0.000000", "0.250000", "Poor"}));
}

// 1e308 / 1e-308 overflows to an infinity and gives 0, as do a NaN operand and a divisor of 0.
// 1e308 / -1 is still finite and passes unchanged.
TEST(Divisions, ZeroDivisorsAndInfinitiesGiveZero) {
    EXPECT_EQ(DivideL(5.0, 20), 0.25);
    EXPECT_EQ(DivideL(5.0, 0), 0.0);
    EXPECT_EQ(DivideL(1e308, -1), -1e308);
    EXPECT_EQ(DivideD(1e308, 1e-308), 0.0);
    EXPECT_EQ(DivideD(1.0, 0.0), 0.0);
    EXPECT_EQ(DivideD(std::numeric_limits<double>::quiet_NaN(), 2.0), 0.0);
    EXPECT_EQ(DivideD(3.0, 4.0), 0.75);
}

// ---- The MOS

class Mos : public Verdicts {
protected:
    // T, P, U, B and S are the total, the poor, the uncertain, the both-poor-and-uncertain
    // intervals and the sum of the averages. B is already contained in P and in U.
    static TIntervalTotals Totals(long T, long P, long U, long B, double S = 0.0) {
        TIntervalTotals t;
        t.total = T;
        t.poor = P;
        t.uncertain = U;
        t.both = B;
        t.sumAverages = S;
        t.lengths = static_cast<double>(T);  // every interval whole
        return t;
    }
};

// The MOS is 5 - 4 x share, kept within 1 to 5. Uncertain intervals leave both sides of the share
// unless IsUseUncertain is set: then 3 / 10 gives 3.8. If all four are uncertain nothing would
// remain, and the plain 1 / 4 gives 4.0. With IsUseDistance the share is the mean average, 2.5 /
// 10, and the 9 poor intervals do not count.
TEST_F(Mos, FromIntervalCounts) {
    struct TCase {
        const char* name;
        TIntervalTotals totals;
        bool useUncertain;
        bool useDistance;
        double mos;
        long reportedUncertain;
    };

    const TCase cases[] = {
        // (3 - 1) / (10 - 2) = 0.25
        {"uncertain_leave_the_total", Totals(10, 3, 2, 1), false, false, 4.0, 1},
        {"uncertain_counted", Totals(10, 3, 2, 1), true, false, 3.8, 2},
        {"every_interval_uncertain", Totals(4, 1, 4, 1), false, false, 4.0, 3},
        {"no_poor", Totals(7, 0, 0, 0), false, false, 5.0, 0},
        {"every_interval_poor", Totals(7, 7, 0, 0), false, false, 1.0, 0},
        {"distance", Totals(10, 9, 0, 0, 2.5), false, true, 4.0, 0},
        {"distance_beyond_the_scale", Totals(1, 1, 0, 0, 1e300), false, true, 1.0, 0},
        {"no_interval", Totals(0, 0, 0, 0), false, false, 1.0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        dCommonSettings.IsUseUncertain = c.useUncertain;
        dCommonSettings.IsUseDistance = c.useDistance;
        EXPECT_NEAR(CalculateMOS(c.totals, 8000.0), c.mos, kTol);
        // Intervals that are both poor and uncertain are left out of the reported number, 2 - 1 =
        // 1, unless IsUseUncertain is set, which reports all 2.
        EXPECT_EQ(ReportedUncertain(c.totals), c.reportedUncertain);
    }
}

// The initialisers run IntStart, IntEnd, Shift, Mult, and a score becomes score x Mult + Shift:
// 4.4 x 0.5 + 2 = 4.2. The first matching entry wins; the second would give 0.44 here. 5.5 lies in
// no range and comes back unchanged.
TEST_F(Mos, ScoreCorrections) {
    // IntStart is the upper and IntEnd the lower end of the range, both included.
    dCorrectionsList.push_back({5.0, 4.0, 2.0, 0.5});
    dCorrectionsList.push_back({5.0, 1.0, 0.0, 0.1});  // covered by the first where both apply
    EXPECT_NEAR(applyCorrections(4.4), 4.2, kTol);
    EXPECT_NEAR(applyCorrections(4.0), 4.0, kTol);
    EXPECT_NEAR(applyCorrections(5.0), 4.5, kTol);
    EXPECT_NEAR(applyCorrections(2.0), 0.2, kTol);
    EXPECT_EQ(applyCorrections(5.5), 5.5);
    // The score 4.4 of 3 poor in 20 intervals through the run's MOS.
    EXPECT_NEAR(CalculateMOS(Totals(20, 3, 0, 0), 8000.0), 4.2, kTol);
}

// The entry used is the first one, counted from the end, whose rate is not above the given one.
// 11025 passes over 16000 and takes the shift of 8000; 4000 is below both and gets 0.
TEST_F(Mos, SampleRateCorrections) {
    EXPECT_EQ(applySRCorrections(44100.0), 0.0);
    dSRCorrectionsList.push_back({8000.0, -0.2});
    dSRCorrectionsList.push_back({16000.0, 0.1});
    EXPECT_NEAR(applySRCorrections(44100.0), 0.1, kTol);
    EXPECT_NEAR(applySRCorrections(16000.0), 0.1, kTol);
    EXPECT_NEAR(applySRCorrections(11025.0), -0.2, kTol);
    EXPECT_EQ(applySRCorrections(4000.0), 0.0);
    // Searched from the last entry: in falling order the lowest rate wins everywhere above it.
    ClearAllCorrections();
    dSRCorrectionsList.push_back({16000.0, 0.1});
    dSRCorrectionsList.push_back({8000.0, -0.2});
    EXPECT_NEAR(applySRCorrections(44100.0), -0.2, kTol);

    ClearAllCorrections();
    dSRCorrectionsList.push_back({8000.0, -0.2});
    dSRCorrectionsList.push_back({16000.0, 0.1});
    // 1 poor in 10 gives 4.6, and the shift -0.2 makes it 4.4. The limits apply after the shift: 5
    // + 0.1 stays 5 and 1 - 0.2 stays 1.
    EXPECT_NEAR(CalculateMOS(Totals(10, 1, 0, 0), 11025.0), 4.4, kTol);
    EXPECT_EQ(CalculateMOS(Totals(10, 0, 0, 0), 16000.0), 5.0) << "limited to 5";
    EXPECT_EQ(CalculateMOS(Totals(10, 10, 0, 0), 8000.0), 1.0) << "limited to 1";
}

TEST_F(Mos, ScoreMap) {
    dCommonSettings.IsMapScore = true;
    // The nine points belong to the scores 5.0, 4.5 and so on down to 1.0, in steps of 0.5.
    const float points[CScoreMap::kPointsCount] = {5.0f, 4.8f, 4.6f, 4.0f, 3.4f,
                                                   2.8f, 2.2f, 1.6f, 1.0f};
    dScoresMap.SetFromArray(points);
    // 3 poor of 16: score 4.25, between the nodes 4.0 (4.6) and 4.5 (4.8).
    EXPECT_NEAR(CalculateMOS(Totals(16, 3, 0, 0), 8000.0), 4.7, kTol);
    // A mean distance of 1.125 gives the score 0.5, below the last node.
    dCommonSettings.IsUseDistance = true;
    EXPECT_NEAR(CalculateMOS(Totals(8, 0, 0, 0, 9.0), 8000.0), 1.0, kTol);
    // The corrections are not used with the map.
    dCommonSettings.IsUseDistance = false;
    // If this entry were applied, the score 4.25 would be halved before or instead of the mapping,
    // and the result could not stay 4.7.
    dCorrectionsList.push_back({5.0, 1.0, 0.0, 0.5});
    EXPECT_NEAR(CalculateMOS(Totals(16, 3, 0, 0), 8000.0), 4.7, kTol);
}

TEST_F(Mos, RunWithoutIntervals) {
    EXPECT_EQ(CalculateMOS(Totals(0, 0, 0, 0), 8000.0), 1.0);
    dCommonSettings.IsMapScore = true;
    const float points[CScoreMap::kPointsCount] = {5.0f, 4.5f, 4.0f, 3.5f, 3.0f,
                                                   2.5f, 2.0f, 1.5f, 1.2f};
    dScoresMap.SetFromArray(points);
    EXPECT_NEAR(CalculateMOS(Totals(0, 0, 0, 0), 8000.0), 1.2, kTol) << "the last point";
    // Unlike the score corrections, the sample-rate shift is added to the mapped score as well:
    // 1.2 + 0.3 = 1.5.
    dSRCorrectionsList.push_back({8000.0, 0.3});
    EXPECT_NEAR(CalculateMOS(Totals(0, 0, 0, 0), 8000.0), 1.5, kTol);
    // A map that rises somewhere leaves the score without value: MOS 1.
    const float rising[CScoreMap::kPointsCount] = {5.0f, 4.5f, 4.0f, 4.2f, 3.0f,
                                                   2.5f, 2.0f, 1.5f, 1.2f};
    // The fourth point 4.2 is above the third, 4.0. The shift of 0.3 is still in the list, yet the
    // result is exactly 1 and not 1.3.
    dScoresMap.SetFromArray(rising);
    EXPECT_EQ(CalculateMOS(Totals(0, 0, 0, 0), 8000.0), 1.0);
}

}  // namespace
