// The tone receiver detector on tone sequences made by sox (tests/detectors/make_tones.sh) and
// on tones made here: which symbols of which set are reported, once per tone, and how two
// channels and the event list behave.
#include "detectors/CSDTMFGDetector.h"

#include "detectors/QDetLib.h"
#include "tests/detectors/ParamCases.h"
#include "tests/support/DetectorSignals.h"
#include "tests/support/DetectorTestSupport.h"
#include "tests/support/RawPcm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using detector_signals::Signal;

constexpr long kHop = 40;  // one analysis per 40 samples at 8000 Hz
// Results are ready after two analyses (200 samples): a lead-in of silence, so that the first
// analysis of a tone can be read.
const std::size_t kLeadIn = 240;

class DTMFGDetector
    : public detector_test::DetectorTest<ctDTMFG, TSDTMFGResult, &TUDetectorResult::dtmfG> {
protected:
    DTMFGDetector() : DetectorTest("DTMF-G", kHop) {}

    // Feeds the sound in calls of one hop per channel and lists every event of channel 0 as
    // "set:symbol".
    static std::vector<std::string> Events(CSContext* h, const Signal& s, long channels = 1) {
        std::vector<std::string> out;
        const long block = kHop * channels;
        for (std::size_t at = 0; at + static_cast<std::size_t>(block) <= s.size();
             at += static_cast<std::size_t>(block)) {
            EXPECT_EQ(QDET_PutSound(h, s.data() + at, block), block);
            const TSProcessorResult r = QDET_GetResult(h, 0);
            for (int e = 0; r.ready && e < r.result.dtmfG.count; ++e) {
                const TSToneEvent& ev = r.result.dtmfG.events[e];
                out.push_back(std::string(ev.setName) + ":" + ev.symbol);
            }
        }
        return out;
    }

    // Feeds the sound like Events and returns channel 0's result of the first call that
    // reported anything; calls counts the calls that did.
    static TSDTMFGResult FirstReport(CSContext* h, const Signal& s, long channels, int& calls) {
        TSDTMFGResult first{};
        calls = 0;
        const long block = kHop * channels;
        for (std::size_t at = 0; at + static_cast<std::size_t>(block) <= s.size();
             at += static_cast<std::size_t>(block)) {
            EXPECT_EQ(QDET_PutSound(h, s.data() + at, block), block);
            const TSProcessorResult r = QDET_GetResult(h, 0);
            if (r.ready && r.result.dtmfG.count > 0 && calls++ == 0) {
                first = r.result.dtmfG;
            }
        }
        return first;
    }
};

Signal ReadRaw(const std::string& name) {
    return raw_pcm::Read(std::string(TEST_DATA_DIR) + "/tones/" + name);
}

// Tones of the given frequencies and amplitude for n samples.
Signal Tones(const std::vector<double>& hz, double amplitude, std::size_t n) {
    Signal s(n, 0);
    for (double f : hz) {
        s = detector_signals::AddTone(s, amplitude, f, 8000.0, [](std::size_t) { return true; });
    }
    return s;
}

