/*
 * Decides for each frame of 16-bit samples whether it holds voice. GoOne places the filtered frame
 * at the end of a sliding window, CoderLd8c turns the window into correlations, a prediction
 * filter and line frequencies, and VAD compares these with running background means and smooths
 * the result over earlier frames. Init must come first and frames must come in order, since filter
 * memory, window, means and flags carry over. GoPreEnergy measures a whole window on the side but
 * shares the filter memory with GoOne.
 */
#include "libs/sources/common/CVAD.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPastSamples = CVAD::kWindowSize - CVAD::kFrameSize;  // 160
constexpr int kHalfOrder = CVAD::kOrder / 2;                        // sum/difference degree
constexpr int kZCStart = 120;
constexpr int kZCEnd = 200;
constexpr int kStartupFrames = 16;
constexpr int kMinTrackFrames = 128;
constexpr std::int32_t kFrameCountWrap = 32767;
// A multiple of 8, as 32768 would have been, so the blocks of 8 frames in VAD keep their phase.
constexpr std::int32_t kFrameCountRestart = 256;
constexpr float kHuge = 1e38f;
constexpr float kEps = 1e-38f;
constexpr float kUnstableRC = 0.999451f;
constexpr float kSDThreshold = 0.002532959f;
constexpr float kTwoPi = 6.28318530717959f;
// Of the 14 votes, 9 give 0.643 and 10 give 0.714.
constexpr int kVotesForVoice = 10;  // count / 14 > 0.65

// Steps are equal in angle, so the points fall from near +1 to near -1 and lie denser at the ends.
// AzLSP relies on the falling order.
std::array<float, CVAD::kGridCount> MakeGrid() {
    std::array<float, CVAD::kGridCount> grid{};
    const int last = CVAD::kGridCount - 1;
    // The end points stay just inside +-1, as in the standard's grid.
    grid[0] = 0.9997559f;
    for (int i = 1; i < last; ++i) {
        grid[static_cast<std::size_t>(i)] =
            static_cast<float>(std::cos(3.14159265358979323846 * i / last));
    }
    grid[static_cast<std::size_t>(last)] = -0.9997559f;
    return grid;
}

// Mean power per sample in dB. The tiny addend keeps the logarithm finite: zero energy gives about
// -380 dB.
float ToDb(float energy) {
    return 10.0f * std::log10(energy / CVAD::kWindowSize + kEps);
}

}  // namespace

const std::array<float, CVAD::kGridCount> CVAD::dGrid = MakeGrid();
void (*CVAD::pPutEnergy)(float) = nullptr;

float ln(float x) {
    return x > 1e-35f ? std::log(x) : -80.59f;
}

float lg(float x) {
    return x > 1e-35f ? std::log10(x) : -35.0f;
}

void CVAD::Init() {
    InitPreProcess();
    InitCoderLd8c();
    InitVAD();
    SetZero(m_PreEnergyBlock.data(), kWindowSize);
    m_EnergyBound = kLowEnergy;
}

void CVAD::InitPreProcess() {
    m_PreMem.fill(0.0f);
}

// Second-order recursive filter, in place. The last two inputs and outputs stay in m_PreMem, so
// consecutive blocks are filtered as one signal.
void CVAD::PreProcess(float* x, int n) {
    float& x1 = m_PreMem[0];
    float& x2 = m_PreMem[1];
    float& y1 = m_PreMem[2];
    float& y2 = m_PreMem[3];
    for (int i = 0; i < n; ++i) {
        const float x0 = x[i];
        const float y0 =
            dB140[0] * x0 + dB140[1] * x1 + dB140[2] * x2 + dA140[1] * y1 + dA140[2] * y2;
        x2 = x1;
        x1 = x0;
        y2 = y1;
        y1 = y0;
        x[i] = y0;
    }
}

void CVAD::InitCoderLd8c() {
    m_Speech.fill(0.0f);
    m_PastFlags.fill(0);
    m_OldA.fill(0.0f);
    // With zeros behind it this is the filter that changes nothing, a valid fallback for Levinsone
    // before any frame has succeeded.
    m_OldA[0] = 1.0f;
    m_OldRC.fill(0.0f);
    Copy(dPreLSPold, m_OldLSP.data(), kOrder);
    m_FrameCount = 0;
    m_LSF.fill(0.0f);
    m_RC.fill(0.0f);
    m_LSP.fill(0.0f);
}

