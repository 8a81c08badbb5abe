/*
 * Filters random noise through one band-pass after another and shapes it with a sine, passing
 * finished blocks to a sink that copies them into memory or writes them to a file. Both render
 * calls use one band renderer, which borrows the calling CSignalBands as its modulator, so a
 * render changes that object's phase. The size call counts the samples without rendering. Noise
 * comes from the program-wide rand sequence, so a second render continues that sequence and does
 * not repeat the first.
 */
#include "fenq/synthesis/CSignalBands.h"

#include "libs/sources/common/CFIRFilter.h"
#include "libs/sources/common/Tools/OutputFile.h"
#include "libs/sources/common/Tools/SampleSaturation.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAttenuation = 20.0;  // dB
constexpr double kTailSeconds = 5.1;
constexpr int kNoiseMask = 0x7FFF;  // 15 bits: the filtered noise stays inside 16 bits

const TSignalModel* FindModel(int model) {
    return (model >= 0 && model < kSignalModelsCount) ? &dSignalModelsOne[model] : nullptr;
}

// Renders a model band by band, handing each finished stretch to `sink(samples, count)`; the
// filter's input history carries over from one band into the next. False when a design fails or
// the sink refuses.
class CBandRenderer {
public:
    explicit CBandRenderer(CSignalBands& modulator) : m_Modulator(modulator) {}

    template <typename Sink>
    bool Render(const TSignalModel& model, int rate, Sink&& sink) {
        // Done once per render, not per band, so the last step of one band can still hand leftover
        // phase to the first step of the next.
        m_Modulator.ResetModulator();
        std::vector<std::int16_t> block(static_cast<std::size_t>(rate));
        for (int b = 0; b < model.bandCount; ++b) {
            const int c = model.bands[b].centre;
            const int w = model.bands[b].width;
            const int lo = c - w / 2;
            const int hi = c + w / 2;
            // Each edge gets a slope reaching e to both sides: centre 1000 and width 200 give lo
            // 900, hi 1100, e 25, hence slopes 875 to 925 and 1075 to 1125.
            const int e = w / 8;
            if (m_Filter.MakeBPFilter(rate, lo - e, lo + e, hi - e, hi + e, kAttenuation) < 1) {
                return false;
            }
            ReplayHistory();
            for (int s = 0; s < model.stepCount; ++s) {
                const TModulationStep& st = model.steps[s];
                // Must truncate exactly as BandSamples does, because the memory sink relies on
                // that total and checks no bounds itself.
                const int n = static_cast<int>(st.duration * rate);
                m_Modulator.InitModulator(st, rate);
                int done = 0;
                while (done < n) {
                    // The block holds one second, so a 2.5 s step at 8000 Hz goes out as 8000,
                    // 8000 and 4000 samples.
                    const int chunk = std::min(rate, n - done);
                    for (int i = 0; i < chunk; ++i) {
                        const double noise = Noise();
                        const double filtered = m_Filter.fir_filter(noise);
                        // The 15-bit noise never reaches the 16-bit limits.
                        block[static_cast<std::size_t>(i)] =
                            tools::SaturateToShort(filtered * m_Modulator.GetModuleCoeff());
                    }
                    if (!sink(block.data(), chunk)) {
                        return false;
                    }
                    done += chunk;
                }
            }
            std::fill(block.begin(), block.end(), std::int16_t{0});
            if (!sink(block.data(), rate)) {  // one second of silence
                return false;
            }
        }
        return true;
    }

private:
    double Noise() {
        // The mask gives the same range whatever the platform's RAND_MAX; the values run from 0 to
        // 49150.5.
        const double x = (std::rand() & kNoiseMask) * 1.5;
        m_Recent[m_Next] = x;
        m_Next = (m_Next + 1) % m_Recent.size();
        if (m_Filled < m_Recent.size()) {
            ++m_Filled;
        }
        return x;
    }

