// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/report/HTMLResult.h"

#include <QString>
#include <set>

#include "core/session/RecordGrouping.h"
#include "core/shell/DateUtil.h"
#include "core/shell/SafeText.h"
#include "core/shell/finder_utils.h"

const char* const THTMLResult::kMakerURL = "https://questrel.tarnwell.net/";
const char* const THTMLResult::kSupportMail = "support@tarnwell.net";

namespace {
// These are the report's opening lines, one array element per output line, and AddHeader fills
// every <*NAME*> placeholder in each. Toggle() flips the display of every table titled
// "Description", which is each record's detail table in kRecord. It is reached through a button
// that the second script writes only for a user agent naming MSIE on Windows whose digit after
// "MSIE " is above 3.
const char* const kHeader[] = {
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">",
    "<HTML>",
    "<HEAD>",
    "<TITLE> <*TITLE*> </TITLE>",
    "<META NAME=\"Generator\" CONTENT=\"Questrel <https://questrel.tarnwell.net/> generated report\">",
    "<META NAME=\"Keywords\" CONTENT=\"<*KEYWORDS*>\">",
    "<META NAME=\"Description\" CONTENT=\"<*MAINDESCRIPTION*>\">",
    "<STYLE>",
    "A:link {color: <*LINKCOLOR*>;} A:Visited {color: <*VLINKCOLOR*>;}",
    "A:hover {color: red;} A:active {color: green; background: #FFD700}",
    "</STYLE>",
    "</HEAD>",
    "<SCRIPT LANGUAGE=\"JavaScript\">",
    "function Toggle() {",
    "  var tables = document.getElementsByTagName(\"TABLE\");",
    "  var button = document.getElementById(\"toggler\");",
    "  var display = \"\";",
    "  if (button.value == \"Hide details\") { display = \"none\"; button.value = \"Show details\"; }",
    "  else { display = \"\"; button.value = \"Hide details\"; }",
    "  for (var i = 0; i < tables.length; i++)",
    "    if (tables[i].title == \"Description\") tables[i].style.display = display;",
    "}",
    "</SCRIPT>",
    "",
    // One template line, split for width. NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
    "<BODY BGCOLOR=<*BGCOLOR*> TEXT=<*TEXTCOLOR*> LINK=<*LINKCOLOR*> VLINK=<*VLINKCOLOR*> "
    "LINK=<*ALINKCOLOR*>>",
    "<TABLE>",
    "<TR>",
    "<TD>",
    "<SMALL><*KEYWORDSCAPTION*></SMALL>",
    "<STRONG><*KEYWORDS*></STRONG>",
    "<BR>",
    "<SMALL><*CATEGORYCAPTION*></SMALL>",
    "<STRONG><*CATEGORY*></STRONG>",
    "<BR>",
    "<SMALL><*PACKAGECAPTION*></SMALL>",
    "<STRONG><*PACKAGE*></STRONG>",
    "<BR>",
    "<SMALL><*FOUNDDOCCOUNTCAPTION*></SMALL>",
    "<STRONG><*FOUNDDOCCOUNT*></STRONG>",
    "<BR>",
    "<SMALL><*DATECAPTION*></SMALL>",
    "<STRONG><*DATE*></STRONG>",
    "<BR>",
    "<SMALL><*MAINDESCRIPTIONCAPTION*></SMALL>",
    "<STRONG><*MAINDESCRIPTION*></STRONG>",
    "</TD>",
    "</TR>",
    "<TR>",
    "<TD>",
    "<SCRIPT LANGUAGE=\"JavaScript\">",
    "var ua = navigator.userAgent; var at = ua.indexOf(\"MSIE \");",
    "if (at >= 0 && ua.indexOf(\"Windows\") >= 0 && parseInt(ua.charAt(at + 5)) > 3)",
    ("  document.write('<P><INPUT TYPE=button VALUE=\"Hide details\" ID=\"toggler\" ACCESSKEY=\"s\" "
     "ONCLICK=\"Toggle()\"></P>');"),
    "</SCRIPT>",
    "</TD>",
    "</TR>",
    "</TABLE>",
};

// One record's lines, filled by AddRecord. The two anchor strings must stay exactly as they are,
// since AddRecord removes them by their text for links that are not linkable. The second table's
// "Description" title is what Toggle() hides.
const char* const kRecord[] = {
    "<TABLE>",
    "<TR>",
    "<TD>",
    "<STRONG>",
    "<*CURRENTINDEX*> <A HREF='<*LINK*>'><*SHORTDESCRIPTION*></A>",
    "</STRONG>",
    "</TD>",
    "</TR>",
    "</TABLE>",
    "",
    "<TABLE TITLE=\"Description\">",
    "<TR>",
    "<TD>",
    "<BLOCKQUOTE>",
    "<*DESCRIPTION*>",
    "<B><SMALL>",
    "<*DOCSIZE*>",
    "<*FOUNDBY*>",
    "<*SCORE*>",
    "<*DATE*>",
    "</SMALL></B>",
    "<A HREF=\"<*LINK*>\"><*LINK*></A>",
    "<BR>",
    "<*OTHERLINKS*>",
    "</BLOCKQUOTE>",
    "</TD>",
    "</TR>",
    "</TABLE>",
};

// AddFooter copies these as they are; they hold no placeholders.
const char* const kFooter[] = {
    "<SMALL>",
    "Thanks for using Questrel!",
    "<br>",
    ("Questrel is made by Tarnwell. Visit <A "
     "HREF=\"https://questrel.tarnwell.net/\">questrel.tarnwell.net</A> "
     "for news and engine packages."),
    "Reports are generated from your own session; the links point to the sites the engines found.",
    "</SMALL>",
    "</BODY>",
    "</HTML>",
};

} // namespace

