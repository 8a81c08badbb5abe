/*
 * Recognises two-tone keys by measuring periods: the input is smoothed, halved in rate and split
 * into a row and a column path, and the time between rising zero crossings on each path is matched
 * against period bands. Decode does this sample by sample and calls Decide at every fourth one,
 * which turns steady codes into events with positions. Filter, tracker and decision state carries
 * over between Decode calls, so a stream has to be fed in order. The Set methods clear that state
 * and load the bands and the key map.
 */
#include "detectors/CSDTMFReceiver.h"

#include <cmath>
#include <cstdlib>

namespace {

// 32-bit two's-complement arithmetic, as the receiver's registers behave: products and sums
// that leave the range wrap instead of being undefined.
std::int32_t Wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

std::int32_t Mul(std::int32_t a, std::int32_t b) {
    return Wrap(static_cast<std::int64_t>(a) * b);
}

std::int32_t Add(std::int32_t a, std::int32_t b) {
    return Wrap(static_cast<std::int64_t>(a) + b);
}

std::int32_t Sub(std::int32_t a, std::int32_t b) {
    return Wrap(static_cast<std::int64_t>(a) - b);
}

std::int32_t Abs(std::int32_t a) {
    // The most negative value has no positive counterpart in 32 bits and comes back unchanged, so
    // the result can be negative.
    return Wrap(std::llabs(static_cast<std::int64_t>(a)));
}

constexpr std::int32_t kDefaultMap[CSDTMFReceiver::kKeysCount] = {1, 2, 3, 10, 4,  5, 6,  11,
                                                                  7, 8, 9, 12, 14, 0, 15, 13};
constexpr std::int32_t kNoCode = 17;
constexpr int kColumnBands = 4;

// The first band of [first, first + 4) whose open period range holds p: its index, or -1.
int FindBand(const std::array<TSOneFreqFData, CSDTMFReceiver::kBandsCount>& bands, int first,
             std::int32_t p) {
    // Both limits are excluded, so a band whose lower equals its upper never matches.
    for (int b = first; b < first + kColumnBands; ++b) {
        const TSOneFreqFData& band = bands[static_cast<std::size_t>(b)];
        if (band.lower < p && p < band.upper) {
            return b;
        }
    }
    return -1;
}

}  // namespace

// Restarts the receiver completely, sample counter included, so later event positions count from 1
// again.
void CSDTMFReceiver::SetDefault() {
    m_S = 0;
    m_Y.fill(0);
    m_Z.fill(0);
    m_R.fill(0);
    m_Cz = -8252;
    m_W.fill(0);
    m_Q.fill(0);
    m_Cw = 1516;
    m_Column = TSTracker();
    m_Row = TSTracker();
    m_AbsN = 0;
    m_NFraction = 0;
    m_N = 0;
    m_E = 0;
    for (int i = 0; i < kKeysCount; ++i) {
        m_Map[static_cast<std::size_t>(i)] = kDefaultMap[i];
    }
    m_Events.fill(TSDTMFEvent{});
    m_RowCode = kNoCode;
    m_ColumnCode = kNoCode;
    m_Hold = 40;
    m_Run = 0;
    // The last and the confirmed code start out different and above 16, so no event can be written
    // before a real code has been confirmed.
    m_LastCode = 19;
    m_ConfirmedCode = 20;
    m_Duration = 0;
    m_Level = false;
    m_Code = 0;
    m_SampleCounter = 0;
    m_EventStart = 0;
    m_EventEnd = 0;
    for (int b = 0; b < kBandsCount; ++b) {
        m_Bands[static_cast<std::size_t>(b)] = dDefaultBands[b];
    }
}

