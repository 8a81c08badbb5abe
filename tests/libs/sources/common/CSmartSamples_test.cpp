/*
 * Exercises a sample store that keeps a float array and derives 8-, 16- and 32-bit integer views
 * from it on request. Asking for a view makes it current, and a current view is handed out again
 * as it stands, edits included. Going back to float and asking again rebuilds the integer view, so
 * the order in which a test reads the two decides what it sees. Edits of the 16-bit view reach the
 * float array through ApplayFromShort. The builds scale floats to integers differently, and kFenq
 * picks the expected numbers.
 */
#include "libs/sources/common/CSmartSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// One float operation away from the exact value.
constexpr double kTol = 1e-6;

#if defined(COMMON_FLAVOUR_FENQ)
constexpr bool kFenq = true;
#else
constexpr bool kFenq = false;
#endif

// Copies the values out, since later calls may edit or rebuild the array behind the pointer. The
// call makes the 16-bit view current, which TrimIt depends on. The view must hold at least n
// entries.
std::vector<std::int16_t> ShortView(CSmartSamples& s, int n) {
    const std::int16_t* v = s.GetShortSamples();
    return std::vector<std::int16_t>(v, v + n);
}

// Makes the float view current as a side effect, so a 16-bit view read afterwards is built anew.
// Tests that want to see what an operation did to the 16-bit view itself call ShortView first.
std::vector<float> FloatView(CSmartSamples& s, int n) {
    const float* v = s.GetFloatSamples();
    return std::vector<float>(v, v + n);
}

// A store whose 16-bit view holds exactly these values (in both builds) and is current.
void SetShortsExactly(CSmartSamples& s, const std::vector<std::int16_t>& values) {
    // This call gives the store its length. Its values alone would not do: in the fenq build 1000
    // is stored as 1000 / 32768 and read back as 999, hence the direct writes into the view below.
    s.SetFromShort(values.data(), static_cast<int>(values.size()));
    std::int16_t* view = s.GetShortSamples();
    for (std::size_t i = 0; i < values.size(); ++i) {
        view[i] = values[i];
    }
    // Carries the written values into the float array; without it the next rebuild of the view
    // would bring back the scaled ones.
    ASSERT_TRUE(s.ApplayFromShort());
}

TEST(CSmartSamples, FreshStoreAndReset) {
    CSmartSamples s;
    EXPECT_FALSE(s.Check());
    EXPECT_EQ(s.GetFileKind(), -1);
    EXPECT_EQ(s.GetSampleType(), eSFNone);
    EXPECT_EQ(s.GetCurrentView(), eSmtFloat);
    EXPECT_EQ(s.GetSelectedChannel(), -1);
    EXPECT_EQ(s.GetNSamples(), 0);
    EXPECT_EQ(s.GetFFTPower(), 0);
    EXPECT_EQ(s.GetSoundTime(), 0.0f);
    EXPECT_EQ(s.GetFloatSamples(), nullptr);

    const std::int16_t samples[] = {1, 2, 3};
    s.SetFromShort(samples, 3);
    s.GetShortSamples();
    s.Reset();
    EXPECT_FALSE(s.Check());
    EXPECT_EQ(s.GetCurrentView(), eSmtFloat);
    EXPECT_EQ(s.GetNSamples(), 0);
    EXPECT_EQ(s.GetSampleRate(), 0);
    EXPECT_EQ(s.GetNChannels(), 0);
    EXPECT_EQ(s.GetSampleBits(), 0);
    EXPECT_EQ(s.GetFFTPower(), 0);
    EXPECT_EQ(s.GetFFTHalfBufferSize(), 4096);  // kept by Reset
}

TEST(CSmartSamples, ChannelIsSelectedBeforeSamplesOnly) {
    CSmartSamples s;
    // The selection survives Reset, and once samples are present SelectChannel throws and leaves
    // the old number in place. Changing the channel of a filled store therefore takes a Reset
    // first, as the end of this test does.
    s.SelectChannel(1);
    s.Reset();
    EXPECT_EQ(s.GetSelectedChannel(), 1);

    const std::int16_t samples[] = {1, 2};
    s.SetFromShort(samples, 2);
    try {
        s.SelectChannel(0);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Channel has to be selected before file read!");
    }
    EXPECT_EQ(s.GetSelectedChannel(), 1);
    s.Reset();
    s.SelectChannel(-1);
    EXPECT_EQ(s.GetSelectedChannel(), -1);
}

