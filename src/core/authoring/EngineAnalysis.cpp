// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/authoring/EngineAnalysis.h"

#include <QString>
#include <algorithm>
#include <string_view>

#include "core/search/HTMLPars.h"
#include "core/search/PageCharset.h"
#include "core/search/ResultParser.h"
#include "core/search/StructureReader.h"
#include "core/search/ThreadUnit.h"
#include "core/shell/HexDigit.h"
#include "core/shell/finder_utils.h"

namespace {
// Form decoding that never fails: a "%" without two hex digits stays as it is.
std::string FormDecode(const std::string& text, bool plusIsBlank) {
    // Example: "a%2Fb+c" with plusIsBlank gives "a/b c"; "%4" at the end and "%zz" stay as they
    // are.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plusIsBlank) {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
                   HexDigit(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Keeps letters, digits and "-._~". A blank becomes '+' when plusForBlank is set; otherwise it and
// every other byte become %XX in upper-case hex, one escape per byte. So "a b/c" gives "a+b%2Fc".
std::string FormEncode(const std::string& text, bool plusForBlank) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        // The unsigned cast keeps bytes above 0x7F in 0..255, so the shifts index the 16-entry
        // table: 0xE9 gives "%E9".
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out.push_back(ch);
        } else if (c == ' ' && plusForBlank) {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Replaces every occurrence of `word` (lower case) in the decoded `value`, letter case ignored;
// the pieces between are encoded again. Empty when the word does not occur.
std::string ReplaceWordInValue(const std::string& rawValue, const std::string& word, bool plusIsBlank) {
    // Matching runs on a lower-cased copy while the pieces are cut from decoded, so positions
    // found in one are used in the other, and both must have the same length.
    const std::string decoded = FormDecode(rawValue, plusIsBlank);
    const std::string lower = ToLowerAscii(decoded);
    std::string out;
    size_t from = 0;
    bool found = false;
    // Each search resumes after the previous match, so matches never overlap.
    for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, from)) {
        // The macro goes in as it is; only the text around it is encoded again. Example: raw
        // "Foo+Bar+x" with word "bar" decodes to "Foo Bar x" and gives "Foo+", then
        // kKeywordsMacro, then "+x".
        out += FormEncode(decoded.substr(from, at - from), plusIsBlank) + kKeywordsMacro;
        from = at + word.size();
        found = true;
    }
    if (!found)
        return {};
    return out + FormEncode(decoded.substr(from), plusIsBlank);
}

// `fields` separated by `separator`; in each "name=value" (or bare value) the control word is
// replaced. False when it occurs nowhere.
bool ReplaceWordInFields(std::string& fields, const std::string& word, char separator, bool plusIsBlank) {
    // Example with '&': "q=Test&hl=en" and word "test" give "q=", then the macro, then "&hl=en";
    // names and separators stay as they were.
    std::string out;
    bool found = false;
    size_t start = 0;
    while (true) {
        // The last field has no separator after it; min turns npos into the end of the string. An
        // empty input is one empty field.
        const size_t end = std::min(fields.find(separator, start), fields.size());
        const std::string field = fields.substr(start, end - start);
        // With '/' the whole segment is the value, so an "=" inside a path segment is searched
        // like any other text. With '&' only the part after the first "=" is searched, and a field
        // without "=" is all value.
        const size_t equals = separator == '/' ? std::string::npos : field.find('=');
        const size_t valueStart = equals == std::string::npos ? 0 : equals + 1;
        const std::string replaced = ReplaceWordInValue(field.substr(valueStart), word, plusIsBlank);
        if (!replaced.empty()) {
            out += field.substr(0, valueStart) + replaced;
            found = true;
        } else {
            out += field;
        }
        if (end == fields.size())
            break;
        out.push_back(separator);
        start = end + 1;
    }
    // The input is rewritten only on a match, so a miss leaves it exactly as it came.
    if (found)
        fields = out;
    return found;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return ToLowerAscii(text.substr(0, prefix.size())) == prefix;
}

bool IsOnlyQuotesAndDots(const std::string& word) {
    return word.find_first_not_of("\"'.;") == std::string::npos;
}
} // namespace

