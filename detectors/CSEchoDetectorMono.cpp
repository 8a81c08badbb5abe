/*
 * Looks for echoes of a channel within itself. ProcessSample appends to the channel's buffer and
 * calls Analyse once enough samples are held and a step has passed; Analyse hands the current
 * settings and the first 32768 samples to the channel's analyser, then keeps the strongest echo
 * inside the delay limits. The parameter hooks come in two kinds: checks can refuse a value before
 * it is stored, while the After functions report on a value already stored. Record 0 takes the
 * strongest channel's echo.
 */
#include "detectors/CSEchoDetectorMono.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr double kStepMax = 2.1;  // seconds, exclusive
constexpr std::int32_t kMinDelayMax = 1500;
constexpr std::int32_t kMaxLengthMax = 10000;
constexpr std::int32_t kMaxLengthWhenZero = 4096;
constexpr std::uint32_t kWindowMax = 20;
constexpr double kPeakCoefMax = 10.0;
constexpr std::int64_t kReadySamples = 12287;  // ready when more were put

// Lets the checks treat a value given as integer or real alike.
double RealOf(const TSParamValue& v) {
    return v.isInteger ? static_cast<double>(v.integer) : v.real;
}

}  // namespace

// clang-format off
const TSParamRow<CSEchoDetectorMono> CSEchoDetectorMono::dParams[kParamsCount] = {
    Param<&CSEchoDetectorMono::m_StepLengthSec>("StepLengthSec", pxFloat, pfRaw | pfText, ptSame,
                                                &CheckStep, &AfterStep),
    Param<&CSEchoDetectorMono::m_MinDelayMs>("MinDelayMs", pxInt, pfRaw | pfText, ptSame, nullptr,
                                             &AfterMinDelay),
    Param<&CSEchoDetectorMono::m_MaxLengthMs>("MaxLengthMs", pxInt, pfRaw | pfText, ptSame, nullptr,
                                              &AfterMaxLength),
    Param<&CSEchoDetectorMono::m_MinPeakCoef>("MinPeakCoef", pxFloat, pfRaw | pfText, ptSame,
                                              &CheckPeakCoef, &AfterPeakCoef),
    Param<&CSEchoDetectorMono::m_SpanLengthMs>("SpanLengthMs", pxFloat, pfRaw | pfText),
    Param<&CSEchoDetectorMono::m_IsLPFir>("IsLPFir", pxBool, pfRaw | pfText),
    Param<&CSEchoDetectorMono::m_LPFirBP>("LPFirBP", pxFloat, pfRaw | pfText),
    Param<&CSEchoDetectorMono::m_LPFirBS>("LPFirBS", pxFloat, pfRaw | pfText),
    Param<&CSEchoDetectorMono::m_LPFirAtt>("LPFirAtt", pxFloat, pfRaw | pfText),
    Param<&CSEchoDetectorMono::m_WindowFunckID>("WindowFunckID", pxInt, pfRaw | pfText, ptSame,
                                                nullptr, &AfterWindow),
    Param<&CSEchoDetectorMono::m_MinRMSThreshold>("MinRMSThreshold", pxFloat, pfRaw | pfText),
    Param<&CSEchoDetectorMono::m_IsDoubleCondition>("IsDoubleCondition", pxBool, pfRaw | pfText),
    Param<&CSEchoDetectorMono::m_IsUseAntiphase>("IsUseAntiphase", pxBool, pfRaw | pfText),
    Param<&CSEchoDetectorMono::m_WatermarkCoeff>("WatermarkCoeff", pxFloat, pfRaw | pfText),
    Param<&CSEchoDetectorMono::m_VirtNoiseLevelCoeff>("VirtNoiseLevelCoeff", pxFloat,
                                                      pfRaw | pfText),
};
// clang-format on

// A step below one sample would never advance the framing: such a value is refused whole.
int CSEchoDetectorMono::CheckStep(const CSEchoDetectorMono&, const TSParamValue& v, bool) {
    const double x = RealOf(v);
    // 0.0001 s is 0.8 of a sample and is refused here. Zero and negative values pass, are stored,
    // and are then reported by AfterStep.
    if (x > 0.0 && x * 8000.0 < 1.0) {
        return qdetErrEchoMonoStep;
    }
    return 0;
}

