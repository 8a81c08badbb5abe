#include "libs/sources/common/speexdsp/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

std::vector<int16_t> Tone(double hz, int rate, size_t n, double amplitude) {
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        out[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    }
    return out;
}

TEST(Resampler, EqualRatesPassBytesThrough) {
    speexdsp::resampler r;
    r.start(1, 8000, 8000, 0);
    const auto in = Tone(440, 8000, 1001, 9000);
    std::vector<int16_t> out(in.size(), 0);
    size_t used = 0;
    const size_t bytes = in.size() * 2;
    ASSERT_EQ(r.process_buffer(in.data(), bytes, used, out.data(), r.get_dest_length(bytes)),
              bytes);
    EXPECT_EQ(used, bytes);
    EXPECT_EQ(in, out);
}

TEST(Resampler, LengthsInBytes) {
    speexdsp::resampler r;
    r.start(1, 16000, 8000, 0);
    EXPECT_EQ(r.get_dest_length(16000), 8000u);
    EXPECT_EQ(r.get_source_length(8000), 16000u);
    r.start(1, 44100, 8000, 0);
    EXPECT_EQ(r.get_dest_length(882), 160u);
    EXPECT_EQ(r.get_dest_length(883), 160u);  // rounded down to whole samples
}

TEST(Resampler, PassThroughLengthStaysExactForHourLongRecordings) {
    speexdsp::resampler r;
    r.start(1, 8000, 8000, 0);
    // Above 2^24 bytes single precision would lose the low bits of the length.
    for (size_t bytes : {size_t{1} << 25, (size_t{1} << 26) + 2, size_t{691200000}}) {
        EXPECT_EQ(r.get_dest_length(bytes), bytes);
    }
    r.start(1, 48000, 8000, 0);
    EXPECT_EQ(r.get_dest_length(size_t{345600000}), 57600000u);  // one hour at 48 kHz
}

TEST(Resampler, DownsampledToneKeepsItsFrequency) {
    speexdsp::resampler r;
    r.start(1, 16000, 8000, 0);
    const auto in = Tone(1000, 16000, 16000, 12000);
    std::vector<int16_t> out(r.get_dest_length(in.size() * 2) / 2);
    size_t used = 0;
    const size_t written =
        r.process_buffer(in.data(), in.size() * 2, used, out.data(), out.size() * 2);
    EXPECT_EQ(used, in.size() * 2);
    ASSERT_GT(written, 7800u * 2);
    ASSERT_LE(written, out.size() * 2);
    // Count rising zero crossings over the settled part: 1000 Hz at 8000 Hz is one per 8.
    int crossings = 0;
    const size_t n = written / 2;
    for (size_t i = 200; i + 1 < n; ++i) {
        if (out[i] < 0 && out[i + 1] >= 0) {
            ++crossings;
        }
    }
    const double seconds = static_cast<double>(n - 201) / 8000.0;
    EXPECT_NEAR(crossings / seconds, 1000.0, 5.0);
}

TEST(Resampler, RefusesTooSmallDestinationAndTinyInput) {
    speexdsp::resampler r;
    r.start(1, 16000, 8000, 0);
    std::vector<int16_t> in(100, 1000);
    std::vector<int16_t> out(10);
    size_t used = 12345;
    EXPECT_EQ(r.process_buffer(in.data(), 200, used, out.data(), 20), 0u);
    EXPECT_EQ(used, 12345u);  // unchanged when the destination is too small
    EXPECT_EQ(r.process_buffer(in.data(), 1, used, out.data(), 20), 0u);
    EXPECT_EQ(used, 1u);  // less than one frame is consumed as is
}

TEST(Resampler, RestartWithSameRatesKeepsFilterHistory) {
    // Two halves through one context must give what one call over the whole gives,
    // up to the library's internal block edge; a restart in between loses the history.
    const auto in = Tone(700, 16000, 4000, 8000);
    speexdsp::resampler whole;
    whole.start(1, 16000, 8000, 0);
    std::vector<int16_t> a(4000);
    size_t used = 0;
    const size_t na = whole.process_buffer(in.data(), 8000, used, a.data(), 8000) / 2;

    speexdsp::resampler split;
    split.start(1, 16000, 8000, 0);
    std::vector<int16_t> b(4000);
    size_t n1 = split.process_buffer(in.data(), 4000, used, b.data(), 4000) / 2;
    split.start(1, 16000, 8000, 0);  // same rates: the context stays
    size_t n2 = split.process_buffer(in.data() + 2000, 4000, used, b.data() + n1, 4000) / 2;
    ASSERT_EQ(n1 + n2, na);
    for (size_t i = 0; i < na; ++i) {
        ASSERT_EQ(a[i], b[i]) << i;
    }
}

}  // namespace
