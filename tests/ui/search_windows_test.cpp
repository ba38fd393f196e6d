// SPDX-License-Identifier: GPL-3.0-or-later
// Searching from the windows: the categories bar, the search dialog, the category properties,
// the progress window and runs against engines served on 127.0.0.1.

#include <httplib.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "UiTestSupport.h"
#include "core/engines/CategoryLibrary.h"
#include "core/search/BotCheck.h"
#include "core/search/EngineHealth.h"
#include "core/search/EngineRest.h"
#include "core/search/SearchRun.h"
#include "core/shell/AppPaths.h"
#include "core/shell/FileUtil.h"
#include "core/shell/TextCodec.h"
#include "ui/engines/CategoriesBar.h"
#include "ui/engines/Properties.h"
#include "ui/search/EngineHealthWindow.h"
#include "ui/search/EngineTexts.h"
#include "ui/search/ProgressFrm.h"
#include "ui/search/SearchCommands.h"
#include "ui/search/SpellCheckWindow.h"
#include "ui/search/fmShowProgress.h"
#include "ui/session/RecordCommands.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/views/SessionViews.h"

namespace {

// Collects whatever ReadWholeFile puts into a string that starts empty. Its success flag is not
// looked at, so callers judge the file by its contents alone.
std::string ReadWholeFileOrEmpty(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

std::string ResultsPage(int count, const std::string& tag) {
    // The engine's own link: a page without any link at all would be an empty page.
    std::string page = "<html><body><p><a href=\"/help\">Help</a></p>\n";
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        page += "<p><a href=\"http://" + tag + n + ".example.org/page" + n + ".html\">Result " + tag + n +
                "</a> Description of result " + n + "</p>\n";
    }
    return page + "</body></html>\n";
}

// Engines on 127.0.0.1: /<tag>?q=... answers three results named after the tag; /none answers
// none, /echo only the last link of /a, and /slow waits until released.
class TEngineServer {
public:
    TEngineServer() {
        // The pattern has to match the whole path, so only a single segment of word characters
        // such as /a or /slow reaches the handler. The captured segment is the tag.
        m_server.Get(R"(/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string tag = req.matches[1];
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Every request is logged as tag:query before it is answered, slow and failing
                // ones included; a search for "space news" on engine a logs "a:space news".
                m_queries.push_back(tag + ":" + req.get_param_value("q"));
            }
            // The same mutex guards the log and the flag. wait_for releases it while blocked, so
            // Queries() and Release() can still run, and the handler goes on after 20 s even if
            // nobody releases it.
            if (tag == "slow") {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_cv.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
            }
            // Repeats the last link that engine a gives, so a run over a and echo finds that link
            // twice.
            if (tag == "echo") {
                // One result: the last link engine "a" gives.
                res.set_content(
                    "<html><body><p><a href=\"http://a3.example.org/page3.html\">Echo</a> Shown again</p>"
                    "</body></html>",
                    "text/html");
                return;
            }
            // A 404 with no page, which the run reports as a failure.
            if (tag == "gone") {
                res.status = 404;
                return;
            }
            // Any other tag, including one never seen before, answers three results named after
            // it.
            const int count = tag == "none" ? 0 : 3;
            res.set_content(ResultsPage(count, tag), "text/html");
        });
        // The port number the system chose is kept for Base().
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    // Releasing first lets a request still waiting in the slow handler return at once, instead of
    // holding stop and join for up to 20 s.
    ~TEngineServer() {
        Release();
        m_server.stop();
        m_thread.join();
    }
    // The flag is never reset, so slow requests made after a release answer without waiting.
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // Returns a copy taken under the lock, since the server thread may be appending at the same
    // time.
    std::vector<std::string> Queries() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queries;
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
    // Entries in arrival order; with more than one connection that order depends on timing.
    std::vector<std::string> m_queries;
};

class SearchWindowsTest : public ::testing::Test {
protected:
    // Every test starts with an empty Test package folder under Data/Engines in its own data
    // folder.
    void SetUp() override {
        ResetLanguages(data);
        QDir().mkpath(data.path(QStringLiteral("Data/Engines/Test")));
    }

    // Ends with a slash so that file names can be appended directly.
    std::string package() const { return QStringToBytes(data.path(QStringLiteral("Data/Engines/Test/"))); }

    // For tag "a" the file Test/a.vse gets MainURL <base>/a/ and Script
    // <base>/a?q=<%SEARCHKEYWORDS%>. The keywords reach the server as q and are logged as
    // "a:<keywords>".
    void addEngine(const std::string& tag) {
        TEngine e = NewEngine();
        e.MainURL = server.Base() + "/" + tag + "/";
        e.SearchInfo = "Engine " + tag;
        e.Script = server.Base() + "/" + tag + "?q=<%SEARCHKEYWORDS%>";
        e.ResultsPerPage = 10;
        ASSERT_TRUE(SaveEngineFile(package() + tag + ".vse", e));
    }
    // Points engine `tag` at a port where nothing listens.
    void refuseEngine(const std::string& tag) {
        // A port the kernel just handed out and that nobody listens on any more.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Port 0 in a zeroed address makes bind take any free loopback port; getsockname then
        // reads which one it was.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
        ::close(fd);
        // The socket was closed before the engine is written, so a connection to this port is
        // refused rather than answered.
        const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
        TEngine e = NewEngine();
        e.MainURL = base + "/";
        e.SearchInfo = "Engine " + tag;
        e.Script = base + "/" + tag + "?q=<%SEARCHKEYWORDS%>";
        e.ResultsPerPage = 10;
        // Overwrites any engine file of the same tag, including one addCategory already wrote.
        ASSERT_TRUE(SaveEngineFile(package() + tag + ".vse", e));
    }
    // Searches the first category of the bar for `keywords`.
    static void SearchFirstCategory(TestWindow& w, const QString& keywords) {
        // The answer hook has to be set before SearchFromBar, because the dialog opens during that
        // call. The first category is made both current and selected.
        TSearchCommands* s = w.window->Search();
        AnswerDialog(s, keywords);
        w.form->treeCats()->setCurrentItem(w.form->treeCats()->topLevelItem(0));
        w.form->treeCats()->topLevelItem(0)->setSelected(true);
        s->SearchFromBar();
        ASSERT_TRUE(WaitForOperations(w.form));
    }
    // A category of package Test; registers it in Categories.ini in call order.
    void addCategory(const std::string& name, const std::vector<std::string>& engines,
                     const std::vector<std::string>& unused = {}) {
        // Writes each engine's file through addEngine, then the category file. An engine is marked
        // used unless its tag is listed in unused.
        TCatEntry cat = NewCategory();
        cat.Description = "Category " + name;
        TCatEngineList entries;
        for (const std::string& tag : engines) {
            addEngine(tag);
            auto entry = std::make_unique<TCatEngineEntry>();
            entry->EngineName = tag;
            entry->EngineURL = server.Base() + "/" + tag + "/";
            entry->EngineDescription = "Engine " + tag;
            entry->Used = std::find(unused.begin(), unused.end(), tag) == unused.end();
            entries.push_back(std::move(entry));
        }
        ASSERT_TRUE(SaveCategoryFile(package() + name + ".vnc", cat, entries));
        // One line per call in the form Test\Name ending in CRLF. The whole Categories.ini is
        // rewritten from the accumulated text, so its order is the call order.
        index += "Test\\" + name + "\r\n";
        ASSERT_TRUE(
            WriteFileAtomic(QStringToBytes(data.path(QStringLiteral("Data/Engines/Categories.ini"))), index));
    }

