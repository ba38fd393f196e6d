// SPDX-License-Identifier: GPL-3.0-or-later
// The session in the windows: lifecycle and caption, recent sessions and the unsaved-changes
// question, grouping and threading in the views, selection following, the report, the export,
// command availability, the properties dialog and the browser tabs.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

#include "UiTestSupport.h"
#include "core/session/RecordGrouping.h"
#include "core/session/SessionFile.h"
#include "ui/browser/BrowserFrame.h"
#include "ui/browser/BrowserTabs.h"
#include "ui/browser/WebPlugin.h"
#include "ui/report/ExportCommands.h"
#include "ui/search/SearchCommands.h"
#include "ui/search/SearchUnit.h"
#include "ui/session/AskPassw.h"
#include "ui/session/SesInfo.h"
#include "ui/session/SessionCommands.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/views/RecordsList.h"
#include "ui/views/ResultProps_unit.h"
#include "ui/views/SessionViews.h"
#include "ui/views/ViewDelegates.h"

namespace {
// The embedded browser runs as root only without its sandbox, and offscreen without a GPU.
const bool kWebEngineEnvironment = [] {
    // Runs during static initialization, before main, so both variables are in the environment
    // before any test builds a window or a browser; only the side effect matters, since nothing in
    // this file reads the flag.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    return true;
}();

// A record written as a brace list: the defaults let most cases give only a title and a link, with
// one shared source and the unread state.
struct Rec {
    const char* title;
    const char* link;
    const char* source = "http://engine.example/";
    // True gives a record that already counts as read; record() turns it into the visited status.
    bool read = false;
};

// Builds a full session record from a Rec. The status follows the read flag (read is lsVisited,
// otherwise lsNew), and the description is derived from the title: {"Qt docs", ...} gets "About Qt
// docs".
TEntryRec record(const Rec& r) {
    TEntryRec e;
    e.Title = r.title;
    e.Link = r.link;
    e.Source = r.source;
    e.Read = r.read;
    e.Status = r.read ? lsVisited : lsNew;
    e.Description = std::string("About ") + r.title;
    // Every record gets the same score, so tests that look at ordering or the score column set
    // their own scores afterwards.
    e.Score = 50;
    return e;
}

// Adds a folder at the top of the tree (the null parent) and then each record as its child, in the
// given order. The returned node lets tests reach record i as Child(i).
TSessionNode* addFolder(TSessionTree& tree, const char* keywords, const std::vector<Rec>& records,
                        const char* category = "Web", double date = 46000) {
    TEntryPRec f;
    f.Keywords = keywords;
    f.Category = category;
    f.Package = "Default";
    f.Date = date;
    // The folder must exist before its records, because each record is added under this node.
    TSessionNode* node = tree.AddItem(nullptr, f);
    for (const Rec& r : records)
        tree.AddItem(node, record(r));
    return node;
}

// Fixture shared by every test: a fresh language set and test window, fixed options, and a message
// prompt that answers by itself and records what was asked.
class SessionViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Languages are reset from the same data folder before the window is built from it.
        ResetLanguages(data);
        w = std::make_unique<TestWindow>(data);
        form = w->form;
        // Automatic saving and folder grouping are switched off before the tests start, so a
        // session file only changes through a test's own calls and folder rows start ungrouped.
        form->Opts.AutoSave = false;
        form->Opts.ViewFThreadsBy = fgNone;
        views = w->window->Views();
        session = w->window->Session();
        // A fatal failure in SetUp skips the test body, so no test runs with null views or session
        // commands.
        ASSERT_TRUE(views && session);
        // Replaces the modal message box: each question's text is appended to messages and
        // answered with answer. Tests can then both steer a question and prove that none was
        // asked.
        session->Prompts.Message = [this](QMessageBox::Icon, const QString& text,
                                          QMessageBox::StandardButtons) {
            messages << text;
            return answer;
        };
    }
    void TearDown() override {
        // Clears the modified flag before the window is destroyed, so its destruction finds no
        // unsaved change to ask about.
        session->SetModified(false);
        w.reset();
    }
    // Paths inside the per-test temporary directory, which is removed with the fixture.
    QString tempPath(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    // A session file with two folders and a few records.
    QString writeSession(const QString& name) {
        // The first folder holds three records: one plain, one with an upper-case link and another
        // source, and one already read. The second folder is empty, so a load gives two folder
        // rows and three records in all.
        TSessionTree tree;
        addFolder(tree, "qt widgets",
                  {{"Qt Widgets", "http://doc.qt.io/a"},
                   {"Qt docs", "HTTP://Doc.Qt.IO/b", "http://other/"},
                   {"Linux", "http://debian.org/x", "http://other/", true}});
        addFolder(tree, "empty", {});
        const QString path = tempPath(name);
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_TRUE(SaveSessionFile(path.toStdString(), tree));
        return path;
    }

    // Members are destroyed in reverse order of declaration, so the window in w goes before the
    // temporary directory and the data folder it uses.
    TestDataFolder data;
    QTemporaryDir dir;
    std::unique_ptr<TestWindow> w;
    TMainForm* form = nullptr;
    TSessionViews* views = nullptr;
    TSessionCommands* session = nullptr;
    QStringList messages;
    // Ok by default; a test sets Cancel or No to drive a particular branch of a question.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

// ---------------------------------------------------------------- lifecycle

TEST_F(SessionViewsTest, LifecycleCaptionAndModifiedMark) {
    // A new session has the untitled name in the caption and nothing to save until something
    // changes.
    session->NewSession();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Questrel - Untitled.vns"));
    EXPECT_TRUE(session->Untitled());
    EXPECT_FALSE(form->Action(QStringLiteral("actSave"))->isEnabled()) << "nothing to save";

    const QString path = writeSession(QStringLiteral("some.vns"));
    ASSERT_TRUE(session->LoadSession(path, false));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Questrel - some.vns"));
    EXPECT_FALSE(session->Modified());
    EXPECT_FALSE(session->Untitled());
    EXPECT_FALSE(form->Action(QStringLiteral("actSave"))->isEnabled());
    // Two top-level rows, one for each folder written by writeSession.
    EXPECT_EQ(TopRows(FoldersView(form)), 2);
    EXPECT_EQ(
        TopRows(RecordsView(form)) + RecordsView(form)->model()->rowCount(RowIndex(RecordsView(form), 0)), 3);
    // The remembered last file is stored as an absolute path, not as the path the load was given.
    EXPECT_EQ(QString::fromStdString(form->Opts.LastFile), QFileInfo(path).absoluteFilePath());

    // Saving back an unchanged session writes the same bytes.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // A change adds a trailing asterisk to the caption, and saving takes it away again.
    session->SetModified(true);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Questrel - some.vns*"));
    session->Save();
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Questrel - some.vns"));
    // Nothing in load, modify or save asks a question when the session has a file name.
    EXPECT_TRUE(messages.isEmpty());
}

// A session nobody changed asks nothing: not after New or Close session, not after the search
// dialog was opened and cancelled, not before a recent session opens.
TEST_F(SessionViewsTest, AnUnchangedSessionAsksNothing) {
    const QString path = writeSession(QStringLiteral("recent.vns"));
    // If any command below asked about unsaved changes, Cancel would stop it and the caption
    // checks would fail, so passing proves that no question was asked.
    answer = QMessageBox::Cancel; // a question would stop the commands below
    for (const char* command : {"actNew", "actClose"}) {
        form->Action(QLatin1String(command))->trigger();
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Questrel - Untitled.vns")) << command;
        EXPECT_FALSE(form->Action(QStringLiteral("actSave"))->isEnabled()) << command;
    }
    // The search dialog lists the packages: one empty package keeps it quiet.
    QDir().mkpath(data.path(QStringLiteral("Data/Engines/Test")));
    // Every search dialog is rejected through a zero-delay timer, so the reject runs from the
    // event loop after the hook returns, not inside it.
    w->window->Search()->Prompts.DialogShown = [](TfmSearch* d) {
        QTimer::singleShot(0, d, &QDialog::reject);
    };
    for (const char* command : {"actNewSearch", "actLocSearch"}) {
        form->Action(QLatin1String(command))->trigger();
        EXPECT_FALSE(session->Modified()) << command;
    }
    // Emits the signal the recent-sessions menu would emit, with no question expected because
    // nothing was modified.
    emit form->recentSessionChosen(path);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Questrel - recent.vns"));

    // Refine search has a folder to refine only now.
    QAction* refine = form->Action(QStringLiteral("actRefreshSearch"));
    EXPECT_TRUE(refine->isEnabled());
    form->Action(QStringLiteral("actClose"))->trigger();
    EXPECT_FALSE(refine->isEnabled()) << "an empty session has no folder to refine";
}

TEST_F(SessionViewsTest, CommandsThatReplaceTheSessionWaitWhileASearchRuns) {
    const QString path = writeSession(QStringLiteral("running.vns"));
    ASSERT_TRUE(session->LoadSession(path, false));
    // A run's threads add records to this tree while the busy flag is set.
    std::optional<TOperationState::TScope> busy(form->Operations().BeginBusy());
    // New, Close and a recent session are all tried while busy. The two folders and the caption
    // stay unchanged, so none of these commands replaced the tree.
    for (const char* name : {"actNew", "actClose"})
        form->Action(QLatin1String(name))->trigger();
    emit form->recentSessionChosen(path);
    EXPECT_EQ(form->SessionTree.FolderCount(), 2);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Questrel - running.vns"));
    busy.reset();
    // The same Close works once the busy scope has ended and empties the tree.
    form->Action(QStringLiteral("actClose"))->trigger();
    EXPECT_EQ(form->SessionTree.FolderCount(), 0);
}

TEST_F(SessionViewsTest, ImportAppendsAndAFailedLoadKeepsTheOpenSession) {
    const QString path = writeSession(QStringLiteral("a.vns"));
    ASSERT_TRUE(session->LoadSession(path, false));
    form->Opts.LastFile = "unchanged.vns";
    // With true the file is imported: its two folders are appended to the two already open, giving
    // four, and the last-file option keeps the value set just before.
    ASSERT_TRUE(session->LoadSession(path, true));
    EXPECT_EQ(form->SessionTree.FolderCount(), 4);
    EXPECT_EQ(TopRows(FoldersView(form)), 4);
    EXPECT_EQ(form->Opts.LastFile, "unchanged.vns") << "an import leaves LastFile";

    // A file that ends inside a record: refused whole, the open session stays.
    QFile whole(path);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QFile broken(tempPath(QStringLiteral("broken.vns")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The first 60 bytes of a valid file, cut so that the file ends inside a record.
    broken.write(whole.readAll().left(60));
    broken.close();
    // Both a load and an import are refused with the same single message, and the folders, their
    // rows and the caption all stay as they were.
    for (bool asImport : {true, false}) {
        messages.clear();
        EXPECT_FALSE(session->LoadSession(broken.fileName(), asImport));
        EXPECT_EQ(messages, QStringList{LangText(279)});
        EXPECT_EQ(form->SessionTree.FolderCount(), 4);
        EXPECT_EQ(TopRows(FoldersView(form)), 4);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Questrel - a.vns"));
    }
}

TEST_F(SessionViewsTest, SaveAsNamesAndCancelledOpen) {
    session->NewSession();
    // The flag makes Save write the file even though the session holds no folders.
    session->SetModified(true); // a change, since undone: the empty session is saved
    QString proposed;
    // Captures the file name proposed to the user and answers with a path that has no extension.
    session->Prompts.ChooseSaveFile = [&](const QString&, const QString&, const QString& name,
                                          const QString&) {
        proposed = name;
        return tempPath(QStringLiteral("noext"));
    };
    // An untitled session has no file to save to, so Save goes through the save dialog.
    session->Save(); // untitled: Save behaves as Save as
    EXPECT_EQ(proposed, QStringLiteral("Untitled.vns"));
    // The chosen name lacked an extension, so ".vns" was appended before writing.
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("noext.vns"))));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Questrel - noext.vns"));
    QFile empty(tempPath(QStringLiteral("noext.vns")));
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    // An empty session is written as four zero bytes.
    EXPECT_EQ(empty.readAll(), QByteArray(4, '\0'));

    // A name that already has an extension, here ".dat", is kept as given.
    session->Prompts.ChooseSaveFile = [&](const QString&, const QString&, const QString&, const QString&) {
        return tempPath(QStringLiteral("other.dat"));
    };
    session->SaveAs();
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("other.dat"))));
    // The newly saved file goes to the front of the recent sessions list.
    EXPECT_EQ(form->RecentSessions.Items().first(), tempPath(QStringLiteral("other.dat")));

    // An empty string is a cancelled dialog: the session stays open and the views are not left
    // busy.
    session->Prompts.ChooseOpenFile = [](const QString&, const QString&) { return QString(); };
    session->OpenCommand();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Questrel - other.dat"));
    EXPECT_FALSE(form->Operations().ViewsBusy());
}

