#pragma once
// Autocorrelation pitch tracker. Every 10 ms a Hann-windowed frame three pitch-floor periods
// long is autocorrelated through an FFT and divided by the window's own autocorrelation; the
// highest peaks of the lag range become pitch candidates beside one unvoiced candidate, and a
// lowest-cost path through the candidates (costs for voicing changes and octave jumps) gives
// one pitch per frame, 0 for unvoiced. Classify scores the track's mean pitch and mean pitch
// change against three voice models. The tracker carries its own complex type and recursive
// radix-2 FFT, so its numbers do not depend on the single-precision CFFT.
//
// Calling order per block: LoadData, GetWaveAbsMax, PrepareToMainLoop, MainFramesLoop,
// FindTheBestPath; then Classify, GetNFrames and GetSPitch. The object may be reused block
// after block. A block needs more than one frame length (400 samples at the defaults) of
// samples for frames to exist.

#include <cstdint>
#include <vector>

namespace pitch {

// A complex value of two doubles.
class complex {
public:
    complex() = default;

    explicit complex(double re) : m_Re(re) {}

    complex(double re, double im) : m_Re(re), m_Im(im) {}

    double re() const { return m_Re; }

    double im() const { return m_Im; }

    void set(double re, double im) {
        m_Re = re;
        m_Im = im;
    }

    void add_here(const complex& c) {
        m_Re += c.m_Re;
        m_Im += c.m_Im;
    }

    void sub_here(const complex& c) {
        m_Re -= c.m_Re;
        m_Im -= c.m_Im;
    }

    void sub_here_re(double x) { m_Re -= x; }

    void mult_here(const complex& c) {
        const double re = m_Re;
        m_Re = re * c.m_Re - m_Im * c.m_Im;
        m_Im = re * c.m_Im + m_Im * c.m_Re;
    }

    void mult_here_re(double x) {
        m_Re *= x;
        m_Im *= x;
    }

    void set_sub_here(const complex& a, const complex& b) {
        m_Re = a.m_Re - b.m_Re;
        m_Im = a.m_Im - b.m_Im;
    }

    // One butterfly: reads (cos, sin) from the table and advances it by two; with
    // t = other * (cos + i sin): other = this - t, this = this + t.
    void setComplexExp_multiply_here(const double*& table, complex& other) {
        complex t(table[0], table[1]);
        table += 2;
        t.mult_here(other);
        other.set_sub_here(*this, t);
        add_here(t);
    }

private:
    double m_Re = 0.0;
    double m_Im = 0.0;
};

// Mean of both parts; (0, 0) for n < 1.
complex complex_array_mean(const complex* x, std::int64_t n);
// Mean of the squared real parts (the mean is not removed); 0 for n < 1.
double array_variance(const complex* x, std::int64_t n);

// Twiddle factors for an n-point transform, in the order the recursion consumes them:
// n log2(n) doubles, (cos, sin) pairs of -2 pi k / m for every sub-transform of size m.
std::vector<double> calc_exp(std::int64_t n);

// Radix-2 decimation in time of n = 2^p values, by recursion, with the table of calc_exp(n).
// The inverse negates the input's imaginary parts in place and scales the output by 1/n.
void fft(complex* in, complex* out, std::int64_t n, bool inverse, const std::vector<double>& table);

// The transform of fft() done in place stage by stage (the inputs in bit-reversed order, then
// the butterflies of every size m for all sub-transforms at once): the same butterflies on the
// same twiddle values, so the same numbers to the bit, without recursion or allocation.
class CFFTPlan {
public:
    // For n = 2^p; a plan of size 0 transforms nothing.
    void Build(std::int64_t n);

    std::int64_t Size() const { return m_N; }

