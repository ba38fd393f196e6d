// SPDX-License-Identifier: GPL-3.0-or-later
// The tokenizer: how a page is split into tags and text, and how text is decoded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/search/HTMLPars.h"

namespace {

// One line per token: "<NAME|param|param>" for a tag (params as NAME=value), "[text]" for text.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return out;
}

std::vector<std::string> Lines(THTMLParser& parser) {
    std::vector<std::string> out;
    for (const THTMLItem& token : parser.Tokens) {
        if (token.IsTag()) {
            std::string line = "<" + token.UpperName();
            for (const THTMLParam& p : token.Params())
                line += "|" + Upper(p.Name) + "=" + std::string(p.Value);
            out.push_back(line + ">");
        } else {
            out.push_back("[" + token.Text() + "]");
        }
    }
    return out;
}

std::vector<std::string> Tokenize(const std::string& page) {
    THTMLParser parser(page.data(), page.size());
    parser.Execute();
    return Lines(parser);
}

using Tokens = std::vector<std::string>;

TEST(HTMLTokenizer, EmptyInputGivesNoTokens) {
    THTMLParser none;
    none.Execute();
    EXPECT_TRUE(none.Tokens.empty());
    const char page[] = "<a>";
    THTMLParser zero(page, 0);
    zero.Execute();
    EXPECT_TRUE(zero.Tokens.empty());
}

TEST(HTMLTokenizer, TrailingTextGetsALineFeed) {
    const std::string page = "ab";
    THTMLParser parser(page.data(), page.size());
    parser.Execute();
    ASSERT_EQ(parser.Tokens.size(), 1u);
    ASSERT_FALSE(parser.Tokens[0].IsTag());
    EXPECT_EQ(parser.Tokens[0].RawText(), "ab\n");
    EXPECT_EQ(parser.Tokens[0].Text(), "ab ");
    EXPECT_EQ(parser.DecodedText(parser.Tokens[0]), "ab ");
}

TEST(HTMLTokenizer, SplitsPagesAtBrackets) {
    struct Case {
        const char* page;
        Tokens tokens;
    } cases[] = {
        {"<a href=\"x y\">T</a>", {"<A|HREF=x y>", "[T]", "</A>"}},
        {"<img   src=a    alt=b  >", {"<IMG|SRC=a|ALT=b>"}},
        // A ">" outside a tag gives a tag without a name; the text around it stays one token.
        {"a>b", {"<>", "[ab ]"}},
        // A "<" inside a tag is dropped.
        {"<a<b>", {"<AB>"}},
        // A page ending inside a tag.
        {"x<b", {"[x]", "<B>"}},
        // A quoted value may hold ">", in double or single quotes; a quote that opens no value is
        // a character like any other.
        {"<a title=\"x>y\">z", {"<A|TITLE=x>y>", "[z ]"}},
        {"<a title='x>y' href = \"u\">z", {"<A|TITLE=x>y|HREF=u>", "[z ]"}},
        {"<a b\"c>d", {"<A|B\"C=>", "[d ]"}},
        // A comment hides all it holds, markup and all, as does a CDATA section.
        {"a<!-- <a href=\"x\">T</a> -->b", {"[a]", "<!-->", "[b ]"}},
        {"<!---->x<!-->y<!--->z", {"<!-->", "[x]", "<!-->", "[y]", "<!-->", "[z ]"}},
        {"<![CDATA[<a href=x>]]>t", {"<![CDATA[>", "[t ]"}},
        {"x<!-- never closed <a href=y>", {"[x]", "<!-->"}},
        // A comment ends at its first "-->", whatever ">" and dashes come before it.
        {"<!-- a->b -- c> --->z", {"<!-->", "[z ]"}},
        {"<![CDATA[>]>]]]>t", {"<![CDATA[>", "[t ]"}},
        // A declaration ends at its ">".
        {"<!DOCTYPE html>t", {"<!DOCTYPE|HTML=>", "[t ]"}},
        // A "<" that opens no markup is text.
        {"a < b <3 c<", {"[a < b <3 c< ]"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokenize(c.page), c.tokens) << c.page;
}

TEST(HTMLTokenizer, WhitespaceInsideATagSeparatesLikeASpace) {
    // Pages formatted with one attribute per line.
    EXPECT_EQ(Tokenize("<a\n  class=\"r\"\r\n\thref=\"http://x.org/\"\f>T</a>"),
              (Tokens{"<A|CLASS=r|HREF=http://x.org/>", "[T]", "</A>"}));
    EXPECT_EQ(Tokenize("<a\nhref=x>"), (Tokens{"<A|HREF=x>"}));
    // Inside double quotes whitespace belongs to the value; RawText keeps the tag as written.
    const std::string page = "<a title=\"one\ntwo\"\nhref=y>";
    THTMLParser parser(page.data(), page.size());
    parser.Execute();
    ASSERT_EQ(parser.Tokens.size(), 1u);
    const THTMLItem& tag = parser.Tokens[0];
    EXPECT_EQ(tag.RawText(), "a title=\"one\ntwo\"\nhref=y");
    const std::vector<THTMLParam> params(tag.Params().begin(), tag.Params().end());
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].Value, "one\ntwo");
    EXPECT_EQ(params[0].RawText, "title=\"one\ntwo\"");
}

