// SPDX-License-Identifier: GPL-3.0-or-later
// The engine editor as a user drives it: recording GET and POST search forms in the embedded
// browser, the initial analysis, a test run with click-to-exclude and Reanalyze, saving into
// the user's library and opening again. Pages are served on 127.0.0.1.

#include <httplib.h>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include "UiTestSupport.h"
#include "core/engines/CategoryLibrary.h"
#include "core/search/BotCheck.h"
#include "core/search/EngineHealth.h"
#include "core/shell/AppPaths.h"
#include "core/shell/DateUtil.h"
#include "core/shell/FileUtil.h"
#include "core/shell/TextCodec.h"
#include "ui/authoring/AuthoringCommands.h"
#include "ui/authoring/DetEngAdjFrame.h"
#include "ui/authoring/EditorPrompts.h"
#include "ui/authoring/EngineEditorCommands.h"
#include "ui/authoring/PreviewResults.h"
#include "ui/authoring/vtcated.h"
#include "ui/authoring/vtedit.h"
#include "ui/browser/BrowserFrame.h"
#include "ui/browser/WebComponents.h"
#include "ui/browser/WebPlugin.h"
#include "ui/shell/LangUnit.h"

namespace {
const bool kWebEngineEnvironment = [] {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    return true;
}();

std::string ResultsPage(int count) {
    std::string page = "<html><head><title>Results</title></head><body>\n";
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        page += "<p><a href=\"http://r" + n + ".example.org/Page" + n + ".html\">Result " + n +
                "</a> Description of result " + n + "</p>\n";
    }
    return page + "</body></html>\n";
}

class TEditorServer {
public:
    TEditorServer() {
        m_server.Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><head><title>best SEARCH; engine</title></head><body>"
                            "<form action=\"/Find\" method=\"get\"><input name=\"q\"><input type=\"hidden\" "
                            "name=\"lang\" value=\"EN\"><input type=\"submit\"></form>"
                            "<a href=\"http://ads.example.com/1\">ad</a><a href=\"/help/x\">help</a>"
                            "<script>var a = '<a href=\"http://inscript.example/\">';</script></body></html>",
                            "text/html");
        });
        m_server.Get("/postform", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "<html><body><form action=\"/Post\" method=\"post\"><input name=\"q\">"
                "<input type=\"hidden\" name=\"x\" value=\"1\"><input type=\"submit\"></form></body></html>",
                "text/html");
        });
        m_server.Get("/Find", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(ResultsPage(3), "text/html");
        });
        m_server.Post("/Post", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(ResultsPage(2), "text/html");
        });
        m_server.Get("/fixture", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(Fixture, "text/html");
        });
        // A local copy of a result page: its own search form posts back to it.
        m_server.Get("/html/", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(Fixture, "text/html");
        });
        m_server.Post("/html/", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(Fixture, "text/html");
        });
        m_server.Get("/Anchors", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "<html><head><title>Results page</title><script>document.title = 'scripted';</script>"
                "</head><body>\n<a href=\"/prefs\">Settings</a>\n<p><a href=\"http://r1.example.org/one\">"
                "<img src=\"/i.png\"></a> <a href=\"http://r1.example.org/one\">First</a> about one</p>\n"
                "<p><a href=\"http://r2.example.org/two\">Second</a> about two</p>\n</body></html>\n",
                "text/html");
        });
        // A search page with many links, sent in many blocks.
        m_server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            std::string page = "<html><head><title>Big</title></head><body>\n";
            for (int i = 0; i < 4000; ++i)
                page += "<a href=\"http://host" + std::to_string(i) + ".example.net/x\">link</a>\n";
            res.set_content(page + "</body></html>\n", "text/html");
        });
        // Sends the start of a page, then holds the connection until the test ends.
        m_server.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/html", [this](size_t, httplib::DataSink& sink) {
                sink.write("<html><body>", 12);
                std::unique_lock lock(m_stallMutex);
                m_stallReleased.wait_for(lock, std::chrono::minutes(2), [this] { return m_released; });
                return false;
            });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~TEditorServer() {
        {
            const std::lock_guard lock(m_stallMutex);
            m_released = true;
        }
        m_stallReleased.notify_all();
        m_server.stop();
        m_thread.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::string Fixture;

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_stallMutex;
    std::condition_variable m_stallReleased;
    bool m_released = false;
};

// Dialog answers given in advance, and every message shown.
struct TScriptedPrompts {
    std::deque<QString> saveAs;
    std::deque<QStringList> openFiles;
    std::deque<QMessageBox::StandardButton> answers; // taken first; then OK or No
    std::deque<std::function<int(QDialog*)>> dialogs;
    QStringList messages;
    QList<QMessageBox::StandardButtons> offered; // the buttons of each message
    int dialogsShown = 0;

    TAuthoringPrompts prompts() {
        TAuthoringPrompts p = TAuthoringPrompts::Standard();
        p.OpenFiles = [this](QWidget*, const QString&, const QString&, const QString&, bool) {
            if (openFiles.empty())
                return QStringList();
            QStringList next = openFiles.front();
            openFiles.pop_front();
            return next;
        };
        p.SaveFile = [this](QWidget*, const QString&, const QString&, const QString&) {
            if (saveAs.empty())
                return QString();
            QString next = saveAs.front();
            saveAs.pop_front();
            return next;
        };
        p.Message = [this](QWidget*, QMessageBox::Icon, const QString& text,
                           QMessageBox::StandardButtons buttons) {
            messages << text;
            offered << buttons;
            if (!answers.empty()) {
                const QMessageBox::StandardButton next = answers.front();
                answers.pop_front();
                return next;
            }
            for (auto b : {QMessageBox::Ok, QMessageBox::No})
                if (buttons & b)
                    return b;
            return QMessageBox::Cancel;
        };
        p.Exec = [this](QDialog* dialog) {
            ++dialogsShown;
            if (dialogs.empty())
                return int(QDialog::Rejected);
            auto next = dialogs.front();
            dialogs.pop_front();
            return next(dialog);
        };
        return p;
    }
    // The next prompt gets `text` typed into its entry box and is confirmed.
    void type(const QString& text) {
        dialogs.push_back([text](QDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("edKeywords"))->setText(text);
            dialog->accept();
            return dialog->result();
        });
    }
};

