/*
 * Holds one mono recording as a float array and converts, edits and measures it. The setters fill
 * the array; a view request converts the counted samples to integers and records which view is
 * current, a fact both TrimIt forms depend on. Array length and sample count are separate: cuts
 * and trims move samples to the front, zero what is left over and lower the count, while appends,
 * inserts and removals build a new array. Counted() limits the count to the array before it bounds
 * a loop.
 */
#include "libs/sources/common/CSmartSamples.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// The 16-bit view's scale: wexa gives a 16-bit source back exactly; fenq keeps 1.0 at 32767.
#if defined(COMMON_FLAVOUR_FENQ)
constexpr double kShortViewScale = 32767.0;
#elif defined(COMMON_FLAVOUR_WEXA)
// A stored 16384 is the float 0.5 and comes back as 16384 here; with the scale 32767 it would be
// 16383.5, truncated to 16383.
constexpr double kShortViewScale = 32768.0;
#else
#error "the common layer is built through add_flavoured_library (wexa or fenq flavour)"
#endif

constexpr float kFromShort = 1.0f / 32768.0f;
constexpr int kMaxCount = std::numeric_limits<std::int32_t>::max();

// x times the scale, truncated toward zero and limited to T. NaN gives 0 and infinities the
// limits, so samples from outside never reach an undefined conversion.
template <typename T>
T ToInteger(double v) {
    constexpr T lo = std::numeric_limits<T>::min();
    constexpr T hi = std::numeric_limits<T>::max();
    // Tested first: a NaN fails both comparisons below and would reach the cast.
    if (std::isnan(v)) {
        return 0;
    }
    if (v <= static_cast<double>(lo)) {
        return lo;
    }
    if (v >= static_cast<double>(hi)) {
        return hi;
    }
    return static_cast<T>(v);
}

template <typename T>
void Free(std::vector<T>& v) {
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity.
    std::vector<T>().swap(v);
}

// L(s) = 10 log10(max(s^2, 1) / 240 + 1e-38): the log in double, the factor 10 in float.
float ShortLevelDb(int s) {
    // Values 0, 1 and -1 all count as square 1, so the lowest level is about -23.8 dB; 1000 gives
    // about 36.2 dB.
    double square = static_cast<double>(s) * static_cast<double>(s);
    if (square < 1.0) {
        square = 1.0;
    }
    const float lg = static_cast<float>(std::log10(square / 240.0 + 1e-38));
    return 10.0f * lg;
}

// Loudness of every 16-bit value at one level, so long recordings cost one log per value.
class CLoudTable {
public:
    explicit CLoudTable(double levelDb) : m_Loud(65536) {
        for (int s = -32768; s <= 32767; ++s) {
            m_Loud[static_cast<std::size_t>(s + 32768)] =
                static_cast<double>(ShortLevelDb(s)) > levelDb ? 1 : 0;
        }
    }

    bool operator()(std::int16_t s) const {
        return m_Loud[static_cast<std::size_t>(s + 32768)] != 0;
    }

private:
    std::vector<std::uint8_t> m_Loud;
};

// ms x rate / 1000 truncated toward zero, held to +/-2^62 so later differences cannot overflow.
std::int64_t MsToSamples(long ms, int rate) {
    constexpr std::int64_t kLimit = std::int64_t{1} << 62;
    if (rate == 0 || ms == 0) {
        return 0;
    }
    const std::int64_t r = rate;
    const std::int64_t m = ms;
    // The test by division comes before the product, which could otherwise overflow for long
    // times.
    const std::int64_t bound = kLimit / (r < 0 ? -r : r);
    if (m > bound || m < -bound) {
        return ((m < 0) != (r < 0)) ? -kLimit : kLimit;
    }
    return m * r / 1000;
}

// Each entry is the result of eight bit steps for one byte value, lowest bit first. Byte 128 is
// shifted seven times down to 1, and the eighth step turns it into 0xEDB88320.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> crc_32_tab = MakeCrcTable();

std::uint32_t CrcByte(std::uint32_t crc, unsigned byte) {
    return crc_32_tab[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
}

}  // namespace

void CSmartSamples::Reset() {
    ResetSamplesArray();
    Free(m_Float);
    m_CurrentView = eSmtFloat;
    m_NSamples = 0;
    m_NChannels = 0;
    m_SampleRate = 0;
    m_Bits = 0;
    // Written directly rather than through SetFFTPower, which would also clear the half length
    // that Reset keeps.
    m_FFTPower = 0;
}

