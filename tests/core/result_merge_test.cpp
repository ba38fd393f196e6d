// SPDX-License-Identifier: GPL-3.0-or-later
// One record per page: which links name the same page, and what a merged record keeps.

#include <gtest/gtest.h>

#include "core/search/ResultMerge.h"
#include "core/session/Records.h"

TEST(PageKey, LinksOfTheSamePage) {
    const std::pair<const char*, const char*> same[] = {
        {"http://example.org/a", "https://example.org/a"},
        {"http://www.example.org/a", "http://example.org/a"},
        {"http://example.org:80/a", "http://example.org/a"},
        {"https://example.org:443/a", "http://example.org/a"},
        {"http://example.org", "http://example.org/"},
        {"http://example.org/a/", "http://example.org/a"},
        {"http://example.org/a/?q=1", "http://example.org/a?q=1"},
        {"http://example.org/a#part", "http://example.org/a"},
        {"http://example.org/#top", "http://example.org"},
        {"http://example.org/%7Euser/%61b", "http://example.org/~user/ab"},
        {"http://example.org/a%2fb", "http://example.org/a%2Fb"},
        {"http://example.org/x y", "http://example.org/x%20y"},
        {"HTTP://Example.ORG/a", "http://example.org/a"},
        {"https://WWW.Example.org:443", "http://example.org/"},
        {"http://example.org/a?", "http://example.org/a"},
        {"ftp://Files.example.org:21/pub/", "ftp://files.example.org/pub"},
        {"http://user@example.org:80/a", "https://user@www.example.org/a"},
        {"http://[::1]:80/a", "https://[::1]/a"},
    };
    for (const auto& [a, b] : same)
        EXPECT_EQ(PageKey(a), PageKey(b)) << a << " / " << b;
}

TEST(PageKey, LinksOfDifferentPages) {
    const std::pair<const char*, const char*> different[] = {
        {"http://example.org/A", "http://example.org/a"},         // the path keeps its letter case
        {"http://example.org/a?q=1", "http://example.org/a?q=2"}, // another query
        {"http://example.org/a?q=1&r=2", "http://example.org/a?r=2&q=1"},
        {"http://example.org/a%2Fb", "http://example.org/a/b"}, // an escaped "/" is no separator
        {"http://example.org/a", "http://example.org/b"},
        {"http://example.org:8080/a", "http://example.org/a"}, // not the default port
        {"http://example.org:443/a", "https://example.org/a"}, // 443 is not http's own port
        {"http://docs.example.org/a", "http://example.org/a"}, // only "www." goes
        {"http://wwwexample.org/a", "http://example.org/a"},
        {"ftp://example.org/a", "http://example.org/a"}, // ftp is no web page
        {"http://example.org/x y", "http://example.org/xy"},
        {"http://example.org/a//", "http://example.org/a"}, // one trailing slash only
        {"http://[::1]:8080/a", "http://[::1]/a"},
    };
    for (const auto& [a, b] : different)
        EXPECT_NE(PageKey(a), PageKey(b)) << a << " / " << b;
}

TEST(MergeResult, KeepsHttpsTheBetterTitleAndTheLongestCleanDescription) {
    struct TCase {
        const char* keptLink;
        const char* keptTitle;
        const char* keptDescription;
        const char* otherLink;
        const char* otherTitle;
        const char* otherDescription;
        const char* link;
        const char* title;
        const char* description;
    };
    const TCase cases[] = {
        // https wins from either side; the longer clean description wins.
        {"http://www.example.org/a", "Example", "Short.", "https://example.org/a/", "Example",
         "A longer text.", "https://example.org/a/", "Example", "A longer text."},
        {"https://example.org/a", "Example", "A longer text.", "http://example.org/a", "Example", "Short.",
         "https://example.org/a", "Example", "A longer text."},
        // A full title beats a cut one, a cut one beats an address, an address beats none.
        {"http://a.org/", "Example Domain for...", "", "http://a.org/", "Example Domain", "", "http://a.org/",
         "Example Domain", ""},
        {"http://a.org/", "https://a.org/", "", "http://a.org/", "Example \xE2\x80\xA6", "", "http://a.org/",
         "Example \xE2\x80\xA6", ""},
        {"http://a.org/", "", "", "http://a.org/", "www.a.org", "", "http://a.org/", "www.a.org", ""},
        // Same rank: the longer title.
        {"http://a.org/", "Example", "", "http://a.org/", "Example - the site", "", "http://a.org/",
         "Example - the site", ""},
        // A longer description that is only the address or the title again is no better.
        {"http://a.org/", "Example", "Real words.", "http://a.org/", "Example",
         "https://a.org/ \xE2\x80\xBA page", "http://a.org/", "Example", "Real words."},
        {"http://a.org/", "Example", "Real words.", "http://a.org/", "Example",
         "Example and then much more text", "http://a.org/", "Example", "Real words."},
        // Nothing clean on the kept side: anything is better than none.
        {"http://a.org/", "Example", "", "http://a.org/", "Example", "http://a.org/", "http://a.org/",
         "Example", "http://a.org/"},
    };
    for (const TCase& c : cases) {
        TEntryRec kept, other;
        kept.Link = c.keptLink;
        kept.Title = c.keptTitle;
        kept.Description = c.keptDescription;
        kept.Score = 100;
        other.Link = c.otherLink;
        other.Title = c.otherTitle;
        other.Description = c.otherDescription;
        other.Score = 90;
        MergeResultInto(kept, other);
        EXPECT_EQ(kept.Link, c.link) << c.keptLink << " + " << c.otherLink;
        EXPECT_EQ(kept.Title, c.title) << c.keptTitle << " + " << c.otherTitle;
        EXPECT_EQ(kept.Description, c.description) << c.keptDescription << " + " << c.otherDescription;
        EXPECT_EQ(kept.Score, 100); // the run sums the scores
    }
}
