// The amplitude clipping, click and dead-air detectors as the analysis run uses them: their
// results through the poor test, and the built program with the repository's default
// configuration on a tone impaired in known intervals.
#include "detectors/QDetLib.h"
#include "tests/support/ImpairmentSignals.h"
#include "tests/wexa/WexaTestSupport.h"
#include "wexa/Analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Signal = std::vector<short>;

// The result of channel 0 after the signal was fed in one call.
TSProcessorResult ResultAfter(ESContextsTypes type, const Signal& s,
                              const std::vector<std::pair<const char*, const char*>>& params = {}) {
    CSContext* h = QDET_CreateProcessor(type);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(QDET_SetNChannels(h, 1), 0);
    for (const auto& p : params) {
        EXPECT_EQ(QDET_SetAnyT(h, 0, p.first, p.second), 0);
    }
    EXPECT_EQ(QDET_PutSound(h, s.data(), static_cast<long>(s.size())), static_cast<long>(s.size()));
    const TSProcessorResult r = QDET_GetResult(h, 0);
    QDET_ReleaseProcessor(h);
    return r;
}

TEST(ImpairmentPoorTest, ResultsOfTheThreeDetectors) {
    ASSERT_TRUE(QDET_InitLib());
    // Ten frames of 80 samples, the last one clipped in all or in half of its samples.
    Signal full(800, 1000);
    std::fill(full.end() - 80, full.end(), 32767);
    Signal half(800, 1000);
    std::fill(half.end() - 40, half.end(), 32767);
    const TSProcessorResult fully = ResultAfter(ctAmpClipping, full);
    const TSProcessorResult halfway = ResultAfter(ctAmpClipping, half);
    ASSERT_EQ(fully.ready, 1);
    EXPECT_EQ(fully.result.clipping.clipping, 1.0);
    EXPECT_EQ(halfway.result.clipping.clipping, 0.5);
    EXPECT_TRUE(IsPoorFrame(fully, 1.0));  // at a threshold of 1 or more, equal is poor
    EXPECT_FALSE(IsPoorFrame(halfway, 0.5));
    EXPECT_TRUE(IsPoorFrame(halfway, 0.49));

    // A click in the newest frame; the next frame has none.
    Signal clicked(160, 0);
    for (std::size_t i = 0; i < clicked.size(); ++i) {
        clicked[i] = (i % 2 == 0) ? 3 : -3;
    }
    clicked[150] = 20000;
    const TSProcessorResult click = ResultAfter(ctClicking, clicked, {{"IsFIRFilter", "false"}});
    ASSERT_EQ(click.result.click.click, 1);
    EXPECT_TRUE(IsPoorFrame(click, 0.0));
    clicked.resize(176, 3);
    EXPECT_FALSE(IsPoorFrame(ResultAfter(ctClicking, clicked, {{"IsFIRFilter", "false"}}), 0.0));

    // Dead air by the level rule on silence.
    const TSProcessorResult stuck = ResultAfter(ctDeadAir, Signal(80, 0), {{"IsUseRMSPower", "1"}});
    ASSERT_EQ(stuck.result.stuck.stuck, 1);
    EXPECT_TRUE(IsPoorFrame(stuck, 0.0));
    EXPECT_FALSE(IsPoorFrame(ResultAfter(ctDeadAir, Signal(80, 0)), 0.0));
    QDET_ReleaseLib();
}

using impairment_signals::ImpairedTone;

