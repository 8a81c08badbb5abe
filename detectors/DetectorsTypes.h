#pragma once
// Types shared by the detector library and its callers: processor types, detector modes,
// channel codecs, the library's error codes, every detector's result record and the record
// that QDET_GetResult returns by value. All records are plain data, copied by value; the text
// pointers inside the tone events point at static strings of the library.

#include <cstddef>
#include <cstdint>

// Processor type; the value indexes pDetectorsIDsList and the detector registry.
enum ESContextsTypes : std::int32_t {
    ctSNR = 0,
    ctAmpClipping = 1,
    ctEchoCorr = 2,
    ctEchoEchoC = 3,
    ctClicking = 4,
    ctDeadAir = 5,
    ctVADClipping = 6,
    ctFuzzy = 7,
    ctSmart = 8,
    ctEchoRec = 9,
    ctDTMF = 10,
    ctFrRep = 11,
    ctUnNSil = 12,
    ctEchoMono = 13,
    ctSPDisp = 14,
    ctTempo = 15,
    ctDTMFG = 16,
    ctMedian = 17,
    ctUnKnown = 18,  // a text that names no processor; also marks a failed result
};

constexpr std::uint32_t kProcessorTypesCount = 18;  // creatable types 0..17

// When a detector's verdict counts for the caller; the library only parses it.
enum EDetectorMode : std::int32_t {
    dmNone = 0,
    dmSilence = 1,
    dmVoice = 2,
    dmBoth = 3,
};

// Sample type of a detector channel. Value 7 stands for any text that names no codec.
enum ESCodecsTypes : std::int32_t {
    ecNotCoded = 0,
    ecG711ALaw = 1,
    ecG711ULaw = 2,
    ecG729 = 3,
    ec16BitNotCoded = 4,
    ec8BitNotCoded = 5,
    ecUnKnownCodec = 6,
    ecPoorCodec = 7,
};

// Error codes of the detector library. The numbers are an external interface.
enum EQDetErrors : std::int32_t {
    qdetOK = 0,
    qdetErrLibNotInitialized = 1,
    qdetErrLibAlreadyLoaded = 6,
    qdetErrUnknownProcessorType = 9,
    qdetErrSamplesNotMatchChannels = 10,
    qdetErrSampleRateNotSupported = 11,
    qdetErrChannelOutOfRange = 12,
    qdetErrTooFewData = 13,
    qdetErrTooFewDataSNR = 14,
    qdetErrTooFewDataClipping = 15,
    qdetErrCrashSetContextInValide = 16,
    qdetErrCrashInitLib = 17,
    qdetErrCrashReleaseLib = 18,
    qdetErrWrongProcessorPointer = 19,
    qdetErrProcessorInvalid = 20,
    qdetErrCrashCreateProcessor = 21,
    qdetErrCrashReleaseProcessor = 22,
    qdetErrCrashPutSound = 23,
    qdetErrCrashGetFrameSize = 24,
    qdetErrCrashGetSampleRate = 25,
    qdetErrCrashGetNChannels = 26,
    qdetErrCrashSetSampleRate = 27,
    qdetErrCrashSetNChannels = 28,
    qdetErrCrashGetResult = 29,
    qdetErrInitSNR = 30,
    qdetErrMemorySNR = 31,
    qdetErrMemoryContext = 32,
    qdetErrInitClipping = 33,
    qdetErrMemoryClipping = 34,
    qdetErrInitEcho = 35,
    qdetErrMemoryEcho = 36,
    qdetErrInitClicking = 37,
    qdetErrMemoryClicking = 38,
    qdetErrInitStuck = 39,
    qdetErrMemoryStuck = 40,
    qdetErrChannelsAllocation = 41,
    qdetErrChannelData = 42,
    qdetErrCrashSetCodecType = 43,
    qdetErrCrashGetCodecType = 44,
    qdetErrChannelsNotEven = 45,
    qdetErrSNRNotInitialized = 50,
    qdetErrClippingNotInitialized = 51,
    qdetErrEchoNotInitialized = 52,
    qdetErrClickingNotInitialized = 53,
    qdetErrStuckNotInitialized = 54,
    qdetErrMemoryVAD = 60,
    qdetErrVADClippingNotInitialized = 61,
    qdetErrTooFewDataVADClipping = 62,
    qdetErrInitVADClipping = 63,
    qdetErrMemoryVADClipping = 64,
    qdetErrFuzzyNotInitialized = 71,
    qdetErrInitFuzzy = 73,
    qdetErrMemoryFuzzy = 74,
    qdetErrSmartNotInitialized = 81,
    qdetErrInitSmart = 83,
    qdetErrMemorySmart = 84,
    qdetErrEchoRecNotInitialized = 91,
    qdetErrInitEchoRec = 93,
    qdetErrMemoryEchoRec = 94,
    // Codes from here to 999 carry no message text.
    qdetErrDTMFNotInitialized = 101,
    qdetErrInitDTMF = 103,
    qdetErrFrRepNotInitialized = 111,
    qdetErrInitFrRep = 113,
    qdetErrUnNSilNotInitialized = 121,
    qdetErrInitUnNSil = 123,
    qdetErrInitEchoMono = 133,
    qdetErrEchoMonoStep = 135,
    qdetErrEchoMonoMinDelay = 136,
    qdetErrEchoMonoMaxLength = 137,
    qdetErrEchoMonoWindow = 138,
    qdetErrEchoMonoPeakCoef = 139,
    qdetErrInitSPDisp = 141,
    qdetErrInitTempo = 151,
    qdetErrInitDTMFG = 161,  // also Median's Init-failure and intake code
    qdetErrCrashSetAny = 1000,
    qdetErrCrashGetAny = 1001,
    qdetErrPoorCodecType = 1002,
    qdetErrUnknownParameter = 1003,
    qdetErrIncorrectParameterValue = 1004,
    qdetErrNullParameterName = 1005,
    qdetErrNullParameterValue = 1006,
};