    // out = fft(in) (in is left as it is, out must not be in). Only the outputs 0 .. keep - 1
    // are made (keep >= n: all): butterflies whose results no kept output needs are skipped;
    // the other outputs are left undefined.
    void Transform(const complex* in, complex* out, bool inverse, std::int64_t keep) const;

private:
    std::int64_t m_N = 0;
    std::vector<std::int32_t> m_Reversed;  // input index of each output position
    std::vector<double> m_Twiddles;        // sizes 2, 4, .., n: m/2 (cos, sin) pairs each
};

// n values with pad zeros around them: pad/2 before, the rest after.
std::vector<complex> zeros(const complex* x, std::int64_t n, std::int64_t pad);
// The same padding up to the next power of two.
std::vector<complex> zeros_up_to_2_pow(const complex* x, std::int64_t n);
// The smallest power of two at least n (1 for n < 2).
std::int64_t next_2_pow(std::int64_t n);

double rect_win(std::int64_t i, std::int64_t n);
double hann_win(std::int64_t i, std::int64_t n);
double hamming_win(std::int64_t i, std::int64_t n);
double gaussian_win(std::int64_t i, std::int64_t n, double sigma);

// Base-2 logarithm.
double lb(double x);

}  // namespace pitch

struct TPitchClass {
    std::int32_t pitchClass = 2;  // 0, 1, 4 a voice model; 2 no usable voicing; 3 too little
    double confidence = 95.0;     // percent
    double meanPitch = 0.0;       // Hz; a plain sum where too few frames are voiced
    double meanPitchChange = 0.0;
    double pitchEnergy = 1.0;  // 1 + sum of squared voiced frequencies
    double changeEnergy = 1.0;
};

// Statistics of a pitch track (voiced frames only). Differences are taken between consecutive
// voiced frames, as magnitudes; counts are divided by the frame count.
struct TPitchFreqParams {
    bool valid = false;  // the track has frames
    double meanFreq = 0.0;
    double meanSquareFreq = 0.0;
    double minFreq = 0.0;
    double maxFreq = 0.0;
    double meanDelta = 0.0;
    double meanSquareDelta = 0.0;
    double minDelta = 0.0;
    double maxDelta = 0.0;
    double meanDelta2 = 0.0;
    double meanSquareDelta2 = 0.0;
    double minDelta2 = 0.0;
    double maxDelta2 = 0.0;
    double voicedShare = 0.0;
    double pairsShare = 0.0;
    double triplesShare = 0.0;
};

class CPitchProcessor {
public:
    static constexpr int kCandidates = 15;
    static constexpr double kEmpty = -99999.0;

    CPitchProcessor() = default;

    // The next block loaded starts `offset` values later in the same stream than the block
    // analysed last (0: at the same place). Once this has been called, each MainFramesLoop
    // keeps a copy of its block and candidates, and frames of the next block whose values
    // equal, to the bit, those of a frame of that block at that place take that frame's
    // candidates instead of being analysed again; a wrong offset only costs the time.
    void SetBlockOffset(std::int64_t offset) {
        m_BlockOffset = offset;
        m_KeepLastBlock = true;
    }

    // Frames of the last MainFramesLoop taken from the block before.
    std::int64_t GetReusedFrames() const { return m_ReusedFrames; }

    void SetSampleRate(double rate) { m_Rate = rate; }

    // Taken only when 0 < floor < ceiling < 4000; the lag range follows the current rate.
    void SetPitchBounds(double floor, double ceiling);

    // Each loaded value is the mean of up to two samples from here on.
    void LoadData(const short* x, long n);
    void GetWaveAbsMax();
    void PrepareToMainLoop();
    void MainFramesLoop();
    void FindTheBestPath();
    TPitchClass Classify() const;

    std::int64_t GetNFrames() const { return m_NFrames; }

    // The chosen frequency of frame i, 0 for unvoiced or out of range.
    double GetSPitch(long i) const;
    // At least one voiced and one unvoiced frame.
    bool IsSpeech() const;
    TPitchFreqParams CalculateFreqParams() const;
    static void UpdateAvgODisp(double x, double& mean, double& meanSquare, double& min, double& max,
                               double& count);
    // One value per line; false when the file cannot be written.
    bool WritePitchToFile(const char* path) const;

    std::int64_t GetFrameLength() const { return m_FrameLength; }

    std::int64_t GetHop() const { return m_Hop; }

    std::int64_t GetFFTSize() const { return m_FFTSize; }

    std::int64_t GetShortestLag() const { return m_MinLag; }

    std::int64_t GetLongestLag() const { return m_MaxLag; }

    double GetGlobalPeak() const { return m_GlobalPeak; }

    // Candidate k of frame f: real part the frequency in Hz, imaginary part the strength.
    pitch::complex GetCandidate(std::int64_t f, int k) const;

