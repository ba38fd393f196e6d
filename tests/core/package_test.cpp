// SPDX-License-Identifier: GPL-3.0-or-later
// Engine packages: the maker's archive and descriptor, and the installer against crafted
// archives from strangers (paths that climb out, links, bombs, repeated names, damaged
// descriptors), each refused with nothing written outside the package folder.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>
#include <cstdlib>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include "TestSupport.h"
#include "core/authoring/PackageInstaller.h"
#include "core/authoring/PackageMaker.h"
#include "core/authoring/PackageReader.h"
#include "core/engines/CategoryLibrary.h"
#include "core/shell/FileUtil.h"

namespace {
// One entry of a hand-built archive: its name goes in byte for byte, its content as given, and an
// optional Unix mode (file type and permissions) lets a test mark the entry as a link, a pipe or a
// folder.
struct TCraftedEntry {
    TCraftedEntry(std::string name, std::string bytes, std::optional<uint32_t> mode = {})
        : Name(std::move(name)), Bytes(std::move(bytes)), UnixMode(mode) {}
    std::string Name;
    std::string Bytes;
    std::optional<uint32_t> UnixMode; // external attributes; none: libzip's default
};

// Writes a zip archive entry by entry as given, whatever the names say.
void WriteZip(const std::string& path, const std::vector<TCraftedEntry>& entries, int level = 9) {
    int error = 0;
    // ZIP_TRUNCATE lets a test reuse one path, as crafted.vnp is reused in the loop below, and get
    // a fresh archive each time instead of entries added to the last one.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const TCraftedEntry& e : entries) {
        // With freep 0 libzip does not take the buffer, and it reads the bytes only when the
        // archive is written at zip_close, so `entries` must outlive that call.
        zip_source_t* source = zip_source_buffer(archive, e.Bytes.data(), e.Bytes.size(), 0);
        // Names are handed over unchanged, so climbing, absolute and backslash names are stored
        // exactly as the test wrote them.
        const zip_int64_t index = zip_file_add(archive, e.Name.c_str(), source, ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0) << e.Name;
        // Level 9 by default; tests with large payloads pass 1, which compresses faster.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, level);
        // Unix attributes sit in the upper 16 bits of the 32-bit external attributes, hence the
        // shift; S_IFLNK | 0777, for example, ends up in bits 16 to 31 with the lower half zero.
        if (e.UnixMode)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             *e.UnixMode << 16);
    }
    // The archive is built and written only here, so an error from any entry's data shows up at
    // this point.
    ASSERT_EQ(zip_close(archive), 0);
}

// A CRLF descriptor with a [Package] section and, unless `extra` replaces it, a [Categories]
// section naming Demo; the name goes in unescaped so that tests can use slashes, backslashes,
// colons or nothing at all.
std::string Descriptor(const std::string& name, const std::string& extra = "[Categories]\r\n0=Demo\r\n") {
    return "[Package]\r\nName=" + name + "\r\nContacts=http://example.org\r\nComments=c\r\nVersion=3\r\n" +
           extra;
}

// Rewrites every declared uncompressed size of the archive (local and central headers) to
// `size`, as a bomb would declare it.
void DeclareSizes(const std::string& path, uint32_t size) {
    std::string bytes = ReadFileBytes(path);
    // Stores `size` little-endian in four bytes at `at`; 100, for example, becomes the bytes 64 00
    // 00 00 in hex.
    auto put = [&](size_t at) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    };
    // Looks for zip header signatures at every offset; a local header (PK\3\4) holds the
    // uncompressed size at offset 22, a central directory entry (PK\1\2) at offset 24, and the
    // 46-byte bound (a central header's fixed size) keeps both writes inside the buffer.
    for (size_t at = 0; at + 46 <= bytes.size(); ++at) {
        if (bytes.compare(at, 4, std::string("PK\3\4", 4)) == 0)
            put(at + 22);
        else if (bytes.compare(at, 4, std::string("PK\1\2", 4)) == 0)
            put(at + 24);
    }
    // Only the declared sizes change; the compressed data and the checksum stay as they were, so
    // extraction still inflates the full content.
    WriteFileBytes(path, bytes);
}

