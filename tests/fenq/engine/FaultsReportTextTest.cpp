/*
 * Checks the text form of the reasons report, as one complete string and by single lines at the
 * limits where a reason starts to be named. A test fills a fresh collector, often from the
 * matching facts with a few of them changed, and then asks for the report. Preparing it also works
 * out ratios and averages inside the collector, so facts are set before the text is requested and
 * derived values are read after it. Further tests cover extreme numbers, writing to a file and
 * paths that cannot be opened.
 */
#include "fenq/engine/CFaultsAnalyzer.h"

#include "tests/support/FenqReports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace fenq_reports;

// Newlines are dropped, and a final newline adds no empty element: "a\n\nb\n" gives "a", "" and
// "b". Two texts that differ only in their last newline therefore split alike.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Goes line by line first, so a failure names the differing line instead of showing two long
// strings.
void ExpectSameLines(const std::string& actual, const std::string& expected) {
    const std::vector<std::string> a = SplitLines(actual);
    const std::vector<std::string> e = SplitLines(expected);
    // Runs to the longer of the two, so surplus lines on either side are reported as well.
    for (size_t i = 0; i < std::max(a.size(), e.size()); ++i) {
        // The placeholders keep the index in range, and they differ so that a line absent on one
        // side never compares equal by accident.
        EXPECT_EQ(i < a.size() ? a[i] : "<missing>", i < e.size() ? e[i] : "<none>")
            << "line " << i + 1;
    }
    EXPECT_EQ(actual, expected);  // also catches a difference in the final newlines
}

// Takes the collector by non-const reference because preparing the report changes it. A null
// result becomes "<null>", which then shows up in the failure message instead of crashing the
// test.
std::string Text(CFaultsAnalyzer& fa) {
    const char* text = fa.GetPAnalysisString();
    return text ? std::string(text) : std::string("<null>");
}