TEST(HTMLTokenizer, AttributeValues) {
    struct Case {
        const char* raw;
        const char* name;
        const char* value;
    } cases[] = {
        {"href=\"a=b\"", "HREF", "a=b"}, // only the first "=" splits
        {"class='x'", "CLASS", "x"},     // single quotes go too
        {"href = \"u\"", "HREF", "u"},   // blanks around the "="
        {"alt=\"", "ALT", "\""},         // a lone quote is not a pair
        {"alt=\"\"", "ALT", ""},         {"checked", "CHECKED", ""}, {"data-X=\"1", "DATA-X", "\"1"},
    };
    for (const Case& c : cases) {
        const THTMLParam param = SplitHTMLParam(c.raw);
        EXPECT_EQ(Upper(param.Name), c.name) << c.raw;
        EXPECT_TRUE(param.NameIs(c.name)) << c.raw;
        EXPECT_EQ(param.Value, c.value) << c.raw;
        EXPECT_EQ(param.RawText, c.raw);
    }
}

TEST(HTMLTokenizer, RawTextElements) {
    struct Case {
        const char* page;
        Tokens tokens;
    } cases[] = {
        {"<script>if (a<b) x = '<a href=\"http://x.org/\">T</a>';</script><p>",
         {"<SCRIPT>", "</SCRIPT>", "<P>"}},
        {"<SCRIPT type=text/javascript>a < b</ScRiPt >after",
         {"<SCRIPT|TYPE=text/javascript>", "</SCRIPT>", "[after ]"}},
        {"<style>a>b{color:red}</STYLE>t", {"<STYLE>", "</STYLE>", "[t ]"}},
        // A script left open swallows the rest of the page, as in a browser.
        {"<script>x<y<a href=z>t", {"<SCRIPT>"}},
        // Title and text area contents are text, whatever markup they seem to hold.
        {"<title>A <b> &amp; B</title><p>", {"<TITLE>", "[A <b> & B]", "</TITLE>", "<P>"}},
        {"<textarea><a href=x>T</a></textarea>", {"<TEXTAREA>", "[<a href=x>T</a>]", "</TEXTAREA>"}},
        // Only those elements: other names starting alike are ordinary.
        {"<scripts>a<b>", {"<SCRIPTS>", "[a]", "<B>"}},
        {"<script>a</style>b</script>", {"<SCRIPT>", "</SCRIPT>"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokenize(c.page), c.tokens) << c.page;
}

TEST(HTMLTokenizer, DecodesText) {
    struct Case {
        const char* raw;
        const char* text;
    } cases[] = {
        {"a\nb", "a b"},
        {"a   b \n c", "a b c"},      // runs of spaces collapse
        {"a\t\tb\r", "a\t\tb\r"},     // tabs and carriage returns stay
        {"x&nbsp;y&#160;z", "x y z"}, // both no-break spaces become spaces
        {"a&amp;b", "a&b"},
        {"&lt;b&gt;", "<b>"},
        {"&AMP;", "&"},     // the names of HTML, several in capitals too
        {"&Amp;", "&Amp;"}, // ... but names are case-sensitive
        {"&NotEqualTilde;&bigstar;&nbsp;", "\xE2\x89\x82\xCC\xB8\xE2\x98\x85 "},
        {"&#65;&#x41;&#X41;", "AAA"},
        {"&#65 b", "Ab"}, // a space ends the reference and is consumed
        // Leading zeros and codes past Latin-1 decode too; what names no character stays.
        {"&#0065; &#0183; &#1000; &#256; &#x2014; &#x0001F600;",
         "A \xC2\xB7 \xCF\xA8 \xC4\x80 \xE2\x80\x94 \xF0\x9F\x98\x80"},
        {"&#+65; &#-1; &#; &#x; &#xD800; &#1114112;", "&#+65; &#-1; &#; &#x; &#xD800; &#1114112;"},
        {"&rsquo;&hellip;&mdash;&apos;&euro;&middot;",
         "\xE2\x80\x99\xE2\x80\xA6\xE2\x80\x94'\xE2\x82\xAC\xC2\xB7"},
        {"&Rsquo; &unknown;", "&Rsquo; &unknown;"}, // names keep their letter case
        {"&amp;lt;", "&lt;"},                       // decoded once
        {"&foo &amp;", "&foo &"},
        {"& &#65;", "& A"},
        {"a&b&#66;", "a&bB"}, // a later "&" restarts the reference
        {"&#7;&#31;", "  "},  // control codes give a space
        {"&eacute;&#233;&#xE9;", "\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"&#150;&#128;", "\xE2\x80\x93\xE2\x82\xAC"}, // 128..159 as Windows-1252 gives them
        {"&#129;", "\xC2\x81"},                       // unassigned in Windows-1252: the C1 code itself
        {"&yuml;&quot;", "\xC3\xBF\""},
        {"&copy", "&copy"}, // no terminator, no reference
        // Long runs are read sixteen bytes at a time: what changes may sit on either side of a step.
        {"0123456789abcde  f", "0123456789abcde f"},
        {"0123456789abcdef  0123456789abcdef\n\nx", "0123456789abcdef 0123456789abcdef x"},
        {"0123456789abcd&amp;0123456789abcdef&#65;", "0123456789abcd&0123456789abcdefA"},
        {"a                                        b", "a b"},
        {"0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeHTMLText(c.raw), c.text) << c.raw;
}

TEST(HTMLTokenizer, AttributeReferencesDecodeWithoutTouchingSpaces) {
    EXPECT_EQ(DecodeHTMLReferences("/l/?a=1&amp;b=2"), "/l/?a=1&b=2");
    EXPECT_EQ(DecodeHTMLReferences("a  b\n"), "a  b\n");
}

// Tokens that are not one run of the page (a "<" dropped inside a tag, text on both sides of a
// stray ">") are put together apart from it; they must stay whole however many there are.
TEST(HTMLTokenizer, TokensPutTogetherStayWholeOnLongPages) {
    std::string page;
    Tokens expected;
    for (int k = 0; k < 2000; ++k) {
        const std::string n = std::to_string(k);
        page += "<sp<an id=" + n + ">text" + n + ">more" + n;
        expected.push_back("<SPAN|ID=" + n + ">");
        expected.push_back("<>");
        expected.push_back("[text" + n + "more" + n + (k == 1999 ? " ]" : "]"));
    }
    EXPECT_EQ(Tokenize(page), expected);
}

// One parser reads page after page, as a search thread does: each page gives its own tokens only.
TEST(HTMLTokenizer, AParserKeptForTheNextPageGivesThatPagesTokens) {
    THTMLParser parser;
    const std::string first = "<b>x>y<i>";
    const std::string second = "<A HREF=\"u\">T";
    parser.Data = first.data();
    parser.Size = first.size();
    parser.Execute();
    EXPECT_EQ(Lines(parser), (Tokens{"<B>", "<>", "[xy]", "<I>"}));
    parser.Data = second.data();
    parser.Size = second.size();
    parser.Execute();
    EXPECT_EQ(Lines(parser), (Tokens{"<A|HREF=u>", "[T ]"}));
    EXPECT_EQ(parser.Tokens[0].Name(), "A");
    EXPECT_TRUE(parser.Tokens[0].NameIs("A"));
    EXPECT_FALSE(parser.Tokens[0].NameIs("ABBR"));
}

} // namespace