void CSmartSamples::SelectChannel(int channel) {
    if (Check()) {
        throw std::runtime_error("Channel has to be selected before file read!");
    }
    m_SelectedChannel = channel;
}

std::size_t CSmartSamples::Counted() const {
    if (m_NSamples <= 0) {
        return 0;
    }
    return std::min(static_cast<std::size_t>(m_NSamples), m_Float.size());
}

// Only the lengths are compared. A change of values in the float array, as by ApplyCoefficient or
// TrimLDb, leaves the view usable with its old content.
bool CSmartSamples::ShortViewUsable() const {
    return !m_Int16.empty() && m_Int16.size() == m_Float.size();
}

void CSmartSamples::SetFFTPower(int power) {
    m_FFTPower = power;
    m_FFTHalfSize = (power >= 1 && power <= 31) ? static_cast<int>(1u << (power - 1)) : 0;
}

// The rate 8000 has 13 bits and gives power 13, 16000 gives 14 and 44100 gives 16. A rate of zero
// or less has no bits and is raised to 7.
void CSmartSamples::SetFFTFromRate() {
    // The bit length of the rate, limited to 7 .. 16.
    int power = 0;
    for (unsigned rate = m_SampleRate > 0 ? static_cast<unsigned>(m_SampleRate) : 0u; rate != 0;
         rate >>= 1) {
        ++power;
    }
    SetFFTPower(std::clamp(power, 7, 16));
}

float CSmartSamples::GetSoundTime() const {
    if (m_SampleRate < 1) {
        return 0.0f;
    }
    return static_cast<float>(m_NSamples) / static_cast<float>(m_SampleRate);
}

// A built view is as long as the float array, with zeros behind the counted samples. The 8- and
// 32-bit views are built again on every request.
void* CSmartSamples::GetPSamplesArray(CSmtSmplesTypes view) {
    const std::size_t capacity = m_Float.size();
    const std::size_t counted = Counted();
    switch (view) {
        case eSmtFloat:
            m_CurrentView = view;
            return m_Float.empty() ? nullptr : m_Float.data();
        case eSmtInt16:
            // A current 16-bit view of the right length is handed out as it is, so edits made
            // through its pointer survive until ApplayFromShort takes them over. After a request
            // for another view the floats are converted again.
            if (!(m_CurrentView == eSmtInt16 && ShortViewUsable())) {
                std::vector<std::int16_t> built(capacity, 0);
                for (std::size_t i = 0; i < counted; ++i) {
                    built[i] =
                        ToInteger<std::int16_t>(static_cast<double>(m_Float[i]) * kShortViewScale);
                }
                m_Int16.swap(built);
            }
            m_CurrentView = view;
            return m_Int16.empty() ? nullptr : m_Int16.data();
        case eSmtInt8: {
            std::vector<std::int8_t> built(capacity, 0);
            for (std::size_t i = 0; i < counted; ++i) {
                built[i] = ToInteger<std::int8_t>(static_cast<double>(m_Float[i]) * 127.0);
            }
            m_Int8.swap(built);
            m_CurrentView = view;
            return m_Int8.empty() ? nullptr : m_Int8.data();
        }
        case eSmtInt32: {
            // Full scale at 2^31, like a 32-bit PCM source.
            std::vector<std::int32_t> built(capacity, 0);
            for (std::size_t i = 0; i < counted; ++i) {
                built[i] = ToInteger<std::int32_t>(static_cast<double>(m_Float[i]) * 2147483648.0);
            }
            m_Int32.swap(built);
            m_CurrentView = view;
            return m_Int32.empty() ? nullptr : m_Int32.data();
        }
    }
    return nullptr;
}

void CSmartSamples::ResetSamplesArray() {
    Free(m_Int8);
    Free(m_Int16);
    Free(m_Int32);
}

namespace {

float ToStoreSample(std::int16_t s) {
    return static_cast<float>(s) * kFromShort;
}

float ToStoreSample(float f) {
    return f;
}

}  // namespace

template <typename T>
void CSmartSamples::SetFrom(const T* x, int n) {
    // Runs before the arguments are checked, so a null pointer or a count below 1 leaves an empty
    // store. It also frees the arrays, so x must not point into this store.
    Reset();
    if (x == nullptr || n < 1) {
        return;
    }
    m_Float.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        m_Float[static_cast<std::size_t>(i)] = ToStoreSample(x[i]);
    }
    m_NSamples = n;
    m_NChannels = 1;
    m_SampleRate = 8000;
    m_Bits = 16;
    SetFFTPower(13);
}

