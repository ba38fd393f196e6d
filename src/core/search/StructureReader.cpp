// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/StructureReader.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_set>

#include "core/search/HTMLPars.h"
#include "core/search/LinkResolve.h"
#include "core/shell/AsciiCase.h"
#include "core/shell/SafeText.h"

namespace {

// One element of the page as the reader sees it: its place in the tree and the tokens it spans.
struct TElement {
    std::string_view name; // as written
    int parent = -1;
    std::vector<int> children;
    size_t begin = 0; // its start tag
    size_t end = 0;   // one past its last token
    std::string signature;
    bool hidden = false; // navigation, header, footer, or hidden by its style
    bool hiddenByStyle = false;
};

// What the reader knows of each token.
struct TTokenInfo {
    bool inHeading = false; // inside h1..h6 or an element whose class names a title
    int heading = -1;       // the innermost of those elements
    int anchor = -1;        // inside the anchor that starts at this token index
    bool hidden = false;
};

bool IsVoidElement(std::string_view name) {
    static const std::string_view kVoid[] = {"AREA",  "BASE", "BR",   "COL",   "EMBED",  "HR",    "IMG",
                                             "INPUT", "LINK", "META", "PARAM", "SOURCE", "TRACK", "WBR"};
    return std::any_of(std::begin(kVoid), std::end(kVoid),
                       [name](std::string_view v) { return EqualsUpperAscii(name, v); });
}

bool IsHeadingName(std::string_view name) {
    return name.size() == 2 && (name[0] == 'h' || name[0] == 'H') && name[1] >= '1' && name[1] <= '6';
}

// An element that sets its text on a line of its own (its start and end tags part the words around).
bool BreaksLine(std::string_view name) {
    if (!name.empty() && name[0] == '/')
        name.remove_prefix(1);
    static const std::string_view kBlocks[] = {"ADDRESS", "ARTICLE",    "BLOCKQUOTE", "BR", "DD", "DIV", "DL",
                                               "DT",      "FIGCAPTION", "FIGURE",     "HR", "LI", "OL",  "P",
                                               "SECTION", "TABLE",      "TD",         "TH", "TR", "UL"};
    return IsHeadingName(name) ||
           std::any_of(std::begin(kBlocks), std::end(kBlocks),
                       [name](std::string_view b) { return EqualsUpperAscii(name, b); });
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

// The words of a class list, digits left out ("r1" and "r2" are one kind of block), sorted.
std::string ClassKind(std::string_view classes) {
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i <= classes.size(); ++i) {
        const char c = i < classes.size() ? classes[i] : ' ';
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else if (c < '0' || c > '9') {
            word.push_back(LowerAscii(c));
        }
    }
    // Words that tell alternate or boundary rows apart say nothing of the kind of block.
    static const std::string_view kPosition[] = {"odd", "even", "first", "last", "alt"};
    words.erase(std::remove_if(words.begin(), words.end(),
                               [](const std::string& w) {
                                   return std::find(std::begin(kPosition), std::end(kPosition), w) !=
                                          std::end(kPosition);
                               }),
                words.end());
    std::sort(words.begin(), words.end());
    std::string kind;
    for (const std::string& w : words)
        kind += "." + w;
    return kind;
}

// Does a class, id or test-id value name an ad ("ad", "ads", "result--ad", "sponsored")?
bool NamesAnAd(std::string_view value) {
    const std::string v = Lower(value);
    if (v.find("sponsor") != std::string::npos || v.find("adholder") != std::string::npos)
        return true;
    size_t i = 0;
    while (i < v.size()) {
        while (i < v.size() && !(v[i] >= 'a' && v[i] <= 'z'))
            ++i;
        size_t j = i;
        while (j < v.size() && v[j] >= 'a' && v[j] <= 'z')
            ++j;
        const std::string_view w = std::string_view(v).substr(i, j - i);
        if (w == "ad" || w == "ads" || w == "advert" || w == "advertisement")
            return true;
        i = j;
    }
    return false;
}

// A label a page puts on an ad.
bool IsAdLabel(std::string_view text) {
    static const std::string_view kLabels[] = {
        "ad",
        "ads",
        "sponsored",
        "anzeige",
        "annonce",
        "\xD0\xA0\xD0\xB5\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xBC\xD0\xB0", // Реклама
        "\xE5\xB9\xBF\xE5\x91\x8A"};                                // 广告
    const std::string t = Lower(text);
    return std::any_of(std::begin(kLabels), std::end(kLabels), [&](std::string_view l) { return t == l; });
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// Text as shown: blanks of any kind (no-break spaces too) as one space, kept at either end, where
// they part this text from the next.
void AppendShown(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool nbsp = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0;
        if (c <= ' ' || nbsp) {
            if (out.empty() || out.back() != ' ')
                out.push_back(' ');
            i += nbsp ? 1 : 0;
        } else {
            out.push_back(text[i]);
        }
    }
}

// "en.wikipedia.org › wiki › HTTP", "https://x.org/a": an address shown as text.
bool LooksLikeAddress(std::string_view text) {
    text = Trimmed(text);
    if (text.starts_with("http://") || text.starts_with("https://") || text.starts_with("www."))
        return true;
    if (text.find("\xE2\x80\xBA") != std::string_view::npos)
        return true;
    // One word with a dot and a slash or a known ending: "example.com/page".
    return text.find(' ') == std::string_view::npos && text.find('.') != std::string_view::npos &&
           text.find('/') != std::string_view::npos;
}

// The host an address shown as text names ("www.exam8.com>...>notes" -> "www.exam8.com"), or "".
std::string ShownHost(std::string_view text) {
    text = Trimmed(text);
    for (std::string_view scheme : {"https://", "http://"})
        if (text.starts_with(scheme))
            text.remove_prefix(scheme.size());
    std::string host;
    for (char c : text) {
        const char lower = LowerAscii(c);
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') || lower == '.' || lower == '-')
            host.push_back(lower);
        else
            break;
    }
    while (!host.empty() && host.back() == '.')
        host.pop_back();
    const size_t dot = host.find('.');
    return dot == std::string::npos || dot == 0 ? std::string() : host;
}

class TStructure {
public:
    TStructure(std::string_view page, const std::string& pageAddress) : m_address(pageAddress) {
        m_tokenizer.Data = page.data();
        m_tokenizer.Size = page.size();
        m_tokenizer.Execute();
        m_site = SiteOf(HostOf(pageAddress));
        Build();
    }

