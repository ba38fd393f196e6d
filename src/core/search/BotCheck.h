// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tells why an engine's page gave no result: the engine took the visitor for a robot (CAPTCHA
// forms, "unusual traffic" notices, challenge pages, a country block), the page builds its
// results with scripts a simple client does not run, or the engine found nothing. Consulted only
// for pages that yielded no result, so that the engine reports the reason instead of
// "0 results were found".

#include <string>
#include <string_view>
#include <vector>

// The message an engine ends with when its page is a bot check or a block.
inline constexpr const char* kBotCheckMessage = "Blocked by the engine (bot check)";
// ... when its results are built by scripts in a browser.
inline constexpr const char* kNeedsBrowserMessage = "This engine needs a browser";
// ... when the engine says it found nothing.
inline constexpr const char* kNoResultsMessage = "The engine found nothing";
// ... when its page holds nothing at all: no text, or not one link.
inline constexpr const char* kEmptyPageMessage = "The engine's page was empty";
// An engine whose own rules no longer fit its page, read by the page's structure instead.
inline constexpr const char* kLayoutChangedMessage = "page layout changed \u2014 read by structure";

enum class TEmptyPage { Unknown, Blocked, NeedsBrowser, NoResults, Empty };

struct TEmptyPageMarker {
    TEmptyPage kind;
    std::string text; // lower case; a run of blanks stands for any run of blanks
    // Matched against the text as a reader sees it (no markup, no scripts): pages with results
    // carry some of these words in their script strings.
    bool asRead = false;
};

// Every marker of every kind. Extend here. A page with markers of several kinds is taken as
// blocked before found-nothing before needs-a-browser: challenge pages carry scripts too, and an
// answer that says it found nothing is the engine's own word.
const std::vector<TEmptyPageMarker>& EmptyPageMarkers();

// Compares lower-cased, with runs of blanks (and "&nbsp;") taken as one space. A page without
// any of the markers that is blank or holds no anchor at all is Empty.
TEmptyPage ClassifyEmptyPage(std::string_view page);
bool LooksLikeBotCheck(const std::string& page);
// The engine's closing message for a kind (empty for Unknown).
std::string EmptyPageMessage(TEmptyPage kind);