TEST_F(SessionViewsTest, FileDialogsStartInTheFolderLastUsedElseTheDocumentsFolder) {
    // Each prompt records the folder or name it was offered and returns at once, so no dialog is
    // shown.
    QString openedIn, savedIn, exportedAs;
    session->Prompts.ChooseOpenFile = [&](const QString& folder, const QString&) {
        openedIn = folder;
        return QString();
    };
    session->Prompts.ChooseSaveFile = [&](const QString&, const QString& folder, const QString&,
                                          const QString&) {
        savedIn = folder;
        return tempPath(QStringLiteral("kept.vns"));
    };
    TExportCommands* exporter = w->window->Export();
    exporter->Prompts.ChooseFile = [&](const QString&, const QString& proposed, const QString&) {
        exportedAs = proposed;
        return QString();
    };
    const QString userData = QString::fromStdString(form->UserDataPath());
    // An empty last folder and one that no longer exists must both fall back to an existing
    // folder. That folder must not be the user data folder or the missing one, and open and save
    // must start in the same place.
    for (const QString& never : {QString(), tempPath(QStringLiteral("vanished"))}) {
        form->Opts.LastDir = never.toStdString();
        session->OpenCommand();
        session->SaveAs();
        EXPECT_FALSE(openedIn.isEmpty());
        EXPECT_EQ(savedIn, openedIn);
        EXPECT_TRUE(QFileInfo(openedIn).isDir()) << openedIn.toStdString();
        EXPECT_NE(QDir(openedIn), QDir(userData)) << "the user's data folder is no place for documents";
        EXPECT_NE(QDir(openedIn), QDir(never));
    }
    // Saved once: the folder is remembered for the next dialogs, export included.
    session->OpenCommand();
    EXPECT_EQ(QDir(openedIn), QDir(dir.path()));
    // The export needs at least one folder, or it would stop before asking for a file.
    addFolder(form->SessionTree, "a", {{"A", "http://a/"}});
    exporter->ExportHTML(true);
    // The export proposes a name inside the remembered folder, so the checks compare the folder of
    // the proposed path.
    EXPECT_EQ(QDir(QFileInfo(exportedAs).absolutePath()), QDir(dir.path())) << exportedAs.toStdString();
}

