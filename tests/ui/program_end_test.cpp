// SPDX-License-Identifier: GPL-3.0-or-later
// How the program ends and starts beside itself: the editors take part in the close question,
// the end of the desktop session (a termination signal) ends the real program whatever runs or is
// open, keeping unsaved work for recovery, and a second start hands its file to the first.

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "UiTestSupport.h"
#include "core/engines/CategoryLibrary.h"
#include "core/session/SessionFile.h"
#include "core/shell/AppPaths.h"
#include "core/shell/FileUtil.h"
#include "core/shell/TextCodec.h"
#include "ui/authoring/AuthoringCommands.h"
#include "ui/authoring/vtcated.h"
#include "ui/session/SessionCommands.h"
#include "ui/shell/LangUnit.h"

namespace {
// Listens on 127.0.0.1 and never answers: a search or a link check that reaches it waits.
class TSilentListener {
public:
    TSilentListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(m_fd, 16) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
    }
    ~TSilentListener() {
        for (int fd : m_accepted)
            ::close(fd);
        ::close(m_fd);
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // Waits (up to `ms`) for a client to connect, and holds the connection open.
    bool WaitForClient(int ms) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, ms) != 1)
            return false;
        const int fd = ::accept(m_fd, nullptr, nullptr);
        if (fd < 0)
            return false;
        m_accepted.push_back(fd);
        return true;
    }

private:
    int m_fd = -1;
    int m_port = 0;
    std::vector<int> m_accepted;
};

// The real program (or the test's driven copy of it) started offscreen in folders of its own,
// with settings that skip the first-start wizard and let no network step end by itself.
struct TProgram {
    TestDataFolder data;
    QTemporaryDir config;
    QTemporaryDir state;
    QTemporaryDir runtime;
    QProcess process;

    TProgram() {
        QSettings settings(config.path() + QStringLiteral("/Tarnwell/Questrel.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Proxy"), QString());
        settings.setValue(QStringLiteral("TimeOutTime"), 600);
        settings.setValue(QStringLiteral("ValidTimeOutTime"), 300);
        settings.setValue(QStringLiteral("AutoCloseProgress"), false);
        settings.setValue(QStringLiteral("AutoSave"), false);
    }
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        if (::geteuid() == 0)
            env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        for (const char* proxy : {"http_proxy", "https_proxy", "all_proxy"})
            env.remove(QString::fromLatin1(proxy));
        return env;
    }
    QStringList Arguments(const QStringList& more) const {
        return QStringList{QStringLiteral("--data-dir"), data.path(QString())} + more;
    }
    // `action` empty: the program itself; else its driven copy, brought into that state.
    void Start(const QString& action, const QStringList& more = {}) {
        process.setProcessEnvironment(Environment());
        if (action.isEmpty())
            process.start(TestPaths::App(), Arguments(more));
        else
            process.start(TestPaths::StageDir() + QStringLiteral("/questrel-driven"),
                          QStringList{action} + Arguments(more));
    }
    bool WaitForReady() {
        QByteArray output;
        return QTest::qWaitFor(
                   [&] {
                       output += process.readAllStandardOutput();
                       return process.state() != QProcess::Running || output.contains("ready");
                   },
                   120000) &&
               process.state() == QProcess::Running;
    }
    QString LogPath() const { return state.path() + QStringLiteral("/Questrel/questrel.log"); }
    bool WaitForLog(const QString& part) const {
        return QTest::qWaitFor([&] { return ReadText(LogPath()).contains(part); }, 120000);
    }
    // Sends SIGTERM and waits for the end: true when the program ended by itself, with 0.
    bool TerminateAndWait() {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        const bool ended = process.waitForFinished(120000);
        if (!ended) {
            process.kill(); // the fault: the program stayed
            process.waitForFinished(30000);
            return false;
        }
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    QStringList Kept(const QString& pattern) const {
        return QDir(QString::fromStdString(RecoveryFolder(data.appPath()))).entryList({pattern}, QDir::Files);
    }
    QString KeptPath(const QString& name) const {
        return QString::fromStdString(RecoveryFolder(data.appPath())) + name;
    }
};

void WriteSearchCategory(const TestDataFolder& data, const std::string& base) {
    QDir().mkpath(data.path(QStringLiteral("Data/Engines/Test")));
    const std::string package = QStringToBytes(data.path(QStringLiteral("Data/Engines/Test/")));
    TEngine engine = NewEngine();
    engine.MainURL = base + "/";
    engine.SearchInfo = "Silent engine";
    engine.Script = base + "/search?q=<%SEARCHKEYWORDS%>";
    ASSERT_TRUE(SaveEngineFile(package + "silent.vse", engine));
    TCatEntry category = NewCategory();
    category.Description = "Silent";
    TCatEngineList entries;
    auto entry = std::make_unique<TCatEngineEntry>();
    entry->EngineName = "silent";
    entry->EngineURL = base + "/";
    entry->Used = true;
    entries.push_back(std::move(entry));
    ASSERT_TRUE(SaveCategoryFile(package + "Silent.vnc", category, entries));
    ASSERT_TRUE(WriteFileAtomic(QStringToBytes(data.path(QStringLiteral("Data/Engines/Categories.ini"))),
                                "Test\\Silent\r\n"));
}

