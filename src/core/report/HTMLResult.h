// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report generator: fills the header, record and footer templates from a folder and its
// records and from the view settings. Text from records is escaped for HTML; keywords are
// marked in titles and descriptions.

#include <functional>
#include <string>
#include <vector>

#include "core/session/Records.h"
#include "core/shell/finderOptsUnit.h"

// Looks up a numbered interface text (the language files live with the windows).
using TInterfaceText = std::function<std::string(int number)>;

// The view settings the report reads, taken from the settings object.
struct TReportOptions {
    bool MarkKeywords = true;
    bool ViewScore = true;
    bool ViewDate = true;
    bool ViewSearchEngine = true;
    bool ViewDocSize = true;
    bool ViewFullDescription = true;
    bool ViewLinks = true;
    TColor HTMLBgColor = 16777215;
    TColor HTMLALinkColor = 16711680;
    TColor HTMLVLinkColor = 255;
    TColor HTMLTextColor = 0;
    TColor HTMLLinkColor = 16711680;
    TColor HTMLKeywordColor = 255;
    TColor HTMLBackgroundKeywordColor = 65535;

    static TReportOptions From(const TFinderOpts& opts);
};

// Escapes &, <, >, " and ' for text and attribute values.
std::string HtmlEscape(const std::string& text);

class THTMLResult {
public:
    THTMLResult(TReportOptions options, TInterfaceText texts);

    std::string Keywords;
    std::string Category;
    std::string Package;
    std::string DateText;
    std::string MainDescription;
    std::string FoundDocCount;

    void AddHeader();
    void AddRecord(int index, bool showIndex, const TEntryRec& record);
    void AddFooter();
    void AddLine(const std::string& line) { m_lines.push_back(line); }

    // Escaped text with every keyword occurrence wrapped in the keyword colours.
    std::string HighlightKeywords(const std::string& text) const;
    // The further links of a description, each followed by ",".
    static std::string ExtractLinks(const std::string& text);

    const std::vector<std::string>& Lines() const { return m_lines; }
    // The lines joined with `separator`.
    std::string Text(const std::string& separator = "\r\n") const;

    // Where the product's and its maker's links point (the generator line, the footer).
    static const char* const kMakerURL;
    static const char* const kSupportMail;

private:
    std::string text(int number) const;
    std::string sizeText(int32_t bytes) const;
    // Marks keyword occurrences with the characters 17 and 18, on raw text.
    std::string markKeywords(const std::string& text) const;
    std::string escapeMarked(const std::string& marked) const;

    TReportOptions m_opts;
    TInterfaceText m_texts;
    std::vector<std::string> m_lines;
};
