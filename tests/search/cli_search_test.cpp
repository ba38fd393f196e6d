// SPDX-License-Identifier: GPL-3.0-or-later
// `questrel-cli search` against engines served on 127.0.0.1.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>

#include "SearchTestSupport.h"
#include "core/engines/FieldVisitors.h"
#include "core/session/SessionFile.h"
#include "core/shell/finderOptsUnit.h"

namespace {
struct TCliEngines {
    TTestServer server;
    std::mutex mutex;
    std::vector<std::string> targets;
    std::vector<std::string> agents;
    TEngineLibrary lib;
    std::string key;
    // Its own state folder: an engine the last test's run put to rest is asked again here.
    TempDir state;

    TCliEngines() {
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(state.path()));
        server.http().Get(R"(/e\d)", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                targets.push_back(req.target);
                agents.push_back(req.get_header_value("User-Agent"));
            }
            res.set_content(ResultsPage(4, req.path.substr(1) + "-"), "text/html");
        });
        server.http().Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("gone", "text/html");
        });
        server.http().Get("/robot", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body>Please verify you are human.</body></html>", "text/html");
        });
        server.start();
        for (const std::string name : {"e1", "e2", "e3"})
            lib.addEngine(name, TEngineLibrary::GetEngine(server.base(), "/" + name));
        lib.addEngine("broken", TEngineLibrary::GetEngine(server.base(), "/broken"));
        lib.addEngine("robot", TEngineLibrary::GetEngine(server.base(), "/robot"));
        key = lib.addCategory("Web", {"e1", "e2", "broken", "robot", "e3"});
        lib.addCategory("Nothing", {"e1"}, {"e1"});
    }
    std::vector<std::string> args(std::vector<std::string> extra) {
        std::vector<std::string> a = {"search", "--data-dir", lib.appPath()};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
};

QJsonObject ParseJson(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

std::vector<std::string> Keys(const QJsonObject& o) {
    std::vector<std::string> keys;
    for (const QString& k : o.keys())
        keys.push_back(k.toStdString());
    std::sort(keys.begin(), keys.end());
    return keys;
}
} // namespace

TEST(CliSearch, PrintsTheRunFolderAndOneEntryPerEngineAsJson) {
    TCliEngines e;
    TempDir out;
    const CliResult r =
        RunCli(e.args({"--keywords", "a+b code", "--category", e.key, "--json", "--per-engine", "3",
                       "--connects", "2", "--and", "--session", out.file("run.vns")}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject json = ParseJson(r.out);
    const QJsonArray folders = json.value(QStringLiteral("folders")).toArray();
    ASSERT_EQ(folders.size(), 1) << r.out;
    const QJsonObject folder = folders[0].toObject();
    EXPECT_EQ(folder.value(QStringLiteral("Keywords")).toString(), QStringLiteral("a+b code"));
    EXPECT_EQ(folder.value(QStringLiteral("Package")).toString(), QStringLiteral("Test"));
    EXPECT_EQ(folder.value(QStringLiteral("Category")).toString(), QStringLiteral("Web"));

    // Three working engines, three results each (the per-engine limit), in the one record shape
    // every command prints: the record's fields by name, none of the file's reserved ones.
    EXPECT_EQ(json.value(QStringLiteral("format")).toInt(), 1);
    EXPECT_EQ(Keys(folder), (std::vector<std::string>{"Category", "Date", "Description", "Keywords",
                                                      "Package", "SchemeIndex", "records"}));
    const QJsonArray records = folder.value(QStringLiteral("records")).toArray();
    ASSERT_EQ(records.size(), 9);
    EXPECT_EQ(Keys(records[0].toObject()),
              (std::vector<std::string>{"Date", "Description", "DocSize", "Link", "LocalFile", "Parked",
                                        "Read", "Score", "Source", "Status", "Title"}));
    EXPECT_EQ(records[0].toObject().value(QStringLiteral("Status")).toString(), QStringLiteral("new"));
    const QDateTime found =
        QDateTime::fromString(records[0].toObject().value(QStringLiteral("Date")).toString(), Qt::ISODate);
    EXPECT_TRUE(found.isValid())
        << records[0].toObject().value(QStringLiteral("Date")).toString().toStdString();
    EXPECT_LT(std::abs(found.daysTo(QDateTime::currentDateTime())), 2); // the day of the search
    EXPECT_EQ(records[0].toObject().value(QStringLiteral("Source")).toString().toStdString(),
              e.server.base() + "/");

    const QJsonArray engines = json.value(QStringLiteral("engines")).toArray();
    ASSERT_EQ(engines.size(), 5);
    EXPECT_EQ(Keys(engines[0].toObject()),
              (std::vector<std::string>{"MainURL", "message", "ms", "name", "path", "results", "status"}));
    struct TExpect {
        const char* status;
        const char* message;
        int results;
    } expected[] = {{"ok", "3 results were found", 3},
                    {"ok", "3 results were found", 3},
                    {"error", "Failed : 404 Not Found", 0},
                    {"blocked", "Blocked by the engine (bot check)", 0},
                    {"ok", "3 results were found", 3}};
    for (int i = 0; i < 5; ++i) {
        const QJsonObject en = engines[i].toObject();
        SCOPED_TRACE(en.value(QStringLiteral("path")).toString().toStdString());
        EXPECT_EQ(en.value(QStringLiteral("status")).toString().toStdString(), expected[i].status);
        EXPECT_EQ(en.value(QStringLiteral("message")).toString().toStdString(), expected[i].message);
        EXPECT_EQ(en.value(QStringLiteral("results")).toInt(), expected[i].results);
        EXPECT_GE(en.value(QStringLiteral("ms")).toInt(-1), 0);
        EXPECT_EQ(en.value(QStringLiteral("MainURL")).toString().toStdString(), e.server.base() + "/");
    }
    for (const std::string& t : e.targets)
        EXPECT_EQ(t.substr(t.find('?')), "?q=a%2Bb+code"); // --and: the blank as "+"

    // The session file holds the same folder (reserved texts come back as the file stores them).
    const CliResult shown = RunCli({"session", "show", out.file("run.vns"), "--json"});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const QJsonArray saved = ParseJson(shown.out).value(QStringLiteral("folders")).toArray();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].toObject().value(QStringLiteral("Keywords")),
              folder.value(QStringLiteral("Keywords")));
    const QJsonArray savedRecords = saved[0].toObject().value(QStringLiteral("records")).toArray();
    ASSERT_EQ(savedRecords.size(), records.size());
    for (int i = 0; i < records.size(); ++i)
        for (const char* field : {"Title", "Link", "Description", "Source", "Score", "Date", "Status"})
            EXPECT_EQ(savedRecords[i].toObject().value(QLatin1String(field)),
                      records[i].toObject().value(QLatin1String(field)))
                << field;
}