// Copies the display and colour settings one by one; nothing else of the settings goes into the
// report options.
TReportOptions TReportOptions::From(const TFinderOpts& o) {
    TReportOptions r;
    r.MarkKeywords = o.MarkKeywords;
    r.ViewScore = o.ViewScore;
    r.ViewDate = o.ViewDate;
    r.ViewSearchEngine = o.ViewSearchEngine;
    r.ViewDocSize = o.ViewDocSize;
    r.ViewFullDescription = o.ViewFullDescription;
    r.ViewLinks = o.ViewLinks;
    r.HTMLBgColor = o.HTMLBgColor;
    r.HTMLALinkColor = o.HTMLALinkColor;
    r.HTMLVLinkColor = o.HTMLVLinkColor;
    r.HTMLTextColor = o.HTMLTextColor;
    r.HTMLLinkColor = o.HTMLLinkColor;
    r.HTMLKeywordColor = o.HTMLKeywordColor;
    r.HTMLBackgroundKeywordColor = o.HTMLBackgroundKeywordColor;
    return r;
}

// Works byte by byte. The bytes of a multi-byte UTF-8 character never equal these ASCII signs, so
// they pass unchanged. Both quote kinds are escaped because values go into HREF attributes in
// single quotes (the title anchor) and in double quotes. Example: a<b & "c" becomes a&lt;b &amp;
// &quot;c&quot;.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// m_texts may be empty; every interface text is then "".
THTMLResult::THTMLResult(TReportOptions options, TInterfaceText texts)
    : m_opts(options), m_texts(std::move(texts)) {}

std::string THTMLResult::text(int number) const {
    return m_texts ? m_texts(number) : std::string();
}

// An unknown size reads "N/A" in the interface language.
std::string THTMLResult::sizeText(int32_t bytes) const {
    // Example: 2048 bytes goes to FormatSize. 0 or -1 takes text 2064, escaped, and falls back to
    // FormatSize only when that text is empty, as it is without texts.
    const std::string unknown = bytes > 0 ? std::string() : text(2064);
    return unknown.empty() ? FormatSize(bytes) : HtmlEscape(unknown);
}

