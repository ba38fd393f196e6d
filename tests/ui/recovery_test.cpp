// SPDX-License-Identifier: GPL-3.0-or-later
// Work that would be lost when the program is ended without asking (the end of the desktop
// session, a termination signal) is kept in the recovery folder and offered at the next start.

#include <QDir>
#include <QFile>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

#include "UiTestSupport.h"
#include "app/Startup.h"
#include "core/session/SessionFile.h"
#include "core/shell/AppPaths.h"
#include "ui/session/SessionCommands.h"
#include "ui/shell/LangUnit.h"

namespace {
// Each test gets its own TestDataFolder through the fixture member, and SetUp resets the languages
// against it before the test body runs.
class RecoveryTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLanguages(data); }

    // Derived from the data folder's app path through RecoveryFolder, so the tests look in the
    // same place the program writes its recovery files.
    QDir recoveryFolder() const { return QDir(QString::fromStdString(RecoveryFolder(data.appPath()))); }
    // Lists only plain files matching *.vns, as names relative to the recovery folder. It reads
    // the disk again on each call, so a count taken after a window is gone shows what the shutdown
    // left.
    QStringList kept() const { return recoveryFolder().entryList({QStringLiteral("*.vns")}, QDir::Files); }

    // An untitled session with one folder of `records` records, as a search leaves it.
    static void fillUntitled(TestWindow& w, int records) {
        // The folder record goes under the root (null parent), and each record then goes under
        // that folder.
        TEntryPRec folder;
        folder.Keywords = "unsaved";
        TSessionNode* f = w.form->SessionTree.AddItem(nullptr, folder);
        for (int i = 0; i < records; ++i) {
            TEntryRec r;
            // Links differ per record: with records = 2 they end in /0 and /1.
            r.Link = "http://example.com/" + std::to_string(i);
            w.form->SessionTree.AddItem(f, r);
        }
        // Flagged as modified, the way a search leaves it. Callers with zero records skip this
        // function, so their session stays unmodified.
        w.window->Session()->SetModified(true);
    }

    TestDataFolder data;
};

} // namespace

TEST_F(RecoveryTest, ATerminationSignalKeepsAnUntitledSessionAndTheNextStartOffersIt) {
    {
        // The window lives only in this block, so it is destroyed before the recovery folder and
        // the log are examined.
        TestWindow w(data);
        fillUntitled(w, 2);
        int asked = 0;
        // Counts any message the session would show. Cancel is returned so that a prompt, if one
        // appeared, would not go on to save or discard.
        w.window->Session()->Prompts.Message = [&](QMessageBox::Icon, const QString&,
                                                   QMessageBox::StandardButtons) {
            ++asked;
            return QMessageBox::Cancel;
        };
        // AutoSave and CloseAsMinimize are both on, yet the window must still end up hidden and
        // the untitled work kept for recovery.
        w.form->Opts.AutoSave = true;
        w.form->Opts.CloseAsMinimize = true;
        w.form->show();
        // The handler object has to exist before the signal is sent, and it lives until the block
        // ends.
        TTerminationSignals terminationSignals(w.form);
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        (void)QTest::qWaitFor([&] { return !w.form->isVisible(); }, 30000);
        EXPECT_FALSE(w.form->isVisible()) << "the signal closed the window";
        EXPECT_EQ(asked, 0) << "nobody is there to answer";
    }
    ASSERT_EQ(kept().size(), 1);
    const QString path = recoveryFolder().filePath(kept().first());
    TSessionTree saved;
    // Two records in one folder, as fillUntitled(w, 2) made them.
    ASSERT_TRUE(LoadSessionFile(path.toStdString(), saved));
    ASSERT_EQ(saved.FolderCount(), 1);
    EXPECT_EQ(saved.Root()->Child(0)->ChildCount(), 2);
    EXPECT_TRUE(ReadText(data.path(QStringLiteral("questrel.log"))).contains(QDir::toNativeSeparators(path)))
        << "the log says where";

    // The next start offers it: Yes brings it back unsaved and untitled, No lets it go; the
    // file goes either way.
    const QString copy = path + QStringLiteral(".copy");
    // OfferRecovery removes the file whatever the answer, so a copy lets the second case start
    // with it again.
    ASSERT_TRUE(QFile::copy(path, copy));
    struct TCase {
        QMessageBox::StandardButton answer;
        int folders;
    } cases[] = {{QMessageBox::Yes, 1}, {QMessageBox::No, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.answer == QMessageBox::Yes ? "Yes" : "No");
        // On the first pass the kept file is still there; on the second it is put back from the
        // copy.
        if (!QFile::exists(path)) {
            ASSERT_TRUE(QFile::copy(copy, path));
        }
        TestWindow w(data);
        QString question;
        w.window->Session()->Prompts.Message = [&](QMessageBox::Icon, const QString& text,
                                                   QMessageBox::StandardButtons) {
            question = text;
            return c.answer;
        };
        w.window->Session()->OfferRecovery();
        EXPECT_TRUE(question.contains(QDir::toNativeSeparators(path))) << question.toStdString();
        EXPECT_EQ(w.form->SessionTree.FolderCount(), c.folders);
        EXPECT_TRUE(w.window->Session()->Untitled());
        // Brought back as modified only on Yes, so restored work still has to be saved.
        EXPECT_EQ(w.window->Session()->Modified(), c.answer == QMessageBox::Yes);
        EXPECT_FALSE(QFile::exists(path));
    }
    QFile::remove(copy);
}