TEST(CliSearch, TextOutputLimitsAndOrLogic) {
    TCliEngines e;
    const CliResult r =
        RunCli(e.args({"--keywords", "a+b code", "--engine", e.lib.packageDir() + "/e1.vse", "--engine",
                       e.lib.packageDir() + "/broken.vse", "--max-results", "2", "--or"}));
    ASSERT_EQ(r.exitCode, 0) << r.err; // an engine error does not fail the run
    EXPECT_NE(r.out.find("Folder \"a+b code\"  Multisearch\\Multisearch"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 records"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Engines (2):"), std::string::npos);
    EXPECT_NE(r.out.find("error        0 results"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Failed : 404 Not Found"), std::string::npos);
    EXPECT_EQ(r.out.find("\033["), std::string::npos); // no progress line when not on a terminal
    ASSERT_FALSE(e.targets.empty());
    EXPECT_EQ(e.targets[0], "/e1?q=a%2Bb%20code");
}

TEST(CliSearch, ARunWhereNoEngineSucceededExitsWithOne) {
    TCliEngines e;
    struct TCase {
        std::vector<std::string> engines;
        int exitCode;
    } cases[] = {
        {{"broken", "robot"}, 1},
        {{"broken", "e1"}, 0},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> args = {"--keywords", "x", "--json"};
        for (const std::string& name : c.engines) {
            args.push_back("--engine");
            args.push_back(e.lib.packageDir() + "/" + name + ".vse");
        }
        const CliResult r = RunCli(e.args(args));
        SCOPED_TRACE(r.err);
        EXPECT_EQ(r.exitCode, c.exitCode);
        const QJsonArray engines = ParseJson(r.out).value(QStringLiteral("engines")).toArray();
        ASSERT_EQ(engines.size(), 2) << r.out; // the run's folder and engines are printed all the same
        EXPECT_EQ(engines[0].toObject().value(QStringLiteral("name")).toString().toStdString(), c.engines[0]);
        if (c.exitCode == 1) {
            EXPECT_NE(r.err.find("no engine succeeded"), std::string::npos);
        }
    }
}

TEST(CliSearch, BadInputFailsWithAMessage) {
    TCliEngines e;
    struct TCase {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"--keywords", "x", "--category", "Test\\Missing"}, 1, "Test\\Missing"},
        {{"--keywords", "x", "--category", "Test\\Nothing"}, 1, "no engines"},
        {{"--keywords", "x", "--category", "NoBackslash"}, 1, "not a category key"},
        {{"--keywords", "x", "--engine", "/no/such/file.vse"}, 1, "no such engine file"},
        {{"--category", e.key}, 2, "--keywords"},
        {{"--keywords", "x"}, 2, "--category"},
        {{"--keywords", "x", "--category", e.key, "--connects", "0"}, 2, "--connects"},
        {{"--keywords", "x", "--category", e.key, "--proxy", "nohost"}, 2, "HOST:PORT"},
        {{"--keywords", "x", "--category", e.key, "--proxy-user", "justuser", "--proxy", "h:1"},
         2,
         "USER:PASSWORD"},
        {{"--keywords", "x", "--category", e.key, "--or", "--and"}, 2, "exclude"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.message);
        const CliResult r = RunCli(e.args(c.args));
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    EXPECT_TRUE(e.targets.empty()); // nothing was queried
}

TEST(CliSearch, InterruptStopsTheRunAndKeepsWhatWasFound) {
    std::mutex mutex;
    std::condition_variable cv;
    bool waiting = false, release = false;
    TTestServer s;
    s.http().Get("/fast", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(ResultsPage(2), "text/html");
    });
    s.http().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock<std::mutex> lock(mutex);
        waiting = true;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
        res.set_content(ResultsPage(2), "text/html");
    });
    s.start();
    TEngineLibrary lib;
    const std::string fast = lib.addEngine("fast", TEngineLibrary::GetEngine(s.base(), "/fast"));
    const std::string slow = lib.addEngine("slow", TEngineLibrary::GetEngine(s.base(), "/slow"));
    TempDir out;

    QProcess cli;
    cli.start(TestPaths::Cli(),
              {QStringLiteral("search"), QStringLiteral("--data-dir"), QString::fromStdString(lib.appPath()),
               QStringLiteral("--keywords"), QStringLiteral("x"), QStringLiteral("--connects"),
               QStringLiteral("1"), QStringLiteral("--engine"), QString::fromStdString(fast),
               QStringLiteral("--engine"), QString::fromStdString(slow), QStringLiteral("--engine"),
               QString::fromStdString(fast), QStringLiteral("--json"), QStringLiteral("--session"),
               QString::fromStdString(out.file("stopped.vns"))});
    ASSERT_TRUE(cli.waitForStarted());
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return waiting; }));
    }
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(30000));
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
        cv.notify_all();
    }
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 130) << "as shells report a Ctrl+C";
    EXPECT_NE(cli.readAllStandardError().toStdString().find("stopped"), std::string::npos);
    // What was found is printed and kept in the session file.
    TSessionTree saved;
    ASSERT_TRUE(LoadSessionFile(out.file("stopped.vns"), saved));
    ASSERT_EQ(saved.FolderCount(), 1);
    EXPECT_EQ(saved.Root()->Child(0)->ChildCount(), 2);
    const QJsonObject json = ParseJson(cli.readAllStandardOutput().toStdString());
    const QJsonArray records = json.value(QStringLiteral("folders"))
                                   .toArray()[0]
                                   .toObject()
                                   .value(QStringLiteral("records"))
                                   .toArray();
    EXPECT_EQ(records.size(), 2); // the first engine's results stay
    const QJsonArray engines = json.value(QStringLiteral("engines")).toArray();
    ASSERT_EQ(engines.size(), 3);
    EXPECT_EQ(engines[0].toObject().value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(engines[1].toObject().value(QStringLiteral("message")).toString(), QStringLiteral("Cancelled"));
    EXPECT_EQ(engines[2].toObject().value(QStringLiteral("message")).toString(),
              QStringLiteral("Stopped before the engine finished"));
}

