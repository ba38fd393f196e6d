// SPDX-License-Identifier: GPL-3.0-or-later
// The local file search: the content test and its context, the walk over folders, the run's
// records and limits, and `questrel-cli local`.

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "cli/RunToEnd.h"
#include "core/maintenance/FileContentScan.h"
#include "core/maintenance/FindFileUnit.h"
#include "core/maintenance/LocalSearchRun.h"
#include "core/search/SearchRun.h"
#include "core/shell/LogUnit.h"

using namespace std::string_literals;

namespace {
void MakeFile(const std::string& path, const std::string& bytes) {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    WriteFileBytes(path, bytes);
}

// A local search run over `folders` with the settings given; the records' links in order.
struct TRunOutcome {
    bool ok = false;
    std::vector<TEntryRec> records;
    std::string log;
    std::optional<EFindFileError> error;
};

// The defaults are a mask of "*", limits of 1000, every word required and hidden names skipped.
// adjust runs after these defaults, so a test can override any of them.
TRunOutcome RunLocal(const std::vector<std::string>& folders, const std::string& keywords,
                     const std::function<void(TFinderOpts&)>& adjust = {}) {
    TempDir logDir;
    TFinderOpts settings;
    settings.LocSearchMasks = "*";
    settings.MaxLResPerDisk = 1000;
    settings.MaxLResults = 1000;
    settings.OrEnabled = false;
    settings.LocSearch_Hidden = false; // names beginning with "." are passed over
    if (adjust)
        adjust(settings);
    TSessionTree tree;
    // Each call builds a fresh session tree and result folder, so runs never see one another's
    // records.
    TSessionNode* folder = TSearchRun::CreateFolder(tree, keywords, "Local files", "Local", 3);
    // The log lives in its own temporary folder and is read back only after close().
    TLogFile log(logDir.file("questrel.log"));
    log.open();
    TLocalSearchRun run(tree);
    run.Log = &log;
    run.OneFileSystem = false;
    TRunOutcome out;
    // A run can return true from RunToEnd and still carry an Error, so both are checked.
    out.ok = RunToEnd(run, settings, keywords, folders, folder) && !run.Error;
    out.error = run.Error;
    // The records are copied in the folder's child order, which is the order the tests compare
    // against.
    for (int i = 0; i < folder->ChildCount(); ++i)
        out.records.push_back(*folder->Child(i)->Record());
    log.close();
    out.log = ReadFileBytes(logDir.file("questrel.log"));
    return out;
}

std::vector<std::string> Links(const TRunOutcome& o) {
    std::vector<std::string> links;
    for (const TEntryRec& r : o.records)
        links.push_back(r.Link);
    return links;
}
} // namespace

TEST(ContentScan, ContextAroundTheMatch) {
    TempDir dir;
    // The filler puts bytes after the trailing two-byte letter, so the file's end does not clip
    // the context before the letter is reached.
    const std::string filler(200, 'x');
    struct Case {
        const char* what;
        std::string bytes;
        std::string phrase;
        std::string context;
    } cases[] = {
        // The read stops one byte short of the file's end.
        {"within the first 100 bytes: starts at the match", "ab NEEDLE cd", "NEEDLE", "NEEDLE c"},
        // 150 bytes, the phrase at 120: 100 bytes before it and 29 from it on.
        {"150-byte file, match at 120", std::string(120, 'a') + "NEEDLE" + std::string(24, 'b'), "NEEDLE",
         std::string(100, 'a') + "NEEDLE" + std::string(23, 'b')},
        {"a zero byte ends the context", "NEEDLE one\0two"s, "NEEDLE", "NEEDLE one"},
        {"a character cut at either end is dropped",
         "\xD0\x96" + std::string(99, 'a') + "NEEDLE" + std::string(92, 'b') + "\xD0\x96" + filler, "NEEDLE",
         std::string(99, 'a') + "NEEDLE" + std::string(92, 'b')},
    };
    for (const Case& c : cases) {
        // Every case rewrites the same file and uses a new scanner, so nothing carries over
        // between cases.
        MakeFile(dir.file("f"), c.bytes);
        TContentScanner scanner;
        std::string context;
        ASSERT_TRUE(scanner.Scan(dir.file("f"), {c.phrase}, false, &context)) << c.what;
        EXPECT_EQ(context, c.context) << c.what;
    }
}

