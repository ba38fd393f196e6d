// SPDX-License-Identifier: GPL-3.0-or-later
// The result page parser: which anchors become results, and how links are completed and filtered.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/search/ResultParser.h"

namespace {

struct Result {
    std::string link, title, description;
    bool operator==(const Result&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Result& r) {
    return os << "{" << r.link << " | " << r.title << " | " << r.description << "}";
}

struct Settings {
    std::string baseURL = "http://www.engine.com/";
    std::string pageAddress; // where the page came from; empty: the base address
    std::string scriptBase = "http://www.engine.com/search?q=x?";
    std::string keywords;
    bool searchOnServer = false;
    bool onlyLink = false;
    bool filterByExt = false;
    bool excludeExtMode = false;
    std::string linksExt;
    std::vector<std::string> excluded;
    std::vector<std::string> resultMarks; // lower case
};

std::vector<Result> Parse(const std::string& page, const Settings& s = {}) {
    TResultParser parser;
    parser.BaseURL = s.baseURL;
    parser.PageAddress = s.pageAddress;
    parser.ScriptBase = s.scriptBase;
    parser.Keywords = s.keywords;
    parser.SearchOnServer = s.searchOnServer;
    parser.OnlyLink = s.onlyLink;
    parser.FilterByExt = s.filterByExt;
    parser.ExcludeExtMode = s.excludeExtMode;
    parser.LinksExt = s.linksExt;
    parser.ExcludeLinks = !s.excluded.empty();
    parser.ExcludedLinks = s.excluded;
    parser.ResultMarks = s.resultMarks;
    parser.PageData = page.data();
    parser.PageSize = page.size();
    std::vector<Result> results;
    if (parser.Prepare())
        while (parser.FindNext())
            results.push_back({parser.Link, parser.Title, parser.Description});
    return results;
}

// A page of results: an anchor with title `title` and a description paragraph for each link.
std::string Page(const std::vector<std::string>& hrefs) {
    std::string page = "<html><body>";
    for (size_t i = 0; i < hrefs.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        page += "<p><a href=\"" + hrefs[i] + "\">Title " + n + "</a><br>Description " + n + "</p>\n";
    }
    return page + "</body></html>";
}

std::vector<std::string> Links(const std::vector<Result>& results) {
    std::vector<std::string> links;
    for (const Result& r : results)
        links.push_back(r.link);
    return links;
}

std::string LinkOf(const std::string& href, const Settings& s = {}) {
    const auto results = Parse(Page({href}), s);
    return results.empty() ? std::string("(dropped)") : results[0].link;
}

TEST(ResultParser, PrepareRejectsPagesWithNothingUsable) {
    TResultParser parser;
    EXPECT_FALSE(parser.Prepare());
    const std::string oneByte = "<";
    parser.PageData = oneByte.data();
    parser.PageSize = oneByte.size();
    EXPECT_FALSE(parser.Prepare());
    const std::string twoTokens = "<p>text";
    TResultParser small;
    small.PageData = twoTokens.data();
    small.PageSize = twoTokens.size();
    EXPECT_FALSE(small.Prepare());
}

TEST(ResultParser, FindsTitleAndDescription) {
    // Inline markup joins its text as it stands; a block element starts a new line, read as a space.
    const std::string page = "<ol><li><a href=\"http://a.org/x\">The <b>first</b> title</a>"
                             "<div>Its &amp; description</div> <span>goes on</span></li>"
                             "<li><a href=\"http://b.org/\">Second</a> text two</li></ol><p>end";
    EXPECT_EQ(Parse(page),
              (std::vector<Result>{{"http://a.org/x", "The first title", "Its & description goes on"},
                                   {"http://b.org/", "Second", "text two"}}));
}

TEST(ResultParser, ReadsLinksAsAddresses) {
    struct Case {
        const char* href;
        const char* base; // the page's address
        const char* link;
    } cases[] = {
        // Ordinary links stay as they are, whatever "http" or "ftp" they hold further on.
        {"https://en.wikipedia.org/wiki/HTTP", "http://www.engine.com/",
         "https://en.wikipedia.org/wiki/HTTP"},
        {"https://developer.mozilla.org/en-US/docs/Web/HTTP/Overview", "http://www.engine.com/",
         "https://developer.mozilla.org/en-US/docs/Web/HTTP/Overview"},
        {"https://example.net/ftp-guide", "http://www.engine.com/", "https://example.net/ftp-guide"},
        {"ftp://ftp.example.org/pub/README", "http://www.engine.com/", "ftp://ftp.example.org/pub/README"},
        // IDN hosts and ports, letter case and escapes kept; blanks around the address dropped.
        {"https://B\xC3\xBC"
         "cher.example/Stra%C3%9Fe",
         "http://www.engine.com/",
         "https://B\xC3\xBC"
         "cher.example/Stra%C3%9Fe"},
        {"http://Example.com:8080/A%2Fb?Q=1&amp;R=Two+Words", "http://www.engine.com/",
         "http://Example.com:8080/A%2Fb?Q=1&R=Two+Words"},
        {"  https://x.org/page  ", "http://www.engine.com/", "https://x.org/page"},
        {"http://x.org/a b", "http://www.engine.com/", "http://x.org/a%20b"},
        // Relative and scheme-relative links are read against the page's address.
        {"//cdn.example.org/page", "https://www.engine.com/search?q=x", "https://cdn.example.org/page"},
        {"/page.html", "http://www.site.com/", "http://www.site.com/page.html"},
        {"page.html", "http://www.other.com", "http://www.other.com/page.html"},
        {"../up/x.html", "https://h.example/a/b/c?q=1", "https://h.example/a/up/x.html"},
        {"./x.html?p=2#top", "https://h.example/a/b", "https://h.example/a/x.html?p=2#top"},
        {"?page=2", "https://h.example/find?q=1", "https://h.example/find?page=2"},
        // Wrappers: a query parameter that is an absolute address gives the target.
        {"/r?u=http://target.org/p&x=1", "http://www.engine.com/", "http://target.org/p"},
        {"/r?u=http://target.org/p?x=1", "http://www.engine.com/", "http://target.org/p?x=1"},
        {"/r?u=HTTP://Target.org/P&x=1", "http://www.engine.com/", "HTTP://Target.org/P"},
        {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fexample.com%2Fwatch%3Fv%3D1&amp;rut=abc",
         "https://duckduckgo.com", "https://example.com/watch?v=1"},
        {"/url?q=https://www.youtube.com/watch%3Fv%3D3yr&amp;sa=U", "https://www.google.com/",
         "https://www.youtube.com/watch?v=3yr"},
        // ... form-encoded: "+" a blank, kept as "%20".
        {"/r?u=https%3A%2F%2Fx.org%2Fa+b%2B&y", "http://www.engine.com/", "https://x.org/a%20b+"},
        // ... a path segment that is one, or the rest of the path after the redirect path.
        {"https://r.search.example/_ylt=A/RV=2/RU=https%3a%2f%2fen.wikipedia.org%2fwiki%2fHTTP/RK=2/RS=x-",
         "https://search.example/", "https://en.wikipedia.org/wiki/HTTP"},
        {"/out/https://example.org/x?y=1", "http://www.engine.com/", "https://example.org/x?y=1"},
        {"http://srd.example/drst/1081822/*http://www.example.net/faq/", "http://www.engine.com/",
         "http://www.example.net/faq/"},
        // ... one in base64 behind a short marker.
        {"/ck?u=a1SFRUUFM6Ly9zaXRlLmV4YW1wbGUvVXA&x=1", "http://www.engine.com/", "HTTPS://site.example/Up"},
        // A parameter that is no absolute address is no wrapper.
        {"/go?to=ftp.example.org/pub&x", "http://www.engine.com/",
         "http://www.engine.com/go?to=ftp.example.org/pub&x"},
        {"https://other.example/a?next=/b", "http://www.engine.com/", "https://other.example/a?next=/b"},
        // Only web and FTP addresses: script, data and mail links are none, whatever they mention.
        {"javascript:window.open('http://x.org/')", "http://www.engine.com/", "(dropped)"},
        {"data:text/html,<a href=http://x.org>", "http://www.engine.com/", "(dropped)"},
        {"mailto:webmaster@http.example", "http://www.engine.com/", "(dropped)"},
        // Too short, or nothing but the scheme.
        {"/a", "", "(dropped)"},
        {" http:// ", "http://www.engine.com/", "(dropped)"},
    };
    for (const Case& c : cases) {
        Settings s; // results on the server, so that links to the main address stay
        s.baseURL = c.base;
        s.pageAddress = c.base;
        s.scriptBase.clear();
        s.searchOnServer = true;
        s.keywords = "title";
        EXPECT_EQ(LinkOf(c.href, s), c.link) << c.href;
    }
}

TEST(ResultParser, ReadsOrdinaryResultBlocksWithDefaultSettings) {
    // Six result blocks of a shape every engine uses, one of them commented out.
    const std::string block = "<div class=\"r\"><h3><a href=%s>%t</a></h3><p>About %t.</p></div>\n";
    auto make = [&](const std::string& href, const std::string& title) {
        std::string b = block;
        b.replace(b.find("%s"), 2, href);
        for (size_t at = b.find("%t"); at != std::string::npos; at = b.find("%t"))
            b.replace(at, 2, title);
        return b;
    };
    const std::string page =
        "<html><body>" + make("\"https://en.wikipedia.org/wiki/HTTP\"", "HTTP - Wikipedia") +
        make("\"https://developer.mozilla.org/en-US/docs/Web/HTTP/Overview\"", "Overview") +
        make("\"https://example.net/ftp-guide\"", "FTP guide") +
        make("\"//cdn.example.org/page\"", "CDN page") + make("'https://single.example.com/q'", "Single") +
        "<!-- " + make("\"https://hidden.example.com/\"", "Hidden") + " -->" + "</body></html>";
    Settings s;
    s.baseURL = "https://www.engine.com";
    s.pageAddress = "https://www.engine.com/search?q=http";
    EXPECT_EQ(Links(Parse(page, s)),
              (std::vector<std::string>{"https://en.wikipedia.org/wiki/HTTP",
                                        "https://developer.mozilla.org/en-US/docs/Web/HTTP/Overview",
                                        "https://example.net/ftp-guide", "https://cdn.example.org/page",
                                        "https://single.example.com/q"}));
}

TEST(ResultParser, ReadsRelativeLinksAgainstTheBaseElement) {
    const std::string page = "<html><head><base href=\"https://mirror.example/docs/\"></head><body>"
                             "<p><a href=\"guide/intro.html\">Intro</a> the guide</p>"
                             "<p><a href=\"/top.html\">Top</a> the top page</p></body></html>";
    Settings s;
    s.baseURL = "https://www.engine.com";
    s.pageAddress = "https://www.engine.com/search?q=x";
    EXPECT_EQ(Links(Parse(page, s)), (std::vector<std::string>{"https://mirror.example/docs/guide/intro.html",
                                                               "https://mirror.example/top.html"}));
}

TEST(ResultParser, DropsTheEnginesOwnLinks) {
    Settings s; // main address http://www.engine.com/
    EXPECT_EQ(LinkOf("http://www.engine.com/about", s), "(dropped)");
    EXPECT_EQ(LinkOf("https://engine.com/about", s), "(dropped)");
    EXPECT_EQ(LinkOf("https://maps.engine.net/x", s), "(dropped)"); // the name without its top-level part
    EXPECT_EQ(LinkOf("/r?u=http://www.engine.com/p&x=1", s), "(dropped)");
    EXPECT_EQ(LinkOf("http://other.org/", s), "http://other.org/");
    s.baseURL = "https://www.engine.com/"; // an https main address is stripped the same way
    EXPECT_EQ(LinkOf("http://engine.com/about", s), "(dropped)");

    // With the results on the engine's own site only the search script is excluded.
    s.searchOnServer = true;
    s.keywords = "title";
    EXPECT_EQ(LinkOf("http://www.engine.com/doc/1", s), "http://www.engine.com/doc/1");
    EXPECT_EQ(LinkOf("http://www.engine.com/search?q=y&page=2", s), "(dropped)");
}

TEST(ResultParser, ExclusionsTestALowerCasedCopy) {
    Settings s;
    s.excluded = {"", "ads.example/", "Tracker"};
    EXPECT_EQ(Links(Parse(Page({"http://ADS.example/x", "http://a.org/", "http://b.org/Tracker"}), s)),
              (std::vector<std::string>{"http://a.org/", "http://b.org/Tracker"}));
}

TEST(ResultParser, ReturnsALinkOnce) {
    EXPECT_EQ(Links(Parse(Page({"http://a.org/x", "http://A.org/x", "http://b.org/"}))),
              (std::vector<std::string>{"http://a.org/x", "http://b.org/"}));
}

TEST(ResultParser, ASecondAnchorToTheSameResultGivesItsTitle) {
    // An icon or display-address anchor before the title anchor.
    EXPECT_EQ(
        Parse("<div><a href=\"http://a.org/\"><img src=i></a> <a href=\"http://a.org/\">a.org</a>"
              "<h2><a href=\"http://a.org/\">Real <b>bold</b> title</a></h2><p>Description</p></div><p>"),
        (std::vector<Result>{{"http://a.org/", "Real bold title", "Description"}}));
    // A thumbnail anchor without text after the title keeps the title.
    EXPECT_EQ(Parse("<div><a href=\"http://a.org/\">Title</a><a href=\"http://a.org/\"><img src=t></a>"
                    "<p>Description</p></div><p>"),
              (std::vector<Result>{{"http://a.org/", "Title", "Description"}}));
}

TEST(ResultParser, OnlyLinkTakesTheFirstTextAsTitleAndDescription) {
    Settings s;
    s.onlyLink = true;
    EXPECT_EQ(
        Parse("<p><a href=\"http://a.org/\">First<b>second</b></a><a href=\"http://b.org/\">B</a><p>", s),
        (std::vector<Result>{{"http://a.org/", "First", "First"}, {"http://b.org/", "B", "B"}}));
}

TEST(ResultParser, NeedsADescriptionWithoutOnlyLink) {
    // An anchor followed directly by the next anchor, or by a single character, is no result.
    EXPECT_EQ(Links(Parse("<p><a href=\"http://a.org/\">A</a><a href=\"http://b.org/\">B</a> x "
                          "<a href=\"http://c.org/\">C</a> description<p>")),
              (std::vector<std::string>{"http://c.org/"}));
    EXPECT_FALSE(TResultParser::IsDescription("x"));
    EXPECT_FALSE(TResultParser::IsDescription("   "));
    EXPECT_TRUE(TResultParser::IsDescription("xy"));
}

TEST(ResultParser, TheLastTokenIsNoDescription) {
    // Ends; the page's last text is never examined as a description.
    EXPECT_TRUE(Parse("<p><a href=\"http://a.org/\">Title</a>trailing text").empty());
}

TEST(ResultParser, FiltersByExtension) {
    const std::string page =
        Page({"http://a.org/x.html", "http://a.org/y.gif", "http://a.org/z.HTM", "http://a.org:8080/"});
    Settings s;
    s.filterByExt = true;
    s.linksExt = "htm, html";
    EXPECT_EQ(Links(Parse(page, s)), (std::vector<std::string>{"http://a.org/x.html", "http://a.org/z.HTM"}));
    s.excludeExtMode = true;
    // In exclude mode the unlisted pass; "a.org:8080/" has no extension (a ":" follows the dot).
    EXPECT_EQ(Links(Parse(page, s)), (std::vector<std::string>{"http://a.org/y.gif", "http://a.org:8080/"}));
    // Without a base address relative links stay relative: no web links, no results.
    s.excludeExtMode = false;
    s.baseURL.clear();
    EXPECT_TRUE(Parse(Page({"a.htm", "ab.htm"}), s).empty());
}

TEST(ResultParser, KeywordFilterWithResultsOnTheServer) {
    Settings s;
    s.searchOnServer = true;
    s.keywords = "Alpha+Beta";
    const std::string page =
        "<p><a href=\"/doc/x\">About beta</a> text one<p><a href=\"/doc/y\">Other</a> text two"
        "<p><a href=\"/doc/z\">Other</a> all about ALPHA<p>";
    EXPECT_EQ(Links(Parse(page, s)),
              (std::vector<std::string>{"http://www.engine.com/doc/x", "http://www.engine.com/doc/z"}));

    TResultParser parser;
    parser.Keywords = "one%20%20TWO";
    parser.Title = "xx two";
    EXPECT_TRUE(parser.MatchesKeywords());
    EXPECT_EQ(parser.Keywords, "one two");
}

TEST(ResultParser, AnchorsInScriptsAreNoResults) {
    EXPECT_EQ(Links(Parse("<script>document.write('<a href=\"http://x.org/\">T</a> text text');</script>"
                          "<p><a href=\"http://a.org/\">A</a> text<p>")),
              (std::vector<std::string>{"http://a.org/"}));
}

TEST(ResultParser, AMalformedEscapeEndsThePage) {
    EXPECT_EQ(Links(Parse(Page({"http://a.org/", "http://b.org/100%zz", "http://c.org/"}))),
              (std::vector<std::string>{"http://a.org/"}));
}

TEST(ResultParser, ReadsPrettyPrintedMarkup) {
    const std::string page =
        "<li>\n  <a\n    class=\"title\"\n    href=\"https://a.org/\"\n    >Title\n  </a\n  >\n"
        "  <p class=\"s\">\n    Some\n    description\n  </p>\n</li>\n";
    EXPECT_EQ(Parse(page), (std::vector<Result>{{"https://a.org/", "Title", "Some description"}}));
}

TEST(ResultParser, SetsUpFromAnEngineAsTheSearchThreadDoes) {
    TEngine engine = NewEngine();
    engine.MainURL = "https://www.site.org/";
    engine.Script = "https://www.site.org/find?q=<%SEARCHKEYWORDS%>";
    engine.ExclLinks = "one\r\ntwo\r\n\r\nthree";
    engine.SearchOnServer = true;
    engine.FilterLinks = true;
    engine.ExcludeLinksExt = true;
    engine.LinksExt = "gif jpg";
    engine.OnlyLink = true;
    engine.ExcludeLinks = true;
    TResultParser parser;
    SetupParserForEngine(parser, engine, "some words");
    EXPECT_EQ(parser.BaseURL, engine.MainURL);
    EXPECT_EQ(parser.ScriptBase, engine.Script + "?");
    EXPECT_EQ(parser.Keywords, "some words");
    EXPECT_EQ(parser.ExcludedLinks, (std::vector<std::string>{"one", "two", "", "three"}));
    EXPECT_TRUE(parser.SearchOnServer && parser.FilterByExt && parser.ExcludeExtMode && parser.OnlyLink &&
                parser.ExcludeLinks);

    const std::string page =
        "<p><a href=\"/find?q=next\">words</a><a href=\"/doc/words.html\">Some words</a><p>";
    parser.PageData = page.data();
    parser.PageSize = page.size();
    ASSERT_TRUE(parser.Prepare());
    EXPECT_EQ(parser.ScriptBase, "https://www.site.org/find?");
    EXPECT_EQ(parser.Extensions(), (std::vector<std::string>{".gif", ".jpg"}));
    ASSERT_TRUE(parser.FindNext());
    EXPECT_EQ(parser.Link, "https://www.site.org/doc/words.html");
    EXPECT_FALSE(parser.FindNext());
}

} // namespace

TEST(ResultParser, OnlyWebAndFtpLinksBecomeResults) {
    // Script and data addresses that merely mention "http" somewhere, plain or escaped.
    for (const std::string href :
         {"javascript:alert(%68ttp)", "JavaScript:void('http')", "javascript:void('ftp')",
          "data:text/html,<b>http</b>", "data:text/html;base64,aHR0cA==http", "vbscript:msgbox(%22http%22)",
          "file:///etc/passwd?http", "about:blank#http"})
        EXPECT_EQ(LinkOf(href), "(dropped)") << href;
    // What stays: web and FTP links, whatever their letter case, and wrapped web links.
    EXPECT_EQ(LinkOf("HTTPS://Site.example/A%20b"), "HTTPS://Site.example/A%20b");
    EXPECT_EQ(LinkOf("ftp://files.example/pub/"), "ftp://files.example/pub/");
    EXPECT_EQ(LinkOf("/url?q=http://target.example/page&sa=U"), "http://target.example/page");
    // Click-through wrappers: a base64url target behind a marker, a whole percent-encoded target
    // in a path segment that the wrapper's own segments follow.
    EXPECT_EQ(LinkOf("https://www.clicks.example/ck/"
                     "a?!&&p=0f3e&u=a1aHR0cHM6Ly9zaXRlLmV4YW1wbGUvYT9iPTEmYz0lQzMlQTk&ntb=1"),
              "https://site.example/a?b=1&c=%C3%A9");
    EXPECT_EQ(LinkOf("https://r.clicks.example/_ylt=Aw;_ylu=X3/RV=2/RE=17/RO=10/"
                     "RU=https%3a%2f%2fsite.example%2fdocs%2f/RK=2/RS=x-"),
              "https://site.example/docs/");
    // A long base64 word that decodes to no address is no target.
    EXPECT_EQ(LinkOf("http://site.example/p/QUJDREVGR0hJSktMTU5PUA"),
              "http://site.example/p/QUJDREVGR0hJSktMTU5PUA");
}

// Titles and descriptions read as the page shows them, whatever the engine.
TEST(ResultParser, TextReadsAsShown) {
    struct Case {
        const char* anchor; // the result anchor's contents
        const char* after;  // what follows the anchor
        const char* title;
        const char* description;
    };
    const Case cases[] = {
        // Bold words and spans join without added spaces.
        {"<b>amazon</b>.com", "Shop <em>JavaScript</em>, books", "amazon.com", "Shop JavaScript, books"},
        // No-break spaces and line breaks collapse with the spaces around them.
        {"Two&nbsp;&nbsp; words", "one\n\t&#160; two", "Two words", "one two"},
        // References are decoded once: an escaped tag stays text, a doubly escaped one stays escaped.
        {"a &lt;b&gt; c", "x &amp;lt;y&amp;gt;", "a <b> c", "x &lt;y&gt;"},
        // A heading inside the anchor is the title; site name and display address around it are not.
        {"<span>Site</span><h3><div>The <b>real</b> title</div></h3><div>site.example \xE2\x80\xBA "
         "docs</div>",
         "<div>Snippet</div>", "The real title", "Snippet"},
        {"<div class=\"site-name\">Site</div><div class=\"title snippet-title\">Named title</div>",
         "<p>Text</p>", "Named title", "Text"},
        // Comments (the markers some page frameworks leave by the thousand) show nothing and part
        // no words, in the title and in the description alike.
        {"<!--[-->Com<!---->bined<!--]--> title", "<!---->Snip<!--x-->pet <!--[!--><p>text</p><!--]-->",
         "Combined title", "Snippet text"},
    };
    for (const Case& c : cases) {
        const std::string page = std::string("<html><body><div><a href=\"http://r.example/\">") + c.anchor +
                                 "</a><div>" + c.after + "</div></div></body></html>";
        const auto results = Parse(page);
        ASSERT_EQ(results.size(), 1u) << c.anchor;
        EXPECT_EQ(results[0].title, c.title) << c.anchor;
        EXPECT_EQ(results[0].description, c.description) << c.anchor;
    }
}

// Element and attribute names are read in any letter case, as browsers read them.
TEST(ResultParser, MarkupInAnyLetterCaseReadsAlike) {
    const std::string lower =
        "<html><body><script>x='<a href=\"http://bad.example/\">s</a>'</script><div><a "
        "href=\"http://r.example/\"><span>Site</span><h3>The <b>real</b> title</h3></a><div>Snippet "
        "<em>here</em></div></div><p><a class=\"x\" href=\"http://s.example/\"><div "
        "class=\"Result-Title\">Named</div><div>s.example</div></a><p>Text two</p></body></html>";
    const std::string mixed =
        "<HTML><Body><SCRIPT>x='<a href=\"http://bad.example/\">s</a>'</sCrIpT><DIV><A "
        "HREF=\"http://r.example/\"><SPAN>Site</SPAN><H3>The <B>real</B> title</h3></A><Div>Snippet "
        "<EM>here</em></DIV></DIV><P><A Class=\"x\" Href=\"http://s.example/\"><DIV "
        "CLASS=\"Result-Title\">Named</DIV><DIV>s.example</DIV></a><P>Text two</P></BODY></HTML>";
    const std::vector<Result> expected = {{"http://r.example/", "The real title", "Snippet here"},
                                          {"http://s.example/", "Named", "Text two"}};
    EXPECT_EQ(Parse(lower), expected);
    EXPECT_EQ(Parse(mixed), expected);
}

TEST(ResultParser, ControlCharactersNeverReachAResult) {
    const std::string page = std::string("<html><body><p><a href=\"http://site.example/ok") + '\0' +
                             "hidden\x01\">Ti\x1b[2Jtle\x07</a><br>Desc\x1b]0;x\x07ription</p></body></html>";
    const auto results = Parse(page);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].link, "http://site.example/okhidden");
    for (const std::string* text : {&results[0].title, &results[0].description})
        for (const char c : *text)
            EXPECT_GE(static_cast<unsigned char>(c), 0x20) << *text;
    EXPECT_NE(results[0].title.find("Ti[2Jtle"), std::string::npos) << results[0].title;
}

