// Band comparison scores and their integration into the quality percentage. A score starts at
// 100 and every band where the test differs from the source takes points off, in proportion to
// the band's weight; the integration averages the scores of every part and band kind, speech
// weighted 0.9 and pauses 0.1.

#include "fenq/engine/CFaultsAnalyzer.h"
#include "fenq/engine/CMainVQProcessor.h"
#include "fenq/engine/QualityMappings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Multiplies a score in a short comparison, after the clamp at 0 in FinishScore.
constexpr double kShortFactor = 0.8;
constexpr int kSpeechKinds = 5;
// The speech kinds take the indexes 0 to 4, so this one follows them; Integrate averages either
// the five speech kinds or this kind alone.
constexpr int kMusicKind = 5;

// 2 |s - t| / (|s| + |t|), or 0 where both are 0: two equal quantities differ by nothing.
double RelativeDifference(double s, double t) {
    // The result lies between 0 and 2. With s = 3 and t = 1 it is 2 * 2 / 4 = 1; when just one of
    // the two is 0 it reaches 2, whatever the size of the other.
    const double denominator = std::fabs(s) + std::fabs(t);
    return denominator > 0.0 ? 2.0 * std::fabs(s - t) / denominator : 0.0;
}

// The loss of one band with its cap at the band's full weight; the part cut off goes to the
// excess for the delta correction.
double CappedLoss(double weight, double loss, double& excess) {
    // A band of weight 0.05 can cost at most 5 points. A loss of 8 then returns 5 and adds 3 to
    // the excess, which the caller gathers over its bands and passes on as an average.
    const double cap = weight * 100.0;
    if (loss > cap) {
        excess += loss - cap;
        return cap;
    }
    return loss;
}

}  // namespace

// Multiplies the loss of a band by a factor that depends on its centre in Hz. Within a range the
// factor falls as the frequency rises, and it jumps where the next divisor takes over. In mode 0 a
// centre of 1000 Hz gives 0.5 / (1000 / 1500) = 0.75, one just below 2000 Hz about 0.375, and 2000
// Hz itself 0.5 / 0.8 = 0.625. The tests must stay in ascending order, because each relies on the
// earlier ones for its lower limit.
double CMainVQProcessor::FrequencyFactor(double centre) const {
    if (!m_Options.isSpFreqCorrection) {
        return 1.0;
    }
    const double f = centre;
    switch (m_Options.integrationMode) {
        case 0:
            if (f < 350.0) {
                return 0.25;
            }
            if (f < 2000.0) {
                return 0.5 / (f / 1500.0);
            }
            if (f < 3000.0) {
                return 0.5 / (f / 2500.0);
            }
            if (f < 4000.0) {
                return 0.5 / (f / 3500.0);
            }
            return 0.5;
        case 1:
        case 2:
            // No step at 3000 Hz in these modes: the divisor stays 2500 up to 4000 Hz.
            if (f < 350.0) {
                return 3.0;
            }
            if (f < 2000.0) {
                return 6.0 / (f / 1500.0);
            }
            if (f < 4000.0) {
                return 6.0 / (f / 2500.0);
            }
            return 6.0;
        default:
            return 1.0;
    }
}

// Spreads the capped-off excess over the bands before the clamp, since this subtraction can take
// the score below 0. With a score of 40, an excess of 30 and 15 bands the result is 40 - 30 / 15 =
// 38, and 30.4 in a short comparison. The test on n keeps an empty table from dividing by 0.
double CMainVQProcessor::FinishScore(double score, double excess, int n, bool report) const {
    if (n >= 1 && m_Options.isDeltaCorr) {
        score -= excess / n;
    }
    // A reported table closes one group in the collector, after ScoreBands has added its bands.
    if (report && m_Collector != nullptr) {
        m_Collector->IncNBoundsGroups();
    }
    score = std::max(score, 0.0);
    return m_IsShort ? score * kShortFactor : score;
}