    TStructureReading Read() {
        // Results lead away from the engine; a site's own search leads to its own pages, and then
        // its result list outweighs anything that leads elsewhere (links to sister sites).
        m_allowOwnSite = false;
        int awayScore = 0;
        TStructureReading away = ReadBlocks(&awayScore);
        m_allowOwnSite = true;
        m_blocks.clear();
        int ownScore = 0;
        TStructureReading own = ReadBlocks(&ownScore);
        return ownScore > 2 * awayScore ? own : away;
    }

private:
    struct TBlock {
        std::string link;
        std::string title;
        std::string snippet;
        bool heading = false;
        std::string headingKind; // the tag and class words of the heading that holds the title
        bool ad = false;
        bool qualifies() const { return !ad && !link.empty() && !title.empty() && snippet.size() >= 2; }
        int weight() const {
            return qualifies() ? 1 + (heading ? 1 : 0) + (snippet.size() >= 30 ? 1 : 0) : 0;
        }
    };

    void Build();
    void Open(size_t token, const THTMLItem& tag);
    void Close(std::string_view name, size_t token);
    void Pop(size_t token);
    TStructureReading ReadBlocks(int* score);
    const TBlock& BlockOf(int element);
    const TBlock& OwnBlockOf(int element); // read as if links to the engine's own site were results
    TBlock ReadBlock(const TElement& element);
    std::string ShapeOf(const TElement& element) const;
    std::string ShownText(const TElement& element) const;
    int TitleElementOf(size_t anchor, size_t blockEnd) const;
    const std::string& LinkOfAnchor(size_t token);
    bool IsOwnSite(const std::string& link) const;