TEST(ContentScan, PhraseAcrossReadBlocksAndFoldedLetters) {
    TempDir dir;
    // With 16-byte blocks the phrase straddles the first two blocks.
    MakeFile(dir.file("straddle"), std::string(12, '.') + "boundary" + std::string(40, '.'));
    // Capitals of both alphabets, and a Cyrillic word cut by the block edge.
    MakeFile(dir.file("upper"), std::string(15, '.') + "ПРИВЕТ, WORLD" + std::string(40, '.'));
    TContentScanner small(16);
    struct Case {
        const char* file;
        std::string phrase;
        bool caseInsensitive;
        bool found;
    } cases[] = {
        {"straddle", "boundary", false, true},
        {"upper", "ПРИВЕТ", false, true},
        {"upper", "привет", false, false},
        {"upper", FoldCaseUtf8("привет"), true, true},
        {"upper", FoldCaseUtf8("World"), true, true},
        {"upper", "world", false, false},
        {"missing", "x", false, false},
    };
    for (const Case& c : cases) {
        std::string context;
        EXPECT_EQ(small.Scan(dir.file(c.file), {c.phrase}, c.caseInsensitive, &context), c.found)
            << c.file << " / " << c.phrase;
    }
    std::string context;
    ASSERT_TRUE(small.Scan(dir.file("upper"), {FoldCaseUtf8("Привет")}, true, &context));
    // Six two-byte letters make 12 bytes. The match lies within the first 100 bytes, so the
    // context begins exactly at it.
    EXPECT_EQ(context.substr(0, 12), "ПРИВЕТ") << "the context keeps the file's letters";
    // Folding covers Latin letters with diacritics, Cyrillic including Ё, and Greek.
    EXPECT_EQ(FoldCaseUtf8("ÄÖÜ Ёлка ΣΟΦΙΑ"), "äöü ёлка σοφια");
}

TEST(ContentScan, AgreesWithAPlainSearchOnRandomText) {
    // A small alphabet makes near-misses, repeated letters and matches at every offset common;
    // 16-byte blocks make the matches cross block edges.
    TempDir dir;
    // A fixed seed makes every round reproducible, so a failure can be replayed by its round
    // number.
    std::mt19937 rng(7);
    // The two bytes of a Cyrillic letter appear as separate symbols. Texts and phrases may
    // therefore hold half letters, and the scan must still agree byte for byte. The letter 'a'
    // appears twice to make it more common.
    const std::string alphabet = "aab \n\xD0\x96";
    auto random = [&](size_t length) {
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
        return text;
    };
    TContentScanner small(16);
    for (int round = 0; round < 300; ++round) {
        // Texts of 0 to 90 bytes include the empty file. Phrases are at least 1 byte long.
        const std::string text = random(std::uniform_int_distribution<size_t>(0, 90)(rng));
        const std::string phrase = random(std::uniform_int_distribution<size_t>(1, 6)(rng));
        MakeFile(dir.file("r"), text);
        std::string context;
        const size_t at = text.find(phrase);
        // std::string::find is the reference: the scanner must report a match exactly when find
        // does.
        ASSERT_EQ(small.Scan(dir.file("r"), {phrase}, false, &context), at != std::string::npos)
            << "round " << round;
    }
}