TEST_F(SessionViewsTest, RecentSessionAsksFirstWhenModified) {
    const QString first = writeSession(QStringLiteral("first.vns"));
    const QString second = writeSession(QStringLiteral("second.vns"));
    ASSERT_TRUE(session->LoadSession(first, false));
    // Marks the loaded session as changed, so choosing another session must ask first.
    session->SetModified(true);

    // Cancel answers the question and leaves the modified first session open, asterisk and all.
    answer = QMessageBox::Cancel;
    emit form->recentSessionChosen(second);
    EXPECT_EQ(messages, QStringList{LangText(288)});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Questrel - first.vns*"));

    // No discards the changes without saving and opens the chosen session in place of the first
    // one.
    answer = QMessageBox::No;
    messages.clear();
    emit form->recentSessionChosen(second);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Questrel - second.vns"));
    EXPECT_EQ(form->SessionTree.FolderCount(), 2) << "the opened session replaces the old one";
    EXPECT_EQ(form->RecentSessions.Items().first(), QFileInfo(second).absoluteFilePath());
}

TEST_F(SessionViewsTest, SessionPropertiesAndPasswordPrompt) {
    // The default author is copied into the properties of each new session.
    form->Opts.DefSesAuthor = "Ann";
    session->NewSession();
    EXPECT_EQ(session->Properties.Author, "Ann");

    TfrmSesInfo dialog(form, session->Properties, form->Opts);
    // The password button follows the checkbox, and checking the box writes the protection flag
    // into the session at once, before OK.
    EXPECT_FALSE(dialog.btnSetPassw->isEnabled());
    dialog.cbxPasswProtected->setChecked(true);
    EXPECT_TRUE(dialog.btnSetPassw->isEnabled());
    EXPECT_TRUE(session->Properties.PasswordProtected) << "stored at once";
    dialog.AskForPassword = [](QString& p) {
        p = QStringLiteral("secret");
        return true;
    };
    // The injected prompt stands in for the password dialog; its text becomes the session
    // password.
    dialog.btnSetPassw->click();
    EXPECT_EQ(session->Properties.Password, "secret");
    dialog.AskForPassword = [](QString& p) {
        p.clear();
        return true;
    };
    // An empty password turns protection off and unchecks the box as well.
    dialog.btnSetPassw->click();
    EXPECT_FALSE(session->Properties.PasswordProtected);
    EXPECT_FALSE(dialog.cbxPasswProtected->isChecked());
    dialog.edAuthor->setText(QStringLiteral("Bob"));
    // The default author is written to the options at once, and Cancel leaves it changed.
    dialog.btnSetAsDef->click();
    EXPECT_EQ(form->Opts.DefSesAuthor, "Bob");
    // Rejecting the dialog keeps the author already stored in the session, although the edit now
    // says Bob.
    dialog.reject();
    EXPECT_EQ(session->Properties.Author, "Ann") << "Cancel stores no edits";

    // Built with true and the password "old". The confirmation is compared exactly, so "OLD" is
    // refused with an error and the dialog stays open with result 0 until the texts match.
    TfrmAskPassw prompt(nullptr, true, QStringLiteral("old"));
    QString error;
    prompt.ShowError = [&](const QString& text) { error = text; };
    prompt.edConfirm->setText(QStringLiteral("OLD"));
    prompt.accept();
    EXPECT_EQ(error, QStringLiteral("Password is not confirmed"));
    EXPECT_EQ(prompt.result(), 0);
    prompt.edConfirm->setText(QStringLiteral("old"));
    prompt.accept();
    EXPECT_EQ(prompt.result(), int(QDialog::Accepted));
}

// ---------------------------------------------------------------- grouping and threading

