// SPDX-License-Identifier: GPL-3.0-or-later
// The engine editor's core: capturing a request into a query template, the test run's address,
// link words and the initial analysis of a search page.

#include <gtest/gtest.h>

#include "core/authoring/EngineAnalysis.h"
#include "core/engines/DataFormats.h"

namespace {
// An expected Script and Params of empty strings stand for a word that was not found.
struct CaptureCase {
    const char* name;
    const char* url;
    const char* body;
    const char* word;
    bool found;
    const char* script;
    const char* params;
};

TEST(EngineCapture, BuildsTheQueryTemplate) {
    // The word matches without regard to case and after percent-decoding. Field names and the host
    // are never replaced, every occurrence in values or the path is, relative addresses resolve
    // against the base, fragments go, and POST bodies become Params with the URL kept.
    const CaptureCase cases[] = {
        {"get with plus", "http://e.com/Find?q=Books+cheap&lang=en", "", "BOOKS", true,
         "http://e.com/Find?q=<%SEARCHKEYWORDS%>+cheap&lang=en", ""},
        {"get percent-encoded", "https://e.com/s?lang=EN&q=%42ooks%20x", "", "books", true,
         "https://e.com/s?lang=EN&q=<%SEARCHKEYWORDS%>+x", ""},
        {"every occurrence", "http://e.com/s?q=BOOKS&also=books", "", "books", true,
         "http://e.com/s?q=<%SEARCHKEYWORDS%>&also=<%SEARCHKEYWORDS%>", ""},
        {"field name is not the word", "http://e.com/s?books=1", "", "books", false, "", ""},
        {"keyword in the path", "http://e.com/search/BOOKS/Page1", "", "books", true,
         "http://e.com/search/<%SEARCHKEYWORDS%>/Page1", ""},
        {"host is not searched", "http://books.com/s?q=x", "", "books", false, "", ""},
        {"relative address", "/s?q=BOOKS", "", "books", true, "http://e.com/s?q=<%SEARCHKEYWORDS%>", ""},
        {"fragment dropped", "http://e.com/s?q=BOOKS#top", "", "books", true,
         "http://e.com/s?q=<%SEARCHKEYWORDS%>", ""},
        {"post form", "http://e.com/Post", "q=BOOKS&x=1", "books", true, "http://e.com/Post",
         "q=<%SEARCHKEYWORDS%>&x=1"},
        {"post keeps other fields", "http://e.com/p", "tok=A%2Fb&q=two+BOOKS", "Books", true,
         "http://e.com/p", "tok=A%2Fb&q=two+<%SEARCHKEYWORDS%>"},
        {"post without the word", "http://e.com/p", "q=other", "books", false, "", ""},
        {"empty control word", "http://e.com/s?q=", "", "  ", false, "", ""},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the base used to resolve relative addresses such as "/s?q=BOOKS".
        const TCapturedScript got = CaptureScript(c.url, c.body, c.word, "http://e.com/");
        EXPECT_EQ(got.Found, c.found);
        // A request counts as POST exactly when it has a body.
        EXPECT_EQ(got.Post, std::string(c.body).size() > 0);
        EXPECT_EQ(got.Script, c.script);
        EXPECT_EQ(got.Params, c.params);
    }
}

// A GET engine must carry the macro in Script and a POST engine in Params.
TEST(EngineCapture, MacroCheckLooksWhereTheKeywordsGo) {
    TEngine engine = NewEngine();
    engine.Script = "http://e.com/s?q=<%SEARCHKEYWORDS%>";
    EXPECT_TRUE(ScriptHasMacro(engine));
    engine.Post = true; // a POST carries the keywords in its body
    EXPECT_FALSE(ScriptHasMacro(engine));
    engine.Params = "q=<%SEARCHKEYWORDS%>";
    EXPECT_TRUE(ScriptHasMacro(engine));
    engine = NewEngine();
    engine.Script = "http://e.com/s?q=x";
    EXPECT_FALSE(ScriptHasMacro(engine));
}

TEST(EngineTestRequest, KeepsLetterCaseAndEncodesBlanksByPart) {
    TFinderOpts settings;
    TEngine engine = NewEngine();
    // Letter case is kept; blanks become %20 in the path and + in the query.
    engine.Script = "http://E.com/My Path/Find?Q=<%SEARCHKEYWORDS%>&Lang=EN x";
    THttpRequest request = BuildTestRequest(engine, "two Words", settings);
    EXPECT_EQ(request.Url, "http://E.com/My%20Path/Find?Q=two+Words&Lang=EN+x");
    EXPECT_FALSE(request.Post);

    engine.Post = true;
    engine.Script = "http://E.com/Post";
    engine.Params = "q=<%SEARCHKEYWORDS%>&x=1";
    // Keywords placed in a POST body are encoded: & becomes %26 and the blank becomes +.
    request = BuildTestRequest(engine, "a&b c", settings);
    EXPECT_EQ(request.Url, "http://E.com/Post");
    EXPECT_TRUE(request.Post);
    EXPECT_EQ(request.Body, "q=a%26b+c&x=1");
}

// An absolute link gives its lowercased host, a rooted path its first segment and mailto its
// address; a bare file name is kept whole and a fragment or query loses its marker. Junk gives an
// empty word.
TEST(EngineAnalysis, LinkWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://www.Host.com/path/x", "www.host.com"},
        {"HTTPS://secure.com", "secure.com"},
        {"/images/a.gif", "images"},
        {"mailto:me@example.com", "me@example.com"},
        {"index.html", "index.html"},
        {"#top", "top"},
        {"?q=1", "q=1"},
        {"\"//", ""},
    };
    for (const auto& [link, word] : cases)
        EXPECT_EQ(ExtractLinkWord(link), word) << link;
}

