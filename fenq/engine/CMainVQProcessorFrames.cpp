// Part framing of the comparison engine: frames of N points (the FFT size) every h steps of
// 10 ms, each transformed into a power spectrum and added to the speech or the pause
// accumulator by the share of active marks it spans, and the background spectrum from the
// pause frames. With the psychoacoustic options on, each spectrum first goes through the
// psychoacoustic filter (one frame late) and the equal-loudness normaliser.

#include "fenq/engine/CMainVQProcessor.h"
#include "fenq/engine/CACorrProcessor.h"
#include "fenq/psycho/CVolumeNormalizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr float kFrameScale = kVQSpectrumAmplitude;
constexpr float kFromShort = 1.0f / 32768.0f;  // the store's float view of 16-bit samples
constexpr double kSpeechShare = 0.35;      // above: speech frame
constexpr double kBackgroundShare = 0.15;  // at most: background frame

// One frame spectrum at a time, into buffers allocated once per call.
class CFrameSpectra {
public:
    CFrameSpectra(CSmartSamples& store, const CFFT& fft)
        : m_Fft(fft),
          m_Samples(store.GetFloatSamples()),
          m_Capacity(store.GetCapacity()),
          m_N(fft.GetSize()),
          m_Frame(static_cast<std::size_t>(m_N), 0.0f),
          m_Power(static_cast<std::size_t>(m_N), 0.0f) {}

    // Over `count` 16-bit samples, seen as the store sees them (full scale 1.0).
    CFrameSpectra(const std::int16_t* samples, std::int64_t count, const CFFT& fft)
        : m_Fft(fft),
          m_Samples(nullptr),
          m_Shorts(samples),
          m_Capacity(count),
          m_N(fft.GetSize()),
          m_Frame(static_cast<std::size_t>(m_N), 0.0f),
          m_Power(static_cast<std::size_t>(m_N), 0.0f) {}

    // The windowed power spectrum of the N samples from `start`; samples past the store read
    // as 0. The first N / 2 + 1 values are written.
    float* At(std::int64_t start) {
        for (std::int64_t k = 0; k < m_N; ++k) {
            const std::int64_t i = start + k;
            m_Frame[static_cast<std::size_t>(k)] =
                (i >= 0 && i < m_Capacity) ? Sample(i) * kFrameScale : 0.0f;
        }
        m_Fft.ImposeWindow(m_Frame.data());
        m_Fft.Direct(m_Frame.data());
        m_Fft.Spectrum(m_Frame.data(), m_Power.data());
        return m_Power.data();
    }

    // The transformed frame of the last At (packed layout of CFFT).
    const float* Transformed() const { return m_Frame.data(); }

private:
    float Sample(std::int64_t i) const {
        if (m_Samples != nullptr) {
            return m_Samples[i];
        }
        return m_Shorts != nullptr ? static_cast<float>(m_Shorts[i]) * kFromShort : 0.0f;
    }

    const CFFT& m_Fft;
    const float* m_Samples;
    const std::int16_t* m_Shorts = nullptr;
    std::int64_t m_Capacity;
    std::int64_t m_N;
    std::vector<float> m_Frame;
    std::vector<float> m_Power;
};

// Share of active marks among the m marks from `first`; not a number when m is 0, and such a
// frame is a pause (no share can then be above a bound).
double ActivityShare(const TVMarks& marks, std::int64_t first, int m) {
    double sum = 0.0;
    for (std::int64_t k = first; k < first + m; ++k) {
        if (k >= 0 && k < static_cast<std::int64_t>(marks.size())) {
            sum += marks[static_cast<std::size_t>(k)];
        }
    }
    return m > 0 ? sum / m : std::numeric_limits<double>::quiet_NaN();
}

// The psychoacoustic stages of one call: the filter (when given, on and made for spectra of
// this size) and the normaliser (when on). The filter hands back the previous frame, so the
// first frame of a call yields nothing.
class CPsyStages {
public:
    CPsyStages(CPsyFilter* filter, bool isFilter, bool isNormaliser, int half, int rate)
        : m_Filter(isFilter && filter != nullptr && filter->GetBinCount() == half ? filter
                                                                                  : nullptr),
          m_IsNormaliser(isNormaliser),
          m_Half(half),
          m_Rate(static_cast<float>(rate)) {}

