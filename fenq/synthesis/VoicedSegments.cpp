/*
 * Changes the duration of a voiced signal by resampling its long same-sign runs and copying the
 * short ones. FindStaticSegmentsV cuts the signal into runs; ProcessSegments checks that list
 * against the signal, derives one ratio for the long runs, and builds the result in a separate
 * buffer with UpdateOneSegment before swapping it in. The run list must therefore describe the
 * samples as they are at the call. The step helpers also work on their own, and the only shared
 * state is the constant settings.
 */
#include "fenq/synthesis/VoicedSegments.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

// A 25-sample run at the lowest ratio, 0.25, comes to 6.25 samples, which agrees with the minimum
// new length of 6. The last 0 leaves smoothing off.
const TPPrSettings dPPrSettings = {25, 0.25, 4.0, 40, 6, 0};

namespace {

short ClampToShort(int v) {
    return static_cast<short>(std::clamp(v, static_cast<int>(std::numeric_limits<short>::min()),
                                         static_cast<int>(std::numeric_limits<short>::max())));
}

// One forward pass bounds every step; the loop confirms it with a pass that changes nothing.
void BoundSteps(short* x, int n, int up, int down) {
    if (x == nullptr) {
        return;
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i + 1 < n; ++i) {
            // Each step is measured from the value just corrected, so a change carries forward:
            // with up = 4, {0, 10, 10} becomes {0, 4, 8}.
            const int step = x[i + 1] - x[i];
            // Within the 16-bit range: the bounded value lies between x[i] and x[i + 1].
            if (step > up) {
                x[i + 1] = static_cast<short>(x[i] + up);
                changed = true;
            } else if (step < down) {
                x[i + 1] = static_cast<short>(x[i] + down);
                changed = true;
            }
        }
    }
}

}  // namespace

int GetSign(short x) {
    return x >= 0 ? 1 : 0;
}

// The result needs an int: a jump from -32768 to 32767 is 65535.
int GetMaxDerivative(const short* x, int n) {
    int largest = 0;
    for (int i = 0; x != nullptr && i + 1 < n; ++i) {
        largest = std::max(largest, std::abs(x[i + 1] - x[i]));
    }
    return largest;
}

void GetMiniMaxDerivative(const short* x, int n, short& up, short& down) {
    // Both extremes start at 0, so up is never negative and down never positive, as the two-bound
    // CorrectDerivative requires.
    int rise = 0;
    int fall = 0;
    for (int i = 0; x != nullptr && i + 1 < n; ++i) {
        const int step = x[i + 1] - x[i];
        rise = std::max(rise, step);
        fall = std::min(fall, step);
    }
    up = ClampToShort(rise);
    down = ClampToShort(fall);
}

void CorrectDerivative(short* x, int n, short limit) {
    if (limit >= 0) {
        BoundSteps(x, n, limit, -limit);
    }
}

void CorrectDerivative(short* x, int n, short up, short down) {
    if (up >= 0 && down <= 0) {
        BoundSteps(x, n, up, down);
    }
}

std::vector<TStaticSegment> FindStaticSegmentsV(const short* x, short n, short& count) {
    std::vector<TStaticSegment> runs;
    count = 0;
    if (x == nullptr || n < 1) {
        return runs;
    }
    int start = 0;
    int peak = 0;
    // The extra turn at i == n closes the last run; that test comes first, so x[n] is not read.
    // {3, 5, -2, -4, 6} gives runs of 2, 2 and 1 samples.
    for (int i = 0; i <= n; ++i) {
        if (i == n || (i > start && GetSign(x[i]) != GetSign(x[start]))) {
            TStaticSegment run;
            run.start = static_cast<std::int16_t>(start);
            run.length = static_cast<std::int16_t>(i - start);
            run.sign = static_cast<std::int16_t>(GetSign(x[start]));
            run.peak = ClampToShort(peak);
            run.newLength = run.length;
            runs.push_back(run);
            start = i;
            peak = 0;
        }
        // Runs after the close above, because the sample that ends one run belongs to the next
        // one's peak.
        if (i < n) {
            peak = std::max(peak, std::abs(static_cast<int>(x[i])));
        }
    }
    if (runs.size() < 2) {
        runs.clear();
    }
    count = static_cast<short>(runs.size());
    return runs;
}