TEST(LocalSearch, ContentHitsBecomeRecordsInFolderOrder) {
    TempDir dir;
    const std::string root = dir.path();
    MakeFile(root + "/b.txt", "nothing here");
    // This file name contains an escape byte, and its text contains an OSC sequence ended by BEL.
    MakeFile(root + "/c\x1b.txt", "a secret\x1b]0;title\x07 here");
    MakeFile(root + "/a.txt", "the Secret word");
    MakeFile(root + "/page.html", "<p>a <b>secret</b> page</p>");
    MakeFile(root + "/sub/c.txt", "SECRET again");
    MakeFile(root + "/.hidden/d.txt", "secret but hidden");
    MakeFile(root + "/.e.txt", "secret, hidden too");
    // A pipe never holds a match and never blocks the reader.
    ASSERT_EQ(::mkfifo((root + "/pipe.txt").c_str(), 0644), 0);
    // A link back to the top is not followed round in circles.
    ASSERT_EQ(::symlink(root.c_str(), (root + "/sub/loop").c_str()), 0);

    // The default settings match regardless of case, so "Secret" and "SECRET" are found. The
    // hidden file and the hidden folder are skipped. With case counted, only the two lower-case
    // hits remain: the file with the escape in its name and page.html.
    const TRunOutcome o = RunLocal({root}, "secret");
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(Links(o), (std::vector<std::string>{root + "/a.txt", root + "/c\x1b.txt", root + "/page.html",
                                                  root + "/sub/c.txt"}));
    // Control characters of a name or a text stay out of the texts shown; the link names the file.
    EXPECT_EQ(o.records[1].Title, "c.txt");
    // The escape and BEL bytes are removed from the description, but the printable "]0;title"
    // between them is kept.
    EXPECT_EQ(o.records[1].Description, "...secret]0;title her...");
    const TEntryRec& a = o.records[0];
    EXPECT_EQ(a.Title, "a.txt");
    // Source is the file's folder with a trailing "/". DocSize is the file's byte count, and "the
    // Secret word" is 15 bytes.
    EXPECT_EQ(a.Source, root + "/");
    EXPECT_EQ(a.Description, "...Secret wor...");
    EXPECT_TRUE(a.LocalFile);
    EXPECT_EQ(a.Status, lsNew);
    EXPECT_EQ(a.DocSize, 15);
    EXPECT_EQ(o.records[2].Description, "...secret page") << "HTML contexts lose their tags";
    EXPECT_NE(o.log.find("I "), std::string::npos);
    // The log's summary line counts the four records listed above.
    EXPECT_NE(o.log.find(": 4 files found on disk"), std::string::npos) << o.log;

    // Letter case counts when asked for.
    EXPECT_EQ(RunLocal({root}, "secret", [](TFinderOpts& s) { s.CaseInsensetive = false; }).records.size(),
              2u);
}

TEST(LocalSearch, UnreadableFileIsNoMatchAndTheRunGoesOn) {
    // A process with an effective user ID of 0 ignores file permissions, so the unreadable file
    // could not be produced.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    TempDir dir;
    MakeFile(dir.file("a.txt"), "key");
    MakeFile(dir.file("b.txt"), "key");
    MakeFile(dir.file("c.txt"), "key");
    // With mode 0, b.txt cannot be opened. The run treats it as no match and still reaches c.txt.
    ASSERT_EQ(::chmod(dir.file("b.txt").c_str(), 0), 0);
    EXPECT_EQ(Links(RunLocal({dir.path()}, "key")),
              (std::vector<std::string>{dir.file("a.txt"), dir.file("c.txt")}));
}

TEST(LocalSearch, AnyWordAndWholePhrase) {
    TempDir dir;
    MakeFile(dir.file("beta.txt"), "only beta here");
    MakeFile(dir.file("both.txt"), "alpha, beta together");
    auto run = [&](bool any) {
        // With OrEnabled, any one of the comma-separated words is enough. Without it, only the
        // file holding the full text "alpha, beta" matches.
        return Links(RunLocal({dir.path()}, "alpha, beta", [any](TFinderOpts& s) { s.OrEnabled = any; }));
    };
    EXPECT_EQ(run(true), (std::vector<std::string>{dir.file("beta.txt"), dir.file("both.txt")}));
    EXPECT_EQ(run(false), (std::vector<std::string>{dir.file("both.txt")}));
}

TEST(LocalSearch, FileNameMode) {
    TempDir dir;
    for (const char* name :
         {"report.txt", "REPORT.md", "report", "myreport.txt", "sub/report.pdf", ".report.txt"})
        MakeFile(dir.file(name), "x");
    auto names = [&](bool subfolders) {
        return Links(RunLocal({dir.path()}, "report", [subfolders](TFinderOpts& s) {
            s.LocSearch_SearchFilename = true;
            s.LocSearch_IncSubDirs = subfolders;
            s.LocSearch_Hidden = false;
        }));
    };
    // Without subfolders, names match regardless of case. A name with or without an extension can
    // match. "myreport.txt" does not match, and ".report.txt" is hidden. Allowing subfolders adds
    // sub/report.pdf, making four.
    EXPECT_EQ(names(false),
              (std::vector<std::string>{dir.file("REPORT.md"), dir.file("report"), dir.file("report.txt")}));
    EXPECT_EQ(names(true).size(), 4u);
    const TRunOutcome o =
        RunLocal({dir.path()}, "report.txt", [](TFinderOpts& s) { s.LocSearch_SearchFilename = true; });
    ASSERT_EQ(o.records.size(), 1u);
    EXPECT_EQ(o.records[0].Description.substr(0, 12), "report.txt\r\n");

    const TRunOutcome refused =
        RunLocal({dir.path()}, "sub/report", [](TFinderOpts& s) { s.LocSearch_SearchFilename = true; });
    EXPECT_FALSE(refused.ok);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->Kind, EFindFileError::InvalidFilename);
}

