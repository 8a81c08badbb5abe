#pragma once
// The adaptive canceller of the "EchoEchoC" detector: a least-mean-squares FIR filter of 4000
// taps (500 ms at 8000 Hz) that predicts a signal from a reference, and its delay line CBuffer.
// Samples are scaled by 1/128 inside; the residual comes back in 16-bit units.

#include <cstdint>
#include <vector>

// A circular buffer of doubles; GetItem(0) is the newest item, GetItem(-1) the one before.
// Each item is also kept a second time, size places further on, so that the newest `size`
// items always lie in one run of memory (newest last) for the canceller's loops.
class CBuffer {
public:
    explicit CBuffer(int size);

    void AddItem(double x);
    double GetItem(int i) const;
    double GetMax() const;      // the largest magnitude of all items
    double GetAverage() const;  // the mean magnitude of all items

    int GetSize() const { return m_Size; }

    int GetPosition() const { return m_Position; }

    // The newest `size` items, oldest first: Run()[size - 1 - k] is GetItem(-k).
    const double* Run() const { return m_Items.data() + m_Position + 1; }

private:
    std::int32_t m_Size;
    std::int32_t m_Position = 0;
    std::vector<double> m_Items;  // 2 x size: item i at i and i + size
};

class CLinearEchoCanceller {
public:
    static constexpr double kDefaultBeta = 0.0009765625;  // 2^-10
    static constexpr int kDefaultTaps = 4000;

    CLinearEchoCanceller() { Init(kDefaultBeta, kDefaultTaps); }

    CLinearEchoCanceller(const CLinearEchoCanceller&) = delete;
    CLinearEchoCanceller& operator=(const CLinearEchoCanceller&) = delete;

    void Init(double beta, int taps);

    void Reset() { Init(kDefaultBeta, kDefaultTaps); }

    void SetBetta(double beta) { m_Beta = beta; }

    double* GetPBetta() { return &m_Beta; }

    // One step: far is the reference, near the signal to clean; returns the residual.
    short ProcessOne(short far, short near);
    // ProcessOne on two cancellers at once, a with (farA, nearA) and b with (farB, nearB): the
    // same numbers as a.ProcessOne then b.ProcessOne. The two estimates are independent chains
    // of additions, each in its own fixed order; one loop runs both so their latencies overlap.
    static void ProcessTwo(CLinearEchoCanceller& a, short farA, short nearA,
                           CLinearEchoCanceller& b, short farB, short nearB, short& residualA,
                           short& residualB);
    double EstimateEcho() const;
    void UpDateFilterCoefficients(double e);

    void Release() { delete this; }

    const std::vector<double>& GetCoefficients() const {
        Settle();
        return m_Coefficients;
    }

private:
    ~CLinearEchoCanceller() = default;
    friend struct TSCancellerRelease;

    // ProcessTwo leaves its coefficient update pending and makes it inside the next step's
    // estimate loop, tap by tap just before the tap is read; anything else that reads or
    // changes the coefficients makes the pending update first.
    void Settle() const;

    std::vector<CBuffer> m_DelayLine;  // one buffer (a vector so Init can replace it)
    mutable std::vector<double> m_Coefficients;
    mutable bool m_Pending = false;
    double m_PendingGain = 0.0;  // beta x (e x 2^-13) of the step that left it
    double m_Beta = kDefaultBeta;
    std::int32_t m_Taps = kDefaultTaps;
};

struct TSCancellerRelease {
    void operator()(CLinearEchoCanceller* c) const {
        if (c != nullptr) {
            c->Release();
        }
    }
};
