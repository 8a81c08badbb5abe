// The DTMF detector and its receiver on key sequences of known keys and times, speech without
// tones and silence, fed through the flat interface.
#include "detectors/CSDTMFDetector.h"

#include "detectors/QDetLib.h"
#include "tests/support/DetectorSignals.h"
#include "tests/support/DetectorTestSupport.h"
#include "tests/support/ToneSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace {

using tone_signals::Signal;

// 50 ms keys and 100 ms gaps: the noise floor follows a key within about 50 ms, and a gap lets
// it fall again before the next key.
constexpr std::size_t kOn = 400;
constexpr std::size_t kOff = 800;
constexpr std::size_t kLead = 800;

// Places on the keypad, 0 to 15, as KeySequence takes them. They are not the key numbers that the
// detector reports: place 0 comes back as 1 and place 15 as 13, so expectations go through
// kKeyValues.
std::vector<int> AllKeys() {
    std::vector<int> keys(16);
    std::iota(keys.begin(), keys.end(), 0);
    return keys;
}

class DTMFDetector
    : public detector_test::DetectorTest<ctDTMF, TSDTMFResult, &TUDetectorResult::dtmf> {
protected:
    DTMFDetector() : DetectorTest("DTMF", 40) {}

    // Every event of the channel, read after each block of the feed.
    std::vector<TSDTMFEvent> Events(CSContext* h, const Signal& s, long channel = 0,
                                    long block = 40) {
        // A read of channel 0 empties the event lists, so appending after each block neither
        // repeats an event nor lets a long sequence run into the room of a list.
        std::vector<TSDTMFEvent> events;
        for (std::size_t at = 0; at < s.size(); at += static_cast<std::size_t>(block)) {
            // The last block may be shorter than the others.
            const long n = std::min<long>(block, static_cast<long>(s.size() - at));
            EXPECT_EQ(QDET_PutSound(h, s.data() + at, n), n);
            // Until the second frame is complete the result is not ready, and its record is not
            // looked at.
            const TSProcessorResult r = QDET_GetResult(h, channel);
            if (r.ready != 0) {
                events.insert(events.end(), r.result.dtmf.events,
                              r.result.dtmf.events + r.result.dtmf.count);
            }
        }
        return events;
    }

    // Every key of the keypad once, at its place in the sequence, with its start before its
    // end, both inside the key or the gap after it (1-based samples at 8000 Hz).
    static void ExpectEveryKeyOnce(const std::vector<TSDTMFEvent>& events, std::size_t on,
                                   std::size_t off, std::size_t lead, double scale = 1.0) {
        // The assertion leaves only this helper, before the loop could index past the end of a
        // shorter list; the calling test goes on.
        ASSERT_EQ(events.size(), 16u);
        for (std::size_t k = 0; k < 16; ++k) {
            SCOPED_TRACE(tone_signals::kKeypad[k]);
            EXPECT_EQ(events[k].key, tone_signals::kKeyValues[k]);
            // on, off and lead count samples at the input rate, while event times count samples at
            // 8000 Hz. At 16000 Hz with 100 ms keys, key 1 begins at (1600 + 1 * 3200) / 2 = 2400.
            const double begin = static_cast<double>(lead + k * (on + off)) / scale;
            EXPECT_GT(static_cast<double>(events[k].start), begin);
            EXPECT_LT(static_cast<double>(events[k].start), begin + on / scale);
            EXPECT_GT(events[k].end, events[k].start);
            // The end must fall before the next key begins, so a key that is held over the gap
            // fails here.
            EXPECT_LT(static_cast<double>(events[k].end), begin + (on + off) / scale);
        }
    }
};

TEST_F(DTMFDetector, EveryKeyOfTheKeypadOnceWithItsTimes) {
    const Signal s = tone_signals::KeySequence(AllKeys(), kOn, kOff, 4000.0, kLead);
    CSContext* h = Make();
    ExpectEveryKeyOnce(Events(h, s), kOn, kOff, kLead);
}