// Hidden files are those whose names begin with ".": the "Hidden" option finds them and
// searches hidden folders; without it they are passed over.
TEST(LocalSearch, HiddenOptionSeesDotNames) {
    TempDir dir;
    // The files are ".b.txt" at the top, ".cfg/c.txt" inside a hidden folder, and "sub/.d.txt"
    // inside a visible one.
    for (const char* name : {"a.txt", ".b.txt", ".cfg/c.txt", "sub/.d.txt"})
        MakeFile(dir.file(name), "a needle here");
    auto found = [&](bool hidden) {
        return Links(RunLocal({dir.path()}, "needle", [hidden](TFinderOpts& s) {
            s.LocSearchMasks = "*.txt";
            s.LocSearch_Hidden = hidden;
        }));
    };
    EXPECT_EQ(found(false), std::vector<std::string>{dir.file("a.txt")});
    // With the option on, all four are found, in the order listed.
    EXPECT_EQ(found(true), (std::vector<std::string>{dir.file(".b.txt"), dir.file("a.txt"),
                                                     dir.file(".cfg/c.txt"), dir.file("sub/.d.txt")}));
}

// A text file written in the interface language's single-byte charset (not UTF-8) is found by
// a word typed in any letter case, and its context reads as the text it is.
TEST(LocalSearch, LegacyCharsetFilesAreReadInTheLanguagesCharset) {
    TempDir dir;
    // "Отчёт ПРИВЕТ мир!" in windows-1251, and "CAFÉ au lait!" in windows-1252; a context runs
    // from a match near the start up to the last byte but one.
    MakeFile(dir.file("old.txt"), "\xce\xf2\xf7\xb8\xf2 \xcf\xd0\xc8\xc2\xc5\xd2 \xec\xe8\xf0!");
    MakeFile(dir.file("new.txt"), "привет в UTF-8!");
    MakeFile(dir.file("west.txt"), "CAF\xc9 au lait!");
    // Unlike RunLocal, this run sets no log and keeps the other defaults, changing only the mask
    // and LegacyCharset.
    auto run = [&](const std::string& keywords, const std::string& charset) {
        TempDir logDir;
        TFinderOpts settings;
        settings.LocSearchMasks = "*.txt";
        TSessionTree tree;
        TSessionNode* folder = TSearchRun::CreateFolder(tree, keywords, "Local files", "Local", 3);
        TLocalSearchRun local(tree);
        local.OneFileSystem = false;
        local.LegacyCharset = charset;
        EXPECT_TRUE(RunToEnd(local, settings, keywords, std::vector<std::string>{dir.path()}, folder));
        std::vector<std::pair<std::string, std::string>> hits;
        for (int i = 0; i < folder->ChildCount(); ++i)
            hits.emplace_back(folder->Child(i)->Record()->Link, folder->Child(i)->Record()->Description);
        return hits;
    };
    using Hits = std::vector<std::pair<std::string, std::string>>;
    // UTF-8 files are still matched when a legacy charset is set, and the legacy file's context is
    // shown in UTF-8.
    EXPECT_EQ(run("Привет", "windows-1251"), (Hits{{dir.file("new.txt"), "...привет в UTF-8..."},
                                                   {dir.file("old.txt"), "...ПРИВЕТ мир..."}}));
    // The keyword is given in mixed case and still matches the legacy file.
    EXPECT_EQ(run("отчЁт", "windows-1251"), (Hits{{dir.file("old.txt"), "...Отчёт ПРИВЕТ мир..."}}));
    // With no charset, only files in UTF-8 are read as text that can match.
    EXPECT_EQ(run("Привет", ""), (Hits{{dir.file("new.txt"), "...привет в UTF-8..."}})) << "UTF-8 only";
    EXPECT_EQ(run("café", "windows-1252"), (Hits{{dir.file("west.txt"), "...CAFÉ au lait..."}}));
    EXPECT_TRUE(run("café", "windows-1251").empty()) << "é has no byte in windows-1251";
}