class EngineEditorTest : public ::testing::Test {
protected:
    EngineEditorTest() { ResetLanguages(data); }
    TfrmVTEdit* openEditor() {
        w.window->EngineEditor()->Prompts = scripted.prompts();
        w.form->Action(QStringLiteral("actAddEngine"))->trigger();
        return w.window->EngineEditor()->Editor();
    }
    bool loadPage(TfrmVTEdit* editor, const std::string& url) {
        if (!editor->Browser())
            return false;
        // The view comes from the browser plugin: its signal is reached by name.
        QSignalSpy loaded(editor->Browser()->Widget(), SIGNAL(loadFinished(bool)));
        editor->AddressBox()->setText(QString::fromStdString(url));
        QMetaObject::invokeMethod(editor->AddressBox(), "returnPressed");
        return loaded.wait(20000) && loaded.first().first().toBool();
    }
    void submitForm(TfrmVTEdit* editor, const QString& typed, const QString& form = QStringLiteral("0")) {
        editor->Browser()->RunJavaScript(
            QStringLiteral("var f = document.forms[%2]; f.q.value = '%1'; f.requestSubmit();")
                .arg(typed, form));
    }
    // Runs `script` in the browser beside the page's own scripts and gives its value.
    QVariant evaluate(TfrmVTEdit* editor, const QString& script) {
        QVariant value;
        bool done = false;
        editor->Browser()->RunJavaScript(script, [&](const QVariant& v) {
            value = v;
            done = true;
        });
        (void)QTest::qWaitFor([&] { return done; }, 20000);
        return value;
    }
    // The source window the editor opened, once it shows.
    QPlainTextEdit* sourceWindowText(TfrmVTEdit* editor) {
        QPlainTextEdit* text = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                text = editor->findChild<QPlainTextEdit*>(QStringLiteral("memSource"));
                return text != nullptr;
            },
            20000);
        return text;
    }
    QStringList memoLines(TfrmDetEngAdj* frame) { return frame->ExcludedLines(); }
    // A page recorded from a real engine (empty when the recorded pages are not there).
    static std::string recordedPage(const QString& relative) {
        const QString fixtures = qEnvironmentVariableIsSet("QUESTREL_FIXTURES_DIR")
                                     ? qEnvironmentVariable("QUESTREL_FIXTURES_DIR")
                                     : TestPaths::FixturesDir();
        QFile file(fixtures + QLatin1Char('/') + relative);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    TestDataFolder data;
    TestWindow w{data};
    TScriptedPrompts scripted;
    TEditorServer server;
};

// Where the browser cannot start (as root with its sandbox on it would abort the program), the
// editor opens without it: the reason stands in its place and recording is off.
TEST_F(EngineEditorTest, OpensWithoutTheBrowserWhereItCannotStart) {
    TWebStartFacts root;
    root.EffectiveUid = 0;
    OverrideWebStartFacts(root);
    TfrmVTEdit* editor = openEditor();
    OverrideWebStartFacts(std::nullopt);
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->Browser());
    auto* notice = editor->findChild<QLabel*>(QStringLiteral("lblNoBrowser"));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), LangText(2150));
    EXPECT_FALSE(editor->Action(QStringLiteral("actRecScript"))->isEnabled());
    EXPECT_TRUE(editor->Action(QStringLiteral("actNewEngine"))->isEnabled());
    EXPECT_FALSE(editor->findChild<QWidget*>(QStringLiteral("wbBrowser")));

    // Recording cannot work: its button is off and says why, and page 2 asks for no control
    // word to type into a browser that is not there.
    auto* record = editor->findChild<QPushButton*>(QStringLiteral("btnRecScript"));
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->isEnabled());
    auto* why = editor->findChild<QLabel*>(QStringLiteral("lblNoRecording"));
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(why->text(), LangText(2501));
    editor->findChild<QPushButton*>(QStringLiteral("btnNext"))->click();
    ASSERT_EQ(editor->CurrentPage(), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(why->isVisibleTo(editor));
    EXPECT_EQ(scripted.dialogsShown, 0);
    EXPECT_FALSE(editor->Recording());
    editor->RecordScript();
    EXPECT_FALSE(editor->Recording());
    EXPECT_FALSE(record->isChecked());
    EXPECT_EQ(scripted.dialogsShown, 0);
}

