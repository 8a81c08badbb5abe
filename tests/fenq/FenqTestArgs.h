#pragma once
// An argument vector for in-process calls of the fenq command line (writable copies of the
// texts, as the help pass empties some in place, with "fenq" as argv[0] and a null at argv[argc]),
// and the console-text and file-text helpers of the fenq tests.

#include "fenq/VQcmd.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

class TArgs {
public:
    explicit TArgs(std::vector<std::string> args) : m_Texts(std::move(args)) {
        m_Texts.insert(m_Texts.begin(), "fenq");
        for (std::string& text : m_Texts) {
            m_Pointers.push_back(text.data());
        }
        m_Pointers.push_back(nullptr);
    }

    TArgs(const TArgs&) = delete;
    TArgs& operator=(const TArgs&) = delete;

    int argc() const { return static_cast<int>(m_Texts.size()); }

    char** argv() { return m_Pointers.data(); }

private:
    std::vector<std::string> m_Texts;
    std::vector<char*> m_Pointers;
};

struct TMainRun {
    int status;
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs the whole start-up in this process and returns its status and console output.
inline TMainRun RunLocalMain(std::vector<std::string> args) {
    TArgs a(std::move(args));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = local_main(a.argc(), a.argv());
    std::string errors = testing::internal::GetCapturedStderr();
    return {status, testing::internal::GetCapturedStdout(), std::move(errors)};
}

inline std::string CapturedCmdError(int code) {
    testing::internal::CaptureStdout();
    TranslateCMDErrors(code);
    return testing::internal::GetCapturedStdout();
}

// The lines of a console text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A whole file as bytes; empty when it cannot be read.
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
