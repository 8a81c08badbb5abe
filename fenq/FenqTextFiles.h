#pragma once
// Small helpers of fenq's report writers: an owned C file and the "%3.2f" value with a decimal
// comma that folder rows and spectrum-pair lines use.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

struct TFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;

// "%3.2f" with its first '.' turned into ','.
inline std::string DecimalComma(double value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%3.2f", value);
    if (char* point = std::strchr(text, '.')) {
        *point = ',';
    }
    return text;
}