// The loop shared by the three table scores. The row callable judges band i and returns an
// outcome: a loss in points, an extra band present in the test alone, or neither, which costs
// nothing. Weights, capping, reporting and the final corrections are handled here, so a new score
// needs just its own row.
template <typename TTable, typename TRow>
double CMainVQProcessor::ScoreBands(const TTable* source, const TTable* test, bool report,
                                    TRow row) {
    // Tables of signals with different rates may differ in length; bands beyond the shorter one
    // are not compared.
    const int n = std::min(source->GetAmountOfBands(), test->GetAmountOfBands());
    const int column = m_Options.bwtCoeffType;
    double score = 100.0;
    double excess = 0.0;
    for (int i = 0; i < n; ++i) {
        const double w = source->GetCoefficient(i, column);
        const TBandOutcome band = row(i, w);
        if (band.kind == TBandOutcome::kLoss) {
            const double loss = CappedLoss(w, band.loss, excess);
            if (report && m_Collector != nullptr) {
                const auto& edges = (*source)[i];
                // The sign carries the direction to the collector: positive where the source is
                // above the test, negative where the test is above.
                m_Collector->AddOneBand(edges.lo, edges.hi, band.sourceAbove ? loss : -loss);
            }
            score -= loss;
        } else if (band.kind == TBandOutcome::kExtra) {
            // An extra band costs an even share instead of its weight, 5 points with 20 bands, and
            // is not passed to the collector.
            score -= 100.0 / n;
        }
    }
    return FinishScore(score, excess, n, report);
}

double CMainVQProcessor::GetQuality(const CTVBandsTable* source, const CTVBandsTable* test,
                                    bool report) {
    return ScoreBands(source, test, report, [&](int i, double w) {
        const TVBand& s = (*source)[i];
        const double a = s.value;
        const double b = (*test)[i].value;
        // The source value must exceed 0.01 for a relative difference to be taken. With a = 2 and
        // b = 4, d is 2 * 2 / 6 = 0.67; with a = 4 and b = 2 it is squared to 0.44. At weight 0.05
        // and frequency factor 1 these cost about 3.3 and 2.2 points.
        if (std::fabs(a) > 0.01) {
            double d = 2.0 * std::fabs(a - b) / (std::fabs(a) + std::fabs(b));
            if (b < a) {
                d = d * d;  // a missing part of the spectrum counts less than an added one
            }
            return TBandOutcome::Loss(w * (d * FrequencyFactor(s.centre) * 100.0), a > b);
        }
        return TBandOutcome::Extra(std::fabs(b) > 0.01 && std::fabs(b) > std::fabs(a));
    });
}

double CMainVQProcessor::GetSNRQuality(const CTVSNRBandsTable* source, const CTVSNRBandsTable* test,
                                       bool report) {
    const auto& items = m_Options.snrEvalItems;
    // The sum of the enabled measures is divided by their number, so switching one on or off does
    // not by itself scale the loss. With none enabled d stays 0.
    int enabled = 0;
    for (bool on : items) {
        enabled += on ? 1 : 0;
    }
    return ScoreBands(source, test, report, [&](int i, double w) {
        const TVSNRBand& s = (*source)[i];
        const TVSNRBand& t = (*test)[i];
        const float sSpread = static_cast<float>(s.spread.mean);
        const float tSpread = static_cast<float>(t.spread.mean);
        // The means are single precision, the presence limit is not: a mean of exactly 0.001f
        // lies above 0.001.
        if (std::fabs(static_cast<double>(sSpread)) > 0.001) {
            auto mean = [](const CNeutralizer& c) {
                return static_cast<double>(static_cast<float>(c.mean));
            };
            double sum = 0.0;
            if (items[0]) {
                sum += RelativeDifference(sSpread, tSpread);
            }
            if (items[1]) {
                sum += RelativeDifference(mean(s.floorLevel), mean(t.floorLevel));
            }
            if (items[2]) {
                sum += RelativeDifference(mean(s.peakLevel), mean(t.peakLevel));
            }
            if (items[3]) {
                // The relative difference of the mean levels is divided by the summed peak-to-mean
                // values, so it counts less in bands with strong peaks. Means of 6 and 4 give 0.4,
                // and peak-to-mean values of 1 and 1 bring that to 0.2. A zero sum adds nothing,
                // but the measure still counts in the divisor.
                const double ptm = std::fabs(mean(s.peakToMean)) + std::fabs(mean(t.peakToMean));
                const double term = RelativeDifference(mean(s.meanLevel), mean(t.meanLevel));
                sum += ptm > 0.0 ? term / ptm : 0.0;
            }
            if (items[4]) {
                // This difference is absolute, so it is not limited to 2 like the relative ones;
                // the cap in CappedLoss bounds its effect.
                sum += 2.0 * std::fabs(mean(s.peakToMean) - mean(t.peakToMean));
            }
            if (items[5]) {
                sum += RelativeDifference(mean(s.meanToFloor), mean(t.meanToFloor));
            }
            const double d = enabled > 0 ? sum / enabled : 0.0;
            return TBandOutcome::Loss(w * d * 100.0, sSpread > tSpread);
        }
        // The limit here is ten times the presence limit above: a test spread of 0.005 against an
        // absent source costs nothing.
        return TBandOutcome::Extra(std::fabs(tSpread) > 0.01f &&
                                   std::fabs(tSpread) > std::fabs(sSpread));
    });
}

