/*
 * Checks the echo finder on noise with a delayed copy of itself mixed in, on inputs that must give
 * no echo, and on speech fixtures. Most tests build a sample vector, wrap it with Input, adjust a
 * few settings and pass it to Find, which runs a new finder and returns the echoes as delay and
 * level. Two tests call the finder's static helpers directly, and one keeps a single finder across
 * runs to show that nothing carries over.
 */
#include "libs/sources/common/CEchoLib.h"

#include "tests/support/EchoFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using echo_fixtures::NoiseWithEcho;

constexpr float kLevelTol = 1.5f;  // dB: the noise's own correlation spreads the peak a little

// The mono echo detector's search settings over x at 8000 Hz.
ECHOTEST_INPUT Input(std::vector<float>& x) {
    // The settings are built on x's own buffer, so x must stay alive and keep its size until run
    // has returned.
    return EchoSearchDefaults(x.data(), 8000, static_cast<std::int64_t>(x.size()));
}

// The echoes of one run as (delay s, level dB); the pair array is freed here.
std::vector<std::pair<float, float>> Find(ECHOTEST_INPUT in, int expectedCode = 0) {
    echo_lib::CEchoLib finder;
    // The count starts at -1, so a run that leaves the output untouched fails the check after the
    // loop: -1 is not 0, yet the pointer is still null.
    ECHOTEST_OUTPUT out{-1, nullptr};
    EXPECT_EQ(finder.run(&in, &out), expectedCode);
    std::vector<std::pair<float, float>> echoes;
    for (int i = 0; i < out.count; ++i) {
        // Pairs are interleaved: echo 1 has its delay in element 2 and its level in element 3.
        echoes.emplace_back(out.pairs[2 * i], out.pairs[2 * i + 1]);
    }
    EXPECT_EQ(out.count == 0, out.pairs == nullptr);
    std::free(out.pairs);
    return echoes;
}

// The candidates above the threshold in lag order against the plain steps: all lags sorted by
// value (stably), the leading ones above T, sorted by lag; values with many ties.
TEST(CEchoLib, CandidatesAboveTheThresholdWithoutTheValueSort) {
    using echo_lib::CEchoLib;
    std::srand(17);
    std::vector<float> a(3000);
    for (float& v : a) {
        // Multiples of 0.25 from 0 to 9.75: at most 40 different values over 3000 lags give the
        // ties, and as exact floats they can be compared for equality.
        v = static_cast<float>(std::rand() % 40) * 0.25f;
    }
    // -1 keeps every lag and 20 keeps none. 4.0, 9.5 and 9.75 occur as values themselves, so they
    // show that a value equal to T is left out: at 9.5 just the 9.75 entries stay.
    for (const double T : {-1.0, 4.0, 9.5, 9.75, 20.0}) {
        SCOPED_TRACE(T);
        std::vector<CEchoLib::TLagValue> plain;
        for (std::int32_t lag = 100; lag < 2900; ++lag) {
            plain.push_back({lag, a[static_cast<std::size_t>(lag)]});
        }
        const std::size_t all = plain.size();
        std::stable_sort(plain.begin(), plain.end(), CEchoLib::coefs_by_value);
        std::size_t k = 0;
        // Stopping at the first value not above T relies on the sort having put the largest values
        // first.
        while (k < plain.size() && plain[k].value > T) {
            ++k;
        }
        plain.resize(k);
        std::stable_sort(plain.begin(), plain.end(), CEchoLib::coefs_by_position);
        std::int64_t total = 0;
        const std::vector<CEchoLib::TLagValue> fast =
            CEchoLib::CandidatesAbove(a, 100, 2900, T, total);
        // The total counts all lags searched, 2900 - 100 = 2800, whatever T is, not the ones kept.
        EXPECT_EQ(total, static_cast<std::int64_t>(all));
        ASSERT_EQ(fast.size(), plain.size());
        for (std::size_t i = 0; i < k; ++i) {
            ASSERT_EQ(fast[i].lag, plain[i].lag);
            ASSERT_EQ(fast[i].value, plain[i].value);
        }
    }
}

