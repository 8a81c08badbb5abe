// File set-up of the comparison engine: which code each bad pair of files gives, in which
// order the checks run, and what the preparation and release leave behind.

#include "fenq/engine/CMainVQProcessor.h"

#include "tests/support/FenqSignals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace fenq_signals;

// Speech-like content of `seconds` at `rate` (its length decides the checks, not its content).
std::vector<std::int16_t> Content(int rate, double seconds) {
    // The sample count is what matters to the checks: 3 s at 8000 Hz gives 24000 samples, and the
    // store later adds half a second of zeros, 4000 more, which makes 28000.
    TWave x = Tone(rate, seconds, 3000.0, 440.0);
    AddNoise(x, 30.0, 7);
    return ToShorts(x);
}

// One file of a case: a WAV of some length and rate field, an empty or truncated file, or none.
struct TFileSpec {
    // Only kWav uses the rate and the length. The other kinds describe a file that fails before
    // its content could matter.
    enum EKind { kWav, kMissing, kEmpty, kTruncated } kind = kWav;
    std::uint32_t rate = 8000;
    double seconds = 3.0;
};

TFileSpec Wav(std::uint32_t rate, double seconds) {
    return {TFileSpec::kWav, rate, seconds};
}

// With its zeros this file holds 28000 samples, above each lower limit tested here: two FFT halves
// (8192), 4096 samples and 2 s (16000). A case that pairs it with a bad file therefore gets its
// code from the bad one.
const TFileSpec kGood = Wav(8000, 3.0);
const TFileSpec kMissing = {TFileSpec::kMissing, 0, 0};
const TFileSpec kEmpty = {TFileSpec::kEmpty, 0, 0};
const TFileSpec kTruncated = {TFileSpec::kTruncated, 0, 0};

// The ASSERT macros return from this helper only, not from the calling test. If a write fails, the
// failure is recorded but the test still goes on to open the file.
void Make(const TTempFile& file, const TFileSpec& spec) {
    switch (spec.kind) {
        case TFileSpec::kWav: {
            // The content is made at a real rate; only the header claims spec.rate.
            const int contentRate = spec.rate >= 100 && spec.rate <= 48000 ? spec.rate : 8000;
            // The content falls back to 8000 Hz when the claimed rate is outside 100 to 48000, so
            // that Tone never has to work at a rate such as 0 or 20 MHz.
            std::vector<std::int16_t> s = Content(contentRate, spec.seconds);
            if (spec.rate != static_cast<std::uint32_t>(contentRate)) {
                // The length has to match the claimed rate, not the content rate. For 50 Hz and 30
                // s the 240000 samples made at 8000 Hz are cut to 1500; for 20 MHz and 0.004 s a
                // few dozen samples are filled up with zeros to about 80000; a rate of 0 leaves no
                // samples.
                s.resize(static_cast<std::size_t>(spec.seconds * spec.rate));
            }
            ASSERT_TRUE(WriteWav(file.path(), s, spec.rate));
            break;
        }
        case TFileSpec::kEmpty:
            ASSERT_TRUE(WriteBytes(file.path(), {}));
            break;
        case TFileSpec::kTruncated:
            // These 20 bytes end right after the size of the format chunk. The chunk announces 16
            // bytes that never follow, so the header starts correctly but has no rate to read.
            ASSERT_TRUE(WriteBytes(file.path(), {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                                 'f', 'm', 't', ' ', 16, 0, 0, 0}));
            break;
        // Nothing is written, so the engine is given a path for which this helper made no file.
        case TFileSpec::kMissing:
            break;
    }
}

// A pair of files and the code that LOpenFiles has to return for it; the name appears in the trace
// of a failure.
struct TOpenCase {
    const char* name;
    TFileSpec source;
    TFileSpec test;
    int code;
};