    // False when the frame yields no spectrum (the first one through the filter).
    bool Apply(float* power, const float* transformed) {
        if (m_Filter != nullptr) {
            m_Filter->PutSpectrum(power, transformed);
            if (m_First) {
                m_First = false;
                return false;
            }
            const float* filtered = m_Filter->GetPSpectrum();
            if (filtered != nullptr) {
                std::copy(filtered, filtered + m_Half, power);
            }
        }
        if (m_IsNormaliser) {
            // A rate below the normaliser's range leaves the spectrum as it is.
            m_Normaliser.Normalize(power, power, m_Half, m_Rate, ISF_POWER_AMP,
                                   kVQSpectrumAmplitude);
        }
        return true;
    }

private:
    CPsyFilter* m_Filter;
    bool m_IsNormaliser;
    int m_Half;
    float m_Rate;
    bool m_First = true;
    CVolumeNormalizer m_Normaliser;
};

}  // namespace

int CMainVQProcessor::GetHop(int n, int rate) const {
    const int f = rate / 100;
    const int m = f > 0 ? n / f : 0;
    // The speed is single precision and so is its product with the whole third of a frame.
    const float scaled = std::trunc(static_cast<float>(m / 3) * m_Options.fstCoefficient);
    return std::max(2, static_cast<int>(scaled));
}

int CMainVQProcessor::ProcessData(CSmartSamples* s, int end, int start, const CFFT* fft,
                                  CIntegrator* speech, CIntegrator* pause,
                                  CTVSNRBandsTable* speechSNR, CTVSNRBandsTable* pauseSNR,
                                  const TVMarks& marks, CPsyFilter* filter, TVLensData* counts) {
    const int n = fft->GetSize();
    const std::int64_t last = static_cast<std::int64_t>(end) - n;
    if (n < 1 || last < 0) {
        return -1;
    }
    const std::int64_t limit = std::min<std::int64_t>(last, s->GetNSamples());
    const int rate = s->GetSampleRate();
    const int f = rate / 100;
    const int m = f > 0 ? n / f : 0;
    const int hop = GetHop(n, rate);
    const int half = n / 2;
    const bool withSNR = m_Mode == 2 || m_Mode == 3;
    const std::int64_t firstMark = f > 0 ? start / f : 0;

    CFrameSpectra spectra(*s, *fft);
    CPsyStages stages(filter, m_Options.isPsyFilter, m_Options.isPsyNormer, half, rate);
    const std::int64_t frameStep = static_cast<std::int64_t>(hop) * f;
    for (std::int64_t k = 0, frameStart = start; f > 0 && frameStart < limit;
         ++k, frameStart += frameStep) {
        float* power = spectra.At(frameStart);
        if (!stages.Apply(power, spectra.Transformed())) {
            continue;
        }
        const double share = ActivityShare(marks, firstMark + k * hop, m);
        if (share > kSpeechShare) {
            speech->AddData(power);
            if (withSNR && speechSNR != nullptr) {
                for (int kind = 0; kind < kVQBandKinds; ++kind) {
                    speechSNR[kind].CalculateLogBands(power, half, false, false);
                }
            }
        } else {
            pause->AddData(power);
            if (withSNR && pauseSNR != nullptr) {
                for (int kind = 0; kind < kVQBandKinds; ++kind) {
                    pauseSNR[kind].CalculateLogBands(power, half, false, false);
                }
            }
        }
    }

    if (counts != nullptr) {
        *counts = TVLensData{};
        if (f > 0) {
            for (std::int64_t i = start / f; i < end / f; ++i) {
                const bool active =
                    i >= 0 && i < static_cast<std::int64_t>(marks.size()) &&
                    marks[static_cast<std::size_t>(i)] != 0;
                ++(active ? counts->active : counts->inactive);
            }
        }
    }
    return 0;
}

void CMainVQProcessor::ProcessAvlData(CSmartSamples* s, int start, int end, const CFFT* fft,
                                      CIntegrator* background, const TVMarks& marks,
                                      CPsyFilter* filter) {
    if (!m_Options.isAvlProcessor) {
        return;
    }
    const int n = fft->GetSize();
    if (n < 1) {
        return;
    }
    const std::int64_t limit = static_cast<std::int64_t>(end) - n;
    const int rate = s->GetSampleRate();
    const int f = rate / 100;
    const int m = f > 0 ? n / f : 0;
    const int hop = GetHop(n, rate);
    const int half = n / 2;
    const std::int64_t firstMark = f > 0 ? start / f : 0;

    CFrameSpectra spectra(*s, *fft);
    CPsyStages stages(filter, m_Options.isPsyFilter, m_Options.isPsyNormer, half, rate);
    const std::int64_t frameStep = static_cast<std::int64_t>(hop) * f;
    for (std::int64_t k = 0, frameStart = start; f > 0 && frameStart < limit;
         ++k, frameStart += frameStep) {
        // Only pause frames are transformed; a frame with more activity is skipped whole.
        if (ActivityShare(marks, firstMark + k * hop, m) > kBackgroundShare) {
            continue;
        }
        float* power = spectra.At(frameStart);
        if (!stages.Apply(power, spectra.Transformed())) {
            continue;
        }
        // Each background spectrum relative to its own bin 0, that bin included.
        power[0] = power[0] / (power[0] + 1.0f);
        const float divisor = power[0] + 1.0f;
        for (int i = 1; i <= half; ++i) {
            power[i] = power[i] / divisor;
        }
        background->AddData(power);
    }
}

