/*
 * Drives the echo analyser that CreateEchoBaseProcessor returns. Settings go in by name through
 * SetAny, PutSound hands over a block of 16-bit samples, and IsResulted, GetLastError and
 * GetResult then describe that block. One object serves several blocks in the first test, so each
 * change of a setting is followed by a new PutSound. NAME and kFenq follow the build flavour,
 * which decides the character type of the names and whether their case matters.
 */
#include "libs/sources/common/CSEchoBaseProcessor.h"

#include "tests/support/EchoFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

#if defined(COMMON_FLAVOUR_FENQ)
#define NAME(text) L##text
constexpr bool kFenq = true;
#else
#define NAME(text) text
constexpr bool kFenq = false;
#endif

ECHOTEST_INPUT Settings() { return EchoSearchDefaults(nullptr, 8000, 0); }

// Full scale 1.0 becomes 32767, so 0.3 gives 9830. Input has to stay within -1 .. 1, as the cast
// does not limit it.
std::vector<short> Shorts(const std::vector<float>& x) {
    std::vector<short> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        out[i] = static_cast<short>(std::lrint(x[i] * 32767.0f));
    }
    return out;
}

struct Analyser {
    CSEchoBaseProcessor* p = CreateEchoBaseProcessor();
    ~Analyser() { p->Release(); }
};

TEST(CSEchoBaseProcessor, FindsTheEchoOfABlock) {
    Analyser a;
    ASSERT_NE(a.p, nullptr);
    EXPECT_EQ(a.p->GetFrameSize(), 16);
    ECHOTEST_INPUT in = Settings();
    ASSERT_EQ(a.p->SetAny(NAME("InitStruct"), &in), 0);
    const std::vector<short> x = Shorts(echo_fixtures::NoiseWithEcho(24000, 960, 0.5f, 0.3f));
    EXPECT_EQ(a.p->PutSound(x.data(), static_cast<long>(x.size())), 24000);
    ASSERT_TRUE(a.p->IsResulted());
    EXPECT_EQ(a.p->GetLastError(), 0);
    const ECHOTEST_OUTPUT out = a.p->GetResult();
    ASSERT_EQ(out.count, 1);
    // Pairs hold the delay in seconds, then the level in dB: 960 samples / 8000 Hz = 0.12 s.
    EXPECT_NEAR(out.pairs[0], 0.12f, 1e-6f);
    // An echo of gain 0.5 correlates as 0.5 against 1 + 0.5^2 = 1.25 at lag 0: 20 log10(0.4) =
    // -7.96 dB.
    EXPECT_NEAR(out.pairs[1], 20.0f * std::log10(0.5f / 1.25f), 1.5f);

    // A min delay beyond the echo hides it; a later InitStruct restores the settings.
    const std::int32_t late = 200;
    ASSERT_EQ(a.p->SetAny(NAME("MinDelayMS"), &late), 0);
    a.p->PutSound(x.data(), static_cast<long>(x.size()));
    EXPECT_TRUE(a.p->IsResulted());
    for (int i = 0; i < a.p->GetResult().count; ++i) {
        EXPECT_GT(a.p->GetResult().pairs[2 * i], 0.19f);
    }
    ASSERT_EQ(a.p->SetAny(NAME("InitStruct"), &in), 0);
    a.p->PutSound(x.data(), static_cast<long>(x.size()));
    EXPECT_EQ(a.p->GetResult().count, 1);
    const std::int32_t shortLimit = 100;  // analyses 100 ms: the 120 ms echo is out of reach
    ASSERT_EQ(a.p->SetAny(NAME("LimitBufLenMS"), &shortLimit), 0);
    a.p->PutSound(x.data(), static_cast<long>(x.size()));
    EXPECT_EQ(a.p->GetResult().count, 0);
}

TEST(CSEchoBaseProcessor, BlockWithoutSamplesIsNoResult) {
    Analyser a;
    ECHOTEST_INPUT in = Settings();
    a.p->SetAny(NAME("InitStruct"), &in);
    // An empty block returns 0 just as its length says, so IsResulted and the error code are what
    // tell it from an analysed one.
    EXPECT_EQ(a.p->PutSound(nullptr, 0), 0);
    EXPECT_FALSE(a.p->IsResulted());
    EXPECT_EQ(a.p->GetLastError(), 2);
}

TEST(CSEchoBaseProcessor, ParameterNames) {
    Analyser a;
    const std::int32_t v = 10;
    EXPECT_EQ(a.p->SetAny(nullptr, &v), -1);
    EXPECT_EQ(a.p->SetAny(NAME("MinDelayMS"), nullptr), -1);
    EXPECT_EQ(a.p->SetAny(NAME("NoSuchName"), &v), -1);
    EXPECT_EQ(a.p->SetAny(NAME("WindowFunc"), NAME("Rectangle")), 0);
    EXPECT_EQ(a.p->SetAny(NAME("WindowFunc"), NAME("Hann")), 0);
    EXPECT_EQ(a.p->SetAny(NAME("mindelayms"), &v), kFenq ? -1 : 0);
    EXPECT_EQ(a.p->SetAny(NAME("windowfunc"), NAME("hann")), kFenq ? -1 : 0);
    EXPECT_STREQ(gWinFuncNames[3], NAME("Hann"));
    EXPECT_STREQ(gWinFuncNames[9], NAME("Flat-top"));
}

}  // namespace