// The separator follows every line, the last one included.
std::string THTMLResult::Text(const std::string& separator) const {
    std::string out;
    for (const std::string& l : m_lines) {
        out += l;
        out += separator;
    }
    return out;
}

// orEmpty puts text 544 in place of an empty field and then escapes the result. The colours come
// from ColorToHex and are not escaped.
void THTMLResult::AddHeader() {
    const std::string empty = text(544);
    auto orEmpty = [&](const std::string& v) { return HtmlEscape(v.empty() ? empty : v); };
    const std::string keywords = orEmpty(Keywords), category = orEmpty(Category), package = orEmpty(Package),
                      description = orEmpty(MainDescription);
    const std::pair<const char*, std::string> fills[] = {
        {"<*TITLE*>", HtmlEscape(text(545)) + " &quot;" + keywords + "&quot;"},
        {"<*BGCOLOR*>", ColorToHex(m_opts.HTMLBgColor)},
        {"<*ALINKCOLOR*>", ColorToHex(m_opts.HTMLALinkColor)},
        {"<*VLINKCOLOR*>", ColorToHex(m_opts.HTMLVLinkColor)},
        {"<*TEXTCOLOR*>", ColorToHex(m_opts.HTMLTextColor)},
        {"<*LINKCOLOR*>", ColorToHex(m_opts.HTMLLinkColor)},
        {"<*KEYWORDSCAPTION*>", HtmlEscape(text(546))},
        {"<*MAINDESCRIPTIONCAPTION*>", HtmlEscape(text(547))},
        {"<*DATECAPTION*>", HtmlEscape(text(548))},
        {"<*FOUNDDOCCOUNTCAPTION*>", HtmlEscape(text(549))},
        {"<*CATEGORYCAPTION*>", HtmlEscape(text(550))},
        {"<*PACKAGECAPTION*>", HtmlEscape(text(551))},
        {"<*KEYWORDS*>", keywords},
        {"<*MAINDESCRIPTION*>", description},
        {"<*DATE*>", HtmlEscape(DateText)},
        {"<*FOUNDDOCCOUNT*>", HtmlEscape(FoundDocCount)},
        {"<*CATEGORY*>", category},
        {"<*PACKAGE*>", package},
    };
    // Every placeholder is tried on every line and replaced wherever it occurs. <*KEYWORDS*> and
    // <*MAINDESCRIPTION*> each appear both in a META tag and in the body, and a line without
    // placeholders stays unchanged.
    for (const char* templ : kHeader) {
        std::string line = templ;
        for (const auto& [placeholder, value] : fills)
            ReplaceAll(line, placeholder, value);
        m_lines.push_back(line);
    }
}

namespace {
// A record's link becomes a clickable anchor only when it is a web or FTP address, or a local
// file of a local record; anything else (a script or data address) is written as text.
bool IsLinkable(const TEntryRec& record) {
    if (IsWebLink(record.Link))
        return true;
    const std::string scheme = LinkScheme(record.Link);
    return record.LocalFile && (scheme.empty() || scheme == "file");
}
} // namespace

