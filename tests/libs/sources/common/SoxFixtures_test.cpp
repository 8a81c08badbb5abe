// The readers against files that sox wrote (tests/data/make_fixtures.sh). The patterns below
// are the ones that script writes; a change to one must be made in both places.
#include "libs/sources/common/CSmartSamples.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

#if defined(COMMON_FLAVOUR_FENQ)
// Picks the 16-bit scaling the tests below expect. With true, a sample v comes back as trunc(v x
// 32767 / 32768), so -32768 reads as -32767; with false it comes back unchanged.
constexpr bool kFenq = true;
#else
constexpr bool kFenq = false;
#endif

// TEST_DATA_DIR has to be defined by the build as a string. The result is a temporary: its c_str()
// lasts until the end of the full expression, long enough for a call but not for keeping the
// pointer.
std::string Fixture(const char* name) {
    return std::string(TEST_DATA_DIR) + "/" + name;
}

// The head places both extremes, zero and -1 first, then a scrambled sequence follows: i = 4 gives
// (10924 + 12345) % 65536 - 32768 = -9499.
int S16(int i) {
    static const int kHead[] = {-32768, 32767, 0, -1};
    return i < 4 ? kHead[i] : (i * 2731 + 12345) % 65536 - 32768;
}

// Same scheme for 24 bits: i = 2 gives 1398106 + 4321 - 8388608 = -6986181. The product fits an
// int up to i = 3071, well above the 240 samples used here.
int S24(int i) {
    static const int kHead[] = {-8388608, 8388607};
    return i < 2 ? kHead[i] : (i * 699053 + 4321) % 16777216 - 8388608;
}

// Needs 64-bit arithmetic, since the product passes the int range from i = 8 on. For i = 2 it is
// 572662306 + 98765 - 2147483648 = -1574722577.
std::int64_t S32(int i) {
    static const std::int64_t kHead[] = {-2147483648LL, 2147483647LL};
    return i < 2 ? kHead[i] : (i * 286331153LL + 98765) % 4294967296LL - 2147483648LL;
}

// Copies n samples out of the store. The pointer is not tested, so the read must have succeeded
// before, and n may go up to the capacity, where the appended zeros end.
std::vector<float> Floats(CSmartSamples& s, int n) {
    const float* p = s.GetFloatSamples();
    return std::vector<float>(p, p + n);
}

// A fixture and what the store must report after reading it. A kind of 1 is a WAV file and 0 a raw
// one; sample gives the expected float at an index below frames.
struct MonoCase {
    const char* file;
    int format;
    int frames;
    int rate;
    int power;
    int capacity;  // frames + max(4 x 2^(power-1), rate)
    int kind;
    std::function<float(int)> sample;
};

// Compares floats for exact equality over the whole capacity, so that both the decoding and the
// zeros behind the signal are covered.
TEST(SoxFixtures, EveryMonoEncoding) {
    // Dividing a 16-bit or 24-bit integer by a power of two is exact in a float. A 32-bit one may
    // not fit the 24-bit significand, so s32 divides in double and rounds once: 2147483647 becomes
    // 1.0f.
    const auto s16 = [](int i) { return static_cast<float>(S16(i)) / 32768.0f; };
    // The 8-bit fixture has 256 frames, one for each code: 0 gives -1.0, 128 gives 0.0 and 255
    // gives 127/128.
    const auto u8 = [](int i) { return static_cast<float>(i - 128) / 128.0f; };
    const auto s24 = [](int i) { return static_cast<float>(S24(i)) / 8388608.0f; };
    const auto s32 = [](int i) { return static_cast<float>(S32(i) / 2147483648.0); };
    const MonoCase cases[] = {
        {"pcm16.wav", eSFPcm16, 240, 8000, 13, 240 + 16384, 1, s16},
        {"pcm8.wav", eSFPcm8, 256, 8000, 13, 256 + 16384, 1, u8},
        {"pcm24.wav", eSFPcm24, 240, 8000, 13, 240 + 16384, 1, s24},
        {"pcm24_ext.wav", eSFPcm24, 240, 8000, 13, 240 + 16384, 1, s24},
        {"pcm32.wav", eSFPcm32, 240, 8000, 13, 240 + 16384, 1, s32},
        {"pcm32_ext.wav", eSFPcm32, 240, 8000, 13, 240 + 16384, 1, s32},
        {"float32.wav", eSFFloat32, 240, 8000, 13, 240 + 16384, 1, s16},
        {"pcm16_16000.wav", eSFPcm16, 240, 16000, 14, 240 + 32768, 1, s16},
        {"pcm16_44100.wav", eSFPcm16, 240, 44100, 16, 240 + 131072, 1, s16},
        {"pattern.pcm", eSFPcm16, 240, 8000, 13, 240 + 16384, 0, s16},
        {"pattern.PCM", eSFPcm16, 240, 8000, 13, 240 + 16384, 0, s16},
    };
    for (const MonoCase& c : cases) {
        SCOPED_TRACE(c.file);
        CSmartSamples s;
        ASSERT_EQ(s.ReadFromFile(Fixture(c.file).c_str(), 0), 0);
        EXPECT_EQ(s.GetSampleType(), c.format);
        EXPECT_EQ(s.GetFileKind(), c.kind);
        EXPECT_EQ(s.GetNChannels(), 1);
        EXPECT_EQ(s.GetSampleRate(), c.rate);
        EXPECT_EQ(s.GetFFTPower(), c.power);
        // Half a second of zeros is counted with the samples: 240 + 4000 at 8000 Hz, 240 + 22050
        // at 44100 Hz.
        EXPECT_EQ(s.GetNSamples(), c.frames + c.rate / 2);
        // Fatal on a mismatch, because the copy below takes its length from the expected capacity
        // and would read past a smaller buffer.
        ASSERT_EQ(s.GetCapacity(), c.capacity);
        const std::vector<float> got = Floats(s, c.capacity);
        for (int i = 0; i < c.capacity; ++i) {
            ASSERT_EQ(got[static_cast<std::size_t>(i)], i < c.frames ? c.sample(i) : 0.0f) << i;
        }
    }
}