TEST(ResultParser, RulesKeptInTheEnginesReservedFields) {
    TEngine engine = NewEngine();
    engine.MainURL = "http://www.engine.com/";
    engine.Script = "http://www.engine.com/search?q=<%SEARCHKEYWORDS%>";
    auto parse = [&](const std::string& page) {
        TResultParser parser;
        SetupParserForEngine(parser, engine, "x");
        parser.PageData = page.data();
        parser.PageSize = page.size();
        std::vector<std::string> links;
        if (parser.Prepare())
            while (parser.FindNext())
                links.push_back(parser.Link);
        return links;
    };

    // IncludeLinks: only links holding a fragment (letter case aside, empty lines ignored), also
    // on the engine's own site.
    engine.Reserved1 = "/Item/\r\n\r\n";
    EXPECT_EQ(parse(Page({"http://www.engine.com/item/1", "http://www.engine.com/about", "http://other.org/x",
                          "http://other.org/item/2"})),
              (std::vector<std::string>{"http://www.engine.com/item/1", "http://other.org/item/2"}));

    // ResultMarks: the anchor's tag or the tags right before it carry a mark; a mark followed by
    // shown text, or one that an earlier anchor used up, marks nothing.
    engine.Reserved1.clear();
    engine.Reserved2 = "Result-Title\r\n";
    const std::string page =
        "<div class=\"result-title\"><h3><a href=\"http://a.org/\">A</a></h3></div><p>about a</p>"
        "<ul><li><a href=\"http://a.org/deep\">Deep link</a> of a</li></ul>"
        "<div class='result-title'> <a href=\"http://b.org/\">B</a></div><p>about b</p>"
        "<span class=\"result-title\">label</span><a href=\"http://c.org/\">C</a><p>about c</p>"
        "<a class=\"RESULT-TITLE x\" href=\"http://d.org/\">D</a><p>about d</p>"
        "<a href=\"http://e.org/\">E</a><p>about e</p>";
    EXPECT_EQ(parse(page), (std::vector<std::string>{"http://a.org/", "http://b.org/", "http://d.org/"}));
    // Without the rules every anchor counts, as in engine files written before them.
    engine.Reserved2.clear();
    EXPECT_EQ(parse(page).size(), 6u);
}