double CMainVQProcessor::GetSMFQuality(const CTVSNRBandsTable* source, const CTVSNRBandsTable* test,
                                       bool report) {
    return ScoreBands(source, test, report, [&](int i, double w) {
        const float s = static_cast<float>((*source)[i].flatness.mean);
        const float t = static_cast<float>((*test)[i].flatness.mean);
        if (std::fabs(static_cast<double>(s)) > 0.001) {
            double d = 2.0 * std::fabs(static_cast<double>(s) - t) /
                       (std::fabs(static_cast<double>(s)) + std::fabs(static_cast<double>(t)));
            // For d below 1 the square lowers the loss and the root raises it, so a drop in
            // flatness costs more than a rise. From 0.3 to 0.5, d = 0.5 becomes 0.25; from 0.5 to
            // 0.3 it becomes about 0.71.
            d = s <= t ? d * d : std::sqrt(d);
            return TBandOutcome::Loss(w * d * 100.0, s > t);
        }
        return TBandOutcome::Extra(std::fabs(t) > 0.01f && std::fabs(t) > std::fabs(s));
    });
}

// Scores just the bands whose centre lies from low to high, both included. The difference is taken
// relative to the source alone, so a = 4 and b = 2 give 0.5 in place of the 0.67 of the symmetric
// form. Nothing is reported and the short factor is not applied.
double CMainVQProcessor::GetQualityDiapason(const CTVBandsTable* source, const CTVBandsTable* test,
                                            float low, float high) const {
    const int n = std::min(source->GetAmountOfBands(), test->GetAmountOfBands());
    const int column = m_Options.bwtCoeffType;
    double score = 100.0;
    double excess = 0.0;
    for (int i = 0; i < n; ++i) {
        const TVBand& s = (*source)[i];
        if (s.centre < low || s.centre > high) {
            continue;
        }
        const double a = s.value;
        const double b = (*test)[i].value;
        if (std::fabs(a) > 0.001) {
            const double d = std::fabs(a - b) / std::fabs(a);
            const double w = source->GetCoefficient(i, column);
            score -= CappedLoss(w, w * d * FrequencyFactor(s.centre) * 100.0, excess);
        } else if (std::fabs(b) > 0.01 && std::fabs(b) > std::fabs(a)) {
            // n counts the whole table, not the bands inside the range, so an extra band costs the
            // same however narrow the range is.
            score -= 100.0 / n;
        }
    }
    if (n >= 1 && m_Options.isDeltaCorr) {
        score -= excess / n;
    }
    return std::max(score, 0.0);
}

// Compares the band means with equal weights and no options. With 20 bands a band can cost at most
// 5 points; a source mean of 2 against 1 costs 0.5 * 5 = 2.5. Bands with a source mean of 0.001 or
// less are passed over.
double CMainVQProcessor::GetSLQuality(const CTDBandsTable& source, const CTDBandsTable& test) {
    const int n = std::min(source.GetAmountOfBands(), test.GetAmountOfBands());
    double score = 100.0;
    for (int i = 0; i < n; ++i) {
        const float s = static_cast<float>(source[i].statistic.mean);
        const float t = static_cast<float>(test[i].statistic.mean);
        if (std::fabs(static_cast<double>(s)) > 0.001) {
            const double share = 100.0 / n;
            const double relative = std::fabs(static_cast<double>(s) - t) / std::fabs(s);
            score -= std::min(share, relative * 100.0 / n);
        }
    }
    return std::max(score, 0.0);
}

double CMainVQProcessor::GetM2Quality(const CIntegrator* source, const CIntegrator* test) {
    const int n = std::min(source->bins, test->bins);
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
        const double s = (*source)[k];
        // Keeps the division away from tiny source values. The bins left out still count in n.
        if (std::fabs(s) > 0.1) {
            sum += std::fabs(s - (*test)[k]) / std::fabs(s) / n;
        }
    }
    return 100.0 - sum;
}