TEST_F(EngineEditorTest, RecordsGetAndPostSearchForms) {
    TfrmVTEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(w.window->EngineEditor()->Editor(), editor);
    w.form->Action(QStringLiteral("actAddEngine"))->trigger(); // a second call shows the same window
    EXPECT_EQ(w.window->EngineEditor()->Editor(), editor);

    // As a user goes: the search page is analysed, and page 2 starts the recording.
    ASSERT_TRUE(loadPage(editor, server.base() + "/"));
    QSignalSpy finished(editor, &TfrmVTEdit::operationFinished);
    scripted.type(QStringLiteral("books"));
    editor->InitialAnalysis();
    ASSERT_TRUE(finished.wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(editor->Recording(), 30000);
    EXPECT_EQ(editor->edExample->text(), QStringLiteral("BOOKS"));
    submitForm(editor, QStringLiteral("Books"));
    QTRY_VERIFY_WITH_TIMEOUT(!editor->Recording(), 20000);
    EXPECT_EQ(editor->Engine().Script, server.base() + "/Find?q=<%SEARCHKEYWORDS%>&lang=EN");
    EXPECT_FALSE(editor->Engine().Post);
    EXPECT_EQ(editor->edScript->text().toStdString(), editor->Engine().Script);
    QTRY_COMPARE_WITH_TIMEOUT(editor->CurrentPage(), 2, 30000);

    // Saved into the user's library, the recorded engine searches.
    const QString saved = editor->UserEnginesFolder() + QStringLiteral("/Recorded.vse");
    scripted.saveAs.push_back(saved);
    ASSERT_TRUE(editor->SaveEngineFileAs());
    QProcess cli;
    cli.start(TestPaths::Cli(),
              {QStringLiteral("search"), QStringLiteral("--keywords"), QStringLiteral("cheap books"),
               QStringLiteral("--engine"), saved, QStringLiteral("--json")});
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    EXPECT_EQ(out.count(QStringLiteral("\"Link\"")), 3) << out.toStdString();

    ASSERT_TRUE(loadPage(editor, server.base() + "/postform"));
    scripted.type(QStringLiteral("books"));
    editor->RecordScript();
    submitForm(editor, QStringLiteral("BOOKS"));
    QTRY_VERIFY_WITH_TIMEOUT(!editor->Recording(), 20000);
    EXPECT_EQ(editor->Engine().Script, server.base() + "/Post");
    EXPECT_EQ(editor->Engine().Params, "q=<%SEARCHKEYWORDS%>&x=1");
    EXPECT_TRUE(editor->Engine().Post);
    EXPECT_TRUE(editor->cbxPost->isChecked());

    // A control word the request does not carry is reported, and nothing is recorded; Yes to
    // the question shows the HTML source of the page.
    ASSERT_TRUE(loadPage(editor, server.base() + "/"));
    scripted.type(QStringLiteral("people"));
    editor->RecordScript();
    const int shown = scripted.messages.size();
    scripted.answers.push_back(QMessageBox::Yes);
    submitForm(editor, QStringLiteral("other"));
    QTRY_VERIFY_WITH_TIMEOUT(scripted.messages.size() > shown, 20000);
    EXPECT_EQ(scripted.messages.last(), LangText(981) + QLatin1Char('\n') + LangText(982));
    EXPECT_EQ(editor->Engine().Script, server.base() + "/Post"); // the last good capture stays
    QPlainTextEdit* source = sourceWindowText(editor);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isReadOnly());
    EXPECT_TRUE(source->toPlainText().contains(QStringLiteral("<body>")))
        << source->toPlainText().toStdString();
}

TEST_F(EngineEditorTest, AnalysisTestRunExcludeSaveAndReopen) {
    TfrmVTEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);

    // The initial analysis of the search page.
    editor->AddressBox()->setText(QString::fromStdString(server.base() + "/"));
    QSignalSpy finished(editor, &TfrmVTEdit::operationFinished);
    scripted.dialogs.push_back([](QDialog*) { return int(QDialog::Rejected); }); // no recording on page 2 yet
    editor->InitialAnalysis();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(memoLines(editor->Frame()), (QStringList{QStringLiteral("ads.example.com"),
                                                       QStringLiteral("help"), QStringLiteral("cgi-bin")}));
    EXPECT_EQ(editor->edSearchInfo->text(), QStringLiteral("Best Search; Engine"));
    EXPECT_EQ(editor->Engine().MainURL, server.base() + "/");
    QTRY_COMPARE_WITH_TIMEOUT(editor->CurrentPage(), 1, 30000);

    // Saving refuses a script without the macro.
    EXPECT_FALSE(editor->SaveEngineFileAs());
    EXPECT_EQ(scripted.messages.last(), LangText(1007));

    // A test run on an engine opened from a file.
    TEngine engine = NewEngine();
    engine.MainURL = server.base() + "/";
    engine.Script = server.base() + "/Find?q=<%SEARCHKEYWORDS%>";
    engine.SearchInfo = "Local";
    const QString userMade = editor->UserEnginesFolder();
    ASSERT_TRUE(QDir().mkpath(userMade));
    const QString original = userMade + QStringLiteral("/Local.vse");
    ASSERT_TRUE(SaveEngineFile(QStringToBytes(original), engine));
    scripted.dialogs.clear();
    ASSERT_TRUE(editor->OpenEngine(original));
    EXPECT_FALSE(editor->Modified());

    QSignalSpy shown(editor, &TfrmVTEdit::previewShown);
    scripted.type(QStringLiteral("two words"));
    editor->TryScript();
    ASSERT_TRUE(shown.wait(20000));
    TfrmPreview* preview = editor->Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->ResultsHtml().contains(QStringLiteral("r1.example.org/Page1.html")));
    EXPECT_TRUE(preview->ResultsHtml().contains(QStringLiteral("r3.example.org")));

    preview->Frame()->cboxExcludeLinks->setChecked(true);
    preview->ClickLink(QUrl(QStringLiteral("http://r1.example.org/Page1.html")));
    preview->ClickLink(QUrl(QStringLiteral("http://r2.example.org/Page2.html")));
    EXPECT_TRUE(memoLines(preview->Frame()).contains(QStringLiteral("http://r1.example.org/page1.html")));
    preview->findChild<QPushButton*>(QStringLiteral("btnReanalyze"))->click();
    ASSERT_TRUE(shown.wait(20000));
    preview = editor->Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->ResultsHtml().contains(QStringLiteral("r1.example.org")));
    EXPECT_FALSE(preview->ResultsHtml().contains(QStringLiteral("r2.example.org")));
    EXPECT_TRUE(preview->ResultsHtml().contains(QStringLiteral("r3.example.org")));
    EXPECT_TRUE(preview->findChild<QLabel*>(QStringLiteral("lblWhatChanged"))
                    ->text()
                    .startsWith(QStringLiteral("What changed?")));
    preview->findChild<QPushButton*>(QStringLiteral("btnReady"))->click();
    EXPECT_TRUE(memoLines(editor->Frame()).contains(QStringLiteral("http://r2.example.org/page2.html")));
    EXPECT_TRUE(editor->Modified());

    // Save under a new name in the user's library, and open it again.
    const QString saved = userMade + QStringLiteral("/Local2.vse");
    scripted.saveAs.push_back(saved);
    ASSERT_TRUE(editor->SaveEngineFileAs());
    EXPECT_FALSE(editor->Modified());
    TEngine reread;
    ASSERT_TRUE(LoadEngineFile(QStringToBytes(saved), reread));
    EXPECT_TRUE(reread.ExcludeLinks);
    EXPECT_NE(reread.ExclLinks.find("http://r1.example.org/page1.html"), std::string::npos);
    EXPECT_EQ(reread.Script, engine.Script);
    ASSERT_TRUE(editor->NewEngine());
    ASSERT_TRUE(editor->OpenEngine(saved));
    EXPECT_TRUE(editor->Frame()->cboxExcludeLinks->isChecked());
    EXPECT_TRUE(memoLines(editor->Frame()).contains(QStringLiteral("http://r2.example.org/page2.html")));
}