TEST(CEchoLib, PowersOfTwo) {
    EXPECT_EQ(echo_lib::CEchoLib::NextPow2(0), 1u);
    EXPECT_EQ(echo_lib::CEchoLib::NextPow2(1), 1u);
    EXPECT_EQ(echo_lib::CEchoLib::NextPow2(2), 2u);
    // The result is an exponent p, at least 1, with 2^p strictly above the argument: 32767 gives
    // 15, while 32768 itself already needs the next size, 65536.
    EXPECT_EQ(echo_lib::CEchoLib::NextPow2(32767), 15u);
    EXPECT_EQ(echo_lib::CEchoLib::CalculateFftSize(32767), 32768u);
    EXPECT_EQ(echo_lib::CEchoLib::CalculateFftSize(32768), 65536u);
}

TEST(CEchoLib, NullInputAndSamples) {
    echo_lib::CEchoLib finder;
    ECHOTEST_OUTPUT out{7, nullptr};
    EXPECT_EQ(finder.run(nullptr, &out), 1);
    EXPECT_EQ(out.count, 7);  // untouched
    ECHOTEST_INPUT in{};
    // A missing sample pointer has its own code, 2, and unlike the null input it resets the count,
    // here from 7 to 0.
    EXPECT_EQ(finder.run(&in, &out), 2);
    EXPECT_EQ(out.count, 0);
}

TEST(CEchoLib, NoiseWithHalfAmplitudeCopy) {
    // 20 log10(0.5 / 1.25): the copy's share of the block's own correlation.
    const float expected = 20.0f * std::log10(0.5f / 1.25f);
    for (const int delay : {400, 800, 960, 2000}) {
        SCOPED_TRACE(delay);
        std::vector<float> x = NoiseWithEcho(32768, static_cast<std::size_t>(delay), 0.5f, 0.3f);
        const auto echoes = Find(Input(x));
        ASSERT_EQ(echoes.size(), 1u);
        // One sample is 0.000125 s, so this tolerance demands the exact lag.
        EXPECT_NEAR(echoes[0].first, delay / 8000.0f, 1e-6f);
        // 0.5 / 1.25 = 0.4 is about -7.96 dB, so levels from about -9.5 to -6.5 dB pass.
        EXPECT_NEAR(echoes[0].second, expected, kLevelTol);
    }
}

TEST(CEchoLib, QuietOrConstantBlockHasNoEcho) {
    std::vector<float> constant(32768, 0.25f);  // RMS passes, the correlation is 0 everywhere
    EXPECT_TRUE(Find(Input(constant)).empty());
    // The same delay and gain are found at amplitude 0.3, so here the low level alone must
    // suppress the echo.
    std::vector<float> quiet = NoiseWithEcho(32768, 800, 0.5f, 1e-5f);
    EXPECT_TRUE(Find(Input(quiet)).empty());
}

TEST(CEchoLib, AntiphaseFindsAnInvertedCopy) {
    std::vector<float> x = NoiseWithEcho(32768, 800, -0.5f, 0.3f);
    ECHOTEST_INPUT in = Input(x);
    const auto found = Find(in);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].first, 0.1f, 1e-6f);
    in.isUseAntiphase = false;
    // Other lags may still be reported, but none within 30 ms of the inverted copy; an empty
    // result passes too.
    for (const auto& e : Find(in)) {
        EXPECT_GT(std::fabs(e.first - 0.1f), 0.03f);
    }
}

TEST(CEchoLib, EveryCandidateAboveTheGlobalThresholdGivesNone) {
    std::vector<float> x(32768);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = std::sin(static_cast<float>(i) * 0.001f);  // positive correlation at every lag
    }
    ECHOTEST_INPUT in = Input(x);
    in.globalFactor = 0.0f;
    in.bufferLimitMs = 500;
    EXPECT_TRUE(Find(in).empty());
}

TEST(CEchoLib, CloseLagsMergeIntoTheStrongerOne) {
    std::vector<float> x = NoiseWithEcho(32768, 800, 0.5f, 0.3f);
    const std::vector<float> y = NoiseWithEcho(32768, 880, 0.3f, 0.3f);
    // With gain 0 this is the plain noise contained in y, as the calls share the default seed;
    // subtracting it leaves the copy alone.
    const std::vector<float> base = NoiseWithEcho(32768, 0, 0.0f, 0.3f);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] += y[i] - base[i];  // a second copy 10 ms later at 0.3
    }
    const auto echoes = Find(Input(x));
    ASSERT_EQ(echoes.size(), 1u);
    EXPECT_NEAR(echoes[0].first, 0.1f, 1e-6f);
}

