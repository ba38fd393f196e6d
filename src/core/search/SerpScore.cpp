// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/SerpScore.h"

#include <set>
#include <sstream>

#include "core/search/BotCheck.h"
#include "core/search/HTMLPars.h"
#include "core/search/LinkResolve.h"
#include "core/search/PageCharset.h"
#include "core/search/ResultMerge.h"
#include "core/search/ResultParser.h"
#include "core/search/StructureReader.h"
#include "core/shell/FileUtil.h"
#include "core/shell/HexDigit.h"
#include "core/shell/finder_utils.h"

namespace {

// Expects an upper-cased name, as the caller passes it; only H1 to H4 count, so H5 and H6 text is
// never gathered as a shown title.
bool IsHeading(const std::string& name) {
    return name.size() == 2 && name[0] == 'H' && name[1] >= '1' && name[1] <= '4';
}

// Block elements break a line; everything else is inline and joins its text.
bool BreaksText(const std::string& name) {
    // End tags break text too, since "/P" is looked up as "P"; the caller has already skipped
    // empty names, so reading name[0] is valid.
    static const std::set<std::string> kBlocks = {"DIV", "P", "BR", "LI", "TD", "TR", "H1", "H2", "H3", "H4"};
    return kBlocks.count(name[0] == '/' ? name.substr(1) : name) > 0;
}

// A class value counts when it contains "title" or "heading" anywhere, in any case, so "Subtitle"
// and "page-headings" match as well.
bool NamesTitle(const THTMLItem& tag) {
    for (const THTMLParam& param : tag.Params())
        if (param.NameIs("CLASS") &&
            (ToLowerAscii(std::string(param.Value)).find("title") != std::string::npos ||
             ToLowerAscii(std::string(param.Value)).find("heading") != std::string::npos))
            return true;
    return false;
}

// The titles a reader sees, by the link they name: the text of every heading and every element
// whose class names a title, for the one link of the anchors it holds or of the anchor that holds it.
// Elements that hold several links (a heading over a list) name none.
std::map<std::string, std::set<std::string>> ShownTitles(std::string_view page,
                                                         const std::string& pageAddress) {
    THTMLParser tokenizer(page.data(), page.size());
    tokenizer.Execute();
    // depth counts open elements of the same name nested inside this one, so its own end tag is
    // the one that brings depth to zero; text collects every text token while it is open.
    struct Open {
        std::string name;
        int depth;
        std::string text;
        std::set<std::string> links;
    };
    std::vector<Open> open;
    std::map<std::string, std::set<std::string>> titles;
    std::string base = pageAddress;
    // Only the innermost anchor is tracked; it is cleared at each "/A" so text and headings after
    // the anchor get no link from it.
    std::string anchorLink; // of the anchor open here
    for (const THTMLItem& tag : tokenizer.Tokens) {
        if (!tag.IsTag()) {
            const std::string& text = tokenizer.DecodedText(tag);
            // Text goes to every open title element, so nested title elements each collect the
            // full text.
            for (Open& o : open)
                o.text += text;
            continue;
        }
        if (tag.Name().empty())
            continue;
        const std::string tagName = tag.UpperName();
        // A space at block boundaries keeps words from neighbouring lines from running together.
        if (BreaksText(tagName))
            for (Open& o : open)
                o.text += ' ';
        if (tagName == "/A")
            anchorLink.clear();
        // BASE and A both resolve their HREF against the current base; a BASE that resolves to
        // nothing leaves the base unchanged, and a later BASE replaces an earlier one.
        if (tagName == "A" || tagName == "BASE") {
            std::string link;
            for (const THTMLParam& param : tag.Params())
                if (param.NameIs("HREF"))
                    link = ResultAddress(param.Value, base);
            if (tagName == "BASE") {
                base = link.empty() ? base : link;
                continue;
            }
            // Links are kept in ComparableLink form so they match truth links, which
            // ScoreResultPage normalises the same way.
            anchorLink = link.empty() ? link : ComparableLink(link);
            if (!anchorLink.empty())
                for (Open& o : open)
                    o.links.insert(anchorLink);
        }
        // An end tag decrements every open element of that name and closes those that reach zero;
        // walking backwards keeps erasing at k from disturbing the indexes still to visit.
        if (tagName[0] == '/') {
            const std::string name = tagName.substr(1);
            for (size_t k = open.size(); k-- > 0;)
                if (open[k].name == name && --open[k].depth == 0) {
                    // An element that collected several distinct links, such as a heading over a
                    // list, records nothing.
                    if (open[k].links.size() == 1)
                        titles[*open[k].links.begin()].insert(ComparableText(open[k].text));
                    open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
                }
            continue;
        }
        // Only tracked title elements deepen here, and this runs before the push below, so a new
        // element starts at depth 1 while an outer one of its name goes to 2.
        for (Open& o : open)
            if (o.name == tagName)
                ++o.depth;
        if (IsHeading(tagName) || NamesTitle(tag)) {
            open.push_back({tagName, 1, {}, {}});
            // A title element opened inside an anchor takes that anchor's link.
            if (!anchorLink.empty())
                open.back().links.insert(anchorLink);
        }
    }
    return titles;
}

} // namespace