TEST_F(EngineEditorTest, AnInstalledEngineIsSavedAsTheUsersCopy) {
    TfrmVTEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // An installed program apart from the user's data folder, read-only to the editor.
    QTemporaryDir program;
    SetProgramDataPath(QStringToBytes(program.path()));
    const QString installed = program.path() + QStringLiteral("/Data/Engines/Standard/Web.vse");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(installed).absolutePath()));
    TEngine engine = NewEngine();
    engine.MainURL = server.base() + "/";
    engine.Script = server.base() + "/Find?q=<%SEARCHKEYWORDS%>";
    engine.SearchInfo = "Installed";
    ASSERT_TRUE(SaveEngineFile(QStringToBytes(installed), engine));
    const auto bytesOf = [](const QString& path) {
        std::string bytes;
        ReadWholeFile(QStringToBytes(path), bytes);
        return bytes;
    };
    const std::string before = bytesOf(installed);

    ASSERT_TRUE(editor->OpenEngine(installed));
    editor->edSearchInfo->setText(QStringLiteral("Edited"));
    ASSERT_TRUE(editor->SaveEngineFile());
    const QString copy = data.path(QStringLiteral("Data/Engines/Standard/Web.vse"));
    EXPECT_EQ(editor->FileName(), copy);
    EXPECT_EQ(bytesOf(installed), before) << "program files are never written";
    TEngine saved;
    ASSERT_TRUE(LoadEngineFile(QStringToBytes(copy), saved));
    EXPECT_EQ(saved.SearchInfo, "Edited");
    // The copy hides the installed engine wherever the library is read.
    EXPECT_EQ(EngineFilePath(data.appPath(), "Standard", "Web"), QStringToBytes(copy));
    SetProgramDataPath(data.appPath());
}

// An engine whose last search read its page by structure is offered a new analysis when it is
// opened; one whose last search went well is not.
TEST_F(EngineEditorTest, AnEngineWhoseLayoutChangedIsOfferedANewAnalysis) {
    TfrmVTEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->StatsFile = QStringToBytes(data.path(QStringLiteral("EngineStats.json")));
    TEngineHealth health(editor->StatsFile);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    health.Add("Local", {now.addSecs(-60), "ok", "", 100, 10}, "");
    health.Add("Local", {now, "layout-changed", "", 100, 10}, kLayoutChangedMessage);
    health.Add("Steady", {now, "ok", "", 100, 10}, "");
    ASSERT_TRUE(health.Save());
    const QString userMade = editor->UserEnginesFolder();
    ASSERT_TRUE(QDir().mkpath(userMade));
    TEngine engine = NewEngine();
    engine.MainURL = server.base() + "/";
    engine.Script = server.base() + "/Find?q=<%SEARCHKEYWORDS%>";
    for (const char* name : {"Local", "Steady"})
        ASSERT_TRUE(SaveEngineFile(
            QStringToBytes(userMade + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".vse")),
            engine));

    ASSERT_TRUE(editor->OpenEngine(userMade + QStringLiteral("/Steady.vse")));
    EXPECT_FALSE(scripted.messages.contains(LangText(1005)));

    QSignalSpy finished(editor, &TfrmVTEdit::operationFinished);
    scripted.answers.push_back(QMessageBox::Yes);
    scripted.dialogs.push_back([](QDialog*) { return int(QDialog::Rejected); }); // no recording on page 2
    ASSERT_TRUE(editor->OpenEngine(userMade + QStringLiteral("/Local.vse")));
    EXPECT_EQ(scripted.messages.last(), LangText(1005));
    ASSERT_TRUE(finished.wait(20000));
    // The analysis of the engine's search page, as the first one.
    EXPECT_EQ(memoLines(editor->Frame()), (QStringList{QStringLiteral("ads.example.com"),
                                                       QStringLiteral("help"), QStringLiteral("cgi-bin")}));
    EXPECT_EQ(editor->edSearchInfo->text(), QStringLiteral("Best Search; Engine"));
}

