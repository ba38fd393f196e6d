// SPDX-License-Identifier: GPL-3.0-or-later
// Whole search runs: search threads, the run coordinator and the session tree, against engines
// served on 127.0.0.1.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

#include "SearchTestSupport.h"
#include "cli/RunToEnd.h"
#include "core/search/BotCheck.h"
#include "core/search/EngineHealth.h"
#include "core/search/EngineRest.h"
#include "core/search/SearchRun.h"
#include "core/shell/DateUtil.h"
#include "core/shell/FileUtil.h"
#include "core/shell/LogUnit.h"

using namespace std::chrono_literals;
using TState = TEngineReport::TState;

namespace {
// Runs whole searches against engines whose files a TEngineLibrary writes and whose pages come
// from local test servers, then checks what each run left behind. TRun owns a session tree and a
// TSearchRun, creates the result folder and drives the run to its end through RunToEnd. The
// assertions read four things: the per-engine reports, the folder's records, the requests the
// servers recorded and, where a TLogFile is attached, the log text. Settings is the shared
// baseline that tests copy and adjust. Several tests pin MaxConnects to 1 so that engines answer,
// and records arrive, in queue order.
TFinderOpts Settings() {
    TFinderOpts o;
    // The stop test requires its run to end within 15 s, which only shows an aborted request while
    // this timeout is longer than that.
    o.TimeOutTime = 20;
    // Caps the worker threads: the ten-engine test expects exactly four threads and never more
    // than four requests in flight.
    o.MaxConnects = 4;
    // Both limits are high enough that the pages served here are never cut. The last case of the
    // result-limit test depends on this to see no limit line.
    o.MaxResults = 1000;
    o.ResultsPerEngine = 100;
    // AND logic: with it, spaces in the keywords go out as '+', while the OR case of the encoding
    // test expects "%20".
    o.OrEnabled = false;
    return o;
}

// Engines /e<N> answer ResultsPage(results) after `delay`; every request is recorded.
struct TEngineServer {
    // Serves every engine path /e<N> from a single server, so one instance stands in for as many
    // engines as a test registers.
    TTestServer server;
    std::mutex mutex;
    // Request counts keyed by request path. Together with targets and bodies it is guarded by
    // mutex, because handlers run on the server's own threads at the same time.
    std::map<std::string, int> hits;
    std::vector<std::string> targets, bodies;
    // busy counts requests now inside the handler, and mostBusy keeps the highest value busy has
    // reached.
    std::atomic<int> busy{0}, mostBusy{0};
    // The number of results each page holds. Tests change it between runs, which is safe only
    // while no run is active.
    int results = 3;
    std::chrono::milliseconds delay{0};

    TEngineServer() {
        // A single handler serves both GET and POST, so each engine kind is recorded the same way.
        auto answer = [this](const httplib::Request& req, httplib::Response& res) {
            const int now = ++busy;
            // Raises mostBusy to now unless a larger value is already stored. On failure
            // compare_exchange_weak reloads seen, and the loop repeats until the store succeeds or
            // seen is at least now. Example: with seen 2 and now 3, a rival store of 4 makes the
            // next check 3 > 4 false, and the loop ends.
            for (int seen = mostBusy; now > seen && !mostBusy.compare_exchange_weak(seen, now);) {
            }
            {
                // The request is recorded before the delay, so even a request that a stop ends
                // appears in hits.
                std::lock_guard<std::mutex> lock(mutex);
                ++hits[req.path];
                targets.push_back(req.target);
                bodies.push_back(req.body);
            }
            // The delay keeps requests open long enough to overlap, which is what lets the thread
            // cap be observed at all.
            if (delay.count() > 0)
                std::this_thread::sleep_for(delay);
            res.set_content(ResultsPage(results, req.path.substr(1) + "-"), "text/html");
            // busy drops only after the page is built, so the whole handler body counts as in
            // flight.
            --busy;
        };
        // The pattern matches /e1, /e11 and so on; a path outside this pattern gets no handler on
        // this server.
        server.http().Get(R"(/e\d+)", answer);
        server.http().Post(R"(/e\d+)", answer);
    }
};

// Returns the folder's records in child order. Tests that pin MaxConnects to 1 rely on that order
// matching the queue.
std::vector<const TEntryRec*> Records(const TSessionNode* folder) {
    std::vector<const TEntryRec*> out;
    for (const auto& child : folder->Children())
        out.push_back(child->Record());
    return out;
}

struct TRun {
    // tree is declared before run because run{tree} takes it during construction. Reversing the
    // two would hand run a tree that has not been built yet.
    TSessionTree tree;
    TSearchRun run{tree};
    TSessionNode* folder = nullptr;
    // Stays at -1 until RunStarted fires, so a run that never starts can be told apart from one
    // that started with zero threads.
    int threads = -1, engines = -1;
    TRun() {
        // Connecting with run as the context object ties the lambda to run's lifetime. It is
        // disconnected when run is destroyed, before this TRun's other members go.
        QObject::connect(&run, &TSearchRun::RunStarted, &run, [this](int t, int e) {
            threads = t;
            engines = e;
        });
    }
    // Each call replaces folder with a new one, so a TRun reused for a second run points at the
    // newer folder only.
    bool go(const TFinderOpts& opts, const std::vector<std::string>& queue,
            const std::string& keywords = "test") {
        folder = TSearchRun::CreateFolder(tree, keywords, "Test", "Cat", opts.SearchScheme);
        // Returns RunToEnd's answer. With an empty queue it is false, as the follow-ups test
        // expects.
        return RunToEnd(run, opts, keywords, queue, folder);
    }
    // at() throws for an index past the reports, so a missing report fails the test instead of
    // reading beyond the end.
    const TEngineReport& report(size_t i) const { return run.EngineReports().at(i); }
};

// Builds "e1" through "e<count>", which match the paths TEngineServer serves.
std::vector<std::string> EngineNames(int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i)
        names.push_back("e" + std::to_string(i));
    return names;
}
} // namespace

TEST(SearchRun, TenEnginesOfACategoryShareFourThreadsAndEachIsQueriedOnce) {
    TEngineServer s;
    // At 50 ms per page the ten requests overlap across threads, so the at-most-four check on
    // mostBusy has something to catch.
    s.delay = 50ms;
    s.server.start();
    TEngineLibrary lib;
    for (const std::string& name : EngineNames(11))
        lib.addEngine(name, TEngineLibrary::GetEngine(s.server.base(), "/" + name));
    std::vector<std::string> names = EngineNames(11);
    // e11 is registered as an engine but passed in the category's second list; the test expects it
    // to get no request and no report.
    const std::string key = lib.addCategory("Ten", names, {"e11"}); // e11 is not used

    TRun r;
    ASSERT_TRUE(r.go(Settings(), TSearchRun::BuildQueue(lib.appPath(), {key}, {})));
    // Four threads for ten engines: the count is capped by MaxConnects, and the two-engine run
    // below shows it also drops to the number of engines.
    EXPECT_EQ(r.threads, 4);
    EXPECT_EQ(r.engines, 10);
    EXPECT_LE(s.mostBusy.load(), 4);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(s.hits["/e" + std::to_string(i)], 1) << i;
    EXPECT_EQ(s.hits.count("/e11"), 0u);
    // Ten engines at three results each give 30 records, with no merging, since every engine's
    // links carry its own prefix.
    EXPECT_EQ(r.folder->ChildCount(), 30);
    EXPECT_EQ(r.run.ResultCounter(), 30);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(r.report(i).State, TState::Ok) << r.report(i).Message;
        EXPECT_EQ(r.report(i).Results, 3);
        EXPECT_EQ(r.report(i).Message, "Completed. 3 results were found");
    }
    EXPECT_FALSE(r.run.IsRunning());

    // Two engines: two threads.
    TRun two;
    ASSERT_TRUE(two.go(Settings(),
                       TSearchRun::BuildQueue(lib.appPath(), {},
                                              {lib.packageDir() + "/e1.vse", lib.packageDir() + "/e2.vse"})));
    EXPECT_EQ(two.threads, 2);
    EXPECT_EQ(two.folder->ChildCount(), 6);
}

