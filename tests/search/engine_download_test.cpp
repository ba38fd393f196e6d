// SPDX-License-Identifier: GPL-3.0-or-later
// The engine editor's downloads and `questrel-cli engine test` against servers on 127.0.0.1.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "SearchTestSupport.h"
#include "core/authoring/EngineAnalysis.h"
#include "core/engines/CategoryLibrary.h"

namespace {
// Tests that the engine editor's page download and the command-line `engine test` command both
// fetch over real HTTP from local test servers. Each test starts a TTestServer or TSilentServer,
// builds a request with BuildPageRequest or BuildTestRequest, and passes it through a THttpClient
// to DownloadPage. It then checks the TDownloadOutcome's Ok flag, messages, raw Page and decoded
// Text. Analysis and parsing only run on an outcome that succeeded, so each assertion on Ok comes
// first. The CLI test saves an engine file, runs the tool as a child process, and rewrites the
// saved script between runs.
TFinderOpts QuickSettings() {
    TFinderOpts settings;
    // Only the silent-server case in FailuresSayWhy uses these settings, so that download gives up
    // quickly instead of waiting out the default timeout.
    settings.TimeOutTime = 1;
    return settings;
}

// The recorded page must come back byte for byte before the analysis runs on it, so a difference
// in proposals points at the analysis, not the transfer.
TEST(EngineDownload, RecordedSearchPageIsAnalysed) {
    const std::string fixtures = FixturesDir();
    if (fixtures.empty())
        GTEST_SKIP() << "the recorded pages are not beside the checkout";
    const std::string page = ReadFileBytes(fixtures + "/serp/duckduckgo-html/1.html");
    ASSERT_FALSE(page.empty());
    TTestServer server;
    server.http().Get("/html/", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(page, "text/html");
    });
    server.start();

    THttpClient client;
    const TDownloadOutcome outcome =
        DownloadPage(client, BuildPageRequest(server.base() + "/html/", {}, false, {}));
    ASSERT_TRUE(outcome.Ok) << outcome.Message;
    EXPECT_EQ(outcome.Page, page);

    const TPageAnalysis analysis = AnalyseSearchPage(outcome.Page);
    // The site's own domain appears in many links of the page but must be proposed once.
    EXPECT_EQ(std::count(analysis.Exclusions.begin(), analysis.Exclusions.end(), "duckduckgo.com"), 1);
    EXPECT_EQ(analysis.Exclusions.back(), "cgi-bin");
    EXPECT_EQ(analysis.Description, "Foo At Duckduckgo");
}

// The editor's test run and initial analysis read a page in its charset, as a search does.
TEST(EngineDownload, PagesAreReadInTheirCharsetAsASearchReadsThem) {
    // "Книги" (books) in windows-1251, declared only by the HTTP header.
    const std::string books = "\xCA\xED\xE8\xE3\xE8";
    // The page declares no charset of its own, so only the server's Content-Type header tells the
    // client to read it as windows-1251.
    std::string page = "<html><head><title>" + books + " search</title></head><body><ol>";
    for (int n = 1; n <= 3; ++n)
        page += "<li><h3><a href=\"https://shop" + std::to_string(n) + ".example/\">" + books + " " +
                std::to_string(n) + "</a></h3><p>" + books + " for sale</p></li>";
    page += "</ol></body></html>";
    TTestServer server;
    server.http().Get("/find", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(page, "text/html; charset=windows-1251");
    });
    server.start();

    THttpClient client;
    TEngine engine = TEngineLibrary::GetEngine(server.base(), "/find");
    const TDownloadOutcome outcome = DownloadPage(client, BuildTestRequest(engine, "books", {}));
    ASSERT_TRUE(outcome.Ok) << outcome.Message;
    // Page keeps the bytes as sent, while Text holds them after the charset is applied; parsing
    // and analysis below are given Text.
    EXPECT_EQ(outcome.Page, page);
    // Expected keyword after decoding; the first title must equal it plus " 1", which shows the
    // parser saw Text rather than raw windows-1251 bytes.
    const std::string utf8Books = "\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB8";
    std::vector<TTestResult> results;
    ASSERT_TRUE(ParseTestPage(engine, utf8Books, outcome.Text, results));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].Title, utf8Books + " 1");
    // Keyword filtering compares the decoded text.
    engine.SearchOnServer = true;
    engine.Script = "https://elsewhere.example/find?q=<%SEARCHKEYWORDS%>";
    // Every title and description holds the keyword only in its decoded form, so keeping all three
    // results shows the filter matched against decoded text.
    ASSERT_TRUE(ParseTestPage(engine, utf8Books, outcome.Text, results));
    EXPECT_EQ(results.size(), 3u);
    // Worked case: the title "<books> search" becomes the description "<books> Search", with the
    // second word capitalised.
    EXPECT_EQ(AnalyseSearchPage(outcome.Text, outcome.Address).Description, utf8Books + " Search");
    // The result sites the page holds are no exclusion proposals.
    const TPageAnalysis analysis = AnalyseSearchPage(outcome.Text, outcome.Address);
    // shop1.example is a result link, not part of the site itself, so it must not be offered as an
    // exclusion.
    EXPECT_EQ(std::count(analysis.Exclusions.begin(), analysis.Exclusions.end(), "shop1.example"), 0);
}