TEST(CSmartSamples, SetFromShortAndFloat) {
    CSmartSamples s;
    const std::int16_t shorts[] = {-32768, 16384, 1};
    s.SetFromShort(shorts, 3);
    // Division by 32768, a power of two, is exact in float, which is why the comparison needs no
    // tolerance.
    EXPECT_EQ(FloatView(s, 3), (std::vector<float>{-1.0f, 0.5f, 1.0f / 32768.0f}));
    EXPECT_EQ(s.GetNSamples(), 3);
    EXPECT_EQ(s.GetCapacity(), 3);  // no zeros appended
    EXPECT_EQ(s.GetNChannels(), 1);
    EXPECT_EQ(s.GetSampleRate(), 8000);
    EXPECT_EQ(s.GetSampleBits(), 16);
    // The half buffer is half of 2^13 = 8192 points, that is 4096.
    EXPECT_EQ(s.GetFFTPower(), 13);
    EXPECT_EQ(s.GetFFTHalfBufferSize(), 4096);
    EXPECT_FLOAT_EQ(s.GetSoundTime(), 3.0f / 8000.0f);

    const float floats[] = {0.25f, -2.0f};
    s.SetFromFloat(floats, 2);
    // Values beyond full scale stay as given in the float array; limiting happens when an integer
    // view is built.
    EXPECT_EQ(FloatView(s, 2), (std::vector<float>{0.25f, -2.0f}));
    EXPECT_EQ(s.GetCapacity(), 2);

    // A null pointer or a zero count empties the store instead of keeping the earlier samples. The
    // Add methods differ: there such input changes nothing.
    s.SetFromFloat(nullptr, 5);
    EXPECT_FALSE(s.Check());
    EXPECT_EQ(s.GetNSamples(), 0);
    s.SetFromShort(shorts, 0);
    EXPECT_FALSE(s.Check());
}

TEST(CSmartSamples, ShortViewScaleOfEachBuild) {
    CSmartSamples s;
    const std::vector<std::int16_t> in = {32767, -32768, 1, -1, 0, 12345};
    s.SetFromShort(in.data(), static_cast<int>(in.size()));
    // wexa gives a 16-bit source back exactly; fenq as trunc(v x 32767 / 32768).
    const std::vector<std::int16_t> expected =
        kFenq ? std::vector<std::int16_t>{32766, -32767, 0, 0, 0, 12344} : in;
    EXPECT_EQ(ShortView(s, 6), expected);
    EXPECT_EQ(s.GetCurrentView(), eSmtInt16);
}

TEST(CSmartSamples, IntegerViewsLimitAndMapNonFinite) {
    CSmartSamples s;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> in = {1.0f, 1.5f, -1.0f, -2.0f, nan, kInf, -kInf, 0.5f, 1e30f};
    s.SetFromFloat(in.data(), static_cast<int>(in.size()));
    const int n = static_cast<int>(in.size());

    // The fenq build scales by 32767 and truncates, so -1.0 gives -32767 and only values further
    // out reach -32768; 0.5 gives 16383.5, cut to 16383. The other build scales by 32768: 0.5
    // gives 16384, and 1.0 would give 32768 and is limited to 32767. NaN becomes 0 and the
    // infinities become the limits.
    const std::vector<std::int16_t> shorts =
        kFenq ? std::vector<std::int16_t>{32767, 32767,  -32767, -32768, 0,
                                          32767, -32768, 16383,  32767}
              : std::vector<std::int16_t>{32767, 32767,  -32768, -32768, 0,
                                          32767, -32768, 16384,  32767};
    EXPECT_EQ(ShortView(s, n), shorts);

    // Bytes are scaled by 127 in both builds: -1.0 gives -127, 0.5 gives 63.5 cut to 63, and -128
    // appears only for input below -1.0.
    const auto* bytes = static_cast<const std::int8_t*>(s.GetPSamplesArray(eSmtInt8));
    EXPECT_EQ(std::vector<std::int8_t>(bytes, bytes + n),
              (std::vector<std::int8_t>{127, 127, -127, -128, 0, 127, -128, 63, 127}));
    EXPECT_EQ(s.GetCurrentView(), eSmtInt8);

    // The scale is 2^31, so 0.5 gives 1073741824. For 1.0 the product is one more than the type
    // can hold and is limited to the maximum.
    const auto* words = static_cast<const std::int32_t*>(s.GetPSamplesArray(eSmtInt32));
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(std::vector<std::int32_t>(words, words + n),
              (std::vector<std::int32_t>{kMax, kMax, kMin, kMin, 0, kMax, kMin, 1073741824, kMax}));

    // ApplayFromFloat scales by 32768 in both builds.
    s.GetShortSamples();
    // Refills the existing 16-bit view, which stays current, so the reads below return these
    // values instead of a rebuild. In the fenq build -1.0 therefore reads -32768 here, against
    // -32767 above. The view has to exist first, hence the GetShortSamples call.
    ASSERT_TRUE(s.ApplayFromFloat());
    EXPECT_EQ(s.GetShortSamples()[2], -32768);
    EXPECT_EQ(s.GetShortSamples()[7], 16384);
}

