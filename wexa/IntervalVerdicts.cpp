/*
 * Turns the per-interval frame counters of the detector list into verdict rows and, at the end of
 * a run, the interval totals into the MOS. EvaluateInterval does the scoring of one interval; both
 * FPrintfInterval overloads only render its row, so the text report and the cells carry the same
 * values. CalculateMOS works from the totals alone and needs them complete. The detector list, the
 * common settings, the score map and the correction lists are shared globals read here, so they
 * must be filled before the first interval is evaluated.
 */
#include "wexa/IntervalVerdicts.h"

#include "wexa/CScoreMap.h"
#include "wexa/DetectorList.h"
#include "wexa/SettingsTool.h"
#include "wexa/ToFloat.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// The counter of interval k; 0 where the counters end (or were never allocated).
std::int64_t At(const std::vector<std::int64_t>& counters, long k) {
    if (k < 0 || static_cast<std::size_t>(k) >= counters.size()) {
        return 0;
    }
    return counters[static_cast<std::size_t>(k)];
}

// The share of poor frames of one class: (q x C) in single precision, then times factor and
// divided by the frame count f in double; nothing when f is 0.
double Share(std::int64_t q, float coefficient, double factor, std::int64_t f) {
    // A class without frames has no share. Otherwise q = 3, coefficient 10, factor 0.8 and f = 60
    // give 30 x 0.8 / 60 = 0.4.
    if (f <= 0) {
        return 0.0;
    }
    const float scaled = static_cast<float>(q) * coefficient;
    return DivideL(static_cast<double>(scaled) * factor, static_cast<long>(f));
}

double AtMostOne(double x) {
    return x > 1.0 ? 1.0 : x;
}

// The value printed for x with the scale of its largest possible value.
double Normalised(double x, double scale, double scaleFloor) {
    if (!dCommonSettings.IsNormResult) {
        return x;
    }
    // A scale at or below the floor is not divided by, so a detector without frames keeps its 0;
    // the cap at 1 applies either way.
    return AtMostOne(scale > scaleFloor ? DivideD(x, scale) : x);
}

const char* VerdictWord(bool poor, bool uncertain) {
    if (!uncertain) {
        return poor ? "Poor" : "Ok";
    }
    if (!dCommonSettings.IsUseUncertain) {
        return "Uncertain";
    }
    return poor ? "Uncertain(Poor)" : "Uncertain(Ok)";
}

// "%f" of x, whatever its size.
std::string FormatF(double x) {
    // The longest finite double takes a sign, 309 digits, the point and six decimals, 317
    // characters, so it fits.
    char text[400];
    std::snprintf(text, sizeof(text), "%f", x);
    return text;
}

// The values index the per-class arrays of EvaluateInterval, so kClassCount must stay last.
enum EFrameClass { kAll, kSilence, kVoice, kClassCount };

}  // namespace

double DivideL(double x, long n) {
    if (n == 0) {
        return 0.0;
    }
    const double q = x / static_cast<double>(n);
    return std::isfinite(q) ? q : 0.0;
}

double DivideD(double x, double y) {
    if (y == 0.0) {
        return 0.0;
    }
    const double q = x / y;
    return std::isfinite(q) ? q : 0.0;
}

TIntervalRow EvaluateInterval(long k) {
    const TCommonSettings& s = dCommonSettings;
    const float coefficients[kClassCount] = {s.AllCoefficient, s.SilCoefficient, s.VoiCoefficient};
    TIntervalRow row;

    // Interval average of the scoring detectors, per frame class.
    double a[kClassCount] = {};
    double w[kClassCount] = {};
    double t[kClassCount] = {};
    long n[kClassCount] = {};
    for (const TSContextsListItem* p = pContextsList; p != nullptr; p = p->next) {
        if (!p->isWexa) {
            continue;
        }
        const std::int64_t q[kClassCount] = {At(p->poorAll, k), At(p->poorSilence, k),
                                             At(p->poorVoice, k)};
        const std::int64_t f[kClassCount] = {At(p->framesAll, k), At(p->framesSilence, k),
                                             At(p->framesVoice, k)};
        for (int c = 0; c < kClassCount; ++c) {
            // A detector fed no frame of a class adds neither weight nor threshold there, so it
            // does not pull that average towards 0. Share already contains the weight: plain
            // shares 0.4 and 0.2 with weights 1 and 3 add up to 1.0, and the division by 4 below
            // gives 0.25.
            if (f[c] > 0) {
                a[c] += Share(q[c], coefficients[c], p->wexaWeight, f[c]);
                w[c] += p->wexaWeight;
                t[c] += p->IntThresh;
                n[c] += 1;
            }
        }
    }
    double A[kClassCount];
    double T[kClassCount];
    for (int c = 0; c < kClassCount; ++c) {
        A[c] = w[c] > 0.0 ? a[c] / w[c] : a[c];
        // The thresholds are averaged without weights, unlike the shares.
        T[c] = n[c] > 0 ? t[c] / static_cast<double>(n[c]) : t[c];
    }
    double average = A[kAll];
    double threshold = T[kAll];
    double scale = s.AllCoefficient;
    if (s.IsUseMixMode) {
        average = s.VoiWeight * A[kVoice] + s.SilWeight * A[kSilence];
        threshold = s.VoiWeight * T[kVoice] + s.SilWeight * T[kSilence];
        scale = s.SilWeight * s.SilCoefficient + s.VoiWeight * s.VoiCoefficient;
    }
    // Compared before normalising, because the threshold belongs to the raw scale. Equality is not
    // poor, so with thresholds of 0 an interval without frames does not count as poor.
    row.poor = average > threshold;
    row.average = Normalised(average, scale, 0.0);

    // One value per detector, whatever its flag.
    for (const TSContextsListItem* p = pContextsList; p != nullptr; p = p->next) {
        double value = 0.0;
        double valueScale = 0.0;
        if (!s.IsUseMixMode) {
            const std::int64_t f = At(p->framesAll, k);
            if (f > 0) {
                value = Share(At(p->poorAll, k), s.AllCoefficient, s.AllWeight, f);
                valueScale = s.IsNormResult ? s.AllWeight * s.AllCoefficient : s.AllWeight;
            }
        } else {
            const std::int64_t fv = At(p->framesVoice, k);
            if (fv > 0) {
                value += Share(At(p->poorVoice, k), s.VoiCoefficient, s.VoiWeight, fv);
                valueScale += s.IsNormResult ? s.VoiWeight * s.VoiCoefficient : s.VoiWeight;
            }
            const std::int64_t fs = At(p->framesSilence, k);
            if (fs > 0) {
                value += Share(At(p->poorSilence, k), s.SilCoefficient, s.SilWeight, fs);
                valueScale += s.IsNormResult ? s.SilWeight * s.SilCoefficient : s.SilWeight;
            }
        }
        // One scoring detector above its own threshold makes the interval poor even when the
        // average does not. This too compares the raw value, before it is normalised for the row.
        if (value > p->DetThresh && p->isWexa) {
            row.poor = true;
        }
        row.values.push_back(Normalised(value, valueScale, 1e-5));
        // Frames went in but no result came out. One such detector is enough to make the interval
        // uncertain, even one that does not score.
        if (At(p->framesAll, k) > 0 && At(p->resultsAll, k) == 0) {
            row.uncertain = true;
        }
    }
    row.verdict = VerdictWord(row.poor, row.uncertain);
    return row;
}