    std::unique_ptr<TestWindow> window() {
        auto w = std::make_unique<TestWindow>(data);
        // Progress windows stay open after a run so the tests can read them. Two connections run
        // two engines at once, and the limits set here are the ones the tests count against.
        w->form->Opts.AutoCloseProgress = false;
        w->form->Opts.MaxConnects = 2;
        w->form->Opts.ResultsPerEngine = 10;
        w->form->Opts.MaxResults = 100;
        w->form->Opts.TimeOutTime = 20;
        w->form->Opts.Advanced = true;
        return w;
    }

    // Answers the next search dialog with `keywords`, after `prepare` looked at it.
    static void AnswerDialog(TSearchCommands* s, const QString& keywords,
                             std::function<void(TfmSearch*)> prepare = {}) {
        // The hook is stored in the commands and outlives this call, so keywords and prepare are
        // captured by value.
        s->Prompts.DialogShown = [keywords, prepare](TfmSearch* d) {
            // The zero-delay timer runs the answer once the dialog's own event loop is going.
            // Because it is parented to the dialog, it is dropped if the dialog goes first.
            QTimer::singleShot(0, d, [d, keywords, prepare] {
                if (prepare)
                    prepare(d);
                // A new-search dialog starts on its category page with Next shown; Next moves to
                // the keywords before they are typed.
                if (d->btnNext()->isVisible())
                    d->Next();
                d->edSearchString()->setEditText(keywords);
                d->Confirm();
            });
        };
    }

    static std::vector<std::string> FolderLinks(const TSessionNode* folder) {
        std::vector<std::string> links;
        for (const auto& child : folder->Children())
            links.push_back(child->Record()->Link);
        return links;
    }

    // Members are destroyed in reverse order, so the server stops and joins its thread before the
    // data folder goes.
    TestDataFolder data;
    TEngineServer server;
    // The text of Categories.ini as addCategory has built it so far.
    std::string index;
};

TEST_F(SearchWindowsTest, BarFillsFromTheIndexAndDropsMissingCategories) {
    // Engine b is listed but unused, so its row in the bar is unchecked.
    addCategory("News", {"a", "b"}, {"b"});
    addCategory("Empty", {});
    // A category on disk but not listed stays out; a listed one that is gone leaves the index.
    TCatEntry hidden = NewCategory();
    // Hidden.vnc exists on disk but is never added to the index.
    ASSERT_TRUE(SaveCategoryFile(package() + "Hidden.vnc", hidden, {}));
    // The index now reads Test\News, Test\Empty, Test\Gone and NoBackslash. Gone has no file, and
    // NoBackslash has no package part.
    index += "Test\\Gone\r\nNoBackslash\r\n";
    ASSERT_TRUE(
        WriteFileAtomic(QStringToBytes(data.path(QStringLiteral("Data/Engines/Categories.ini"))), index));

    auto w = window();
    QTreeWidget* bar = w->form->treeCats();
    // Only News and Empty make it into the bar.
    ASSERT_EQ(bar->topLevelItemCount(), 2);
    QTreeWidgetItem* news = bar->topLevelItem(0);
    EXPECT_EQ(news->text(kCatText), QStringLiteral("News"));
    EXPECT_EQ(news->text(kCatFirstColumn), QStringLiteral("Test"));
    EXPECT_EQ(news->text(kCatDescription), QStringLiteral("Category News"));
    EXPECT_EQ(news->toolTip(kCatText), QStringLiteral("Test")) << "hint: the package folder";
    ASSERT_EQ(news->childCount(), 2);
    EXPECT_EQ(news->child(0)->checkState(kCatText), Qt::Checked);
    EXPECT_EQ(news->child(1)->checkState(kCatText), Qt::Unchecked);
    EXPECT_EQ(news->child(1)->text(kCatFirstColumn), QStringLiteral("b"));
    EXPECT_EQ(bar->topLevelItem(1)->childCount(), 0);
    EXPECT_EQ(bar->currentItem(), news);
    // Loading the bar rewrote the index without the two lines it dropped.
    const std::string rewritten =
        ReadWholeFileOrEmpty(QStringToBytes(data.path(QStringLiteral("Data/Engines/Categories.ini"))));
    EXPECT_EQ(rewritten, "Test\\News\r\nTest\\Empty\r\n");

    // Space expands a category and toggles an engine's check.
    bar->setFocus();
    bar->setCurrentItem(news);
    news->setExpanded(false);
    // Space on a collapsed category expands it.
    QTest::keyClick(bar, Qt::Key_Space);
    EXPECT_TRUE(news->isExpanded());
    bar->setCurrentItem(news->child(1));
    // Space on an unchecked engine checks it.
    QTest::keyClick(bar, Qt::Key_Space);
    EXPECT_EQ(news->child(1)->checkState(kCatText), Qt::Checked);
}

