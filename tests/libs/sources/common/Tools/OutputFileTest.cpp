/*
 * Opens tools::COutputFile on paths in a fresh folder under /tmp, writes through Get() and checks
 * what Commit(), or going out of scope without it, leaves on disk. The cases separate two ways of
 * writing: a temporary file renamed over the target, and writing in place where a rename would
 * change the file's identity. Content, inode, mode and the number of folder entries are the
 * evidence, the last showing whether a temporary file stayed behind. Because the folder is made
 * before each test and deleted after it, those counts start from zero. The signal test does its
 * writing in a forked child, since the signal ends that process.
 */
#include "libs/sources/common/Tools/OutputFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name into its argument, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/output_file_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Dir = pattern;
    }

    void TearDown() override {
        // Recursive because tests leave subfolders behind; links are removed as links, without
        // following them.
        const std::string command = "rm -rf '" + m_Dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string Path(const std::string& name) const { return m_Dir + "/" + name; }

    static void Write(const std::string& path, const std::string& text) {
        // The temporary stream is destroyed at the end of the statement, so the text is flushed
        // and the file closed before the caller goes on. An existing file is truncated.
        std::ofstream(path, std::ios::binary) << text;
    }

    // A file that cannot be opened gives an empty string, the same as an empty file; use Exists
    // where the difference matters.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // access follows symbolic links, so a dangling link counts as not existing.
    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

    // Entries of the folder: a temporary file left behind would show here.
    int CountEntries() const {
        // Hidden names are counted, apart from the two standard entries, and a subfolder counts as
        // one whatever it holds.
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
    // A hard link shares the inode but not the path, so comparing resolved paths alone would miss
    // it.
    ASSERT_EQ(link(Path("a.wav").c_str(), Path("hard.wav").c_str()), 0);
    ASSERT_EQ(symlink(Path("a.wav").c_str(), Path("soft.wav").c_str()), 0);
    // The folder must exist for "sub/../a.wav" to be resolved by the system.
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0777), 0);

    struct TSCase {
        std::string a, b;
        bool same;
    };

    // Existing files can be compared by inode; names that do not exist yet have none, so there the
    // cleaned paths must decide. An empty path matches nothing.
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
        // Both objects are destroyed at the end of this block without a Commit, one over an
        // existing file and one on a new name.
        tools::COutputFile out;
        ASSERT_TRUE(out.Open(Path("old.txt")));
        std::fputs("half a report", out.Get());
        tools::COutputFile fresh;
        ASSERT_TRUE(fresh.Open(Path("new.txt")));
        std::fputs("half a report", fresh.Get());
    }
    EXPECT_EQ(Read(Path("old.txt")), "earlier report\n");
    EXPECT_FALSE(Exists(Path("new.txt")));
    // old.txt alone: neither new.txt nor a temporary file remains.
    EXPECT_EQ(CountEntries(), 1);
}