// Outside 0 .. 2.1 s the seconds are stored and the step kept; a step beyond the buffer's
// room is limited to it.
int CSEchoDetectorMono::AfterStep(CSEchoDetectorMono& d, long) {
    const double x = d.m_StepLengthSec;
    // Written as a negation so that NaN also leaves the step unchanged.
    if (!(x > 0.0 && x < kStepMax)) {
        return qdetErrEchoMonoStep;
    }
    const auto step = static_cast<std::int64_t>(x * 8000.0);
    // Values from just above 2.048 s up to 2.1 s land here: 2.05 s would be 16400 samples and
    // becomes 16384, and the error code is still returned.
    if (step > kMaxStep) {
        d.m_Step = static_cast<std::int32_t>(kMaxStep);
        return qdetErrEchoMonoStep;
    }
    d.m_Step = static_cast<std::int32_t>(step);
    return 0;
}

int CSEchoDetectorMono::AfterMinDelay(CSEchoDetectorMono& d, long) {
    // The value stays stored even when the code is returned; 1500 itself is accepted.
    return d.m_MinDelayMs > kMinDelayMax ? qdetErrEchoMonoMinDelay : 0;
}

int CSEchoDetectorMono::AfterMaxLength(CSEchoDetectorMono& d, long) {
    return d.m_MaxLengthMs > kMaxLengthMax ? qdetErrEchoMonoMaxLength : 0;
}

int CSEchoDetectorMono::CheckPeakCoef(const CSEchoDetectorMono& d, const TSParamValue& v,
                                      bool fromText) {
    const double x = RealOf(v);
    // A value not given as text clears the pending code, so an earlier text verdict cannot be
    // returned for it.
    d.m_PendingPeakCode = fromText && !(x >= 0.0 && x <= kPeakCoefMax) ? qdetErrEchoMonoPeakCoef : 0;
    return 0;
}

int CSEchoDetectorMono::AfterPeakCoef(CSEchoDetectorMono& d, long) {
    const int code = d.m_PendingPeakCode;
    // Cleared on reading, so the code is reported once.
    d.m_PendingPeakCode = 0;
    return code;
}

int CSEchoDetectorMono::AfterWindow(CSEchoDetectorMono& d, long) {
    // The unsigned cast lets one comparison catch negative values as well: -1 becomes 4294967295.
    return static_cast<std::uint32_t>(d.m_WindowFunckID) > kWindowMax ? qdetErrEchoMonoWindow : 0;
}

int CSEchoDetectorMono::GetFrameSize() {
    // The step counts 8000 Hz samples, so it is scaled to the input rate: 4096 is 0.512 s, or 8192
    // samples at 16000 Hz.
    return FrameSizeOf(static_cast<double>(m_Step) / 8000.0 * static_cast<double>(m_SampleRate));
}

bool CSEchoDetectorMono::SetNChannels(long count) {
    if (count <= 0) {
        UnSafeInit(count);  // no channels, as for every detector
        m_LastError = qdetErrChannelsNotEven;
        return false;
    }
    return CSChannelsProcessor::SetNChannels(count);
}

bool CSEchoDetectorMono::BuildChannel(TSEchoMonoChannel& record, long index) {
    if (index == 0) {
        return true;
    }
    // Room for one block plus the largest step, 49152 samples. The zero fill matters: the first
    // analyses read past the samples received so far.
    record.buffer.assign(static_cast<std::size_t>(kBlock + kMaxStep), 0);
    record.analyser.reset(CreateEchoBaseProcessor());
    return record.analyser != nullptr;
}

void CSEchoDetectorMono::ProcessSample(TSEchoMonoChannel& r, short sample) {
    // Record 0 gets no buffer in BuildChannel and is skipped here.
    if (r.buffer.empty()) {
        return;
    }
    if (r.fill >= static_cast<std::int64_t>(r.buffer.size())) {
        // Only reachable if the step grew past the room left; keep the newest block.
        std::copy(r.buffer.end() - kBlock, r.buffer.end(), r.buffer.begin());
        r.fill = kBlock;
    }
    r.buffer[static_cast<std::size_t>(r.fill)] = sample;
    ++r.fill;
    ++r.sinceLast;
    // With the default step the first analysis comes at 12288 samples, then every 4096. Until
    // 32768 samples are held, the rest of the block is zeros.
    if (r.fill >= kFirstAnalysis && r.sinceLast >= m_Step) {
        Analyse(r);
    }
    // The shift follows the analysis, so Analyse sees the oldest block. With the default step and
    // a filled buffer, that block ends 4096 samples before the newest one.
    if (r.fill >= m_Step + kBlock) {
        // Keep the newest block at the start.
        std::copy(r.buffer.begin() + (r.fill - kBlock), r.buffer.begin() + r.fill,
                  r.buffer.begin());
        r.fill = kBlock;
    }
}

