/*
 * Reads the configuration file into the global common settings, the two correction lists and the
 * score map. Each Read function describes its section with begin and end words and callbacks, then
 * hands it to ReadCfgSections, so the file is opened and scanned anew for each kind of section.
 * ScanCfgSections draws lines from NextCfgLine, splits them with GetPair and calls onBegin, onPair
 * and onEnd; a code other than 0 from any of them stops the scan and becomes the result.
 * Correction entries are appended, so ClearAllCorrections has to run before a second reading if
 * the old entries are not to stay.
 */
#include "wexa/SettingsTool.h"

#include "libs/sources/common/Tools/CheckArgs.h"
#include "wexa/CScoreMap.h"
#include "wexa/ToFloat.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kParseErrorFormat = "Error parsing configuration file in line '%s'!";

// The initialisers are positional and must follow the member order of TCommonSettings. The same
// set serves the start of the program and each new reading, where its last value also rearms the
// check for a repeated section.
constexpr TCommonSettings kCommonDefaults = {
    0.799f,  // IntervalLength
    false,   // IsUseUncertain
    false,   // IsUseMixMode
    false,   // IsUseDistance
    1.0f,    // AllWeight
    0.2f,    // SilWeight
    0.8f,    // VoiWeight
    1.0f,    // AllCoefficient
    1.0f,    // SilCoefficient
    10.0f,   // VoiCoefficient
    -40.0f,  // SilThreshold
    true,    // IsOnePointSil
    false,   // IsNormResult
    false,   // IsMapScore
    false,   // IsSilenceCorrection
    false,   // IsSectionRead
};

}  // namespace

// The defaults hold from the start, before any reading.
TCommonSettings dCommonSettings = kCommonDefaults;
// List order has meaning for both lists: applyCorrections takes the first entry that fits,
// applySRCorrections the last one.
std::vector<TOneCorrection> dCorrectionsList;
std::vector<TOneSRCorrection> dSRCorrectionsList;

namespace {

// A case-sensitive substring test, so a section word or key name is also found inside a longer
// text.
bool Contains(const char* text, const char* word) {
    return std::strstr(text, word) != nullptr;
}

// Applies the KillSpaces rule to [begin, end) and copies at most kPairTextMax characters.
void CopyCleaned(const char* begin, const char* end, char (&target)[kPairTextMax + 1]) {
    std::string text(begin, end);
    KillSpaces(reinterpret_cast<unsigned char*>(&text[0]));
    // KillSpaces shortens the text in place but leaves the size of the string as it was, so the
    // length is taken up to the new terminator. Longer texts are cut without a message.
    const size_t n = std::min(std::strlen(text.c_str()), static_cast<size_t>(kPairTextMax));
    std::memcpy(target, text.c_str(), n);
    target[n] = 0;
}

// How a common-settings key reads its value.
enum ECommonKind { kFloatValue, kTrueWord, kNotFalse };

// The kind decides which member pointer is followed: number for kFloatValue, flag for the other
// two. The unused one is null, so a new row must match its kind.
struct TCommonKey {
    const char* name;
    ECommonKind kind;
    float TCommonSettings::*number;
    bool TCommonSettings::*flag;
};

// In the order in which the keys are tried; the first name found in the key wins.
const TCommonKey kCommonKeys[] = {
    {"IntervalLength", kFloatValue, &TCommonSettings::IntervalLength, nullptr},
    {"IsUseUncertain", kTrueWord, nullptr, &TCommonSettings::IsUseUncertain},
    {"IsUseMixMode", kTrueWord, nullptr, &TCommonSettings::IsUseMixMode},
    {"IsUseDistance", kTrueWord, nullptr, &TCommonSettings::IsUseDistance},
    {"AllWeight", kFloatValue, &TCommonSettings::AllWeight, nullptr},
    {"SilWeight", kFloatValue, &TCommonSettings::SilWeight, nullptr},
    {"VoiWeight", kFloatValue, &TCommonSettings::VoiWeight, nullptr},
    {"AllCoefficient", kFloatValue, &TCommonSettings::AllCoefficient, nullptr},
    {"SilCoefficient", kFloatValue, &TCommonSettings::SilCoefficient, nullptr},
    {"VoiCoefficient", kFloatValue, &TCommonSettings::VoiCoefficient, nullptr},
    {"SilThreshold", kFloatValue, &TCommonSettings::SilThreshold, nullptr},
    {"IsOnePointSil", kNotFalse, nullptr, &TCommonSettings::IsOnePointSil},
    {"IsNormResult", kNotFalse, nullptr, &TCommonSettings::IsNormResult},
    {"IsMapScore", kTrueWord, nullptr, &TCommonSettings::IsMapScore},
    {"IsSilenceCorrection", kTrueWord, nullptr, &TCommonSettings::IsSilenceCorrection},
};

// Sets one common setting from its value; false when the value fails its check.
bool ApplyCommonKey(const TCommonKey& key, const char* value) {
    if (key.kind == kFloatValue) {
        // The check comes first because strtod gives 0 for text that is no number, which would
        // pass for a real setting.
        if (!CheckFloat(value)) {
            return false;
        }
        dCommonSettings.*key.number = ToFloat(std::strtod(value, nullptr));
        return true;
    }
    if (!CheckBoolean(value)) {
        return false;
    }
    // Text containing "false" clears the flag for both kinds. They differ only for an accepted
    // value with neither word: kTrueWord then gives false and kNotFalse gives true.
    if (key.kind == kTrueWord) {
        dCommonSettings.*key.flag = Contains(value, "true") && !Contains(value, "false");
    } else {
        dCommonSettings.*key.flag = !Contains(value, "false");
    }
    return true;
}

// One numeric key of a correction section.
struct TNumberKey {
    const char* name;
    double* target;
};

// Reads the first key of keys found in pair.key; 1 when its value fails CheckFloat, else 0.
template <size_t N>
int ApplyNumberKey(const TNumberKey (&keys)[N], const TValPair& pair) {
    for (const TNumberKey& key : keys) {
        if (Contains(pair.key, key.name)) {
            if (!CheckFloat(pair.value)) {
                return 1;
            }
            *key.target = std::strtod(pair.value, nullptr);
            return 0;
        }
    }
    // A key that matches no name is ignored and does not stop the reading.
    return 0;
}

}  // namespace

