/*
 * Runs an echo finder over blocks of 16-bit sound and holds its settings and latest result. The
 * object owns two heap records: the input record, set as a whole or by name through SetAny, and
 * the output record, which receives the finder's result. PutSound converts a block, links it into
 * the input record and runs the finder at once, so settings must be in place before it and
 * GetResult is read after it.
 */
#include "libs/sources/common/CSEchoBaseProcessor.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <new>

#if defined(COMMON_FLAVOUR_FENQ)
#define ECHO_NAME(text) L##text
#else
#define ECHO_NAME(text) text
#endif

// The position in this table is the value stored in windowKind, so the order must not change.
const TParamChar* const gWinFuncNames[kWinFuncNamesCount] = {
    ECHO_NAME("Uniform"),  ECHO_NAME("Triangle"), ECHO_NAME("Welch"),
    ECHO_NAME("Hann"),     ECHO_NAME("Hamming"),  ECHO_NAME("Blackman"),
    ECHO_NAME("Nuttall"),  ECHO_NAME("Blackman-Nuttall"), ECHO_NAME("Blackman-Harris"),
    ECHO_NAME("Flat-top"),
};

namespace {

// Parameter names (table gEDPPar of the analyser).
const TParamChar* const gEDPPar[] = {
    ECHO_NAME("InitStruct"),
    ECHO_NAME("WindowFunc"),
    ECHO_NAME("MinDelayMS"),
    ECHO_NAME("LimitBufLenMS"),
};

// Follows the order of gEDPPar; kNoName doubles as the table's length and the not-found answer.
enum { kInitStruct, kWindowFunc, kMinDelay, kLimitBufLen, kNoName };

// Byte names match without regard to case; wide names match exactly.
bool SameName(const TParamChar* a, const TParamChar* b) {
#if defined(COMMON_FLAVOUR_FENQ)
    return std::wcscmp(a, b) == 0;
#else
    for (; *a != 0 && *b != 0; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    return *a == *b;
#endif
}

int FindName(const TParamChar* name) {
    for (int i = 0; i < kNoName; ++i) {
        if (SameName(gEDPPar[i], name)) {
            return i;
        }
    }
    return kNoName;
}

}  // namespace

CSEchoDetectorProcessor::CSEchoDetectorProcessor() { Init(); }

CSEchoDetectorProcessor::CSEchoDetectorProcessor(const ECHOTEST_INPUT& input) {
    if (Init()) {
        *m_Input = input;
    }
}

CSEchoDetectorProcessor::~CSEchoDetectorProcessor() { FreeRecords(); }

// pairs is released with std::free, so it must come from malloc or its kin, and it goes before the
// record that points to it. Cleared pointers make a second call do nothing.
void CSEchoDetectorProcessor::FreeRecords() {
    delete m_Input;
    m_Input = nullptr;
    if (m_Output != nullptr) {
        std::free(m_Output->pairs);
        delete m_Output;
        m_Output = nullptr;
    }
}

// The object must have come from new and must not be touched after this call.
void CSEchoDetectorProcessor::Release() {
    FreeRecords();
    delete this;
}

bool CSEchoDetectorProcessor::Init() {
    FreeRecords();
    m_Resulted = false;
    m_LastError = 0;
    try {
        m_Input = new ECHOTEST_INPUT{};
        m_Output = new ECHOTEST_OUTPUT{0, nullptr};
    } catch (const std::bad_alloc&) {
        FreeRecords();
        return false;
    }
    return true;
}

int CSEchoDetectorProcessor::SetAny(const TParamChar* name, const void* value) {
    if (name == nullptr || value == nullptr || m_Input == nullptr) {
        return -1;
    }
    switch (FindName(name)) {
        case kInitStruct:
            // Replaces the whole record, so settings made earlier by name are lost.
            std::memcpy(m_Input, value, sizeof(ECHOTEST_INPUT));
            return 0;
        case kMinDelay:
            std::memcpy(&m_Input->minDelayMs, value, sizeof(std::int32_t));
            return 0;
        case kLimitBufLen:
            std::memcpy(&m_Input->bufferLimitMs, value, sizeof(std::int32_t));
            return 0;
        case kWindowFunc: {
            const auto* window = static_cast<const TParamChar*>(value);
            // An unknown window name falls back to entry 0, Uniform, and still reports success.
            m_Input->windowKind = 0;
            for (int i = kWinFuncNamesCount - 1; i >= 0; --i) {
                if (SameName(gWinFuncNames[i], window)) {
                    m_Input->windowKind = i;
                    break;
                }
            }
            return 0;
        }
        default:
            return -1;
    }
}

long CSEchoDetectorProcessor::PutSound(const short* samples, long count) {
    if (m_Input == nullptr || m_Output == nullptr) {
        m_LastError = 2;
        m_Resulted = false;
        return 0;
    }
    try {
        // The finder's count is 32-bit; a longer block is analysed up to that length.
        const long n = samples == nullptr || count <= 0 ? 0 : std::min<long>(count, INT32_MAX);
        m_Samples.resize(static_cast<std::size_t>(n));
        for (long i = 0; i < n; ++i) {
            // 32767 becomes 1.0 and -32768 lands just below -1.0.
            m_Samples[static_cast<std::size_t>(i)] = static_cast<float>(samples[i]) / 32767.0f;
        }
        m_Count = static_cast<int>(n);
        // The record only borrows the buffer of m_Samples, which the next call may move.
        m_Input->samples = m_Samples.data();
        m_Input->count = m_Count;
        std::free(m_Output->pairs);
        m_Output->pairs = nullptr;
        m_Output->count = 0;
        m_LastError = m_Finder.run(m_Input, m_Output);
        m_Resulted = m_LastError == 0;
        // The caller's count comes back even when the finder reports an error; m_Resulted and
        // m_LastError hold the outcome.
        return count;
    } catch (...) {
        m_Resulted = false;
        return 0;
    }
}

// The copy shares pairs with the object, so that pointer lasts only until the next PutSound, Init
// or Release.
ECHOTEST_OUTPUT CSEchoDetectorProcessor::GetResult() {
    return m_Output != nullptr ? *m_Output : ECHOTEST_OUTPUT{0, nullptr};
}

CSEchoBaseProcessor* CreateEchoBaseProcessor() {
    auto* processor = new (std::nothrow) CSEchoDetectorProcessor();
    // A constructor cannot return Init's result, so Init runs again here, on fresh records, to
    // learn whether allocation worked.
    if (processor != nullptr && !processor->Init()) {
        processor->Release();
        return nullptr;
    }
    return processor;
}
