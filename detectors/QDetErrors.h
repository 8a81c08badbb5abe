#pragma once
// Message texts of the detector library's error codes.

#include <cstddef>
#include <cstdint>

struct TSErrorText {
    std::int32_t code;
    const char* text;
};

constexpr std::size_t kQDetErrorTextsCount = 66;
// Sorted by code.
extern const TSErrorText dQDetErrorTexts[kQDetErrorTextsCount];

// The text of a code; "Unknown error" for any code without one.
const char* GetQDetErrorText(std::int32_t code);