// Every file and folder below `root` with its content (large files by size and checksum,
// so that a failure prints short).
std::map<std::string, std::string> Snapshot(const std::string& root) {
    // Keyed by full path, so two snapshots compare as sorted sets and a failed EXPECT_EQ prints
    // the entries that differ.
    std::map<std::string, std::string> files;
    // Hidden and System are included so that dot-folders such as .install-… and .replaced-… are
    // counted too; NoDotAndDotDot leaves out the entries for the folder itself and its parent.
    QDirIterator it(QString::fromStdString(root),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Entries that are not regular files, folders above all, record only that they exist.
        if (!QFileInfo(path).isFile()) {
            files[path.toStdString()] = "<dir>";
            continue;
        }
        const std::string bytes = ReadFileBytes(path.toStdString());
        // Content under 256 bytes is kept as it is; larger content is summarised, so a 9 MiB file
        // shows as "<9437184 bytes, hash>", and equal hashes within one run stand for equal bytes.
        files[path.toStdString()] = bytes.size() < 256
                                        ? bytes
                                        : "<" + std::to_string(bytes.size()) + " bytes, " +
                                              std::to_string(std::hash<std::string>{}(bytes)) + ">";
    }
    return files;
}

// Real engine content: a fresh engine with this main URL and a search script holding the keyword
// placeholder, serialised by SaveEngine.
std::string EngineBytes(const std::string& url) {
    TEngine engine = NewEngine();
    engine.MainURL = url;
    engine.Script = url + "/?q=<%SEARCHKEYWORDS%>";
    std::string bytes;
    SaveEngine(bytes, engine);
    return bytes;
}

std::string CategoryBytes(const std::vector<std::string>& engines) {
    TCatEntry category = NewCategory();
    TCatEngineList entries;
    for (const std::string& e : engines) {
        auto entry = std::make_unique<TCatEngineEntry>();
        entry->EngineName = e;
        entry->EngineURL = "http://" + e + ".example.org";
        entry->Used = true;
        entries.push_back(std::move(entry));
    }
    std::string bytes;
    SaveCategory(bytes, category, entries);
    return bytes;
}