TEST_F(OutputFileTest, CommitReplacesContentAndKeepsPermissionsAndLinks) {
    Write(Path("r.txt"), "old");
    // chmod is not subject to the umask, so the starting mode is known exactly.
    ASSERT_EQ(chmod(Path("r.txt").c_str(), 0640), 0);
    Write(Path("linked.txt"), "old");
    ASSERT_EQ(link(Path("linked.txt").c_str(), Path("other.txt").c_str()), 0);

    for (const char* name : {"r.txt", "linked.txt", "new.txt"}) {
        SCOPED_TRACE(name);
        tools::COutputFile out;
        ASSERT_TRUE(out.Open(Path(name)));
        std::fputs("new content\n", out.Get());
        EXPECT_TRUE(out.Commit());
        // A commit ends the writing: the stream is gone, and the content is read back while the
        // object still exists.
        EXPECT_EQ(out.Get(), nullptr);
        EXPECT_EQ(Read(Path(name)), "new content\n");
    }
    struct stat info;
    ASSERT_EQ(stat(Path("r.txt").c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and keeps the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Read(Path("other.txt")), "new content\n");  // still the same file
    // r.txt, linked.txt, other.txt and new.txt.
    EXPECT_EQ(CountEntries(), 4);
}

TEST_F(OutputFileTest, NewFileTakesTheUmask) {
    struct TSCase {
        mode_t mask;
        unsigned mode;
    };

    // The expected mode is 0666 without the bits of the mask: 027 leaves 0640. A mask of 0 must
    // give the full 0666, which a temporary file kept at owner-only permissions would miss.
    const TSCase cases[] = {{022, 0644}, {027, 0640}, {077, 0600}, {0, 0666}};
    for (const TSCase& c : cases) {
        SCOPED_TRACE(c.mask);
        // The umask belongs to the whole process. It is put back before the first ASSERT, because
        // a failing ASSERT returns at once and would leave later tests with the changed mask.
        const mode_t old = umask(c.mask);
        // The mask is printed in decimal, so 022 makes new18.txt; it just has to differ from case
        // to case.
        const std::string path = Path("new" + std::to_string(c.mask) + ".txt");
        tools::COutputFile out;
        const bool opened = out.Open(path);
        const bool committed = opened && out.Commit();
        umask(old);
        ASSERT_TRUE(committed);
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
    }
}

// A link is written through to its target, and a dangling one creates it; the link stays.
TEST_F(OutputFileTest, LinksAreWrittenToTheirTargets) {
    Write(Path("target.txt"), "old");
    // A relative link target is resolved from the folder of the link, not from the working
    // directory.
    ASSERT_EQ(symlink("target.txt", Path("link.txt").c_str()), 0);
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0777), 0);
    ASSERT_EQ(symlink("sub/made.txt", Path("dangling.txt").c_str()), 0);
    ASSERT_EQ(symlink("dangling.txt", Path("chain.txt").c_str()), 0);

    struct TSCase {
        const char* link;
        const char* target;
    };

    // The order matters for the last two: the dangling link creates sub/made.txt, and the chain
    // then writes over it. The content is the link's own name, so a write that did not arrive
    // would show the earlier one.
    const TSCase cases[] = {{"link.txt", "target.txt"},
                            {"dangling.txt", "sub/made.txt"},
                            {"chain.txt", "sub/made.txt"}};
    for (const TSCase& c : cases) {
        SCOPED_TRACE(c.link);
        tools::COutputFile out;
        ASSERT_TRUE(out.Open(Path(c.link)));
        std::fputs(c.link, out.Get());
        ASSERT_TRUE(out.Commit());
        struct stat info;
        // lstat looks at the link itself, where stat would report on the target.
        ASSERT_EQ(lstat(Path(c.link).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        EXPECT_EQ(Read(Path(c.target)), c.link);
    }
    EXPECT_EQ(CountEntries(), 5);  // target, three links, sub: no temporary file
}

// The rename form fails when the target has become a directory after Open: nothing is left of
// the content, and the directory is untouched.
TEST_F(OutputFileTest, FailedRenameLeavesNothingBehind) {
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed);
        const std::string path = Path(existed ? "old.txt" : "new.txt");
        if (existed) {
            Write(path, "old");
        }
        tools::COutputFile out;
        ASSERT_TRUE(out.Open(path));
        std::fputs("content", out.Get());
        // The old file has to go first, since mkdir fails on a name that exists.
        if (existed) {
            ASSERT_EQ(unlink(path.c_str()), 0);
        }
        ASSERT_EQ(mkdir(path.c_str(), 0777), 0);
        // Gives the directory something inside, so its survival can be checked after the failed
        // commit.
        ASSERT_EQ(mkdir((path + "/inside").c_str(), 0777), 0);
        EXPECT_FALSE(out.Commit());
        struct stat info;
        ASSERT_EQ(stat((path + "/inside").c_str(), &info), 0);
    }
    // The two directories; a leftover temporary file would make three.
    EXPECT_EQ(CountEntries(), 2);
}

// Names and paths at the system's limits (a name of 255 bytes, a path of 4095 characters) still
// have room for the temporary file beside them.
TEST_F(OutputFileTest, NamesAndPathsAtTheLimits) {
    std::string deep = m_Dir;
    // Each step adds 201 characters. From the 28 of the test folder, 19 steps reach 3847, which
    // leaves 247 for the last name, below the limit of 255 for one name.
    while (deep.size() < 3800) {
        deep += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0777), 0);
    }
    const std::string longPath = deep + "/" + std::string(4095 - deep.size() - 1, 'r');
    ASSERT_EQ(longPath.size(), 4095u);
    // A temporary name made by adding a suffix to the target's would break one limit or the other.
    for (const std::string& path : {Path(std::string(255, 'n')), longPath}) {
        SCOPED_TRACE(path.size());
        for (const char* content : {"first", "second"}) {  // a new file, then over it
            tools::COutputFile out;
            ASSERT_TRUE(out.Open(path));
            std::fputs(content, out.Get());
            ASSERT_TRUE(out.Commit());
            EXPECT_EQ(Read(path), content);
        }
    }
}