TEST(ResultParser, DisplayAddressesInTheAnchorAreNoTitle) {
    const struct {
        const char* page;
        const char* title;
    } cases[] = {
        {"<a href=\"http://a.org/\"><span>en.wikipedia.org \xE2\x80\xBA wiki \xE2\x80\xBA A</span>A "
         "title</a> about",
         "A title"},
        // A site link showing the address, then the title anchor to the same result.
        {"<a href=\"http://c.org/\">https://www.c.org \xE2\x80\xBA x \xE2\x80\xBA</a>"
         "<h2><a href=\"http://c.org/\">C title</a></h2> about",
         "C title"},
        // An address shown in pieces.
        {"<a href=\"http://e.org/\"><span>https://e.org</span><span> \xE2\x80\xBA js \xE2\x80\xBA</span></a>"
         "<h2><a href=\"http://e.org/\">E title</a></h2> about",
         "E title"},
        {"<h3><a href=\"http://f.org/\"><span>f.org<span> \xE2\x80\xBA ca</span></span>F title</a></h3> "
         "about",
         "F title"},
        // An address alone is the title; words that merely hold a dot are words.
        {"<a href=\"http://b.org/\">https://b.org</a> about", "https://b.org"},
        {"<a href=\"http://d.org/\">Node.js \xE2\x80\xBA Docs</a> about", "Node.js \xE2\x80\xBA Docs"},
    };
    for (const auto& c : cases) {
        const auto results = Parse(std::string("<html><body><p>") + c.page + "</p></body></html>");
        ASSERT_EQ(results.size(), 1u) << c.page;
        EXPECT_EQ(results[0].title, c.title) << c.page;
    }
}

