#include "detectors/CSReSampler.h"

#include "libs/sources/common/Tools/SampleSaturation.h"
#include "libs/sources/common/CFIRFilter.h"

#include <cstdlib>

CSReSampler::CSReSampler() = default;

CSReSampler::~CSReSampler() = default;

bool CSReSampler::Init(double source, double target, bool filter) {
    if (!(target > 0.0) || target > source || !(source / target <= kMaxRatio)) {
        return false;
    }
    m_SourceRate = source;
    m_TargetRate = target;
    m_Ratio = source / target;
    m_Position = 0.5;
    m_Count = 0;
    m_Ready = false;
    m_Filter.reset();
    if (m_Ratio != 1.0 && filter) {
        auto designed = std::make_unique<CFIRFilter>();
        if (designed->MakeLPFilter(source, 0.475 * target, 0.525 * target, 25) >= 1) {
            m_Filter = std::move(designed);
        }
    }
    m_Accepting = true;
    return true;
}

bool CSReSampler::PutSample(short sample) {
    if (!m_Accepting) {
        return m_Ready;
    }
    if (m_Ratio == 1.0) {
        m_Buffer[0] = sample;
        m_Ready = true;
        m_Accepting = false;
        return m_Ready;
    }
    if (m_Filter) {
        // A filter with gain above 1 saturates.
        sample = tools::SaturateToShort(m_Filter->fir_filter(static_cast<double>(sample)));
    }
    if (m_Count >= kBufferSize) {
        // Not reached: ConsumeUsed and kMaxRatio keep every group inside the buffer.
        return m_Ready;
    }
    m_Buffer[m_Count] = sample;
    if (m_Count > m_Position) {
        m_Ready = true;
        m_Accepting = false;
    }
    ++m_Count;
    return m_Ready;
}

short CSReSampler::GetSample() {
    if (!m_Ready) {
        return 0;
    }
    if (m_Ratio == 1.0) {
        m_Ready = false;
        m_Accepting = true;
        return m_Buffer[0];
    }
    short out = 0;
    if (m_Filter) {
        const int i = static_cast<int>(m_Position);
        const int next = i + 1 < kBufferSize ? i + 1 : i;
        const double a = m_Buffer[i];
        const double b = m_Buffer[next];
        out = static_cast<short>((m_Position - i) * (b - a) + a);
    } else {
        int best = 0;
        for (int k = 0; k < m_Count; ++k) {
            if (std::abs(static_cast<int>(m_Buffer[k])) >
                std::abs(static_cast<int>(m_Buffer[best]))) {
                best = k;
            }
        }
        out = m_Buffer[best];
    }
    m_Position += m_Ratio;
    ConsumeUsed();
    m_Ready = m_Position <= m_Count - 1;
    m_Accepting = m_Position > m_Count - 1;
    return out;
}

// Drops the samples before the read position. Once the position reaches the count the buffer is
// emptied; otherwise only the whole samples already passed go, which keeps every later output
// the same in interpolation, bounds the buffer for ratios close to 1 and keeps a peak a
// per-output maximum.
void CSReSampler::ConsumeUsed() {
    if (m_Position >= m_Count) {
        m_Position -= m_Count;
        m_Count = 0;
        if (m_Position < 0.0) {
            m_Position = 0.0;
        }
        return;
    }
    const int used = static_cast<int>(m_Position);
    if (used <= 0) {
        return;
    }
    for (int k = used; k < m_Count; ++k) {
        m_Buffer[k - used] = m_Buffer[k];
    }
    m_Count -= used;
    m_Position -= used;
}

int CSReSampler::ShiftAll() {
    const int old = m_Count;
    m_Position -= m_Count;
    m_Count = 0;
    if (m_Position < 0.0) {
        m_Position = 0.0;
    }
    return old;
}
