#include "wexa/Analysis.h"

#include "detectors/QDetLib.h"
#include "tests/wexa/WexaTestSupport.h"
#include "wexa/DetectorList.h"
#include "wexa/SettingsTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- The poor test of every result type, with records laid out field by field.

struct TPoorCase {
    const char* name;
    ESContextsTypes type;
    void (*fill)(TUDetectorResult& r);
    double frameThresh;
    bool poor;
};

void PrintTo(const TPoorCase& c, std::ostream* os) {
    *os << c.name;
}

// clang-format off
const TPoorCase kPoorCases[] = {
    // SNR: the third field, the window SNR, below T.
    {"snr_below", ctSNR, [](TUDetectorResult& r) { r.snr.windowSNR = 14.9; r.snr.rangeSNR = 50; }, 15.0, true},
    {"snr_equal", ctSNR, [](TUDetectorResult& r) { r.snr.windowSNR = 15.0; r.snr.rangeSNR = 1; }, 15.0, false},
    {"snr_nan", ctSNR, [](TUDetectorResult& r) { r.snr.windowSNR = kNaN; }, 15.0, true},
    // AmpClipping: the first field above T, or at least T when T >= 1.
    {"clipping_above", ctAmpClipping, [](TUDetectorResult& r) { r.clipping.clipping = 0.6; }, 0.5, true},
    {"clipping_equal_below_one", ctAmpClipping, [](TUDetectorResult& r) { r.clipping.clipping = 0.5; }, 0.5, false},
    {"clipping_equal_one", ctAmpClipping, [](TUDetectorResult& r) { r.clipping.clipping = 1.0; }, 1.0, true},
    {"clipping_below_one", ctAmpClipping, [](TUDetectorResult& r) { r.clipping.clipping = 0.99; r.clipping.clippedPairs = 5; }, 1.0, false},
    {"clipping_nan", ctAmpClipping, [](TUDetectorResult& r) { r.clipping.clipping = kNaN; }, 1.0, false},
    // EchoCorr: the correlation below T.
    {"echo_corr_below", ctEchoCorr, [](TUDetectorResult& r) { r.echoCorr.correlation = 0.3; }, 0.5, true},
    {"echo_corr_equal", ctEchoCorr, [](TUDetectorResult& r) { r.echoCorr.correlation = 0.5; r.echoCorr.level = -90; }, 0.5, false},
    {"echo_corr_nan", ctEchoCorr, [](TUDetectorResult& r) { r.echoCorr.correlation = kNaN; }, 0.5, true},
    // EchoEchoC: the third field, negResidualLevel, above T.
    {"echo_c_above", ctEchoEchoC, [](TUDetectorResult& r) { r.echoEchoC.negResidualLevel = 3; }, 2.0, true},
    {"echo_c_other_fields", ctEchoEchoC, [](TUDetectorResult& r) { r.echoEchoC.attenuation = 9; r.echoEchoC.inputLevel = 9; }, 2.0, false},
    {"echo_c_nan", ctEchoEchoC, [](TUDetectorResult& r) { r.echoEchoC.negResidualLevel = kNaN; }, 2.0, false},
    // Flags: the lowest bit of the flag byte, whatever T.
    {"click_flag", ctClicking, [](TUDetectorResult& r) { r.click.click = 1; }, 99.0, true},
    {"click_flag_bit", ctClicking, [](TUDetectorResult& r) { r.click.click = 2; r.click.clicks = 7; }, 0.0, false},
    {"stuck_flag", ctDeadAir, [](TUDetectorResult& r) { r.stuck.stuck = 3; }, 0.0, true},
    {"stuck_clear", ctDeadAir, [](TUDetectorResult& r) { r.stuck.stuckRun = 1000; }, 0.0, false},
    {"vad_clipped", ctVADClipping, [](TUDetectorResult& r) { r.vadClipping.clipped = 1; }, 0.0, true},
    {"vad_ratio_only", ctVADClipping, [](TUDetectorResult& r) { r.vadClipping.clipRatio = 1; r.vadClipping.decision = 1; }, 0.0, false},
    // Fuzzy: the second field, the fill ratio, above T.
    {"fuzzy_above", ctFuzzy, [](TUDetectorResult& r) { r.fuzzy.fillRatio = 0.7; }, 0.5, true},
    {"fuzzy_flag_only", ctFuzzy, [](TUDetectorResult& r) { r.fuzzy.flagged = 1; r.fuzzy.fillRatio = 0.2; }, 0.5, false},
    // Smart: the class code 2.
    {"smart_class_2", ctSmart, [](TUDetectorResult& r) { r.smart.pitchClass = 2; }, 5.0, true},
    {"smart_class_3", ctSmart, [](TUDetectorResult& r) { r.smart.pitchClass = 3; r.smart.confidence = 2; }, 0.0, false},
    // EchoRec: the third field, the level, above T.
    {"echo_rec_above", ctEchoRec, [](TUDetectorResult& r) { r.echoRec.level = 0.5; }, 0.2, true},
    {"echo_rec_lags", ctEchoRec, [](TUDetectorResult& r) { r.echoRec.lag = 5; r.echoRec.lag2 = 5; r.echoRec.level = 0.2; }, 0.2, false},
    // DTMF: the event count after the 128 slots.
    {"dtmf_event", ctDTMF, [](TUDetectorResult& r) { r.dtmf.count = 1; }, 5.0, true},
    {"dtmf_slot_without_count", ctDTMF, [](TUDetectorResult& r) { r.dtmf.events[0].key = 5; }, 0.0, false},
    // FrRep: the repeats above T.
    {"fr_rep_above", ctFrRep, [](TUDetectorResult& r) { r.frRep.repeats = 2; }, 1.0, true},
    {"fr_rep_energy_only", ctFrRep, [](TUDetectorResult& r) { r.frRep.repeatEnergy = 9; }, 1.0, false},
    // UnNSil: the value above T.
    {"un_n_sil_above", ctUnNSil, [](TUDetectorResult& r) { r.unNSil.value = 0.6; }, 0.5, true},
    {"un_n_sil_equal", ctUnNSil, [](TUDetectorResult& r) { r.unNSil.value = 0.5; }, 0.5, false},
    // EchoMono: the level below -0.01 and above T.
    {"echo_mono_between", ctEchoMono, [](TUDetectorResult& r) { r.echoMono.level = -0.5; }, -1.0, true},
    {"echo_mono_near_zero", ctEchoMono, [](TUDetectorResult& r) { r.echoMono.level = -0.005; }, -1.0, false},
    {"echo_mono_below_t", ctEchoMono, [](TUDetectorResult& r) { r.echoMono.level = -2.0; }, -1.0, false},
    {"echo_mono_positive", ctEchoMono, [](TUDetectorResult& r) { r.echoMono.level = 0.5; r.echoMono.delay = 0.1; }, -1.0, false},
    // SPDisp: the poor byte after the sixteen features.
    {"sp_disp_poor", ctSPDisp, [](TUDetectorResult& r) { r.spDisp.poor = 1; }, 0.0, true},
    {"sp_disp_features_only", ctSPDisp, [](TUDetectorResult& r) { r.spDisp.spDisp = 9; r.spDisp.tonality = 9; }, 0.0, false},
    // Tempo: the alarm, its third field.
    {"tempo_alarm", ctTempo, [](TUDetectorResult& r) { r.tempo.alarm = 1; }, 0.0, true},
    {"tempo_quiet", ctTempo, [](TUDetectorResult& r) { r.tempo.tempoPow = 200; r.tempo.tempoSpect = 200; }, 0.0, false},
    // DTMF-G: the event count after the 128 slots.
    {"dtmf_g_events", ctDTMFG, [](TUDetectorResult& r) { r.dtmfG.count = 3; }, 0.0, true},
    {"dtmf_g_none", ctDTMFG, [](TUDetectorResult& r) { r.dtmfG.events[0].symbolIndex = 4; }, 0.0, false},
    // Median: the alarm, its seventh field.
    {"median_alarm", ctMedian, [](TUDetectorResult& r) { r.median.alarm = 1; }, 0.0, true},
    {"median_counts_only", ctMedian, [](TUDetectorResult& r) { r.median.clickedAll = 100; r.median.mosAll = 1; }, 0.0, false},
};

