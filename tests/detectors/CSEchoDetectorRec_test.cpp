// The covariance echo detector on speech against its delayed half-amplitude copy
// (tests/libs/sources/common/make_echoes.sh), on identical channels, a silent channel and an
// unrelated partner; its channel rules and parameters.
#include "detectors/CSEchoDetectorRec.h"

#include "detectors/QDetLib.h"
#include "tests/support/DetectorTestSupport.h"
#include "tests/support/EchoFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using detector_test::Signal;

constexpr long kBlock = 2000;  // 1000 frames of two channels: one analysis each

// All lags at once against one lag at a time: the same bits, on full-scale noise and on a
// window whose partner is its own delayed copy.
TEST(CSEchoDetectorRec, CovariancesMatchOneLagAtATime) {
    // The fixed seed makes each run draw the same samples, so a mismatch can be reproduced from
    // the round and lag it prints.
    std::mt19937 gen(21);
    std::vector<short> x(4000);
    std::vector<short> y(4000);
    for (int round = 0; round < 2; ++round) {
        for (std::size_t k = 0; k < x.size(); ++k) {
            x[k] = static_cast<short>(static_cast<int>(gen() % 65536u) - 32768);
            // Round 0 pairs full-scale noise with unrelated noise within -1000 .. 1000. Round 1
            // delays x by 730 samples, which is 73 steps of 10, so the delay falls exactly on the
            // lag grid; the samples before it are zero.
            y[k] = round == 0 ? static_cast<short>(static_cast<int>(gen() % 2001u) - 1000)
                              : (k >= 730 ? x[k - 730] : short{0});
        }
        const short mx = CSEchoDetectorRec::CalculateAverage(x.data());
        const short my = CSEchoDetectorRec::CalculateAverage(y.data());
        std::vector<double> all(300);
        CSEchoDetectorRec::CalculateCovariances(x.data(), y.data(), mx, my, all.data());
        for (int L = 0; L < 300; ++L) {
            // Index L stands for a delay of 10 * L samples, so the last one, 299, is 2990 samples.
            const double one =
                CSEchoDetectorRec::CalculateRxyTau(x.data(), y.data(), mx, my, 10 * L);
            // Comparing bytes is stricter than ==: it would also tell 0.0 from -0.0.
            ASSERT_EQ(std::memcmp(&all[L], &one, sizeof(double)), 0) << round << " " << L;
        }
    }
}

class EchoRec
    : public detector_test::DetectorTest<ctEchoRec, TSEchoRecResult, &TUDetectorResult::echoRec> {
protected:
    EchoRec() : DetectorTest("EchoRec", kBlock) {}

    // Of a channel's valid analyses: how many, and how many put the largest covariance at lag.
    static std::pair<int, int> AtLag(CSContext* h, const Signal& s, long channel,
                                     std::int64_t lag) {
        int valid = 0;
        int at = 0;
        // The block length counts samples over both channels. A tail shorter than a block is not
        // fed.
        for (std::size_t i = 0; i + kBlock <= s.size(); i += kBlock) {
            EXPECT_EQ(QDET_PutSound(h, s.data() + i, kBlock), kBlock);
            const TSProcessorResult r = QDET_GetResult(h, channel);
            // An analysis needs 4000 frames and a block brings 1000, so the first three blocks
            // give no result. Analyses that are ready but not valid are left out of both counts.
            if (r.ready != 0 && r.result.echoRec.valid != 0) {
                ++valid;
                at += r.result.echoRec.lag == lag ? 1 : 0;
            }
        }
        return {valid, at};
    }
};

TEST_F(EchoRec, FindsThisChannelsCopyInThePartner) {
    if (echo_fixtures::ReadRaw("speech.raw").empty()) {
        GTEST_SKIP() << "no echo fixtures (sox or espeak-ng missing)";
    }
    for (const int ms : {50, 100, 250}) {  // lags up to 299 x 10 samples (374 ms)
        SCOPED_TRACE(ms);
        const Signal pair = echo_fixtures::ReadRaw(echo_fixtures::PairName(ms));
        // The expected lag is in steps of 10 samples at 8 samples per ms: 250 ms is 2000 samples,
        // hence lag 200.
        const auto [valid, at] = AtLag(Make(2), pair, 1, 8 * ms / 10);
        // Without a minimum count, the share below would also hold for 0 of 0.
        EXPECT_GT(valid, 30);
        EXPECT_GE(at, valid * 3 / 4);
    }
}

