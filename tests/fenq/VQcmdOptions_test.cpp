/*
 * Checks how the fenq command line is parsed, mostly through tables of argument lists. Each list
 * is parsed on a new application object after the command-line globals are reset, and the return
 * code, the stored fields and the globals dMode and dSrcType are then compared with the table. The
 * error table is used twice: once on the parser alone for its code and its own output, and once
 * through the main routine for the printed message and the exit status. The remaining tests cover
 * name lengths at the edge of their buffers and two setters of the application object called
 * directly.
 */
#include "fenq/CVoQuality.h"
#include "fenq/VQcmd.h"
#include "tests/fenq/FenqTestArgs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the option parser alone on a fresh application object.
class OptionsParse {
public:
    // The whole parse happens during construction, so a finished object only has to be inspected.
    // Whatever the parser prints is therefore printed here too, and a test that wants that text
    // must start capturing before it creates the object.
    explicit OptionsParse(std::vector<std::string> args) : m_Args(std::move(args)) {
        // The mode and source type live in globals, not in m_App, so a new application object
        // alone does not give a clean start. Without this reset a "-mode codec" from one case
        // would still be in force in the next, and {"-src", "gen", "short"}, which must fail with
        // 3 when no mode precedes it, could be accepted.
        ResetCommandLineState();
        // A result of 0 means that the list was accepted. Other values are the option error codes
        // listed in kErrorCases.
        m_Code = ProcessOptionsCMPR(m_App, m_Args.argc(), m_Args.argv());
    }

    int code() const { return m_Code; }

    // The returned reference, and the char pointers read through it, belong to this object and
    // must not be used after it is destroyed.
    const CVoQuality& app() const { return m_App; }

    const TVQOptions& engine() const { return m_App.GetEngine().GetOptions(); }

    const CCodecQualityInData& data() const { return m_App.GetInData(); }

private:
    // Kept as a member rather than as a temporary in the constructor, so the argument strings live
    // as long as the application object that was filled from them. Members are initialised in
    // declaration order, so the arguments are ready before the constructor body calls the parser.
    TArgs m_Args;
    CVoQuality m_App;
    int m_Code = 0;
};

// The check is a plain function pointer, so only lambdas without captures fit. A check sees the
// outcome through its parameter and through the globals dMode and dSrcType, which still hold this
// case's values because it runs before the next parse resets them.
struct TFieldCase {
    const char* name;
    std::vector<std::string> args;
    void (*check)(const OptionsParse&);
};

