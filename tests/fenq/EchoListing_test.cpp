// Echo listing of fenq: the sox-added echo of the spoken test recording (120 ms, decay 0.6) found
// in every chunk and absent from the source, the chunking of a store with its remainder, a
// store of whole chunks, settings that leave no lag range, the channels of a stereo file each
// listed from their own samples, and the exact lines of the list.

#include "fenq/CVoQuality.h"
#include "tests/fenq/FenqTestArgs.h"
#include "tests/support/FenqSignals.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace fenq_signals;

constexpr int kRate = 8000;
const std::string kEcho = std::string(TEST_DATA_DIR) + "/recordings/echo";

struct TListed {
    int channel;
    int startMs;
    int delayMs;
    double levelDb;
};

// The points of the list that follows `header` in text (up to the next header).
std::vector<TListed> ListAfter(const std::string& text, const std::string& header) {
    std::vector<TListed> points;
    const std::size_t at = text.find(header);
    if (at == std::string::npos) {
        return points;
    }
    std::istringstream in(text.substr(at + header.size()));
    for (std::string line; std::getline(in, line) && line.rfind("  Channel: ", 0) == 0;) {
        TListed p{};
        EXPECT_EQ(std::sscanf(line.c_str(),
                              "  Channel: %d, chunk start: %d ms, echo delay : %d ms, echo level "
                              ": %lf dB \r",
                              &p.channel, &p.startMs, &p.delayMs, &p.levelDb),
                  4)
            << line;
        EXPECT_EQ(line.back(), '\r');
        points.push_back(p);
    }
    return points;
}

TEST(EchoListing, TheAddedEchoOfTheTestRecordingAndNoneInTheSource) {
    if (!std::ifstream(kEcho + "/tst.wav").good()) {
        GTEST_SKIP() << "no recordings in " << kEcho << " (espeak-ng or sox missing)";
    }
    TTempFile reasons("reasons.txt");
    const TMainRun run = RunLocalMain({"-nologo", "-mode", "files", "-src", "file",
                                       kEcho + "/src.wav", "-tstf", kEcho + "/tst.wav", "-fau",
                                       reasons.path(), "-echo-src", "on", "-echo-tst", "on"});
    EXPECT_EQ(run.status, 0);
    // With a reasons file the lists go there, after the report; the console keeps the estimates.
    EXPECT_EQ(run.output.find("Echo detected"), std::string::npos);
    const std::string text = ReadText(reasons.path());
    const std::size_t source = text.find("Echo detected ");
    ASSERT_NE(source, std::string::npos) << text;
    EXPECT_GT(source, 0u);
    EXPECT_LT(source, text.find(" peaks for test file:\r\n"));

    // The test file: 13.25 s with its half second of zeros, three whole chunks of 4096 ms and a
    // remainder. Every whole chunk holds the echo at 120 ms, at about 20 lg(0.6 / 1.36) dB.
    const std::vector<TListed> test = ListAfter(text, " peaks for test file:\r\n");
    for (int chunk = 0; chunk < 3; ++chunk) {
        SCOPED_TRACE(chunk);
        int found = 0;
        for (const TListed& p : test) {
            EXPECT_EQ(p.channel, 0);
            if (p.startMs == chunk * 4096 && p.delayMs >= 119 && p.delayMs <= 121) {
                ++found;
                EXPECT_NEAR(p.levelDb, 20.0 * std::log10(0.6 / 1.36), 1.5);
            }
        }
        EXPECT_EQ(found, 1);
    }
    // The source: speech alone has no echo near 120 ms, nor any peak within 15 dB of the top.
    const std::vector<TListed> src = ListAfter(text, " peaks for source file:\r\n");
    EXPECT_FALSE(src.empty());  // the header ends with ':' then
    for (const TListed& p : src) {
        EXPECT_FALSE(p.delayMs >= 110 && p.delayMs <= 130) << p.delayMs;
        EXPECT_LT(p.levelDb, -15.0);
    }
}

