// SPDX-License-Identifier: GPL-3.0-or-later
// Where program files and user files are: the engine library's two layers (the program's,
// read-only, under the user's), the user's data and state folders, dialog start folders.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/authoring/PackageInstaller.h"
#include "core/engines/CategoryChoice.h"
#include "core/engines/CategoryLibrary.h"
#include "core/shell/AppPaths.h"

namespace {
void writeCategory(const std::string& folder, const std::string& name,
                   const std::vector<std::string>& engines) {
    // The folder is made first so that SaveCategoryFile has somewhere to write; every engine
    // listed is marked Used. An ASSERT in this void helper ends only the helper, so the test
    // itself keeps running after a failed save.
    QDir().mkpath(QString::fromStdString(folder));
    TCatEntry c = NewCategory();
    TCatEngineList entries;
    for (const std::string& e : engines) {
        auto entry = std::make_unique<TCatEngineEntry>();
        entry->EngineName = e;
        entry->Used = true;
        entries.push_back(std::move(entry));
    }
    ASSERT_TRUE(SaveCategoryFile(folder + "/" + name + ".vnc", c, entries));
}

// Creates the parent folders first, so a path several levels deep such as "Standard/A.vse" can be
// written into an empty temporary folder.
void writeFile(const std::string& path, const std::string& bytes) {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    WriteFileBytes(path, bytes);
}

// An installed program (Standard: Web of A and B, Reference of A; an index naming a category
// that is gone) and a user's data folder (UserMade: Mine of M; an edited copy of Standard's B,
// in a folder of another letter case).
class LibraryLayers : public ::testing::Test {
protected:
    void SetUp() override {
        // The program layer is set through SetProgramDataPath, while the user's layer is handed to
        // each call as user(); the two TempDirs keep the two roots apart.
        SetProgramDataPath(m_program.path());
        writeCategory(programLib() + "Standard", "Web", {"A", "B"});
        writeCategory(programLib() + "Standard", "Reference", {"A"});
        writeFile(programLib() + "Standard/A.vse", "program A");
        writeFile(programLib() + "Standard/B.vse", "program B");
        // The index uses backslash keys and CRLF line ends, and it names "Standard\Gone", which
        // has no .vnc file in either layer.
        writeFile(programLib() + "Categories.ini",
                  "Standard\\Web\r\nStandard\\Gone\r\nStandard\\Reference\r\n");
        writeCategory(userLib() + "UserMade", "Mine", {"M"});
        writeFile(userLib() + "UserMade/M.vse", "user M");
        // The user's copy of B sits in "standard", lower case, so every lookup below has to match
        // package folders without regard to letter case.
        writeFile(userLib() + "standard/B.vse", "user's B");
    }
    // Resets the program data path to empty so that later tests do not resolve against a deleted
    // temporary folder.
    void TearDown() override { SetProgramDataPath({}); }

    std::string programLib() const { return m_program.path() + "/Data/Engines/"; }
    std::string userLib() const { return m_user.path() + "/Data/Engines/"; }
    // Each path ends in "/", and the expected values are built by plain concatenation onto these
    // roots.
    std::string user() const { return m_user.path() + "/"; }

    TempDir m_program;
    TempDir m_user;
};
} // namespace