// Lowercased, percent-decoded with + turned into %20, and a lone % at the end is left as it is.
TEST(EngineAnalysis, ExclusionOfAClickedLinkMatchesHowLinksAreCompared) {
    EXPECT_EQ(ExclusionForLink("http://R1.example.org/Page%41.html?q=a+b"),
              "http://r1.example.org/pagea.html?q=a%20b");
    EXPECT_EQ(ExclusionForLink("http://x.org/100%"), "http://x.org/100%");
}

// Each word starts with a capital and the rest is lowercased, also after punctuation and in
// Cyrillic.
TEST(EngineAnalysis, DescriptionFromTitle) {
    EXPECT_EQ(DescriptionFromTitle("best SEARCH; engine"), "Best Search; Engine");
    EXPECT_EQ(DescriptionFromTitle("a.b!c,d"), "A.B!C,D");
    EXPECT_EQ(DescriptionFromTitle("поиск В сети"), "Поиск В Сети");
    EXPECT_EQ(DescriptionFromTitle(""), "");
}

TEST(EngineAnalysis, ProposesEachLinkWordOnceOutsideScripts) {
    const std::string page =
        "<html><head><title>best SEARCH; engine</title>"
        "<script>document.write('<a href=\"http://inscript.com/\">x</a>')</script></head>"
        "<body><a href=\"http://ads.com/1\">a</a><a href='http://ads.com/2'>b</a>"
        "<a href=\"index.html\">home</a><a href=\"#top\">top</a><a href=\"/help/x\">h</a>"
        "<a href=\"'.;\">junk</a><a href=\"cgi-bin/x\">c</a><a name=\"n\">no link</a>"
        "</body></html>";
    const TPageAnalysis analysis = AnalyseSearchPage(page);
    // The link inside the script gives nothing; ads.com comes once for two links, junk and the
    // named anchor add nothing, and "cgi-bin" appears a second time at the end.
    EXPECT_EQ(analysis.Exclusions,
              (std::vector<std::string>{"ads.com", "top", "help", "cgi-bin", "cgi-bin"}));
    EXPECT_EQ(analysis.Description, "Best Search; Engine");
}

// The walk tells how far it is, item by item, and stops when told to: the proposals found so
// far stay, "cgi-bin" is still added and the title read so far makes the description.
TEST(EngineAnalysis, TheWalkStepsAndStopsWhenCancelled) {
    const std::string page = "<html><head><title>Books</title></head><body>"
                             "<a href=\"http://one.com/\">1</a><a href=\"http://two.com/\">2</a>"
                             "<a href=\"http://three.com/\">3</a></body></html>";
    std::vector<std::pair<size_t, size_t>> steps;
    // The progress callback records each (done, total) pair and always asks to go on.
    const TPageAnalysis whole = AnalyseSearchPage(page, {}, [&](size_t done, size_t total) {
        steps.emplace_back(done, total);
        return true;
    });
    ASSERT_GE(steps.size(), 10u);
    const size_t total = steps.front().second;
    // Steps run 0, 1, 2 and so on with the same total every time.
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i], std::make_pair(i, total));
    EXPECT_EQ(steps.size(), total + 1) << "each item, and the end";
    EXPECT_EQ(whole.Exclusions, (std::vector<std::string>{"one.com", "two.com", "three.com", "cgi-bin"}));

    // Stopped before the third link's tag (the last five items: the tag, its text, "</a>",
    // "</body>", "</html>").
    const TPageAnalysis stopped =
        AnalyseSearchPage(page, {}, [&](size_t done, size_t) { return done < total - 5; });
    EXPECT_EQ(stopped.Exclusions, (std::vector<std::string>{"one.com", "two.com", "cgi-bin"}));
    EXPECT_EQ(stopped.Description, "Books");
    // Stopped before the first item: only the always-added "cgi-bin" and no description.
    const TPageAnalysis atOnce = AnalyseSearchPage(page, {}, [](size_t, size_t) { return false; });
    EXPECT_EQ(atOnce.Exclusions, (std::vector<std::string>{"cgi-bin"}));
    EXPECT_EQ(atOnce.Description, "");
}

