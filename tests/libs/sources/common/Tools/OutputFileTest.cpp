#include "libs/sources/common/Tools/OutputFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/output_file_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Dir = pattern;
    }

    void TearDown() override {
        const std::string command = "rm -rf '" + m_Dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string Path(const std::string& name) const { return m_Dir + "/" + name; }

    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

    // Entries of the folder: a temporary file left behind would show here.
    int CountEntries() const {
        DIR* dir = opendir(m_Dir.c_str());
        int n = 0;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            n += (name != "." && name != "..") ? 1 : 0;
        }
        closedir(dir);
        return n;
    }

    std::string m_Dir;
};

TEST_F(OutputFileTest, SameFileByInodeOrResolvedPath) {
    Write(Path("a.wav"), "a");
    Write(Path("b.wav"), "b");
    ASSERT_EQ(link(Path("a.wav").c_str(), Path("hard.wav").c_str()), 0);
    ASSERT_EQ(symlink(Path("a.wav").c_str(), Path("soft.wav").c_str()), 0);
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0777), 0);

    struct TSCase {
        std::string a, b;
        bool same;
    };

    const TSCase cases[] = {
        {Path("a.wav"), Path("a.wav"), true},
        {Path("a.wav"), Path("sub/../a.wav"), true},
        {Path("a.wav"), Path("./a.wav"), true},
        {Path("a.wav"), Path("hard.wav"), true},
        {Path("a.wav"), Path("soft.wav"), true},
        {Path("a.wav"), Path("b.wav"), false},
        {Path("new.txt"), Path("sub/../new.txt"), true},  // neither exists yet
        {Path("new.txt"), Path("sub/new.txt"), false},
        {Path("x/y/new.txt"), Path("x/./y/z/../new.txt"), true},  // folders missing too
        {Path("a.wav"), "", false},
    };
    for (const TSCase& c : cases) {
        SCOPED_TRACE(c.a + " ~ " + c.b);
        EXPECT_EQ(tools::IsSameFile(c.a, c.b), c.same);
    }
}

TEST_F(OutputFileTest, UncommittedRunLeavesOldFileAndCreatesNone) {
    Write(Path("old.txt"), "earlier report\n");
    {
        tools::COutputFile out;
        ASSERT_TRUE(out.Open(Path("old.txt")));
        std::fputs("half a report", out.Get());
        tools::COutputFile fresh;
        ASSERT_TRUE(fresh.Open(Path("new.txt")));
        std::fputs("half a report", fresh.Get());
    }
    EXPECT_EQ(Read(Path("old.txt")), "earlier report\n");
    EXPECT_FALSE(Exists(Path("new.txt")));
    EXPECT_EQ(CountEntries(), 1);
}

TEST_F(OutputFileTest, CommitReplacesContentAndKeepsPermissionsAndLinks) {
    Write(Path("r.txt"), "old");
    ASSERT_EQ(chmod(Path("r.txt").c_str(), 0640), 0);
    Write(Path("linked.txt"), "old");
    ASSERT_EQ(link(Path("linked.txt").c_str(), Path("other.txt").c_str()), 0);

    for (const char* name : {"r.txt", "linked.txt", "new.txt"}) {
        SCOPED_TRACE(name);
        tools::COutputFile out;
        ASSERT_TRUE(out.Open(Path(name)));
        std::fputs("new content\n", out.Get());
        EXPECT_TRUE(out.Commit());
        EXPECT_EQ(out.Get(), nullptr);
        EXPECT_EQ(Read(Path(name)), "new content\n");
    }
    struct stat info;
    ASSERT_EQ(stat(Path("r.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Read(Path("other.txt")), "new content\n");  // still the same file
    EXPECT_EQ(CountEntries(), 4);
}

// A console redirected to a file and named as /proc/self/fd/N (or /dev/stdout): the file is
// written where it is, not replaced by another inode that the console no longer writes to.
TEST_F(OutputFileTest, StreamAliasOfARegularFileIsWrittenInPlace) {
    Write(Path("console.txt"), "");
    struct stat before;
    ASSERT_EQ(stat(Path("console.txt").c_str(), &before), 0);
    const int fd = open(Path("console.txt").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    {
        tools::COutputFile out;
        ASSERT_TRUE(out.Open("/proc/self/fd/" + std::to_string(fd)));
        std::fputs("report\n", out.Get());
        EXPECT_TRUE(out.Commit());
    }
    close(fd);
    struct stat after;
    ASSERT_EQ(stat(Path("console.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Read(Path("console.txt")), "report\n");
    EXPECT_EQ(CountEntries(), 1);
}

TEST_F(OutputFileTest, UnwritablePathsAreRefusedAndFullDeviceFailsAtCommit) {
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0777), 0);
    for (const std::string& path : {Path("missing/r.txt"), Path("folder"), std::string()}) {
        SCOPED_TRACE(path);
        tools::COutputFile out;
        EXPECT_FALSE(out.Open(path));
        EXPECT_EQ(out.Get(), nullptr);
        EXPECT_FALSE(out.Commit());
    }
    EXPECT_FALSE(Exists(Path("missing")));

    if (Exists("/dev/full")) {
        tools::COutputFile out;
        ASSERT_TRUE(out.Open("/dev/full"));
        std::fputs("lost", out.Get());
        EXPECT_FALSE(out.Commit());
    }
}

}  // namespace
