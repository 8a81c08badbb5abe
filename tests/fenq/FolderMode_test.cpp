// Folder mode of fenq end to end, in process, over folders of spoken recordings made by
// make_recordings.sh: the header and row forms with their decimal commas, the error rows of a
// file too short and of a file without a namesake, estimates for every file listed after a
// failure (identical to files mode of the same pair), the report file, the substring match of
// the extension, and a path that does not fit its buffer.

#include "tests/fenq/FenqTestArgs.h"
#include "tests/support/FenqSignals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace fenq_signals;

const std::string kDir = std::string(TEST_DATA_DIR) + "/recordings/folder";
const std::string kSrc = kDir + "/src";
const std::string kTst = kDir + "/tst";
const char kError[] = "\tError: Can't calculate Quality!";

bool HaveRecordings() {
    std::ifstream in(kSrc + "/p1.wav");
    return in.good();
}

#define REQUIRE_RECORDINGS()                                                          \
    if (!HaveRecordings()) {                                                          \
        GTEST_SKIP() << "no recordings in " << kDir << " (espeak-ng or sox missing)"; \
    }

// The entries of a folder that hold `text`, in the platform's listing order.
std::vector<std::string> Listed(const std::string& folder, const std::string& text) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (std::strstr(entry->d_name, text.c_str()) != nullptr) {
                names.push_back(entry->d_name);
            }
        }
        closedir(dir);
    }
    return names;
}

TMainRun Folder(const std::string& src, const std::string& extension, const std::string& tst,
                std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-nologo", "-mode",   "folder", "-src", "folder",
                                     src,       extension, "-tstf",  tst};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunLocalMain(args);
}

// The files-mode estimates of one pair, turned into a folder row's columns.
std::string FilesModeColumns(const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> args = {"-nologo", "-mode",           "files", "-src",
                                     "file",    kSrc + "/" + name, "-tstf", kTst + "/" + name};
    args.insert(args.end(), extra.begin(), extra.end());
    const TMainRun run = RunLocalMain(args);
    std::string columns;
    for (const std::string& line : Lines(run.output)) {
        const std::size_t tab = line.rfind('\t');
        if (line[0] == '\t' && tab != std::string::npos) {
            std::string value = line.substr(tab + 1);
            value[value.find('.')] = ',';
            columns += "\t" + value;
        }
    }
    return columns;
}

TEST(FolderMode, EveryFileGetsItsRowAndAFailureDoesNotSpillOntoTheNext) {
    REQUIRE_RECORDINGS();
    const TMainRun run = Folder(kSrc, ".wav", kTst, {"-ratem", "%mp"});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = Lines(run.output);
    const std::vector<std::string> listed = Listed(kSrc, ".wav");
    ASSERT_EQ(listed.size(), 6u);  // p1 p2 p3 p3.wav.bak short orphan, in listing order
    ASSERT_EQ(lines.size(), listed.size() + 2) << run.output;
    EXPECT_EQ(lines.front(), "FName\tPercent\tMOS\tPESQ");
    EXPECT_EQ(lines.back(), "6 files are processed!");
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const std::string& name = listed[i];
        const std::string& row = lines[i + 1];
        SCOPED_TRACE(row);
        if (name == "short.wav" || name == "orphan.wav") {
            EXPECT_EQ(row, name + kError);
            continue;
        }
        EXPECT_EQ(row, name + FilesModeColumns(name, {"-ratem", "%mp"}));
        if (name == "p3.wav" || name == "p3.wav.bak") {
            EXPECT_EQ(row, name + "\t100,00\t5,00\t4,50");
        } else {
            // A degraded copy: a comma value below 100 in every column.
            EXPECT_EQ(row.find('.', name.size()), std::string::npos);
            EXPECT_EQ(row.find("100,00"), std::string::npos);
        }
    }
}