// Matches whole lines, padding and tabs included. "Energy distortion approaches 6.00 %" is
// therefore not found inside a longer line that merely ends the same way.
bool HasLine(const std::string& text, const std::string& line) {
    const std::vector<std::string> lines = SplitLines(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

const char kDegradedReport[] =
    "Duration distortion.\n"
    "Audio stretching corresponds to 6.53 percent.\n"
    "\n"
    "Advancing of audio signal activity.\n"
    "Signal advances the original by   -120 ms.\n"
    "\n"
    "Audio signal activity mistiming (unsynchronization) is 5.00 percent.\n"
    "\n"
    "Corrupted signal spectrum.\n"
    "Overall spectral energy distortion approaches 86.00 %\n"
    "Vibration along the whole spectrum [-15.00, 71.00] %\n"
    "\n"
    "Significant distortion in low frequencies band.\n"
    "Energy distortion approaches 28.00 %\n"
    "Amplification approaches 28.00 %\n"
    "\n"
    "Significant distortion in medium frequencies band.\n"
    "Energy distortion approaches 23.00 %\n"
    "Spectrum vibration in meidum frequency band [-15.00, 8.00] %\n"
    "\n"
    "Significant distortion in high frequencies band.\n"
    "Energy distortion approaches 35.00 %\n"
    "Amplification approaches 35.00 %\n"
    "\n"
    "Value Name          \tSource\tDegraded\tUnits\n"
    "SNR                :\t35.50\t22.25\t\tdB\n"
    "MOS by SNR         :\t4.80\t3.28\t\t\n"
    "Average pitch      :\t120.50\t118.00\t\tHz\n"
    "Pitch delta        :\t10.25\t12.00\t\tHz\n"
    "ASR                :\t60.40\t58.50\t\t%\n"
    "RMS classic        :\t0.0235\t0.0200\n"
    "RMS bounded        :\t0.0123\t0.0100\n"
    "Is RMSbounded valid:\ttrue\tfalse\n"
    "AvgEnergy          :\t-20.50\t-22.00\t\tdB\n"
    "MinEnergy          :\t-60.00\t-58.75\t\tdB\n"
    "MaxEnergy          :\t-3.25\t-4.00\t\tdB\n"
    "AvgSample          :\t-3\t2\n"
    "MinSample          :\t-32768\t-16000\n"
    "MaxSample          :\t32767\t16000\n"
    "Amplitude Clipping :\t0.500000\t1.250000\t\t%\n"
    "Trimmed            :\tfalse\ttrue\n"
    "Trimming Level     :\t0.00\t-45.50\t\tdB\n"
    "Trimming in head   :\t     0\t   120\t\tms\n"
    "Trimming in tail   :\t     0\t    80\t\tms\n"
    "Echo peak numbers  :\t     3\t     0\n"
    "Echo Level         :\t-12.50\t0.00\t\tdB\n"
    "Echo Delay         :\t0.25\t0.00\t\tsec\n"
    "AvgPowerByVAD      :\t-25.00\t-26.50\t\tdB\n"
    "AvgActPowerByVAD   :\t-20.00\t-21.00\t\tdB\n"
    "AvgPassPowerByVAD  :\t-45.00\t-40.00\t\tdB\n"
    "\n"
    "Pitch frequencies distribution distortion  : 0.30.\n"
    "Samples values distribution distortion     : 0.45.\n"
    "Quantization steps distribution distortion : -0.10.\n"
    "Integrals energies rate                    : 2.50.\n";

TEST(FaultsReportText, EveryBlockOfAFilledCollector) {
    // No reset is needed for the text form; a new collector starts with it.
    CFaultsAnalyzer fa;
    FillDegraded(fa);
    ExpectSameLines(Text(fa), kDegradedReport);
    // The derived values stay in the collector, and a second preparation does not divide again.
    EXPECT_NEAR(fa.GetFacts().durationRatio, (10500 - 379.3) / 9500.0, 1e-9);
    EXPECT_NEAR(fa.GetFacts().delayDifference, -120.7, 1e-9);
    // The sums are divided by the number of groups, which is then left at 1. Preparing again
    // divides by 1, so the total stays 86 and the second text is the same.
    EXPECT_EQ(fa.GetFacts().bandGroups, 1.0);
    EXPECT_NEAR(fa.GetFacts().total.sum, 86, 1e-9);
    ExpectSameLines(Text(fa), kDegradedReport);
}

TEST(FaultsReportText, MatchingFactsGiveOnlyTheTableAndTheFallback) {
    CFaultsAnalyzer fa;
    FillMatching(fa);
    // Five groups with zero loss average to zero: having scored bands is not a reason in itself.
    for (int i = 0; i < 5; ++i) {  // bands scored without loss
        fa.AddOneBand(1000 + i * 100, 1100 + i * 100, 0.0);
        fa.IncNBoundsGroups();
    }
    // SNRs of 45 bring no MOS row, and facts that were not set leave no row at all. The fallback
    // stands last, after a blank line.
    ExpectSameLines(Text(fa),
                    "Value Name          \tSource\tDegraded\tUnits\n"
                    "SNR                :\t45.00\t45.00\t\tdB\n"
                    "AvgPowerByVAD      :\t-30.00\t-30.00\t\tdB\n"
                    "AvgActPowerByVAD   :\t-25.00\t-25.00\t\tdB\n"
                    "AvgPassPowerByVAD  :\t-50.00\t-50.00\t\tdB\n"
                    "\n"
                    "Cannot determine the major reason for audio quality loss.\n");
}

// One change to the matching facts and its effect on the report. An empty list means that nothing
// is checked in that direction.
struct TReasonCase {
    const char* name;
    void (*fill)(CFaultsAnalyzer&);
    // Lines that must appear whole, with exact padding.
    std::vector<std::string> present;
    // Lines that must not appear in exactly this form. Some carry the values that would be printed
    // if the row were not left out.
    std::vector<std::string> absent;
};

TEST(FaultsReportText, ReasonLimits) {
    // The limits themselves do not count. With 400 ms taken off, 2020 / 2000 = 1.01 and 1980 /
    // 2000 = 0.99 give no reason, while 1960 / 2000 = 0.98 gives shrinking by 2.00 percent. A
    // delay of exactly 50 ms and an activity of exactly 1.01 stay silent in the same way.
    const TReasonCase cases[] = {
        // The matching facts start both recordings 400 ms in: spans of 2000 ms and more.
        {"duration ratio exactly 1.01",
         [](CFaultsAnalyzer& fa) { fa.SetSignalsLength(2.4, 2.42); },
         {"Cannot determine the major reason for audio quality loss."},
         {"Duration distortion."}},
        {"duration ratio exactly 0.99",
         [](CFaultsAnalyzer& fa) { fa.SetSignalsLength(2.4, 2.38); },
         {},
         {"Duration distortion."}},
        {"shrinking",
         [](CFaultsAnalyzer& fa) { fa.SetSignalsLength(2.4, 2.36); },
         {"Duration distortion.", "Audio shrinking corresponds to 2.00 percent."},
         {"Cannot determine the major reason for audio quality loss."}},
        {"delay of exactly 50 ms",
         [](CFaultsAnalyzer& fa) { fa.SetInitialDelay(0.1, 0.15); },
         {},
         {"Delay of audio signal activity."}},
        {"delayed",
         [](CFaultsAnalyzer& fa) {
             // The degraded span is 3060.9 - 60.9 = 3000 ms, equal to the source span. Without the
             // longer recording the delay alone would shorten it and bring in a duration reason.
             fa.SetSignalsLength(3.0, 3.0609);  // keeps the duration ratio at 1
             // 60.9 ms is above the limit of 50 and is printed as 60, since the fraction is cut
             // off.
             fa.SetInitialDelay(0, 0.0609);
         },
         {"Delay of audio signal activity.", "Signal delayed by     60 ms."},
         {"Duration distortion."}},
        {"activity exactly 1.01",
         [](CFaultsAnalyzer& fa) { fa.SetActivityDistortion(1.01); },
         {},
         {"Audio signal activity mistiming (unsynchronization) is 1.00 percent."}},
        {"activity above",
         [](CFaultsAnalyzer& fa) { fa.SetActivityDistortion(1.25); },
         {"Audio signal activity mistiming (unsynchronization) is 25.00 percent."},
         {}},
        {"five groups summing to 100",
         [](CFaultsAnalyzer& fa) {
             fa.AddOneBand(4000, 4100, 100);
             // Five groups make the average 100 / 5 = 20. That is enough for the spectrum as a
             // whole but not for the high band's own reason.
             for (int i = 0; i < 5; ++i) {
                 fa.IncNBoundsGroups();
             }
         },
         {"Corrupted signal spectrum.", "Overall spectral energy distortion approaches 20.00 %",
          "Amplification approaches 20.00 %"},
         {"Significant distortion in high frequencies band."}},
        {"spectrum sum of 15 is not enough",
         [](CFaultsAnalyzer& fa) { fa.AddOneBand(4000, 4100, -15); },
         {"Cannot determine the major reason for audio quality loss."},
         {"Corrupted signal spectrum."}},
        {"attenuation without vibration",
         [](CFaultsAnalyzer& fa) {
             // Losses are summed without their signs: 6 + 10 + 4 = 20 overall, of which 16 is
             // attenuation. Only the low band is named, with its 6; 4 in the medium band and 10 in
             // the high band are too little. The amplification of 4 is also too small for the
             // range to be called vibration.
             fa.AddOneBand(100, 200, -6);
             fa.AddOneBand(3500, 3600, -10);
             fa.AddOneBand(2000, 2100, 4);
         },
         {"Overall spectral energy distortion approaches 20.00 %", "Attenuation approaches 16.00 %",
          "Significant distortion in low frequencies band.", "Energy distortion approaches 6.00 %",
          "Attenuation approaches 6.00 %"},
         {"Vibration along the whole spectrum [-16.00, 4.00] %", "Amplification approaches 4.00 %",
          "Significant distortion in medium frequencies band.",
          "Significant distortion in high frequencies band."}},
        {"high range limits",
         [](CFaultsAnalyzer& fa) {
             // Gain and loss in the same band are kept apart and do not cancel, so the result is a
             // range from -16 to 16 instead of zero.
             fa.AddOneBand(3500, 3600, 16);
             fa.AddOneBand(3500, 3600, -16);
         },
         {"Vibration along the whole spectrum [-16.00, 16.00] %",
          "Significant distortion in high frequencies band.",
          "Spectrum vibration in high frequency band [-16.00, 16.00] %"},
         {}},
        {"SNRs of 45 and 20",
         [](CFaultsAnalyzer& fa) { fa.SetSNRs(45, 20); },
         {"SNR                :\t45.00\t20.00\t\tdB"},
         {"MOS by SNR         :\t1.00\t2.93\t\t"}},
        {"SNRs of 39 and 0",
         [](CFaultsAnalyzer& fa) { fa.SetSNRs(39, 0); },
         {"MOS by SNR         :\t4.81\t1.09\t\t"},
         {}},
        {"pitch missing on one side",
         [](CFaultsAnalyzer& fa) { fa.SetCodPitchType(true, 1, 100, 5, 0, 0); },
         {},
         {"Average pitch      :\t-1.00\t100.00\t\tHz"}},
        {"active speech ratio of 0",
         [](CFaultsAnalyzer& fa) { fa.SetASR(0, 50); },
         {},
         {"ASR                :\t0.00\t50.00\t\t%"}},
        {"RMS of one side only",
         [](CFaultsAnalyzer& fa) { fa.SetSrcRMS(1, true, 1); },
         {},
         {"RMS classic        :\t1.0000\t-1.0000"}},
        {"zero disturbances and a negative pitch disturbance",
         [](CFaultsAnalyzer& fa) {
             // Disturbances that are zero or negative are left out instead of being printed.
             fa.SetPitchDisturbance(-0.5);
             fa.SetLevelsDisturbance(0, 0);
         },
         {},
         {"Pitch frequencies distribution distortion  : -0.50.",
          "Samples values distribution distortion     : 0.00."}},
    };
    for (const TReasonCase& c : cases) {
        SCOPED_TRACE(c.name);
        CFaultsAnalyzer fa;
        FillMatching(fa);
        // Applied on top of the matching facts, so a case states just what it changes.
        c.fill(fa);
        // Prepared once and kept as a string, so all the checks of a case look at the same report.
        const std::string text = Text(fa);
        for (const std::string& line : c.present) {
            EXPECT_TRUE(HasLine(text, line)) << "missing: " << line << "\nin:\n" << text;
        }
        for (const std::string& line : c.absent) {
            EXPECT_FALSE(HasLine(text, line)) << "unexpected: " << line << "\nin:\n" << text;
        }
    }
}

// The source span is the divisor of the duration ratio. When it is zero the ratio is held at 1 and
// no duration reason follows, although the degraded span is 7.6 s.
TEST(FaultsReportText, NoSourceSpanGivesNoInfiniteStretching) {
    CFaultsAnalyzer fa;
    FillMatching(fa);
    fa.SetSignalsLength(0.4, 8);  // the source span is 0 ms
    const std::string text = Text(fa);
    EXPECT_EQ(fa.GetFacts().durationRatio, 1.0);
    EXPECT_FALSE(HasLine(text, "Duration distortion.")) << text;
}

TEST(FaultsReportText, AbsurdValuesPrintWithoutOverrun) {
    CFaultsAnalyzer fa;
    FillMatching(fa);
    fa.SetCodTrim(0, 1e300, std::nan(""));  // whole numbers held inside long, NaN as 0
    fa.SetClipping(1e300, 0);               // "%lf" prints all 301 digits
    const std::string text = Text(fa);
    // The largest value of a 64-bit long. Converting 1e300 to long directly is undefined in C++,
    // so the number has to be limited first.
    EXPECT_TRUE(HasLine(text, "Trimming in head   :\t     0\t9223372036854775807\t\tms")) << text;
    EXPECT_TRUE(HasLine(text, "Trimming in tail   :\t     0\t     0\t\tms")) << text;
    // Checks the leading digits alone. They are those of the double nearest to 1e300, which is why
    // they are not all zeros after the 1.
    EXPECT_NE(
        text.find("Amplitude Clipping :\t1000000000000000052504760255204420248704468581108159154"),
        std::string::npos)
        << text;
    // Extreme trimming and clipping values change the table but are not reasons.
    EXPECT_TRUE(HasLine(text, "Cannot determine the major reason for audio quality loss."));
}

// The process id keeps test processes that run at the same time from sharing a file.
std::string TempPath(const char* name) {
    return std::string(::testing::TempDir()) + name + std::to_string(::getpid());
}

TEST(FaultsReportText, FileHoldsTheTextAndOneNewline) {
    CFaultsAnalyzer fa;
    FillDegraded(fa);
    const std::string path = TempPath("fenq_reasons_");
    {
        // Longer than the new report, so a write that did not truncate the file would leave a tail
        // of old text. The inner scope closes the stream, and so flushes it, before the report is
        // written.
        std::ofstream old(path);
        old << "an older and much longer report that must not survive the rewrite\n"
            << std::string(5000, 'x');
    }
    ASSERT_TRUE(fa.WriteAnalysisData(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    // The report already ends with a newline and the file adds one more, so the file ends with an
    // empty line.
    ExpectSameLines(content, std::string(kDegradedReport) + "\n");
}

TEST(FaultsReportText, UnopenableFileFails) {
    CFaultsAnalyzer fa;
    FillMatching(fa);
    // A directory cannot be opened for writing, so this fails whatever the user's rights are.
    EXPECT_FALSE(fa.WriteAnalysisData(::testing::TempDir().c_str()));  // a directory
    EXPECT_FALSE(fa.WriteAnalysisData("/nonexistent-dir-fenq/reasons.txt"));
    // A null path is reported as a failure like the others.
    EXPECT_FALSE(fa.WriteAnalysisData(nullptr));
}

TEST(FaultsReportText, PrepareAndBoolNames) {
    CFaultsAnalyzer fa;
    FillMatching(fa);
    EXPECT_TRUE(fa.PrepareFaultsString());
    EXPECT_TRUE(fa.PrepareFaultsStringText());
    // These are the words used in the "Is RMSbounded valid" and "Trimmed" rows.
    EXPECT_STREQ(CFaultsAnalyzer::GetBoolName(true), "true");
    EXPECT_STREQ(CFaultsAnalyzer::GetBoolName(false), "false");
}

}  // namespace