// With JSON output the lists are a member of the report, so the file stays one JSON document:
// "EchoListing", one object per listed file in the listing's order, with the header's count and
// the listed echoes of the text form. A reasons file that does not open sends the lists to the
// console, and the run ends with the status of a file not written.
TEST(EchoListing, WithJSONOutputTheListsAreInsideTheReport) {
    if (!std::ifstream(kEcho + "/tst.wav").good()) {
        GTEST_SKIP() << "no recordings in " << kEcho << " (espeak-ng or sox missing)";
    }
    const std::vector<std::string> base = {
        "-nologo",          "-mode",     "files", "-src",      "file", kEcho + "/src.wav", "-tstf",
        kEcho + "/tst.wav", "-echo-src", "on",    "-echo-tst", "on"};
    auto run = [&base](std::vector<std::string> extra) {
        std::vector<std::string> args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        return RunLocalMain(args);
    };
    TTempFile text("reasons.txt");
    TTempFile json("reasons.json");
    const TMainRun textRun = run({"-fau", text.path()});
    const TMainRun jsonRun = run({"-fau", json.path(), "-output", "json"});
    EXPECT_EQ(textRun.status, 0);
    EXPECT_EQ(jsonRun.status, 0);
    EXPECT_EQ(jsonRun.output, textRun.output);
    const std::string listing = ReadText(text.path());
    const std::string report = ReadText(json.path());
    EXPECT_EQ(report.find("Echo detected"), std::string::npos);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.substr(report.size() - 2), "}\n");
    rapidjson::Document d;
    d.Parse(report.c_str());
    ASSERT_FALSE(d.HasParseError()) << report.substr(0, 200);
    ASSERT_TRUE(d.IsObject() && d.HasMember("FenqReport"));
    const rapidjson::Value& lists = d["FenqReport"]["EchoListing"];
    ASSERT_TRUE(lists.IsArray());
    ASSERT_EQ(lists.Size(), 2u);
    const char* const files[] = {"source file", "test file"};
    for (rapidjson::SizeType i = 0; i < 2; ++i) {
        SCOPED_TRACE(files[i]);
        const rapidjson::Value& list = lists[i];
        EXPECT_STREQ(list["File"].GetString(), files[i]);
        const std::size_t at = listing.find(std::string(" peaks for ") + files[i]);
        ASSERT_NE(at, std::string::npos);
        const std::size_t start = listing.rfind("Echo detected ", at) + 14;
        EXPECT_EQ(list["PeaksNumber"].GetInt(), std::stoi(listing.substr(start, at - start)));
        const std::vector<TListed> listed =
            ListAfter(listing, std::string(" peaks for ") + files[i] + ":\r\n");
        ASSERT_EQ(list["Peaks"].Size(), listed.size());
        for (rapidjson::SizeType k = 0; k < list["Peaks"].Size(); ++k) {
            const rapidjson::Value& peak = list["Peaks"][k];
            EXPECT_EQ(peak["Channel"].GetInt(), listed[k].channel);
            EXPECT_EQ(peak["ChunkStartMs"].GetInt(), listed[k].startMs);
            EXPECT_EQ(peak["EchoDelayMs"].GetInt(), listed[k].delayMs);
            EXPECT_NEAR(peak["EchoLevelDb"].GetDouble(), listed[k].levelDb, 5e-7);
        }
    }

    const TMainRun console = run({"-fau", "/nonexistent/dir/r.json", "-output", "json"});
    EXPECT_EQ(console.status, 121);
    EXPECT_EQ(console.output, textRun.output + listing.substr(listing.find("Echo detected ")));
    EXPECT_EQ(console.errors,
              "Error: the reasons file (-fau) '/nonexistent/dir/r.json' cannot be written.\n");
}

// Seeded noise with a copy of itself delayed by delayMs at half amplitude.
TWave NoiseWithEcho(std::size_t n, int delayMs, unsigned seed) {
    TWave x(n, 0.0);
    AddNoise(x, 2000.0, seed);
    TWave y = x;
    const std::size_t d = static_cast<std::size_t>(delayMs * kRate / 1000);
    for (std::size_t i = d; i < n; ++i) {
        y[i] += 0.5 * x[i - d];
    }
    return y;
}

// A store read the way files mode reads it.
struct TStore {
    TTempFile file{"echo.wav"};
    CMainVQProcessor engine;

    TStore(const std::vector<std::int16_t>& samples, int channels = 1) {
        EXPECT_TRUE(WriteWav(file.path(), samples, kRate, channels));
        EXPECT_EQ(engine.LOpenFiles(file.c_str(), file.c_str(), nullptr), VQE_NONE);
    }
};

