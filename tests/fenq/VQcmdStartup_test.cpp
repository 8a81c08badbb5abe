// End-to-end start-up of the fenq executable: console output and exit status for the help
// topics, the banner flags, the "-gch" pause (fed from a pipe) and odd argument lists.
#include "fenq/engine/FenqEdition.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct TProcessRun {
    int status;  // exit status as the shell sees it (-1 reads 255)
    std::string output;
};

// Runs the fenq executable with the arguments, feeds `input` to its standard input and collects
// its standard output.
TProcessRun RunFenq(const std::vector<std::string>& args, const std::string& input) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {-1000, ""};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        std::string exe = FENQ_EXE;
        argv.push_back(exe.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    // Small inputs only: they fit the pipe, so writing first cannot block. The program may
    // have ended (and closed its end) before the write: that must not kill the test.
    if (!input.empty()) {
        const auto previous = signal(SIGPIPE, SIG_IGN);
        const ssize_t written = write(in[1], input.data(), input.size());
        signal(SIGPIPE, previous);
        EXPECT_TRUE(written == static_cast<ssize_t>(input.size()) || errno == EPIPE);
    }
    close(in[1]);
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof(buffer));
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(out[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    EXPECT_TRUE(WIFEXITED(wstatus)) << "fenq did not exit normally";
    return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1000, output};
}

constexpr int kMinusOne = 255;  // exit status -1 as seen by the parent

std::string Banner() {
    return std::string("\nKorvath Fenqmeter - Fenq-Full v.") + pVersionNumberFenq + ".\n" +
           std::string(63, '-') + "\n";
}

