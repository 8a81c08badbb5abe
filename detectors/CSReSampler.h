#pragma once
// Per-channel downsampler of the detectors from the input rate to 8000 Hz. With its anti-alias
// filter it interpolates linearly at a fractional read position; without one it picks the
// sample of largest magnitude, so clipped and stuck peaks survive. The 64-sample buffer is
// never written past its end. Owns its filter.

#include <array>
#include <memory>

class CFIRFilter;

class CSReSampler {
public:
    static constexpr int kBufferSize = 64;
    // Largest source/target ratio whose sample groups fit the buffer.
    static constexpr double kMaxRatio = kBufferSize - 1;

    CSReSampler();
    ~CSReSampler();
    CSReSampler(const CSReSampler&) = delete;
    CSReSampler& operator=(const CSReSampler&) = delete;

    // False when target exceeds source (or the ratio exceeds kMaxRatio).
    bool Init(double source, double target, bool filter);
    // Takes one input sample; returns true when an output sample is waiting.
    bool PutSample(short sample);
    // The waiting output sample, or 0 when none is waiting.
    short GetSample();
    // Drops the buffered samples; returns how many there were.
    int ShiftAll();

    bool HasFilter() const { return m_Filter != nullptr; }

    int GetCount() const { return m_Count; }

    double GetRatio() const { return m_Ratio; }

private:
    void ConsumeUsed();

    double m_SourceRate = 0.0;
    double m_TargetRate = 0.0;
    double m_Ratio = 1.0;
    double m_Position = 0.5;
    std::array<short, kBufferSize> m_Buffer{};
    int m_Count = 0;
    bool m_Ready = false;
    bool m_Accepting = false;
    std::unique_ptr<CFIRFilter> m_Filter;
};