// A user's data folder and a private temporary folder that the installer must leave as it found them.
class PackageInstall : public ::testing::Test {
protected:
    // Points TMPDIR into the test's own folder, so that Snapshot(tmp()) can see whatever temporary
    // files the installer leaves behind, and saves the old value for TearDown.
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        if (old)
            m_oldTmp = old;
        // The folder has to exist before TMPDIR names it.
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tmp())));
        setenv("TMPDIR", tmp().c_str(), 1);
        // A user library with its own UserMade folder and Categories.ini, which the tests expect
        // installations to leave untouched.
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(appPath() + "Data/Engines/UserMade")));
        WriteFileBytes(appPath() + "Data/Engines/Categories.ini", "UserMade\\Mine\r\n");
    }
    // Restores TMPDIR, or removes it if it was unset, so later tests in the same process see the
    // environment as it was.
    void TearDown() override {
        if (m_oldTmp)
            setenv("TMPDIR", m_oldTmp->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    // Ends with a slash because installed() and the installer append "Data/…" directly.
    std::string appPath() const { return m_root.file("user/"); }
    std::string tmp() const { return m_root.file("tmp"); }
    std::string package(const std::string& name) const { return m_root.file(name); }
    std::string installed(const std::string& relative) const {
        return appPath() + "Data/Engines/" + relative;
    }

    // Installs and returns the failure (None on success).
    TPackageFailure Install(const std::string& path, TInstallResult* out = nullptr, bool replace = false) {
        TPackageReader reader;
        // A file the reader cannot open fails here (NotFound, NotZip, not a regular file) before
        // any installation starts.
        if (!reader.OpenFile(path))
            return reader.Failure();
        TInstallResult result;
        // `replace` is the consent to overwrite a folder that is already installed under the same
        // name.
        InstallPackageFiles(reader, appPath(), result, replace);
        // Copied out only on request, for tests that check ReplacedKeptIn or the failure's text.
        if (out)
            *out = result;
        return result.Failure;
    }

    // user/, tmp and the package files sit side by side in this one folder, so
    // Snapshot(m_root.path()) sees all three.
    TempDir m_root;
    // Tells an unset TMPDIR apart from one set to an empty string.
    std::optional<std::string> m_oldTmp;
};

TEST_F(PackageInstall, InstallsIntoThePackageFolderAndLeavesNothingElse) {
    const std::string path = package("demo.vnp");
    WriteZip(path, {{"Demo.vnc", CategoryBytes({"A"})},
                    {"A.vse", EngineBytes("http://a.example.org")},
                    {"VTPACKAGE.INI", Descriptor("Shared")}});
    const auto before = Snapshot(appPath());
    TInstallResult result;
    ASSERT_EQ(Install(path, &result).Problem, TPackageProblem::None) << result.Failure.Describe();

    auto after = Snapshot(appPath());
    // Erasing the expected new paths must leave `after` equal to `before`, so nothing else was
    // added, changed or removed, Categories.ini included.
    for (const char* name : {"Demo.vnc", "A.vse", "VTPACKAGE.INI"})
        EXPECT_EQ(after.erase(installed(std::string("Shared/") + name)), 1u) << name;
    EXPECT_EQ(after.erase(installed("Shared")), 1u);
    EXPECT_EQ(after, before) << "only the package folder is new";
    // Every temporary file the installation made under TMPDIR has been removed.
    EXPECT_TRUE(Snapshot(tmp()).empty());

    std::vector<std::string> engines;
    // "Shared\Demo" is the folder and the category joined by a backslash; it must resolve to the
    // one engine A, and that file must exist.
    ASSERT_TRUE(CategoryEngineFiles(appPath(), "Shared\\Demo", engines));
    ASSERT_EQ(engines.size(), 1u);
    EXPECT_TRUE(FileExists(engines[0]));
}

TEST_F(PackageInstall, EntryPathsAreReducedToBareNames) {
    const std::string path = package("climb.vnp");
    WriteZip(path, {{"../../../escaped.vse", "1"},
                    {"/etc/absolute.vse", "2"},
                    {"C:\\Windows\\drive.vse", "3"},
                    {"..\\..\\backslash.vse", "4"},
                    {"deep/folder/vtpackage.ini", Descriptor("Climb")}});
    // Snapshot of the whole root, not just the user folder, so a file written above it through
    // "../../.." would also be counted.
    const auto before = Snapshot(m_root.path());
    ASSERT_EQ(Install(path).Problem, TPackageProblem::None);
    auto after = Snapshot(m_root.path());
    int added = 0;
    for (const auto& [file, bytes] : after)
        if (!before.count(file)) {
            // rfind(prefix, 0) == 0 is a starts-with test.
            EXPECT_EQ(file.rfind(installed("Climb"), 0), 0u) << file << " lies outside the package folder";
            ++added;
        }
    EXPECT_EQ(added, 6); // the folder and its five files
    // Every name keeps only its last part after "/" or "\", so "deep/folder/vtpackage.ini" is
    // still found as the descriptor.
    EXPECT_EQ(ReadFileBytes(installed("Climb/escaped.vse")), "1");
    EXPECT_EQ(ReadFileBytes(installed("Climb/drive.vse")), "3");
    EXPECT_EQ(ReadFileBytes(installed("Climb/backslash.vse")), "4");
}

TEST_F(PackageInstall, CraftedArchivesAreRefusedWithNothingWritten) {
    // One byte more than the limit for a single entry.
    const std::string ten = std::string(kMaxPackageEntryBytes + 1, 'x');
    std::vector<TCraftedEntry> many;
    // i runs from 0 up to kMaxPackageEntries inclusive, so there are kMaxPackageEntries + 1
    // engines plus the descriptor: two entries over the limit.
    for (size_t i = 0; i <= kMaxPackageEntries; ++i)
        many.push_back({"e" + std::to_string(i) + ".vse", "x"});
    many.push_back({"vtpackage.ini", Descriptor("Many")});
    struct Case {
        const char* what;
        std::vector<TCraftedEntry> entries;
        TPackageProblem expected;
    };
    // Each case expects its own kind: a folder entry "sub/" is refused, not skipped; "a/.." leaves
    // ".." as its bare name; "A.vse" and "a.VSE" collide when case is ignored; a descriptor name
    // with a separator, a colon, "..", or no name at all counts as damage; the name "standard" is
    // refused as the default library.
    const std::vector<Case> cases = {
        {"symbolic link",
         {{"link.vse", "/etc/passwd", S_IFLNK | 0777}, {"vtpackage.ini", Descriptor("P")}},
         TPackageProblem::NotAFile},
        {"named pipe",
         {{"pipe.vse", "", S_IFIFO | 0644}, {"vtpackage.ini", Descriptor("P")}},
         TPackageProblem::NotAFile},
        {"folder entry",
         {{"sub/", "", S_IFDIR | 0755}, {"vtpackage.ini", Descriptor("P")}},
         TPackageProblem::NotAFile},
        {"name of dots", {{"a/..", "x"}, {"vtpackage.ini", Descriptor("P")}}, TPackageProblem::BadEntryName},
        {"repeated bare name",
         {{"one/A.vse", "1"}, {"two/a.VSE", "2"}, {"vtpackage.ini", Descriptor("P")}},
         TPackageProblem::RepeatedName},
        {"too many entries", many, TPackageProblem::TooManyEntries},
        {"entry over the limit",
         {{"big.vse", ten}, {"vtpackage.ini", Descriptor("P")}},
         TPackageProblem::EntryTooLarge},
        {"no descriptor", {{"A.vse", "1"}}, TPackageProblem::Damaged},
        {"name with a backslash", {{"vtpackage.ini", Descriptor("a\\b")}}, TPackageProblem::Damaged},
        {"name of two dots", {{"vtpackage.ini", Descriptor("..")}}, TPackageProblem::Damaged},
        {"name with a slash", {{"vtpackage.ini", Descriptor("x/y")}}, TPackageProblem::Damaged},
        {"name with a colon", {{"vtpackage.ini", Descriptor("c:")}}, TPackageProblem::Damaged},
        {"empty name", {{"vtpackage.ini", Descriptor("")}}, TPackageProblem::Damaged},
        {"default library",
         {{"A.vse", "1"}, {"vtpackage.ini", Descriptor("standard")}},
         TPackageProblem::DefaultLibrary},
    };
    // `before` is taken before the first case; each case is compared with `withPackage`, which
    // includes the archive itself, and the last check proves that removing every archive brings
    // the tree back.
    const auto before = Snapshot(m_root.path());
    for (const Case& c : cases) {
        const std::string path = package("crafted.vnp");
        WriteZip(path, c.entries, 1);
        const auto withPackage = Snapshot(m_root.path());
        const TPackageFailure failure = Install(path);
        EXPECT_EQ(failure.Problem, c.expected) << c.what << ": " << failure.Describe();
        // Every refusal carries a description, whatever its kind.
        EXPECT_FALSE(failure.Describe().empty());
        EXPECT_EQ(Snapshot(m_root.path()), withPackage) << c.what;
        // Removing the archive brings the tree back to `before`, so each case starts from the same
        // state.
        std::remove(path.c_str());
    }
    EXPECT_EQ(Snapshot(m_root.path()), before);
}

// The headers of both archives claim 100 bytes per entry after DeclareSizes, so the limits can
// only trip on bytes counted during extraction: one entry a byte over the entry limit, or six
// entries of 9 MiB, 54 MiB in all, which the test expects to exceed the package limit.
TEST_F(PackageInstall, SizesAreCountedWhileExtractingWhateverTheArchiveDeclares) {
    const std::string oneBig = package("one.vnp");
    WriteZip(oneBig,
             {{"vtpackage.ini", Descriptor("Bomb")}, {"big.vse", std::string(kMaxPackageEntryBytes + 1, 0)}},
             1);
    DeclareSizes(oneBig, 100);
    const std::string manyBig = package("many.vnp");
    std::vector<TCraftedEntry> entries = {{"vtpackage.ini", Descriptor("Bomb")}};
    // Zero bytes compress to very little, so the archives on disk stay small while they inflate to
    // the full size.
    const std::string nine(9 * 1024 * 1024, 0);
    for (int i = 0; i < 6; ++i)
        entries.push_back({"part" + std::to_string(i) + ".vse", nine});
    WriteZip(manyBig, entries, 1);
    DeclareSizes(manyBig, 100);

    const auto before = Snapshot(m_root.path());
    TPackageReader declared;
    // Opening judges the declared sizes only, so it has to succeed here.
    ASSERT_TRUE(declared.OpenFile(oneBig)) << "the declared sizes look harmless";
    EXPECT_EQ(Install(oneBig).Problem, TPackageProblem::EntryTooLarge);
    EXPECT_EQ(Install(manyBig).Problem, TPackageProblem::PackageTooLarge);
    EXPECT_EQ(Snapshot(m_root.path()), before);
}

TEST_F(PackageInstall, MissingValuesReadAsErrorAndInstallNormally) {
    const std::string path = package("plain.vnp");
    // The descriptor has no Contacts, Comments or Version lines.
    WriteZip(path, {{"A.vse", "1"}, {"vtpackage.ini", "[Package]\r\nName=Plain\r\n[Categories]\r\n0=A\r\n"}});
    TPackageReader reader;
    ASSERT_TRUE(reader.OpenFile(path));
    // Missing values read back as "ERROR", and the installation still succeeds.
    EXPECT_EQ(reader.Info().Version, "ERROR");
    EXPECT_EQ(reader.Info().Contacts, "ERROR");
    EXPECT_EQ(Install(path).Problem, TPackageProblem::None);
    EXPECT_TRUE(FileExists(installed("Plain/A.vse")));
}

TEST_F(PackageInstall, NotAZipArchive) {
    const std::string path = package("text.vnp");
    WriteFileBytes(path, "this is no archive");
    const TPackageFailure failure = Install(path);
    // A file that is not a zip archive still gets a non-empty detail.
    EXPECT_EQ(failure.Problem, TPackageProblem::NotZip);
    EXPECT_NE(failure.Detail, "");
    // A path that does not exist fails with NotFound, before any archive is read.
    EXPECT_EQ(Install(package("absent.vnp")).Problem, TPackageProblem::NotFound);
}

TEST_F(PackageInstall, ReplacingNeedsConsentAndKeepsTheReplacedFolderAside) {
    // mkpath on this path makes second.vse a folder, a name the package wants for a file.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(installed("Again/second.vse"))));
    WriteFileBytes(installed("Again/first.vse"), "old first");
    WriteFileBytes(installed("Again/keep.vse"), "not in the package");
    const std::string path = package("again.vnp");
    WriteZip(
        path,
        {{"first.vse", "new first"}, {"second.vse", "new second"}, {"vtpackage.ini", Descriptor("again")}});
    const auto before = Snapshot(m_root.path());
    // The lower-case name "again" in the descriptor matches the existing folder Again, so without
    // consent nothing changes.
    EXPECT_EQ(Install(path).Problem, TPackageProblem::AlreadyInstalled) << "the same name, another case";
    EXPECT_EQ(Snapshot(m_root.path()), before);

    TInstallResult result;
    // The installed files keep the existing folder's spelling, Again.
    ASSERT_EQ(Install(path, &result, true).Problem, TPackageProblem::None) << result.Failure.Describe();
    EXPECT_EQ(ReadFileBytes(installed("Again/first.vse")), "new first");
    EXPECT_EQ(ReadFileBytes(installed("Again/second.vse")), "new second");
    // keep.vse is expected to stay in the new folder although the package does not list it.
    EXPECT_EQ(ReadFileBytes(installed("Again/keep.vse")), "not in the package");
    // The replaced folder is kept whole, hidden in the library.
    ASSERT_NE(result.ReplacedKeptIn, "");
    // The kept folder's path starts with the library path and ".replaced-Again-"; the rest of the
    // name is not checked.
    EXPECT_EQ(result.ReplacedKeptIn.rfind(installed(".replaced-Again-"), 0), 0u) << result.ReplacedKeptIn;
    EXPECT_EQ(ReadFileBytes(result.ReplacedKeptIn + "/first.vse"), "old first");
    EXPECT_TRUE(DirExists(result.ReplacedKeptIn + "/second.vse"));
    // A second replacement succeeds even with the earlier .replaced- folder still in the library.
    ASSERT_EQ(Install(path, nullptr, true).Problem, TPackageProblem::None)
        << "installing twice replaces again";
    EXPECT_TRUE(Snapshot(tmp()).empty());
}

// A failed installation names what went wrong as a kind, which the windows put into the
// interface language; the command line keeps the words.
TEST_F(PackageInstall, AFileWhereThePackageFolderGoesFailsWithItsKind) {
    // installed("") is the library folder itself, Data/Engines/.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(installed(""))));
    // A plain file takes the path the package folder needs; even with consent to replace (below),
    // the installation fails with kind NotAFolderThere and the file is left as it was.
    WriteFileBytes(installed("Blocked"), "a file, not a folder");
    const std::string path = package("blocked.vnp");
    WriteZip(path, {{"one.vse", "engine"}, {"vtpackage.ini", Descriptor("Blocked")}});
    const TPackageFailure failure = Install(path, nullptr, true);
    EXPECT_EQ(failure.Problem, TPackageProblem::InstallFailed);
    EXPECT_EQ(failure.DetailKind, TErrorKind::NotAFolderThere);
    // The description holds the kind's wording in English.
    EXPECT_NE(failure.Describe().find("something other than a folder is there"), std::string::npos)
        << failure.Describe();
    EXPECT_EQ(ReadFileBytes(installed("Blocked")), "a file, not a folder");
}

// These names clash with the user's own library: UserMade and Categories.ini in any case, and a
// dot name like the installer's hidden folders. All are refused even with consent to replace,
// although IsValidPackageFolderName accepts "UserMade".
TEST_F(PackageInstall, NamesOfTheUsersOwnLibraryAreRefused) {
    WriteFileBytes(installed("UserMade/A.vse"), "mine");
    const auto before = Snapshot(m_root.path());
    for (const char* name : {"UserMade", "usermade", "Categories.ini", "CATEGORIES.INI", ".hidden"}) {
        const std::string path = package("own.vnp");
        WriteZip(path, {{"A.vse", "stranger's"}, {"vtpackage.ini", Descriptor(name)}});
        const auto withPackage = Snapshot(m_root.path());
        EXPECT_EQ(Install(path, nullptr, true).Problem, TPackageProblem::UserLibraryName) << name;
        EXPECT_EQ(Snapshot(m_root.path()), withPackage) << name;
        std::remove(path.c_str());
    }
    EXPECT_EQ(Snapshot(m_root.path()), before);
    EXPECT_EQ(ReadFileBytes(installed("UserMade/A.vse")), "mine");
}

TEST_F(PackageInstall, ACutShortInstallationIsClearedByTheNext) {
    // One killed while unpacking, one killed between its two renames (the old folder waits in
    // it and its place is empty), and one of a process still running, which stays.
    const std::string unpacking = installed(".install-999999999-aaaaaa");
    // The first two folders carry process numbers taken as not running; previous-Old inside the
    // second one is an old package named Old, which the next installation is expected to move back
    // to installed("Old").
    const std::string swapping = installed(".install-999999998-bbbbbb");
    // This test's own process id, so the folder counts as belonging to a live installation and has
    // to stay.
    const std::string running = installed(".install-" + std::to_string(::getpid()) + "-cccccc");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(unpacking + "/package")));
    WriteFileBytes(unpacking + "/package/half.vse", "half");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(swapping + "/previous-Old")));
    WriteFileBytes(swapping + "/previous-Old/old.vse", "old package");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(running)));

    const std::string path = package("next.vnp");
    WriteZip(path, {{"A.vse", "a"}, {"vtpackage.ini", Descriptor("Next")}});
    // The cleanup happens as part of an ordinary installation of an unrelated package.
    ASSERT_EQ(Install(path).Problem, TPackageProblem::None);
    EXPECT_FALSE(DirExists(unpacking));
    EXPECT_FALSE(DirExists(swapping));
    EXPECT_EQ(ReadFileBytes(installed("Old/old.vse")), "old package") << "put back in its place";
    EXPECT_TRUE(DirExists(running));
    EXPECT_EQ(ReadFileBytes(installed("Next/A.vse")), "a");
}