// ---- Result records, one per detector. Every record ends with the common tail: input samples
// consumed per channel and input seconds consumed, copied from the detector at the time of the
// call. Flags are bytes holding 0 or 1. Levels in dB.

struct TSSNRResult {
    double rangeSNR;   // highest minus lowest active frame level; 40 when none
    double meanLevel;  // mean active frame level
    double windowSNR;  // over the last 25 active frames; 40 when not valid
    double smoothedLevel;
    std::uint8_t windowSNRValid;
    std::uint8_t windowStatPassed;
    double meanPower;    // of the last frame, 16-bit units squared
    double diffPower;    // of the last frame
    double powerRatio;   // diffPower / meanPower limited to 0.001..1000
    double MOS;          // 1..5 from rangeSNR
    double crestFactor;  // of the last frame
    std::int64_t samples;
    double seconds;
};

struct TSClippingResult {
    double clipping;  // flat-run fraction when dynamic clipping is on, else clipped fraction
    double clippedPairs;
    double meanClipped;
    double meanClippedPairs;
    double smoothedClipped;
    double smoothedClippedPairs;
    double flatRuns;
    std::int16_t minSample;
    std::int16_t maxSample;
    std::int64_t samples;
    double seconds;
};

struct TSEchoCorrResult {
    double correlation;  // 0..1, 0 when nothing was found
    std::int64_t delay;  // samples at 8000 Hz
    double delayMs;
    double level;
    std::int64_t samples;
    double seconds;
};

struct TSEchoEchoCResult {
    double attenuation;
    double inputLevel;
    double negResidualLevel;
    std::int64_t samples;
    double seconds;
};

struct TSClickResult {
    std::uint8_t click;  // a click was raised in the last frame
    std::int64_t clicks;
    double clicksPerSecond;
    double A;  // features of the frame under test (t-2) and their contrasts
    double B;
    double DA;
    double DB;
    double DM;
    double C;
    double DC;
    double D;
    double E;
    double jumpRatio;
    double restRatio;
    std::int64_t samples;
    double seconds;
};

struct TSStuckResult {
    std::uint8_t stuck;
    std::int64_t stuckRun;
    std::int64_t nonStuckRun;
    std::int64_t stuckSegments;
    double meanStuckLength;
    double level;
    double dcLevel;
    std::int32_t silenceClass;  // 0 loud enough, 1 centred, 2 above, 3 below
    std::int64_t samples;
    double seconds;
};

struct TSVADClippingResult {
    std::uint8_t clipped;
    double clipRatio;
    std::int32_t decision;
    std::int64_t testedFrame;
    double clipShare;
    std::int64_t clipCount;
    double voiceEnergy;
    double silenceEnergy;
    double voiceFrames;
    double silenceFrames;
    double energyDifference;
    double voicePercentage;
    float lsf[10];
    float reflection[10];
    float lsp[10];
    double minTracker;
    double lowBandEnergy;
    double smoothedEnergy;
    double smoothedLowBandEnergy;
    double smoothedZeroCrossings;
    double previousEnergy;
    std::int32_t voiceFlag;
    float rc[2];  // first and second reflection coefficient
    std::int64_t samples;
    double seconds;
};

