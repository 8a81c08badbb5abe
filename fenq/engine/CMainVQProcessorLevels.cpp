// Levels, SNR and voice activity marks of the comparison engine. Every measurement runs the
// voice activity detector on frames of 10 ms (or 30 ms) of the file's own time, brought to
// 8000 Hz, over the usable length: the samples less two FFT halves, which keeps the frames clear
// of the half second of zeros that the store appends.

#include "fenq/engine/COneLineData.h"
#include "fenq/engine/CMainVQProcessor.h"
#include "fenq/engine/CMainVQProcessor_internal.h"
#include "libs/sources/common/CVAD.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Reduces a recording to one activity mark per 10 ms and to level figures, then turns marks into
// the number of parts, a similarity of two recordings and a share of active time. Audio passes
// through a frame reader that resamples each frame before a detector local to the call judges it.
// Marking takes two passes, since the first measures the mean level that sets the energy bound of
// the second; the raw marks are then smoothed in blocks and searched for the first and last
// activity. The later methods read only marks, so those must be filled first. Sample positions and
// mark indexes convert through the rate divided by 100.
constexpr int kOutRate = 8000;
constexpr int kShortFrame = CVAD::kFrameSize;  // 10 ms at 8000 Hz
constexpr int kLongFrame = CVAD::kWindowSize;  // 30 ms at 8000 Hz
constexpr int kMinRunMarks = 500;              // 5 s of marks between counted changes

// Interpolation taps by phase 0.0, 0.1, .. 1.0 (Q12). The conversion scales the one input
// sample at trunc(x) by the sum of a row; the taps are not spread over neighbours.
// clang-format off
constexpr int kTaps[11][5] = {
    {  0,    0, 4096,    0,    0},  // 0.0
    { 32, -245, 4044,  299,  -35},  // 0.1
    { 58, -432, 3892,  648,  -72},  // 0.2
    { 79, -560, 3643, 1040, -107},  // 0.3
    { 91, -629, 3303, 1468, -137},  // 0.4
    { 96, -640, 2880, 1920, -160},  // 0.5
    { 91, -596, 2385, 2385, -170},  // 0.6
    { 79, -503, 1833, 2851, -164},  // 0.7
    { 58, -367, 1238, 3303, -137},  // 0.8
    { 32, -195,  620, 3723,  -84},  // 0.9
    {  0,    0,    0, 4096,    0},  // 1.0
};
// clang-format on

constexpr std::array<int, 11> MakeRowSums() {
    std::array<int, 11> sums{};
    for (int r = 0; r < 11; ++r) {
        for (int t = 0; t < 5; ++t) {
            sums[static_cast<std::size_t>(r)] += kTaps[r][t];
        }
    }
    return sums;
}

// The sums run from 4094 to 4096 in Q12, so the phase changes the gain by less than 0.1 percent:
// row 0.2 gives 58 - 432 + 3892 + 648 - 72 = 4094.
constexpr std::array<int, 11> kRowSums = MakeRowSums();

// Frames of a 16-bit view, converted to 8000 Hz. A frame that would run past the view reads
// zeros there (file reads always leave room; samples set in memory may not).
class CFrameReader {
public:
    CFrameReader(CSmartSamples& store, int length, int outSize)
        : m_View(store.GetShortSamples()),
          m_Capacity(store.GetCapacity()),
          m_Rate(store.GetSampleRate()),
          m_Length(length),
          m_Out(static_cast<std::size_t>(outSize), 0) {}

    // The returned pointer leads into the reader's one output buffer, so the next call overwrites
    // it; use each frame before asking for another. The reader keeps the store's sample pointer,
    // capacity and rate from construction, so the samples must stay in place while it is used.
    const std::int16_t* At(std::int64_t start) {
        const std::int16_t* frame = nullptr;
        if (m_View != nullptr && start >= 0 && start + m_Length <= m_Capacity) {
            frame = m_View + start;
        } else {
            // Zeroing again on each call matters, because the buffer may still hold samples of an
            // earlier padded frame.
            m_Padded.assign(static_cast<std::size_t>(m_Length), 0);
            for (std::int64_t k = 0; k < m_Length; ++k) {
                const std::int64_t i = start + k;
                if (m_View != nullptr && i >= 0 && i < m_Capacity) {
                    m_Padded[static_cast<std::size_t>(k)] = m_View[i];
                }
            }
            frame = m_Padded.data();
        }
        CMainVQProcessor::ReSample(m_Rate, frame, m_Out.data(), m_Length,
                                   static_cast<int>(m_Out.size()));
        return m_Out.data();
    }

private:
    const std::int16_t* m_View;
    std::int64_t m_Capacity;
    int m_Rate;
    int m_Length;
    std::vector<std::int16_t> m_Out;
    std::vector<std::int16_t> m_Padded;
};