void CVAD::InitVAD() {
    m_MeanLSF.fill(0.0f);
    m_MinBuffer.fill(0.0f);
    m_MeanE = 0.0f;
    m_MeanSE = 0.0f;
    m_MeanSLE = 0.0f;
    m_MeanSZC = 0.0f;
    m_CountSil = 0;
    m_CountUpdate = 0;
    m_CountExt = 0;
    m_LessCount = 0;
    m_Flag = 1;
    m_VFlag = 0;
    m_Min = kHuge;
    m_PrevMin = kHuge;
    m_NextMin = kHuge;
    m_PrevEnergy = 0.0f;
    m_ELow = 0.0f;
    m_dSE = 0.0f;
    m_dSLE = 0.0f;
    m_dSZC = 0.0f;
}

bool CVAD::GoOne(const short* frame) {
    float* newSpeech = m_Speech.data() + kPastSamples;
    for (int i = 0; i < kFrameSize; ++i) {
        newSpeech[i] = static_cast<float>(frame[i]);
    }
    // The restart value lies past the start-up and minimum-tracking phases.
    m_FrameCount = m_FrameCount == kFrameCountWrap ? kFrameCountRestart : m_FrameCount + 1;
    // Only the new samples are filtered; the older part of the window went through the filter in
    // earlier calls.
    PreProcess(newSpeech, kFrameSize);
    const bool voice = CoderLd8c(m_FrameCount);
    // The flags move on after the decision, because CoderLd8c reads them as the two frames before
    // this one.
    m_PastFlags[1] = m_PastFlags[0];
    m_PastFlags[0] = voice ? 1 : 0;
    std::copy(m_Speech.begin() + kFrameSize, m_Speech.end(), m_Speech.begin());
    return voice;
}

float CVAD::GoPreEnergy(const short* block) {
    for (int i = 0; i < kWindowSize; ++i) {
        m_PreEnergyBlock[static_cast<std::size_t>(i)] = static_cast<float>(block[i]);
    }
    PreProcess(m_PreEnergyBlock.data(), kWindowSize);
    float energy = 0.0f;
    for (int i = 0; i < kWindowSize; ++i) {
        const float t = m_PreEnergyBlock[static_cast<std::size_t>(i)] * dHamWindow[i];
        energy += t * t;
    }
    return ToDb(std::max(energy, 1.0f));
}

bool CVAD::CoderLd8c(int frame) {
    float r[kLagCount + 1];
    float a[kOrder + 1];
    AutoCorr(m_Speech.data(), r);
    LagWindow(r);
    Levinsone(r, a, m_RC.data());
    AzLSP(a, m_LSP.data(), m_OldLSP.data());
    for (int i = 0; i < kOrder; ++i) {
        m_LSF[static_cast<std::size_t>(i)] = std::acos(m_LSP[static_cast<std::size_t>(i)]);
    }
    return VAD(m_RC[1], m_LSF.data(), r, m_Speech.data(), frame, m_PastFlags[0], m_PastFlags[1]);
}

void CVAD::AutoCorr(const float* x, float* r) const {
    float y[kWindowSize];
    for (int i = 0; i < kWindowSize; ++i) {
        y[i] = x[i] * dHamWindow[i];
    }
    for (int k = 0; k <= kLagCount; ++k) {
        float sum = 0.0f;
        for (int i = k; i < kWindowSize; ++i) {
            sum += y[i] * y[i - k];
        }
        r[k] = sum;
    }
    // Silence gives 0, and Levinsone divides by this value.
    if (r[0] < 1.0f) {
        r[0] = 1.0f;
    }
}

void CVAD::LagWindow(float* r) {
    for (int k = 1; k <= kLagCount; ++k) {
        r[k] *= dLWindow[k - 1];
    }
}

void CVAD::Levinsone(float* r, float* a, float* rc) {
    if (r[1] > r[0]) {
        r[1] = r[0];
    }
    rc[0] = -r[1] / r[0];
    a[0] = 1.0f;
    a[1] = rc[0];
    float err = r[0] + r[1] * rc[0];
    for (int i = 2; i <= kOrder; ++i) {
        float s = 0.0f;
        for (int j = 0; j < i; ++j) {
            s += a[j] * r[i - j];
        }
        // A zero error gives 1, which is above the stability limit and leads to the saved filter.
        const float k = err != 0.0f ? -s / err : 1.0f;
        rc[i - 1] = k;
        if (std::fabs(k) > kUnstableRC) {
            // Keep the last stable filter rather than one that would ring.
            Copy(m_OldA.data(), a, kOrder + 1);
            rc[0] = m_OldRC[0];
            rc[1] = m_OldRC[1];
            return;
        }
        // Entries j and i - j need each other's old values, so they are updated as a pair, with at
        // holding the new a[j] until a[l] is done.
        for (int j = 1; j <= i / 2; ++j) {
            const int l = i - j;
            const float at = a[j] + k * a[l];
            a[l] += k * a[j];
            a[j] = at;
        }
        a[i] = k;
        // Since s is -k times err, this is err times (1 - k * k); rounding may take it to zero or
        // below.
        err += s * k;
        if (err <= 0.0f) {
            err = 0.001f;
        }
    }
    Copy(a, m_OldA.data(), kOrder + 1);
    m_OldRC[0] = rc[0];
    m_OldRC[1] = rc[1];
}

