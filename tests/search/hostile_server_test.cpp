// SPDX-License-Identifier: GPL-3.0-or-later
// Servers that misbehave on purpose, on 127.0.0.1: endless and oversized bodies, a drip, broken
// framing, redirect loops, control characters and script links. The client must end each in
// bounded time and memory and say what went wrong.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <chrono>

#include "SearchTestSupport.h"
#include "core/search/HttpClient.h"
#include "core/search/ThreadUnit.h"
#include "core/shell/AppPaths.h"
#include "core/shell/finder_utils.h"

using namespace std::chrono_literals;

namespace {
// Drives the HTTP client and the command-line search against raw local servers that send endless,
// oversized, dripping, badly framed or control-character-laden answers. Each test checks the
// failure kind, the message, and the time or memory used. Server handlers such as EndlessBody and
// OneBytePerSecond write to a TRawServer connection and stop as soon as a send or pause fails,
// which is how they notice that the client has hung up. Request gives the direct client tests a
// shared 1 MB body cap and fixed timeouts. The CLI tests first write a settings file through
// TCliSettingsFile, then register each server as an engine in a TEngineLibrary before running the
// tool as a child process.
constexpr int64_t kMB = 1024 * 1024;

// The head is left open, without its closing blank line, so each handler can add its own headers
// and then end the head with "\r\n". Connection: close tells the client that a body without a
// length ends when the socket closes.
const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n";

// Sends blocks of anchors until the client goes (bounded: 2 GB or 60 seconds).
void EndlessBody(TRawServer::TConnection& c) {
    // The head announces no length and no chunking, so only the client can end this body, by going
    // away.
    if (!c.send(kHead + "\r\n"))
        return;
    std::string block;
    // Repeats the anchor line until the block holds at least 64 KB, which makes roughly 32768
    // sends to reach the 2 GB bound.
    while (block.size() < 65536)
        block += "<a href=\"http://x.example.org/\">x</a> y\n";
    const auto end = std::chrono::steady_clock::now() + 60s;
    // Ends at 2 GB sent, after 60 seconds, or on the first failed send, whichever comes first.
    for (int64_t sent = 0; sent < 2048 * kMB && std::chrono::steady_clock::now() < end; sent += block.size())
        if (!c.send(block))
            return;
}

// One byte a second (bounded: two minutes).
void OneBytePerSecond(TRawServer::TConnection& c) {
    if (!c.send(kHead + "\r\n"))
        return;
    // At most 120 bytes, one per second; a failed send or pause means the client has gone.
    for (int i = 0; i < 120 && c.send("x"); ++i)
        if (!c.pause(1s))
            return;
}

THttpRequest Request(const std::string& url) {
    THttpRequest r;
    r.Url = url;
    r.UserAgent = "Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)";
    r.ConnectTimeout = 10s;
    r.TransferTimeout = 60s;
    // A 1 MB cap, which is why the too-large failures below read "Page larger than 1 MB".
    r.MaxBodyBytes = 1 * kMB;
    return r;
}

// Invalid JSON gives an empty object, so later lookups find nothing rather than throwing.
QJsonObject ParseJson(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// Settings for the questrel-cli runs of one test: written to the settings file the child
// process reads, removed again at the end.
class TCliSettingsFile {
public:
    // The folder must exist before WriteFileBytes writes into it, and the [General] heading places
    // the given lines in that group of the INI-style file.
    explicit TCliSettingsFile(const std::string& lines) {
        QDir().mkpath(QString::fromStdString(folder()));
        WriteFileBytes(path(), "[General]\n" + lines);
    }
    // Removing the file on destruction keeps these settings from reaching later CLI runs in the
    // same test program.
    ~TCliSettingsFile() { QFile::remove(QString::fromStdString(path())); }

private:
    static std::string folder() {
        // The folder sits directly under XDG_CONFIG_HOME, so with that variable unset the path
        // would start at "/Tarnwell".
        return qEnvironmentVariable("XDG_CONFIG_HOME").toStdString() + "/Tarnwell";
    }
    static std::string path() { return folder() + "/Questrel.conf"; }
};
} // namespace

TEST(HostileServer, OversizedBodiesEndAtTheCapWithoutKeepingThePage) {
    TRawServer endless(EndlessBody);
    // 50 MB announced up front, and 50 MB sent in chunks without a length.
    TRawServer announced([](TRawServer::TConnection& c) {
        // Announces 50 MB but sends only 64 KB before closing, so a TooLarge result here shows the
        // client refused on the Content-Length header alone.
        c.send(kHead + "Content-Length: " + std::to_string(50 * kMB) + "\r\n\r\n" + std::string(65536, 'a'));
    });
    TRawServer chunked([](TRawServer::TConnection& c) {
        if (!c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"))
            return;
        const std::string chunk = "10000\r\n" + std::string(65536, 'b') + "\r\n";
        for (int i = 0; i < 800 && c.send(chunk); ++i) {
        }
        c.send("0\r\n\r\n");
    });
    for (const TRawServer* server : {&endless, &announced, &chunked}) {
        THttpClient client;
        const auto start = std::chrono::steady_clock::now();
        const THttpResult r = client.Perform(Request(server->base() + "/"));
        EXPECT_EQ(r.Outcome, THttpOutcome::Failed) << server->base();
        EXPECT_EQ(r.Failure, THttpFailure::TooLarge);
        EXPECT_EQ(r.Error, "Page larger than 1 MB");
        // The body is dropped at the cap, so no partial page reaches the caller.
        EXPECT_TRUE(r.Body.empty());
        // Thirty seconds is half the endless server's own 60-second bound, so passing shows the
        // client stopped the transfer.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    }
    // Exactly 8 MB is written in MB, while 1500, less than one MB, stays in bytes.
    EXPECT_EQ(SizeLimitText(8 * kMB), "8 MB");
    EXPECT_EQ(SizeLimitText(1500), "1500 bytes");
}

TEST(HostileServer, ADripEndsAsTooSlowWhileASteadyTransferPasses) {
    TRawServer drip(OneBytePerSecond);
    // 2 KB every 250 ms for 3 seconds: 8 KB/s, above the minimum of 1 KB/s in every window.
    TRawServer steady([](TRawServer::TConnection& c) {
        if (!c.send(kHead + "\r\n"))
            return;
        for (int i = 0; i < 12 && c.send(std::string(2048, 's')); ++i)
            if (!c.pause(250ms))
                return;
    });
    THttpClient client;
    THttpRequest request = Request(drip.base() + "/");
    // Speed is judged over one-second windows; the drip's 1 byte per second fails the first
    // window, well inside the 10-second bound below.
    request.MinSpeedTime = 1s;
    const auto start = std::chrono::steady_clock::now();
    const THttpResult slow = client.Perform(request);
    EXPECT_EQ(slow.Outcome, THttpOutcome::Failed);
    EXPECT_EQ(slow.Failure, THttpFailure::TooSlow);
    EXPECT_EQ(slow.Error, "Transfer too slow");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

    request.Url = steady.base() + "/";
    const THttpResult fine = client.Perform(request);
    EXPECT_EQ(fine.Outcome, THttpOutcome::Completed) << fine.Error;
    // All 12 blocks of 2048 bytes arrive, 24576 bytes in all, so the speed check did not cut a
    // transfer that meets the minimum.
    EXPECT_EQ(fine.Body.size(), 12u * 2048);
}

TEST(HostileServer, BrokenAnswersReportTheTransferFailureNotTheStatusLine) {
    struct TCase {
        const char* name;
        std::string answer;
        const char* errorHolds; // a piece of libcurl's description
    };
    // The redirect loop keeps answering with /again until the client's redirect limit stops it;
    // the file: redirect must be refused rather than followed.
    const TCase cases[] = {
        {"redirect loop", "HTTP/1.1 302 Found\r\nLocation: /again\r\n\r\n", "redirect"},
        {"redirect to a refused scheme", "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\n\r\n",
         "file"},
        {"short body", kHead + "Content-Length: 1000\r\n\r\nonly this", "transfer closed"},
        {"bad chunked data", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "chunk"},
        {"oversized header", kHead + "X-Big: " + std::string(300000, 'h') + "\r\n\r\n",
         "headers larger than"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One fixed answer per connection; the lambda captures the current case by reference, and
        // the server is built afresh in each pass.
        TRawServer server([&](TRawServer::TConnection& conn) { conn.send(c.answer); });
        THttpClient client;
        const THttpResult r = client.Perform(Request(server.base() + "/start"));
        EXPECT_EQ(r.Outcome, THttpOutcome::Failed);
        EXPECT_EQ(r.Failure, THttpFailure::Network);
        EXPECT_FALSE(r.Error.empty());
        // "Found" would appear only if the 302 status line were used as the message instead of the
        // transfer error.
        EXPECT_EQ(r.Error.find("Found"), std::string::npos) << r.Error;
        // Lower-casing makes the match independent of the case in the library's wording.
        EXPECT_NE(ToLowerAscii(r.Error).find(c.errorHolds), std::string::npos) << r.Error;
    }
}

TEST(HostileServer, LineBreaksInHeaderValuesAreRefusedBeforeSending) {
    std::atomic<int> connections{0};
    TRawServer server([&](TRawServer::TConnection& c) {
        ++connections;
        c.send(kHead + "\r\nhello");
    });
    THttpClient client;
    // Both CRLF and a bare LF must be caught, since either alone could end a header line.
    for (const std::string agent : {"Agent\r\nX-Injected: 1", "Agent\nX-Injected: 1"}) {
        THttpRequest request = Request(server.base() + "/");
        request.UserAgent = agent;
        const THttpResult r = client.Perform(request);
        EXPECT_EQ(r.Outcome, THttpOutcome::Failed);
        EXPECT_EQ(r.Failure, THttpFailure::BadRequest);
    }
    // Zero connections shows the refusal happens before the client connects, so the injected
    // header is never sent.
    EXPECT_EQ(connections.load(), 0);
    // The same client object still works afterwards with a plain agent and reads the body "hello".
    EXPECT_EQ(client.Perform(Request(server.base() + "/")).Body, "hello");
}

TEST(HostileServer, TheSettingsSwitchTheProxyAndItsPassword) {
    TFinderOpts opts;
    opts.Proxy = "proxy.example.org";
    opts.ProxyPort = "3128";
    opts.ProxyUserName = "user";
    opts.ProxyPassword = "secret";
    struct TCase {
        bool useProxy, useAuthorization;
        const char* host;
        const char* user;
        const char* password;
    } cases[] = {
        {false, false, "", "", ""},
        {false, true, "", "", ""},
        {true, false, "proxy.example.org", "", ""},
        {true, true, "proxy.example.org", "user", "secret"},
    };
    // The host is set only when UseProxy is on, and the user and password only when UseProxy and
    // UseAuthorization are both on; with authorization alone nothing is passed.
    for (const TCase& c : cases) {
        opts.UseProxy = c.useProxy;
        opts.UseAuthorization = c.useAuthorization;
        const THttpRequest r = BuildEngineRequest(TEngine{}, "x", opts);
        EXPECT_EQ(r.ProxyHost, c.host);
        EXPECT_EQ(r.ProxyUserName, c.user);
        EXPECT_EQ(r.ProxyPassword, c.password);
        // The port string "3128" becomes the number 3128 only with the proxy in use; otherwise the
        // request keeps port 80.
        EXPECT_EQ(r.ProxyPort, c.useProxy ? 3128 : 80);
    }
}

// The whole road through questrel-cli: each hostile engine ends with its own message, script
// links become no records, and nothing a server sent reaches the terminal or the log raw.
TEST(HostileServer, SearchReportsEachHostileEngineAndKeepsControlCharactersOut) {
    // Lowers the page cap to 1 MB and the speed window to one second for the child process, which
    // reads this file.
    TCliSettingsFile settings("MaxPageSizeMB=1\nMinTransferSpeedTime=1\n");
    TRawServer endless(EndlessBody);
    TRawServer drip(OneBytePerSecond);
    TRawServer loop(
        [](TRawServer::TConnection& c) { c.send("HTTP/1.1 302 Found\r\nLocation: /again\r\n\r\n"); });
    TRawServer badChunks([](TRawServer::TConnection& c) {
        c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n");
    });
    TRawServer controls([](TRawServer::TConnection& c) {
        c.send("HTTP/1.1 500 Bad\x1b]0;pwned\x07 day\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    TRawServer scripts([](TRawServer::TConnection& c) {
        const std::string page =
            std::string(
                "<html><body>\n"
                "<p><a href=\"javascript:alert(%68ttp)\">Script one</a> Sign in here please</p>\n"
                "<p><a href=\"javascript:window.open('x','http')\">Script two</a> Sign in here please</p>\n"
                "<p><a href=\"data:text/html,<b>http</b>\">Data link</a> Sign in here please</p>\n"
                "<p><a href=\"vbscript:msgbox(http)\">VB link</a> Sign in here please</p>\n"
                "<p><a href=\"http://safe.example.org/ok") +
            std::string(1, '\0') + "hidden\">Safe\x1b[31m result</a> Plain description</p>\n</body></html>\n";
        c.send(kHead + "Content-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page);
    });

    TEngineLibrary lib;
    std::vector<std::string> args = {"search",     "--data-dir", lib.appPath(), "--keywords", "x",
                                     "--connects", "3"};
    const std::pair<const char*, const TRawServer*> engines[] = {
        {"endless", &endless},  {"drip", &drip},         {"loop", &loop},
        {"chunks", &badChunks}, {"controls", &controls}, {"scripts", &scripts}};
    for (const auto& [name, server] : engines) {
        args.push_back("--engine");
        // Each engine is served at "/" plus its own name and is passed to the search in the
        // array's order.
        args.push_back(
            lib.addEngine(name, TEngineLibrary::GetEngine(server->base(), "/" + std::string(name))));
    }

    TempDir out;
    std::vector<std::string> jsonArgs = args;
    jsonArgs.insert(jsonArgs.end(), {"--json", "--session", out.file("run.vns")});
    const CliResult json = RunCli(jsonArgs);
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const QJsonObject result = ParseJson(json.out);
    const QJsonArray reports = result.value(QStringLiteral("engines")).toArray();
    // One report per engine, in the order of the --engine arguments, which the index-based checks
    // below depend on.
    ASSERT_EQ(reports.size(), 6) << json.out;
    auto message = [&](int i) {
        return reports[i].toObject().value(QStringLiteral("message")).toString().toStdString();
    };
    EXPECT_EQ(message(0), "Page larger than 1 MB");
    EXPECT_EQ(message(1), "Transfer too slow");
    // The redirect loop's message starts with "Failed : Maximum", taken from the transfer error
    // rather than the 302 status.
    EXPECT_EQ(message(2).rfind("Failed : Maximum", 0), 0u) << message(2);
    EXPECT_EQ(message(3).rfind("Failed : ", 0), 0u) << message(3);
    // Bad chunk framing must be described by the transfer error, never by the "200 OK" status line
    // that came before it.
    EXPECT_EQ(message(3).find("200 OK"), std::string::npos) << message(3);
    EXPECT_EQ(message(4), "Failed : 500 Bad\x1b]0;pwned\x07 day"); // JSON escapes it
    EXPECT_NE(json.out.find("\\u001b]0;pwned\\u0007"), std::string::npos);

    // Only the web link became a record, without the NUL and the escape sequence it carried.
    const QJsonArray records = result.value(QStringLiteral("folders"))
                                   .toArray()[0]
                                   .toObject()
                                   .value(QStringLiteral("records"))
                                   .toArray();
    // The javascript:, data: and vbscript: links give no records, even though their text holds
    // "http".
    ASSERT_EQ(records.size(), 1) << json.out;
    EXPECT_EQ(records[0].toObject().value(QStringLiteral("Link")).toString(),
              QStringLiteral("http://safe.example.org/okhidden"));
    EXPECT_EQ(records[0].toObject().value(QStringLiteral("Title")).toString(),
              QStringLiteral("Safe[31m result"));
    // What was shown is what the session file keeps.
    const CliResult saved = RunCli({"session", "show", out.file("run.vns"), "--json"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_NE(saved.out.find("\"Link\":\"http://safe.example.org/okhidden\""), std::string::npos)
        << saved.out;

    const CliResult text = RunCli(args);
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // Plain text output must hold none of the raw ESC, BEL or NUL bytes a server sent.
    for (const char raw : {'\x1b', '\x07', '\0'})
        EXPECT_EQ(text.out.find(raw), std::string::npos) << static_cast<int>(raw);
    // In plain text the control characters are shown as visible \x escapes, so the status text can
    // still be read.
    EXPECT_NE(text.out.find("Failed : 500 Bad\\x1B]0;pwned\\x07 day"), std::string::npos) << text.out;
    const std::string log = ReadFileBytes(LogFilePath());
    // The log keeps the server's text but without the raw ESC and BEL bytes.
    EXPECT_NE(log.find("pwned"), std::string::npos);
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    EXPECT_EQ(log.find('\x07'), std::string::npos);
}

// The figure of the issue: questrel-cli against a body that never ends stays small.
TEST(HostileServer, SearchAgainstAnEndlessBodyStaysWithinOneHundredMegabytes) {
    TRawServer endless(EndlessBody);
    TEngineLibrary lib;
    // No settings file is written here, so the search uses its default 8 MB cap.
    const std::string engine = lib.addEngine("endless", TEngineLibrary::GetEngine(endless.base(), "/"));
    const CliResult r =
        RunCli({"search", "--data-dir", lib.appPath(), "--keywords", "x", "--engine", engine});
    ASSERT_EQ(r.exitCode, 1) << r.err; // its only engine failed
    // An exit code of 1 with its only engine failed, and a message naming the 8 MB default cap.
    EXPECT_NE(r.out.find("Page larger than 8 MB"), std::string::npos) << r.out;
    // The largest resident size of any child this test program waited for: the one CLI run.
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MB; for example, 81920 becomes
    // 80.
    const long peakMB = usage.ru_maxrss / 1024;
    std::printf("questrel-cli search against an endless body: peak resident %ld MB (limit 100 MB)\n", peakMB);
    EXPECT_LE(peakMB, 100);
}