std::vector<TParsedResult> ParseResultPage(const TEngine& engine, const std::string& keywords,
                                           std::string_view page) {
    TResultParser parser;
    SetupParserForEngine(parser, engine, keywords);
    std::string decoded;
    // The returned view can refer to decoded, so decoded stays in scope for as long as the parser
    // reads the page.
    const std::string_view text = PageAsUtf8(page, decoded);
    parser.PageData = text.data();
    parser.PageSize = text.size();
    std::vector<TParsedResult> results;
    if (parser.Prepare())
        while (parser.FindNext())
            results.push_back({parser.Link, parser.Title, parser.Description});
    return results;
}

std::vector<TParsedResult> ReadPageByStructure(const TEngine& engine, std::string_view page) {
    std::vector<TParsedResult> results;
    std::string decoded;
    for (TStructureResult& r : ReadByStructure(PageAsUtf8(page, decoded), engine.MainURL).Results)
        results.push_back({std::move(r.Link), std::move(r.Title), std::move(r.Description)});
    return results;
}

// Unlike ParseResultPage, the page is given to the parser unconverted, and the parser is also told
// the page address.
TPageReading ReadResultPage(const TEngine& engine, const std::string& keywords, std::string_view page,
                            const std::string& pageAddress) {
    TPageReading reading;
    TResultParser parser;
    SetupParserForEngine(parser, engine, keywords);
    parser.PageAddress = pageAddress;
    parser.PageData = page.data();
    parser.PageSize = page.size();
    if (parser.Prepare())
        while (parser.FindNext())
            reading.Results.push_back({parser.Link, parser.Title, parser.Description});
    // A page that gave results is no empty page: only one without them is read for the signs.
    if (reading.Results.empty() && ClassifyEmptyPage(page) != TEmptyPage::Unknown)
        return reading;
    // The engine's rules fit the page while they find about as many results as it holds blocks.
    const size_t kFewBlocks = 4;
    // Four or more rule results are trusted without reading the structure at all.
    if (!reading.Results.empty() && reading.Results.size() >= kFewBlocks)
        return reading;
    TStructureReading structure = ReadByStructure(page, pageAddress.empty() ? engine.MainURL : pageAddress);
    // Rules that still find some of the page's results choose among them on purpose; rules that
    // find only what lies outside the result blocks (footer links, the engine's services) no longer fit.
    const size_t blocks = static_cast<size_t>(structure.Blocks);
    std::set<std::string> structureLinks;
    for (const TStructureResult& r : structure.Results)
        structureLinks.insert(ComparableLink(r.Link));
    size_t shared = 0;
    for (const TParsedResult& r : reading.Results)
        shared += structureLinks.count(ComparableLink(r.Link));
    // Example: rules find 3, the structure counts 10 blocks, and 1 link is shared; 6 < 10 and 2 <
    // 3, so the structure's results replace the rules'. With 2 shared links, 4 < 3 fails and the
    // rules' results stay.
    const bool farFewer = reading.Results.size() * 2 < blocks && shared * 2 < reading.Results.size();
    // An empty structure reading always leaves the rules' results in place, even when those are
    // empty.
    if (structure.Results.empty() || (!reading.Results.empty() && !farFewer))
        return reading;
    reading.Results.clear();
    for (TStructureResult& r : structure.Results)
        reading.Results.push_back({std::move(r.Link), std::move(r.Title), std::move(r.Description)});
    reading.ByStructure = true;
    return reading;
}