// Recurrence for a Chebyshev sum at x, the cosine of the frequency. The leading coefficient is
// taken as 1 and f[0] is not read; the last one counts half.
float CVAD::Chebyshev(float x, const float* f, int n) {
    const float x2 = 2.0f * x;
    float b2 = 1.0f;
    float b1 = x2 + f[1];
    for (int i = 2; i < n; ++i) {
        const float b0 = x2 * b1 - b2 + f[i];
        b2 = b1;
        b1 = b0;
    }
    return x * b1 - b2 + 0.5f * f[n];
}

void CVAD::AzLSP(const float* a, float* lsp, const float* oldLsp) {
    float f1[kHalfOrder + 1];
    float f2[kHalfOrder + 1];
    f1[0] = 1.0f;
    f2[0] = 1.0f;
    // Sum and difference polynomials of a. Subtracting or adding the previous term divides out
    // their fixed roots at -1 and +1, leaving kHalfOrder roots each.
    for (int i = 1, j = kOrder; i <= kHalfOrder; ++i, --j) {
        f1[i] = a[i] + a[j] - f1[i - 1];
        f2[i] = a[i] - a[j] + f2[i - 1];
    }

    // Scan the grid from +1 down, switching polynomial after each root: the roots interlace.
    int found = 0;
    const float* coef = f1;
    float xlow = dGrid[0];
    float ylow = Chebyshev(xlow, coef, kHalfOrder);
    int j = 0;
    while (found < kOrder && j < kGridCount - 1) {
        ++j;
        float xhigh = xlow;
        float yhigh = ylow;
        xlow = dGrid[static_cast<std::size_t>(j)];
        ylow = Chebyshev(xlow, coef, kHalfOrder);
        if (ylow * yhigh > 0.0f) {
            continue;
        }
        // The next round steps to the same grid point again, so the rest of this interval is
        // searched with the other polynomial.
        --j;
        for (int i = 0; i < 4; ++i) {
            const float xmid = 0.5f * (xlow + xhigh);
            const float ymid = Chebyshev(xmid, coef, kHalfOrder);
            if (ylow * ymid <= 0.0f) {
                yhigh = ymid;
                xhigh = xmid;
            } else {
                ylow = ymid;
                xlow = xmid;
            }
        }
        const float dy = yhigh - ylow;
        const float xint = dy != 0.0f ? xlow - ylow * (xhigh - xlow) / dy : xlow;
        lsp[found++] = xint;
        coef = coef == f1 ? f2 : f1;
        xlow = xint;
        ylow = Chebyshev(xlow, coef, kHalfOrder);
    }
    // With a root missed the partial result is useless, so the whole earlier set is used.
    if (found < kOrder) {
        Copy(oldLsp, lsp, kOrder);
    }
}

// dSE and dSLE are background minus frame, so a loud frame makes them strongly negative and passes
// their upper bounds. No single line decides; the lines vote.
bool CVAD::MakeDec(float dSLE, float dSE, float SD, float dSZC) {
    // clang-format off
    const bool holds[kDecisionLines] = {
        SD > dA[0] * dSZC + dB[0],
        SD > dA[1] * dSZC + dB[1],
        dSE < dA[2] * dSZC + dB[2],
        dSE < dA[3] * dSZC + dB[3],
        dSE < dB[4],
        dSE < dA[5] * SD + dB[5],
        SD > dB[6],
        dSE < dA[7] * dSZC + dB[7],
        dSE < dA[8] * dSZC + dB[8],
        dSE < dB[9],
        dSLE < dA[10] * SD + dB[10],
        dSLE > dA[11] * dSE + dB[11],
        dSLE < dA[12] * dSE + dB[12],
        dSLE < dA[13] * dSE + dB[13],
    };
    // clang-format on
    const int votes = static_cast<int>(std::count(std::begin(holds), std::end(holds), true));
    return votes >= kVotesForVoice;
}

