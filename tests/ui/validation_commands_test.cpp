// SPDX-License-Identifier: GPL-3.0-or-later
// Link validation from the windows: the validate commands over selected or all folders, the
// status bar during a run, Esc and the Cancel panel, the purge of unreachable records (by the user
// and after validating), and the validation that follows a search.

#include <httplib.h>

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include "UiTestSupport.h"
#include "core/session/SessionFile.h"
#include "ui/maintenance/ValidationCommands.h"
#include "ui/search/SearchCommands.h"
#include "ui/session/SessionCommands.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/views/SessionPresentation.h"
#include "ui/views/SessionViews.h"
#include "ui/views/ViewDelegates.h"

namespace {
// Links on 127.0.0.1: /ok, /moved (to /ok), /missing (404), /stall (answers once released).
class TLinkServer {
public:
    // Registers the four routes, binds to a free port on the loopback address and serves on a
    // background thread, so the handlers run off the GUI thread while the tests wait in the event
    // loop.
    TLinkServer() {
        m_http.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("12345", "text/plain");
        });
        m_http.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            // The relative Location lets the tests check that validation stores the absolute
            // address it ends at, server.url("/ok").
            res.status = 301;
            res.set_header("Location", "/ok");
        });
        m_http.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        // Each stalled request blocks for at most 30 seconds, or until m_open is set, and then
        // still answers. Distinct numbers give every stalled link its own address.
        m_http.Get(R"(/stall/\d+)", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_released.wait_for(lock, std::chrono::seconds(30), [this] { return m_open; });
            res.set_content("late", "text/plain");
        });
        // The port is chosen here, before listening starts, so url() can build addresses as soon
        // as the constructor returns.
        m_port = m_http.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_http.listen_after_bind(); });
    }
    // Releases the stalled handlers before stop() and join(). Otherwise a request still held could
    // keep join() waiting for up to 30 seconds.
    ~TLinkServer() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
            m_released.notify_all();
        }
        m_http.stop();
        m_thread.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    httplib::Server m_http;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_released;
    // Guarded by m_mutex; while false, every /stall request waits.
    bool m_open = false;
};

// Each test gets a fresh data folder, a window, a link server and a temporary folder for its
// session file. Boxes are collected in messages instead of being shown.
class ValidationCommandsTest : public ::testing::Test {
protected:
    // ResetLanguages keeps the log texts in English, which logHas compares against. AutoSave is
    // off, so only the desktop-session test writes the session back.
    void SetUp() override {
        ResetLanguages(data);
        w = std::make_unique<TestWindow>(data);
        form = w->form;
        form->Opts.AutoSave = false;
        form->Opts.ViewFThreadsBy = 0;
        form->Opts.ValidTimeOutTime = 30;
        // With two connections, two stalled links take both. In the Esc test this leaves the /ok
        // after them unchecked.
        form->Opts.MaxConnects = 2;
        views = w->window->Views();
        commands = w->window->Validation();
        ASSERT_TRUE(views && commands);
        // Collects each box text in place of showing it, so a test can assert that no box
        // appeared.
        commands->Prompts.Message = [this](QMessageBox::Icon, const QString& text) { messages << text; };
    }
    void TearDown() override {
        // Clears the modified flag so the window is destroyed with no unsaved changes pending.
        w->window->Session()->SetModified(false);
        w.reset();
    }
    // Loads a session of folders, each a list of links.
    void load(const std::vector<std::vector<std::string>>& folders) {
        // Folders get the keywords "folder 1", "folder 2" and so on. Each link is both title and
        // address and starts as lsNew.
        TSessionTree tree;
        int n = 0;
        for (const auto& links : folders) {
            TEntryPRec f;
            f.Keywords = "folder " + std::to_string(++n);
            TSessionNode* folder = tree.AddItem(nullptr, f);
            for (const std::string& link : links) {
                TEntryRec r;
                r.Title = r.Link = link;
                r.Status = lsNew;
                tree.AddItem(folder, r);
            }
        }
        // Every call writes the same file and loads it, replacing the session the form shows.
        const std::string path = dir.path().toStdString() + "/links.vns";
        ASSERT_TRUE(SaveSessionFile(path, tree));
        ASSERT_TRUE(w->window->Session()->LoadSession(QString::fromStdString(path), false));
    }
    // Indexes are top-level rows of the folders view; the old selection is cleared first, so an
    // empty list selects nothing.
    void selectFolders(std::initializer_list<int> indexes) {
        QTreeView* tree = FoldersView(form);
        tree->clearSelection();
        for (int i : indexes)
            tree->selectionModel()->select(RowIndex(tree, i),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // There is no bounds check: after a purge the remaining records move up, so indexes change.
    const TEntryRec& rec(int folder, int record) const {
        return *form->SessionTree.Root()->Child(folder)->Child(record)->Record();
    }
    QStringList logLines() const {
        QStringList lines;
        QComboBox* log = form->StatusBar()->cbxLog();
        for (int i = 0; i < log->count(); ++i)
            lines << log->itemText(i);
        return lines;
    }
    // Exactly one log line must contain the text; a repeated line fails as surely as a missing
    // one.
    bool logHas(const QString& text) const { return logLines().filter(text).size() == 1; }

    TestDataFolder data;
    QTemporaryDir dir;
    TLinkServer server;
    std::unique_ptr<TestWindow> w;
    TMainForm* form = nullptr;
    TSessionViews* views = nullptr;
    TValidationCommands* commands = nullptr;
    QStringList messages;
};

TEST_F(ValidationCommandsTest, SelectedFoldersAreValidatedInTheStatusBar) {
    load({{server.url("/ok"), server.url("/moved"), server.url("/missing"), "mailto:a@example.org"},
          {server.url("/ok")}});
    selectFolders({0});
    w->window->Session()->SetModified(false);
    QStringList panelTexts;
    bool progressShown = false;
    // The first result arrives while the run waits in its event loop.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, form, [&] {
        if (!commands->Running())
            return;
        progressShown = form->StatusBar()->InProgressMode() && !form->centralWidget()->isEnabled();
        panelTexts << form->StatusBar()->PanelText();
    });
    probe.start(0);
    form->Action(QStringLiteral("actValidateLinks"))->trigger();
    ASSERT_TRUE(WaitForOperations(form));
    probe.stop();

