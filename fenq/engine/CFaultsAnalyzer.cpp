#include "fenq/engine/CFaultsAnalyzer.h"

#include "libs/sources/common/SNRToMOS.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

__attribute__((format(printf, 2, 3))) void Appendf(std::string& out, const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (n < 0) {
        return;
    }
    if (static_cast<std::size_t>(n) < sizeof(line)) {
        out.append(line, static_cast<std::size_t>(n));
        return;
    }
    // A huge number printed in full ("%lf" of 1e300) needs more than one line buffer.
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    out.append(big.data(), static_cast<std::size_t>(n));
}

std::string Format(const char* format, double a) {
    std::string s;
    Appendf(s, format, a);
    return s;
}

std::string Format(const char* format, double a, double b) {
    std::string s;
    Appendf(s, format, a, b);
    return s;
}

void AddToRange(TFaultsBandLoss& range, double amount, bool minus) {
    range.sum += amount;
    (minus ? range.minus : range.plus) += amount;
}

void DivideRange(TFaultsBandLoss& range, double groups) {
    range.sum /= groups;
    range.minus /= groups;
    range.plus /= groups;
}

// The lines of one frequency range's block: energy, then vibration or amplification and
// attenuation. Plus holds bands where the source exceeds the test; the words stay as reported.
void RangeLines(std::vector<std::string>& lines, const char* header, const char* vibration,
                const TFaultsBandLoss& range, double sumLimit, double vibrationLimit,
                double oneSideLimit) {
    if (!(range.sum > sumLimit)) {
        return;
    }
    lines.emplace_back(header);
    lines.push_back(Format("Energy distortion approaches %3.2lf %%", range.sum));
    if (range.minus > vibrationLimit && range.plus > vibrationLimit) {
        lines.push_back(Format(vibration, range.minus, range.plus));
    } else {
        if (range.plus > oneSideLimit) {
            lines.push_back(Format("Amplification approaches %3.2lf %%", range.plus));
        }
        if (range.minus > oneSideLimit) {
            lines.push_back(Format("Attenuation approaches %3.2lf %%", range.minus));
        }
    }
    lines.emplace_back();
}

}  // namespace

void CFaultsAnalyzer::Reset(bool json) {
    std::vector<char>().swap(mReportText);
    mFacts = TFaultsFacts{};
    mJSON = json;
}

void CFaultsAnalyzer::AddOneBand(double lo, double hi, double loss) {
    const double a = std::fabs(loss);
    const double width = hi - lo;
    const bool minus = loss < 0;  // negative zero counts as positive
    AddToRange(mFacts.total, a, minus);
    // Every branch that divides by the width has hi > lo.
    if (lo <= 1000) {
        if (hi <= 1000) {
            AddToRange(mFacts.low, a, minus);
        } else if (hi <= 3000) {
            const double lowShare = (1000 - lo) / width;
            AddToRange(mFacts.low, std::fabs(lowShare * loss), minus);
            AddToRange(mFacts.mid, std::fabs((1 - lowShare) * loss), minus);
        } else {
            AddToRange(mFacts.low, std::fabs((1000 - lo) / width * loss), minus);
            AddToRange(mFacts.mid, std::fabs(2000 / width * loss), minus);
            AddToRange(mFacts.high, std::fabs((hi - 3000) / width * loss), minus);
        }
    } else if (lo <= 3000) {
        if (hi <= 3000) {
            AddToRange(mFacts.mid, a, minus);
        } else {
            AddToRange(mFacts.mid, std::fabs((3000 - lo) / width * loss), minus);
            AddToRange(mFacts.high, std::fabs((hi - 3000) / width * loss), minus);
        }
    } else {
        AddToRange(mFacts.high, a, minus);
    }
}

void CFaultsAnalyzer::IncNBoundsGroups() {
    mFacts.bandGroups += 1;
}

void CFaultsAnalyzer::SetInitialDelay(double source, double test) {
    mFacts.source.initialDelay = source * 1000;
    mFacts.test.initialDelay = test * 1000;
}

void CFaultsAnalyzer::SetFinalDelay(double source, double test) {
    mFacts.source.finalDelay = source * 1000;
    mFacts.test.finalDelay = test * 1000;
}

void CFaultsAnalyzer::SetSignalsLength(double source, double test) {
    mFacts.source.signalLength = source * 1000;
    mFacts.test.signalLength = test * 1000;
}

void CFaultsAnalyzer::SetActivityDistortion(double ratio) {
    mFacts.activityDistortion = ratio;
}