// Cases with a single defect tie a code to its check, and cases with two defects fix the order,
// because the earlier check decides. The 50 Hz files also do this: 30 s are 1500 samples, which is
// under 4096 too, so their rate code shows that the rate is checked before that limit.
TEST(LOpenFiles, EachBadPairGivesItsCodeInTheOrderOfTheChecks) {
    // The 2 s limit is inclusive and counts the zeros: 1.4 s gives 11200 + 4000 = 15200 samples,
    // below 16000, while 1.5 s gives 12000 + 4000 = 16000 and passes. A 1 s file has 12000, enough
    // for the 8192 check but not for 2 s.
    const TOpenCase cases[] = {
        {"good pair", kGood, kGood, VQE_NONE},
        {"source missing", kMissing, kGood, VQE_SRC_OPEN},
        {"source missing before test missing", kMissing, kMissing, VQE_SRC_OPEN},
        {"source empty", kEmpty, kGood, VQE_SRC_OPEN},
        {"source truncated header", kTruncated, kGood, VQE_SRC_OPEN},
        {"source rate field 0", Wav(0, 3.0), kGood, VQE_SRC_OPEN},
        {"test missing", kGood, kMissing, VQE_TST_OPEN},
        {"test empty", kGood, kEmpty, VQE_TST_OPEN},
        {"test truncated header", kGood, kTruncated, VQE_TST_OPEN},
        {"test rate field 0", kGood, Wav(0, 3.0), VQE_TST_OPEN},
        // 3000 samples and the appended 4000 zeros are not more than two FFT halves (8192).
        {"source below two FFT halves", Wav(8000, 0.375), kGood, VQE_SRC_TOO_FEW},
        {"source too few before test missing", Wav(8000, 0.375), kMissing, VQE_SRC_TOO_FEW},
        {"test below two FFT halves", kGood, Wav(8000, 0.375), VQE_TST_TOO_FEW},
        // Above the edition's limit of 16384000 Hz; a short file, the rate check comes first.
        {"source rate above the limit", Wav(20000000, 0.004), kGood, VQE_RATE},
        {"source over the limit before test rate", Wav(20000000, 0.004), Wav(50, 30.0),
         VQE_RATE},
        // Rates below 100 Hz have no 10 ms step of samples.
        {"source rate 50 Hz", Wav(50, 30.0), kGood, VQE_SRC_RATE},
        {"source rate 99 Hz", Wav(99, 30.0), kGood, VQE_SRC_RATE},
        {"test rate 50 Hz", kGood, Wav(50, 30.0), VQE_TST_RATE},
        {"source rate before test length", Wav(50, 30.0), Wav(8000, 1.0), VQE_SRC_RATE},
        {"test rate 100 Hz is enough", kGood, Wav(100, 45.0), VQE_NONE},
        // 1000 Hz: two FFT halves are 1024, but 3000 + 500 samples stay below 4096.
        {"source below 4096 samples", Wav(1000, 3.0), kGood, VQE_SRC_TOO_FEW},
        {"test below 4096 samples", kGood, Wav(1000, 3.0), VQE_TST_TOO_FEW},
        {"source 4096 before test 2 s", Wav(1000, 3.0), Wav(8000, 1.0), VQE_SRC_TOO_FEW},
        // The appended half second of zeros counts towards the 2 s.
        {"source 1.4 s", Wav(8000, 1.4), kGood, VQE_SRC_UNDER_2S},
        {"source 1.5 s with its zeros", Wav(8000, 1.5), kGood, VQE_NONE},
        {"test 1.4 s", kGood, Wav(8000, 1.4), VQE_TST_UNDER_2S},
        {"source 2 s before test 2 s", Wav(8000, 1.4), Wav(8000, 1.4), VQE_SRC_UNDER_2S},
        {"different rates are compared", Wav(8000, 3.0), Wav(16000, 3.0), VQE_NONE},
        {"very different lengths", Wav(8000, 30.0), Wav(8000, 2.0), VQE_NONE},
    };
    for (const TOpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFile source("source.wav");
        TTempFile test("test.wav");
        Make(source, c.source);
        Make(test, c.test);
        // A new engine for each case keeps the stores and marks of one pair from hiding an error
        // in the next.
        auto engine = std::make_unique<CMainVQProcessor>();
        // The value -1 can't be a sample count, so finding it unchanged after a failure proves
        // that the output was not written.
        int longest = -1;
        EXPECT_EQ(engine->LOpenFiles(source.c_str(), test.c_str(), &longest), c.code);
        // The code is returned, not kept.
        EXPECT_EQ(engine->GetErrorCode(), VQE_NONE);
        if (c.code == VQE_NONE) {
            // The longest length is counted in samples, not in seconds. Two 3 s files at 8000 and
            // 16000 Hz give stores of 28000 and 56000 samples, and the second is reported although
            // both last equally long.
            EXPECT_EQ(longest, std::max(engine->GetSrcData()->GetNSamples(),
                                        engine->GetTestData()->GetNSamples()));
        } else {
            EXPECT_EQ(longest, -1);
            EXPECT_TRUE(engine->GetMarks(0).empty());
            EXPECT_TRUE(engine->GetMarks(1).empty());
        }
    }
}

