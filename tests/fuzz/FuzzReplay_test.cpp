// Runs the entry function of one fuzz target (FUZZ_TARGET_NAME) on every input kept for it: the
// committed inputs of fuzz/regression/<name>/ and whatever a fuzz run saved in
// fuzz/crashes/<name>/, listed when the test runs (so a new crash input needs no rebuild). Each
// input runs in a child process of its own, so that a crash, a broken property (abort) or, in the
// sanitizer build, any report or leak fails the test with that input's name and the other inputs
// still run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The kept inputs in a fixed order; an empty path stands for the empty input.
std::vector<std::string> KeptInputs() {
    std::vector<std::string> inputs{""};
    for (const char* folder : {"regression", "crashes"}) {
        const fs::path dir = fs::path(FUZZ_ROOT) / folder / FUZZ_TARGET_NAME;
        std::error_code error;
        if (!fs::is_directory(dir, error)) {
            continue;
        }
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
            const std::string name = entry.path().filename().string();
            // Notes beside the inputs are no inputs.
            if (entry.is_regular_file() && name[0] != '.' && entry.path().extension() != ".md") {
                files.push_back(entry.path().string());
            }
        }
        std::sort(files.begin(), files.end());
        inputs.insert(inputs.end(), files.begin(), files.end());
    }
    return inputs;
}

// In the child: the input in a block of exactly its size, as libFuzzer hands it over.
[[noreturn]] void RunInChild(const std::string& path) {
    std::string bytes;
    if (!path.empty()) {
        std::ifstream in(path, std::ios::binary);
        if (!in.good()) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            std::exit(2);
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    const int code = LLVMFuzzerTestOneInput(data.get(), bytes.size());
    data.reset();
    // exit, not _exit: the leak check of the sanitizer build runs at exit.
    std::exit(code == 0 ? 0 : 3);
}

TEST(FUZZ_TARGET_ID, EveryKeptInputEndsCleanly) {
    for (const std::string& path : KeptInputs()) {
        const std::string name = path.empty() ? "(the empty input)" : path;
        std::fprintf(stderr, "replaying %s\n", name.c_str());
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RunInChild(path);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << name << ": "
            << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                    : "exit status " + std::to_string(WEXITSTATUS(status)));
    }
}

}  // namespace