TEST(SearchRun, RecordsCarryTheExactFieldValues) {
    TEngineServer s;
    s.server.start();
    TEngineLibrary lib;
    // The last argument is the engine's ResultsPerPage. The expected scores below step down by 10
    // for the engine built with 10 (100, 90, 80) and by 3 for the one built with 30 (100, 97, 94).
    const std::string by10 = lib.addEngine("e1", TEngineLibrary::GetEngine(s.server.base(), "/e1", 10));
    const std::string by30 = lib.addEngine("e2", TEngineLibrary::GetEngine(s.server.base(), "/e2", 30));
    const std::string by0 = lib.addEngine("e3", TEngineLibrary::GetEngine(s.server.base(), "/e3", 0));

    TFinderOpts opts = Settings();
    // With one connection the records arrive in queue order, which is what lets the index-based
    // checks below hold.
    opts.MaxConnects = 1; // one engine after another: records in queue order
    opts.SearchScheme = 2;
    TRun r;
    ASSERT_TRUE(r.go(opts, {by10, by30, by0}, "my words"));

    const TEntryPRec* f = r.folder->Folder();
    EXPECT_EQ(f->Keywords, "my words");
    EXPECT_EQ(f->SchemeIndex, 2);
    EXPECT_EQ(f->Date, TodayDayNumber());

    const auto recs = Records(r.folder);
    ASSERT_EQ(recs.size(), 6u); // the engine with ResultsPerPage 0 adds nothing
    const std::vector<int> scores = {100, 90, 80, 100, 97, 94};
    for (size_t i = 0; i < recs.size(); ++i) {
        SCOPED_TRACE(i);
        const int n = static_cast<int>(i % 3) + 1;
        const std::string engine = i < 3 ? "e1" : "e2";
        EXPECT_EQ(recs[i]->Score, scores[i]);
        EXPECT_EQ(recs[i]->Title, "Result " + std::to_string(n));
        EXPECT_EQ(recs[i]->Description, "Description of result " + std::to_string(n));
        EXPECT_EQ(recs[i]->Link, "http://" + engine + "-" + std::to_string(n) + ".example.org/page" +
                                     std::to_string(n) + ".html");
        // Source is the engine's base address with a trailing slash, not the full /e2 path that
        // served the page.
        EXPECT_EQ(recs[i]->Source, s.server.base() + "/");
        EXPECT_EQ(recs[i]->Status, 3);
        EXPECT_EQ(recs[i]->Date, TodayDayNumber());
        EXPECT_EQ(recs[i]->DocSize, 0);
        EXPECT_FALSE(recs[i]->Read);
        EXPECT_FALSE(recs[i]->Parked);
        EXPECT_FALSE(recs[i]->LocalFile);
        EXPECT_TRUE(recs[i]->RecReserved1.empty());
    }
    // An engine that adds nothing because of ResultsPerPage 0 still ends Ok, with a count of zero.
    EXPECT_EQ(r.report(2).State, TState::Ok);
    EXPECT_EQ(r.report(2).Results, 0);
}

TEST(SearchRun, KeywordsGoOutEncodedByGetAndPost) {
    TEngineServer s;
    s.server.start();
    TEngineLibrary lib;
    const std::string get = lib.addEngine("e1", TEngineLibrary::GetEngine(s.server.base(), "/e1"));
    const std::string post = lib.addEngine("e2", TEngineLibrary::PostEngine(s.server.base(), "/e2"));
    TEngine spaced = TEngineLibrary::GetEngine(s.server.base(), "/e3");
    // The engine's own script carries a space. Both cases expect it sent as "+" whatever the
    // keyword logic.
    spaced.Script += "&sort=by date";
    const std::string blank = lib.addEngine("e3", spaced);

    struct TCase {
        bool orLogic;
        std::string getTarget, postBody, spacedTarget;
    } cases[] = {
        {false, "/e1?q=a%2Bb+code", "query=a%2Bb+code&lang=en", "/e3?q=a%2Bb+code&sort=by+date"},
        {true, "/e1?q=a%2Bb%20code", "query=a%2Bb%20code&lang=en", "/e3?q=a%2Bb%20code&sort=by+date"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.orLogic ? "OR" : "AND");
        // The same server serves both cases, so its records are cleared to make index 0 the first
        // request of this case.
        s.targets.clear();
        s.bodies.clear();
        TFinderOpts opts = Settings();
        opts.OrEnabled = c.orLogic;
        opts.MaxConnects = 1;
        TRun r;
        ASSERT_TRUE(r.go(opts, {get, post, blank}, "a+b code"));
        ASSERT_EQ(s.targets.size(), 3u);
        EXPECT_EQ(s.targets[0], c.getTarget);
        // A POST engine keeps its address bare, and the keywords go only into the body recorded in
        // bodies.
        EXPECT_EQ(s.targets[1], "/e2"); // the Script address unchanged
        EXPECT_EQ(s.bodies[1], c.postBody);
        EXPECT_EQ(s.targets[2], c.spacedTarget);
        EXPECT_EQ(r.folder->ChildCount(), 9);
    }
}

