/*
 * Exercises the sound models one kind at a time, on compiled-in records and on small synthetic
 * ones whose results can be worked out by hand. A model is initialised from a record, given an
 * output rate, asked for a length and then told to render; the rate sets the step through the
 * stored samples and with it the lengths. The repeating kinds work on a private copy of the period
 * whose ends are joined, and kinds with a fixed natural length render whole copies only. Random
 * lengths and levels come from sequences with a fixed start, so exact values can be expected.
 */
#include "fenq/synthesis/CSoundsBase.h"

#include "fenq/synthesis/COcclusive.h"
#include "fenq/synthesis/CPeriodSounds.h"
#include "fenq/synthesis/CSilencer.h"
#include "fenq/synthesis/CUnVoiced.h"
#include "fenq/synthesis/CVoicedExplosiv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Models from the factory are given back through Release() instead of delete; as a deleter it also
// runs when a fatal check leaves the test early.
struct TReleaser {
    void operator()(CSoundsBase* s) const { s->Release(); }
};

using TModel = std::unique_ptr<CSoundsBase, TReleaser>;

// The record must be of the struct that belongs to the kind, since the untyped pointer hides a
// mismatch. A failed Init is reported but the model is still returned: fatal checks need a void
// function.
TModel Make(ESoundKind kind, const void* record) {
    TModel m(CreateSoundModel(kind));
    EXPECT_TRUE(m->Init(record));
    return m;
}

// The compiled-in male record of a sound by its table index.
const void* MaleRecord(int index) {
    return dMaleSounds[index].record;
}

TEST(CPeriodSound, MaleA0LengthsAt8000Hz) {
    TModel a0 = Make(eSoundVocal, MaleRecord(0));
    a0->SetSampleRate(8000);
    EXPECT_STREQ(a0->GetName(), "a0");
    EXPECT_EQ(a0->GetType(), 1);
    EXPECT_STREQ(a0->GetSoundDescription(), "   a0 <<--- Vocal");
    // (1488 / 139 + 1) x trunc(139 / 2.0)
    EXPECT_EQ(a0->GenerateLength(), 759);
    // Random lengths are whole periods at 16000 Hz (992 .. 3072 samples, halves up), halved.
    for (int i = 0; i < 50; ++i) {
        // Halving drops the odd sample, so it is restored here: 7 periods are 973 samples at 16000
        // Hz and arrive as 486, and 2 x 486 + 1 = 973. Eight periods, 1112, halve evenly to 556.
        const int n = a0->RangeLength();
        const int at16k = (2 * n) % 139 == 0 ? 2 * n : 2 * n + 1;
        EXPECT_EQ(at16k % 139, 0) << n;
        // 992 / 139 is about 7.1 and 3072 / 139 about 22.1, so the bounds are 7 and 22 periods:
        // 973 and 3058.
        EXPECT_GE(at16k, 973);  // 992 rounded to whole periods
        EXPECT_LE(at16k, 3058);
    }
    // The call takes the start of the range and returns its exclusive end, which serves as the
    // next sound's start; 34.048 is cut to 34.
    EXPECT_EQ(a0->InitFrequencyTable(0, 1024), 34);  // trunc(1024 x 3.325 / 100)
    EXPECT_TRUE(a0->IsInThisCase(33));
    EXPECT_FALSE(a0->IsInThisCase(34));
    EXPECT_TRUE(a0->IsThis("a0"));
    EXPECT_FALSE(a0->IsThis("a1"));
}

// Rows of a synthetic period: the seam bridge from x[P-2] to x[1], truncated toward zero.
TEST(CPeriodSound, SeamJoinOnACopy) {
    struct TCase {
        const char* name;
        std::vector<std::int16_t> x;
        std::int16_t first;  // x[0] after the join
        std::int16_t last;   // x[P-1] after the join
    };

    // The bridge spans three steps, from x[8] over x[9] and x[0] to x[1]. The falling row tells
    // truncation from rounding down: -56.67 must become -56, not -57.
    const TCase kCases[] = {
        {"rising", {5, 10, 20, 30, 40, 50, 60, 70, 80, 90}, 33, 56},  // 80 - 70 x 2/3, 80 - 70/3
        {"falling", {-5, -10, -20, -30, -40, -50, -60, -70, -80, -90}, -33, -56},
    };
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int16_t> original = c.x;
        const TPeriodSoundRec rec = {"t", c.x.data(), 10, 16000, 10, 100, 50, {75, 130, 120}, 1.0};
        CVocals model;
        ASSERT_TRUE(model.Init(&rec));
        std::vector<std::int16_t> joined = original;
        joined.front() = c.first;
        joined.back() = c.last;
        EXPECT_EQ(model.GetPeriod(), joined);
        EXPECT_EQ(c.x, original);  // the record's samples are untouched
        // A second Init has to replace the period; appending to the old one would fail the
        // comparison.
        ASSERT_TRUE(model.Init(&rec));
        EXPECT_EQ(model.GetPeriod(), joined);
    }
}

