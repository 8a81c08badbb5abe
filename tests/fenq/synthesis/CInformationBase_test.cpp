/*
 * Compares the compiled-in sound records with the lengths listed in the sound table, then drives
 * the object that owns one set of models per voice. Its tests cover the ranges that map a random
 * draw to a sound, rendering by name, rendering by draw, the holder that takes over a rendered
 * array, and the printed table. A rendering call takes the length by reference and overwrites it,
 * so the caller sets the request again before each call. The static records are shared by every
 * instance, so rendering must not write to them.
 */
#include "fenq/synthesis/CInformationBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The first (P or N or Z) and second (M or B) lengths and the explosion length of a record.
TSoundLengths RecordLengths(const TSoundEntry& entry) {
    // The record is an untyped pointer, so the kind alone decides which struct it is read as; a
    // kind paired with the wrong cast would read unrelated fields.
    switch (entry.kind) {
        case eSoundVocal:
        case eSoundSonor:
        case eSoundNoised: {
            const auto* r = static_cast<const TPeriodSoundRec*>(entry.record);
            return {r->period, 0, 0};
        }
        case eSoundVoicedExplosiv: {
            const auto* r = static_cast<const TExplosiveSoundRec*>(entry.record);
            return {r->period, r->periods, r->explosionLength};
        }
        case eSoundUnVoiced: {
            const auto* r = static_cast<const TFragmentSoundRec*>(entry.record);
            return {r->length, 0, 0};
        }
        case eSoundOcclusive: {
            const auto* r = static_cast<const TBurstSoundRec*>(entry.record);
            return {r->pause, r->length, 0};
        }
        // Silence has a null record, so this case leaves the switch without touching it and
        // reports three zeros.
        case eSoundSilencer:
            break;
    }
    return {0, 0, 0};
}

TEST(SoundTables, RecordsHaveTheTableLengths) {
    for (int i = 0; i < kSoundsCount; ++i) {
        const TSoundTableRow& row = dSoundsTable[i];
        SCOPED_TRACE(row.name);
        // The pointer itself tells the voices apart, which selects the male or female column of
        // the row below.
        for (const TSoundEntry* voice : {dMaleSounds, dFeMaleSounds}) {
            const TSoundEntry& e = voice[i];
            const TSoundLengths& want = voice == dMaleSounds ? row.male : row.female;
            ASSERT_EQ(e.kind, row.kind);
            // Only silence may lack a record. The check is fatal because RecordLengths
            // dereferences the pointer for the other kinds.
            ASSERT_EQ(e.record == nullptr, row.kind == eSoundSilencer);
            const TSoundLengths got = RecordLengths(e);
            EXPECT_EQ(got.first, want.first);
            EXPECT_EQ(got.second, want.second);
            EXPECT_EQ(got.third, want.third);
        }
        // The voiceless sounds share the male records.
        if (row.kind == eSoundUnVoiced || row.kind == eSoundOcclusive) {
            // These compare addresses, not samples: the voiceless entries must point at the very
            // same record, the voiced ones at separate ones.
            EXPECT_EQ(dFeMaleSounds[i].record, dMaleSounds[i].record);
        } else if (row.kind != eSoundSilencer) {
            EXPECT_NE(dFeMaleSounds[i].record, dMaleSounds[i].record);
        }
    }
}

