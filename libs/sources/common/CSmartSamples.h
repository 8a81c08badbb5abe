#pragma once
// The sample store: one recording as a mono float signal (full scale +/-1.0), with signed
// 8-, 16- and 32-bit views built from it on request. After a file or stream read the signal
// is followed by half a second of zeros that count as samples (GetNSamples includes them).
// The store owns every array. A pointer from GetPSamplesArray stays valid until the next
// call that rebuilds or frees that array: another request for the same view, Reset,
// ResetSamplesArray, the Set/Add setters, Insert/RemoveFloatSamples, or a read.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// The view asked of GetPSamplesArray.
enum CSmtSmplesTypes : std::int32_t {
    eSmtInt8 = 0,
    eSmtInt16 = 1,
    eSmtInt32 = 2,
    eSmtFloat = 3,
};

// The encoding of the last source read.
enum ESSampleFormat : std::int32_t {
    eSFNone = -1,
    eSFPcm16 = 0,
    eSFPcm8 = 1,  // unsigned
    eSFALaw = 2,
    eSFMuLaw = 3,
    eSFPcm32 = 4,
    eSFPcm24 = 5,
    eSFFloat32 = 6,
};

class CSmartSamples {
public:
    CSmartSamples() = default;
    CSmartSamples(const CSmartSamples&) = delete;
    CSmartSamples& operator=(const CSmartSamples&) = delete;

    // Life cycle. Reset keeps the file kind, source format, FFT half length and selected
    // channel, so a channel chosen before a first read stays chosen for the next one.
    void Reset();

    bool Check() const { return !m_Float.empty(); }

    // -1: weighted mix of all channels. Throws std::runtime_error once samples are held.
    void SelectChannel(int channel);

    // Reading (a read expects an empty store: fresh or after Reset).
    // 0 ok; -1 cannot open or shorter than 44 bytes; -2 refused, or too large for the memory
    // (said on standard error); -4 conversion failed or the selected channel is not in the
    // file. A WAV file shorter than its header says is read as far as it goes, with a warning
    // on standard error.
    int ReadFromFile(const char* path, long skip);
    // The sample bytes of a WAV file and their count; empty with count 0 on failure.
    std::vector<unsigned char> ReadWaveFile(const char* path, int& count, long skip);
    // The bytes of a raw 16-bit file (name ".pcm"/".PCM"); skip counts 16-byte steps.
    std::vector<unsigned char> ReadPCMFile(const char* path, int& count, long skip);
    // 16-bit little-endian samples from a stream read to its end (not closed).
    // 0 ok; -1 no stream, nothing read, a bad rate, too long, too large for the memory (said on
    // standard error) or skipped whole; -4 conversion (or a selected channel beyond the
    // channel count).
    int ReadRawAudioFromStream(std::FILE* stream, int rate, int channels, long skipMs);
    // Fills channels, sample rate and source format only; the sample count becomes 0, or for
    // a WAV file the byte count after the data size field. 0; -1 cannot open / short; -2.
    int ReadFileHeader(const char* path);
    bool ReadWaveHeader(const char* path);
    static bool IsPcmExt(const char* text);
    // Writes the mix weight of each channel (at most 128) and returns 0.
    int FillChWeights(float* weights) const;
    // count bytes of interleaved samples in the store's format to the mono float array;
    // on return count is the sample count and capacity the array length. Empty on failure,
    // also for a selected channel that the source does not have.
    std::vector<float> TranslateToNormalFormat(const unsigned char* data, int& count,
                                               int& capacity) const;

    // Views. The float view is the master array itself.
    void* GetPSamplesArray(CSmtSmplesTypes view);
    void ResetSamplesArray();

    std::int16_t* GetShortSamples() {
        return static_cast<std::int16_t*>(GetPSamplesArray(eSmtInt16));
    }

    float* GetFloatSamples() { return static_cast<float*>(GetPSamplesArray(eSmtFloat)); }

    int GetNSamples() const { return m_NSamples; }

    // The samples less their last half second (after a plain file read, the appended zeros);
    // at least 0, and all of them without a rate.
    int GetNSamplesBeforeTail() const {
        return m_SampleRate > 0 ? std::max(0, m_NSamples - m_SampleRate / 2) : m_NSamples;
    }

    // Length of the float array and of the integer views.
    int GetCapacity() const { return static_cast<int>(m_Float.size()); }