    EXPECT_TRUE(progressShown);
    // Text 315 is the panel text naming the folder being validated.
    EXPECT_TRUE(panelTexts.contains(LangFormat(315, {QStringLiteral("folder 1")})));
    EXPECT_FALSE(form->StatusBar()->InProgressMode());
    EXPECT_TRUE(form->centralWidget()->isEnabled());
    EXPECT_EQ(rec(0, 0).Status, lsReachable);
    // Five is the length of the "12345" body served at /ok.
    EXPECT_EQ(rec(0, 0).DocSize, 5);
    EXPECT_EQ(rec(0, 1).Status, lsReachable);
    EXPECT_EQ(rec(0, 1).Link, server.url("/ok"));
    EXPECT_EQ(rec(0, 2).Status, lsUnreachable);
    // The mailto link is counted as bad. This gives the log's 2 good (/ok, /moved), 2 bad
    // (/missing, mailto) and 1 changed location (/moved).
    EXPECT_EQ(rec(0, 3).Status, lsUnreachable);
    EXPECT_EQ(rec(1, 0).Status, lsNew); // not selected
    EXPECT_TRUE(logHas(QStringLiteral("2 good, 2 bad links, 1 links locations changed")));
    EXPECT_TRUE(w->window->Session()->Modified());
    EXPECT_TRUE(messages.isEmpty());
    // The records view shows the moved link.
    const QModelIndex movedRow = views->RecordRows()
                                     ->IndexOfNode(form->SessionTree.Root()->Child(0)->Child(1))
                                     .siblingAtColumn(rcLink);
    ASSERT_TRUE(movedRow.isValid());
    EXPECT_EQ(movedRow.data().toString().toStdString(), server.url("/ok"));
}

// With no folder selected the command only shows text 564 and checks nothing.
TEST_F(ValidationCommandsTest, NothingSelectedOnlySaysSo) {
    load({{server.url("/missing")}});
    FoldersView(form)->clearSelection();
    commands->ValidateLinks();
    ASSERT_TRUE(WaitForOperations(form));
    EXPECT_EQ(messages, QStringList{LangText(564)});
    EXPECT_EQ(rec(0, 0).Status, lsNew);
}