TEST_F(PackageInstall, EntriesWithoutAFileTypeInTheirModeAreFiles) {
    // Common tools (Python's zipfile.writestr) store bare permissions, no file type.
    const std::string path = package("bare.vnp");
    // 0600 and 0644 hold permissions only, with no file-type bits, and must still count as regular
    // files.
    WriteZip(path, {{"A.vse", "a", 0600}, {"vtpackage.ini", Descriptor("Bare"), 0644}});
    TInstallResult result;
    ASSERT_EQ(Install(path, &result).Problem, TPackageProblem::None) << result.Failure.Describe();
    EXPECT_EQ(ReadFileBytes(installed("Bare/A.vse")), "a");
}

TEST_F(PackageInstall, OnlyRegularFilesAreOpened) {
    const std::string zero = package("zero.vnp");
    // The package path is a link to /dev/zero; OpenFile looks at what the link points to and
    // refuses a device.
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    TPackageReader reader;
    EXPECT_FALSE(reader.OpenFile(zero));
    EXPECT_NE(reader.Failure().Describe().find("not a regular file"), std::string::npos)
        << reader.Failure().Describe();
}

TEST(PackageFormat, DescriptorReading) {
    // A ';' comment line, a lower-case [package] header, padding around the key and value, and
    // mixed \n and \r\n line ends; an empty Contacts stays empty, while the absent Comments and
    // Version become kMissingValue.
    const TPackageInfo info =
        ReadPackageDescriptor("; note\n[package]\n name = Mine \nContacts=\n[Categories]\n"
                              "0=Web\r\n1=News\r\n[Files]\r\n0=Web.vnc\r\n");
    EXPECT_EQ(info.Name, "Mine");
    EXPECT_EQ(info.Contacts, "");
    EXPECT_EQ(info.Comments, kMissingValue);
    EXPECT_EQ(info.Version, kMissingValue);
    EXPECT_EQ(info.Categories, (std::vector<std::string>{"Web", "News"}));
    EXPECT_EQ(info.Files, (std::vector<std::string>{"Web.vnc"}));
}