TEST_F(DTMFDetector, KeysAtOtherLevelsLengthsAndRates) {
    struct TSCase {
        double amplitude;
        std::size_t on;
        long rate;
    };

    // Each tone of the pair at this amplitude peaks at dBFS together (full scale 32767).
    auto peak = [](double dBFS) { return 32767.0 * std::pow(10.0, dBFS / 20.0) / 2.0; };
    // Loud and long keys once drove the level and noise-floor products past 32 bits, which
    // broke a 1 s key at -1 dBFS into 7 events and a 3 s key at full scale into 20.
    for (const TSCase& c :
         {TSCase{1000.0, 800, 8000}, TSCase{12000.0, 400, 8000}, TSCase{4000.0, 8000, 8000},
          TSCase{4000.0, 800, 16000}, TSCase{peak(0.0), 400, 8000}, TSCase{peak(-10.0), 400, 8000},
          TSCase{peak(-20.0), 400, 8000}, TSCase{peak(-30.0), 400, 8000},
          TSCase{peak(-40.0), 400, 8000}, TSCase{peak(-1.0), 8000, 8000},
          TSCase{peak(0.0), 24000, 8000}, TSCase{peak(0.0), 8000, 16000}}) {
        SCOPED_TRACE(testing::Message() << c.amplitude << " " << c.on << " " << c.rate);
        const std::size_t factor = static_cast<std::size_t>(c.rate / 8000);
        const Signal s =
            tone_signals::KeySequence(AllKeys(), c.on * factor, kOff * factor, c.amplitude,
                                      kLead * factor, static_cast<double>(c.rate));
        CSContext* h = Make(1, c.rate);
        ExpectEveryKeyOnce(Events(h, s, 0, 40 * static_cast<long>(factor)), c.on * factor,
                           kOff * factor, kLead * factor, static_cast<double>(factor));
    }
}

TEST_F(DTMFDetector, NothingOnSpeechOrSilence) {
    EXPECT_TRUE(Events(Make(), Signal(80000, 0)).empty());
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const Signal speech = tone_signals::SpeechPhrase(TEST_DATA_DIR, n);
        // Phrases are generated outside the test, so a missing one skips the rest; the check on
        // silence has already run by then.
        if (speech.empty()) {
            GTEST_SKIP() << "no spoken phrases (espeak-ng or sox missing)";
        }
        EXPECT_TRUE(Events(Make(), speech).empty());
    }
}

TEST_F(DTMFDetector, ReadyAfterTheSecondFrame) {
    CSContext* h = Make();
    const Signal silence(80, 0);
    Feed(h, Signal(silence.begin(), silence.begin() + 79));
    EXPECT_EQ(QDET_GetResult(h, 0).ready, 0);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrTooFewData);
    // Sample 80 completes the second frame of 40. The 79 samples before it are kept across calls,
    // so one more is enough, and a ready result may hold no events.
    Feed(h, Signal(1, 0));
    EXPECT_EQ(Ready(h, 0).count, 0);
    EXPECT_EQ(Ready(h, 1).count, 0);
}

TEST_F(DTMFDetector, EventsAreReportedOnce) {
    const Signal s = tone_signals::KeySequence({4}, kOn, 2 * kOff, 4000.0, kLead);
    CSContext* h = Make();
    Feed(h, s);
    // Nothing was read during the feed, so the event has waited in the list until this first read.
    const TSDTMFResult first = Ready(h, 0);
    ASSERT_EQ(first.count, 1);
    EXPECT_EQ(first.events[0].key, 4);
    EXPECT_EQ(Ready(h, 0).count, 0);
    EXPECT_EQ(Ready(h, 1).count, 0);  // reading channel 0 cleared channel 1 too
}

TEST_F(DTMFDetector, ChannelZeroHoldsTheChannelsEventsInChannelOrder) {
    const Signal a = tone_signals::KeySequence({0}, kOn, 2 * kOff, 4000.0, kLead);
    const Signal b = tone_signals::KeySequence({15}, kOn, 2 * kOff, 4000.0, kLead);
    CSContext* h = Make(2);
    // A block of 80 is 40 samples for each channel. Both keys start at the same sample, so their
    // times cannot decide the order in the list.
    Feed(h, detector_signals::Interleave({a, b}), 80);
    const TSDTMFResult zero = Ready(h, 0);
    ASSERT_EQ(zero.count, 2);
    EXPECT_EQ(zero.events[0].key, 1);
    EXPECT_EQ(zero.events[1].key, 13);
}