void THTMLResult::AddRecord(int index, bool showIndex, const TEntryRec& record) {
    // The link is escaped once and serves as both the HREF and the visible text.
    const std::string link = HtmlEscape(record.Link);
    const bool linkable = IsLinkable(record);
    std::string description;
    // Escaping, or highlighting (which escapes too), comes before \r becomes <BR>, so the inserted
    // tags stay markup.
    if (m_opts.ViewFullDescription) {
        description =
            m_opts.MarkKeywords ? HighlightKeywords(record.Description) : HtmlEscape(record.Description);
        ReplaceAll(description, "\r", "<BR>");
        description += "<BR>";
    }
    std::string otherLinks;
    if (m_opts.ViewLinks) {
        const std::string list = ExtractLinks(record.Description);
        size_t start = 0;
        for (size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1) {
            const std::string found = list.substr(start, comma - start);
            // The record's own link is already shown, so it is skipped here, as are empty items.
            if (found.empty() || found == record.Link)
                continue;
            // Addresses IsWebLink accepts become anchors; the rest are written as escaped text.
            otherLinks += IsWebLink(found)
                              ? "<A HREF=\"" + HtmlEscape(found) + "\">" + HtmlEscape(found) + "</A><BR>"
                              : HtmlEscape(found) + "<BR>";
        }
    }
    // Every value is built before filling. A view option that is off gives "", which empties its
    // placeholder. With showIndex, index 7 reads "[7]".
    const std::pair<const char*, std::string> fills[] = {
        {"<*CURRENTINDEX*>", showIndex ? "[" + std::to_string(index) + "]" : std::string()},
        {"<*SHORTDESCRIPTION*>",
         m_opts.MarkKeywords ? HighlightKeywords(record.Title) : HtmlEscape(record.Title)},
        {"<*LINK*>", link},
        {"<*SCORE*>", m_opts.ViewScore
                          ? HtmlEscape(text(554)) + " = " + std::to_string(record.Score) + "%<BR>"
                          : std::string()},
        {"<*DATE*>", m_opts.ViewDate
                         ? HtmlEscape(text(555)) + " : " + HtmlEscape(ShortDateText(record.Date)) + "<BR>"
                         : std::string()},
        {"<*FOUNDBY*>", m_opts.ViewSearchEngine
                            ? HtmlEscape(text(556)) + " : " + HtmlEscape(record.Source) + "<BR>"
                            : std::string()},
        {"<*DOCSIZE*>", m_opts.ViewDocSize ? HtmlEscape(text(702)) + " : " + sizeText(record.DocSize) + "<BR>"
                                           : std::string()},
        {"<*DESCRIPTION*>", description},
        {"<*OTHERLINKS*>", otherLinks},
    };
    for (const char* templ : kRecord) {
        std::string line = templ;
        // This runs on the unfilled template, before the fills. The anchor markup is swapped for
        // its bare placeholder, so an unlinkable link shows as plain text. These strings must
        // match kRecord exactly, or the anchor stays.
        if (!linkable) {
            ReplaceAll(line, "<A HREF='<*LINK*>'><*SHORTDESCRIPTION*></A>", "<*SHORTDESCRIPTION*>");
            ReplaceAll(line, "<A HREF=\"<*LINK*>\"><*LINK*></A>", "<*LINK*>");
        }
        for (const auto& [placeholder, value] : fills) {
            // Values are escaped, so a value can no longer hold a later placeholder's text.
            ReplaceAll(line, placeholder, value);
        }
        m_lines.push_back(line);
    }
}

void THTMLResult::AddFooter() {
    for (const char* line : kFooter)
        m_lines.push_back(line);
}

std::string THTMLResult::ExtractLinks(const std::string& input) {
    static const char* const schemes[] = {"http:", "file:",     "mailto:", "ftp:",  "https:", "gopher:",
                                          "nntp:", "prospero:", "telnet:", "news:", "wais:"};
    std::string text = input;
    const size_t b = text.find_first_not_of(' ');
    // Trims spaces at both ends only; an input of nothing but spaces becomes empty.
    text = b == std::string::npos ? std::string() : text.substr(b, text.find_last_not_of(' ') - b + 1);
    std::string out;
    for (const char* scheme : schemes) {
        // Each search starts again from 0, so erasing each address found is what ends the loop. It
        // also keeps a later scheme from finding text inside an address already taken.
        for (size_t at; (at = text.find(scheme)) != std::string::npos;) {
            size_t end = at;
            // An address runs up to a space, comma, angle bracket, double quote, CR, LF or the end
            // of the text. A scheme sign holds none of these, so an address is never empty.
            while (end < text.size() && std::string(" ,<>\"\r\n").find(text[end]) == std::string::npos)
                ++end;
            out.append(text, at, end - at);
            out += ',';
            text.erase(at, end - at);
        }
    }
    return out;
}

