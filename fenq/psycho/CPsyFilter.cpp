/*
 * Silences masked bins in a stream of spectra, holding two frames at a time. PutSpectrum turns the
 * last frame into the previous one, stores the new one, has the mask maker judge it and zeroes
 * bins in both, so a frame is handed out only after its successor has tested it too. Full-size
 * mode has to be chosen before Init, which sizes the complex buffers, and ResetIt clears it.
 */
#include "fenq/psycho/CPsyFilter.h"

#include <algorithm>

bool CPsyFilter::Init(long n, float sampleRate, EInSpecFormType form) {
    if (!m_CurPower.empty() || !m_Maker.Init(n, sampleRate, form)) {
        return false;
    }
    m_BinCount = n;
    const auto size = static_cast<std::size_t>(n);
    m_PrevPower.assign(size, 0.0f);
    m_CurPower.assign(size, 0.0f);
    if (m_FullSize) {
        m_PrevComplex.assign(2 * size, 0.0f);
        m_CurComplex.assign(2 * size, 0.0f);
    }
    return true;
}

bool CPsyFilter::PutSpectrum(const float* power, const float* complex) {
    if (power == nullptr || m_CurPower.empty() || (m_FullSize && complex == nullptr)) {
        return false;
    }
    const long n = m_BinCount;
    if (m_FullSize) {
        m_PrevComplex.swap(m_CurComplex);
        std::copy(complex, complex + 2 * n, m_CurComplex.begin());
    }
    m_PrevPower.swap(m_CurPower);
    std::copy(power, power + n, m_CurPower.begin());
    if (!m_Maker.ProcessOneFrame(m_CurPower.data())) {
        return false;
    }
    const float* mask = m_Maker.GetPRMask();
    const float* preMask = m_Maker.GetPPreMask();
    if (m_FullSize) {
        // Tested before the power loops write their zeros: a dB level of -5 under a mask of -3
        // would become 0 and no longer count as masked.
        for (long k = 1; k < n; ++k) {
            const auto i = static_cast<std::size_t>(k);
            const auto mirror = static_cast<std::size_t>(2 * n - k);
            if (m_CurPower[i] < mask[k]) {
                m_CurComplex[i] = 0.0f;
                m_CurComplex[mirror] = 0.0f;
            }
            if (m_PrevPower[i] < preMask[k]) {
                m_PrevComplex[i] = 0.0f;
                m_PrevComplex[mirror] = 0.0f;
            }
        }
    }
    m_BinsSeen += n;
    for (long k = 1; k < n; ++k) {
        float& x = m_CurPower[static_cast<std::size_t>(k)];
        if (x < mask[k]) {
            x = 0.0f;
            ++m_BinsMasked;
        }
    }
    for (long k = 1; k < n; ++k) {
        float& x = m_PrevPower[static_cast<std::size_t>(k)];
        if (x < preMask[k]) {
            // Bins already 0, such as those the frame's own mask removed, are not counted a second
            // time.
            if (x != 0.0f) {
                ++m_BinsPreMasked;
            }
            x = 0.0f;
        }
    }
    return true;
}

const float* CPsyFilter::GetPSpectrum() const {
    // The next PutSpectrum reuses this buffer for its new frame, so fetch the pointer again after
    // each one.
    const std::vector<float>& out = m_FullSize ? m_PrevComplex : m_PrevPower;
    return out.empty() ? nullptr : out.data();
}

void CPsyFilter::ResetIt() {
    for (std::vector<float>* a : {&m_PrevComplex, &m_PrevPower, &m_CurComplex, &m_CurPower}) {
        std::vector<float>().swap(*a);
    }
    m_FullSize = false;
    m_BinCount = 0;
    m_BinsSeen = 0;
    m_BinsMasked = 0;
    m_BinsPreMasked = 0;
    m_Maker.ResetIt();
}
