#pragma once
// The speech-sound models: one object per sound of the database, rendering its recorded samples
// (16000 Hz) at an output rate by stepping through them, with a random length and level.
// CSoundsBase is the interface the database calls; CRecordedSound holds what every model with a
// record shares (the occurrence range, the rates, the amplitude statistics, the length and level
// generators). A model copies its record's samples at Init, so joining the seams never writes to
// the compiled-in data and a second Init gives the same values.

#include "fenq/synthesis/CBaseRandomClass.h"
#include "fenq/synthesis/SynthesisTypes.h"

#include <array>
#include <cstdint>
#include <vector>

class CSoundsBase {
public:
    virtual ~CSoundsBase() = default;
    CSoundsBase(const CSoundsBase&) = delete;
    CSoundsBase& operator=(const CSoundsBase&) = delete;

    // The record of the model's kind (null for the silence); false leaves an empty model.
    virtual bool Init(const void* record) = 0;
    virtual int GetAMax() const = 0;
    virtual int GetEMax() const = 0;
    virtual int GetAAvg() const = 0;
    virtual int GetEAvg() const = 0;
    virtual void SetSampleRate(int rate) = 0;
    virtual const char* GetName() const = 0;
    virtual bool IsThis(const char* name) const = 0;
    virtual int GetType() const = 0;
    virtual double GetFrequency() const = 0;  // occurrence, percent
    // Natural and random lengths in output samples.
    virtual int GenerateLength() = 0;
    virtual int RangeLength() = 0;
    // A random level applied in place.
    virtual void RangeLevel(std::int16_t* samples, int count) = 0;
    virtual int CorrectLength(int count) = 0;
    // Writes up to `count` samples at the output rate; returns the number written.
    virtual int GetSamples(std::int16_t* out, int count) = 0;
    virtual void StartSampleBySample() = 0;
    virtual std::int16_t GetNextSample() = 0;
    virtual bool IsLastSample() const = 0;
    virtual bool IsInThisCase(int draw) const = 0;
    // Takes [start, start + share of period) as this sound's range; returns its end.
    virtual int InitFrequencyTable(int start, int period) = 0;

    // Deletes the object.
    void Release() { delete this; }

    // "%5s <<--- Kind": overwritten by the next call on the same object.
    virtual const char* GetSoundDescription() = 0;

protected:
    CSoundsBase() = default;
};

// Creates the model of a kind (owned by the caller, freed with Release).
CSoundsBase* CreateSoundModel(ESoundKind kind);

class CRecordedSound : public CSoundsBase {
public:
    int GetAMax() const override { return m_AMax; }

    int GetEMax() const override { return m_EMax; }

    int GetAAvg() const override { return m_AAvg; }

    int GetEAvg() const override { return m_EAvg; }

    void SetSampleRate(int rate) override;

    const char* GetName() const override { return m_Name; }

    bool IsThis(const char* name) const override;

    int GetType() const override { return m_Kind; }

    double GetFrequency() const override { return m_Occurrence; }

    void RangeLevel(std::int16_t* samples, int count) override;

    bool IsInThisCase(int draw) const override { return m_RangeStart <= draw && draw < m_RangeEnd; }

    int InitFrequencyTable(int start, int period) override;
    const char* GetSoundDescription() override;

    // Sample by sample through the model's loop (the period, the fragment, or the whole
    // combined sound); the last sample of a loop pass at the output rate ends a pass.
    void StartSampleBySample() override;
    std::int16_t GetNextSample() override;
    bool IsLastSample() const override;
    // The next whole number of loop passes above `count`.
    int CorrectLength(int count) override;
    // A non-virtual draw of level / A; nothing in the programs calls it.
    double RangeEnergyCoefficient();

    double GetRatio() const { return m_Ratio; }

    int GetSampleRate() const { return m_OutRate; }

protected:
    CRecordedSound(ESoundKind kind, const char* kindText, int levelFloor, int levelCeiling)
        : m_Kind(kind),
          m_KindText(kindText),
          m_LevelFloor(levelFloor),
          m_LevelCeiling(levelCeiling) {}

    // The fields every record has; clears the state and sets the ratio to 1.0.
    void TakeRecord(const char* name, int rate, int minLength, int maxLength, int mostLength,
                    double occurrence);
    // The amplitude statistics over `samples` and the level generator from the peak A.
    void TakeStatistics(const std::vector<std::int16_t>& samples, int count);
    // The length generator: lo = max(minimum, floor), mo = max(most frequent, lo), hi = maximum,
    // or `extra` + mo when the maximum is below mo.
    void StartLengths(int floor, int extra);
    // n samples of source[0 .. length) read at the ratio from position `position`, wrapping.
    void ReadLoop(const std::int16_t* source, int length, double& position, std::int16_t* out,
                  int n) const;

    // The samples read sample by sample, owned by the derived model.
    void SetLoop(const std::vector<std::int16_t>* samples, int length) {
        m_Loop = samples;
        m_LoopLength = length;
    }

    int LoopAtRate() const { return static_cast<int>(m_LoopLength / m_Ratio); }

    // How many whole copies of l samples fit in count (0 without an output or a length).
    static int WholeCopies(const std::int16_t* out, int count, int l) {
        return (out == nullptr || l < 1 || count < l) ? 0 : count / l;
    }

    // (count / q + 1) x q; count itself when q is below 1.
    static int NextWholeAbove(int count, int q) { return q < 1 ? count : (count / q + 1) * q; }

    // Joins the loop seam of a period of P samples in place.
    static void JoinSeam(std::vector<std::int16_t>& x, int P);

    ESoundKind m_Kind;
    const char* m_KindText;
    int m_LevelFloor;
    int m_LevelCeiling;

    const char* m_Name = "";
    int m_RecordRate = kSoundsRecordRate;
    int m_MinLength = 0;
    int m_MaxLength = 0;
    int m_MostLength = 0;
    double m_Occurrence = 0.0;

    std::int16_t m_Index = 0;  // sample-by-sample reading
    int m_Counter = 0;
    int m_RangeStart = -1;
    int m_RangeEnd = -1;
    int m_OutRate = kSoundsRecordRate;
    double m_Ratio = 1.0;  // record rate / output rate
    double m_Position = 0.0;
    int m_AMax = 0;
    int m_EMax = 0;
    int m_AAvg = 0;
    int m_EAvg = 0;
    CTriaRandomClass m_LengthGenerator;
    CTriaRandomClass m_LevelGenerator;
    std::array<char, 128> m_Description{};
    const std::vector<std::int16_t>* m_Loop = nullptr;
    int m_LoopLength = 0;
};