// Either pointer may be null; that table then keeps its defaults.
void CSDTMFReceiver::SetFromTable(const TSOneFreqFData* bands, const std::int32_t* map) {
    SetDefault();
    if (map != nullptr) {
        for (int i = 0; i < kKeysCount; ++i) {
            m_Map[static_cast<std::size_t>(i)] = map[i];
        }
    }
    if (bands != nullptr) {
        for (int b = 0; b < kBandsCount; ++b) {
            m_Bands[static_cast<std::size_t>(b)] = bands[b];
        }
    }
}

// With any of the arrays missing, the defaults stay in force. The first four frequencies are the
// columns and the rows follow, the order in which Decode searches the bands.
void CSDTMFReceiver::SetFromFrequencies(const std::int64_t* frequencies,
                                        const std::int64_t* tolerances, const std::int32_t* map) {
    SetDefault();
    if (frequencies == nullptr || tolerances == nullptr || map == nullptr) {
        return;
    }
    for (int i = 0; i < kKeysCount; ++i) {
        m_Map[static_cast<std::size_t>(i)] = map[i];
    }
    for (int b = 0; b < kBandsCount; ++b) {
        m_Bands[static_cast<std::size_t>(b)] =
            Calc_OneFrequencyCoefficients(frequencies[b], tolerances[b]);
    }
}

// Turns f Hz with tolerance t, in 1/256 of a percent, into period limits in 1/256 of a sample at
// 4000 Hz. For f = 1000 and t = 512, d is 20, lower is 1024000 / 1020 = 1003 and upper is 1024000
// / 980 = 1044.
TSOneFreqFData CSDTMFReceiver::Calc_OneFrequencyCoefficients(std::int64_t f, std::int64_t t) {
    constexpr double kStep = 0.001575795;  // radians per Hz at 4000 Hz
    const std::int64_t d = f * t / 25600;
    if (f - d <= 0 || f + d <= 0) {
        return TSOneFreqFData{};  // no period band for a frequency at or below zero
    }
    TSOneFreqFData band{};
    band.lower = 1024000 / (f + d);
    band.upper = 1024000 / (f - d);
    const double lo = static_cast<double>(f - d);
    const double hi = static_cast<double>(f + d);
    const double span = 4000.0 / lo - 4000.0 / hi;
    if (span != 0.0) {
        band.slope = static_cast<std::int64_t>((std::cos(kStep * lo) - std::cos(kStep * hi)) *
                                               32768.0 / span);
    }
    band.coefficient = static_cast<std::int64_t>(16384.0 * std::cos(kStep * lo));
    return band;
}

// Closes one period at a rising zero crossing. f is the part of the current step, in 1/256, that
// lies after the crossing: it is taken off the finished period and starts the next one, so no time
// is lost between them.
void CSDTMFReceiver::Crossing(TSTracker& t, std::int32_t f) {
    t.fraction = f;
    t.average = Add(Sub(t.counter, f), t.average) >> 1;
    t.lowByte = (((t.average & 255) + (t.lowByte & 255)) >> 1) | (t.average & 65280);
    t.counter = f;
}