    int GetNChannels() const { return m_NChannels; }

    int GetSampleRate() const { return m_SampleRate; }

    int GetSampleBits() const { return m_Bits; }

    int GetFFTHalfBufferSize() const { return m_FFTHalfSize; }

    int GetFFTPower() const { return m_FFTPower; }

    int GetSampleType() const { return m_SampleFormat; }

    int GetFileKind() const { return m_FileKind; }

    int GetSelectedChannel() const { return m_SelectedChannel; }

    CSmtSmplesTypes GetCurrentView() const { return m_CurrentView; }

    void SetNChannels(int channels) { m_NChannels = channels; }

    void SetSampleRate(int rate) { m_SampleRate = rate; }

    void SetFFTPower(int power);  // half length 2^(power-1); 0 for a power outside 1 .. 31
    // Seconds, the appended zeros included; 0 without a rate.
    float GetSoundTime() const;

    // Samples in memory: no zeros are appended; 8000 Hz, one channel, 16 bits.
    void SetFromShort(const std::int16_t* s, int n);
    void SetFromFloat(const float* f, int n);
    // Appends after the counted samples; the integer views are left for the caller to
    // take again.
    void AddFromShort(const std::int16_t* s, int n);
    void AddFromFloat(const float* f, int n);
    bool ApplayFromShort();  // float array := 16-bit view / 32768
    bool ApplayFromFloat();  // 16-bit view := float array x 32768 (both builds)
    float* InsertFloatSamples(const float* f, int n, int pos);
    void RemoveFloatSamples(int pos, int n);

    // Editing and statistics.
    // 0, or -1 .. -5 for bad bounds (nothing changed).
    int CutSamples(long beginMs, long endMs);
    // Both trims work on the 16-bit view and only while it is the current view.
    void TrimIt(double levelDb);
    void TrimIt(double levelDb, double& headMs, double& tailMs);
    void TrimLDb(float levelDb);
    void TrimRDb(float levelDb);
    float CalculateEnergy() const;
    int ApplyCoefficient(float gain);
    void GetSamplesStat(std::int16_t& mean, std::int16_t& min, std::int16_t& max,
                        double& stuckPercent) const;
    float CalculateRMS() const;  // a mean square: no root is taken
    float CalculateRMSBounded(bool& bounded) const;
    // CRC-32 of n samples in memory order (low byte first).
    static std::uint32_t crc32(const std::int16_t* s, unsigned long n);

private:
    // The reads themselves; the public ones turn an allocation failure into a refusal.
    int ReadFromFileUnguarded(const char* path, long skip);
    int ReadRawAudioFromStreamUnguarded(std::FILE* stream, int rate, int channels, long skipMs);
    // True for the weighted mix or a channel the source has.
    bool SelectedChannelInRange() const;
    // The same, with a refusal named on standard error (path null: a stream).
    bool HasSelectedChannel(const char* path) const;
    // Sample count limited to the float array, so no loop runs past it.
    std::size_t Counted() const;
    // The 16-bit view is usable only while it has the float array's length; one taken
    // before an append is stale.
    bool ShortViewUsable() const;
    void SetFFTFromRate();
    // The bodies of SetFromShort / SetFromFloat and AddFromShort / AddFromFloat: 16-bit samples
    // are scaled by 1 / 32768, float samples taken as they are.
    template <typename T>
    void SetFrom(const T* x, int n);
    template <typename T>
    void AddFrom(const T* x, int n);
    // Samples from .. to-1 go to the front of the float array and, with withShorts, of a
    // usable 16-bit view; the positions from to - from up to oldCount become zero.
    void MoveToFront(std::size_t from, std::size_t to, std::size_t oldCount,
                     bool withShorts = true);

    int m_FileKind = -1;
    int m_SampleFormat = eSFNone;
    CSmtSmplesTypes m_CurrentView = eSmtFloat;
    std::vector<std::int8_t> m_Int8;
    std::vector<std::int16_t> m_Int16;
    std::vector<std::int32_t> m_Int32;
    std::vector<float> m_Float;
    int m_NSamples = 0;
    int m_NChannels = 0;
    int m_SampleRate = 0;
    int m_Bits = 0;
    int m_FFTHalfSize = 0;
    int m_FFTPower = 0;
    int m_SelectedChannel = -1;
};

// CRC-32 (IEEE 802.3) of n bytes.
std::uint32_t crc32buf(const char* data, unsigned long n);