// Reads the same 16-bit pattern as interleaved frames and recomputes the mix by hand. Frame 0 of
// ch2.wav holds -32768 and 32767, so with weights of 0.5 its mix is -1/65536.
TEST(SoxFixtures, ChannelLayoutsAreMixedOrSelected) {
    struct Case {
        const char* file;
        int channels;
        int selected;
        std::vector<float> weights;
    };

    // A selection of -1 asks for the mix. A selected channel is the same sum with weight 1 for
    // that channel and 0 for the others.
    const Case cases[] = {
        {"ch2.wav", 2, -1, {0.5f, 0.5f}},
        {"ch2.wav", 2, 1, {0.0f, 1.0f}},
        {"ch3.wav", 3, -1, {0.5f, 0.5f, 1.0f}},
        {"ch4.wav", 4, -1, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"ch6.wav", 6, -1, {0.25f, 0.25f, 0.25f, 0.25f, 1.0f, 1.0f}},
        {"ch6.wav", 6, 4, {0, 0, 0, 0, 1.0f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", selected " + std::to_string(c.selected));
        CSmartSamples s;
        s.SelectChannel(c.selected);
        ASSERT_EQ(s.ReadFromFile(Fixture(c.file).c_str(), 0), 0);
        // The 240 values are shared among the channels: 120 frames for two, 80 for three, 60 for
        // four and 40 for six.
        const int frames = 240 / c.channels;
        EXPECT_EQ(s.GetNChannels(), c.channels);
        EXPECT_EQ(s.GetSampleType(), eSFPcm16);
        EXPECT_EQ(s.GetNSamples(), frames + 4000);
        // Takes one float more than there are frames, to see that the zeros start right after the
        // last one.
        const std::vector<float> got = Floats(s, frames + 1);
        for (int j = 0; j < frames; ++j) {
            float sum = 0.0f;  // single precision, channel by channel
            for (int ch = 0; ch < c.channels; ++ch) {
                sum += c.weights[static_cast<std::size_t>(ch)] *
                       (static_cast<float>(S16(j * c.channels + ch)) / 32768.0f);
            }
            ASSERT_EQ(got[static_cast<std::size_t>(j)], sum) << j;
        }
        EXPECT_EQ(got[static_cast<std::size_t>(frames)], 0.0f);
    }
}

TEST(SoxFixtures, AChannelTheFileDoesNotHaveIsRefused) {
    for (const char* file : {"pcm16.wav", "ch2.wav", "ch6.wav"}) {
        SCOPED_TRACE(file);
        CSmartSamples probe;
        ASSERT_EQ(probe.ReadFileHeader(Fixture(file).c_str()), 0);
        CSmartSamples s;
        // Channels count from 0, so the channel count is the first number out of range: 2 for
        // ch2.wav, which has channels 0 and 1.
        s.SelectChannel(probe.GetNChannels());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(s.ReadFromFile(Fixture(file).c_str(), 0), -4);
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(s.Check());
    }
}

// sox writes 32-bit float with the plain float tag; the fixture script gives the same samples
// sox's own extensible header with the IEEE float subformat.
TEST(SoxFixtures, ExtensibleFloatReadsAsItsPcmTwin) {
    CSmartSamples ext;
    CSmartSamples pcm;
    ASSERT_EQ(ext.ReadFromFile(Fixture("float32_ext.wav").c_str(), 0), 0);
    ASSERT_EQ(pcm.ReadFromFile(Fixture("pcm16.wav").c_str(), 0), 0);
    EXPECT_EQ(ext.GetSampleType(), eSFFloat32);
    ASSERT_EQ(ext.GetNSamples(), pcm.GetNSamples());
    // Covers the zeros up to the capacity too; vectors of different length would also compare
    // unequal.
    EXPECT_EQ(Floats(ext, ext.GetCapacity()), Floats(pcm, pcm.GetCapacity()));
}

// Under the plain tags and under an extensible header with the G.711 subformat GUID.
TEST(SoxFixtures, G711MatchesTheDecodingOfSox) {
    const char* pairs[][2] = {{"alaw.wav", "alaw_as_pcm16.wav"},
                              {"mulaw.wav", "mulaw_as_pcm16.wav"},
                              {"alaw_ext.wav", "alaw_as_pcm16.wav"},
                              {"mulaw_ext.wav", "mulaw_as_pcm16.wav"}};
    // Runs parallel to the pairs above, index by index: the plain and the extensible header must
    // report the same format.
    const int formats[] = {eSFALaw, eSFMuLaw, eSFALaw, eSFMuLaw};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(pairs[k][0]);
        CSmartSamples coded;
        CSmartSamples linear;
        ASSERT_EQ(coded.ReadFromFile(Fixture(pairs[k][0]).c_str(), 0), 0);
        ASSERT_EQ(linear.ReadFromFile(Fixture(pairs[k][1]).c_str(), 0), 0);
        EXPECT_EQ(coded.GetSampleType(), formats[k]);
        ASSERT_EQ(coded.GetNSamples(), 240 + 4000);
        EXPECT_EQ(Floats(coded, 240), Floats(linear, 240));
        // Lossy: the coded pattern is near, not equal to, the 16-bit one.
        EXPECT_NE(Floats(coded, 240)[4], static_cast<float>(S16(4)) / 32768.0f);
        // S16(4) is -9499. At that level both laws step by 512, so the coding error is about
        // 256/32768 = 0.008 at most, inside the 0.02 allowed.
        EXPECT_NEAR(Floats(coded, 240)[4], static_cast<float>(S16(4)) / 32768.0f, 0.02);
    }
}