TEST(PackageFormat, Names) {
    // Spaces, inner dots and even the user library's name pass the name check; empty names, "."
    // and "..", either separator and a colon fail.
    for (const char* ok : {"Mine", "user package", "UserMade", "a.b"})
        EXPECT_TRUE(IsValidPackageFolderName(ok)) << ok;
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "c:"})
        EXPECT_FALSE(IsValidPackageFolderName(bad)) << bad;
    EXPECT_FALSE(IsValidPackageName("a|b"));
    EXPECT_FALSE(IsValidPackageName(""));
    EXPECT_TRUE(IsValidPackageName("user package"));
    EXPECT_EQ(WithExactExtension("pack", ".vnp"), "pack.vnp");
    EXPECT_EQ(WithExactExtension("pack.vnp", ".vnp"), "pack.vnp");
    // The extension comparison is case-sensitive, so "pack.VNP" gains a second extension.
    EXPECT_EQ(WithExactExtension("pack.VNP", ".vnp"), "pack.VNP.vnp");
}

class PackageMaker : public ::testing::Test {
protected:
    // Writes name.vnc, name.ico if asked, and one .vse per engine into m_dir, and returns the .vnc
    // path.
    std::string category(const std::string& name, const std::vector<std::string>& engines, bool icon) {
        const std::string path = m_dir.file(name + ".vnc");
        WriteFileBytes(path, CategoryBytes(engines));
        if (icon)
            WriteFileBytes(m_dir.file(name + ".ico"), "icon of " + name);
        for (const std::string& e : engines)
            WriteFileBytes(m_dir.file(e + ".vse"), EngineBytes("http://" + e + ".example.org"));
        return path;
    }
    static TPackageInfo values() {
        TPackageInfo v;
        v.Name = "user package";
        v.Contacts = "http://example.org";
        // The characters < & > are expected in the descriptor as they are, with no escaping.
        v.Comments = "<comments & copyrights>";
        v.Version = "7";
        return v;
    }
    TempDir m_dir;
};

