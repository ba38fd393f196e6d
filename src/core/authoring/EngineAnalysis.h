// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine editor's work that needs no window: turning a request the browser was about to send
// into a query template, fetching a page, proposing link exclusions from a search page, and the
// test run of an engine on a result page.

#include <functional>
#include <string>
#include <vector>

#include "core/engines/DataFormats.h"
#include "core/search/HttpClient.h"
#include "core/shell/finderOptsUnit.h"

// A request captured while recording, turned into the engine's query.
struct TCapturedScript {
    bool Found = false; // the control word occurs in the request
    bool Post = false;
    std::string Script;
    std::string Params;
};

// Finds the control word (letter case ignored) in the query values of a GET address, or in the
// form fields of a POST body, whether percent-encoded or with "+" for blanks, and puts the macro
// in its place. Everything else in the request keeps its bytes and letter case. A relative
// address is taken relative to `mainUrl`. Not found: Found is false and Script/Params empty.
TCapturedScript CaptureScript(const std::string& url, const std::string& postBody,
                              const std::string& controlWord, const std::string& mainUrl);

// True when the engine's query carries the keywords macro (in Params for a POST, else in Script).
bool ScriptHasMacro(const TEngine& engine);

// The address of a query: blanks left in it go out as "+" in the query part and as "%20" in the
// path; the letter case is kept.
std::string RequestUrlWithBlanks(const std::string& url);

// The request of an engine's test run with the keywords (encoded as a search encodes them).
THttpRequest BuildTestRequest(const TEngine& engine, const std::string& keywords,
                              const TFinderOpts& settings);
// A plain page request (the search page of the initial analysis), with the settings' proxy,
// deadlines and size cap.
THttpRequest BuildPageRequest(const std::string& url, const std::string& postBody, bool post,
                              const TFinderOpts& settings);

struct TDownloadOutcome {
    bool Ok = false;
    // Why it failed: a numbered interface text (997 nothing received, 999 timed out or stopped),
    // or 0 and `Message` (a status other than 200, a network failure, a page over the size cap).
    int MessageNumber = 0;
    std::string Message;
    std::string Page; // the bytes received, whatever the outcome
    // The page as a search reads it (UTF-8, decoded from the answer's charset) and the address
    // it came from, once downloaded.
    std::string Text;
    std::string Address;
};

// Fetches one page; blocks the calling thread in the client until the answer, a deadline or
// the client's Abort(). Only a complete answer with status 200 counts as downloaded.
TDownloadOutcome DownloadPage(THttpClient& client, const THttpRequest& request);

// The word a link proposes for exclusion: its host for an absolute link, its first path segment,
// the address of a mail link, the file name of a link to a page beside the current one.
std::string ExtractLinkWord(const std::string& link);

// The exclusion line that drops `link`: the link as the parser compares links (decoded, lower
// case, blanks as "%20").
std::string ExclusionForLink(const std::string& link);

// "best SEARCH; engine" -> "Best Search; Engine".
std::string DescriptionFromTitle(const std::string& title);

struct TPageAnalysis {
    std::vector<std::string> Exclusions; // ends with "cgi-bin"
    std::string Description;             // from the page's title
};

// The initial analysis of a search page (in UTF-8, as a search reads it): one proposal per link
// word outside scripts (no page files, no duplicates), and the description made from the title.
// Where the page holds result blocks (the address of a result page was given), the hosts of the
// results the reader by structure finds there are never proposed: excluding them would drop the
// engine's results.
// `step` (when given) is told before each of the page's items how many are done out of how many,
// and once more at the end; false from it ends the walk there, with the proposals found so far.
using TAnalysisStep = std::function<bool(size_t done, size_t total)>;
TPageAnalysis AnalyseSearchPage(const std::string& page, const std::string& pageAddress = {},
                                const TAnalysisStep& step = {});

struct TTestResult {
    std::string Link;
    std::string Title;
    std::string Description;
    // The anchor of the page the result came from: the first anchor to the result's link after
    // the previous result's. Its number counts the page's anchors with a link from 1 (0: none
    // found); its offset is where its "<" stands in the page (npos: the tag could not be placed).
    int AnchorNumber = 0;
    size_t AnchorOffset = std::string::npos;
    std::string AnchorTag; // the tag's text between "<" and ">"
};

// The results an engine picks out of a result page, as a search would, each with the anchor it
// came from (false: the page cannot be parsed at all).
bool ParseTestPage(const TEngine& engine, const std::string& keywords, const std::string& page,
                   std::vector<TTestResult>& results);

// The attribute that marks a result's anchor in a page copy; its value is the result's number
// (from 1).
inline constexpr char kResultAnchorAttribute[] = "data-questrel-result";

// A copy of `page` in which the anchor of each placed result carries kResultAnchorAttribute.
// Nothing else of the page changes.
std::string MarkResultAnchors(const std::string& page, const std::vector<TTestResult>& results);
