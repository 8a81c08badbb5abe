#pragma once
// Linear-phase FIR filter designed by the window method with a Kaiser window
// (low-pass, high-pass, band-pass, band-stop), and the filter itself with its own
// input history. Band edges are in Hz, the stop-band attenuation in dB. The object
// owns its taps and history; a design call replaces both.

#include <array>
#include <cstdint>
#include <vector>

// Negative results of the design calls. The values are fixed: callers keep and
// print them, and TranslateError maps them to their texts.
enum EFIRFilterError : std::int32_t {
    FIR_ERR_UNKNOWN = 0,
    FIR_ERR_LP_TOO_LONG = -1,
    FIR_ERR_HP_TOO_LONG = -2,
    FIR_ERR_BP_WIDTHS_DIFFER = -3,
    FIR_ERR_BP_TOO_LONG = -4,
    FIR_ERR_BS_WIDTHS_DIFFER = -5,
    FIR_ERR_BS_TOO_LONG = -6,
    FIR_ERR_LP_PASS_NOT_POSITIVE = -7,
    FIR_ERR_LP_PASS_ABOVE_NYQUIST = -8,
    FIR_ERR_LP_STOP_BELOW_PASS = -9,
    FIR_ERR_LP_STOP_ABOVE_NYQUIST = -10,
    FIR_ERR_ATTENUATION_TOO_LOW = -11,
    FIR_ERR_ATTENUATION_TOO_HIGH = -12,
    FIR_ERR_HP_STOP_NOT_POSITIVE = -14,
    FIR_ERR_HP_STOP_ABOVE_NYQUIST = -15,
    FIR_ERR_HP_PASS_BELOW_STOP = -16,
    FIR_ERR_HP_PASS_ABOVE_NYQUIST = -17,
    FIR_ERR_BP_STOP1_NOT_POSITIVE = -18,
    FIR_ERR_BP_STOP1_ABOVE_NYQUIST = -19,
    FIR_ERR_BP_PASS1_BELOW_STOP1 = -20,
    FIR_ERR_BP_PASS1_ABOVE_NYQUIST = -21,
    FIR_ERR_BP_PASS2_BELOW_PASS1 = -22,
    FIR_ERR_BP_PASS2_ABOVE_NYQUIST = -23,
    FIR_ERR_BP_STOP2_BELOW_PASS2 = -24,
    FIR_ERR_BP_STOP2_ABOVE_NYQUIST = -25,
    FIR_ERR_BS_PASS1_NOT_POSITIVE = -26,
    FIR_ERR_BS_PASS1_ABOVE_NYQUIST = -27,
    FIR_ERR_BS_STOP1_BELOW_PASS1 = -28,
    FIR_ERR_BS_STOP1_ABOVE_NYQUIST = -29,
    FIR_ERR_BS_STOP2_BELOW_STOP1 = -30,
    FIR_ERR_BS_STOP2_ABOVE_NYQUIST = -31,
    FIR_ERR_BS_PASS2_BELOW_STOP2 = -32,
    FIR_ERR_BS_PASS2_ABOVE_NYQUIST = -33,
};

class CFIRFilter {
public:
    static constexpr int kMaxHalfLength = 500;
    static constexpr int kErrorsNamesCount = 34;  // codes 0 .. -33

    CFIRFilter() = default;
    ~CFIRFilter() = default;
    CFIRFilter(const CFIRFilter&) = delete;
    CFIRFilter& operator=(const CFIRFilter&) = delete;
    CFIRFilter(CFIRFilter&&) = default;
    CFIRFilter& operator=(CFIRFilter&&) = default;

    // Each returns the number of taps N (at least 1) or a negative EFIRFilterError.
    // A failed design leaves the object without taps.
    int MakeLPFilter(double rate, double pass, double stop, double A);
    int MakeHPFilter(double rate, double stop, double pass, double A);
    int MakeBPFilter(double rate, double stop1, double pass1, double pass2, double stop2, double A);
    int MakeBSFilter(double rate, double pass1, double stop1, double stop2, double pass2, double A);

    // One sample in, one filtered sample out. Without taps the result is 0.
    double fir_filter(double x);
    float fir_filter(float x);
    // In place over n samples; 16-bit results are limited to the short range and
    // truncated toward zero.
    void fir_filter(double* buf, int n);
    void fir_filter(float* buf, int n);
    void fir_filter(short* buf, int n);

    void ReSetHistory();

    int GetAmountOfFilterCoefficients() const { return m_N; }

    double GetFilterCoefficient(int i) const;
    static const char* TranslateError(int code);
    void Release();

    // Modified Bessel function I0 by its power series.
    static double izero(double x);

    // Design steps without argument checks, on normalised edges (f / rate). They set
    // beta, M and N and the ideal half response but neither reset the object nor
    // build taps. They return N, or the length code when M falls outside 0 .. 500.
    int CreateLPFilter(double A, double n_pass, double n_stop);
    int CreateHPFilter(double A, double n_stop, double n_pass);
    int CreateBPFilter(double A, double edge1, double edge2, double edge3, double edge4);
    int CreateBSFilter(double A, double edge1, double edge2, double edge3, double edge4);
    // Sets beta, M and N for attenuation A and normalised transition width; returns N.
    int filter_length(double A, double width);

    static const char* const pErrorsNames[kErrorsNamesCount];

private:
    // False when the half length M lies outside 0 .. kMaxHalfLength.
    bool SetLength(double A, double width);
    void FillFilterCoefficients();
    void BuildTaps();

    std::array<double, kMaxHalfLength + 1> m_IdealHalf{};
    std::array<double, kMaxHalfLength + 1> m_WindowHalf{};
    std::array<double, kMaxHalfLength + 1> m_WindowedHalf{};
    std::int32_t m_M = 0;
    std::int32_t m_N = 0;
    double m_Beta = 0.0;
    std::vector<double> m_Taps;
    std::vector<double> m_History;  // oldest first
};