TEST(CSmartSamples, ShortViewIsKeptWhileCurrentAndRebuiltAfterFloat) {
    CSmartSamples s;
    const std::int16_t in[] = {0, 0, 0};
    s.SetFromShort(in, 3);
    std::int16_t* first = s.GetShortSamples();
    first[1] = 500;
    // The view is still current, so the same array comes back with the edit in it. That edit lives
    // in the view alone until ApplayFromShort copies it to the float array.
    std::int16_t* again = s.GetShortSamples();
    EXPECT_EQ(again, first);
    EXPECT_EQ(again[1], 500);

    s.GetFloatSamples();
    EXPECT_EQ(s.GetShortSamples()[1], 0);  // rebuilt from the float array: the edit is lost

    s.GetShortSamples()[1] = 16384;
    ASSERT_TRUE(s.ApplayFromShort());
    EXPECT_EQ(s.GetFloatSamples()[1], 0.5f);

    s.ResetSamplesArray();
    EXPECT_EQ(s.GetCurrentView(), eSmtFloat);
    // With the sample arrays gone there is nothing to copy in either direction, and both calls
    // report that by returning false.
    EXPECT_FALSE(s.ApplayFromShort());
    EXPECT_FALSE(s.ApplayFromFloat());
    CSmartSamples empty;
    EXPECT_FALSE(empty.ApplayFromShort());
}

TEST(CSmartSamples, AddAppendsAfterTheCountedSamples) {
    CSmartSamples s;
    const std::int16_t a[] = {16384, -16384};
    // The store is empty, so this also sets the sample rate to 8000, as a SetFromShort would.
    s.AddFromShort(a, 2);  // empty store: as SetFromShort
    EXPECT_EQ(s.GetNSamples(), 2);
    EXPECT_EQ(s.GetSampleRate(), 8000);

    const float b[] = {0.25f};
    s.AddFromFloat(b, 1);
    EXPECT_EQ(s.GetNSamples(), 3);
    EXPECT_EQ(s.GetCapacity(), 3);
    EXPECT_EQ(FloatView(s, 3), (std::vector<float>{0.5f, -0.5f, 0.25f}));

    s.AddFromShort(nullptr, 4);
    s.AddFromFloat(b, 0);
    EXPECT_EQ(s.GetNSamples(), 3);
}

TEST(CSmartSamples, ShortViewTakenBeforeAnAppendIsNotOverrun) {
    CSmartSamples s;
    std::vector<std::int16_t> a(16, 1000);
    // A quiet first sample gives TrimIt something to remove, so an unchanged count below shows
    // that it left the store alone.
    a[0] = 0;
    s.SetFromShort(a.data(), 16);
    s.GetShortSamples();
    s.AddFromShort(a.data(), 16);  // the views stay as they were: 16 entries for 32 samples
    ASSERT_EQ(s.GetNSamples(), 32);

    // Trim, cut and statistics would run past the old view; they leave it alone instead.
    s.TrimIt(20.0);
    EXPECT_EQ(s.GetNSamples(), 32);
    // 1 ms at 8000 Hz is 8 samples, so 32 become 24. The capacity stays 32, with the last 8
    // entries cleared.
    ASSERT_EQ(s.CutSamples(0, 1), 0);  // 8 samples off the end, in the float array
    EXPECT_EQ(s.GetNSamples(), 24);
    // The view has 16 entries for 24 counted samples, so the statistics come back as 0 rather than
    // covering a part of the signal.
    std::int16_t mean = 0, mn = 0, mx = 0;
    double stuck = 0.0;
    s.GetSamplesStat(mean, mn, mx, stuck);
    EXPECT_EQ(mx, 0);

    // Taking the view again builds it at the new length.
    const std::int16_t v = kFenq ? 999 : 1000;  // 1000 x 32767 / 32768 = 999.97
    std::vector<std::int16_t> expected(32, v);
    // Both appended blocks start with the zero of a[0], the second one at index 16.
    expected[0] = expected[16] = 0;
    std::fill(expected.begin() + 24, expected.end(), std::int16_t{0});
    EXPECT_EQ(ShortView(s, 32), expected);
    s.GetSamplesStat(mean, mn, mx, stuck);
    EXPECT_EQ(mx, v);
}