TEST(ImpairmentAnalysis, EighteenDetectorConfigurationFindsEachImpairmentInItsInterval) {
    wexa_test::ScratchDir dir;
    ASSERT_FALSE(dir.Path().empty());
    // Three more impulses in the interval of the clicks (4.3 s, 4.4 s and 4.6 s): six in 1 s,
    // above the 1 % of 2 ms frames that the eighteen-detector configuration lets pass.
    Signal s = ImpairedTone();
    for (std::size_t p : {34400u, 35200u, 36800u}) {
        s[p] = static_cast<short>(s[p] + 20000);
    }
    dir.Write("tone.pcm", std::string(reinterpret_cast<const char*>(s.data()), 2 * s.size()));
    const std::string cfg = std::string(TEST_SOURCE_DIR) + "/../bench/all-detectors.cfg";
    const std::string command = "cd '" + dir.Path() + "' && '" + WEXA_EXE +
                                "' --mode analysis --config '" + cfg +
                                "' --input tone.pcm --report tone.txt --time-interval 1 > out.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::ifstream out(dir.Path() + "/out.txt");
    const std::string printed((std::istreambuf_iterator<char>(out)),
                              std::istreambuf_iterator<char>());
    // The signal-class detector has its first result after its fifth analysis of 1 s (in the
    // frame from 4 to 5 s), so intervals 0 to 3 are uncertain; the clipped one (2) is poor and
    // uncertain, so it is not counted twice: 4 - 1 uncertain intervals are reported.
    EXPECT_NE(printed.find("Found 3 poor and 3 Uncertain intervals. Total 10 intervals.\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("MOS = 3.666667\n"), std::string::npos);  // 5 - 4 x (3 - 1)/(10 - 4)

    struct TSRow {
        double deadAir;
        double clicks;
        double clipping;
        const char* verdict;
    };

    // Clipping: all 100 frames of 10 ms. Clicks: 6 of 500 frames of 2 ms. Dead air: the flag
    // rises 81 samples into the hold and falls 81 moving samples (108 samples of the sine, whose
    // zero crossings do not count) after it: 50 of 100 frames. The hold ends as a run of high
    // samples, which the click detector counts as one click (1 of 500 frames, below its
    // threshold).
    // clang-format off
    const TSRow expected[] = {
        {0.0, 0.0,   0.0, "Uncertain"},
        {0.0, 0.0,   0.0, "Uncertain"},
        {0.0, 0.0,   1.0, "Uncertain"},
        {0.0, 0.0,   0.0, "Uncertain"},
        {0.0, 0.012, 0.0, "Poor"},
        {0.0, 0.0,   0.0, "Ok"},
        {0.5, 0.002, 0.0, "Poor"},
        {0.0, 0.0,   0.0, "Ok"},
        {0.0, 0.0,   0.0, "Ok"},
        {0.0, 0.0,   0.0, "Ok"},
    };
    // clang-format on
    std::ifstream report(dir.Path() + "/tone.txt");
    std::string line;
    ASSERT_TRUE(std::getline(report, line));
    // The columns come in the reverse order of the configuration's sections; they are found
    // by name, so that sections added to the configuration leave the test as it is.
    std::vector<std::string> names;
    {
        std::istringstream header(line);
        std::string name;
        while (std::getline(header, name, ';')) {
            name.erase(0, name.find_first_not_of(' '));
            if (!name.empty()) {
                names.push_back(name);
            }
        }
    }
    const auto column = [&names](const char* name) {
        const auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? std::size_t{0} : static_cast<std::size_t>(it - names.begin());
    };
    ASSERT_GE(names.size(), 6u);
    EXPECT_EQ(names[0], "Time");
    EXPECT_EQ(names[1], "Average");
    const std::size_t deadAirAt = column("DeadAir");
    const std::size_t clicksAt = column("Clicks");
    const std::size_t clippingAt = column("Clipping");
    const std::size_t snrAt = column("SNR");
    ASSERT_TRUE(deadAirAt > 1 && clicksAt > 1 && clippingAt > 1 && snrAt > 1) << line;
    for (const TSRow& row : expected) {
        ASSERT_TRUE(std::getline(report, line));
        SCOPED_TRACE(line);
        // Time, then one "value; " per column, then the verdict.
        std::vector<std::string> cells;
        std::istringstream in(line);
        std::string cell;
        while (std::getline(in, cell, ';')) {
            cell.erase(0, cell.find_first_not_of(' '));
            cells.push_back(cell);
        }
        ASSERT_EQ(cells.size(), names.size() + 1);
        EXPECT_EQ(std::stod(cells[deadAirAt]), row.deadAir);
        EXPECT_EQ(std::stod(cells[clicksAt]), row.clicks);
        EXPECT_EQ(std::stod(cells[clippingAt]), row.clipping);
        EXPECT_EQ(std::stod(cells[snrAt]), 0.0);
        EXPECT_EQ(cells.back(), row.verdict);
    }
    EXPECT_FALSE(std::getline(report, line));
}

}  // namespace
