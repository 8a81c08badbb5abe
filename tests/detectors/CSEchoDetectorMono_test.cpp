// The mono echo detector on white noise with a delayed copy and on speech through sox's echo
// effect (tests/libs/sources/common/make_echoes.sh), fed through the flat interface one step
// (4096 samples) at a time; and its parameters with their range codes.
#include "detectors/CSEchoDetectorMono.h"

#include "detectors/QDetLib.h"
#include "tests/support/DetectorTestSupport.h"
#include "tests/support/EchoFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using detector_test::Signal;

constexpr long kStep = 4096;
// 20 log10(0.5 / 1.25): a half-amplitude copy against the block's own correlation.
const double kHalfCopyLevel = 20.0 * std::log10(0.5 / 1.25);
constexpr double kLevelTol = 2.0;     // dB
constexpr double kDelayTol = 0.002;   // s
constexpr double kCleanSpeechBelow = -20.0;  // dB

Signal ToShorts(const std::vector<float>& x) {
    Signal s(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        s[i] = static_cast<short>(std::lrint(x[i]));
    }
    return s;
}

class EchoMono : public detector_test::DetectorTest<ctEchoMono, TSEchoMonoResult,
                                                    &TUDetectorResult::echoMono> {
protected:
    EchoMono() : DetectorTest("EchoMono", kStep) {}

    struct TAnalyses {
        int count = 0;
        int found = 0;      // analyses with an echo
        int near = 0;       // ... of them near the expected delay and level
        double strongest = -1e9;  // dB, of the echoes found
    };

    // Feeds one step at a time and checks each analysis of the given channel.
    static TAnalyses Follow(CSContext* h, const Signal& s, long channels, long channel,
                            double delay, double level) {
        TAnalyses a;
        const long block = kStep * channels;
        for (std::size_t at = 0; at + static_cast<std::size_t>(block) <= s.size();
             at += static_cast<std::size_t>(block)) {
            EXPECT_EQ(QDET_PutSound(h, s.data() + at, block), block);
            const TSProcessorResult r = QDET_GetResult(h, channel);
            if (r.ready == 0) {
                continue;
            }
            ++a.count;
            const TSEchoMonoResult& m = r.result.echoMono;
            if (m.delay > 0.0) {
                ++a.found;
                a.strongest = std::max(a.strongest, m.level);
                if (std::fabs(m.delay - delay) < kDelayTol &&
                    std::fabs(m.level - level) < kLevelTol) {
                    ++a.near;
                }
            } else {
                EXPECT_EQ(m.level, 0.0);
            }
        }
        return a;
    }
};

TEST_F(EchoMono, NoiseWithADelayedHalfCopy) {
    CSContext* h = Make();
    EXPECT_EQ(QDET_GetFrameSize(h), 4096);
    const Signal s = ToShorts(echo_fixtures::NoiseWithEcho(80000, 960, 0.5f, 8000.0f));
    // Ready from the 12288th sample: analyses at 12288, 16384, ...
    Feed(h, Signal(s.begin(), s.begin() + 12287), 12287);
    EXPECT_EQ(QDET_GetResult(h, 1).ready, 0);
    const Signal rest(s.begin() + 12287, s.end());
    Feed(h, Signal(rest.begin(), rest.begin() + 1), 1);
    const TSEchoMonoResult first = Ready(h, 1);
    EXPECT_EQ(first.position, 0.5);
    EXPECT_NEAR(first.delay, 0.12, 1e-6);
    EXPECT_NEAR(first.level, kHalfCopyLevel, kLevelTol);
    Feed(h, Signal(rest.begin() + 1, rest.begin() + 1 + 4096 * 5), 4096);
    const TSEchoMonoResult later = Ready(h, 0);
    EXPECT_EQ(later.position, 3.0);  // six analyses of 0.5 s
    EXPECT_NEAR(later.delay, 0.12, 1e-6);
    EXPECT_NEAR(later.level, kHalfCopyLevel, kLevelTol);
}

TEST_F(EchoMono, SoxEchoOnSpeech) {
    const Signal clean = echo_fixtures::ReadRaw("speech.raw");
    if (clean.empty()) {
        GTEST_SKIP() << "no echo fixtures (sox or espeak-ng missing)";
    }
    // espeak-ng repeats some sounds sample for sample: they correlate, but far below an echo.
    const TAnalyses none = Follow(Make(), clean, 1, 1, 0.0, 0.0);
    EXPECT_GT(none.count, 10);
    EXPECT_LT(none.strongest, kCleanSpeechBelow);
    for (const int ms : echo_fixtures::kDelaysMs) {
        SCOPED_TRACE(ms);
        const Signal s = echo_fixtures::ReadRaw(echo_fixtures::EchoName(ms));
        const TAnalyses a = Follow(Make(), s, 1, 1, ms / 1000.0, kHalfCopyLevel);
        EXPECT_GT(a.count, 10);
        EXPECT_GE(a.near, a.count * 3 / 4);
        EXPECT_EQ(a.near, a.found);
    }
}