TEST(SearchRun, EngineFailuresEndWithTheirMessagesAndTheRunGoesOn) {
    TTestServer s;
    s.http().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        // Every failing engine below is queued after this one, so this is the single engine that
        // should succeed.
        res.set_content(ResultsPage(2), "text/html");
    });
    s.http().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("gone", "text/html");
    });
    s.http().Get("/challenge", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            "<html><body><h1>One last step</h1><form id=\"captcha-form\"><p>Please solve the challenge "
            "below</p><input type=\"submit\"></form></body></html>",
            "text/html");
    });
    s.http().Get("/throttled", [](const httplib::Request&, httplib::Response& res) {
        res.status = 429;
        res.set_content("<html><body>Our systems have detected unusual traffic from your computer network."
                        "</body></html>",
                        "text/html");
    });
    std::string recorded;
    if (!FixturesDir().empty())
        recorded = ReadFileBytes(FixturesDir() + "/serp/duckduckgo-lite-challenge/1.html");
    s.http().Get("/ddg", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(recorded, "text/html");
    });
    s.start();
    // Accepts the connection but never answers, so the request can end only by the one-second
    // timeout set below.
    TSilentServer silent;
    TUnreachableServer unreachable;

    TEngineLibrary lib;
    std::vector<std::string> queue = {
        lib.addEngine("ok", TEngineLibrary::GetEngine(s.base(), "/ok")),
        lib.addEngine("missing", TEngineLibrary::GetEngine(s.base(), "/missing")),
        lib.packageDir() + "/no-such-engine.vse",
        lib.addEngine("silent",
                      TEngineLibrary::GetEngine("http://127.0.0.1:" + std::to_string(silent.port()), "/")),
        lib.addEngine("unreachable", TEngineLibrary::GetEngine(
                                         "http://127.0.0.1:" + std::to_string(unreachable.port()), "/")),
        lib.addEngine("challenge", TEngineLibrary::GetEngine(s.base(), "/challenge")),
        lib.addEngine("throttled", TEngineLibrary::GetEngine(s.base(), "/throttled")),
    };
    // A file that exists but holds no engine gets the same report as a missing file, as entries
    // three and eight of expected show.
    WriteFileBytes(lib.packageDir() + "/corrupt.vse", "not an engine");
    queue.push_back(lib.packageDir() + "/corrupt.vse");
    if (!recorded.empty())
        queue.push_back(lib.addEngine("ddg", TEngineLibrary::GetEngine(s.base(), "/ddg")));

    TempDir logDir;
    TLogFile log(logDir.file("questrel.log"));
    ASSERT_TRUE(log.open());
    TFinderOpts opts = Settings();
    opts.TimeOutTime = 1; // the silent server took the connection: "No answer within 1 s"
    TRun r;
    // The log is attached before the run so that engine errors and the end-of-run lines both land
    // in it.
    r.run.Log = &log;
    ASSERT_TRUE(r.go(opts, queue));
    log.close();

    struct TExpect {
        TState state;
        std::string message;
    } expected[] = {
        {TState::Ok, "Completed. 2 results were found"},
        {TState::Error, "Failed : 404 Not Found"},
        {TState::Error, "Engine file not found or corrupted."},
        {TState::Error, "No answer within 1 s"},
        {TState::Error, "Unable to connect!"},
        {TState::Blocked, kBotCheckMessage},
        {TState::Blocked, kBotCheckMessage},
        {TState::Error, "Engine file not found or corrupted."},
        {TState::Blocked, kBotCheckMessage},
    };
    ASSERT_EQ(r.run.EngineReports().size(), queue.size());
    for (size_t i = 0; i < queue.size(); ++i) {
        SCOPED_TRACE(queue[i]);
        EXPECT_EQ(r.report(i).State, expected[i].state);
        EXPECT_EQ(r.report(i).Message, expected[i].message);
    }
    // Of all the engines only the "ok" engine added records; its two results are the folder's
    // whole content.
    EXPECT_EQ(r.folder->ChildCount(), 2);
    if (recorded.empty())
        std::cout << "[ NOTE ] fixtures absent: the recorded challenge page was not served\n";

    // Errors are logged as engine errors under the engine's address, or its file when it has none.
    const std::string text = ReadFileBytes(logDir.file("questrel.log"));
    // Errors are logged under the engine's address with a trailing slash; an engine file that
    // could not be read is logged under its path instead.
    EXPECT_NE(text.find(": " + s.base() + "/ : Failed : 404 Not Found\r\n"), std::string::npos) << text;
    EXPECT_NE(
        text.find(": " + lib.packageDir() + "/no-such-engine.vse : Engine file not found or corrupted.\r\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find(std::string(" : ") + kBotCheckMessage + "\r\n"), std::string::npos);
    for (const std::string& line : {std::string("Failed : 404"), std::string("No answer within 1 s")}) {
        const size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        // Finds the start of the line holding the message and checks its first character, which is
        // the log kind; 'E' marks an error.
        EXPECT_EQ(text[text.rfind('\n', at) + 1], 'E') << line;
    }
    // The end of the run: one line per engine, named after its file, with status, count and reason.
    for (const std::string& line :
         {std::string("ok : ok, 2 results, "), std::string("missing : error, 0 results, "),
          std::string("unreachable : error, 0 results, "), std::string("challenge : blocked, 0 results, ")})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_NE(text.find(" ms, Failed : 404 Not Found\r\n"), std::string::npos);
    const TSearchOutcome outcome = r.run.Outcome();
    EXPECT_EQ(outcome.Succeeded, 1);
    // Every engine other than "ok" counts as failed here, including the blocked ones, since
    // queue.size() - 1 covers them all.
    EXPECT_EQ(outcome.Failed, static_cast<int>(queue.size()) - 1);
    EXPECT_FALSE(outcome.NoneSucceeded());
}

TEST(SearchRun, AnEngineThatGaveNothingSaysWhy) {
    TTestServer s;
    const struct {
        const char* path;
        const char* page;
        TState state;
        const char* message;
        // The log kind the message must appear under. A value of 0 means the log is not checked
        // for that case.
        char logKind;
    } cases[] = {
        {"/geoblock", "<p>Unfortunately we are not yet available in your country.</p>", TState::Blocked,
         kBotCheckMessage, 'E'},
        {"/shell", "<div id=app></div><script>var ytInitialData = {\"contents\": []};</script>",
         TState::NeedsBrowser, "This engine needs a browser", 'E'},
        {"/nothing", "<h1><span>0</span> results for <b>zzz</b></h1>", TState::NoResults,
         "The engine found nothing", 'I'},
        // A page of text without a single link holds nothing; one with links found nothing.
        {"/plain", "<p>Nothing to see here</p>", TState::Empty, "The engine's page was empty", 'E'},
        {"/blank", "", TState::Empty, "The engine's page was empty", 'E'},
        {"/links", "<p><a href=\"/about\">About</a></p>", TState::Ok, "Completed. 0 results were found", 0},
    };
    for (const auto& c : cases) {
        // Each case's fragment is wrapped in a full page. The "/blank" case becomes a body with no
        // content at all, not an empty response.
        const std::string page = std::string("<html><body>") + c.page + "</body></html>";
        s.http().Get(c.path, [page](const httplib::Request&, httplib::Response& res) {
            res.set_content(page, "text/html");
        });
    }
    s.start();
    TEngineLibrary lib;
    std::vector<std::string> queue;
    for (const auto& c : cases)
        queue.push_back(lib.addEngine(c.path + 1, TEngineLibrary::GetEngine(s.base(), c.path)));
    TempDir logDir;
    TLogFile log(logDir.file("questrel.log"));
    ASSERT_TRUE(log.open());
    TRun r;
    r.run.Log = &log;
    ASSERT_TRUE(r.go(Settings(), queue));
    log.close();
    const std::string text = ReadFileBytes(logDir.file("questrel.log"));
    for (size_t i = 0; i < queue.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(r.report(i).State, cases[i].state);
        EXPECT_EQ(r.report(i).Message, cases[i].message);
        if (cases[i].logKind == 'E') {
            // Error lines put " : " between the address and the message, while information lines
            // use a bare ":", so each check matches its own kind only.
            EXPECT_NE(text.find(std::string(" : ") + cases[i].message + "\r\n"), std::string::npos) << text;
        } else if (cases[i].logKind == 'I') {
            EXPECT_NE(text.find(std::string(":") + cases[i].message + "\r\n"), std::string::npos) << text;
        }
    }
    // None of the six cases adds a record, not even "/links", whose single link is counted as no
    // result.
    EXPECT_EQ(r.folder->ChildCount(), 0);
}

TEST(SearchRun, APageTheEnginesRulesNoLongerFitIsReadByItsStructure) {
    TTestServer s;
    // The navigation and footer links around the list must not become results; only the four list
    // items should.
    std::string page = "<html><body><nav><a href=\"/\">Home</a> <a href=\"/help\">Help</a></nav><ol>";
    for (int n = 1; n <= 4; ++n) {
        const std::string k = std::to_string(n);
        page += "<li class=\"hit\"><h3><a href=\"https://site" + k + ".example/page\">Result " + k +
                "</a></h3><p>What page " + k + " is about, in a sentence.</p></li>";
    }
    page += "</ol><footer><a href=\"https://maker.example/privacy\">Privacy</a></footer></body></html>";
    s.http().Get("/find", [page](const httplib::Request&, httplib::Response& res) {
        res.set_content(page, "text/html");
    });
    s.start();
    TEngineLibrary lib;
    TEngine engine = TEngineLibrary::GetEngine(s.base(), "/find");
    // Reserved2 holds markers that do not occur in the page, so the engine's rules find nothing
    // and the run has to fall back to the page's structure.
    engine.Reserved2 = "result-title-of-last-year"; // the marks of a layout the page no longer has
    const std::vector<std::string> queue = {lib.addEngine("find", engine)};
    TRun r;
    ASSERT_TRUE(r.go(Settings(), queue));
    EXPECT_EQ(r.report(0).State, TState::LayoutChanged);
    EXPECT_EQ(r.report(0).Message, kLayoutChangedMessage);
    EXPECT_STREQ(EngineStatusName(TState::LayoutChanged), "layout-changed");
    // Four records from the fallback: the report is LayoutChanged, yet the results are still kept
    // in page order.
    ASSERT_EQ(r.folder->ChildCount(), 4);
    EXPECT_EQ(r.folder->Children()[0]->Record()->Link, "https://site1.example/page");
    EXPECT_EQ(r.folder->Children()[0]->Record()->Title, "Result 1");
    EXPECT_EQ(r.folder->Children()[3]->Record()->Description, "What page 4 is about, in a sentence.");
}

TEST(SearchRun, PagesAreReadInTheCharsetOfTheHttpHeader) {
    TTestServer s;
    const struct {
        const char* path;
        const char* contentType;
        std::string meta; // the page's own declaration, if any
        std::string title;
        const char* utf8Title;
    } cases[] = {
        {"/gbk", "text/html; charset=GBK", "", "\xd6\xd0\xce\xc4", "\u4e2d\u6587"},
        {"/euckr", "text/html;charset=\"euc-kr\"", "", "\xc7\xd1\xb1\xb9", "\ud55c\uad6d"},
        {"/latin1", "text/html; Charset=ISO-8859-1", "", "Caf\xe9", "Caf\u00e9"},
        // The header goes before the page's own declaration ...
        {"/header-wins", "text/html; charset=gbk", "<meta charset=\"iso-8859-1\">", "\xd6\xd0\xce\xc4",
         "\u4e2d\u6587"},
        // ... unless it names a charset nobody can read.
        {"/unknown", "text/html; charset=x-no-such-set", "<meta charset=\"euc-kr\">", "\xc7\xd1\xb1\xb9",
         "\ud55c\uad6d"},
    };
    for (const auto& c : cases) {
        // The link includes the case's path, which keeps every link distinct so that titles can be
        // looked up by link below.
        const std::string page = "<html><head>" + c.meta + "</head><body><p><a href=\"http://example.org" +
                                 c.path + "\">" + c.title + "</a> text</p></body></html>";
        const std::string type = c.contentType;
        s.http().Get(c.path, [page, type](const httplib::Request&, httplib::Response& res) {
            res.set_content(page, type);
        });
    }
    s.start();
    TEngineLibrary lib;
    std::vector<std::string> queue;
    for (const auto& c : cases)
        queue.push_back(lib.addEngine(c.path + 1, TEngineLibrary::GetEngine(s.base(), c.path)));
    TFinderOpts opts = Settings();
    opts.MaxConnects = 1;
    TRun r;
    ASSERT_TRUE(r.go(opts, queue));
    std::map<std::string, std::string> titles;
    // Titles are compared as UTF-8, so each case passes only if its page was decoded with the
    // charset that case expects.
    for (const TEntryRec* rec : Records(r.folder))
        titles[rec->Link] = rec->Title;
    for (const auto& c : cases)
        EXPECT_EQ(titles[std::string("http://example.org") + c.path], c.utf8Title) << c.path;
}

TEST(SearchRun, NotificationsWriteTheirLogLinesInOrder) {
    TTestServer s;
    const std::string page = ResultsPage(3);
    s.http().Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
        // The page is sent in chunks of at most 100 bytes with no length, which is why the log
        // line reads "(unknown size)".
        res.set_chunked_content_provider("text/html", [&](size_t offset, httplib::DataSink& sink) {
            if (offset < page.size())
                sink.write(page.data() + offset, std::min<size_t>(100, page.size() - offset));
            else
                sink.done();
            return true;
        });
    });
    s.start();
    TEngineLibrary lib;
    TEngine e = TEngineLibrary::GetEngine(s.base(), "/chunked");
    e.SearchInfo = "Chunked engine";
    const std::string path = lib.addEngine("chunked", e);

    TempDir logDir;
    TLogFile log(logDir.file("questrel.log"));
    ASSERT_TRUE(log.open());
    TRun r;
    r.run.Log = &log;
    // The steps as the progress window sees them: the download, the count and the end, between
    // the records the engine added.
    std::vector<std::string> order;
    QObject::connect(&r.run, &TSearchRun::PanelChanged, &r.run, [&](int i) {
        const std::string& status = r.run.Panel(i).StatusText;
        const bool step =
            status.rfind("Start downloading", 0) == 0 || status.find("were found") != std::string::npos;
        // A panel status can be reported many times in a row, so a repeat of the last recorded
        // step is dropped.
        if (step && (order.empty() || order.back() != status))
            order.push_back(status);
    });
    QObject::connect(&r.run, &TSearchRun::RecordAdded, &r.run,
                     [&](TSessionNode*, TSessionNode*) { order.push_back("record"); });
    ASSERT_TRUE(r.go(Settings(), {path}));
    log.close();

    const std::string name = s.base() + "/";
    const std::vector<std::pair<char, std::string>> lines = {
        {'G', "Loading info for [" + name + "] Chunked engine"},
        {'I', name + ":Connecting.."},
        {'G', name + " : Start downloading results page (unknown size)"},
        {'I', name + ":Analyzer started.."},
        {'I', name + ":3 results were found"},
        {'S', name + " : download completed"},
        {'I', name + ":HTTP thread closed."},
    };
    std::vector<std::pair<char, std::string>> logged;
    const std::string text = ReadFileBytes(logDir.file("questrel.log"));
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        // Each line is split into its kind character and the text after the first ": ", which
        // leaves out whatever comes between them in every line.
        logged.push_back({line[0], line.substr(line.find(": ") + 2)});
    }
    // The run ends with its line for the engine, named after the engine's file.
    ASSERT_EQ(logged.size(), lines.size() + 1);
    EXPECT_EQ(logged.back().first, 'I');
    EXPECT_EQ(logged.back().second.rfind("chunked : ok, 3 results, ", 0), 0u) << logged.back().second;
    logged.pop_back();
    EXPECT_EQ(logged, lines);
    // The three records arrive between the download notice and the count, and the "Completed" text
    // follows last.
    EXPECT_EQ(order, (std::vector<std::string>{"Start downloading results page (unknown size)", "record",
                                               "record", "record", "3 results were found",
                                               "Completed. 3 results were found"}));
    // The closing notice is logged; the panel keeps how the engine ended.
    EXPECT_EQ(r.run.Panel(0).StatusText, "Completed. 3 results were found");
    EXPECT_EQ(r.run.Panel(0).Count, 3);
}

