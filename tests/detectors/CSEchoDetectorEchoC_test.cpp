// The echo-canceller detector and its canceller: the delay line's indexing, the canceller
// learning a delayed copy, and the detector on speech against its delayed half-amplitude copy
// (tests/libs/sources/common/make_echoes.sh), on a silent partner and on an unrelated one.
#include "detectors/CSEchoDetectorEchoC.h"

#include "detectors/CLinearEchoCanceller.h"
#include "detectors/QDetLib.h"
#include "tests/support/DetectorTestSupport.h"
#include "tests/support/EchoFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using detector_test::Signal;

constexpr long kBlock = 4000;  // 2000 frames of two channels: one analysis each

TEST(CBuffer, ItemsCountBackFromTheNewest) {
    CBuffer b(4);
    for (double x : {10.0, 11.0, 12.0, 13.0, 14.0}) {
        b.AddItem(x);  // the first lands at index 1; 14 at index 1 again
    }
    EXPECT_EQ(b.GetPosition(), 1);
    EXPECT_EQ(b.GetItem(0), 14.0);   // index 1
    EXPECT_EQ(b.GetItem(-1), 13.0);  // index 0
    EXPECT_EQ(b.GetItem(-2), 12.0);  // index 3
    EXPECT_EQ(b.GetItem(-3), 11.0);  // index 2
    EXPECT_EQ(b.GetItem(-4), 14.0);  // one correction: index 1 again
    EXPECT_EQ(b.GetItem(4), 14.0);
    EXPECT_EQ(b.GetItem(-6), 0.0);
    EXPECT_EQ(b.GetItem(7), 0.0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(b.Run()[3 - k], b.GetItem(-k));
    }
    EXPECT_EQ(b.GetMax(), 14.0);
    EXPECT_EQ(b.GetAverage(), (14.0 + 13.0 + 12.0 + 11.0) / 4);
}

// The canceller's fast loops against GetItem, the plain form of the same sums.
TEST(CLinearEchoCanceller, LearnsADelayedCopy) {
    auto* fast = new CLinearEchoCanceller();
    std::vector<double> c(4000, 0.0);
    CBuffer line(4000);
    std::mt19937 gen(3);
    std::vector<short> far(12000);
    for (short& s : far) {
        s = static_cast<short>(static_cast<int>(gen() % 16001u) - 8000);
    }
    constexpr int kDelay = 300;
    double early = 0.0;
    double late = 0.0;
    for (std::size_t n = 0; n < far.size(); ++n) {
        const short near = n >= kDelay ? static_cast<short>(far[n - kDelay] / 2) : 0;
        const short e = fast->ProcessOne(far[n], near);
        line.AddItem(far[n] / 128.0);
        double y = 0.0;
        for (int k = 0; k < 4000; ++k) {
            y += c[static_cast<std::size_t>(k)] * line.GetItem(-k);
        }
        const double err = std::min(255.4, std::max(-255.4, near / 128.0 - y));
        for (int k = 0; k < 4000; ++k) {
            c[static_cast<std::size_t>(k)] +=
                line.GetItem(-k) * (0.0009765625 * (err * (1.0 / 8192)));
        }
        ASSERT_EQ(e, static_cast<short>(err * 128.0)) << n;
        (n < 2000 ? early : late) += n >= 10000 || n < 2000 ? static_cast<double>(e) * e : 0.0;
    }
    ASSERT_EQ(fast->GetCoefficients(), c);
    EXPECT_GT(fast->GetCoefficients()[kDelay], 0.3);
    EXPECT_LT(late, early / 5.0);
    fast->Release();
}