TCapturedScript CaptureScript(const std::string& url, const std::string& postBody,
                              const std::string& controlWord, const std::string& mainUrl) {
    TCapturedScript captured;
    const std::string word = ToLowerAscii(TrimControl(controlWord));
    if (word.empty())
        return captured;

    std::string body = postBody;
    // Runs of blanks shrink to one, so "a    b" gives "a b". A body that is not empty after this
    // makes the request a POST.
    while (body.find("  ") != std::string::npos)
        ReplaceAll(body, "  ", " ");
    captured.Post = !body.empty();

    std::string address = url.substr(0, url.find('#'));
    if (!StartsWithNoCase(address, "http:") && !StartsWithNoCase(address, "https:")) {
        std::string base = mainUrl;
        if (!base.empty() && base.back() == '/')
            base.pop_back();
        if (!address.empty() && address.front() != '/')
            base.push_back('/');
        address = base + address;
    }

    if (captured.Post) {
        // For a POST the word is searched only in the body; the address becomes Script with its
        // query left alone.
        captured.Found = ReplaceWordInFields(body, word, '&', true);
        captured.Script = address;
        captured.Params = body;
    } else {
        const size_t question = address.find('?');
        std::string path = address.substr(0, question);
        std::string query = question == std::string::npos ? std::string() : address.substr(question + 1);
        // For a GET the query is tried first, and only when it holds no match are the path
        // segments searched.
        captured.Found = ReplaceWordInFields(query, word, '&', true);
        if (!captured.Found) {
            // A few engines take the keywords as a path segment; the host part is left alone.
            const size_t hostEnd = path.find('/', path.find("//") + 2);
            if (hostEnd != std::string::npos) {
                std::string segments = path.substr(hostEnd);
                // In a path '+' is a plain character, so plusIsBlank is off here.
                captured.Found = ReplaceWordInFields(segments, word, '/', false);
                path = path.substr(0, hostEnd) + segments;
            }
        }
        captured.Script = question == std::string::npos ? path : path + "?" + query;
    }
    // Without a match no script is kept, though Post still tells how the request was sent.
    if (!captured.Found) {
        captured.Script.clear();
        captured.Params.clear();
    }
    return captured;
}

bool ScriptHasMacro(const TEngine& engine) {
    // Looks only where the keywords are sent: in Params for a POST engine and in Script otherwise.
    const std::string& where = engine.Post ? engine.Params : engine.Script;
    return where.find(kKeywordsMacro) != std::string::npos;
}

std::string RequestUrlWithBlanks(const std::string& url) {
    const size_t question = url.find('?');
    std::string path = url.substr(0, question);
    ReplaceAll(path, " ", "%20");
    if (question == std::string::npos)
        return path;
    std::string query = url.substr(question);
    ReplaceAll(query, " ", "+");
    return path + query;
}

THttpRequest BuildPageRequest(const std::string& url, const std::string& postBody, bool post,
                              const TFinderOpts& settings) {
    THttpRequest request;
    request.Url = RequestUrlWithBlanks(url);
    request.Post = post;
    request.Body = post ? postBody : std::string();
    ApplyRequestSettings(request, settings);
    return request;
}

THttpRequest BuildTestRequest(const TEngine& engine, const std::string& keywords,
                              const TFinderOpts& settings) {
    // The encoded keywords replace the macro in the body for a POST engine and in the address
    // otherwise.
    const std::string encoded = EncodeKeywords(keywords);
    std::string url = engine.Script;
    std::string body;
    if (engine.Post) {
        body = engine.Params;
        ReplaceAll(body, kKeywordsMacro, encoded);
    } else {
        ReplaceAll(url, kKeywordsMacro, encoded);
    }
    return BuildPageRequest(url, body, engine.Post, settings);
}

// Page carries the answer body whatever the outcome; Ok, Text and Address are set only for a
// completed answer with status 200.
TDownloadOutcome DownloadPage(THttpClient& client, const THttpRequest& request) {
    THttpResult answer = client.Perform(request);
    TDownloadOutcome outcome;
    outcome.Page = std::move(answer.Body);
    switch (answer.Outcome) {
    // The two phase-end outcomes set only a message number and return with Message empty.
    case THttpOutcome::ConnectPhaseEnded:
        outcome.MessageNumber = 997;
        return outcome;
    case THttpOutcome::TransferPhaseEnded:
        outcome.MessageNumber = 999;
        return outcome;
    case THttpOutcome::Failed:
        // Only network failures get the "Failed : " prefix; other failures pass their error text
        // as it is.
        outcome.Message = answer.Failure == THttpFailure::Network ? "Failed : " + answer.Error : answer.Error;
        return outcome;
    case THttpOutcome::Completed:
        break;
    }
    if (answer.StatusCode != 200) {
        outcome.Message = FailedMessage(answer.StatusCode, answer.ReasonPhrase);
        return outcome;
    }
    outcome.Ok = true;
    outcome.Text = AnswerPageText(outcome.Page, answer.ContentType);
    // Uses the effective address when the client reports one, else the request's own.
    outcome.Address = answer.EffectiveUrl.empty() ? request.Url : answer.EffectiveUrl;
    return outcome;
}