void CSEchoDetectorMono::Analyse(TSEchoMonoChannel& r) {
    // Zero would reject every positive delay below. The replacement is written to the parameter
    // itself, so it holds for the other channels and later analyses too.
    if (m_MaxLengthMs == 0) {
        m_MaxLengthMs = kMaxLengthWhenZero;
    }
    // Filled anew for each analysis, so a changed parameter takes effect at the next one.
    ECHOTEST_INPUT in{};
    in.rate = static_cast<std::int32_t>(kDetectorRate);
    in.count = kBlock;
    in.minDelayMs = m_MinDelayMs;
    in.bufferLimitMs = m_MaxLengthMs;
    in.windowKind = m_WindowFunckID;
    in.peakRatio = static_cast<float>(m_MinPeakCoef);
    in.spanMs = static_cast<float>(m_SpanLengthMs);
    in.isLPFir = m_IsLPFir;
    in.lpPass = static_cast<float>(m_LPFirBP);
    in.lpStop = static_cast<float>(m_LPFirBS);
    in.lpAtt = static_cast<float>(m_LPFirAtt);
    in.minRMS = static_cast<float>(m_MinRMSThreshold);
    in.isDoubleCondition = m_IsDoubleCondition;
    in.isUseAntiphase = m_IsUseAntiphase;
    in.localFactor = static_cast<float>(m_WatermarkCoeff);
    in.globalFactor = static_cast<float>(m_VirtNoiseLevelCoeff);
    // The settings go in before the sound they apply to.
    r.analyser->SetAny("InitStruct", &in);
    r.analyser->PutSound(r.buffer.data(), static_cast<long>(kBlock));

    // Cleared first, so an analysis without a fitting echo does not leave the previous one
    // standing.
    r.level = 0.0;
    r.delay = 0.0;
    if (r.analyser->IsResulted()) {
        const ECHOTEST_OUTPUT out = r.analyser->GetResult();
        bool chosen = false;
        for (int i = 0; i < out.count; ++i) {
            // Pairs are interleaved as delay in seconds, then level. A delay of 0.12 becomes 120
            // ms and passes the default limits of 50 and 10000, which are inclusive.
            const double delay = out.pairs[2 * i];
            const double level = out.pairs[2 * i + 1];
            const double ms = delay * 1000.0;
            if (ms < m_MinDelayMs || ms > m_MaxLengthMs) {
                continue;
            }
            // The flag is needed because levels in dB may be negative: the first fitting echo must
            // win over the initial 0.
            if (!chosen || level > r.level) {  // sorted by delay: ties keep the shortest
                r.level = level;
                r.delay = delay;
                chosen = true;
            }
        }
    }
    // Advances by the step in seconds whether or not an echo was found; three analyses at the
    // default 0.5 give 1.5.
    r.position += m_StepLengthSec;
    r.sinceLast = 0;
}

// Record 0: the strongest echo among the channels that found one (the first channel on ties),
// and the mean position.
void CSEchoDetectorMono::AggregateChannelZero() {
    TSEchoMonoChannel& z = m_Channels[0];
    z.level = 0.0;
    z.delay = 0.0;
    bool chosen = false;
    double positions = 0.0;
    for (std::size_t c = 1; c < m_Channels.size(); ++c) {
        const TSEchoMonoChannel& r = m_Channels[c];
        positions += r.position;
        // A positive delay marks a channel with an echo; the level cannot, since 0 or less may be
        // a real level.
        if (r.delay > 0.0 && (!chosen || r.level > z.level)) {
            z.level = r.level;
            z.delay = r.delay;
            chosen = true;
        }
    }
    // Channels without an echo count in the mean position too.
    z.position = positions / static_cast<double>(m_NChannels);
}

bool CSEchoDetectorMono::IsChannelReady(const TSEchoMonoChannel&, int& notReadyCode) const {
    // The limit is one below kFirstAnalysis, so readiness matches the earliest analysis at the
    // default step.
    return MoreSamplesThan(kReadySamples, notReadyCode);
}

void CSEchoDetectorMono::FillResult(const TSEchoMonoChannel& r, TSEchoMonoResult& result) const {
    result.level = r.level;
    result.delay = r.delay;
    result.position = r.position;
}