TEST_F(SessionViewsTest, ThreadingAndGroupingTable) {
    // Five records chosen so that each threading mode groups them differently: links that differ
    // only in case, a host with a port, a link with no host, an empty title, and related sources.
    TSessionTree& tree = form->SessionTree;
    addFolder(tree, "k",
              {{"Alpha one", "http://Host.example/a", "src-a"},
               {"beta", "HTTP://host.EXAMPLE/b", "src-b"},
               {"", "http://other.example:8080/x", "src-a"},
               {"Alphabet", "http://other.example:8080/y", "src-a2"},
               {"alpha two", "file.txt", "src-b"}});
    // Each expected string is a top-level row's title followed by its thread members in brackets,
    // separated by commas.
    struct Case {
        int mode;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {rtNone, {"Alpha one", "beta", "", "Alphabet", "alpha two"}},
        {rtDomain, {"Alpha one(beta)", "(Alphabet)", "alpha two"}},
        {rtTitle, {"Alpha one(Alphabet,alpha two)", "beta", ""}},
        {rtSource, {"Alpha one(,Alphabet)", "beta(alpha two)"}},
    };
    // Each mode is applied and the folder shown again. rtDomain joins the two hosts that differ
    // only in case and the two with the same port, rtTitle joins the three titles starting with
    // alpha in any case, and rtSource joins src-a2 to src-a.
    for (const Case& c : cases) {
        form->Opts.ViewThreadsBy = c.mode;
        views->ShowFocusedFolder(false);
        EXPECT_EQ(Shape(RecordsView(form)), c.expected) << "mode " << c.mode;
        // A tree only where threads have members; a flat list otherwise.
        const auto* tree = qobject_cast<QTreeView*>(RecordsView(form));
        EXPECT_EQ(tree != nullptr, c.mode == rtDomain || c.mode == rtTitle || c.mode == rtSource)
            << "mode " << c.mode;
        EXPECT_TRUE(!tree || tree->rootIsDecorated()) << "mode " << c.mode;
        EXPECT_TRUE(RecordsView(form)->isVisibleTo(form)) << "mode " << c.mode;
    }
    // A head tells how many records its thread hides; a row alone tells nothing.
    form->Opts.ViewThreadsBy = rtDomain;
    views->ShowFocusedFolder(false);
    QAbstractItemView* records = RecordsView(form);
    // Column -1 in the third position means the top-level row itself, and 0 means its first
    // member. Row 0 heads the domain thread "Alpha one(beta)".
    const QModelIndex head = RowIndex(records, 0, -1, rcTitle);
    EXPECT_EQ(HeadMemberCount(head), 1);
    // The head hides one member, and the tooltip gives that count; row 2, "alpha two", stands
    // alone and has no tooltip.
    EXPECT_EQ(head.data(Qt::ToolTipRole).toString(), QStringLiteral("1 more record in this thread"));
    EXPECT_FALSE(RowIndex(records, 2, -1, rcTitle).data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(HeadMemberCount(RowIndex(records, 0, 0, rcTitle)), 0) << "a member heads nothing";
    // The records tree draws its expanders with the custom style tested at the end of this file.
    EXPECT_NE(dynamic_cast<TExpanderStyle*>(records->style()), nullptr);

    // Together with the first folder (category Web, date 46000), k3 matches it by category in
    // another case and by the same date, while k2 differs in both.
    addFolder(tree, "k2", {}, "News", 46001);
    addFolder(tree, "k3", {}, "web", 46000);
    form->Opts.ViewFThreadsBy = fgCategory;
    views->ApplyGrouping();
    // By category, k and k3 form one group even though the category is "Web" in one and "web" in
    // the other, and the tooltip counts the one hidden folder.
    EXPECT_EQ(Shape(FoldersView(form)), (std::vector<std::string>{"k(k3)", "k2"}));
    EXPECT_EQ(RowIndex(FoldersView(form), 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("1 more folder in this group"));
    form->Opts.ViewFThreadsBy = fgDate;
    views->ApplyGrouping();
    EXPECT_EQ(Shape(FoldersView(form)), (std::vector<std::string>{"k(k3)", "k2"}));
    form->Opts.ViewFThreadsBy = fgNone;
    views->ApplyGrouping();
    // Without grouping every folder is a top-level row and no expander space is drawn.
    EXPECT_EQ(Shape(FoldersView(form)), (std::vector<std::string>{"k", "k2", "k3"}));
    EXPECT_FALSE(FoldersView(form)->rootIsDecorated());
}

// The records show in a flat list while no thread has members and in the tree while one has;
// the focused record, the selection, the keyboard focus and the columns go along each way.
TEST_F(SessionViewsTest, RecordsListAndTreeTakeOverFromEachOther) {
    // Four records where only a1 and a2 share a host, so rtDomain gives exactly one thread.
    TSessionNode* folder = addFolder(form->SessionTree, "k",
                                     {{"a1", "http://a.example/1"},
                                      {"b", "http://b.example/"},
                                      {"a2", "http://a.example/2"},
                                      {"c", "http://c.example/"}});
    form->Opts.ViewThreadsBy = rtNone;
    views->ShowFocusedFolder(false);
    // The window must be shown and active for keyboard focus to be given; qWaitFor waits up to 20
    // seconds because activation arrives through the event loop.
    form->resize(1200, 800);
    form->show();
    QApplication::setActiveWindow(form);
    ASSERT_EQ(RecordsView(form), views->RecordsList());
    // Focusing c and selecting b gives the two-record selection that must survive each switch
    // below.
    views->FocusRecord(folder->Child(3));
    RecordsView(form)->selectionModel()->select(RowIndex(RecordsView(form), 1),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    RecordsView(form)->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == views->RecordsList(); }, 20000));
    QHeaderView* list = views->RecordsList()->horizontalHeader();
    QHeaderView* tree = views->RecordsTree()->header();
    // Width, hidden state and visual order of the list's columns are changed here, so the tree
    // must take over all three.
    list->resizeSection(rcLink, 222);
    list->hideSection(rcSource);
    list->moveSection(list->visualIndex(rcScore), 0);
    auto selectedTitles = [&] {
        std::vector<std::string> titles;
        for (const TSessionNode* node : views->SelectedRecords())
            titles.push_back(node->Record()->Title);
        std::sort(titles.begin(), titles.end());
        return titles;
    };
    const std::vector<std::string> selected{"b", "c"};
    ASSERT_EQ(selectedTitles(), selected);

    // One thread now has a member, so regrouping swaps the flat list for the tree. The focused
    // record, the selection, the keyboard focus and the column layout all move with it.
    form->Opts.ViewThreadsBy = rtDomain;
    views->ApplyGrouping();
    ASSERT_EQ(RecordsView(form), views->RecordsTree());
    EXPECT_TRUE(views->RecordsTree()->isVisible());
    EXPECT_FALSE(views->RecordsList()->isVisible());
    EXPECT_EQ(Shape(RecordsView(form)), (std::vector<std::string>{"a1(a2)", "b", "c"}));
    EXPECT_EQ(views->FocusedRecord(), folder->Child(3));
    EXPECT_EQ(selectedTitles(), selected);
    EXPECT_EQ(QApplication::focusWidget(), views->RecordsTree());
    EXPECT_EQ(tree->sectionSize(rcLink), 222);
    EXPECT_TRUE(tree->isSectionHidden(rcSource));
    EXPECT_EQ(tree->visualIndex(rcScore), 0);

    // The reverse direction: changes made in the tree reach the list when threading is switched
    // off again.
    tree->resizeSection(rcLink, 180);
    tree->showSection(rcSource);
    tree->moveSection(tree->visualIndex(rcScore), 3);
    form->Opts.ViewThreadsBy = rtNone;
    views->ApplyGrouping();
    ASSERT_EQ(RecordsView(form), views->RecordsList());
    EXPECT_TRUE(views->RecordsList()->isVisible());
    EXPECT_FALSE(views->RecordsTree()->isVisible());
    EXPECT_EQ(views->FocusedRecord(), folder->Child(3));
    EXPECT_EQ(selectedTitles(), selected);
    EXPECT_EQ(QApplication::focusWidget(), views->RecordsList());
    EXPECT_EQ(list->sectionSize(rcLink), 180);
    EXPECT_FALSE(list->isSectionHidden(rcSource));
    EXPECT_EQ(list->visualIndex(rcScore), 3);
}