TEST(CInformationBase, StatisticsPeriodsAndRanges) {
    CInformationBase base;
    base.Init();
    EXPECT_EQ(base.GetPeriod(CInformationBase::kMaleVoice), 1024);
    EXPECT_EQ(base.GetPeriod(CInformationBase::kFeMaleVoice), 1024);
    // 2048 equals the two voice periods of 1024 added together.
    EXPECT_EQ(base.GetStatisticsCycle(), 2048);
    // Every draw 0 .. 1023 selects exactly one sound (the last range ends at 1025).
    for (int voice : {0, 1}) {
        for (int d = 0; d < 1024; ++d) {
            int hits = 0;
            for (int i = 0; i < kSoundsCount; ++i) {
                // The ranges must tile the draws: a gap would give 0 hits and an overlap 2.
                hits += base.GetSound(voice, i)->IsInThisCase(d) ? 1 : 0;
            }
            ASSERT_EQ(hits, 1) << voice << " " << d;
        }
    }
    CSoundsBase* a0 = base.GetSound(0, 0);
    EXPECT_TRUE(a0->IsInThisCase(0));
    // Ranges are half-open: a0 holds [0, 34), so 33 is its last draw and 34 already belongs to
    // another sound.
    EXPECT_TRUE(a0->IsInThisCase(33));
    EXPECT_FALSE(a0->IsInThisCase(34));
    CSoundsBase* silence = base.GetSound(0, 53);
    EXPECT_TRUE(silence->IsInThisCase(1005));
    // The last range is [1005, 1025), one wider than needed, since draws stop at 1023.
    EXPECT_TRUE(silence->IsInThisCase(1024));
    EXPECT_FALSE(silence->IsInThisCase(1004));
    // After a restart the first male draw is 537, which lies in the range [537, 561) of "v".
    CUNIRandomClass g;
    g.Start(1024);
    const int first = static_cast<int>(g.GetRandom());
    EXPECT_EQ(first, 537);
    CSoundsBase* v = base.GetSound(0, 24);
    EXPECT_STREQ(v->GetName(), "v");
    EXPECT_TRUE(v->IsInThisCase(537));
    EXPECT_TRUE(v->IsInThisCase(560));
    EXPECT_FALSE(v->IsInThisCase(536));
    EXPECT_FALSE(v->IsInThisCase(561));
}

TEST(CInformationBase, OneSound) {
    CInformationBase base;
    base.Init();
    base.StartStatisticsModel();
    base.SetSampleRate(8000);

    struct TCase {
        const char* name;
        int voice;
        int requested;
        int rendered;  // -1: none
    };

    // The rendered length is the largest number of whole copies that fits the request. For "b",
    // 8000 / 684 gives 11 copies, and 11 x 684 = 7524. An unknown name, an unknown voice or a
    // request shorter than one copy gives -1 and no array.
    const TCase kCases[] = {
        {"a0", CInformationBase::kMaleVoice, 8000, 7590},    // 10 x 759
        {"a0", CInformationBase::kFeMaleVoice, 8000, 7520},  // 10 x 752
        {"a0", CInformationBase::kMaleVoice, 759, 759},
        {"a0", CInformationBase::kMaleVoice, 758, -1},      // shorter than the natural length
        {"_", CInformationBase::kFeMaleVoice, 8000, 7998},  // 6 x 1333
        // P 202, E 156, most 1312 at 8000 Hz: Q 101, e 78, m 656: L = 6 x 101 + 78 = 684.
        {"b", CInformationBase::kMaleVoice, 8000, 7524},
        {"xyz", CInformationBase::kMaleVoice, 8000, -1},
        {"a0", 2, 8000, -1},
    };
    for (const TCase& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.voice));
        int length = c.requested;
        // The length goes in as the request and comes back as the rendered count, so each row
        // works on its own copy.
        const auto samples = base.GetOneSound(length, c.voice, c.name);
        EXPECT_EQ(length, c.rendered);
        EXPECT_EQ(samples == nullptr, c.rendered == -1);
        if (std::strcmp(c.name, "_") == 0 && samples != nullptr) {
            EXPECT_TRUE(std::all_of(samples.get(), samples.get() + length,
                                    [](std::int16_t x) { return x == 0; }));
        }
    }
}