// One engine goes through two failures and then a success, so anything left over from a failed
// attempt would show up in the next. The null third argument shows that a caller may leave out the
// longest length.
TEST(LOpenFiles, FailuresResetTheStoresThatTheyName) {
    TTempFile good("good.wav");
    TTempFile shortFile("short.wav");
    Make(good, kGood);
    Make(shortFile, Wav(8000, 1.4));
    auto engine = std::make_unique<CMainVQProcessor>();

    // A missing test file leaves the source store empty as well.
    EXPECT_EQ(engine->LOpenFiles(good.c_str(), "/nonexistent/test.wav", nullptr), VQE_TST_OPEN);
    EXPECT_FALSE(engine->GetSrcData()->Check());
    EXPECT_FALSE(engine->GetTestData()->Check());

    // Here the source passes and the test file opens; the failure comes only from its length, 1.9
    // s with the zeros. Both stores must still be emptied, including the source that had no
    // defect.
    EXPECT_EQ(engine->LOpenFiles(good.c_str(), shortFile.c_str(), nullptr), VQE_TST_UNDER_2S);
    EXPECT_FALSE(engine->GetSrcData()->Check());
    EXPECT_FALSE(engine->GetTestData()->Check());

    // The same engine opens the next pair cleanly.
    EXPECT_EQ(engine->LOpenFiles(good.c_str(), good.c_str(), nullptr), VQE_NONE);
    EXPECT_TRUE(engine->GetSrcData()->Check());
    EXPECT_TRUE(engine->GetTestData()->Check());
}

// A refused cut differs from the other failures: it returns a code but doesn't reset the store, so
// Check still holds afterwards.
TEST(LOpenFiles, ManualCutsThatTheStoreRefusesKeepTheSamples) {
    TTempFile good("good.wav");
    Make(good, kGood);
    {
        auto engine = std::make_unique<CMainVQProcessor>();
        engine->SetSrcFileCut(5000, 0);  // 5 s off a 3.5 s store
        // The test file doesn't exist, yet the code is that of the source cut. The source is
        // therefore cut before the test file is opened.
        EXPECT_EQ(engine->LOpenFiles(good.c_str(), "/nonexistent/test.wav", nullptr), VQE_SRC_CUT);
        EXPECT_TRUE(engine->GetSrcData()->Check());
    }
    {
        auto engine = std::make_unique<CMainVQProcessor>();
        // The second value is in milliseconds as well: 4000 ms are 32000 samples, more than the
        // 28000 in the store.
        engine->SetTstFileCut(0, 4000);
        EXPECT_EQ(engine->LOpenFiles(good.c_str(), good.c_str(), nullptr), VQE_TST_CUT);
        EXPECT_TRUE(engine->GetTestData()->Check());
    }
    {
        // Accepted cuts shorten the stores by their milliseconds at 8000 Hz.
        auto engine = std::make_unique<CMainVQProcessor>();
        // At 8000 Hz a millisecond is 8 samples, so 500 ms take 4000 samples off the source and
        // 250 ms take 2000 off the test.
        engine->SetSrcFileCut(500, 0);
        engine->SetTstFileCut(0, 250);
        ASSERT_EQ(engine->LOpenFiles(good.c_str(), good.c_str(), nullptr), VQE_NONE);
        EXPECT_EQ(engine->GetSrcData()->GetNSamples(), 28000 - 4000);
        EXPECT_EQ(engine->GetTestData()->GetNSamples(), 28000 - 2000);
    }
}

TEST(LOpenFiles, MarksCoverEveryTenMillisecondStepWithFiftySpare) {
    TTempFile source("source.wav");
    TTempFile test("test.wav");
    Make(source, Wav(8000, 3.0));
    Make(test, Wav(11025, 2.5));
    auto engine = std::make_unique<CMainVQProcessor>();
    ASSERT_EQ(engine->LOpenFiles(source.c_str(), test.c_str(), nullptr), VQE_NONE);
    // The step is a hundredth of the store's own rate, here 80 samples, which gives 350 steps and
    // 400 marks with the spare ones.
    EXPECT_EQ(engine->GetMarks(0).size(), 28000u / 80u + 50u);
    // The count is read from the store because 2.5 s at 11025 Hz is not a whole number of samples.
    // The step of 110 is 110.25 truncated, which makes slightly more steps than exact 10 ms would.
    const int testCount = engine->GetTestData()->GetNSamples();
    EXPECT_EQ(engine->GetMarks(1).size(), static_cast<std::size_t>(testCount / 110 + 50));
}