template <typename T>
void CSmartSamples::AddFrom(const T* x, int n) {
    // Without a float array there is nothing to append to, whatever the count says.
    if (m_Float.empty()) {
        SetFrom(x, n);
        return;
    }
    if (x == nullptr || n < 1) {
        return;
    }
    // Samples are appended after the counted ones and the zeros behind those are dropped: with
    // length 100 and count 60, adding 10 gives length and count 70.
    const std::size_t old = Counted();
    if (old + static_cast<std::size_t>(n) > static_cast<std::size_t>(kMaxCount)) {
        return;
    }
    // The old array lives until the swap, so x may point into it.
    std::vector<float> grown(old + static_cast<std::size_t>(n));
    std::copy(m_Float.begin(), m_Float.begin() + static_cast<std::ptrdiff_t>(old), grown.begin());
    for (int i = 0; i < n; ++i) {
        grown[old + static_cast<std::size_t>(i)] = ToStoreSample(x[i]);
    }
    m_Float.swap(grown);
    m_NSamples = static_cast<int>(m_Float.size());
}

void CSmartSamples::SetFromShort(const std::int16_t* s, int n) {
    SetFrom(s, n);
}

void CSmartSamples::SetFromFloat(const float* f, int n) {
    SetFrom(f, n);
}

void CSmartSamples::AddFromShort(const std::int16_t* s, int n) {
    AddFrom(s, n);
}

void CSmartSamples::AddFromFloat(const float* f, int n) {
    AddFrom(f, n);
}

bool CSmartSamples::ApplayFromShort() {
    if (m_Float.empty() || !ShortViewUsable()) {
        return false;
    }
    for (std::size_t i = 0; i < m_Float.size(); ++i) {
        m_Float[i] = static_cast<float>(m_Int16[i]) * kFromShort;
    }
    return true;
}

// Refreshes an existing 16-bit view and does not create one. A float 1.0 gives 32768 and is
// limited to 32767.
bool CSmartSamples::ApplayFromFloat() {
    if (m_Float.empty() || !ShortViewUsable()) {
        return false;
    }
    for (std::size_t i = 0; i < m_Float.size(); ++i) {
        m_Int16[i] = ToInteger<std::int16_t>(static_cast<double>(m_Float[i]) * 32768.0);
    }
    return true;
}

float* CSmartSamples::InsertFloatSamples(const float* f, int n, int pos) {
    const std::size_t capacity = m_Float.size();
    // Inserting nothing still rebuilds: the integer views go and the float view is current.
    if (n < 0 || (n > 0 && f == nullptr) ||
        capacity + static_cast<std::size_t>(n) > static_cast<std::size_t>(kMaxCount)) {
        return m_Float.empty() ? nullptr : m_Float.data();
    }
    const std::size_t counted = Counted();
    const std::size_t at = std::min(static_cast<std::size_t>(std::max(pos, 0)), counted);
    std::vector<float> grown;
    grown.reserve(capacity + static_cast<std::size_t>(n));
    grown.insert(grown.end(), m_Float.begin(), m_Float.begin() + static_cast<std::ptrdiff_t>(at));
    grown.insert(grown.end(), f, f + n);
    // The zeros behind the count move along: with length 100 and count 60, inserting 10 samples
    // gives length 110 and count 70.
    grown.insert(grown.end(), m_Float.begin() + static_cast<std::ptrdiff_t>(at), m_Float.end());
    m_Float.swap(grown);
    ResetSamplesArray();
    m_NSamples = static_cast<int>(counted) + n;
    m_CurrentView = eSmtFloat;
    return m_Float.empty() ? nullptr : m_Float.data();
}

