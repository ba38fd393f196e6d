// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turns one downloaded result page into (link, title, description) results: an anchor whose link
// survives the engine's exclusions, its text as the title, the text after it as the description.

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/engines/DataFormats.h"
#include "core/search/HTMLPars.h"

class TResultParser {
public:
    // Set by the caller before Prepare().
    std::string BaseURL; // the engine's MainURL; empty for file import
    // The address the page came from; relative links are read against it (or against the
    // page's own <base href>), else against BaseURL.
    std::string PageAddress;
    std::string ScriptBase; // the engine's Script + "?"; Prepare() keeps it up to its first "?"
    std::string Keywords;   // as typed
    bool SearchOnServer = false;
    bool FilterByExt = false;
    bool ExcludeExtMode = false;
    bool ExcludeLinks = false;
    bool OnlyLink = false;
    std::string LinksExt;
    std::vector<std::string> ExcludedLinks;
    // When not empty, only links holding one of these (lower case) are results.
    std::vector<std::string> IncludedLinks;
    // When not empty, only anchors marked by one of these (lower case) are results: found in the
    // anchor's tag or in a tag between the last visible text and the anchor (its heading, its
    // result block).
    std::vector<std::string> ResultMarks;
    // Told of an anchor's link passed over because it is not a web link (file:, mailto:, a link
    // relative to an unknown page); the same link may be told more than once.
    std::function<void(const std::string& link)> OnNotWebLink;
    const char* PageData = nullptr; // not copied; must outlive the parser's use
    size_t PageSize = 0;

    // The current result after FindNext() returned true.
    std::string Link;
    std::string Title;
    std::string Description;

    // Sets the parser up for the page; false when the page holds nothing usable.
    bool Prepare();
    // Finds the next result; false at the end of the page (or on a malformed link escape).
    bool FindNext();
    // How much of the prepared page FindNext has read: `done` of `total` tokens.
    size_t TokensRead() const { return Cursor; }
    size_t TokenCount() const;

    // Steps of FindNext, open for tests and for the engine editor's trial run.
    // Link holds the href as it stands in the page; on true it holds the result link (letter
    // case and escapes kept), on false it is empty.
    bool NormalizeLink();
    bool MatchesKeywords(); // does a keyword occur in Title or Description?
    static bool IsDescription(const std::string& text);

    const std::vector<std::string>& Extensions() const { return ExtList; }

private:
    // Excluded: dropped by the engine's list of excluded links.
    enum class LinkOutcome { Accepted, Dropped, Excluded, Malformed };
    // NormalizeLink with a malformed "%" escape told apart: that ends the page.
    LinkOutcome FilterLink();
    void CollectDescription();
    bool LinksToCurrentResult(const THTMLItem& anchor);
    void TrackHiddenElement(const THTMLItem& tag);
    void NoteBaseAddress(const THTMLItem& base);
    bool PassesExtensionFilter() const;
    bool CarriesResultMark(const THTMLItem& tag) const;
    void RefreshDomain(); // m_lowerBaseURL, m_domain and m_bareDomain made from BaseURL

    std::string m_linkKey;  // the current Link lower-cased and decoded, as the tests see it
    std::string m_domainOf; // the BaseURL that m_domain and m_bareDomain were made from
    std::string m_domain;
    std::string m_bareDomain;
    std::string m_lowerBaseURL;
    std::string m_pageBase; // the page's <base href>, resolved, once met
    // Buffers kept from anchor to anchor, so that filtering a link allocates nothing once they
    // have grown: the href decoded, the candidate link and key, and the pending result's link
    // and key held aside while another anchor's link is filtered.
    std::string m_href;
    std::string m_candidateLink;
    std::string m_candidateKey;
    std::string m_heldLink;
    std::string m_heldKey;

    THTMLParser Tokenizer;
    size_t Cursor = 0;
    bool m_textBreak = false;    // a block element since the last text run: the next run starts a line
    bool m_marked = false;       // a tag since the last text run carried one of ResultMarks
    bool m_inOwnAnchor = false;  // inside an anchor to the current result while reading its description
    std::string m_hiddenElement; // the element the page hides, while inside it (upper case)
    int m_hiddenDepth = 0;
    std::vector<std::string> SkipStack;
    std::vector<std::string> ExtList;
    std::vector<size_t> m_markSearch;          // the character FindNoCase looks for in each of ResultMarks
    std::unordered_set<std::string> SeenLinks; // links already returned (lower-cased, decoded)
};

// Rules added to engines after their file format was fixed live in its reserved fields, so that
// files written before them load unchanged and older readers pass them over.
// IncludeLinks (Reserved1): fragments, one per line (CR LF separated), of which every result link
// holds one; empty for "any link that passes the other rules".
inline const std::string& IncludeLinksOf(const TEngine& engine) {
    return engine.Reserved1;
}
// ResultMarks (Reserved2): fragments of markup, one per line, of which a result anchor's tag or
// the tags right before it (since the last visible text) hold one; empty for "any anchor".
inline const std::string& ResultMarksOf(const TEngine& engine) {
    return engine.Reserved2;
}

// Sets the parser's fields from an engine exactly as the search thread does: ScriptBase = Script
// + "?", flags and extension list from the engine, ExcludedLinks = the lines of ExclLinks,
// IncludedLinks and ResultMarks = the non-empty lines of IncludeLinks and ResultMarks, lower-cased.
void SetupParserForEngine(TResultParser& parser, const TEngine& engine, const std::string& keywords);

// The lines of a CR LF separated list (a bare LF also ends a line); empty lines are kept.
std::vector<std::string> SplitExclLinks(const std::string& text);