void CFaultsAnalyzer::SetSNRs(double source, double test) {
    mFacts.source.snr = source;
    mFacts.test.snr = test;
}

namespace {

void SetRMS(TFaultsSignalFacts& s, double bounded, bool boundedValid, double classic) {
    s.rmsBounded = bounded;
    s.rmsBoundedValid = boundedValid;
    s.rmsClassic = classic;
    s.rmsSet = true;
}

void SetEnergy(TFaultsSignalFacts& s, double average, double minimum, double maximum) {
    s.energyAverage = average;
    s.energyMinimum = minimum;
    s.energyMaximum = maximum;
    s.energySet = true;
}

void SetSamples(TFaultsSignalFacts& s, short average, short minimum, short maximum) {
    s.sampleAverage = average;
    s.sampleMinimum = minimum;
    s.sampleMaximum = maximum;
    s.samplesSet = true;
}

void SetTrim(TFaultsSignalFacts& s, double level, double head, double tail) {
    s.trimLevel = level;
    s.trimHead = head;
    s.trimTail = tail;
    s.trimSet = true;
}

void SetPitch(TFaultsSignalFacts& s, bool flag, double p1, double p2, double p3, double p4,
              double p5) {
    s.pitchFlag = flag;
    s.pitch = {p1, p2, p3, p4, p5};
}

void SetEcho(TFaultsSignalFacts& s, int count, double level, double delay) {
    s.echoCount = count;
    s.echoLevel = level;
    s.echoDelay = delay;
    s.echoSet = true;
}

void SetVADPowers(TFaultsSignalFacts& s, double average, double active, double passive) {
    s.vadPowerAverage = average;
    s.vadPowerActive = active;
    s.vadPowerPassive = passive;
}

}  // namespace

void CFaultsAnalyzer::SetSrcRMS(double bounded, bool boundedValid, double classic) {
    SetRMS(mFacts.source, bounded, boundedValid, classic);
}

void CFaultsAnalyzer::SetCodRMS(double bounded, bool boundedValid, double classic) {
    SetRMS(mFacts.test, bounded, boundedValid, classic);
}

void CFaultsAnalyzer::SetSrcEnergyExt(double average, double minimum, double maximum) {
    SetEnergy(mFacts.source, average, minimum, maximum);
}

void CFaultsAnalyzer::SetCodEnergyExt(double average, double minimum, double maximum) {
    SetEnergy(mFacts.test, average, minimum, maximum);
}

void CFaultsAnalyzer::SetSrcSamplesExt(short average, short minimum, short maximum) {
    SetSamples(mFacts.source, average, minimum, maximum);
}

void CFaultsAnalyzer::SetCodSamplesExt(short average, short minimum, short maximum) {
    SetSamples(mFacts.test, average, minimum, maximum);
}

void CFaultsAnalyzer::SetClipping(double source, double test) {
    mFacts.source.clipping = source;
    mFacts.test.clipping = test;
    mFacts.clippingSet = true;
}

void CFaultsAnalyzer::SetASR(double source, double test) {
    mFacts.source.activeSpeechRatio = source;
    mFacts.test.activeSpeechRatio = test;
    mFacts.activeSpeechRatioSet = true;
}

void CFaultsAnalyzer::SetSrcTrim(double level, double head, double tail) {
    SetTrim(mFacts.source, level, head, tail);
}

void CFaultsAnalyzer::SetCodTrim(double level, double head, double tail) {
    SetTrim(mFacts.test, level, head, tail);
}

void CFaultsAnalyzer::SetPitchDisturbance(double value) {
    mFacts.pitchDisturbance = value;
}

void CFaultsAnalyzer::SetLevelsDisturbance(double values, double steps) {
    mFacts.valuesDisturbance = values;
    mFacts.stepsDisturbance = steps;
}

void CFaultsAnalyzer::SetSrcPitchType(bool flag, double p1, double p2, double p3, double p4,
                                      double p5) {
    SetPitch(mFacts.source, flag, p1, p2, p3, p4, p5);
}

void CFaultsAnalyzer::SetCodPitchType(bool flag, double p1, double p2, double p3, double p4,
                                      double p5) {
    SetPitch(mFacts.test, flag, p1, p2, p3, p4, p5);
}

void CFaultsAnalyzer::SetSrcEcho(int count, double level, double delay) {
    SetEcho(mFacts.source, count, level, delay);
}

void CFaultsAnalyzer::SetCodEcho(int count, double level, double delay) {
    SetEcho(mFacts.test, count, level, delay);
}

