/*
 * Parses codec names, booleans and lengths given in samples or milliseconds. Both get_param
 * overloads go through ReadSamples, which looks for "ms" and then either scales a decimal number
 * by 8 or reads a whole number; get_double_param makes the same split but keeps the fraction.
 * Characters are checked before conversion because the C functions silently stop at the first one
 * they cannot use. Outputs are written only on success.
 */
#include "detectors/DetectorTools.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

// The position in this table is the enum value that GetCodecTypeByText returns, so the order must
// follow ESCodecsTypes; the assertion below checks the count, not the order.
constexpr const char* kCodecNames[] = {
    "NotCoded", "G711_ALaw", "G711_ULaw", "G729", "16BitNotCoded", "8BitNotCoded", "UnKnownCodec",
};
static_assert(std::size(kCodecNames) == ecPoorCodec, "one name per codec 0..6");

int LowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Only the character set is tested, not the order of signs and points. With a null end the scan
// runs to the terminator; otherwise it stops before end, which lets the caller exclude the "ms"
// suffix.
bool SpanOf(const char* begin, const char* end, const char* allowed) {
    if (begin == nullptr || *begin == 0) {
        return false;
    }
    for (const char* p = begin; end == nullptr ? *p != 0 : p < end; ++p) {
        if (!(*p >= '0' && *p <= '9') && std::strchr(allowed, *p) == nullptr) {
            return false;
        }
    }
    return true;
}

// The position of the milliseconds suffix, or null when the text is a plain number.
const char* MsSuffix(const char* text) {
    // The text must not be null here; both callers test that first.
    if (std::strlen(text) < 2) {
        return nullptr;
    }
    return std::strstr(text, "ms");
}

// Reads a whole number; false when it does not fit 64 bits.
bool ReadWhole(const char* text, std::int64_t& out) {
    errno = 0;
    const long long v = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE) {
        return false;
    }
    out = static_cast<std::int64_t>(v);
    return true;
}

// Milliseconds in samples at 8000 Hz, truncated toward zero; false when it does not fit.
bool MsToSamples(const char* text, std::int64_t& out) {
    const double x = std::strtod(text, nullptr) * 8.0;
    // The limits lie just inside the 64-bit range of about 9.22e18, so the cast below is always
    // defined. "0.3ms" gives 2.4 and is stored as 2.
    if (!std::isfinite(x) || x <= -9.2e18 || x >= 9.2e18) {
        return false;
    }
    out = static_cast<std::int64_t>(x);
    return true;
}

bool ReadSamples(const char* text, std::int64_t& out) {
    if (text == nullptr) {
        return false;
    }
    // A decimal point is accepted only with the suffix: "2.5ms" is 20 samples, while a plain "2.5"
    // fails is_int.
    if (const char* ms = MsSuffix(text)) {
        return tools::is_float(text, ms) && MsToSamples(text, out);
    }
    return tools::is_int(text) && ReadWhole(text, out);
}

}  // namespace

ESCodecsTypes GetCodecTypeByText(const char* text) {
    if (text == nullptr) {
        return ecPoorCodec;
    }
    for (std::size_t i = 0; i < std::size(kCodecNames); ++i) {
        if (tools::EqualsNoCase(text, kCodecNames[i])) {
            return static_cast<ESCodecsTypes>(i);
        }
    }
    return ecPoorCodec;
}

bool GetBoolByText(const char* text) {
    return text != nullptr && (tools::EqualsNoCase(text, "1") || tools::EqualsNoCase(text, "true"));
}

namespace tools {

bool EqualsNoCase(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) {
        return false;
    }
    for (; *a != 0 && *b != 0; ++a, ++b) {
        if (LowerAscii(static_cast<unsigned char>(*a)) !=
            LowerAscii(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    // The loop ends at the first terminator, so both texts must end together; "G711" does not
    // match "G711_ALaw".
    return *a == 0 && *b == 0;
}

bool is_float(const char* begin, const char* end) {
    return SpanOf(begin, end, "+-.");
}

bool is_int(const char* begin, const char* end) {
    return SpanOf(begin, end, "+-");
}

bool get_param(const char* text, std::int16_t& value) {
    std::int64_t v = 0;
    // The range is tested after scaling: "4095ms" is 32760 and fits, "4096ms" is 32768 and is
    // refused.
    if (!ReadSamples(text, v) || v < std::numeric_limits<std::int16_t>::min() ||
        v > std::numeric_limits<std::int16_t>::max()) {
        return false;
    }
    value = static_cast<std::int16_t>(v);
    return true;
}

bool get_param(const char* text, std::int64_t& value) {
    std::int64_t v = 0;
    if (!ReadSamples(text, v)) {
        return false;
    }
    value = v;
    return true;
}

bool get_double_param(const char* text, double& value) {
    if (text == nullptr) {
        return false;
    }
    if (const char* ms = MsSuffix(text)) {
        if (!is_float(text, ms)) {
            return false;
        }
        value = std::strtod(text, nullptr) * 8.0;
        return true;
    }
    if (!is_float(text)) {
        return false;
    }
    value = std::strtod(text, nullptr);
    return true;
}

std::int16_t fabs(std::int16_t x) {
    // Negating -32768 gives 32768, which 16 bits cannot hold, so the result saturates at 32767.
    if (x == std::numeric_limits<std::int16_t>::min()) {
        return std::numeric_limits<std::int16_t>::max();
    }
    return static_cast<std::int16_t>(x < 0 ? -x : x);
}

int max(int a, int b) {
    return a > b ? a : b;
}

}  // namespace tools