TEST_F(LibraryLayers, UserFilesHideProgramFilesAndListsAreTheUnion) {
    struct Case {
        std::string package, engine, expected;
    };
    // Each case checks one layer rule. A exists only in the program, so the program's path is
    // returned. B exists in both, and the user's copy wins, spelled with the user's "standard". M
    // exists only in the user's layer. Absent exists nowhere, and it resolves into the user's
    // existing "standard" folder, so a new file would land in the user's layer.
    for (const Case& c : std::vector<Case>{{"Standard", "A", programLib() + "Standard/A.vse"},
                                           {"Standard", "B", userLib() + "standard/B.vse"},
                                           {"UserMade", "M", userLib() + "UserMade/M.vse"},
                                           {"Standard", "Absent", userLib() + "standard/Absent.vse"}})
        EXPECT_EQ(EngineFilePath(user(), c.package, c.engine), c.expected) << c.engine;
    // Web.vnc exists only in the program's layer, so the key resolves there even though the user
    // has a "standard" folder.
    EXPECT_EQ(CategoryFilePath(user(), "Standard\\Web"), programLib() + "Standard/Web.vnc");

    // The two layers' packages are merged into one name per folder, ignoring case. The merged name
    // is spelled as the user's folder, "standard", not as the program's "Standard".
    EXPECT_EQ(LibraryPackageNames(user()), (std::vector<std::string>{"UserMade", "standard"}));
    // The Standard categories come from the program's files but are keyed under the user's
    // spelling. "Gone" is listed in the index yet has no file, so it does not appear.
    EXPECT_EQ(AvailableCategoryKeys(user()),
              (std::vector<std::string>{"UserMade\\Mine", "standard\\Reference", "standard\\Web"}));

    std::vector<std::string> files;
    // The engines of a category are resolved one by one through the layers: A comes from the
    // program and B from the user's copy.
    ASSERT_TRUE(CategoryEngineFiles(user(), "Standard\\Web", files));
    EXPECT_EQ(files,
              (std::vector<std::string>{programLib() + "Standard/A.vse", userLib() + "standard/B.vse"}));
    // A category named by its file finds its engines through the layers too (the package maker).
    EXPECT_EQ(CategoryEngineFile(user(), programLib() + "Standard/Web.vnc", "B"),
              userLib() + "standard/B.vse");
    // A .vnc outside both libraries takes its engines from its own folder, even when that engine
    // name exists in the library.
    EXPECT_EQ(CategoryEngineFile(user(), m_program.path() + "/elsewhere/X.vnc", "B"),
              m_program.path() + "/elsewhere/B.vse");
}

TEST_F(LibraryLayers, TheProgramsIndexIsReadButOnlyTheUsersIsWritten) {
    // The program's index bytes are kept so the test can check later that no call changed them.
    const std::string programIndex = ReadFileBytes(programLib() + "Categories.ini");
    TCategoryIndex index = LoadCategoryIndex(user());
    ASSERT_TRUE(index.IndexFound);
    // The key "Standard\Gone" is dropped on load because its category file is missing, which
    // leaves two items.
    ASSERT_EQ(index.Items.size(), 2u);
    EXPECT_EQ(index.Items[0].Key, "Standard\\Web");
    EXPECT_EQ(index.Items[1].Key, "Standard\\Reference");
    // Even though an entry was dropped, the read-only index is not rewritten, and its bytes stay
    // the same.
    EXPECT_FALSE(index.IndexRewritten);
    EXPECT_EQ(ReadFileBytes(programLib() + "Categories.ini"), programIndex);

    // The write goes to the user's layer, and the program's index is still byte for byte the same.
    // Loading again then returns the user's order, so the user's index takes precedence over the
    // program's.
    ASSERT_TRUE(WriteCategoryIndexKeys(user(), {"UserMade\\Mine", "Standard\\Web"}));
    EXPECT_EQ(ReadFileBytes(programLib() + "Categories.ini"), programIndex);
    index = LoadCategoryIndex(user());
    ASSERT_EQ(index.Items.size(), 2u);
    EXPECT_EQ(index.Items[0].Key, "UserMade\\Mine");
    EXPECT_EQ(ReadCategoryIndexKeys(user()), (std::vector<std::string>{"UserMade\\Mine", "Standard\\Web"}));
}