// FLInit takes its sizes from the stores, so LOpenFiles must have succeeded first. The two files
// have different rates so that an object sized from the wrong store is noticed.
TEST(FLInit, SizesEveryObjectFromItsOwnStoreAndFLFiniReleasesThem) {
    TTempFile source("source.wav");
    TTempFile test("test.wav");
    Make(source, Wav(8000, 3.0));
    Make(test, Wav(16000, 3.0));
    auto engine = std::make_unique<CMainVQProcessor>();
    ASSERT_EQ(engine->LOpenFiles(source.c_str(), test.c_str(), nullptr), VQE_NONE);
    // The mode has to be set before FLInit, which passes it on to the integrators checked below.
    engine->SetIntegrationMode(2);
    engine->FLInit(false);

    // 8000 Hz: 8192 points; 16000 Hz: 16384 points.
    EXPECT_EQ(engine->GetFFT(0).GetSize(), 8192);
    EXPECT_EQ(engine->GetFFT(1).GetSize(), 16384);
    EXPECT_EQ(engine->GetFFT(0).GetSampleRate(), 8000.0f);
    for (int part = 0; part < kVQMaxParts; ++part) {
        // An integrator has one bin for each point of half the FFT: 8192 / 2 for the source and
        // 16384 / 2 for the test.
        EXPECT_EQ(engine->GetSpeechIntegrator(0, part).bins, 4096);
        EXPECT_EQ(engine->GetPauseIntegrator(1, part).bins, 8192);
        EXPECT_EQ(engine->GetPauseIntegrator(1, part).sampleRate, 16000);
        EXPECT_EQ(engine->GetSpeechIntegrator(1, part).mode, 2);
        for (int kind = 0; kind < kVQBandKinds; ++kind) {
            EXPECT_GT(engine->GetSpeechBands(0, part, kind).GetAmountOfBands(), 0);
            EXPECT_GT(engine->GetPauseSNRBands(1, part, kind).GetAmountOfBands(), 0);
        }
    }
    // Bands above half the rate are dropped: Zwicker's 24 bands reach 13.5 kHz.
    EXPECT_LT(engine->GetSpeechBands(0, 0, 2).GetAmountOfBands(),
              engine->GetSpeechBands(1, 0, 2).GetAmountOfBands());
    EXPECT_EQ(engine->GetBackgroundIntegrator(0).bins, 4096);
    EXPECT_GT(engine->GetBackgroundBands(1, 5).GetAmountOfBands(), 0);

    // After the release the getters still work and report sizes of 0, so the objects are emptied
    // rather than made unreachable.
    engine->FLFini();
    EXPECT_FALSE(engine->GetSrcData()->Check());
    EXPECT_FALSE(engine->GetTestData()->Check());
    EXPECT_TRUE(engine->GetMarks(0).empty());
    EXPECT_EQ(engine->GetFFT(1).GetSize(), 0);
    EXPECT_EQ(engine->GetSpeechIntegrator(1, 9).bins, 0);
    EXPECT_EQ(engine->GetSpeechBands(0, 3, 1).GetAmountOfBands(), 0);
    EXPECT_EQ(engine->GetBackgroundBands(0, 0).GetAmountOfBands(), 0);
}

// Opening uses the FFT size that follows from the rate, and the option replaces it only in FLInit.
// A small option therefore doesn't lower the minimum length that LOpenFiles demands: 8000 Hz still
// means halves of 4096 there, and 512 only afterwards.
TEST(FLInit, TheAccuracyOptionSetsBothStoresAfterTheSizeChecks) {
    TTempFile source("source.wav");
    Make(source, Wav(8000, 3.0));
    auto engine = std::make_unique<CMainVQProcessor>();
    engine->SetFFTPowerBase(10);
    ASSERT_EQ(engine->LOpenFiles(source.c_str(), source.c_str(), nullptr), VQE_NONE);
    EXPECT_EQ(engine->GetSrcData()->GetFFTHalfBufferSize(), 4096);  // not yet
    engine->FLInit(false);
    EXPECT_EQ(engine->GetFFT(0).GetSize(), 1024);
    EXPECT_EQ(engine->GetFFT(1).GetSize(), 1024);
    EXPECT_EQ(engine->GetSrcData()->GetFFTHalfBufferSize(), 512);
    EXPECT_EQ(engine->GetSpeechIntegrator(1, 0).bins, 512);
}