TEST_F(EchoRec, IdenticalChannelsAndASilentOne) {
    std::vector<float> x = echo_fixtures::NoiseWithEcho(8000, 0, 0.0f, 8000.0f);
    const Signal noise(x.begin(), x.end());
    CSContext* h = Make(2);
    Feed(h, echo_fixtures::Stereo(noise, noise));
    for (long ch = 1; ch <= 2; ++ch) {
        const TSEchoRecResult r = Ready(h, ch);
        EXPECT_NEAR(r.level, 0.0, 1e-9);
        EXPECT_EQ(r.lag, 0);
        EXPECT_EQ(r.valid, 1);
        // The best lag is 0 here, so lag2 is itself the distance between the two peaks.
        EXPECT_GT(r.lag2, CSEchoDetectorRec::kSecondPeakGap);
    }
    EXPECT_EQ(Ready(h, 0).valid, 0);  // channel 0 is never valid
    CSContext* flat = Make(2);
    Feed(flat, echo_fixtures::Stereo(noise, Signal(noise.size(), 0)));
    const TSEchoRecResult r = Ready(flat, 1);
    // A level of 0 is also what identical channels give, so only valid tells the two cases apart.
    EXPECT_EQ(r.valid, 0);
    EXPECT_EQ(r.level, 0.0);
    EXPECT_EQ(r.lag, 0);
}

TEST_F(EchoRec, UnrelatedPartnerIsFarFromAlike) {
    const Signal clean = echo_fixtures::ReadRaw("speech.raw");
    if (clean.empty()) {
        GTEST_SKIP() << "no echo fixtures (sox or espeak-ng missing)";
    }
    // Reversal keeps the same sample values, and so the overall loudness, but breaks the match in
    // time.
    const Signal reversed(clean.rbegin(), clean.rend());
    const Signal s = echo_fixtures::Stereo(clean, reversed);
    const Signal copy = echo_fixtures::Stereo(clean, clean);
    CSContext* h = Make(2);
    CSContext* same = Make(2);
    int analyses = 0;
    // Both contexts advance in step, so each comparison is between analyses of the same stretch of
    // speech.
    for (std::size_t i = 0; i + kBlock <= s.size(); i += kBlock) {
        QDET_PutSound(h, s.data() + i, kBlock);
        QDET_PutSound(same, copy.data() + i, kBlock);
        const TSProcessorResult r = QDET_GetResult(h, 1);
        if (r.ready != 0 && r.result.echoRec.valid != 0) {
            ++analyses;
            // The level grows as the channels differ: a copy sets the floor that the unrelated
            // partner must exceed.
            EXPECT_GT(r.result.echoRec.level, QDET_GetResult(same, 1).result.echoRec.level);
        }
    }
    EXPECT_GT(analyses, 30);
}

TEST_F(EchoRec, ChannelRulesAndParameters) {
    CSContext* h = Make(2);
    EXPECT_EQ(QDET_GetFrameSize(h), 4000);
    // The odd count is refused and the context goes on with two channels, as the feeds below rely
    // on.
    EXPECT_EQ(QDET_SetNChannels(h, 5), qdetErrChannelsNotEven);
    // The frame size is per channel: 3999 frames are one short, and the next two samples complete
    // the 4000th.
    Feed(h, Signal(2 * 3999, 100));
    EXPECT_EQ(QDET_GetResult(h, 2).ready, 0);
    Feed(h, Signal(2, 100));
    EXPECT_EQ(QDET_GetResult(h, 2).ready, 1);
    EXPECT_EQ(*static_cast<double*>(QDET_GetAny(h, 0, "LogEnergyCoefficient")), -20.0);
    // Names match without regard to case, and the value set here is read back under the other
    // spelling.
    EXPECT_EQ(QDET_SetAnyT(h, 0, "logenergycoefficient", "-10"), 0);
    EXPECT_EQ(*static_cast<double*>(QDET_GetAny(h, 0, "LogEnergyCoefficient")), -10.0);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "LogEnergyCoefficient", "ten"), qdetErrNullParameterValue);
    EXPECT_EQ(QDET_SetAnyT(h, 3, "SamplesType", "A-Law"), qdetErrChannelOutOfRange);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "Other", "1"), qdetErrUnknownParameter);
    const short seven[7] = {};
    // Seven samples do not divide into whole frames of two channels, so the call returns -1
    // instead of a count.
    EXPECT_EQ(QDET_PutSound(h, seven, 7), -1);
}

}  // namespace