TEST(CPeriodSound, ReadingAt44100HzRepeatsSamples) {
    CVocals a0;
    ASSERT_TRUE(a0.Init(MaleRecord(0)));
    a0.SetSampleRate(44100);
    EXPECT_DOUBLE_EQ(a0.GetRatio(), 16000.0 / 44100.0);
    std::vector<std::int16_t> out(400);
    ASSERT_EQ(a0.GetSamples(out.data(), 400), 400);
    const std::vector<std::int16_t>& p = a0.GetPeriod();
    double position = 0.0;
    for (int k = 0; k < 400; ++k) {
        // The position is cut to an index, so at a step of about 0.363 a sample is repeated two or
        // three times: positions 0, 0.36 and 0.73 all read p[0].
        ASSERT_EQ(out[static_cast<std::size_t>(k)], p[static_cast<std::size_t>(position)]) << k;
        position += 16000.0 / 44100.0;
        if (position >= 139) {
            // Subtracting the period keeps the fraction. The 400 samples pass the seam once, at
            // about 139.32, and go on from 0.32; restarting at 0 would shift the rest.
            position -= 139;
        }
    }
    // A rate outside 8000 .. 44100 falls back to the record's rate.
    a0.SetSampleRate(48000);
    // The fallback is the record's 16000 Hz, not the nearest allowed rate, so the natural length
    // is 11 x 139 = 1529 with no halving.
    EXPECT_EQ(a0.GetSampleRate(), 16000);
    EXPECT_EQ(a0.GenerateLength(), (1488 / 139 + 1) * 139);
}

TEST(CRecordedSound, LevelDrawSetsThePeak) {
    CVocals a0;
    ASSERT_TRUE(a0.Init(MaleRecord(0)));
    const int a = a0.GetAMax();
    ASSERT_GT(a, 0);
    CTriaRandomClass expected;
    // This generator gets the same limits and peak as the model's own, so both run through the
    // same draws. The min and max keep the record's peak inside the range even when it lies beyond
    // 3277 or 29490.
    expected.Start(std::min(a, 3277), std::max(a, 29490), a);
    std::vector<std::int16_t> out(139);
    a0.GetSamples(out.data(), 139);
    for (int i = 0; i < 5; ++i) {
        // Each round scales a fresh copy; scaling the previous result again would pile up rounding
        // errors.
        std::vector<std::int16_t> x = out;
        a0.RangeLevel(x.data(), static_cast<int>(x.size()));
        int peak = 0;
        for (std::int16_t v : x) {
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        }
        EXPECT_NEAR(peak, expected.GetRandom(), 1);
    }
}

TEST(CVoicedExplosiv, WholeCopiesAndTheExplosionStart) {
    // P = 9, M = 2, E = 5: at 8000 Hz Q = 4, e = 2, m = 15, L = ((15 - 2) / 4 + 1) x 4 + 2 = 18.
    const std::vector<std::int16_t> period = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<std::int16_t> explosion = {100, 200, 300, 400, 500};
    const TExplosiveSoundRec rec = {
        "b", period.data(), 9, 2, explosion.data(), 5, 0, 16000, 10, 100, 30, {75, 130, 120}, 1.0};
    CVoicedExplosiv b;
    ASSERT_TRUE(b.Init(&rec));
    b.SetSampleRate(8000);
    ASSERT_EQ(b.GenerateLength(), 18);
    std::vector<std::int16_t> out(40, -1);
    // One sample less than a whole copy renders nothing and leaves the buffer as it was.
    EXPECT_EQ(b.GetSamples(out.data(), 17), 0);
    EXPECT_EQ(out[0], -1);
    // 40 / 18 gives two whole copies, 36 samples; the last 4 places are not counted.
    ASSERT_EQ(b.GetSamples(out.data(), 40), 36);
    const std::vector<std::int16_t>& p = b.GetPeriod();
    const std::vector<std::int16_t>& e = b.GetExplosion();
    // 16 voiced samples at step 2 through the period (wrapping at 9), ending at position 5,
    // which lies beyond the 5-sample explosion and is wrapped into it (position 0).
    const int voicedAt[16] = {0, 2, 4, 6, 8, 1, 3, 5, 7, 0, 2, 4, 6, 8, 1, 3};
    for (int copy = 0; copy < 2; ++copy) {
        for (int k = 0; k < 16; ++k) {
            // Both copies are checked against the same positions, so the second has to start again
            // at position 0.
            EXPECT_EQ(out[static_cast<std::size_t>(18 * copy + k)], p[voicedAt[k]]) << k;
        }
        EXPECT_EQ(out[static_cast<std::size_t>(18 * copy + 16)], e[0]);
        EXPECT_EQ(out[static_cast<std::size_t>(18 * copy + 17)], e[2]);
    }
    // The period's end is bridged into the explosion: e[1] = trunc(x[P-3] + 2 (e[2] - x[P-3]) / 3)
    // after the period's own seam join.
    EXPECT_EQ(e[1], static_cast<std::int16_t>(p[6] + 2.0 * (300 - p[6]) / 3.0));
    EXPECT_EQ(b.GetBuffer().size(), 9u * 2 + 5 + 100);
}