// Whatever the platform's listing order: a folder whose too-short file is listed before good
// ones (the short file is renamed until it is not last), and every later row has its estimates.
TEST(FolderMode, TheFilesListedAfterAFailureKeepTheirEstimates) {
    REQUIRE_RECORDINGS();
    TTempFile base("order");
    const std::string folder = base.path();
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string good = ReadText(kSrc + "/p3.wav");
    const std::vector<std::string> goods = {"g1.wav", "g2.wav", "g3.wav"};
    for (const std::string& name : goods) {
        std::ofstream(folder + "/" + name, std::ios::binary) << good;
    }
    std::string shortName = "short0.wav";
    std::ofstream(folder + "/" + shortName, std::ios::binary) << ReadText(kSrc + "/short.wav");
    for (int k = 1; k < 50 && Listed(folder, ".wav").back() == shortName; ++k) {
        const std::string renamed = "short" + std::to_string(k) + ".wav";
        ASSERT_EQ(std::rename((folder + "/" + shortName).c_str(), (folder + "/" + renamed).c_str()),
                  0);
        shortName = renamed;
    }
    const std::vector<std::string> listed = Listed(folder, ".wav");
    ASSERT_NE(listed.back(), shortName);
    const TMainRun run = Folder(folder, ".wav", folder);
    const std::vector<std::string> lines = Lines(run.output);
    ASSERT_EQ(lines.size(), listed.size() + 2) << run.output;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(lines[i + 1],
                  listed[i] + (listed[i] == shortName ? std::string(kError) : "\t100,00\t5,00"));
    }
    for (const std::string& name : listed) {
        std::remove((folder + "/" + name).c_str());
    }
    rmdir(folder.c_str());
}

TEST(FolderMode, TheReportFileTakesHeaderAndRowsAndTheConsoleTheCount) {
    REQUIRE_RECORDINGS();
    TTempFile report("report.txt");

    struct TCase {
        const char* ratem;
        const char* header;
        const char* identicalRow;
    };

    const TCase cases[] = {
        {"p", "FName\tPESQ\n", "p3.wav\t4,50\n"},
        // Nothing chosen: the header names no column while every row holds the percentage.
        {"", "FName\n", "p3.wav\t100,00\n"},
        {"m%", "FName\tPercent\tMOS\n", "p3.wav\t100,00\t5,00\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.ratem);
        const TMainRun run = Folder(kSrc, "p3", kTst, {"-ratem", c.ratem, "-frep", report.path()});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, "2 files are processed!\n");
        const std::string text = ReadText(report.path());
        EXPECT_EQ(text.rfind(c.header, 0), 0u) << text;
        EXPECT_NE(text.find(c.identicalRow), std::string::npos) << text;
        EXPECT_NE(text.find("p3.wav.bak\t"), std::string::npos) << text;
        EXPECT_EQ(Lines(text).size(), 3u) << text;
    }
}

// A folder of its own for one test, holding files only; removed with them at the end.
class TTempFolder {
public:
    explicit TTempFolder(const std::string& name) : m_Base(name) {
        EXPECT_EQ(mkdir(path().c_str(), 0755), 0);
    }

    ~TTempFolder() {
        for (const std::string& name : Listed(path(), "")) {
            if (name != "." && name != "..") {
                std::remove((path() + "/" + name).c_str());
            }
        }
    }

    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& path() const { return m_Base.path(); }