    // A new design starts with an empty history: feed it the latest inputs again, so the band
    // continues from the noise of the previous one.
    void ReplayHistory() {
        // Zero for the first band, as no noise has been drawn yet.
        const std::size_t n =
            std::min(m_Filled, static_cast<std::size_t>(m_Filter.GetAmountOfFilterCoefficients()));
        for (std::size_t k = n; k > 0; --k) {
            // Runs from the oldest input to the newest; adding the ring size first keeps the
            // unsigned index from wrapping below zero. The filter outputs are dropped.
            const std::size_t at = (m_Next + m_Recent.size() - k) % m_Recent.size();
            m_Filter.fir_filter(m_Recent[at]);
        }
    }

    CSignalBands& m_Modulator;
    CFIRFilter m_Filter;
    std::array<double, 2 * CFIRFilter::kMaxHalfLength + 1> m_Recent{};
    std::size_t m_Next = 0;
    std::size_t m_Filled = 0;
};

// Two bands with one 1.5 s step at 8000 Hz give 2 x (12000 + 8000) = 40000.
long long BandSamples(const TSignalModel& model, int rate) {
    long long total = 0;
    for (int b = 0; b < model.bandCount; ++b) {
        for (int s = 0; s < model.stepCount; ++s) {
            total += static_cast<int>(model.steps[s].duration * rate);
        }
        total += rate;
    }
    return total;
}

}  // namespace

int CSignalBands::GetSignalSize(int margin, int model, int rate) {
    ResetModulator();
    const TSignalModel* m = FindModel(model);
    if (m == nullptr || rate < 1 || rate > INT_MAX / 1000) {
        return -1;
    }
    const long long size =
        static_cast<long long>(kTailSeconds * rate) + margin + BandSamples(*m, rate);
    return (size < 0 || size > INT_MAX) ? -1 : static_cast<int>(size);
}

bool CSignalBands::GetSignalSamples(std::int16_t* out, int count, int model, int rate) {
    const TSignalModel* m = FindModel(model);
    // The count need only cover the bands and their silences, not the tail.
    if (out == nullptr || m == nullptr || rate < 1 || rate > INT_MAX / 1000 ||
        BandSamples(*m, rate) > count) {
        return false;
    }
    int position = 0;
    CBandRenderer renderer(*this);
    return renderer.Render(*m, rate, [&](const std::int16_t* samples, int n) {
        std::copy(samples, samples + n, out + position);
        position += n;
        return true;
    });
}

bool CSignalBands::WriteSignalSamples(const char* path, int model, int rate) {
    const TSignalModel* m = FindModel(model);
    if (path == nullptr || m == nullptr || rate < 1 || rate > INT_MAX / 1000) {
        return false;
    }
    // Moved into place only when whole: a failure leaves an earlier file as it was.
    tools::COutputFile output;
    if (!output.Open(path)) {
        return false;
    }
    std::FILE* const file = output.Get();
    CBandRenderer renderer(*this);
    const bool rendered = renderer.Render(*m, rate, [&](const std::int16_t* samples, int n) {
        return std::fwrite(samples, sizeof(std::int16_t), static_cast<std::size_t>(n), file) ==
               static_cast<std::size_t>(n);
    });
    return rendered && output.Commit();
}

void CSignalBands::InitModulator(const TModulationStep& step, int rate) {
    const int n = static_cast<int>(step.duration * rate);
    // At 8000 Hz a 2 s step ends at phase 16000; a following 1.5 s step starts at 4000, a 3 s step
    // at 0.
    m_Phase = m_Phase > step.duration * rate ? m_Phase - n : 0;
    // One half wave lasts rate / frequency samples, so the loudness swells `frequency` times a
    // second.
    m_Step = kPi / (rate / step.frequency);
}

double CSignalBands::GetModuleCoeff() {
    return std::sin(m_Phase++ * m_Step);
}
