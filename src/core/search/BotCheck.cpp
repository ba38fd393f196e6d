// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/BotCheck.h"

#include <algorithm>
#include <string_view>

#include "core/search/HTMLPars.h"

// The list is built once, on first use. Marker texts must already be lower case with single
// spaces, since only the page side is folded.
const std::vector<TEmptyPageMarker>& EmptyPageMarkers() {
    using K = TEmptyPage;
    static const std::vector<TEmptyPageMarker> markers = {
        // bot checks: words a visitor reads
        {K::Blocked, "unusual traffic"},
        {K::Blocked, "bots use"},
        {K::Blocked, "one last step"},
        {K::Blocked, "verify you are human"},
        {K::Blocked, "verify that you are human"},
        {K::Blocked, "verifying you are human"},
        {K::Blocked, "verifying your request"},
        {K::Blocked, "prove you are human"},
        {K::Blocked, "prove you're human"},
        {K::Blocked, "are you a robot"},
        {K::Blocked, "not a robot"},
        {K::Blocked, "made by a human"},
        {K::Blocked, "automated queries"},
        {K::Blocked, "automated requests"},
        {K::Blocked, "solve the challenge"},
        {K::Blocked, "complete the following challenge"},
        {K::Blocked, "enter the characters you see below"},
        // bot checks: markup of challenge forms and services
        {K::Blocked, "<title>captcha"},
        {K::Blocked, "<title>just a moment..."},
        {K::Blocked, "g-recaptcha"},
        {K::Blocked, "h-captcha"},
        {K::Blocked, "captcha-form"},
        {K::Blocked, "challenge-form"},
        {K::Blocked, "cf-chl-"},
        // country blocks
        {K::Blocked, "not yet available in your country", true},
        {K::Blocked, "not available in your country", true},
        // the engine's own word that nothing matched
        {K::NoResults, "mw-search-nonefound"},
        {K::NoResults, "no results found", true},
        {K::NoResults, "did not match any", true},
        {K::NoResults, " 0 results for", true},
        {K::NoResults, "we couldn't find any"},
        {K::NoResults, "we couldn\u2019t find any"},
        {K::NoResults, "\u627e\u5230\u76f8\u5173\u7ed3\u679c\u7ea60\u4e2a"}, // "about 0 results found"
        {K::NoResults,
         "\u043d\u0438\u0447\u0435\u0433\u043e \u043d\u0435 \u043d\u0430\u0439\u0434\u0435\u043d\u043e"},
        {K::NoResults,
         "\u043d\u0438\u0447\u0435\u0433\u043e \u043d\u0435 \u043d\u0430\u0448\u043b\u043e\u0441\u044c"},
        // results fetched and drawn by scripts: application shells and their data
        {K::NeedsBrowser, "ytinitialdata"},
        {K::NeedsBrowser, "[\"d.js\""},
        {K::NeedsBrowser, "/d.js?q="},
        {K::NeedsBrowser, "/_next/static/"},
        {K::NeedsBrowser, "please enable javascript"},
        {K::NeedsBrowser, "you need to enable javascript"},
        {K::NeedsBrowser, "javascript is required"},
        {K::NeedsBrowser, "requires javascript"},
        {K::NeedsBrowser, "javascript is disabled"},
    };
    return markers;
}

namespace {
// Only the page side is lower-cased, so `word` must be lower case. `at` may be at most
// page.size(), otherwise the size difference wraps around. Callers pass a position inside the
// page, or one past a '<' in it.
bool StartsWithNoCase(std::string_view page, size_t at, std::string_view word) {
    if (page.size() - at < word.size())
        return false;
    for (size_t k = 0; k < word.size(); ++k) {
        const char c = page[at + k];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != word[k])
            return false;
    }
    return true;
}