void CMainVQProcessor::FillTables(const CIntegrator* spectrum, CTVBandsTable* tables, int n) {
    for (int i = 0; i < n; ++i) {
        tables[i].CalculateBands(spectrum);
    }
}

void CMainVQProcessor::FillLogTables(const CIntegrator* spectrum, CTVBandsTable* tables, int n) {
    for (int i = 0; i < n; ++i) {
        tables[i].CalculateLogBands(spectrum);
    }
}

void CMainVQProcessor::FillSLTables(const CIntegrator* spectrum, CTDBandsTable& table) {
    table.CalculateBands(spectrum);
}

void CMainVQProcessor::CompactBands(CTVBandsTable* a, const CTVBandsTable* b, int n) {
    for (int t = 0; t < n; ++t) {
        for (int i = 0; i < a[t].GetAmountOfBands(); ++i) {
            const double value = a[t][i].value;
            const double floor = b[t][i].value;
            a[t].SetBandValue(i, value >= floor ? value - floor : 0.0);
        }
    }
}

void CMainVQProcessor::ProcessCrData(CSmartSamples* s, CSmartSamples* t, const CFFT* fs,
                                     const CFFT* ft, CCorrelator* correlator,
                                     CCorrelator2D* correlator2D, const TVMarks& marks) {
    const int n = fs->GetSize();
    const int half = n / 2;
    if (n < 2 || ft->GetSize() != n || correlator2D->GetCount() != half) {
        return;
    }
    const int srcStep = s->GetSampleRate() / 100;
    const int tstStep = t->GetSampleRate() / 100;
    if (srcStep < 1 || tstStep < 1) {
        return;
    }
    const int hop = GetHop(n, s->GetSampleRate());
    CFrameSpectra source(*s, *fs);
    CFrameSpectra test(*t, *ft);
    for (std::int64_t mark = 0; mark < static_cast<std::int64_t>(marks.size()); mark += hop) {
        const std::int64_t ps = mark * srcStep;
        const std::int64_t pt = mark * tstStep;
        if (ps + n > s->GetNSamples() || pt + n > t->GetNSamples()) {
            break;
        }
        if (marks[static_cast<std::size_t>(mark)] <= 0) {
            continue;
        }
        // The two spectra live in the two helpers' own buffers.
        const float* x = source.At(ps);
        const float* y = test.At(pt);
        correlator2D->AddData(x, y);
        correlator->AddData(x, y, half);
    }
}

void CMainVQProcessor::ProcessACorrData(const std::int16_t* a, int aCount, const std::int16_t* b,
                                        int bCount, const CFFT* fft, const TVMarks& marks, int rate,
                                        CACorrProcessor* processor) {
    if (a == nullptr || b == nullptr || fft == nullptr || processor == nullptr) {
        return;
    }
    const int n = fft->GetSize();
    const int step = rate / 100;
    if (n < 2 || processor->GetCount() != n / 2 || step < 1) {
        return;
    }
    const int hop = GetHop(n, rate);
    CFrameSpectra first(a, aCount, *fft);
    CFrameSpectra second(b, bCount, *fft);
    const auto count = static_cast<std::int64_t>(marks.size());
    for (std::int64_t mark = 0; mark < count; mark += hop) {
        const std::int64_t at = mark * step;
        if (at + n > aCount || at + n > bCount) {
            break;
        }
        const bool active = marks[static_cast<std::size_t>(mark)] != 0 ||
                            (mark + 1 < count && marks[static_cast<std::size_t>(mark + 1)] != 0);
        if (!active) {
            continue;
        }
        // The two spectra live in the two helpers' own buffers.
        processor->AddOneData(first.At(at), second.At(at));
    }
}