TEST_F(PackageMaker, EntriesInOrderAndTheDescriptorAsWritten) {
    const std::string demo = category("Demo", {"A", "B"}, true);
    const std::string out = m_dir.file("pack.vnp");
    TPackageMakeResult result;
    ASSERT_TRUE(MakePackage(out, values(), {demo}, result)) << result.Failure.Describe();

    TPackageReader reader;
    ASSERT_TRUE(reader.OpenFile(out)) << reader.Failure().Describe();
    std::vector<std::string> names;
    for (const TPackageEntry& e : reader.Entries())
        names.push_back(e.ArchiveName);
    // The expected order is the category, its icon, its engines (B before A, although the category
    // lists A first), and the descriptor last.
    EXPECT_EQ(names, (std::vector<std::string>{"Demo.vnc", "Demo.ico", "B.vse", "A.vse", "vtpackage.ini"}));
    std::string descriptor;
    ASSERT_TRUE(reader.ReadEntry(reader.Entries().back(), descriptor));
    // [Files] lists every archived file except the descriptor, numbered from 0, with CRLF line
    // ends.
    EXPECT_EQ(descriptor, "[Package]\r\nName=user package\r\nContacts=http://example.org\r\n"
                          "Comments=<comments & copyrights>\r\nVersion=7\r\n[Categories]\r\n0=Demo\r\n"
                          "[Files]\r\n0=Demo.vnc\r\n1=Demo.ico\r\n2=B.vse\r\n3=A.vse\r\n");
    std::string icon;
    ASSERT_TRUE(reader.ReadEntry(reader.Entries()[1], icon));
    EXPECT_EQ(icon, "icon of Demo");

    int error = 0;
    // Opened with libzip directly to check that entry 0, Demo.vnc, is deflated rather than stored.
    zip_t* archive = zip_open(out.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(archive, 0, 0, &st), 0);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    zip_discard(archive);
}