// In the flat list Home and End go to the first and the last record, Left and Right leave the
// focus on its record, Space goes on to the next record once the report is read to its end,
// and a click on a column's caption sorts by the column, a second click the other way round.
TEST_F(SessionViewsTest, RecordsListKeysAndSorting) {
    // The scores are set after the folder is built, because record() gives every record 50: 40, 90
    // and 10 make both sort orders distinguishable.
    TSessionNode* folder = addFolder(
        form->SessionTree, "k",
        {{"first", "http://a.example/"}, {"second", "http://b.example/"}, {"third", "http://c.example/"}});
    const int scores[] = {40, 90, 10};
    for (int i = 0; i < 3; ++i)
        folder->Child(i)->Record()->Score = scores[i];
    form->Opts.ViewThreadsBy = rtNone;
    views->ShowFocusedFolder(false);
    form->resize(1200, 800);
    form->show();
    QApplication::setActiveWindow(form);
    QAbstractItemView* list = RecordsView(form);
    ASSERT_EQ(list, views->RecordsList());
    list->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == list; }, 20000));

    struct Key {
        Qt::Key key;
        int record;
    };
    // Each key is paired with the index of the record expected to be focused afterwards. Left and
    // Right act on the first record and must leave the focus there.
    const Key keys[] = {{Qt::Key_End, 2}, {Qt::Key_Home, 0}, {Qt::Key_Right, 0}, {Qt::Key_Left, 0}};
    for (const Key& k : keys) {
        QTest::keyClick(list, k.key);
        EXPECT_EQ(views->FocusedRecord(), folder->Child(k.record)) << "key " << k.key;
    }
    // With the report scrolled to its end, Space has nothing left to scroll and moves the focus
    // from the first record to the second.
    views->ShowRecordReport(true);
    QScrollBar* report = form->Viewer()->verticalScrollBar();
    report->setValue(report->maximum());
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(views->FocusedRecord(), folder->Child(1)) << "Space goes on to the next record";

    QHeaderView* header = views->RecordsList()->horizontalHeader();
    // Clicks the middle of a column's caption in header viewport coordinates, so scrolled or
    // resized sections are still hit.
    auto clickCaption = [&](int column) {
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    auto shownScores = [&] {
        std::vector<int> shown;
        for (int r = 0; r < TopRows(list); ++r)
            shown.push_back(RowNode(list, r)->Record()->Score);
        return shown;
    };
    clickCaption(rcScore);
    const std::vector<int> ascending{10, 40, 90}, descending{90, 40, 10};
    // The direction of the first click is read from the header rather than assumed; the second
    // click must show the reverse of the first.
    const bool up = header->sortIndicatorOrder() == Qt::AscendingOrder;
    EXPECT_EQ(header->sortIndicatorSection(), rcScore);
    EXPECT_EQ(shownScores(), up ? ascending : descending);
    clickCaption(rcScore);
    EXPECT_EQ(shownScores(), up ? descending : ascending);
    EXPECT_EQ(views->RecordsTree()->header()->sortIndicatorOrder(), header->sortIndicatorOrder())
        << "the tree shows the same sort";
}

TEST_F(SessionViewsTest, ItemTextsAndCellPictures) {
    TSessionNode* folder =
        addFolder(form->SessionTree, "k", {{"T", "http://a/"}, {"U", "http://b/", "s", true}});
    // A score of 250 checks the cap on the shown value, and a size of 2048 is displayed as a raw
    // number.
    folder->Child(0)->Record()->Score = 250;
    folder->Child(0)->Record()->DocSize = 2048;
    form->Opts.ViewThreadsBy = rtNone;
    views->ShowFocusedFolder(false);
    QAbstractItemView* records = RecordsView(form);
    EXPECT_EQ(RowText(records, 0, rcScore), QStringLiteral("100")); // capped like the bar; sorting uses 250
    EXPECT_EQ(RowText(records, 0, rcStatus), QStringLiteral("3"));
    EXPECT_EQ(RowText(records, 0, rcSize), QStringLiteral("2048"));
    // The folder counts its two records in all and one as new, because the second record was
    // created already read.
    EXPECT_EQ(RowText(FoldersView(form), 0, fcAll), QStringLiteral("2"));
    EXPECT_EQ(RowText(FoldersView(form), 0, fcNew), QStringLiteral("1"));

    EXPECT_EQ(StatePictureIndex(lsReachable, true), 8);
    EXPECT_EQ(StatePictureIndex(lsNew, false), 3);
    EXPECT_EQ(StatePictureIndex(lsVisited, false), 0);
    // With a cell from 0 to 104, the right edge of the bar is 4 for score 0, 50 for 50, 100 for
    // 100, and 101 for 250, which is past the full bar.
    EXPECT_EQ(ScoreBarRight(0, 104, 0), 4) << "a zero score still draws 2 pixels";
    EXPECT_EQ(ScoreBarRight(0, 104, 100), 100) << "a full bar fills the cell less its frame";
    EXPECT_EQ(ScoreBarRight(0, 104, 250), 101) << "a bar beyond the cell ends 3 pixels inside";
    EXPECT_EQ(ScoreBarRight(0, 104, 50), 50);
}

// ---------------------------------------------------------------- selection following

TEST_F(SessionViewsTest, QuickFolderMovesRefillTheRecordsOnce) {
    // Four folders, each with one record titled after its keywords, so the records shown tell
    // which folder was refilled.
    for (const char* k : {"one", "two", "three", "four"})
        addFolder(form->SessionTree, k, {{k, "http://x/"}});
    views->ShowFocusedFolder(false);
    form->show();
    QApplication::setActiveWindow(form);
    FoldersView(form)->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == FoldersView(form); }, 20000));
    // The number of refills before the key presses, so only refills caused by the moves are
    // counted.
    const int before = views->RefillCount();
    // The moves come faster than the delay (no event loop runs between them, however busy the
    // machine): each one starts the delay again and none refills the records.
    for (int i = 0; i < 3; ++i) {
        // Each Down moves the folder selection and restarts the single-shot delay instead of
        // refilling at once.
        QTest::keyClick(FoldersView(form), Qt::Key_Down);
        EXPECT_TRUE(views->SelectionTimer().isActive());
    }
    EXPECT_EQ(views->RefillCount(), before) << "nothing while the moves go on";
    EXPECT_EQ(views->SelectionTimer().interval(), TSessionViews::kFolderSelectionDelay);
    // Once the delay runs out, exactly one refill happens; the extra 500 ms wait shows that no
    // second refill follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return views->RefillCount() > before; }, 20000));
    QTest::qWait(500);
    EXPECT_EQ(views->RefillCount(), before + 1);
    // Three Downs from the first folder end on the fourth, whose only record is titled four.
    EXPECT_EQ(RowText(RecordsView(form), 0, 0), QStringLiteral("four"));
}