void CFaultsAnalyzer::SetSrcVADPowers(double average, double active, double passive) {
    SetVADPowers(mFacts.source, average, active, passive);
}

void CFaultsAnalyzer::SetCodVADPowers(double average, double active, double passive) {
    SetVADPowers(mFacts.test, average, active, passive);
}

void CFaultsAnalyzer::SetGenEnergyCoeff(double rate) {
    mFacts.integralsEnergiesRate = rate;
    mFacts.integralsEnergiesRateSet = true;
}

void CFaultsAnalyzer::SetSpectPairs(const float* source, const float* test, int count) {
    if (count < 1 || count > kFaultsMaxPairs || source == nullptr || test == nullptr) {
        return;
    }
    std::copy(source, source + count, mFacts.sourcePairs.begin());
    std::copy(test, test + count, mFacts.testPairs.begin());
    mFacts.pairCount = count;
    mFacts.pairsSet = true;
}

void CFaultsAnalyzer::SetQualityValuePercent(double value) {
    mFacts.percent = value;
    mFacts.percentSet = true;
}

void CFaultsAnalyzer::SetQualityValueMOS(double value) {
    mFacts.mos = value;
    mFacts.mosSet = true;
}

void CFaultsAnalyzer::SetQualityValuePESQ(double value) {
    mFacts.pesq = value;
    mFacts.pesqSet = true;
}

double CFaultsAnalyzer::CalculateBaseMOSbySNR(double snr) { return SNRToMOSDegradation(snr); }

double CFaultsAnalyzer::CalculateMOSbySNR(double snr) { return SNRToMOS(snr); }

// A cast of NaN or of a value outside long is undefined.
long CFaultsAnalyzer::TruncToLong(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= static_cast<double>(std::numeric_limits<long>::max())) {
        return std::numeric_limits<long>::max();
    }
    if (v <= static_cast<double>(std::numeric_limits<long>::min())) {
        return std::numeric_limits<long>::min();
    }
    return static_cast<long>(v);
}

const char* CFaultsAnalyzer::GetBoolName(bool value) {
    return value ? "true" : "false";
}

void CFaultsAnalyzer::DeriveReportValues() {
    const double sourceSpan = mFacts.source.signalLength - mFacts.source.initialDelay;
    const double testSpan = mFacts.test.signalLength - mFacts.test.initialDelay;
    // No source span to compare with: take the neutral ratio rather than report an infinite
    // stretching.
    mFacts.durationRatio = sourceSpan != 0 ? testSpan / sourceSpan : 1.0;
    mFacts.delayDifference = mFacts.test.initialDelay - mFacts.source.initialDelay;
    if (mFacts.bandGroups > 1) {
        for (TFaultsBandLoss* range : {&mFacts.low, &mFacts.mid, &mFacts.high, &mFacts.total}) {
            DivideRange(*range, mFacts.bandGroups);
        }
        mFacts.bandGroups = 1;
    }
}

std::vector<std::string> CFaultsAnalyzer::ReasonLines() const {
    std::vector<std::string> lines;
    const TFaultsFacts& f = mFacts;

    if (f.durationRatio > 1.01) {
        lines.emplace_back("Duration distortion.");
        lines.push_back(
            Format("Audio stretching corresponds to %3.2lf percent.", (f.durationRatio - 1) * 100));
        lines.emplace_back();
    } else if (f.durationRatio < 0.99) {
        lines.emplace_back("Duration distortion.");
        lines.push_back(
            Format("Audio shrinking corresponds to %3.2lf percent.", (1 - f.durationRatio) * 100));
        lines.emplace_back();
    }

    if (std::fabs(f.delayDifference) > 50) {
        std::string line;
        if (f.delayDifference > 0) {
            lines.emplace_back("Delay of audio signal activity.");
            Appendf(line, "Signal delayed by %6li ms.", TruncToLong(f.delayDifference));
        } else {
            lines.emplace_back("Advancing of audio signal activity.");
            Appendf(line, "Signal advances the original by %6li ms.",
                    TruncToLong(f.delayDifference));
        }
        lines.push_back(line);
        lines.emplace_back();
    }

    if (f.activityDistortion > 1.01 || f.activityDistortion < 0.99) {
        const double share =
            f.activityDistortion > 1 ? f.activityDistortion - 1 : 1 - f.activityDistortion;
        lines.push_back(Format(
            "Audio signal activity mistiming (unsynchronization) is %3.2lf percent.", share * 100));
        lines.emplace_back();
    }

    if (f.total.sum > 15) {
        lines.emplace_back("Corrupted signal spectrum.");
        lines.push_back(
            Format("Overall spectral energy distortion approaches %3.2lf %%", f.total.sum));
        if (f.total.minus > 5 && f.total.plus > 5) {
            lines.push_back(Format("Vibration along the whole spectrum [-%3.2lf, %3.2lf] %%",
                                   f.total.minus, f.total.plus));
        } else {
            if (f.total.plus > 15) {
                lines.push_back(Format("Amplification approaches %3.2lf %%", f.total.plus));
            }
            if (f.total.minus > 15) {
                lines.push_back(Format("Attenuation approaches %3.2lf %%", f.total.minus));
            }
        }
        lines.emplace_back();
        RangeLines(lines, "Significant distortion in low frequencies band.",
                   "Spectrum vibration in low frequency band [-%3.2lf, %3.2lf] %%", f.low, 5, 2.5,
                   5);
        RangeLines(lines, "Significant distortion in medium frequencies band.",
                   "Spectrum vibration in meidum frequency band [-%3.2lf, %3.2lf] %%", f.mid, 10, 7,
                   10);
        RangeLines(lines, "Significant distortion in high frequencies band.",
                   "Spectrum vibration in high frequency band [-%3.2lf, %3.2lf] %%", f.high, 30, 15,
                   25);
    }
    return lines;
}

