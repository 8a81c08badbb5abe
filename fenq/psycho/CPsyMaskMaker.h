#pragma once
// The masking threshold of a stream of power spectra, frame by frame: the absolute threshold
// of hearing (shifted by what the listener has been hearing), tonal and noise maskers of the
// same frame spread along the Bark scale, post-masking by the previous frame and a pre-mask
// for the frame before. Bin k (k >= 1) stands for (k - 0.5) df with df = 0.5 rate / (n - 1).
// Levels inside are dB; the masks are handed back in the form of the input spectra.

#include "fenq/psycho/CCriticalBandsArray.h"
#include "fenq/psycho/CHThresholdShifter.h"
#include "fenq/psycho/CHearingThresholds.h"
#include "fenq/psycho/PsyTables.h"
#include "fenq/psycho/PsyTypes.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The masking curve of one tonal masker against the Bark offset of the maskee (-5.5 .. 11.5),
// interpolated between the two compiled-in curves that enclose the masker's level.
class CToneMaskProcessor {
public:
    // False, with the curve all 0, for a level outside 0 .. 128 dB (128 excluded).
    bool Init(float level);

    // The curve at offset z: curve[0] below -5.5, curve[34] at 11.5 and above.
    float GetMask(float z) const {
        if (!(z >= dBarkksTable[0])) {
            return m_Curve[0];
        }
        if (z >= dBarkksTable[kToneCurvePoints - 1]) {
            return m_Curve[kToneCurvePoints - 1];
        }
        return Interpolate(Segment(z), z);
    }

    // Segment i of z (B[i] <= z < B[i + 1]) for -5.5 <= z < 11.5.
    static int Segment(float z) {
        int i = static_cast<int>((z - dBarkksTable[0]) * 2.0f);
        i = i < 0 ? 0 : (i > kToneCurvePoints - 2 ? kToneCurvePoints - 2 : i);
        while (i > 0 && z < dBarkksTable[i]) {
            --i;
        }
        while (i < kToneCurvePoints - 2 && z >= dBarkksTable[i + 1]) {
            ++i;
        }
        return i;
    }

    // The segment of z from a segment at or below it (z below 11.5).
    static int Advance(int segment, float z) {
        while (segment < kToneCurvePoints - 2 && z >= dBarkksTable[segment + 1]) {
            ++segment;
        }
        return segment;
    }

    float Interpolate(int i, float z) const {
        return m_Curve[i] + (m_Curve[i + 1] - m_Curve[i]) * (z - dBarkksTable[i]) * 2;
    }

    const float* Curve() const { return m_Curve; }

    // Raises mask[i] for bins a .. b - 1 to the curve at barks[i] - centre, offsets growing
    // with i (the segment is found once, or given as one at or below that of the first
    // offset on the table, and then only moves up); a bin already at or above `ceiling`,
    // which the curve does not reach there, is passed over. Returns the lowest mask value
    // of those bins afterwards.
    float RaiseAlong(float* mask, const float* barks, float centre, long a, long b, float ceiling,
                     int segment = -1) const {
        float lowest = INFINITY;
        for (long i = a; i < b; ++i) {
            if (mask[i] >= ceiling) {
                lowest = mask[i] < lowest ? mask[i] : lowest;
                continue;
            }
            const float z = barks[i] - centre;
            float v = 0.0f;
            if (!(z >= dBarkksTable[0])) {
                v = m_Curve[0];
            } else if (z >= dBarkksTable[kToneCurvePoints - 1]) {
                v = m_Curve[kToneCurvePoints - 1];
            } else {
                if (segment < 0) {
                    segment = Segment(z);
                }
                segment = Advance(segment, z);
                v = Interpolate(segment, z);
            }
            mask[i] = mask[i] < v ? v : mask[i];
            lowest = mask[i] < lowest ? mask[i] : lowest;
        }
        return lowest;
    }

private:
    float m_Curve[kToneCurvePoints] = {};
};

class CPsyMaskMaker {
public:
    CPsyMaskMaker() = default;
    CPsyMaskMaker(const CPsyMaskMaker&) = delete;
    CPsyMaskMaker& operator=(const CPsyMaskMaker&) = delete;