void CSmartSamples::RemoveFloatSamples(int pos, int n) {
    const std::size_t counted = Counted();
    const std::size_t at = static_cast<std::size_t>(std::max(pos, 0));
    if (at > counted) {
        return;
    }
    // The length is limited to what is left: with 60 counted samples, removing 20 from position 50
    // takes 10 and leaves 50.
    const std::size_t removed =
        n > 0 ? std::min(static_cast<std::size_t>(n), counted - at) : std::size_t{0};
    std::vector<float> shrunk;
    shrunk.reserve(m_Float.size() - removed);
    shrunk.insert(shrunk.end(), m_Float.begin(), m_Float.begin() + static_cast<std::ptrdiff_t>(at));
    shrunk.insert(shrunk.end(), m_Float.begin() + static_cast<std::ptrdiff_t>(at + removed),
                  m_Float.end());
    m_Float.swap(shrunk);
    ResetSamplesArray();
    m_NSamples = static_cast<int>(counted - removed);
    m_CurrentView = eSmtFloat;
}

// Needs from, to and oldCount in rising order and within the array. With 3, 8 and 10 the samples 3
// to 7 land at 0 to 4 and positions 5 to 9 become zero. The caller sets the new count.
void CSmartSamples::MoveToFront(std::size_t from, std::size_t to, std::size_t oldCount,
                                bool withShorts) {
    const std::size_t kept = to - from;
    // std::copy allows an overlap only when the target starts before the source range, so a move
    // by zero is skipped.
    if (from > 0) {
        std::copy(m_Float.begin() + static_cast<std::ptrdiff_t>(from),
                  m_Float.begin() + static_cast<std::ptrdiff_t>(to), m_Float.begin());
    }
    // Comes after the copy, because this range can overlap the samples being moved.
    std::fill(m_Float.begin() + static_cast<std::ptrdiff_t>(kept),
              m_Float.begin() + static_cast<std::ptrdiff_t>(oldCount), 0.0f);
    if (withShorts && ShortViewUsable()) {
        if (from > 0) {
            std::copy(m_Int16.begin() + static_cast<std::ptrdiff_t>(from),
                      m_Int16.begin() + static_cast<std::ptrdiff_t>(to), m_Int16.begin());
        }
        std::fill(m_Int16.begin() + static_cast<std::ptrdiff_t>(kept),
                  m_Int16.begin() + static_cast<std::ptrdiff_t>(oldCount), std::int16_t{0});
    }
}

// beginMs is cut off the front and endMs off the end. With 8000 samples at 8000 Hz, 100 and 200
// give b = 800, e = 1600 and m = 6400, and 5600 samples remain.
int CSmartSamples::CutSamples(long beginMs, long endMs) {
    const std::int64_t n = static_cast<std::int64_t>(Counted());
    const std::int64_t b = MsToSamples(beginMs, m_SampleRate);
    const std::int64_t e = MsToSamples(endMs, m_SampleRate);
    if (b < 0) {
        return -1;
    }
    if (b > n) {
        return -2;
    }
    const std::int64_t m = n - e;
    if (m < 0) {
        return -3;
    }
    if (e < 0) {
        return -4;
    }
    // The two cuts overlap. When they just meet, the call succeeds and leaves a count of 0.
    if (m < b) {
        return -5;
    }
    if (b <= 0 && e < 1) {
        return 0;
    }
    MoveToFront(static_cast<std::size_t>(b), static_cast<std::size_t>(m),
                static_cast<std::size_t>(n));
    m_NSamples = static_cast<int>(m - b);
    return 0;
}

void CSmartSamples::TrimIt(double levelDb) {
    if (m_CurrentView != eSmtInt16 || !ShortViewUsable()) {
        return;
    }
    const std::size_t n = Counted();
    const CLoudTable loud(levelDb);
    std::size_t head = 0;
    while (head < n && !loud(m_Int16[head])) {
        ++head;
    }
    // A loud first sample leaves the store as it is, tail included.
    if (head == 0 || head >= n) {
        return;
    }
    std::size_t last = n - 1;
    while (last > head && !loud(m_Int16[last])) {
        --last;
    }
    // A single loud sample gives last equal to head, and the store is left as it is. Otherwise
    // both arrays are moved, which keeps the 16-bit view in step with the floats.
    if (last > head) {
        MoveToFront(head, last + 1, n);
        m_NSamples = static_cast<int>(last - head + 1);
    }
}