TEST(SearchRun, PerEngineAndRunLimitsHold) {
    TEngineServer s;
    s.results = 5;
    s.server.start();
    TEngineLibrary lib;
    std::vector<std::string> queue;
    for (const std::string& name : EngineNames(4))
        queue.push_back(lib.addEngine(name, TEngineLibrary::GetEngine(s.server.base(), "/" + name)));

    // ResultsPerEngine 3 of 5: each engine gives 3 and reports its count without "Completed".
    TFinderOpts perEngine = Settings();
    perEngine.ResultsPerEngine = 3;
    TRun a;
    // With five results on offer and three allowed per engine, four engines give 12 records in
    // all, each report saying "3 results were found".
    ASSERT_TRUE(a.go(perEngine, queue));
    EXPECT_EQ(a.folder->ChildCount(), 12);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(a.report(i).Results, 3);
        EXPECT_EQ(a.report(i).Message, "3 results were found");
    }

    // MaxResults 7 with four threads adding at once: exactly 7, and every engine still finishes.
    for (int round = 0; round < 5; ++round) {
        TFinderOpts run = Settings();
        run.MaxResults = 7;
        TRun b;
        ASSERT_TRUE(b.go(run, queue));
        EXPECT_EQ(b.folder->ChildCount(), 7);
        EXPECT_EQ(b.run.ResultCounter(), 7);
        int sum = 0;
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(b.report(i).State, TState::Ok);
            sum += b.report(i).Results;
        }
        // The seven records are spread across the engines, and each engine still ends Ok even if
        // the limit left it few or none.
        EXPECT_EQ(sum, 7);
    }
}

