/*
 * Holds two voices, each a view of a program-wide model array with its own generator. The
 * constructor fills the arrays; Init then adds up the models' frequencies, picks a power-of-two
 * period and lets each model take its range of numbers. GetNextSound draws a number below that
 * period and renders the first model that claims it, so it depends on Init, while GetOneSound
 * finds its model by name and uses no draw. Init and GetNextSound share the platform's rand, so an
 * added or moved rand call changes the speech that follows.
 */
#include "fenq/synthesis/CInformationBase.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

CSoundsBase* pMaleIBase[kSoundsCount] = {};
CSoundsBase* pFeMaleIBase[kSoundsCount] = {};

namespace {

constexpr int kFirstPeriod = 64;
constexpr int kLastPeriod = 65536;
constexpr int kDescriptionColumn = 35;

void InitIBase(CSoundsBase** base, const TSoundEntry* entries) {
    for (int i = 0; i < kSoundsCount; ++i) {
        // The slot is overwritten without a release, so the array must be released before it is
        // filled again. A kind that yields no model leaves its slot null.
        base[i] = CreateSoundModel(entries[i].kind);
        if (base[i] != nullptr) {
            base[i]->Init(entries[i].record);
        }
    }
}

void ReleaseIBase(CSoundsBase** base) {
    for (int i = 0; i < kSoundsCount; ++i) {
        if (base[i] != nullptr) {
            base[i]->Release();
            // Cleared so that a second release passes over the slot; the constructor releases
            // arrays that may still be empty.
            base[i] = nullptr;
        }
    }
}

}  // namespace

void InitMaleIBase() {
    InitIBase(pMaleIBase, dMaleSounds);
}

void InitFeMaleIBase() {
    InitIBase(pFeMaleIBase, dFeMaleSounds);
}

void ReleaseMaleIBase() {
    ReleaseIBase(pMaleIBase);
}

void ReleaseFeMaleIBase() {
    ReleaseIBase(pFeMaleIBase);
}

CInformationBase::CInformationBase()
    : m_Male{pMaleIBase, kSoundsCount, 0, 0.0, {}},
      m_FeMale{pFeMaleIBase, kSoundsCount, 0, 0.0, {}} {
    // A second database would share (and later free) the same models: start from a clean set.
    ReleaseMaleIBase();
    ReleaseFeMaleIBase();
    InitMaleIBase();
    InitFeMaleIBase();
}

CInformationBase::~CInformationBase() {
    ReleaseMaleIBase();
    ReleaseFeMaleIBase();
}

void CInformationBase::InitVoice(TVoice& voice) {
    double sum = 0.0;
    for (int i = 0; i < voice.count; ++i) {
        sum += voice.sounds[i]->GetFrequency();
    }
    // Scaled by tens until it is (nearly) whole; the guard stops a sum that never gets there.
    for (int guard = 0; guard < 20 && std::ceil(sum) - sum > 0.00001; ++guard) {
        sum *= 10.0;
    }
    voice.sum = sum;
    int period = kFirstPeriod;
    // Doubling from 64 keeps the period a power of two, as the generator's mask needs: a sum of 25
    // gives 64, a sum of 300 gives 512, and anything above 65536 stays at 65536.
    while (period < sum && period < kLastPeriod) {
        period *= 2;
    }
    voice.period = period;
    int start = 0;
    for (int i = 0; i < voice.count; ++i) {
        // Each model returns the start for the next one, so the array order fixes the ranges.
        start = voice.sounds[i]->InitFrequencyTable(start, period);
    }
    voice.generator.Start(period);
    // Dropping 0 to period - 1 draws moves the starting point within the cycle without changing
    // how often each number comes.
    const int phase = std::rand() % period;
    for (int i = 0; i < phase; ++i) {
        voice.generator.GetRandom();
    }
}

void CInformationBase::Init() {
    InitVoice(m_Male);
    InitVoice(m_FeMale);
    m_Cycle = m_Male.period + m_FeMale.period;
}

void CInformationBase::SetSampleRate(int rate) {
    if (rate < 8000) {
        rate = 8000;
    } else if (rate > 44100) {
        rate = 44100;
    }
    m_SampleRate = rate;
    for (int i = 0; i < kSoundsCount; ++i) {
        m_Male.sounds[i]->SetSampleRate(rate);
        m_FeMale.sounds[i]->SetSampleRate(rate);
    }
}