// One or more accepted forms of every option, each with the fields it must set.
const TFieldCase kFieldCases[] = {
    {"mode_codec", {"-mode", "codec"}, [](const OptionsParse&) { EXPECT_EQ(dMode, 0); }},
    {"mode_files", {"-mode", "files"}, [](const OptionsParse&) { EXPECT_EQ(dMode, 1); }},
    {"mode_generate", {"-mode", "generate"}, [](const OptionsParse&) { EXPECT_EQ(dMode, 2); }},
    {"mode_folder", {"-mode", "folder"}, [](const OptionsParse&) { EXPECT_EQ(dMode, 4); }},
    {"clibf",
     {"-clibf", "GSM610.dll"},
     [](const OptionsParse& p) {
         // The name must be visible both through the application's getter and in the input data,
         // so a change that fills just one of the two is caught.
         EXPECT_STREQ(p.app().GetCodecDLLFileName(), "GSM610.dll");
         EXPECT_STREQ(p.data().codecLibName.c_str(), "GSM610.dll");
     }},
    {"src_file",
     {"-src", "file", "ref.wav"},
     [](const OptionsParse& p) {
         // A file source fills two name fields with the same text, srcFileName and
         // srcFileNameOpen, and both have to be kept in step.
         EXPECT_EQ(dSrcType, 0);
         EXPECT_EQ(p.data().isSrcFile, 1);
         EXPECT_EQ(p.app().GetGeneratedSource(), 0);
         EXPECT_STREQ(p.data().srcFileName.c_str(), "ref.wav");
         EXPECT_STREQ(p.data().srcFileNameOpen.c_str(), "ref.wav");
     }},
    {"src_gen",
     {"-mode", "codec", "-src", "gen", "long"},
     [](const OptionsParse& p) {
         // "gen" is accepted only when "-mode codec" comes earlier in the list; with the two
         // swapped the parser returns 3. The size words map to numbers: "short" gives 0 and "long"
         // gives 2, while 1 is the value without any option.
         EXPECT_EQ(dSrcType, 1);
         EXPECT_EQ(p.data().isSrcFile, 0);
         EXPECT_EQ(p.app().GetGeneratedSource(), 1);
         EXPECT_EQ(p.app().GetSignalSizeType(), 2);
         EXPECT_EQ(p.data().signalSize, 2);
     }},
    {"src_gen_short",
     {"-mode", "codec", "-src", "gen", "short"},
     [](const OptionsParse& p) { EXPECT_EQ(p.data().signalSize, 0); }},
    {"src_folder",
     {"-src", "folder", "refs", ".wav"},
     [](const OptionsParse& p) {
         // A folder source also reports 1 from GetGeneratedSource(), just as "gen" does, so that
         // getter alone cannot tell the two apart. dSrcType can: it is 1 for "gen" and 2 for
         // "folder".
         EXPECT_EQ(dSrcType, 2);
         EXPECT_EQ(p.app().GetGeneratedSource(), 1);
         EXPECT_STREQ(p.data().srcFilesFolder.c_str(), "refs");
         EXPECT_STREQ(p.data().filesExtension.c_str(), ".wav");
     }},
    {"ct",
     {"-ct", "htrsdelta"},
     [](const OptionsParse& p) { EXPECT_EQ(p.engine().bwtCoeffType, 3); }},
    {"ct_log",
     {"-ct", "logarithmic"},
     [](const OptionsParse& p) { EXPECT_EQ(p.engine().bwtCoeffType, 2); }},
    {"voit",
     {"-voit", "male"},
     [](const OptionsParse& p) { EXPECT_EQ(p.app().GetSMVoiceType(), 1); }},
    {"slen",
     {"-slen", "960000"},
     [](const OptionsParse& p) { EXPECT_EQ(p.app().GetPhonemeLength(), 960000); }},
    {"slen_sign",
     {"-slen", "+5"},
     [](const OptionsParse& p) { EXPECT_EQ(p.app().GetPhonemeLength(), 5); }},
    {"qt_smf",
     {"-qt", "quality-by-smf"},
     [](const OptionsParse& p) { EXPECT_EQ(p.app().GetQualityMode(), 3); }},
    {"qt_naturalness",
     {"-qt", "naturalness"},
     [](const OptionsParse& p) { EXPECT_EQ(p.data().qualityMode, 1); }},
    {"npnt_auto",
     {"-npnt", "7", "-npnt", "auto"},
     [](const OptionsParse& p) {
         // The default is already -1, so "auto" on its own would pass even if it did nothing.
         // Setting 7 first proves that "auto" really writes -1.
         EXPECT_EQ(p.data().linksPoints, -1);
         EXPECT_EQ(p.app().GetNumbebersOfLinksPoints(), -1);
     }},
    {"npnt_smart",
     {"-npnt", "smart"},
     [](const OptionsParse& p) { EXPECT_EQ(p.data().linksPoints, -2); }},
    {"npnt_number",
     {"-npnt", "10"},
     [](const OptionsParse& p) {
         EXPECT_EQ(p.data().linksPoints, 10);
         EXPECT_EQ(p.app().GetNumbebersOfLinksPoints(), 10);
     }},
    {"miter",
     {"-miter", "7"},
     [](const OptionsParse& p) {
         EXPECT_EQ(p.data().smoothingLevel, 7);
         EXPECT_EQ(p.app().GetEnvelopeSmoothingLevel(), 7);
     }},
    {"ratem",
     {"-ratem", "p"},
     [](const OptionsParse& p) {
         // "-ratem" replaces the selection instead of adding to it. Percent and MOS are on by
         // default, and "p" must leave PESQ as the only one set.
         EXPECT_FALSE(p.app().IsOutPercent());
         EXPECT_FALSE(p.app().IsOutMOS());
         EXPECT_TRUE(p.app().IsOutPESQ());
     }},
    {"acr", {"-acr", "12"}, [](const OptionsParse& p) { EXPECT_EQ(p.engine().fftPowerBase, 12); }},
    {"acr_auto_keeps",
     {"-acr", "9", "-acr", "auto"},
     [](const OptionsParse& p) { EXPECT_EQ(p.engine().fftPowerBase, 9); }},
    {"tstf_file",
     {"-src", "file", "a.wav", "-tstf", "b.wav"},
     [](const OptionsParse& p) {
         // Where the "-tstf" name goes depends on the "-src" given before it. After "file" or
         // "gen" it is a file name, after "folder" it is a folder, and with no earlier "-src" the
         // parser returns 54.
         EXPECT_STREQ(p.data().tstFileName.c_str(), "b.wav");
         EXPECT_TRUE(p.data().tstFilesFolder.IsEmpty());
     }},
    {"tstf_folder",
     {"-src", "folder", "refs", "wav", "-tstf", "degs"},
     [](const OptionsParse& p) {
         EXPECT_STREQ(p.data().tstFilesFolder.c_str(), "degs");
         EXPECT_TRUE(p.data().tstFileName.IsEmpty());
     }},
    {"tstf_after_gen",
     {"-mode", "codec", "-src", "gen", "normal", "-tstf", "c.wav"},
     [](const OptionsParse& p) { EXPECT_STREQ(p.data().tstFileName.c_str(), "c.wav"); }},
    {"frep",
     {"-frep", "report.txt"},
     [](const OptionsParse& p) {
         EXPECT_STREQ(p.data().filesReportFileName.c_str(), "report.txt");
     }},
    {"dst",
     {"-dst", "out.raw"},
     [](const OptionsParse& p) { EXPECT_STREQ(p.app().GetOutSpeechModelFileName(), "out.raw"); }},
    {"sn",
     {"-sn", "a0"},
     [](const OptionsParse& p) { EXPECT_STREQ(p.app().GetPhonemeName(), "a0"); }},
    {"power",
     {"-power", "on"},
     [](const OptionsParse& p) { EXPECT_TRUE(p.app().IsCodecPerformance()); }},
    {"enorm_on",
     {"-enorm", "on"},
     [](const OptionsParse& p) {
         // "on" and "rms" both enable isENormalisation, and isRMS is what separates them.
         EXPECT_TRUE(p.engine().isENormalisation);
         EXPECT_FALSE(p.engine().isRMS);
     }},
    {"enorm_rms",
     {"-enorm", "rms"},
     [](const OptionsParse& p) {
         EXPECT_TRUE(p.engine().isENormalisation);
         EXPECT_TRUE(p.engine().isRMS);
     }},
    {"enorm_off",
     {"-enorm", "rms", "-enorm", "off"},
     [](const OptionsParse& p) {
         // Starting from "rms" makes both flags true first, so this shows that "off" clears the
         // pair and not just the main switch.
         EXPECT_FALSE(p.engine().isENormalisation);
         EXPECT_FALSE(p.engine().isRMS);
     }},
    {"fau",
     {"-fau", "reasons.txt"},
     [](const OptionsParse& p) {
         EXPECT_STREQ(p.data().faultsReportFileName.c_str(), "reasons.txt");
     }},
    {"decor", {"-decor", "on"}, [](const OptionsParse& p) { EXPECT_TRUE(p.engine().isDeltaCorr); }},
    {"emode",
     {"-emode", "10log"},
     [](const OptionsParse& p) { EXPECT_EQ(p.engine().integrationMode, 2); }},
    {"emode_log",
     {"-emode", "log"},
     [](const OptionsParse& p) { EXPECT_EQ(p.engine().integrationMode, 1); }},
    {"mprio", {"-mprio", "on"}, [](const OptionsParse& p) { EXPECT_TRUE(p.engine().isMusicMode); }},
    {"tdel",
     {"-tdel", "4000"},
     [](const OptionsParse& p) { EXPECT_EQ(p.engine().tstStartDelay, 4000); }},
    {"tdel_max",
     {"-tdel", "2147483647"},
     [](const OptionsParse& p) { EXPECT_EQ(p.engine().tstStartDelay, 2147483647L); }},
    {"spfrcor",
     {"-spfrcor", "on"},
     [](const OptionsParse& p) { EXPECT_TRUE(p.engine().isSpFreqCorrection); }},
    {"psyf", {"-psyf", "on"}, [](const OptionsParse& p) { EXPECT_TRUE(p.engine().isPsyFilter); }},
    {"tmc", {"-tmc", "on"}, [](const OptionsParse& p) { EXPECT_TRUE(p.app().IsTiming()); }},
    {"smtnrm",
     {"-smtnrm", "on"},
     [](const OptionsParse& p) { EXPECT_TRUE(p.engine().isSmartNorm); }},
    {"avlp",
     {"-avlp", "off"},
     [](const OptionsParse& p) { EXPECT_FALSE(p.engine().isAvlProcessor); }},
    {"psyn", {"-psyn", "on"}, [](const OptionsParse& p) { EXPECT_TRUE(p.engine().isPsyNormer); }},
    {"specp",
     {"-specp", "16", "pairs.txt"},
     [](const OptionsParse& p) {
         // The count is checked by value as well as by form: 16 is accepted here, while 12 is
         // refused with 42 and a word such as "eight" with 66.
         EXPECT_EQ(p.app().GetSpecPairsCount(), 16);
         EXPECT_STREQ(p.app().GetSpecPairsFileName(), "pairs.txt");
     }},
    {"voip", {"-voip", "on"}, [](const OptionsParse& p) { EXPECT_TRUE(p.engine().isVoIPFilter); }},
    {"grad",
     {"-grad", "on"},
     [](const OptionsParse& p) {
         // Turning gradations on also turns on isPsyNormer, although "-psyn" was not given. The
         // two are tied together: {"-grad", "on", "-psyn", "off"} is an error with code 45.
         EXPECT_TRUE(p.engine().isGradations);
         EXPECT_TRUE(p.engine().isPsyNormer);
     }},
    {"fst",
     {"-fst", "0.25"},
     [](const OptionsParse& p) { EXPECT_EQ(p.engine().fstCoefficient, 0.25f); }},
    {"trim",
     {"-trim", "a", "120"},
     [](const OptionsParse& p) {
         // "-trim" is the short form for both sides, so source and test get the same kind and
         // level. The letter "a" selects absolute and "r" clears that flag. The level 120 is the
         // highest accepted for "a", since 120.5 returns 52.
         EXPECT_TRUE(p.engine().isSrcTrim && p.engine().isTstTrim);
         EXPECT_TRUE(p.engine().isAbsoluteSrcTrim && p.engine().isAbsoluteTstTrim);
         EXPECT_EQ(p.engine().srcTrimLevel, 120.0);
         EXPECT_EQ(p.engine().tstTrimLevel, 120.0);
     }},
    {"trim_src",
     {"-trim-src", "r", "10.5"},
     [](const OptionsParse& p) {
         // The one-sided form must leave the other side untouched, hence the last check that no
         // test trim was switched on.
         EXPECT_TRUE(p.engine().isSrcTrim);
         EXPECT_FALSE(p.engine().isAbsoluteSrcTrim);
         EXPECT_EQ(p.engine().srcTrimLevel, 10.5);
         EXPECT_FALSE(p.engine().isTstTrim);
     }},
    {"trim_tst_last_wins",
     {"-trim", "a", "10", "-trim-tst", "r", "20"},
     [](const OptionsParse& p) {
         // Options are applied from left to right. "-trim a 10" first gives both sides an absolute
         // level of 10, then "-trim-tst r 20" overwrites the test side alone, so the source keeps
         // absolute 10 and the test ends as not absolute with 20.
         EXPECT_TRUE(p.engine().isAbsoluteSrcTrim);
         EXPECT_EQ(p.engine().srcTrimLevel, 10.0);
         EXPECT_FALSE(p.engine().isAbsoluteTstTrim);
         EXPECT_EQ(p.engine().tstTrimLevel, 20.0);
     }},
    {"g711",
     {"-g711", "on"},
     [](const OptionsParse& p) {
         // The engine fields are doubles that hold float constants, and EXPECT_EQ compares
         // exactly. 4.1f widened to double is about 4.0999999, not 4.1, so without the f suffix
         // and the cast these comparisons would fail.
         EXPECT_TRUE(p.engine().isMOSUpperBound);
         EXPECT_EQ(p.engine().mosUpperBound, static_cast<double>(4.1f));
         EXPECT_EQ(p.engine().mosCorrection1, static_cast<double>(0.47f));
         EXPECT_EQ(p.engine().mosCorrection2, static_cast<double>(0.24f));
         EXPECT_EQ(p.engine().mosCorrection3, static_cast<double>(0.05f));
     }},
    {"short_off",
     {"-short", "-1"},
     [](const OptionsParse& p) { EXPECT_EQ(p.engine().shortFileLength, -1.0); }},
    {"short_low",
     {"-short", "2"},
     [](const OptionsParse& p) { EXPECT_EQ(p.engine().shortFileLength, 2.0); }},
    {"short_high",
     {"-short", "180.0"},
     [](const OptionsParse& p) { EXPECT_EQ(p.engine().shortFileLength, 180.0); }},
    {"hist_pitch",
     {"-hist-pitch", "on", "off"},
     [](const OptionsParse& p) {
         // The two words are positional: the first switches the calculation, the second the use of
         // the histogram. Different values are given so that a swap of the two would show.
         EXPECT_TRUE(p.engine().isPitchHistoCalc);
         EXPECT_FALSE(p.engine().isPitchHistoUse);
     }},
    {"hist_levels",
     {"-hist-levels", "off", "on", "on"},
     [](const OptionsParse& p) {
         // Levels take three words where pitch takes two: calculation, use of the value and use of
         // the step. Giving only two here returns 82.
         EXPECT_FALSE(p.engine().isLevelHistoCalc);
         EXPECT_TRUE(p.engine().isLevelHistoUseValue);
         EXPECT_TRUE(p.engine().isLevelHistoUseStep);
     }},
    {"cut_src",
     {"-cut-src", "100", "250"},
     [](const OptionsParse& p) {
         // Start comes first and length second. Both must be whole numbers that are not negative:
         // "1.5" as a length returns 84 and "-5" as a start returns 85.
         EXPECT_EQ(p.engine().srcCutStart, 100);
         EXPECT_EQ(p.engine().srcCutLength, 250);
     }},
    {"cut_tst",
     {"-cut-tst", "30", "0"},
     [](const OptionsParse& p) {
         // A length of 0 is a valid argument and is stored as it is.
         EXPECT_EQ(p.engine().tstCutStart, 30);
         EXPECT_EQ(p.engine().tstCutLength, 0);
     }},
    {"snr_m_set_max",
     {"-qt", "quality-by-snr", "-snr-m-set", "max", "off"},
     [](const OptionsParse& p) {
         // The items all start as true, and "max" names item 2. The expected value i != 2 is false
         // for that index alone, so the loop also proves that switching one item off leaves its
         // neighbours on.
         for (int i = 0; i < kSNREvalItemCount; ++i) {
             EXPECT_EQ(p.engine().snrEvalItems[static_cast<std::size_t>(i)], i != 2) << i;
         }
     }},
    {"snr_m_set_name_5",
     {"-qt", "quality-by-snr", "-snr-m-set", "avg-min", "off"},
     [](const OptionsParse& p) { EXPECT_FALSE(p.engine().snrEvalItems[5]); }},
    {"snr_m_set_digit",
     {"-qt", "quality-by-snr", "-snr-m-set", "4", "off"},
     [](const OptionsParse& p) { EXPECT_FALSE(p.engine().snrEvalItems[4]); }},
    // Numbers the engine does not have are passed on and ignored; an overflowing number must not
    // wrap into a valid item (4294967298 is 2^32 + 2).
    {"snr_m_set_ignored",
     {"-qt", "quality-by-snr", "-snr-m-set", "7", "off", "-snr-m-set", "99999999999", "off",
      "-snr-m-set", "4294967298", "off"},
     [](const OptionsParse& p) {
         // None of the three requests may change an item. Cut to 32 bits, 4294967298 would become
         // 2 and would wrongly switch off the item that "max" names.
         for (bool item : p.engine().snrEvalItems) {
             EXPECT_TRUE(item);
         }
     }},
    {"ndd", {"-ndd", "6"}, [](const OptionsParse& p) { EXPECT_EQ(p.app().GetNumDDigits(), 6); }},
    {"ndd_text_reads_zero",
     {"-ndd", "3", "-ndd", "abc"},
     [](const OptionsParse& p) { EXPECT_EQ(p.app().GetNumDDigits(), 0); }},
    {"output_json",
     {"-output", "json"},
     [](const OptionsParse& p) {
         // The output format is held twice, by the application and by the engine options, and both
         // copies must agree.
         EXPECT_TRUE(p.app().IsJSONOutput());
         EXPECT_TRUE(p.engine().isJSONOutput);
     }},
    {"output_txt",
     {"-output", "json", "-output", "txt"},
     [](const OptionsParse& p) {
         EXPECT_FALSE(p.app().IsJSONOutput());
         EXPECT_FALSE(p.engine().isJSONOutput);
     }},
    {"echo_tst",
     {"-echo-tst", "on"},
     [](const OptionsParse& p) { EXPECT_TRUE(p.app().IsTstEcho()); }},
    {"echo_src",
     {"-echo-src", "on"},
     [](const OptionsParse& p) { EXPECT_TRUE(p.app().IsSrcEcho()); }},
    {"echo_interval",
     {"-echo-interval", "5"},
     [](const OptionsParse& p) { EXPECT_EQ(p.app().GetEchoInterval(), 5); }},
    {"echo_interval_loose",
     {"-echo-interval", "100ms"},
     [](const OptionsParse& p) { EXPECT_EQ(p.app().GetEchoInterval(), 100); }},
    {"echo_min_delay",
     {"-echo-min-delay", "120000"},
     [](const OptionsParse& p) { EXPECT_EQ(p.app().GetEchoMinDelay(), 120000); }},
    {"echo_max_length",
     {"-echo-max-length", "77"},
     [](const OptionsParse& p) { EXPECT_EQ(p.app().GetEchoMaxLength(), 77); }},
    {"channel_tst",
     {"-channel-tst", "0"},
     [](const OptionsParse& p) { EXPECT_EQ(p.app().GetTstChannel(), 0); }},
    {"channel_src",
     {"-channel-src", "9"},
     [](const OptionsParse& p) { EXPECT_EQ(p.app().GetSrcChannel(), 9); }},
    // Arguments emptied by the help pass are skipped.
    {"empty_skipped", {"", "-mode", "files", ""}, [](const OptionsParse&) { EXPECT_EQ(dMode, 1); }},
};