TEST(SearchRun, StopKeepsWhatWasAddedAndEndsSlowRequests) {
    TGate gate;
    TTestServer s;
    s.http().Get("/fast", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(ResultsPage(4), "text/html");
    });
    s.http().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        // The slow handler blocks until the gate is released after the run, so only the stop can
        // end its request.
        gate.wait();
        res.set_content(ResultsPage(4), "text/html");
    });
    s.start();
    TEngineLibrary lib;
    const std::string fast = lib.addEngine("fast", TEngineLibrary::GetEngine(s.base(), "/fast"));
    const std::string slow = lib.addEngine("slow", TEngineLibrary::GetEngine(s.base(), "/slow"));

    TFinderOpts opts = Settings();
    opts.MaxConnects = 2;
    TempDir logDir;
    TLogFile log(logDir.file("questrel.log"));
    ASSERT_TRUE(log.open());
    TRun r;
    r.run.Log = &log;
    int added = 0;
    QObject::connect(&r.run, &TSearchRun::RecordAdded, &r.run, [&](TSessionNode*, TSessionNode*) {
        if (++added == 4)
            r.run.Stop(); // the fast engine is done; the slow one still waits for its page
    });
    const auto start = std::chrono::steady_clock::now();
    // Queue order is slow, fast, slow, slow, fast. Two connections start indexes 0 and 1, and the
    // stop comes before indexes 2 to 4 are queried.
    ASSERT_TRUE(r.go(opts, {slow, fast, slow, slow, fast}));
    const auto took = std::chrono::steady_clock::now() - start;
    // The gate is released only after the run has ended, so the server can finish the blocked
    // handler and shut down.
    gate.release();
    log.close();

    EXPECT_TRUE(r.run.WasStopped());
    EXPECT_EQ(r.folder->ChildCount(), 4);
    EXPECT_LT(took, 15s); // the stop aborted the slow request instead of waiting for its timeout
    EXPECT_EQ(r.report(1).Results, 4);
    // The engine whose request the stop ended and those never queried are cancelled, not failed.
    // Under load the stop can come before the slow engine's request went out: either way it was
    // cancelled, only the message tells which.
    EXPECT_EQ(r.report(0).State, TState::Cancelled);
    EXPECT_TRUE(r.report(0).Message == "Cancelled" ||
                r.report(0).Message == "Stopped before the engine finished")
        << r.report(0).Message;
    for (size_t i : {2u, 3u, 4u})
        EXPECT_EQ(r.report(i).State, TState::Cancelled);
    EXPECT_FALSE(r.run.IsRunning());
    const TSearchOutcome outcome = r.run.Outcome();
    EXPECT_TRUE(outcome.Stopped);
    EXPECT_EQ(outcome.Failed, 0);
    // Nothing failed: all five engines are either the one success or cancelled.
    EXPECT_EQ(outcome.Succeeded + outcome.Cancelled, 5);
    const std::string text = ReadFileBytes(logDir.file("questrel.log"));
    // Error lines start with 'E' after a line break, so none may appear; a cancel is logged with "
    // : cancelled" instead.
    EXPECT_EQ(text.find("\r\nE"), std::string::npos) << "a cancel is no error:\n" << text;
    EXPECT_NE(text.find(" : cancelled\r\n"), std::string::npos) << text;
}

TEST(SearchRun, ResultLimitGivesEveryEngineItsShare) {
    // The limit split evenly, the first engines taking the remainder, never above the per-engine limit.
    struct TCase {
        int engines, maxResults, perEngine;
        std::vector<int> shares;
    } cases[] = {
        {9, 50, 10, {6, 6, 6, 6, 6, 5, 5, 5, 5}},
        {4, 100, 10, {10, 10, 10, 10}},
        {3, 2, 10, {1, 1, 0}},
        {1, 0, 10, {0}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ResultShares(c.engines, c.maxResults, c.perEngine), c.shares)
            << c.engines << " " << c.maxResults;

    // Four engines of 5 results under a limit of 12: whatever order they answer in, each gives 3
    // and is named as cut short.
    TEngineServer s;
    s.results = 5;
    // The delay lets the four engines answer in varying orders. Each round must still give 12 / 4
    // = 3 to every engine and flag all four as cut short.
    s.delay = 20ms;
    s.server.start();
    TEngineLibrary lib;
    std::vector<std::string> queue;
    for (const std::string& name : EngineNames(4))
        queue.push_back(lib.addEngine(name, TEngineLibrary::GetEngine(s.server.base(), "/" + name)));
    for (int round = 0; round < 3; ++round) {
        TFinderOpts opts = Settings();
        opts.MaxResults = 12;
        TempDir logDir;
        TLogFile log(logDir.file("questrel.log"));
        ASSERT_TRUE(log.open());
        TRun r;
        r.run.Log = &log;
        ASSERT_TRUE(r.go(opts, queue));
        log.close();
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(r.report(i).Results, 3) << i;
            EXPECT_TRUE(r.report(i).CutShort) << i;
            EXPECT_EQ(r.report(i).State, TState::Ok);
        }
        // ResultLimitLine turns the outcome into the summary, and the same text must appear in the
        // log.
        EXPECT_EQ(ResultLimitLine(r.run.Outcome()), "Result limit 12 reached: 4 engines cut short");
        EXPECT_NE(
            ReadFileBytes(logDir.file("questrel.log")).find("Result limit 12 reached: 4 engines cut short"),
            std::string::npos);
    }
    // An engine that fails late costs no results: what the others found beyond their shares
    // fills the room at the end, in turn.
    TTestServer mixed;
    mixed.http().Get(R"(/(a|b))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(ResultsPage(5, req.path.substr(1) + "-"), "text/html");
    });
    mixed.http().Get("/late", [](const httplib::Request&, httplib::Response& res) {
        // The late engine fails only after a and b have answered, so its share of 2 is already set
        // aside when it fails.
        std::this_thread::sleep_for(300ms);
        res.status = 404;
    });
    mixed.start();
    TFinderOpts opts = Settings();
    opts.MaxResults = 6;
    TRun late;
    ASSERT_TRUE(late.go(opts, {lib.addEngine("a", TEngineLibrary::GetEngine(mixed.base(), "/a")),
                               lib.addEngine("b", TEngineLibrary::GetEngine(mixed.base(), "/b")),
                               lib.addEngine("late", TEngineLibrary::GetEngine(mixed.base(), "/late"))}));
    EXPECT_EQ(late.folder->ChildCount(), 6);
    // Limit 6 over three engines is 2 each. With the late engine failing, its 2 go to a and b in
    // turn, giving 3 apiece from their pages of 5.
    EXPECT_EQ(late.report(0).Results, 3);
    EXPECT_EQ(late.report(1).Results, 3);
    EXPECT_EQ(late.report(2).State, TState::Error);
    EXPECT_EQ(ResultLimitLine(late.run.Outcome()), "Result limit 6 reached: 2 engines cut short");

    // A limit nobody reaches cuts nobody short and writes no limit line.
    TRun free;
    ASSERT_TRUE(free.go(Settings(), queue));
    // With the default limits nobody is cut, and ResultLimitLine gives an empty string.
    EXPECT_EQ(ResultLimitLine(free.run.Outcome()), "");
}