TEST_F(EngineEditorTest, AnalysesARecordedSearchPage) {
    server.Fixture = recordedPage(QStringLiteral("serp/duckduckgo-html/1.html"));
    if (server.Fixture.empty())
        GTEST_SKIP() << "the recorded pages are not beside the checkout";
    TfrmVTEdit* editor = openEditor();
    editor->AddressBox()->setText(QString::fromStdString(server.base() + "/fixture"));
    QSignalSpy finished(editor, &TfrmVTEdit::operationFinished);
    editor->InitialAnalysis();
    ASSERT_TRUE(finished.wait(20000));
    const QStringList lines = memoLines(editor->Frame());
    EXPECT_EQ(lines.count(QStringLiteral("duckduckgo.com")), 1);
    EXPECT_EQ(lines.last(), QStringLiteral("cgi-bin"));
    EXPECT_EQ(editor->edSearchInfo->text(), QStringLiteral("Foo At Duckduckgo"));
}

TEST_F(EngineEditorTest, TestRunPointsAtEachResultsAnchorInThePage) {
    TfrmVTEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    TEngine engine = NewEngine();
    engine.MainURL = server.base() + "/";
    engine.Script = server.base() + "/Anchors?q=<%SEARCHKEYWORDS%>";
    const QString file = data.path(QStringLiteral("Anchors.vse"));
    ASSERT_TRUE(SaveEngineFile(QStringToBytes(file), engine));
    ASSERT_TRUE(editor->OpenEngine(file));

    QSignalSpy shown(editor, &TfrmVTEdit::previewShown);
    QSignalSpy anchorShown(editor, &TfrmVTEdit::resultAnchorShown);
    scripted.type(QStringLiteral("words"));
    editor->TryScript();
    ASSERT_TRUE(shown.wait(20000));
    TfrmPreview* preview = editor->Preview();
    ASSERT_NE(preview, nullptr);
    // The page's own link is its first anchor; the first result opens with its icon's anchor.
    const QString listed = preview->Viewer()->toPlainText();
    EXPECT_TRUE(
        listed.contains(LangFormat(2250, {2}) + QStringLiteral(": <a href=\"http://r1.example.org/one\">")))
        << listed.toStdString();
    EXPECT_TRUE(
        listed.contains(LangFormat(2250, {4}) + QStringLiteral(": <a href=\"http://r2.example.org/two\">")));

    // The browser shows the page as parsed, every result's anchor marked and the page's scripts off.
    QTRY_VERIFY_WITH_TIMEOUT(!anchorShown.isEmpty(), 20000);
    EXPECT_EQ(anchorShown.first().first().toInt(), 0);
    preview->ClickLink(QUrl(QStringLiteral("questrel-anchor:2")));
    QTRY_VERIFY_WITH_TIMEOUT(anchorShown.size() == 2, 20000);
    EXPECT_EQ(anchorShown.last(), (QVariantList{2, true}));
    const QVariantList page =
        evaluate(editor, QStringLiteral(
                             "(function () { var a = document.querySelector('[data-questrel-result=\"2\"]');"
                             "return [a.getAttribute('href'), a.style.backgroundColor !== '', document.title,"
                             "document.querySelectorAll('[data-questrel-result]').length]; })()"))
            .toList();
    EXPECT_EQ(page, (QVariantList{QStringLiteral("http://r2.example.org/two"), true,
                                  QStringLiteral("Results page"), 2}));
    EXPECT_TRUE(editor->Browser()->ShowingCopy()); // shown with the page's own scripts off
    preview->findChild<QPushButton*>(QStringLiteral("btnReady"))->click();

    // The next page runs its scripts again, and its HTML source is there to read.
    ASSERT_TRUE(loadPage(editor, server.base() + "/"));
    EXPECT_FALSE(editor->Browser()->ShowingCopy()); // scripts back on
    editor->findChild<QToolButton*>(QStringLiteral("btnViewSource"))->click();
    QPlainTextEdit* source = sourceWindowText(editor);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->toPlainText().contains(QStringLiteral("name=\"lang\" value=\"EN\"")));
    EXPECT_EQ(source->window()->windowTitle(),
              LangFormat(2253, {QString::fromStdString(server.base() + "/")}));
}