// Validating all links ignores the selection. The automatic purge removes both /missing records,
// so each folder keeps one record. In folder 2 the /ok moves up to index 0.
TEST_F(ValidationCommandsTest, AllLinksAndTheAutomaticPurge) {
    load({{server.url("/ok"), server.url("/missing")}, {server.url("/missing"), server.url("/ok")}});
    form->Opts.DelUnreachAfterValidate = true;
    FoldersView(form)->clearSelection();
    form->Action(QStringLiteral("actValidateAllLinks"))->trigger();
    ASSERT_TRUE(WaitForOperations(form));
    EXPECT_EQ(form->SessionTree.Root()->Child(0)->ChildCount(), 1);
    EXPECT_EQ(form->SessionTree.Root()->Child(1)->ChildCount(), 1);
    EXPECT_EQ(rec(1, 0).Link, server.url("/ok"));
    EXPECT_TRUE(logHas(QStringLiteral("2 records with unreachable links were purged")));
    EXPECT_TRUE(messages.isEmpty()); // no box after an automatic purge
}

// With one folder holding one unreachable record, the purge command leaves the tree's Count at 2,
// shows no box and logs nothing.
TEST_F(ValidationCommandsTest, PurgeCommandReportsWhatWentAndSmallSessionsAreLeftAlone) {
    load({{server.url("/missing")}});
    TEntryRec& only = *form->SessionTree.Root()->Child(0)->Child(0)->Record();
    only.Status = lsUnreachable;
    form->Action(QStringLiteral("actDelUnreach"))->trigger();
    EXPECT_EQ(form->SessionTree.Count(), 2);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(logLines().filter(QStringLiteral("were purged")).isEmpty());

    w->window->Session()->SetModified(false);
    load({{server.url("/x")}, {server.url("/a"), server.url("/b"), server.url("/c")}});
    form->SessionTree.Root()->Child(0)->Child(0)->Record()->Status = lsUnreachable;
    for (int i : {0, 2})
        form->SessionTree.Root()->Child(1)->Child(i)->Record()->Status = lsUnreachable;
    // The parked record is still counted among the 3 purged records.
    form->SessionTree.Root()->Child(1)->Child(2)->Record()->Parked = true;
    w->window->Session()->SetModified(false);
    EXPECT_EQ(commands->DeleteUnreachable(true), 3); // both folders' unreachable records
    EXPECT_EQ(messages, QStringList{LangPlural(316, 3, {3})});
    EXPECT_TRUE(logHas(QStringLiteral("3 records with unreachable links were purged")));
    EXPECT_TRUE(w->window->Session()->Modified());
    // Folder 1 is emptied by the purge but stays, so there are still 2 top-level rows.
    EXPECT_EQ(TopRows(FoldersView(form)), 2);
}

// Esc comes 300 ms in. By then both stalled links hold the two connections, and the close command
// issued during the run leaves the one folder in place.
TEST_F(ValidationCommandsTest, EscStopsTheRunAndKeepsWhatWasChecked) {
    load({{server.url("/ok"), server.url("/missing"), server.url("/stall/1"), server.url("/stall/2"),
           server.url("/ok")}});
    selectFolders({0});
    form->Opts.DelUnreachAfterValidate = true;
    int foldersWhileRunning = -1;
    QTimer::singleShot(300, form, [&] {
        // The session stays while its records are being validated.
        form->Action(QStringLiteral("actClose"))->trigger();
        foldersWhileRunning = form->SessionTree.FolderCount();
        QTest::keyClick(form, Qt::Key_Escape);
    });
    QSignalSpy ended(commands, &TValidationCommands::ValidationEnded);
    commands->ValidateLinks();
    ASSERT_TRUE(WaitForOperations(form));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(foldersWhileRunning, 1);
    // /missing was purged after the run, so the 4 remaining records are the first /ok, the two
    // stalled links and the last /ok. This matches "1 good, 1 bad".
    EXPECT_EQ(rec(0, 0).Status, lsReachable);
    // The stalled links and the one after them were not checked: nothing is purged for them.
    ASSERT_EQ(form->SessionTree.Root()->Child(0)->ChildCount(), 4);
    for (int i : {1, 2, 3})
        EXPECT_EQ(rec(0, i).Status, lsNew) << i;
    EXPECT_TRUE(logHas(QStringLiteral("1 good, 1 bad links, 0 links locations changed")));
    EXPECT_FALSE(form->StatusBar()->InProgressMode());
}