TEST(SearchRun, ProxyAndHttpsEngines) {
    TEngineServer s;
    s.server.start();
    TTestCertificates certs;
    ASSERT_TRUE(certs.ok);
    TTestServer secure(certs.certFile, certs.keyFile);
    secure.http().Get("/secure", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(ResultsPage(2, "tls"), "text/html");
    });
    secure.start();
    TEngineLibrary lib;
    const std::string plain = lib.addEngine("e1", TEngineLibrary::GetEngine(s.server.base(), "/e1"));
    const std::string https = lib.addEngine("tls", TEngineLibrary::GetEngine(secure.base(), "/secure"));

    // Direct, trusting the test authority.
    {
        TRun r;
        // The test authority's file is handed to the run, so the self-signed server's certificate
        // is accepted.
        r.run.CaFile = certs.caFile;
        ASSERT_TRUE(r.go(Settings(), {https}));
        EXPECT_EQ(r.folder->ChildCount(), 2) << r.report(0).Message;
    }
    // Through the proxy with basic authorization, plain and tunnelled.
    TTinyProxy proxy("searcher", "pa55-word", secure.port());
    if (!proxy.started())
        GTEST_SKIP() << "tinyproxy could not be started";
    TFinderOpts opts = Settings();
    opts.Proxy = "127.0.0.1";
    opts.ProxyPort = std::to_string(proxy.port());
    opts.ProxyUserName = "searcher";
    opts.ProxyPassword = "pa55-word";
    opts.UseProxy = true;
    opts.UseAuthorization = true;
    TRun r;
    r.run.CaFile = certs.caFile;
    ASSERT_TRUE(r.go(opts, {plain, https}));
    // Three results from the plain engine and two from the HTTPS one give 5 records.
    EXPECT_EQ(r.folder->ChildCount(), 5) << r.report(0).Message << " / " << r.report(1).Message;
    EXPECT_NE(proxy.log().find("GET " + s.server.base() + "/e1?q=test"), std::string::npos);
    // The HTTPS engine went through a CONNECT tunnel, while the plain one's full URL appears in a
    // GET line.
    EXPECT_NE(proxy.log().find("CONNECT 127.0.0.1:" + std::to_string(secure.port())), std::string::npos);

    opts.ProxyPassword = "wrong";
    TRun denied;
    ASSERT_TRUE(denied.go(opts, {plain}));
    EXPECT_EQ(denied.folder->ChildCount(), 0);
    EXPECT_EQ(denied.report(0).State, TState::Error);
    // The failure message starts with "Failed : 40", so only the first two digits of the status
    // are checked.
    EXPECT_EQ(denied.report(0).Message.rfind("Failed : 40", 0), 0u) << denied.report(0).Message;

    // The switches decide, not the values that happen to be stored: without authorization the
    // proxy hears no password, and without the proxy it hears nothing at all.
    opts.ProxyPassword = "pa55-word";
    opts.UseAuthorization = false;
    TRun anonymous;
    ASSERT_TRUE(anonymous.go(opts, {plain}));
    EXPECT_EQ(anonymous.folder->ChildCount(), 0);
    EXPECT_EQ(anonymous.report(0).Message.rfind("Failed : 40", 0), 0u) << anonymous.report(0).Message;
    // Snapshot of the proxy log; a run without the proxy must leave it unchanged.
    const std::string logBefore = proxy.log();
    opts.UseProxy = false;
    opts.UseAuthorization = true;
    TRun direct;
    ASSERT_TRUE(direct.go(opts, {plain}));
    EXPECT_EQ(direct.folder->ChildCount(), 3) << direct.report(0).Message;
    EXPECT_EQ(proxy.log(), logBefore);
}

TEST(SearchRun, FollowUpsRunOnlyAfterResultsAndWhenAskedFor) {
    TEngineServer s;
    s.server.start();
    TEngineLibrary lib;
    const std::string engine = lib.addEngine("e1", TEngineLibrary::GetEngine(s.server.base(), "/e1"));
    TFinderOpts opts = Settings();
    opts.AutoDeleteDup = true;
    opts.AutoValidate = false;
    // The same options with three results and then none: purging duplicates is asked for only when
    // the run added records.
    for (int results : {3, 0}) {
        s.results = results;
        TRun r;
        ASSERT_TRUE(r.go(opts, {engine}));
        // AfterSearchSteps decides the follow-ups from the options, the run's result count and the
        // folder.
        const TAfterSearch after = AfterSearchSteps(opts, r.run.ResultCounter(), r.folder);
        EXPECT_EQ(after.PurgeDuplicates, results > 0);
        EXPECT_FALSE(after.ValidateLinks);
    }
    // Nothing to query: the run does not start.
    TRun empty;
    EXPECT_FALSE(empty.go(opts, {}));
}

TEST(SearchRun, RefineAddsTheNewResultsToTheSameFolder) {
    TEngineServer s;
    s.server.start();
    TEngineLibrary lib;
    const std::string engine = lib.addEngine("e1", TEngineLibrary::GetEngine(s.server.base(), "/e1"));
    TRun r;
    ASSERT_TRUE(r.go(Settings(), {engine}, "first words"));
    // These values are changed by hand so that the checks below show which fields a refine keeps
    // and which it renews.
    r.folder->Folder()->SchemeIndex = 1;
    r.folder->Folder()->Date = 1;

    TSearchRun::RefineFolder(r.folder, "second words", "Test", "Other");
    // The second run reuses r.run and r.folder, so its records go into the same folder.
    ASSERT_TRUE(RunToEnd(r.run, Settings(), "second words", std::vector<std::string>{engine}, r.folder));
    EXPECT_EQ(r.tree.FolderCount(), 1);
    EXPECT_EQ(r.folder->ChildCount(), 6);
    EXPECT_EQ(r.folder->Folder()->Keywords, "second words");
    EXPECT_EQ(r.folder->Folder()->Category, "Other");
    EXPECT_EQ(r.folder->Folder()->SchemeIndex, 1);
    // Date is renewed to today while SchemeIndex keeps the 1 set above.
    EXPECT_EQ(r.folder->Folder()->Date, TodayDayNumber());
    // The folder holds 6 records, yet the counter reports only this second run's 3.
    EXPECT_EQ(r.run.ResultCounter(), 3); // the counter is the run's own
}

