#pragma once
// The abstract base of every detector. A detector takes interleaved 16-bit samples at its input
// rate, computes at 8000 Hz per channel and keeps one result record per channel (record 0 for
// all channels together). Objects are owned through the flat interface's handle and destroyed
// by Release(); pointers returned by GetAny stay valid while the object lives.

#include "detectors/DetectorsTypes.h"

class CSBaseProcessor {
public:
    CSBaseProcessor() = default;
    CSBaseProcessor(const CSBaseProcessor&) = delete;
    CSBaseProcessor& operator=(const CSBaseProcessor&) = delete;
    CSBaseProcessor(CSBaseProcessor&&) = delete;
    CSBaseProcessor& operator=(CSBaseProcessor&&) = delete;

    // The operations in their slot order.
    virtual void Release() = 0;  // destroys the object
    virtual bool Init() = 0;     // builds the channels for the current channel count
    // Consumes interleaved samples; returns the count consumed or -1.
    virtual long PutSound(const short* samples, long count) = 0;
    virtual int GetFrameSize() = 0;  // preferred block length in input samples per channel
    virtual long GetSampleRate() = 0;
    virtual long GetNChannels() = 0;
    virtual ESCodecsTypes GetSamplesType(long channel) = 0;
    virtual bool SetSampleRate(long rate) = 0;
    virtual bool SetNChannels(long count) = 0;
    virtual bool SetSamplesType(long channel, ESCodecsTypes codec) = 0;
    virtual int GetLastError() = 0;  // returns the last error and clears it
    // Parameters by name: from a raw value of the parameter's raw type, or from text.
    virtual int SetAny(long channel, const char* name, const void* value) = 0;
    virtual int SetAny(long channel, const char* name, const char* value) = 0;
    virtual void* GetAny(long channel, const char* name) = 0;
    virtual ~CSBaseProcessor() = default;
};