std::string ExtractLinkWord(const std::string& link) {
    std::string text = ToLowerAscii(link);
    for (const char* scheme : {"http:", "file:", "mailto:", "ftp:", "https:", "gopher:", "nntp:", "prospero:",
                               "telnet:", "news:", "wais:"})
        ReplaceAll(text, scheme, "");
    static const char* delimiters = "\"#'/:?";
    const size_t start = text.find_first_not_of(delimiters);
    if (start == std::string::npos)
        return {};
    const size_t end = text.find_first_of(delimiters, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string ExclusionForLink(const std::string& link) {
    // The link is decoded with '+' as a blank, lower-cased, and its blanks written as "%20":
    // "A+B%2F" gives "a%20b/".
    std::string key = ToLowerAscii(FormDecode(link, true));
    ReplaceAll(key, " ", "%20");
    return key;
}

// Lower-cases the title and capitalises the first letter and each letter after a blank, '!', ',',
// '.' or ';': "BEST price.now" gives "Best Price.Now".
std::string DescriptionFromTitle(const std::string& title) {
    QString text = QString::fromUtf8(title).toLower();
    bool wordStart = true;
    for (QChar& c : text) {
        if (QStringLiteral(" !,.;").contains(c)) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return text.toStdString();
}

// The result links found by ReadByStructure are collected first, so anchors pointing to results
// are not taken as exclusions.
TPageAnalysis AnalyseSearchPage(const std::string& page, const std::string& pageAddress,
                                const TAnalysisStep& step) {
    TPageAnalysis analysis;
    std::vector<std::string> resultWords;
    for (const TStructureResult& result : ReadByStructure(page, pageAddress).Results)
        resultWords.push_back(ExtractLinkWord(result.Link));
    THTMLParser tokenizer(page.data(), page.size());
    tokenizer.Execute();
    std::string title;
    bool inTitle = false;
    bool inScript = false;
    const size_t total = tokenizer.Tokens.size();
    size_t done = 0;
    bool stopped = false;
    for (const THTMLItem& tag : tokenizer.Tokens) {
        // Before each token, step gets the number of tokens done and the total; returning false
        // ends the scan. The final call with total and total is made only after a full scan.
        if (step && !step(done++, total)) {
            stopped = true;
            break;
        }
        // Text between the TITLE tags is gathered, decoded, for the description; text elsewhere is
        // skipped.
        if (!tag.IsTag()) {
            if (inTitle)
                title += tokenizer.DecodedText(tag);
            continue;
        }
        if (tag.NameIs("TITLE")) {
            inTitle = true;
        } else if (tag.NameIs("/TITLE")) {
            inTitle = false;
        } else if (tag.NameIs("SCRIPT")) {
            inScript = true;
        } else if (tag.NameIs("/SCRIPT")) {
            inScript = false;
        } else if (tag.NameIs("A") && !inScript) {
            for (const THTMLParam& param : tag.Params()) {
                if (!param.NameIs("HREF"))
                    continue;
                std::string word = ExtractLinkWord(DecodeHTMLReferences(param.Value));
                word.erase(std::remove(word.begin(), word.end(), ' '), word.end());
                // After blanks are removed, a word is skipped when it is empty, contains ".htm",
                // consists only of quotes, dots and semicolons, equals a result's word or is
                // already listed. So each exclusion appears once, in page order, and anchors
                // inside SCRIPT are never read.
                if (word.empty() || word.find(".htm") != std::string::npos || IsOnlyQuotesAndDots(word) ||
                    std::find(resultWords.begin(), resultWords.end(), word) != resultWords.end() ||
                    std::find(analysis.Exclusions.begin(), analysis.Exclusions.end(), word) !=
                        analysis.Exclusions.end())
                    continue;
                analysis.Exclusions.push_back(word);
            }
        }
    }
    if (step && !stopped)
        step(total, total);
    // Added last, also when the step stopped the scan early.
    analysis.Exclusions.push_back("cgi-bin");
    analysis.Description = DescriptionFromTitle(title);
    return analysis;
}

namespace {
// Number counts the anchors that have an HREF, from 1. Offset is that of the tag's '<' in the
// page, or npos when the tag cannot be placed.
struct TPageAnchor {
    int Number = 0;
    size_t Offset = std::string::npos;
    std::string Tag;
    std::string Link; // the result link the parser makes of its href; empty when it drops it
};

// The page's anchors with a link, in page order, with the result link each would give.
std::vector<TPageAnchor> PageAnchors(const std::string& page, TResultParser& parser) {
    THTMLParser tokenizer(page.data(), page.size());
    tokenizer.Execute();
    std::vector<TPageAnchor> anchors;
    const char* const begin = page.data();
    for (const THTMLItem& tag : tokenizer.Tokens) {
        if (!tag.IsTag() || !tag.NameIs("A"))
            continue;
        const std::string_view text = tag.RawText();
        // A tag is a view into the page just after its "<", unless the tokenizer had to assemble
        // it (a "<" dropped inside it); such a tag is not placed.
        const bool inPage = text.data() > begin && text.data() <= begin + page.size();
        // Subtracting 1 gives the offset of '<', which MarkResultAnchors relies on when it writes
        // right after "<a".
        const size_t at = inPage ? size_t(text.data() - begin) - 1 : std::string::npos;
        for (const THTMLParam& param : tag.Params()) {
            if (!param.NameIs("HREF"))
                continue;
            // Only an anchor's first HREF counts, since the loop breaks after it; the parser is
            // reused, and its Link is overwritten for each anchor.
            parser.Link.assign(param.Value);
            const bool kept = parser.NormalizeLink();
            anchors.push_back(
                {int(anchors.size()) + 1, at, std::string(text), kept ? parser.Link : std::string()});
            break;
        }
    }
    return anchors;
}

// Gives each result the first anchor to its link after the previous result's anchor.
void LocateResultAnchors(const std::vector<TPageAnchor>& anchors, std::vector<TTestResult>& results) {
    // Matching moves forward only, so two results with the same link get two different anchors:
    // anchors to x, y, x and results x, x give anchor numbers 1 and 3. A result with no anchor
    // left keeps its anchor fields as they were.
    size_t next = 0;
    for (TTestResult& result : results) {
        for (size_t i = next; i < anchors.size(); ++i) {
            if (anchors[i].Link != result.Link)
                continue;
            result.AnchorNumber = anchors[i].Number;
            result.AnchorOffset = anchors[i].Offset;
            result.AnchorTag = anchors[i].Tag;
            next = i + 1;
            break;
        }
    }
}
} // namespace

bool ParseTestPage(const TEngine& engine, const std::string& keywords, const std::string& page,
                   std::vector<TTestResult>& results) {
    // results is emptied first; false means only that the parser could not prepare, and results
    // then stays empty.
    results.clear();
    TResultParser parser;
    SetupParserForEngine(parser, engine, keywords);
    parser.PageData = page.data();
    parser.PageSize = page.size();
    if (!parser.Prepare())
        return false;
    // Results keep the order in which the parser finds them, with the link, title and description
    // it gives.
    while (parser.FindNext()) {
        TTestResult& result = results.emplace_back();
        result.Link = parser.Link;
        result.Title = parser.Title;
        result.Description = parser.Description;
    }
    // A parser set up alike but fresh tells which link each anchor gives: it has returned no
    // result yet, so it drops no link as already seen.
    TResultParser linkMaker;
    SetupParserForEngine(linkMaker, engine, keywords);
    linkMaker.PageData = page.data();
    linkMaker.PageSize = page.size();
    // When this second parser cannot prepare, the results stand without anchor data and the call
    // still succeeds.
    if (linkMaker.Prepare())
        LocateResultAnchors(PageAnchors(page, linkMaker), results);
    return true;
}

// The attribute value is the result's number from 1. Result 2 with its anchor at offset 100 gives
// the page up to offset 102, then a blank, kResultAnchorAttribute and "=\"2\"", then the rest.
std::string MarkResultAnchors(const std::string& page, const std::vector<TTestResult>& results) {
    std::string attribute = " ";
    attribute.append(kResultAnchorAttribute).append("=\"");
    std::string marked;
    marked.reserve(page.size() + results.size() * (attribute.size() + 8));
    size_t copied = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        const size_t at = results[i].AnchorOffset;
        // The attribute goes right after "<a"; anchors are placed in page order.
        if (at == std::string::npos || at < copied || at + 2 > page.size())
            continue;
        marked.append(page, copied, at + 2 - copied);
        marked += attribute + std::to_string(i + 1) + "\"";
        copied = at + 2;
    }
    // The rest of the page after the last insertion is copied unchanged; with no anchor placed,
    // the whole page comes back as it was.
    marked.append(page, copied, std::string::npos);
    return marked;
}