TEST(CalculateCodedDataPerts, PartsGrowWithTheUsableSeconds) {
    struct TCase {
        double seconds;  // usable seconds (the samples less two FFT halves)
        int parts;
    };
    // The values sit close to the steps: 8.9 s still gives one part and 9.0 s gives two, while 180
    // s gives eight and 181 s nine.
    const TCase cases[] = {{8.9, 1}, {9.0, 2}, {20.5, 2}, {21.0, 3}, {35.0, 3}, {45.0, 4},
                           {60.0, 5}, {90.0, 6}, {120.0, 7}, {180.0, 8}, {181.0, 9}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        CSmartSamples store;
        // The two FFT halves, 8192 samples, are added because the calculation takes them off
        // again. For 9.0 s the store needs 72000 + 8192 samples; with 72000 alone under 8 s would
        // be usable, and the result would be one part. Zeros will do, since only the length
        // counts.
        std::vector<float> samples(static_cast<std::size_t>(c.seconds * 8000) + 8192, 0.0f);
        store.SetFromFloat(samples.data(), static_cast<int>(samples.size()));
        auto engine = std::make_unique<CMainVQProcessor>();
        engine->CalculateCodedDataPerts(&store);
        EXPECT_EQ(engine->GetOptions().nParts, c.parts);
    }
}


// Naturalness: the waveform correlation of the two stores, in percent, over the shorter one,
// without any alignment.
TEST(GetACorr, CorrelationOfTheWaveformsOverTheShorterStore) {
    const TWave x = Tone(8000, 1.0, 8000.0, 217.0);
    TWave noisy = x;
    AddNoise(noisy, 100.0, 3);
    auto scaled = [](TWave w, double gain) {
        for (double& v : w) {
            v *= gain;
        }
        return w;
    };
    // The expected value is the cosine of the phase shift: 217 Hz over 1 ms is about 78 degrees,
    // and its cosine is near 0.21. That gives some 21 percent, inside the range of 0 to 25.
    TWave delayed(8, 0.0);  // 1 ms late: a quarter turn of nearly 220 Hz
    // The last 8 samples are dropped so that the length stays at 8000 and the delay is the only
    // difference.
    delayed.insert(delayed.end(), x.begin(), x.end() - 8);
    TWave longer = x;
    Append(longer, Tone(8000, 1.0, 8000.0, 1000.0));  // beyond the source: not compared
    TWave shorter(x.begin(), x.begin() + 4000);
    struct TCase {
        const char* name;
        TWave test;
        double low;
        double high;
    };
    // Level has no influence, so half the level still gives 100, but the sign does, so the
    // inverted signal gives -100. The narrow limits leave room for float rounding only.
    const TCase cases[] = {
        {"itself", x, 100.0 - 1e-3, 100.0 + 1e-3},
        {"inverted", scaled(x, -1.0), -100.0 - 1e-3, -100.0 + 1e-3},
        {"half the level", scaled(x, 0.5), 100.0 - 1e-3, 100.0 + 1e-3},
        {"some noise", noisy, 99.0, 100.0},
        {"delayed by 1 ms", delayed, 0.0, 25.0},
        {"longer than the source", longer, 100.0 - 1e-3, 100.0 + 1e-3},
        {"shorter than the source", shorter, 100.0 - 1e-3, 100.0 + 1e-3},
    };
    const std::vector<float> xs(x.begin(), x.end());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> ys(c.test.begin(), c.test.end());
        CSmartSamples source;
        CSmartSamples test;
        source.SetFromFloat(xs.data(), static_cast<int>(xs.size()));
        test.SetFromFloat(ys.data(), static_cast<int>(ys.size()));
        const float r = CMainVQProcessor::GetACorr(&source, &test);
        EXPECT_GE(r, c.low);
        EXPECT_LE(r, c.high);
    }
}

// A constant store doesn't vary about its mean, so the correlation would be zero divided by zero.
// The exact comparison demands a plain 0 instead of NaN, whichever side is constant.
TEST(GetACorr, AConstantSignalCorrelatesWithNothing) {
    const std::vector<float> flat(8000, 0.25f);
    TWave t = Tone(8000, 1.0, 0.5, 300.0);
    const std::vector<float> tone(t.begin(), t.end());
    CSmartSamples a;
    CSmartSamples b;
    a.SetFromFloat(flat.data(), static_cast<int>(flat.size()));
    b.SetFromFloat(tone.data(), static_cast<int>(tone.size()));
    EXPECT_EQ(CMainVQProcessor::GetACorr(&a, &b), 0.0f);
    EXPECT_EQ(CMainVQProcessor::GetACorr(&b, &a), 0.0f);
}

}  // namespace
