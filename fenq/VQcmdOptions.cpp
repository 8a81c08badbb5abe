// The option table of fenq: every option word with its argument count, its handler and the code
// of a missing argument, read in table order and matched whole and case-sensitively. Numbers are
// checked as text first and then converted with overflow detection, so a value too large for
// 32 bits fails its option's range check instead of wrapping into an accepted value. The find
// edition reads its own, shorter table through the same loop.
#include "fenq/CVoQuality.h"
#include "fenq/VQcmd.h"
#include "libs/sources/common/Tools/CheckArgs.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

// Turns the words of a command line into setter calls on the application object, driven by
// constant tables. ParseOptions walks argv, finds the row of each word, checks that enough
// arguments follow and calls the row's handler with a TOptionArgs; the handler validates its
// arguments, calls the setter and returns 0 or an error code, which ends the walk. Settings take
// effect as they are read, so those made before a bad option stay in place. Order matters for some
// options, because OnSource reads dMode, OnTestName reads dSrcType and OnSNREvalItem asks the
// object for its quality mode.
struct TOptionArgs {
    CVoQuality& app;
    // Points into argv itself, just past the option word, so args[0] is the first argument. Only
    // indexes below available may be read as arguments.
    char* const* args;  // the arguments after the option word
    // Counts everything up to the end of the command line, later options included, so it is an
    // upper limit and not the number of arguments meant for this option.
    int available;      // how many arguments follow the option word
    // ParseOptions presets this to the row's argCount, so a handler with a fixed count can leave
    // it alone. A kVariableArgs handler starts with -1 here and has to set it before it returns 0.
    int used;           // how many of them the handler consumed
    const char* word;   // the option word, for messages
};

using TOptionHandler = int (*)(TOptionArgs&);

// Negative so that it can never be mistaken for a real count; 0 would mean an option without
// arguments. ParseOptions does not read missingCode for such a row, so the handler returns its own
// code when arguments are missing.
constexpr int kVariableArgs = -1;  // the handler checks and counts its own arguments

// One option. Because handler is a plain function pointer, everything that differs between similar
// options (setter, codes, limits) is baked in as template arguments, and the tables can be
// constexpr. A new option in kOptions also changes the row count asserted below the help text.
struct TOptionRow {
    const char* word;
    int argCount;  // or kVariableArgs
    TOptionHandler handler;
    int missingCode;  // returned when fewer than argCount arguments follow
};

// Pairs a word the user may type with the number handed on for it. The number is what the setter
// or dMode receives, so the order of rows in a choice table is free but the values are not.
struct TChoice {
    const char* word;
    int value;
};

// Both pointers must be non-null, as strcmp requires. Callers meet this by comparing only table
// words and arguments that are known to exist.
bool Is(const char* text, const char* word) {
    return std::strcmp(text, word) == 0;
}

// The array is taken by reference so that N is deduced and the loop cannot run past the table. On
// no match the value is left as the caller set it, so the result must be tested before the value
// is used.
template <std::size_t N>
bool FindChoice(const TChoice (&choices)[N], const char* word, int& value) {
    for (const TChoice& choice : choices) {
        if (Is(word, choice.word)) {
            value = choice.value;
            return true;
        }
    }
    return false;
}

// The return value says whether the word was understood, not which state it named; that goes into
// the second parameter. Words such as "On" or "1" give false and leave it unchanged.
bool ParseOnOff(const char* text, bool& on) {
    if (Is(text, "on")) {
        on = true;
        return true;
    }
    if (Is(text, "off")) {
        on = false;
        return true;
    }
    return false;
}

