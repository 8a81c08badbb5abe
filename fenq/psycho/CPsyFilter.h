#pragma once
// The psychoacoustic filter: removes from a stream of power spectra what a listener would not
// hear. Each frame goes to the mask maker; its bins below the frame's masking threshold and
// the previous frame's bins below the new frame's pre-mask are set to 0. The spectrum handed
// back is the previous frame, so the filter runs one frame late.

#include "fenq/psycho/CPsyMaskMaker.h"

#include <vector>

class CPsyFilter {
public:
    // ---- Settings, forwarded to the mask maker ----
    void SetCriticalRBandsType(ECriticalBandTypes type) { m_Maker.SetCriticalRBandsType(type); }

    bool SetNormalizatoinCoefficient(float amplitude) {
        return m_Maker.SetNormalizatoinCoefficient(amplitude);
    }

    void SetTimeShift(float ms) { m_Maker.SetTimeShift(ms); }

    void SetNLCMode(ENoiseLevelCalculationMode mode) { m_Maker.SetNLCMode(mode); }

    void SetFluidsLevelFlag(bool on) { m_Maker.SetFluidsLevelFlag(on); }

    void SetHearingThresholdFlag(bool on) { m_Maker.SetHearingThresholdFlag(on); }

    void SetHThreshShifterFlag(bool on) { m_Maker.SetHThreshShifterFlag(on); }

    void SetLongTermHThreshFlag(bool on) { m_Maker.SetLongTermHThreshFlag(on); }

    void SetShortTermHThreshFlag(bool on) { m_Maker.SetShortTermHThreshFlag(on); }

    void SetTonesPartFlag(bool on) { m_Maker.SetTonesPartFlag(on); }

    void SetNoisesPartFlag(bool on) { m_Maker.SetNoisesPartFlag(on); }

    void SetPostMaskingFlag(bool on) { m_Maker.SetPostMaskingFlag(on); }

    void SetPreMaskingFlag(bool on) { m_Maker.SetPreMaskingFlag(on); }

    void SetPainThresholdFlag(bool on) { m_Maker.SetPainThresholdFlag(on); }

    void SetTNSLevel(float dB) { m_Maker.SetTNSLevel(dB); }

    // Also filter the complex spectra (2n values: real part of bin k at k, imaginary at 2n - k).
    void SetFullSizeMode(bool on) { m_FullSize = on; }

    // False when the filter already has its buffers or the mask maker refuses (n < 64, rate
    // below 4000 Hz, maker already initialised).
    bool Init(long n, float sampleRate, EInSpecFormType form);
    // One frame: n power values and, in full-size mode, 2n complex values. False when the
    // filter is not initialised or without a power spectrum.
    bool PutSpectrum(const float* power, const float* complex);
    // The filtered previous frame (the zeroed start buffer after the first frame).
    const float* GetPSpectrum() const;

    long GetNAvlSamples() const { return m_BinsSeen; }

    long GetNNullSamples() const { return m_BinsMasked; }

    long GetNPreNullSamples() const { return m_BinsPreMasked; }

    void SeparateAny(const float* in, float* tones, float* rest) const {
        m_Maker.SeparateAny(in, tones, rest);
    }

    void ResetIt();

    long GetBinCount() const { return m_BinCount; }

    CPsyMaskMaker& Maker() { return m_Maker; }

    const CPsyMaskMaker& Maker() const { return m_Maker; }

private:
    CPsyMaskMaker m_Maker;
    bool m_FullSize = false;
    long m_BinCount = 0;
    std::vector<float> m_PrevComplex;
    std::vector<float> m_PrevPower;
    std::vector<float> m_CurComplex;
    std::vector<float> m_CurPower;
    long m_BinsSeen = 0;
    long m_BinsMasked = 0;
    long m_BinsPreMasked = 0;
};
