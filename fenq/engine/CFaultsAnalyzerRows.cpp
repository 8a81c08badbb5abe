// The reason, value and distortion rows of the reasons report, shared by its text and JSON
// forms. "Plus" band losses are bands in which the source exceeds the test; the words of the
// sentences stay as users know them.

#include "fenq/engine/CFaultsAnalyzer_internal.h"
#include "libs/sources/common/SNRToMOS.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <limits>

namespace faults_internal {

namespace {

// Reason blocks, in the order they are written.
enum EReasonBlock : int {
    // The text form compares the blocks of neighbouring lines and puts a blank line where they
    // differ. Rows of one block must therefore stand next to each other in dReasonRows, and it is
    // the order of that table that sets the order of the output.
    kDurationBlock,
    kDelayBlock,
    kActivityBlock,
    kSpectrumBlock,
    kLowBlock,
    kMidBlock,
    kHighBlock,
};

bool Stretched(const TFaultsFacts& f) {
    // Deviations of up to one percent either way pass without a reason. A ratio of 1.05 counts as
    // stretched, 1.01 does not.
    return f.durationRatio > 1.01;
}

bool Shrunk(const TFaultsFacts& f) {
    return !Stretched(f) && f.durationRatio < 0.99;
}

bool Delayed(const TFaultsFacts& f) {
    // The limit is strict, so a difference of exactly 50 ms gives no reason. The sign test then
    // separates this row from the advancing one, and at most one of the two applies.
    return std::fabs(f.delayDifference) > 50 && f.delayDifference > 0;
}

bool Advanced(const TFaultsFacts& f) {
    return std::fabs(f.delayDifference) > 50 && !(f.delayDifference > 0);
}

bool Mistimed(const TFaultsFacts& f) {
    // A value of 1 means full agreement. The default of 0 falls below 0.99 and would be reported
    // as 100 percent mistiming, so SetActivityDistortion has to be called before a report is
    // prepared.
    return f.activityDistortion > 1.01 || f.activityDistortion < 0.99;
}

TTwoValues Stretching(const TFaultsFacts& f) {
    // Turns the ratio into a percentage of the source span: 1.05 gives 5. The second value is a
    // filler, because the sentence has one conversion.
    return {(f.durationRatio - 1) * 100, 0};
}

TTwoValues Shrinking(const TFaultsFacts& f) {
    return {(1 - f.durationRatio) * 100, 0};
}

TTwoValues Delay(const TFaultsFacts& f) {
    // The signed difference serves both rows of the delay block. Those rows are marked as whole
    // numbers, so ReasonLines cuts it to full milliseconds.
    return {f.delayDifference, 0};
}

TTwoValues Mistiming(const TFaultsFacts& f) {
    // The distance from 1 is taken on either side, so 1.2 and 0.8 both give 20 percent.
    const double share =
        f.activityDistortion > 1 ? f.activityDistortion - 1 : 1 - f.activityDistortion;
    return {share * 100, 0};
}

// The limits of one frequency range's block (the whole band included): the block is written
// when the range's sum exceeds sumLimit, and only when the whole band's does; both signs above
// bothLimit are a vibration, otherwise each sign above oneLimit is reported alone.
struct TRangeRule {
    // A member pointer lets the same templates below read any of the four ranges of the facts.
    TFaultsBandLoss TFaultsFacts::*range;
    double sumLimit;
    double bothLimit;
    double oneLimit;
};

// The limits apply to sums already averaged per band group, which is why DeriveReportValues must
// come first. With sum 16, minus 4 and plus 12, the whole band gets its header and overall line
// but neither a vibration nor a one-sided line, since 4 is not above 5 and 12 is not above 15.
constexpr TRangeRule kTotalRule{&TFaultsFacts::total, 15, 5, 15};
constexpr TRangeRule kLowRule{&TFaultsFacts::low, 5, 2.5, 5};
constexpr TRangeRule kMidRule{&TFaultsFacts::mid, 10, 7, 10};
// Here the one-sided limit lies below the sum limit, so a sum of 32 with plus 27 and minus 5 is
// reported as amplification. In each of the four rules oneLimit is at least bothLimit, and the
// one-sided conditions rely on that.
constexpr TRangeRule kHighRule{&TFaultsFacts::high, 30, 15, 25};

template <const TRangeRule& R>
bool RangeWritten(const TFaultsFacts& f) {
    // The whole band acts as a gate for the narrower ranges: a low sum of 8 exceeds its own limit
    // of 5 but stays unreported while the total is 12. For the total rule both halves are the same
    // test.
    return f.total.sum > kTotalRule.sumLimit && (f.*R.range).sum > R.sumLimit;
}

template <const TRangeRule& R>
bool Vibrates(const TFaultsFacts& f) {
    const TFaultsBandLoss& r = f.*R.range;
    // Both directions must be strong in the same range. For the mid range, minus 8 and plus 9
    // within a total of 20 qualify, while minus 7 would not, as the limit is strict.
    return RangeWritten<R>(f) && r.minus > R.bothLimit && r.plus > R.bothLimit;
}

template <const TRangeRule& R>
bool Amplified(const TFaultsFacts& f) {
    // Excluding vibration keeps this row and the attenuation row from applying together: if both
    // signs exceeded oneLimit they would also exceed bothLimit, and the vibration row would take
    // over.
    return RangeWritten<R>(f) && !Vibrates<R>(f) && (f.*R.range).plus > R.oneLimit;
}

template <const TRangeRule& R>
bool Attenuated(const TFaultsFacts& f) {
    return RangeWritten<R>(f) && !Vibrates<R>(f) && (f.*R.range).minus > R.oneLimit;
}

template <const TRangeRule& R>
TTwoValues Sum(const TFaultsFacts& f) {
    return {(f.*R.range).sum, 0};
}

template <const TRangeRule& R>
TTwoValues MinusAndPlus(const TFaultsFacts& f) {
    // The order follows the "[-%3.2lf, %3.2lf]" of the vibration sentences. The minus loss is
    // stored as a magnitude, so the minus sign has to come from the sentence.
    return {(f.*R.range).minus, (f.*R.range).plus};
}

template <const TRangeRule& R>
TTwoValues Plus(const TFaultsFacts& f) {
    return {(f.*R.range).plus, 0};
}

template <const TRangeRule& R>
TTwoValues Minus(const TFaultsFacts& f) {
    return {(f.*R.range).minus, 0};
}

// These phrases name no frequency range. The header of the block they appear in supplies it, so
// they fit several blocks. The doubled percent sign prints as one.
constexpr const char* kEnergy = "Energy distortion approaches %3.2lf %%";
constexpr const char* kAmplification = "Amplification approaches %3.2lf %%";
constexpr const char* kAttenuation = "Attenuation approaches %3.2lf %%";

bool Always(const TFaultsFacts&) {
    return true;
}

bool BothSNRsBelow40(const TFaultsFacts& f) {
    // One recording at 40 dB or more hides the MOS row for both, since a row carries both columns.
    return f.source.snr < 40 && f.test.snr < 40;
}

bool BothPitches(const TFaultsFacts& f) {
    // The first pitch value is the validity mark. Its default of -1 hides the pitch rows until
    // both recordings have delivered a valid pitch.
    return f.source.pitch[0] > 0 && f.test.pitch[0] > 0;
}

bool BothASRs(const TFaultsFacts& f) {
    // Besides the flag, a ratio of practically 0 on either side hides the row.
    return f.activeSpeechRatioSet && f.source.activeSpeechRatio >= 0.0001 &&
           f.test.activeSpeechRatio >= 0.0001;
}

bool BothRMS(const TFaultsFacts& f) {
    return f.source.rmsSet && f.test.rmsSet;
}

bool BothEnergies(const TFaultsFacts& f) {
    return f.source.energySet && f.test.energySet;
}

bool BothSamples(const TFaultsFacts& f) {
    return f.source.samplesSet && f.test.samplesSet;
}

bool Clipping(const TFaultsFacts& f) {
    return f.clippingSet;
}

bool EitherTrim(const TFaultsFacts& f) {
    // One trimmed recording is enough, so the other column can show defaults: "false" in the
    // "Trimmed" row and 0 for the level and lengths.
    return f.source.trimSet || f.test.trimSet;
}

bool EitherEcho(const TFaultsFacts& f) {
    // As with trimming, a recording without echo data appears with the zeros of its defaults.
    return f.source.echoSet || f.test.echoSet;
}

using S = TFaultsSignalFacts;
using K = EValueKind;

}  // namespace

// clang-format off
const TReasonRow dReasonRows[kReasonRowCount] = {
    // block, condition, header, sentence, values, whole number
    {kDurationBlock, Stretched, "Duration distortion.", "Audio stretching corresponds to %3.2lf percent.", Stretching, false},
    {kDurationBlock, Shrunk, "Duration distortion.", "Audio shrinking corresponds to %3.2lf percent.", Shrinking, false},
    {kDelayBlock, Delayed, "Delay of audio signal activity.", "Signal delayed by %6li ms.", Delay, true},
    {kDelayBlock, Advanced, "Advancing of audio signal activity.", "Signal advances the original by %6li ms.", Delay, true},
    {kActivityBlock, Mistimed, nullptr, "Audio signal activity mistiming (unsynchronization) is %3.2lf percent.", Mistiming, false},
    {kSpectrumBlock, RangeWritten<kTotalRule>, "Corrupted signal spectrum.", "Overall spectral energy distortion approaches %3.2lf %%", Sum<kTotalRule>, false},
    {kSpectrumBlock, Vibrates<kTotalRule>, nullptr, "Vibration along the whole spectrum [-%3.2lf, %3.2lf] %%", MinusAndPlus<kTotalRule>, false},
    {kSpectrumBlock, Amplified<kTotalRule>, nullptr, kAmplification, Plus<kTotalRule>, false},
    {kSpectrumBlock, Attenuated<kTotalRule>, nullptr, kAttenuation, Minus<kTotalRule>, false},
    {kLowBlock, RangeWritten<kLowRule>, "Significant distortion in low frequencies band.", kEnergy, Sum<kLowRule>, false},
    {kLowBlock, Vibrates<kLowRule>, nullptr, "Spectrum vibration in low frequency band [-%3.2lf, %3.2lf] %%", MinusAndPlus<kLowRule>, false},
    {kLowBlock, Amplified<kLowRule>, nullptr, kAmplification, Plus<kLowRule>, false},
    {kLowBlock, Attenuated<kLowRule>, nullptr, kAttenuation, Minus<kLowRule>, false},
    {kMidBlock, RangeWritten<kMidRule>, "Significant distortion in medium frequencies band.", kEnergy, Sum<kMidRule>, false},
    {kMidBlock, Vibrates<kMidRule>, nullptr, "Spectrum vibration in meidum frequency band [-%3.2lf, %3.2lf] %%", MinusAndPlus<kMidRule>, false},
    {kMidBlock, Amplified<kMidRule>, nullptr, kAmplification, Plus<kMidRule>, false},
    {kMidBlock, Attenuated<kMidRule>, nullptr, kAttenuation, Minus<kMidRule>, false},
    {kHighBlock, RangeWritten<kHighRule>, "Significant distortion in high frequencies band.", kEnergy, Sum<kHighRule>, false},
    {kHighBlock, Vibrates<kHighRule>, nullptr, "Spectrum vibration in high frequency band [-%3.2lf, %3.2lf] %%", MinusAndPlus<kHighRule>, false},
    {kHighBlock, Amplified<kHighRule>, nullptr, kAmplification, Plus<kHighRule>, false},
    {kHighBlock, Attenuated<kHighRule>, nullptr, kAttenuation, Minus<kHighRule>, false},
};

// The conversions in the text row must fit the kind: %lf for kReal, %li for kWhole, %i for kSample
// and %s for kFlag, since PrepareFaultsStringText chooses the argument type by kind alone. Each
// getter returns a double for either recording, so flags travel as 1.0 or 0.0 and integers are
// widened without loss. A new row needs both the text row and the JSON name, and the row count
// constant must grow with it.
const TValueRow dValueRows[kValueRowCount] = {
    // condition, text row (source, degraded), JSON name, units, kind, value of one recording
    {Always, "SNR                :\t%3.2lf\t%3.2lf\t\tdB\n", "SNR", "dB", K::kReal, [](const S& s) { return s.snr; }},
    {BothSNRsBelow40, "MOS by SNR         :\t%3.2lf\t%3.2lf\t\t\n", "MOSbySNR", nullptr, K::kReal, [](const S& s) { return SNRToMOS(s.snr); }},
    {BothPitches, "Average pitch      :\t%3.2lf\t%3.2lf\t\tHz\n", "AveragePitch", "Hz", K::kReal, [](const S& s) { return s.pitch[1]; }},
    {BothPitches, "Pitch delta        :\t%3.2lf\t%3.2lf\t\tHz\n", "PitchDelta", "Hz", K::kReal, [](const S& s) { return s.pitch[2]; }},
    {BothASRs, "ASR                :\t%3.2lf\t%3.2lf\t\t%%\n", "ASR", "%", K::kReal, [](const S& s) { return s.activeSpeechRatio; }},
    {BothRMS, "RMS classic        :\t%3.4lf\t%3.4lf\n", "RMSClassic", nullptr, K::kReal, [](const S& s) { return s.rmsClassic; }},
    {BothRMS, "RMS bounded        :\t%3.4lf\t%3.4lf\n", "RMSBounded", nullptr, K::kReal, [](const S& s) { return s.rmsBounded; }},
    {BothRMS, "Is RMSbounded valid:\t%s\t%s\n", "IsRMSboundedValid", nullptr, K::kFlag, [](const S& s) { return s.rmsBoundedValid ? 1.0 : 0.0; }},
    {BothEnergies, "AvgEnergy          :\t%3.2lf\t%3.2lf\t\tdB\n", "AvgEnergy", "dB", K::kReal, [](const S& s) { return s.energyAverage; }},
    {BothEnergies, "MinEnergy          :\t%3.2lf\t%3.2lf\t\tdB\n", "MinEnergy", "dB", K::kReal, [](const S& s) { return s.energyMinimum; }},
    {BothEnergies, "MaxEnergy          :\t%3.2lf\t%3.2lf\t\tdB\n", "MaxEnergy", "dB", K::kReal, [](const S& s) { return s.energyMaximum; }},
    {BothSamples, "AvgSample          :\t%i\t%i\n", "AvgSample", nullptr, K::kSample, [](const S& s) { return static_cast<double>(s.sampleAverage); }},
    {BothSamples, "MinSample          :\t%i\t%i\n", "MinSample", nullptr, K::kSample, [](const S& s) { return static_cast<double>(s.sampleMinimum); }},
    {BothSamples, "MaxSample          :\t%i\t%i\n", "MaxSample", nullptr, K::kSample, [](const S& s) { return static_cast<double>(s.sampleMaximum); }},
    {Clipping, "Amplitude Clipping :\t%lf\t%lf\t\t%%\n", "AmplitudeClipping", "%", K::kReal, [](const S& s) { return s.clipping; }},
    {EitherTrim, "Trimmed            :\t%s\t%s\n", "Trimmed", nullptr, K::kFlag, [](const S& s) { return s.trimSet ? 1.0 : 0.0; }},
    {EitherTrim, "Trimming Level     :\t%3.2lf\t%3.2lf\t\tdB\n", "TrimmingLevel", "dB", K::kReal, [](const S& s) { return s.trimLevel; }},
    {EitherTrim, "Trimming in head   :\t%6li\t%6li\t\tms\n", "TrimmingInHead", "ms", K::kWhole, [](const S& s) { return s.trimHead; }},
    {EitherTrim, "Trimming in tail   :\t%6li\t%6li\t\tms\n", "TrimmingInTail", "ms", K::kWhole, [](const S& s) { return s.trimTail; }},
    {EitherEcho, "Echo peak numbers  :\t%6li\t%6li\n", "EchoNumPeaks", nullptr, K::kWhole, [](const S& s) { return static_cast<double>(s.echoCount); }},
    {EitherEcho, "Echo Level         :\t%3.2lf\t%3.2lf\t\tdB\n", "EchoLevel", "dB", K::kReal, [](const S& s) { return s.echoLevel; }},
    {EitherEcho, "Echo Delay         :\t%3.2lf\t%3.2lf\t\tsec\n", "EchoDelay", "sec", K::kReal, [](const S& s) { return s.echoDelay; }},
    {Always, "AvgPowerByVAD      :\t%3.2lf\t%3.2lf\t\tdB\n", "AvgPowerByVAD", "dB", K::kReal, [](const S& s) { return s.vadPowerAverage; }},
    {Always, "AvgActPowerByVAD   :\t%3.2lf\t%3.2lf\t\tdB\n", "AvgActPowerByVAD", "dB", K::kReal, [](const S& s) { return s.vadPowerActive; }},
    {Always, "AvgPassPowerByVAD  :\t%3.2lf\t%3.2lf\t\tdB\n", "AvgPassPowerByVAD", "dB", K::kReal, [](const S& s) { return s.vadPowerPassive; }},
};

// The first two rows need a value above 0, while the last two also show negative values and leave
// out just 0. Because the defaults are 0, a measure that was not set stays out of both report
// forms.
const TDistortionRow dDistortionRows[kDistortionRowCount] = {
    // condition, text row, JSON name, value
    {[](const TFaultsFacts& f) { return f.pitchDisturbance > 0; }, "Pitch frequencies distribution distortion  : %3.2lf.\n", "PitchFrequenciesDistributionDistortion", [](const TFaultsFacts& f) { return f.pitchDisturbance; }},
    {[](const TFaultsFacts& f) { return f.valuesDisturbance > 0; }, "Samples values distribution distortion     : %3.2lf.\n", "SamplesValuesDistributionDistortion", [](const TFaultsFacts& f) { return f.valuesDisturbance; }},
    {[](const TFaultsFacts& f) { return f.stepsDisturbance != 0; }, "Quantization steps distribution distortion : %3.2lf.\n", "QuantizationStepsDistributionDistortion", [](const TFaultsFacts& f) { return f.stepsDisturbance; }},
    {[](const TFaultsFacts& f) { return f.integralsEnergiesRate != 0; }, "Integrals energies rate                    : %3.2lf.\n", "IntegralsEnergiesRate", [](const TFaultsFacts& f) { return f.integralsEnergiesRate; }},
};
// clang-format on

static_assert(std::size(dReasonRows) == kReasonRowCount);
static_assert(std::size(dValueRows) == kValueRowCount);
static_assert(std::size(dDistortionRows) == kDistortionRowCount);

// Formats into a stack buffer first and allocates when the text does not fit. The compiler cannot
// check the arguments against formats taken from the tables, so the caller must pass the types
// they name.
void Appendf(std::string& out, const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    // A formatting error appends nothing and leaves the text so far intact.
    if (n < 0) {
        return;
    }
    // vsnprintf returns the full length without the terminator, even when it had to cut. A result
    // of 1023 fits the buffer, while 1024 does not and goes to the larger one.
    if (static_cast<std::size_t>(n) < sizeof(line)) {
        out.append(line, static_cast<std::size_t>(n));
        return;
    }
    // A huge number printed in full ("%lf" of 1e300) needs more than one line buffer.
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    // The first vsnprintf has used up the argument list, so it must be started again before the
    // second pass.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    out.append(big.data(), static_cast<std::size_t>(n));
}

// A cast of NaN or of a value outside long is undefined.
long TruncToLong(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    // A 64-bit long maximum is not representable as a double and rounds up to 2^63. Comparing with
    // >= therefore catches that value too, which a cast could not hold.
    if (v >= static_cast<double>(std::numeric_limits<long>::max())) {
        return std::numeric_limits<long>::max();
    }
    if (v <= static_cast<double>(std::numeric_limits<long>::min())) {
        return std::numeric_limits<long>::min();
    }
    // The cast drops the fraction toward zero, so -80.9 becomes -80.
    return static_cast<long>(v);
}

// Turns the applying rows into finished lines, each tagged with its block. The facts must already
// hold the derived values. With total sum 20, plus 18 and minus 2 and the other ranges below their
// limits, the spectrum block yields its header, then "Overall spectral energy distortion
// approaches 20.00 %" and "Amplification approaches 18.00 %".
std::vector<TReasonLine> ReasonLines(const TFaultsFacts& facts) {
    std::vector<TReasonLine> lines;
    for (const TReasonRow& row : dReasonRows) {
        if (!row.applies(facts)) {
            continue;
        }
        // A header becomes a line of its own with the same block number, so no blank line
        // separates it from its sentence. Further rows of a block carry no header.
        if (row.header != nullptr) {
            lines.push_back({row.block, row.header});
        }
        if (row.sentence != nullptr) {
            const TTwoValues v = row.values(facts);
            std::string line;
            // Sentences with %li need a long argument, so the flag must be set for exactly those
            // rows.
            if (row.whole) {
                Appendf(line, row.sentence, TruncToLong(v.first));
            } else {
                // Both values are passed even when the sentence has one conversion, because
                // printf-style functions ignore surplus arguments.
                Appendf(line, row.sentence, v.first, v.second);
            }
            lines.push_back({row.block, line});
        }
    }
    return lines;
}

}  // namespace faults_internal