void KillSpaces(unsigned char* text) {
    if (text == nullptr) {
        return;
    }
    unsigned char* out = text;
    for (unsigned char* p = text; *p != 0; ++p) {
        // Drops spaces, tabs, line ends and other control bytes below 33, inside the text too: "a
        // b" becomes "ab". The bytes must be unsigned, since as negative char values those above
        // 127 would be dropped as well.
        if (*p > ' ') {
            *out++ = *p;
        }
    }
    *out = 0;
}

int GetPair(char* line, TValPair& pair) {
    // Splits at the first '=', so "a=b=c" gives the key "a" and the value "b=c". The line itself
    // is left unchanged, which lets callers quote it in an error message.
    const char* eq = std::strchr(line, '=');
    if (eq == nullptr) {
        return kPairNoEquals;
    }
    if (eq == line) {
        pair.key[0] = 0;
        return kPairEmptyKey;
    }
    CopyCleaned(line, eq, pair.key);
    const char* value = eq + 1;
    // Only an '=' at the very end of the text counts as an empty value. With a line end after it
    // the value is cleaned to an empty text and the result is 0.
    if (*value == 0) {
        pair.value[0] = 0;
        return kPairEmptyValue;
    }
    CopyCleaned(value, value + std::strlen(value), pair.value);
    return 0;
}

TCfgFilePtr OpenCfgFile(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    return TCfgFilePtr(std::fopen(path, "r"));
}

// False means the end of the file, a fault or a read error alike, so the caller has to look at
// reader.fault and ferror afterwards.
bool NextCfgLine(TCfgLineReader& reader, char (&line)[kCfgLineBufferSize]) {
    for (;;) {
        // One line as fgets would give it, with every byte counted (a NUL byte included).
        int n = 0;
        bool any = false;
        int c;
        while ((c = std::getc(reader.file)) != EOF) {
            any = true;
            // The count lives in the reader and runs over all lines, comments included, so the
            // limit holds for the whole file.
            if (++reader.bytes > kCfgMaxBytes) {
                reader.fault = kCfgTooLarge;
                return false;
            }
            // Tested before storing, which keeps the last place free for the terminator. The line
            // end counts as one of the kCfgLineBufferSize - 1 bytes allowed.
            if (n == kCfgLineBufferSize - 1) {
                reader.fault = kCfgLineTooLong;
                // Raised here as well, so that the message names the overlong line and not the one
                // before it.
                reader.lineNumber += 1;
                return false;
            }
            line[n++] = static_cast<char>(c);
            if (c == '\n') {
                break;
            }
        }
        // No byte at all is the end of the file; a last line without a line end has set the flag
        // and is still delivered.
        if (!any) {
            return false;
        }
        line[n] = 0;
        reader.lineNumber += 1;
        // The length includes the line end, so "a" with its line end is skipped and "ab" with it
        // is kept. A comment sign counts only in the first column. Skipped lines keep their
        // number, so messages match the file.
        if (line[0] == ';' || line[0] == '#' || std::strlen(line) < 3) {
            continue;
        }
        return true;
    }
}