TEST(EngineAnalysis, TestParseFindsResultsAndHonoursExclusions) {
    const std::string page = "<html><head><title>Results</title></head><body>\n"
                             "<p><a href=\"http://one.org/a\">First result</a> about books one</p>\n"
                             "<p><a href=\"http://two.org/b\">Second result</a> about books two</p>\n"
                             "</body></html>\n";
    TEngine engine = NewEngine();
    engine.MainURL = "http://www.engine.com/";
    engine.Script = "http://www.engine.com/s?q=<%SEARCHKEYWORDS%>";
    std::vector<TTestResult> results;
    // The two anchors in the body are found as results, in page order.
    ASSERT_TRUE(ParseTestPage(engine, "books", page, results));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].Link, "http://one.org/a");
    EXPECT_EQ(results[1].Title, "Second result");

    engine.ExcludeLinks = true;
    engine.ExclLinks = "one.org";
    ASSERT_TRUE(ParseTestPage(engine, "books", page, results));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Link, "http://two.org/b");

    // A page with nothing to parse is reported as a failure.
    EXPECT_FALSE(ParseTestPage(engine, "books", "x", results));
}
} // namespace

TEST(EngineAnalysis, TestResultsKnowTheirAnchorsAndTheCopyMarksThem) {
    const std::string icon = "<a href=\"http://one.org/a\"><img src=\"i.png\"></a>";
    const std::string second = "<A HREF=\"http://two.org/b?x=1&amp;y=2\">Second result</A>";
    const std::string page = "<html><body>\n"
                             "<a href=\"http://www.engine.com/prefs\">Settings</a>\n"
                             "<script>var s = '<a href=\"http://one.org/a\">';</script>\n"
                             "<img alt=\"<b>\" src=\"logo.png\"> <a name=\"top\"></a>\n"
                             "<p>" +
                             icon +
                             "\n<a href=\"http://one.org/a\">First result</a> about books one</p>\n"
                             "<!-- <a href=\"http://two.org/b?x=1&amp;y=2\">old</a> -->\n"
                             "<p>" +
                             second +
                             " about books two</p>\n<p><a href=\"http://three.org/\">"
                             "Third</a> about books</p></body></html>\n";
    TEngine engine = NewEngine();
    engine.MainURL = "http://www.engine.com/";
    engine.Script = "http://www.engine.com/s?q=<%SEARCHKEYWORDS%>";
    std::vector<TTestResult> results;
    ASSERT_TRUE(ParseTestPage(engine, "books", page, results));
    // The script anchor, the commented one, the named anchor and the engine's own settings link do
    // not give results.
    ASSERT_EQ(results.size(), 3u);
    // The engine's own link is the first anchor; the icon anchor opens the first result; the
    // anchors in the script, the comment and the named anchor without a link do not count.
    const struct {
        int number;
        std::string tagStart;
    } expected[] = {{2, icon}, {4, second}, {5, "<a href=\"http://three.org/\">"}};
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(results[i].Link);
        EXPECT_EQ(results[i].AnchorNumber, expected[i].number);
        ASSERT_NE(results[i].AnchorOffset, std::string::npos);
        EXPECT_EQ(page.compare(results[i].AnchorOffset, expected[i].tagStart.size(), expected[i].tagStart),
                  0);
    }
    // AnchorTag holds the tag text without its angle brackets, with letter case and entities
    // unchanged.
    EXPECT_EQ(results[1].AnchorTag, "A HREF=\"http://two.org/b?x=1&amp;y=2\"");

    // The copy marks each placed anchor and changes nothing else; an anchor not placed stays as it is.
    results[2].AnchorOffset = std::string::npos;
    const std::string marked = MarkResultAnchors(page, results);
    EXPECT_NE(marked.find("<p><a data-questrel-result=\"1\" href=\"http://one.org/a\"><img"),
              std::string::npos);
    EXPECT_NE(marked.find("<A data-questrel-result=\"2\" HREF=\"http://two.org/b?x=1&amp;y=2\">Second"),
              std::string::npos);
    EXPECT_EQ(marked.find("data-questrel-result=\"3\""), std::string::npos);
    std::string unmarked = marked;
    // Removing the two marks must give back the page unchanged.
    for (const char* mark : {" data-questrel-result=\"1\"", " data-questrel-result=\"2\""})
        unmarked.erase(unmarked.find(mark), std::string(mark).size());
    EXPECT_EQ(unmarked, page);
    // With no results the page comes back as it was.
    EXPECT_EQ(MarkResultAnchors(page, {}), page);
}