// /stall/6 is held until the Cancel click, so the run is still going when ValidateLinks returns.
TEST_F(ValidationCommandsTest, TheRunGoesOnFromTheEventLoopWithTheWaitingCommandsDisabled) {
    load({{server.url("/stall/6")}, {server.url("/ok")}});
    selectFolders({0});
    const char* const waiting[] = {"actOpen", "actClose", "actNewSearch", "actImportFromHTML",
                                   "actValidateLinks"};
    for (const char* name : waiting)
        ASSERT_TRUE(form->Action(QLatin1String(name))->isEnabled()) << name;
    QSignalSpy ended(commands, &TValidationCommands::ValidationEnded);
    commands->ValidateLinks();
    // The command returned while its link waits on the server: nothing waits in a loop of its own.
    EXPECT_TRUE(commands->Running());
    EXPECT_EQ(ended.count(), 0);
    for (const char* name : waiting)
        EXPECT_FALSE(form->Action(QLatin1String(name))->isEnabled()) << name;
    // Save As stays available during the run, unlike the commands listed in waiting.
    EXPECT_TRUE(form->Action(QStringLiteral("actSaveAs"))->isEnabled()) << "saving does not wait";
    // A change of the focused folder while the run goes on does not enable them.
    FocusRow(FoldersView(form), form->SessionTree.Root()->Child(1));
    // Recomputing command states after a focus change must not re-enable validation mid-run.
    w->window->Views()->UpdateCommands();
    EXPECT_FALSE(form->Action(QStringLiteral("actValidateLinks"))->isEnabled());

    // Cancelling ends the run once, after which every waiting command is enabled again.
    form->StatusBar()->btnCancel()->click();
    ASSERT_TRUE(WaitForOperations(form));
    EXPECT_EQ(ended.count(), 1);
    for (const char* name : waiting)
        EXPECT_TRUE(form->Action(QLatin1String(name))->isEnabled()) << name;
}

// AutoSave is on, so ending the desktop session writes the session file. Because CloseAsMinimize
// is off, the window is hidden rather than minimized.
TEST_F(ValidationCommandsTest, TheEndOfTheDesktopSessionKeepsWhatWasChecked) {
    load({{server.url("/ok"), server.url("/stall/5")}});
    const std::string path = dir.path().toStdString() + "/links.vns";
    form->Opts.AutoSave = true;
    form->Opts.CloseAsMinimize = false;
    form->show();
    selectFolders({0});
    // The session ends once the first link is checked, while the second one waits.
    QTimer watch;
    // Polls every 20 ms until the first /ok is reachable. It then stops itself and ends the
    // session while /stall/5 is still pending.
    QObject::connect(&watch, &QTimer::timeout, form, [&] {
        if (rec(0, 0).Status != lsReachable)
            return;
        watch.stop();
        form->EndDesktopSession();
    });
    watch.start(20);
    commands->ValidateLinks();
    ASSERT_TRUE(WaitForOperations(form));
    EXPECT_FALSE(form->isVisible());
    TSessionTree onDisk;
    ASSERT_TRUE(LoadSessionFile(path, onDisk));
    // The saved file holds the checked result for the first link and lsNew for the one still
    // waiting.
    EXPECT_EQ(onDisk.Root()->Child(0)->Child(0)->Record()->Status, lsReachable);
    EXPECT_EQ(onDisk.Root()->Child(0)->Child(1)->Record()->Status, lsNew);
}

// Both links stall, so when Cancel is clicked after 300 ms neither has a result. The log reports 0
// of each and 2 links left.
TEST_F(ValidationCommandsTest, CancelPanelStopsTheRun) {
    load({{server.url("/stall/3"), server.url("/stall/4")}});
    selectFolders({0});
    QTimer::singleShot(300, form, [this] { form->StatusBar()->btnCancel()->click(); });
    commands->ValidateLinks();
    ASSERT_TRUE(WaitForOperations(form));
    EXPECT_EQ(rec(0, 0).Status, lsNew);
    // The line says that the run was cancelled and how many links it left.
    EXPECT_TRUE(
        logHas(QStringLiteral("0 good, 0 bad links, 0 links locations changed; cancelled, 2 links left")));
}

// The signal names folder 2 while folder 1 is selected; only the named folder is validated.
TEST_F(ValidationCommandsTest, SearchFollowUpValidatesTheNewFolder) {
    load({{server.url("/missing")}, {server.url("/ok")}});
    TSearchCommands* search = w->window->Search();
    ASSERT_TRUE(search);
    selectFolders({0});
    emit search->linksToValidate(form->SessionTree.Root()->Child(1));
    ASSERT_TRUE(WaitForOperations(form));
    EXPECT_EQ(rec(0, 0).Status, lsNew);
    EXPECT_EQ(rec(1, 0).Status, lsReachable);
}
} // namespace