TEST_F(SearchWindowsTest, HoverSlidesTheBarOutAndBackAndEnterSearches) {
    addCategory("News", {"a"});
    auto w = window();
    w->form->show();
    TSearchCommands* s = w->window->Search();
    // Sends a synthetic move with no buttons held to the target at local (3,3); sendEvent delivers
    // it at once.
    auto move = [](QWidget* target) {
        QMouseEvent e(QEvent::MouseMove, QPointF(3, 3), target->mapToGlobal(QPointF(3, 3)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    };
    ASSERT_FALSE(w->form->CategoriesBarDocked());
    move(w->form->pnlCategoryVis());
    // The first move only starts the hover timer.
    EXPECT_TRUE(s->Bar()->HoverTimerActive());
    EXPECT_FALSE(w->form->CategoriesBarDocked()) << "not before the delay";
    // QTRY polls, processing events, for up to 20000 ms until the delay has passed.
    QTRY_VERIFY_WITH_TIMEOUT(w->form->CategoriesBarDocked(), 20000);
    EXPECT_TRUE(w->form->Action(QStringLiteral("actViewCatBar"))->isChecked());
    // Hovering the records view slides the bar back and unchecks the view action.
    move(RecordsView(w->form)->viewport());
    QTRY_VERIFY_WITH_TIMEOUT(!w->form->CategoriesBarDocked(), 20000);
    EXPECT_FALSE(w->form->Action(QStringLiteral("actViewCatBar"))->isChecked());

    // Enter on the selected category opens the search dialog for it.
    w->form->Action(QStringLiteral("actViewCatBar"))->trigger();
    QTreeWidget* bar = w->form->treeCats();
    bar->setCurrentItem(bar->topLevelItem(0));
    bool opened = false;
    // The hook checks the pressed look while the dialog is up, then rejects the dialog on the next
    // event loop pass. No search starts and no folder is made.
    s->Prompts.DialogShown = [&](TfmSearch* d) {
        opened = true;
        EXPECT_TRUE(IsCategoryItemPressed(bar->topLevelItem(0))) << "drawn pressed while the dialog is open";
        QTimer::singleShot(0, d, &QDialog::reject);
    };
    // The dialog opens and closes within the key handling, so opened is already set when keyClick
    // returns.
    QTest::keyClick(bar, Qt::Key_Return);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(IsCategoryItemPressed(bar->topLevelItem(0)));
    EXPECT_FALSE(w->form->Operations().Busy());
    EXPECT_EQ(w->form->SessionTree.FolderCount(), 0);
}

TEST_F(SearchWindowsTest, SearchFromTheBarFillsANewFolderWhileTheProgressWindowShows) {
    addCategory("News", {"a", "b", "c"}, {"c"});
    auto w = window();
    TSearchCommands* s = w->window->Search();
    ASSERT_NE(s, nullptr);
    w->form->show();
    int rowsDuringRun = 0;
    // The run object exists only once a run has started, so the EngineFinished connection is made
    // from RunStarted.
    QObject::connect(s, &TSearchCommands::RunStarted, w->form, [&] {
        // Rows arrive while the run goes on: count them at the first finished engine.
        QObject::connect(s->Run(), &TSearchRun::EngineFinished, w->form, [&](int) {
            // Keeps the largest row count seen at any finished engine, which shows that rows
            // appear before the run ends.
            rowsDuringRun = std::max(rowsDuringRun, TopRows(RecordsView(w->form)));
        });
    });
    AnswerDialog(s, QStringLiteral("space news"), [](TfmSearch* d) {
        EXPECT_FALSE(d->Multisearch);
        // The caption for a single category gives the name in quotes and the package in brackets.
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Search in \"News\" [Test]"));
    });
    w->form->treeCats()->setCurrentItem(w->form->treeCats()->topLevelItem(0));
    w->form->treeCats()->topLevelItem(0)->setSelected(true);
    s->SearchFromBar();
    ASSERT_TRUE(WaitForOperations(w->form));

    ASSERT_EQ(w->form->SessionTree.FolderCount(), 1);
    TSessionNode* folder = w->form->SessionTree.Root()->Child(0);
    EXPECT_EQ(folder->Folder()->Keywords, "space news");
    EXPECT_EQ(folder->Folder()->Package, "Test");
    EXPECT_EQ(folder->Folder()->Category, "News");
    EXPECT_EQ(folder->ChildCount(), 6) << "engines a and b, three results each; c is not used";
    EXPECT_GT(rowsDuringRun, 0);
    QAbstractItemView* recordsView = RecordsView(w->form);
    int rows = TopRows(recordsView);
    // Counts the top rows plus the rows under each one, so threaded records are counted too.
    for (int i = 0; i < TopRows(recordsView); ++i)
        rows += recordsView->model()->rowCount(RowIndex(recordsView, i));
    EXPECT_EQ(rows, 6) << "the records view shows the folder at the end";
    EXPECT_EQ(CurrentNode(FoldersView(w->form)), folder);
    EXPECT_FALSE(w->form->Operations().Busy());
    const auto queries = server.Queries();
    // Two engines run at once, so their queries may arrive in either order. Engine c is unused and
    // never queried.
    EXPECT_EQ(queries.size(), 2u);
    for (const std::string& q : queries)
        EXPECT_TRUE(q == "a:space news" || q == "b:space news") << q;

    // The progress window stays, showing "Close", with one panel per thread and the texts.
    TfmProgress* progress = s->ProgressWindow();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->btnCancel()->text(), QStringLiteral("Close"));
    EXPECT_EQ(progress->windowTitle(), QStringLiteral("Searching for \"space news\" using 2 search engines"));
    // One panel per connection; with MaxConnects 2 there are two.
    ASSERT_EQ(progress->PanelCount(), 2);
    EXPECT_EQ(progress->Panel(0)->objectName(), QStringLiteral("p_0"));
    EXPECT_EQ(progress->Panel(1)->objectName(), QStringLiteral("p_1"));
    // The panel keeps how its last engine ended, not the thread's closing notice.
    EXPECT_EQ(progress->Panel(0)->stLog()->text(), QStringLiteral("Completed. 3 results were found"));
    const std::string log = ReadWholeFileOrEmpty(data.appPath() + "questrel.log");
    for (const char* tag : {"a", "b"}) {
        const std::string name = server.Base() + "/" + tag + "/";
        EXPECT_NE(log.find("Loading info for [" + name + "] Engine " + tag), std::string::npos);
        EXPECT_NE(log.find(name + ":3 results were found"), std::string::npos);
        EXPECT_NE(log.find(name + " : download completed"), std::string::npos);
        EXPECT_NE(log.find(name + " : Start downloading results page ("), std::string::npos);
    }
    // 6 is the folder's total: three results from each of a and b.
    EXPECT_NE(log.find(": Completed with 6 results"), std::string::npos);
    // The next close destroys the window.
    progress->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(s->ProgressWindow(), nullptr);
}

TEST_F(SearchWindowsTest, AfterARunTheRecordsAreInMergedScoreOrderBestFirst) {
    addCategory("News", {"a", "echo"});
    auto w = window();
    // rtNone keeps each record on its own top row, so the rows can be read in order.
    w->form->Opts.ViewThreadsBy = rtNone; // one row per record
    TSearchCommands* s = w->window->Search();
    AnswerDialog(s, QStringLiteral("space news"));
    w->form->treeCats()->setCurrentItem(w->form->treeCats()->topLevelItem(0));
    w->form->treeCats()->topLevelItem(0)->setSelected(true);
    s->SearchFromBar();
    ASSERT_TRUE(WaitForOperations(w->form));

    // a1 scores 100, a2 90, a3 80; echo's only result is a3 again (100), so the one a3 record
    // carries 180: beyond the cap, and above a1 only when sorting by the stored number.
    QAbstractItemView* records = RecordsView(w->form);
    // Three rows, not four: the a3 link from echo merged into the a3 record.
    ASSERT_EQ(TopRows(records), 3);
    std::vector<std::pair<std::string, int>> shown;
    for (int i = 0; i < TopRows(records); ++i) {
        const TEntryRec* r = RowNode(records, i)->Record();
        shown.emplace_back(r->Link, r->Score);
    }
    const std::vector<std::pair<std::string, int>> expected = {{"http://a3.example.org/page3.html", 180},
                                                               {"http://a1.example.org/page1.html", 100},
                                                               {"http://a2.example.org/page2.html", 90}};
    EXPECT_EQ(shown, expected);
    // Column 2 is the shown score; the stored 180 appears as 100.
    EXPECT_EQ(RowText(records, 0, 2), QStringLiteral("100")) << "the score text caps at 100";
    EXPECT_EQ(RowText(records, 2, 2), QStringLiteral("90"));
    // Row 0 holds the 180 record.
    EXPECT_EQ(records->currentIndex(), RowIndex(records, 0)) << "the best record is focused";

    // The order holds when the folder is shown again.
    w->window->Views()->ShowFocusedFolder(false);
    ASSERT_EQ(TopRows(records), 3);
    EXPECT_EQ(RowNode(records, 2)->Record()->Score, 90);
}

TEST_F(SearchWindowsTest, MultisearchQueuesBothCategoriesInTreeOrder) {
    addCategory("First", {"a", "b"});
    addCategory("Second", {"c", "a"});
    auto w = window();
    w->form->Opts.MaxConnects = 1; // one thread: the queue order is the query order
    TSearchCommands* s = w->window->Search();
    QTreeWidget* bar = w->form->treeCats();
    // Second is current and both categories are selected. The queries below still go First, then
    // Second, in tree order.
    bar->setCurrentItem(bar->topLevelItem(1));
    bar->topLevelItem(1)->setSelected(true);
    bar->topLevelItem(0)->setSelected(true);
    AnswerDialog(s, QStringLiteral("multi"), [](TfmSearch* d) {
        // A multisearch dialog locks the country, category and customize controls.
        EXPECT_TRUE(d->Multisearch);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("New multisearch"));
        EXPECT_FALSE(d->cbCountry()->isEnabled());
        EXPECT_FALSE(d->cbCategory()->isEnabled());
        EXPECT_FALSE(d->btnCustomize()->isEnabled());
    });
    s->SearchFromBar();
    ASSERT_TRUE(WaitForOperations(w->form));
    // First gives a and b, and Second gives c and a again.
    EXPECT_EQ(server.Queries(), (std::vector<std::string>{"a:multi", "b:multi", "c:multi", "a:multi"}))
        << "an engine listed in both categories is queried twice";
    TSessionNode* folder = w->form->SessionTree.Root()->Child(0);
    EXPECT_EQ(folder->Folder()->Category, "Multisearch");
    // 9 = 3 from a, 3 from b and 3 from c. The second answer from a brings the same three links
    // and adds none.
    EXPECT_EQ(folder->ChildCount(), 9) << "the second query of a gives the same pages: one record each";
}

