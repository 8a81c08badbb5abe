#pragma once
// Small helpers of the wexa tests: a scratch folder, files written byte for byte, and a run of
// a function with its standard output and standard error captured.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace wexa_test {

// A folder of its own for one test, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = ::testing::TempDir() + "wexa_test_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr) {
            m_Path = buffer.data();
        }
    }

    ~ScratchDir() {
        if (!m_Path.empty()) {
            const std::string command = "rm -rf '" + m_Path + "'";
            if (std::system(command.c_str()) != 0) {
                ADD_FAILURE() << "could not remove " << m_Path;
            }
        }
    }

    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return m_Path; }

    // Writes text (any bytes, NULs included) to name inside the folder; returns the path.
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = m_Path + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        return path;
    }

private:
    std::string m_Path;
};

struct TCaptured {
    int code;
    std::string out;
    std::string err;
};

template <typename F>
TCaptured RunCaptured(F&& body) {
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = body();
    std::fflush(stdout);
    std::fflush(stderr);
    TCaptured result;
    result.code = code;
    result.err = ::testing::internal::GetCapturedStderr();
    result.out = ::testing::internal::GetCapturedStdout();
    return result;
}

// argv for a command line: the program name "wexa" and then args; the texts live as long as
// the object, and getopt may reorder the pointers.
class ArgList {
public:
    explicit ArgList(const std::vector<std::string>& args) : m_Texts(args) {
        m_Texts.insert(m_Texts.begin(), "wexa");
        for (std::string& t : m_Texts) {
            m_Pointers.push_back(&t[0]);
        }
        m_Pointers.push_back(nullptr);
    }

    ArgList(const ArgList&) = delete;
    ArgList& operator=(const ArgList&) = delete;

    int argc() const { return static_cast<int>(m_Texts.size()); }

    char** argv() { return m_Pointers.data(); }

private:
    std::vector<std::string> m_Texts;
    std::vector<char*> m_Pointers;
};

}  // namespace wexa_test