TEST(CliSearch, ProxyPasswordFromTheEnvironment) {
    TCliEngines e;
    TTinyProxy proxy("searcher", "pa55-word");
    if (!proxy.started())
        GTEST_SKIP() << "tinyproxy could not be started";
    const std::string proxyArg = "127.0.0.1:" + std::to_string(proxy.port());
    // USER alone: the password comes from QUESTREL_PROXY_PASSWORD and never stands on the command line.
    qputenv("QUESTREL_PROXY_PASSWORD", "pa55-word");
    const CliResult r = RunCli(e.args({"--keywords", "x", "--engine", e.lib.packageDir() + "/e1.vse",
                                       "--proxy", proxyArg, "--proxy-user", "searcher", "--json"}));
    qunsetenv("QUESTREL_PROXY_PASSWORD");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonArray folders = ParseJson(r.out).value(QStringLiteral("folders")).toArray();
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders[0].toObject().value(QStringLiteral("records")).toArray().size(), 4);
    EXPECT_NE(proxy.log().find("GET " + e.server.base() + "/e1"), std::string::npos);
    EXPECT_EQ(r.out.find("pa55-word"), std::string::npos);
}

// With no proxy in the settings, the environment's applies; a fresh profile sends the present-day
// browser name, and a settings file that names its own keeps it.
TEST(CliSearch, TheEnvironmentsProxyAndTheDefaultUserAgent) {
    TCliEngines e;
    TTinyProxy proxy("searcher", "pa55-word");
    if (!proxy.started())
        GTEST_SKIP() << "tinyproxy could not be started";
    const std::string settingsPath =
        qEnvironmentVariable("XDG_CONFIG_HOME").toStdString() + "/Tarnwell/Questrel.conf";
    QFile::remove(QString::fromStdString(settingsPath));
    const std::vector<std::string> args =
        e.args({"--keywords", "x", "--engine", e.lib.packageDir() + "/e1.vse", "--json"});

    qputenv("http_proxy",
            QByteArray::fromStdString("http://searcher:pa55-word@127.0.0.1:" + std::to_string(proxy.port())));
    const CliResult viaEnv = RunCli(args);
    qunsetenv("http_proxy");
    ASSERT_EQ(viaEnv.exitCode, 0) << viaEnv.err;
    EXPECT_NE(proxy.log().find("GET " + e.server.base() + "/e1"), std::string::npos) << proxy.log();

    QDir().mkpath(QFileInfo(QString::fromStdString(settingsPath)).path());
    WriteFileBytes(settingsPath, "[General]\nUserAgent=Kept/1.0\n");
    const CliResult kept = RunCli(args);
    QFile::remove(QString::fromStdString(settingsPath));
    ASSERT_EQ(kept.exitCode, 0) << kept.err;

    std::lock_guard<std::mutex> lock(e.mutex);
    ASSERT_EQ(e.agents.size(), 2u);
    EXPECT_EQ(e.agents[0], kPresentDayUserAgent);
    EXPECT_EQ(e.agents[1], "Kept/1.0");
}