// Samples that the 10 ms and 30 ms frames may start below.
std::int64_t UsableLength(const CSmartSamples& store) {
    // Negative when the store holds fewer samples than the two halves, so callers test the sign or
    // rely on loops that then do not run.
    return static_cast<std::int64_t>(store.GetNSamples()) -
           2 * static_cast<std::int64_t>(store.GetFFTHalfBufferSize());
}

// Marks outside the vector read as pause, which lets callers compare recordings of unequal length
// without bounds checks.
std::int16_t MarkAt(const TVMarks& marks, std::int64_t k) {
    return (k >= 0 && k < static_cast<std::int64_t>(marks.size()))
               ? marks[static_cast<std::size_t>(k)]
               : std::int16_t{0};
}

}  // namespace

namespace vq_internal {

// Majority vote over blocks counted from mark 0, each overwritten with one value. With w = 5 a
// block needs three active marks. Marks must be 0 or 1, since they are summed.
void SmoothMarks(TVMarks& marks, int w) {
    if (w < 1) {
        return;
    }
    const auto k = static_cast<std::int64_t>(marks.size());
    for (std::int64_t b = 0; b < k; b += w) {
        const std::int64_t last = std::min<std::int64_t>(b + w, k);
        int active = 0;
        for (std::int64_t i = b; i < last; ++i) {
            active += marks[static_cast<std::size_t>(i)];
        }
        // The threshold stays w / 2 for a shorter last block: with w = 5, a remainder of two marks
        // becomes pause even if both are active.
        const std::int16_t mark = active > w / 2 ? 1 : 0;
        std::fill(marks.begin() + b, marks.begin() + last, mark);
    }
}

// Probes one mark per block, which is enough after SmoothMarks with the same w because a block is
// then uniform. The result is a mark index, or -1 when nothing is found or fewer than four marks
// exist; the last three marks are not starting candidates.
std::int64_t FindActivityStart(const TVMarks& marks, int w) {
    const auto k = static_cast<std::int64_t>(marks.size());
    if (k < 4 || w < 1) {
        return -1;
    }
    // With w = 1 a single active mark is not enough: three in a row start activity.
    for (std::int64_t i = 0; i < k - 3; i += w) {
        if (MarkAt(marks, i) > 0 &&
            (w >= 2 || (MarkAt(marks, i + 1) > 0 && MarkAt(marks, i + 2) > 0))) {
            return i;
        }
    }
    return -1;
}

// Steps back from the final mark, not from block borders, and returns the probed index itself: 12
// marks with w = 5 are probed at 11, then 6. Indexes 0 and 1 are not probed, so the look back at i
// - 2 stays in range.
std::int64_t FindActivityEnd(const TVMarks& marks, int w) {
    const auto k = static_cast<std::int64_t>(marks.size());
    if (k < 3 || w < 1) {
        return -1;
    }
    for (std::int64_t i = k - 1; i > 1; i -= w) {
        if (MarkAt(marks, i) > 0 &&
            (w >= 2 || (MarkAt(marks, i - 1) > 0 && MarkAt(marks, i - 2) > 0))) {
            return i;
        }
    }
    return -1;
}

}  // namespace vq_internal

// Returns how many samples were produced, at most outSize. The output is cleared even when the
// input is refused, so a caller that ignores the result still gets a defined frame.
int CMainVQProcessor::ReSample(int rate, const std::int16_t* in, std::int16_t* out, int count,
                               int outSize) {
    if (out == nullptr || outSize < 1) {
        return 0;
    }
    // Where fewer samples come out than the frame holds (79 of 80 at 11025 Hz), the rest is
    // silence rather than whatever an earlier frame left there.
    std::fill(out, out + outSize, std::int16_t{0});
    if (in == nullptr || count < 1 || rate < 1) {
        return 0;
    }
    if (rate == kOutRate) {
        const int n = std::min(count, outSize);
        std::copy(in, in + n, out);
        return n;
    }
    const double step = static_cast<double>(rate) / kOutRate;
    const double made = std::trunc(static_cast<double>(count) / step);
    const int m = made < outSize ? static_cast<int>(made) : outSize;
    double x = 0.0;
    for (int j = 0; j < m; ++j, x += step) {
        const double whole = std::trunc(x);
        // Rounds the fraction to the nearest tenth. A fraction of 0.96 gives row 10, which is why
        // the table has an eleventh row; the input sample remains the one at the whole part.
        const int row = static_cast<int>((x - whole) * 10.0 + 0.5);
        // Keeps the index inside the frame should rounding in the running sum carry x up to count.
        const int at = std::min(static_cast<int>(whole), count - 1);
        const std::int32_t v = kRowSums[static_cast<std::size_t>(row)] * std::int32_t{in[at]};
        // The product fits 32 bits, as 32768 * 4096 is 2^27. Output is limited to 32760 either
        // way, so a full-scale 32767 comes out as 32760. The shift below rounds down: 100 with a
        // row sum of 4095 gives 99.
        if (v >= 32761 * 4096) {
            out[j] = 32760;
        } else if (v < -32760 * 4096) {
            out[j] = -32760;
        } else {
            out[j] = static_cast<std::int16_t>(v >> 12);
        }
    }
    return m;
}