Signal Concat(std::initializer_list<Signal> parts) {
    Signal out;
    for (const Signal& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

TEST_F(DTMFGDetector, SoxSequences) {
    struct TSCase {
        const char* file;
        std::vector<std::string> events;
    };
    const TSCase cases[] = {
        {"dtmf.raw", {"DTMF:1", "DTMF:5", "DTMF:9", "DTMF:0", "DTMF:#", "DTMF:5", "DTMF:5"}},
        {"progress.raw", {"ATS:ready", "ATS:ringback", "ATS:busy"}},
        {"mfr1.raw", {"MFR1:KP", "MFR1:1", "MFR1:2", "MFR1:7", "MFR1:ST"}},
        // Four times louder, the MF R1 tones reach the neighbouring tones of the MF R2 sets
        // (40 Hz to 80 Hz away): KP alone stays clean.
        {"mfr1_loud.raw", {"MFR1:KP", "MFR2b:9", "MFR2b:7", "MFR2f:3", "MFR2f:5", "MFR2f:3"}},
    };
    for (const TSCase& c : cases) {
        SCOPED_TRACE(c.file);
        const Signal s = ReadRaw(c.file);
        if (s.empty()) {
            GTEST_SKIP() << "no tone sequences (sox missing)";
        }
        EXPECT_EQ(Events(Make(), s), c.events);
    }
}

TEST_F(DTMFGDetector, ToneSetsAndTheirIdentifiers) {
    struct TSCase {
        const char* name;
        std::vector<double> hz;
        const char* set;  // null: nothing reported
        const char* symbol;
        std::int32_t index;
        std::int32_t number;
    };
    const TSCase cases[] = {
        {"dtmf_5", {770, 1336}, "DTMF", "5", 4, 1},
        {"dtmf_D", {941, 1633}, "DTMF", "D", 13, 1},
        {"busy", {480, 620}, "ATS", "busy", 2, 2},
        {"mfr1_st3p", {700, 1700}, "MFR1", "ST3P", 4, 3},
        {"mfr2f_0", {1740, 1860}, "MFR2f", "0", 12, 4},
        {"mfr2b_1", {1140, 1020}, "MFR2b", "1", 14, 5},
        {"mfr2b_st", {660, 540}, "MFR2b", "ST", 0, 5},
        {"three_dtmf_tones", {697, 770, 1336}, nullptr, nullptr, 0, 0},
        {"one_tone", {1209}, nullptr, nullptr, 0, 0},
    };
    for (const TSCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Signal s = Concat({Signal(kLeadIn, 0), Tones(c.hz, 3000.0, 400)});
        const std::vector<std::string> events = Events(Make(), s);
        if (c.set == nullptr) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0], std::string(c.set) + ":" + c.symbol);

        // Channel 0 shows it in one call, once its window holds enough of the tone.
        int calls = 0;
        const TSDTMFGResult now = FirstReport(Make(), s, 1, calls);
        EXPECT_EQ(calls, 1);
        ASSERT_EQ(now.count, 1);
        EXPECT_STREQ(now.events[0].symbol, c.symbol);
        EXPECT_STREQ(now.events[0].setName, c.set);
        EXPECT_EQ(now.events[0].symbolIndex, c.index);
        EXPECT_EQ(now.events[0].setNumber, c.number);
        EXPECT_GT(now.samples, static_cast<std::int64_t>(kLeadIn) + 80);
        EXPECT_LE(now.samples, static_cast<std::int64_t>(kLeadIn) + 160);
    }
}

TEST_F(DTMFGDetector, ReadyAfterTwoAnalyses) {
    CSContext* h = Make();
    const Signal s(200, 0);
    ASSERT_EQ(QDET_PutSound(h, s.data(), 160), 160);
    EXPECT_EQ(QDET_GetResult(h, 1).ready, 0);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrTooFewData);
    ASSERT_EQ(QDET_PutSound(h, s.data(), 40), 40);
    EXPECT_EQ(Ready(h, 1).count, 0);
}

TEST_F(DTMFGDetector, HeldDigitOnceAndAgainAfterAGap) {
    const Signal lead(kLeadIn, 0);
    EXPECT_EQ(Events(Make(), Concat({lead, Tones({770, 1336}, 2500.0, 1600)})),
              (std::vector<std::string>{"DTMF:5"}));
    // 100 ms, 25 ms without the tone (windows that hold less than 120 samples of it), 100 ms.
    const Signal five = Tones({770, 1336}, 2500.0, 800);
    EXPECT_EQ(Events(Make(), Concat({lead, five, Signal(200, 0), five})),
              (std::vector<std::string>{"DTMF:5", "DTMF:5"}));
}

TEST_F(DTMFGDetector, MagnitudeThreshold) {
    // A sine of amplitude A on its filter's frequency reaches a magnitude of about 2 A, and a
    // tone must be above the threshold to count. 700 Hz and 900 Hz make whole periods in the
    // 20 ms window, so the magnitude does not depend on where the window falls.
    const Signal lead(kLeadIn, 0);
    const std::vector<std::string> one = {"MFR1:1"};
    EXPECT_TRUE(Events(Make(), Concat({lead, Tones({700, 900}, 1990.0, 400)})).empty());
    EXPECT_EQ(Events(Make(), Concat({lead, Tones({700, 900}, 2010.0, 400)})), one);
    const Signal faint = Concat({lead, Tones({700, 900}, 600.0, 400)});
    // A threshold set on channels already built takes effect at once (a rate of 8000 Hz does
    // not build them again), and a later one again.
    CSContext* h = Make(1, 8000, {{"MagnitudeThreshold", "1000"}});
    EXPECT_EQ(Events(h, faint), one);
    EXPECT_EQ(QDET_SetAnyT(h, 0, "MagnitudeThreshold", "4000"), 0);
    EXPECT_TRUE(Events(h, faint).empty());
}

