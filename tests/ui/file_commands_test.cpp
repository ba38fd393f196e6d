// SPDX-License-Identifier: GPL-3.0-or-later
// "New file search" and the import commands in the main window: the dialog in its file-search
// mode, records appearing while the run goes on, Esc, and imports into the views with their log
// lines and messages.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "core/shell/FileUtil.h"
#include "core/shell/TextCodec.h"
#include "ui/maintenance/ImportCommands.h"
#include "ui/maintenance/LocalSearchCommands.h"
#include "ui/search/SearchCommands.h"
#include "ui/search/SearchUnit.h"
#include "ui/session/SessionCommands.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainStatusBar.h"

namespace {
class FileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLanguages(data);
        // The search dialog lists the packages: one empty package keeps it quiet.
        QDir().mkpath(data.path(QStringLiteral("Data/Engines/Test")));
    }
    TestDataFolder data;
    QTemporaryDir files;

    // Writes the bytes to a path under the temporary folder, making the parent folders first so
    // nested names such as "d07/notes07.txt" or "fav/a.url" work. It returns the path as bytes via
    // QStringToBytes, the form that record links are compared with. A failed write is only an
    // EXPECT failure, so the test goes on.
    std::string file(const QString& name, const std::string& bytes) {
        const QString path = files.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(WriteFileAtomic(QStringToBytes(path), bytes));
        return QStringToBytes(path);
    }
    // Reads the whole log file on each call, so it sees every line written up to that point; if
    // nothing could be read the string stays empty and every find returns npos.
    static std::string logText(const TestWindow& w) {
        std::string bytes;
        ReadWholeFile(w.log->path(), bytes);
        return bytes;
    }
};
} // namespace

// Only 40 files exist, so the second run's count of 40 tells a complete run from one cut short by
// Esc.
TEST_F(FileCommandsTest, FileSearchRunsFromTheDialogAndEscStopsIt) {
    TestWindow w(data);
    // Numbers are zero-padded to two digits, so i = 7 gives "d07/notes07.txt" and the first link
    // checked below is "d00/notes00.txt".
    for (int i = 0; i < 40; ++i)
        file(QStringLiteral("d%1/notes%1.txt").arg(i, 2, 10, QLatin1Char('0')), "a needle in the hay");
    TSearchCommands* search = w.window->Search();
    bool localMode = false;
    // The hook records whether the dialog opened in file-search mode. Typing and Confirm are
    // queued with a zero timer, so they run once the dialog's own loop is going rather than inside
    // the hook.
    search->Prompts.DialogShown = [&](TfmSearch* d) {
        localMode = d->LocalMode();
        QTimer::singleShot(0, d, [d] {
            d->edSearchString()->setEditText(QStringLiteral("needle"));
            d->Confirm();
        });
    };
    // The drives of the dialog are the machine's volumes: the run searches the test's folder.
    auto* local = w.form->findChild<TLocalSearchCommands*>(QStringLiteral("LocalSearchCommands"));
    ASSERT_NE(local, nullptr);
    const std::string root = QStringToBytes(files.path());
    // The default handler is cut and replaced by one that passes the test's folder as the only
    // root, ignoring the drive list the dialog sends. The keywords still come from the dialog.
    QObject::disconnect(search, &TSearchCommands::localSearchToRun, local, nullptr);
    QObject::connect(search, &TSearchCommands::localSearchToRun, local,
                     [&](TSessionNode* folder, const std::string& keywords, const std::vector<std::string>&) {
                         local->Run(folder, keywords, {root});
                     });
    // Only .txt files match, and the per-disk cap of 100 is above the 40 files, so the cap never
    // ends the full run early.
    w.form->Opts.LocSearchMasks = "*.txt";
    w.form->Opts.MaxLResPerDisk = 100;
    bool wasInProgress = false;
    // Each batch of rows added to the records view notes whether the status bar was then in
    // progress mode. When exactly three top rows show, Esc is pressed on the form.
    QObject::connect(RecordsView(w.form)->model(), &QAbstractItemModel::rowsInserted, w.form, [&] {
        wasInProgress = wasInProgress || w.form->StatusBar()->InProgressMode();
        if (TopRows(RecordsView(w.form)) == 3)
            QTest::keyClick(w.form, Qt::Key_Escape);
    });

    w.form->Action(QStringLiteral("actLocSearch"))->trigger();
    ASSERT_TRUE(WaitForOperations(w.form));
    EXPECT_TRUE(localMode);
    EXPECT_TRUE(wasInProgress) << "records show while the run goes on";
    EXPECT_FALSE(w.form->StatusBar()->InProgressMode());
    ASSERT_EQ(w.form->SessionTree.FolderCount(), 1);
    const TSessionNode* folder = w.form->SessionTree.Root()->Child(0);
    EXPECT_EQ(folder->Folder()->Package, "Local files");
    EXPECT_EQ(folder->Folder()->Keywords, "needle");
    // At least the three records that triggered Esc were kept, and fewer than 40 shows the run
    // stopped before reading every file.
    EXPECT_GE(folder->ChildCount(), 3);
    EXPECT_LT(folder->ChildCount(), 40) << "Esc stopped the run";
    EXPECT_EQ(folder->Child(0)->Record()->Link, root + "/d00/notes00.txt");
    EXPECT_FALSE(w.form->Operations().Busy());

    // Without Esc every file is found and the drive's line is logged.
    QObject::disconnect(RecordsView(w.form)->model(), nullptr, w.form, nullptr);
    w.form->Action(QStringLiteral("actLocSearch"))->trigger();
    ASSERT_TRUE(WaitForOperations(w.form));
    // The second run adds a second folder instead of replacing the first, so its records are read
    // from child 1.
    ASSERT_EQ(w.form->SessionTree.FolderCount(), 2);
    EXPECT_EQ(w.form->SessionTree.Root()->Child(1)->ChildCount(), 40);
    EXPECT_NE(logText(w).find("40 files found on disk"), std::string::npos);
}