// Engines that agree on a page lift it above any single position; the forms of its link aside.
TEST(SearchRun, SharedLinksSumTheirEnginesScores) {
    TSessionTree tree;
    TSessionNode* folder = tree.AddItem(tree.Root(), TEntryPRec{});
    std::vector<TRunRecord> records;
    // Each record carries the engine index and its own position score. MergeScores then rewrites
    // the node scores in place.
    auto add = [&](int engine, const std::string& link, int score) {
        TEntryRec r;
        r.Link = link;
        r.Score = score;
        records.push_back({tree.AddItem(folder, r), engine, score});
    };
    add(0, "http://shared.example/A", 100);
    add(0, "http://only-first.example/", 90);
    add(1, "HTTPS://WWW.SHARED.example/A#top", 80);
    // "x y" and "x%20y" count as one page: 100 + 40 = 140.
    add(1, "http://other.example/x y", 100);
    add(2, "http://shared.example/A/", 60);
    add(2, "http://other.example/x%20y", 40);
    add(2, "http://shared.example/A", 20); // the same engine twice counts once, with its best
    // Case in the path makes this a distinct page, so it keeps its own 70.
    add(2, "http://shared.example/a", 70); // another page: the path keeps its letter case
    MergeScores(records);
    std::vector<int> scores;
    for (const TRunRecord& r : records)
        scores.push_back(r.node->Record()->Score);
    EXPECT_EQ(scores, (std::vector<int>{240, 90, 240, 140, 240, 140, 240, 70}));
}

// Engines that give the same pages in different forms: one record per page, with the https
// form, the better title and the longest clean description, and the engines' scores summed.
TEST(SearchRun, TheSamePageFromSeveralEnginesIsOneRecord) {
    TTestServer server;
    // Page one appears in all three engines in different forms, www, https with a fragment, and
    // port 80 with an escaped path letter, and is expected to become a single record.
    const std::map<std::string, std::string> pages = {
        {"/f1", "<p><a href=\"http://www.one.example/a\">One...</a> Short.</p>"
                "<p><a href=\"http://two.example/b/\">Two</a> Two described.</p>"
                "<p><a href=\"http://three.example/c\">Three</a> Three described.</p>"},
        {"/f2", "<p><a href=\"https://one.example/a#results\">One full title</a> The longer description.</p>"
                "<p><a href=\"HTTP://TWO.EXAMPLE:80/b\">Two</a> Two.</p>"
                "<p><a href=\"http://four.example/d\">Four</a> Four described.</p>"},
        {"/f3", "<p><a href=\"http://one.example:80/%61\">One</a> One.</p>"
                "<p><a href=\"http://three.example/C\">Three again?</a> Another page: its path differs.</p>"},
    };
    server.http().Get(R"(/f\d)", [&](const httplib::Request& req, httplib::Response& res) {
        res.set_content("<html><body>" + pages.at(req.path) + "</body></html>", "text/html");
    });
    server.start();
    TEngineLibrary lib;
    std::vector<std::string> queue;
    for (const char* name : {"f1", "f2", "f3"})
        queue.push_back(
            lib.addEngine(name, TEngineLibrary::GetEngine(server.base(), std::string("/") + name)));

    TRun r;
    std::vector<TSessionNode*> changed;
    QObject::connect(&r.run, &TSearchRun::RecordChanged, &r.run,
                     [&](TSessionNode*, TSessionNode* record) { changed.push_back(record); });
    // One engine at a time: of two plain http forms the first one found stays, so the order in
    // which the engines answer must not be left to the machine's speed.
    TFinderOpts opts = Settings();
    // Two plain http forms of the same page keep the first one found, so one connection fixes
    // which form is kept.
    opts.MaxConnects = 1;
    ASSERT_TRUE(r.go(opts, queue));
    std::map<std::string, const TEntryRec*> byLink;
    for (const TEntryRec* rec : Records(r.folder))
        byLink[rec->Link] = rec;
    ASSERT_EQ(byLink.size(), 5u);
    EXPECT_EQ(r.run.ResultCounter(), 5);
    ASSERT_TRUE(byLink.count("https://one.example/a#results"));
    const TEntryRec& one = *byLink["https://one.example/a#results"];
    EXPECT_EQ(one.Title, "One full title");
    EXPECT_EQ(one.Description, "The longer description.");
    // Each engine lists page one first, so three scores of 100 sum to 300.
    EXPECT_EQ(one.Score, 300);
    ASSERT_TRUE(byLink.count("http://two.example/b/"));
    // Page two is second on both f1 and f2, giving 90 + 90 = 180. It keeps f1's form of the link
    // and its longer description.
    EXPECT_EQ(byLink["http://two.example/b/"]->Score, 180);
    EXPECT_EQ(byLink["http://two.example/b/"]->Description, "Two described.");
    EXPECT_TRUE(byLink.count("http://three.example/c"));
    EXPECT_TRUE(byLink.count("http://three.example/C"));
    EXPECT_TRUE(byLink.count("http://four.example/d"));
    // Three merges happen: f2's page one, f2's page two and f3's page one, each reported through
    // RecordChanged.
    EXPECT_EQ(changed.size(), 3u); // every merge shows its row again
    // Each engine still counts the pages it found.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(r.report(i).Results, i == 2 ? 2 : 3) << i;
}

// A default run keeps no tracking parameter in its records; the setting turns that off, and the
// user's own names extend the list.
TEST(SearchRun, ResultLinksLoseTheirTrackers) {
    TTestServer server;
    server.http().Get("/t", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            "<html><body>"
            "<p><a href=\"http://one.example/a?utm_source=feed&amp;id=7&amp;fbclid=X1\">One</a> 1.</p>"
            "<p><a href=\"http://two.example/b?gclid=9&amp;ref=mail#top\">Two</a> 2.</p>"
            "</body></html>",
            "text/html");
    });
    server.start();
    TEngineLibrary lib;
    const std::string engine = lib.addEngine("t", TEngineLibrary::GetEngine(server.base(), "/t"));
    // Runs the engine once under the given options and returns the links in record order.
    auto links = [&](const TFinderOpts& opts) {
        TRun r;
        EXPECT_TRUE(r.go(opts, {engine}));
        std::vector<std::string> out;
        for (const TEntryRec* rec : Records(r.folder))
            out.push_back(rec->Link);
        return out;
    };
    TFinderOpts opts = Settings();
    EXPECT_TRUE(TFinderOpts().RemoveTrackers);
    EXPECT_EQ(links(opts),
              (std::vector<std::string>{"http://one.example/a?id=7", "http://two.example/b?ref=mail#top"}));
    opts.ExtraTrackers = "ref";
    EXPECT_EQ(links(opts),
              (std::vector<std::string>{"http://one.example/a?id=7", "http://two.example/b#top"}));
    opts.RemoveTrackers = false;
    // With removal off the links keep every parameter; only the "&amp;" entities of the page
    // become "&".
    EXPECT_EQ(links(opts), (std::vector<std::string>{"http://one.example/a?utm_source=feed&id=7&fbclid=X1",
                                                     "http://two.example/b?gclid=9&ref=mail#top"}));
}