// A blocked engine rests: the next search gives it the status "resting" without asking it,
// `engine stats` counts the block, and `engine wake` lets the next search ask it again.
TEST(CliSearch, ABlockedEngineRestsUntilWoken) {
    TTestServer server;
    std::atomic<int> asked{0};
    server.http().Get("/guarded", [&](const httplib::Request&, httplib::Response& res) {
        ++asked;
        res.status = 429;
        res.set_content("slow down", "text/plain");
    });
    server.start();
    TEngineLibrary lib;
    const std::string engine = lib.addEngine("guarded", TEngineLibrary::GetEngine(server.base(), "/guarded"));
    auto search = [&] {
        const CliResult r =
            RunCli({"search", "--data-dir", lib.appPath(), "--keywords", "x", "--engine", engine, "--json"});
        EXPECT_EQ(r.exitCode, 1) << r.err; // no engine succeeded
        return ParseJson(r.out).value(QStringLiteral("engines")).toArray()[0].toObject();
    };
    QJsonObject first = search();
    EXPECT_EQ(first.value(QStringLiteral("status")).toString(), QStringLiteral("error"));
    EXPECT_EQ(asked.load(), 1);
    const QJsonObject second = search();
    EXPECT_EQ(second.value(QStringLiteral("status")).toString(), QStringLiteral("resting"));
    EXPECT_TRUE(
        second.value(QStringLiteral("message")).toString().startsWith(QStringLiteral("resting until ")));
    EXPECT_TRUE(second.value(QStringLiteral("message")).toString().endsWith(QStringLiteral("(HTTP 429)")));
    EXPECT_EQ(asked.load(), 1);

    const CliResult stats = RunCli({"engine", "stats", "--json"});
    ASSERT_EQ(stats.exitCode, 0) << stats.err;
    QJsonObject figures;
    for (const QJsonValue& v : ParseJson(stats.out).value(QStringLiteral("engines")).toArray())
        if (v.toObject().value(QStringLiteral("name")).toString() == QStringLiteral("guarded"))
            figures = v.toObject();
    EXPECT_EQ(figures.value(QStringLiteral("Runs")).toInt(), 1) << stats.out;
    EXPECT_EQ(figures.value(QStringLiteral("Blocked")).toInt(), 1);
    EXPECT_TRUE(figures.value(QStringLiteral("Errors")).toObject().isEmpty()); // a 429 is a block
    EXPECT_TRUE(figures.contains(QStringLiteral("RestingUntil")));
    EXPECT_EQ(
        figures.value(QStringLiteral("LastFailure")).toObject().value(QStringLiteral("Message")).toString(),
        QStringLiteral("Failed : 429 Too Many Requests"));
    const CliResult text = RunCli({"engine", "stats"});
    EXPECT_NE(text.out.find("guarded"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("resting until "), std::string::npos) << text.out;

    EXPECT_EQ(RunCli({"engine", "wake", "guarded"}).exitCode, 0);
    EXPECT_EQ(RunCli({"engine", "wake", "guarded"}).exitCode, 1); // awake already
    EXPECT_EQ(RunCli({"engine", "wake"}).exitCode, 2);
    EXPECT_EQ(search().value(QStringLiteral("status")).toString(), QStringLiteral("error"));
    EXPECT_EQ(asked.load(), 2);
}