// clang-format on

class PoorTest : public ::testing::TestWithParam<TPoorCase> {};

TEST_P(PoorTest, Rule) {
    const TPoorCase& c = GetParam();
    TSProcessorResult r;
    std::memset(&r, 0, sizeof(r));
    r.type = c.type;
    r.ready = 1;
    c.fill(r.result);
    EXPECT_EQ(IsPoorFrame(r, c.frameThresh), c.poor);
}

INSTANTIATE_TEST_SUITE_P(Analysis, PoorTest, ::testing::ValuesIn(kPoorCases),
                         [](const ::testing::TestParamInfo<TPoorCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(Analysis, EveryTypeHasARuleAndOthersAreNeverPoor) {
    // A record that would be poor under every rule: all flag bytes 1, counts 1, class 2.
    for (std::int32_t type = 0; type < static_cast<std::int32_t>(kProcessorTypesCount); ++type) {
        SCOPED_TRACE(type);
        bool seenPoor = false;
        for (const TPoorCase& c : kPoorCases) {
            seenPoor = seenPoor || (c.type == type && c.poor);
        }
        EXPECT_TRUE(seenPoor) << "no poor case for this type";
    }
    TSProcessorResult r;
    std::memset(&r, 0xFF, sizeof(r));
    r.ready = 1;
    for (std::int32_t type : {18, 19, -1}) {
        r.type = static_cast<ESContextsTypes>(type);
        EXPECT_FALSE(IsPoorFrame(r, -1e300)) << type;
    }
}

// ---- Frame power and the framing of one detector

class Framing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ReadCommonSettings("/dev/null"), 0);
        ASSERT_TRUE(QDET_InitLib());
    }

    void TearDown() override {
        ReleaseProcessors();
        QDET_ReleaseLib();
        ReadCommonSettings("/dev/null");
    }

    // An SNR detector fed frames of 240 samples at 8000 Hz in intervals of 0.3 s (ten frames).
    TSContextsListItem* Feed(EDetectorMode mode, std::vector<short>& signal) {
        if (CreateOneProcessor("SNR", ctSNR, 1, nullptr, mode) != 0) {
            ADD_FAILURE() << "no detector";
            return nullptr;
        }
        TSContextsListItem* item = pContextsList;
        item->FrameThresh = 100.0;  // every ready result is poor
        mIntervalLength = 0.3f;
        EXPECT_EQ(ProcessDetector(item, signal.data(), static_cast<long>(signal.size()), 8000), 0);
        return item;
    }

    // Frames of 240 samples: 'V' a spread of magnitudes (-12.04 dB), 'S' a constant (silence);
    // the last frame may be shorter.
    static std::vector<short> Frames(const std::string& kinds, std::size_t lastLength = 240) {
        std::vector<short> out;
        for (std::size_t j = 0; j < kinds.size(); ++j) {
            const std::size_t length = j + 1 == kinds.size() ? lastLength : 240;
            for (std::size_t i = 0; i < length; ++i) {
                out.push_back(kinds[j] == 'V' ? static_cast<short>(i % 2 == 0 ? 0 : 16384) : 100);
            }
        }
        return out;
    }
};