// An engine made from nothing, as a user makes one: the search form of a result page (a local
// copy) is recorded, the engine saved into the user's library and put in a category with the
// category editor; `questrel-cli search` on that category returns the page's results.
TEST_F(EngineEditorTest, EngineFromNothingSearchesThroughItsCategory) {
    server.Fixture = recordedPage(QStringLiteral("serp/duckduckgo-html/1.html"));
    if (server.Fixture.empty())
        GTEST_SKIP() << "the recorded pages are not beside the checkout";
    TfrmVTEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);

    ASSERT_TRUE(loadPage(editor, server.base() + "/html/"));
    QSignalSpy finished(editor, &TfrmVTEdit::operationFinished);
    scripted.type(QStringLiteral("foo"));
    editor->findChild<QPushButton*>(QStringLiteral("btnInitAnalyse"))->click();
    ASSERT_TRUE(finished.wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(editor->Recording(), 30000);
    submitForm(editor, QStringLiteral("FOO"), QStringLiteral("'x'"));
    QTRY_VERIFY_WITH_TIMEOUT(!editor->Recording(), 20000);
    EXPECT_EQ(editor->Engine().Script, server.base() + "/html/");
    EXPECT_TRUE(editor->Engine().Post);
    EXPECT_TRUE(editor->Engine().Params.rfind("q=<%SEARCHKEYWORDS%>&", 0) == 0) << editor->Engine().Params;
    QTRY_COMPARE_WITH_TIMEOUT(editor->CurrentPage(), 2, 30000);
    // Each result's text is its anchor alone: the snippet under it is an anchor of its own.
    editor->Frame()->cbxOnlyLink->click();

    // On to the last page, where the test run is offered; it lists the page's results.
    QSignalSpy shown(editor, &TfrmVTEdit::previewShown);
    scripted.answers.push_back(QMessageBox::Yes);
    scripted.type(QStringLiteral("foo"));
    editor->findChild<QPushButton*>(QStringLiteral("btnNext"))->click();
    ASSERT_TRUE(shown.wait(20000));
    EXPECT_TRUE(
        editor->Preview()->ResultsHtml().contains(QStringLiteral("en.wikipedia.org/wiki/Foo_Fighters")));
    editor->Preview()->findChild<QPushButton*>(QStringLiteral("btnReady"))->click();
    const QString engineFile = editor->UserEnginesFolder() + QStringLiteral("/Local copy.vse");
    scripted.saveAs.push_back(engineFile);
    editor->findChild<QPushButton*>(QStringLiteral("btnSaveEngineFile"))->click();
    ASSERT_TRUE(QFileInfo::exists(engineFile));
    EXPECT_FALSE(editor->Modified());

    // Into a category of the user's own package with the category editor.
    TAuthoringCommands* categories = w.window->Authoring();
    categories->Prompts = scripted.prompts();
    w.form->Action(QStringLiteral("actRunCatEditor"))->trigger();
    TfmCatEditor* catEditor = categories->Editor();
    ASSERT_NE(catEditor, nullptr);
    scripted.openFiles.push_back({engineFile});
    catEditor->AddEngine();
    ASSERT_EQ(catEditor->lboxEngineList()->count(), 1);
    scripted.saveAs.push_back(editor->UserEnginesFolder() + QStringLiteral("/Mine.vnc"));
    catEditor->SaveCategory();
    ASSERT_TRUE(QFileInfo::exists(editor->UserEnginesFolder() + QStringLiteral("/Mine.vnc")));

    QProcess cli;
    cli.start(TestPaths::Cli(),
              {QStringLiteral("search"), QStringLiteral("--data-dir"), QString::fromStdString(data.appPath()),
               QStringLiteral("--keywords"), QStringLiteral("foo"), QStringLiteral("--category"),
               QStringLiteral("UserMade\\Mine"), QStringLiteral("--json")});
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    for (const char* link :
         {"https://en.wikipedia.org/wiki/Foo_Fighters", "https://www.dictionary.com/e/tech-science/foo/",
          "https://dictionary.cambridge.org/us/dictionary/english/foo"})
        EXPECT_TRUE(out.contains(QLatin1String(link))) << link << "\n" << out.toStdString();
}
// An engine with a recorded query, saved where `openEditor`'s editor opens it from.
QString SavedEngine(const QString& path, const std::string& base, const std::string& query) {
    TEngine engine = NewEngine();
    engine.MainURL = base + "/";
    engine.Script = base + query;
    engine.SearchInfo = "Local";
    QDir().mkpath(QFileInfo(path).absolutePath());
    return SaveEngineFile(QStringToBytes(path), engine) ? path : QString();
}