// Files a rename would change are written in place: a second name, another owner, an extended
// attribute. The inode, owner and attribute stay.
TEST_F(OutputFileTest, FilesARenameWouldChangeAreWrittenInPlace) {
    // The earlier content is longer than the "new" written below, so a write in place that did not
    // shorten the file would show its tail.
    Write(Path("linked.txt"), "an earlier and longer content");
    ASSERT_EQ(link(Path("linked.txt").c_str(), Path("second.txt").c_str()), 0);
    std::vector<std::string> names = {"linked.txt"};
    // Giving a file to another owner takes root rights; without them this case is reported and
    // left out.
    if (geteuid() == 0) {
        Write(Path("owned.txt"), "an earlier and longer content");
        ASSERT_EQ(chown(Path("owned.txt").c_str(), 65534, 65534), 0);
        names.push_back("owned.txt");
    } else {
        std::printf("another owner's file: not root, not tried\n");
    }
    Write(Path("attributed.txt"), "an earlier and longer content");
    // Some file systems have no user attributes, so a refusal skips this case instead of failing
    // the test.
    if (setxattr(Path("attributed.txt").c_str(), "user.kept", "1", 1, 0) == 0) {
        names.push_back("attributed.txt");
    } else {
        std::printf("extended attribute: not supported here (%s), not tried\n",
                    std::strerror(errno));
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        struct stat before;
        ASSERT_EQ(stat(Path(name).c_str(), &before), 0);
        tools::COutputFile out;
        ASSERT_TRUE(out.Open(Path(name)));
        std::fputs("new", out.Get());
        ASSERT_TRUE(out.Commit());
        struct stat after;
        ASSERT_EQ(stat(Path(name).c_str(), &after), 0);
        // A rename would bring the inode of the temporary file; the same number means the original
        // file was written.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(Read(Path(name)), "new");  // the longer earlier tail is gone
    }
    EXPECT_EQ(Read(Path("second.txt")), "new");
    char value[4] = {};
    // This name is pushed last, and just when setxattr succeeded. getxattr returns the length of
    // the value, 1 byte here.
    if (names.back() == "attributed.txt") {
        EXPECT_EQ(getxattr(Path("attributed.txt").c_str(), "user.kept", value, sizeof(value)), 1);
    }
}

// A signal while outputs are open removes their temporary files and ends the process as the
// signal would (the status a shell shows as 128 + N); an earlier file is untouched.
TEST_F(OutputFileTest, SignalsRemoveTemporaryFiles) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        Write(Path("old.txt"), "earlier");
        // The signal must end a process, so it is raised in a child while the parent checks what
        // remains.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            tools::COutputFile a;
            tools::COutputFile b;
            if (!a.Open(Path("old.txt")) || !b.Open(Path("new.txt"))) {
                // _exit skips destructors and the test framework's own shutdown, so the child
                // neither cleans up by the normal path nor deletes the folder. Codes 2 and 3 would
                // show as a normal exit, not as a signal.
                _exit(2);
            }
            std::fputs("half", a.Get());
            // Makes sure the temporary file has real content when the signal comes.
            std::fflush(a.Get());
            raise(sig);
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Distinguishes death by the signal from a handler that merely exits; for SIGTERM, number
        // 15, a shell then shows 143.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(Read(Path("old.txt")), "earlier");
        EXPECT_EQ(CountEntries(), 1);
    }
}

// A console redirected to a file and named as /proc/self/fd/N (or /dev/stdout): the file is
// written where it is, not replaced by another inode that the console no longer writes to.
TEST_F(OutputFileTest, StreamAliasOfARegularFileIsWrittenInPlace) {
    Write(Path("console.txt"), "");
    struct stat before;
    ASSERT_EQ(stat(Path("console.txt").c_str(), &before), 0);
    // The descriptor stays open until after the commit, because its name under /proc/self/fd
    // exists no longer than it does.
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
    // A missing parent folder, a directory as target and an empty path. After a refused Open there
    // is no stream, and Commit reports failure too.
    for (const std::string& path : {Path("missing/r.txt"), Path("folder"), std::string()}) {
        SCOPED_TRACE(path);
        tools::COutputFile out;
        EXPECT_FALSE(out.Open(path));
        EXPECT_EQ(out.Get(), nullptr);
        EXPECT_FALSE(out.Commit());
    }
    // Open must not create missing folders on the way.
    EXPECT_FALSE(Exists(Path("missing")));

    if (Exists("/dev/full")) {
        tools::COutputFile out;
        ASSERT_TRUE(out.Open("/dev/full"));
        // So short a text stays in the stdio buffer, so the call succeeds; the device refuses it
        // when the buffer is flushed, and Commit has to report that.
        std::fputs("lost", out.Get());
        EXPECT_FALSE(out.Commit());
    }
}

}  // namespace