TEST_F(LibraryLayers, AProgramFileIsWrittenAsTheUsersCopy) {
    // A path inside the program's library is mapped to the same relative path in the user's layer.
    // The user's "standard" spelling is reused rather than the program's "Standard".
    const std::string copy = WritableLibraryPath(user(), programLib() + "Standard/Reference.vnc");
    EXPECT_EQ(copy, userLib() + "standard/Reference.vnc");
    QDir().mkpath(QString::fromStdString(programLib() + "Extra"));
    const std::string fresh = WritableLibraryPath(user(), programLib() + "Extra/New.vse");
    EXPECT_EQ(fresh, userLib() + "Extra/New.vse");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(userLib() + "Extra")).isDir());
    const std::string outside = m_user.path() + "/elsewhere/X.vse";
    // Paths outside the program's library, and paths already in the user's layer, come back
    // unchanged.
    EXPECT_EQ(WritableLibraryPath(user(), outside), outside);
    EXPECT_EQ(WritableLibraryPath(user(), userLib() + "UserMade/M.vse"), userLib() + "UserMade/M.vse");

    // Without a program library apart from the user's, nothing is redirected.
    SetProgramDataPath(m_user.path());
    // Pointing the program data path at the user's own folder leaves no separate program root.
    // Lookups then fall back to the user's layer alone, keeping the user's folder spelling.
    EXPECT_EQ(ProgramEnginesRoot(user()), "");
    EXPECT_EQ(EngineFilePath(user(), "Standard", "A"), userLib() + "standard/A.vse");
}

TEST_F(LibraryLayers, APackageFolderLeadingIntoTheProgramsLibraryIsRefused) {
    // A package folder that does not exist is not treated as part of the default library.
    EXPECT_FALSE(IsDefaultLibraryPackage(user(), "Fresh"));
    // A symbolic link in the user's layer that leads into the program's Standard folder counts as
    // a default package, judged by where the link leads and not by its name.
    ASSERT_TRUE(QFile::link(QString::fromStdString(programLib() + "Standard"),
                            QString::fromStdString(userLib() + "Linked")));
    EXPECT_TRUE(IsDefaultLibraryPackage(user(), "Linked"));
}

TEST(UserFolders, DataDirArgumentThenEnvironmentThenXdg) {
    TempDir home;
    // The XDG variables are saved here and restored at the end, so the test can point them at its
    // own temporary folders.
    const QByteArray savedData = qgetenv("XDG_DATA_HOME"), savedState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(home.file("data")));
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(home.file("state")));
    qunsetenv("QUESTREL_DATA_DIR");

    // With no argument and no QUESTREL_DATA_DIR, the path is XDG_DATA_HOME plus "Questrel/".
    // Resolving it also creates Data/Engines/UserMade beneath it.
    EXPECT_EQ(ResolveUserDataPath(), home.file("data/Questrel/"));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(home.file("data/Questrel/Data/Engines/UserMade"))).isDir());
    qputenv("QUESTREL_DATA_DIR", QByteArray::fromStdString(home.file("env")));
    // QUESTREL_DATA_DIR replaces the XDG location, and a trailing "/" is added. An explicit
    // argument beats both, as the next line shows.
    EXPECT_EQ(ResolveUserDataPath(), home.file("env/"));
    EXPECT_EQ(ResolveUserDataPath(home.file("arg")), home.file("arg/"));
    qunsetenv("QUESTREL_DATA_DIR");

    // The log goes under XDG_STATE_HOME/Questrel, and that folder is created when the path is
    // asked for.
    EXPECT_EQ(LogFilePath(), home.file("state/Questrel/questrel.log"));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(home.file("state/Questrel"))).isDir());
    // A relative XDG value is ignored, as the base directory rules say.
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(home.path()));
    qputenv("XDG_STATE_HOME", "relative/state");
    // With the state variable relative, the path falls back to HOME/.local/state/Questrel/.
    EXPECT_EQ(StatePath(), home.file(".local/state/Questrel/"));
    qputenv("HOME", savedHome);

    // An existing folder is returned as given. A missing one is replaced by some other folder that
    // exists.
    EXPECT_EQ(DialogStartFolder(home.path()), home.path());
    const std::string fallback = DialogStartFolder(home.file("gone"));
    EXPECT_NE(fallback, home.file("gone"));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(fallback)).isDir());
    qputenv("XDG_DATA_HOME", savedData);
    qputenv("XDG_STATE_HOME", savedState);
}