bool CFaultsAnalyzer::HasMOSbySNR() const {
    return mFacts.source.snr < 40 && mFacts.test.snr < 40;
}

bool CFaultsAnalyzer::HasPitch() const {
    return mFacts.source.pitch[0] > 0 && mFacts.test.pitch[0] > 0;
}

bool CFaultsAnalyzer::HasASR() const {
    return mFacts.activeSpeechRatioSet && mFacts.source.activeSpeechRatio >= 0.0001 &&
           mFacts.test.activeSpeechRatio >= 0.0001;
}

bool CFaultsAnalyzer::HasRMS() const {
    return mFacts.source.rmsSet && mFacts.test.rmsSet;
}

bool CFaultsAnalyzer::HasEnergy() const {
    return mFacts.source.energySet && mFacts.test.energySet;
}

bool CFaultsAnalyzer::HasSamples() const {
    return mFacts.source.samplesSet && mFacts.test.samplesSet;
}

bool CFaultsAnalyzer::HasTrim() const {
    return mFacts.source.trimSet || mFacts.test.trimSet;
}

bool CFaultsAnalyzer::HasEcho() const {
    return mFacts.source.echoSet || mFacts.test.echoSet;
}

char* CFaultsAnalyzer::NewReportText() {
    std::vector<char>().swap(mReportText);
    mReportText.assign(kReportTextSize, '\0');
    return mReportText.data();
}