    std::string m_address;
    std::string m_site;
    bool m_allowOwnSite = false;
    std::string m_base; // the page's <base href>, else its address
    THTMLParser m_tokenizer;
    std::vector<TElement> m_elements;
    std::vector<TTokenInfo> m_tokens;
    std::vector<std::string> m_texts;      // each text token decoded, as shown
    std::vector<int> m_open;               // the open elements, innermost last
    std::vector<int> m_headings;           // the open headings and elements named a title, innermost last
    std::map<size_t, std::string> m_links; // anchor token -> result link (empty: none)
    std::map<int, TBlock> m_blocks;
    std::map<int, TBlock> m_ownBlocks;
};

// A heading, or an element one of whose class words ends in "title" or "heading" ("result__title",
// "mw-search-result-heading"; not "bold-titles" or "title-container"), or in "tit", the short form
// some pages use ("news_tit").
bool IsTitleLike(const TElement& e) {
    if (IsHeadingName(e.name))
        return true;
    std::string_view words = e.signature;
    words = words.substr(0, words.find('['));
    for (size_t dot = words.find('.'); dot != std::string_view::npos; dot = words.find('.', dot + 1)) {
        const size_t next = words.find('.', dot + 1);
        const std::string_view word =
            words.substr(dot + 1, next == std::string_view::npos ? next : next - dot - 1);
        if (word.ends_with("title") || word.ends_with("heading") || word.ends_with("headline") ||
            word == "tit" || word.ends_with("_tit") || word.ends_with("-tit"))
            return true;
    }
    return false;
}

void TStructure::Build() {
    const auto& tokens = m_tokenizer.Tokens;
    m_tokens.resize(tokens.size());
    m_texts.resize(tokens.size());
    m_elements.push_back({}); // the page itself
    m_elements[0].end = tokens.size();
    m_open.push_back(0);
    m_base = m_address;
    for (size_t t = 0; t < tokens.size(); ++t) {
        const THTMLItem& item = tokens[t];
        if (!item.IsTag()) {
            AppendShown(m_texts[t], m_tokenizer.DecodedText(item));
        } else if (const std::string_view name = item.Name();
                   !name.empty() && name[0] != '!' && name[0] != '?') {
            if (name[0] == '/') {
                Close(name.substr(1), t);
            } else {
                if (EqualsUpperAscii(name, "BASE"))
                    for (const THTMLParam& p : item.Params())
                        if (p.NameIs("HREF"))
                            if (std::string resolved = ResultAddress(p.Value, m_address); !resolved.empty())
                                m_base = std::move(resolved);
                Open(t, item);
            }
        }
        // The innermost open anchor holds this token.
        int anchor = -1;
        for (size_t k = m_open.size(); k-- > 1 && anchor < 0;)
            if (EqualsUpperAscii(m_elements[static_cast<size_t>(m_open[k])].name, "A"))
                anchor = static_cast<int>(m_elements[static_cast<size_t>(m_open[k])].begin);
        const int heading = m_headings.empty() ? -1 : m_headings.back();
        m_tokens[t] = {heading >= 0, heading, anchor, false};
    }
    while (m_open.size() > 1)
        Pop(tokens.size());
    // A page that hides most of itself until its script runs shows it all in a browser; what
    // else is hidden holds no text a reader sees.
    for (TElement& e : m_elements)
        if (e.hiddenByStyle && (e.end - e.begin) * 2 > tokens.size())
            e.hidden = false;
    for (const TElement& e : m_elements)
        if (e.hidden)
            for (size_t t = e.begin; t < e.end && t < m_tokens.size(); ++t)
                m_tokens[t].hidden = true;
}

void TStructure::Pop(size_t end) {
    TElement& e = m_elements[static_cast<size_t>(m_open.back())];
    e.end = end;
    if (!m_headings.empty() && m_headings.back() == m_open.back())
        m_headings.pop_back();
    m_open.pop_back();
}

void TStructure::Close(std::string_view name, size_t token) {
    // The innermost open element of that name closes, with all opened inside it; an end tag that
    // matches none is passed over.
    for (size_t k = m_open.size(); k-- > 1;) {
        if (!SameName(m_elements[static_cast<size_t>(m_open[k])].name, name))
            continue;
        while (m_open.size() > k)
            Pop(token + 1);
        return;
    }
}

void TStructure::Open(size_t token, const THTMLItem& tag) {
    const std::string_view name = tag.Name();
    // A new list item, row, cell or paragraph closes an open one of its kind.
    auto closeOpen = [&](std::initializer_list<std::string_view> kinds,
                         std::initializer_list<std::string_view> stops) {
        for (size_t k = m_open.size(); k-- > 1;) {
            const std::string_view open = m_elements[static_cast<size_t>(m_open[k])].name;
            auto is = [&](std::string_view s) { return EqualsUpperAscii(open, s); };
            if (std::any_of(stops.begin(), stops.end(), is))
                return;
            if (std::any_of(kinds.begin(), kinds.end(), is)) {
                while (m_open.size() > k)
                    Pop(token);
                return;
            }
        }
    };
    if (EqualsUpperAscii(name, "LI"))
        closeOpen({"LI"}, {"UL", "OL"});
    else if (EqualsUpperAscii(name, "TR"))
        closeOpen({"TR"}, {"TABLE"});
    else if (EqualsUpperAscii(name, "TD") || EqualsUpperAscii(name, "TH"))
        closeOpen({"TD", "TH"}, {"TR", "TABLE"});
    else if (EqualsUpperAscii(name, "DT") || EqualsUpperAscii(name, "DD"))
        closeOpen({"DT", "DD"}, {"DL"});
    else if (EqualsUpperAscii(name, "A"))
        closeOpen({"A"}, {});
    else if (EqualsUpperAscii(name, "P") || EqualsUpperAscii(name, "DIV") || EqualsUpperAscii(name, "UL") ||
             EqualsUpperAscii(name, "OL") || EqualsUpperAscii(name, "TABLE") || IsHeadingName(name))
        closeOpen({"P"}, {"DIV", "LI", "TD", "TH", "TABLE", "UL", "OL"});

    TElement element;
    element.name = name;
    element.parent = m_open.back();
    element.begin = token;
    element.end = token + 1;
    std::string classes;
    std::string marks;
    for (const THTMLParam& p : tag.Params()) {
        if (p.NameIs("CLASS")) {
            classes = std::string(p.Value);
        } else if (p.NameIs("DATA-TESTID") || p.NameIs("DATA-TEST-ID") || p.NameIs("DATA-COMPONENT-TYPE") ||
                   p.NameIs("DATA-TYPE")) {
            marks += "[" + Lower(p.Value) + "]";
        } else if (p.NameIs("ROLE")) {
            const std::string role = Lower(p.Value);
            element.hidden =
                element.hidden || role == "navigation" || role == "contentinfo" || role == "banner";
        } else if (p.NameIs("HIDDEN")) {
            element.hidden = true;
        } else if (p.NameIs("STYLE")) {
            std::string compact;
            for (char c : p.Value)
                if (c != ' ')
                    compact.push_back(LowerAscii(c));
            element.hiddenByStyle = compact.find("display:none") != std::string::npos;
            element.hidden = element.hidden || element.hiddenByStyle;
        }
    }
    static const std::string_view kHiding[] = {"NAV", "FOOTER", "HEADER", "SELECT", "TEMPLATE", "BUTTON"};
    element.hidden =
        element.hidden || std::any_of(std::begin(kHiding), std::end(kHiding),
                                      [name](std::string_view h) { return EqualsUpperAscii(name, h); });
    element.signature = Lower(name) + ClassKind(classes) + marks;
    const bool selfClosed = tag.RawText().ends_with("/") && !EqualsUpperAscii(name, "A");
    const bool opens = !IsVoidElement(name) && !selfClosed;
    m_elements.push_back(std::move(element));
    const int index = static_cast<int>(m_elements.size() - 1);
    const TElement& added = m_elements.back();
    m_elements[static_cast<size_t>(added.parent)].children.push_back(index);
    if (opens) {
        if (IsTitleLike(added))
            m_headings.push_back(index);
        m_open.push_back(index);
    }
}

const std::string& TStructure::LinkOfAnchor(size_t token) {
    auto found = m_links.find(token);
    if (found != m_links.end())
        return found->second;
    std::string link;
    for (const THTMLParam& p : m_tokenizer.Tokens[token].Params())
        if (p.NameIs("HREF")) {
            link = ResultAddress(p.Value, m_base);
            break;
        }
    return m_links.emplace(token, std::move(link)).first->second;
}

bool TStructure::IsOwnSite(const std::string& link) const {
    if (m_site.empty())
        return false;
    const std::string host = HostOf(link);
    if (host == m_site || (host.size() > m_site.size() && host.ends_with(m_site) &&
                           host[host.size() - m_site.size() - 1] == '.'))
        return true;
    // The engine's sites under other endings ("google.co.uk" for google.com).
    const std::string site = SiteOf(host);
    return site.substr(0, site.find('.')) == m_site.substr(0, m_site.find('.'));
}

TStructure::TBlock TStructure::ReadBlock(const TElement& element) {
    TBlock block;
    const auto& tokens = m_tokenizer.Tokens;
    struct TAnchor {
        size_t token;
        const std::string* link;
        bool heading;
        std::string text;
        bool leadsAway; // or links to the engine's own site are results here
    };
    std::vector<TAnchor> anchors;
    bool showsElsewhere = false; // the block shows the address of another site
    bool adMarked = false;       // the markup names an ad, not only a label shown
    int citing = 0;              // inside a <cite>, where a result shows its address
    for (size_t t = element.begin; t < element.end && t < tokens.size(); ++t) {
        const TTokenInfo& info = m_tokens[t];
        if (info.hidden)
            continue;
        const THTMLItem& item = tokens[t];
        if (item.IsTag()) {
            if (item.NameIs("CITE") || item.NameIs("/CITE"))
                citing = std::max(0, citing + (item.NameIs("CITE") ? 1 : -1));
            if (!item.NameIs("A")) {
                if (info.anchor >= 0 && BreaksLine(item.Name()))
                    for (TAnchor& a : anchors)
                        if (a.token == static_cast<size_t>(info.anchor))
                            AppendShown(a.text, " ");
                // A picture marked as sponsored decorates (a sponsored tag's logo); the blocks and
                // labels that hold text say what is an ad.
                for (const THTMLParam& p : IsVoidElement(item.Name()) ? THTMLParams({}) : item.Params())
                    if ((p.NameIs("CLASS") || p.NameIs("ID") || p.NameIs("DATA-TESTID") ||
                         p.NameIs("DATA-TEST-ID")) &&
                        NamesAnAd(p.Value))
                        block.ad = adMarked = true;
                continue;
            }
            const std::string& link = LinkOfAnchor(t);
            if (!link.empty())
                anchors.push_back({t, &link, info.inHeading, {}, m_allowOwnSite || !IsOwnSite(link)});
            continue;
        }
        const std::string& text = m_texts[t];
        if (IsAdLabel(Trimmed(text)))
            block.ad = true;
        if (!showsElsewhere && (citing > 0 || LooksLikeAddress(text))) {
            const std::string host = ShownHost(text);
            showsElsewhere = !host.empty() && !IsOwnSite("http://" + host + "/");
        }
        if (info.anchor >= 0)
            for (TAnchor& a : anchors)
                if (a.token == static_cast<size_t>(info.anchor) && !LooksLikeAddress(text) &&
                    (!a.heading || info.inHeading)) {
                    AppendShown(a.text, text);
                    break;
                }
        if (info.inHeading && info.anchor >= 0)
            for (TAnchor& a : anchors)
                if (a.token == static_cast<size_t>(info.anchor))
                    a.heading = true;
    }
    // A heading that leads through the engine's own redirect to the address the block shows
    // elsewhere leads away all the same.
    if (showsElsewhere)
        for (TAnchor& a : anchors)
            a.leadsAway = a.leadsAway || a.heading;
    // The main anchor: the first in a heading, else the one with the longest text.
    const TAnchor* main = nullptr;
    std::unordered_set<std::string> headingLinks;
    for (const TAnchor& a : anchors)
        if (a.heading && !Trimmed(a.text).empty()) {
            headingLinks.insert(*a.link);
            if (!main)
                main = &a;
        }
    // A block with several headings to several places is a group of blocks, not one; a block whose
    // heading leads to the engine's own site is none of the results that lead away.
    if (headingLinks.size() > 1 || (main && !main->leadsAway))
        return block;
    // Else the first anchor with text of its own (not the picture, not the address shown); but a
    // block without headings whose anchors lead to several sites is a list of blocks, not one.
    if (!main) {
        std::unordered_set<std::string> hosts;
        for (const TAnchor& a : anchors)
            if (a.leadsAway && Trimmed(a.text).size() >= 3) {
                hosts.insert(HostOf(*a.link));
                if (!main)
                    main = &a;
            }
        if (hosts.size() > 1)
            return block;
    }
    if (main && !main->leadsAway)
        return block;
    if (!main)
        return block;
    block.link = *main->link;
    const int heading = TitleElementOf(main->token, element.end);
    if (heading >= 0) {
        block.title = ShownText(m_elements[static_cast<size_t>(heading)]);
        block.headingKind = m_elements[static_cast<size_t>(heading)].signature;
    }
    if (block.title.empty())
        block.title = std::string(Trimmed(main->text));
    block.heading = main->heading;
    // The snippet: the block's text outside its title and shown addresses.
    for (size_t t = element.begin; t < element.end && t < tokens.size(); ++t) {
        const TTokenInfo& info = m_tokens[t];
        if (info.hidden || tokens[t].IsTag() || info.anchor == static_cast<int>(main->token))
            continue;
        const std::string_view text = Trimmed(m_texts[t]);
        if (text.empty() || (info.inHeading && info.anchor >= 0) || LooksLikeAddress(text) || IsAdLabel(text))
            continue;
        if (info.anchor >= 0 && LinkOfAnchor(static_cast<size_t>(info.anchor)) != block.link &&
            !LinkOfAnchor(static_cast<size_t>(info.anchor)).empty())
            continue; // another result's or the engine's link (deep links, "Cached")
        if (!block.snippet.empty())
            block.snippet.push_back(' ');
        block.snippet += text;
    }
    block.title = StripControlChars(block.title);
    block.snippet = StripControlChars(block.snippet);
    // On a site's own search an item labelled as promoted is one of its own and a result all the
    // same; an ad slot the markup sets apart is not.
    if (block.ad && !adMarked && m_allowOwnSite && IsOwnSite(block.link))
        block.ad = false;
    return block;
}

std::string TStructure::ShownText(const TElement& element) const {
    std::string text;
    for (size_t t = element.begin; t < element.end && t < m_tokens.size(); ++t) {
        const THTMLItem& item = m_tokenizer.Tokens[t];
        if (m_tokens[t].hidden)
            continue;
        if (!item.IsTag())
            AppendShown(text, m_texts[t]);
        else if (BreaksLine(item.Name()))
            AppendShown(text, " ");
    }
    return std::string(Trimmed(text));
}

int TStructure::TitleElementOf(size_t anchor, size_t blockEnd) const {
    // The title as the page shows it: the heading the anchor sits in, or the first it holds
    // (beside the site's name and address it may hold too).
    int heading = m_tokens[anchor].heading;
    for (size_t t = anchor + 1; heading < 0 && t < blockEnd && m_tokens[t].anchor == static_cast<int>(anchor);
         ++t)
        if (m_tokens[t].heading >= 0 && m_elements[static_cast<size_t>(m_tokens[t].heading)].begin > anchor)
            heading = m_tokens[t].heading;
    return heading;
}

const TStructure::TBlock& TStructure::OwnBlockOf(int element) {
    auto found = m_ownBlocks.find(element);
    if (found == m_ownBlocks.end()) {
        const bool allowed = m_allowOwnSite;
        m_allowOwnSite = true;
        found = m_ownBlocks.emplace(element, ReadBlock(m_elements[static_cast<size_t>(element)])).first;
        m_allowOwnSite = allowed;
    }
    return found->second;
}

const TStructure::TBlock& TStructure::BlockOf(int element) {
    auto found = m_blocks.find(element);
    if (found == m_blocks.end())
        found = m_blocks.emplace(element, ReadBlock(m_elements[static_cast<size_t>(element)])).first;
    return found->second;
}

std::string TStructure::ShapeOf(const TElement& element) const {
    std::string shape = Lower(element.name) + "{";
    for (int child : element.children)
        shape += m_elements[static_cast<size_t>(child)].signature + ",";
    return shape + "}";
}

TStructureReading TStructure::ReadBlocks(int* score) {
    // Repeated siblings: the children of one element that share tag and class words.
    struct TGroup {
        std::string key; // the parent's signature and the members'
        std::vector<int> members;
        int score = 0;
        int qualified = 0;
    };
    std::vector<TGroup> groups;
    std::vector<bool> hiddenBelow(m_elements.size(), false);
    for (size_t e = 1; e < m_elements.size(); ++e)
        hiddenBelow[e] = m_elements[e].hidden || hiddenBelow[static_cast<size_t>(m_elements[e].parent)];
    for (size_t p = 0; p < m_elements.size(); ++p) {
        const TElement& parent = m_elements[p];
        if (parent.children.size() < 2 || hiddenBelow[p])
            continue;
        // Siblings of one kind: alike in tag and class words, or in tag and what they hold (blocks
        // whose classes tell first, indented or highlighted ones apart).
        std::map<std::string, std::vector<int>> bySignature;
        for (int child : parent.children) {
            const TElement& c = m_elements[static_cast<size_t>(child)];
            if (hiddenBelow[static_cast<size_t>(child)] || EqualsUpperAscii(c.name, "A"))
                continue;
            bySignature[c.signature].push_back(child);
            if (c.children.size() >= 2)
                bySignature["~" + ShapeOf(c)].push_back(child);
        }
        for (auto& [signature, members] : bySignature) {
            // A lone block counts only beside a group of its kind elsewhere (a list of one).
            if (members.size() < 2 && parent.children.size() > 3)
                continue;
            TGroup group{parent.signature + ">" + signature, members, 0, 0};
            for (int m : members) {
                const TBlock& b = BlockOf(m);
                group.score += b.weight();
                group.qualified += b.qualifies() ? 1 : 0;
            }
            // A list none of whose blocks leads away may be a section of the engine's own services.
            if (group.qualified >= 1 || (!m_allowOwnSite && members.size() >= 3))
                groups.push_back(std::move(group));
        }
    }
    TStructureReading reading;
    *score = 0;
    if (groups.empty())
        return reading;
    const auto best = std::max_element(groups.begin(), groups.end(), [](const TGroup& a, const TGroup& b) {
        const bool aRepeated = a.qualified >= 2;
        const bool bRepeated = b.qualified >= 2;
        if (aRepeated != bRepeated)
            return bRepeated;
        return a.score != b.score ? a.score < b.score : a.qualified < b.qualified;
    });
    if (best->qualified < 2)
        return reading;
    // The same kind of group elsewhere on the page holds more results of the same list.
    std::vector<int> members;
    *score = 0;
    std::unordered_set<int> ownSections; // lists of the engine's own services (its blogs, its answers)
    auto isOwnSection = [&](TGroup& g) {
        if (g.qualified >= 3 || m_allowOwnSite)
            return false;
        g.score = g.qualified = 0;
        for (int m : g.members) {
            g.score += OwnBlockOf(m).weight();
            g.qualified += OwnBlockOf(m).qualifies() ? 1 : 0;
        }
        return true;
    };
    for (TGroup& g : groups)
        if (g.key == best->key) {
            members.insert(members.end(), g.members.begin(), g.members.end());
            *score += g.score;
            if (&g != &*best && isOwnSection(g) && g.qualified >= 3)
                ownSections.insert(g.members.begin(), g.members.end());
        }
    // Other lists of results as rich as the best in lists of the same kind (a page in sections:
    // web, news, blogs; blocks whose classes differ) join it.
    const double richness = double(best->score) / best->qualified;
    auto overlaps = [&](int element) {
        for (int m : members) {
            const TElement& a = m_elements[static_cast<size_t>(m)];
            const TElement& b = m_elements[static_cast<size_t>(element)];
            if (a.begin < b.end && b.begin < a.end)
                return true;
        }
        return false;
    };
    // A section of the engine's own services joins like any other.
    for (TGroup& g : groups) {
        if (g.key == best->key ||
            g.key.substr(0, g.key.find('>')) != best->key.substr(0, best->key.find('>')))
            continue; // ... in a list of the same kind as the best's.
        const bool own = isOwnSection(g);
        if (g.qualified < 3 || double(g.score) / g.qualified < richness - 0.25)
            continue;
        // Its blocks that lie apart from those taken join them.
        std::vector<int> apart;
        for (int m : g.members)
            if (!overlaps(m))
                apart.push_back(m);
        members.insert(members.end(), apart.begin(), apart.end());
        for (int m : apart) {
            *score += own ? 0 : BlockOf(m).weight();
            if (own)
                ownSections.insert(m);
        }
    }
    std::sort(members.begin(), members.end());
    // Blocks of the result list that lead to the engine's own services (its encyclopedia, its
    // blogs) are results of the list all the same, when they show their titles as its results do;
    // the engine's own boxes (pictures, answers, offers) set theirs apart.
    std::vector<TBlock> blocks;
    std::unordered_set<std::string> headingKinds;
    for (int m : members) {
        blocks.push_back(BlockOf(m));
        if (blocks.back().qualifies())
            headingKinds.insert(blocks.back().headingKind);
    }
    for (size_t k = 0; k < blocks.size() && !m_allowOwnSite; ++k) {
        if (blocks[k].qualifies())
            continue;
        const TBlock& own = OwnBlockOf(members[k]);
        if (headingKinds.count(own.headingKind) || ownSections.count(members[k])) {
            *score += own.weight();
            blocks[k] = own;
        }
    }
    // A list whose results carry their titles in headings holds other things beside them (files,
    // pictures, a strip of offers) in blocks without one.
    int headed = 0;
    for (const TBlock& b : blocks)
        headed += b.qualifies() && b.heading ? 1 : 0;
    std::unordered_set<std::string> seen;
    for (const TBlock& b : blocks) {
        if (!b.qualifies() || (headed >= 2 && !b.heading))
            continue;
        ++reading.Blocks;
        if (seen.insert(Lower(b.link)).second)
            reading.Results.push_back({b.link, b.title, b.snippet});
    }
    return reading;
}

} // namespace

TStructureReading ReadByStructure(std::string_view page, const std::string& pageAddress) {
    TStructure structure(page, pageAddress);
    return structure.Read();
}
