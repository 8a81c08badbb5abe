#pragma once
// Text parsers and small helpers shared by the detectors: codec and boolean names, and the
// readers of lengths and levels that may be given in samples at 8000 Hz or in milliseconds
// ("10ms" is 80 samples).

#include "detectors/DetectorsTypes.h"

#include <cstdint>

// The codec named by text, compared without regard to case; ecPoorCodec (7) for any other text.
ESCodecsTypes GetCodecTypeByText(const char* text);
// True for "1" or "true" in any letter case; false for everything else.
bool GetBoolByText(const char* text);

namespace tools {

// Names are compared without regard to ASCII letter case.
bool EqualsNoCase(const char* a, const char* b);

// False for a null or empty text; true for an empty span of a non-empty text; otherwise true
// when every character of [begin, end) (the whole text when end is null) is a digit, '+', '-'
// or '.' (is_float), or a digit, '+' or '-' (is_int).
bool is_float(const char* begin, const char* end = nullptr);
bool is_int(const char* begin, const char* end = nullptr);

// A number followed by "ms" gives that many milliseconds in samples at 8000 Hz (times 8,
// truncated toward zero); otherwise the text must be a whole number. Returns false and leaves
// value when the text fails, or when the number does not fit the value's type.
bool get_param(const char* text, std::int16_t& value);
bool get_param(const char* text, std::int64_t& value);
// The same with a double value and no truncation; a plain number may have a point.
bool get_double_param(const char* text, double& value);

// Magnitude of a 16-bit value as a 16-bit value (-32768 gives 32767).
std::int16_t fabs(std::int16_t x);
int max(int a, int b);

}  // namespace tools