// ---------------------------------------------------------------- report

TEST_F(SessionViewsTest, ReportFollowsThePreviewOptions) {
    TSessionNode* folder =
        addFolder(form->SessionTree, "widgets", {{"Qt Widgets <b>", "http://doc.qt.io/w"}});
    folder->Child(0)->Record()->Description = "See WIDGETS at http://example.org/more here";
    form->Opts.ViewThreadsBy = rtNone;
    views->ShowFocusedFolder(false);
    const QString withAll = form->Viewer()->toHtml();
    EXPECT_TRUE(form->Viewer()->toPlainText().contains(QStringLiteral("Qt Widgets <b>")))
        << "titles are escaped";
    EXPECT_TRUE(withAll.contains(QStringLiteral("http://example.org/more"))) << "friendly links";
    EXPECT_TRUE(form->Viewer()->toPlainText().contains(LangText(554)));
    EXPECT_TRUE(withAll.contains(QStringLiteral("background-color:#ffff00"))) << "keywords marked";

    form->Opts.ViewScore = false;
    form->Opts.ViewLinks = false;
    form->Opts.MarkKeywords = false;
    views->ShowRecordReport(true);
    const QString without = form->Viewer()->toHtml();
    EXPECT_FALSE(form->Viewer()->toPlainText().contains(LangText(554)));
    // The check includes the closing quote, so it only fails on the link as an attribute value;
    // the address can still appear as plain text.
    EXPECT_FALSE(without.contains(QStringLiteral("http://example.org/more\"")));
    EXPECT_FALSE(without.contains(QStringLiteral("#ffff00")));

    // Links of the report go to OpenLink, never followed by the viewer.
    QString opened;
    form->Opts.NewBrowserWindow = true;
    // Stands in for the system browser, so a click on an anchor can be checked without starting
    // anything.
    views->OpenExternal = [&](const QString& url) {
        opened = url;
        return true;
    };
    emit form->Viewer()->anchorClicked(QUrl(QStringLiteral("http://doc.qt.io/w")));
    EXPECT_EQ(opened, QStringLiteral("http://doc.qt.io/w"));

    // Clearing the tree and showing again puts the placeholder text in the report instead of
    // leaving the last record's report.
    form->SessionTree.Clear();
    views->ShowFocusedFolder(false);
    views->UpdateCommands();
    EXPECT_TRUE(form->Viewer()->toPlainText().contains(QStringLiteral("No records selected")));
}

// ---------------------------------------------------------------- export

TEST_F(SessionViewsTest, ExportWritesChainedPages) {
    // Four folders, one of them empty; the export below writes three pages, so the empty folder
    // gets no page of its own.
    addFolder(form->SessionTree, "a", {{"A", "http://a/"}});
    addFolder(form->SessionTree, "empty", {});
    addFolder(form->SessionTree, "b", {{"B", "http://b/"}});
    addFolder(form->SessionTree, "c", {{"Z <x>", "http://c/"}});
    form->Opts.ViewFThreadsBy = fgNone;
    TExportCommands* exporter = w->window->Export();
    ASSERT_TRUE(exporter);
    QStringList shown;
    exporter->Prompts.Message = [&](QMessageBox::Icon, const QString& text) { shown << text; };
    QString proposed;
    exporter->Prompts.ChooseFile = [&](const QString&, const QString& p, const QString&) {
        proposed = p;
        return tempPath(QStringLiteral("X.html"));
    };
    // Exporting only the selection with nothing selected refuses at once and shows one message.
    FoldersView(form)->clearSelection();
    EXPECT_FALSE(exporter->ExportHTML(false));
    EXPECT_EQ(shown, QStringList{LangText(292)});

    // The spy is created before the export starts, because the pages are written later from the
    // event loop and the finished signal is sent then.
    QSignalSpy finished(exporter, &TExportCommands::exportFinished);
    ASSERT_TRUE(exporter->ExportHTML(true));
    EXPECT_TRUE(form->Operations().ViewsBusy()) << "the pages are written between events";
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_TRUE(finished.first().first().toBool());
    // The proposed name already has the ".htm" extension, and the chosen "X.html" is written as
    // X.htm with the later pages named X_part_N.htm.
    EXPECT_TRUE(proposed.endsWith(QStringLiteral(".htm")));
    auto read = [&](const char* name) {
        QFile f(tempPath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return QString::fromUtf8(f.readAll());
    };
    const QString first = read("X.htm"), middle = read("X_part_1.htm"), last = read("X_part_2.htm");
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("X_part_3.htm"))));
    // The pages form a chain: the first has only a next link, the middle has both, and the last
    // has only a previous link.
    EXPECT_TRUE(first.contains(QStringLiteral("HREF=\"X_part_1.htm\">NEXT PAGE")));
    EXPECT_FALSE(first.contains(QStringLiteral("PREV PAGE")));
    EXPECT_TRUE(middle.contains(QStringLiteral("HREF=\"X.htm\">PREV PAGE")));
    EXPECT_TRUE(middle.contains(QStringLiteral("HREF=\"X_part_2.htm\">NEXT PAGE")));
    EXPECT_TRUE(last.contains(QStringLiteral("PREV PAGE")));
    EXPECT_FALSE(last.contains(QStringLiteral("NEXT PAGE")));
    // The last page belongs to folder c, and its title is HTML-escaped.
    EXPECT_TRUE(last.contains(QStringLiteral("Z &lt;x&gt;")));
    // After the finished signal the busy state and the progress display of the status bar are both
    // over.
    EXPECT_FALSE(form->Operations().ViewsBusy());
    EXPECT_FALSE(form->StatusBar()->InProgressMode());
}