// A session of one folder whose records link to `base`.
QString WriteSession(const TestDataFolder& data, const std::string& base, const QString& name) {
    TSessionTree tree;
    TEntryPRec folder;
    folder.Keywords = "links";
    TSessionNode* f = tree.AddItem(nullptr, folder);
    for (int i = 0; i < 3; ++i) {
        TEntryRec record;
        record.Link = base + "/page" + std::to_string(i);
        tree.AddItem(f, record);
    }
    const QString path = data.path(name);
    EXPECT_TRUE(SaveSessionFile(QStringToBytes(path), tree));
    return path;
}
} // namespace

// Closing the main window asks the category editor about its unsaved changes: Cancel keeps the
// program and the changes, No lets both go; an unchanged editor asks nothing.
TEST(ClosingWithEditors, TheCategoryEditorTakesPartInTheCloseQuestion) {
    TestDataFolder data;
    ResetLanguages(data);
    TestWindow w(data);
    w.form->Opts.CloseAsMinimize = false;
    w.form->Opts.AutoSave = false;
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    w.window->Authoring()->Prompts.Message = [&](QWidget*, QMessageBox::Icon, const QString& text,
                                                 QMessageBox::StandardButtons) {
        asked << text;
        return answer;
    };
    w.window->Authoring()->RunCategoryEditor();
    TfmCatEditor* editor = w.window->Authoring()->Editor();
    ASSERT_NE(editor, nullptr);
    w.form->show();

    editor->SetModified(false); // as after a save
    EXPECT_TRUE(w.form->close()) << "an unchanged editor lets the window go";
    EXPECT_TRUE(asked.isEmpty());

    w.form->show();
    editor->edCatDescription()->setPlainText(QStringLiteral("Half done"));
    ASSERT_TRUE(editor->Modified());
    EXPECT_FALSE(w.form->close()) << "Cancel keeps the window open";
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(w.form->isVisible());
    EXPECT_TRUE(editor->Modified());
    EXPECT_EQ(editor->edCatDescription()->toPlainText(), QStringLiteral("Half done"));

    answer = QMessageBox::No;
    EXPECT_TRUE(w.form->close());
    EXPECT_EQ(asked.size(), 2);
}

// The end of the desktop session, as a termination signal brings it, ends the real program in every
// state: a search waiting for an engine, a validation waiting for a server, an editor with unsaved
// work, the engine editor, a modal dialog. What would be lost is in the recovery folder.
TEST(ProgramEnd, ATerminationSignalEndsTheProgramWhateverRunsOrIsOpen) {
    struct TCase {
        const char* action;
        bool network;      // the step connects to the silent server
        const char* kept;  // the recovery file it leaves, if any
        const char* holds; // ... and a text the file holds
    } cases[] = {
        {"search", true, "session-*.vns", "ending"},
        {"validate", true, nullptr, nullptr},
        {"category-editor", false, "category-*.vnc", "Work not saved yet"},
        {"engine-editor", false, nullptr, nullptr},
        {"dialog", false, nullptr, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.action);
        TSilentListener silent;
        TProgram program;
        QStringList arguments;
        if (std::string(c.action) == "search")
            WriteSearchCategory(program.data, silent.Base());
        if (std::string(c.action) == "validate")
            arguments << WriteSession(program.data, silent.Base(), QStringLiteral("links.vns"));
        program.Start(QString::fromLatin1(c.action), arguments);
        ASSERT_TRUE(program.process.waitForStarted(30000));
        ASSERT_TRUE(program.WaitForReady()) << program.process.readAllStandardError().toStdString();
        if (c.network) {
            ASSERT_TRUE(silent.WaitForClient(120000)) << "the step reached the server";
        }
        EXPECT_TRUE(program.TerminateAndWait()) << "the program ended by itself, with 0";
        EXPECT_TRUE(ReadText(program.LogPath()).contains(QStringLiteral(": Logging ended")))
            << ReadText(program.LogPath()).toStdString();
        if (c.kept) {
            const QStringList kept = program.Kept(QString::fromLatin1(c.kept));
            ASSERT_EQ(kept.size(), 1)
                << program.Kept(QStringLiteral("*")).join(QLatin1Char(' ')).toStdString();
            std::string bytes;
            ASSERT_TRUE(ReadWholeFile(QStringToBytes(program.KeptPath(kept.first())), bytes));
            EXPECT_NE(bytes.find(c.holds), std::string::npos);
        }
    }
}

// A second start with a session hands it to the running program, which opens it, and ends at once;
// the first program keeps running and ends as usual.
TEST(ProgramEnd, ASecondStartHandsItsFileToTheRunningProgram) {
    TProgram first;
    first.Start(QString());
    ASSERT_TRUE(first.process.waitForStarted(30000));
    ASSERT_TRUE(first.WaitForLog(QStringLiteral("Finalizing initialization..")));
    const QString session = WriteSession(first.data, "http://127.0.0.1:9", QStringLiteral("handed.vns"));

    QProcess second;
    second.setProcessEnvironment(first.Environment());
    second.start(TestPaths::App(), first.Arguments({session}));
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.process.state(), QProcess::Running);

    // The running program opened it: it is the last session of its settings once it ends.
    ASSERT_TRUE(first.WaitForLog(QStringLiteral("handed over ") + QDir::toNativeSeparators(session)));
    EXPECT_TRUE(first.TerminateAndWait());
    const QSettings settings(first.config.path() + QStringLiteral("/Tarnwell/Questrel.conf"),
                             QSettings::IniFormat);
    EXPECT_EQ(QDir::cleanPath(settings.value(QStringLiteral("LastFile")).toString()),
              QDir::cleanPath(session));
}