std::string ComparableLink(const std::string& link) {
    std::string s;
    // Decoding runs before the scheme and host are located, so an encoded "/" or "?" also ends the
    // host.
    for (size_t i = 0; i < link.size(); ++i) {
        if (link[i] == '%' && i + 2 < link.size() && HexDigit(link[i + 1]) >= 0 &&
            HexDigit(link[i + 2]) >= 0) {
            s.push_back(static_cast<char>(HexDigit(link[i + 1]) * 16 + HexDigit(link[i + 2])));
            i += 2;
        } else {
            s.push_back(link[i]);
        }
    }
    const size_t scheme = s.find("://");
    if (scheme != std::string::npos) {
        const size_t hostStart = scheme + 3;
        size_t hostEnd = s.find_first_of("/?#", hostStart);
        if (hostEnd == std::string::npos)
            hostEnd = s.size();
        std::string host = ToLowerAscii(s.substr(hostStart, hostEnd - hostStart));
        if (host.compare(0, 4, "www.") == 0)
            host.erase(0, 4);
        s = ToLowerAscii(s.substr(0, hostStart)) + host + s.substr(hostEnd);
    }
    if (!s.empty() && s.back() == '/')
        s.pop_back();
    return s;
}

// Each row is split at its first two tabs: the first field names the page, the middle (position)
// field is ignored, and everything after the second tab is the link. Rows with fewer than two tabs
// are skipped, and links keep file order.
bool TSerpTruth::Load(const std::string& path, std::string* error) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes, error))
        return false;
    // Cleared only after the file has been read, so a failed read leaves the earlier table intact.
    m_links.clear();
    std::istringstream in(bytes);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find('\t');
        const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos)
            continue;
        m_links[line.substr(0, first)].push_back(line.substr(second + 1));
    }
    if (m_links.empty() && error)
        *error = "no page, position and link rows";
    return !m_links.empty();
}

// Example: for "/data/a/page1.html", both "page1.html" and "a/page1.html" match on a "/" boundary,
// and the longer wins; "xpage1.html" would not match "page1.html". The pointer stays valid until
// the next Load, and is null when no name matches.
const std::vector<std::string>* TSerpTruth::LinksFor(const std::string& pagePath) const {
    const std::vector<std::string>* best = nullptr;
    size_t bestLength = 0;
    for (const auto& [page, links] : m_links) {
        const bool endsWith = pagePath.size() >= page.size() &&
                              pagePath.compare(pagePath.size() - page.size(), page.size(), page) == 0;
        const bool wholeName = endsWith && (pagePath.size() == page.size() ||
                                            pagePath[pagePath.size() - page.size() - 1] == '/');
        if (wholeName && page.size() > bestLength) {
            best = &links;
            bestLength = page.size();
        }
    }
    return best;
}

// Counts are summed, so the ratio methods on the sum weigh every result alike rather than
// averaging per page.
void TSerpFigures::Add(const TSerpFigures& other) {
    pages += other.pages;
    returned += other.returned;
    returnedInTruth += other.returnedInTruth;
    truth += other.truth;
    truthFound += other.truthFound;
    titled += other.titled;
    titlesExact += other.titlesExact;
    descriptionsClean += other.descriptionsClean;
}

// Truth links are normalised into a set, so duplicates count once; a result counts only the first
// time its link matches. Example: 10 results, of which 5 distinct links are in a truth list of 8
// links, give returned 10, returnedInTruth 5, truth 8, truthFound 5.
void ScoreResultPage(const std::vector<TParsedResult>& results, const std::vector<std::string>& truthLinks,
                     std::string_view page, TSerpFigures& figures, const std::string& pageAddress) {
    std::set<std::string> truth;
    for (const std::string& link : truthLinks)
        truth.insert(ComparableLink(link));
    std::string decoded;
    const auto titles = ShownTitles(PageAsUtf8(page, decoded), pageAddress);
    std::set<std::string> matched;
    for (const TParsedResult& r : results) {
        const std::string key = ComparableLink(r.Link);
        if (!truth.count(key) || !matched.insert(key).second)
            continue;
        ++figures.returnedInTruth;
        // Title figures cover only matched results whose link the page itself shows a title for;
        // exact means the parsed title equals one of those shown texts in ComparableText form.
        if (const auto shown = titles.find(key); shown != titles.end()) {
            ++figures.titled;
            figures.titlesExact += shown->second.count(ComparableText(r.Title)) ? 1 : 0;
        }
        figures.descriptionsClean += IsCleanDescription(r.Title, r.Description) ? 1 : 0;
    }
    ++figures.pages;
    figures.returned += static_cast<int>(results.size());
    figures.truth += static_cast<int>(truth.size());
    // matched grows exactly when returnedInTruth does, so per page truthFound equals
    // returnedInTruth.
    figures.truthFound += static_cast<int>(matched.size());
}
