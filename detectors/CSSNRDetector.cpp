/*
 * Reduces each 240-sample frame to a level in dB and derives two SNR estimates from how far the
 * levels spread. GoPreEnergy measures every frame, but only frames with enough energy enter the
 * extremes, the means and the ring of recent levels. ProcessFrame updates the ring, its write
 * index and the active frame count before it calls UpdateWindow, which relies on all three.
 * FillResult then copies the record and forms the power ratio.
 */
#include "detectors/CSSNRDetector.h"

#include "libs/sources/common/SNRToMOS.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace {

constexpr double kNoEstimateSNR = 40.0;  // dB, reported while no spread counts as an SNR
constexpr double kTiny = 1e-38;          // keeps the logarithms finite
// Below 2 active frames a query reports too few data, from 2 to 9 too few for an SNR, and from 10
// on the result is given.
constexpr long kReadyFrames = 10;
constexpr long kSNRMeanFrames = 2;

}  // namespace

// clang-format off
const TSParamRow<CSSNRDetector> CSSNRDetector::dParams[kParamsCount] = {
    Param<&CSSNRDetector::m_MinPowerThresh>("MinPowerThresh", pxFloat),
    Param<&CSSNRDetector::m_LogEnergyCoefficient>("LogEnergyCoefficient", pxFloat),
    Param<&CSSNRDetector::m_MinSignalLevel>("MinSignalLevel", pxFloat),
    Param<&CSSNRDetector::m_MinSNRDelta>("MinSNRDelta", pxFloat),
    Param<&CSSNRDetector::m_MinEnergyDisp>("MinEnergyDisp", pxFloat),
    Param<&CSSNRDetector::m_MinEnergyDelta>("MinEnergyDelta", pxFloat),
};

// clang-format on

// A NaN SNR counts as the lowest one, so the detector's MOS stays a number.
double CSSNRDetector::CalculateBaseMOSbySNR(double snr) {
    return SNRToMOSDegradation(std::isnan(snr) ? 0.0 : snr);
}

double CSSNRDetector::CalculateMOSbySNR(double snr) { return SNRToMOS(std::isnan(snr) ? 0.0 : snr); }

// A frame that holds 1000 throughout has a mean power of 1e6 and so, with the default coefficient
// 10, a level of 60 dB and a crest factor of 0.
double CSSNRDetector::GoPreEnergy(TSSNRChannel& record) const {
    const auto& s = record.frame;
    // 240 squares of up to 2^30 exceed 32 bits.
    std::int64_t energy = 0;
    std::int64_t peak = 0;
    double diff = 0.0;
    for (int i = 0; i < kFrameLength; ++i) {
        const std::int64_t v = s[i];
        const std::int64_t square = v * v;
        energy += square;
        if (i > 0) {
            peak = std::max(peak, square);
            // The squared sample minus the plain previous sample, as the detector defines it.
            const double d = static_cast<double>(square - s[i - 1]);
            // Summed as a double because d * d can reach about 2^60, and 239 such terms would
            // overflow a 64-bit integer.
            diff += d * d;
        }
    }
    const double e = static_cast<double>(energy);
    // The energy is raised to the threshold first, so a silent frame gets 1 / 240 with the
    // default, or about -23.8 dB, instead of minus infinity.
    record.meanPower = std::max(e, m_MinPowerThresh) / kFrameLength + kTiny;
    record.diffPower = diff / (kFrameLength - 1) + kTiny;
    const double c = m_LogEnergyCoefficient;
    // A silent frame has a peak of 0 but a floored mean power, which would make the difference
    // strongly negative; the limit turns it into 0.
    record.crestFactor = std::max(
        0.0, c * (std::log10(static_cast<double>(peak) + kTiny) - std::log10(record.meanPower)));
    return c * std::log10(record.meanPower);
}

void CSSNRDetector::ProcessSample(TSSNRChannel& record, short sample) {
    if (FrameFilled(record, sample)) {
        ProcessFrame(record);
    }
}