TEST_F(Framing, PowerIsTheSpreadOfTheMagnitudes) {
    // Magnitudes 0 and 16384 about their mean 8192: ((8192 / 32768)^2) = 1/16.
    std::vector<short> v = {0, 16384, 0, -16384};
    EXPECT_NEAR(FramePower(v.data(), 4), 10.0 * std::log10(1.0 / 16.0), 1e-12);
    std::vector<short> loudConstant(240, -20000);
    EXPECT_EQ(FramePower(loudConstant.data(), 240), -41.0) << "SilThreshold - 1";
    dCommonSettings.SilThreshold = -60.0f;
    EXPECT_EQ(FramePower(loudConstant.data(), 240), -61.0);
}

TEST_F(Framing, PowerTakesTheMeanAsTheReciprocalTimesTheSum) {
    // Magnitudes 11, 38 and 7: the mean (1/3) x 56 is one bit away from 56 / 3, and the power
    // follows it into its last bits.
    std::vector<short> v = {11, -38, 7};
    const double byReciprocal = (1.0 / 3.0) * 56.0;
    const double byQuotient = 56.0 / 3.0;
    ASSERT_NE(byReciprocal, byQuotient);
    const auto power = [&v](double mean) {
        double spread = 0.0;
        for (short s : v) {
            const double d = (std::abs(s) - mean) / 32768.0;
            spread += d * d;
        }
        return 10.0 * std::log10(spread / 3.0);
    };
    ASSERT_NE(power(byReciprocal), power(byQuotient));
    EXPECT_EQ(FramePower(v.data(), 3), power(byReciprocal));
    EXPECT_NEAR(FramePower(v.data(), 3), -67.5316335252726, 1e-12);
}