// Means of the detector's frame energies over all frames, over those judged voice and over the
// rest. A class without frames reports 0, and so do all three when there is nothing to measure.
void CMainVQProcessor::CalculatePowers(CSmartSamples* s, double& average, double& active,
                                       double& passive) {
    average = 0.0;
    active = 0.0;
    passive = 0.0;
    const std::int64_t usable = UsableLength(*s);
    const int f = s->GetSampleRate() / 100;
    if (usable <= 0 || f < 1) {
        return;
    }
    CVAD vad;
    vad.Init();
    CFrameReader frames(*s, f, kShortFrame);
    double all = 0.0;
    double voice = 0.0;
    double other = 0.0;
    std::int64_t allCount = 0;
    std::int64_t voiceCount = 0;
    std::int64_t otherCount = 0;
    for (std::int64_t i = 0; i < usable; i += f) {
        const bool decision = vad.GoOne(frames.At(i));
        // Must follow GoOne, so that the energy read belongs to the frame just judged.
        const double e = vad.GetPrevEnergy();
        all += e;
        ++allCount;
        if (decision) {
            voice += e;
            ++voiceCount;
        } else {
            other += e;
            ++otherCount;
        }
    }
    average = allCount > 0 ? all / static_cast<double>(allCount) : 0.0;
    active = voiceCount > 0 ? voice / static_cast<double>(voiceCount) : 0.0;
    passive = otherCount > 0 ? other / static_cast<double>(otherCount) : 0.0;
}

// Returns the spread between the loudest and quietest accepted 30 ms level. Levels of 30, 0.5 and
// 60 give floor 30, maximum 60, mean 45 and result 30, because 0.5 is skipped. Without an accepted
// level everything is 0.
double CMainVQProcessor::SNRProcessor(CSmartSamples* s, double& floor, double& maximum,
                                      double& mean) {
    floor = 0.0;
    maximum = 0.0;
    mean = 0.0;
    const std::int64_t usable = UsableLength(*s);
    const int f = s->GetSampleRate() / 100;
    if (usable < 0 || f < 1) {
        return 0.0;
    }
    CVAD vad;
    vad.Init();
    CFrameReader frames(*s, 3 * f, kLongFrame);
    std::int64_t counted = 0;
    for (std::int64_t i = 0; i < usable; i += 3 * static_cast<std::int64_t>(f)) {
        const double level = vad.GoPreEnergy(frames.At(i));
        // The negated form also drops a level that is not a number, which would otherwise spoil
        // the running mean.
        if (!(level > 1.0 && level < 140.0)) {
            continue;
        }
        ++counted;
        // Zero can serve as "not set yet" because accepted levels are above 1.
        if (floor == 0.0 || floor > level) {
            floor = level;
        }
        if (maximum == 0.0 || maximum < level) {
            maximum = level;
        }
        mean += (level - mean) / static_cast<double>(counted);
    }
    return maximum - floor;
}

