#pragma once
// The echo analyser: a processor around the echo finder, configured by named parameters (byte
// names compared without regard to case in the wexa build, wide names compared exactly in the
// fenq build), fed one block of 16-bit samples at a time and read for the echoes of that block.
// Made by CreateEchoBaseProcessor and ended by Release(). The pair array of GetResult() stays
// the analyser's and is valid until the next PutSound or Release.

#include "libs/sources/common/CEchoLib.h"
#include "libs/sources/common/Tools/CheckArgs.h"

#include <vector>

class CSEchoBaseProcessor {
public:
    CSEchoBaseProcessor() = default;
    CSEchoBaseProcessor(const CSEchoBaseProcessor&) = delete;
    CSEchoBaseProcessor& operator=(const CSEchoBaseProcessor&) = delete;

    virtual void Release() = 0;
    virtual bool Init() = 0;
    virtual long PutSound(const short* samples, long count) = 0;
    virtual long GetFrameSize() = 0;
    virtual int GetLastError() = 0;
    // 0, or -1 for a null name or value, a missing input record or an unknown name.
    virtual int SetAny(const TParamChar* name, const void* value) = 0;
    virtual bool IsResulted() = 0;
    virtual ECHOTEST_OUTPUT GetResult() = 0;
    virtual ~CSEchoBaseProcessor() = default;
};

// Names of the window kinds; the index is the stored value.
constexpr int kWinFuncNamesCount = 10;
extern const TParamChar* const gWinFuncNames[kWinFuncNamesCount];

class CSEchoDetectorProcessor : public CSEchoBaseProcessor {
public:
    CSEchoDetectorProcessor();
    explicit CSEchoDetectorProcessor(const ECHOTEST_INPUT& input);
    ~CSEchoDetectorProcessor() override;

    void Release() override;
    bool Init() override;
    long PutSound(const short* samples, long count) override;
    long GetFrameSize() override { return 16; }
    int GetLastError() override { return m_LastError; }
    int SetAny(const TParamChar* name, const void* value) override;
    bool IsResulted() override { return m_Resulted; }
    ECHOTEST_OUTPUT GetResult() override;

private:
    void FreeRecords();

    ECHOTEST_INPUT* m_Input = nullptr;
    ECHOTEST_OUTPUT* m_Output = nullptr;
    bool m_Resulted = false;
    int m_LastError = 0;
    int m_Count = 0;
    std::vector<float> m_Samples;  // the last block / 32767
    echo_lib::CEchoLib m_Finder;
};

// A new, initialised analyser, or null when it cannot be made.
CSEchoBaseProcessor* CreateEchoBaseProcessor();