// The energy is summed again because GoPreEnergy leaves only the floored power, which cannot show
// whether the frame passed the threshold. An inactive frame still renews the power and crest
// values, but not the SNR estimates.
void CSSNRDetector::ProcessFrame(TSSNRChannel& record) {
    std::int64_t energy = 0;
    for (short v : record.frame) {
        energy += static_cast<std::int64_t>(v) * v;
    }
    const double level = GoPreEnergy(record);
    if (static_cast<double>(energy) >= m_MinPowerThresh) {
        // The first active frame sets both extremes; starting from the initial 0 would count the
        // distance from 0 dB as spread.
        if (record.activeFrames == 0) {
            record.lowest = level;
            record.highest = level;
        } else if (level < record.lowest) {
            record.lowest = level;
        } else if (level > record.highest) {
            record.highest = level;
        }
        record.ring[static_cast<std::size_t>(record.ringIndex)] = level;
        record.ringIndex = (record.ringIndex + 1) % kWindowLength;
        ++record.activeFrames;

        const double spread = record.highest - record.lowest;
        // Extremes of 30 and 60 dB give 30. With a highest level of 38 dB, below the default 40,
        // the spread is not used and 40 is reported.
        record.rangeSNR = (record.highest > m_MinSignalLevel && std::fabs(spread) > m_MinSNRDelta)
                              ? spread
                              : kNoEstimateSNR;
        // Running mean; the count already includes this frame. Levels 50 and 60 give 50, then 50 +
        // 10 / 2 = 55.
        record.meanLevel += (level - record.meanLevel) / static_cast<double>(record.activeFrames);
        // Starts from 0, so at a steady 60 dB it reads 6, then 11.4, and nears 60 only after many
        // frames.
        record.smoothedLevel = 0.1 * level + 0.9 * record.smoothedLevel;
        UpdateWindow(record);
    }
    record.MOS = CalculateMOSbySNR(record.rangeSNR);
}

void CSSNRDetector::UpdateWindow(TSSNRChannel& record) const {
    const auto& r = record.ring;
    const bool full = record.activeFrames >= kWindowLength;
    // Until the ring is full its entries lie in slots 0 to n - 1 in order of time, so the unused
    // slots must be left out.
    const int n = full ? kWindowLength : static_cast<int>(record.activeFrames);

    double lo = r[0];
    double hi = r[0];
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        lo = std::min(lo, r[i]);
        hi = std::max(hi, r[i]);
        sum += r[i];
    }
    const double mean = sum / n;
    double squares = 0.0;
    for (int i = 0; i < n; ++i) {
        squares += (r[i] - mean) * (r[i] - mean);
    }
    // The fourth root of the plain sum, without a division by n.
    const double dispersion = std::sqrt(std::sqrt(squares));

    double change = 0.0;
    if (!full) {
        for (int i = 1; i < n; ++i) {
            change += std::fabs(r[i] - r[i - 1]);
        }
        // A single level has no step, and the test avoids a division by zero.
        change = n > 1 ? change / (n - 1) : 0.0;
    } else {
        // Storage order; the pair at the write index joins the newest entry to the oldest.
        for (int i = 1; i < kWindowLength; ++i) {
            // With a write index of 7, slot 6 is the newest and slot 7 the oldest entry, so their
            // difference is no step in time. 23 real steps remain.
            if (i != record.ringIndex) {
                change += std::fabs(r[i] - r[i - 1]);
            }
        }
        change *= 1.0 / 23.0;
    }

    // The dispersion is a fourth root, so the default limit 3 asks for squared deviations that sum
    // to at least 81.
    if (dispersion >= m_MinEnergyDisp && change >= m_MinEnergyDelta) {
        record.windowPassed = true;
        if (hi > m_MinSignalLevel && std::fabs(hi - lo) > m_MinSNRDelta) {
            record.windowSNR = hi - lo;
            record.windowValid = true;
        } else {
            // The levels varied enough, but the loudest is too low or the spread too small, so
            // windowPassed stays true while windowValid is false.
            record.windowSNR = kNoEstimateSNR;
            record.windowValid = false;
        }
    } else {
        record.windowSNR = kNoEstimateSNR;
        record.windowValid = false;
        record.windowPassed = false;
    }
}

bool CSSNRDetector::IsChannelReady(const TSSNRChannel& record, int& notReadyCode) const {
    if (record.activeFrames >= kReadyFrames) {
        return true;
    }
    notReadyCode = record.activeFrames < kSNRMeanFrames ? qdetErrTooFewData : qdetErrTooFewDataSNR;
    return false;
}

void CSSNRDetector::FillResult(const TSSNRChannel& record, TSSNRResult& result) const {
    result.rangeSNR = record.rangeSNR;
    result.meanLevel = record.meanLevel;
    result.windowSNR = record.windowSNR;
    result.smoothedLevel = record.smoothedLevel;
    result.windowSNRValid = record.windowValid ? 1 : 0;
    result.windowStatPassed = record.windowPassed ? 1 : 0;
    result.meanPower = record.meanPower;
    result.diffPower = record.diffPower;
    // Covers a record without a frame yet, where both powers are 0, and a silent frame, whose
    // difference power is only kTiny.
    if (record.meanPower <= 1e-8 || record.diffPower <= 1e-8) {
        result.powerRatio = 1.0;
    } else {
        result.powerRatio = std::clamp(record.diffPower / record.meanPower, 0.001, 1000.0);
    }
    result.MOS = record.MOS;
    result.crestFactor = record.crestFactor;
}
