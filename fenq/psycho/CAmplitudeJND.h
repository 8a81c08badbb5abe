#pragma once
// Amplitude just-noticeable differences (JND) against frequency for one base level, and the
// quantisation of spectra into steps of half a JND, which the comparison uses for its level
// gradations. Levels in dB, JND curves in percent of the base level.

#include "fenq/psycho/PsyTables.h"
#include "fenq/psycho/PsyTypes.h"

#include <memory>

class CAmplitudeJND {
public:
    // Builds the curve for a level of 0 .. 140 dB; false (not ready) outside that range.
    bool Init(double level, EInSpecFormType form, double amplitude);

    // The curve at f (%), flat beyond its ends; 1.0 when not ready.
    double GetJNDPercent(double f) const;
    // The JND at f in dB (percent of the base level), handed back in the stored form.
    double GetJNDValue(double f) const;
    // A dB value in the stored form.
    double ExpandSample(double x) const;

    // The n values of x in dB by their form (0 for a value not above 0 in forms 1, 4 and 5),
    // or null for a form without a conversion.
    static std::unique_ptr<double[]> LoadInSpectrum(const double* x, int n, EInSpecFormType form,
                                                    double amplitude);
    // The base level of one spectrum: its peak plus 0.3 of the mean excess of the rest; -1
    // for a form without a conversion.
    static double CalculateBaseVolume(const double* x, int n, EInSpecFormType form,
                                      double amplitude);

    bool IsReady() const { return m_Ready; }

    double GetBaseLevel() const { return m_BaseLevel; }

private:
    double m_BaseLevel = 0.0;
    double m_Curve[kJNDPoints] = {};
    EInSpecFormType m_Form = ISF_NONE;
    double m_Amplitude = 0.0;
    bool m_Ready = false;
};

// Quantises both spectra in place into whole half-JND steps at their common base level (the
// larger of the two). False, both untouched, for a form without a conversion, a negative base
// level or a common level above 140 dB.
bool TranslateTwoSpectrumsToLevels(double* source, int sourceCount, double sourceRate, double* test,
                                   int testCount, double testRate, EInSpecFormType form,
                                   double amplitude);
// The same for one spectrum at its own base level.
bool TranslateSpectrumToLevels(double* x, int n, double rate, EInSpecFormType form,
                               double amplitude);