TEST(CEchoLib, SettingsWithoutALagRangeGiveNoEcho) {
    std::vector<float> x = NoiseWithEcho(32768, 800, 0.5f, 0.3f);

    struct Case {
        const char* name;
        int minDelayMs;
        int bufferLimitMs;
        float spanMs;
    };

    // The block has an echo at 100 ms that the unchanged settings find, so an empty result comes
    // from the case's values. In the second case 50 + 50 ms just meets the 100 ms limit, which
    // already leaves no range. Find also expects code 0, so such settings are not errors.
    const Case cases[] = {
        {"negative min delay", -50, 10000, 25.0f},
        {"delay plus span reach the length", 50, 100, 50.0f},
        {"one lag left", 0, 0, 0.0f},
        {"negative span", 50, 10000, -25.0f},
        {"negative limit", 50, -1, 25.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ECHOTEST_INPUT in = Input(x);
        in.minDelayMs = c.minDelayMs;
        in.bufferLimitMs = c.bufferLimitMs;
        in.spanMs = c.spanMs;
        EXPECT_TRUE(Find(in).empty());
    }
}

TEST(CEchoLib, FailedLowPassDesignAnalysesUnfiltered) {
    std::vector<float> x = NoiseWithEcho(32768, 800, 0.5f, 0.3f);
    ECHOTEST_INPUT in = Input(x);
    in.isLPFir = true;
    in.lpPass = 3000.0f;
    in.lpStop = 2000.0f;  // crossed edges
    const auto echoes = Find(in);
    ASSERT_EQ(echoes.size(), 1u);
    EXPECT_NEAR(echoes[0].first, 0.1f, 1e-6f);
    in.lpPass = 2000.0f;  // a valid design filters first and still finds it
    in.lpStop = 3000.0f;
    const auto filtered = Find(in);
    ASSERT_FALSE(filtered.empty());
    // Filtering may blur the peak, so the tolerance is 2 ms, or 16 samples, and further echoes are
    // allowed.
    EXPECT_NEAR(filtered[0].first, 0.1f, 0.002f);
}

TEST(CEchoLib, EqualSizedBlocksReuseTheFinder) {
    echo_lib::CEchoLib finder;
    for (const int delay : {800, 1600}) {
        // The delay doubles as the seed, so the second block differs in its noise as well as its
        // echo.
        std::vector<float> x = NoiseWithEcho(32768, static_cast<std::size_t>(delay), 0.5f, 0.3f,
                                             static_cast<std::uint32_t>(delay));
        ECHOTEST_INPUT in = Input(x);
        ECHOTEST_OUTPUT out{};
        ASSERT_EQ(finder.run(&in, &out), 0);
        // The correlation is linear: no mirror of the echo at 32768 - delay.
        ASSERT_EQ(out.count, 1);
        EXPECT_NEAR(out.pairs[0], delay / 8000.0f, 1e-6f);
        std::free(out.pairs);
    }
}

// sox's "echo 0.8 0.9 D 0.5" on speech: one echo at D, about 20 log10(0.5 / 1.25) dB.
TEST(CEchoLib, SoxEchoOnSpeech) {
    std::vector<short> clean = echo_fixtures::ReadRaw("speech.raw");
    if (clean.empty()) {
        GTEST_SKIP() << "no echo fixtures (sox or espeak-ng missing)";
    }
    const auto asFloat = [](const std::vector<short>& s) {
        std::vector<float> x(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            x[i] = static_cast<float>(s[i]) / 32767.0f;
        }
        return x;
    };
    std::vector<float> x = asFloat(clean);
    // The clean speech must give nothing, or the echoes found below could come from the voice
    // itself.
    EXPECT_TRUE(Find(Input(x)).empty());
    for (const int ms : echo_fixtures::kDelaysMs) {
        SCOPED_TRACE(ms);
        std::vector<float> e = asFloat(echo_fixtures::ReadRaw(echo_fixtures::EchoName(ms)));
        const auto echoes = Find(Input(e));
        ASSERT_FALSE(echoes.empty());
        // Speech may yield several echoes, so the one with the highest level is compared with the
        // delay that was added.
        const auto strongest =
            *std::max_element(echoes.begin(), echoes.end(),
                              [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_NEAR(strongest.first, ms / 1000.0f, 0.002f);
        EXPECT_NEAR(strongest.second, 20.0f * std::log10(0.5f / 1.25f), 2.0f);
    }
}

}  // namespace