// Some cases give an option twice to show what the second one does to a value already set: "-acr 9
// -acr auto" keeps 9, whereas "-ndd 3 -ndd abc" ends at 0.
TEST(ProcessOptionsCMPR, EveryOptionSetsItsField) {
    for (const TFieldCase& c : kFieldCases) {
        SCOPED_TRACE(c.name);
        OptionsParse parse(c.args);
        // This is an ASSERT because field checks mean little after a refused list. It leaves the
        // whole test, so the cases after the failing one are not run, while a failure inside
        // check() lets the loop go on.
        ASSERT_EQ(parse.code(), 0);
        c.check(parse);
    }
}

// Pins the values an application has when nothing is given. The cases above rely on them, since a
// field check proves something only when the option moves the field away from its default.
TEST(ProcessOptionsCMPR, NoOptionsKeepTheDefaults) {
    OptionsParse p({});
    EXPECT_EQ(p.code(), 0);
    // -1 stands for "not given" in both globals. It has to differ from 0, which is a real choice:
    // codec mode for dMode and a file source for dSrcType.
    EXPECT_EQ(dMode, -1);
    EXPECT_EQ(dSrcType, -1);
    EXPECT_TRUE(p.app().IsOutPercent());
    EXPECT_TRUE(p.app().IsOutMOS());
    EXPECT_FALSE(p.app().IsOutPESQ());
    EXPECT_EQ(p.app().GetPhonemeLength(), 8000);
    EXPECT_EQ(p.app().GetSMVoiceType(), 0);
    EXPECT_EQ(p.app().GetSignalSizeType(), 1);
    EXPECT_EQ(p.app().GetNumbebersOfLinksPoints(), -1);
    EXPECT_EQ(p.app().GetEnvelopeSmoothingLevel(), -1);
    EXPECT_EQ(p.app().GetEchoInterval(), 4096);
    EXPECT_EQ(p.app().GetEchoMinDelay(), 50);
    EXPECT_EQ(p.app().GetEchoMaxLength(), 3000);
    EXPECT_EQ(p.app().GetTstChannel(), -1);
    EXPECT_EQ(p.app().GetSrcChannel(), -1);
    // These two names are null pointers until their option is given, not empty strings, so a
    // caller has to test them before reading. The names in the input data are string objects and
    // are simply empty.
    EXPECT_EQ(p.app().GetSpecPairsFileName(), nullptr);
    EXPECT_EQ(p.app().GetCodecDLLFileName(), nullptr);
    EXPECT_EQ(p.data().qualityMode, 0);
    EXPECT_EQ(p.data().signalSize, 1);
    EXPECT_EQ(p.data().findingThresh, 60.0);
    EXPECT_TRUE(p.data().srcFileName.IsEmpty());
}