TEST_F(Framing, OnePointSilenceAndTheIntervalCounters) {
    // Eleven frames, the last of 100 samples; intervals of ten frames by their middles.
    std::vector<short> signal = Frames("VVSVSSVVVSV", 100);
    const TSContextsListItem* item = Feed(dmBoth, signal);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->framesAll.size(), 2u) << "0.3125 s: intervals 0 and 1";
    EXPECT_EQ(item->totalFrames, 11);
    EXPECT_EQ(item->silenceFrames, 4);
    EXPECT_EQ(item->voiceFrames, 7);
    EXPECT_EQ(item->framesAll, (std::vector<std::int64_t>{10, 1}));
    EXPECT_EQ(item->framesSilence, (std::vector<std::int64_t>{4, 0}));
    EXPECT_EQ(item->framesVoice, (std::vector<std::int64_t>{6, 1}));
    // The SNR detector is ready after its tenth active frame: frame 9 (silence) and frame 10.
    EXPECT_EQ(item->resultsAll, (std::vector<std::int64_t>{1, 1}));
    EXPECT_EQ(item->resultsSilence, (std::vector<std::int64_t>{1, 0}));
    EXPECT_EQ(item->resultsVoice, (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(item->poorAll, (std::vector<std::int64_t>{1, 1}));
    EXPECT_EQ(item->poorSilence, (std::vector<std::int64_t>{1, 0}));
    EXPECT_EQ(item->poorVoice, (std::vector<std::int64_t>{0, 1}));
}

TEST_F(Framing, ThreePointSilence) {
    dCommonSettings.IsOnePointSil = false;
    std::vector<short> signal = Frames("VVSVSSVVVSV", 100);
    const TSContextsListItem* item = Feed(dmBoth, signal);
    ASSERT_NE(item, nullptr);
    // A voice frame next to a silent one is silence; the first frame is its own previous one
    // and the last, shorter one its own next one.
    EXPECT_EQ(item->voiceFrames, 2) << "frames 0 and 7";
    EXPECT_EQ(item->framesVoice, (std::vector<std::int64_t>{2, 0}));
    EXPECT_EQ(item->framesSilence, (std::vector<std::int64_t>{8, 1}));
}

TEST_F(Framing, ModeDecidesWhichFramesCount) {
    std::vector<short> signal = Frames("VVSVSSVVVSV", 100);
    const TSContextsListItem* silenceOnly = Feed(dmSilence, signal);
    ASSERT_NE(silenceOnly, nullptr);
    EXPECT_EQ(silenceOnly->framesAll, (std::vector<std::int64_t>{10, 1}));
    EXPECT_EQ(silenceOnly->framesSilence, (std::vector<std::int64_t>{4, 0}));
    EXPECT_EQ(silenceOnly->framesVoice, (std::vector<std::int64_t>{0, 0}));
    EXPECT_EQ(silenceOnly->poorAll, (std::vector<std::int64_t>{1, 1}));
    EXPECT_EQ(silenceOnly->poorVoice, (std::vector<std::int64_t>{0, 0}));
    EXPECT_EQ(silenceOnly->voiceFrames, 7) << "the totals count every frame";
    ReleaseProcessors();

    const TSContextsListItem* voiceOnly = Feed(dmVoice, signal);
    ASSERT_NE(voiceOnly, nullptr);
    EXPECT_EQ(voiceOnly->framesSilence, (std::vector<std::int64_t>{0, 0}));
    EXPECT_EQ(voiceOnly->framesVoice, (std::vector<std::int64_t>{6, 1}));
    EXPECT_EQ(voiceOnly->poorSilence, (std::vector<std::int64_t>{0, 0}));
    EXPECT_EQ(voiceOnly->poorAll, (std::vector<std::int64_t>{1, 1}));
    ReleaseProcessors();

    // Mode none counts like both.
    const TSContextsListItem* none = Feed(dmNone, signal);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->framesSilence, (std::vector<std::int64_t>{4, 0}));
    EXPECT_EQ(none->framesVoice, (std::vector<std::int64_t>{6, 1}));
}

TEST_F(Framing, PowerEqualToTheThresholdIsVoice) {
    dPowers[0] = dPowers[1] = dPowers[2] = -40.0;
    EXPECT_FALSE(CheckPow(nullptr, 0));
    dPowers[2] = std::nextafter(-40.0, -41.0);
    EXPECT_TRUE(CheckPow(nullptr, 0)) << "just below the threshold";
}

TEST_F(Framing, EmptyAndShortSignals) {
    std::vector<short> none;
    const TSContextsListItem* item = Feed(dmBoth, none);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->framesAll, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(item->totalFrames, 0);
    ReleaseProcessors();

    std::vector<short> shortOne = Frames("V", 7);
    item = Feed(dmBoth, shortOne);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->totalFrames, 1);
    EXPECT_EQ(item->framesAll, (std::vector<std::int64_t>{1}));
    EXPECT_EQ(item->resultsAll, (std::vector<std::int64_t>{0}));
}

TEST_F(Framing, CheckPowKeepsTheHistory) {
    dCommonSettings.IsOnePointSil = false;
    std::vector<short> voice = Frames("V");
    std::vector<short> still = Frames("S");
    dPowers[0] = dPowers[1] = dPowers[2] = -10.0;
    EXPECT_TRUE(CheckPow(still.data(), 240)) << "the next frame is silent";
    EXPECT_EQ(dPowers[2], -41.0);
    EXPECT_TRUE(CheckPow(voice.data(), 240)) << "the current frame is silent";
    EXPECT_TRUE(CheckPow(nullptr, 0)) << "the previous frame is silent";
    EXPECT_FALSE(CheckPow(voice.data(), 240));
    dCommonSettings.IsOnePointSil = true;
    EXPECT_FALSE(CheckPow(still.data(), 240)) << "only the current frame counts";
}

}  // namespace
