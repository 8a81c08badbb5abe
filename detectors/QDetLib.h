#pragma once
// The flat interface of the detector library. A caller initialises the library, creates
// processors by type, configures them by named parameters, sets their input rate and channel
// count, feeds interleaved 16-bit samples and reads one result record per channel. No call
// throws: every failure stores a code in the last-error cell (read and cleared by
// QDET_GetLastErrorCode) and returns the function's failure value. Single-threaded.

#include "detectors/DetectorsTypes.h"

#include <array>
#include <cstdint>

struct CSContext;

// Text IDs indexed by ESContextsTypes, "SNR" .. "Median" and "UnKnown".
extern const std::array<const char*, 19> pDetectorsIDsList;

// Exact, case-sensitive match of a text ID; ctUnKnown for any other text.
ESContextsTypes QDET_GetProcessorType(const char* text) noexcept;
// "Silence"/"silence", "Voice"/"voice", "Both"/"both"; dmNone for any other text.
EDetectorMode QDET_GetProcessorMode(const char* text) noexcept;
const char* const* QDET_GetProcessorsIDsList() noexcept;
// The text ID of a type; "UnKnown" outside 0..18.
const char* QDET_GetProcessorID(std::int32_t type) noexcept;

bool QDET_InitLib() noexcept;
void QDET_ReleaseLib() noexcept;  // handles are not touched: release them first
std::int32_t QDET_GetLastErrorCode() noexcept;
const char* QDET_GetErrorMsg(std::int32_t code) noexcept;

// Null on failure (see the last error). The handle owns the processor until it is released.
CSContext* QDET_CreateProcessor(ESContextsTypes type) noexcept;
void QDET_ReleaseProcessor(CSContext* handle) noexcept;

// Returns count when every sample was taken; 0 when a guard failed; -1 when the processor
// refused (count not a multiple of the channel count, negative, or no channels).
std::int64_t QDET_PutSound(CSContext* handle, const short* samples, std::int64_t count) noexcept;
std::int32_t QDET_GetFrameSize(CSContext* handle) noexcept;
std::int64_t QDET_GetSampleRate(CSContext* handle) noexcept;
std::int64_t QDET_GetNChannels(CSContext* handle) noexcept;
ESCodecsTypes QDET_GetCodecType(CSContext* handle, std::int64_t channel) noexcept;

// These return 0 or the error code (also stored). A rate of 8000 Hz or less is kept
// unchanged and still reported as success.
std::int32_t QDET_SetSampleRate(CSContext* handle, std::int64_t rate) noexcept;
std::int32_t QDET_SetNChannels(CSContext* handle, std::int64_t count) noexcept;
std::int32_t QDET_SetCodecType(CSContext* handle, std::int64_t channel,
                               ESCodecsTypes codec) noexcept;

// Channel 0 = all channels, 1..N = one input channel.
TSProcessorResult QDET_GetResult(CSContext* handle, std::int64_t channel) noexcept;

// Parameters: value points to the parameter's raw type, or is its text. GetAny returns a
// pointer into the processor, valid while the processor lives.
std::int32_t QDET_SetAny(CSContext* handle, std::int64_t channel, const char* name,
                         const void* value) noexcept;
std::int32_t QDET_SetAnyT(CSContext* handle, std::int64_t channel, const char* name,
                          const char* value) noexcept;
void* QDET_GetAny(CSContext* handle, std::int64_t channel, const char* name) noexcept;