TEST(SoxFixtures, UnsupportedEncodingsAreRefused) {
    for (const char* file : {"float64.wav", "ima_adpcm.wav", "ms_adpcm.wav", "gsm.wav"}) {
        SCOPED_TRACE(file);
        CSmartSamples s;
        EXPECT_EQ(s.ReadFromFile(Fixture(file).c_str(), 0), -2);
        EXPECT_FALSE(s.Check());
        // The header-only call must refuse with the same code as the full read, so a caller may
        // use it as a check beforehand.
        EXPECT_EQ(s.ReadFileHeader(Fixture(file).c_str()), -2);
    }
}

TEST(SoxFixtures, ShortViewRoundTrip) {
    CSmartSamples s;
    ASSERT_EQ(s.ReadFromFile(Fixture("pcm16.wav").c_str(), 0), 0);
    const std::int16_t* v = s.GetShortSamples();
    // The fenq truncation goes towards zero: -32768 becomes -32767, 32767 becomes 32766 and -1
    // becomes 0.
    for (int i = 0; i < 240; ++i) {
        // wexa returns a 16-bit source exactly; fenq as trunc(v x 32767 / 32768).
        const int expected = kFenq ? static_cast<int>(S16(i) * 32767.0 / 32768.0) : S16(i);
        ASSERT_EQ(v[i], expected) << i;
    }
    EXPECT_EQ(v[240], 0);
}