// Both cancellers of a pair in one step against each in its own ProcessOne: the same
// residuals and coefficients, also across a step change and a settle in the middle.
TEST(CLinearEchoCanceller, TwoAtOnceMatchOneByOne) {
    auto* a = new CLinearEchoCanceller();
    auto* b = new CLinearEchoCanceller();
    auto* plainA = new CLinearEchoCanceller();
    auto* plainB = new CLinearEchoCanceller();
    std::mt19937 gen(5);
    std::vector<short> x(9000);
    for (short& s : x) {
        s = static_cast<short>(static_cast<int>(gen() % 30001u) - 15000);
    }
    for (std::size_t n = 1; n < x.size(); ++n) {
        if (n == 4000) {
            a->SetBetta(0.004);
            plainA->SetBetta(0.004);
        }
        // The partner of each is the other's signal, the near ends are echoes of it.
        const short fa = x[n];
        const short fb = static_cast<short>(x[n - 1] / 3 + (n % 7 == 0 ? 9000 : 0));
        short ra = 0;
        short rb = 0;
        CLinearEchoCanceller::ProcessTwo(*a, fb, fa, *b, fa, fb, ra, rb);
        ASSERT_EQ(ra, plainA->ProcessOne(fb, fa)) << n;
        ASSERT_EQ(rb, plainB->ProcessOne(fa, fb)) << n;
        if (n == 5000) {
            ASSERT_EQ(a->GetCoefficients(), plainA->GetCoefficients());
            ASSERT_EQ(a->EstimateEcho(), plainA->EstimateEcho());
        }
    }
    EXPECT_EQ(a->GetCoefficients(), plainA->GetCoefficients());
    EXPECT_EQ(b->GetCoefficients(), plainB->GetCoefficients());
    for (CLinearEchoCanceller* c : {a, b, plainA, plainB}) {
        c->Release();
    }
}

// The pair step falls back to one step after the other where its shared loop does not apply:
// cancellers of different lengths, and one canceller given twice (first (far1, near1), then
// (far2, near2) on the same line and coefficients), here after a step of the shared loop has
// left its update pending.
TEST(CLinearEchoCanceller, TwoAtOnceFallBackToOneByOne) {
    std::mt19937 gen(11);
    std::vector<short> x(600);
    for (short& s : x) {
        s = static_cast<short>(static_cast<int>(gen() % 30001u) - 15000);
    }
    auto* a = new CLinearEchoCanceller();
    auto* b = new CLinearEchoCanceller();
    auto* plainA = new CLinearEchoCanceller();
    auto* plainB = new CLinearEchoCanceller();
    a->Init(CLinearEchoCanceller::kDefaultBeta, 50);
    plainA->Init(CLinearEchoCanceller::kDefaultBeta, 50);
    b->Init(CLinearEchoCanceller::kDefaultBeta, 80);
    plainB->Init(CLinearEchoCanceller::kDefaultBeta, 80);
    for (std::size_t n = 1; n < x.size(); ++n) {
        const short fa = x[n];
        const short fb = static_cast<short>(x[n - 1] / 3);
        short ra = 0;
        short rb = 0;
        CLinearEchoCanceller::ProcessTwo(*a, fb, fa, *b, fa, fb, ra, rb);
        ASSERT_EQ(ra, plainA->ProcessOne(fb, fa)) << n;
        ASSERT_EQ(rb, plainB->ProcessOne(fa, fb)) << n;
    }
    EXPECT_EQ(a->GetCoefficients(), plainA->GetCoefficients());
    EXPECT_EQ(b->GetCoefficients(), plainB->GetCoefficients());

    auto* partner = new CLinearEchoCanceller();
    auto* one = new CLinearEchoCanceller();
    auto* plain = new CLinearEchoCanceller();
    for (auto* c : {partner, one, plain}) {
        c->Init(CLinearEchoCanceller::kDefaultBeta, 64);
    }
    for (std::size_t n = 1; n < x.size(); ++n) {
        const short f1 = x[n];
        const short f2 = static_cast<short>(x[n - 1] / 2);
        short r1 = 0;
        short r2 = 0;
        if (n < 10) {
            CLinearEchoCanceller::ProcessTwo(*one, f2, f1, *partner, f1, f2, r1, r2);
            ASSERT_EQ(r1, plain->ProcessOne(f2, f1)) << n;
            continue;
        }
        CLinearEchoCanceller::ProcessTwo(*one, f2, f1, *one, f1, f2, r1, r2);
        ASSERT_EQ(r1, plain->ProcessOne(f2, f1)) << n;
        ASSERT_EQ(r2, plain->ProcessOne(f1, f2)) << n;
    }
    EXPECT_EQ(one->GetCoefficients(), plain->GetCoefficients());
    for (CLinearEchoCanceller* c : {a, b, plainA, plainB, partner, one, plain}) {
        c->Release();
    }
}

class EchoEchoC : public detector_test::DetectorTest<ctEchoEchoC, TSEchoEchoCResult,
                                                     &TUDetectorResult::echoEchoC> {
protected:
    EchoEchoC() : DetectorTest("EchoEchoC", kBlock) {}

    // The largest attenuation of a channel over its analyses after the first second.
    static double MostAttenuation(CSContext* h, const Signal& s, long channel) {
        double most = -1e9;
        for (std::size_t at = 0; at + kBlock <= s.size(); at += kBlock) {
            EXPECT_EQ(QDET_PutSound(h, s.data() + at, kBlock), kBlock);
            const TSProcessorResult r = QDET_GetResult(h, channel);
            if (r.ready != 0 && at >= 16000) {
                most = std::max(most, r.result.echoEchoC.attenuation);
            }
        }
        return most;
    }
};