TEST_F(RecoveryTest, OnlyWhatWouldBeLostIsKept) {
    const QString named = data.path(QStringLiteral("named.vns"));
    struct TCase {
        const char* what;
        bool untitled, autoSave;
        int records;
        bool keptForRecovery, namedFileSaved;
    } cases[] = {
        {"an untitled session with records", true, true, 1, true, false},
        {"an empty untitled session", true, true, 0, false, false},
        {"a named session with AutoSave", false, true, 1, false, true},
        {"a named session without AutoSave", false, false, 1, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The recovery folder and the named file are cleared first, so each case's counts are its
        // own.
        for (const QString& file : kept())
            recoveryFolder().remove(file);
        QFile::remove(named);
        TestWindow w(data);
        w.window->Session()->Prompts.Message = [](QMessageBox::Icon, const QString&,
                                                  QMessageBox::StandardButtons) {
            return QMessageBox::Cancel;
        };
        w.form->Opts.AutoSave = c.autoSave;
        w.form->Opts.CloseAsMinimize = false;
        // With zero records the session stays empty and unmodified.
        if (c.records > 0)
            fillUntitled(w, c.records);
        // The session is saved with one folder, then a second folder "changed" is added and marked
        // modified. The file on disk holds 2 folders only if ending the session wrote it again.
        if (!c.untitled) {
            ASSERT_TRUE(w.window->Session()->SaveSession(named));
            TEntryPRec more;
            more.Keywords = "changed";
            w.form->SessionTree.AddItem(nullptr, more);
            w.window->Session()->SetModified(true);
        }
        w.form->show();
        // Ends the session the way the desktop does, without asking.
        w.form->EndDesktopSession();
        EXPECT_FALSE(w.form->isVisible());
        // From the table: a named session with AutoSave is saved to named.vns and nothing is kept.
        // Without AutoSave, named.vns keeps 1 folder and the change goes to the recovery folder.
        EXPECT_EQ(kept().size(), c.keptForRecovery ? 1 : 0);
        if (!c.untitled) {
            TSessionTree onDisk;
            ASSERT_TRUE(LoadSessionFile(named.toStdString(), onDisk));
            EXPECT_EQ(onDisk.FolderCount() == 2, c.namedFileSaved);
        }
    }
}
