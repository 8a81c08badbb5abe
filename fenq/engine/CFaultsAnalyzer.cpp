#include "fenq/engine/CFaultsAnalyzer.h"

#include "fenq/engine/CFaultsAnalyzer_internal.h"
#include "libs/sources/common/SNRToMOS.h"
#include "libs/sources/common/Tools/OutputFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

using namespace faults_internal;

namespace {

// The amount is a magnitude and the sign travels separately in minus, so sum stays equal to minus
// plus plus. The range rules of the reason rows compare these fields with positive limits.
void AddToRange(TFaultsBandLoss& range, double amount, bool minus) {
    range.sum += amount;
    (minus ? range.minus : range.plus) += amount;
}

void DivideRange(TFaultsBandLoss& range, double groups) {
    range.sum /= groups;
    range.minus /= groups;
    range.plus /= groups;
}

}  // namespace

void CFaultsAnalyzer::Reset(bool json) {
    // Swapping with an empty vector releases the block, whereas clear would keep its capacity.
    // Pointers handed out earlier by GetPAnalysisString end here.
    std::vector<char>().swap(mReportText);
    mFacts = TFaultsFacts{};
    mJSON = json;
}

// Shares one band's loss among the ranges split at 1000 and 3000 Hz, in proportion to the width
// lying in each. A band from 800 to 4800 Hz with loss 10 gives low 200/4000 of it (0.5), mid
// 2000/4000 (5) and high 1800/4000 (4.5), which add up to 10 again.
void CFaultsAnalyzer::AddOneBand(double lo, double hi, double loss) {
    const double a = std::fabs(loss);
    const double width = hi - lo;
    const bool minus = loss < 0;  // negative zero counts as positive
    // The whole band takes the undivided loss, so it does not depend on the split below.
    AddToRange(mFacts.total, a, minus);
    // Every branch that divides by the width has hi > lo.
    if (lo <= 1000) {
        if (hi <= 1000) {
            AddToRange(mFacts.low, a, minus);
        } else if (hi <= 3000) {
            // For 500 to 1500 Hz and a loss of -4 the share is 0.5, so low and mid each gain 2 on
            // their minus side. A band starting exactly at 1000 Hz gets share 0 and adds nothing
            // to low.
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
    // This count becomes the divisor in DeriveReportValues, which then sets it to 1. Counting
    // further groups after a preparation would mix averages with raw sums.
    mFacts.bandGroups += 1;
}

void CFaultsAnalyzer::SetInitialDelay(double source, double test) {
    // Seconds become milliseconds here, 0.25 being kept as 250, since the 50 ms limits of the
    // delay reasons and the span arithmetic expect that unit.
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
    // The flag, not the values, tells the rows that RMS data exists. The RMS rows need it on both
    // recordings, so setting one side alone shows nothing.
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
    // Pitch has no separate set flag: the pitch rows appear when the first value is above 0 on
    // both sides, and the default of -1 keeps them out.
    s.pitchFlag = flag;
    s.pitch = {p1, p2, p3, p4, p5};
}

void SetEcho(TFaultsSignalFacts& s, int count, double level, double delay) {
    s.echoCount = count;
    s.echoLevel = level;
    s.echoDelay = delay;
    // Set even for a count of 0, so a search that found no echo is still reported. One recording
    // with this flag is enough to show the echo rows for both.
    s.echoSet = true;
}

void SetVADPowers(TFaultsSignalFacts& s, double average, double active, double passive) {
    // No flag goes with these powers and their rows are written unconditionally, so without this
    // call the report shows 0.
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
    // The upper limit keeps the copies inside the fixed arrays. A rejected call leaves earlier
    // pairs and their count as they were.
    if (count < 1 || count > kFaultsMaxPairs || source == nullptr || test == nullptr) {
        return;
    }
    std::copy(source, source + count, mFacts.sourcePairs.begin());
    std::copy(test, test + count, mFacts.testPairs.begin());
    // Entries beyond the count may remain from a longer earlier call. Readers must stop at
    // pairCount.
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

void CFaultsAnalyzer::AddEchoList(TFaultsEchoList list) {
    mFacts.echoLists.push_back(std::move(list));
}

double CFaultsAnalyzer::CalculateBaseMOSbySNR(double snr) { return SNRToMOSDegradation(snr); }

double CFaultsAnalyzer::CalculateMOSbySNR(double snr) { return SNRToMOS(snr); }

const char* CFaultsAnalyzer::GetBoolName(bool value) {
    return value ? "true" : "false";
}

// Must run before the rows are evaluated, as the duration, delay and spectrum reasons read its
// results. It may run repeatedly: the ratio and difference are recomputed from stored facts, and
// the averaging takes effect once.
void CFaultsAnalyzer::DeriveReportValues() {
    // Leading silence is left out so that a pure delay does not look like stretching. Source
    // length 10000 with delay 500 and test length 10500 with delay 1000 both span 9500 ms, giving
    // ratio 1.0 and a delay difference of 500.
    const double sourceSpan = mFacts.source.signalLength - mFacts.source.initialDelay;
    const double testSpan = mFacts.test.signalLength - mFacts.test.initialDelay;
    // No source span to compare with: take the neutral ratio rather than report an infinite
    // stretching.
    mFacts.durationRatio = sourceSpan != 0 ? testSpan / sourceSpan : 1.0;
    mFacts.delayDifference = mFacts.test.initialDelay - mFacts.source.initialDelay;
    // With three groups a low sum of 30 becomes 10. Zero or one group needs no division, which
    // also avoids dividing by zero.
    if (mFacts.bandGroups > 1) {
        for (TFaultsBandLoss* range : {&mFacts.low, &mFacts.mid, &mFacts.high, &mFacts.total}) {
            DivideRange(*range, mFacts.bandGroups);
        }
        // Marks the sums as averaged, so the next preparation does not divide them again.
        mFacts.bandGroups = 1;
    }
}

char* CFaultsAnalyzer::NewReportText(std::size_t size) {
    std::vector<char>().swap(mReportText);
    mReportText.assign(std::max(size, kReportTextSize), '\0');
    return mReportText.data();
}

bool CFaultsAnalyzer::PrepareFaultsStringText() {
    DeriveReportValues();
    std::string out;
    const std::vector<TReasonLine> reasons = ReasonLines(mFacts);
    for (std::size_t i = 0; i < reasons.size(); ++i) {
        out += reasons[i].text;
        out += '\n';
        // A blank line closes each block of reasons, found by comparing a line's block with its
        // successor's. The size test comes first so that the last line does not read past the end.
        if (i + 1 == reasons.size() || reasons[i + 1].block != reasons[i].block) {
            out += '\n';
        }
    }

    out += "Value Name          \tSource\tDegraded\tUnits\n";
    // The row values arrive as doubles whatever their kind. Each case must convert them to the
    // type its format expects: long for %li, int for %i, a string for %s, because a mismatch in a
    // printf-style call is undefined.
    ForEachValueRow(mFacts, [&out](const TValueRow& row, double s, double t) {
        switch (row.kind) {
            case EValueKind::kReal:
                Appendf(out, row.textRow, s, t);
                break;
            case EValueKind::kWhole:
                Appendf(out, row.textRow, TruncToLong(s), TruncToLong(t));
                break;
            case EValueKind::kSample:
                Appendf(out, row.textRow, static_cast<int>(s), static_cast<int>(t));
                break;
            case EValueKind::kFlag:
                Appendf(out, row.textRow, GetBoolName(s != 0), GetBoolName(t != 0));
                break;
        }
    });
    out += '\n';

    for (const TDistortionRow& row : dDistortionRows) {
        if (row.applies(mFacts)) {
            Appendf(out, row.textRow, row.value(mFacts));
        }
    }
    // Here the fallback sentence follows the tables, while the JSON form puts it in its list of
    // reasons.
    if (reasons.empty()) {
        out += kNoReasonLine;
        out += '\n';
    }

    // The block keeps its terminating NUL; a longer text (only from absurd values) is cut.
    char* text = NewReportText();
    // At most 65535 bytes are copied into the zero-filled block, so its last byte remains the
    // terminator.
    std::memcpy(text, out.data(), std::min(out.size(), kReportTextSize - 1));
    return true;
}

bool CFaultsAnalyzer::PrepareFaultsString() {
    return mJSON ? PrepareFaultsStringJSON() : PrepareFaultsStringText();
}

const char* CFaultsAnalyzer::GetPAnalysisString() {
    // Each call prepares afresh and so invalidates the pointer from the previous call. The result
    // is judged by the text being present, which works because a failed JSON preparation leaves it
    // empty.
    PrepareFaultsString();
    return mReportText.empty() ? nullptr : mReportText.data();
}

bool CFaultsAnalyzer::WriteAnalysisData(const char* path) {
    if (path == nullptr || !PrepareFaultsString() || mReportText.empty()) {
        return false;
    }
    // Written whole or not at all: a full disk or a failed move leaves an earlier report as it
    // was.
    tools::COutputFile file;
    return file.Open(path) && std::fprintf(file.Get(), "%s\n", mReportText.data()) >= 0 &&
           file.Commit();
}