TEST(LocalSearch, PerDriveAndTotalLimits) {
    TempDir one, two;
    for (int i = 0; i < 50; ++i) {
        // The names f100 to f149 have equal lengths, so f119 is the 20th name in the order
        // expected.
        const std::string name = "f" + std::to_string(100 + i) + ".txt";
        MakeFile(one.file(name), "hit");
        MakeFile(two.file(name), "hit");
    }
    const TRunOutcome o = RunLocal({one.path(), two.path()}, "hit", [](TFinderOpts& s) {
        s.MaxLResPerDisk = 20;
        s.MaxLResults = 30;
    });
    // Each folder stops at its limit of 20: records 0 to 19 come from the first folder and 20 to
    // 39 from the second.
    ASSERT_EQ(o.records.size(), 40u);
    EXPECT_EQ(o.records[19].Link, one.file("f119.txt"));
    EXPECT_EQ(o.records[20].Link, two.file("f100.txt"));
    EXPECT_NE(o.log.find("Local search completed with 40 files found"), std::string::npos) << o.log;
    // Scores fall with the drive's count: 99, 99, 95, 90, ... 10.
    const int expected[] = {99, 99, 95, 90};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(o.records[static_cast<size_t>(i)].Score, expected[i]);
    EXPECT_EQ(o.records[19].Score, 10);
    EXPECT_EQ(o.records[20].Score, 99);
}

TEST(LocalSearch, StopFromAnotherHandlerEndsTheRunKeepingRecords) {
    TempDir dir;
    for (int i = 0; i < 30; ++i)
        MakeFile(dir.file("d" + std::to_string(i) + "/f.txt"), "hit");
    TFinderOpts settings;
    settings.LocSearchMasks = "*";
    settings.MaxLResPerDisk = 1000;
    TSessionTree tree;
    TSessionNode* folder = TSearchRun::CreateFolder(tree, "hit", "Local files", "Local", 3);
    TLocalSearchRun run(tree);
    // The handler runs during the run and receives the folder and the new node. It calls Stop()
    // once the folder holds three records.
    QObject::connect(&run, &TLocalSearchRun::RecordAdded, &run, [&run](TSessionNode* f, TSessionNode*) {
        if (f->ChildCount() == 3)
            run.Stop();
    });
    // A stopped run still counts as completed. The records added before the stop stay, and no
    // further record is added after the third.
    ASSERT_TRUE(RunToEnd(run, settings, "hit", std::vector<std::string>{dir.path()}, folder));
    EXPECT_TRUE(run.WasStopped());
    EXPECT_EQ(folder->ChildCount(), 3);
}

TEST(CliLocal, JsonRecordsAndExitCodes) {
    TempDir dir;
    MakeFile(dir.file("notes.txt"), "Привет, мир!");
    MakeFile(dir.file("other.log"), "привет");
    const CliResult r =
        RunCli({"local", "--keywords", "ПРИВЕТ", "--in", dir.path(), "--masks", "*.txt", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The JSON nests result folders under "folders"; each folder carries its own fields and a
    // "records" array.
    const QJsonObject folder = QJsonDocument::fromJson(QByteArray::fromStdString(r.out))
                                   .object()[QStringLiteral("folders")]
                                   .toArray()[0]
                                   .toObject();
    EXPECT_EQ(folder[QStringLiteral("Package")].toString(), QStringLiteral("Local files"));
    const QJsonArray records = folder[QStringLiteral("records")].toArray();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].toObject()[QStringLiteral("Link")].toString().toStdString(), dir.file("notes.txt"));
    EXPECT_EQ(records[0].toObject()[QStringLiteral("Description")].toString(),
              QStringLiteral("...Привет, мир..."));
    EXPECT_TRUE(records[0].toObject()[QStringLiteral("LocalFile")].toBool());

    // An absent folder or a slash in --names mode ends with exit code 1. A missing --keywords or a
    // --max of 0 ends with exit code 2.
    EXPECT_EQ(RunCli({"local", "--keywords", "x", "--in", dir.file("absent")}).exitCode, 1);
    EXPECT_EQ(RunCli({"local", "--keywords", "a/b", "--names", "--in", dir.path()}).exitCode, 1);
    EXPECT_EQ(RunCli({"local", "--in", dir.path()}).exitCode, 2);
    EXPECT_EQ(RunCli({"local", "--keywords", "x", "--in", dir.path(), "--max", "0"}).exitCode, 2);
}