TEST(TSoundData, OwnsTheLastSoundGiven) {
    CInformationBase base;
    base.Init();
    base.SetSampleRate(8000);
    TSoundData data;
    EXPECT_EQ(data.GetVoice(), nullptr);
    EXPECT_EQ(data.GetVoiceSize(), 0);

    int length = 8000;
    auto a0 = base.GetOneSound(length, CInformationBase::kMaleVoice, "a0");
    // The address is noted before the move, because the local handle gives up the array to the
    // holder.
    const std::int16_t* first = a0.get();
    data.SetData(std::move(a0), length);
    EXPECT_EQ(data.GetVoice(), first);
    EXPECT_EQ(data.GetVoiceSize(), 7590);  // 10 x 759

    // The previous array is freed (the sanitizer build sees a leak otherwise).
    length = 8000;
    // The length was set again because the a0 call left 7590 in it; from that request the pause
    // would be only 5 x 1333 = 6665 samples.
    auto pause = base.GetOneSound(length, CInformationBase::kMaleVoice, "_");
    const std::int16_t* second = pause.get();
    data.SetData(std::move(pause), length);
    EXPECT_EQ(data.GetVoice(), second);
    EXPECT_EQ(data.GetVoiceSize(), 7998);  // 6 x 1333
    EXPECT_EQ(data.GetVoice()[7997], 0);

    // Without an array the given length is ignored, so the size cannot claim samples that do not
    // exist.
    data.SetData(nullptr, 100);
    EXPECT_EQ(data.GetVoice(), nullptr);
    EXPECT_EQ(data.GetVoiceSize(), 0);
}

TEST(CInformationBase, SeamJoinLeavesTheRecordsAlone) {
    const auto* rec = static_cast<const TPeriodSoundRec*>(dMaleSounds[0].record);
    const std::vector<std::int16_t> before(rec->samples, rec->samples + rec->period);
    std::vector<std::int16_t> first;
    {
        // The first instance is destroyed before the second is built. Had the join been written
        // into the static record, the second would start from altered samples.
        CInformationBase base;
        base.SetSampleRate(16000);
        // At the record's own rate of 16000 Hz, 139 samples are exactly one period of a0, so the
        // last one is the joined x[P-1].
        first.resize(139);
        base.GetSound(0, 0)->GetSamples(first.data(), 139);
    }
    CInformationBase again;
    again.SetSampleRate(16000);
    std::vector<std::int16_t> second(139);
    again.GetSound(0, 0)->GetSamples(second.data(), 139);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::vector<std::int16_t>(rec->samples, rec->samples + rec->period), before);
    EXPECT_NE(first.back(), before.back());  // the join changed the copy
}

TEST(CInformationBase, NextSoundsAreDrawnSounds) {
    CInformationBase base;
    base.Init();
    base.StartStatisticsModel();
    base.SetSampleRate(8000);
    long total = 0;
    // One full cycle of 2048 draws is rendered, which makes the total below repeatable enough to
    // bound.
    for (int i = 0; i < base.GetStatisticsCycle(); ++i) {
        int length = 0;
        const auto samples = base.GetNextSound(length);
        // A draw that renders nothing still returns an array, with length 0, unlike a refused
        // request by name, which returns null and -1.
        ASSERT_NE(samples, nullptr);
        // A voiced plosive drawn shorter than its natural length renders nothing.
        ASSERT_GE(length, 0);
        ASSERT_LE(length, 8000 / 2 + 3072);  // no sound is longer than its longest length
        total += length;
    }
    // About 1.5 minutes of speech per voice.
    EXPECT_GT(total, 8000L * 120);
    // The two limits are 120 and 300 seconds at 8000 Hz, or an average of about 469 to 1172
    // samples per draw.
    EXPECT_LT(total, 8000L * 300);
}

TEST(CInformationBase, PrintsTheSoundTable) {
    std::ifstream file(TEST_SOURCE_DIR "/fenq/data/PrintSoundsNames.txt");
    std::stringstream expected;
    expected << file.rdbuf();
    // A file that cannot be opened leaves the string empty; stopping here separates that from a
    // wrong printout.
    ASSERT_FALSE(expected.str().empty());
    CInformationBase base;
    // The capture has to start before the call that prints, and reading the captured text ends it.
    testing::internal::CaptureStdout();
    base.PrintSoundsNames();
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text, expected.str());
    // A row is padded to 39 characters: 21 of text and 18 spaces. If "000 " were absent, substr
    // would throw.
    const std::string firstRow = text.substr(text.find("000 "), 39);
    EXPECT_EQ(firstRow, "000    a0 <<--- Vocal" + std::string(18, ' '));
}

}  // namespace