// Returns the number of events written. Each call fills m_Events from the first entry again, so
// earlier events must be taken out before the next call.
int CSDTMFReceiver::Decode(const short* samples, int n) {
    int written = 0;
    for (int p = 0; p < n; ++p) {
        // The 1-based position in the whole stream. Testing this and not p keeps the halving of
        // the rate in step across blocks of odd length.
        const std::int64_t i = m_SampleCounter + 1 + p;
        m_S = (m_S - samples[p]) >> 1;
        if (i % 2 != 0) {
            continue;
        }
        // The decimated history is a delay line, so that both filters are true notches.
        m_Y[3] = m_Y[2];
        m_Y[2] = m_Y[1];
        m_Y[1] = m_Y[0];
        m_Y[0] = m_S;
        const std::int32_t a = Add(m_Y[0], m_Y[2]) >> 1;

        // Row path: the column tone notched out.
        for (std::size_t k = 4; k > 0; --k) {
            m_Z[k] = m_Z[k - 1];
        }
        m_Z[0] = Sub(a, Mul(m_Cz, m_Y[1]) >> 15);
        m_R[2] = m_R[1];
        m_R[1] = m_R[0];
        // The row code is still the one from the previous step; with no row found it is 17 and the
        // second difference is used.
        if (m_RowCode < 10) {
            m_R[0] = Add(Sub(m_Z[1], Add(m_Z[4], m_Z[3])), m_Z[0]) >> 2;
        } else {
            m_R[0] = Sub(m_Z[0], m_Z[2]) >> 1;
        }

        // Column path: the row tone notched out.
        for (std::size_t k = 4; k > 0; --k) {
            m_W[k] = m_W[k - 1];
        }
        m_W[0] = Sub(a, Mul(m_Cw, m_Y[1]) >> 15);
        const std::int32_t q = Add(Sub(Sub(m_W[3], m_W[4]), m_W[1]), m_W[0]);
        m_Q[2] = m_Q[1];
        m_Q[1] = m_Q[0];
        m_Q[0] = q >> 2;

        // Column tracker, 64-bit crossing fraction and smoothing.
        m_Column.counter = m_Column.counter < kMaxPhase - 256 ? m_Column.counter + 256 : kMaxPhase;
        if (m_Q[1] < 0 && m_Q[0] >= 0) {
            const std::int64_t out = m_Q[0];
            // The divisor is positive because the signs differ. Going from -100 to 300 gives 300 *
            // 256 / 400 = 192, so the crossing lay 64/256 into the step.
            const std::int64_t f = (out << 8) / (out - m_Q[1]);
            Crossing(m_Column, Wrap(f));
        }
        {
            // Runs at every step, not just at crossings, mixing about a tenth of the tracked value
            // into nine tenths of the old period. From 0 towards 846 the first step gives 846 *
            // 6552 >> 16 = 84.
            const std::int64_t sum = static_cast<std::int64_t>(m_Column.lowByte) * 6552 +
                                     static_cast<std::int64_t>(m_Column.period) * 58982;
            m_Column.period = sum >= 2000LL * 65536 ? 2000 : Wrap(sum >> 16);
        }

        // Row tracker, in 32-bit arithmetic.
        m_Row.counter = m_Row.counter < kMaxPhase - 256 ? m_Row.counter + 256 : kMaxPhase;
        if (m_R[1] < 0 && m_R[0] >= 0) {
            const std::int32_t num =
                Wrap(static_cast<std::int64_t>(static_cast<std::uint32_t>(m_R[0]) << 8));
            const std::int32_t den = Sub(m_R[0], m_R[1]);
            std::int32_t f = 0;
            if (den != 0) {
                f = Wrap(static_cast<std::int64_t>(num) / den);
            }
            Crossing(m_Row, f);
        }
        {
            const std::int32_t sum = Add(Mul(m_Row.lowByte, 6572), Mul(m_Row.period, 58962));
            m_Row.period = sum >= 4000 * 65536 ? 4000 : sum >> 16;
        }

        // Codes: the band found in one group tunes the other group's notch.
        const int column = FindBand(m_Bands, 0, m_Column.period);
        m_ColumnCode = kNoCode;
        // Without a matching band only the code is reset; the other path keeps its last
        // coefficient.
        if (column >= 0) {
            m_ColumnCode = dBandCodes[column];
            m_Cz = Wrap(m_Bands[static_cast<std::size_t>(column)].coefficient);
        }
        const int row = FindBand(m_Bands, kColumnBands, m_Row.period);
        m_RowCode = kNoCode;
        if (row >= 0) {
            m_RowCode = dBandCodes[row];
            m_Cw = Wrap(m_Bands[static_cast<std::size_t>(row)].coefficient);
        }
        m_Code = m_RowCode + m_ColumnCode;

        // Level against the noise floor. The products are taken in 64 bits: a loud signal puts
        // them past 2^31, and a wrapped level or floor breaks one key into many events.
        const std::int32_t e = Add(Add(Abs(m_Y[0]), Abs(m_Y[1])), Abs(m_Y[2]));
        // For a constant e the level settles near 0.95 e within a few dozen steps, while the floor
        // below creeps towards 850 / 600 = 1.42 e. The floor therefore overtakes the level of a
        // long steady tone, which then counts as quiet.
        m_E = Wrap((static_cast<std::int64_t>(m_E) * 58980 + static_cast<std::int64_t>(e) * 6256) >>
                   16);
        m_Level = m_AbsN < m_E;

        if (i % 4 == 0) {
            // Decide gets the floor from before this update, the value m_Level was just compared
            // with.
            const std::int32_t absN = m_AbsN;
            const std::int64_t next = static_cast<std::int64_t>(e) * 850 +
                                      static_cast<std::int64_t>(m_N) * 64936 +
                                      ((static_cast<std::int64_t>(m_NFraction) * 64936) >> 16);
            m_N = Wrap(next >> 16);
            // The remainder is carried so that small levels still add up: with e = 50 each update
            // adds 42500, below 65536, and the floor reaches 1 at the second update.
            m_NFraction = static_cast<std::int32_t>(next & 65535);
            m_AbsN = Abs(m_N);
            Decide(i, absN, written);
        }
    }
    m_SampleCounter += n;
    return written;
}