TEST(EngineDownload, FailuresSayWhy) {
    TTestServer server;
    server.http().Get("/gone", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("<html>missing</html>", "text/html");
    });
    std::string postedBody;
    server.http().Post("/Find", [&](const httplib::Request& req, httplib::Response& res) {
        postedBody = req.body;
        res.set_content(ResultsPage(3), "text/html");
    });
    server.start();
    THttpClient client;

    TDownloadOutcome outcome = DownloadPage(client, BuildPageRequest(server.base() + "/gone", {}, false, {}));
    EXPECT_FALSE(outcome.Ok);
    EXPECT_EQ(outcome.Message, "Failed : 404 Not Found");
    // A failed status still hands back the body the server sent along with the "Failed : 404 Not
    // Found" message.
    EXPECT_EQ(outcome.Page, "<html>missing</html>");

    TEngine engine = TEngineLibrary::PostEngine(server.base(), "/Find");
    outcome = DownloadPage(client, BuildTestRequest(engine, "two words", {}));
    EXPECT_TRUE(outcome.Ok);
    // The POST body is form-encoded, so the space in "two words" arrives as "two+words".
    EXPECT_NE(postedBody.find("two+words"), std::string::npos) << postedBody;

    TSilentServer silent;
    outcome = DownloadPage(client, BuildPageRequest("http://127.0.0.1:" + std::to_string(silent.port()) + "/",
                                                    {}, false, QuickSettings()));
    EXPECT_FALSE(outcome.Ok);
    // Running out of time is reported through message number 997 rather than through an HTTP
    // status.
    EXPECT_EQ(outcome.MessageNumber, 997);
}

TEST(EngineTestCli, FetchesOrReadsThePage) {
    TTestServer server;
    std::string target;
    server.http().Get("/Search", [&](const httplib::Request& req, httplib::Response& res) {
        target = req.target;
        res.set_content(ResultsPage(3), "text/html");
    });
    server.start();
    TempDir dir;
    TEngine engine = TEngineLibrary::GetEngine(server.base(), "/Search");
    const std::string enginePath = dir.file("e.vse");
    ASSERT_TRUE(SaveEngineFile(enginePath, engine));

    CliResult r = RunCli({"engine", "test", enginePath, "--keywords", "Two Words", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Case is kept and the space becomes '+': "Two Words" arrives as q=Two+Words.
    EXPECT_EQ(target, "/Search?q=Two+Words");
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    EXPECT_EQ(json[QStringLiteral("results")].toArray().size(), 3);

    const std::string pagePath = dir.file("page.html");
    WriteFileBytes(pagePath, ResultsPage(2));
    // --page parses a saved file instead of fetching, and the plain text output reports the count,
    // here "2 results" for the two-result page.
    r = RunCli({"engine", "test", enginePath, "--keywords", "x", "--page", pagePath});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("2 results"), std::string::npos) << r.out;

    // A script without the keyword placeholder is refused with exit code 1, and the error names
    // the placeholder it lacks.
    engine.Script = server.base() + "/Search?q=fixed";
    ASSERT_TRUE(SaveEngineFile(enginePath, engine));
    r = RunCli({"engine", "test", enginePath, "--keywords", "x"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("<%SEARCHKEYWORDS%>"), std::string::npos) << r.err;

    engine.Script = server.base() + "/missing?q=<%SEARCHKEYWORDS%>";
    ASSERT_TRUE(SaveEngineFile(enginePath, engine));
    r = RunCli({"engine", "test", enginePath, "--keywords", "x"});
    EXPECT_EQ(r.exitCode, 1);
    // An HTTP failure from the server is also exit code 1, with the status in the error text.
    EXPECT_NE(r.err.find("404"), std::string::npos) << r.err;

    // Leaving out --keywords gives exit code 2, kept apart from the 1 of a test that ran and
    // failed.
    EXPECT_EQ(RunCli({"engine", "test", enginePath}).exitCode, 2);
}
} // namespace
