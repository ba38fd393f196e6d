// SPDX-License-Identifier: GPL-3.0-or-later
// The user's files under faults: a full disk or a write that fails leaves the old file whole and
// says why; files that are not regular files are refused before they are read; imports read by
// the file's size and a large bookmarks file is walked in place.

#include <QDir>
#include <algorithm>
#include <csignal>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "core/engines/LibraryFileErrors.h"
#include "core/session/SessionFile.h"
#include "core/shell/FileErrors.h"
#include "core/shell/FileUtil.h"
#include "core/shell/finderOptsUnit.h"

namespace {
// Sanitizers reserve far more address space than the program uses and count their own memory.
// Asked of the running program: a sanitizer build leaves the tests' own code uninstrumented.
bool Sanitized() {
    return ::dlsym(RTLD_DEFAULT, "__asan_init") != nullptr;
}

const char* const kNetscapePage = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n"
                                  "<DT><H3>Birds</H3>\n<DL><p>\n"
                                  "<DT><A HREF=\"https://example.org/heron\">Heron</A>\n"
                                  "<DT><A HREF=\"https://example.org/crane\">Crane</A>\n"
                                  "</DL><p>\n</DL><p>\n";

// Only the files the test made: no temporary file is left behind.
std::vector<std::string> FileNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const QString& n : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden))
        names.push_back(n.toStdString());
    return names;
}

// The commands that write a user file, each over a file that exists: none may leave it changed
// when the disk is full or a write fails.
struct TWritingCommand {
    const char* what;
    std::vector<std::string> args; // "@" stands for the target file, "%" for the folder
    std::string target;
};

std::vector<TWritingCommand> WritingCommands(const std::string& inputs) {
    return {
        {"import", {"import", "netscape", inputs + "/page.html", "--session", "@"}, "s.vns"},
        {"engine write", {"engine", "write", "@", "--from", inputs + "/engine.json"}, "e.vse"},
        {"category write", {"category", "write", "@", "--from", inputs + "/category.json"}, "c.vnc"},
    };
}

std::vector<std::string> Substituted(std::vector<std::string> args, const std::string& target) {
    for (std::string& a : args)
        if (a == "@")
            a = target;
    return args;
}

class WritesUnderFaults : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFileBytes(inputs.file("page.html"), kNetscapePage);
        WriteFileBytes(inputs.file("engine.json"),
                       R"({"MainURL":"https://example.org/","SearchInfo":"Herons"})");
        WriteFileBytes(
            inputs.file("category.json"),
            R"({"Description":"Birds","engines":[{"EngineName":"heron","EngineURL":"https://a/"}]})");
    }
    // Makes the target with a first run of the command, so that the one under test writes over it.
    void MakeTarget(const TWritingCommand& c, const std::string& target) {
        const CliResult first = RunCli(Substituted(c.args, target));
        ASSERT_EQ(first.exitCode, 0) << c.what << ": " << first.err;
        ASSERT_TRUE(FileExists(target)) << c.what;
    }
    TempDir inputs;
};
} // namespace

TEST_F(WritesUnderFaults, AFullDiskKeepsTheOldFileAndSaysWhy) {
    SmallFileSystem disk(1024);
    if (!disk.mounted())
        GTEST_SKIP() << "a small file system needs root";
    for (const TWritingCommand& c : WritingCommands(inputs.path())) {
        const std::string target = disk.file(c.target);
        MakeTarget(c, target);
    }
    TFinderOpts settings;
    ASSERT_TRUE(settings.Save(disk.file("q.conf")));
    std::map<std::string, std::string> before;
    for (const char* name : {"s.vns", "e.vse", "c.vnc", "q.conf"})
        before[name] = ReadFileBytes(disk.file(name));
    disk.fill();
    for (const TWritingCommand& c : WritingCommands(inputs.path())) {
        const std::string target = disk.file(c.target);
        const CliResult r = RunCli(Substituted(c.args, target));
        EXPECT_EQ(r.exitCode, 1) << c.what << ": " << r.out;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(ReadFileBytes(target), before[c.target]) << c.what;
    }
    std::vector<std::string> expected = {"c.vnc", "e.vse", "fill", "q.conf", "s.vns"};
    EXPECT_EQ(FileNames(disk.file("")), expected) << "no temporary file is left";

    // The same through the library: a large session and the settings.
    TSessionTree big;
    TSessionNode* folder = big.AddItem(nullptr, TEntryPRec{});
    for (int i = 0; i < 2000; ++i) {
        TEntryRec r;
        r.Link = "https://example.org/" + std::to_string(i);
        big.AddItem(folder, r);
    }
    std::string error;
    EXPECT_FALSE(SaveSessionFile(disk.file("s.vns"), big, &error));
    EXPECT_EQ(error, "No space left on device");
    EXPECT_EQ(ReadFileBytes(disk.file("s.vns")), before["s.vns"]);
    settings.MaxResults = 77;
    EXPECT_FALSE(settings.Save(disk.file("q.conf"), &error)) << "the settings writer checks as well";
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(ReadFileBytes(disk.file("q.conf")), before["q.conf"]);
    EXPECT_EQ(FileNames(disk.file("")), expected);
}

