// The tempo detector on clicks at known times over silence, made here: the count of energy
// bursts, the strongest bin of the energy spectrum, the bounds and the alarm, the channel mean.
#include "detectors/CSTempoDetector.h"

#include "detectors/QDetLib.h"
#include "tests/detectors/ParamCases.h"
#include "tests/support/DetectorSignals.h"
#include "tests/support/DetectorTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using detector_signals::Signal;

constexpr std::size_t kWindow = 24000;  // 3 s at 8000 Hz: the first analysis
// The spectral tempo reads 20.4 per bin of the 512-point spectrum of the energies (62.5 a
// second), not the bins' own 7.32 beats per minute.

class Tempo : public detector_test::DetectorTest<ctTempo, TSTempoResult, &TUDetectorResult::tempo> {
protected:
    Tempo() : DetectorTest("Tempo", 4000) {}
};

// Clicks of amplitude 0.5 (16384) every period samples from first on, over n samples of silence.
Signal Clicks(std::size_t first, std::size_t period, std::size_t n, std::size_t count = 1000) {
    Signal s(n, 0);
    for (std::size_t p = first, k = 0; p < n && k < count; p += period, ++k) {
        s[p] = 16384;
    }
    return s;
}

TEST_F(Tempo, SilenceBeforeAndAfterTheFirstAnalysis) {
    CSContext* h = Make();
    const TSTempoResult before = Ready(h, 0);  // ready at once, tempi 0 until 3 s are in
    EXPECT_EQ(before.tempoPow, 0.0);
    EXPECT_EQ(before.tempoSpect, 0.0);
    Feed(h, Signal(kWindow - 4000, 0));
    EXPECT_EQ(Ready(h, 0).tempoSpect, 0.0);
    Feed(h, Signal(4000, 0));
    const TSTempoResult r = Ready(h, 0);
    // No burst; all magnitudes 0, so bin 2 wins the tie: 40.8.
    EXPECT_EQ(r.tempoPow, 0.0);
    EXPECT_DOUBLE_EQ(r.tempoSpect, 40.8);
    EXPECT_EQ(r.alarm, 0);
    EXPECT_EQ(r.samples, static_cast<std::int64_t>(kWindow));
    EXPECT_EQ(QDET_GetFrameSize(h), 4000);
}

TEST_F(Tempo, ClicksEveryHalfSecond) {
    // 120 BPM: six clicks in every 3 s, each a burst of its own.
    const Signal clicks = Clicks(2000, 4000, 5 * 8000);
    CSContext* h = Make();
    std::vector<double> pow;
    std::vector<double> spect;
    for (std::size_t at = 0; at < clicks.size(); at += 4000) {
        ASSERT_EQ(QDET_PutSound(h, clicks.data() + at, 4000), 4000);
        if (at + 4000 >= kWindow) {
            const TSTempoResult r = Ready(h, 0);
            pow.push_back(r.tempoPow);
            spect.push_back(r.tempoSpect);
        }
    }
    ASSERT_EQ(pow.size(), 5u);
    for (std::size_t i = 0; i < pow.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pow[i], 120.0);
        // The energies (62.5 a second) repeat every 31.25 values: the fundamental falls on bin
        // 512 / 31.25 = 16.4 of the 512-point spectrum, so bin 16: 326.4.
        EXPECT_DOUBLE_EQ(spect[i], 326.4);
    }
    // The same at 16000 Hz: the downsampler keeps the peaks.
    CSContext* g = Make(1, 16000);
    Feed(g, detector_signals::RepeatEach(Signal(clicks.begin(), clicks.begin() + kWindow), 2),
         8000);
    EXPECT_EQ(Ready(g, 0).tempoPow, 120.0);
}

TEST_F(Tempo, ClicksEverySecond) {
    // 60 BPM: three bursts; the fundamental on bin 512 / 62.5 = 8.2, so bin 8: 163.2.
    CSContext* h = Make();
    Feed(h, Clicks(2000, 8000, kWindow));
    const TSTempoResult r = Ready(h, 0);
    EXPECT_EQ(r.tempoPow, 60.0);
    EXPECT_DOUBLE_EQ(r.tempoSpect, 163.2);
}