TEST_F(PackageMaker, MissingIconsSortedCategoriesAndRepeatedEngines) {
    const std::string zeta = category("Zeta", {"Z"}, false);
    const std::string alpha = category("Alpha", {"Y"}, false);
    // Sorted by name, with the repeated Zeta path dropped.
    const std::vector<std::string> sorted = SortedCategoryPaths({zeta, alpha, zeta});
    ASSERT_EQ(sorted, (std::vector<std::string>{alpha, zeta}));
    const std::string out = m_dir.file("two.vnp");
    TPackageMakeResult result;
    ASSERT_TRUE(MakePackage(out, values(), sorted, result));
    EXPECT_EQ(result.Descriptor.Categories, (std::vector<std::string>{"Alpha", "Zeta"}));
    // The descriptor lists an icon for each category although neither exists, while Archived
    // leaves the icons out.
    EXPECT_EQ(result.Descriptor.Files,
              (std::vector<std::string>{"Alpha.vnc", "Alpha.ico", "Y.vse", "Zeta.vnc", "Zeta.ico", "Z.vse"}));
    EXPECT_EQ(result.Archived,
              (std::vector<std::string>{"Alpha.vnc", "Y.vse", "Zeta.vnc", "Z.vse", "vtpackage.ini"}));

    // An engine shared by two categories of one folder stops the packaging; the old
    // package stays as it was.
    const std::string old = ReadFileBytes(out);
    // Shared uses engine Y from the same folder as Alpha; the failure names that engine's path,
    // and the earlier archive keeps its bytes.
    const std::string shared = category("Shared", {"Y"}, false);
    EXPECT_FALSE(MakePackage(out, values(), SortedCategoryPaths({alpha, shared}), result));
    EXPECT_EQ(result.Failure.Problem, TPackageMakeFailure::EngineTwice);
    EXPECT_EQ(result.Failure.Subject, m_dir.file("Y.vse"));
    EXPECT_EQ(ReadFileBytes(out), old);

    // Equal engine names from two folders would repeat a name in the archive.
    TempDir other;
    // Another folder's Y.vse gives the same bare name in the archive.
    WriteFileBytes(other.file("Other.vnc"), CategoryBytes({"Y"}));
    WriteFileBytes(other.file("Y.vse"), EngineBytes("http://other.example.org"));
    EXPECT_FALSE(MakePackage(out, values(), {alpha, other.file("Other.vnc")}, result));
    EXPECT_EQ(result.Failure.Problem, TPackageMakeFailure::NameTwice);

    // A category file that cannot be read, and an empty category list, fail with their own kinds.
    EXPECT_FALSE(MakePackage(out, values(), {m_dir.file("Absent.vnc")}, result));
    EXPECT_EQ(result.Failure.Problem, TPackageMakeFailure::CategoryUnreadable);
    EXPECT_FALSE(MakePackage(out, values(), {}, result));
    EXPECT_EQ(result.Failure.Problem, TPackageMakeFailure::NoCategories);
}
} // namespace