TEST_F(EchoEchoC, TheCopysChannelIsExplainedByItsPartner) {
    const Signal clean = echo_fixtures::ReadRaw("speech.raw");
    if (clean.empty()) {
        GTEST_SKIP() << "no echo fixtures (sox or espeak-ng missing)";
    }
    for (const int ms : {50, 250}) {  // within the 4000 taps (500 ms)
        SCOPED_TRACE(ms);
        const Signal pair = echo_fixtures::ReadRaw(echo_fixtures::PairName(ms));
        EXPECT_GT(MostAttenuation(Make(2), pair, 2), 10.0);
        if (ms == 250) {
            // The original cannot be predicted from its later copy.
            EXPECT_LT(MostAttenuation(Make(2), pair, 1), 3.0);
        }
    }
    const Signal reversed(clean.rbegin(), clean.rend());
    EXPECT_LT(MostAttenuation(Make(2), echo_fixtures::Stereo(clean, reversed), 2), 3.0);
}

TEST_F(EchoEchoC, SilentPartnerAndSilentChannel) {
    std::vector<float> x = echo_fixtures::NoiseWithEcho(4000, 0, 0.0f, 8000.0f);
    const Signal noise(x.begin(), x.end());
    CSContext* h = Make(2);
    Feed(h, echo_fixtures::Stereo(noise, Signal(noise.size(), 0)));
    const TSEchoEchoCResult loud = Ready(h, 1);  // nothing to cancel with
    EXPECT_EQ(loud.attenuation, 0.0);
    EXPECT_GT(loud.inputLevel, 60.0);
    EXPECT_EQ(loud.negResidualLevel, -loud.inputLevel);
    const TSEchoEchoCResult silent = Ready(h, 2);
    const double floor = 10.0 * std::log10(1.0 / 2000 + 1e-38);  // about -33.01 dB
    EXPECT_EQ(silent.inputLevel, floor);
    EXPECT_EQ(silent.attenuation, 0.0);
    EXPECT_EQ(silent.negResidualLevel, -floor);
    const TSEchoEchoCResult zero = Ready(h, 0);
    EXPECT_DOUBLE_EQ(zero.inputLevel, (loud.inputLevel + silent.inputLevel) / 2);
}

TEST_F(EchoEchoC, ChannelRulesAndParameters) {
    CSContext* h = Make(2);
    EXPECT_EQ(QDET_GetFrameSize(h), 2000);
    EXPECT_EQ(QDET_SetNChannels(h, 1), qdetErrChannelsNotEven);
    EXPECT_EQ(QDET_GetNChannels(h), 2);
    Feed(h, Signal(2 * 1999, 100));
    EXPECT_EQ(QDET_GetResult(h, 1).ready, 0);
    Feed(h, Signal(2, 100));
    EXPECT_EQ(QDET_GetResult(h, 1).ready, 1);
    // The canceller's step is set and read per input channel only.
    const double beta = 0.5;
    EXPECT_EQ(QDET_SetAny(h, 0, "ECBetta", &beta), qdetErrChannelOutOfRange);
    EXPECT_EQ(QDET_GetAny(h, 0, "ECBetta"), nullptr);
    EXPECT_EQ(QDET_SetAny(h, 1, "ecbetta", &beta), 0);
    EXPECT_EQ(*static_cast<double*>(QDET_GetAny(h, 1, "ECBetta")), 0.5);
    EXPECT_EQ(*static_cast<double*>(QDET_GetAny(h, 2, "ECBetta")), 0.0009765625);
    EXPECT_EQ(QDET_SetAnyT(h, 2, "ECBetta", "x"), qdetErrNullParameterValue);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "LogEnergyCoefficient", "1e2"), qdetErrNullParameterValue);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "SamplesType", "NoCodec"), qdetErrNullParameterValue);
    EXPECT_EQ(QDET_SetCodecType(h, 0, static_cast<ESCodecsTypes>(7)), qdetErrPoorCodecType);
    // A rebuild makes new cancellers with the default step.
    EXPECT_EQ(QDET_SetNChannels(h, 4), 0);
    EXPECT_EQ(*static_cast<double*>(QDET_GetAny(h, 1, "ECBetta")), 0.0009765625);
}

}  // namespace