// A name typed without ".vse" is saved with it, so that the open dialogs (filtered on *.vse)
// see the file; a name that has it keeps its letters; a file the added extension would replace
// is replaced only after asking.
TEST_F(EngineEditorTest, SaveAsAddsTheEngineExtension) {
    TfrmVTEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    const QString folder = editor->UserEnginesFolder();
    ASSERT_FALSE(
        SavedEngine(folder + QStringLiteral("/Start.vse"), server.base(), "/Find?q=<%SEARCHKEYWORDS%>")
            .isEmpty());
    ASSERT_TRUE(editor->OpenEngine(folder + QStringLiteral("/Start.vse")));
    ASSERT_TRUE(
        SavedEngine(folder + QStringLiteral("/Taken.vse"), server.base(), "/x?q=<%SEARCHKEYWORDS%>").size());
    struct Case {
        const char* typed;
        const char* written;
        QMessageBox::StandardButton replace; // the answer when asked; NoButton: not asked
        bool saved;
    };
    const Case cases[] = {
        {"MyEngine", "MyEngine.vse", QMessageBox::NoButton, true},
        {"Dotted.name", "Dotted.name.vse", QMessageBox::NoButton, true},
        {"Upper.VSE", "Upper.VSE", QMessageBox::NoButton, true},
        {"Taken", "Taken.vse", QMessageBox::No, false},
        {"Taken", "Taken.vse", QMessageBox::Yes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString written = folder + QLatin1Char('/') + QLatin1String(c.written);
        const int shown = scripted.messages.size();
        scripted.saveAs.push_back(folder + QLatin1Char('/') + QLatin1String(c.typed));
        if (c.replace != QMessageBox::NoButton)
            scripted.answers.push_back(c.replace);
        EXPECT_EQ(editor->SaveEngineFileAs(), c.saved);
        EXPECT_EQ(scripted.messages.size() > shown, c.replace != QMessageBox::NoButton);
        if (c.replace != QMessageBox::NoButton) {
            EXPECT_EQ(scripted.messages.last(), LangFormat(2502, {written}));
        }
        if (!c.saved)
            continue;
        EXPECT_EQ(editor->FileName(), written);
        EXPECT_TRUE(editor->windowTitle().endsWith(QLatin1String(c.written)))
            << editor->windowTitle().toStdString();
        TEngine reread;
        ASSERT_TRUE(LoadEngineFile(QStringToBytes(written), reread));
        EXPECT_EQ(reread.Script, server.base() + "/Find?q=<%SEARCHKEYWORDS%>");
    }
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/MyEngine")));
}

// Esc closes the idle editor (asking about changes first); during a download it stops the
// download and the editor stays. The window's close button during a download stops it and
// closes the editor, without an error box about the stopped download.
TEST_F(EngineEditorTest, EscAndTheCloseButtonStopADownloadAndCloseTheEditor) {
    QPointer<TfrmVTEdit> editor = openEditor();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor->edSearchInfo, QStringLiteral("changed"));
    ASSERT_TRUE(editor->Modified());
    scripted.answers.push_back(QMessageBox::Cancel);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(scripted.messages.last(), LangFormat(1006, {QStringLiteral("Untitled.vse")}));
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor) << "Cancel keeps the editor";

    // Esc during a download stops it; the editor stays.
    QSignalSpy finished(editor.data(), &TfrmVTEdit::operationFinished);
    editor->AddressBox()->setText(QString::fromStdString(server.base() + "/stall"));
    scripted.dialogs.push_back([](QDialog*) { return int(QDialog::Rejected); }); // no recording on page 2
    editor->InitialAnalysis();
    ASSERT_TRUE(editor->Busy());
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(editor->Busy());
    EXPECT_TRUE(scripted.messages.last() == LangText(999) || scripted.messages.last() == LangText(997))
        << scripted.messages.last().toStdString();
    ASSERT_TRUE(editor);

    // The close button during a download: asked about the changes (No), stopped, closed.
    editor->InitialAnalysis();
    ASSERT_TRUE(editor->Busy());
    const int shown = scripted.messages.size();
    scripted.answers.push_back(QMessageBox::No);
    EXPECT_FALSE(editor->close()) << "it closes once the download has returned";
    QTRY_VERIFY_WITH_TIMEOUT(editor.isNull(), 20000);
    EXPECT_EQ(scripted.messages.size(), shown + 1) << "only the question about the changes";
    EXPECT_EQ(w.window->EngineEditor()->Editor(), nullptr);

    // Esc in the idle, unchanged editor closes it at once.
    editor = openEditor();
    ASSERT_TRUE(editor);
    const int before = scripted.messages.size();
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(editor.isNull(), 20000);
    EXPECT_EQ(scripted.messages.size(), before);
}

// The busy display steps: the download by the bytes received (text 996), the analysis item by
// item (text 992), the test run once for the pass, once per result and once for the report
// (text 993), out of the results per page plus two.
TEST_F(EngineEditorTest, TheProgressBarStepsThroughDownloadAnalysisAndTestRun) {
    TfrmVTEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    auto* bar = editor->findChild<QProgressBar*>(QStringLiteral("pbProgress"));
    auto* status = editor->findChild<QLabel*>(QStringLiteral("lblStatus"));
    ASSERT_TRUE(bar && status);
    struct Step {
        QString text;
        int value;
        int maximum;
    };
    std::vector<Step> steps;
    QObject::connect(bar, &QProgressBar::valueChanged, editor, [&](int value) {
        steps.push_back({status->text(), value, bar->maximum()});
    });
    const auto stepsWith = [&](const QString& text) {
        std::vector<Step> out;
        for (const Step& step : steps)
            if (step.text == text)
                out.push_back(step);
        return out;
    };

    QSignalSpy finished(editor, &TfrmVTEdit::operationFinished);
    editor->AddressBox()->setText(QString::fromStdString(server.base() + "/big"));
    scripted.dialogs.push_back([](QDialog*) { return int(QDialog::Rejected); });
    editor->InitialAnalysis();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(memoLines(editor->Frame()).last(), QStringLiteral("cgi-bin"));
    QTRY_COMPARE_WITH_TIMEOUT(scripted.dialogsShown, 1, 20000); // page 2 asked for a control word

    const std::vector<Step> download = stepsWith(LangText(996));
    ASSERT_GE(download.size(), 2u) << "a step per block after the first";
    EXPECT_EQ(download.back().maximum, 10000);
    EXPECT_EQ(download.back().value, 10000) << "full beyond 10000 bytes";
    const std::vector<Step> analysis = stepsWith(LangText(992));
    ASSERT_GE(analysis.size(), 100u);
    const int items = analysis.back().maximum;
    EXPECT_GT(items, 8000) << "the page's tags and texts";
    EXPECT_EQ(analysis.back().value, items);
    for (size_t i = 1; i < analysis.size(); ++i)
        EXPECT_GE(analysis[i].value, analysis[i - 1].value);

    const QString file =
        SavedEngine(data.path(QStringLiteral("Three.vse")), server.base(), "/Find?q=<%SEARCHKEYWORDS%>");
    ASSERT_TRUE(editor->OpenEngine(file));
    steps.clear();
    QSignalSpy shown(editor, &TfrmVTEdit::previewShown);
    scripted.type(QStringLiteral("words"));
    editor->TryScript();
    ASSERT_TRUE(shown.wait(20000));
    std::vector<int> testValues;
    for (const Step& step : stepsWith(LangText(993))) {
        EXPECT_EQ(step.maximum, 12); // ten results per page, and two
        testValues.push_back(step.value);
    }
    EXPECT_EQ(testValues, (std::vector<int>{0, 1, 2, 3, 4, 5})); // the pass, three results, the report
    EXPECT_TRUE(editor->Busy()) << "until the preview is closed";
    editor->Preview()->findChild<QPushButton*>(QStringLiteral("btnReady"))->click();
    EXPECT_FALSE(editor->Busy());
    EXPECT_TRUE(bar->isHidden());
}