TEST_F(SearchWindowsTest, CancellingMidRunKeepsTheRecordsAndRefineAddsToTheSameFolder) {
    addCategory("Mixed", {"a", "slow"});
    auto w = window();
    TSearchCommands* s = w->window->Search();
    // Cancel once engine a's records are in: the slow engine is still waiting.
    QObject::connect(s, &TSearchCommands::RunStarted, w->form, [&] {
        // Presses Escape on the progress window at the first finished engine. ClosedOnce stops a
        // second press when the next engine ends.
        QObject::connect(s->Run(), &TSearchRun::EngineFinished, w->form, [&](int) {
            if (s->ProgressWindow() && !s->ProgressWindow()->ClosedOnce())
                QTest::keyClick(s->ProgressWindow(), Qt::Key_Escape);
        });
    });
    bool asked = false;
    // Records whether the refine question came; a cancelled run that has records must not ask it.
    s->Prompts.AskRefine = [&](const QString&) { return asked = true, false; };
    AnswerDialog(s, QStringLiteral("first"));
    w->form->Action(QStringLiteral("actNewSearch"))->trigger();
    // Waits for the cancelled run to end while the slow request is still held.
    ASSERT_TRUE(WaitForOperations(w->form));
    // Frees the server thread held by slow, so later slow requests are not stalled.
    server.Release();
    ASSERT_EQ(w->form->SessionTree.FolderCount(), 1);
    TSessionNode* folder = w->form->SessionTree.Root()->Child(0);
    EXPECT_EQ(folder->ChildCount(), 3) << "records found before the cancel stay";
    EXPECT_FALSE(asked);
    ASSERT_NE(s->ProgressWindow(), nullptr);
    EXPECT_TRUE(s->ProgressWindow()->isVisible()) << "Esc without Auto close leaves the window showing Close";
    EXPECT_EQ(s->ProgressWindow()->btnCancel()->text(), QStringLiteral("Close"));
    const std::string log = ReadWholeFileOrEmpty(data.appPath() + "questrel.log");
    // The log says cancelled and never says completed.
    EXPECT_NE(log.find(": Search cancelled with 3 results"), std::string::npos) << log;
    EXPECT_EQ(log.find("Completed with"), std::string::npos) << log;
    EXPECT_EQ(w->form->StatusBar()->SimpleText(), QStringLiteral("Search cancelled with 3 results"));

    // Refine: the same folder takes the new keywords and the new records join the old ones.
    QObject::disconnect(s, &TSearchCommands::RunStarted, nullptr, nullptr);
    // Refine acts on the focused folder.
    FocusRow(FoldersView(w->form), w->form->SessionTree.Root()->Child(0));
    AnswerDialog(s, QStringLiteral("second"), [](TfmSearch* d) {
        EXPECT_EQ(d->edSearchString()->currentText(), QStringLiteral("first"));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Refine search - Mixed (Test)"));
    });
    // With Auto close on, the progress window is gone once the run ends and posted deletions are
    // processed.
    w->form->Opts.AutoCloseProgress = true;
    w->form->Action(QStringLiteral("actRefreshSearch"))->trigger();
    ASSERT_TRUE(WaitForOperations(w->form));
    EXPECT_EQ(w->form->SessionTree.FolderCount(), 1);
    EXPECT_EQ(folder->Folder()->Keywords, "second");
    // 9 = the 3 records kept from the cancelled run, plus 3 each from a and slow in this run, slow
    // having been released.
    EXPECT_EQ(folder->ChildCount(), 9);
    EXPECT_EQ(TopRows(FoldersView(w->form)), 1);
    // Flushes the progress window's pending deletion before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(s->ProgressWindow(), nullptr) << "Auto close: the run's end closes it twice";
}

TEST_F(SearchWindowsTest, TheFolderARunFillsIsNotPurgedOrDeletedUntilTheRunEnds) {
    addCategory("Mixed", {"a", "slow"});
    addCategory("Twice", {"a", "a"});
    auto w = window();
    TMainForm* form = w->form;
    TSearchCommands* s = w->window->Search();
    // The record commands are found among the form's children by type.
    TRecordCommands* records = form->findChild<TRecordCommands*>();
    ASSERT_NE(records, nullptr);
    QStringList messages;
    // Every prompt is answered Yes, so whatever is left undone was held back by the running search
    // and not by the answer.
    records->Prompts.Message = [&](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
        messages << text;
        return QMessageBox::Yes;
    };
    form->show();
    QApplication::setActiveWindow(form);
    // Once engine a's records are in, the slow engine still holds the run open.
    bool tried = false;
    QObject::connect(s, &TSearchCommands::RunStarted, form, [&] {
        QObject::connect(s->Run(), &TSearchRun::EngineFinished, form, [&](int) {
            if (tried)
                return;
            tried = true;
            TSessionNode* filled = s->LastFolder();
            EXPECT_TRUE(records->SearchFills(filled));
            // Purging the folder that is being filled removes nothing.
            EXPECT_EQ(records->PurgeFolderDuplicates(true, filled), 0);
            records->PurgeSessionDuplicates();
            // While the run fills a folder, no folder is deleted as empty.
            EXPECT_EQ(records->DeleteEmptyFolders(), 0);
            // The progress window has the focus now; the folders view takes it back.
            QApplication::setActiveWindow(form);
            FoldersView(form)->setFocus();
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return QApplication::focusWidget() == FoldersView(form); }, 20000));
            records->Delete();
            EXPECT_EQ(filled->ChildCount(), 3);
            // Letting slow answer ends the run, so WaitForOperations returns.
            server.Release();
        });
    });
    AnswerDialog(s, QStringLiteral("first"));
    form->Action(QStringLiteral("actNewSearch"))->trigger();
    ASSERT_TRUE(WaitForOperations(form));
    ASSERT_TRUE(tried);
    // Built the same way as the code's message, with the keywords "first". The prompts gathered
    // above are compared in the order listed.
    const QString filling = LangFormat(1290, {QStringLiteral("first")});
    EXPECT_EQ(messages, (QStringList{filling, filling, LangText(275)}));
    ASSERT_EQ(form->SessionTree.FolderCount(), 1);
    // 6 = 3 from a plus 3 from slow once released.
    EXPECT_EQ(form->SessionTree.Root()->Child(0)->ChildCount(), 6);

    // After a run that found the same links twice, the automatic purge runs without a message.
    messages.clear();
    form->Opts.AutoDeleteDup = true;
    QObject::disconnect(s, &TSearchCommands::RunStarted, nullptr, nullptr);
    // Index 1 of the category box is Twice, the second category in the index, which lists engine a
    // twice.
    AnswerDialog(s, QStringLiteral("twice"), [](TfmSearch* d) { d->cbCategory()->setCurrentIndex(1); });
    form->Action(QStringLiteral("actNewSearch"))->trigger();
    ASSERT_TRUE(WaitForOperations(form));
    ASSERT_EQ(form->SessionTree.FolderCount(), 2);
    TSessionNode* twice = form->SessionTree.Root()->Child(1);
    EXPECT_EQ(twice->Folder()->Category, "Twice");
    // Each of the two answers from a brings the same three links. With AutoDeleteDup the folder
    // ends with 3 records and no prompt appears.
    EXPECT_EQ(twice->ChildCount(), 3) << "six results, three of them the same links again";
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SearchWindowsTest, NoResultsBeepsAndAsksToRefine) {
    addCategory("Nothing", {"none"});
    auto w = window();
    TSearchCommands* s = w->window->Search();
    QString question;
    s->Prompts.AskRefine = [&](const QString& text) { return question = text, false; };
    // Nothing is the only category, at index 0.
    AnswerDialog(s, QStringLiteral("zzz"), [](TfmSearch* d) { d->cbCategory()->setCurrentIndex(0); });
    w->form->treeCats()->setCurrentItem(w->form->treeCats()->topLevelItem(0));
    w->form->treeCats()->topLevelItem(0)->setSelected(true);
    s->SearchFromBar();
    ASSERT_TRUE(WaitForOperations(w->form));
    EXPECT_TRUE(question.startsWith(QStringLiteral("Nothing was found for \"zzz\".")))
        << question.toStdString();
    // The run still leaves its folder, empty, and the operations end.
    EXPECT_EQ(w->form->SessionTree.FolderCount(), 1);
    EXPECT_FALSE(w->form->Operations().Busy());
}