std::vector<short> UpdateOneSegment(const short* x, short length, short newLength) {
    std::vector<short> out;
    if (x == nullptr || length < 1 || newLength < 1) {
        return out;
    }
    out.resize(static_cast<std::size_t>(newLength));
    // Handled apart because den would be 0 for one output sample, and one input sample has no
    // right neighbour. A single output sample takes the last input value.
    if (newLength == 1 || length == 1) {
        std::fill(out.begin(), out.end(), x[0]);
        out.back() = x[length - 1];
        return out;
    }
    // Output sample j sits at j (length - 1) / (newLength - 1) of the input; integer arithmetic,
    // rounded half away from zero, so the result never leaves the span of its two neighbours.
    const std::int64_t den = newLength - 1;
    for (std::int64_t j = 0; j < newLength; ++j) {
        const std::int64_t pos = j * (length - 1);
        const std::int64_t i = pos / den;
        const std::int64_t rest = pos % den;
        const std::int64_t a = x[i];
        // The last output sample lands exactly on x[length - 1] with rest 0, so x[i + 1] is not
        // read past the end.
        const std::int64_t b = rest == 0 ? a : x[i + 1];
        const std::int64_t num = a * den + (b - a) * rest;
        // Division truncates toward zero, so negatives are rounded by magnitude: halfway between
        // -3 and -6 is -4.5, giving -5. A negative run thus never yields a 0, which would count as
        // the other sign.
        const std::int64_t rounded =
            num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den));
        out[static_cast<std::size_t>(j)] = static_cast<short>(rounded);
    }
    return out;
}

int ProcessSegments(std::vector<short>& x, short newLength, std::vector<TStaticSegment>& runs) {
    const TPPrSettings& settings = dPPrSettings;
    const auto refuse = [&runs]() {
        runs.clear();
        return -1;
    };
    const std::int64_t length = static_cast<std::int64_t>(x.size());
    if (length > std::numeric_limits<short>::max() ||
        runs.size() > static_cast<std::size_t>(settings.maxRuns)) {
        return refuse();
    }
    std::int64_t next = 0;
    std::int64_t longTotal = 0;
    for (const TStaticSegment& run : runs) {
        // Requires gapless, ordered, non-empty runs, which keeps the later reads through run.start
        // inside x.
        if (run.start != next || run.length < 1) {
            return refuse();
        }
        next += run.length;
        if (run.length >= settings.minLength) {
            longTotal += run.length;
        }
    }
    if (next != length || longTotal == 0) {
        return refuse();
    }
    // The copied runs use up part of the new length first. With 200 samples, 160 of them in long
    // runs, and newLength 280, the ratio is (280 - 40) / 160 = 1.5.
    const double ratio =
        static_cast<double>(newLength - (length - longTotal)) / static_cast<double>(longTotal);
    if (!(ratio >= settings.minRatio && ratio <= settings.maxRatio)) {
        return refuse();
    }
    std::vector<short> out;
    out.reserve(static_cast<std::size_t>(std::max<std::int64_t>(newLength, length)));
    // The long runs share the new length by their cumulative ends, so rounding does not add up.
    std::int64_t longBefore = 0;
    std::int64_t placedBefore = 0;
    for (TStaticSegment& run : runs) {
        const short* const from = x.data() + run.start;
        if (run.length < settings.minLength) {
            out.insert(out.end(), from, from + run.length);
            run.newLength = run.length;
            continue;
        }
        longBefore += run.length;
        // Two 25-sample runs at ratio 1.5 end at 38 and 75, so they get 38 and 37 samples;
        // rounding each alone would give 76 in total.
        const std::int64_t placed = std::llround(ratio * static_cast<double>(longBefore));
        const std::int64_t target =
            std::max<std::int64_t>(placed - placedBefore, settings.minNewLength);
        // Adds the length granted, not the one computed, so samples added by the minimum are taken
        // back from later runs.
        placedBefore += target;
        const std::vector<short> fitted = UpdateOneSegment(
            from, run.length,
            static_cast<short>(std::min<std::int64_t>(target, std::numeric_limits<short>::max())));
        out.insert(out.end(), fitted.begin(), fitted.end());
        run.newLength = static_cast<std::int16_t>(fitted.size());
    }
    if (settings.smooth != 0) {
        // x still holds the input here, so its largest step can serve as the bound.
        CorrectDerivative(out.data(), static_cast<int>(out.size()),
                          ClampToShort(GetMaxDerivative(x.data(), static_cast<int>(x.size()))));
    }
    // Until this swap x is untouched, which is what lets a refusal leave it unchanged. Afterwards
    // start and length in runs still refer to the old signal; only newLength describes the new
    // one.
    x.swap(out);
    return static_cast<int>(x.size());
}