// Returns the first active sample and sets end to the sample after the last active mark. A start
// of 0 can mean activity at once or none found; without a found end, end is the usable length.
// Marks must come in sized by the caller, as it is never resized here.
int CMainVQProcessor::ProcessVAD(CSmartSamples* s, TVMarks& marks, int& end) {
    const std::int64_t usable = UsableLength(*s);
    const int f = s->GetSampleRate() / 100;
    const auto size = static_cast<std::int64_t>(marks.size());

    if (m_IsShort) {
        // Short mode treats the whole usable length as active without running the detector; marks
        // beyond it keep their values.
        for (std::int64_t k = 0; k < size && k * f < usable; ++k) {
            marks[static_cast<std::size_t>(k)] = 1;
        }
        end = static_cast<int>(std::max<std::int64_t>(usable, 0));
        return 0;
    }
    if (usable <= 0 || f < 1) {
        end = s->GetNSamples();
        return 0;
    }

    // Energy bound of the detector: 0.85 of the mean 30 ms level (clamped to 5 .. 100 dB).
    double sum = 0.0;
    std::int64_t count = 0;
    {
        // This detector is separate from the marking one below, so nothing from the measuring pass
        // carries over into the decisions.
        CVAD vad;
        vad.Init();
        CFrameReader frames(*s, 3 * f, kLongFrame);
        for (std::int64_t i = 0; i < usable; i += 3 * static_cast<std::int64_t>(f)) {
            const double level = std::clamp(static_cast<double>(vad.GoPreEnergy(frames.At(i))),
                                            5.0, 100.0);
            sum += level;
            ++count;
        }
    }
    const double bound = count > 1 ? sum / static_cast<double>(count) : sum;

    CVAD vad;
    vad.Init();
    // Levels 2, 60 and 120 are clamped to 5, 60 and 100; their mean 55 gives a bound of 46.75.
    vad.SetEnergyBound(static_cast<float>(0.85 * bound));
    TVMarks raw;
    raw.reserve(static_cast<std::size_t>(usable / f + 1));
    {
        CFrameReader frames(*s, f, kShortFrame);
        for (std::int64_t i = 0; i < usable; i += f) {
            raw.push_back(vad.GoOne(frames.At(i)) ? 1 : 0);
        }
    }
    const auto k = static_cast<std::int64_t>(raw.size());

    const int w = m_Options.vMiter;
    // Smoothing has to precede both searches, which for w of 2 or more trust a single probed mark.
    // With w below 1 nothing is smoothed, both searches return -1 and the whole usable length is
    // kept.
    vq_internal::SmoothMarks(raw, w);
    const std::int64_t first = vq_internal::FindActivityStart(raw, w);
    const std::int64_t last = vq_internal::FindActivityEnd(raw, w);
    const int start = first >= 0 ? static_cast<int>(f * first) : 0;
    // Adding 1 makes the end exclusive: at 16000 Hz, marks 20 to 99 span samples 3200 to 16000. A
    // partly filled last frame can put it up to one step past the usable length.
    const std::int64_t found = last >= 0 ? f * (last + 1) : -1;

    // Only the overlap is copied, so a shorter caller vector loses the tail and a longer one keeps
    // its old values there.
    std::copy(raw.begin(), raw.begin() + std::min(k, size), marks.begin());
    end = static_cast<int>(found >= 0 ? found : std::max<std::int64_t>(usable, 0));
    return start;
}

// Sets m_Parts, either straight from an option within range or from the number of mark changes
// that follow a long steady run. The marks must already be those of this signal.
void CMainVQProcessor::CalculateNLinkPoints(CSmartSamples* s, int count, int start,
                                            const TVMarks& marks) {
    const int option = m_Options.nParts;
    if (option >= 1 && option <= kVQMaxParts) {
        m_Parts = option;
        return;
    }
    const int f = s->GetSampleRate() / 100;
    const std::int64_t usable =
        static_cast<std::int64_t>(count) - 2 * static_cast<std::int64_t>(s->GetFFTHalfBufferSize());
    double longest = kMinRunMarks;
    if (option == -2) {
        // The bound becomes a tenth of the span in units of 80 samples: 480000 samples give 600
        // marks.
        longest = std::trunc(static_cast<double>(usable - start) * 0.1 / 80.0);
    }
    int changes = 0;
    if (f >= 1) {
        std::int64_t index = start / f + 1;
        std::int16_t previous = MarkAt(marks, index - 1);
        std::int64_t run = 0;
        for (std::int64_t p = static_cast<std::int64_t>(start) + f; p < usable; p += f, ++index) {
            const std::int16_t mark = MarkAt(marks, index);
            if (mark != previous) {
                // The run counts repeats after its first mark, so with the bound of 500 it takes
                // 502 equal marks before a change counts. A long run reaching the end adds
                // nothing, since no change follows it.
                if (static_cast<double>(run) > longest) {
                    ++changes;
                }
                run = 0;
            } else {
                ++run;
            }
            previous = mark;
        }
    }
    // Zero or one counted change leaves one part; from two on the count itself is used, up to the
    // maximum.
    m_Parts = changes >= kVQMaxParts ? kVQMaxParts : (changes >= 2 ? changes : 1);
}

