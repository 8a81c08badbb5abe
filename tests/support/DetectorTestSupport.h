#pragma once
// The fixture and feeding helpers of the detector tests: processors are made through the flat
// interface in the order the analyser uses (create by type name, 8000 Hz, channel count, text
// parameters, input rate), fed in blocks of a given size, read for one channel's ready result,
// and released with the library when the test ends.

#include "detectors/QDetLib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace detector_test {

using Signal = std::vector<short>;
using TextParams = std::vector<std::pair<const char*, const char*>>;

// Feeds the interleaved sound in calls of block samples (the last call takes what is left).
inline void FeedInBlocks(CSContext* h, const Signal& sound, long block) {
    for (std::size_t at = 0; at < sound.size();) {
        const long n = std::min<long>(block, static_cast<long>(sound.size() - at));
        ASSERT_EQ(QDET_PutSound(h, sound.data() + at, n), n);
        at += static_cast<std::size_t>(n);
    }
}

// Fixture of the detector of type Type, whose result is the union member Member.
template <ESContextsTypes Type, class TResult, TResult TUDetectorResult::*Member>
class DetectorTest : public testing::Test {
protected:
    // name: the type as a configuration file names it; block: samples per call of Feed.
    DetectorTest(const char* name, long block) : m_Name(name), m_Block(block) {}

    void SetUp() override {
        QDET_InitLib();
        QDET_GetLastErrorCode();
    }

    void TearDown() override {
        for (CSContext* h : m_Handles) {
            QDET_ReleaseProcessor(h);
        }
        QDET_ReleaseLib();
    }

    CSContext* Make(long channels = 1, long rate = 8000, const TextParams& params = {}) {
        CSContext* h = QDET_CreateProcessor(QDET_GetProcessorType(m_Name));
        EXPECT_NE(h, nullptr);
        m_Handles.push_back(h);
        EXPECT_EQ(QDET_SetSampleRate(h, 8000), 0);
        EXPECT_EQ(QDET_SetNChannels(h, channels), 0);
        for (const auto& p : params) {
            EXPECT_EQ(QDET_SetAnyT(h, 0, p.first, p.second), 0) << p.first;
        }
        EXPECT_EQ(QDET_SetSampleRate(h, rate), 0);
        return h;
    }

    void Feed(CSContext* h, const Signal& sound) const { FeedInBlocks(h, sound, m_Block); }

    static void Feed(CSContext* h, const Signal& sound, long block) {
        FeedInBlocks(h, sound, block);
    }

    // The channel's result, expected ready.
    static TResult Ready(CSContext* h, long channel) {
        const TSProcessorResult r = QDET_GetResult(h, channel);
        EXPECT_EQ(r.type, Type);
        EXPECT_EQ(r.ready, 1) << "channel " << channel;
        EXPECT_EQ(r.channel, channel);
        return r.result.*Member;
    }

    std::vector<CSContext*> m_Handles;

private:
    const char* m_Name;
    long m_Block;
};

}  // namespace detector_test
