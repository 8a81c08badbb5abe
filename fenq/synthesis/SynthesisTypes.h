#pragma once
// The compiled-in data of the speech-sound database: one table row per sound (lengths in samples
// at 16000 Hz, the rate of every record, and the occurrence in percent), and the four kinds of
// sound record, each with its sample arrays. Records and samples are read-only; the models copy
// the samples they join or combine.

#include <cstdint>

constexpr int kSoundsCount = 54;          // sounds per voice
constexpr int kSoundsRecordRate = 16000;  // Hz, every record

// The kind of a sound, in the order of the model classes (and their GetType, from 1).
enum ESoundKind : std::int32_t {
    eSoundVocal = 1,
    eSoundSonor = 2,
    eSoundNoised = 3,
    eSoundVoicedExplosiv = 4,
    eSoundUnVoiced = 5,
    eSoundOcclusive = 6,
    eSoundSilencer = 7,
};

// The sample lengths of one voice's record: period P (or fragment N, or pause Z), then the number
// of periods M (or burst B), then the explosion E; unused fields are 0.
struct TSoundLengths {
    std::int32_t first;
    std::int32_t second;
    std::int32_t third;
};

struct TSoundTableRow {
    const char* name;
    ESoundKind kind;
    TSoundLengths male;
    TSoundLengths female;
    std::int32_t minLength;  // samples at 16000 Hz
    std::int32_t maxLength;
    std::int32_t mostLength;  // most frequent length
    double occurrence;        // percent
};

// Vowels, sonorants, voiced fricatives and trills: one pitch period.
struct TPeriodSoundRec {
    const char* name;
    const std::int16_t* samples;
    std::int16_t period;  // P
    std::int32_t rate;
    std::int32_t minLength;
    std::int32_t maxLength;
    std::int32_t mostLength;
    double unread[3];  // kept with the record; no operation reads them
    double occurrence;
};

// Voiceless fricatives: a noise fragment.
struct TFragmentSoundRec {
    const char* name;
    const std::int16_t* samples;
    std::int16_t length;  // N
    std::int32_t rate;
    std::int32_t minLength;
    std::int32_t maxLength;
    std::int32_t mostLength;
    double occurrence;
};

// Voiceless plosives: a pause, then the burst.
struct TBurstSoundRec {
    const char* name;
    std::int16_t pause;  // Z
    const std::int16_t* samples;
    std::int16_t length;  // B
    std::int32_t rate;
    std::int32_t minLength;
    std::int32_t maxLength;
    std::int32_t mostLength;
    double occurrence;
};

// Voiced plosives: one voicing period played M times, then the explosion.
struct TExplosiveSoundRec {
    const char* name;
    const std::int16_t* samples;
    std::int16_t period;   // P
    std::int16_t periods;  // M
    const std::int16_t* explosion;
    std::int16_t explosionLength;  // E
    std::int16_t unread16;         // no operation reads it
    std::int32_t rate;
    std::int32_t minLength;
    std::int32_t maxLength;
    std::int32_t mostLength;
    double unread[3];
    double occurrence;
};

// One sound of a voice: its kind and its record (null for the silence).
struct TSoundEntry {
    ESoundKind kind;
    const void* record;
};

// The sound table, extracted once (InformationBaseTables.cpp).
extern const TSoundTableRow dSoundsTable[kSoundsCount];
// The records of each voice in table order (the generated per-voice table files).
extern const TSoundEntry dMaleSounds[kSoundsCount];
extern const TSoundEntry dFeMaleSounds[kSoundsCount];