void CInformationBase::StartStatisticsModel() {
    // Uses the periods set by Init and, unlike Init, skips no draws, so both voices begin at the
    // first number of their cycle.
    m_Male.generator.Start(m_Male.period);
    m_FeMale.generator.Start(m_FeMale.period);
}

CSoundsBase* CInformationBase::GetSound(int voice, int index) const {
    if (index < 0 || index >= kSoundsCount || (voice != kMaleVoice && voice != kFeMaleVoice)) {
        return nullptr;
    }
    return (voice == kMaleVoice ? m_Male : m_FeMale).sounds[index];
}

std::unique_ptr<std::int16_t[]> CInformationBase::GetNextSound(int& length) {
    TVoice& voice = std::rand() % 2 == 0 ? m_Male : m_FeMale;
    const int draw = static_cast<int>(voice.generator.GetRandom());
    CSoundsBase* sound = nullptr;
    for (int i = 0; i < voice.count && sound == nullptr; ++i) {
        if (voice.sounds[i]->IsInThisCase(draw)) {
            sound = voice.sounds[i];
        }
    }
    // Set before the early exits, so every null result comes with length -1.
    length = -1;
    if (sound == nullptr) {
        return nullptr;
    }
    const int n = sound->RangeLength();
    if (n < 0) {
        return nullptr;
    }
    std::unique_ptr<std::int16_t[]> samples(new std::int16_t[static_cast<std::size_t>(n) + 10]());
    // The length is what was really rendered, which can be less than n for a model that writes
    // whole copies only; the level is then applied to just those samples.
    length = sound->GetSamples(samples.get(), n);
    sound->RangeLevel(samples.get(), length);
    return samples;
}

std::unique_ptr<std::int16_t[]> CInformationBase::GetOneSound(int& length, int voice,
                                                              const char* name) {
    // length is both input and output, so the request is saved before -1 replaces it.
    const int requested = length;
    length = -1;
    if (voice != kMaleVoice && voice != kFeMaleVoice) {
        return nullptr;
    }
    const TVoice& v = voice == kMaleVoice ? m_Male : m_FeMale;
    CSoundsBase* sound = nullptr;
    for (int i = 0; i < v.count && sound == nullptr; ++i) {
        if (v.sounds[i]->IsThis(name)) {
            sound = v.sounds[i];
        }
    }
    if (sound == nullptr) {
        return nullptr;
    }
    const int natural = sound->GenerateLength();
    if (natural < 1) {
        return nullptr;
    }
    // Rounded down to whole copies: 1000 requested with a natural length of 300 gives 3 copies and
    // 900 samples, while 200 requested gives null.
    const int copies = requested / natural;
    if (copies < 1) {
        return nullptr;
    }
    const int n = copies * natural;
    std::unique_ptr<std::int16_t[]> samples(new std::int16_t[static_cast<std::size_t>(n) + 10]());
    length = sound->GetSamples(samples.get(), n);
    return samples;
}

void CInformationBase::PrintSoundsNames() {
    const char* rule = "-----------------------------------------------------------------------";
    std::printf("There are %i sounds in the database\n", m_Male.count);
    std::printf("%s\n", rule);
    std::printf("Num   Name      Type                   Num   Name      Type\n");
    std::printf("%s\n", rule);
    for (int i = 0; i < m_Male.count; i += 2) {
        const char* left = m_Male.sounds[i]->GetSoundDescription();
        std::printf("%.03i %s", i, left);
        const int width = static_cast<int>(std::strlen(left));
        // Pads the left column to 35 characters; a longer description still gets one space before
        // the next number.
        std::printf("%*s", width < kDescriptionColumn ? kDescriptionColumn - width : 1, "");
        if (i + 1 < m_Male.count) {
            std::printf("%.03i %s\n", i + 1, m_Male.sounds[i + 1]->GetSoundDescription());
        } else {
            std::printf("\n");
        }
    }
    std::printf("%s\n", rule);
}

void TSoundData::SetData(std::unique_ptr<std::int16_t[]> voice, int length) {
    m_Voice = std::move(voice);
    // The length is taken on trust from the caller, as the array does not carry its own size.
    m_Size = m_Voice != nullptr && length > 0 ? length : 0;
}