// Looks for dense loud stretches, so a lone click does not stop the trim. The start needs 8 loud
// samples among the 10 after it, the end 8 among the 10 before it. Without such a pair nothing
// moves and both times stay 0.
void CSmartSamples::TrimIt(double levelDb, double& headMs, double& tailMs) {
    headMs = 0.0;
    tailMs = 0.0;
    if (m_CurrentView != eSmtInt16 || !ShortViewUsable()) {
        return;
    }
    const std::size_t n = Counted();
    if (n == 0) {
        return;
    }
    const CLoudTable loud(levelDb);
    // loudBefore[i]: loud samples among 0 .. i-1.
    std::vector<std::uint32_t> loudBefore(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        loudBefore[i + 1] = loudBefore[i] + (loud(m_Int16[i]) ? 1u : 0u);
    }
    // Both ends are included. With the flags 1, 0, 1 the sums are 0, 1, 1, 2, and loudIn(1, 2) is
    // 2 - 1 = 1.
    auto loudIn = [&loudBefore](std::size_t first, std::size_t last) {
        return loudBefore[last + 1] - loudBefore[first];
    };

    std::size_t start = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (!loud(m_Int16[i])) {
            continue;
        }
        const std::uint32_t after = i + 1 < n ? loudIn(i + 1, std::min(i + 10, n - 1)) : 0u;
        if (after >= 8) {
            start = i;
            break;
        }
    }
    if (start == n) {
        return;
    }
    std::size_t end = n;
    for (std::size_t j = n - 1; j > start; --j) {
        if (!loud(m_Int16[j])) {
            continue;
        }
        const std::size_t low = j >= start + 10 ? j - 10 : start;
        if (loudIn(low, j - 1) >= 8) {
            end = j;
            break;
        }
    }
    if (end == n) {
        return;
    }

    const double rate = m_SampleRate;
    const std::int64_t half = m_SampleRate > 0 ? m_SampleRate / 2 : 0;
    const std::int64_t after = static_cast<std::int64_t>(n - end);
    const bool longTail = after > half + 1;
    // At 8000 Hz with n = 20000 and end = 12000, after is 8000 and half is 4000, so the tail is
    // 500 ms.
    const double tail = (longTail && rate >= 1.0)
                            ? std::max(0.0, static_cast<double>(after - half) * 1000.0 / rate)
                            : 0.0;
    // With samples cut in front the end is cut as well, however short the tail. With start at 0
    // the store changes only for a long tail.
    if (start > 0) {
        headMs = rate >= 1.0 ? static_cast<double>(start) * 1000.0 / rate : 0.0;
        tailMs = tail;
        MoveToFront(start, end + 1, n);
        m_NSamples = static_cast<int>(end - start + 1);
    } else if (longTail) {
        tailMs = tail;
        MoveToFront(0, end + 1, n);
        m_NSamples = static_cast<int>(end + 1);
    }
}

void CSmartSamples::TrimLDb(float levelDb) {
    const std::size_t n = Counted();
    if (n == 0) {
        return;
    }
    std::size_t first = 0;
    while (first < n) {
        const double x = m_Float[first];
        // Zero is skipped before the logarithm. A sample of 0.1 has 10 log10(0.01) = -20 dB, and a
        // level equal to the bound counts as quiet.
        if (x != 0.0 && 10.0 * std::log10(x * x) > levelDb) {
            break;
        }
        ++first;
    }
    // Nothing loud: no samples are left; they are zeroed so that the store ends in zeros.
    // These trims edit the float array alone; the 16-bit view keeps what it held.
    MoveToFront(first, n, n, false);
    m_NSamples = static_cast<int>(n - first);
}

void CSmartSamples::TrimRDb(float levelDb) {
    const std::size_t n = Counted();
    if (n == 0) {
        return;
    }
    std::size_t kept = n;
    while (kept > 0) {
        const double x = m_Float[kept - 1];
        if (x != 0.0 && 10.0 * std::log10(x * x) > levelDb) {
            break;
        }
        --kept;
    }
    MoveToFront(0, kept, n, false);
    m_NSamples = static_cast<int>(kept);
}

// Averages the local maxima above the mean magnitude. Both sums start at 1, which keeps the mean
// above zero: for 0, 0.8, 0, 0.8, 0 it is 2.6 / 5 = 0.52, two peaks pass and the result is 2.6 / 2
// = 1.3.
float CSmartSamples::CalculateEnergy() const {
    const std::size_t n = Counted();
    if (n < 3) {
        return 1.0f;
    }
    const float* x = m_Float.data();
    float sum = 1.0f;
    for (std::size_t i = 0; i < n; ++i) {
        sum += std::fabs(x[i]);
    }
    const float mean = sum / static_cast<float>(n);
    float peaks = 1.0f;
    std::size_t count = 0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (x[i] > mean && x[i] > x[i - 1] && x[i] > x[i + 1]) {
            peaks += std::fabs(x[i]);
            ++count;
        }
    }
    return count == 0 ? 1.0f : peaks / static_cast<float>(count);
}