struct TSFuzzyResult {
    std::uint8_t flagged;
    double fillRatio;
    std::int32_t fuzzyClass;  // 0 above the high threshold, 1 between, 2 below the low one
    std::uint8_t outOfRange;
    double flaggedShare;
    std::int64_t flaggedFrames;
    double meanFillRatio;
    double cumulativeFillRatio;
    std::int64_t samples;
    double seconds;
};

struct TSSmartResult {
    std::int32_t pitchClass;
    double confidence;  // percent
    double meanPitch;
    double meanPitchChange;
    double pitchEnergy;
    double confidence2;  // the same value as confidence
    std::int64_t samples;
    double seconds;
};

struct TSEchoRecResult {
    std::int64_t lag;  // steps of 10 samples at 8000 Hz
    std::int64_t lag2;
    double level;
    std::uint8_t valid;
    std::int64_t samples;
    double seconds;
};

struct TSDTMFEvent {
    std::int32_t key;
    std::int64_t start;  // 1-based 8000 Hz sample index
    std::int64_t end;
};

constexpr std::size_t kResultEventsCount = 128;

struct TSDTMFResult {
    TSDTMFEvent events[kResultEventsCount];
    std::int32_t count;
    std::int64_t samples;
    double seconds;
};

struct TSFrRepResult {
    double repeats;
    double repeatEnergy;
    std::int64_t samples;
    double seconds;
};

struct TSUnNSilResult {
    double value;
    std::int64_t samples;
    double seconds;
};

struct TSEchoMonoResult {
    double level;
    double delay;     // seconds
    double position;  // seconds
    std::int64_t samples;
    double seconds;
};

struct TSSPDispResult {
    double spDisp;
    double spDispDelta;
    double avgPower;
    std::int64_t numPeaks;
    double dissonance;
    double inharmonicity;
    double crestFactor;
    double loudnessN;
    double loudnessA;
    double loudnessET;
    double slope;
    double numPeaksDelta;
    double slopeDelta;
    double spectralFlatenessDBDelta;
    double spectralFlatenessDB;
    double tonality;
    std::uint8_t poor;
    std::int64_t samples;
    double seconds;
};

struct TSTempoResult {
    double tempoPow;    // BPM
    double tempoSpect;  // BPM
    std::uint8_t alarm;
    std::int64_t samples;
    double seconds;
};

// One reported tone symbol; the texts are static strings of the tone receiver.
struct TSToneEvent {
    const char* symbol;
    const char* setName;
    std::int32_t symbolIndex;
    std::int32_t setNumber;
};

struct TSDTMFGResult {
    TSToneEvent events[kResultEventsCount];
    std::int32_t count;
    std::int64_t samples;
    double seconds;
};

struct TSMedianResult {
    std::int64_t clickedAll;        // all-decisions total
    std::int64_t clickedAllDelta;   // all decisions in the last block
    std::int64_t clickedPrim;       // changed-samples total
    std::int64_t clickedPrimDelta;  // changed samples in the last block
    double mosAll;
    double mosPrim;
    std::uint8_t alarm;
    std::int64_t samples;
    double seconds;
};

// The detector's own record inside TSProcessorResult; the member is chosen by the type.
union TUDetectorResult {
    TSSNRResult snr;
    TSClippingResult clipping;
    TSEchoCorrResult echoCorr;
    TSEchoEchoCResult echoEchoC;
    TSClickResult click;
    TSStuckResult stuck;
    TSVADClippingResult vadClipping;
    TSFuzzyResult fuzzy;
    TSSmartResult smart;
    TSEchoRecResult echoRec;
    TSDTMFResult dtmf;
    TSFrRepResult frRep;
    TSUnNSilResult unNSil;
    TSEchoMonoResult echoMono;
    TSSPDispResult spDisp;
    TSTempoResult tempo;
    TSDTMFGResult dtmfG;
    TSMedianResult median;
};

// The tone records with their 128 event slots set the size of the union.
static_assert(sizeof(TUDetectorResult) == sizeof(TSDTMFGResult) &&
                  sizeof(TUDetectorResult) == sizeof(TSDTMFResult),
              "the event records must be the largest members");

// Result of QDET_GetResult, zero-filled before anything is written.
struct TSProcessorResult {
    ESContextsTypes type;  // the processor's type, or ctUnKnown when the call failed early
    std::uint8_t ready;    // 1 when result holds a record
    std::int64_t channel;  // 0 = all channels, 1..N = one input channel
    TUDetectorResult result;
};