TEST(CSmartSamples, InsertAndRemoveFloatSamples) {
    CSmartSamples s;
    const float base[] = {1, 2, 3, 4};
    s.SetFromFloat(base, 4);
    s.GetShortSamples();
    const float extra[] = {8, 9};
    // Inserts two values before index 1 and returns the new float array. The old 16-bit view no
    // longer matches in length, which is why the float view becomes current.
    const float* p = s.InsertFloatSamples(extra, 2, 1);
    EXPECT_EQ(std::vector<float>(p, p + 6), (std::vector<float>{1, 8, 9, 2, 3, 4}));
    EXPECT_EQ(s.GetNSamples(), 6);
    EXPECT_EQ(s.GetCapacity(), 6);
    EXPECT_EQ(s.GetCurrentView(), eSmtFloat);

    s.InsertFloatSamples(extra, 1, 99);  // position limited to the sample count
    EXPECT_EQ(FloatView(s, 7), (std::vector<float>{1, 8, 9, 2, 3, 4, 8}));

    // Inserting nothing rebuilds all the same: the integer views go, the float view is current.
    s.GetShortSamples();
    p = s.InsertFloatSamples(nullptr, 0, 2);
    EXPECT_EQ(std::vector<float>(p, p + 7), (std::vector<float>{1, 8, 9, 2, 3, 4, 8}));
    EXPECT_EQ(s.GetNSamples(), 7);
    EXPECT_EQ(s.GetCurrentView(), eSmtFloat);
    EXPECT_FALSE(s.ApplayFromShort());  // no 16-bit view left

    // The count is not shortened when the position is raised to 0: two samples, 1 and 8, still go.
    s.RemoveFloatSamples(-3, 2);  // a negative position counts as 0
    EXPECT_EQ(FloatView(s, 5), (std::vector<float>{9, 2, 3, 4, 8}));
    s.RemoveFloatSamples(3, 100);  // no more than up to the sample count
    EXPECT_EQ(s.GetNSamples(), 3);
    // Removal shrinks the array itself. CutSamples, in contrast, keeps the capacity and clears the
    // freed end.
    EXPECT_EQ(s.GetCapacity(), 3);
    s.RemoveFloatSamples(4, 1);  // beyond the sample count: nothing
    EXPECT_EQ(FloatView(s, 3), (std::vector<float>{9, 2, 3}));
}

TEST(CSmartSamples, FftPowerAndSoundTime) {
    CSmartSamples s;
    s.SetFFTPower(10);
    EXPECT_EQ(s.GetFFTPower(), 10);
    // 2^10 / 2 = 512. Power 0 gives 1 / 2 in integers, which is 0.
    EXPECT_EQ(s.GetFFTHalfBufferSize(), 512);
    s.SetFFTPower(0);
    EXPECT_EQ(s.GetFFTHalfBufferSize(), 0);

    std::vector<std::int16_t> samples(12000, 0);
    s.SetFromShort(samples.data(), 12000);
    EXPECT_FLOAT_EQ(s.GetSoundTime(), 1.5f);
    // A rate of 0 would make the time a division by zero; the result is 0 instead.
    s.SetSampleRate(0);
    EXPECT_EQ(s.GetSoundTime(), 0.0f);
}

TEST(CSmartSamples, FillChWeights) {
    struct Case {
        int channels;
        int selected;
        std::vector<float> weights;
    };

    // With no channel selected (-1) the weight is 1 / n, except for 3 and 6 channels: there the
    // first two or four share 1 and each remaining channel has the full weight 1, so the sum
    // exceeds 1. With a selected channel that one weighs 1 and the others 0.
    const Case cases[] = {
        {1, -1, {1.0f}},
        {2, -1, {0.5f, 0.5f}},
        {3, -1, {0.5f, 0.5f, 1.0f}},
        {4, -1, {0.25f, 0.25f, 0.25f, 0.25f}},
        {5, -1, {0.2f, 0.2f, 0.2f, 0.2f, 0.2f}},
        {6, -1, {0.25f, 0.25f, 0.25f, 0.25f, 1.0f, 1.0f}},
        {2, 1, {0.0f, 1.0f}},
        {2, 2, {0.0f, 0.0f}},   // a channel the file does not have: silence
        {2, -7, {0.0f, 0.0f}},  // so is any other channel number
        {6, 0, {1.0f, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, selected " +
                     std::to_string(c.selected));
        CSmartSamples s;
        s.SetNChannels(c.channels);
        s.SelectChannel(c.selected);
        // FillChWeights may write up to 128 entries, so the buffer has that size whatever the
        // channel count. The start value -9 cannot be mistaken for a weight.
        std::vector<float> w(128, -9.0f);
        EXPECT_EQ(s.FillChWeights(w.data()), 0);
        w.resize(c.weights.size());
        EXPECT_EQ(w, c.weights);
    }
    CSmartSamples many;
    many.SetNChannels(500);  // never more than 128 entries are written, each 1 / 500
    // One entry more than the limit of 128: the last must still hold -9 after the call.
    std::vector<float> w(129, -9.0f);
    many.FillChWeights(w.data());
    EXPECT_EQ(w[0], 1.0f / 500.0f);
    EXPECT_EQ(w[127], 1.0f / 500.0f);
    EXPECT_EQ(w[128], -9.0f);
}

// 8000 samples at 8000 Hz: value i % 1000 + 1.
class CutTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 8000; ++i) {
            // Values run from 1 to 1000 and are never 0, so a zero found after a cut can come only
            // from clearing. The pattern repeats every 1000 samples: index 800 holds 801.
            m_In.push_back(static_cast<std::int16_t>(i % 1000 + 1));
        }
        m_Store.SetFromShort(m_In.data(), 8000);
    }

    std::vector<std::int16_t> m_In;
    CSmartSamples m_Store;
};