// One row describes a refused list for two tests, so a new error code needs just one new row to be
// checked both in the parser and in the main routine.
struct TErrorCase {
    std::vector<std::string> args;
    // The value the parser returns. It does not always identify one cause: 777 covers an unknown
    // option as well as "-clibf" without a name, and only the unknown option has an unknownWord.
    int code;
    const char* unknownWord;  // the parser's own "Not recognized" line, when it prints one
};

// Every option error; 4294967297 is 2^32 + 1, which a 32-bit conversion would wrap to 1.
const TErrorCase kErrorCases[] = {
    {{"file.wav"}, 1, nullptr},
    {{"-mode"}, 2, nullptr},
    {{"-mode", "find"}, 2, nullptr},
    {{"-mode", "Files"}, 2, nullptr},
    {{"-clibf"}, 777, nullptr},
    {{"-src"}, 3, nullptr},
    {{"-src", "disk", "a.wav"}, 3, nullptr},
    {{"-src", "file"}, 4, nullptr},
    {{"-src", "gen", "short"}, 3, nullptr},
    {{"-mode", "files", "-src", "gen", "short"}, 3, nullptr},
    {{"-src", "gen", "short", "-mode", "codec"}, 3, nullptr},
    {{"-mode", "codec", "-src", "gen"}, 4, nullptr},
    {{"-mode", "codec", "-src", "gen", "huge"}, 4, nullptr},
    {{"-src", "folder"}, 53, nullptr},
    {{"-src", "folder", "refs"}, 53, nullptr},
    {{"-ct"}, 5, nullptr},
    {{"-ct", "cubic"}, 5, nullptr},
    {{"-voit"}, 6, nullptr},
    {{"-voit", "child"}, 6, nullptr},
    {{"-slen"}, 7, nullptr},
    {{"-slen", "0"}, 7, nullptr},
    {{"-slen", ""}, 7, nullptr},
    {{"-slen", "960001"}, 7, nullptr},
    {{"-slen", "-5"}, 7, nullptr},
    {{"-slen", "99999999999"}, 7, nullptr},
    {{"-slen", "4294967297"}, 7, nullptr},
    {{"-slen", "12a"}, 71, nullptr},
    {{"-qt"}, 8, nullptr},
    {{"-qt", "pesq"}, 8, nullptr},
    {{"-npnt"}, 9, nullptr},
    {{"-npnt", "0"}, 9, nullptr},
    {{"-npnt", "11"}, 9, nullptr},
    {{"-npnt", "4294967297"}, 9, nullptr},
    {{"-npnt", "many"}, 70, nullptr},
    {{"-miter"}, 10, nullptr},
    {{"-miter", "0"}, 10, nullptr},
    {{"-miter", "11"}, 10, nullptr},
    {{"-miter", "auto"}, 69, nullptr},
    {{"-ratem"}, 11, nullptr},
    {{"-ratem", "x"}, 11, nullptr},
    {{"-acr"}, 12, nullptr},
    {{"-acr", "6"}, 12, nullptr},
    {{"-acr", "17"}, 12, nullptr},
    {{"-acr", "4294967308"}, 12, nullptr},
    {{"-acr", "fine"}, 68, nullptr},
    {{"-src", "file", "a.wav", "-tstf"}, 13, nullptr},
    {{"-src", "folder", "refs", "wav", "-tstf"}, 55, nullptr},
    {{"-tstf", "b.wav"}, 54, nullptr},
    {{"-frep"}, 56, nullptr},
    {{"-dst"}, 14, nullptr},
    {{"-sn"}, 15, nullptr},
    {{"-power"}, 16, nullptr},
    {{"-power", "ON"}, 17, nullptr},
    {{"-enorm"}, 18, nullptr},
    {{"-enorm", "RMS"}, 19, nullptr},
    {{"-fau"}, 20, nullptr},
    {{"-decor"}, 21, nullptr},
    {{"-decor", "1"}, 22, nullptr},
    {{"-emode"}, 23, nullptr},
    {{"-emode", "ln"}, 24, nullptr},
    {{"-mprio"}, 25, nullptr},
    {{"-mprio", "music"}, 26, nullptr},
    {{"-tdel"}, 27, nullptr},
    {{"-tdel", "-1"}, 28, nullptr},
    {{"-tdel", "2147483648"}, 28, nullptr},
    {{"-tdel", "99999999999"}, 28, nullptr},
    {{"-tdel", "1.5"}, 67, nullptr},
    {{"-spfrcor"}, 29, nullptr},
    {{"-spfrcor", "yes"}, 30, nullptr},
    {{"-psyf"}, 31, nullptr},
    {{"-psyf", "yes"}, 32, nullptr},
    {{"-tmc"}, 33, nullptr},
    {{"-tmc", "yes"}, 34, nullptr},
    {{"-smtnrm"}, 35, nullptr},
    {{"-smtnrm", "yes"}, 36, nullptr},
    {{"-avlp"}, 37, nullptr},
    {{"-avlp", "yes"}, 38, nullptr},
    {{"-psyn"}, 39, nullptr},
    {{"-psyn", "yes"}, 40, nullptr},
    {{"-specp"}, 41, nullptr},
    {{"-specp", "8"}, 41, nullptr},
    {{"-specp", "12", "pairs.txt"}, 42, nullptr},
    {{"-specp", "4294967304", "pairs.txt"}, 42, nullptr},
    {{"-specp", "eight", "pairs.txt"}, 66, nullptr},
    {{"-voip"}, 43, nullptr},
    {{"-voip", "yes"}, 44, nullptr},
    {{"-grad", "on", "-psyn", "off"}, 45, nullptr},
    {{"-grad"}, 46, nullptr},
    {{"-grad", "yes"}, 47, nullptr},
    {{"-fst"}, 48, nullptr},
    {{"-fst", "1.5"}, 49, nullptr},
    {{"-fst", "-0.1"}, 49, nullptr},
    {{"-fst", "fast"}, 65, nullptr},
    {{"-fst", "1e-1"}, 65, nullptr},
    {{"-trim"}, 50, nullptr},
    {{"-trim", "a"}, 50, nullptr},
    {{"-trim", "ab", "10"}, 51, nullptr},
    {{"-trim", "a", "120.5"}, 52, nullptr},
    {{"-trim", "r", "-1"}, 52, nullptr},
    {{"-trim", "a", "loud"}, 64, nullptr},
    {{"-trim-src", "a"}, 50, nullptr},
    {{"-trim-src", "A", "10"}, 51, nullptr},
    {{"-trim-src", "a", "loud"}, 63, nullptr},
    {{"-trim-tst"}, 50, nullptr},
    {{"-trim-tst", "r", "121"}, 52, nullptr},
    {{"-trim-tst", "a", "loud"}, 62, nullptr},
    {{"-g711"}, 57, nullptr},
    {{"-g711", "yes"}, 58, nullptr},
    {{"-short"}, 59, nullptr},
    {{"-short", "1.5"}, 60, nullptr},
    {{"-short", "-2"}, 60, nullptr},
    {{"-short", "180.5"}, 60, nullptr},
    {{"-short", "long"}, 61, nullptr},
    {{"-hist-pitch", "on"}, 80, nullptr},
    {{"-hist-pitch", "on", "yes"}, 81, nullptr},
    {{"-hist-levels", "on", "on"}, 82, nullptr},
    {{"-hist-levels", "on", "on", "1"}, 81, nullptr},
    {{"-cut-src", "5"}, 83, nullptr},
    {{"-cut-src", "x", "0"}, 84, nullptr},
    {{"-cut-src", "0", "1.5"}, 84, nullptr},
    {{"-cut-src", "-5", "0"}, 85, nullptr},
    {{"-cut-src", "99999999999", "0"}, 85, nullptr},
    {{"-cut-tst"}, 86, nullptr},
    {{"-cut-tst", "0", "x"}, 87, nullptr},
    {{"-cut-tst", "0", "-1"}, 88, nullptr},
    {{"-cut-tst", "0", "4294967297"}, 88, nullptr},
    {{"-snr-m-set", "max", "on"}, 89, nullptr},
    {{"-qt", "quality", "-snr-m-set", "max", "on"}, 89, nullptr},
    {{"-qt", "quality-by-snr", "-snr-m-set", "max"}, 90, nullptr},
    {{"-qt", "quality-by-snr", "-snr-m-set", "mean", "on"}, 91, nullptr},
    {{"-qt", "quality-by-snr", "-snr-m-set", "max", "yes"}, 92, nullptr},
    {{"-ndd"}, 93, nullptr},
    {{"-ndd", "7"}, 94, nullptr},
    {{"-ndd", "-1"}, 94, nullptr},
    {{"-ndd", "4294967297"}, 94, nullptr},
    {{"-output"}, 95, nullptr},
    {{"-output", "xml"}, 96, nullptr},
    {{"-echo-tst"}, 104, nullptr},
    {{"-echo-tst", "yes"}, 105, nullptr},
    {{"-echo-src"}, 106, nullptr},
    {{"-echo-src", "yes"}, 107, nullptr},
    {{"-echo-interval"}, 108, nullptr},
    {{"-echo-interval", "abc"}, 109, nullptr},
    {{"-echo-interval", "4"}, 109, nullptr},
    {{"-echo-interval", "120001"}, 109, nullptr},
    {{"-echo-interval", "4294967301"}, 109, nullptr},
    {{"-echo-min-delay"}, 110, nullptr},
    {{"-echo-min-delay", "0"}, 111, nullptr},
    {{"-echo-max-length"}, 112, nullptr},
    {{"-echo-max-length", "999999"}, 113, nullptr},
    {{"-channel-tst"}, 114, nullptr},
    {{"-channel-tst", "10"}, 115, nullptr},
    {{"-channel-tst", "-1"}, 115, nullptr},
    {{"-channel-tst", "one"}, 115, nullptr},
    {{"-channel-src"}, 116, nullptr},
    {{"-channel-src", "10"}, 117, nullptr},
    {{"-xyz"}, 777, "-xyz"},
    {{"-MODE", "files"}, 777, "-MODE"},
    {{"--mode", "files"}, 777, "--mode"},
    {{"-mode=files"}, 777, "-mode=files"},
    {{"-"}, 777, "-"},
    {{"-mode", "files", "-tdel", "5", "stray"}, 1, nullptr},
};

