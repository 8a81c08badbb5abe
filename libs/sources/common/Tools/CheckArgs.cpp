/*
 * Scans text character by character to accept or refuse it as a number or a boolean word, and
 * decodes hexadecimal text to bytes. The number checks forward to templates on the character type,
 * so narrow and wide text follow one rule: sign first, then digits. Both hex2bin overloads decode
 * through HexValue, so a bad digit surfaces as its exception. Nothing is kept between calls; the
 * only shared data is a constant word list.
 */
#include "libs/sources/common/Tools/CheckArgs.h"

#include <cassert>
#include <cctype>
#include <cstring>
#include <cwchar>
#include <stdexcept>

namespace {

template <typename Ch>
bool IsDigitCh(Ch c) {
    // Only code points 0..127 can be digits; wide text above that never is.
    const long v = static_cast<long>(c);
    // The range test must come first, because std::isdigit is undefined for negative values other
    // than EOF, and a plain char may be negative.
    return v >= 0 && v <= 127 && std::isdigit(static_cast<int>(v)) != 0;
}

template <typename Ch>
size_t Length(const Ch* text) {
    size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

// Common sign rule: with two or more characters and a leading sign, the second
// character must be a digit, and the check goes on from the third.
template <typename Ch>
bool SkipSign(const Ch*& p) {
    // A lone sign is not skipped, so the caller's digit loop meets it and refuses it. The length
    // test also keeps p + 2 from passing the terminator.
    if (Length(p) >= 2 && (p[0] == Ch('-') || p[0] == Ch('+'))) {
        if (!IsDigitCh(p[1])) {
            return false;
        }
        p += 2;
    }
    return true;
}

template <typename Ch>
bool CheckIntT(const Ch* text) {
    if (text == nullptr) {
        return false;
    }
    const Ch* p = text;
    if (!SkipSign(p)) {
        return false;
    }
    for (; *p != 0; ++p) {
        if (!IsDigitCh(*p)) {
            return false;
        }
    }
    return true;
}

template <typename Ch>
bool CheckFloatT(const Ch* text) {
    if (text == nullptr) {
        return false;
    }
    const Ch* p = text;
    if (!SkipSign(p)) {
        return false;
    }
    int points = 0;
    for (; *p != 0; ++p) {
        if (*p == Ch('.')) {
            // A second point fails, so "1.2.3" is refused. ".5" passes, but "-.5" does not, since
            // SkipSign wants a digit right after the sign.
            if (++points > 1) {
                return false;
            }
        } else if (!IsDigitCh(*p)) {
            return false;
        }
    }
    return true;
}

template <typename Ch>
bool EqualsText(const Ch* text, const char* word, bool ignoreCase) {
    size_t i = 0;
    for (; word[i] != 0; ++i) {
        long a = static_cast<long>(text[i]);
        long b = static_cast<unsigned char>(word[i]);
        // Stopping at the end of text keeps the loop from reading past a text shorter than word.
        if (a == 0) {
            return false;
        }
        if (ignoreCase && a >= 'A' && a <= 'Z') {
            a += 'a' - 'A';
        }
        if (ignoreCase && b >= 'A' && b <= 'Z') {
            b += 'a' - 'A';
        }
        if (a != b) {
            return false;
        }
    }
    // Refuses text that merely starts with word: "true1" against "true" leaves '1' at index 4.
    return text[i] == 0;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    throw std::invalid_argument("Invalid input string");
}

constexpr const char* kBooleanWords[] = {"1", "true", "TRUE", "0", "false", "FALSE"};

}  // namespace

bool CheckInt(const char* text) { return CheckIntT(text); }

bool CheckFloat(const char* text) { return CheckFloatT(text); }

bool CheckBoolean(const char* text) {
    if (text == nullptr) {
        return false;
    }
    for (const char* word : kBooleanWords) {
        if (std::strstr(text, word) != nullptr) {
            return true;
        }
    }
    return false;
}

bool CheckIntW(const TParamChar* text) { return CheckIntT(text); }

bool CheckFloatW(const TParamChar* text) { return CheckFloatT(text); }

bool CheckBooleanW(const TParamChar* text) {
    if (text == nullptr) {
        return false;
    }
#if defined(COMMON_FLAVOUR_FENQ)
    constexpr bool kIgnoreCase = false;
#else
    constexpr bool kIgnoreCase = true;
#endif
    for (const char* word : kBooleanWords) {
        if (EqualsText(text, word, kIgnoreCase)) {
            return true;
        }
    }
    return false;
}

// The caller provides one byte per digit pair; no terminator is written. Bytes decoded before a
// bad digit stay in target when the exception leaves.
void hex2bin(const char* text, char* target) {
    assert(target != nullptr && "target != nullptr");
    if (text == nullptr) {
        return;
    }
    for (size_t i = 0; text[2 * i] != 0 && text[2 * i + 1] != 0; ++i) {
        const int hi = HexValue(text[2 * i]);
        const int lo = HexValue(text[2 * i + 1]);
        // "4A" gives 16 * 4 + 10 = 74.
        target[i] = static_cast<char>(16 * hi + lo);
    }
}

std::string hex2bin(const char* text) {
    if (text == nullptr) {
        return std::string();
    }
    // Integer division drops an odd last digit: three characters give one byte.
    std::string out(std::strlen(text) / 2, '\0');
    for (size_t i = 0; i < out.size(); ++i) {
        const int hi = HexValue(text[2 * i]);
        const int lo = HexValue(text[2 * i + 1]);
        out[i] = static_cast<char>(16 * hi + lo);
    }
    return out;
}
