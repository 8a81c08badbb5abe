// Echo listing of fenq: after a files-mode comparison, the source or test recording is cut into
// chunks of the echo interval and each chunk of each channel goes through the echo finder; the
// echoes are appended to the reasons report file or printed.

#include "fenq/CVoQuality.h"
#include "libs/sources/common/CEchoLib.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

// The listing's fixed search settings (ms, Hz, dB).
constexpr float kPeakRatio = 5.0f;
constexpr float kSpanMs = 25.0f;
constexpr float kLowPassPass = 2000.0f;
constexpr float kLowPassStop = 3000.0f;
constexpr float kLowPassAtt = 20.0f;
constexpr float kMinDelayFloor = 0.00001f;  // points with a smaller delay are not listed

const char* EchoFileName(CVoQuality::EchoDataType kind) {
    return kind == CVoQuality::kEchoSource ? "source file" : "test file";
}

struct TFree {
    void operator()(float* p) const { std::free(p); }
};

// Samples of ms at rate, truncated as the finder truncates them.
std::int64_t SamplesOf(int ms, int rate) {
    return static_cast<std::int64_t>(static_cast<float>(ms / 1000.0) * static_cast<float>(rate));
}

}  // namespace

int CVoQuality::OnCheckChunkForEchoMono(const InputChunk& chunk, std::vector<EchoPoint>& points) {
    if (chunk.samples == nullptr || chunk.count < 1 || chunk.rate < 1) {
        return 0;
    }
    // No lag range to search (a short remainder, or a minimum delay beyond the analysed
    // length): no echo, and nothing is read.
    const std::int64_t analysed =
        std::min<std::int64_t>(chunk.count, SamplesOf(m_EchoMaxLength, chunk.rate));
    if (SamplesOf(m_EchoMinDelay, chunk.rate) + SamplesOf(static_cast<int>(kSpanMs), chunk.rate) >=
        analysed) {
        return 0;
    }
    ECHOTEST_INPUT in{};
    in.reserved = 0;
    in.samples = const_cast<float*>(chunk.samples);
    in.rate = chunk.rate;
    in.count = chunk.count;
    in.minDelayMs = m_EchoMinDelay;
    in.bufferLimitMs = m_EchoMaxLength;
    in.windowKind = 0;
    in.peakRatio = kPeakRatio;
    in.spanMs = kSpanMs;
    in.isLPFir = false;
    in.lpPass = kLowPassPass;
    in.lpStop = kLowPassStop;
    in.lpAtt = kLowPassAtt;
    in.minRMS = 0.0f;
    in.isDoubleCondition = true;
    // As the mono echo detector sets them: inverted echoes count, both thresholds as computed.
    in.isUseAntiphase = true;
    in.localFactor = 1.0f;
    in.globalFactor = 1.0f;
    ECHOTEST_OUTPUT out{};
    const auto finder = std::make_unique<echo_lib::CEchoLib>();
    const int code = finder->run(&in, &out);
    const std::unique_ptr<float, TFree> pairs(out.pairs);
    if (code != 0) {
        return code;
    }
    for (int i = 0; i < out.count && pairs; ++i) {
        EchoPoint point;
        point.startMs = chunk.startMs;
        point.duration = static_cast<float>(chunk.count) / static_cast<float>(chunk.rate);
        point.delayMs = pairs.get()[2 * i] * 1000.0f;
        point.levelDb = pairs.get()[2 * i + 1];
        point.channel = chunk.channel;
        points.push_back(point);
    }
    return 0;
}