TEST_F(FileCommandsTest, ImportsFillTheViewsLogAndTellOfFailures) {
    TestWindow w(data);
    auto* imports = w.form->findChild<TImportCommands*>(QStringLiteral("ImportCommands"));
    ASSERT_NE(imports, nullptr);
    QString answer;
    QStringList messages;
    // Every prompt returns the shared answer, so an empty answer stands for a cancelled dialog.
    // Messages are collected instead of shown, so the test can count and read them.
    imports->Prompts.ChooseFile = [&](const QString&, const QString&, const QString&) { return answer; };
    imports->Prompts.ChooseFolder = [&](const QString&, const QString&) { return answer; };
    imports->Prompts.Message = [&](QMessageBox::Icon, const QString& text) { messages << text; };

    // Cancel changes nothing.
    w.form->Action(QStringLiteral("actImportFromNN"))->trigger();
    ASSERT_TRUE(WaitForOperations(w.form));
    EXPECT_EQ(w.form->SessionTree.FolderCount(), 0);
    EXPECT_FALSE(w.window->Session()->Modified());

    // Two anchors, one with a non-ASCII title, check that the title reaches the record unchanged
    // and that the log counts two links. The log names the file "marks", without its extension.
    answer = QString::fromStdString(file(QStringLiteral("marks.html"),
                                         "<html><body><dl><dt><a href=\"https://a.example/\">Первая</a>"
                                         "<dt><a href=\"https://b.example/\">Second</a></dl></body></html>"));
    w.form->Action(QStringLiteral("actImportFromNN"))->trigger();
    ASSERT_TRUE(WaitForOperations(w.form));
    ASSERT_EQ(w.form->SessionTree.FolderCount(), 1);
    EXPECT_EQ(TopRows(FoldersView(w.form)), 1) << "the folders view shows the new folder";
    EXPECT_EQ(w.form->SessionTree.Root()->Child(0)->Child(0)->Record()->Title, "Первая");
    EXPECT_TRUE(w.window->Session()->Modified());
    EXPECT_FALSE(w.form->StatusBar()->InProgressMode());
    EXPECT_NE(logText(w).find("I "), std::string::npos);
    EXPECT_NE(logText(w).find("2 links imported from NN Bookmarks (marks)"), std::string::npos) << logText(w);

    answer = QString::fromStdString(file(
        QStringLiteral("Bookmarks"),
        R"({"roots":{"bookmark_bar":{"name":"Bar","type":"folder","children":[{"name":"Dev","type":"folder",)"
        R"("children":[{"name":"Qt","type":"url","url":"https://doc.qt.io/"}]}]}},"version":1})"));
    // The tree is read right after trigger with no wait, so this import's folder must already be
    // in place when trigger returns.
    w.form->Action(QStringLiteral("actImportFromChromium"))->trigger();
    ASSERT_EQ(w.form->SessionTree.FolderCount(), 2);
    // The nested folder names Bar and Dev are joined with " / " into the new folder's keywords.
    EXPECT_EQ(w.form->SessionTree.Root()->Child(1)->Folder()->Keywords, "Bar / Dev");
    EXPECT_TRUE(messages.isEmpty());

    // A hotlist that breaks off: what came before stays, and the message says how much.
    answer = QString::fromStdString(file(
        QStringLiteral("h.adr"), "#FOLDER\n\tNAME=F\n\n#URL\n\tNAME=A\n\tURL=http://a/\n\n#URL\n\tNAME=" +
                                     std::string(1024 * 1024 + 2, 'x') + "\n\tURL=http://b/\n"));
    w.form->Action(QStringLiteral("actImportFromOpera"))->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("h.adr"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("1 link was imported"))) << messages[0].toStdString();
    // The broken import still leaves a third folder with what was read before the break.
    EXPECT_EQ(w.form->SessionTree.FolderCount(), 3);
    EXPECT_EQ(logText(w).find("imported from Opera HotList"), std::string::npos)
        << "no log line after a failure";

    // A favourites folder with an oversized file: the rest is imported and the file is named.
    file(QStringLiteral("fav/a.url"), "[InternetShortcut]\nURL=http://fav.example/\n");
    file(QStringLiteral("fav/big.url"), std::string(65 * 1024, 'x'));
    answer = files.filePath(QStringLiteral("fav"));
    w.form->Action(QStringLiteral("actImportIEUrl"))->trigger();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(QStringLiteral("big.url")));
    EXPECT_NE(logText(w).find("1 links imported from IE Favorites"), std::string::npos);
}