TEST_F(WritesUnderFaults, AWriteThatFailsKeepsTheOldFileAndSaysWhy) {
    // A limit on the size of files a process writes fails its writes beyond it (SIGXFSZ ignored:
    // the write returns EFBIG), as a full disk would - no root needed.
    TempDir dir;
    for (const TWritingCommand& c : WritingCommands(inputs.path())) {
        const std::string target = dir.file(c.target);
        MakeTarget(c, target);
        const std::string before = ReadFileBytes(target);
        const CliChildResult r = RunCliInChild(Substituted(c.args, target), [] {
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit = {16, 16};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        EXPECT_EQ(r.exitCode, 1) << c.what << ": " << r.out;
        EXPECT_NE(r.err.find("File too large"), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(ReadFileBytes(target), before) << c.what;
    }
    EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"c.vnc", "e.vse", "s.vns"}));
}

TEST(UserFiles, WritesAreSyncedAndKeepTheModeOfTheFileTheyReplace) {
    TempDir dir;
    const std::string path = dir.file("kept.txt");
    WriteFileBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(path, "new", &error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(ReadFileBytes(path), "new");
    ASSERT_TRUE(WriteFileAtomic(dir.file("key"), "k", &error, TFileAccess::OwnerOnly));
    ASSERT_EQ(::stat(dir.file("key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A link is written through to the file it points at, and stays a link.
    ASSERT_EQ(::symlink(path.c_str(), dir.file("link").c_str()), 0);
    ASSERT_TRUE(WriteFileAtomic(dir.file("link"), "through", &error)) << error;
    EXPECT_EQ(ReadFileBytes(path), "through");
    ASSERT_EQ(::lstat(dir.file("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // A folder that cannot take the temporary file fails and says so.
    EXPECT_FALSE(WriteFileAtomic(dir.file("absent/x"), "x", &error));
    EXPECT_EQ(error, "No such file or directory");
}

TEST(UserFiles, ReadersRefuseWhatIsNotARegularFile) {
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = dir.file("zero");
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    // Each would wait for a writer forever or read until memory runs out.
    const std::vector<std::vector<std::string>> commands = {
        {"session", "show", fifo},
        {"session", "show", zero},
        {"package", "show", zero},
        {"package", "show", fifo},
        {"import", "opera", fifo, "--session", dir.file("s.vns")},
        {"import", "chromium", zero, "--session", dir.file("s.vns")},
        {"engine", "show", zero},
    };
    for (const auto& args : commands) {
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 1) << args[0] << " " << args[1] << " " << args[2];
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    }
    std::string bytes, error;
    EXPECT_FALSE(ReadWholeFile(dir.path(), bytes, &error));
    EXPECT_EQ(error, "it is a folder, not a file");
}

TEST(UserFiles, ImportsReadByTheFilesSize) {
    if (Sanitized())
        GTEST_SKIP() << "the sanitizer's own reservations exceed the limit";
    // A small file must not need the largest size an import takes (256 MB) up front.
    TempDir dir;
    WriteFileBytes(dir.file("hotlist.adr"),
                   "Opera Hotlist version "
                   "2.0\n\n#FOLDER\n\tNAME=Birds\n\n#URL\n\tNAME=Heron\n\tURL=https://example.org/heron\n");
    const CliChildResult r =
        RunCliInChild({"import", "opera", dir.file("hotlist.adr"), "--session", dir.file("s.vns")}, [] {
            const struct rlimit limit = {400L << 20, 400L << 20};
            ::setrlimit(RLIMIT_AS, &limit);
        });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("1 record"), std::string::npos) << r.out;
}

TEST(UserFiles, ALargeChromiumBookmarksFileIsWalkedInPlace) {
    if (Sanitized())
        GTEST_SKIP() << "the sanitizer's own memory would be counted";
    TempDir dir;
    // About 30 MB in the browser's own layout (the name after the children, as it writes them).
    std::string file = R"({"checksum":"0","roots":{"bookmark_bar":{"children":[)";
    const int count = 100000;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            file += ',';
        const std::string n = std::to_string(i);
        file += R"({"date_added":"13300000000000000","date_last_used":"0","guid":"00000000-0000-4000-8000-)" +
                std::string(12 - std::min<size_t>(12, n.size()), '0') + n + R"(","id":")" + n +
                R"(","meta_info":{"last_visited_desktop":"13300000000000000","power_bookmark_meta":""},)"
                R"("name":"Bookmark number )" +
                n + R"( \u00e9 about herons and cranes","type":"url","url":"https://example.org/birds/)" + n +
                R"(?from=bookmarks&amp;ref=questrel-test"})";
    }
    file +=
        R"(],"name":"Bookmarks bar","type":"folder"},"other":{"children":[],"name":"Other","type":"folder"}},)"
        R"("version":1})";
    WriteFileBytes(dir.file("Bookmarks"), file);
    WriteFileBytes(dir.file("Small"), R"({"roots":{"bookmark_bar":{"children":[{"name":"a","type":"url",)"
                                      R"("url":"https://example.org/a"}],"name":"Bar","type":"folder"}}})");
    const CliChildResult small =
        RunCliInChild({"import", "chromium", dir.file("Small"), "--session", dir.file("small.vns")}, [] {});
    ASSERT_EQ(small.exitCode, 0) << small.err;
    const CliChildResult large = RunCliInChild(
        {"import", "chromium", dir.file("Bookmarks"), "--session", dir.file("large.vns")}, [] {});
    ASSERT_EQ(large.exitCode, 0) << large.err;
    EXPECT_NE(large.out.find(std::to_string(count) + " records"), std::string::npos) << large.out;
    const long fileKb = static_cast<long>(file.size() / 1024);
    EXPECT_LE(large.peakKb - small.peakKb, 3 * fileKb)
        << "peak " << large.peakKb << " KB beside " << small.peakKb << " KB for a " << fileKb << " KB file";
}

