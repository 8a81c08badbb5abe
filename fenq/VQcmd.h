#pragma once
// The command line of fenq: start-up, the help and display flags, the option table, and the two
// message tables that turn option and comparison error codes into console text. Everything
// prints to standard output.

#include <cstdint>

class CVoQuality;

// Option error codes. The numbers are printed to users, so they never change.
enum ECMDErrors : std::int32_t {
    CMDE_NONE = 0,
    CMDE_ARG_LIST = 1,  // an argument that is no option word
    CMDE_MODE = 2,
    CMDE_SRC = 3,
    CMDE_SRC_ARG = 4,  // "-src": name or size word missing or wrong
    CMDE_CT = 5,
    CMDE_VOIT = 6,
    CMDE_SLEN = 7,
    CMDE_QT = 8,
    CMDE_NPNT = 9,
    CMDE_MITER = 10,
    CMDE_RATEM = 11,
    CMDE_ACR = 12,
    CMDE_TSTF_FILE = 13,
    CMDE_DST = 14,
    CMDE_SN = 15,
    CMDE_POWER_MISSING = 16,
    CMDE_POWER_VALUE = 17,
    CMDE_ENORM_MISSING = 18,
    CMDE_ENORM_VALUE = 19,
    CMDE_FAU = 20,
    CMDE_DECOR_MISSING = 21,
    CMDE_DECOR_VALUE = 22,
    CMDE_EMODE_MISSING = 23,
    CMDE_EMODE_VALUE = 24,
    CMDE_MPRIO_MISSING = 25,
    CMDE_MPRIO_VALUE = 26,
    CMDE_TDEL_MISSING = 27,
    CMDE_TDEL_RANGE = 28,
    CMDE_SPFRCOR_MISSING = 29,
    CMDE_SPFRCOR_VALUE = 30,
    CMDE_PSYF_MISSING = 31,
    CMDE_PSYF_VALUE = 32,
    CMDE_TMC_MISSING = 33,
    CMDE_TMC_VALUE = 34,
    CMDE_SMTNRM_MISSING = 35,
    CMDE_SMTNRM_VALUE = 36,
    CMDE_AVLP_MISSING = 37,
    CMDE_AVLP_VALUE = 38,
    CMDE_PSYN_MISSING = 39,
    CMDE_PSYN_VALUE = 40,
    CMDE_SPECP_MISSING = 41,
    CMDE_SPECP_VALUE = 42,
    CMDE_VOIP_MISSING = 43,
    CMDE_VOIP_VALUE = 44,
    CMDE_PSYN_GRAD = 45,  // "-psyn off" while gradations are on
    CMDE_GRAD_MISSING = 46,
    CMDE_GRAD_VALUE = 47,
    CMDE_FST_MISSING = 48,
    CMDE_FST_RANGE = 49,
    CMDE_TRIM_MISSING = 50,
    CMDE_TRIM_TYPE = 51,
    CMDE_TRIM_RANGE = 52,
    CMDE_SRC_FOLDER = 53,
    CMDE_TSTF_NO_SRC = 54,
    CMDE_TSTF_FOLDER = 55,
    CMDE_FREP = 56,
    CMDE_G711_MISSING = 57,
    CMDE_G711_VALUE = 58,
    CMDE_SHORT_MISSING = 59,
    CMDE_SHORT_RANGE = 60,
    CMDE_SHORT_TEXT = 61,
    CMDE_TRIM_TST_TEXT = 62,
    CMDE_TRIM_SRC_TEXT = 63,
    CMDE_TRIM_TEXT = 64,
    CMDE_FST_TEXT = 65,
    CMDE_SPECP_TEXT = 66,
    CMDE_TDEL_TEXT = 67,
    CMDE_ACR_TEXT = 68,
    CMDE_MITER_TEXT = 69,
    CMDE_NPNT_TEXT = 70,
    CMDE_SLEN_TEXT = 71,
    CMDE_THR_TEXT = 72,  // find options
    CMDE_ATH_TEXT = 73,
    CMDE_SCAN_TEXT = 74,
    CMDE_DIAS_TEXT = 75,
    CMDE_HIST_FORMAT = 80,
    CMDE_HIST_SWITCH = 81,
    CMDE_HIST_ID = 82,
    CMDE_CUT_SRC_MISSING = 83,
    CMDE_CUT_SRC_TEXT = 84,
    CMDE_CUT_SRC_NEGATIVE = 85,
    CMDE_CUT_TST_MISSING = 86,
    CMDE_CUT_TST_TEXT = 87,
    CMDE_CUT_TST_NEGATIVE = 88,
    CMDE_SNR_M_SET_MODE = 89,
    CMDE_SNR_M_SET_MISSING = 90,
    CMDE_SNR_M_SET_ITEM = 91,
    CMDE_SNR_M_SET_SWITCH = 92,
    CMDE_NDD_MISSING = 93,
    CMDE_NDD_VALUE = 94,
    CMDE_OUTPUT_MISSING = 95,
    CMDE_OUTPUT_VALUE = 96,
    CMDE_ECHO_MISSING = 97,  // no option produces these two
    CMDE_ECHO_VALUE = 98,
    CMDE_FIND_THRESH = 100,  // find options
    CMDE_FIND_AVG = 101,
    CMDE_FIND_SCAN = 102,
    CMDE_FIND_RANGE = 103,
    CMDE_ECHO_TST_MISSING = 104,
    CMDE_ECHO_TST_VALUE = 105,
    CMDE_ECHO_SRC_MISSING = 106,
    CMDE_ECHO_SRC_VALUE = 107,
    CMDE_ECHO_INTERVAL_MISSING = 108,
    CMDE_ECHO_INTERVAL_VALUE = 109,
    CMDE_ECHO_MIN_DELAY_MISSING = 110,
    CMDE_ECHO_MIN_DELAY_VALUE = 111,
    CMDE_ECHO_MAX_LENGTH_MISSING = 112,
    CMDE_ECHO_MAX_LENGTH_VALUE = 113,
    CMDE_CHANNEL_TST_MISSING = 114,
    CMDE_CHANNEL_TST_VALUE = 115,
    CMDE_CHANNEL_SRC_MISSING = 116,
    CMDE_CHANNEL_SRC_VALUE = 117,
    CMDE_UNKNOWN_OPTION = 777,  // a word that matches no option; also "-clibf" without a name
};

