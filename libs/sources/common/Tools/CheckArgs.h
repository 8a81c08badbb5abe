#pragma once
// Text checks that decide whether an argument is a whole number, a decimal
// number or a boolean before the caller converts it. The checks never convert.
// The ...W twins serve the detectors' named parameters: they take 8-bit text in
// the wexa build and wide text in the fenq build.

#include <string>

#if defined(COMMON_FLAVOUR_FENQ)
using TParamChar = wchar_t;
#else
using TParamChar = char;
#endif

bool CheckInt(const char* text);
bool CheckFloat(const char* text);
bool CheckBoolean(const char* text);

bool CheckIntW(const TParamChar* text);
bool CheckFloatW(const TParamChar* text);
bool CheckBooleanW(const TParamChar* text);

// Pairs of hexadecimal digits to bytes; a trailing odd digit is ignored.
// A character that is no hexadecimal digit throws std::invalid_argument.
void hex2bin(const char* text, char* target);
std::string hex2bin(const char* text);