    // ---- Settings ----
    void SetCriticalRBandsType(ECriticalBandTypes type);  // only before Init
    // 0 < A <= 32769: normalisation A^2 and form 5, true; otherwise -1 and form 0, false.
    bool SetNormalizatoinCoefficient(float amplitude);

    void SetTimeShift(float ms) { m_TimeShift = ms; }

    void SetNLCMode(ENoiseLevelCalculationMode mode) { m_NLCMode = mode; }

    void SetTNSLevel(float dB) { m_TNSLevel = dB; }

    void SetFluidsLevelFlag(bool on) { m_IsFluidsLevel = on; }

    void SetHearingThresholdFlag(bool on) { m_IsHearingThreshold = on; }

    void SetHThreshShifterFlag(bool on) { m_IsHThreshShifter = on; }

    void SetLongTermHThreshFlag(bool on) { m_IsLongTermHThresh = on; }

    void SetShortTermHThreshFlag(bool on) { m_IsShortTermHThresh = on; }

    void SetTonesPartFlag(bool on) { m_IsTonesPart = on; }

    void SetNoisesPartFlag(bool on) { m_IsNoisesPart = on; }

    void SetPostMaskingFlag(bool on) { m_IsPostMasking = on; }

    void SetPreMaskingFlag(bool on) { m_IsPreMasking = on; }

    void SetPainThresholdFlag(bool on) { m_IsPainThreshold = on; }

    // ---- Life cycle and frames ----

    // Refused (false, nothing changed) when already initialised, n < 64 or rate < 4000 Hz.
    // The time shift defaults to n x 2000 / rate ms (one frame of 2n - 2 samples, about).
    bool Init(long n, float sampleRate, EInSpecFormType form);
    // One frame of n values in the input form; false (nothing done) when not initialised or
    // without a spectrum.
    bool ProcessOneFrame(const float* spectrum);

    // The mix mask of the last frame and the pre-mask for the frame before it, input form.
    const float* GetPRMask() const { return m_MixMask.empty() ? nullptr : m_MixMask.data(); }

    const float* GetPPreMask() const { return m_PreMask.empty() ? nullptr : m_PreMask.data(); }

    void ResetIt();

    // ---- Mapping ----
    float GetFrequencyByIndex(long k) const {
        return (static_cast<float>(k) - 0.5f) * m_BinSpacing;
    }

    long GetIndexByFrequency(float f) const;
    static float GetBarkByFrequency(float f);

    // ---- Parts of a frame, each with the effect it has inside ProcessOneFrame ----
    void LoadInSpectrum(const float* spectrum);
    void ProcessFluidsLevel();
    void ProcessHearingThreshold();
    void DivideForTonesAndNoises();
    void ProcessTonesPart();
    void ProcessNoisesPart();
    void MakeMixMask();
    void ApplayPostMask();
    void UpdatePostMask();
    void UpdatePreMask();
    void ProcessPainThreshold();
    void ExpandMask();
    // Raises noiseMask[k] by the spreading value of a noise masker of `level` dB at the Bark
    // value `centreBark`; returns that value.
    float MakeUnBandNoiseMask(long k, float centreBark, float level);
    void BuildIndexesToBarksArray();

    float GetPreMaskedPoint(float x) const;
    float GetPostMaskedPoint(float x) const;
    // Noise level of bins lo..hi of the noise map by the noise-level rule, and their sum of
    // positive values.
    float GetNoisePower(long lo, long hi) const;
    float GetNoiseIntPower(long lo, long hi) const;
    // The sum of the positive values of bins lo .. hi and their mean (0 without any).
    void PositiveSumAndMean(long lo, long hi, float& sum, float& mean) const;

    const TSourceBand* GetPBaseCriticalBands(ECriticalBandTypes type, long& count) const {
        return CCriticalBandsArray::GetPBaseCriticalBands(type, count);
    }

    // Splits n input values into tonal runs and the rest by level steps of tnsLevel dB.
    void SeparateAny(const float* in, float* tones, float* rest) const;

    // ---- Read access ----
    long GetBinCount() const { return m_BinCount; }

    float GetSampleRate() const { return m_SampleRate; }

    float GetTimeShift() const { return m_TimeShift; }

    EInSpecFormType GetForm() const { return m_Form; }

    long GetBaseBandCount() const { return m_BaseBandCount; }