TEST_F(SearchWindowsTest, ARunWhereEveryEngineFailedSaysWhichAndWhy) {
    addCategory("Broken", {"gone", "refused"});
    // Must come after addCategory: addCategory already wrote refused.vse pointing at the server,
    // and this overwrites it with the dead port.
    refuseEngine("refused");
    auto w = window();
    TSearchCommands* s = w->window->Search();
    bool askedToRefine = false;
    QString failure;
    s->Prompts.AskRefine = [&](const QString&) { return askedToRefine = true, false; };
    // Captures the report shown when every engine failed.
    s->Prompts.ShowAllFailed = [&](const QString& text) { failure = text; };
    SearchFirstCategory(*w, QStringLiteral("oxygen"));

    // A header line, then one line per engine in the category's order.
    const QStringList lines = failure.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << failure.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("2 of 2 engines failed:"));
    EXPECT_EQ(lines[1], QStringLiteral("gone — Failed : 404 Not Found"));
    // The reason for the refused connection comes from the network layer, so only the prefix is
    // checked.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("refused — Failed : "))) << lines[2].toStdString();
    EXPECT_FALSE(askedToRefine) << "engines that failed found nothing only because they failed";
    EXPECT_EQ(w->form->StatusBar()->SimpleText(),
              QStringLiteral("Completed with 0 results, 2 of 2 engines failed"));
    const std::string log = ReadWholeFileOrEmpty(data.appPath() + "questrel.log");
    EXPECT_NE(log.find(": Completed with 0 results, 2 of 2 engines failed"), std::string::npos) << log;
    EXPECT_NE(log.find(": gone : error, 0 results, "), std::string::npos) << log;

    // Engines that answered and found nothing still lead to the refine question.
    addCategory("Nothing", {"none"});
    failure.clear();
    AnswerDialog(s, QStringLiteral("zzz"), [](TfmSearch* d) { d->cbCategory()->setCurrentIndex(1); });
    w->form->Action(QStringLiteral("actNewSearch"))->trigger();
    ASSERT_TRUE(WaitForOperations(w->form));
    EXPECT_TRUE(askedToRefine);
    // An engine that answered with nothing has not failed, so no report is shown.
    EXPECT_TRUE(failure.isEmpty());
}

TEST_F(SearchWindowsTest, TheProgressWindowEndsWithALinePerEngineAndTheResultLimit) {
    addCategory("Web", {"gone", "a", "b", "c"});
    auto w = window();
    // One each; the failed engine's share goes to the next one (one engine at a time, so that
    // the failure is in before the others answer).
    w->form->Opts.MaxResults = 4;
    w->form->Opts.MaxConnects = 1;
    TSearchCommands* s = w->window->Search();
    // One failing engine out of four is not a full failure, so any all-failed report fails the
    // test.
    s->Prompts.ShowAllFailed = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
    SearchFirstCategory(*w, QStringLiteral("limit"));

    // 4 = 0 from gone, 2 from a and 1 each from b and c.
    EXPECT_EQ(w->form->SessionTree.Root()->Child(0)->ChildCount(), 4);
    TfmProgress* progress = s->ProgressWindow();
    ASSERT_NE(progress, nullptr);
    // The title is not cut: the window is as wide as the title needs.
    const QString title = QStringLiteral("Searching for \"limit\" using 4 search engines");
    EXPECT_EQ(progress->windowTitle(), title);
    QFont bold = QApplication::font();
    bold.setBold(true);
    // At least the title's width in the bold application font plus 100 pixels.
    EXPECT_GE(progress->width(), QFontMetrics(bold).horizontalAdvance(title) + 100);

    QTreeWidget* lines = progress->lvEngines();
    ASSERT_TRUE(lines->isVisible());
    ASSERT_EQ(lines->topLevelItemCount(), 4);
    const char* names[] = {"gone", "a", "b", "c"};
    for (int i = 0; i < 4; ++i) {
        const QTreeWidgetItem* row = lines->topLevelItem(i);
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(row->text(0), QString::fromLatin1(names[i])) << "the engine's name, not its address";
        // The columns are name, state, result count, seconds and a closing message; gone is the
        // only error.
        EXPECT_EQ(row->text(1), QString::fromLatin1(i > 0 ? "ok" : "error"));
        // The counts trace the shares: gone 0, a 2 (its own share plus the failed engine's), b 1,
        // c 1.
        EXPECT_EQ(row->text(2), QString::number(i == 0 ? 0 : i == 1 ? 2 : 1));
        EXPECT_TRUE(row->text(3).endsWith(QStringLiteral(" s")));
        if (i > 0) {
            EXPECT_TRUE(row->text(4).endsWith(QStringLiteral(", cut short by the result limit")))
                << row->text(4).toStdString();
        }
    }
    EXPECT_EQ(lines->topLevelItem(0)->text(4), QStringLiteral("Failed : 404 Not Found"));
    EXPECT_TRUE(progress->lblLimit()->isVisible());
    // a, b and c each stopped at their share, so three engines were cut short.
    EXPECT_EQ(progress->lblLimit()->text(), QStringLiteral("Result limit 4 reached: 3 engines cut short"));
    // The window grew for the lines and its controls stay inside it.
    EXPECT_LE(progress->btnCancel()->geometry().bottom(), progress->height());
    EXPECT_GE(lines->geometry().top(), progress->Panel(0)->parentWidget()->geometry().bottom());
    const std::string log = ReadWholeFileOrEmpty(data.appPath() + "questrel.log");
    EXPECT_NE(log.find(": Result limit 4 reached: 3 engines cut short"), std::string::npos) << log;
    EXPECT_NE(log.find(": Completed with 4 results, 1 of 4 engines failed"), std::string::npos) << log;
}

TEST_F(SearchWindowsTest, TheProgressWindowSpeaksTheInterfaceLanguage) {
    addCategory("Web", {"a", "gone"});
    auto w = window();
    TSearchCommands* s = w->window->Search();
    // The language manager is shared by the whole process. The language is switched before the
    // search and set back at the end.
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(QStringLiteral("Russian")));
    SearchFirstCategory(*w, QStringLiteral("кислород"));
    TfmProgress* progress = s->ProgressWindow();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->windowTitle(), QStringLiteral("Поиск «кислород» с помощью поисковых систем: 2"));
    EXPECT_EQ(progress->btnCancel()->text(), QStringLiteral("Закрыть"));
    // Each panel keeps how its last engine ended, a failure with its reason, in Russian.
    for (int i = 0; i < progress->PanelCount(); ++i) {
        const QString shown = progress->Panel(i)->stLog()->text();
        EXPECT_TRUE(shown == QStringLiteral("Готово. Найдено 3 результата") ||
                    shown == QStringLiteral("Ошибка: 404 Not Found"))
            << shown.toStdString();
        // The error flag follows the failure text.
        EXPECT_EQ(progress->Panel(i)->StatusIsError(), shown.startsWith(QStringLiteral("Ошибка")));
    }
    EXPECT_EQ(progress->lvEngines()->headerItem()->text(1), QStringLiteral("Состояние"));
    EXPECT_EQ(progress->lvEngines()->topLevelItem(0)->text(1), QStringLiteral("готово"));
    EXPECT_EQ(progress->lvEngines()->topLevelItem(0)->text(4),
              QStringLiteral("Готово. Найдено 3 результата"));
    EXPECT_EQ(progress->lvEngines()->topLevelItem(1)->text(4), QStringLiteral("Ошибка: 404 Not Found"));
    EXPECT_EQ(w->form->StatusBar()->SimpleText(),
              QStringLiteral("Завершено, результатов: 3; не справились поисковые системы: 1 из 2"));
    // Switching back relabels the open window at once.
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(TLangManager::NativeLanguage()));
    EXPECT_EQ(progress->lvEngines()->headerItem()->text(1), QStringLiteral("Status"));
}

