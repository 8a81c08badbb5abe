// The quantisation, speech clipping and signal class detectors on spoken phrases (espeak-ng,
// written at test time; skipped without it): the phrase against its 8-bit copy made by sox,
// speech over a noise floor against the same speech behind a voice switch that mutes the
// pauses and cuts the onsets, and the class of speech.
#include "detectors/QDetLib.h"
#include "tests/support/DetectorSignals.h"
#include "tests/support/DetectorTestSupport.h"
#include "tests/support/SpeechPhrases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using detector_test::Signal;

class SpeechDetectors : public testing::Test {
protected:
    void SetUp() override {
        QDET_InitLib();
        m_Phrase = speech_phrases::Read("phrase1");
        if (m_Phrase.size() < 8000) {
            GTEST_SKIP() << "no spoken phrases (espeak-ng or sox missing)";
        }
    }

    void TearDown() override {
        for (CSContext* h : m_Handles) {
            QDET_ReleaseProcessor(h);
        }
        QDET_ReleaseLib();
    }

    CSContext* Make(ESContextsTypes type) {
        CSContext* h = QDET_CreateProcessor(type);
        EXPECT_NE(h, nullptr);
        m_Handles.push_back(h);
        QDET_SetNChannels(h, 1);
        return h;
    }

    // The phrase with a noise floor of +-20 under it.
    Signal Noisy(const Signal& s) const {
        const Signal noise = detector_signals::SignNoise(20, s.size(), 17);
        Signal out(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            out[i] = static_cast<short>(std::max(-32768, std::min(32767, s[i] + noise[i])));
        }
        return out;
    }

    Signal m_Phrase;
    std::vector<CSContext*> m_Handles;
};

TEST_F(SpeechDetectors, EightBitSpeechIsCoarseAndSixteenBitIsNot) {
    const Signal coarse = speech_phrases::Read("phrase1_8bit");
    ASSERT_EQ(coarse.size(), m_Phrase.size());
    CSContext* fine = Make(ctFuzzy);
    CSContext* eight = Make(ctFuzzy);
    detector_test::FeedInBlocks(fine, m_Phrase, 800);
    detector_test::FeedInBlocks(eight, coarse, 800);
    const TSFuzzyResult f = QDET_GetResult(fine, 1).result.fuzzy;
    const TSFuzzyResult e = QDET_GetResult(eight, 1).result.fuzzy;
    EXPECT_EQ(e.flaggedShare, 1.0);  // every step of every frame is a multiple of 256
    EXPECT_LT(f.flaggedShare, 0.3);  // only the silent frames
    EXPECT_LT(e.cumulativeFillRatio, 1.0 / 200.0);
    EXPECT_GT(f.cumulativeFillRatio, 20.0 * e.cumulativeFillRatio);
}

TEST_F(SpeechDetectors, CutOnsetsAreClippedAndCleanSpeechIsNot) {
    // 10 ms frames of the phrase above a level form spurts; the switch mutes everything else and
    // the first 60 ms of each spurt that follows 100 ms of pause.
    const Signal speech = speech_phrases::All(4000);
    const Signal clean = Noisy(speech);
    Signal gated = speech;
    const std::size_t frames = gated.size() / 80;
    std::vector<bool> loud(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        double e = 0.0;
        for (std::size_t i = 0; i < 80; ++i) {
            e += static_cast<double>(gated[f * 80 + i]) * gated[f * 80 + i];
        }
        loud[f] = std::sqrt(e / 80.0) > 300.0;
    }
    int onsets = 0;
    std::size_t quiet = 10;
    for (std::size_t f = 0; f < frames; ++f) {
        bool keep = loud[f];
        if (loud[f] && quiet >= 10) {
            ++onsets;
            for (std::size_t k = f; k < std::min(frames, f + 6); ++k) {
                std::fill_n(gated.begin() + static_cast<long>(k * 80), 80, 0);
            }
        }
        quiet = loud[f] ? 0 : quiet + 1;
        if (!keep) {
            std::fill_n(gated.begin() + static_cast<long>(f * 80), 80, 0);
        }
    }
    ASSERT_GE(onsets, 3);

    CSContext* a = Make(ctVADClipping);
    CSContext* b = Make(ctVADClipping);
    detector_test::FeedInBlocks(a, clean, 80);
    detector_test::FeedInBlocks(b, gated, 80);
    const TSVADClippingResult c = QDET_GetResult(a, 1).result.vadClipping;
    const TSVADClippingResult g = QDET_GetResult(b, 1).result.vadClipping;
    EXPECT_EQ(c.clipCount, 0);
    EXPECT_GE(g.clipCount, 3);
    EXPECT_GT(c.voicePercentage, 20.0);
}

TEST_F(SpeechDetectors, SpeechIsAVoiceNotClassTwo) {
    Signal s;
    for (int k = 0; k < 2; ++k) {
        const Signal all = speech_phrases::All(2000);
        s.insert(s.end(), all.begin(), all.end());
    }
    CSContext* h = Make(ctSmart);
    int ready = 0;
    for (std::size_t at = 0; at + 8000 <= s.size(); at += 8000) {
        ASSERT_EQ(QDET_PutSound(h, s.data() + at, 8000), 8000);
        const TSProcessorResult r = QDET_GetResult(h, 1);
        if (r.ready != 0) {
            ++ready;
            EXPECT_NE(r.result.smart.pitchClass, 2) << "second " << at / 8000;
            EXPECT_GT(r.result.smart.meanPitch, 70.0);
            EXPECT_LT(r.result.smart.meanPitch, 300.0);
        }
    }
    EXPECT_GE(ready, 10);
}

}  // namespace