TEST(SoxFixtures, CutTakesTheAppendedZerosFirst) {
    // As wexa does: cut 5 ms and 10 ms, then leave out the last half second.
    CSmartSamples s;
    ASSERT_EQ(s.ReadFromFile(Fixture("pcm16.wav").c_str(), 0), 0);
    const std::int16_t* v = s.GetShortSamples();
    ASSERT_EQ(s.CutSamples(5, 10), 0);
    // At 8000 Hz, 5 ms are 40 samples and 10 ms are 80, which leaves 4120 of the 4240.
    ASSERT_EQ(s.GetNSamples(), 240 + 4000 - 40 - 80);
    const int kept = s.GetNSamples() - 4000;
    EXPECT_EQ(kept, 240 - 40 - 80);
    // The 80 samples cut from the end were appended zeros, so pattern samples 40 to 239 are still
    // there. They must be exact floats even though the short view was made first, which in fenq is
    // lossy.
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(s.GetFloatSamples()[i], static_cast<float>(S16(i + 40)) / 32768.0f) << i;
    }
    v = s.GetShortSamples();
    EXPECT_EQ(v[200], 0);
}

TEST(SoxFixtures, TrimsRemoveTheZerosAroundTheSignal) {
    // pcm16_padded.wav: 80 zeros, the 240 samples, 160 zeros; 4000 more after the read.
    // At 20 dB only the pattern's samples 2 and 3 (0 and -1) are quiet.
    CSmartSamples s;
    ASSERT_EQ(s.ReadFromFile(Fixture("pcm16_padded.wav").c_str(), 0), 0);
    ASSERT_EQ(s.GetNSamples(), 480 + 4000);
    s.GetShortSamples();
    s.TrimIt(20.0);
    // The signal lies at 80 to 319; the trim drops what is before and after it, the half second
    // included.
    ASSERT_EQ(s.GetNSamples(), 240);
    EXPECT_EQ(s.GetFloatSamples()[0], -1.0f);
    EXPECT_EQ(s.GetFloatSamples()[239], static_cast<float>(S16(239)) / 32768.0f);
    EXPECT_EQ(s.GetFloatSamples()[240], 0.0f);

    CSmartSamples t;
    ASSERT_EQ(t.ReadFromFile(Fixture("pcm16_padded.wav").c_str(), 0), 0);
    t.GetShortSamples();
    double headMs = 0.0;
    double tailMs = 0.0;
    t.TrimIt(20.0, headMs, tailMs);
    EXPECT_DOUBLE_EQ(headMs, 10.0);  // 80 samples
    // n - end - 4000 = 4480 - 319 - 4000 = 161 samples: the zeros and the end point itself.
    EXPECT_DOUBLE_EQ(tailMs, 161 * 1000.0 / 8000.0);
    EXPECT_EQ(t.GetNSamples(), 240);
    EXPECT_EQ(t.GetShortSamples()[0], kFenq ? -32767 : -32768);

    // A loud first sample: the store is left as it is, tail and all.
    CSmartSamples u;
    // This fixture starts with -32768, full scale, so there is no quiet head at index 0.
    ASSERT_EQ(u.ReadFromFile(Fixture("pcm16.wav").c_str(), 0), 0);
    u.GetShortSamples();
    u.TrimIt(20.0);
    EXPECT_EQ(u.GetNSamples(), 240 + 4000);
}

TEST(SoxFixtures, StandardInputFormOfTheRawFile) {
    std::FILE* f = std::fopen(Fixture("pattern.pcm").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    CSmartSamples s;
    ::testing::internal::CaptureStdout();
    const int code = s.ReadRawAudioFromStream(f, 8000, 1, 0);
    // Pushes out text still held in the stdout buffer before the capture is read.
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Read from stream: 480 bytes\n");
    // The reader leaves the stream open, so the caller closes it.
    std::fclose(f);
    ASSERT_EQ(code, 0);
    CSmartSamples file;
    ASSERT_EQ(file.ReadFromFile(Fixture("pcm16.wav").c_str(), 0), 0);
    EXPECT_EQ(s.GetNSamples(), file.GetNSamples());
    EXPECT_EQ(Floats(s, s.GetCapacity()), Floats(file, file.GetCapacity()));
}

TEST(SoxFixtures, HeaderOnly) {
    CSmartSamples s;
    ASSERT_EQ(s.ReadFileHeader(Fixture("pcm24_ext.wav").c_str()), 0);
    EXPECT_EQ(s.GetSampleType(), eSFPcm24);
    EXPECT_EQ(s.GetNChannels(), 1);
    EXPECT_EQ(s.GetSampleRate(), 8000);
    // 240 frames of 3 bytes make 720: after a header-only read this count is in bytes, not
    // samples.
    EXPECT_EQ(s.GetNSamples(), 720);  // bytes after the data size field
    EXPECT_FALSE(s.Check());
    // A second header read on the same store replaces the values of the first.
    ASSERT_EQ(s.ReadFileHeader(Fixture("ch6.wav").c_str()), 0);
    EXPECT_EQ(s.GetNChannels(), 6);
}

}  // namespace