// The bar marks a resting engine and one failing in most recent runs; its menu wakes the resting
// one, and so does the engine health window, whose table sorts numbers as numbers.
TEST_F(SearchWindowsTest, RestingAndFailingEnginesInTheBarAndTheEngineHealthWindow) {
    addCategory("News", {"a", "b", "c"});
    auto w = window();
    TSearchCommands* s = w->window->Search();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::string restFile = QStringToBytes(data.path(QStringLiteral("EngineRest.json")));
    const std::string statsFile = QStringToBytes(data.path(QStringLiteral("EngineStats.json")));
    // Engine a rests from now on after a bot check.
    TEngineRest rest(restFile);
    rest.Blocked("a", "bot check", now);
    ASSERT_TRUE(rest.Save());
    TEngineHealth health(statsFile);
    // a has one blocked run of 120 ms. b has three timeouts of 900, 901 and 902 ms, which make it
    // failing. c has one ok run of 80 ms with 10 results.
    health.Add("a", {now, "blocked", "", 120, 0}, kBotCheckMessage);
    for (int i = 0; i < 3; ++i)
        health.Add("b", {now.addSecs(-i), "error", "timeout", 900 + i, 0}, "General timeout!");
    health.Add("c", {now, "ok", "", 80, 10}, "Completed");
    ASSERT_TRUE(health.Save());
    // The bar and the dialogs read engine state from these two files.
    s->SetEngineStateFiles(restFile, statsFile);

    QTreeWidget* bar = w->form->treeCats();
    QTreeWidgetItem* news = bar->topLevelItem(0);
    ASSERT_EQ(news->childCount(), 3);
    news->setExpanded(true);
    EXPECT_EQ(BarEngineState(news->child(0)), TEngineStanding::Resting);
    EXPECT_TRUE(news->child(0)->toolTip(kCatText).contains(QStringLiteral("resting until ")));
    EXPECT_EQ(BarEngineState(news->child(1)), TEngineStanding::Failing);
    EXPECT_TRUE(news->child(1)->toolTip(kCatText).contains(QStringLiteral("failing")));
    EXPECT_EQ(BarEngineState(news->child(2)), TEngineStanding::Normal);

    // The search dialog names them under their category.
    {
        // The dialog is built directly, with both state files set before Prepare fills its
        // engine-state label.
        TRecentList history{QStringLiteral("Keywords"), 10};
        TSearchState state;
        state.Package = "Test";
        state.Category = "News";
        TfmSearch dialog(w->form->Opts, data.appPath(), history, state);
        dialog.RestFile = restFile;
        dialog.StatsFile = statsFile;
        dialog.Prepare(false);
        const QString named = dialog.lblEngineStates()->text();
        EXPECT_TRUE(named.contains(QStringLiteral("a (resting until "))) << named.toStdString();
        EXPECT_TRUE(named.contains(QStringLiteral("b (failing in most recent runs)"))) << named.toStdString();
        EXPECT_FALSE(named.contains(QStringLiteral("c ("))) << named.toStdString();
    }

    // The bar's menu over an awake engine cannot wake it; over the resting one it can.
    QAction* wake = w->form->Action(QStringLiteral("actWakeEngine"));
    QMenu* menu = w->form->Menu(QStringLiteral("popCategories"));
    ASSERT_TRUE(wake && menu);
    EXPECT_TRUE(menu->actions().contains(wake));
    // Emits the bar's menu request at the centre of an engine's row and hides the menu at once.
    // The wake action keeps the state set for that row.
    emit bar->customContextMenuRequested(bar->visualItemRect(news->child(2)).center());
    menu->hide();
    EXPECT_FALSE(wake->isEnabled());
    emit bar->customContextMenuRequested(bar->visualItemRect(news->child(0)).center());
    menu->hide();
    ASSERT_TRUE(wake->isEnabled());
    // Waking a clears its rest in the file, as the reload shows.
    wake->trigger();
    EXPECT_EQ(BarEngineState(news->child(0)), TEngineStanding::Normal);
    ASSERT_TRUE(rest.Load());
    EXPECT_EQ(rest.Resting("a", QDateTime::currentDateTimeUtc()), nullptr);

    // The health window: a row per engine, sorted by a number column as numbers.
    rest.Blocked("a", "HTTP 429", now);
    ASSERT_TRUE(rest.Save());
    EXPECT_TRUE(w->form->Action(QStringLiteral("actEngineHealth"))->isEnabled());
    TfrmEngineHealth window(statsFile, restFile);
    QTreeWidget* table = window.tvEngines();
    ASSERT_EQ(table->topLevelItemCount(), 3);
    // Descending by median gives b 901, a 120, c 80. Sorting the texts as strings would give 901,
    // 80, 120 and put c before a.
    table->sortByColumn(TfrmEngineHealth::colMedianMs, Qt::DescendingOrder);
    EXPECT_EQ(table->topLevelItem(0)->text(TfrmEngineHealth::colEngine), QStringLiteral("b"));
    // b's median of 900, 901 and 902 ms is 901.
    EXPECT_EQ(table->topLevelItem(0)->text(TfrmEngineHealth::colMedianMs), QStringLiteral("901"));
    EXPECT_EQ(table->topLevelItem(1)->text(TfrmEngineHealth::colEngine), QStringLiteral("a"));
    EXPECT_EQ(table->topLevelItem(2)->text(TfrmEngineHealth::colEngine), QStringLiteral("c"));
    EXPECT_EQ(table->topLevelItem(0)->text(TfrmEngineHealth::colErrors), QStringLiteral("3"));
    EXPECT_EQ(table->topLevelItem(0)->text(TfrmEngineHealth::colState), LangText(2301));
    QTreeWidgetItem* a = table->topLevelItem(1);
    EXPECT_TRUE(a->text(TfrmEngineHealth::colState).endsWith(QStringLiteral("(HTTP 429)")));
    EXPECT_TRUE(a->text(TfrmEngineHealth::colLastFailure).endsWith(QString::fromLatin1(kBotCheckMessage)));
    // Found by its object name; it is enabled only for a resting engine.
    auto* wakeButton = window.findChild<QPushButton*>(QStringLiteral("btnWake"));
    table->setCurrentItem(table->topLevelItem(2));
    EXPECT_FALSE(wakeButton->isEnabled());
    table->setCurrentItem(a);
    ASSERT_TRUE(wakeButton->isEnabled());
    QString woken;
    QObject::connect(&window, &TfrmEngineHealth::engineWoken, &window, [&](const QString& e) { woken = e; });
    wakeButton->click();
    // The signal carries the engine's name.
    EXPECT_EQ(woken, QStringLiteral("a"));
    ASSERT_TRUE(rest.Load());
    EXPECT_EQ(rest.Resting("a", QDateTime::currentDateTimeUtc()), nullptr);
    // Once a is awake, the button is off again.
    EXPECT_FALSE(wakeButton->isEnabled());

    // Russian headers come from the language file.
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(QStringLiteral("Russian")));
    EXPECT_EQ(table->headerItem()->text(TfrmEngineHealth::colEngine), QStringLiteral("Поисковик"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Состояние поисковиков (последние 30 дней)"));
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(TLangManager::NativeLanguage()));
}