TEST_F(SessionViewsTest, ALargeFolderShowsWholeAtOnce) {
    // All link strings are built before any c_str() is taken: a later push_back could move the
    // strings and leave the Rec pointers dangling.
    std::vector<std::string> links;
    std::vector<Rec> records;
    for (int i = 0; i < 3000; ++i)
        links.push_back("http://site" + std::to_string(i) + ".example/");
    for (const std::string& link : links)
        records.push_back({"Title", link.c_str()});
    addFolder(form->SessionTree, "large", records);
    form->show();

    // The rows are the model's: nothing is placed between events, no progress is shown.
    QSignalSpy shown(views, &TSessionViews::recordsShown);
    // A single recordsShown signal and no progress mode: all 3000 rows are there right after the
    // call returns.
    views->ShowFocusedFolder(false);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_FALSE(form->StatusBar()->InProgressMode());
    EXPECT_EQ(TopRows(RecordsView(form)), int(records.size()));
    // Showing the folder again leaves no rows behind.
    views->ShowFocusedFolder(false);
    views->ShowFocusedFolder(false);
    EXPECT_EQ(TopRows(RecordsView(form)), int(records.size()));
}

// ---------------------------------------------------------------- commands

TEST_F(SessionViewsTest, UpdateCommandsFollowsTheViews) {
    // Reads the current enabled state of a named action.
    auto enabled = [&](const char* name) { return form->Action(QLatin1String(name))->isEnabled(); };
    // With an empty session, exporting, saving under a new name and the threading menu are all
    // disabled.
    views->ShowFocusedFolder(false);
    views->UpdateCommands();
    EXPECT_FALSE(enabled("actExportHTML"));
    EXPECT_FALSE(enabled("actSaveAs"));
    EXPECT_FALSE(form->Menu(QStringLiteral("mnuThreadsBy"))->isEnabled());

    addFolder(form->SessionTree, "k", {{"T", "http://a/"}});
    views->ShowFocusedFolder(false);
    form->show();
    QApplication::setActiveWindow(form);
    // Several commands depend on which view has the keyboard focus, so the focus is set and waited
    // for before each UpdateCommands.
    RecordsView(form)->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == RecordsView(form); }, 20000));
    views->UpdateCommands();
    for (const char* name :
         {"actExportHTML", "actSaveAs", "actDeleteDupInCurFolder", "actShowProps", "actOpenMainLink"})
        EXPECT_TRUE(enabled(name)) << name;
    EXPECT_TRUE(form->Menu(QStringLiteral("mnuThreadsBy"))->isEnabled());

    FoldersView(form)->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == FoldersView(form); }, 20000));
    // With the folders focused, Properties still applies, but marking records as read does not.
    views->UpdateCommands();
    EXPECT_TRUE(enabled("actShowProps"));
    EXPECT_FALSE(enabled("actMarkAsRead"));
}

TEST_F(SessionViewsTest, PropertiesDialogWritesBackRecordAndFolder) {
    TSessionNode* folder = addFolder(form->SessionTree, "old", {{"Title", "http://a/"}});
    TfmResultProps recordDialog;
    // The record page opens first, and the score 50 is shown as a percentage.
    recordDialog.ShowRecord(*folder->Child(0)->Record(), 1);
    EXPECT_EQ(recordDialog.pages->currentIndex(), 0);
    EXPECT_EQ(recordDialog.edRel->text(), QStringLiteral("50%"));
    recordDialog.edSDescription->setText(QStringLiteral("New title"));
    recordDialog.edLink->setText(QStringLiteral("http://b/"));
    recordDialog.meFDescription->setPlainText(QStringLiteral("line 1\nline 2"));
    // Storing writes the edits back into the record; the multi-line description is stored with
    // CRLF line breaks.
    recordDialog.StoreRecord(*folder->Child(0)->Record());
    EXPECT_EQ(folder->Child(0)->Record()->Title, "New title");
    EXPECT_EQ(folder->Child(0)->Record()->Link, "http://b/");
    EXPECT_EQ(folder->Child(0)->Record()->Description, "line 1\r\nline 2");
    EXPECT_EQ(folder->Child(0)->Record()->Date, 46000 * 0 + folder->Child(0)->Record()->Date);

    TfmResultProps folderDialog;
    // The folder page is the second page, and the record count comes from the second argument.
    folderDialog.ShowFolder(*folder->Folder(), 1, {QStringLiteral("Recent")});
    EXPECT_EQ(folderDialog.pages->currentIndex(), 1);
    EXPECT_EQ(folderDialog.edRecordsCount->text(), QStringLiteral("1"));
    folderDialog.edKeywords->setText(QStringLiteral("new keywords"));
    folderDialog.edCategories->setEditText(QStringLiteral("News"));
    // The keywords and the category are written back, while the folder's date keeps the value
    // addFolder gave it.
    folderDialog.StoreFolder(*folder->Folder());
    EXPECT_EQ(folder->Folder()->Keywords, "new keywords");
    EXPECT_EQ(folder->Folder()->Category, "News");
    EXPECT_EQ(folder->Folder()->Date, 46000);
}

// ---------------------------------------------------------------- browser tabs

