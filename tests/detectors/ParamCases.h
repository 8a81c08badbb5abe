#pragma once
// Table-driven checks of a detector's named parameters through the flat interface: every name
// in its text and raw forms, read back through QDET_GetAny where the detector lets it be read,
// and refused values leaving the stored value unchanged.

#include "detectors/QDetLib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace param_cases {

// How a value sits in memory: the stored field's type, or the raw form's type.
enum ESKind { kReal64, kReal32, kInt16, kInt64, kBool, kInt32 };

struct TSRefusal {
    const char* text;  // refused text
    std::int32_t code;
};

struct TSParamCase {
    const char* name;
    ESKind stored;
    bool readable;  // GetAny knows the name
    double defaultValue;
    const char* text;  // accepted text
    double fromText;   // value stored from it
    ESKind raw;        // type of the raw form
    double rawValue;   // value handed in raw form, stored as it is
    std::vector<TSRefusal> refusedTexts;
    std::vector<double> refusedRaws;  // raw values refused with 1004
};

// A raw value of the given kind, in a buffer the flat interface reads through a pointer.
struct TSRawValue {
    unsigned char bytes[8] = {};

    TSRawValue(ESKind kind, double v) {
        switch (kind) {
            case kReal64:
                Put(v);
                break;
            case kReal32:
                Put(static_cast<float>(v));
                break;
            case kInt16:
                Put(static_cast<std::int16_t>(v));
                break;
            case kInt64:
                Put(static_cast<std::int64_t>(v));
                break;
            case kBool:
                bytes[0] = v != 0.0 ? 1 : 0;
                break;
            case kInt32:
                Put(static_cast<std::int32_t>(v));
                break;
        }
    }

    template <class T>
    void Put(T v) {
        std::memcpy(bytes, &v, sizeof v);
    }
};

inline double ReadStored(const void* p, ESKind kind) {
    switch (kind) {
        case kReal64: {
            double v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        case kReal32: {
            float v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        case kInt16: {
            std::int16_t v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        case kInt64: {
            std::int64_t v;
            std::memcpy(&v, p, sizeof v);
            return static_cast<double>(v);
        }
        case kBool:
            return *static_cast<const unsigned char*>(p) != 0 ? 1.0 : 0.0;
        case kInt32: {
            std::int32_t v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
    }
    return 0.0;
}

// The stored value, or the value expected when the name is not readable.
inline double Stored(CSContext* h, const TSParamCase& c, double expected) {
    void* p = QDET_GetAny(h, 0, c.name);
    if (!c.readable) {
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(QDET_GetLastErrorCode(), qdetErrUnknownParameter);
        return expected;
    }
    EXPECT_NE(p, nullptr);
    return p != nullptr ? ReadStored(p, c.stored) : -1e300;
}

// Runs every case on a fresh processor of the type made by make().
template <class Make>
void CheckParams(Make make, const std::vector<TSParamCase>& cases) {
    for (const TSParamCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSContext* h = make();
        ASSERT_NE(h, nullptr);
        QDET_GetLastErrorCode();
        EXPECT_EQ(Stored(h, c, c.defaultValue), c.defaultValue);

        EXPECT_EQ(QDET_SetAnyT(h, 0, c.name, c.text), 0) << c.text;
        EXPECT_EQ(Stored(h, c, c.fromText), c.fromText);
        for (const TSRefusal& r : c.refusedTexts) {
            EXPECT_EQ(QDET_SetAnyT(h, 0, c.name, r.text), r.code) << r.text;
            EXPECT_EQ(Stored(h, c, c.fromText), c.fromText) << r.text;
        }

        const TSRawValue raw(c.raw, c.rawValue);
        EXPECT_EQ(QDET_SetAny(h, 0, c.name, raw.bytes), 0);
        EXPECT_EQ(Stored(h, c, c.rawValue), c.rawValue);
        for (double v : c.refusedRaws) {
            const TSRawValue bad(c.raw, v);
            EXPECT_EQ(QDET_SetAny(h, 0, c.name, bad.bytes), qdetErrIncorrectParameterValue) << v;
            EXPECT_EQ(Stored(h, c, c.rawValue), c.rawValue) << v;
        }

        // Names are compared without regard to letter case.
        std::vector<char> upper(c.name, c.name + std::strlen(c.name) + 1);
        for (char& ch : upper) {
            ch = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
        }
        EXPECT_EQ(QDET_SetAnyT(h, 0, upper.data(), c.text), 0);
        EXPECT_EQ(Stored(h, c, c.fromText), c.fromText);
        QDET_ReleaseProcessor(h);
    }
}

// Runs every case on a fresh one-channel processor of the type.
inline void CheckParams(ESContextsTypes type, const std::vector<TSParamCase>& cases) {
    CheckParams(
        [type] {
            CSContext* h = QDET_CreateProcessor(type);
            QDET_SetNChannels(h, 1);
            return h;
        },
        cases);
}

}  // namespace param_cases