int CSmartSamples::ApplyCoefficient(float gain) {
    const std::size_t n = Counted();
    for (std::size_t i = 0; i < n; ++i) {
        m_Float[i] *= gain;
    }
    return m_NSamples;
}

void CSmartSamples::GetSamplesStat(std::int16_t& mean, std::int16_t& min, std::int16_t& max,
                                   double& stuckPercent) const {
    mean = 0;
    min = 0;
    max = 0;
    stuckPercent = 0.0;
    const std::size_t n = Counted();
    if (!ShortViewUsable() || n == 0) {
        return;
    }
    const std::int16_t* s = m_Int16.data();
    std::int16_t lo = s[0];
    std::int16_t hi = s[0];
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        lo = std::min(lo, s[i]);
        hi = std::max(hi, s[i]);
        sum += static_cast<double>(s[i]) / static_cast<double>(n);
    }
    std::size_t stuck = 0;
    // Counts neighbours that both sit at the lowest or both at the highest value: 5, 5, 1, 9, 9
    // has one such pair out of four, 25 %.
    for (std::size_t i = 1; i < n; ++i) {
        if (s[i - 1] == lo && s[i] == lo) {
            ++stuck;
        }
        if (s[i - 1] == hi && s[i] == hi) {
            ++stuck;
        }
    }
    mean = static_cast<std::int16_t>(sum);
    min = lo;
    max = hi;
    // One sample has no pairs: reported as 0 % rather than 0 / 0.
    stuckPercent = n > 1 ? 100.0 * static_cast<double>(stuck) / static_cast<double>(n - 1) : 0.0;
}

float CSmartSamples::CalculateRMS() const {
    const std::size_t n = Counted();
    if (n == 0) {
        return 0.0f;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += static_cast<double>(m_Float[i]) * static_cast<double>(m_Float[i]);
    }
    return static_cast<float>(sum / static_cast<double>(n));
}

float CSmartSamples::CalculateRMSBounded(bool& bounded) const {
    const std::size_t n = Counted();
    if (n == 0) {
        bounded = true;
        return 0.0f;
    }
    float mn = std::fabs(m_Float[0]);
    float mx = mn;
    for (std::size_t i = 1; i < n; ++i) {
        mn = std::min(mn, std::fabs(m_Float[i]));
        mx = std::max(mx, std::fabs(m_Float[i]));
    }
    // Leaves out samples near the quietest and the loudest. A constant 0.5 gives the bounds 0.55
    // and 0.45, nothing lies inside, and the plain mean square 0.25 is returned.
    const double lo = std::max(1.1 * static_cast<double>(mn), 0.0078125);
    const double hi = 0.9 * static_cast<double>(mx);
    double all = 0.0;
    double inside = 0.0;
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = m_Float[i];
        all += x * x;
        const double a = std::fabs(x);
        if (lo < a && a < hi) {
            inside += x * x;
            ++k;
        }
    }
    // A short store with no sample inside the bounds falls back to the plain mean square
    // instead of dividing 0 by 0.
    if (k >= n / 20 && k > 0) {
        bounded = true;
        return static_cast<float>(inside / static_cast<double>(k));
    }
    bounded = false;
    return static_cast<float>(all / static_cast<double>(n));
}

std::uint32_t CSmartSamples::crc32(const std::int16_t* s, unsigned long n) {
    if (s == nullptr) {
        return 0;
    }
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned long i = 0; i < n; ++i) {
        // The value -2 is 0xFFFE and goes in as 0xFE, then 0xFF. These two steps set the byte
        // order, not the machine.
        const auto v = static_cast<std::uint16_t>(s[i]);
        crc = CrcByte(crc, v & 0xFFu);
        crc = CrcByte(crc, static_cast<unsigned>(v >> 8));
    }
    return ~crc;
}

// The nine characters 123456789 give 0xCBF43926. A count of 0 gives 0, like a null pointer.
std::uint32_t crc32buf(const char* data, unsigned long n) {
    if (data == nullptr) {
        return 0;
    }
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned long i = 0; i < n; ++i) {
        crc = CrcByte(crc, static_cast<unsigned char>(data[i]));
    }
    return ~crc;
}
