#pragma once
// Named detector parameters as data. Each detector keeps one table of TSParamRow; the generic
// helpers of CSChannelsProcessor implement both SetAny forms and GetAny from it (lookup without
// regard to case, the text checks, range refusals, per-channel fields). A row says how the value
// is stored, how the raw form is read, how the text form is checked and read, and where it lives.

#include "detectors/DetectorsTypes.h"

#include <cstdint>
#include <type_traits>

// How a value is stored (and, for the raw form, how it is read through the pointer).
enum ESParamType : std::uint8_t {
    ptSame = 0,  // raw form only: read as the stored type
    ptReal64,
    ptReal32,
    ptInt16,
    ptInt32,
    ptInt64,
    ptBool,   // one byte, nonzero is true
    ptCodec,  // ESCodecsTypes, 32-bit; stored unchecked
    ptNone,   // accepted and ignored
};

// How the text form is checked and read.
enum ESParamText : std::uint8_t {
    pxFloat,           // CheckFloatW, strtod
    pxInt,             // CheckIntW, strtol base 10
    pxBool,            // CheckBooleanW, GetBoolByText
    pxSamples,         // tools::get_param: samples, or milliseconds with "ms"
    pxDoubleSamples,   // tools::get_double_param
    pxUncheckedFloat,  // strtod without a check
    pxUncheckedInt,    // strtol base 10 without a check
    pxCodec,           // GetCodecTypeByText; 7 is stored and then refused with 1006
    pxIgnore,          // accepted, nothing stored
};

enum ESParamFlags : unsigned {
    pfRaw = 1u << 0,           // settable by the raw form
    pfText = 1u << 1,          // settable by the text form
    pfGet = 1u << 2,           // readable by GetAny
    pfChannel = 1u << 3,       // lives in channel record 0..N (channel 0 means record 0)
    pfInputChannel = 1u << 4,  // lives in channel record 1..N only
    pfGetSilent = 1u << 5,     // GetAny returns null without an error
    pfLenientCodec = 1u << 6,  // a codec text naming no codec stores 7 without an error
    pfRebuilds = 1u << 7,      // read when the channels are built: setting it builds them again,
                               // which keeps their codecs and loses every other channel field
    pfDefault = pfRaw | pfText | pfGet,
    pfShaping = pfDefault | pfRebuilds,
};

// A value on its way from the raw or text form into its field.
struct TSParamValue {
    double real = 0.0;
    std::int64_t integer = 0;
    bool isInteger = false;
};

template <class D>
struct TSParamRow {
    const char* name;
    ESParamType type;
    ESParamType raw;  // ptSame: the raw form is read as the stored type
    ESParamText text;
    unsigned flags;
    void* (*field)(D& detector, long channel);
    // Optional refusal before anything is stored: 0, or the code to return.
    int (*check)(const D& detector, const TSParamValue& value, bool fromText);
    // Optional step after the value is stored: 0, or the code to return.
    int (*after)(D& detector, long channel);
};

// The ESParamType that stores a field of type F.
template <class F>
constexpr ESParamType ParamTypeOf() {
    if constexpr (std::is_same_v<F, double>) {
        return ptReal64;
    } else if constexpr (std::is_same_v<F, float>) {
        return ptReal32;
    } else if constexpr (std::is_same_v<F, bool>) {
        return ptBool;
    } else if constexpr (std::is_same_v<F, ESCodecsTypes>) {
        return ptCodec;
    } else if constexpr (std::is_same_v<F, std::int16_t>) {
        return ptInt16;
    } else if constexpr (std::is_same_v<F, std::int32_t>) {
        return ptInt32;
    } else {
        static_assert(std::is_same_v<F, std::int64_t>, "no parameter type stores this field");
        return ptInt64;
    }
}

template <class T>
struct TSMemberOf;

template <class C, class F>
struct TSMemberOf<F C::*> {
    using Class = C;
    using Field = F;
};

namespace params {

// Reads the raw form through the pointer as the given type.
TSParamValue ReadRaw(ESParamType raw, const void* value);
// Checks and reads the text form; 0, or 1006 when the text fails its check.
int ReadText(ESParamText text, ESParamType type, const char* value, TSParamValue& out);
// Stores the value into the field; 1004 (field unchanged) when it does not fit the stored type.
int Store(ESParamType type, void* field, const TSParamValue& value);

}  // namespace params