// Takes the better of two similarity scores: correlation of the marks side by side, and agreement
// after stretching the test's time to the source's. A correlation of 0.2 scores 0.6 and 80 equal
// marks of 100 score 0.9, so 0.9 is returned.
double CMainVQProcessor::ProcessVads(const TVMarks& sourceMarks, int sourceEnd, int sourceStart,
                                     const TVMarks& testMarks, int testEnd, int testStart,
                                     int sourceRate, int testRate) const {
    const int fs = sourceRate / 100;
    const int ft = testRate / 100;
    // The pass refuses spans below one 10 ms step before it gets here; a caller that does not
    // gets the neutral 0.5 instead of a division by zero.
    if (fs < 1 || ft < 1) {
        return 0.5;
    }
    const std::int64_t is = sourceStart / fs;
    const std::int64_t it = testStart / ft;

    // Only the marks both spans have are correlated, each counted from its own start.
    const std::int64_t n = std::min<std::int64_t>(sourceEnd / fs - is, testEnd / ft - it);
    COneLineData line;
    for (std::int64_t k = 0; k < n; ++k) {
        line.AddOneData(MarkAt(sourceMarks, is + k), MarkAt(testMarks, it + k));
    }
    // Single-precision sums can put a perfect correlation a hair above 1.
    const double c = std::clamp(static_cast<double>(line.GetCurResult()), -1.0, 1.0);
    const double a = 0.5 + 0.5 * c;

    const std::int64_t ns = (static_cast<std::int64_t>(sourceEnd) - sourceStart) / fs;
    const std::int64_t nt = (static_cast<std::int64_t>(testEnd) - testStart) / ft;
    if (ns <= 0) {
        return a;
    }
    // Test marks per source mark: 200 source marks against 210 test marks advance t by 1.05, so a
    // uniformly slower test still lines up.
    const double step = static_cast<double>(nt) / static_cast<double>(ns);
    std::int64_t equal = 0;
    std::int64_t all = 0;
    double t = static_cast<double>(it);
    for (std::int64_t p = sourceStart; p < sourceEnd; p += fs, t += step) {
        if (MarkAt(sourceMarks, p / fs) == MarkAt(testMarks, static_cast<std::int64_t>(t))) {
            ++equal;
        }
        ++all;
    }
    // Agreement is mapped to 0.5 .. 1, so once this score is computed the result cannot fall below
    // 0.5.
    const double b = all > 0 ? 0.5 + 0.5 * static_cast<double>(equal) / static_cast<double>(all)
                             : 0.5;
    return std::max(a, b);
}

// Only sets marks within the usable length; it neither clears nor resizes, so the caller supplies
// the size and the values beyond.
void CMainVQProcessor::FillVAD(CSmartSamples* s, TVMarks& marks) {
    const std::int64_t usable = UsableLength(*s);
    const int f = s->GetSampleRate() / 100;
    if (f < 1) {
        return;
    }
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(marks.size()) && k * f < usable; ++k) {
        marks[static_cast<std::size_t>(k)] = 1;
    }
}

// Gives the active share of the 10 ms steps from start as a percentage: 30 active of 120 give 25.
// When no step can be counted it returns false with ratio 0. Steps beyond the marks count as
// inactive.
bool CMainVQProcessor::ProcessASR(CSmartSamples* s, const CFFT* /*fft*/, int limit, int start,
                                  const TVMarks& marks, double& ratio) {
    const int f = s->GetSampleRate() / 100;
    ratio = 0.0;
    if (f < 1 || limit < 0) {
        return false;
    }
    const std::int64_t bound = std::min(limit, s->GetNSamples());
    std::int64_t active = 0;
    std::int64_t inactive = 0;
    for (std::int64_t p = start; p < bound; p += f) {
        if (MarkAt(marks, p / f) > 0) {
            ++active;
        } else {
            ++inactive;
        }
    }
    if (active + inactive == 0) {
        return false;
    }
    ratio = 100.0 * static_cast<double>(active) / static_cast<double>(active + inactive);
    return true;
}

// Feeds two sample runs to the same accumulator that ProcessVads uses for marks, but returns its
// result without clamping. With a null input or n below 1 no pair is added, and the result is that
// of an empty accumulator.
double CMainVQProcessor::VACorr(const std::int16_t* a, const std::int16_t* b, int n) {
    COneLineData line;
    for (int k = 0; a != nullptr && b != nullptr && k < n; ++k) {
        line.AddOneData(a[k], b[k]);
    }
    return line.GetCurResult();
}