double FPrintfInterval(std::FILE* report, long k, bool& poor, bool& uncertain) {
    const TIntervalRow row = EvaluateInterval(k);
    std::fprintf(report, "%f; ", row.average);
    for (double v : row.values) {
        std::fprintf(report, "%f; ", v);
    }
    std::fprintf(report, "%s\n", row.verdict);
    // Both flags are overwritten, not accumulated, so adding up the totals is left to the caller.
    poor = row.poor;
    uncertain = row.uncertain;
    return row.average;
}

double FPrintfInterval(std::vector<std::string>& cells, long k, bool& poor, bool& uncertain) {
    const TIntervalRow row = EvaluateInterval(k);
    cells.push_back(FormatF(row.average));
    for (double v : row.values) {
        cells.push_back(FormatF(v));
    }
    cells.emplace_back(row.verdict);
    poor = row.poor;
    uncertain = row.uncertain;
    return row.average;
}

double applyCorrections(double score) {
    for (const TOneCorrection& c : dCorrectionsList) {
        // IntStart is the upper bound and IntEnd the lower one, both inclusive. The first match
        // ends the search, so corrections do not chain; a NaN score matches no entry and passes
        // through.
        if (c.IntEnd <= score && score <= c.IntStart) {
            return score * c.Mult + c.Shift;
        }
    }
    return score;
}

double applySRCorrections(double rate) {
    // Searched from the back, so list order decides and not the closest rate. With 8000 before
    // 16000 in the list, 11025 Hz takes the shift of 8000; in the reverse order 48000 Hz would
    // take it as well.
    for (auto it = dSRCorrectionsList.rbegin(); it != dSRCorrectionsList.rend(); ++it) {
        if (it->SampleRate <= rate) {
            return it->Shift;
        }
    }
    return 0.0;
}

double CalculateMOS(const TIntervalTotals& totals, double rate) {
    const TCommonSettings& s = dCommonSettings;
    const long T = totals.total;
    // Without intervals there is no ratio and the score has no value.
    double score = std::numeric_limits<double>::quiet_NaN();
    if (T > 0) {
        const long U = totals.uncertain;
        double ratio;
        if (s.IsUseDistance) {
            ratio = totals.sumAverages / totals.lengths;  // above 0 with any interval
        } else if (T - U <= 0 || s.IsUseUncertain) {
            // Also taken when every interval is uncertain, where T - U would be a zero divisor.
            ratio = static_cast<double>(totals.poor) / static_cast<double>(T);
        } else {
            // Uncertain intervals leave both counts: T = 10, P = 3, U = 2, B = 1 gives 2 / 8 and a
            // score of 4.0, while the branch above gives 3 / 10 and 3.8.
            ratio = static_cast<double>(totals.poor - totals.both) / static_cast<double>(T - U);
        }
        score = 5.0 - 4.0 * ratio;
    }
    // The map replaces the score corrections. The sample-rate shift is added after either of them
    // and can leave the range 1 .. 5, so the limits must be applied last.
    if (s.IsMapScore) {
        score = dScoresMap.MapScore(ToFloat(score));
    } else {
        score = applyCorrections(score);
    }
    score += applySRCorrections(rate);
    // Written so that a score without value ends at 1.
    if (!(score >= 1.0)) {
        score = 1.0;
    }
    if (score > 5.0) {
        score = 5.0;
    }
    return score;
}

long ReportedUncertain(const TIntervalTotals& totals) {
    return dCommonSettings.IsUseUncertain ? totals.uncertain : totals.uncertain - totals.both;
}