// Decimal conversion in the manner of atoi (leading blanks, a sign, digits up to the first
// other character; no digits read 0), but false when the number does not fit 32 bits.
bool ToInt32(const char* text, std::int32_t& value) {
    // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would make a good number look too large.
    errno = 0;
    const long long v = std::strtoll(text, nullptr, 10);
    // Two limits are at work: ERANGE catches what does not fit long long, and the comparisons
    // catch what fits there but not in 32 bits. For example 4294967298 converts without ERANGE,
    // yet narrowing it would leave 2, a value many options accept.
    if (errno == ERANGE || v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    value = static_cast<std::int32_t>(v);
    return true;
}

// A checked int text within [low, high]; an overflowing number is out of range.
bool IntInRange(const char* text, std::int32_t low, std::int32_t high, std::int32_t& value) {
    // Converts into a local first, so the caller's variable changes only when the number passes.
    // Both limits are themselves accepted: with 1 and 10, the texts "1" and "10" pass while "0"
    // and "11" fail.
    std::int32_t v = 0;
    if (!ToInt32(text, v) || v < low || v > high) {
        return false;
    }
    value = v;
    return true;
}

// Decimal conversion in the manner of atof; an overflowing text reads as infinity, which every
// range check refuses.
double ToDouble(const char* text) {
    return std::strtod(text, nullptr);
}

// ---- Handlers, in the order of the table ----

int OnMode(TOptionArgs& a) {
    // The numbers are the dMode codes. The gap at 3 belongs to find mode, which ProcessOptionsFIND
    // sets directly, so a new mode must not take that number.
    static constexpr TChoice kModes[] = {
        {"codec", 0}, {"files", 1}, {"generate", 2}, {"folder", 4}};
    int mode = 0;
    if (!FindChoice(kModes, a.args[0], mode)) {
        return CMDE_MODE;
    }
    // Stored at once rather than after the whole line is read, because OnSource checks it. "-mode
    // codec -src gen short" therefore works, while "-src gen short -mode codec" stops at "-src" as
    // long as dMode still holds its initial -1.
    dMode = mode;
    return 0;
}

// For options whose single argument is a name. The setter reports by its result whether it took
// the text, and a refusal becomes the option's code. Making the setter a template argument gives
// each option its own function of the TOptionHandler type, with no extra data to pass.
template <bool (CVoQuality::*Set)(const char*), int kTooLongCode>
int OnName(TOptionArgs& a) {
    return (a.app.*Set)(a.args[0]) ? 0 : kTooLongCode;
}

// An output path that does not fit its buffer is refused with the option's code, whose message
// says the path is missing: the real reason goes to stderr.
template <bool (CVoQuality::*Set)(const char*), int kTooLongCode>
int OnOutputName(TOptionArgs& a) {
    if ((a.app.*Set)(a.args[0])) {
        return 0;
    }
    // The printed maximum is one less than kNameSize because the terminator needs a place too. The
    // option word comes from the table row, so the message names the right option although several
    // share this handler.
    std::fprintf(stderr,
                 "Error: the path given with %s is too long: %zu characters, at most %zu.\n",
                 a.word, std::strlen(a.args[0]), CCodecQualityInData::kNameSize - 1);
    return kTooLongCode;
}

// The number of arguments depends on the first one: "file" and "gen" take two words in all,
// "folder" takes three. That is why the row uses kVariableArgs, and why each successful branch has
// to set used.
int OnSource(TOptionArgs& a) {
    if (a.available < 1) {
        return CMDE_SRC;
    }
    const char* kind = a.args[0];
    if (Is(kind, "file")) {
        // Recorded for OnTestName, which decides from it whether the "-tstf" argument is a file or
        // a folder. So "-src" has to come before "-tstf" on the command line.
        dSrcType = 0;
        a.app.SetVoiceSourceType(0);
        // The count is tested first, so args[1] is handed to the setter only when it exists. A
        // missing name and a refused name give the same code.
        if (a.available < 2 || !a.app.SetSrcVoiceFileName(a.args[1])) {
            return CMDE_SRC_ARG;
        }
        a.used = 2;
        return 0;
    }
    if (Is(kind, "gen")) {
        static constexpr TChoice kSizes[] = {{"short", 0}, {"normal", 1}, {"long", 2}};
        dSrcType = 1;
        // The generator feeds the codec path only.
        if (dMode != 0) {
            return CMDE_SRC;
        }
        a.app.SetVoiceSourceType(1);
        int size = 0;
        // The mode was checked before this, so in a wrong mode the user gets CMDE_SRC even when
        // the size word is missing as well. Here a missing size and an unknown one share
        // CMDE_SRC_ARG.
        if (a.available < 2 || !FindChoice(kSizes, a.args[1], size)) {
            return CMDE_SRC_ARG;
        }
        a.app.SetSignalSizeType(size);
        a.used = 2;
        return 0;
    }
    if (Is(kind, "folder")) {
        dSrcType = 2;
        a.app.SetVoiceSourceType(2);
        // Needs the kind, the folder and the file extension, hence three words. With "-src folder
        // in wav", available is at least 3 and used becomes 3, so the walk continues after "wav".
        if (a.available < 3 || !a.app.SetSrcFilesFolder(a.args[1], a.args[2])) {
            return CMDE_SRC_FOLDER;
        }
        a.used = 3;
        return 0;
    }
    return CMDE_SRC;
}

// Maps a word to a number through a choice table and hands it to the setter. The table arrives as
// a bare pointer that carries no length, so N is passed beside it; each row takes it from
// std::size of the same table, and the two must stay in step.
template <void (CVoQuality::*Set)(int), int kBadCode, const TChoice* kChoices, std::size_t N>
int OnChoice(TOptionArgs& a) {
    for (std::size_t i = 0; i < N; ++i) {
        if (Is(a.args[0], kChoices[i].word)) {
            (a.app.*Set)(kChoices[i].value);
            return 0;
        }
    }
    return kBadCode;
}

// These choice tables stand at namespace scope because the option tables name them as template
// arguments. Two of them, this one and kIntegrationModes, serve both the main and the find
// options, so a change here reaches both.
constexpr TChoice kCoefficientTypes[] = {
    {"uniform", 0}, {"linear", 1}, {"logarithmic", 2}, {"htrsdelta", 3}};
constexpr TChoice kVoices[] = {{"female", 0}, {"male", 1}};
// The value 2 is also tested by OnSNREvalItem, which accepts its items only in that mode, so
// renumbering these entries means changing that test too.
constexpr TChoice kQualityTypes[] = {
    {"quality", 0}, {"naturalness", 1}, {"quality-by-snr", 2}, {"quality-by-smf", 3}};
constexpr TChoice kIntegrationModes[] = {{"normal", 0}, {"log", 1}, {"10log", 2}};

// For options that take one whole number. The text is checked before the conversion so that the
// two mistakes get their own messages: for "-slen", a text CheckInt refuses gives CMDE_SLEN_TEXT,
// while "0" or "960001" gives CMDE_SLEN. The channel rows pass the same code twice and make no
// such difference.
template <void (CVoQuality::*Set)(int), int kTextCode, int kRangeCode, std::int32_t kLow,
          std::int32_t kHigh>
int OnCheckedInt(TOptionArgs& a) {
    if (!CheckInt(a.args[0])) {
        return kTextCode;
    }
    std::int32_t value = 0;
    if (!IntInRange(a.args[0], kLow, kHigh, value)) {
        return kRangeCode;
    }
    (a.app.*Set)(value);
    return 0;
}

// Numbers read without a text check: a text that is no number reads 0.
template <void (CVoQuality::*Set)(int), int kBadCode, std::int32_t kLow, std::int32_t kHigh>
int OnLooseInt(TOptionArgs& a) {
    // What a non-number does depends on the lower limit. "-echo-interval abc" reads 0, which is
    // below 5, and is refused; "-ndd abc" also reads 0, but there 0 lies within 0 to 6 and is
    // accepted. Trailing characters are dropped, so "3x" reads 3.
    std::int32_t value = 0;
    if (!IntInRange(a.args[0], kLow, kHigh, value)) {
        return kBadCode;
    }
    (a.app.*Set)(value);
    return 0;
}

// The setter receives either a real count or one of two negative marks, -1 for "auto" and -2 for
// "smart". Since typed numbers must lie within 1 to 10, a user cannot reach the marks by typing
// them as numbers.
int OnLinksPoints(TOptionArgs& a) {
    const char* text = a.args[0];
    if (Is(text, "auto")) {
        a.app.SetNumbebersOfLinksPoints(-1);
        return 0;
    }
    if (Is(text, "smart")) {
        a.app.SetNumbebersOfLinksPoints(-2);
        return 0;
    }
    if (!CheckInt(text)) {
        return CMDE_NPNT_TEXT;
    }
    std::int32_t points = 0;
    if (!IntInRange(text, 1, 10, points)) {
        return CMDE_NPNT;
    }
    a.app.SetNumbebersOfLinksPoints(points);
    return 0;
}

// The text goes to the setter untouched; which letters and signs are valid is decided there, and a
// false result becomes CMDE_RATEM.
int OnOutputEstimations(TOptionArgs& a) {
    return a.app.SetOutputEstimations(a.args[0]) ? 0 : CMDE_RATEM;
}

// The word "auto" is handled before the number check, which would otherwise have to judge it as a
// number. Both ends of 7 to 16 are accepted, and "17" gives CMDE_ACR rather than the text code.
int OnAccuracy(TOptionArgs& a) {
    const char* text = a.args[0];
    if (Is(text, "auto")) {
        return 0;  // the FFT size then follows the sampling frequency
    }
    if (!CheckInt(text)) {
        return CMDE_ACR_TEXT;
    }
    std::int32_t power = 0;
    if (!IntInRange(text, 7, 16, power)) {
        return CMDE_ACR;
    }
    a.app.SetFFTPowerBase(power);
    return 0;
}

// The meaning of the argument, and the code for a bad one, follow the source kind chosen by an
// earlier "-src". The table cannot express a missing code that varies, so this handler counts its
// single argument itself.
int OnTestName(TOptionArgs& a) {
    if (a.available < 1) {
        return dSrcType == 2 ? CMDE_TSTF_FOLDER : CMDE_TSTF_FILE;
    }
    // Without a source kind the argument could be a file or a folder, so the option is refused
    // instead of guessed. This happens when "-src" is absent and also when it comes later on the
    // line.
    if (dSrcType == -1) {
        return CMDE_TSTF_NO_SRC;
    }
    a.used = 1;
    if (dSrcType == 2) {
        return a.app.SetReCodedFilesFolder(a.args[0]) ? 0 : CMDE_TSTF_FOLDER;
    }
    return a.app.SetReCodedFileName(a.args[0]) ? 0 : CMDE_TSTF_FILE;
}

// Shared by the plain switches whose setter cannot refuse. An option that needs more than passing
// the state on, such as "-psyn" or "-g711", has its own handler.
template <void (CVoQuality::*Set)(bool), int kBadCode>
int OnOff(TOptionArgs& a) {
    bool on = false;
    if (!ParseOnOff(a.args[0], on)) {
        return kBadCode;
    }
    (a.app.*Set)(on);
    return 0;
}

// Three words map onto two flags: "on" sends true and false, "off" sends false twice, and "rms"
// sends true twice. So "rms" also switches normalization on, with the second flag choosing the
// variant.
int OnEnergyNormalization(TOptionArgs& a) {
    const char* text = a.args[0];
    if (Is(text, "on")) {
        a.app.EnableEnergyNormalization(true, false);
    } else if (Is(text, "off")) {
        a.app.EnableEnergyNormalization(false, false);
    } else if (Is(text, "rms")) {
        a.app.EnableEnergyNormalization(true, true);
    } else {
        return CMDE_ENORM_VALUE;
    }
    return 0;
}

// The upper limit is the largest 32-bit value, so the range check refuses just two things:
// negative numbers and numbers too large to convert. Both give CMDE_TDEL_RANGE.
int OnStartDelay(TOptionArgs& a) {
    if (!CheckInt(a.args[0])) {
        return CMDE_TDEL_TEXT;
    }
    std::int32_t delay = 0;
    if (!IntInRange(a.args[0], 0, std::numeric_limits<std::int32_t>::max(), delay)) {
        return CMDE_TDEL_RANGE;
    }
    a.app.SetTstStartDelay(delay);
    return 0;
}

// Unlike the other switches, this setter can turn the request down, so its result is passed on
// with a code of its own, distinct from that of a word other than "on" or "off".
int OnPsyNormer(TOptionArgs& a) {
    bool on = false;
    if (!ParseOnOff(a.args[0], on)) {
        return CMDE_PSYN_VALUE;
    }
    return a.app.EnablePsyNormer(on) ? 0 : CMDE_PSYN_GRAD;
}

int OnSpecPairs(TOptionArgs& a) {
    if (!CheckInt(a.args[0])) {
        return CMDE_SPECP_TEXT;
    }
    std::int32_t count = 0;
    // The range test comes first because count is written only when it passes; the comparisons
    // after it then pick the three allowed sizes. "12" lies within 8 to 32 but is still refused.
    // The file name in args[1] is sure to exist, since the row demands two arguments.
    if (!IntInRange(a.args[0], 8, 32, count) || (count != 8 && count != 16 && count != 32)) {
        return CMDE_SPECP_VALUE;
    }
    a.app.SetSpecPairsOut(a.args[1], count);
    return 0;
}

int OnSpeed(TOptionArgs& a) {
    if (!CheckFloat(a.args[0])) {
        return CMDE_FST_TEXT;
    }
    const double speed = ToDouble(a.args[0]);
    // Written as a negated "inside" test on purpose: every comparison with NaN is false, so NaN is
    // refused too. The form "speed < 0.0 || speed > 1.0" would let it through. The other float
    // handlers with limits use the same form.
    if (!(speed >= 0.0 && speed <= 1.0)) {
        return CMDE_FST_RANGE;
    }
    a.app.SetFstCoefficient(static_cast<float>(speed));
    return 0;
}

// One handler for three options: the two flags say which side gets the setting, so "-trim" sets
// both, and "-trim-src" and "-trim-tst" one each. Type and level are both checked before the first
// setter runs, so a bad level does not leave a new type behind with the old level.
template <bool kSource, bool kTest, int kTextCode>
int OnTrim(TOptionArgs& a) {
    bool absolute = false;
    if (Is(a.args[0], "a")) {
        absolute = true;
    } else if (!Is(a.args[0], "r")) {
        return CMDE_TRIM_TYPE;
    }
    if (!CheckFloat(a.args[1])) {
        return kTextCode;
    }
    const double level = ToDouble(a.args[1]);
    if (!(level >= 0.0 && level <= 120.0)) {
        return CMDE_TRIM_RANGE;
    }
    if (kSource) {
        a.app.SetAbsoluteSrcTrim(absolute);
        a.app.SetSrcTrimLevel(level);
    }
    if (kTest) {
        a.app.SetAbsoluteTstTrim(absolute);
        a.app.SetTstTrimLevel(level);
    }
    return 0;
}

// The four bounds are passed for "off" as well as for "on"; only the last argument carries the
// switch.
int OnG711(TOptionArgs& a) {
    bool on = false;
    if (!ParseOnOff(a.args[0], on)) {
        return CMDE_G711_VALUE;
    }
    a.app.EnableMOSUpperBound(4.1f, 0.47f, 0.24f, 0.05f, on);
    return 0;
}

int OnShortLength(TOptionArgs& a) {
    if (!CheckFloat(a.args[0])) {
        return CMDE_SHORT_TEXT;
    }
    const double seconds = ToDouble(a.args[0]);
    // The value -1 stands apart from the range and means that short-file handling is off.
    // Comparing a double exactly is sound here because -1 has an exact binary form. So "-1" and
    // "2" pass, while "1.5" and "181" give CMDE_SHORT_RANGE.
    if (seconds != -1.0 && !(seconds >= 2.0 && seconds <= 180.0)) {
        return CMDE_SHORT_RANGE;
    }
    a.app.SetShortFileLength(seconds);
    return 0;
}

int OnPitchHisto(TOptionArgs& a) {
    bool calculate = false;
    bool use = false;
    // Both words are read before the setter is called, so a mistake in the second one leaves the
    // object as it was. The code does not tell which of the two words was wrong.
    if (!ParseOnOff(a.args[0], calculate) || !ParseOnOff(a.args[1], use)) {
        return CMDE_HIST_SWITCH;
    }
    a.app.EnablePitchHisto(calculate, use);
    return 0;
}

int OnLevelHisto(TOptionArgs& a) {
    bool calculate = false;
    bool useValues = false;
    bool useSteps = false;
    if (!ParseOnOff(a.args[0], calculate) || !ParseOnOff(a.args[1], useValues) ||
        !ParseOnOff(a.args[2], useSteps)) {
        return CMDE_HIST_SWITCH;
    }
    a.app.EnableLevelHisto(calculate, useValues, useSteps);
    return 0;
}

// Takes the amounts to remove from the beginning and the end of one recording, with the setter
// choosing which recording. Zero is allowed and cuts nothing on that side.
template <void (CVoQuality::*Set)(long, long), int kTextCode, int kNegativeCode>
int OnCut(TOptionArgs& a) {
    if (!CheckInt(a.args[0]) || !CheckInt(a.args[1])) {
        return kTextCode;
    }
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    std::int32_t start = 0;
    std::int32_t end = 0;
    // The upper limit is the 32-bit maximum, which fits long even on platforms where long has 32
    // bits. A number beyond it, such as 3000000000, gets the same code as a negative one.
    if (!IntInRange(a.args[0], 0, kMax, start) || !IntInRange(a.args[1], 0, kMax, end)) {
        return kNegativeCode;
    }
    (a.app.*Set)(start, end);
    return 0;
}

int OnSNREvalItem(TOptionArgs& a) {
    // The items describe the SNR score, so they mean something only in that quality mode.
    if (a.app.GetQualityMode() != 2) {
        return CMDE_SNR_M_SET_MODE;
    }
    static constexpr TChoice kItems[] = {{"snr", 0}, {"min", 1},     {"max", 2},
                                         {"avg", 3}, {"snr-avg", 4}, {"avg-min", 5}};
    const char* text = a.args[0];
    int item = 0;
    // The first character decides how the item is read: a digit means a number, anything else must
    // be a word from the table. So "3" and "avg" both select item 3, while "-1" is looked up as a
    // word, is not found and is refused.
    if (text[0] >= '0' && text[0] <= '9') {
        // Passed on as read; the engine ignores items it does not have. An overflowing number
        // is saturated so that it cannot wrap into a valid item.
        std::int32_t number = 0;
        item = ToInt32(text, number) ? number : std::numeric_limits<std::int32_t>::max();
    } else if (!FindChoice(kItems, text, item)) {
        return CMDE_SNR_M_SET_ITEM;
    }
    bool on = false;
    if (!ParseOnOff(a.args[1], on)) {
        return CMDE_SNR_M_SET_SWITCH;
    }
    a.app.EnableSNREvalItems(item, on);
    return 0;
}

int OnOutputFormat(TOptionArgs& a) {
    if (Is(a.args[0], "txt")) {
        a.app.EnableJSONOutput(false);
    } else if (Is(a.args[0], "json")) {
        a.app.EnableJSONOutput(true);
    } else {
        return CMDE_OUTPUT_VALUE;
    }
    return 0;
}

// A float text handed to a setter of the find thresholds; no range of its own.
template <void (CVoQuality::*Set)(double), int kTextCode>
int OnFindValue(TOptionArgs& a) {
    if (!CheckFloat(a.args[0])) {
        return kTextCode;
    }
    (a.app.*Set)(ToDouble(a.args[0]));
    return 0;
}

// The search step of the find score, in seconds: within 0 .. 9.99..., as its message says. A
// step beyond any recording's length would only grow into an integer it cannot convert to.
int OnFindStep(TOptionArgs& a) {
    if (!CheckFloat(a.args[0])) {
        return CMDE_SCAN_TEXT;
    }
    const double seconds = ToDouble(a.args[0]);
    if (!(seconds >= 0.0 && seconds < 10.0)) {
        return CMDE_SCAN_TEXT;
    }
    a.app.SetFindingTShift(seconds);
    return 0;
}

// The frequency range of the find score: two float texts with 0 < low < high.
int OnFrequencyRange(TOptionArgs& a) {
    if (!CheckFloat(a.args[0]) || !CheckFloat(a.args[1])) {
        return CMDE_DIAS_TEXT;
    }
    const double low = ToDouble(a.args[0]);
    const double high = ToDouble(a.args[1]);
    // The float limit matters because the values are narrowed below, and converting a double
    // beyond the float range is undefined. Since low must be under high, checking high covers
    // both. Equal limits such as "300 300" are refused.
    if (!(low > 0.0 && low < high && high <= std::numeric_limits<float>::max())) {
        return CMDE_FIND_RANGE;
    }
    a.app.SetDiapasone(static_cast<float>(low), static_cast<float>(high));
    return 0;
}

// clang-format off
constexpr TOptionRow kOptions[] = {
    // word                 args            handler                                                          missing
    {"-mode",               1,              OnMode,                                                          CMDE_MODE},
    {"-clibf",              1,              OnName<&CVoQuality::SetCodecDLLFileName, CMDE_UNKNOWN_OPTION>,   CMDE_UNKNOWN_OPTION},
    {"-src",                kVariableArgs,  OnSource,                                                        CMDE_SRC},
    {"-ct",                 1,              OnChoice<&CVoQuality::SetCoefficientsType, CMDE_CT, kCoefficientTypes, std::size(kCoefficientTypes)>, CMDE_CT},
    {"-voit",               1,              OnChoice<&CVoQuality::SetSMVoiceType, CMDE_VOIT, kVoices, std::size(kVoices)>, CMDE_VOIT},
    {"-slen",               1,              OnCheckedInt<&CVoQuality::SetPhonemeLength, CMDE_SLEN_TEXT, CMDE_SLEN, 1, 960000>, CMDE_SLEN},
    {"-qt",                 1,              OnChoice<&CVoQuality::SetQualityMode, CMDE_QT, kQualityTypes, std::size(kQualityTypes)>, CMDE_QT},
    {"-npnt",               1,              OnLinksPoints,                                                   CMDE_NPNT},
    {"-miter",              1,              OnCheckedInt<&CVoQuality::SetEnvelopeSmoothingLevel, CMDE_MITER_TEXT, CMDE_MITER, 1, 10>, CMDE_MITER},
    {"-ratem",              1,              OnOutputEstimations,                                             CMDE_RATEM},
    {"-acr",                1,              OnAccuracy,                                                      CMDE_ACR},
    {"-tstf",               kVariableArgs,  OnTestName,                                                      CMDE_TSTF_FILE},
    {"-frep",               1,              OnOutputName<&CVoQuality::SetFilesReportFileName, CMDE_FREP>,    CMDE_FREP},
    {"-dst",                1,              OnOutputName<&CVoQuality::SetOutSpeechModelFileName, CMDE_DST>,  CMDE_DST},
    {"-sn",                 1,              OnName<&CVoQuality::SetPhonemeName, CMDE_SN>,                    CMDE_SN},
    {"-power",              1,              OnOff<&CVoQuality::EnableCodecPerformanceCalculation, CMDE_POWER_VALUE>, CMDE_POWER_MISSING},
    {"-enorm",              1,              OnEnergyNormalization,                                           CMDE_ENORM_MISSING},
    {"-fau",                1,              OnOutputName<&CVoQuality::SetFaultsReportFileName, CMDE_FAU>,    CMDE_FAU},
    {"-decor",              1,              OnOff<&CVoQuality::EnableDeltaCorr, CMDE_DECOR_VALUE>,           CMDE_DECOR_MISSING},
    {"-emode",              1,              OnChoice<&CVoQuality::SetIntegrationMode, CMDE_EMODE_VALUE, kIntegrationModes, std::size(kIntegrationModes)>, CMDE_EMODE_MISSING},
    {"-mprio",              1,              OnOff<&CVoQuality::SetMusicMode, CMDE_MPRIO_VALUE>,              CMDE_MPRIO_MISSING},
    {"-tdel",               1,              OnStartDelay,                                                    CMDE_TDEL_MISSING},
    {"-spfrcor",            1,              OnOff<&CVoQuality::EnableSpFreqCorrection, CMDE_SPFRCOR_VALUE>,  CMDE_SPFRCOR_MISSING},
    {"-psyf",               1,              OnOff<&CVoQuality::EnablePsyFilter, CMDE_PSYF_VALUE>,            CMDE_PSYF_MISSING},
    {"-tmc",                1,              OnOff<&CVoQuality::EnableTiming, CMDE_TMC_VALUE>,                CMDE_TMC_MISSING},
    {"-smtnrm",             1,              OnOff<&CVoQuality::EnableSmartNorm, CMDE_SMTNRM_VALUE>,          CMDE_SMTNRM_MISSING},
    {"-avlp",               1,              OnOff<&CVoQuality::EnableAvlProcessor, CMDE_AVLP_VALUE>,         CMDE_AVLP_MISSING},
    {"-psyn",               1,              OnPsyNormer,                                                     CMDE_PSYN_MISSING},
    {"-specp",              2,              OnSpecPairs,                                                     CMDE_SPECP_MISSING},
    {"-voip",               1,              OnOff<&CVoQuality::EnableVoIPFilter, CMDE_VOIP_VALUE>,           CMDE_VOIP_MISSING},
    {"-grad",               1,              OnOff<&CVoQuality::EnableGradations, CMDE_GRAD_VALUE>,           CMDE_GRAD_MISSING},
    {"-fst",                1,              OnSpeed,                                                         CMDE_FST_MISSING},
    {"-trim",               2,              OnTrim<true, true, CMDE_TRIM_TEXT>,                              CMDE_TRIM_MISSING},
    {"-trim-src",           2,              OnTrim<true, false, CMDE_TRIM_SRC_TEXT>,                         CMDE_TRIM_MISSING},
    {"-trim-tst",           2,              OnTrim<false, true, CMDE_TRIM_TST_TEXT>,                         CMDE_TRIM_MISSING},
    {"-g711",               1,              OnG711,                                                          CMDE_G711_MISSING},
    {"-short",              1,              OnShortLength,                                                   CMDE_SHORT_MISSING},
    {"-hist-pitch",         2,              OnPitchHisto,                                                    CMDE_HIST_FORMAT},
    {"-hist-levels",        3,              OnLevelHisto,                                                    CMDE_HIST_ID},
    {"-cut-src",            2,              OnCut<&CVoQuality::SetSrcFileCut, CMDE_CUT_SRC_TEXT, CMDE_CUT_SRC_NEGATIVE>, CMDE_CUT_SRC_MISSING},
    {"-cut-tst",            2,              OnCut<&CVoQuality::SetTstFileCut, CMDE_CUT_TST_TEXT, CMDE_CUT_TST_NEGATIVE>, CMDE_CUT_TST_MISSING},
    {"-snr-m-set",          2,              OnSNREvalItem,                                                   CMDE_SNR_M_SET_MISSING},
    {"-ndd",                1,              OnLooseInt<&CVoQuality::SetNumDDigits, CMDE_NDD_VALUE, 0, 6>,    CMDE_NDD_MISSING},
    {"-output",             1,              OnOutputFormat,                                                  CMDE_OUTPUT_MISSING},
    {"-echo-tst",           1,              OnOff<&CVoQuality::EnableTstEcho, CMDE_ECHO_TST_VALUE>,          CMDE_ECHO_TST_MISSING},
    {"-echo-src",           1,              OnOff<&CVoQuality::EnableSrcEcho, CMDE_ECHO_SRC_VALUE>,          CMDE_ECHO_SRC_MISSING},
    {"-echo-interval",      1,              OnLooseInt<&CVoQuality::SetEchoInterval, CMDE_ECHO_INTERVAL_VALUE, 5, 120000>, CMDE_ECHO_INTERVAL_MISSING},
    {"-echo-min-delay",     1,              OnLooseInt<&CVoQuality::SetEchoMinDelay, CMDE_ECHO_MIN_DELAY_VALUE, 5, 120000>, CMDE_ECHO_MIN_DELAY_MISSING},
    {"-echo-max-length",    1,              OnLooseInt<&CVoQuality::SetEchoMaxLength, CMDE_ECHO_MAX_LENGTH_VALUE, 5, 120000>, CMDE_ECHO_MAX_LENGTH_MISSING},
    {"-channel-tst",        1,              OnCheckedInt<&CVoQuality::SetTstChannel, CMDE_CHANNEL_TST_VALUE, CMDE_CHANNEL_TST_VALUE, 0, 9>, CMDE_CHANNEL_TST_MISSING},
    {"-channel-src",        1,              OnCheckedInt<&CVoQuality::SetSrcChannel, CMDE_CHANNEL_SRC_VALUE, CMDE_CHANNEL_SRC_VALUE, 0, 9>, CMDE_CHANNEL_SRC_MISSING},
};
// clang-format on

// The find edition's options: the file to search in, the reference to look for, the find
// thresholds and the comparison options they share with the table above.
// clang-format off
constexpr TOptionRow kFindOptions[] = {
    // word                 args            handler                                                          missing
    {"-smp",                1,              OnName<&CVoQuality::SetSrcVoiceFileName, CMDE_SRC_ARG>,          CMDE_SRC_ARG},
    {"-org",                1,              OnName<&CVoQuality::SetReCodedFileName, CMDE_TSTF_FILE>,         CMDE_TSTF_FILE},
    {"-ct",                 1,              OnChoice<&CVoQuality::SetCoefficientsType, CMDE_CT, kCoefficientTypes, std::size(kCoefficientTypes)>, CMDE_CT},
    {"-enorm",              1,              OnEnergyNormalization,                                           CMDE_ENORM_MISSING},
    {"-decor",              1,              OnOff<&CVoQuality::EnableDeltaCorr, CMDE_DECOR_VALUE>,           CMDE_DECOR_MISSING},
    {"-emode",              1,              OnChoice<&CVoQuality::SetIntegrationMode, CMDE_EMODE_VALUE, kIntegrationModes, std::size(kIntegrationModes)>, CMDE_EMODE_MISSING},
    {"-mprio",              1,              OnOff<&CVoQuality::SetMusicMode, CMDE_MPRIO_VALUE>,              CMDE_MPRIO_MISSING},
    {"-spfrcor",            1,              OnOff<&CVoQuality::EnableSpFreqCorrection, CMDE_SPFRCOR_VALUE>,  CMDE_SPFRCOR_MISSING},
    {"-psyf",               1,              OnOff<&CVoQuality::EnablePsyFilter, CMDE_PSYF_VALUE>,            CMDE_PSYF_MISSING},
    {"-fst",                1,              OnSpeed,                                                         CMDE_FST_MISSING},
    {"-thr",                1,              OnFindValue<&CVoQuality::SetFindingThresh, CMDE_THR_TEXT>,       CMDE_FIND_THRESH},
    {"-ath",                1,              OnFindValue<&CVoQuality::SetFindingAvgThresh, CMDE_ATH_TEXT>,    CMDE_FIND_AVG},
    {"-scan",               1,              OnFindStep,                                                      CMDE_FIND_SCAN},
    {"-dias",               2,              OnFrequencyRange,                                                CMDE_FIND_RANGE},
};
// clang-format on

// clang-format off
constexpr const char* kHelpLines[] = {
    "-h [sndn | exam]",
    "              - prints this help;",
    "                  sndn - prints list of sounds names;",
    "                  exam - prints samples of program usage;",
    "-mode <mod>   - defines program mode; The following modes are available",
    "                <mod> :",
    "                   codec    - codec testing mode;",
    "                   files    - audio file comparison mode;",
    "                   folder   - folder comparison mode;",
    "                   generate - test signals generation mode;",
    "-clibf <file> - codec library file name;",
    "-src <file <fname> | gen <mode> | folder <fname> <ext>>",
    "                determines source of initial sound: <file> - external sound",
    "                file, <gen> - internal signal generator or <folder> external",
    "                sound files from folder. In file mode one should specify name",
    "                of audio file. In generator mode - one of signal generation",
    "                modes: short, normal or long. In folder mode - path to audio",
    "                files and their extensions;",
    "-ct <ctype>   - sets type of weight coefficients: uniform, linear, logarithmic",
    "                or htrsdelta;",
    "-tstf <fname> - sets name of the file being tested; in <folder> mode sets",
    "                name of folder, with the files being tested;",
    "-frep <fname> - sets name of report file for folder processing mode;",
    "-dst <fname>  - sets name of the file generated by the speech model;",
    "-sn <all-speech | short-noise | normal-noise | long-noise | <sname>>",
    "              - sets the name of the synthesized speech sound or runs",
    "                the generation of a sound signal corresponding to one",
    "                of the models:",
    "                    all-speech - full distribution of speech sounds;",
    "                    short-noise - short noise model;",
    "                    normal-noise - the average noise model;",
    "                    long-noise - the large noise model;",
    "-voit <female | male>",
    "              - sets voice type for synthesized sound;",
    "-slen <num>   - sets duration for synthesized sound equal to <num> samples.",
    "                num = 1..960000;",
    "-qt <quality | naturalness>",
    "              - sets type of quality measurement overall quality loss",
    "                or voice naturality;",
    "-power <on | off>",
    "              - enable/disable output of codec speed performance indicator;",
    "-enorm <on | off | rms>",
    "              - enable/disable energy normalization;",
    "-g711 <on | off>",
    "              - enable/disable normalization to G.711 quality scale;",
    "-npnt <<num> | auto>",
    "              - sets numbers of links points. num = 1..10;",
    "                auto - enables detection of optimal amount of linking points;",
    "-miter <num>  - sets envelope smoothing level. num = 1..10;",
    "-gch          - turns waiting for key pressed after voice quality output on;",
    "-fau <fname>  - prints reasons for quality loss;",
    "-ratem %mp    - sets output estimations: %) voice quality in percentage,",
    "                m) MOS-like estimation, p) PESQ-like estimation;",
    "-acr <<num> | auto>",
    "              - sets spectral analysis precision. num = 7..16,",
    "                auto - enables automated analysis  precision detection",
    "                according to sampling frequency;",
    "-decor <on | off>",
    "              - enable/disable delta correction;",
    "-emode <normal | log | 10log>",
    "              - integrating mode: normal - linear, [10]log - logarithmic;",
    "-mprio <on | off>",
    "              - sets signal type: on - music, off - voice;",
    "-tdel <num>   - delay from start of test file;",
    "-spfrcor <on | off>",
    "              - On/off different frequencies perceptions correction;",
    "-psyf <on | off>",
    "              - On/off psy-filter;",
    "-psyn <on | off>",
    "              - On/off psy-normalyzer;",
    "-smtnrm <on | off>",
    "              - enable/disable smart normalization of energy;",
    "-avlp <on | off>",
    "              - enable/disable average levels correction;",
    "-tmc <on | off>",
    "              - allow/forbid calculation time measure;",
    "-voip <on | off>",
    "              - turns on/off processing of only speech related",
    "                and specific frequency bands. In particular",
    "                this parameter forces Fenq to consider signals",
    "                only in the range between 300Hz and 3.4kHz",
    "                (telephone frequency band);",
    "-grad <on | off>",
    "              - allow/forbid amplitude gradation using;",
    "-specp <num> <fname>",
    "              - out <num> spectral pair values to file <fname>. num = 8,16 or 32;",
    "-fst <num>    - sets program performance speed. Increasing speed decreases accuracy;",
    "                num = 0.0 (slow) ... 1.0 (fast);",
    "-trim[-src|-tst] <a | r> <level>",
    "                sets trimming type ((a)bsolute or (r)elative threshold) and level",
    "                (0.0 <= level < 120.0). -trim-src run trimming for source file;",
    "                -trim-tst run trimming for degraded file; -trim run trimming for",
    "                both files;",
    "-short <<sec> | -1>",
    "                sets the maximal value of the short file duration (2.0 <= sec <= 180.0);",
    "                -1 Disables operation with short files;",
    "-hist-pitch <on | off>  <on | off>",
    "                Allows calculating pitch statistics; First flag enables or disables",
    "                metrics calculation. The second flag enables or disables metrics usage",
    "                for quality evaluation;",
    "-hist-levels <on | off> <on | off> <on | off>",
    "                Allows calculating signal levels and quantization step histogram.",
    "                First flag enables or disables metrics calculation. The second flag allows",
    "                signal levels histogram usage for quality evaluation, the third flag",
    "                allows quantization step histogram usage for quality evaluation;",
    "-cut-src <start-time> <end-time>",
    "                This option removes audio from the beginning or end of reference file before",
    "                processing. <start-time> - remove <start-time> milliseconds in the beginning",
    "                of the correspondent audio file; <end-time> - remove",
    "                <end-time> milliseconds in the end of the correspondent audio file;",
    "-cut-tst <start-time> <end-time>",
    "                This option removes audio from the beginning or end of test file before",
    "                processing. <start-time> - remove <start-time> milliseconds in the beginning",
    "                of the correspondent audio file; <end-time> - remove <end-time> milliseconds",
    "                <end-time> milliseconds in the end of the correspondent audio file;",
    "-output <txt | json>",
    "                Sets the output format for the report file.",
    "                txt - the report file is displayed in a simple text form;",
    "                json - the report file is output in the json format;",
    "-echo-src <on | off>",
    "              - allow/forbid calculation of the echo parameters on source file;",
    "-echo-tst <on | off>",
    "              - allow/forbid calculation of the echo parameters on test file;",
    "-echo-interval <milliseconds>",
    "              - specifies echo detection frame length (in milliseconds); default is 4096ms;",
    "-echo-min-delay <milliseconds>",
    "              - specifies echo detection minimal delay (in milliseconds);",
    "-echo-max-length <milliseconds>",
    "              - specifies echo detection max length (in milliseconds);",
};
// clang-format on

static_assert(std::size(kOptions) == 51);
// Pins the number of help lines, so one lost or doubled in an edit stops the build. Adding or
// removing a line on purpose means changing this number with it.
static_assert(std::size(kHelpLines) == 129);

// A linear search that returns the first row with the word, or null. Since whole words are
// compared, "-trim" cannot capture "-trim-src" and the order of rows does not matter as long as no
// word appears twice.
template <std::size_t N>
const TOptionRow* FindOption(const TOptionRow (&table)[N], const char* word) {
    for (const TOptionRow& row : table) {
        if (Is(word, row.word)) {
            return &row;
        }
    }
    return nullptr;
}

// Reads the arguments in order against one option table: 0, or the code of the first bad one.
template <std::size_t N>
int ParseOptions(const TOptionRow (&table)[N], CVoQuality& app, int argc, char** argv) {
    // Starts at 1 because argv[0] is the program and not an option.
    int i = 1;
    while (i < argc) {
        const char* word = argv[i];
        if (word[0] == '\0') {  // emptied by the help pass
            ++i;
            continue;
        }
        // Each handler's arguments are skipped as a block, so a word seen here should begin an
        // option. In "-mode codec files" the word "files" is left over and gives CMDE_ARG_LIST.
        if (word[0] != '-') {
            return CMDE_ARG_LIST;
        }
        const TOptionRow* row = FindOption(table, word);
        if (row == nullptr) {
            std::printf("Not recognized %s\n", word);
            return CMDE_UNKNOWN_OPTION;
        }
        // With "-mode files -output txt" and i at 1, argc is 5, so args starts at "files" and
        // available is 3. Arguments are taken by position and may begin with a dash themselves,
        // which is what lets "-short -1" work.
        TOptionArgs args{app, argv + i + 1, argc - i - 1, row->argCount, row->word};
        // This check is what allows handlers with a fixed count to read their arguments without
        // testing available. Rows with kVariableArgs are let through and must test it themselves.
        if (row->argCount != kVariableArgs && args.available < row->argCount) {
            return row->missingCode;
        }
        const int code = row->handler(args);
        if (code != 0) {
            return code;
        }
        // Steps over the option word and its arguments: "-cut-src 0 500" at index 3 continues at
        // 6. A variable handler that returned 0 without setting used would add 1 and -1, and the
        // loop would stay on the same word for ever.
        i += 1 + args.used;
    }
    return 0;
}

}  // namespace

// PreProcessOptions has to run first. The table has no rows for "-gch" and "-nologo", so unless
// that pass has emptied them they would end here as CMDE_UNKNOWN_OPTION.
int ProcessOptionsCMPR(CVoQuality& app, int argc, char** argv) {
    return ParseOptions(kOptions, app, argc, argv);
}

int ProcessOptionsFIND(CVoQuality& app, int argc, char** argv) {
    // Set before parsing and kept even when an option fails. The find table has neither "-mode"
    // nor "-src", so nothing read afterwards changes dMode, and dSrcType is left alone as well.
    dMode = 3;
    return ParseOptions(kFindOptions, app, argc, argv);
}

void PrintHelpCMPR() {
    for (const char* line : kHelpLines) {
        // The line is passed as an argument and not as the format, because help text may contain
        // percent signs: the "-ratem %mp" line would otherwise be read as a conversion.
        std::printf("%s\n", line);
    }
}