TEST(COcclusive, PauseThenBurstInWholeCopies) {
    COcclusive k;
    ASSERT_TRUE(k.Init(MaleRecord(45)));  // "k": Z 975 + B 565
    k.SetSampleRate(8000);
    EXPECT_STREQ(k.GetSoundDescription(), "    k <<--- Occlusive");
    // The pause and the burst are 975 + 565 = 1540 samples at 16000 Hz, hence 770 at half the
    // rate. The random length equals it: this kind is not stretched.
    ASSERT_EQ(k.GenerateLength(), 770);
    EXPECT_EQ(k.RangeLength(), 770);
    std::vector<std::int16_t> out(1600, 7);
    ASSERT_EQ(k.GetSamples(out.data(), 1600), 1540);
    for (int copy = 0; copy < 2; ++copy) {
        // Positions 0, 2, ..., 974 are the pause: 488 zero samples.
        for (int i = 0; i < 488; ++i) {
            ASSERT_EQ(out[static_cast<std::size_t>(770 * copy + i)], 0) << i;
        }
        int peak = 0;
        for (int i = 488; i < 770; ++i) {
            peak = std::max(
                peak, std::abs(static_cast<int>(out[static_cast<std::size_t>(770 * copy + i)])));
        }
        // The remaining 282 samples of each copy must hold the burst, so a copy made only of pause
        // would fail.
        EXPECT_GT(peak, 1000);
    }
    // Two copies fill 1540 of the 1600 places, and the rest keeps its old content.
    EXPECT_EQ(out[1540], 7);
}

TEST(CUnVoiced, OnePassOfTheFragment) {
    CUnVoiced s;
    ASSERT_TRUE(s.Init(MaleRecord(41)));  // "s": N 1349
    s.SetSampleRate(8000);
    EXPECT_EQ(s.GetType(), 5);
    EXPECT_EQ(s.GenerateLength(), 674);
    EXPECT_EQ(s.RangeLength(), 674);
    // A request of 700 exceeds one pass of 674, so it is raised to two whole passes, 1348.
    EXPECT_EQ(s.CorrectLength(700), 1348);
}

TEST(CSilencer, LengthsAtTheOutputRate) {
    CSilencer silence;
    ASSERT_TRUE(silence.Init(nullptr));
    silence.SetSampleRate(8000);
    EXPECT_EQ(silence.GenerateLength(), 1333);
    // 2717 is the first draw of the triangular generator over 2400 to 8000 with its peak at 5120,
    // so GenerateLength must not use up a draw beforehand.
    EXPECT_EQ(silence.RangeLength(), 1358);  // trunc(2717 / 2.0)
    silence.SetSampleRate(4000);
    // Here a rate out of range moves to the nearest limit: 4000 Hz counts as 8000 (8000 / 6 =
    // 1333) and 50000 Hz as 44100 (44100 / 6 = 7350).
    EXPECT_EQ(silence.GenerateLength(), 1333);
    silence.SetSampleRate(50000);
    EXPECT_EQ(silence.GenerateLength(), 7350);
    EXPECT_EQ(silence.InitFrequencyTable(1005, 1024), 1025);
    EXPECT_STREQ(silence.GetSoundDescription(), "    _ <<--- Silencer");
    std::vector<std::int16_t> out(10, 5);
    // Silence has no whole-copy rule: 10 samples are filled although its natural length is 7350.
    EXPECT_EQ(silence.GetSamples(out.data(), 10), 10);
    EXPECT_EQ(out, std::vector<std::int16_t>(10, 0));
}

TEST(CSoundsBase, RefusesMissingRecords) {
    // Silence is left out of the list because it accepts a null record.
    for (ESoundKind kind : {eSoundVocal, eSoundSonor, eSoundNoised, eSoundVoicedExplosiv,
                            eSoundUnVoiced, eSoundOcclusive}) {
        TModel m(CreateSoundModel(kind));
        EXPECT_FALSE(m->Init(nullptr)) << kind;
        // An empty model renders silence (or nothing) and never reads a record.
        std::vector<std::int16_t> out(16, 3);
        // The buffer starts at 3, so a sample counted as rendered but not written would show up
        // below.
        const int n = m->GetSamples(out.data(), 16);
        EXPECT_LE(n, 16);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(out[static_cast<std::size_t>(i)], 0);
        }
    }
}

}  // namespace