TEST_F(CutTest, BadBoundsChangeNothing) {
    struct Case {
        long begin;
        long end;
        int code;
    };

    // The store lasts 1000 ms. Begin is checked before end, so {-1, -1} gives -1. Each bound may
    // equal the duration, but {600, 500} adds up to 1100 ms and gives -5. The huge values must be
    // rejected by comparison, before a sum or a conversion to samples could overflow.
    const Case cases[] = {
        {0, 0, 0},
        {-1, 0, -1},
        {1001, 0, -2},
        {0, 1001, -3},
        {0, -1, -4},
        {600, 500, -5},
        {1000, 0, 0},
        {-1, -1, -1},
        {0, 1000, 0},
        {9223372036854775807L, 0, -2},
        {0, -9223372036854775807L, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.begin) + ", " + std::to_string(c.end));
        // Each case needs its own store, since an accepted cut shortens it for whatever follows.
        CSmartSamples s;
        s.SetFromShort(m_In.data(), 8000);
        EXPECT_EQ(s.CutSamples(c.begin, c.end), c.code);
        if (c.code != 0 || (c.begin == 0 && c.end == 0)) {
            EXPECT_EQ(s.GetNSamples(), 8000);
            EXPECT_EQ(s.GetFloatSamples()[0], m_In[0] / 32768.0f);
        }
    }
}

TEST_F(CutTest, MovesTheKeptSamplesToTheFront) {
    m_Store.GetShortSamples();
    ASSERT_EQ(m_Store.CutSamples(100, 200), 0);  // 800 samples at the head, 1600 at the tail
    // 100 ms is 800 samples and 200 ms is 1600: 8000 - 800 - 1600 = 5600. Only the count drops;
    // the capacity stays, so all 8000 entries can still be read below.
    ASSERT_EQ(m_Store.GetNSamples(), 5600);
    ASSERT_EQ(m_Store.GetCapacity(), 8000);
    // Read before the floats: making the float view current first would have this view rebuilt and
    // hide what the cut left in it.
    const std::vector<std::int16_t> view = ShortView(m_Store, 8000);
    const std::vector<float> floats = FloatView(m_Store, 8000);
    for (int i = 0; i < 5600; ++i) {
        ASSERT_EQ(floats[i], m_In[i + 800] / 32768.0f) << i;
    }
    EXPECT_EQ(view[0], kFenq ? 800 : 801);  // 801 x 32767 / 32768 = 800.98
    for (int i = 5600; i < 8000; ++i) {
        ASSERT_EQ(view[i], 0) << i;
        ASSERT_EQ(floats[i], 0.0f) << i;
    }

    // Works on the shortened signal: 5600 - 800 = 4800. Index 4800 held a kept sample, 601 /
    // 32768, and must now be cleared.
    ASSERT_EQ(m_Store.CutSamples(0, 100), 0);  // end only
    EXPECT_EQ(m_Store.GetNSamples(), 4800);
    EXPECT_EQ(m_Store.GetFloatSamples()[0], m_In[800] / 32768.0f);
    EXPECT_EQ(m_Store.GetFloatSamples()[4800], 0.0f);
}

TEST(CSmartSamples, CutOfTheWholeStoreLeavesNothing) {
    CSmartSamples s;
    std::vector<std::int16_t> in(800, 100);
    s.SetFromShort(in.data(), 800);
    // 800 samples last 100 ms, so 50 + 50 just fits and is accepted. The count becomes 0 while the
    // array remains, which is why element 0 can be read below.
    EXPECT_EQ(s.CutSamples(50, 50), 0);
    EXPECT_EQ(s.GetNSamples(), 0);
    EXPECT_EQ(s.GetFloatSamples()[0], 0.0f);
}