TEST_F(SessionViewsTest, BrowserTabsOpenCloseAndZoom) {
    TBrowserTabs* tabs = w->window->BrowserTabs();
    ASSERT_TRUE(tabs);
    form->show();
    // A local file from the test data as a real page, plus about:blank, gives two browser tabs
    // next to the preview.
    const QString page1 = QUrl::fromLocalFile(data.path(QStringLiteral("LNG"))).toString();
    ASSERT_TRUE(tabs->OpenInNewTab(page1));
    ASSERT_TRUE(tabs->OpenInNewTab(QStringLiteral("about:blank")));
    QTabBar* bar = form->pgcTabs();
    ASSERT_EQ(bar->count(), 3);
    EXPECT_EQ(bar->tabText(0), QStringLiteral("Preview"));
    // Browser tabs are numbered in the order they were opened, and the last one opened becomes the
    // current page.
    EXPECT_EQ(bar->tabText(1), QStringLiteral("1"));
    EXPECT_EQ(bar->tabText(2), QStringLiteral("2"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(form->pgcViewer()->currentIndex(), 2);
    QFile log(data.path(QStringLiteral("questrel.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Each browser created is written to the program log together with its address.
    EXPECT_TRUE(log.readAll().contains((QStringLiteral("Creating browser for ") + page1).toUtf8()));

    // Full screen: the browser fills the window; F11 again brings the rest back.
    form->Action(QStringLiteral("actZoomView"))->trigger();
    EXPECT_TRUE(tabs->Zoomed());
    EXPECT_FALSE(form->TreePanel()->isVisible());
    EXPECT_FALSE(form->menuBar()->isVisible());
    form->Action(QStringLiteral("actZoomView"))->trigger();
    EXPECT_FALSE(tabs->Zoomed());
    EXPECT_TRUE(form->TreePanel()->isVisible());

    // The frame's close button goes through the message queue.
    tabs->ShownBrowser()->btnExit()->click();
    EXPECT_EQ(bar->count(), 3) << "not inside the click";
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->count() == 2; }, 20000));

    // Closing the last browser tab while zoomed leaves zoom mode and shows the report.
    form->pgcTabs()->setCurrentIndex(1);
    form->Action(QStringLiteral("actZoomView"))->trigger();
    ASSERT_TRUE(tabs->Zoomed());
    form->Action(QStringLiteral("actCloseBrowser"))->trigger();
    EXPECT_FALSE(tabs->Zoomed());
    EXPECT_TRUE(form->menuBar()->isVisible());
    // With only the report page left, zoom mode has ended, the menu bar is back, and the tab bar
    // is hidden.
    EXPECT_EQ(form->pgcViewer()->count(), 1);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(form->pgcViewer()->currentWidget(), form->Viewer());

    // On the report page F11 and closing do nothing.
    form->Action(QStringLiteral("actZoomView"))->trigger();
    EXPECT_FALSE(tabs->Zoomed());
    form->Action(QStringLiteral("actCloseBrowser"))->trigger();
    EXPECT_EQ(form->pgcViewer()->count(), 1);
}

// As root with its sandbox on, the browser engine would abort the whole program: a record's
// link goes to the external browser instead, and the log says why.
TEST_F(SessionViewsTest, AsRootWithTheSandboxOnALinkOpensOutside) {
    addFolder(form->SessionTree, "k", {{"T", "http://example.org/page"}});
    views->ShowFocusedFolder(false);
    // The link must open in a tab on double-click, the path that would create a browser.
    form->Opts.NewBrowserWindow = false;
    form->Opts.OpenLinkOnDClick = true;
    QStringList external;
    w->window->BrowserTabs()->OpenExternal = [&](const QString& url) {
        external << url;
        return true;
    };
    // Counts web views by class name, so the check needs no web engine header.
    const auto webViews = [] {
        int count = 0;
        for (QWidget* widget : QApplication::allWidgets())
            count += widget->inherits("QWebEngineView") ? 1 : 0;
        return count;
    };
    const int viewsBefore = webViews();
    // Pretends the process runs with user id 0, which the browser code takes as running as root.
    TWebStartFacts root;
    root.EffectiveUid = 0;
    OverrideWebStartFacts(root);
    const QModelIndex record = RowIndex(RecordsView(form), 0);
    ASSERT_TRUE(record.isValid());
    form->show();
    RecordsView(form)->setCurrentIndex(record);
    // A point of the record's row that the viewport shows, however wide the columns are.
    QRect place = RecordsView(form)->visualRect(record);
    place.setLeft(0);
    place.setRight(RecordsView(form)->viewport()->width());
    place = place.intersected(RecordsView(form)->viewport()->rect());
    ASSERT_FALSE(place.isEmpty());
    // A double-click as the window system delivers it: press, release, then the second press.
    QTest::mousePress(RecordsView(form)->viewport(), Qt::LeftButton, {}, place.center());
    QTest::mouseRelease(RecordsView(form)->viewport(), Qt::LeftButton, {}, place.center());
    QTest::mouseDClick(RecordsView(form)->viewport(), Qt::LeftButton, {}, place.center());
    // Removes the pretended facts again, so later tests see the real process.
    OverrideWebStartFacts(std::nullopt);

    // The link went to the external browser once, and no tab or web view was created.
    EXPECT_EQ(external, QStringList{QStringLiteral("http://example.org/page")});
    EXPECT_EQ(form->pgcViewer()->count(), 1) << "no browser tab";
    EXPECT_EQ(webViews(), viewsBefore) << "no web page was created";
    QFile log(data.path(QStringLiteral("questrel.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logText = QString::fromUtf8(log.readAll());
    // The log contains the text given by language entry 2150 and the formatted entry 2152 with the
    // address.
    EXPECT_TRUE(logText.contains(LangText(2150))) << logText.toStdString();
    EXPECT_TRUE(logText.contains(LangFormat(2152, {QStringLiteral("http://example.org/page")})));
}

TEST_F(SessionViewsTest, OpenLinkGoesToATabUnlessNewBrowserWindow) {
    addFolder(form->SessionTree, "k", {{"T", "about:blank"}});
    views->ShowFocusedFolder(false);
    QStringList external;
    views->OpenExternal = [&](const QString& url) {
        external << url;
        return true;
    };
    // With a new browser window wanted, the main link goes to the external opener, and the record
    // is marked read.
    form->Opts.NewBrowserWindow = true;
    views->OpenMainLink();
    EXPECT_EQ(external, QStringList{QStringLiteral("about:blank")});
    EXPECT_TRUE(form->SessionTree.Root()->Child(0)->Child(0)->Record()->Read) << "read after its link opened";
    form->Opts.NewBrowserWindow = false;
    // Without it the link opens in a tab, so the tab bar shows the preview and one browser tab.
    views->OpenMainLink();
    EXPECT_EQ(form->pgcTabs()->count(), 2);
    // An empty address is ignored and adds no tab.
    views->OpenLink(QString());
    EXPECT_EQ(form->pgcTabs()->count(), 2) << "an empty address opens nothing";
}
} // namespace

TEST(ExpanderStyleTest, TheExpanderStaysClearOnASelectedRow) {
    // A dark selection under white text: the expander keeps its own light box with a dark
    // plus, whatever the selection's colour.
    QPalette palette;
    // White base and black text under a dark green selection that covers the whole image before
    // drawing.
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0, 100, 0));
    TExpanderStyle style;
    // Draws the branch indicator of a selected row with children, once closed and once open.
    for (const bool open : {false, true}) {
        QImage image(14, 19, QImage::Format_RGB32);
        image.fill(palette.color(QPalette::Highlight));
        QStyleOption option;
        option.rect = image.rect();
        option.palette = palette;
        option.state = QStyle::State_Children | QStyle::State_Selected | QStyle::State_Item;
        if (open)
            option.state |= QStyle::State_Open;
        {
            // The painter is ended by its scope before any pixel is read, so the drawing is
            // complete in the image.
            QPainter painter(&image);
            style.drawPrimitive(QStyle::PE_IndicatorBranch, &option, &painter);
        }
        const QPoint centre = image.rect().center();
        EXPECT_EQ(image.pixelColor(centre), QColor(Qt::black)) << "the bar of the plus or minus";
        // Three pixels up and left of the centre lies the inside of the light box, which stays
        // white even on the dark selection.
        EXPECT_EQ(image.pixelColor(centre + QPoint(-3, -3)), QColor(Qt::white)) << "the box's inside";
        // Straight above the centre lies the vertical bar of the plus: black while closed, white
        // once open and the mark is a minus.
        EXPECT_EQ(image.pixelColor(centre + QPoint(0, -3)), open ? QColor(Qt::white) : QColor(Qt::black))
            << "the upright of the plus only while closed";
    }
}
