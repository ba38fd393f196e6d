// SPDX-License-Identifier: GPL-3.0-or-later
// The reader by structure on small pages, each of one shape the engines' pages take: which blocks
// are results and what their titles read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/search/SerpScore.h"
#include "core/search/StructureReader.h"

namespace {

// Concatenates times copies of block, with every '#' replaced by the copy's 1-based number; for
// example, Repeat("a#b#", 2) gives "a1b1a2b2".
std::string Repeat(const std::string& block, int times) {
    std::string out;
    for (int i = 1; i <= times; ++i) {
        std::string b = block;
        for (size_t at = b.find('#'); at != std::string::npos; at = b.find('#', at + 1))
            b.replace(at, 1, std::to_string(i));
        out += b;
    }
    return out;
}

// Reduces a reading to its result links in order, which is the form each shape's expectation is
// written in.
std::vector<std::string> Links(const TStructureReading& reading) {
    std::vector<std::string> links;
    for (const TStructureResult& r : reading.Results)
        links.push_back(r.Link);
    return links;
}

struct TShape {
    const char* name;
    std::string address; // where the page came from
    std::string page;
    // These are the expected links in page order; any block whose link is not listed must not be
    // read as a result.
    std::vector<std::string> links;
};

TEST(StructureReader, ReadsTheResultBlocksOfEachShape) {
    // Every result block on the test pages carries this paragraph as its text.
    const std::string snippet = "<p>A snippet long enough to read as the text of a result.</p>";
    // The first shape keeps three relative redirect links and an absolute answer link on another
    // host of the engine. It drops the box whose title sits in a div of class mh-title. The second
    // drops only the item wrapped in a div of class ads.
    const TShape shapes[] = {
        {"a redirect through the engine to the address the block shows; the engine's own answers shown "
         "as its results are; its own box with a title of another kind is not",
         "https://www.engine.test/",
         "<ol>" +
             Repeat("<li><h3 class=\"res-title\"><a href=\"/link?m=#\">Result #</a></h3>" + snippet +
                        "<cite>www.site#.example/page</cite></li>",
                    3) +
             "<li><h3 class=\"res-title\"><a href=\"https://answers.engine.test/q/1\">An answer</a></h3>" +
             snippet +
             "</li><li><div class=\"mh-title\"><a href=\"https://wiki.engine.test/doc/1\">The engine's "
             "box</a>"
             "</div>" +
             snippet + "</li></ol>",
         {"https://www.engine.test/link?m=1", "https://www.engine.test/link?m=2",
          "https://www.engine.test/link?m=3", "https://answers.engine.test/q/1"}},
        {"a shop's own search: items labelled as promoted are its items, a sponsor's logo marks no ad, "
         "an ad slot is no result",
         "https://shop.test/",
         "<ul>" +
             Repeat("<li class=\"item\"><a href=\"/itm/#\"><h3><span>SPONSORED</span>Cup #</h3></a>" +
                        snippet + "</li>",
                    2) +
             "<li class=\"item\"><a href=\"/itm/3\"><h3>Cup 3</h3></a><img class=\"sponsor-tag-img\">" +
             snippet + "</li><li class=\"item\"><div class=\"ads\"><a href=\"/itm/4\"><h3>Cup 4</h3></a>" +
             snippet + "</div></li></ul>",
         {"https://shop.test/itm/1", "https://shop.test/itm/2", "https://shop.test/itm/3"}},
        {"a list of headed results leaves out the files shown beside them without a heading",
         "https://wiki.test/",
         "<ul>" +
             Repeat("<li><div class=\"result-heading\"><a href=\"/wiki/Page#\">Page #</a></div>" + snippet +
                        "</li>",
                    2) +
             Repeat("<li><table><tr><td><a href=\"/wiki/File:#.png\">File:#.png</a>" + snippet +
                        "</td></tr></table></li>",
                    3) +
             "</ul>",
         {"https://wiki.test/wiki/Page1", "https://wiki.test/wiki/Page2"}},
        {"a portal's sections: the web's results and the blogs on its own site",
         "https://search.portal.test/",
         "<div class=\"web section\"><ul class=\"type\">" +
             Repeat("<li class=\"web_top\"><dl><dt><a class=\"web_tit\" href=\"https://site#.example/\">Site "
                    "#</a>"
                    "</dt><dd>" +
                        snippet + "</dd></dl></li>",
                    3) +
             "</ul></div><div class=\"blog section\"><ul class=\"type\">" +
             Repeat(
                 "<li class=\"blog_top\"><dl><dt><a class=\"blog_tit\" href=\"https://blog.portal.test/u/#\">"
                 "Post #</a></dt><dd>" +
                     snippet + "</dd></dl></li>",
                 3) +
             "</ul></div>",
         {"https://site1.example/", "https://site2.example/", "https://site3.example/",
          "https://blog.portal.test/u/1", "https://blog.portal.test/u/2", "https://blog.portal.test/u/3"}},
    };
    // Comparing whole vectors checks the order and the count of the results as well as their
    // links.
    for (const TShape& shape : shapes)
        EXPECT_EQ(Links(ReadByStructure(shape.page, shape.address)), shape.links) << shape.name;
}

TEST(StructureReader, TitlesReadAsThePageShowsThem) {
    const std::string snippet = "<p>A snippet long enough to read as the text of a result.</p>";
    struct TCase {
        const char* name;
        std::string block; // '#' numbers the blocks
        std::string title; // of the first
    };
    // The four cases are: a title div beside the site name and cite inside one anchor, text split
    // by an inline span, text split by a block-level div, and a heading whose text runs on past
    // the end of its anchor.
    const TCase cases[] = {
        {"the heading an anchor holds beside the site's name and address",
         "<div class=\"r\"><a href=\"https://s#.example/\"><div>Site #</div><cite>s#.example</cite>"
         "<div class=\"title\">The title #</div></a>" +
             snippet + "</div>",
         "The title 1"},
        {"words parted by a blank at the start of a text",
         "<div class=\"r\"><h3><a href=\"https://s#.example/\">File:"
         "<span>Oxygen</span> mixer #.jpg</a></h3>" +
             snippet + "</div>",
         "File:Oxygen mixer 1.jpg"},
        {"words parted by a block of their own",
         "<div class=\"r\"><h3><a href=\"https://s#.example/\"><div>"
         "NEW</div>Cup #</a></h3>" +
             snippet + "</div>",
         "NEW Cup 1"},
        {"the heading the anchor sits in, all of it",
         "<div class=\"r\"><h3><a href=\"https://s#.example/\">Clip #</a>"
         "<span> - Duration: 3:29.</span></h3>" +
             snippet + "</div>",
         "Clip 1 - Duration: 3:29."},
    };
    for (const TCase& c : cases) {
        // The three numbered copies share one enclosing div, so they sit side by side as siblings
        // under a common parent.
        const TStructureReading reading =
            ReadByStructure("<div>" + Repeat(c.block, 3) + "</div>", "https://e.test/");
        // The ASSERT ends the test on a wrong count, before Results[0] could be read from too few
        // results.
        ASSERT_EQ(reading.Results.size(), 3u) << c.name;
        EXPECT_EQ(reading.Results[0].Title, c.title) << c.name;
    }
}

// The title score counts a result where the page shows a title for its link, and matches it with
// that title; a heading over several links names none.
TEST(SerpScore, TitlesAreMatchedWithTheTitleShownForTheLink) {
    // The h2 holds two links, so it names neither of them. /a has an h3 of its own. "Title B" is
    // only text in a div with no link, and the anchor text of /c is the only title it has.
    const std::string page = "<h2>Results <a href=\"/a\">a</a> <a href=\"/b\">b</a></h2>"
                             "<h3><a href=\"/a\">Title A</a></h3><div class=\"item-title\">Title B</div>"
                             "<a href=\"/c\">Title C</a>";
    const std::vector<std::string> truth = {"https://e.test/a", "https://e.test/b", "https://e.test/c"};
    TSerpFigures f;
    // Each scored result is a link, a title and an empty third field; "Title  a" differs from
    // "Title A" only in letter case and a doubled blank.
    ScoreResultPage({{"https://e.test/a", "Title  a", ""},
                     {"https://e.test/b", "Title B", ""},
                     {"https://e.test/c", "Title C", ""}},
                    truth, page, f, "https://e.test/");
    // All three truth links are found, only /a counts as titled, and its title counts as an exact
    // match once case and blanks are set aside.
    EXPECT_EQ(f.truthFound, 3);
    EXPECT_EQ(f.titled, 1) << "only /a sits under a title of its own";
    EXPECT_EQ(f.titlesExact, 1) << "letter case and blanks aside";
}

} // namespace
