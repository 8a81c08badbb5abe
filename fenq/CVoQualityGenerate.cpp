// Generate mode and the sound-names help topic of the application object: artificial speech,
// one speech sound or one band-noise model written as raw 16-bit mono PCM at 8000 Hz (a 44-byte
// WAV header first only when asked). Every write and the close are checked: a short write is
// reported as a failure, never as success. The signal goes to a temporary file that replaces
// the named one only once the signal is whole, so a failure leaves an earlier file as it was.

#include "fenq/CVoQuality.h"
#include "fenq/FenqOutputs.h"
#include "fenq/synthesis/CInformationBase.h"
#include "libs/sources/common/Tools/OutputFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr int kGenerateRate = 8000;
constexpr int kNoiseMargin = 512;

const char* const kSuccessText = "The test signal is successfully synthesized and saved.";
const char* const kOpenErrorText = "Error: The test signal can't be saved. File opening error!";
const char* const kNoSignalText = "Error: The test signal can't be synthesized or saved.";

// The output file of a generator: raw samples in the platform's byte order, optionally behind a
// WAV header whose sizes are filled in at the close.
class CSignalFile {
public:
    CSignalFile(const char* path, bool header) : m_Header(header) {
        if (m_Output.Open(path)) {
            m_File = m_Output.Get();
        }
        if (m_File != nullptr && m_Header) {
            WriteHeader(0);
        }
    }

    CSignalFile(const CSignalFile&) = delete;
    CSignalFile& operator=(const CSignalFile&) = delete;

    bool IsOpen() const { return m_File != nullptr; }

    bool Write(const std::int16_t* samples, int count) {
        if (m_File == nullptr || count < 0) {
            m_Ok = false;
            return false;
        }
        const auto n = static_cast<std::size_t>(count);
        if (std::fwrite(samples, sizeof(std::int16_t), n, m_File) != n) {
            m_Ok = false;
        }
        m_Bytes += n * sizeof(std::int16_t);
        return m_Ok;
    }

    // Moves the signal into place when it was made and every write succeeded: true when that
    // and the close succeeded. Otherwise the named file is left as it was.
    bool Close(bool made) {
        if (m_File == nullptr) {
            return false;
        }
        if (made && m_Ok && m_Header) {
            m_Ok = std::fseek(m_File, 0, SEEK_SET) == 0 && WriteHeader(m_Bytes);
        }
        m_File = nullptr;
        if (!made || !m_Ok) {
            m_Output.Discard();
            return false;
        }
        return m_Output.Commit();
    }

private:
    bool WriteHeader(std::size_t dataBytes) {
        unsigned char h[44];
        auto put32 = [&h](int at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) {
                h[at + i] = static_cast<unsigned char>(v >> (8 * i));
            }
        };
        auto put16 = [&h](int at, std::uint16_t v) {
            h[at] = static_cast<unsigned char>(v);
            h[at + 1] = static_cast<unsigned char>(v >> 8);
        };
        const auto data = static_cast<std::uint32_t>(dataBytes);
        std::memcpy(h, "RIFF", 4);
        put32(4, 36u + data);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        put32(16, 16);
        put16(20, 1);  // PCM
        put16(22, 1);  // one channel
        put32(24, kGenerateRate);
        put32(28, kGenerateRate * 2);
        put16(32, 2);
        put16(34, 16);
        std::memcpy(h + 36, "data", 4);
        put32(40, data);
        if (std::fwrite(h, 1, sizeof(h), m_File) != sizeof(h)) {
            m_Ok = false;
        }
        return m_Ok;
    }

    tools::COutputFile m_Output;
    std::FILE* m_File = nullptr;  // the output's stream while it is being written
    bool m_Header;
    bool m_Ok = true;
    std::size_t m_Bytes = 0;
};

// Closes the file and prints the outcome: the success message only when the signal was made and
// every write and the close succeeded. Returns the generator's result, 0 or -1.
int Finish(CSignalFile& file, bool made) {
    const bool ok = file.Close(made);
    std::printf("%s\n", ok ? kSuccessText : kNoSignalText);
    return ok ? 0 : -1;
}

// The file message when the output did not open; otherwise the database's statistics, restarted
// generators and the output rate.
bool ReadyToRender(const CSignalFile& file, CInformationBase& base) {
    if (!file.IsOpen()) {
        std::printf("%s\n", kOpenErrorText);
        return false;
    }
    base.Init();
    base.StartStatisticsModel();
    base.SetSampleRate(kGenerateRate);
    return true;
}

double SecondsSince(std::clock_t started) {
    return static_cast<double>(std::clock() - started) / static_cast<double>(CLOCKS_PER_SEC);
}

}  // namespace

int CVoQuality::OnHSMGenerate(bool header) {
    // Generate mode reads no file, but an output over a file named as an input on the same
    // command line is a slip that would destroy it.
    if (OutputNamesAnInput({{"output file (-dst)", m_OutFileName.c_str()}},
                           {{"the source file", m_InData.srcFileNameOpen.c_str()},
                            {"the test file", m_InData.tstFileName.c_str()}})) {
        std::printf("%s\n", kOpenErrorText);
        return -1;
    }
    const char* name = m_PhonemeName.c_str();
    if (std::strcmp(name, "all-speech") == 0) {
        return OnHSMGenerateAllSpeech(header);
    }
    const char* const models[] = {"short-noise", "normal-noise", "long-noise"};
    for (int model = 0; model < 3; ++model) {
        if (std::strcmp(name, models[model]) == 0) {
            return OnHMSGenerateNoise(model, kGenerateRate, header);
        }
    }
    return OnHMSGenerateOneSound(header);
}

int CVoQuality::OnHSMGenerateAllSpeech(bool header) {
    CInformationBase base;
    const std::clock_t started = std::clock();
    CSignalFile file(m_OutFileName.c_str(), header);
    if (!ReadyToRender(file, base)) {
        return -1;
    }
    bool ok = true;
    const int cycle = base.GetStatisticsCycle();
    for (int i = 0; i < cycle && ok; ++i) {
        int length = 0;
        const auto samples = base.GetNextSound(length);
        ok = samples != nullptr && length != -1 && file.Write(samples.get(), length);
    }
    const int result = Finish(file, ok);
    if (m_IsTiming) {
        std::printf("Generation time %f sec.\n", SecondsSince(started));
    }
    return result;
}

int CVoQuality::OnHMSGenerateOneSound(bool header) {
    const int voice =
        m_VoiceType == 1 ? CInformationBase::kMaleVoice : CInformationBase::kFeMaleVoice;
    CInformationBase base;
    CSignalFile file(m_OutFileName.c_str(), header);
    if (!ReadyToRender(file, base)) {
        return -1;
    }
    int length = m_PhonemeLength;
    const auto samples = base.GetOneSound(length, voice, m_PhonemeName.c_str());
    return Finish(file, samples != nullptr && length != -1 && file.Write(samples.get(), length));
}

int CVoQuality::OnHMSGenerateNoise(int model, int rate, bool header) {
    CSignalFile file(m_OutFileName.c_str(), header);
    if (!file.IsOpen()) {
        std::printf("%s\n", kOpenErrorText);
        return -1;
    }
    const int n = m_SignalBands.GetSignalSize(kNoiseMargin, model, rate);
    bool ok = n > 0;
    if (ok) {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(n), 0);
        ok = m_SignalBands.GetSignalSamples(samples.data(), n, model, rate) &&
             file.Write(samples.data(), n);
    }
    return Finish(file, ok);
}

int CVoQuality::OnPrintSoundsNames() {
    CInformationBase base;
    base.PrintSoundsNames();
    return 0;
}