TEST(CSmartSamples, TrimTwoSided) {
    // 10 log10(1000^2 / 240) = 36.2 dB is loud at 20 dB; a zero sample is -23.8 dB.
    struct Case {
        const char* name;
        std::vector<std::int16_t> in;
        int count;
        std::vector<std::int16_t> out;
    };

    // The kept range runs from the first to the last loud sample, quiet ones in between included,
    // and moves to the front with zeros behind it. Nothing is trimmed when the first sample is
    // loud, when none is, or when there is just one. A value of 10 counts as quiet: 10 log10(100 /
    // 240) = -3.8 dB.
    const Case cases[] = {
        {"head and tail", {0, 0, 0, 1000, 0, -2000, 0, 0}, 3, {1000, 0, -2000, 0, 0, 0, 0, 0}},
        {"loud first sample", {1000, 0, 0, 0, 0}, 5, {1000, 0, 0, 0, 0}},
        {"all quiet", {0, 1, 0, 10}, 4, {0, 1, 0, 10}},
        {"one loud sample", {0, 0, 1000, 0}, 4, {0, 0, 1000, 0}},
        {"tail only quiet", {0, 2000, 2000}, 2, {2000, 2000, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSmartSamples s;
        SetShortsExactly(s, c.in);
        s.GetShortSamples();
        s.TrimIt(20.0);
        EXPECT_EQ(s.GetNSamples(), c.count);
        const int n = static_cast<int>(c.in.size());
        EXPECT_EQ(ShortView(s, n), c.out);
        std::vector<float> floats;
        for (std::int16_t v : c.out) {
            floats.push_back(v / 32768.0f);
        }
        EXPECT_EQ(FloatView(s, n), floats);
    }

    // Only while the 16-bit view is current.
    CSmartSamples s;
    SetShortsExactly(s, {0, 1000, 1000, 0});
    // Makes the float view current, so TrimIt finds no current 16-bit view and changes nothing,
    // though both ends are quiet.
    s.GetFloatSamples();
    s.TrimIt(20.0);
    EXPECT_EQ(s.GetNSamples(), 4);
}

// n = 10000 at 8000 Hz: loud (1000) at first .. last, zeros elsewhere.
std::vector<std::int16_t> Burst(int first, int last) {
    std::vector<std::int16_t> v(10000, 0);
    for (int i = first; i <= last; ++i) {
        v[static_cast<std::size_t>(i)] = 1000;
    }
    return v;
}

TEST(CSmartSamples, TrimWithRunTestReportsWhatItRemoved) {
    struct Case {
        const char* name;
        std::vector<std::int16_t> in;
        double headMs;
        double tailMs;
        int count;
    };

    // Tail: (n - end - 4000) x 1000 / 8000, reported only when n - end > 4001.
    const Case cases[] = {
        {"head and tail", Burst(1000, 1999), 125.0, 500.125, 1000},
        {"tail only", Burst(0, 1999), 0.0, 500.125, 2000},
        {"short tail", Burst(1000, 9995), 125.0, 0.0, 8996},
        {"short tail, no head", Burst(0, 9995), 0.0, 0.0, 10000},
        {"tail just long enough", Burst(1000, 5998), 125.0, 0.25, 4999},
        {"tail just too short", Burst(1000, 5999), 125.0, 0.0, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSmartSamples s;
        SetShortsExactly(s, c.in);
        s.GetShortSamples();
        // Starting at -1 shows that both outputs are written, also when the answer is 0.
        double head = -1.0;
        double tail = -1.0;
        s.TrimIt(20.0, head, tail);
        EXPECT_DOUBLE_EQ(head, c.headMs);
        EXPECT_DOUBLE_EQ(tail, c.tailMs);
        ASSERT_EQ(s.GetNSamples(), c.count);
        const std::vector<std::int16_t> view = ShortView(s, 10000);
        EXPECT_EQ(view[0], 1000);  // the first loud sample now leads
        // An untrimmed store still ends in its quiet samples; otherwise the last kept sample is
        // the last loud one.
        EXPECT_EQ(view[static_cast<std::size_t>(c.count - 1)], c.count == 10000 ? 0 : 1000);
        for (int i = c.count; i < 10000; ++i) {
            ASSERT_EQ(view[static_cast<std::size_t>(i)], 0) << i;
        }
        // The float array has to be cut along with the view. It is read last because this call
        // makes the float view current.
        EXPECT_EQ(s.GetFloatSamples()[c.count - 1],
                  view[static_cast<std::size_t>(c.count - 1)] / 32768.0f);
    }
}

TEST(CSmartSamples, TrimWithRunTestNeedsEightOfTenLoud) {
    // Loud samples spread so that no sample has 8 loud among its next 10.
    std::vector<std::int16_t> in(10000, 0);
    // Every second sample is loud, which makes five in any ten: short of the eight needed, so
    // neither a start nor an end is found.
    for (int i = 1000; i < 2000; i += 2) {
        in[static_cast<std::size_t>(i)] = 1000;
    }
    CSmartSamples s;
    SetShortsExactly(s, in);
    s.GetShortSamples();
    double head = -1.0;
    double tail = -1.0;
    s.TrimIt(20.0, head, tail);
    EXPECT_EQ(head, 0.0);
    EXPECT_EQ(tail, 0.0);
    EXPECT_EQ(s.GetNSamples(), 10000);

    // Not current: outputs 0, nothing trimmed.
    SetShortsExactly(s, Burst(1000, 1999));
    s.GetFloatSamples();
    s.TrimIt(20.0, head, tail);
    EXPECT_EQ(head, 0.0);
    EXPECT_EQ(s.GetNSamples(), 10000);
}

TEST(CSmartSamples, TrimOnTheFloatArray) {
    // 10 log10(x^2): 0.001 -60 dB, 0.5 -6 dB, 0.2 -14 dB, 0.0001 -80 dB.
    const std::vector<float> in = {0, 0.001f, 0.5f, 0, 0.2f, 0.0001f, 0};
    CSmartSamples s;
    s.SetFromFloat(in.data(), 7);
    // The level is relative to 1.0, without the division by 240 that TrimIt uses. The first sample
    // above -20 dB is 0.5 at index 2, so two samples go and five remain. The quiet 0.0001 behind
    // it stays, since this call looks at the head alone; TrimRDb does the same for the tail.
    s.TrimLDb(-20.0f);
    EXPECT_EQ(s.GetNSamples(), 5);
    EXPECT_EQ(FloatView(s, 7), (std::vector<float>{0.5f, 0, 0.2f, 0.0001f, 0, 0, 0}));

    s.SetFromFloat(in.data(), 7);
    s.TrimRDb(-20.0f);
    EXPECT_EQ(s.GetNSamples(), 5);
    EXPECT_EQ(FloatView(s, 7), (std::vector<float>{0, 0.001f, 0.5f, 0, 0.2f, 0, 0}));

    for (int right = 0; right < 2; ++right) {
        SCOPED_TRACE(right != 0 ? "TrimRDb" : "TrimLDb");
        s.SetFromFloat(in.data(), 7);
        // 0 dB needs a magnitude of 1, and the largest here is 0.5. The whole signal is then
        // removed, whereas TrimIt leaves an all-quiet one as it is.
        right != 0 ? s.TrimRDb(0.0f) : s.TrimLDb(0.0f);  // nothing loud
        EXPECT_EQ(s.GetNSamples(), 0);
        EXPECT_EQ(FloatView(s, 7), std::vector<float>(7, 0.0f));
    }
    CSmartSamples empty;
    empty.TrimLDb(-20.0f);
    empty.TrimRDb(-20.0f);
    EXPECT_EQ(empty.GetNSamples(), 0);

    // Only the float array is trimmed: a current 16-bit view keeps what it held
    // (0.5 x 32768 = 16384, x 32767 = 16383.5; 0.2f x 32768 = 6553.6, x 32767 = 6553.4).
    const std::vector<std::int16_t> view = {0, 32, kFenq ? 16383 : 16384, 0, 6553, 3, 0};
    for (int right = 0; right < 2; ++right) {
        SCOPED_TRACE(right != 0 ? "TrimRDb, 16-bit view" : "TrimLDb, 16-bit view");
        s.SetFromFloat(in.data(), 7);
        ASSERT_EQ(ShortView(s, 7), view);
        right != 0 ? s.TrimRDb(-20.0f) : s.TrimLDb(-20.0f);
        EXPECT_EQ(s.GetNSamples(), 5);
        EXPECT_EQ(s.GetCurrentView(), eSmtInt16);
        // The 16-bit view has to be compared before FloatView makes the float array current, as it
        // would be rebuilt from the trimmed floats after that.
        EXPECT_EQ(ShortView(s, 7), view);
        EXPECT_EQ(FloatView(s, 7)[right != 0 ? 5 : 0], right != 0 ? 0.0f : 0.5f);
    }
}

TEST(CSmartSamples, Energy) {
    struct Case {
        std::vector<float> in;
        float energy;
    };

    // The mean is (1 + sum) / n over all samples. A peak is a positive local maximum above it, and
    // the result is (1 + sum of peaks) / number of peaks, or 1.0 when there is none.
    const Case cases[] = {
        // mean (1 + 0.75) / 5 = 0.35; the one peak above it is 0.5: (1 + 0.5) / 1.
        {{0, 0.5f, 0, 0.25f, 0}, 1.5f},
        // mean 2.5 / 7; peaks 0.8 and 0.6 (0.1 lies below the mean): (1 + 1.4) / 2.
        {{0, 0.8f, 0, 0.6f, 0, 0.1f, 0}, 1.2f},
        {{0.9f, 0.1f}, 1.0f},              // fewer than 3 samples
        {{0.1f, 0.2f, 0.3f, 0.4f}, 1.0f},  // no peak
        {{0, -0.9f, 0, -0.9f, 0}, 1.0f},   // only positive peaks count
    };
    for (const Case& c : cases) {
        CSmartSamples s;
        s.SetFromFloat(c.in.data(), static_cast<int>(c.in.size()));
        EXPECT_NEAR(s.CalculateEnergy(), c.energy, kTol);
    }
}

TEST(CSmartSamples, RmsAndBoundedRms) {
    CSmartSamples s;
    const float in[] = {0.5f, -0.5f, 0.0f, 1.0f};
    s.SetFromFloat(in, 4);
    // No root is taken: (0.25 + 0.25 + 0 + 1) / 4 = 0.375. Doubling the samples therefore
    // multiplies the result by four.
    EXPECT_FLOAT_EQ(s.CalculateRMS(), 0.375f);
    EXPECT_EQ(s.ApplyCoefficient(2.0f), 4);
    EXPECT_FLOAT_EQ(s.CalculateRMS(), 1.5f);
    CSmartSamples empty;
    EXPECT_EQ(empty.CalculateRMS(), 0.0f);
    bool bounded = false;
    EXPECT_EQ(empty.CalculateRMSBounded(bounded), 0.0f);
    EXPECT_TRUE(bounded);

    // Bounds (1.1 x 0.01, 0.9 x 1.0): the 18 samples of 0.5 lie inside; 18 >= 20 / 20.
    std::vector<float> v(20, 0.5f);
    v[3] = 0.01f;
    v[7] = -1.0f;
    s.SetFromFloat(v.data(), 20);
    EXPECT_FLOAT_EQ(s.CalculateRMSBounded(bounded), 0.25f);
    EXPECT_TRUE(bounded);

    // One magnitude: nothing inside the bounds, so the plain mean square.
    std::vector<float> same(40, 0.5f);
    for (std::size_t i = 0; i < same.size(); i += 2) {
        same[i] = -0.5f;
    }
    s.SetFromFloat(same.data(), 40);
    // Set to the opposite of the expected answer, so that a call which leaves the flag alone fails
    // the test.
    bounded = true;
    EXPECT_FLOAT_EQ(s.CalculateRMSBounded(bounded), 0.25f);
    EXPECT_FALSE(bounded);
    // Also below 20 samples, where n / 20 is 0 (0 / 0 otherwise).
    s.SetFromFloat(same.data(), 5);
    bounded = true;
    EXPECT_FLOAT_EQ(s.CalculateRMSBounded(bounded), 0.25f);
    EXPECT_FALSE(bounded);

    // The lower bound never drops below 1/128.
    const float quiet[] = {0.0f, 0.005f, 0.007f, 0.5f, 0.6f};
    s.SetFromFloat(quiet, 5);
    EXPECT_FLOAT_EQ(s.CalculateRMSBounded(bounded), 0.25f);  // only 0.5 inside (0.0078, 0.54)
    EXPECT_TRUE(bounded);
}

TEST(CSmartSamples, SampleStatistics) {
    CSmartSamples s;
    // The -9 start values show that all four outputs are set to 0 even without a 16-bit view.
    std::int16_t mean = -9, mn = -9, mx = -9;
    double stuck = -9.0;
    s.GetSamplesStat(mean, mn, mx, stuck);  // no 16-bit view
    EXPECT_EQ(mean, 0);
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(mx, 0);

    // Pairs at the minimum: (-5, -5) once; at the maximum none: 100 x 1 / 5.
    SetShortsExactly(s, {-5, -5, 3, 3, 3, 10});
    s.GetSamplesStat(mean, mn, mx, stuck);
    EXPECT_EQ(mean, 1);  // 9 / 6 = 1.5, truncated
    EXPECT_EQ(mn, -5);
    EXPECT_EQ(mx, 10);
    EXPECT_DOUBLE_EQ(stuck, 20.0);

    // A constant signal is at its minimum and its maximum: every pair counts twice.
    SetShortsExactly(s, {7, 7, 7});
    s.GetSamplesStat(mean, mn, mx, stuck);
    EXPECT_EQ(mean, 7);
    // Two pairs, each counted twice, out of two: 100 x 4 / 2 = 200, so the value can exceed 100.
    EXPECT_DOUBLE_EQ(stuck, 200.0);

    SetShortsExactly(s, {-7, -8, -8});
    s.GetSamplesStat(mean, mn, mx, stuck);
    EXPECT_EQ(mean, -7);  // -23 / 3 = -7.67, truncated toward zero
    EXPECT_DOUBLE_EQ(stuck, 50.0);

    SetShortsExactly(s, {42});
    s.GetSamplesStat(mean, mn, mx, stuck);
    EXPECT_EQ(mx, 42);
    // A single sample has no pairs; the share is 0 instead of 0 / 0.
    EXPECT_EQ(stuck, 0.0);
}

TEST(CSmartSamples, Checksums) {
    EXPECT_EQ(crc32buf("abc", 3), 0x352441C2u);
    EXPECT_EQ(crc32buf("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32buf("abc", 0), 0u);
    // "12345678" as four samples, low byte first.
    const std::int16_t samples[] = {0x3231, 0x3433, 0x3635, 0x3837};
    // The length is given in samples, so 4 covers eight bytes; crc32buf takes bytes.
    EXPECT_EQ(CSmartSamples::crc32(samples, 4), 0x9AE0DAAFu);
    EXPECT_EQ(CSmartSamples::crc32(samples, 0), 0u);
}

}  // namespace