    std::string Put(const std::string& name, const std::string& bytes) const {
        const std::string file = path() + "/" + name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

private:
    TTempFile m_Base;
};

const char kHeader[] = "FName\tPercent\tMOS\n";
const char kNoPair[] = "Error: no pair of files could be compared.\n";

// A run that cannot compare: a folder that does not open, or not one pair with a result. Each
// ends with its own status and message, keeps the console lines, and leaves a report file as it
// was (or does not create it).
TEST(FolderMode, ARunWithoutResultsEndsWithItsOwnStatusAndLeavesTheReportAsItWas) {
    REQUIRE_RECORDINGS();

    struct TCase {
        const char* name;
        std::string src;
        std::string extension;
        std::string tst;
        std::string rows;     // after the header; the console without "-frep"
        std::string counted;  // the console with "-frep"
        int status;
        std::string errors;
    };

    const TCase cases[] = {
        {"no source folder", "/nonexistent/folder", ".wav", kTst, "", "", 122,
         "Error: the source folder '/nonexistent/folder' cannot be opened.\n"},
        {"no test folder", kSrc, "p3.wav.bak", "/nonexistent/tst",
         std::string("p3.wav.bak") + kError + "\n1 files are processed!\n",
         "1 files are processed!\n", 122,
         "Error: the test folder '/nonexistent/tst' cannot be opened.\n"},
        {"every pair fails", kSrc, "short", kTst,
         std::string("short.wav") + kError + "\n1 files are processed!\n",
         "1 files are processed!\n", 123, kNoPair},
        {"no entry matches", kSrc, ".none", kTst, "0 files are processed!\n",
         "0 files are processed!\n", 123, kNoPair},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TMainRun console = Folder(c.src, c.extension, c.tst);
        EXPECT_EQ(console.status, c.status);
        EXPECT_EQ(console.output, kHeader + c.rows);
        EXPECT_EQ(console.errors, c.errors);

        TTempFile report("report.txt");
        { std::ofstream(report.path()) << "old\n"; }
        const TMainRun kept = Folder(c.src, c.extension, c.tst, {"-frep", report.path()});
        EXPECT_EQ(kept.status, c.status);
        EXPECT_EQ(kept.errors, c.errors);
        EXPECT_EQ(ReadText(report.path()), "old\n");
        EXPECT_EQ(kept.output, c.counted);

        TTempFile fresh("fresh.txt");
        Folder(c.src, c.extension, c.tst, {"-frep", fresh.path()});
        EXPECT_FALSE(std::ifstream(fresh.path()).good());
    }
}

TEST(FolderMode, AReportThatCannotBeWrittenEndsWithItsOwnStatus) {
    REQUIRE_RECORDINGS();
    const std::string rows = "p3.wav.bak\t100,00\t5,00\n1 files are processed!\n";
    const std::string folder = testing::TempDir();
    // A report that does not open: the rows go to the console.
    for (const std::string& path : {std::string("/nonexistent/r.txt"), folder}) {
        SCOPED_TRACE(path);
        const TMainRun run = Folder(kSrc, "p3.wav.bak", kTst, {"-frep", path});
        EXPECT_EQ(run.status, 121);
        EXPECT_EQ(run.output, kHeader + rows);
        EXPECT_EQ(run.errors, "Error: the folder report (-frep) '" + path +
                                  "' cannot be written; the rows go to the console.\n");
    }
    const TMainRun full = Folder(kSrc, "p3.wav.bak", kTst, {"-frep", "/dev/full"});
    EXPECT_EQ(full.status, 121);
    EXPECT_EQ(full.output, "1 files are processed!\n");
    EXPECT_EQ(full.errors, "Error: the folder report (-frep) '/dev/full' cannot be written.\n");
}

// Slips that would have the report destroy a recording: a report named like a file that the
// run reads, in the source or the test folder, by any spelling of its path.
TEST(FolderMode, AReportThatNamesAFileTheRunReadsIsRefused) {
    REQUIRE_RECORDINGS();
    const TTempFolder src("src");
    const TTempFolder tst("tst");
    const std::string wave = ReadText(kSrc + "/p3.wav");
    const std::string source = src.Put("a.wav", wave);
    const std::string test = tst.Put("a.wav", wave);
    const std::string notes = src.Put("notes.txt", "notes\n");
    const std::string folderName = src.path().substr(src.path().rfind('/') + 1);

    struct TCase {
        std::string report;
        const char* what;
    };

    const TCase cases[] = {
        {source, "a file of the source folder"},
        {test, "a file of the test folder"},
        {src.path() + "/../" + folderName + "/./a.wav", "a file of the source folder"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.report);
        const TMainRun run = Folder(src.path(), ".wav", tst.path(), {"-frep", c.report});
        EXPECT_EQ(run.status, 120);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, "Error: the folder report (-frep) '" + c.report + "' names " +
                                  c.what + "; nothing is written.\n");
        EXPECT_EQ(ReadText(source), wave);
        EXPECT_EQ(ReadText(test), wave);
    }
    // A file of the folder that the extension does not take is not read: it may be the report.
    const TMainRun run = Folder(src.path(), ".wav", tst.path(), {"-frep", notes});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadText(notes), std::string(kHeader) + "a.wav\t100,00\t5,00\n");
}