// Builds the trace label of a case. The brackets keep empty arguments visible: {"-slen", ""}
// becomes "[-slen][]", which could not be told from a plain {"-slen"} if the words were just
// joined with spaces.
std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) {
        text += "[" + a + "]";
    }
    return text;
}

// Many rows sit just outside a limit or would wrap into the accepted range. For "-acr", 6 and 17
// return 12, and so does 4294967308, which is 2^32 + 12 and would pass as 12 if cut to 32 bits.
// Text that is no number often has a code of its own, such as 68 for "fine".
TEST(ProcessOptionsCMPR, EveryOptionErrorReturnsItsCode) {
    for (const TErrorCase& c : kErrorCases) {
        SCOPED_TRACE(Joined(c.args));
        // Capturing has to begin before the next line, because the parser runs and prints inside
        // the constructor.
        testing::internal::CaptureStdout();
        OptionsParse parse(c.args);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(parse.code(), c.code);
        // The output is compared as a whole, so any extra text fails. For {"-xyz"} it must be "Not
        // recognized -xyz" and a line end; for rows with a null unknownWord it must be empty,
        // because the message for the code is not printed by the parser.
        EXPECT_EQ(printed, c.unknownWord ? std::string("Not recognized ") + c.unknownWord + "\n"
                                         : std::string());
    }
}

