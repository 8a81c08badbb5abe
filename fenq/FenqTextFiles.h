#pragma once
// The "%3.2f" value with a decimal comma that folder rows and spectrum-pair lines use.

#include <cstdio>
#include <cstring>
#include <string>

// "%3.2f" with its first '.' turned into ','.
inline std::string DecimalComma(double value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%3.2f", value);
    if (char* point = std::strchr(text, '.')) {
        *point = ',';
    }
    return text;
}