    const CCriticalBandsArray& CriticalBands() const { return m_CriticalBands; }

    const CHThresholdShifter& Shifter() const { return m_Shifter; }

    const std::vector<float>& Levels() const { return m_Level; }

    const std::vector<float>& ToneMap() const { return m_ToneMap; }

    const std::vector<float>& NoiseMap() const { return m_NoiseMap; }

    const std::vector<float>& ToneMask() const { return m_ToneMask; }

    const std::vector<float>& NoiseMask() const { return m_NoiseMask; }

    const std::vector<float>& Barks() const { return m_Barks; }

private:
    friend struct TPsyMaskMakerAccess;  // CPsyMaskMaker_internal.h

    // One tonal masker of a frame with the highest value of its curve.
    struct TToneMasker {
        long bin;
        float level;
        float peak;
    };

    // One critical band of the noise stage with its noise level.
    struct TNoiseBand {
        long bin;  // the tone-map peak it is centred on (an index of the band list in the
                   // list of the loud bands)
        float level;
        float sum;  // the sum of the positive noise-map values of the band
    };

    // A value of the input form in dB (form 0 and 3 as they are).
    float LevelOf(float x) const;
    void ProcessTonesPartPlain();
    void ProcessNoisesPartPlain();
    void CollectNoiseBands();
    void NoiseOutsideBins(std::vector<long>& bins) const;

    EInSpecFormType m_Form = ISF_NONE;
    long m_BinCount = 0;
    float m_SampleRate = 0.0f;
    std::vector<float> m_Level;
    std::vector<float> m_NoiseMask;
    std::vector<float> m_ToneMask;
    std::vector<float> m_MixMask;
    std::vector<float> m_PrevToneMap;
    std::vector<float> m_ToneMap;
    std::vector<float> m_NoiseMap;
    float m_BinSpacing = 0.0f;
    CToneMaskProcessor m_ToneCurve;
    std::vector<float> m_Barks;
    CCriticalBandsArray m_CriticalBands;
    ECriticalBandTypes m_CriticalBandsType = CRB_FLETCHER;
    long m_BaseBandCount = 0;
    float m_TimeShift = 0.0f;
    std::vector<float> m_PreMask;
    std::vector<float> m_PostToneMask;
    std::vector<float> m_PostNoiseMask;
    float m_Normalisation = -1.0f;
    float m_TNSLevel = 0.0f;
    ENoiseLevelCalculationMode m_NLCMode = NLC_MEAN;
    CHThresholdShifter m_Shifter;
    CHearingThresholds m_Thresholds;

    bool m_IsFluidsLevel = true;
    bool m_IsHearingThreshold = true;
    bool m_IsHThreshShifter = true;
    bool m_IsLongTermHThresh = true;
    bool m_IsShortTermHThresh = true;
    bool m_IsTonesPart = true;
    bool m_IsNoisesPart = true;
    bool m_IsPostMasking = true;
    bool m_IsPreMasking = true;
    bool m_IsPainThreshold = true;

    // Per-bin values that depend only on the bin: the thresholds of hearing and pain and the
    // Bark value between the bin's two edges.
    std::vector<float> m_HearingByBin;
    std::vector<float> m_PainByBin;
    std::vector<float> m_EdgeBarks;
    bool m_BarksAscending = false;   // the windowed tonal evaluation needs ascending barks
    bool m_PlainEvaluation = false;  // the direct O(maskers x bins) evaluation, for checks

    // Scratch of the tonal and noise stages, sized at Init.
    std::vector<TToneMasker> m_Maskers;
    std::vector<long> m_MaskerOrder;  // maskers by descending whole dB of their peaks
    std::vector<long> m_LevelCounts;
    std::vector<float> m_BlockFloor;  // lowest mask value per block of bins
    std::vector<float> m_GroupFloor;  // lowest block floor per group of blocks
    std::vector<long> m_WindowLo;     // per bin: the bins of offsets -5.5 .. 11.5 Bark
    std::vector<long> m_WindowHi;
    std::vector<TNoiseBand> m_NoiseBands;
    std::vector<TNoiseBand> m_LoudBands;
    std::vector<long> m_OutsideBins;
    std::vector<long> m_PositiveBins;  // the bins of the positive noise-map values
    std::vector<float> m_PositiveValues;
};