TEST_F(EchoMono, ChannelZeroReportsTheChannelWithTheEcho) {
    const Signal clean = echo_fixtures::ReadRaw("speech.raw");
    if (clean.empty()) {
        GTEST_SKIP() << "no echo fixtures (sox or espeak-ng missing)";
    }
    const Signal echoed = echo_fixtures::ReadRaw(echo_fixtures::EchoName(250));
    Signal stereo(2 * clean.size());
    for (std::size_t i = 0; i < clean.size(); ++i) {
        stereo[2 * i] = clean[i];
        stereo[2 * i + 1] = echoed[i];
    }
    CSContext* h = Make(2);
    const TAnalyses a = Follow(h, stereo, 2, 0, 0.25, kHalfCopyLevel);
    EXPECT_GE(a.near, a.count * 3 / 4);
    EXPECT_LT(Ready(h, 1).level, kCleanSpeechBelow);
    const TSEchoMonoResult two = Ready(h, 2);
    const TSEchoMonoResult zero = Ready(h, 0);
    EXPECT_EQ(zero.delay, two.delay);
    EXPECT_EQ(zero.level, two.level);
}

TEST_F(EchoMono, StepLengthSec) {
    struct Case {
        const char* text;
        int code;
        int frameSize;  // after the call, from the step of 4096
    };
    const Case cases[] = {
        {"1", 0, 8000},
        {"2.05", qdetErrEchoMonoStep, 16384},  // limited to the buffer's room
        {"3", qdetErrEchoMonoStep, 4096},      // stored, step kept
        {"0", qdetErrEchoMonoStep, 4096},
        {"0.0001", qdetErrEchoMonoStep, 4096},  // below one sample: refused
        {"0.000125", 0, 1},
        {"abc", qdetErrNullParameterValue, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CSContext* h = Make();
        EXPECT_EQ(QDET_SetAnyT(h, 0, "StepLengthSec", c.text), c.code);
        EXPECT_EQ(QDET_GetFrameSize(h), c.frameSize);
    }
    const double tiny = 1e-5;
    CSContext* h = Make();
    EXPECT_EQ(QDET_SetAny(h, 0, "steplengthsec", &tiny), qdetErrEchoMonoStep);
    EXPECT_EQ(QDET_GetFrameSize(h), 4096);
    // A step of one sample still advances: an analysis every sample after the first 12288.
    ASSERT_EQ(QDET_SetAnyT(h, 0, "StepLengthSec", "0.000125"), 0);
    Feed(h, Signal(12300, 100), 12300);
    EXPECT_DOUBLE_EQ(Ready(h, 1).position, 13 * 0.000125);
}

TEST_F(EchoMono, RangeCodesStoreTheValue) {
    struct Case {
        const char* name;
        const char* text;
        int code;
    };
    const Case cases[] = {
        {"MinDelayMs", "2000", qdetErrEchoMonoMinDelay},
        {"MinDelayMs", "1500", 0},
        {"MaxLengthMs", "10001", qdetErrEchoMonoMaxLength},
        {"MinPeakCoef", "11", qdetErrEchoMonoPeakCoef},
        {"MinPeakCoef", "-1", qdetErrEchoMonoPeakCoef},
        {"WindowFunckID", "21", qdetErrEchoMonoWindow},
        {"WindowFunckID", "-1", qdetErrEchoMonoWindow},
        {"WindowFunckID", "20", 0},
        {"SpanLengthMs", "1e3", qdetErrNullParameterValue},
        {"IsLPFir", "maybe", qdetErrNullParameterValue},
        {"IsUseAntiphase", "false", 0},
        {"NoSuchName", "1", qdetErrUnknownParameter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QDET_SetAnyT(Make(), 0, c.name, c.text), c.code);
    }
    const double eleven = 11.0;  // the peak ratio's range holds for the text form only
    EXPECT_EQ(QDET_SetAny(Make(), 0, "MinPeakCoef", &eleven), 0);
    CSContext* h = Make();
    EXPECT_EQ(QDET_GetAny(h, 0, "MinDelayMs"), nullptr);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrUnknownParameter);
    EXPECT_NE(QDET_GetAny(h, 0, "SamplesType"), nullptr);
    EXPECT_EQ(QDET_SetNChannels(h, 0), qdetErrChannelsNotEven);
    EXPECT_EQ(QDET_GetNChannels(h), 0);
}

// A minimum delay beyond the echo hides it; settings that leave no lags find nothing and
// never index outside the correlation; a low-pass design that fails analyses unfiltered.
TEST_F(EchoMono, SettingsDecideWhatIsSearched) {
    const Signal s = ToShorts(echo_fixtures::NoiseWithEcho(12288, 960, 0.5f, 8000.0f));
    struct Case {
        const char* name;
        detector_test::TextParams params;
        bool found;
    };
    const Case cases[] = {
        {"defaults", {}, true},
        {"min delay beyond", {{"MinDelayMs", "200"}}, false},
        {"negative min delay", {{"MinDelayMs", "-50"}}, false},
        {"no lags left", {{"MaxLengthMs", "60"}, {"SpanLengthMs", "20"}}, false},
        {"negative span", {{"SpanLengthMs", "-5"}}, false},
        {"crossed low-pass", {{"IsLPFir", "true"}, {"LPFirBP", "3000"}, {"LPFirBS", "2000"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSContext* h = Make(1, 8000, c.params);
        Feed(h, s, 4096);
        const TSEchoMonoResult r = Ready(h, 1);
        EXPECT_NEAR(r.delay, c.found ? 0.12 : 0.0, 1e-6);
        EXPECT_EQ(r.level == 0.0, !c.found);
    }
}

}  // namespace