bool CFaultsAnalyzer::PrepareFaultsStringText() {
    DeriveReportValues();
    const TFaultsFacts& f = mFacts;
    const TFaultsSignalFacts& s = f.source;
    const TFaultsSignalFacts& t = f.test;

    std::string out;
    const std::vector<std::string> reasons = ReasonLines();
    for (const std::string& line : reasons) {
        out += line;
        out += '\n';
    }

    out += "Value Name          \tSource\tDegraded\tUnits\n";
    Appendf(out, "SNR                :\t%3.2lf\t%3.2lf\t\tdB\n", s.snr, t.snr);
    if (HasMOSbySNR()) {
        Appendf(out, "MOS by SNR         :\t%3.2lf\t%3.2lf\t\t\n", CalculateMOSbySNR(s.snr),
                CalculateMOSbySNR(t.snr));
    }
    if (HasPitch()) {
        Appendf(out, "Average pitch      :\t%3.2lf\t%3.2lf\t\tHz\n", s.pitch[1], t.pitch[1]);
        Appendf(out, "Pitch delta        :\t%3.2lf\t%3.2lf\t\tHz\n", s.pitch[2], t.pitch[2]);
    }
    if (HasASR()) {
        Appendf(out, "ASR                :\t%3.2lf\t%3.2lf\t\t%%\n", s.activeSpeechRatio,
                t.activeSpeechRatio);
    }
    if (HasRMS()) {
        Appendf(out, "RMS classic        :\t%3.4lf\t%3.4lf\n", s.rmsClassic, t.rmsClassic);
        Appendf(out, "RMS bounded        :\t%3.4lf\t%3.4lf\n", s.rmsBounded, t.rmsBounded);
        Appendf(out, "Is RMSbounded valid:\t%s\t%s\n", GetBoolName(s.rmsBoundedValid),
                GetBoolName(t.rmsBoundedValid));
    }
    if (HasEnergy()) {
        Appendf(out, "AvgEnergy          :\t%3.2lf\t%3.2lf\t\tdB\n", s.energyAverage,
                t.energyAverage);
        Appendf(out, "MinEnergy          :\t%3.2lf\t%3.2lf\t\tdB\n", s.energyMinimum,
                t.energyMinimum);
        Appendf(out, "MaxEnergy          :\t%3.2lf\t%3.2lf\t\tdB\n", s.energyMaximum,
                t.energyMaximum);
    }
    if (HasSamples()) {
        Appendf(out, "AvgSample          :\t%i\t%i\n", s.sampleAverage, t.sampleAverage);
        Appendf(out, "MinSample          :\t%i\t%i\n", s.sampleMinimum, t.sampleMinimum);
        Appendf(out, "MaxSample          :\t%i\t%i\n", s.sampleMaximum, t.sampleMaximum);
    }
    if (f.clippingSet) {
        Appendf(out, "Amplitude Clipping :\t%lf\t%lf\t\t%%\n", s.clipping, t.clipping);
    }
    if (HasTrim()) {
        Appendf(out, "Trimmed            :\t%s\t%s\n", GetBoolName(s.trimSet),
                GetBoolName(t.trimSet));
        Appendf(out, "Trimming Level     :\t%3.2lf\t%3.2lf\t\tdB\n", s.trimLevel, t.trimLevel);
        Appendf(out, "Trimming in head   :\t%6li\t%6li\t\tms\n", TruncToLong(s.trimHead),
                TruncToLong(t.trimHead));
        Appendf(out, "Trimming in tail   :\t%6li\t%6li\t\tms\n", TruncToLong(s.trimTail),
                TruncToLong(t.trimTail));
    }
    if (HasEcho()) {
        Appendf(out, "Echo peak numbers  :\t%6li\t%6li\n", static_cast<long>(s.echoCount),
                static_cast<long>(t.echoCount));
        Appendf(out, "Echo Level         :\t%3.2lf\t%3.2lf\t\tdB\n", s.echoLevel, t.echoLevel);
        Appendf(out, "Echo Delay         :\t%3.2lf\t%3.2lf\t\tsec\n", s.echoDelay, t.echoDelay);
    }
    Appendf(out, "AvgPowerByVAD      :\t%3.2lf\t%3.2lf\t\tdB\n", s.vadPowerAverage,
            t.vadPowerAverage);
    Appendf(out, "AvgActPowerByVAD   :\t%3.2lf\t%3.2lf\t\tdB\n", s.vadPowerActive,
            t.vadPowerActive);
    Appendf(out, "AvgPassPowerByVAD  :\t%3.2lf\t%3.2lf\t\tdB\n", s.vadPowerPassive,
            t.vadPowerPassive);
    out += '\n';

    if (f.pitchDisturbance > 0) {
        Appendf(out, "Pitch frequencies distribution distortion  : %3.2lf.\n", f.pitchDisturbance);
    }
    if (f.valuesDisturbance > 0) {
        Appendf(out, "Samples values distribution distortion     : %3.2lf.\n", f.valuesDisturbance);
    }
    if (f.stepsDisturbance != 0) {
        Appendf(out, "Quantization steps distribution distortion : %3.2lf.\n", f.stepsDisturbance);
    }
    if (f.integralsEnergiesRate != 0) {
        Appendf(out, "Integrals energies rate                    : %3.2lf.\n",
                f.integralsEnergiesRate);
    }
    if (reasons.empty()) {
        out += kNoReasonLine;
        out += '\n';
    }

    // The block keeps its terminating NUL; a longer text (only from absurd values) is cut.
    char* text = NewReportText();
    std::memcpy(text, out.data(), std::min(out.size(), kReportTextSize - 1));
    return true;
}

bool CFaultsAnalyzer::PrepareFaultsString() {
    return mJSON ? PrepareFaultsStringJSON() : PrepareFaultsStringText();
}

const char* CFaultsAnalyzer::GetPAnalysisString() {
    PrepareFaultsString();
    return mReportText.empty() ? nullptr : mReportText.data();
}

bool CFaultsAnalyzer::WriteAnalysisData(const char* path) {
    if (!PrepareFaultsString() || mReportText.empty() || path == nullptr) {
        return false;
    }
    std::FILE* file = std::fopen(path, "w+");
    if (file == nullptr) {
        return false;
    }
    // A short write or a failed close (a full disk) is a failure too, not a written report.
    const bool written = std::fprintf(file, "%s\n", mReportText.data()) >= 0;
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}