namespace {

// On standard error, after what standard output holds so far.
void Say(const std::string& text) {
    std::fflush(stdout);
    std::fputs(text.c_str(), stderr);
}

std::string Quoted(const char* path) {
    // The leading space belongs to the quoted part, so the message reads well without a path too.
    return path != nullptr ? " '" + std::string(path) + "'" : std::string();
}

}  // namespace

bool ReportCfgFault(const TCfgLineReader& reader, const char* path) {
    switch (reader.fault) {
        case kCfgTooLarge:
            Say("wexa: the configuration" + Quoted(path) + " is larger than " +
                std::to_string(kCfgMaxBytes) + " bytes (1 MiB); it is refused\n");
            return true;
        case kCfgLineTooLong:
            Say("wexa: line " + std::to_string(reader.lineNumber) + " of the configuration" +
                Quoted(path) + " is longer than " + std::to_string(kCfgLineBufferSize - 1) +
                " bytes; the configuration is refused\n");
            return true;
        default:
            return false;
    }
}

void PrintCfgOpenError(const char* path) {
    std::puts("Error! Could not open configuration file.");
    if (path != nullptr) {
        Say("wexa: cannot open the configuration '" + std::string(path) + "'\n");
    }
}

void PrintCfgLineError(const char* line) {
    std::printf(kParseErrorFormat, line);
}

int ScanCfgSections(std::FILE* file, const TCfgSectionReader& reader, const char* path) {
    char line[kCfgLineBufferSize];
    TCfgLineReader lines(file);
    bool inSection = false;
    long openedIn = 0;
    while (NextCfgLine(lines, line)) {
        if (!inSection) {
            // The begin word is looked for only outside a section and the end word only inside
            // one. A begin line met inside a section is treated as a pair and, without an '=',
            // ends the scan with an error.
            if (Contains(line, reader.begin.c_str())) {
                const int code = reader.onBegin ? reader.onBegin() : 0;
                if (code != 0) {
                    return code;
                }
                inSection = true;
                openedIn = lines.lineNumber;
            }
            continue;
        }
        if (Contains(line, reader.end.c_str())) {
            const int code = reader.onEnd ? reader.onEnd() : 0;
            if (code != 0) {
                return code;
            }
            inSection = false;
            continue;
        }
        TValPair pair;
        int code = GetPair(line, pair);
        if (code != 0) {
            if (reader.withMessages) {
                PrintCfgLineError(line);
            }
            return code;
        }
        // Pairs reach the callback at once, so whatever it stored stays in place when a later line
        // stops the scan.
        code = reader.onPair ? reader.onPair(line, pair) : 0;
        if (code != 0) {
            return code;
        }
    }
    // Reached on every false from NextCfgLine. Without this test and the next one, a file cut
    // short by a limit or a read error would pass as fully read.
    if (ReportCfgFault(lines, path)) {
        return 1;
    }
    // A file that could not be read to its end counts as one that could not be opened.
    if (std::ferror(file) != 0) {
        if (reader.withMessages) {
            PrintCfgOpenError(path);
        }
        return 1;
    }
    if (inSection && reader.keptAtEnd) {
        // Without its end line the section never counts: a detector that silently does not
        // run would leave a rating that looks complete.
        const std::string name =
            reader.begin.compare(0, 4, "BOF ") == 0 ? reader.begin.substr(4) : reader.begin;
        Say("wexa: section '" + name + "' opened in line " + std::to_string(openedIn) +
            " is not closed; it is ignored\n");
    }
    return 0;
}

int ReadCfgSections(const char* path, const TCfgSectionReader& reader) {
    TCfgFilePtr file = OpenCfgFile(path);
    if (!file) {
        PrintCfgOpenError(path);
        return 1;
    }
    return ScanCfgSections(file.get(), reader, path);
}

int ReadCommonSettings(const char* path) {
    // Reset before the file is opened, so a file that cannot be opened leaves the defaults and not
    // the values of an earlier reading.
    dCommonSettings = kCommonDefaults;
    TCfgSectionReader reader;
    reader.begin = "BOF Common";
    reader.end = "EOF Common";
    reader.onBegin = [] {
        if (dCommonSettings.IsSectionRead) {
            std::puts("A repeated section of the common settings was found.");
            return 1;
        }
        return 0;
    };
    reader.onEnd = [] {
        // Set at the end line, so a second common section is refused once the first is closed.
        dCommonSettings.IsSectionRead = true;
        return 0;
    };
    reader.onPair = [](const char* line, TValPair& pair) {
        for (const TCommonKey& key : kCommonKeys) {
            if (Contains(pair.key, key.name)) {
                if (!ApplyCommonKey(key, pair.value)) {
                    PrintCfgLineError(line);
                    return 1;
                }
                // The first name found settles the key; one that matches no name is passed over
                // without an error.
                break;
            }
        }
        return 0;
    };
    return ReadCfgSections(path, reader);
}

