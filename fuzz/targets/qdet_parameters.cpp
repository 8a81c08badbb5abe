// The detectors' text parameters behind the QDET_ interface, on a detector script
// (fuzz_support::TDetectorScript): the detector of the script's type is created the way wexa
// creates it (8000 Hz, then the channel count), every name=value pair is applied with
// QDET_SetAnyT and read back with QDET_GetAny, the rate of the script is set, the samples are fed
// in frames of the detector's size with the result read after each frame and per channel at the
// end, and everything is released. A type text that names no processor tries every type instead,
// and two values outside the table, which must fail cleanly.
#include "detectors/QDetLib.h"
#include "detectors/QDetRegistry.h"

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"

namespace {

// The script's channel count, held where one processor stays small: 1 when absent, otherwise
// -2 .. 8 (zero and negative counts leave the processor without channels).
long ChannelsOf(long channels) {
    if (channels == 0) {
        return 1;
    }
    return std::clamp(channels, -2L, 8L);
}

bool IsCrashCode(std::int32_t code) {
    return (code >= qdetErrCrashSetContextInValide && code <= qdetErrCrashGetResult) ||
           code == qdetErrCrashSetCodecType || code == qdetErrCrashGetCodecType ||
           code == qdetErrCrashSetAny || code == qdetErrCrashGetAny;
}

// No call may end in an exception inside a processor.
void CheckNoCrash() {
    FUZZ_CHECK(!IsCrashCode(QDET_GetLastErrorCode()));
}

// The input samples per channel that a ready record says it has consumed.
std::int64_t SamplesOf(const TSProcessorResult& r) {
    switch (r.type) {
        case ctSNR:
            return r.result.snr.samples;
        case ctAmpClipping:
            return r.result.clipping.samples;
        case ctClicking:
            return r.result.click.samples;
        case ctDeadAir:
            return r.result.stuck.samples;
        default:
            return -1;
    }
}

void CheckResult(const TSProcessorResult& r, ESContextsTypes type, std::int64_t channel,
                 std::int64_t fed) {
    CheckNoCrash();
    FUZZ_CHECK(r.channel == channel);
    FUZZ_CHECK(r.ready == 0 || r.ready == 1);
    FUZZ_CHECK(r.type == type || r.type == ctUnKnown);
    if (r.ready == 1) {
        FUZZ_CHECK(r.type == type);
        const std::int64_t samples = SamplesOf(r);
        FUZZ_CHECK(samples == -1 || samples == fed);
    }
}

void RunDetector(ESContextsTypes type, const fuzz_support::TDetectorScript& script) {
    CSContext* handle = QDET_CreateProcessor(type);
    const auto t = static_cast<std::uint32_t>(type);
    if (t >= kProcessorTypesCount) {
        FUZZ_CHECK(handle == nullptr && QDET_GetLastErrorCode() == qdetErrUnknownProcessorType);
        return;
    }
    const TSDetectorRow& row = GetDetectorRow(t);
    if (row.create == nullptr) {
        FUZZ_CHECK(handle == nullptr && QDET_GetLastErrorCode() == row.initFailureCode);
        return;
    }
    FUZZ_CHECK(handle != nullptr);
    CheckNoCrash();

    const long channels = ChannelsOf(script.channels);
    FUZZ_CHECK(QDET_SetSampleRate(handle, 8000) == 0);
    const std::int32_t set = QDET_SetNChannels(handle, channels);
    // The echo detectors of channel pairs keep their two channels for an odd or small count.
    const bool pairs = type == ctEchoCorr || type == ctEchoEchoC || type == ctEchoRec;
    const bool accepted = pairs ? channels >= 2 && channels % 2 == 0 : channels >= 1;
    FUZZ_CHECK((set == 0) == accepted);
    const std::int64_t n = accepted || !pairs ? std::max(0L, channels) : 2;
    FUZZ_CHECK(QDET_GetNChannels(handle) == n);
    CheckNoCrash();

    // Channel 0 (all channels) as wexa passes them; every third pair also on one channel, from
    // -1 to one past the last, so the per-channel rows and the range refusals are reached.
    for (std::size_t i = 0; i < script.parameters.size(); ++i) {
        const std::string& name = script.parameters[i].first;
        const std::string& value = script.parameters[i].second;
        const std::int64_t channel =
            i % 3 == 2 ? static_cast<std::int64_t>(i / 3) % (n + 3) - 1 : 0;
        QDET_SetAnyT(handle, channel, name.c_str(), value.c_str());
        CheckNoCrash();
        const void* field = QDET_GetAny(handle, channel, name.c_str());
        CheckNoCrash();
        if (field != nullptr) {
            // A pointer into the processor: its first byte at least is readable.
            const volatile auto* byte = static_cast<const volatile std::uint8_t*>(field);
            static_cast<void>(*byte);
        }
    }

    if (script.rate != 0) {
        const std::int32_t rated = QDET_SetSampleRate(handle, script.rate);
        CheckNoCrash();
        // A rate the detector keeps is still a success; a refused one leaves no channels.
        FUZZ_CHECK(rated == 0 || rated == qdetErrChannelsAllocation);
    }
    const std::int32_t frame = QDET_GetFrameSize(handle);
    CheckNoCrash();
    FUZZ_CHECK(frame >= 0);

    // The samples in frames of the detector's size (the last one shorter, and cut where it is
    // no multiple of the channel count, which the processor must refuse).
    std::int64_t fed = 0;
    const std::size_t total = script.samples.size();
    const std::size_t step =
        std::max<std::size_t>(1, static_cast<std::size_t>(frame) * static_cast<std::size_t>(n));
    for (std::size_t start = 0; start < total; start += step) {
        const std::size_t count = std::min(step, total - start);
        const std::int64_t taken =
            QDET_PutSound(handle, script.samples.data() + start, static_cast<std::int64_t>(count));
        CheckNoCrash();
        FUZZ_CHECK(taken == static_cast<std::int64_t>(count) || taken == -1 || taken == 0);
        if (taken > 0) {
            fed += taken / n;
        }
        CheckResult(QDET_GetResult(handle, 0), type, 0, fed);
    }
    for (std::int64_t channel = -1; channel <= n + 1; ++channel) {
        CheckResult(QDET_GetResult(handle, channel), type, channel, fed);
        QDET_GetCodecType(handle, channel);
        CheckNoCrash();
    }
    QDET_ReleaseProcessor(handle);
    CheckNoCrash();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz_support::TDetectorScript script(data, size);
    FUZZ_CHECK(QDET_InitLib());
    const ESContextsTypes type = QDET_GetProcessorType(script.type.c_str());
    if (type != ctUnKnown) {
        RunDetector(type, script);
    } else {
        for (std::int32_t t = -1; t <= static_cast<std::int32_t>(ctUnKnown); ++t) {
            RunDetector(static_cast<ESContextsTypes>(t), script);
        }
    }
    QDET_ReleaseLib();
    // The last-error cell is process state too: cleared for the next input.
    QDET_GetLastErrorCode();
    return 0;
}
