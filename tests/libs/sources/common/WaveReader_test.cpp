/*
 * Feeds the CSmartSamples readers with WAV images, raw files and streams and checks the return
 * code, the reported format and the decoded floats. Most inputs start from a valid TWav in which
 * the fields under test are changed; Build turns it into bytes, and ReadBytes passes them through
 * a temporary file. In these tests 0 is success, -1 stands for input that is missing, too short or
 * otherwise unreadable, -2 for a format or content that is refused and -4 for a channel problem. A
 * store that is read again is first emptied with Reset, which keeps the selected channel.
 */
#include "libs/sources/common/WaveReader.h"

#include "libs/sources/common/CSmartSamples.h"
#include "tests/libs/sources/common/SampleFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using sample_files::Build;
using sample_files::CTempFile;
using sample_files::PutLe;
using sample_files::Shorts;
using sample_files::TBytes;
using sample_files::TChunk;
using sample_files::TWav;

#if defined(COMMON_FLAVOUR_FENQ)
// Chooses the expected short values where the two builds differ: at -1.0 and 0.5 the fenq form
// gives -32767 and 16383, the other -32768 and 16384.
constexpr bool kFenq = true;
#else
constexpr bool kFenq = false;
#endif

// Without samples the result is empty, so a comparison fails with a message instead of reading
// through null. Otherwise n must stay within the capacity.
std::vector<float> Floats(CSmartSamples& s, int n) {
    const float* p = s.GetFloatSamples();
    return p == nullptr ? std::vector<float>{} : std::vector<float>(p, p + n);
}

// The file is deleted on return, so the samples must be in the store by then. The name matters:
// its ending decides whether bytes without a RIFF header may be read as raw PCM.
int ReadBytes(CSmartSamples& s, const TBytes& bytes, long skip = 0, const char* name = "t.wav") {
    const CTempFile file(name, bytes);
    return s.ReadFromFile(file.Path(), skip);
}

// Copies the bit pattern of the float and writes it low byte first: 1.0f is 0x3F800000 and gives
// 00 00 80 3F. NaN and infinity pass through as they are.
TBytes FloatBytes(std::initializer_list<float> values) {
    TBytes out;
    for (float v : values) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof(bits));
        PutLe(out, bits, 4);
    }
    return out;
}

TEST(WaveReader, MonoPcm16WithTheHalfSecondOfZeros) {
    TWav w;
    w.data = Shorts({-32768, 16384, 0, 32767});
    CSmartSamples s;
    ASSERT_EQ(ReadBytes(s, Build(w)), 0);
    // 8000 / 2 = 4000 zeros count as samples; the capacity below reserves more than that.
    EXPECT_EQ(s.GetNSamples(), 4 + 4000);
    EXPECT_EQ(s.GetCapacity(), 4 + 16384);  // max(4 x 4096, 2 x 4000)
    EXPECT_EQ(s.GetSampleRate(), 8000);
    EXPECT_EQ(s.GetNChannels(), 1);
    EXPECT_EQ(s.GetSampleType(), eSFPcm16);
    EXPECT_EQ(s.GetFileKind(), 1);
    EXPECT_EQ(s.GetFFTPower(), 13);
    // Half of 2^13, the FFT size for 8000 Hz.
    EXPECT_EQ(s.GetFFTHalfBufferSize(), 4096);
    EXPECT_EQ(s.GetCurrentView(), eSmtFloat);
    EXPECT_FLOAT_EQ(s.GetSoundTime(), 4004.0f / 8000.0f);
    const std::vector<float> f = Floats(s, s.GetCapacity());
    EXPECT_EQ(std::vector<float>(f.begin(), f.begin() + 4),
              (std::vector<float>{-1.0f, 0.5f, 0.0f, 32767.0f / 32768.0f}));
    for (std::size_t i = 4; i < f.size(); ++i) {
        ASSERT_EQ(f[i], 0.0f) << i;
    }
    // Once samples are loaded the choice of channel is fixed, because the mix has already been
    // made; Reset allows a new one.
    EXPECT_THROW(s.SelectChannel(0), std::runtime_error);
}