bool CVAD::VAD(float rc1, float* lsf, const float* r, const float* sigpp, int frm, int prevMarker,
               int pprevMarker) {
    const float energy = ToDb(r[0]);
    if (pPutEnergy != nullptr) {
        pPutEnergy(energy);
    }

    // Energy behind a filter, computed from the correlations. Lags above 0 count twice for their
    // mirror image, and rounding could make the sum negative, hence the limit before the
    // logarithm.
    float low = 0.0f;
    for (int i = 1; i <= kLagCount; ++i) {
        low += r[i] * dLBFCorr[i];
    }
    low = r[0] * dLBFCorr[0] + 2.0f * low;
    const float eLow = ToDb(std::max(low, 0.0f));
    m_ELow = eLow;

    // Done in place on m_LSF, so GetLSF returns fractions of the sampling rate between 0 and 0.5,
    // not radians.
    for (int i = 0; i < kOrder; ++i) {
        lsf[i] /= kTwoPi;
    }
    float diff[kOrder];
    DvSub(lsf, m_MeanLSF.data(), diff, kOrder);
    const float sd = DvDot(diff, diff, kOrder);

    float zc = 0.0f;
    for (int i = kZCStart + 1; i <= kZCEnd; ++i) {
        if (sigpp[i - 1] * sigpp[i] < 0.0f) {
            zc += 1.0f;
        }
    }
    zc /= static_cast<float>(kFrameSize);

    // Minimum of the frame energies over about the last 128 frames, in blocks of 8.
    if (frm <= kMinTrackFrames) {
        if (energy < m_Min) {
            m_Min = energy;
            m_PrevMin = energy;
        }
        if (frm % 8 == 0) {
            m_MinBuffer[static_cast<std::size_t>(frm / 8 - 1)] = m_Min;
            m_Min = kHuge;
        }
    }
    if (frm % 8 == 0) {
        m_PrevMin = *std::min_element(m_MinBuffer.begin(), m_MinBuffer.end());
    }
    if (frm > kMinTrackFrames) {
        // m_Min restarts from the finished blocks while m_NextMin sees only the current one. Frame
        // 129 begins a block, and frame 136 stores it and drops the oldest.
        if (frm % 8 == 1) {
            m_Min = m_PrevMin;
            m_NextMin = kHuge;
        }
        m_Min = std::min(m_Min, energy);
        m_NextMin = std::min(m_NextMin, energy);
        if (frm % 8 == 0) {
            std::copy(m_MinBuffer.begin() + 1, m_MinBuffer.end(), m_MinBuffer.begin());
            m_MinBuffer.back() = m_NextMin;
            m_PrevMin = *std::min_element(m_MinBuffer.begin(), m_MinBuffer.end());
        }
    }

    bool voice = false;
    if (frm <= kStartupFrames) {
        if (energy < kLowEnergy) {
            ++m_LessCount;
            voice = false;
        } else {
            voice = energy >= m_EnergyBound;
            // Frames in the mean, this one included: with m = 3, a mean of 40 and an energy of 46
            // give (40 * 2 + 46) / 3 = 42.
            const int m = frm - m_LessCount;
            const float mf = static_cast<float>(m);
            const float prev = static_cast<float>(m - 1);
            m_MeanE = (m_MeanE * prev + energy) / mf;
            m_MeanSZC = (m_MeanSZC * prev + zc) / mf;
            DvWAdd(m_MeanLSF.data(), prev, lsf, 1.0f, m_MeanLSF.data(), kOrder);
            DvSMul(m_MeanLSF.data(), 1.0f / mf, m_MeanLSF.data(), kOrder);
        }
        if (frm < kStartupFrames) {
            m_PrevEnergy = energy;
            return voice;
        }
        // Frame 16 sets the first background guess, below the mean of the louder frames, and goes
        // on to the full decision.
        m_MeanSE = m_MeanE - 10.0f;
        m_MeanSLE = m_MeanE - 12.0f;
    }

    m_dSE = m_MeanSE - energy;
    m_dSLE = m_MeanSLE - eLow;
    m_dSZC = m_MeanSZC - zc;
    if (energy < 0.75f * m_EnergyBound) {
        voice = false;
    } else {
        voice = MakeDec(m_dSLE, m_dSE, sd, m_dSZC);
    }

    m_VFlag = 0;
    // First hold: a frame after voice stays voice while it is clearly above the background.
    // m_VFlag marks voice kept by a hold and exempts it from the override to silence further down.
    if (prevMarker == 1 && !voice && energy > kLowEnergy && energy > m_MeanSE + 2.0f) {
        voice = true;
        m_VFlag = 1;
    }

    // Second hold, after two voice frames with energy steady within 3 dB. The fifth use clears
    // m_Flag, which blocks this hold for one frame; the uses need not be consecutive.
    if (m_Flag == 1) {
        if (pprevMarker == 1 && prevMarker == 1 && !voice &&
            std::fabs(m_PrevEnergy - energy) <= 3.0f) {
            ++m_CountExt;
            voice = true;
            m_VFlag = 1;
            if (m_CountExt > 4) {
                m_CountExt = 0;
                m_Flag = 0;
            }
        }
    } else {
        m_Flag = 1;
    }

    if (!voice) {
        ++m_CountSil;
    }
    // After more than 10 silent frames a voice frame must rise by over 3 dB. Clearing the count
    // lets the next voice frame pass this test.
    if (voice && m_CountSil > 10 && energy - m_PrevEnergy <= 3.0f) {
        voice = false;
        m_CountSil = 0;
    }
    if (voice) {
        m_CountSil = 0;
    }

    if (frm > kMinTrackFrames && energy < m_MeanSE + 3.0f && rc1 < 0.6f && m_VFlag == 0) {
        voice = false;
    }

    // Learn the background only from quiet, spectrally steady, not strongly predictable frames.
    if (sd < kSDThreshold && rc1 < 0.75f && energy < m_MeanSE + 3.0f) {
        ++m_CountUpdate;
        float coef;
        float coefZC;
        float coefSD;
        // The means follow quickly at first and slowly later: from 30 dB towards a frame of 34 dB,
        // 0.75 gives 31 and 0.995 gives 30.02.
        if (m_CountUpdate < 10) {
            coef = 0.75f;
            coefZC = 0.8f;
            coefSD = 0.6f;
        } else if (m_CountUpdate < 20) {
            coef = 0.95f;
            coefZC = 0.92f;
            coefSD = 0.65f;
        } else if (m_CountUpdate < 30) {
            coef = 0.97f;
            coefZC = 0.94f;
            coefSD = 0.70f;
        } else if (m_CountUpdate < 40) {
            coef = 0.99f;
            coefZC = 0.96f;
            coefSD = 0.75f;
        } else if (m_CountUpdate < 50) {
            coef = 0.995f;
            coefZC = 0.99f;
            coefSD = 0.75f;
        } else {
            coef = 0.995f;
            coefZC = 0.998f;
            coefSD = 0.75f;
        }
        DvWAdd(m_MeanLSF.data(), coefSD, lsf, 1.0f - coefSD, m_MeanLSF.data(), kOrder);
        m_MeanSE = coef * m_MeanSE + (1.0f - coef) * energy;
        m_MeanSLE = coef * m_MeanSLE + (1.0f - coef) * eLow;
        m_MeanSZC = coefZC * m_MeanSZC + (1.0f - coefZC) * zc;
    }

    // Pulls the mean back to the tracked minimum when it lies below it in a steady frame or more
    // than 10 dB above. The restarted count makes learning quick again.
    if (frm > kMinTrackFrames &&
        ((sd < kSDThreshold && m_MeanSE < m_Min) || m_MeanSE > m_Min + 10.0f)) {
        m_MeanSE = m_Min;
        m_CountUpdate = 0;
    }

    m_PrevEnergy = energy;
    return voice;
}

void CVAD::GetLSF(float* out) const {
    Copy(m_LSF.data(), out, kOrder);
}

void CVAD::GetRCFwd(float* out) const {
    Copy(m_RC.data(), out, kOrder);
}

void CVAD::GetLSP(float* out) const {
    Copy(m_LSP.data(), out, kOrder);
}

void CVAD::DvSub(const float* a, const float* b, float* out, int n) {
    for (int i = 0; i < n; ++i) {
        out[i] = a[i] - b[i];
    }
}

float CVAD::DvDot(const float* a, const float* b, int n) {
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

// out may be x or y, as VAD does with the means, because each element is read before it is
// written.
void CVAD::DvWAdd(const float* x, float a, const float* y, float b, float* out, int n) {
    for (int i = 0; i < n; ++i) {
        out[i] = a * x[i] + b * y[i];
    }
}

void CVAD::DvSMul(const float* x, float a, float* out, int n) {
    for (int i = 0; i < n; ++i) {
        out[i] = a * x[i];
    }
}

void CVAD::Copy(const float* from, float* to, int n) {
    std::copy(from, from + n, to);
}

void CVAD::SetZero(float* x, int n) {
    std::fill(x, x + n, 0.0f);
}