TEST_F(FileCommandsTest, ImportDialogsStartWhereTheLastImportWasMade) {
    QStringList starts;
    QString answer;
    {
        TestWindow w(data);
        auto* imports = w.form->findChild<TImportCommands*>(QStringLiteral("ImportCommands"));
        ASSERT_NE(imports, nullptr);
        // Each prompt records the start folder it was offered, in call order, for both file and
        // folder dialogs.
        imports->Prompts.ChooseFile = [&](const QString&, const QString& start, const QString&) {
            starts << start;
            return answer;
        };
        imports->Prompts.ChooseFolder = [&](const QString&, const QString& start) {
            starts << start;
            return answer;
        };
        imports->Prompts.Message = [](QMessageBox::Icon, const QString&) {};
        // With an empty answer the dialog starts at home and is cancelled. Nothing is kept, so the
        // next dialog also starts at home.
        w.form->Action(QStringLiteral("actImportFromOpera"))->trigger(); // cancelled: nothing kept
        answer = QString::fromStdString(file(QStringLiteral("lists/h.adr"), "#FOLDER\n\tNAME=F\n\n"));
        w.form->Action(QStringLiteral("actImportFromOpera"))->trigger();
        // With the answer cleared, the next two dialogs are cancelled. Both a file dialog and a
        // folder dialog still start at "lists", the folder of the file imported last.
        answer.clear();
        w.form->Action(QStringLiteral("actImportFromHTML"))->trigger();
        w.form->Action(QStringLiteral("actImportIEUrl"))->trigger();
        // The window goes out of scope at the end of this block; it closes with the session marked
        // unmodified.
        w.window->Session()->SetModified(false);
    }
    const QString lists = files.filePath(QStringLiteral("lists"));
    EXPECT_EQ(starts, (QStringList{QDir::homePath(), QDir::homePath(), lists, lists}));

    // Remembered with the settings; a folder that went is forgotten.
    TestWindow again(data);
    auto* imports = again.form->findChild<TImportCommands*>(QStringLiteral("ImportCommands"));
    QString start;
    imports->Prompts.ChooseFile = [&](const QString&, const QString& s, const QString&) {
        start = s;
        return QString();
    };
    again.form->Action(QStringLiteral("actImportFromNN"))->trigger();
    EXPECT_EQ(start, lists);
    // Once the remembered folder is deleted, the next dialog falls back to the home folder.
    ASSERT_TRUE(QDir(lists).removeRecursively());
    again.form->Action(QStringLiteral("actImportFromNN"))->trigger();
    EXPECT_EQ(start, QDir::homePath());
}