TEST(WaveReader, SampleRateSetsTheFftSizeAndTheZeros) {
    struct Case {
        std::uint32_t rate;
        int power;
        int count;     // 2 frames + floor(rate / 2)
        int capacity;  // 2 frames + max(4 x 2^(power-1), 2 x floor(rate / 2))
    };

    // In these cases the power is the smallest whose power of two reaches the rate, held between 7
    // and 16: 11025 needs 2^14 and 63 is raised to 7. Above that cap the half second can outgrow
    // the FFT reserve: 200001 Hz needs 2 x 100000 = 200000, more than 131072. At 1 Hz, half the
    // rate rounds down to no zeros.
    const Case cases[] = {
        {1, 7, 2, 2 + 256},
        {63, 7, 2 + 31, 2 + 256},
        {11025, 14, 2 + 5512, 2 + 32768},
        {22050, 15, 2 + 11025, 2 + 65536},
        {48000, 16, 2 + 24000, 2 + 131072},
        {96000, 16, 2 + 48000, 2 + 131072},
        {200001, 16, 2 + 100000, 2 + 200000},
        {16384000, 16, 2 + 8192000, 2 + 16384000},
        {16384001, 16, 2 + 8192000, 2 + 16384000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        TWav w;
        w.rate = c.rate;
        w.data = Shorts({1, 2});
        CSmartSamples s;
        ASSERT_EQ(ReadBytes(s, Build(w)), 0);
        EXPECT_EQ(s.GetFFTPower(), c.power);
        EXPECT_EQ(s.GetNSamples(), c.count);
        EXPECT_EQ(s.GetCapacity(), c.capacity);
    }
}

// Files that are not readable recordings: each ends in a code, never in a crash or a hang.
struct BadCase {
    // A label for the trace, the file's bytes and the code the read must return.
    const char* name;
    TBytes bytes;
    int code;
};

std::vector<BadCase> BadFiles() {
    std::vector<BadCase> cases;
    // The image is built at the moment of the call, so the caller may go on changing the same TWav
    // for the next case.
    auto add = [&cases](const char* name, const TWav& w, int code) {
        cases.push_back({name, Build(w), code});
    };
    // The base is a valid mono 16-bit file of 8 samples, 44 + 16 = 60 bytes. Cases start again
    // from it so that earlier changes do not mix in, unless they build on the previous one.
    TWav w;
    w.data = Shorts({1, 2, 3, 4, 5, 6, 7, 8});

    TBytes whole = Build(w);
    // One byte below the smallest header: 12 for RIFF, 24 for the format chunk and 8 for the data
    // header.
    cases.push_back({"shorter than 44 bytes", TBytes(whole.begin(), whole.begin() + 43), -1});
    cases.push_back({"empty", {}, -1});
    TBytes noData = Build(w);
    // Offset 36 is the id of the data chunk: 12 + 8 + 16.
    std::memcpy(noData.data() + 36, "junk", 4);
    cases.push_back({"no data chunk", noData, -2});
    TBytes notWave = Build(w);
    std::memcpy(notWave.data() + 8, "WAVX", 4);  // then a raw file, and the name is not .pcm
    cases.push_back({"RIFF but not WAVE", notWave, -2});

    TWav t = w;
    t.before = {{"LIST", {1, 2, 3}, 100}};  // declares more than the file holds
    t.withDataChunk = false;
    t.data.clear();
    // Brings the file to 67 bytes, so it passes the length test and the chunk walk itself has to
    // notice the end.
    for (int i = 0; i < 20; ++i) {
        t.data.push_back(0);
    }
    add("chunk walk runs off the end", t, -2);
    t = w;
    // Taken as a signed 32-bit number this size is -16; with the 8 bytes of the chunk header the
    // walk would step back by 8.
    t.before = {{"LIST", {}, 0xFFFFFFF0u}};
    add("huge chunk size", t, -2);
    t.before = {{"LIST", {}, 0xFFFFFFF8u}};  // -8 as a signed size: the same header again
    add("negative chunk size", t, -2);
    // The largest positive 32-bit size: added to the current position in an int it would overflow.
    t.before = {{"LIST", {}, 0x7FFFFFFFu}};
    add("chunk size beyond the file", t, -2);
    t = w;
    // The format fields start at offset 20, so 20 + 8 = 28 is the byte rate. Written low byte
    // first the value below spells "data", and a walk starting there would find a data chunk that
    // is none.
    t.formatSize = 8;         // the walk would start inside the format chunk, at the byte rate
    t.byteRate = 0x61746164;  // "data"
    add("format chunk below 16 bytes", t, -2);
    t.formatSize = 0;
    add("format chunk of size 0", t, -2);
    t.formatSize = 0xFFFFFFFFu;
    add("format chunk size huge", t, -2);

    for (std::uint16_t tag : {0, 2, 0x11, 0x55, 0xFFFF}) {
        t = w;
        t.tag = tag;
        add("unknown format tag", t, -2);
    }
    t = w;
    t.channels = 0;
    add("zero channels", t, -4);
    // Block align is 2 x 200 and two whole frames are present, so the channel count is the one
    // thing at fault.
    t.channels = 200;
    t.blockAlign = 400;
    t.data = TBytes(800, 0);
    add("200 channels", t, -4);
    t = w;
    // The 16 data bytes are less than one block of 256, yet the channel count has to be reported,
    // not the missing frame.
    t.channels = 128;
    t.blockAlign = 256;
    add("128 channels", t, -4);

    t = w;
    // 3 bytes cannot be shared evenly between two channels. The sample width is block align
    // divided by channels, which also makes 0 and 5 unusable below.
    t.channels = 2;
    t.blockAlign = 3;
    add("block align no multiple of the channels", t, -2);
    t.channels = 1;
    t.blockAlign = 0;
    add("block align 0", t, -2);
    t.blockAlign = 5;
    add("block align 5: no sample width", t, -2);
    // Each tag allows its own widths: float must have 4 bytes and G.711 must have 1.
    t = w;
    t.tag = 3;
    t.blockAlign = 8;
    add("64-bit float", t, -2);
    t.blockAlign = 2;
    add("16-bit float", t, -2);
    t.tag = 6;
    add("A-law of 2 bytes", t, -2);
    t.tag = 7;
    add("mu-law of 2 bytes", t, -2);
    t.tag = 0xFFFE;
    t.blockAlign = 8;
    add("extensible of 8 bytes", t, -2);

    t = w;
    t.rate = 0;
    add("rate 0", t, -2);
    // Negative once it is held in a signed 32-bit int, as is 0xFFFFFFFF below.
    t.rate = 0x80000000u;
    add("negative rate", t, -2);
    t.rate = 0xFFFFFFFFu;
    add("rate -1", t, -2);
    t.rate = 0x7FFFFFFFu;  // 2^31 zeros would follow: more than a 32-bit count
    add("rate 0x7FFFFFFF", t, -2);
    // With a single frame the count 1 + floor(rate / 2) would fit, so the refusal has to come from
    // the rate or the capacity, not from the number of frames.
    t.data.assign(2, 0);  // one frame: the zeros alone would still fill a 32-bit count
    t.dataSize = 2;
    add("rate 0x7FFFFFFF, one frame", t, -2);
    // 33554433 Hz. The stream reader is tested with the same value in StreamTest, so header and
    // stream must keep to one limit.
    t.rate = (1u << 25) + 1;
    add("rate just above 2^25 Hz", t, -2);

    // The file has exactly 44 bytes and passes the length test, but no sample follows. A declared
    // size of 0 is not the fault by itself: with bytes behind it, it means reading to the end.
    t = w;
    t.dataSize = 0;
    t.data.clear();  // 44 bytes that end with the data header
    add("empty data chunk", t, -2);
    return cases;
}

TEST(WaveReader, MalformedFilesAreRefused) {
    for (const BadCase& c : BadFiles()) {
        SCOPED_TRACE(c.name);
        CSmartSamples s;
        EXPECT_EQ(ReadBytes(s, c.bytes), c.code);
        // After a refusal the store must not pass for one that holds samples.
        EXPECT_FALSE(s.Check());
    }
}

TEST(WaveReader, MissingFile) {
    CSmartSamples s;
    EXPECT_EQ(s.ReadFromFile("/nonexistent/x.wav", 0), -1);
    EXPECT_EQ(s.ReadFromFile(nullptr, 0), -1);
    EXPECT_EQ(s.ReadFileHeader("/nonexistent/x.wav"), -1);
    EXPECT_FALSE(s.ReadWaveHeader("/nonexistent/x.wav"));
    // Starts at a value that is wrong on purpose, so that the 0 expected below can come only from
    // the call.
    int count = 7;
    EXPECT_TRUE(s.ReadWaveFile("/nonexistent/x.wav", count, 0).empty());
    EXPECT_EQ(count, 0);
}

TEST(WaveReader, DataSizeIsCheckedAgainstTheFile) {
    struct Case {
        const char* name;
        std::uint32_t declared;
        int bytes;  // read of the 60 that follow
    };

    // The declared size is followed when it is positive and fits; otherwise the 60 bytes present
    // decide.
    const Case cases[] = {
        {"declares far more than the file holds", 0x7FFFFFF0u, 60},
        {"declares 0: read to the end", 0, 60},
        {"declares a negative size: read to the end", 0xFFFFFFF0u, 60},
        {"declares less: read what it declares", 20, 20},
        {"declares an odd count", 21, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWav w;
        w.data = TBytes(60, 0);
        // The high byte of the first sample: 0x4000 is 16384, and 16384 / 32768 = 0.5.
        w.data[1] = 0x40;  // 0.5
        w.dataSize = c.declared;
        const CTempFile file("d.wav", Build(w));
        CSmartSamples s;
        int count = 0;
        EXPECT_EQ(s.ReadWaveFile(file.Path(), count, 0).size(), static_cast<std::size_t>(c.bytes));
        EXPECT_EQ(count, c.bytes);
        ASSERT_EQ(s.ReadFromFile(file.Path(), 0), 0);
        // An odd last byte makes no sample: 21 / 2 = 10. The raw read above still returns all 21.
        EXPECT_EQ(s.GetNSamples(), c.bytes / 2 + 4000);
        EXPECT_EQ(s.GetFloatSamples()[0], 0.5f);
    }
}

TEST(WaveReader, SamplesStartAfterTheFirstDataBytes) {
    // A LIST chunk between the format and the data chunk is walked over.
    TWav w;
    w.before = {{"LIST", {'I', 'N', 'F', 'O', 'x', 'y'}}, {"fact", {4, 0, 0, 0}}};
    w.data = Shorts({8192, -8192});
    CSmartSamples s;
    ASSERT_EQ(ReadBytes(s, Build(w)), 0);
    EXPECT_EQ(Floats(s, 3), (std::vector<float>{0.25f, -0.25f, 0.0f}));

    // An odd chunk size gets no pad byte.
    w.before = {{"odd ", {1, 2, 3}}};
    // Empties the store for the next read of this test.
    s.Reset();
    // The 3 body bytes are followed directly by the data id. A reader that rounded odd sizes up
    // would begin one byte late, at "ata".
    ASSERT_EQ(ReadBytes(s, Build(w)), 0);
    EXPECT_EQ(s.GetNSamples(), 2 + 4000);

    // The text "data" inside an earlier chunk is where the samples start: its next four bytes
    // are taken as the size (here 4) and the bytes after them as the samples.
    TBytes body;
    sample_files::PutText(body, "data");
    PutLe(body, 4, 4);
    PutLe(body, 0x2000, 2);  // 0.25
    PutLe(body, 0x6000, 2);  // 0.75
    w.before = {{"LIST", body}};
    s.Reset();
    ASSERT_EQ(ReadBytes(s, Build(w)), 0);
    EXPECT_EQ(s.GetNSamples(), 2 + 4000);
    // The real data chunk further on holds 0.25 and -0.25, so the second value tells which of the
    // two was read.
    EXPECT_EQ(Floats(s, 2), (std::vector<float>{0.25f, 0.75f}));

    // A format chunk longer than 16 bytes is skipped past.
    TWav ext;
    // The data id now starts at 20 + 18 = 38, so a fixed header length of 44 would miss the first
    // sample.
    ext.formatSize = 18;
    ext.formatExtra = {0, 0};
    ext.data = Shorts({-16384});
    s.Reset();
    ASSERT_EQ(ReadBytes(s, Build(ext)), 0);
    EXPECT_EQ(Floats(s, 1), (std::vector<float>{-0.5f}));
}

TEST(WaveReader, EveryEncodingDecodes) {
    struct Case {
        const char* name;
        std::uint16_t tag;
        std::uint16_t blockAlign;
        TBytes data;
        int format;
        std::vector<float> expected;
    };

    // The width comes from block align, not from the bits field, which stays at 16 in all of
    // these. The expected values are compared exactly: the largest 32-bit integer rounds to 1.0f,
    // and 0x3F800000 taken as an integer is 0.49609375.
    const Case cases[] = {
        {"PCM 8-bit unsigned",
         1,
         1,
         {0, 128, 255, 64},
         eSFPcm8,
         {-1.0f, 0.0f, 127 / 128.0f, -0.5f}},
        {"PCM 16-bit",
         1,
         2,
         Shorts({-32768, -1, 1}),
         eSFPcm16,
         {-1.0f, -1 / 32768.0f, 1 / 32768.0f}},
        // (b0 / 256 + h) / 32768 = s / 2^23
        {"PCM 24-bit",
         1,
         3,
         {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF},
         eSFPcm24,
         {-1.0f, 8388607 / 8388608.0f, 1 / 8388608.0f, -1 / 8388608.0f}},
        {"PCM 32-bit",
         1,
         4,
         {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x40},
         eSFPcm32,
         {-1.0f, 1.0f, 0.5f}},
        {"IEEE float", 3, 4, FloatBytes({0.25f, -3.0f, 1e-3f}), eSFFloat32, {0.25f, -3.0f, 1e-3f}},
        // G.711: A-law 0xD5 / 0x55 are +/-8 and 0xAA / 0x2A +/-32256; mu-law 0x80 / 0x00
        // are +/-32124, and 0xFF and 0x7F both 0.
        {"A-law",
         6,
         1,
         {0xD5, 0x55, 0xAA, 0x2A},
         eSFALaw,
         {8 / 32768.0f, -8 / 32768.0f, 32256 / 32768.0f, -32256 / 32768.0f}},
        {"mu-law",
         7,
         1,
         {0x80, 0x00, 0xFF, 0x7F, 0xF0},
         eSFMuLaw,
         {32124 / 32768.0f, -32124 / 32768.0f, 0.0f, 0.0f, 120 / 32768.0f}},
        {"extensible 16-bit", 0xFFFE, 2, Shorts({16384}), eSFPcm16, {0.5f}},
        // Without the extension that names the subformat, the extensible tag is read by its
        // width: float bits taken as 32-bit integers.
        {"extensible 4 bytes, no subformat",
         0xFFFE,
         4,
         FloatBytes({1.0f}),
         eSFPcm32,
         {static_cast<float>(0x3F800000 / 2147483648.0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWav w;
        w.tag = c.tag;
        w.blockAlign = c.blockAlign;
        // Mono throughout, so block align is the width of one sample.
        w.data = c.data;
        CSmartSamples s;
        ASSERT_EQ(ReadBytes(s, Build(w)), 0);
        EXPECT_EQ(s.GetSampleType(), c.format);
        const int n = static_cast<int>(c.expected.size());
        EXPECT_EQ(s.GetNSamples(), n + 4000);
        EXPECT_EQ(Floats(s, n), c.expected);
    }
}

// The 24 bytes after the 16 of an extensible format chunk: extension size, valid bits, channel
// mask and the subformat GUID, whose first two bytes are a format tag.
TBytes Extension(std::uint16_t subTag, std::uint16_t size = 22, bool standardGuid = true) {
    TBytes out;
    // The declared size may be smaller than the bytes that follow: with 20 the whole GUID is
    // written but no longer announced.
    PutLe(out, size, 2);
    PutLe(out, 32, 2);
    PutLe(out, 4, 4);
    PutLe(out, subTag, 2);
    const TBytes tail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    out.insert(out.end(), tail.begin(), tail.end());
    if (!standardGuid) {
        // Changes one byte of the GUID, leaving the tag in front of it as it was.
        out.back() = 0x72;
    }
    return out;
}

TEST(WaveReader, ExtensibleFilesAreReadByTheirSubformat) {
    const TBytes fourBytes = FloatBytes({1.0f, -0.25f});
    // 0.49609375, clearly different from 1.0, so the first sample shows whether the bytes were
    // taken as float or as integer.
    const float top = static_cast<float>(0x3F800000 / 2147483648.0);  // 1.0f read as integer
    // G.711 code bytes with known linear values: A-law 0xD5 is +8 and 0xAA +32256; mu-law 0x80
    // is +32124 and 0xF0 +120.
    const TBytes aLaw = {0xAA, 0xD5};
    const TBytes muLaw = {0xF0, 0x80};

    // One subformat with the samples behind it. The expected value is that of the first sample and
    // is not looked at when the file is refused.
    struct Case {
        const char* name;
        TBytes extension;
        std::uint16_t blockAlign;
        TBytes data;
        int format;  // eSFNone: refused
        float expected;
    };

    const Case cases[] = {
        {"IEEE float subformat", Extension(3), 4, fourBytes, eSFFloat32, 1.0f},
        {"PCM subformat", Extension(1), 4, fourBytes, eSFPcm32, top},
        // G.711 recorders write these: decoded as under the plain A-law and mu-law tags.
        {"A-law subformat", Extension(6), 1, aLaw, eSFALaw, 32256 / 32768.0f},
        {"mu-law subformat", Extension(7), 1, muLaw, eSFMuLaw, 120 / 32768.0f},
        // Read as PCM, these would be noise rated as speech.
        {"A-law subformat in 4-byte samples", Extension(6), 4, fourBytes, eSFNone, 0.0f},
        {"ADPCM subformat", Extension(2), 4, fourBytes, eSFNone, 0.0f},
        {"float tag in another GUID", Extension(3, 22, false), 4, fourBytes, eSFNone, 0.0f},
        // Without room for a GUID no subformat is named: PCM by the width, as before.
        {"extension too short to hold a GUID", Extension(3, 20), 4, fourBytes, eSFPcm32, top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWav w;
        w.tag = 0xFFFE;
        w.blockAlign = c.blockAlign;
        w.bits = static_cast<std::uint16_t>(8 * c.blockAlign);
        // The 16 basic bytes plus the 24 from Extension.
        w.formatSize = 40;
        w.formatExtra = c.extension;
        w.data = c.data;
        CSmartSamples s;
        const CTempFile file("ext.wav", Build(w));
        // A second store for the header-only call, which has to come to the same verdict and
        // format as the full read.
        CSmartSamples header;
        if (c.format == eSFNone) {
            EXPECT_EQ(ReadBytes(s, Build(w)), -2);
            EXPECT_FALSE(s.Check());
            EXPECT_EQ(header.ReadFileHeader(file.Path()), -2);
            // No samples were stored, so the checks below do not apply.
            continue;
        }
        ASSERT_EQ(ReadBytes(s, Build(w)), 0);
        EXPECT_EQ(s.GetSampleType(), c.format);
        EXPECT_EQ(Floats(s, 1), std::vector<float>{c.expected});
        ASSERT_EQ(header.ReadFileHeader(file.Path()), 0);
        EXPECT_EQ(header.GetSampleType(), c.format);
    }
}

// A header that promises more samples than the file holds: what is there is read, and the
// shortfall is named on standard error with both counts (samples per channel).
TEST(WaveReader, TruncatedDataIsReadAsFarAsItGoesWithAWarning) {
    // The declared and present sizes are in bytes of the data chunk, while the counts in the
    // warning are frames, after the skip.
    struct Case {
        const char* name;
        std::uint16_t channels;
        std::uint32_t declared;  // bytes
        std::size_t present;     // bytes
        long skip;
        int frames;           // read
        std::string warning;  // after "Warning: file '<path>' is truncated: "
    };

    // Mono: 200 / 2 = 100 declared and 60 / 2 = 30 there. Stereo divides by 4: 100 and 30 again. A
    // skip of 10 frames lowers both counts. An incomplete frame is not read, so 199 bytes give 99;
    // an odd declared byte is no frame either, so 201 against 200 brings no warning.
    const Case cases[] = {
        {"mono", 1, 200, 60, 0, 30, "its header declares 100 samples, 30 were read.\n"},
        {"stereo", 2, 400, 120, 0, 30, "its header declares 100 samples, 30 were read.\n"},
        {"after a skip of 10 frames", 1, 200, 60, 10, 20,
         "its header declares 90 samples, 20 were read.\n"},
        {"half a frame short is a whole frame short", 1, 200, 199, 0, 99,
         "its header declares 100 samples, 99 were read.\n"},
        {"whole", 1, 200, 200, 0, 100, ""},
        {"declared 0: read to the end", 1, 0, 60, 0, 30, ""},
        {"declares an odd byte more", 1, 201, 200, 0, 100, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWav w;
        w.channels = c.channels;
        w.blockAlign = static_cast<std::uint16_t>(2 * c.channels);
        w.data = TBytes(c.present, 0);
        w.dataSize = c.declared;
        const CTempFile file("cut.wav", Build(w));
        CSmartSamples s;
        ::testing::internal::CaptureStderr();
        const int code = s.ReadFromFile(file.Path(), c.skip);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // Truncation is a warning, not an error: the read still succeeds.
        ASSERT_EQ(code, 0);
        EXPECT_EQ(s.GetNSamples(), c.frames + 4000);
        // Compares the full text, so a case without a warning must leave standard error empty.
        EXPECT_EQ(err, c.warning.empty() ? std::string()
                                         : "Warning: file '" + std::string(file.Path()) +
                                               "' is truncated: " + c.warning);
    }
}

// The tables hold 16-bit units; a reader divides by 32768 to get the float, so 32256 becomes
// 0.984375.
TEST(WaveReader, G711TablesHoldTheStandardRange) {
    float alMax = 0.0f;
    float muMax = 0.0f;
    for (std::size_t i = 0; i < 256; ++i) {
        alMax = std::max(alMax, std::fabs(iAlTable[i]));
        muMax = std::max(muMax, std::fabs(iMuTable[i]));
        // Flipping the top bit of an A-law code must negate its value, and running over all 256
        // codes checks each pair from both sides.
        EXPECT_EQ(iAlTable[i], -iAlTable[i ^ 0x80]) << i;  // the top bit is the sign
    }
    EXPECT_EQ(alMax, 32256.0f);
    EXPECT_EQ(muMax, 32124.0f);
    EXPECT_EQ(iAlTable[0xD5], 8.0f);
    EXPECT_EQ(iMuTable[0xFE], -(iMuTable[0x7E]));
}

TEST(WaveReader, ThreeByteSamplesCountFromAnEvenByteCount) {
    TWav w;
    // The odd byte count is first rounded down to 8, and 8 / 3 is 2, although 9 bytes would hold
    // three samples.
    w.blockAlign = 3;
    w.data = {0, 0, 0x40, 0, 0, 0xC0, 0xAA, 0xBB, 0xCC};  // 9 bytes: (8 / 3) = 2 frames
    CSmartSamples s;
    ASSERT_EQ(ReadBytes(s, Build(w)), 0);
    EXPECT_EQ(s.GetNSamples(), 2 + 4000);
    // The third float must be an appended zero and not the last three bytes of the data.
    EXPECT_EQ(Floats(s, 3), (std::vector<float>{0.5f, -0.5f, 0.0f}));
}

TEST(WaveReader, NonFiniteFloatsBecomeSilenceOrFullScale) {
    TWav w;
    w.tag = 3;
    w.blockAlign = 4;
    const float inf = std::numeric_limits<float>::infinity();
    // NaN must become 0 and the infinities full scale, while a finite value above 1, such as 2.0,
    // is kept as a float.
    w.data = FloatBytes({std::numeric_limits<float>::quiet_NaN(), inf, -inf, 0.5f, 2.0f});
    CSmartSamples s;
    ASSERT_EQ(ReadBytes(s, Build(w)), 0);
    EXPECT_EQ(Floats(s, 5), (std::vector<float>{0.0f, 1.0f, -1.0f, 0.5f, 2.0f}));
    // The short view has to clip: 2.0 and 1.0 both give 32767. For 0.5 fenq truncates 0.5 x 32767
    // = 16383.5 to 16383.
    const std::int16_t* v = s.GetShortSamples();
    EXPECT_EQ(std::vector<std::int16_t>(v, v + 5),
              (std::vector<std::int16_t>{0, 32767, kFenq ? -32767 : -32768, kFenq ? 16383 : 16384,
                                         32767}));

    // In a stereo mix a NaN of one channel does not silence the other.
    w.channels = 2;
    w.blockAlign = 8;
    // Frame 0 is (NaN, 0.5) and mixes to 0 + 0.25; frame 1 is (0.25, infinity) and mixes to 0.125
    // + 0.5 = 0.625. Replacing each sample before the mix keeps the good channel.
    w.data = FloatBytes({std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.25f, inf});
    s.Reset();
    ASSERT_EQ(ReadBytes(s, Build(w)), 0);
    EXPECT_EQ(Floats(s, 2), (std::vector<float>{0.25f, 0.625f}));

    // Three channels at the top of the float range mix to twice it (weights 0.5, 0.5, 1): the
    // sum saturates at the range instead of becoming infinite; six channels likewise (3 times).
    const float top = std::numeric_limits<float>::max();
    for (std::uint16_t channels : {3, 6}) {
        SCOPED_TRACE(channels);
        w.channels = channels;
        w.blockAlign = static_cast<std::uint16_t>(4 * channels);
        w.data.clear();
        // In the first frame the signs alternate, beginning with plus.
        for (int i = 0; i < channels; ++i) {
            const TBytes one = FloatBytes({i % 2 == 0 ? top : -top});
            w.data.insert(w.data.end(), one.begin(), one.end());
        }
        // In the second frame every channel is -top: the weights add up to 2 for three channels
        // and to 3 for six, so the sum has to stop at -top.
        for (int i = 0; i < channels; ++i) {
            const TBytes one = FloatBytes({-top});
            w.data.insert(w.data.end(), one.begin(), one.end());
        }
        s.Reset();
        ASSERT_EQ(ReadBytes(s, Build(w)), 0);
        // Frame 1 of three channels: 0.5 top - 0.5 top + top; of six: 0.25 (top - top + top - top)
        // + top - top.
        EXPECT_EQ(Floats(s, 2), (std::vector<float>{channels == 3 ? top : 0.0f, -top}));
    }
}

TEST(WaveReader, ChannelWeightsAndSelection) {
    // Frames of channels (0.5, -0.25, 0.125, 0.0625, 0.75, -1.0).
    const std::vector<int> frame = {16384, -8192, 4096, 2048, 24576, -32768};

    // A selection of -1 is the mix; any other number here picks that channel alone.
    struct Case {
        int channels;
        int selected;
        float expected;
    };

    // Four channels: 0.25 x 0.4375 = 0.109375; six add 0.75 - 1.0 to that. Five channels take the
    // general weight 1/5, which a float cannot hold exactly, so the sum is spelled out channel by
    // channel to round as the mix does.
    const Case cases[] = {
        {2, -1, 0.5f * 0.5f + 0.5f * -0.25f},
        {2, 0, 0.5f},
        {2, 1, -0.25f},
        {3, -1, 0.25f - 0.125f + 0.125f},
        {4, -1, 0.25f * (0.5f - 0.25f + 0.125f + 0.0625f)},
        {6, -1, 0.25f * (0.5f - 0.25f + 0.125f + 0.0625f) + 0.75f - 1.0f},
        {6, 5, -1.0f},
        {5, -1, 0.2f * 0.5f + 0.2f * -0.25f + 0.2f * 0.125f + 0.2f * 0.0625f + 0.2f * 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, selected " +
                     std::to_string(c.selected));
        TWav w;
        w.channels = static_cast<std::uint16_t>(c.channels);
        w.blockAlign = static_cast<std::uint16_t>(2 * c.channels);
        // Equal frames reveal an error in the step from one frame to the next.
        for (int j = 0; j < 3; ++j) {  // three equal frames
            for (int ch = 0; ch < c.channels; ++ch) {
                PutLe(w.data, static_cast<std::uint16_t>(frame[static_cast<std::size_t>(ch)]), 2);
            }
        }
        CSmartSamples s;
        // Has to come before the read, because the mix is made while reading.
        s.SelectChannel(c.selected);
        ASSERT_EQ(ReadBytes(s, Build(w)), 0);
        EXPECT_EQ(s.GetNChannels(), c.channels);
        EXPECT_EQ(s.GetNSamples(), 3 + 4000);
        EXPECT_EQ(Floats(s, 4), (std::vector<float>{c.expected, c.expected, c.expected, 0.0f}));
    }
}

// A channel the file does not have would read as silence, which every analysis rates as
// perfect: the read is refused instead, with the channel and the count on standard error.
TEST(WaveReader, ChannelBeyondTheFileIsRefused) {
    struct Case {
        int channels;
        int selected;
    };

    // Channels count from 0, so a selection equal to the channel count is the first one refused.
    // -2 is neither a channel nor the -1 that stands for the mix.
    const Case cases[] = {{1, 1}, {2, 2}, {2, 5}, {6, 6}, {1, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, selected " +
                     std::to_string(c.selected));
        TWav w;
        w.channels = static_cast<std::uint16_t>(c.channels);
        w.blockAlign = static_cast<std::uint16_t>(2 * c.channels);
        // 20 bytes per channel make 10 frames in each case, so the selection alone can cause the
        // refusal.
        w.data = TBytes(static_cast<std::size_t>(20 * c.channels), 1);
        const CTempFile file("ch.wav", Build(w));
        CSmartSamples s;
        s.SelectChannel(c.selected);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(s.ReadFromFile(file.Path(), 0), -4);
        // The text is compared in full: it must carry the selected channel, the path and the
        // channel count.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Error: channel " + std::to_string(c.selected) + " selected, but file '" +
                      file.Path() + "' has " + std::to_string(c.channels) + " channel(s).\n");
        EXPECT_FALSE(s.Check());
        // The conversion refuses it too, for callers that hand over their own bytes.
        int count = 20;
        // An empty result marks the refusal here, as this call returns samples and no code.
        int capacity = 0;
        EXPECT_TRUE(s.TranslateToNormalFormat(w.data.data(), count, capacity).empty());
    }
    // A raw file has one channel, and so has a stream of one.
    const CTempFile raw("ch.pcm", TBytes(100, 1));
    CSmartSamples r;
    r.SelectChannel(1);
    ::testing::internal::CaptureStderr();
    // A raw file carries no channel count and is taken as mono, so channel 1 does not exist.
    EXPECT_EQ(r.ReadFromFile(raw.Path(), 0), -4);
    EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
    std::FILE* f = sample_files::StreamOf(TBytes(100, 1));
    ASSERT_NE(f, nullptr);
    CSmartSamples st;
    st.SelectChannel(1);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Captures both outputs: the error belongs on standard error, while the count of bytes read
    // goes to standard output.
    EXPECT_EQ(st.ReadRawAudioFromStream(f, 8000, 1, 0), -4);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: channel 1 selected, but the stream has 1 channel(s).\n");
    ::testing::internal::GetCapturedStdout();
    std::fclose(f);
    st.Reset();
    // Channel 0 of a one-channel stream is valid. The selection is changed after Reset, and a new
    // stream is opened because the first was closed.
    st.SelectChannel(0);
    f = sample_files::StreamOf(TBytes(100, 1));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(st.ReadRawAudioFromStream(f, 8000, 1, 0), 0);
    ::testing::internal::GetCapturedStdout();
    std::fclose(f);
}

TEST(WaveReader, SelectedChannelSurvivesReset) {
    TWav w;
    w.channels = 2;
    w.blockAlign = 4;
    // One frame, 0.25 on the left and -0.5 on the right. Had Reset gone back to the mix, the
    // second read would give -0.125.
    w.data = Shorts({8192, -16384});
    CSmartSamples s;
    s.SelectChannel(1);
    ASSERT_EQ(ReadBytes(s, Build(w)), 0);
    // The refusal must also leave the selection alone: the second read still takes channel 1.
    EXPECT_THROW(s.SelectChannel(0), std::runtime_error);
    s.Reset();
    ASSERT_EQ(ReadBytes(s, Build(w)), 0);
    EXPECT_EQ(Floats(s, 1), (std::vector<float>{-0.5f}));
}

TEST(WaveReader, SkipCountsFramesInWavAndSixteenByteStepsInRaw) {
    TWav w;
    w.channels = 2;
    w.blockAlign = 4;
    // 40 values are 20 stereo frames. Each value is its index x 256, so the first sample read
    // shows where the read began.
    for (int i = 0; i < 40; ++i) {
        PutLe(w.data, static_cast<std::uint16_t>(i * 256), 2);  // frame j: 2j, 2j + 1
    }
    CSmartSamples s;
    s.SelectChannel(0);
    // 10 frames skip 40 bytes; value 20 is then the first of channel 0.
    ASSERT_EQ(ReadBytes(s, Build(w), 10), 0);
    EXPECT_EQ(s.GetNSamples(), 10 + 4000);
    EXPECT_EQ(s.GetFloatSamples()[0], 20 * 256 / 32768.0f);
    s.Reset();
    EXPECT_EQ(ReadBytes(s, Build(w), 20), -2);  // nothing left
    s.Reset();
    // Far beyond the file: a skip that large must not wrap round to a valid position.
    EXPECT_EQ(ReadBytes(s, Build(w), 1L << 40), -2);
    s.Reset();
    EXPECT_EQ(ReadBytes(s, Build(w), -5), 0);  // no skip
    EXPECT_EQ(s.GetNSamples(), 20 + 4000);

    TBytes raw;
    for (int i = 0; i < 100; ++i) {
        PutLe(raw, static_cast<std::uint16_t>(i), 2);
    }
    s.Reset();
    // A raw file counts the skip in steps of 16 bytes, whatever the sample size; 100 - 80 = 20
    // samples remain.
    ASSERT_EQ(ReadBytes(s, raw, 10, "r.pcm"), 0);  // 160 bytes = 80 samples
    EXPECT_EQ(s.GetNSamples(), 20 + 4000);
    EXPECT_EQ(s.GetFloatSamples()[0], 80 / 32768.0f);
    s.Reset();
    EXPECT_EQ(ReadBytes(s, raw, 13, "r.pcm"), -2);  // 208 bytes: all of it
    s.Reset();
    // 2^60 x 16 is 2^64, which wraps to 0 in 64 bits. A plain product would then skip nothing, so
    // the limit must be tested without it.
    EXPECT_EQ(ReadBytes(s, raw, 1L << 60, "r.pcm"), -2);
}

TEST(WaveReader, RawPcmFiles) {
    TBytes raw;
    for (int i = 0; i < 30; ++i) {  // 60 bytes
        PutLe(raw, static_cast<std::uint16_t>(i * 1024), 2);
    }

    struct Case {
        const char* name;
        int code;
    };

    // The ending has to be wholly lower or wholly upper case; mixed case or a longer ending is
    // refused, since without RIFF the name is the one sign of a raw file.
    const Case cases[] = {
        {"a.pcm", 0}, {"a.PCM", 0}, {"a.Pcm", -2}, {"a.wav", -2}, {"a.pcmx", -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSmartSamples s;
        EXPECT_EQ(ReadBytes(s, raw, 0, c.name), c.code);
        if (c.code == 0) {
            EXPECT_EQ(s.GetFileKind(), 0);
            EXPECT_EQ(s.GetSampleType(), eSFPcm16);
            EXPECT_EQ(s.GetSampleRate(), 8000);
            EXPECT_EQ(s.GetNChannels(), 1);
            EXPECT_EQ(s.GetNSamples(), 30 + 4000);
            // Raw files are taken as 8000 Hz, hence the reserve of 4 x 4096.
            EXPECT_EQ(s.GetCapacity(), 30 + 16384);
            EXPECT_EQ(s.GetFloatSamples()[29], 29 * 1024 / 32768.0f);
        }
    }

    // Under 44 bytes even a raw file is refused.
    CSmartSamples s;
    EXPECT_EQ(ReadBytes(s, TBytes(raw.begin(), raw.begin() + 43), 0, "a.pcm"), -1);

    // A path of at most four characters is not tested for its extension.
    char cwd[4096];
    // The test needs a very short path, so it works inside a folder of its own under a relative
    // name. The old folder is remembered because the working directory belongs to the whole
    // process.
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    // mkdtemp replaces the six X in this string, so folder afterwards holds the real path.
    std::string folder = ::testing::TempDir() + "rawXXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    {
        std::FILE* f = std::fopen("ab", "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(raw.data(), 1, raw.size(), f);
        std::fclose(f);
    }
    s.Reset();
    // "ab" has no ending at all and is still read as raw.
    EXPECT_EQ(s.ReadFromFile("ab", 0), 0);
    EXPECT_EQ(s.GetNSamples(), 30 + 4000);
    // The file must go first, as rmdir removes empty folders only.
    std::remove("ab");
    ASSERT_EQ(chdir(cwd), 0);
    rmdir(folder.c_str());

    // Expects the ending itself, dot included; a whole file name does not match, and null gives
    // false.
    EXPECT_TRUE(CSmartSamples::IsPcmExt(".pcm"));
    EXPECT_TRUE(CSmartSamples::IsPcmExt(".PCM"));
    EXPECT_FALSE(CSmartSamples::IsPcmExt(".Pcm"));
    EXPECT_FALSE(CSmartSamples::IsPcmExt("a.pcm"));
    EXPECT_FALSE(CSmartSamples::IsPcmExt(nullptr));
}

TEST(WaveReader, HeaderOnly) {
    TWav w;
    w.channels = 2;
    w.rate = 44100;
    // 6 bytes for two channels are 3 per sample, which makes this 24-bit PCM although the bits
    // field says 16.
    w.blockAlign = 6;
    w.data = TBytes(60, 0);
    const CTempFile wav("h.wav", Build(w));
    CSmartSamples s;
    ASSERT_EQ(s.ReadFileHeader(wav.Path()), 0);
    EXPECT_EQ(s.GetNChannels(), 2);
    EXPECT_EQ(s.GetSampleRate(), 44100);
    EXPECT_EQ(s.GetSampleType(), eSFPcm24);
    EXPECT_EQ(s.GetNSamples(), 60);  // bytes after the data size field
    EXPECT_FALSE(s.Check());

    // Appending to a store without samples starts it afresh, whatever the count says.
    const std::int16_t more[] = {16384};
    // The store still reports 60 from the header. The new count must be 1 and not 61, as those 60
    // are bytes in the file and no samples in memory.
    s.AddFromShort(more, 1);
    EXPECT_EQ(s.GetNSamples(), 1);
    EXPECT_EQ(s.GetFloatSamples()[0], 0.5f);

    const CTempFile raw("h.pcm", TBytes(100, 1));
    CSmartSamples r;
    ASSERT_EQ(r.ReadFileHeader(raw.Path()), 0);
    EXPECT_EQ(r.GetNChannels(), 1);
    EXPECT_EQ(r.GetSampleRate(), 8000);
    EXPECT_EQ(r.GetSampleType(), eSFPcm16);
    // A raw file has no data size field to report, so the count is 0, also for the 100 bytes here.
    EXPECT_EQ(r.GetNSamples(), 0);

    w.tag = 2;
    const CTempFile refused("h2.wav", Build(w));
    EXPECT_EQ(r.ReadFileHeader(refused.Path()), -2);
    EXPECT_FALSE(r.ReadWaveHeader(refused.Path()));
    w.tag = 1;
    // This size is -8 as a signed number, with which a walk would stay on the same chunk; the
    // header-only call needs the same guard as the full read.
    w.before = {{"LIST", {}, 0xFFFFFFF8u}};
    const TBytes walk = Build(w);
    const CTempFile badWalk("h3.wav", walk);
    EXPECT_EQ(r.ReadFileHeader(badWalk.Path()), -2);
    // 40 bytes, below the 44 of the smallest header, so the length is reported before the bad
    // chunk is looked at.
    const CTempFile shortFile("h4.wav", TBytes(walk.begin(), walk.begin() + 40));
    EXPECT_EQ(r.ReadFileHeader(shortFile.Path()), -1);
}

// Streams.
class StreamTest : public ::testing::Test {
protected:
    // Runs one stream read with standard output captured into printed, which must not be null, and
    // closes the stream itself. The samples go to the shared m_Store, so a test calls Reset
    // between successful reads.
    int Read(const TBytes& bytes, int rate, int channels, long skipMs, std::string* printed) {
        std::FILE* f = sample_files::StreamOf(bytes);
        EXPECT_NE(f, nullptr);
        ::testing::internal::CaptureStdout();
        const int code = m_Store.ReadRawAudioFromStream(f, rate, channels, skipMs);
        std::fflush(stdout);
        *printed = ::testing::internal::GetCapturedStdout();
        std::fclose(f);
        return code;
    }

    // A new fixture object is made for each test, so nothing carries over from one test to
    // another.
    CSmartSamples m_Store;
};

TEST_F(StreamTest, ReadsTheWholeStream) {
    TBytes bytes;
    for (int i = 0; i < 8000; ++i) {
        PutLe(bytes, static_cast<std::uint16_t>(i), 2);
    }
    std::string printed;
    ASSERT_EQ(Read(bytes, 8000, 1, 0, &printed), 0);
    // The count is that of the whole stream; the bytes of a skip are included, as the later cases
    // show.
    EXPECT_EQ(printed, "Read from stream: 16000 bytes\n");
    EXPECT_EQ(m_Store.GetNSamples(), 8000 + 4000);
    EXPECT_EQ(m_Store.GetCapacity(), 8000 + 16384);
    EXPECT_EQ(m_Store.GetSampleBits(), 16);
    EXPECT_EQ(m_Store.GetSampleType(), eSFPcm16);
    EXPECT_EQ(m_Store.GetFileKind(), -1);  // not changed by a stream
    // The last sample of the stream is in place, right before the zeros.
    EXPECT_EQ(m_Store.GetFloatSamples()[7999], 7999 / 32768.0f);

    // 10 ms at 8000 Hz mono: 160 bytes dropped.
    m_Store.Reset();
    ASSERT_EQ(Read(bytes, 8000, 1, 10, &printed), 0);
    // 8000 - 80 = 7920 samples are left.
    EXPECT_EQ(m_Store.GetNSamples(), 7920 + 4000);
    EXPECT_EQ(m_Store.GetFloatSamples()[0], 80 / 32768.0f);

    // The skip is taken in single precision: 2 x 145 x 0.001f x 48000 = 13920.001, so 13920
    // bytes go (in double it would be 13919.999..., and 13919). Bytes i % 256: the first
    // sample is bytes 96 and 97, 97 x 256 + 96 = 24928, the second 99 x 256 + 98 = 25442.
    TBytes ramp;
    // 13920 bytes to skip and 4 more, which are the two samples checked.
    for (int i = 0; i < 13924; ++i) {
        ramp.push_back(static_cast<std::uint8_t>(i % 256));
    }
    m_Store.Reset();
    ASSERT_EQ(Read(ramp, 48000, 1, 145, &printed), 0);
    EXPECT_EQ(printed, "Read from stream: 13924 bytes\n");
    EXPECT_EQ(m_Store.GetNSamples(), 2 + 24000);
    EXPECT_EQ(m_Store.GetCapacity(), 2 + 131072);
    EXPECT_EQ(m_Store.GetFloatSamples()[0], 24928 / 32768.0f);
    EXPECT_EQ(m_Store.GetFloatSamples()[1], 25442 / 32768.0f);

    // Stereo at 16000 Hz, mixed.
    m_Store.Reset();
    // The same 8000 values now form 4000 frames, and half a second at this rate is 8000 zeros.
    ASSERT_EQ(Read(bytes, 16000, 2, 0, &printed), 0);
    EXPECT_EQ(m_Store.GetNSamples(), 4000 + 8000);
    EXPECT_EQ(m_Store.GetCapacity(), 4000 + 32768);
    // Frame 1 holds values 2 and 3, which mix to 2.5.
    EXPECT_EQ(m_Store.GetFloatSamples()[1], (0.5f * 2 + 0.5f * 3) / 32768.0f);
}

TEST_F(StreamTest, Failures) {
    std::string printed;
    EXPECT_EQ(m_Store.ReadRawAudioFromStream(nullptr, 8000, 1, 0), -1);
    // An empty stream is a failure, and no byte count is printed for it.
    EXPECT_EQ(Read({}, 8000, 1, 0, &printed), -1);
    EXPECT_EQ(printed, "");
    // 20 ms at 8000 Hz are 160 samples, exactly the 320 bytes given.
    EXPECT_EQ(Read(TBytes(320, 0), 8000, 1, 20, &printed), -1);  // the skip takes it all
    EXPECT_EQ(printed, "Read from stream: 320 bytes\n");
    EXPECT_EQ(Read(TBytes(320, 0), 8000, 1, 1L << 40, &printed), -1);
    EXPECT_EQ(Read(TBytes(320, 0), 0, 1, 0, &printed), -1);
    EXPECT_EQ(Read(TBytes(320, 0), -8000, 1, 0, &printed), -1);
    EXPECT_EQ(Read(TBytes(320, 0), (1 << 25) + 1, 1, 0, &printed), -1);  // as for a header
    // printed comes from the last call and is empty: a bad rate is refused before any line about
    // the bytes read.
    EXPECT_EQ(printed, "");
    // A bad channel count has its own code, the same -4 as for a file.
    EXPECT_EQ(Read(TBytes(320, 0), 8000, 0, 0, &printed), -4);
    EXPECT_EQ(Read(TBytes(320, 0), 8000, 128, 0, &printed), -4);
    EXPECT_FALSE(m_Store.Check());

    // One odd byte: no whole sample, only the zeros.
    ASSERT_EQ(Read(TBytes(1, 7), 8000, 1, 0, &printed), 0);
    // Unlike an empty stream this succeeds: a byte was read, but 1 / 2 = 0 samples come from it.
    EXPECT_EQ(m_Store.GetNSamples(), 4000);
}

TEST(WaveReader, StreamLongerThanTheLimitIsRefused) {
    std::vector<unsigned char> bytes;
    std::FILE* f = sample_files::StreamOf(TBytes(10000, 3));
    ASSERT_NE(f, nullptr);
    // The limit is one byte below the stream's length: the call must fail and hand back no partial
    // content.
    EXPECT_FALSE(wave_reader::ReadWholeStream(f, 9999, bytes));
    EXPECT_TRUE(bytes.empty());
    // The failed attempt has moved the read position, so the stream is put back to its start.
    std::rewind(f);
    // The limit itself is allowed: exactly 10000 bytes pass.
    ASSERT_TRUE(wave_reader::ReadWholeStream(f, 10000, bytes));
    EXPECT_EQ(bytes, std::vector<unsigned char>(10000, 3));  // across several doublings
    std::fclose(f);
}

}  // namespace