TEST(EchoListing, ChunksOfTheIntervalAndTheRemainder) {
    // 76000 samples and the store's 4000 zeros: 80000 = 2 x 32768 + 14464.
    TStore store(ToShorts(NoiseWithEcho(76000, 100, 3)));
    ASSERT_EQ(store.engine.GetSrcData()->GetNSamples(), 80000);
    CVoQuality app;
    std::vector<CVoQuality::EchoPoint> points;
    ASSERT_EQ(app.OnEchoDetect(store.engine, CVoQuality::kEchoSource, points), 0);
    const float starts[] = {0.0f, 4096.0f, 8192.0f};
    const float durations[] = {4.096f, 4.096f, 1.808f};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        int found = 0;
        for (const CVoQuality::EchoPoint& p : points) {
            if (p.startMs == starts[k]) {
                EXPECT_FLOAT_EQ(p.duration, durations[k]);
                EXPECT_EQ(p.channel, 0);
                if (std::fabs(p.delayMs - 100.0f) < 0.2f) {
                    ++found;
                    EXPECT_NEAR(p.levelDb, 20.0 * std::log10(0.5 / 1.25), 1.0);
                }
            }
        }
        EXPECT_EQ(found, 1);
    }
}

TEST(EchoListing, ChunksWithoutALagRangeAreNotRead) {
    struct TCase {
        const char* name;
        std::size_t samples;  // in the file; the store adds 4000
        int interval;
        int minDelay;
        int maxLength;
        std::size_t chunksWithEchoes;
    };

    const TCase cases[] = {
        // 61536 + 4000 = 2 x 32768: an empty remainder.
        {"whole chunks", 61536, 4096, 50, 3000, 2},
        // The remainder of 100 samples is shorter than the delay range (400 + 200).
        {"short remainder", 61636, 4096, 50, 3000, 2},
        {"minimum delay beyond the analysed length", 61536, 4096, 3000, 100, 0},
        {"minimum delay beyond the chunk", 61536, 100, 200, 3000, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TStore store(ToShorts(NoiseWithEcho(c.samples, 100, 4)));
        CVoQuality app;
        app.SetEchoInterval(c.interval);
        app.SetEchoMinDelay(c.minDelay);
        app.SetEchoMaxLength(c.maxLength);
        std::vector<CVoQuality::EchoPoint> points;
        ASSERT_EQ(app.OnEchoDetect(store.engine, CVoQuality::kEchoTest, points), 0);
        std::vector<float> starts;
        for (const CVoQuality::EchoPoint& p : points) {
            if (starts.empty() || starts.back() != p.startMs) {
                starts.push_back(p.startMs);
            }
        }
        EXPECT_EQ(starts.size(), c.chunksWithEchoes);
    }
}

TEST(EchoListing, EachChannelOfAStereoFileIsListedFromItsOwnSamples) {
    const std::vector<std::int16_t> left = ToShorts(NoiseWithEcho(40000, 100, 5));
    const std::vector<std::int16_t> right = ToShorts(NoiseWithEcho(40000, 250, 6));
    std::vector<std::int16_t> stereo;
    for (std::size_t i = 0; i < left.size(); ++i) {
        stereo.push_back(left[i]);
        stereo.push_back(right[i]);
    }
    TStore store(stereo, 2);
    CVoQuality app;
    // Each channel is read anew from the file that the comparison named.
    ASSERT_TRUE(app.SetSrcVoiceFileName(store.file.c_str()));
    std::vector<CVoQuality::EchoPoint> points;
    ASSERT_EQ(app.OnEchoDetect(store.engine, CVoQuality::kEchoSource, points), 0);
    const float delays[] = {100.0f, 250.0f};
    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        int own = 0;
        for (const CVoQuality::EchoPoint& p : points) {
            if (p.channel == channel && p.startMs == 0.0f) {
                own += std::fabs(p.delayMs - delays[channel]) < 0.2f ? 1 : 0;
                EXPECT_GT(std::fabs(p.delayMs - delays[1 - channel]), 1.0f);
            }
        }
        EXPECT_EQ(own, 1);
    }
}

TEST(EchoListing, TheLinesOfTheList) {
    CVoQuality::EchoPoint kept;
    kept.startMs = 4096.7f;
    kept.delayMs = 120.9f;
    kept.levelDb = -6.5f;
    kept.channel = 1;
    CVoQuality::EchoPoint zero;  // counted in the header, not listed
    EXPECT_EQ(CVoQuality::EchoListingText(CVoQuality::kEchoTest, {kept, zero}),
              "Echo detected 2 peaks for test file:\r\n"
              "  Channel: 1, chunk start: 4096 ms, echo delay : 120 ms, echo level : -6.500000 "
              "dB \r\n");
    EXPECT_EQ(CVoQuality::EchoListingText(CVoQuality::kEchoSource, {}),
              "Echo detected 0 peaks for source file.\r\n");
}

}  // namespace