// State of the command line, written by the two argument passes.
extern int dMode;      // 0 codec, 1 files, 2 generate, 3 find, 4 folder; -1 none
extern int dSrcType;   // "-src" kind: 0 file, 1 generator, 2 folder; -1 not given
extern int dHelpType;  // help topic: 0 options, 1 sound names, 2 usage examples
extern bool isGCh;     // "-gch": wait for a key before the process ends
extern bool isNoLogo;  // "-nologo": no banner

// Puts the command-line state back to its initial values (each run starts from them).
void ResetCommandLineState();

// The process entry of fenq: returns the exit status.
int local_main(int argc, char** argv);

// First pass for the help and display flags: -1 when help was requested, else 0. Empties
// "-gch" and "-nologo" in place so that the option parser skips them.
int PreProcessOptions(int argc, char** argv);

void PrintLogo();               // the banner, unless "-nologo" was seen
void PrintUsageExamplesCMPR();  // help topic 2
void PrintHelpCMPR();           // the option help

// Reads every option in order into the application object: 0, or the code of the first bad one.
int ProcessOptionsCMPR(CVoQuality& app, int argc, char** argv);
// The parser of a find edition: sets find mode (dMode 3), then reads the find options in order:
// 0, or the code of the first bad one. Nothing in fenq calls it ("-mode" has no find value).
int ProcessOptionsFIND(CVoQuality& app, int argc, char** argv);

// Prints the message of an option error code and "Use help.".
void TranslateCMDErrors(int code);
// Prints the message of a comparison error code of the engine.
void TranslateGetQualityError(int code);