TEST_F(Tempo, BurstsCloseTogetherCountOnce) {
    // Two clicks 60 ms apart (two blocks of 30 ms): the second falls in the four blocks
    // skipped after the first run.
    Signal s = Clicks(1000, 8000, kWindow);  // 3 clicks
    s[1000 + 480] = 16384;
    CSContext* h = Make();
    Feed(h, s);
    EXPECT_EQ(Ready(h, 0).tempoPow, 60.0);
}

TEST_F(Tempo, BoundsAndAlarm) {
    const Signal two = Clicks(4000, 12000, kWindow);  // two bursts: 40 BPM
    CSContext* h = Make(1, 8000, {{"BPMPowThreshLo", "60"}});
    Feed(h, two);
    const TSTempoResult r = Ready(h, 0);
    EXPECT_EQ(r.tempoPow, 40.0);
    EXPECT_EQ(r.alarm, 1);
    // The spectral bounds alone: 40.8 for silence is below 41.
    CSContext* g = Make(1, 8000, {{"BPMSpectThreshLo", "41"}, {"BPMPowThreshHi", "100"}});
    Feed(g, Signal(kWindow, 0));
    EXPECT_EQ(Ready(g, 0).alarm, 1);
    CSContext* quiet = Make(1, 8000, {{"BPMPowThreshHi", "100"}});
    Feed(quiet, two);
    EXPECT_EQ(Ready(quiet, 0).alarm, 0);
    // A refused text leaves the bound and its flag as they were.
    CSContext* k = Make();
    EXPECT_EQ(QDET_SetAnyT(k, 0, "BPMPowThreshLo", "6o"), qdetErrNullParameterValue);
    Feed(k, two);
    EXPECT_EQ(Ready(k, 0).alarm, 0);
}

TEST_F(Tempo, ChannelZeroIsTheMean) {
    // 5 and 7 bursts: 100 and 140 BPM.
    const Signal five = Clicks(1000, 4400, kWindow, 5);
    const Signal seven = Clicks(1000, 3200, kWindow, 7);
    CSContext* h = Make(2);
    Feed(h, detector_signals::Interleave({five, seven}), 8000);
    EXPECT_EQ(Ready(h, 1).tempoPow, 100.0);
    EXPECT_EQ(Ready(h, 2).tempoPow, 140.0);
    EXPECT_EQ(Ready(h, 0).tempoPow, 120.0);
    EXPECT_DOUBLE_EQ(Ready(h, 0).tempoSpect,
                     (Ready(h, 1).tempoSpect + Ready(h, 2).tempoSpect) / 2.0);
}

TEST(TempoParams, NamedParameters) {
    ASSERT_TRUE(QDET_InitLib());
    using namespace param_cases;
    const std::vector<TSRefusal> refused = {{"abc", 1006}};
    CheckParams(ctTempo, {
                             {"BPMPowThreshLo", kReal64, true, 10.0, "60", 60.0, kReal64, 70.5,
                              refused, {}},
                             {"BPMPowThreshHi", kReal64, true, 1000.0, "200", 200.0, kReal64,
                              300.0, refused, {}},
                             {"BPMSpectThreshLo", kReal64, true, 10.0, "45.5", 45.5, kReal64,
                              50.0, refused, {}},
                             {"BPMSpectThreshHi", kReal64, true, 1000.0, "400", 400.0, kReal64,
                              350.0, refused, {}},
                         });
    // "SamplesType" only in the text form.
    CSContext* h = QDET_CreateProcessor(ctTempo);
    const std::int32_t codec = ecG711ALaw;
    EXPECT_EQ(QDET_SetAny(h, 0, "SamplesType", &codec), qdetErrUnknownParameter);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "SamplesType", "g711_ulaw"), 0);
    EXPECT_EQ(QDET_GetCodecType(h, 0), ecG711ULaw);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "SamplesType", "mp3"), qdetErrNullParameterValue);
    EXPECT_EQ(QDET_SetAnyT(h, 2, "SamplesType", "G729"), qdetErrChannelOutOfRange);
    QDET_ReleaseProcessor(h);
    QDET_ReleaseLib();
}

}  // namespace
