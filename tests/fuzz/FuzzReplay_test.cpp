// Runs the entry function of one fuzz target (FUZZ_TARGET_NAME) on every input kept for it, one
// test per file: the committed regression inputs of fuzz/regression/<name>/ and whatever a fuzz
// run saved in fuzz/crashes/<name>/. An input passes when the function returns; a crash, a
// broken property (abort) or, in the sanitizer build, any report fails it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

struct TKeptInput {
    std::string name;
    std::string path;  // empty: the empty input, which every target must take
};

// Shown by gtest beside the test's name.
void PrintTo(const TKeptInput& input, std::ostream* out) {
    *out << (input.path.empty() ? "(no bytes)" : input.path);
}

std::vector<TKeptInput> KeptInputs() {
    std::vector<TKeptInput> inputs{{"empty_input", ""}};
    for (const char* folder : {"regression", "crashes"}) {
        const fs::path dir = fs::path(FUZZ_ROOT) / folder / FUZZ_TARGET_NAME;
        std::error_code error;
        if (!fs::is_directory(dir, error)) {
            continue;
        }
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
            const std::string file = entry.path().filename().string();
            // Notes beside the inputs are no inputs.
            if (entry.is_regular_file() && file[0] != '.' && entry.path().extension() != ".md") {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            inputs.push_back({std::string(folder) + "_" + file.filename().string(), file.string()});
        }
    }
    return inputs;
}

std::string TestName(const ::testing::TestParamInfo<TKeptInput>& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            c = '_';
        }
    }
    return name + "_" + std::to_string(info.index);
}

class FuzzReplay : public ::testing::TestWithParam<TKeptInput> {};

TEST_P(FuzzReplay, EndsCleanly) {
    const TKeptInput& input = GetParam();
    std::string bytes;
    if (!input.path.empty()) {
        std::ifstream in(input.path, std::ios::binary);
        ASSERT_TRUE(in.good()) << input.path;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A block of exactly the input's size, as libFuzzer hands it over.
    std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    EXPECT_EQ(LLVMFuzzerTestOneInput(data.get(), bytes.size()), 0) << input.path;
}

INSTANTIATE_TEST_SUITE_P(FUZZ_TARGET_ID, FuzzReplay, ::testing::ValuesIn(KeptInputs()), TestName);

}  // namespace