// A long bookmark file moves the bar link by link, not only at its end; the links that are
// not web links are counted in the message, in the interface language.
TEST_F(FileCommandsTest, HtmlImportStepsTheBarAndTellsWhatWasLeftOut) {
    TestWindow w(data);
    auto* imports = w.form->findChild<TImportCommands*>(QStringLiteral("ImportCommands"));
    ASSERT_NE(imports, nullptr);
    QStringList messages;
    imports->Prompts.Message = [&](QMessageBox::Icon, const QString& text) { messages << text; };
    // The page holds 300 web links followed by four others: two file: links, one mailto: link and
    // one javascript: link. Only the 300 become records.
    std::string page = "<html><body><dl>";
    for (int i = 0; i < 300; ++i)
        page += "<dt><a href=\"https://site" + std::to_string(i) + ".example/\">Site " + std::to_string(i) +
                "</a>";
    page += "<dt><a href=\"file:///home/me/a.html\">A</a><dt><a href=\"mailto:me@example.org\">Me</a>"
            "<dt><a href=\"javascript:go()\">Go</a><dt><a "
            "href=\"file:///home/me/b.html\">B</a></dl></body></html>";
    const QString path = QString::fromStdString(file(QStringLiteral("many.html"), page));
    imports->Prompts.ChooseFile = [&](const QString&, const QString&, const QString&) { return path; };
    std::vector<int> positions;
    // Every value the status bar's progress bar takes is recorded. Over 100 changes for 300 links
    // shows the bar steps during the import, and the sorted check shows it never moves back.
    QObject::connect(w.form->StatusBar()->pbStatus(), &QProgressBar::valueChanged, w.form,
                     [&](int value) { positions.push_back(value); });

    w.form->Action(QStringLiteral("actImportFromNN"))->trigger();
    ASSERT_TRUE(WaitForOperations(w.form));
    ASSERT_EQ(w.form->SessionTree.FolderCount(), 1);
    EXPECT_EQ(w.form->SessionTree.Root()->Child(0)->ChildCount(), 300);
    EXPECT_GT(positions.size(), 100u) << "the bar moves with the links";
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0],
              QStringLiteral("4 links were left out: they are not web links (http, https or ftp).\n"
                             "local files (file:): 2\nmail addresses (mailto:): 1\n"
                             "scripts (javascript:): 1"));

    // The second import uses the same path with Russian selected. English is restored before the
    // asserts, so a failing check does not leave Russian selected.
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(QStringLiteral("Russian")));
    w.form->Action(QStringLiteral("actImportOnlyLink"))->trigger();
    ASSERT_TRUE(WaitForOperations(w.form));
    TLangManager::instance().SelectLanguage(QStringLiteral("English"));
    ASSERT_EQ(messages.size(), 2);
    // The same counts come back in the selected language, with the scheme names themselves kept as
    // they are.
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("4 ссылки пропущены"))) << messages[1].toStdString();
    EXPECT_TRUE(messages[1].contains(QStringLiteral("почтовые адреса (mailto:): 1")));
}