std::string DataText(const char* name) {
    std::ifstream file(std::string(TEST_SOURCE_DIR "/fenq/data/") + name);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

std::string Help() {
    return DataText("PrintHelpCMPR.txt");
}

const std::string kUsage = "Usage:\nFenq-F [options]\n";
const std::string kListing =
    kUsage + "Full list of all configuration options:\n";  // followed by the help
const std::string kExamples =
    "In order to test voice quality between original and degraded files\n"
    "use the following set of parameters:\n"
    "\n"
    "Fenq-F -mode files -src file ORIGINAL_FILE -tstf DEGRADED_FILE\n"
    "\n"
    "To test voice codec provided as a DLL library use the following set\n"
    "of parameters:\n"
    "\n"
    "Fenq-F -mode codec -clibf DLL_LIBRARY_NAME -src file TEST_AUDIO_FILE\n"
    "\n"
    "for example:\n"
    "\n"
    "Fenq-F -mode codec -clibf GSM610.dll -src file short.pcm\n";
const std::string kPause = "\nPress any key to continue....";

struct TStartCase {
    const char* name;
    std::vector<std::string> args;
    std::string expected;
    int status;
};

TEST(FenqStartup, OutputAndExitStatus) {
    const std::string help = Help();
    const std::string banner = Banner();
    const std::string soundNames = DataText("PrintSoundsNames.txt");
    const std::string longName(2000, 'n');
    const TStartCase kCases[] = {
        {"no_arguments", {}, banner + kUsage, kMinusOne},
        {"question", {"-?"}, banner + help, kMinusOne},
        {"h", {"-h"}, banner + help, kMinusOne},
        {"h_sndn", {"-h", "sndn"}, banner + soundNames, kMinusOne},
        {"h_exam", {"-h", "exam"}, banner + kExamples, kMinusOne},
        {"h_other_topic", {"-h", "all"}, banner + help, kMinusOne},
        {"nologo", {"-nologo"}, kListing + help, 0},
        {"gch", {"-gch"}, banner + kListing + help + kPause, 0},
        {"only_flags", {"-nologo", "-gch", "-nologo"}, kListing + help + kPause, 0},
        {"options_without_mode", {"-tdel", "5", "-qt", "naturalness"}, banner + kListing + help, 0},
        // The topic is read only when "-h" is last but one; the pass stops at "-h", so a later
        // "-nologo" is not seen.
        {"h_sndn_nologo", {"-h", "sndn", "-nologo"}, banner + help, kMinusOne},
        {"nologo_question", {"-nologo", "-?"}, help, kMinusOne},
        {"question_nologo", {"-?", "-nologo"}, banner + help, kMinusOne},
        {"nologo_h_exam", {"-nologo", "-h", "exam"}, kExamples, kMinusOne},
        {"gch_question", {"-gch", "-?"}, banner + help + kPause, kMinusOne},
        {"question_gch", {"-?", "-gch"}, banner + help, kMinusOne},
        {"h_gch", {"-h", "-gch"}, banner + help, kMinusOne},
        {"question_mark_word", {"?x"}, banner + help, kMinusOne},
        {"question_mark_late", {"-mode", "files", "?"}, banner + help, kMinusOne},
        {"help_after_bad_option", {"-xyz", "-h"}, banner + help, kMinusOne},
        {"gch_before_error",
         {"-gch", "-nologo", "-slen", "0"},
         "Incorrect sound duration to synthesize (-slen).\nUse help.\n" + kPause,
         kMinusOne},
        {"unknown_option",
         {"-nologo", "-xyz"},
         "Not recognized -xyz\nUnknown option.\nUse help.\n",
         kMinusOne},
        // Files mode ends with the engine's code: 1, the source cannot be read.
        {"mode_files",
         {"-nologo", "-mode", "files", "-src", "file", "/nonexistent/a.wav", "-tstf", "b.wav"},
         "Error opening source file!\nError: Can't calculate Quality!\n",
         1},
        {"mode_codec",
         {"-nologo", "-mode", "codec"},
         "Error: DLL Can't be loaded!\n",
         kMinusOne},
        // Without "-dst" there is no file to write.
        {"mode_generate",
         {"-nologo", "-mode", "generate"},
         "Error: The test signal can't be saved. File opening error!\n",
         kMinusOne},
        // Folder mode without a folder to list: the header alone, and the status of a folder
        // that does not open (its message goes to stderr).
        {"mode_folder", {"-nologo", "-mode", "folder"}, "FName\tPercent\tMOS\n", 122},
        {"mode_then_pause",
         {"-mode", "files", "-gch", "-nologo"},
         "Error opening source file!\nError: Can't calculate Quality!\n" + kPause,
         1},
        {"long_file_name",
         {"-nologo", "-src", "file", longName},
         "Sound data generator error (-src).\nUse help.\n",
         kMinusOne},
        {"long_unknown_word",
         {"-nologo", "-" + std::string(100000, 'w')},
         "Not recognized -" + std::string(100000, 'w') + "\nUnknown option.\nUse help.\n",
         kMinusOne},
        {"long_number",
         {"-nologo", "-slen", std::string(100000, '9')},
         "Incorrect sound duration to synthesize (-slen).\nUse help.\n",
         kMinusOne},
        {"long_fraction_accepted",
         {"-nologo", "-fst", "0." + std::string(100000, '5')},
         kListing + help,
         0},
        {"long_help_topic", {"-nologo", "-h", std::string(100000, 'h')}, help, kMinusOne},
        {"long_sound_name",
         {"-nologo", "-sn", std::string(100000, 's')},
         "Name of synthesized sound is missing (-sn).\nUse help.\n",
         kMinusOne},
    };
    for (const TStartCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const TProcessRun run = RunFenq(c.args, "x\n");
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, c.expected);
    }
}

// "-h" in every position of one list: the banner stays unless "-nologo" comes before "-h", and
// the examples topic is taken only when "-h" is followed by "exam" alone.
TEST(FenqStartup, HelpInEveryPosition) {
    const std::string help = Help();
    const std::vector<std::string> base{"-nologo", "-mode", "files", "exam"};
    for (std::size_t at = 0; at <= base.size(); ++at) {
        SCOPED_TRACE(at);
        std::vector<std::string> args = base;
        args.insert(args.begin() + static_cast<std::ptrdiff_t>(at), "-h");
        const std::string expected =
            (at == 0 ? Banner() : std::string()) + (at == 3 ? kExamples : help);
        const TProcessRun run = RunFenq(args, "");
        EXPECT_EQ(run.status, kMinusOne);
        EXPECT_EQ(run.output, expected);
    }
}

// The pause reads one character and nothing more; with no input at all it does not hang.
TEST(FenqStartup, PauseReadsFromStandardInput) {
    const std::string help = Help();
    EXPECT_EQ(RunFenq({"-gch", "-nologo"}, "").output, kListing + help + kPause);
    EXPECT_EQ(RunFenq({"-gch", "-nologo"}, "abc\n").status, 0);
}

}  // namespace