// A title or description of nothing but control characters would show as nothing.
TEST(ResultParser, DescriptionsHoldOnlyTextThePageShows) {
    Settings marked;
    marked.excluded = {"cache.example/"};
    marked.resultMarks = {"result"};
    Settings unmarked;
    unmarked.excluded = marked.excluded;
    const struct {
        const char* page;
        const Settings& settings;
        std::vector<Result> expected;
    } cases[] = {
        // A tooltip the page hides, nested, after the snippet.
        {"<div class=result><a href=\"http://a.org/\">A</a><p>About a.<div style=\"display: none\">"
         "<div>Provided by</div> someone</div></p></div>",
         marked,
         {{"http://a.org/", "A", "About a."}}},
        // A hidden copy of the address, then an excluded "Cached" anchor, then the snippet.
        {"<div class=result><h3><a href=\"http://a.org/\">A</a></h3><div style='visibility:hidden;'>"
         "<span>a.org</span><span> \xE2\x80\xBA x</span></div><ul><li><a "
         "href=\"http://cache.example/a\">Cached</a></li></ul><p>About a.</p></div>"
         "<div class=result><h3><a href=\"http://b.org/\">B</a></h3><p>About b.</p></div>",
         marked,
         {{"http://a.org/", "A", "About a."}, {"http://b.org/", "B", "About b."}}},
        // Without result marks an excluded anchor still ends a result that has no description.
        {"<p><a href=\"http://a.org/\">A</a><a href=\"http://cache.example/a\">Cached</a> text</p>"
         "<p><a href=\"http://b.org/\">B</a> About b.</p>",
         unmarked,
         {{"http://b.org/", "B", "About b."}}},
        // The icon, the address and the snippet are anchors to the result itself; an anchor to
        // it that names itself a title still gives the title.
        {"<h2><a href=\"http://a.org/x\">A</a></h2>\n<div><a href=\"http://a.org/x\"><img src=i></a>"
         "<a href=\"http://a.org/x\">a.org/x</a></div><a href=\"http://a.org/x\"><b>About</b> a.</a>"
         "<div><a href=\"http://b.org/\">b.org \xE2\x80\xBA y</a><a class=result-title "
         "href=\"http://b.org/\">B</a>\n<a href=\"http://b.org/\">About b.</a></div>",
         unmarked,
         {{"http://a.org/x", "A", "About a."}, {"http://b.org/", "B", "About b."}}},
        // The hiding style is read with blanks and letter case aside, and only as one property.
        {"<p><a href=\"http://a.org/\">A</a><span STYLE=\"Display :\n NONE\">a.org</span>About a.</p>",
         unmarked,
         {{"http://a.org/", "A", "About a."}}},
        {"<p><a href=\"http://a.org/\">A</a><span title=\"display\" data-x=\":none\">About</span> a.</p>",
         unmarked,
         {{"http://a.org/", "A", "About a."}}},
        // Hidden elements that hold no text hide nothing after them.
        {"<p><a href=\"http://a.org/\">A</a><img style=\"display:none\" src=x><br "
         "style=\"display:none\"/>About a.</p>",
         unmarked,
         {{"http://a.org/", "A", "About a."}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(std::string("<html><body>") + c.page + "</body></html>", c.settings), c.expected)
            << c.page;
}

// A mark is found anywhere in a tag, in any letter case, and only whole.
TEST(ResultParser, ResultMarksAreFoundAnywhereInTheTag) {
    Settings s;
    s.resultMarks = {"result__title", "algo"};
    const struct {
        const char* tag;
        bool marked;
    } cases[] = {
        {"div class=result__title", true},
        {"div class=\"RESULT__Title\"", true},
        {"div data-a=\"0123456789\" data-b=\"0123456789\" class=\"x result__title\"", true}, // at the end
        {"div data-a=\"01234\" class=\"result__title 0123456789abcdef\"", true},             // across a step
        {"div class=\"Algo x\"", true},
        {"div class=\"result__ title result_title\"", false},
        {"div class=\"alg o\"", false},
        {"div", false},
        // A mark written in a comment before the anchor counts as one in a tag.
        {"!-- algo --", true},
    };
    for (const auto& c : cases) {
        const std::string page = std::string("<html><body><") + c.tag +
                                 "><a href=\"http://a.org/\">A</a></div><p>About a.</p></body></html>";
        EXPECT_EQ(Parse(page, s).size(), c.marked ? 1u : 0u) << c.tag;
    }
}

TEST(ResultParser, TextOfControlCharactersAloneIsNoResult) {
    struct Case {
        std::string anchorText, after;
        bool onlyLink;
    };
    const Case cases[] = {
        {std::string(1, '\0'), "", true},
        {"\x7f", "", true},
        {"Title", "\x7f\x7f", false},
    };
    for (const Case& c : cases) {
        Settings settings;
        settings.onlyLink = c.onlyLink;
        const std::string page = "<html><body><p><a href=\"http://a.org/\">" + c.anchorText + "</a><br>" +
                                 c.after + "</p></body></html>";
        EXPECT_TRUE(Parse(page, settings).empty()) << c.onlyLink;
        // The anchor after it still counts.
        const auto next = Parse(page + "<p><a href=\"http://b.org/\">Next</a> Text</p>", settings);
        ASSERT_EQ(next.size(), 1u) << c.onlyLink;
        EXPECT_EQ(next[0].link, "http://b.org/");
    }
}
