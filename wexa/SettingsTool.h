#pragma once
// Readers of the wexa configuration file. Each reader opens the file anew (read only), reads
// it from the start line by line and fills one global table: the common settings, the score
// corrections, the sample-rate corrections or the score map. Messages go to standard output.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Longest key or value kept by GetPair; longer texts are cut.
constexpr int kPairTextMax = 255;
// Line buffer of the readers. A line holds at most kCfgLineBufferSize - 1 = 4095 bytes, its
// line end included; a longer one is refused, not cut into several lines.
constexpr int kCfgLineBufferSize = 4096;
// Largest configuration read, in bytes: real ones hold a few kilobytes, and a bound keeps a
// device or a stream named as the configuration (/dev/zero) from being read forever.
constexpr long kCfgMaxBytes = 1L << 20;

struct TValPair {
    char key[kPairTextMax + 1];
    char value[kPairTextMax + 1];
};

struct TCommonSettings {
    float IntervalLength;  // s
    bool IsUseUncertain;
    bool IsUseMixMode;
    bool IsUseDistance;
    float AllWeight;
    float SilWeight;
    float VoiWeight;
    float AllCoefficient;
    float SilCoefficient;
    float VoiCoefficient;
    float SilThreshold;  // dB
    bool IsOnePointSil;
    bool IsNormResult;
    bool IsMapScore;
    bool IsSilenceCorrection;
    bool IsSectionRead;  // set at the end of the first "BOF Common" section
};

struct TOneCorrection {
    double IntStart;  // upper end of the score range covered
    double IntEnd;    // lower end
    double Shift;
    double Mult;
};

struct TOneSRCorrection {
    double SampleRate;  // Hz
    double Shift;
};

extern TCommonSettings dCommonSettings;
extern std::vector<TOneCorrection> dCorrectionsList;
extern std::vector<TOneSRCorrection> dSRCorrectionsList;

// GetPair codes besides 0.
enum : int {
    kPairNoEquals = 2,
    kPairEmptyKey = 3,
    kPairEmptyValue = 4,
};

// Splits "key = value" at the first "=". Both parts lose control characters and blanks and
// are cut to kPairTextMax characters. Returns 0 or one of the kPair... codes.
int GetPair(char* line, TValPair& pair);

// In place: characters below code 32 become blanks, then every blank is removed.
void KillSpaces(unsigned char* text);

int ReadCommonSettings(const char* path);
int ReadCorrections(const char* path);
int ReadSRCorrections(const char* path);
int ReadScoreMap(const char* path);

int CreateCorrection(double intStart, double intEnd, double shift, double mult);
int CreateSRCorrection(double sampleRate, double shift);
void ClearAllCorrections();

// The line reading shared by every reader of the configuration file (also the detector list).
struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

using TCfgFilePtr = std::unique_ptr<std::FILE, TFileCloser>;
// The same for a report the modes write.
using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;

// Opens the configuration file for reading only; null when it cannot be opened.
TCfgFilePtr OpenCfgFile(const char* path);

// Why a reading of the configuration stopped before its end.
enum ECfgFault : int { kCfgFine = 0, kCfgTooLarge, kCfgLineTooLong };

// The reading of one configuration file line by line, with the bounds above.
struct TCfgLineReader {
    explicit TCfgLineReader(std::FILE* f) : file(f) {}

    std::FILE* file;
    long bytes = 0;       // read so far
    long lineNumber = 0;  // of the last line read, counting every line from 1
    ECfgFault fault = kCfgFine;
};

// The next line of the file that the line rules keep (comments starting with ";" or "#" and
// lines of fewer than 3 characters, line end included, are skipped); false at the end, and
// also when the file passes kCfgMaxBytes or a line is longer than the buffer (reader.fault).
bool NextCfgLine(TCfgLineReader& reader, char (&line)[kCfgLineBufferSize]);

// After a reading that ended: when the reader stopped at a bound, names it on standard error
// (with path when it is given) and returns true.
bool ReportCfgFault(const TCfgLineReader& reader, const char* path);

// Prints "Error! Could not open configuration file." on standard output, then, when path is
// given, the path on standard error.
void PrintCfgOpenError(const char* path = nullptr);

// Prints "Error parsing configuration file in line '%s'!" with the line on standard output.
void PrintCfgLineError(const char* line);

// One kind of section of the configuration file and what a reader does with its lines. Each
// handler returns 0 to go on, or the code with which the reading ends at once; a handler
// left empty does nothing.
struct TCfgSectionReader {
    std::string begin;  // found anywhere in a line, case-sensitive, opens a section
    std::string end;    // the same inside a section closes it
    std::function<int()> onBegin;  // a begin line outside a section: 0 enters the section
    std::function<int()> onEnd;    // an end line inside a section: the section is left
    std::function<int(const char* line, TValPair& pair)> onPair;  // any other line inside
    // The messages of the reading itself: the line that GetPair refuses, and the open error
    // for a file that cannot be read to its end. Detector parameter sections go without.
    bool withMessages = true;
    // Whether the content of a section counts only at its end line: then a section that the
    // file leaves open at its end is dropped, and that is said on standard error.
    bool keptAtEnd = false;
};

// Reads the lines that the line rules keep, from where the file stands to its end, and hands
// those of the reader's sections to its handlers. Lines outside a section are ignored.
// Returns 0 at the end of the file, GetPair's code for a line inside that it refuses, 1 when
// the file cannot be read to its end or passes a bound, or a handler's code. path, when
// given, names the file in the messages on standard error.
int ScanCfgSections(std::FILE* file, const TCfgSectionReader& reader, const char* path = nullptr);

// Opens path for reading only and scans it with the reader; a file that cannot be opened:
// "Error! Could not open configuration file." and 1.
int ReadCfgSections(const char* path, const TCfgSectionReader& reader);