// A file search starts with the home folder chosen, takes a folder the user adds, and the next
// search starts with the places chosen last.
TEST_F(FileCommandsTest, FileSearchPlacesStartAtHomeTakeAddedFoldersAndAreRemembered) {
    // HOME is pointed at a folder under the temporary folder before the window is built, so
    // QDir::homePath, which reads HOME on Unix, gives that folder to the dialog. The old value is
    // put back after both searches.
    const QString home = files.filePath(QStringLiteral("home"));
    file(QStringLiteral("home/zebra.txt"), "a zebra at home");
    file(QStringLiteral("My notes/a.txt"), "a zebra in my notes");
    const QString picked = files.filePath(QStringLiteral("My notes"));
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.toUtf8());
    TestWindow w(data);
    w.form->Opts.LocSearchMasks = "*.txt";
    TSearchCommands* search = w.window->Search();
    std::vector<QStringList> chosen;
    // On each showing, the hook collects the paths stored under UserRole + 1 of the selected
    // places. On the second showing it rejects the dialog, so only one search runs.
    search->Prompts.DialogShown = [&](TfmSearch* d) {
        QStringList selected;
        for (int i = 0; i < d->chboxDrives()->count(); ++i)
            if (d->chboxDrives()->item(i)->isSelected())
                selected << d->chboxDrives()->item(i)->data(Qt::UserRole + 1).toString();
        chosen.push_back(selected);
        if (chosen.size() > 1) {
            QTimer::singleShot(0, d, &QDialog::reject);
            return;
        }
        // Setting ChooseFolder to return "picked" lets Add folder add it without a real dialog.
        d->ChooseFolder = [&](const QString&) { return picked; };
        d->btnAddFolder()->click();
        // Item 0 is the home folder; with it deselected, the run searches only the added folder.
        d->chboxDrives()->item(0)->setSelected(false); // the home folder
        QTimer::singleShot(0, d, [d] {
            d->edSearchString()->setEditText(QStringLiteral("zebra"));
            d->Confirm();
        });
    };
    w.form->Action(QStringLiteral("actLocSearch"))->trigger();
    ASSERT_TRUE(WaitForOperations(w.form));
    w.form->Action(QStringLiteral("actLocSearch"))->trigger();
    qputenv("HOME", oldHome);

    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0], QStringList{home});
    EXPECT_EQ(chosen[1], QStringList{picked}) << "the added folder is listed and chosen again";
    ASSERT_EQ(w.form->SessionTree.FolderCount(), 1);
    const TSessionNode* folder = w.form->SessionTree.Root()->Child(0);
    // Exactly one record comes back: zebra.txt under home was not searched, because home was
    // deselected.
    ASSERT_EQ(folder->ChildCount(), 1);
    EXPECT_EQ(folder->Child(0)->Record()->Link, QStringToBytes(picked) + "/a.txt");
    EXPECT_EQ(StoredSearchPlaces(w.form->Opts.Drives), QStringList{picked});
    // Drives holds each place after a space, with spaces inside a path written as %20, so "My
    // notes" is stored as "My%20notes".
    EXPECT_EQ(w.form->Opts.Drives,
              " " + QStringToBytes(QString(picked).replace(QLatin1Char(' '), QStringLiteral("%20"))));
}
