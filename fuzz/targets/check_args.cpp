// The argument checks of CheckArgs.h on a text, built once per flavour of the common layer
// (check_args_wexa: 8-bit parameter texts; check_args_fenq: wide ones). Each check is compared
// with a plain reading of its rule, and the two hex2bin forms with each other.
#include "libs/sources/common/Tools/CheckArgs.h"

#include <stdexcept>
#include <string>

#include "fuzz/FuzzSupport.h"

namespace {

template <typename Ch>
bool IsDigit(Ch c) {
    return c >= Ch('0') && c <= Ch('9');
}

template <typename Ch>
std::size_t Length(const Ch* text) {
    std::size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

// The rules: with 2 or more characters a leading sign needs a digit after it and is skipped
// with that digit; what remains is digits (and, for a number, at most one point).
template <typename Ch>
bool RuleNumber(const Ch* text, bool point) {
    std::size_t i = 0;
    if (Length(text) >= 2 && (text[0] == Ch('-') || text[0] == Ch('+'))) {
        if (!IsDigit(text[1])) {
            return false;
        }
        i = 2;
    }
    int points = 0;
    for (; text[i] != 0; ++i) {
        if (point && text[i] == Ch('.')) {
            if (++points > 1) {
                return false;
            }
        } else if (!IsDigit(text[i])) {
            return false;
        }
    }
    return true;
}

constexpr const char* kBooleanWords[] = {"1", "true", "TRUE", "0", "false", "FALSE"};

template <typename Ch>
Ch Lower(Ch c) {
    return c >= Ch('A') && c <= Ch('Z') ? static_cast<Ch>(c - Ch('A') + Ch('a')) : c;
}

// The whole text is one of the words; the wexa flavour ignores letter case.
template <typename Ch>
bool RuleBooleanWord(const Ch* text) {
    for (const char* word : kBooleanWords) {
        std::size_t i = 0;
        bool same = true;
        for (; word[i] != 0 && same; ++i) {
            Ch a = text[i];
            Ch b = static_cast<Ch>(word[i]);
#if !defined(COMMON_FLAVOUR_FENQ)
            a = Lower(a);
            b = Lower(b);
#endif
            same = text[i] != 0 && a == b;
        }
        if (same && text[i] == 0) {
            return true;
        }
    }
    return false;
}

// A copy in a block of its exact size (terminator included), so that a read past it is caught.
void CheckParamText(const std::basic_string<TParamChar>& source) {
    std::unique_ptr<TParamChar[]> copy(new TParamChar[source.size() + 1]);
    std::memcpy(copy.get(), source.c_str(), (source.size() + 1) * sizeof(TParamChar));
    const TParamChar* text = copy.get();
    FUZZ_CHECK(CheckIntW(text) == RuleNumber(text, false));
    FUZZ_CHECK(CheckFloatW(text) == RuleNumber(text, true));
    FUZZ_CHECK(CheckBooleanW(text) == RuleBooleanWord(text));
}

void CheckHex(const char* text) {
    std::string whole;
    bool wholeThrew = false;
    try {
        whole = hex2bin(text);
    } catch (const std::invalid_argument&) {
        wholeThrew = true;
    }
    // The target has exactly the bytes that the pairs fill, so a write past them is caught.
    const std::size_t pairs = std::strlen(text) / 2;
    std::unique_ptr<char[]> target(new char[pairs]);
    bool targetThrew = false;
    try {
        hex2bin(text, target.get());
    } catch (const std::invalid_argument&) {
        targetThrew = true;
    }
    FUZZ_CHECK(wholeThrew == targetThrew);
    if (!wholeThrew) {
        FUZZ_CHECK(whole.size() == pairs && whole.compare(0, pairs, target.get(), pairs) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::TExactText text(data, size);
    const char* t = text.get();
    FUZZ_CHECK(CheckInt(t) == RuleNumber(t, false));
    FUZZ_CHECK(CheckFloat(t) == RuleNumber(t, true));
    bool contains = false;
    for (const char* word : kBooleanWords) {
        contains = contains || std::strstr(t, word) != nullptr;
    }
    FUZZ_CHECK(CheckBoolean(t) == contains);
    CheckHex(t);

    // The parameter checks: each byte as one character, and in the wide flavour also the input
    // read as whole wide characters (any value, negative ones included).
    std::basic_string<TParamChar> widened;
    for (std::size_t i = 0; i < size && data[i] != 0; ++i) {
        widened.push_back(static_cast<TParamChar>(data[i]));
    }
    CheckParamText(widened);
    if (sizeof(TParamChar) > 1) {
        std::basic_string<TParamChar> wide(size / sizeof(TParamChar), TParamChar(0));
        std::memcpy(&wide[0], data, wide.size() * sizeof(TParamChar));
        wide.resize(Length(wide.c_str()));
        CheckParamText(wide);
    }
    return 0;
}