// Splits the lower-cased Keywords at spaces. Runs of spaces give no empty words, and the set drops
// repeats.
std::string THTMLResult::markKeywords(const std::string& input) const {
    std::set<std::string> words;
    const std::string keywords = LowerText(Keywords);
    size_t start = 0;
    while (start <= keywords.size()) {
        size_t end = keywords.find(' ', start);
        if (end == std::string::npos)
            end = keywords.size();
        if (end > start)
            words.insert(keywords.substr(start, end - start));
        start = end + 1;
    }
    if (words.empty())
        return input;
    // Marks are set per character position of the lower-cased text, so overlapping words merge.
    const QString original = QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size()));
    const QString lower = original.toLower();
    std::vector<bool> marked(static_cast<size_t>(original.size()), false);
    // Lower-casing can change a string's length. Positions found in `lower` would then not fit
    // `original`, so the text comes back unmarked.
    if (lower.size() != original.size())
        return input;
    // Whole words only: "me" marks "me" and "Me," but not the "me" of "formed".
    auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (const std::string& w : words) {
        const QString word = QString::fromStdString(w);
        // Each search restarts one past the last hit, so overlapping hits are found as well.
        for (qsizetype at = lower.indexOf(word); at >= 0; at = lower.indexOf(word, at + 1)) {
            const qsizetype end = at + word.size();
            // A word that begins or ends with a non-word character needs no boundary on that side.
            // Example: the keyword "c++" matches in "c++," because the check on its end side is
            // skipped.
            const bool startsWord = at == 0 || !wordChar(word.front()) || !wordChar(lower[at - 1]);
            const bool endsWord = end == lower.size() || !wordChar(word.back()) || !wordChar(lower[end]);
            if (!startsWord || !endsWord)
                continue;
            for (qsizetype k = at; k < end; ++k)
                marked[static_cast<size_t>(k)] = true;
        }
    }
    QString out;
    // Each run of marked characters gets one opening mark before its first character and one
    // closing mark after its last. Example: keywords "new york" on "New York" give two runs, since
    // the space between them is unmarked.
    for (qsizetype i = 0; i < original.size(); ++i) {
        const bool starts = marked[static_cast<size_t>(i)] && (i == 0 || !marked[static_cast<size_t>(i - 1)]);
        const bool ends = marked[static_cast<size_t>(i)] &&
                          (i + 1 == original.size() || !marked[static_cast<size_t>(i + 1)]);
        // Characters 17 and 18 pass HtmlEscape unchanged, which lets escapeMarked find them after
        // escaping.
        if (starts)
            out += QChar(17);
        out += original[i];
        if (ends)
            out += QChar(18);
    }
    return out.toStdString();
}

std::string THTMLResult::escapeMarked(const std::string& marked) const {
    // The text is escaped first and the markers swapped afterwards, so the inserted FONT tags are
    // not escaped. 17 opens a FONT with the keyword colour and background, and 18 closes it; both
    // are single bytes in UTF-8.
    std::string escaped = HtmlEscape(marked);
    ReplaceAll(escaped, "\x11",
               "<FONT COLOR=" + ColorToHex(m_opts.HTMLKeywordColor) +
                   " STYLE=background:" + ColorToHex(m_opts.HTMLBackgroundKeywordColor) + ">");
    ReplaceAll(escaped, "\x12", "</FONT>");
    return escaped;
}

// Used in place of HtmlEscape when MarkKeywords is set; its result comes back already escaped.
std::string THTMLResult::HighlightKeywords(const std::string& text) const {
    return escapeMarked(markKeywords(text));
}