// A quiet pair switches background subtraction off in the engine; a pair listed after it must
// still get the row it gets alone. Two copies of a pair whose score depends on background
// subtraction, and the quiet pair renamed until it is not listed last, so that at least one
// copy comes after it.
TEST(FolderMode, APairGetsTheSameRowWhateverPairsAreListedBeforeIt) {
    const std::string dir = std::string(TEST_DATA_DIR) + "/recordings/background";
    if (!std::ifstream(dir + "/src/gapped.wav").good()) {
        GTEST_SKIP() << "no recordings in " << dir << " (espeak-ng or sox missing)";
    }
    // The quiet pair's noise floor is below 20 dB, and background subtraction matters to the
    // gapped pair: otherwise this test would show nothing.
    TTempFile reasons("quiet.txt");
    RunLocalMain({"-nologo", "-mode", "files", "-src", "file", dir + "/src/quiet.wav", "-tstf",
                  dir + "/tst/quiet.wav", "-fau", reasons.path()});
    double floor = 99.0;
    for (const std::string& line : Lines(ReadText(reasons.path()))) {
        std::sscanf(line.c_str(), "MinEnergy          :\t%lf", &floor);
    }
    EXPECT_LT(floor, 20.0);

    const TTempFolder src("src");
    const TTempFolder tst("tst");
    for (const char* name : {"g1.wav", "g2.wav"}) {
        src.Put(name, ReadText(dir + "/src/gapped.wav"));
        tst.Put(name, ReadText(dir + "/tst/gapped.wav"));
    }
    std::string quiet = "quiet0.wav";
    src.Put(quiet, ReadText(dir + "/src/quiet.wav"));
    for (int k = 1; k < 50 && Listed(src.path(), ".wav").back() == quiet; ++k) {
        const std::string renamed = "quiet" + std::to_string(k) + ".wav";
        ASSERT_EQ(
            std::rename((src.path() + "/" + quiet).c_str(), (src.path() + "/" + renamed).c_str()),
            0);
        quiet = renamed;
    }
    ASSERT_NE(Listed(src.path(), ".wav").back(), quiet);
    tst.Put(quiet, ReadText(dir + "/tst/quiet.wav"));

    auto rowOf = [](const TMainRun& run, const std::string& name) {
        for (const std::string& line : Lines(run.output)) {
            if (line.rfind(name + "\t", 0) == 0) {
                return line.substr(name.size());
            }
        }
        return std::string("(no row)");
    };
    const TMainRun alone = Folder(src.path(), "g1.wav", tst.path());
    const TMainRun unsubtracted = Folder(src.path(), "g1.wav", tst.path(), {"-avlp", "off"});
    EXPECT_NE(rowOf(alone, "g1.wav"), rowOf(unsubtracted, "g1.wav"));

    const TMainRun all = Folder(src.path(), ".wav", tst.path());
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(rowOf(all, quiet), "\t100,00\t5,00");
    EXPECT_EQ(rowOf(all, "g1.wav"), rowOf(alone, "g1.wav"));
    EXPECT_EQ(rowOf(all, "g2.wav"), rowOf(alone, "g1.wav"));
}

// A folder path of 1016 characters: folder + '/' + "p3.wav" fills the 1024-character name to
// its last character. "p3.wav.more.wav" does not fit; cut to the field it would name p3.wav
// and compare that file with itself, so it must get the error row instead.
TEST(FolderMode, APathThatDoesNotFitGetsTheErrorRow) {
    REQUIRE_RECORDINGS();
    TTempFile base("deep");
    std::string folder = base.path();
    std::vector<std::string> made;
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    made.push_back(folder);
    while (folder.size() < 1016) {
        const std::size_t step = std::min<std::size_t>(200, 1016 - folder.size() - 1);
        folder += "/" + std::string(step, 'd');
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        made.push_back(folder);
    }
    ASSERT_EQ(folder.size(), 1016u);
    const std::string wave = ReadText(kSrc + "/p3.wav");
    const std::string fits = "p3.wav";
    const std::string tooLong = "p3.wav.more.wav";
    for (const std::string& name : {fits, tooLong}) {
        std::ofstream(folder + "/" + name, std::ios::binary) << wave;
    }
    const TMainRun run = Folder(folder, ".wav", folder);
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = Lines(run.output);
    std::map<std::string, std::string> rows;
    for (const std::string& line : lines) {
        rows[line.substr(0, line.find('\t'))] = line;
    }
    EXPECT_EQ(rows[fits], fits + "\t100,00\t5,00");
    EXPECT_EQ(rows[tooLong], tooLong + kError);
    EXPECT_EQ(lines.back(), "2 files are processed!");
    for (const std::string& name : {fits, tooLong}) {
        std::remove((folder + "/" + name).c_str());
    }
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        rmdir(it->c_str());
    }
}

}  // namespace