// An engine that answers with a bot check rests: the runs that follow within its rest do not ask
// it, say until when it rests, and a success after the rest ends the repeats.
TEST(SearchRun, ABlockedEngineRestsAndIsNotAskedAgainWithinItsRest) {
    TTestServer server;
    std::mutex mutex;
    std::map<std::string, int> hits;
    std::atomic<bool> blocking{true};
    server.http().Get(R"(/(bot|limit|fine))", [&](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++hits[req.path];
        }
        // While blocking is set, /bot serves a bot-check page and /limit answers 429; /fine always
        // serves two results.
        if (req.path == "/bot" && blocking)
            res.set_content("<html><body>Our systems have detected unusual traffic.</body></html>",
                            "text/html");
        else if (req.path == "/limit" && blocking)
            res.status = 429;
        else
            res.set_content(ResultsPage(2, req.path.substr(1)), "text/html");
    });
    server.start();
    TEngineLibrary lib;
    const std::vector<std::string> queue = {
        lib.addEngine("bot", TEngineLibrary::GetEngine(server.base(), "/bot")),
        lib.addEngine("limit", TEngineLibrary::GetEngine(server.base(), "/limit")),
        lib.addEngine("fine", TEngineLibrary::GetEngine(server.base(), "/fine"))};
    TempDir state;
    const std::string restFile = state.file("EngineRest.json");
    QDateTime now = QDateTime::currentDateTimeUtc();
    auto run = [&] {
        auto r = std::make_unique<TRun>();
        r->run.RestFile = restFile;
        r->run.StatsFile = state.file("EngineStats.json");
        // The run reads time from the shared now, so the test can move the clock forward without
        // waiting.
        r->run.Now = [&] { return now; };
        EXPECT_TRUE(r->go(Settings(), queue));
        return r;
    };

    const auto first = run();
    EXPECT_EQ(first->report(0).State, TState::Blocked);
    EXPECT_EQ(first->report(1).State, TState::Error);
    TEngineRest rest(restFile);
    ASSERT_TRUE(rest.Load());
    ASSERT_NE(rest.Resting("bot", now), nullptr);
    EXPECT_EQ(first->report(0).RestLine, RestingLine(*rest.Resting("bot", now), now));
    EXPECT_NE(EngineEndLine(first->report(0)).find(", resting until "), std::string::npos);
    // An engine that got a 429 also rests, and its rest line names the status.
    EXPECT_NE(first->report(1).RestLine.find("(HTTP 429)"), std::string::npos) << first->report(1).RestLine;
    EXPECT_TRUE(first->report(2).RestLine.empty());

    for (int later = 0; later < 2; ++later) {
        // 20 minutes and then 40 minutes after the first run, both blocked engines are still
        // resting.
        now = now.addSecs(20 * 60);
        const auto r = run();
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(r->report(i).State, TState::Resting) << later;
            EXPECT_EQ(std::string(EngineStatusName(r->report(i).State)), "resting");
            EXPECT_EQ(r->report(i).Message.rfind("resting until ", 0), 0u) << r->report(i).Message;
        }
        EXPECT_NE(r->report(0).Message.find("(bot check)"), std::string::npos);
        EXPECT_EQ(r->report(2).State, TState::Ok);
        EXPECT_EQ(r->run.Outcome().Resting, 2);
    }
    // Within the rest neither blocked engine was asked again, while /fine answered all three runs.
    EXPECT_EQ(hits["/bot"], 1);
    EXPECT_EQ(hits["/limit"], 1);
    EXPECT_EQ(hits["/fine"], 3);
    // The statistics count the runs the engines were asked in; resting is no run of theirs.
    TEngineHealth health(state.file("EngineStats.json"));
    ASSERT_TRUE(health.Load());
    const TEngineFigures bot = health.FiguresOf("bot", now), limit = health.FiguresOf("limit", now);
    // Only the run in which bot was actually asked is counted; the two resting runs are not.
    EXPECT_EQ(bot.Runs, 1);
    EXPECT_EQ(bot.Blocked, 1);
    EXPECT_EQ(bot.LastFailure.Message, kBotCheckMessage);
    EXPECT_EQ(limit.Blocked, 1);
    EXPECT_EQ(health.FiguresOf("fine", now).Runs, 3);
    EXPECT_EQ(health.FiguresOf("fine", now).Ok, 3);
    EXPECT_EQ(health.FiguresOf("fine", now).MedianResults, 2);

    // After its hour the engine is asked again; still blocked, it rests six hours.
    now = now.addSecs(3600);
    const auto again = run();
    EXPECT_EQ(hits["/bot"], 2);
    ASSERT_TRUE(rest.Load());
    EXPECT_EQ(rest.Resting("bot", now)->Until, now.addSecs(6 * 3600));
    // Woken by hand, it answers well this time: its rest and its repeats are over.
    blocking = false;
    // Wake clears bot's rest and Save writes it, so the next run asks bot again and gets the now
    // unblocked page.
    ASSERT_TRUE(rest.Wake("bot", now) && rest.Save());
    const auto woken = run();
    EXPECT_EQ(woken->report(0).State, TState::Ok);
    ASSERT_TRUE(rest.Load());
    EXPECT_EQ(rest.Entries().count("bot"), 0u);
    // limit was not woken, so it keeps resting and is left out of the run.
    EXPECT_NE(rest.Resting("limit", now), nullptr);

    // Every engine resting: nothing is asked and no engine succeeded.
    TEngineRest all(restFile);
    ASSERT_TRUE(all.Load());
    // Together with limit's existing rest, every queued engine now rests.
    all.Blocked("bot", "bot check", now);
    all.Blocked("fine", "bot check", now);
    ASSERT_TRUE(all.Save());
    const int before = hits["/bot"] + hits["/limit"] + hits["/fine"];
    const auto none = run();
    EXPECT_EQ(hits["/bot"] + hits["/limit"] + hits["/fine"], before);
    // No engine is left to ask, so the run starts with zero threads and issues no request.
    EXPECT_EQ(none->threads, 0);
    EXPECT_TRUE(none->run.Outcome().NoneSucceeded());
    EXPECT_EQ(none->folder->ChildCount(), 0);
}

// Damaged rest and statistics files do not stop a run: each is set aside with a log line and
// starts afresh with this run.
TEST(SearchRun, DamagedStateFilesAreSetAsideWithALogLine) {
    TEngineServer s;
    s.server.start();
    TEngineLibrary lib;
    const std::string engine = lib.addEngine("e1", TEngineLibrary::GetEngine(s.server.base(), "/e1"));
    TempDir state;
    // The rest file is cut short inside its JSON, and the statistics file holds raw bytes that are
    // not JSON at all.
    ASSERT_TRUE(WriteFileAtomic(state.file("EngineRest.json"), "{\"engines\": "));
    ASSERT_TRUE(WriteFileAtomic(state.file("EngineStats.json"), std::string("\0\1\2", 3)));
    TLogFile log(state.file("questrel.log"));
    ASSERT_TRUE(log.open());
    TRun r;
    r.run.Log = &log;
    r.run.RestFile = state.file("EngineRest.json");
    r.run.StatsFile = state.file("EngineStats.json");
    ASSERT_TRUE(r.go(Settings(), {engine}));
    log.close();
    EXPECT_EQ(r.report(0).State, TState::Ok);
    std::string lines;
    ASSERT_TRUE(ReadWholeFile(state.file("questrel.log"), lines));
    EXPECT_NE(lines.find("EngineRest.json is damaged"), std::string::npos) << lines;
    EXPECT_NE(lines.find("EngineStats.json is damaged"), std::string::npos) << lines;
    TEngineHealth health(state.file("EngineStats.json"));
    ASSERT_TRUE(health.Load());
    // The damaged statistics were set aside, so the new file counts only this run.
    EXPECT_EQ(health.FiguresOf("e1", QDateTime::currentDateTimeUtc()).Runs, 1);
    // Each damaged file is kept beside the new one under a ".damaged-" name, one per file.
    EXPECT_EQ(QDir(QString::fromStdString(state.path())).entryList({QStringLiteral("*.damaged-*")}).size(),
              2);
}
