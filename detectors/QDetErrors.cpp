// Message texts of the detector library, exactly as the library reports them (spelling
// included). Codes without a row give the fallback text.
#include "detectors/QDetErrors.h"

#include "detectors/DetectorsTypes.h"

#include <algorithm>
#include <iterator>

// clang-format off
const TSErrorText dQDetErrorTexts[kQDetErrorTextsCount] = {
    {qdetOK, "OK"},
    {qdetErrLibNotInitialized, "Library is not initialized"},
    {qdetErrLibAlreadyLoaded, "The library has been already loaded and is in use"},
    {qdetErrUnknownProcessorType, "Unknown processor type"},
    {qdetErrSamplesNotMatchChannels, "Number of samples does not match the number of channels"},
    {qdetErrSampleRateNotSupported, "Provided sampling frequency is not supported"},
    {qdetErrChannelOutOfRange, "Channel number is not in the range of sound channels for the processor"},
    {qdetErrTooFewData, "Processor received too few data"},
    {qdetErrTooFewDataSNR, "Too few data to calculate SNR mean value"},
    {qdetErrTooFewDataClipping, "Too few data to calculate clipping mean value"},
    {qdetErrCrashSetContextInValide, "Crash in SetContextInValide"},
    {qdetErrCrashInitLib, "Crash in QDET_InitLib"},
    {qdetErrCrashReleaseLib, "Crash in QDET_ReleaseLib"},
    {qdetErrWrongProcessorPointer, "Wrong pointer to Processor"},
    {qdetErrProcessorInvalid, "Processor validity flag is false"},
    {qdetErrCrashCreateProcessor, "Crash in QDET_CreateProcessor"},
    {qdetErrCrashReleaseProcessor, "Crash in QDET_ReleaseProcessor"},
    {qdetErrCrashPutSound, "Crash in QDET_PutSound"},
    {qdetErrCrashGetFrameSize, "Crash in QDET_GetFrameSize"},
    {qdetErrCrashGetSampleRate, "Crash in QDET_GetSampleRate"},
    {qdetErrCrashGetNChannels, "Crash in QDET_GetNChannels"},
    {qdetErrCrashSetSampleRate, "Crash in QDET_SetSampleRate"},
    {qdetErrCrashSetNChannels, "Crash in QDET_SetNChannels"},
    {qdetErrCrashGetResult, "Crash in QDET_GetResult"},
    {qdetErrInitSNR, "Error initializing SNR processor"},
    {qdetErrMemorySNR, "Memory allocation error in SNR processor"},
    {qdetErrMemoryContext, "Context memory allocation error"},
    {qdetErrInitClipping, "Error initializing Clipping processor"},
    {qdetErrMemoryClipping, "Memory allocation error in Clipping processor"},
    {qdetErrInitEcho, "Error initializing Echo processor"},
    {qdetErrMemoryEcho, "Memory allocation error in Echo processor"},
    {qdetErrInitClicking, "Error initializing Clicking processor"},
    {qdetErrMemoryClicking, "Memory allocation error in Clicking processor"},
    {qdetErrInitStuck, "Error initializing Stuck processor"},
    {qdetErrMemoryStuck, "Memory allocation error in Stuck processor"},
    {qdetErrChannelsAllocation, "Error occurred during memory allocation for array of channels"},
    {qdetErrChannelData, "Error initializing channel data"},
    {qdetErrCrashSetCodecType, "Crash in QDET_SetCodecType"},
    {qdetErrCrashGetCodecType, "Crash in QDET_GetCodecType"},
    {qdetErrChannelsNotEven, "Channels Number is not even"},
    {qdetErrSNRNotInitialized, "SNR Detector not initialized"},
    {qdetErrClippingNotInitialized, "Clipping Detector not initialized"},
    {qdetErrEchoNotInitialized, "Echo Detector not initialized"},
    {qdetErrClickingNotInitialized, "Clicking Detector not initialized"},
    {qdetErrStuckNotInitialized, "Stuck Detector not initialized"},
    {qdetErrMemoryVAD, "Memory allocation error in VAD"},
    {qdetErrVADClippingNotInitialized, "VAD Clipping Detector not initialized"},
    {qdetErrTooFewDataVADClipping, "Too few data to calculate VAD Clipping"},
    {qdetErrInitVADClipping, "Error initializing VAD Clipping processor"},
    {qdetErrMemoryVADClipping, "Memory allocation error in VAD Clipping processor"},
    {qdetErrFuzzyNotInitialized, "Fuzzy Detector not initialized"},
    {qdetErrInitFuzzy, "Error initializing Fuzzy processor"},
    {qdetErrMemoryFuzzy, "Memory allocation error in Fuzzy processor"},
    {qdetErrSmartNotInitialized, "Smart Detector not initialized"},
    {qdetErrInitSmart, "Error initializing Smart processor"},
    {qdetErrMemorySmart, "Memory allocation error in Smart processor"},
    {qdetErrEchoRecNotInitialized, "EchoRec Detector not initialized"},
    {qdetErrInitEchoRec, "Error initializing EchoRec processor"},
    {qdetErrMemoryEchoRec, "Memory allocation error in EchoRec processor"},
    {qdetErrCrashSetAny, "Crash in QDET_SetAnyCrashed"},
    {qdetErrCrashGetAny, "Crash in QDET_GetAnyCrashed"},
    {qdetErrPoorCodecType, "Try to use Poor Codec Type"},
    {qdetErrUnknownParameter, "Set by the unknown parameter name"},
    {qdetErrIncorrectParameterValue, "Set an incorrect parameter value"},
    {qdetErrNullParameterName, "Pointer to Parameter Name is zerro"},
    {qdetErrNullParameterValue, "Pointer to Parameter Value is zerro"},
};
// clang-format on
static_assert(std::size(dQDetErrorTexts) == kQDetErrorTextsCount);

// Binary search, so the 66 rows cost about seven comparisons. It relies on the table being in
// ascending order of code, which nothing here checks: a new row must go in at its code's place,
// with kQDetErrorTextsCount raised by one. Raising the count without adding a row would leave a
// zero-filled entry at the end, with a null text and out of order. The returned pointer is a
// string literal, or the fallback, so callers keep it as long as they like and must not free it.
const char* GetQDetErrorText(std::int32_t code) {
    // One past the last row. It is both the search limit and the value lower_bound returns when
    // every code in the table is smaller than the one asked for, so it must not be dereferenced.
    const auto* end = std::end(dQDetErrorTexts);
    // Finds the first row whose code is not less than the one asked for. The comparator takes a
    // row on the left and a bare code on the right, the argument order lower_bound uses, so no
    // dummy row has to be built for the search. Were the neighbouring codes 5 and 7, asking for 5
    // would stop at the 5 row and asking for 6 would stop at the 7 row. If two rows had the same
    // code, the first would win.
    const auto* row =
        std::lower_bound(std::begin(dQDetErrorTexts), end, code,
                         [](const TSErrorText& r, std::int32_t c) { return r.code < c; });
    // A hit from lower_bound is only a candidate, so the code is compared again. A code in a gap
    // lands on the next larger row, and one below the first row lands on the first; both fail the
    // comparison and get the fallback. The end test has to come first, because a code above the
    // last row leaves nothing to read.
    return (row != end && row->code == code) ? row->text : "Unknown error";
}