double CMainVQProcessor::GetCrsQuality(const CIntegrator* source, const CIntegrator* test) {
    const int n = std::min(source->bins, test->bins);
    // Fewer than three bins leave nothing to correlate: no measurable difference, the top score.
    if (n < 3) {
        return 100.0;
    }
    // The sums start at bin 2, so the first two bins take no part and the means divide by n - 2.
    const int count = n - 2;
    double mx = 0.0;
    double my = 0.0;
    for (int k = 2; k < n; ++k) {
        mx += std::log((*source)[k]);
        my += std::log((*test)[k]);
    }
    mx /= count;
    my /= count;
    double sxy = 0.0;
    double sxx = 0.0;
    double syy = 0.0;
    for (int k = 2; k < n; ++k) {
        const double dx = std::log((*source)[k]) - mx;
        const double dy = std::log((*test)[k]) - my;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    // A zero bin has a logarithm of minus infinity, which turns the sums into NaN. The negated
    // comparison below is true for NaN as well, so such spectra take the same way out as flat
    // ones.
    const double denominator = sxx * syy;
    // Flat spectra on either side give no defined quotient: also the top score.
    if (!(denominator > 0.0) || !std::isfinite(sxy / denominator)) {
        return 100.0;
    }
    return std::min(100.0, 2500000.0 * sxy / denominator);
}

// Runs one score over matching source and test tables of each part and kind. The tables must
// already be filled by FLPass. With speech at 80 and pauses at 60 throughout, the result is 0.9 *
// 80 + 0.1 * 60 = 78.
template <typename TScore, typename TTables>
double CMainVQProcessor::Integrate(TScore score, const TTables& speechSource,
                                   const TTables& speechTest, const TTables& pauseSource,
                                   const TTables& pauseTest) {
    const int parts = std::clamp(m_Parts, 1, kVQMaxParts);
    const int first = m_Options.isMusicMode ? kMusicKind : 0;
    const int last = m_Options.isMusicMode ? kMusicKind + 1 : kSpeechKinds;
    double sum = 0.0;
    for (int p = 0; p < parts; ++p) {
        for (int kind = first; kind < last; ++kind) {
            const std::size_t i = Index(p);
            const std::size_t k = Index(kind);
            // Speech alone is reported, so the collector does not receive the same bands a second
            // time from the pauses.
            sum += kSpeechWeight * (this->*score)(&speechSource[i][k], &speechTest[i][k], true);
            // A short comparison leaves the pauses out without raising the speech weight: a
            // faultless one gives 0.9 * 100 * 0.8 = 72.
            if (!m_IsShort) {
                sum += kPauseWeight * (this->*score)(&pauseSource[i][k], &pauseTest[i][k], false);
            }
        }
    }
    return sum / (parts * (last - first));
}

double CMainVQProcessor::CalculateResult() {
    return Integrate(&CMainVQProcessor::GetQuality, m_SpeechBands[0], m_SpeechBands[1],
                     m_PauseBands[0], m_PauseBands[1]);
}

double CMainVQProcessor::CalculateResultBySNR() {
    return Integrate(&CMainVQProcessor::GetSNRQuality, m_SpeechSNR[0], m_SpeechSNR[1],
                     m_PauseSNR[0], m_PauseSNR[1]);
}

// Reads the same tables as CalculateResultBySNR, but takes the flatness from them.
double CMainVQProcessor::CalculateResultBySMF() {
    return Integrate(&CMainVQProcessor::GetSMFQuality, m_SpeechSNR[0], m_SpeechSNR[1],
                     m_PauseSNR[0], m_PauseSNR[1]);
}

double CMainVQProcessor::DoRetToMOS(double percent) const {
    TMOSMappingOptions options;
    options.upperBound = m_Options.mosUpperBound;
    options.c1 = m_Options.mosCorrection1;
    options.c2 = m_Options.mosCorrection2;
    options.c3 = m_Options.mosCorrection3;
    options.upperBoundOn = m_Options.isMOSUpperBound;
    options.rmsNormalisation = m_Options.isRMS;
    options.energyNormalisation = m_Options.isENormalisation;
    return CQualityMappings::DoRetToMOS(percent, options);
}

double CMainVQProcessor::ReBuildMOSPoint(double y) const {
    return CQualityMappings::ReBuildMOSPoint(y, m_Options.mosUpperBound);
}
