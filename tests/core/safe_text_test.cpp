// SPDX-License-Identifier: GPL-3.0-or-later
// Text and links from strangers: control characters made visible or removed, link schemes.

#include <gtest/gtest.h>

#include "core/shell/SafeText.h"

TEST(SafeText, ControlCharactersBecomeVisibleEscapes) {
    struct TCase {
        std::string in;
        bool keepLineBreaks;
        std::string out;
    } cases[] = {
        {"plain text, \xd0\xb9 and tab\there", false, "plain text, \xd0\xb9 and tab\there"},
        {"\x1b]0;title\x07", false, "\\x1B]0;title\\x07"},
        {std::string("nul\0byte", 8), false, "nul\\x00byte"},
        {"del\x7f", false, "del\\x7F"},
        {"two\r\nlines", false, "two\\x0D\\x0Alines"},
        {"two\r\nlines", true, "two\r\nlines"},
        {"c1 \xc2\x9b"
         "31m",
         false, "c1 \\u009B31m"},                              // CSI as a C1 character in UTF-8
        {"latin \xc2\xa0 nbsp", false, "latin \xc2\xa0 nbsp"}, // not a control
        {"cut \xc2", false, "cut \xc2"},
    };
    // Streaming the input into the failure message shows which case failed.
    for (const TCase& c : cases)
        EXPECT_EQ(EscapeControlChars(c.in, c.keepLineBreaks), c.out) << c.in;
}

// Stripping removes controls outright instead of escaping them. Tab, CR and LF each become one
// blank, so "\r\n" gives two blanks ("a b  c"), and multibyte text is untouched.
TEST(SafeText, StrippingKeepsTextAndTurnsLineBreaksIntoBlanks) {
    // The literal is split so that the "d" of "den" is not read as part of the \x01 hex escape.
    // The explicit length keeps the zero bytes at which a plain C string would end.
    EXPECT_EQ(StripControlChars(std::string("ok\0hid\x01"
                                            "den\x7f",
                                            12)),
              "okhidden");
    EXPECT_EQ(StripControlChars("a\tb\r\nc"), "a b  c");
    EXPECT_EQ(StripControlChars("\xd0\xb9\xc2\xa0"), "\xd0\xb9\xc2\xa0");
}

// LinkScheme returns the lower-cased scheme only when the link itself starts with one. A leading
// blank, a leading digit, a path or a bare word yields "". IsWebLink accepts http, https and ftp,
// but not svn+ssh, however often "http" appears later in the link.
TEST(SafeText, WebLinksAreJudgedByTheirOwnScheme) {
    struct TCase {
        const char* link;
        const char* scheme;
        bool web;
    } cases[] = {
        {"http://a.example/", "http", true},
        {"HTTPS://A.example/", "https", true},
        {"ftp://f.example/", "ftp", true},
        {"javascript:alert(%68ttp)", "javascript", false},
        {"JavaScript:x('http://a')", "javascript", false},
        {" javascript:x", "", false},
        {"data:text/html,http", "data", false},
        {"vbscript:x", "vbscript", false},
        {"file:///etc/passwd", "file", false},
        {"/relative/http://x", "", false},
        {"http", "", false},
        {"svn+ssh://host/", "svn+ssh", false},
        {"1http://x", "", false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(LinkScheme(c.link), c.scheme) << c.link;
        EXPECT_EQ(IsWebLink(c.link), c.web) << c.link;
    }
}