// Where the markup at `at` (a '<') ends: after the tag, or after the whole element for scripts
// and styles, whose contents nobody reads.
size_t SkipMarkup(std::string_view page, size_t at) {
    // A script or style element is skipped up to the first "</" that starts its own closing tag,
    // matched without regard to case. For example, "<script>a<b</script>x" resumes at "x". Without
    // a closing tag, the rest of the page is skipped.
    for (std::string_view element : {"script", "style"}) {
        if (!StartsWithNoCase(page, at + 1, element))
            continue;
        const std::string close = "</" + std::string(element);
        size_t end = at;
        while ((end = page.find("</", end + 1)) != std::string::npos && !StartsWithNoCase(page, end, close))
            ;
        at = end == std::string::npos ? page.size() : end;
        break;
    }
    // An unclosed tag swallows the rest of the page.
    const size_t close = page.find('>', at);
    return close == std::string::npos ? page.size() : close + 1;
}

// The page lower-cased with blanks folded; as a reader sees it (markup as blanks) when asked.
std::string FoldedText(std::string_view page, bool asRead) {
    std::string text;
    text.reserve(page.size());
    bool blank = false;
    for (size_t i = 0; i < page.size(); ++i) {
        char c = page[i];
        if (asRead && c == '<') {
            // The index is set to one before the end because the loop's ++i steps onto it. The
            // markup counts as a blank, so words on either side of a tag stay apart.
            i = SkipMarkup(page, i) - 1;
            c = ' ';
        }
        // Only the exact lower-case "&nbsp;" is folded. Other references stay as written.
        if (c == '&' && page.compare(i, 6, "&nbsp;") == 0) {
            i += 5;
            c = ' ';
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!blank)
                text.push_back(' ');
            blank = true;
            continue;
        }
        blank = false;
        // Only ASCII letters are lower-cased. UTF-8 bytes pass through unchanged, so non-ASCII
        // markers must match the page's own case.
        text.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return text;
}
} // namespace

namespace {
// Does the page hold an anchor with a link, markup read as the tokenizer reads it?
bool HasAnchor(std::string_view page) {
    // The raw page is tokenized here. Any A tag with an HREF parameter counts, whatever its value.
    THTMLParser tokenizer(page.data(), page.size());
    tokenizer.Execute();
    for (const THTMLItem& token : tokenizer.Tokens)
        if (token.IsTag() && token.NameIs("A"))
            for (const THTMLParam& param : token.Params())
                if (param.NameIs("HREF"))
                    return true;
    return false;
}
} // namespace

TEmptyPage ClassifyEmptyPage(std::string_view page) {
    // Both foldings are made once per page. Markers with asRead search the reader's text, and the
    // others search the folded markup, scripts included.
    const std::string markup = FoldedText(page, false);
    const std::string read = FoldedText(page, true);
    auto found = [&](TEmptyPage kind) {
        return std::any_of(
            EmptyPageMarkers().begin(), EmptyPageMarkers().end(), [&](const TEmptyPageMarker& m) {
                return m.kind == kind && (m.asRead ? read : markup).find(m.text) != std::string::npos;
            });
    };
    // The loop order sets precedence. For example, a page holding both "unusual traffic" and
    // "ytinitialdata" is Blocked.
    for (TEmptyPage kind : {TEmptyPage::Blocked, TEmptyPage::NoResults, TEmptyPage::NeedsBrowser})
        if (found(kind))
            return kind;
    // Without any marker, a page with a linked anchor is Unknown and anything else is Empty, a
    // blank page included.
    return HasAnchor(page) ? TEmptyPage::Unknown : TEmptyPage::Empty;
}

bool LooksLikeBotCheck(const std::string& page) {
    // This runs the full classification, including the tokenizer when no marker matches.
    return ClassifyEmptyPage(page) == TEmptyPage::Blocked;
}

std::string EmptyPageMessage(TEmptyPage kind) {
    switch (kind) {
    case TEmptyPage::Blocked:
        return kBotCheckMessage;
    case TEmptyPage::NeedsBrowser:
        return kNeedsBrowserMessage;
    case TEmptyPage::NoResults:
        return kNoResultsMessage;
    case TEmptyPage::Empty:
        return kEmptyPageMessage;
    case TEmptyPage::Unknown:
        break;
    }
    // Unknown yields an empty string, so the caller can tell that no reason was found.
    return {};
}