TEST(EngineTexts, EveryKnownTextIsTheRunsEnglishAndHasItsRussianForm) {
    TestDataFolder data;
    ResetLanguages(data);
    // Each known text, looked up by its number in the active language, equals its English form
    // once surrounding blanks are trimmed.
    for (const TKnownEngineText& known : KnownEngineTexts())
        EXPECT_EQ(LangText(known.number).trimmed(), QString::fromUtf8(known.english).trimmed())
            << known.number;
    // Numbers inside the English text, such as 503, 15 and 7, carry over into the shown text.
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(QStringLiteral("Russian")));
    struct TCase {
        const char* english;
        const char* shown;
    } cases[] = {
        {"Start downloading results page (unknown size)",
         "Загрузка страницы результатов (размер неизвестен)"},
        {"Failed : 503 Service Unavailable", "Ошибка: 503 Service Unavailable"},
        {"No answer within 15 s", "Нет ответа в течение 15 с"},
        {"Completed. 7 results were found", "Готово. Найдено 7 результатов"},
        {"A description of an engine", "A description of an engine"},
        {"page layout changed \xE2\x80\x94 read by structure",
         "\xD0\xB2\xD1\x91\xD1\x80\xD1\x81\xD1\x82\xD0\xBA\xD0\xB0 "
         "\xD1\x81\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB8\xD1\x86\xD1\x8B "
         "\xD0\xB8\xD0\xB7\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xBB\xD0\xB0\xD1\x81\xD1\x8C \xE2\x80\x94 "
         "\xD0\xBF\xD1\x80\xD0\xBE\xD1\x87\xD0\xB8\xD1\x82\xD0\xB0\xD0\xBD\xD0\xBE "
         "\xD0\xBF\xD0\xBE \xD1\x81\xD1\x82\xD1\x80\xD1\x83\xD0\xBA\xD1\x82\xD1\x83\xD1\x80\xD0\xB5"},
    };
    // A text that is not a known one, like the engine description, comes back unchanged.
    for (const TCase& c : cases)
        EXPECT_EQ(EngineText(c.english), QString::fromUtf8(c.shown)) << c.english;
    // Set back so later tests see the native language.
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(TLangManager::NativeLanguage()));
}

TEST_F(SearchWindowsTest, SearchDialogCaptionsHistoryAndImmediateSettings) {
    addCategory("News", {"a"});
    addCategory("Web", {"b"});
    auto w = window();
    TSearchCommands* s = w->window->Search();
    // The history now holds "old" and "News today".
    s->KeywordHistory().Add(QStringLiteral("old"));
    s->KeywordHistory().Add(QStringLiteral("News today"));
    TSearchState state;
    state.Package = "Test";
    state.Category = "Web";
    TFinderOpts& opts = w->form->Opts;
    opts.AutoDeleteDup = false;
    {
        // The dialog lives in this block, so what it stored in opts is checked after it is gone.
        TfmSearch d(opts, w->form->UserDataPath(), s->KeywordHistory(), state);
        d.Prepare(false);
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Search in \"Web\" [Test]"));
        // Picking News in the category box retitles the dialog at once.
        d.cbCategory()->setCurrentIndex(d.cbCategory()->findText(QStringLiteral("News")));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Search in \"News\" [Test]"));
        // The case option shows only in local mode.
        EXPECT_FALSE(d.cbxCaseInsens()->isVisible());

        // Typing "new" offers only the history entries holding it, whatever their case.
        QApplication::setActiveWindow(&d);
        d.KeywordsEdit()->setFocus();
        // "new" matches "News today" whatever the case, and does not match "old". The typed text
        // stays as typed.
        QTest::keyClicks(d.KeywordsEdit(), QStringLiteral("new"));
        QCompleter* completer = d.edSearchString()->completer();
        EXPECT_EQ(completer->completionCount(), 1);
        EXPECT_EQ(completer->currentCompletion(), QStringLiteral("News today"));
        EXPECT_TRUE(completer->popup()->isVisible());
        EXPECT_EQ(d.KeywordsEdit()->text(), QStringLiteral("new"));

        // Local mode: the caption lists the drives, Drives keeps them with a leading blank.
        d.SetMode(true);
        d.chboxDrives()->clearSelection();
        for (int i = 0; i < d.chboxDrives()->count(); ++i)
            d.chboxDrives()->item(i)->setSelected(true);
        QString expected = QStringLiteral("Search in");
        std::string drives;
        for (int i = 0; i < d.chboxDrives()->count(); ++i) {
            const QString root = d.chboxDrives()->item(i)->data(Qt::UserRole + 1).toString();
            expected += QStringLiteral(" [") + root + QStringLiteral("]");
            drives += " " + QStringToBytes(root);
        }
        EXPECT_EQ(d.windowTitle(), expected);
        EXPECT_EQ(opts.Drives, drives);
        EXPECT_TRUE(opts.DoLocalSearch);
        EXPECT_TRUE(d.cbxCaseInsens()->isVisible());
        d.SetMode(false);

        // Immediate settings hold even when cancelled; the logic only on confirmation.
        d.cbxAutoKillDup()->setChecked(true);
        // Copied to opts only on confirmation, so after reject OrEnabled is still true.
        d.rbAnd()->setChecked(true);
        d.reject();
    }
    EXPECT_TRUE(opts.AutoDeleteDup);
    EXPECT_TRUE(opts.OrEnabled) << "the logic is stored only by Search!";
    EXPECT_FALSE(opts.DoLocalSearch);

    // The new-search form starts on the category page; Next shows the keywords.
    TfmSearch n(opts, w->form->UserDataPath(), s->KeywordHistory(), state);
    n.NewSearch = true;
    n.Prepare(false);
    n.show();
    EXPECT_FALSE(n.pnlMain()->isVisible());
    EXPECT_TRUE(n.btnNext()->isVisible());
    EXPECT_TRUE(n.pnlAdvanced()->isVisible());
    n.Next();
    EXPECT_TRUE(n.pnlMain()->isVisible());
    // On the keywords page the button bar is hidden.
    EXPECT_FALSE(n.pnlButtons()->isVisible());
    EXPECT_EQ(n.btnShowAdvanced()->text(), QStringLiteral("Advanced>>"));
    // Toggling flips the arrows in the caption.
    n.ToggleAdvanced();
    EXPECT_EQ(n.btnShowAdvanced()->text(), QStringLiteral("<<Advanced"));
}

