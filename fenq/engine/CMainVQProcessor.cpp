/*
 * Turns the caller's requests into the option set that later comparisons read, and holds the rule
 * that derives an FFT size from a number. Nothing here reads a recording or starts a comparison.
 * The setters write to m_Options, except SetSampleRate, which overwrites the engine's FFT fields
 * directly. Out-of-range input is clamped, replaced or ignored depending on the setter, and no
 * error code is set. Gradations and the normaliser are coupled, so the order of those two calls
 * decides what is stored.
 */
#include "fenq/engine/CMainVQProcessor.h"

namespace {

constexpr int kMinFFTPower = 7;
constexpr int kMaxFFTPower = 16;
constexpr int kMaxParts = 10;
constexpr int kMaxVMiter = 30;

}  // namespace

int CalculateFFTPower(int value, int& power, int& size, int& half, int& twice) {
    int bits = 0;
    // Zero and negatives become 0 before the cast, so they yield no bits and end at the minimum
    // power. 8000 has 13 bits, giving 8192 points; an exact 8192 has 14 and gives 16384.
    for (unsigned v = value > 0 ? static_cast<unsigned>(value) : 0u; v != 0; v >>= 1) {
        ++bits;
    }
    power = bits < kMinFFTPower ? kMinFFTPower : (bits > kMaxFFTPower ? kMaxFFTPower : bits);
    size = 1 << power;
    half = size / 2;
    twice = size * 2;
    return power;
}

int cmprdbl(const void* a, const void* b) {
    return *static_cast<const double*>(a) < *static_cast<const double*>(b) ? -1 : 1;
}

void CMainVQProcessor::SetNParts(int parts) {
    // Tested before the clamp, which would turn both automatic values into 1; 0 and -3 do become
    // 1.
    if (parts == -1 || parts == -2) {
        m_Options.nParts = parts;
    } else if (parts < 1) {
        m_Options.nParts = 1;
    } else if (parts > kMaxParts) {
        m_Options.nParts = kMaxParts;
    } else {
        m_Options.nParts = parts;
    }
}

void CMainVQProcessor::SetVMiter(int marks) {
    if (marks > 0) {
        m_Options.vMiter = marks > kMaxVMiter ? kMaxVMiter : marks;
    }
}

void CMainVQProcessor::SetSampleRate(int rate) {
    int size = 0;
    // The full size is dropped because it is always 1 << m_FFTPower.
    CalculateFFTPower(rate, m_FFTPower, size, m_FFTHalfSize, m_FFTDoubleSize);
}

int CMainVQProcessor::SetFFTPowerBase(int power) {
    // Not clamped: 17 gives -1, the automatic size, rather than 16.
    m_Options.fftPowerBase = (power >= kMinFFTPower && power <= kMaxFFTPower) ? power : -1;
    return m_Options.fftPowerBase;
}

void CMainVQProcessor::SetDiapasone(float low, float high) {
    m_Options.diapasoneLow = low;
    m_Options.diapasoneHigh = high;
    m_Options.isDiapasoneSet = true;
}

void CMainVQProcessor::EnableSNREvalItems(int item, bool on) {
    // Guards the array index; a negative item would become a huge one in the cast.
    if (item >= 0 && item < kSNREvalItemCount) {
        m_Options.snrEvalItems[static_cast<std::size_t>(item)] = on;
    }
}

long CMainVQProcessor::SetTstStartDelay(long samples) {
    m_Options.tstStartDelay = samples < 0 ? 0 : samples;
    return m_Options.tstStartDelay;
}

void CMainVQProcessor::EnableGradations(bool on) {
    m_Options.isGradations = on;
    // One-way: switching gradations off leaves the normaliser as it is.
    if (on) {
        m_Options.isPsyNormer = true;
    }
}

void CMainVQProcessor::SetAbsoluteSrcTrim(bool absolute) {
    m_Options.isAbsoluteSrcTrim = absolute;
    // Passing false also switches trimming on; it only clears the absolute flag.
    m_Options.isSrcTrim = true;
}

void CMainVQProcessor::SetAbsoluteTstTrim(bool absolute) {
    m_Options.isAbsoluteTstTrim = absolute;
    m_Options.isTstTrim = true;
}

void CMainVQProcessor::SetSrcTrimLevel(double dB) {
    m_Options.srcTrimLevel = dB;
    m_Options.isSrcTrim = true;
}

void CMainVQProcessor::SetTstTrimLevel(double dB) {
    m_Options.tstTrimLevel = dB;
    m_Options.isTstTrim = true;
}

void CMainVQProcessor::EnablePitchHisto(bool calculate, bool use) {
    m_Options.isPitchHistoCalc = calculate;
    m_Options.isPitchHistoUse = use;
}

void CMainVQProcessor::EnableLevelHisto(bool calculate, bool useValues, bool useSteps) {
    m_Options.isLevelHistoCalc = calculate;
    m_Options.isLevelHistoUseValue = useValues;
    m_Options.isLevelHistoUseStep = useSteps;
}

void CMainVQProcessor::SetSrcFileCut(long start, long length) {
    m_Options.srcCutStart = start;
    m_Options.srcCutLength = length;
}

void CMainVQProcessor::SetTstFileCut(long start, long length) {
    m_Options.tstCutStart = start;
    m_Options.tstCutLength = length;
}

void CMainVQProcessor::EnableMOSUpperBound(float bound, float c1, float c2, float c3, bool on) {
    m_Options.mosUpperBound = bound;
    m_Options.mosCorrection1 = c1;
    m_Options.mosCorrection2 = c2;
    m_Options.mosCorrection3 = c3;
    // The bound and corrections above are stored even when this is false.
    m_Options.isMOSUpperBound = on;
}

bool CMainVQProcessor::EnablePsyNormer(bool on) {
    m_Options.isPsyNormer = on;
    // Gradations quantise levels on the normaliser's scale; switching it off under them is a
    // conflicting request, reported but stored as asked.
    return on || !m_Options.isGradations;
}