void CSDTMFReceiver::Decide(std::int64_t i, std::int32_t absN, int& written) {
    if (m_Code < kNoCode && absN < m_E) {
        m_Hold = 20;
        if (m_Code == m_LastCode) {
            // A new code sets the run to 0, eleven repeats raise it to 11 and the twelfth confirms
            // it, so the event start lies 48 samples after the code was first seen. Later full
            // runs add 11 each to the duration.
            if (m_Run < 11) {
                ++m_Run;
            } else {
                if (m_Code == m_ConfirmedCode) {
                    m_Duration = Add(m_Duration, m_Run);
                } else {
                    m_Duration = m_Run;
                    m_EventStart = i;
                    m_EventEnd = i;
                    m_ConfirmedCode = m_Code;
                }
                m_Run = 0;
            }
        } else {
            if (m_Run > 0 && m_ConfirmedCode == m_LastCode) {
                m_Duration = Add(m_Duration, m_Run);
            }
            m_Run = 0;
        }
        m_LastCode = m_Code;
        return;
    }
    // A partial run still counts towards the confirmed key. The last code is kept, so the same key
    // can go on after a short dropout.
    if (m_Run > 0 && m_ConfirmedCode == m_LastCode) {
        m_Duration = Add(m_Duration, m_Run);
    }
    m_Run = 0;
    if (m_Hold == 0) {
        // Only a duration of 26 or more gives an event, and one beyond the array's room is
        // dropped. The state is reset either way.
        if (m_Duration > 25 && m_ConfirmedCode >= 1 && m_ConfirmedCode <= kKeysCount &&
            written < kEventsCount) {
            TSDTMFEvent& event = m_Events[static_cast<std::size_t>(written++)];
            event.key = m_Map[static_cast<std::size_t>(m_ConfirmedCode - 1)];
            event.start = m_EventStart;
            event.end = m_EventEnd;
        }
        m_Duration = 0;
        m_LastCode = 20;
        m_ConfirmedCode = 19;
        m_RowCode = kNoCode;
        m_ColumnCode = kNoCode;
        m_Hold = 40;
    } else if (m_E <= absN) {
        // The hold shrinks only while the level is at or below the floor; an accepted code sets it
        // back to 20, which is 80 samples of quiet.
        --m_Hold;
        // Start and end are equal until the first quiet decision after confirmation, so the end
        // marks that moment and not the end of the hold.
        if (m_EventStart == m_EventEnd) {
            m_EventEnd = i;
        }
    }
}