// Why a read or a write failed reaches the windows as a kind (they say it in their language);
// the English text of the callers that take words stays the system's own.
TEST(UserFiles, FailuresTellTheirKind) {
    TempDir dir;
    ASSERT_TRUE(WriteFileAtomic(dir.file("plain"), "a file"));
    ASSERT_TRUE(WriteFileAtomic(dir.file("big"), std::string(3000, 'x')));
    ASSERT_TRUE(WriteFileAtomic(dir.file("bad.vse"), "no engine"));
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::function<bool(TErrorDetail&)> run;
        TErrorKind kind;
    };
    std::string bytes;
    TEngine engine;
    const Case cases[] = {
        {"missing file", [&](TErrorDetail& e) { return ReadWholeFile(dir.file("absent"), bytes, e); },
         TErrorKind::NotFound},
        {"a folder", [&](TErrorDetail& e) { return ReadWholeFile(dir.path(), bytes, e); },
         TErrorKind::IsFolder},
        {"a pipe", [&](TErrorDetail& e) { return ReadWholeFile(dir.file("pipe"), bytes, e); },
         TErrorKind::NotRegularFile},
        {"over the limit", [&](TErrorDetail& e) { return ReadWholeFile(dir.file("big"), bytes, e, 2048); },
         TErrorKind::FileTooLarge},
        {"write below a file", [&](TErrorDetail& e) { return WriteFileAtomic(dir.file("plain/x"), "x", e); },
         TErrorKind::NotFound},
        {"not an engine",
         [&](TErrorDetail& e) { return LoadEngineFile(dir.file("bad.vse"), engine, kDefaultDataFileKey, e); },
         TErrorKind::BadEngineFile},
        {"engine below a file",
         [&](TErrorDetail& e) {
             return SaveEngineFile(dir.file("plain/e.vse"), NewEngine(), kDefaultDataFileKey, e);
         },
         TErrorKind::NotFound},
    };
    for (const Case& c : cases) {
        TErrorDetail error;
        EXPECT_FALSE(c.run(error)) << c.what;
        EXPECT_EQ(error.Kind, c.kind) << c.what << ": " << error.Text();
    }
    TErrorDetail tooLarge;
    ReadWholeFile(dir.file("big"), bytes, tooLarge, 2048);
    EXPECT_EQ(tooLarge.Text(), "the file is larger than 2 KB");
    std::string words;
    EXPECT_FALSE(ReadWholeFile(dir.file("absent"), bytes, &words));
    EXPECT_EQ(words, "No such file or directory");
}
