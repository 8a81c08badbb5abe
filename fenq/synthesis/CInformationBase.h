#pragma once
// The speech-sound database: 54 sound models for each of a male and a female voice, strung into
// artificial speech by drawing the voice (the platform's rand, never seeded here, so a run is
// repeatable), the sound by its occurrence statistics and its length and level at random. It also
// renders one named sound and prints the sound table. Only one database may exist at a time: the
// model arrays of both voices are program-wide (pMaleIBase, pFeMaleIBase).
// The sample arrays returned are new and belong to the caller.

#include "fenq/synthesis/CBaseRandomClass.h"
#include "fenq/synthesis/CSoundsBase.h"
#include "fenq/synthesis/SynthesisTypes.h"

#include <cstdint>
#include <memory>

extern CSoundsBase* pMaleIBase[kSoundsCount];
extern CSoundsBase* pFeMaleIBase[kSoundsCount];

void InitMaleIBase();
void InitFeMaleIBase();
void ReleaseMaleIBase();
void ReleaseFeMaleIBase();

// A rendered sound that owns its samples: SetData frees the previous array and takes the new
// one; the pointer stays valid until the next SetData or the end of the object. Nothing in the
// programs uses it.
class TSoundData {
public:
    TSoundData() = default;
    TSoundData(const TSoundData&) = delete;
    TSoundData& operator=(const TSoundData&) = delete;

    // A null array or a negative length holds nothing (size 0).
    void SetData(std::unique_ptr<std::int16_t[]> voice, int length);

    const std::int16_t* GetVoice() const { return m_Voice.get(); }

    int GetVoiceSize() const { return m_Size; }

private:
    std::unique_ptr<std::int16_t[]> m_Voice;
    int m_Size = 0;
};

class CInformationBase {
public:
    static constexpr int kMaleVoice = 0;
    static constexpr int kFeMaleVoice = 1;

    // Builds both voices; output rate 16000 until SetSampleRate.
    CInformationBase();
    ~CInformationBase();
    CInformationBase(const CInformationBase&) = delete;
    CInformationBase& operator=(const CInformationBase&) = delete;

    // The statistics periods and occurrence ranges of both voices, and a random start phase.
    void Init();
    // Clamped to 8000 .. 44100 Hz and passed to every model.
    void SetSampleRate(int rate);
    // Restarts both sound generators from state 0.
    void StartStatisticsModel();

    int GetStatisticsCycle() const { return m_Cycle; }

    int GetPeriod(int voice) const { return voice == kMaleVoice ? m_Male.period : m_FeMale.period; }

    // The next sound of the artificial speech, or null with length -1.
    std::unique_ptr<std::int16_t[]> GetNextSound(int& length);
    // One named sound of a voice (0 male, 1 female) as whole copies of its natural length within
    // `length` samples; length becomes the rendered length, or -1 with null.
    std::unique_ptr<std::int16_t[]> GetOneSound(int& length, int voice, const char* name);
    // The sound table (male voice) on the console.
    void PrintSoundsNames();

    // A model of a voice (for the tests); null outside the table.
    CSoundsBase* GetSound(int voice, int index) const;

private:
    struct TVoice {
        CSoundsBase** sounds;
        int count;
        int period;
        double sum;
        CUNIRandomClass generator;
    };

    static void InitVoice(TVoice& voice);

    TVoice m_Male;
    TVoice m_FeMale;
    int m_SampleRate = kSoundsRecordRate;
    int m_Cycle = 0;
};