int CVoQuality::OnEchoDetect(CMainVQProcessor& engine, EchoDataType kind,
                             std::vector<EchoPoint>& points) {
    CSmartSamples* const stored = kind == kEchoSource ? engine.GetSrcData() : engine.GetTestData();
    const int channels = std::max(1, stored->GetNChannels());
    const int rate = stored->GetSampleRate();
    // The store holds one signal: the selected channel, or the mix of all. For the mix of a
    // multi-channel file each channel is read anew from the file (with the same start delay
    // and cut), so every channel is listed from its own samples.
    const bool perChannel = channels > 1 && stored->GetSelectedChannel() < 0;
    const int listed = perChannel ? channels : 1;
    const float chunkSamples =
        static_cast<float>(rate) * static_cast<float>(m_EchoInterval) / 1000.0f;
    const std::int64_t L = static_cast<std::int64_t>(chunkSamples);
    if (L < 1) {
        return 0;  // no chunk can hold a sample at this rate
    }
    const TVQOptions& options = engine.GetOptions();
    for (int c = 0; c < listed; ++c) {
        CSmartSamples channel;
        CSmartSamples* store = stored;
        if (perChannel) {
            const char* path = kind == kEchoSource ? m_InData.srcFileNameOpen.c_str()
                                                   : m_InData.tstFileName.c_str();
            try {
                channel.SelectChannel(c);
            } catch (const std::runtime_error&) {
                continue;  // unreachable: the store is fresh
            }
            const long skip = kind == kEchoSource ? 0 : options.tstStartDelay;
            const long cutStart = kind == kEchoSource ? options.srcCutStart : options.tstCutStart;
            const long cutLength =
                kind == kEchoSource ? options.srcCutLength : options.tstCutLength;
            if (channel.ReadFromFile(path, skip) != 0 ||
                ((cutStart > 0 || cutLength >= 1) && channel.CutSamples(cutStart, cutLength) < 0)) {
                continue;  // the file changed since the comparison: nothing to list
            }
            store = &channel;
        }
        const std::int16_t* samples = store->GetShortSamples();
        const std::int64_t n = samples != nullptr ? store->GetNSamples() : 0;
        const int label = perChannel ? c : std::max(0, stored->GetSelectedChannel());
        const std::int64_t whole = n / L;
        std::vector<float> block;
        // The whole chunks, then the remainder (which may be empty).
        for (std::int64_t k = 0; k <= whole; ++k) {
            const std::int64_t start = k * L;
            const std::int64_t count = k < whole ? L : n - start;
            block.assign(static_cast<std::size_t>(count), 0.0f);
            for (std::int64_t i = 0; i < count; ++i) {
                block[static_cast<std::size_t>(i)] =
                    static_cast<float>(samples[start + i]) / 32768.0f;
            }
            InputChunk chunk;
            chunk.startMs = static_cast<float>(start) / (static_cast<float>(rate) / 1000.0f);
            chunk.samples = block.data();
            chunk.count = static_cast<int>(count);
            chunk.rate = rate;
            chunk.channel = label;
            if (const int code = OnCheckChunkForEchoMono(chunk, points); code != 0) {
                return code;
            }
        }
    }
    return 0;
}

std::string CVoQuality::EchoListingText(EchoDataType kind, const std::vector<EchoPoint>& points) {
    std::string text;
    char line[256];
    std::snprintf(line, sizeof(line), "Echo detected %d peaks for %s%s\r\n",
                  static_cast<int>(points.size()), EchoFileName(kind), points.empty() ? "." : ":");
    text += line;
    for (const EchoPoint& point : points) {
        if (point.delayMs > kMinDelayFloor) {
            std::snprintf(line, sizeof(line),
                          "  Channel: %d, chunk start: %d ms, echo delay : %d ms, echo level : %f "
                          "dB \r\n",
                          point.channel, static_cast<int>(point.startMs),
                          static_cast<int>(point.delayMs), static_cast<double>(point.levelDb));
            text += line;
        }
    }
    return text;
}

TFaultsEchoList CVoQuality::EchoListingFacts(EchoDataType kind,
                                             const std::vector<EchoPoint>& points) {
    TFaultsEchoList list;
    list.file = EchoFileName(kind);
    list.peaks = static_cast<int>(points.size());
    for (const EchoPoint& point : points) {
        if (point.delayMs > kMinDelayFloor) {
            list.listed.push_back({point.channel, static_cast<int>(point.startMs),
                                   static_cast<int>(point.delayMs),
                                   static_cast<double>(point.levelDb)});
        }
    }
    return list;
}
