// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "core/search/PageCharset.h"
#include "core/search/ResultParser.h"

namespace {

std::string Page(const std::string& head, const std::string& title) {
    return "<html><head>" + head + "</head><body><p><a href=\"http://r.example/\">" + title +
           "</a> text</p></body></html>";
}

// Pages read in the charset they declare, and parsed titles come out as UTF-8.
TEST(PageCharset, DeclaredCharsetsReadAsUtf8) {
    struct Case {
        const char* head;
        const char* charset; // of the HTTP header; empty: the page's own declaration
        const char* bytes;
        const char* utf8;
    };
    const Case cases[] = {
        {"<meta charset=\"gbk\">", "", "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-KR\">", "", "\xC7\xD1\xB1\xB9",
         "\xED\x95\x9C\xEA\xB5\xAD"},
        {"<meta charset='iso-8859-1'>", "", "caf\xE9", "caf\xC3\xA9"},
        // The header's charset wins over none in the page.
        {"", "ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
        // UTF-8 and undeclared pages pass unchanged; an unknown charset does not garble them.
        {"<meta charset=\"utf-8\">", "", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"", "", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"<meta charset=\"no-such-charset\">", "", "caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        const std::string page = PageToUtf8(Page(c.head, c.bytes), c.charset);
        TResultParser parser;
        parser.PageData = page.data();
        parser.PageSize = page.size();
        ASSERT_TRUE(parser.Prepare()) << c.head;
        ASSERT_TRUE(parser.FindNext()) << c.head;
        EXPECT_EQ(parser.Title, c.utf8) << c.head << c.charset;
    }
    // "charset" in running text declares nothing.
    EXPECT_EQ(DeclaredCharset("<p>the charset of this page</p><meta charset=gbk>"), "gbk");
}

} // namespace
