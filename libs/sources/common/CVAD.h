#pragma once
// Voice activity detector for 10 ms frames (80 samples, 16-bit, 8000 Hz) of telephone-band
// speech, after the floating-point detector of ITU-T G.729 Annex B with a shorter start-up,
// an energy bound and a 10-of-14 vote. Energies are in dB of 16-bit sample units; the features
// of the last frame stay readable through the getters. All state is inside the object.

#include <array>
#include <cstdint>

// Natural and decimal logarithms with finite floors: -80.59 and -35.0 for x <= 1e-35.
float ln(float x);
float lg(float x);

class CVAD {
public:
    static constexpr int kFrameSize = 80;
    static constexpr int kWindowSize = 240;
    static constexpr int kOrder = 10;     // LP order, LSP count
    static constexpr int kLagCount = 12;  // autocorrelation lags past r[0]
    static constexpr int kGridCount = 61;
    static constexpr int kDecisionLines = 14;
    static constexpr int kMinBufferCount = 16;

    static const float dHamWindow[kWindowSize];
    static const float dLWindow[kLagCount];
    static const float dLBFCorr[kLagCount + 1];
    static const std::array<float, kGridCount> dGrid;
    static const float dA[kDecisionLines];
    static const float dB[kDecisionLines];
    static const float dA140[3];
    static const float dB140[3];
    static const float dPreLSPold[kOrder];

    // Optional process-wide hook that receives every decided frame's energy in dB.
    static void (*pPutEnergy)(float);

    CVAD() { Init(); }

    void Init();

    // Bounds below 21.0 are raised to 21.0.
    void SetEnergyBound(float b) { m_EnergyBound = b >= kLowEnergy ? b : kLowEnergy; }

    float GetEnergyBound() const { return m_EnergyBound; }

    // One frame of 80 samples; true for voice.
    bool GoOne(const short* frame);
    // Energy in dB of 240 samples after pre-processing (advances the filter memory only).
    float GoPreEnergy(const short* block);

    void GetLSF(float* out) const;    // 10 values, divided by 2 pi (0 .. 0.5)
    void GetRCFwd(float* out) const;  // 10 reflection coefficients
    void GetLSP(float* out) const;    // 10 values in -1 .. 1

    float GetMin() const { return m_Min; }

    float GetLowE() const { return m_ELow; }

    float GetSE() const { return m_dSE; }

    float GetSLE() const { return m_dSLE; }

    float GetSZC() const { return m_dSZC; }

    float GetPrevEnergy() const { return m_PrevEnergy; }

    int GetVFlag() const { return m_VFlag; }

    // The first two reflection coefficients of the last stable recursion.
    void GetRC(float& rc0, float& rc1) const {
        rc0 = m_OldRC[0];
        rc1 = m_OldRC[1];
    }

protected:
    static constexpr float kLowEnergy = 21.0f;

    void InitPreProcess();
    void PreProcess(float* x, int n);
    void InitCoderLd8c();
    bool CoderLd8c(int frame);
    void AutoCorr(const float* x, float* r) const;
    static void LagWindow(float* r);
    void Levinsone(float* r, float* a, float* rc);
    static void AzLSP(const float* a, float* lsp, const float* oldLsp);
    static float Chebyshev(float x, const float* f, int n);
    bool VAD(float rc1, float* lsf, const float* r, const float* sigpp, int frm, int prevMarker,
             int pprevMarker);
    static bool MakeDec(float dSLE, float dSE, float SD, float dSZC);
    void InitVAD();

    static void DvSub(const float* a, const float* b, float* out, int n);
    static float DvDot(const float* a, const float* b, int n);
    static void DvWAdd(const float* x, float a, const float* y, float b, float* out, int n);
    static void DvSMul(const float* x, float a, float* out, int n);
    static void Copy(const float* from, float* to, int n);
    static void SetZero(float* x, int n);

    std::array<float, kOrder> m_OldLSP{};
    std::array<float, kWindowSize> m_PreEnergyBlock{};
    float m_EnergyBound = kLowEnergy;
    std::array<float, kOrder> m_MeanLSF{};
    std::array<float, kMinBufferCount> m_MinBuffer{};
    float m_PrevMin = 0.0f;
    float m_NextMin = 0.0f;
    float m_Min = 0.0f;
    float m_MeanE = 0.0f;
    float m_MeanSE = 0.0f;
    float m_MeanSLE = 0.0f;
    float m_MeanSZC = 0.0f;
    float m_PrevEnergy = 0.0f;
    std::int32_t m_CountSil = 0;
    std::int32_t m_CountUpdate = 0;
    std::int32_t m_CountExt = 0;
    std::int32_t m_Flag = 0;
    std::int32_t m_VFlag = 0;
    std::int32_t m_LessCount = 0;
    std::array<float, 4> m_PreMem{};  // x[n-1], x[n-2], y[n-1], y[n-2]
    std::array<float, kWindowSize> m_Speech{};
    std::array<std::int32_t, 2> m_PastFlags{};  // previous, one before previous
    std::array<float, kOrder + 1> m_OldA{};
    std::array<float, 2> m_OldRC{};
    std::int32_t m_FrameCount = 0;
    std::array<float, kOrder> m_LSF{};
    float m_ELow = 0.0f;
    float m_dSE = 0.0f;
    float m_dSLE = 0.0f;
    float m_dSZC = 0.0f;
    std::array<float, kOrder> m_RC{};
    std::array<float, kOrder> m_LSP{};
};