TEST_F(DTMFGDetector, ChannelsAndTheEventList) {
    // Tones of whole periods in the window, of equal amplitude: both channels report in the
    // same call.
    const Signal a = Concat({Signal(kLeadIn, 0), Tones({700, 900}, 3000.0, 160)});
    const Signal b = Concat({Signal(kLeadIn, 0), Tones({1100, 1300}, 3000.0, 160)});
    CSContext* h = Make(2);
    int calls = 0;
    const TSDTMFGResult all = FirstReport(h, detector_signals::Interleave({a, b}), 2, calls);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(all.count, 2);
    EXPECT_STREQ(all.events[0].symbol, "1");
    EXPECT_STREQ(all.events[1].symbol, "6");
    EXPECT_EQ(all.events[1].symbolIndex, 9);

    // More channels with a symbol than the list holds: the first 64 are listed, no more.
    constexpr long kChannels = 70;
    CSContext* many = Make(kChannels);
    const Signal manyTones = detector_signals::Interleave(std::vector<Signal>(kChannels, a));
    const TSDTMFGResult listed = FirstReport(many, manyTones, kChannels, calls);
    EXPECT_EQ(listed.count, static_cast<std::int32_t>(CSDTMFGDetector::kEventsCount));
    EXPECT_EQ(listed.events[CSDTMFGDetector::kEventsCount].symbol, nullptr);
}

TEST_F(DTMFGDetector, HigherRateAndFailures) {
    // At 16000 Hz the same tones are found after the downsampler.
    const Signal s = detector_signals::RepeatEach(
        Concat({Signal(kLeadIn, 0), Tones({941, 1477}, 3000.0, 400)}), 2);
    EXPECT_EQ(Events(Make(1, 16000), s, 2), (std::vector<std::string>{"DTMF:#"}));

    CSContext* h = Make(2);
    EXPECT_EQ(QDET_GetFrameSize(h), 40);
    EXPECT_EQ(QDET_PutSound(h, s.data(), 7), -1);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrSamplesNotMatchChannels);
    EXPECT_EQ(QDET_GetResult(h, 3).ready, 0);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrChannelOutOfRange);
    EXPECT_NE(QDET_SetNChannels(h, 0), 0);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrChannelsAllocation);
    EXPECT_EQ(QDET_PutSound(h, s.data(), 2), -1);
    EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrDTMFNotInitialized);
}

// The receiver on single blocks: a new symbol of two sets at once reports nothing, and the
// identifiers name the last set with a valid pair.
TEST(DTMFGReceiver, NewSymbolsOfTwoSetsInOneBlock) {
    CSDTMFGReceiver r;
    r.Init(160, 8000.0f, 4000.0f);
    const Signal st = Tones({1500, 1700}, 3000.0, 160);
    r.detect(st.data());
    EXPECT_STREQ(r.button(), "ST");
    EXPECT_STREQ(r.stype(), "MFR1");
    EXPECT_EQ(r.curSymbolID(), 14);
    EXPECT_EQ(r.curSTypeID(), 3);
    // ST stays on and 1380 Hz joins: MF R2 forward shows its "1" (1380 + 1500 Hz) as the only
    // new symbol, while MF R1 still holds ST.
    const Signal both = Tones({1500, 1700, 1380}, 3000.0, 160);
    r.detect(both.data());
    EXPECT_STREQ(r.button(), "1");
    EXPECT_STREQ(r.stype(), "MFR2f");
    EXPECT_EQ(r.curSymbolID(), 0);
    EXPECT_EQ(r.curSTypeID(), 4);
    EXPECT_STREQ(r.curSymbol(), "ST");
    // A fresh receiver sees both as new in the same block: nothing.
    CSDTMFGReceiver fresh;
    fresh.Init(160, 8000.0f, 4000.0f);
    fresh.detect(both.data());
    EXPECT_EQ(fresh.button(), nullptr);
    EXPECT_EQ(fresh.stype(), nullptr);
    EXPECT_EQ(fresh.curSymbolID(), -1);
    EXPECT_EQ(fresh.curSTypeID(), 0);
    // The magnitude of a sine of amplitude A on a filter's frequency is about 2 A.
    const Signal tone = Tones({700}, 1000.0, 160);
    fresh.detect(tone.data());
    EXPECT_NEAR(fresh.GetMagnitude(12), 2000.0, 5.0);
}

TEST(DTMFGParams, NamedParameters) {
    ASSERT_TRUE(QDET_InitLib());
    using namespace param_cases;
    CheckParams(ctDTMFG, {
                             {"MagnitudeThreshold", kReal32, true, 4000.0, "2500.5", 2500.5,
                              kReal64, 1234.5, {{"abc", 1006}, {"1e3", 1006}}, {}},
                         });
    QDET_ReleaseLib();
}

}  // namespace