TEST_F(SearchWindowsTest, CategoryPropertiesSchemeRuleAndGlobalOption) {
    addCategory("News", {"a", "b"});
    TFinderOpts opts;
    // With the global set off, the dialog reads and writes the category file's own limits.
    opts.UseGlobalCategorySet = false;
    const std::string file = package() + "News.vnc";
    {
        TfmProperties d(data.appPath(), "Test", "News", opts);
        ASSERT_FALSE(d.NotLoaded());
        d.show();
        // Scheme 1 fixes 15 per engine and 100 in all, and locks the total.
        d.cbSearchScheme()->setCurrentIndex(1);
        EXPECT_EQ(d.seMaxResultsPerEngine()->value(), 15);
        EXPECT_EQ(d.seMaxResults()->value(), 100);
        EXPECT_FALSE(d.seMaxResults()->isEnabled());
        // Scheme 3 is custom: the total can be edited and keeps its last value.
        d.cbSearchScheme()->setCurrentIndex(3);
        EXPECT_TRUE(d.seMaxResults()->isEnabled());
        EXPECT_EQ(d.seMaxResults()->value(), 100) << "the custom scheme keeps the values";
        // Unchecking every engine and confirming writes them all unused.
        for (int i = 0; i < d.lboxEngineList()->count(); ++i)
            d.lboxEngineList()->item(i)->setCheckState(Qt::Unchecked);
        d.seMaxResults()->setValue(77);
        // Accepting writes scheme 3, the total 77, 15 per engine and both engines unused.
        d.accept();
    }
    TCatEntry cat;
    TCatEngineList entries;
    ASSERT_TRUE(LoadCategoryFile(file, cat, entries));
    EXPECT_EQ(cat.SchemeIndex, 3);
    EXPECT_EQ(cat.MaxResultsForSearch, 77);
    EXPECT_EQ(cat.MaxResultsPerEngine, 15);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0]->Used);
    EXPECT_FALSE(entries[1]->Used);
    std::vector<std::string> files;
    // With no engine used, the category yields no engine files.
    ASSERT_TRUE(CategoryEngineFiles(data.appPath(), "Test\\News", files));
    EXPECT_TRUE(files.empty()) << "a search of that category queries nothing";

    // The global option: takes effect at once even on Cancel; the file stays as it was.
    const std::string before = ReadWholeFileOrEmpty(file);
    {
        TfmProperties d(data.appPath(), "Test", "News", opts);
        d.show();
        // Clicking the global option changes opts at once, before any OK.
        d.cbxUseGlobalCategorySet()->click();
        d.reject();
    }
    EXPECT_TRUE(opts.UseGlobalCategorySet);
    EXPECT_EQ(ReadWholeFileOrEmpty(file), before);
    // With it on, the dialog shows the global limits and OK writes them to both.
    opts.SearchScheme = 2;
    opts.ResultsPerEngine = 20;
    opts.MaxResults = 200;
    {
        TfmProperties d(data.appPath(), "Test", "News", opts);
        d.show();
        EXPECT_EQ(d.cbSearchScheme()->currentIndex(), 2);
        EXPECT_EQ(d.seMaxResults()->value(), 200);
        // Scheme 0 sets 10 per engine and 50 in all; OK writes them to opts and to the category
        // file.
        d.cbSearchScheme()->setCurrentIndex(0);
        d.accept();
    }
    EXPECT_EQ(opts.SearchScheme, 0);
    EXPECT_EQ(opts.ResultsPerEngine, 10);
    EXPECT_EQ(opts.MaxResults, 50);
    TCatEntry again;
    TCatEngineList againEntries;
    ASSERT_TRUE(LoadCategoryFile(file, again, againEntries));
    EXPECT_EQ(again.MaxResultsForSearch, 50);
    EXPECT_EQ(again.SchemeIndex, 0);
}

TEST_F(SearchWindowsTest, AnInstalledCategoryIsEditedAsTheUsersCopy) {
    // The data folder plays the installed program; the user's files live in a folder apart.
    addCategory("News", {"a", "b"});
    // Program data points at the test data folder, while the user's data lives in a separate
    // temporary folder.
    SetProgramDataPath(data.appPath());
    QTemporaryDir userData;
    const std::string user = QStringToBytes(userData.path()) + "/";
    const std::string installed = package() + "News.vnc";
    const std::string before = ReadWholeFileOrEmpty(installed);
    TFinderOpts opts;
    opts.UseGlobalCategorySet = false;
    {
        // Opened with the user's path; the category itself is found in the program data.
        TfmProperties d(user, "Test", "News", opts);
        ASSERT_FALSE(d.NotLoaded());
        d.cbSearchScheme()->setCurrentIndex(3);
        d.seMaxResults()->setValue(33);
        d.accept();
        // Accepting writes the user's copy of the file, under the same package and name.
        EXPECT_EQ(d.CategoryPath(), user + "Data/Engines/Test/News.vnc");
    }
    EXPECT_EQ(ReadWholeFileOrEmpty(installed), before) << "program files are never written";
    const std::string copy = user + "Data/Engines/Test/News.vnc";
    EXPECT_EQ(CategoryFilePath(user, "Test\\News"), copy);
    TCatEntry cat;
    TCatEngineList entries;
    ASSERT_TRUE(LoadCategoryFile(copy, cat, entries));
    EXPECT_EQ(cat.MaxResultsForSearch, 33);
    // Its engines are still the installed ones.
    std::vector<std::string> files;
    ASSERT_TRUE(CategoryEngineFiles(user, "Test\\News", files));
    // The engine files still come from the program data package.
    EXPECT_EQ(files, (std::vector<std::string>{package() + "a.vse", package() + "b.vse"}));
    // Cleared so later tests do not take their program data from here.
    SetProgramDataPath({});
}

TEST_F(SearchWindowsTest, SpellCheckerCorrectionsLandInTheKeywordsBox) {
    // Skips when there are no dictionaries or en_US does not map to 1033.
    if (InstalledSpellLanguages().empty() || SpellLanguageId(QStringLiteral("en_US")) != 1033)
        GTEST_SKIP() << "no Hunspell dictionaries installed";
    // Also needs 1033 among the installed languages.
    bool english = false;
    for (const TSpellLanguage& l : InstalledSpellLanguages())
        english = english || l.Id == 1033;
    if (!english)
        GTEST_SKIP() << "the en_US dictionary is not installed";
    auto w = window();
    TSearchCommands* s = w->window->Search();
    TSearchState state;
    TFinderOpts& opts = w->form->Opts;
    opts.SpellLanguage = 1033;
    opts.SpellShowMessage = false;
    // Words added to the dictionary go to this file in the data folder.
    const QString custom = data.path(QStringLiteral("custom.dic"));
    opts.SpellCustomDic = QStringToBytes(custom);
    TfmSearch d(opts, w->form->UserDataPath(), s->KeywordHistory(), state);
    d.Prepare(false);
    d.show();
    d.edSearchString()->setEditText(QStringLiteral("speling questrelword chekc"));
    // The checker opens at the first unknown word, speling.
    d.CheckSpelling();
    TfmSpellCheck* checker = d.SpellChecker();
    ASSERT_NE(checker, nullptr);
    EXPECT_TRUE(checker->isVisible()) << "not modal: shown beside the dialog";
    EXPECT_EQ(checker->CurrentWord(), QStringLiteral("speling"));
    // Changing a word replaces it in the keywords box and moves on to the next unknown word.
    checker->Change(QStringLiteral("spelling"));
    EXPECT_EQ(d.edSearchString()->currentText(), QStringLiteral("spelling questrelword chekc"));
    EXPECT_EQ(checker->CurrentWord(), QStringLiteral("questrelword"));
    // questrelword goes into custom.dic and is passed over.
    checker->AddToDictionary();
    EXPECT_EQ(checker->CurrentWord(), QStringLiteral("chekc"));
    checker->Change(QStringLiteral("check"));
    // After the last word is handled, the checker hides.
    EXPECT_FALSE(checker->isVisible());
    EXPECT_EQ(d.edSearchString()->currentText(), QStringLiteral("spelling questrelword check"));
    // The custom dictionary holds the added word, one word per line.
    EXPECT_EQ(ReadWholeFileOrEmpty(QStringToBytes(custom)), "questrelword\n");
    // The added word is known next time.
    TSpeller speller;
    ASSERT_TRUE(speller.Open(1033, custom));
    EXPECT_TRUE(speller.Check(QStringLiteral("questrelword")));
}

TEST(SpellLanguages, IdentifiersOfDictionaryNames) {
    EXPECT_EQ(SpellLanguageId(QStringLiteral("en_US")), 1033);
    EXPECT_EQ(SpellLanguageId(QStringLiteral("ru_RU")), 1049);
    // A hyphen works like an underscore, and an unknown name gives 0.
    EXPECT_EQ(SpellLanguageId(QStringLiteral("de-DE")), 1031);
    EXPECT_EQ(SpellLanguageId(QStringLiteral("xx_YY")), 0);
    // "it's" stays one word of length 4 and "a-b" splits at the hyphen into a and b. The Cyrillic
    // word starts at position 10: it's takes 0–3, a blank, a at 5, the hyphen, b at 7, then two
    // blanks at 8 and 9.
    const auto words = SplitWords(QStringLiteral("it's a-b  Привет"));
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0].Length, 4);
    EXPECT_EQ(words[3].Position, 10);
}

} // namespace