// Repeats the error table one level higher, where the code is turned into a message. The code
// itself does not reach the caller: 1, 45 and 777 alike end as status -1.
TEST(local_main, EveryOptionErrorPrintsItsMessageAndEndsWithMinusOne) {
    for (const TErrorCase& c : kErrorCases) {
        SCOPED_TRACE(Joined(c.args));
        // "-nologo" goes first to keep the banner out of the output, so that the expected text
        // consists of the error lines alone.
        std::vector<std::string> args{"-nologo"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The order matters: the parser's own line about an unknown word comes out during parsing,
        // ahead of the message that belongs to the code.
        const std::string expected =
            (c.unknownWord ? std::string("Not recognized ") + c.unknownWord + "\n"
                           : std::string()) +
            CapturedCmdError(c.code);
        const TMainRun run = RunLocalMain(args);
        EXPECT_EQ(run.status, -1);
        EXPECT_EQ(run.output, expected);
    }
}

// Names land in fixed buffers: a name that fits with its terminator is stored whole, a longer one
// is refused with the option's own code and the earlier value stays.
TEST(ProcessOptionsCMPR, NamesFitTheirBuffersOrAreRefused) {
    struct Case {
        const char* name;
        std::vector<std::string> prefix;  // the option words before the name
        std::vector<std::string> suffix;  // arguments after the name
        // Size of the buffer including the terminator, so the longest accepted name is one
        // character shorter: 1023 for the file names and 127 for "-sn".
        std::size_t capacity;
        // A name that is too long gives the same code as a missing one, for example 14 for "-dst"
        // in both situations.
        int code;
        // Reads back the stored name. The pointer refers into the parse object, so it has to be
        // used while that object exists.
        const char* (*stored)(const OptionsParse&);
    };

    const Case kCases[] = {
        {"src_file",
         {"-src", "file"},
         {},
         1024,
         4,
         [](const OptionsParse& p) { return p.data().srcFileNameOpen.c_str(); }},
        {"tstf_file",
         {"-src", "file", "a.wav", "-tstf"},
         {},
         1024,
         13,
         [](const OptionsParse& p) { return p.data().tstFileName.c_str(); }},
        {"tstf_folder",
         {"-src", "folder", "refs", "wav", "-tstf"},
         {},
         1024,
         55,
         [](const OptionsParse& p) { return p.data().tstFilesFolder.c_str(); }},
        {"src_folder",
         {"-src", "folder"},
         {"wav"},
         1024,
         53,
         [](const OptionsParse& p) { return p.data().srcFilesFolder.c_str(); }},
        {"frep",
         {"-frep"},
         {},
         1024,
         56,
         [](const OptionsParse& p) { return p.data().filesReportFileName.c_str(); }},
        {"fau",
         {"-fau"},
         {},
         1024,
         20,
         [](const OptionsParse& p) { return p.data().faultsReportFileName.c_str(); }},
        {"dst",
         {"-dst"},
         {},
         1024,
         14,
         [](const OptionsParse& p) { return p.app().GetOutSpeechModelFileName(); }},
        {"clibf",
         {"-clibf"},
         {},
         1024,
         777,
         [](const OptionsParse& p) { return p.data().codecLibName.c_str(); }},
        {"sn",
         {"-sn"},
         {},
         128,
         15,
         [](const OptionsParse& p) { return p.app().GetPhonemeName(); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // With a capacity of 1024 this is 1023 characters, which together with the terminator
        // fills the buffer exactly.
        const std::string fits(c.capacity - 1, 'n');
        std::vector<std::string> args = c.prefix;
        args.push_back(fits);
        args.insert(args.end(), c.suffix.begin(), c.suffix.end());
        {
            // The inner block ends this object before the long name is parsed, so the second half
            // starts from an empty field and can expect it to stay empty.
            OptionsParse p(args);
            EXPECT_EQ(p.code(), 0);
            // Comparing the full string shows that the name was neither cut nor changed at the
            // last position.
            EXPECT_EQ(std::string(c.stored(p)), fits);
        }
        std::vector<std::string> tooLong = c.prefix;
        // One character more makes the name as long as the buffer, which leaves no room for the
        // terminator. This is the smallest length that must be refused.
        tooLong.push_back(fits + "n");
        tooLong.insert(tooLong.end(), c.suffix.begin(), c.suffix.end());
        testing::internal::CaptureStdout();
        OptionsParse p(tooLong);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(p.code(), c.code);
        // Nothing of the refused name may be stored, not even a shortened part. strlen needs a
        // real string here, so stored must not return null; the "-clibf" case reads codecLibName,
        // while GetCodecDLLFileName() is null when no library was set.
        EXPECT_EQ(std::strlen(c.stored(p)), 0u);
    }

    // The folder-mode extension: 63 characters fit, 64 do not; the folder is then not taken
    // either.
    OptionsParse fitsExt({"-src", "folder", "refs", std::string(63, 'e')});
    EXPECT_EQ(fitsExt.code(), 0);
    EXPECT_EQ(std::string(fitsExt.data().filesExtension.c_str()), std::string(63, 'e'));
    OptionsParse longExt({"-src", "folder", "refs", std::string(64, 'e')});
    EXPECT_EQ(longExt.code(), 53);
    // The folder name itself is valid and comes first, yet it must not be stored: both arguments
    // have to be accepted before either is written, otherwise a failed option would leave half of
    // its values behind.
    EXPECT_TRUE(longExt.data().srcFilesFolder.IsEmpty());
    EXPECT_TRUE(longExt.data().filesExtension.IsEmpty());

    // A refused name keeps the one given before it.
    OptionsParse keep({"-dst", "first.raw", "-dst", std::string(5000, 'x')});
    EXPECT_EQ(keep.code(), 14);
    EXPECT_STREQ(keep.app().GetOutSpeechModelFileName(), "first.raw");
}

// One recognised letter or word is enough for success, and unknown characters beside it are
// ignored: "mx" selects MOS and returns true, while "x" returns false. Case counts, so "MOS" is
// known and "Mos" is not. Empty text is accepted and selects nothing.
TEST(CVoQuality, OutputEstimationsFromLettersOrWords) {
    struct Case {
        const char* text;
        bool result;
        bool percent;
        bool mos;
        bool pesq;
    };

    constexpr Case kCases[] = {
        {"", true, false, false, false},    {"p", true, false, false, true},
        {"m", true, false, true, false},    {"%", true, true, false, false},
        {"mp%", true, true, true, true},    {"pp", true, false, false, true},
        {"x", false, false, false, false},  {"Mos", false, false, false, false},
        {"MOS%", true, true, true, false},  {"MOS", true, false, true, false},
        {"PESQ", true, false, false, true}, {"use pesq", true, false, false, true},
        {"PESQ%", true, true, false, true}, {"m%x", true, true, true, false},
        {"mx", true, false, true, false},   {"x%", true, true, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // A new object per row keeps one selection from leaking into the next. Its percent and MOS
        // flags are on by default, so the rows for "" and "x" also show that the call clears the
        // old selection, even when it returns false.
        CVoQuality app;
        EXPECT_EQ(app.SetOutputEstimations(c.text), c.result);
        EXPECT_EQ(app.IsOutPercent(), c.percent);
        EXPECT_EQ(app.IsOutMOS(), c.mos);
        EXPECT_EQ(app.IsOutPESQ(), c.pesq);
    }
}

// Values outside 0 to 3 are not refused but become 3, the mode that "-qt quality-by-smf" selects.
// Thus 4 and -1 both read back as 3.
TEST(CVoQuality, QualityModeMapsUnknownValuesToSmf) {
    CVoQuality app;
    const int kIn[] = {0, 1, 2, 3, 4, -1};
    const int kOut[] = {0, 1, 2, 3, 3, 3};
    // The arrays are paired by index and the bound is written out, so a new pair needs an entry in
    // both arrays and a larger bound here.
    for (int i = 0; i < 6; ++i) {
        app.SetQualityMode(kIn[i]);
        EXPECT_EQ(app.GetQualityMode(), kOut[i]) << kIn[i];
    }
}

}  // namespace