int ReadCorrections(const char* path) {
    TOneCorrection entry = {};
    // The table points into entry, which is reused for each section, so resetting entry in onBegin
    // keeps values of one section out of the next.
    const TNumberKey keys[] = {
        {"IntStart", &entry.IntStart},
        {"IntEnd", &entry.IntEnd},
        {"Mult", &entry.Mult},
        {"Shift", &entry.Shift},
    };
    TCfgSectionReader reader;
    reader.begin = "BOF Correction";
    reader.end = "EOF Correction";
    reader.keptAtEnd = true;
    reader.onBegin = [&entry] {
        // -1 marks a bound that was not given, so -1 itself cannot be used as a bound.
        entry = {-1.0, -1.0, 0.0, 0.0};
        return 0;
    };
    reader.onEnd = [&entry] {
        if (entry.IntStart == -1.0 || entry.IntEnd == -1.0) {
            std::puts("Error! Correction interval is not set. Check WEXA configuration file.");
            return 1;
        }
        // Either value alone is enough. With only Shift = 3.5 given, Mult stays 0 and every score
        // in the interval becomes 3.5.
        if (entry.Mult == 0.0 && entry.Shift == 0.0) {
            std::puts("Error! Correction value is not set. Check WEXA configuration file.");
            return 1;
        }
        dCorrectionsList.push_back(entry);
        return 0;
    };
    reader.onPair = [&keys](const char* line, TValPair& pair) {
        const int code = ApplyNumberKey(keys, pair);
        if (code != 0) {
            PrintCfgLineError(line);
        }
        return code;
    };
    return ReadCfgSections(path, reader);
}

int ReadSRCorrections(const char* path) {
    TOneSRCorrection entry = {};
    const TNumberKey keys[] = {
        {"SampleRate", &entry.SampleRate},
        {"Shift", &entry.Shift},
    };
    TCfgSectionReader reader;
    reader.begin = "BOF SR Correction";
    reader.end = "EOF SR Correction";
    reader.keptAtEnd = true;
    reader.onBegin = [&entry] {
        entry = {-1.0, 0.0};
        return 0;
    };
    reader.onEnd = [&entry] {
        // Catches a rate that was missing and also one whose value was no number, since onPair
        // passes over the latter and leaves the -1.
        if (entry.SampleRate == -1.0) {
            std::puts("Error! SR Correction frequency is not set. Check WEXA configuration file.");
            return 1;
        }
        if (entry.Shift == 0.0) {
            std::puts("Error! SR Correction value is not set. Check WEXA configuration file.");
            return 1;
        }
        dSRCorrectionsList.push_back(entry);
        return 0;
    };
    reader.onPair = [&keys](const char*, TValPair& pair) {
        // A value that is no number is skipped without a message here.
        ApplyNumberKey(keys, pair);
        return 0;
    };
    return ReadCfgSections(path, reader);
}

int ReadScoreMap(const char* path) {
    // Both flags belong to one call, so the check for a repeated section does not reach back to an
    // earlier reading.
    bool sectionRead = false;
    bool lineRead = false;
    TCfgSectionReader reader;
    reader.begin = "BOF Scores Map";
    reader.end = "EOF Scores Map";
    reader.onBegin = [&sectionRead] {
        if (sectionRead) {
            std::puts("A repeated section of the Scores Map was found.");
            return 1;
        }
        return 0;
    };
    reader.onEnd = [&sectionRead, &lineRead] {
        // A section needs at least one accepted ScoresLine; other keys are ignored and do not
        // count.
        if (!lineRead) {
            std::puts("Scores map reading error!");
            return 1;
        }
        sectionRead = true;
        return 0;
    };
    reader.onPair = [&lineRead](const char* line, TValPair& pair) {
        if (Contains(pair.key, "ScoresLine")) {
            if (!dScoresMap.ReadFromString(pair.value)) {
                PrintCfgLineError(line);
                return -1;
            }
            lineRead = true;
        }
        return 0;
    };
    return ReadCfgSections(path, reader);
}

int CreateCorrection(double intStart, double intEnd, double shift, double mult) {
    // Goes behind the entries already in the list, so where intervals overlap an earlier
    // correction wins.
    dCorrectionsList.push_back({intStart, intEnd, shift, mult});
    return 0;
}

int CreateSRCorrection(double sampleRate, double shift) {
    // Becomes the last entry and is therefore the first one that applySRCorrections tries.
    dSRCorrectionsList.push_back({sampleRate, shift});
    return 0;
}

void ClearAllCorrections() {
    // Only the two lists are emptied; the common settings and the score map keep their state.
    dCorrectionsList.clear();
    dSRCorrectionsList.clear();
}