TEST_F(DTMFDetector, UnreadEventsStopAtTheListsRoom) {
    // 70 keys, never read: channel 1 keeps the first 64.
    std::vector<int> keys(70);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = static_cast<int>(i % 16);
    }
    const Signal s = tone_signals::KeySequence(keys, kOn, kOff, 4000.0, kLead);
    CSContext* h = Make();
    Feed(h, s, 4000);
    // Event 63 is the key at place 63 % 16 = 15. Had later keys pushed out older ones, the last
    // entry would be place 69 % 16 = 5 instead.
    const TSDTMFResult r = Ready(h, 1);
    ASSERT_EQ(r.count, CSDTMFDetector::kChannelEventsCount);
    EXPECT_EQ(r.events[63].key, tone_signals::kKeyValues[63 % 16]);
    // Reading channel 1 first did not take these events from channel 0, whereas a read of channel
    // 0 clears the channels as well.
    EXPECT_EQ(Ready(h, 0).count, CSDTMFDetector::kChannelEventsCount);
}

TEST_F(DTMFDetector, ShortKeysAreNotConfirmed) {
    // 5 ms of a key is below the 12 steps of 0.5 ms that confirm a code.
    const Signal s = tone_signals::KeySequence({5, 6, 7}, 40, kOff, 4000.0, kLead);
    EXPECT_TRUE(Events(Make(), s).empty());
}

TEST(DTMFReceiver, KeyAfterLongDigitalSilence) {
    // 36 minutes of zeros grow the phase counters past 2^31 steps of 1/256 unless they stop at
    // 2^30; the key after them is decoded as after a short pause.
    CSDTMFReceiver rx;
    const Signal silence(8000, 0);
    for (int second = 0; second < 36 * 60; ++second) {
        // The same receiver takes all 17280000 samples in blocks of 40, so its counters run on
        // without a reset.
        for (std::size_t at = 0; at < silence.size(); at += 40) {
            ASSERT_EQ(rx.Decode(silence.data() + at, 40), 0);
        }
    }
    const Signal key = tone_signals::KeySequence({9}, kOn, 2 * kOff, 4000.0);
    std::vector<int> found;
    for (std::size_t at = 0; at + 40 <= key.size(); at += 40) {
        // Decode returns the number of events found in this block, and Event is read for indices
        // below that number before the next call.
        const int n = rx.Decode(key.data() + at, 40);
        for (int e = 0; e < n; ++e) {
            found.push_back(rx.Event(e).key);
        }
    }
    // Place 9 on the keypad is key 8. Comparing whole vectors also rules out a second event for
    // the same key.
    EXPECT_EQ(found, std::vector<int>{8});
}

TEST(DTMFReceiver, BandsFromFrequencies) {
    const TSOneFreqFData b = CSDTMFReceiver::Calc_OneFrequencyCoefficients(1000, 256);
    // d = 1000 * 256 / 25600 = 10: periods 1024000 / 1010 and / 990.
    EXPECT_EQ(b.lower, 1013);
    // The quotients 1013.86 and 1034.34 lose their fractions. The lower period comes from the
    // higher frequency, 1010, and the upper one from 990.
    EXPECT_EQ(b.upper, 1034);
    // The angle is about 1.56, just below a quarter turn, so the coefficient is small: 176 after
    // the cast drops the fraction.
    EXPECT_EQ(b.coefficient, static_cast<std::int64_t>(16384.0 * std::cos(0.001575795 * 990.0)));
}

TEST(DTMFDetectorParams, PlaceholderNamesAreAcceptedAndIgnored) {
    QDET_InitLib();
    CSContext* h = QDET_CreateProcessor(ctDTMF);
    QDET_SetNChannels(h, 1);
    const std::int32_t raw = 5;
    // The raw call knows the name of 7 hyphens and the text call the one of 11; each refuses the
    // other's name as unknown.
    EXPECT_EQ(QDET_SetAny(h, 0, "-------", &raw), 0);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "-------", "5"), qdetErrUnknownParameter);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "-----------", "5"), 0);
    EXPECT_EQ(QDET_SetAny(h, 0, "-----------", &raw), qdetErrUnknownParameter);
    // Drops the code left by the refused call above, so that the 0 expected below tells about
    // QDET_GetAny alone.
    QDET_GetLastErrorCode();
    // A null without an error marks a known name that has no value to read, unlike an unknown
    // name, which sets a code.
    EXPECT_EQ(QDET_GetAny(h, 0, "-----------"), nullptr);
    EXPECT_EQ(QDET_GetLastErrorCode(), 0);
    // SamplesType is a real parameter here: its text is converted, and a word that names no codec
    // is refused for its value, not its name.
    EXPECT_EQ(QDET_SetAnyT(h, 0, "SamplesType", "nonsense"), qdetErrNullParameterValue);
    QDET_ReleaseProcessor(h);
    QDET_ReleaseLib();
}

}  // namespace
