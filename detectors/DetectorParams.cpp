/*
 * Converts detector parameter values from raw memory or text into typed fields. ReadRaw and
 * ReadText both produce a TSParamValue, which carries a 64-bit integer or a double plus a flag
 * telling which, and Store then fits that value to the field's type. No state is kept between
 * calls, and a refusal leaves the output or field as it was, so the caller can simply return the
 * code.
 */
#include "detectors/DetectorParams.h"

#include "detectors/DetectorTools.h"
#include "libs/sources/common/Tools/CheckArgs.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

TSParamValue Integer(std::int64_t v) {
    TSParamValue out;
    out.integer = v;
    out.isInteger = true;
    return out;
}

TSParamValue Real(double v) {
    TSParamValue out;
    out.real = v;
    return out;
}

template <class T>
T ReadAs(const void* value) {
    T v;
    std::memcpy(&v, value, sizeof v);  // the caller's pointer need not be aligned for T
    return v;
}

// strtol reports overflow only through errno and never clears it, so errno is zeroed first; a
// stale ERANGE would refuse good text. Text that does not start with a number reads as 0, which is
// why most callers' text is checked beforehand.
int ReadInteger(const char* text, TSParamValue& out) {
    errno = 0;
    const long v = std::strtol(text, nullptr, 10);
    if (errno == ERANGE) {
        return qdetErrIncorrectParameterValue;
    }
    out = Integer(v);
    return 0;
}

template <class T>
int StoreInteger(void* field, const TSParamValue& v) {
    constexpr auto kLo = std::numeric_limits<T>::min();
    constexpr auto kHi = std::numeric_limits<T>::max();
    T stored;
    if (v.isInteger) {
        // The comparison is done in 64 bits before narrowing, so 40000 for a 16-bit field is
        // refused instead of wrapping to a negative number.
        if (v.integer < kLo || v.integer > kHi) {
            return qdetErrIncorrectParameterValue;
        }
        stored = static_cast<T>(v.integer);
    } else {
        // Truncated toward zero; NaN and values beyond the type are refused.
        if (!(v.real > static_cast<double>(kLo) - 1.0 && v.real < static_cast<double>(kHi) + 1.0)) {
            return qdetErrIncorrectParameterValue;
        }
        stored = static_cast<T>(v.real);
    }
    std::memcpy(field, &stored, sizeof stored);
    return 0;
}

// Integers beyond 2^53 in magnitude may be rounded here.
double AsReal(const TSParamValue& v) {
    return v.isInteger ? static_cast<double>(v.integer) : v.real;
}

}  // namespace

namespace params {

// ptSame and ptNone leave the pointer untouched and give a real 0.0, so the caller must replace
// ptSame with the stored type before calling.
TSParamValue ReadRaw(ESParamType raw, const void* value) {
    switch (raw) {
        case ptReal64:
            return Real(ReadAs<double>(value));
        case ptReal32:
            return Real(ReadAs<float>(value));
        case ptInt16:
            return Integer(ReadAs<std::int16_t>(value));
        case ptInt32:
        case ptCodec:
            return Integer(ReadAs<std::int32_t>(value));
        case ptInt64:
            return Integer(ReadAs<std::int64_t>(value));
        case ptBool:
            // Read as a byte, not as bool, because a bool holding anything but 0 or 1 is
            // undefined; a byte of 2 becomes 1.
            return Integer(ReadAs<unsigned char>(value) != 0 ? 1 : 0);
        case ptSame:
        case ptNone:
            break;
    }
    return TSParamValue{};
}

int ReadText(ESParamText text, ESParamType type, const char* value, TSParamValue& out) {
    switch (text) {
        case pxFloat:
            if (!CheckFloatW(value)) {
                return qdetErrNullParameterValue;
            }
            out = Real(std::strtod(value, nullptr));
            return 0;
        case pxInt:
            if (!CheckIntW(value)) {
                return qdetErrNullParameterValue;
            }
            return ReadInteger(value, out);
        case pxBool:
            if (!CheckBooleanW(value)) {
                return qdetErrNullParameterValue;
            }
            out = Integer(GetBoolByText(value) ? 1 : 0);
            return 0;
        case pxSamples:
            // The stored type decides where a large length is refused. "5000ms" is 40000 samples,
            // so a 16-bit field fails here with the text error, while wider types are read as 64
            // bits and range-checked later by Store.
            if (type == ptInt16) {
                std::int16_t v = 0;
                if (!tools::get_param(value, v)) {
                    return qdetErrNullParameterValue;
                }
                out = Integer(v);
            } else {
                std::int64_t v = 0;
                if (!tools::get_param(value, v)) {
                    return qdetErrNullParameterValue;
                }
                out = Integer(v);
            }
            return 0;
        case pxDoubleSamples: {
            double v = 0.0;
            if (!tools::get_double_param(value, v)) {
                return qdetErrNullParameterValue;
            }
            out = Real(v);
            return 0;
        }
        case pxUncheckedFloat:
            out = Real(std::strtod(value, nullptr));
            return 0;
        case pxUncheckedInt:
            return ReadInteger(value, out);
        case pxCodec:
            // An unknown name still returns 0 with value 7, so refusing it is left to the caller.
            out = Integer(GetCodecTypeByText(value));
            return 0;
        case pxIgnore:
            return 0;
    }
    return qdetErrNullParameterValue;
}

int Store(ESParamType type, void* field, const TSParamValue& value) {
    switch (type) {
        case ptReal64: {
            const double v = AsReal(value);
            if (!std::isfinite(v)) {
                return qdetErrIncorrectParameterValue;
            }
            std::memcpy(field, &v, sizeof v);
            return 0;
        }
        case ptReal32: {
            const double v = AsReal(value);
            // NaN compares false with FLT_MAX, hence the separate finiteness test; a finite 1e39
            // is refused before the narrowing cast.
            if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) {
                return qdetErrIncorrectParameterValue;
            }
            const float f = static_cast<float>(v);
            std::memcpy(field, &f, sizeof f);
            return 0;
        }
        case ptInt16:
            return StoreInteger<std::int16_t>(field, value);
        case ptInt32:
        case ptCodec:
            return StoreInteger<std::int32_t>(field, value);
        case ptInt64:
            return StoreInteger<std::int64_t>(field, value);
        case ptBool: {
            // A real value is not truncated first, so 0.5 is stored as true.
            const bool b = value.isInteger ? value.integer != 0 : value.real != 0.0;
            std::memcpy(field, &b, sizeof b);
            return 0;
        }
        case ptSame:
        case ptNone:
            return 0;
    }
    return 0;
}

}  // namespace params