    static double transitionCost(double f1, double f2, double vuCost, double jumpCost);

private:
    // What the candidates of a frame depend on besides its values.
    struct TFrameGeometry {
        std::int64_t frameLength = 0;
        std::int64_t hop = 0;
        std::int64_t fftSize = 0;
        std::int64_t minLag = 0;
        std::int64_t maxLag = 0;
        double rate = 0.0;
        double pitchFloor = 0.0;
        bool operator==(const TFrameGeometry& o) const;
    };

    // Windowed, zero-padded autocorrelation of W values, normalised at lag 0, into m_Corr; only
    // the lags 0 .. keep - 1 are made. False when the lag-0 value is 0. peak receives the
    // largest magnitude of the windowed values.
    bool zeros_and_cov_est(const double* x, std::int64_t keep, double& peak);
    std::int64_t FrameStart(std::int64_t f, std::int64_t n) const;
    // The frame of the last block that holds the same values as frame f, or -1.
    std::int64_t ReusableFrame(std::int64_t f) const;
    void AnalyseFrame(std::int64_t f);
    // transitionCost between two voiced candidates, by their lags (kept once computed).
    double JumpCost(std::int32_t lag1, std::int32_t lag2);
    // transitionCost from candidate i of one frame to candidate j of the next.
    double Transition(const pitch::complex* prev, const std::int32_t* prevLags, int i,
                      const pitch::complex* cur, const std::int32_t* curLags, int j);
    void UpdateLags();

    int m_AveragingLength = 2;
    double m_PitchFloor = 60.0;
    double m_PitchCeiling = 1200.0;
    double m_SilenceThreshold = 0.03;
    double m_VoicingThreshold = 0.45;
    double m_OctaveCost = 0.01;
    double m_TimeStep = 0.01;
    double m_WindowCorrFloor = 0.001;
    double m_VoicedUnvoicedCost = 0.14;
    double m_OctaveJumpCost = 0.35;
    double m_Rate = 8000.0;

    std::int64_t m_N = 0;
    std::vector<double> m_Signal;  // the loaded values: real parts only, 8 bytes a sample
    double m_GlobalPeak = 0.0;
    std::int64_t m_FrameLength = 0;
    std::int64_t m_Hop = 0;
    std::int64_t m_NFrames = 0;
    std::int64_t m_FFTSize = 0;
    std::vector<pitch::complex> m_WindowCorr;
    std::vector<pitch::complex> m_Candidates;  // m_NFrames rows of kCandidates
    std::int64_t m_MinLag = 6;
    std::int64_t m_MaxLag = 133;
    std::vector<double> m_Track;
    std::vector<double> m_Costs;
    std::vector<std::int32_t> m_Back;
    std::vector<double> m_Twiddles;  // of calc_exp, for the window autocorrelation
    std::int64_t m_TwiddleSize = 0;

    // Tables and work arrays of the frame analysis, made once per geometry.
    pitch::CFFTPlan m_Plan;
    std::vector<double> m_Hann;         // W window values
    std::vector<double> m_OctaveTerms;  // octave cost x log2(t x pitch floor) by lag
    std::vector<double> m_Frame;
    std::vector<pitch::complex> m_Input;
    std::vector<pitch::complex> m_Spectrum;
    std::vector<pitch::complex> m_Corr;
    std::vector<double> m_Strengths;
    std::vector<char> m_Available;
    std::vector<std::int32_t> m_Lags;  // per candidate: its lag, 0 unvoiced, -1 empty
    std::vector<double> m_LocalPeaks;  // per frame
    std::vector<double> m_JumpCosts;   // by lag pair, computed when first needed (NaN before)
    std::int64_t m_JumpLags = 0;       // lags per row of m_JumpCosts

    // The last block, for the frames that a block shares with it.
    std::int64_t m_BlockOffset = 0;
    bool m_KeepLastBlock = false;  // SetBlockOffset was called
    bool m_HaveLastBlock = false;  // the copies below hold an analysed block
    std::int64_t m_ReusedFrames = 0;
    TFrameGeometry m_Geometry;
    TFrameGeometry m_LastGeometry;
    std::int64_t m_LastN = 0;
    std::int64_t m_LastNFrames = 0;
    std::vector<double> m_LastSignal;
    std::vector<pitch::complex> m_LastCandidates;
    std::vector<std::int32_t> m_LastLags;
    std::vector<double> m_LastLocalPeaks;
};