// The test run's preview is a report of the results as a search would list them: each with
// its source, its score and the date.
TEST_F(EngineEditorTest, ThePreviewShowsTheResultsAsTheReportDoes) {
    TfrmVTEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->OpenEngine(
        SavedEngine(data.path(QStringLiteral("Three.vse")), server.base(), "/Find?q=<%SEARCHKEYWORDS%>")));
    QSignalSpy shown(editor, &TfrmVTEdit::previewShown);
    scripted.type(QStringLiteral("words"));
    editor->TryScript();
    ASSERT_TRUE(shown.wait(20000));
    const QString text = editor->Preview()->Viewer()->toPlainText();
    const QString source = QString::fromStdString(server.base() + "/(Local)");
    EXPECT_EQ(text.count(LangText(556) + QStringLiteral(" : ") + source), 3) << text.toStdString();
    EXPECT_EQ(text.count(LangText(554) + QStringLiteral(" = 100%")), 3);
    EXPECT_EQ(text.count(LangText(555) + QStringLiteral(" : ") +
                         QString::fromStdString(ShortDateText(TodayDayNumber()))),
              3);
    EXPECT_TRUE(text.contains(QStringLiteral("Description of result 2")));
    editor->Preview()->findChild<QPushButton*>(QStringLiteral("btnReady"))->click();
}

// The editor's browser is the program's browser frame: its tool bar is there (closing aside),
// the full-screen button gives the browser the whole window and back, and the link under the
// mouse shows in the status bar.
TEST_F(EngineEditorTest, TheBrowserIsTheProgramsBrowserFrame) {
    TfrmVTEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->resize(1280, 800);
    editor->show();
    TfrmBrowser* frame = editor->BrowserFrame();
    ASSERT_NE(frame, nullptr);
    for (const char* name : {"btnZoomView", "btnBack", "btnForward", "btnStop", "btnRefresh", "btnFont",
                             "btnPrint", "btnSaveAs", "btnViewSource"})
        EXPECT_TRUE(frame->findChild<QToolButton*>(QLatin1String(name))->isVisibleTo(editor)) << name;
    EXPECT_FALSE(frame->btnExit()->isVisibleTo(editor));
    ASSERT_TRUE(loadPage(editor, server.base() + "/"));
    ASSERT_TRUE(loadPage(editor, server.base() + "/postform"));
    EXPECT_TRUE(frame->btnBack()->isEnabled());
    QSignalSpy loaded(editor->Browser()->Widget(), SIGNAL(loadFinished(bool)));
    frame->btnBack()->click();
    ASSERT_TRUE(loaded.wait(20000));
    QTRY_COMPARE_WITH_TIMEOUT(editor->AddressBox()->text(), QString::fromStdString(server.base() + "/"),
                              20000);
    EXPECT_TRUE(frame->btnForward()->isEnabled());

    auto* wizard = editor->findChild<QWidget*>(QStringLiteral("pnlWizard"));
    frame->btnZoomView()->click();
    EXPECT_TRUE(editor->FullBrowser());
    EXPECT_TRUE(frame->btnZoomView()->isChecked());
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_FALSE(editor->statusBar()->isVisible());
    frame->btnZoomView()->click();
    EXPECT_FALSE(editor->FullBrowser());
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_TRUE(editor->statusBar()->isVisible());

    // The view tells of the link under the mouse as it does in a browser tab.
    editor->Browser()->OnLinkHovered(QStringLiteral("http://ads.example.com/1"));
    EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(),
              QStringLiteral("http://ads.example.com/1"));
}

// The control-word prompt refuses two words and a word among the excluded links with a box
// that offers OK and Cancel; the prompt stays open after either.
TEST_F(EngineEditorTest, RefusedControlWordsAreToldWithOkAndCancel) {
    TfrmVTEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->Frame()->SetExcludedLines({QStringLiteral("books.example.com")});
    for (const QString& typed : {QStringLiteral("two words"), QStringLiteral("books")}) {
        bool stayedOpen = false;
        scripted.dialogs.push_back([&](QDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("edKeywords"))->setText(typed);
            dialog->accept();
            stayedOpen = dialog->result() != QDialog::Accepted;
            return int(QDialog::Rejected);
        });
        const int shown = scripted.messages.size();
        editor->ChangeKeywords();
        ASSERT_EQ(scripted.messages.size(), shown + 1) << typed.toStdString();
        EXPECT_EQ(scripted.offered.last(), QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_TRUE(stayedOpen);
    }
    EXPECT_EQ(scripted.messages.first(), LangText(1141));
    EXPECT_EQ(scripted.messages.last(), LangText(1139) + QLatin1Char('\n') + LangText(1140));
}

// Page 4's save button is usable exactly when the save command is: after a change, not before.
TEST_F(EngineEditorTest, TheSaveButtonFollowsTheSaveCommand) {
    TfrmVTEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->OpenEngine(
        SavedEngine(data.path(QStringLiteral("Three.vse")), server.base(), "/Find?q=<%SEARCHKEYWORDS%>")));
    auto* save = editor->findChild<QPushButton*>(QStringLiteral("btnSaveEngineFile"));
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(editor->Action(QStringLiteral("actSaveEngineFile"))->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    editor->Frame()->cbxOnlyLink->click();
    EXPECT_TRUE(editor->Modified());
    EXPECT_TRUE(save->isEnabled());
    save->click();
    EXPECT_FALSE(editor->Modified());
    EXPECT_FALSE(save->isEnabled());
}

} // namespace
