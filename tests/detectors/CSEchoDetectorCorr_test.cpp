// The correlation echo detector on channel pairs: speech against its own delayed half-amplitude
// copy (tests/libs/sources/common/make_echoes.sh), identical channels, an unrelated partner and
// a silent one; its channel rules and parameters.
#include "detectors/CSEchoDetectorCorr.h"

#include "detectors/QDetLib.h"
#include "tests/support/DetectorTestSupport.h"
#include "tests/support/EchoFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using detector_test::Signal;

constexpr long kBlock = 4000;  // 2000 frames of two channels: one analysis each

class EchoCorr : public detector_test::DetectorTest<ctEchoCorr, TSEchoCorrResult,
                                                    &TUDetectorResult::echoCorr> {
protected:
    EchoCorr() : DetectorTest("EchoCorr", kBlock) {}

    // The records of a channel after each block, once ready.
    static std::vector<TSEchoCorrResult> Follow(CSContext* h, const Signal& s, long channel) {
        std::vector<TSEchoCorrResult> out;
        for (std::size_t at = 0; at + kBlock <= s.size(); at += kBlock) {
            EXPECT_EQ(QDET_PutSound(h, s.data() + at, kBlock), kBlock);
            const TSProcessorResult r = QDET_GetResult(h, channel);
            if (r.ready != 0) {
                out.push_back(r.result.echoCorr);
            }
        }
        return out;
    }

    // How many of the records found something, and how many of those lie at the delay.
    static std::pair<int, int> AtDelay(const std::vector<TSEchoCorrResult>& records,
                                       std::int64_t delay) {
        int found = 0;
        int at = 0;
        for (const TSEchoCorrResult& r : records) {
            if (r.correlation > 0.0) {
                ++found;
                if (r.delay == delay && r.correlation > 0.9) {
                    ++at;
                }
            }
        }
        return {found, at};
    }
};

TEST_F(EchoCorr, FindsThePartnersDelayedCopy) {
    if (echo_fixtures::ReadRaw("speech.raw").empty()) {
        GTEST_SKIP() << "no echo fixtures (sox or espeak-ng missing)";
    }
    for (const int ms : echo_fixtures::kDelaysMs) {
        SCOPED_TRACE(ms);
        const Signal pair = echo_fixtures::ReadRaw(echo_fixtures::PairName(ms));
        const std::int64_t d = 8 * ms;
        // The copy's record sees its partner d samples earlier (within +490 ms); the original's
        // record finds the partner lagging by d.
        if (d <= 3920) {
            const auto [found, at] = AtDelay(Follow(Make(2), pair, 2), d);
            EXPECT_GT(found, 10);
            EXPECT_GE(at, found * 4 / 5);
        }
        const auto [found, at] = AtDelay(Follow(Make(2), pair, 1), -d);
        EXPECT_GT(found, 10);
        EXPECT_GE(at, found * 4 / 5);
    }
}

TEST_F(EchoCorr, UnrelatedPartnerCorrelatesLittle) {
    const Signal clean = echo_fixtures::ReadRaw("speech.raw");
    if (clean.empty()) {
        GTEST_SKIP() << "no echo fixtures (sox or espeak-ng missing)";
    }
    const Signal reversed(clean.rbegin(), clean.rend());
    const auto records = Follow(Make(2), echo_fixtures::Stereo(clean, reversed), 2);
    ASSERT_GT(records.size(), 10u);
    for (const TSEchoCorrResult& r : records) {
        EXPECT_LT(r.correlation, 0.8);
    }
}

TEST_F(EchoCorr, IdenticalChannelsAndASilentPartner) {
    const Signal noise = detector_test::Signal(
        [] {
            std::vector<float> x = echo_fixtures::NoiseWithEcho(24000, 0, 0.0f, 8000.0f);
            return Signal(x.begin(), x.end());
        }());
    CSContext* h = Make(2);
    Feed(h, echo_fixtures::Stereo(noise, noise));
    for (long ch = 0; ch <= 2; ++ch) {
        const TSEchoCorrResult r = Ready(h, ch);
        EXPECT_NEAR(r.correlation, 1.0, 1e-12);
        EXPECT_EQ(r.delay, 0);
        EXPECT_EQ(r.delayMs, 0.0);
        EXPECT_NEAR(r.level, 0.0, 1e-10);
        EXPECT_EQ(r.samples, 24000);
    }
    CSContext* quiet = Make(2);
    Feed(quiet, echo_fixtures::Stereo(noise, Signal(noise.size(), 0)));
    const TSEchoCorrResult loud = Ready(quiet, 1);  // its partner is silent
    EXPECT_EQ(loud.correlation, 0.0);
    EXPECT_EQ(loud.delay, 0);
    EXPECT_EQ(loud.level, 0.0);
}

TEST_F(EchoCorr, ChannelRulesAndParameters) {
    CSContext* h = Make(2);
    EXPECT_EQ(QDET_GetFrameSize(h), 2000);
    EXPECT_EQ(QDET_SetNChannels(h, 3), qdetErrChannelsNotEven);
    EXPECT_EQ(QDET_GetNChannels(h), 2);
    const short seven[7] = {};
    EXPECT_EQ(QDET_PutSound(h, seven, 7), -1);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrSamplesNotMatchChannels);
    Feed(h, Signal(2 * 9999, 1000));
    EXPECT_EQ(QDET_GetResult(h, 1).ready, 0);
    Feed(h, Signal(2, 1000));
    EXPECT_EQ(QDET_GetResult(h, 1).ready, 1);

    // The step is an increment: below 1 it would never end the loop.
    EXPECT_EQ(QDET_SetAnyT(h, 0, "EchoCorrStep", "0"), qdetErrIncorrectParameterValue);
    const std::int64_t negative = -3;
    EXPECT_EQ(QDET_SetAny(h, 0, "echocorrstep", &negative), qdetErrIncorrectParameterValue);
    EXPECT_EQ(*static_cast<std::int64_t*>(QDET_GetAny(h, 0, "EchoCorrStep")), 12);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "EchoCorrStep", "5"), 0);
    EXPECT_EQ(*static_cast<std::int64_t*>(QDET_GetAny(h, 0, "EchoCorrStep")), 5);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "LogEnergyCoefficient", "10x"), 0);  // read without a check
    EXPECT_EQ(*static_cast<double*>(QDET_GetAny(h, 0, "LogEnergyCoefficient")), 10.0);
    // A codec name it does not know is stored as 7 without an error; channel 1 alone.
    EXPECT_EQ(QDET_SetAnyT(h, 1, "SamplesType", "NoCodec"), 0);
    EXPECT_EQ(QDET_GetCodecType(h, 1), 7);
    EXPECT_EQ(QDET_GetCodecType(h, 2), 6);
    EXPECT_EQ(QDET_SetCodecType(h, 0, static_cast<ESCodecsTypes>(9)), 0);
    EXPECT_EQ(QDET_GetCodecType(h, 0), 9);
    EXPECT_EQ(QDET_GetCodecType(h, 1), 7);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "Nothing", "1"), qdetErrUnknownParameter);
}

}  // namespace
