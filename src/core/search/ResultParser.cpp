// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/ResultParser.h"

#include <algorithm>

#include <string_view>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/search/LinkResolve.h"
#include "core/shell/AsciiCase.h"
#include "core/shell/HexDigit.h"
#include "core/shell/SafeText.h"
#include "core/shell/finder_utils.h"

namespace {

// Appends a text run as a reader sees it: white space of any kind (no-break spaces too) as one
// space. Text tokens arrive with their character references decoded, so none are decoded again.
// `breakBefore` is set when a block element stood between this run and the text before it;
// inline markup (bold, emphasis, spans) joins its text without adding a space.
void AppendShownText(std::string& out, std::string_view text, bool breakBefore) {
    if (breakBefore && !out.empty() && out.back() != ' ')
        out.push_back(' ');
    // The length of the white space (one character, or a no-break space's two bytes) at `i`, or 0.
    auto spaceAt = [&text](size_t i) -> size_t {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f')
            return 1;
        return c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0 ? 2 : 0;
    };
    size_t i = 0;
    while (i < text.size()) {
        if (const size_t space = spaceAt(i)) {
            if (!out.empty() && out.back() != ' ')
                out.push_back(' ');
            i += space;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && spaceAt(end) == 0)
            ++end;
        out.append(text, i, end - i);
        i = end;
    }
}

// Does `text` at `at` start with `part` (lower case), ASCII letter case ignored?
bool HasNoCaseAt(std::string_view text, size_t at, std::string_view part) {
    size_t k = 0;
    while (k < part.size() && LowerAscii(text[at + k]) == part[k])
        ++k;
    return k == part.size();
}

// The character of `part` that FindNoCase looks for: its first one that is no letter or digit
// (rarer in markup: "_" of "result__title"), else its first.
size_t SearchedCharacter(std::string_view part) {
    const auto isAlnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    const size_t pick =
        static_cast<size_t>(std::find_if_not(part.begin(), part.end(), isAlnum) - part.begin());
    return pick < part.size() ? pick : 0;
}

// Position of `part` (lower case) in `text` at or after `from`, ASCII letter case ignored, or
// npos. Every tag is searched for the engine's result marks, so candidates are found sixteen
// bytes at a time by the character of `part` at `offset` (any one of its characters will do).
size_t FindNoCase(std::string_view text, std::string_view part, size_t from, size_t offset) {
    if (part.empty())
        return from <= text.size() ? from : std::string::npos;
    if (part.size() > text.size() || from > text.size() - part.size())
        return std::string::npos;
    const size_t last = text.size() - part.size(); // the last position `part` fits at
    const char wanted = part[offset];
    const bool letter = wanted >= 'a' && wanted <= 'z';
    size_t i = from; // a candidate position of `part`
#if defined(__SSE2__)
    // With 0x20 set, an upper-case letter reads as its lower case; other bytes that then equal
    // `wanted` are ruled out when the candidate is checked.
    const __m128i wantedBytes = _mm_set1_epi8(wanted);
    const __m128i fold = _mm_set1_epi8(letter ? 0x20 : 0);
    for (; i + 16 <= last + 1; i += 16) {
        const __m128i bytes =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + offset)), fold);
        for (unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wantedBytes)));
             hits; hits &= hits - 1) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(hits));
            if (HasNoCaseAt(text, at, part))
                return at;
        }
    }
#endif
    for (; i <= last; ++i)
        if (LowerAscii(text[i + offset]) == wanted && HasNoCaseAt(text, i, part))
            return i;
    return std::string::npos;
}

size_t FindNoCase(std::string_view text, std::string_view part, size_t from) {
    return FindNoCase(text, part, from, SearchedCharacter(part));
}

// Elements that sit inside a line of text; any other element breaks it.
bool IsInlineElement(std::string_view name) {
    if (!name.empty() && name[0] == '/')
        name.remove_prefix(1);
    // Grouped by length: every tag of the page is looked up here.
    switch (name.size()) {
    case 1:
        return EqualsUpperAscii(name, "A") || EqualsUpperAscii(name, "B") || EqualsUpperAscii(name, "I") ||
               EqualsUpperAscii(name, "U");
    case 2:
        return EqualsUpperAscii(name, "EM");
    case 3:
        return EqualsUpperAscii(name, "BDI") || EqualsUpperAscii(name, "SUB") ||
               EqualsUpperAscii(name, "SUP") || EqualsUpperAscii(name, "WBR") || name == "!--";
    case 4:
        return EqualsUpperAscii(name, "ABBR") || EqualsUpperAscii(name, "CITE") ||
               EqualsUpperAscii(name, "CODE") || EqualsUpperAscii(name, "FONT") ||
               EqualsUpperAscii(name, "MARK") || EqualsUpperAscii(name, "SPAN") ||
               EqualsUpperAscii(name, "TIME");
    case 5:
        return EqualsUpperAscii(name, "SMALL");
    case 6:
        return EqualsUpperAscii(name, "STRONG");
    default:
        return false;
    }
}

// A heading, or an element whose class names it a title: inside a result's anchor it holds the
// title alone, apart from the site name and display address around it.
bool IsTitleElement(const THTMLItem& tag) {
    const std::string_view name = tag.Name();
    if (name.size() == 2 && (name[0] == 'H' || name[0] == 'h') && name[1] >= '1' && name[1] <= '6')
        return true;
    for (const THTMLParam& param : tag.Params())
        if (param.NameIs("CLASS") && FindNoCase(param.Value, "title", 0) != std::string::npos)
            return true;
    return false;
}

bool IsStyleBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Does `text` up to `end` end with `word` (lower case), blanks passed over, letter case ignored?
bool EndsWithIgnoringBlanks(std::string_view text, size_t end, std::string_view word) {
    size_t k = word.size();
    while (k > 0) {
        while (end > 0 && IsStyleBlank(text[end - 1]))
            --end;
        if (end == 0 || LowerAscii(text[end - 1]) != word[k - 1])
            return false;
        --end;
        --k;
    }
    return true;
}

// Does `text` from `from` start with `word` (lower case), blanks passed over, letter case ignored?
bool StartsWithIgnoringBlanks(std::string_view text, size_t from, std::string_view word) {
    for (char wanted : word) {
        while (from < text.size() && IsStyleBlank(text[from]))
            ++from;
        if (from == text.size() || LowerAscii(text[from]) != wanted)
            return false;
        ++from;
    }
    return true;
}

// Does a tag's text hold "display:none" or "visibility:hidden" once its blanks are removed and its
// letters lower-cased? Looked for around each colon, so that no lower-cased copy of the tag is made.
bool SetsHiddenStyle(std::string_view raw) {
    if (raw.size() < std::string_view("display:none").size())
        return false;
    for (size_t colon = raw.find(':'); colon != std::string_view::npos; colon = raw.find(':', colon + 1))
        if ((EndsWithIgnoringBlanks(raw, colon, "display") &&
             StartsWithIgnoringBlanks(raw, colon + 1, "none")) ||
            (EndsWithIgnoringBlanks(raw, colon, "visibility") &&
             StartsWithIgnoringBlanks(raw, colon + 1, "hidden")))
            return true;
    return false;
}

// An element the page's own style hides (a tooltip, a copy of the address kept for layout): a
// reader never sees its text. Void elements hold no text and never close, so they hide nothing.
bool HidesItsText(const THTMLItem& tag) {
    const std::string_view name = tag.Name();
    if (name.empty() || name[0] == '/' || name[0] == '!' || tag.RawText().ends_with("/>"))
        return false;
    if (!SetsHiddenStyle(tag.RawText()))
        return false;
    static const std::string_view kVoid[] = {"AREA",  "BASE", "BR",   "COL",    "EMBED", "HR", "IMG",
                                             "INPUT", "LINK", "META", "SOURCE", "TRACK", "WBR"};
    return std::none_of(std::begin(kVoid), std::end(kVoid),
                        [name](std::string_view voidName) { return EqualsUpperAscii(name, voidName); });
}

constexpr std::string_view kAddressStep = "\xE2\x80\xBA"; // "›" between the steps of a shown path

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// "en.wikipedia.org": lower-case letters (or letters of either case when `anyCase`), digits and
// hyphens around at least one inner dot.
bool IsHostName(std::string_view text, bool anyCase = false) {
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size())
        return false;
    for (char c : text) {
        if (anyCase)
            c = LowerAscii(c);
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    }
    return true;
}

// The path steps of an address shown in pieces (" › wiki › Civil_code").
bool IsAddressSteps(std::string_view text) {
    return TrimSpaces(text).starts_with(kAddressStep);
}

// Raw page text that shows something (not only white space).
bool HasVisibleText(std::string_view raw) {
    return std::any_of(raw.begin(), raw.end(),
                       [](char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f'; });
}

// A display address shown inside a result's anchor beside its title ("en.wikipedia.org › wiki",
// "https://javascript.info"): it is the title only when the anchor shows nothing else.
bool IsDisplayAddress(std::string_view text) {
    text = TrimSpaces(text);
    if (text.starts_with(kAddressStep))
        return true;
    const size_t space = text.find(' ');
    const std::string_view first = text.substr(0, space);
    const bool scheme = first.starts_with("http://") || first.starts_with("https://");
    if (!scheme && !IsHostName(first))
        return false;
    if (space == std::string_view::npos)
        return scheme;
    return text.substr(space + 1).starts_with(kAddressStep);
}

// An address as a result shows it beside its title: "en.wikipedia.org/wiki/Foo", "host › steps".
bool IsShownAddress(std::string_view text) {
    text = TrimSpaces(text);
    if (IsDisplayAddress(text))
        return true;
    if (text.find(' ') != std::string_view::npos)
        return false;
    return IsHostName(text.substr(0, text.find('/')), true);
}

std::string CollapseSpaces(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != ' ' || out.empty() || out.back() != ' ')
            out.push_back(c);
    return out;
}

// Every link is checked for control characters whole, sixteen bytes at a time.
// A C0 control character or DEL.
bool HasControlChar(std::string_view s) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i del = _mm_set1_epi8(0x7F);
    for (; i + 16 <= s.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
        // max(byte, ' ') == byte exactly for the bytes from ' ' up, compared unsigned.
        const __m128i printable = _mm_cmpeq_epi8(_mm_max_epu8(bytes, space), bytes);
        if (_mm_movemask_epi8(printable) != 0xFFFF || _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, del)) != 0)
            return true;
    }
#endif
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) < 0x20 || s[i] == 0x7F)
            return true;
    return false;
}

// An href without the blanks and stray quotes around it (a quote the page left unpaired).
std::string_view TrimLinkText(std::string_view s) {
    auto isTrimmed = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\''; };
    while (!s.empty() && isTrimmed(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isTrimmed(s.back()))
        s.remove_suffix(1);
    return s;
}

// "http://" alone, blanks around it ignored, letter case ignored.
bool IsBareHttp(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return EqualsUpperAscii(s, "HTTP://");
}

// Control characters out of a link or its key, as StripControlChars does, in place.
void StripControlCharsInPlace(std::string& s) {
    if (HasControlChar(s))
        s = StripControlChars(s);
}

bool Contains(const std::string& text, const std::string& part) {
    return !part.empty() && text.find(part) != std::string::npos;
}

// From the last "." to the end, unless a "\" or ":" follows that dot.
std::string ExtensionOf(const std::string& text) {
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos || text.find_first_of("\\:", dot) != std::string::npos)
        return {};
    return text.substr(dot);
}

// Maximal runs of characters that are not delimiters.
std::vector<std::string> Words(const std::string& text, std::string_view delimiters) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && delimiters.find(text[i]) != std::string_view::npos)
            ++i;
        size_t j = i;
        while (j < text.size() && delimiters.find(text[j]) == std::string_view::npos)
            ++j;
        if (j > i)
            words.push_back(text.substr(i, j - i));
        i = j;
    }
    return words;
}

} // namespace

bool TResultParser::Prepare() {
    if (!PageData || PageSize < 2)
        return false;
    if (!BaseURL.empty() && BaseURL.back() == '/')
        BaseURL.pop_back();
    Tokenizer.Tokens.clear();
    Tokenizer.Data = PageData;
    Tokenizer.Size = PageSize;
    Tokenizer.Execute();
    Cursor = 0;
    m_pageBase.clear();
    m_textBreak = false;
    SeenLinks.clear();
    if (Tokenizer.Tokens.size() < 3)
        return false;
    SkipStack.clear();
    m_markSearch.clear();
    for (const std::string& mark : ResultMarks)
        m_markSearch.push_back(SearchedCharacter(mark));
    ExtList.clear();
    if (FilterByExt)
        for (const std::string& word : Words(LinksExt, " ,"))
            ExtList.push_back("." + ToLowerAscii(word));
    const size_t question = ScriptBase.find('?');
    if (question != std::string::npos && question >= 1)
        ScriptBase.resize(question + 1);
    return true;
}

void TResultParser::RefreshDomain() {
    if (m_domainOf == BaseURL)
        return;
    m_domainOf = BaseURL;
    m_lowerBaseURL = ToLowerAscii(BaseURL);
    // The engine's own pages: its domain, also without the top-level part ("bing" of bing.com).
    m_domain = m_lowerBaseURL;
    ReplaceAll(m_domain, "https://", "");
    ReplaceAll(m_domain, "http://", "");
    ReplaceAll(m_domain, "www.", "");
    m_bareDomain = m_domain;
    ReplaceAll(m_bareDomain, ExtensionOf(m_domain), "");
}

TResultParser::LinkOutcome TResultParser::FilterLink() {
    // Character references in the attribute ("&amp;") stand for their characters; blanks and
    // stray quotes around the address are no part of it.
    DecodeHTMLReferences(Link, m_href);
    const std::string_view href = TrimLinkText(m_href);
    Link.clear();
    m_linkKey.clear();
    if (href.size() < 4 || IsBareHttp(href))
        return LinkOutcome::Dropped;
    RefreshDomain();

    // The link as returned keeps its letter case and escapes; `key` is its lower-cased,
    // decoded form that every test below is made on. Both are buffers kept from anchor to anchor.
    std::string& link = m_candidateLink;
    std::string& key = m_candidateKey;
    // Only web and FTP addresses become results: a "javascript:", "data:" or "mailto:" link is
    // none, whatever it mentions.
    const bool absolute = !SchemeOf(href).empty();
    if (absolute)
        link.assign(href);
    else
        link = ResolveLink(m_pageBase.empty() ? std::string_view(PageAddress.empty() ? BaseURL : PageAddress)
                                              : std::string_view(m_pageBase),
                           href);
    if (!IsWebLink(link)) {
        if (OnNotWebLink)
            OnNotWebLink(link);
        return LinkOutcome::Dropped;
    }
    // An address of the engine's that carries another gives way to it.
    std::string target = WrappedTarget(link);
    const bool wrapped = !target.empty();
    if (wrapped)
        link.swap(target);
    // A link cannot keep a control character: a session file would cut it at a NUL.
    StripControlCharsInPlace(link);
    ReplaceAll(link, " ", "%20");
    if (!UrlDecode(link, key)) {
        // A malformed escape in the page's own link ends the page; a carried address that holds
        // a bare "%" is compared as it stands.
        if (!wrapped)
            return LinkOutcome::Malformed;
        key = link;
    }
    LowerAsciiInPlace(key);
    StripControlCharsInPlace(key);
    ReplaceAll(key, " ", "%20");
    if (!IsWebLink(link))
        return LinkOutcome::Dropped;

    if (ExcludeLinks)
        for (const std::string& fragment : ExcludedLinks)
            if (Contains(key, fragment))
                return LinkOutcome::Excluded;
    if (SeenLinks.count(key))
        return LinkOutcome::Dropped;
    if (!IncludedLinks.empty()) {
        // The engine's results look like one of these: nothing else is a result, and these are
        // results even on the engine's own site (its redirect wrappers, its own item pages).
        if (std::none_of(IncludedLinks.begin(), IncludedLinks.end(),
                         [&](const std::string& fragment) { return Contains(key, fragment); }))
            return LinkOutcome::Dropped;
    } else if (SearchOnServer) {
        if (Contains(key, ScriptBase))
            return LinkOutcome::Dropped;
    } else if (Contains(key, m_domain) || Contains(key, m_bareDomain)) {
        return LinkOutcome::Dropped;
    }
    Link.swap(link);
    m_linkKey.swap(key);
    return LinkOutcome::Accepted;
}

bool TResultParser::NormalizeLink() {
    return FilterLink() == LinkOutcome::Accepted;
}

bool TResultParser::MatchesKeywords() {
    ReplaceAll(Keywords, "%20", " ");
    Keywords = ToLowerAscii(CollapseSpaces(Keywords));
    const size_t count = Words(Keywords, " \"'+,;").size();
    const std::vector<std::string> words = Words(Keywords, " +,");
    const std::string title = ToLowerAscii(Title);
    const std::string description = ToLowerAscii(Description);
    for (size_t i = 0; i < count && i < words.size(); ++i)
        if (Contains(title, words[i]) || Contains(description, words[i]))
            return true;
    return false;
}

bool TResultParser::IsDescription(const std::string& text) {
    // At least two characters once runs of spaces are one: counted without the collapsed copy.
    size_t shown = 0;
    for (size_t i = 0; i < text.size() && shown < 2; ++i)
        shown += text[i] != ' ' || i == 0 || text[i - 1] != ' ' ? 1 : 0;
    return shown >= 2;
}

bool TResultParser::LinksToCurrentResult(const THTMLItem& anchor) {
    // While the title is only the address an earlier anchor showed, the next anchor to the same
    // link brings the real title, so it is no description.
    if (IsDisplayAddress(Title))
        return false;
    for (const THTMLParam& param : anchor.Params()) {
        if (!param.NameIs("HREF"))
            continue;
        // The result's link and key wait in buffers of the parser while the anchor's is filtered.
        m_heldLink.swap(Link);
        m_heldKey.swap(m_linkKey);
        Link.assign(param.Value);
        const bool same = FilterLink() == LinkOutcome::Accepted && m_linkKey == m_heldKey;
        Link.swap(m_heldLink);
        m_linkKey.swap(m_heldKey);
        return same;
    }
    return false;
}

void TResultParser::NoteBaseAddress(const THTMLItem& base) {
    // The first <base href> counts, read against the page's own address.
    if (!m_pageBase.empty())
        return;
    for (const THTMLParam& param : base.Params())
        if (param.NameIs("HREF")) {
            const std::string href = DecodeHTMLReferences(param.Value);
            const std::string resolved =
                ResolveLink(PageAddress.empty() ? BaseURL : PageAddress, TrimLinkText(href));
            if (IsWebLink(resolved))
                m_pageBase = resolved;
            return;
        }
}

void TResultParser::TrackHiddenElement(const THTMLItem& tag) {
    if (m_hiddenDepth == 0) {
        if (HidesItsText(tag)) {
            m_hiddenElement = tag.UpperName();
            m_hiddenDepth = 1;
        }
        return;
    }
    const std::string_view name = tag.Name();
    if (tag.NameIs(m_hiddenElement))
        ++m_hiddenDepth;
    else if (!name.empty() && name[0] == '/' && EqualsUpperAscii(name.substr(1), m_hiddenElement))
        --m_hiddenDepth;
}

void TResultParser::CollectDescription() {
    m_inOwnAnchor = false;
    const auto& tokens = Tokenizer.Tokens;
    const size_t current = Cursor - 1;
    size_t i = current;
    while (i + 1 < tokens.size()) {
        const THTMLItem& item = tokens[i];
        if (item.IsTag()) {
            // An anchor to the result being read (its icon, its address, its snippet) belongs to
            // its description, unless it names itself a title; any other anchor ends it.
            if (item.NameIs("A") ? IsTitleElement(item) || !LinksToCurrentResult(item)
                                 : item.NameIs("/A") && !m_inOwnAnchor)
                break;
            if (item.NameIs("A") || item.NameIs("/A"))
                m_inOwnAnchor = item.NameIs("A");
            TrackHiddenElement(item);
            m_textBreak = m_textBreak || !IsInlineElement(item.Name());
            m_marked = m_marked || CarriesResultMark(item);
        } else if (m_hiddenDepth > 0 || (m_inOwnAnchor && IsShownAddress(Tokenizer.DecodedText(item)))) {
            // Hidden text, or the address shown again: nothing a reader takes for the snippet.
            if (HasVisibleText(item.RawText()))
                m_marked = false;
        } else {
            AppendShownText(Description, Tokenizer.DecodedText(item), m_textBreak);
            m_textBreak = false;
            if (HasVisibleText(item.RawText()))
                m_marked = false;
        }
        ++i;
    }
    Description = TrimControl(Description);
    // The next call looks at the anchor that ended the description. When nothing after the
    // current token was examined (it is the page's last), the cursor must not step back onto
    // it, or the same token would be collected for ever.
    if (i > current)
        Cursor = i;
}

bool TResultParser::PassesExtensionFilter() const {
    if (m_linkKey.size() <= 5)
        return false;
    const std::string extension = ExtensionOf(m_linkKey);
    bool listed = false;
    for (const std::string& e : ExtList)
        listed = listed || e == extension;
    return ExcludeExtMode ? !listed : listed;
}

bool TResultParser::CarriesResultMark(const THTMLItem& tag) const {
    if (ResultMarks.empty())
        return false;
    for (size_t k = 0; k < ResultMarks.size(); ++k) {
        const std::string& mark = ResultMarks[k];
        // The character searched for was chosen in Prepare(); any character of the mark finds it.
        const size_t offset = k < m_markSearch.size() && m_markSearch[k] < mark.size() ? m_markSearch[k] : 0;
        if (!mark.empty() && FindNoCase(tag.RawText(), mark, 0, offset) != std::string::npos)
            return true;
    }
    return false;
}

size_t TResultParser::TokenCount() const {
    return Tokenizer.Tokens.size();
}

bool TResultParser::FindNext() {
    Link.clear();
    Title.clear();
    Description.clear();
    m_linkKey.clear();
    bool inAnchor = false;
    bool inSkip = false;
    bool retitle = false;         // the next text inside the anchor replaces the title
    bool inDroppedAnchor = false; // inside an anchor passed over while the result waits for its description
    std::string titleElement;     // the open title element inside the anchor, if any
    int titleDepth = 0;
    bool titleDone = false;   // the anchor's title element has closed: the rest is no title
    std::string shownAddress; // a display address met in the anchor, kept from its title
    const auto& tokens = Tokenizer.Tokens;
    for (;;) {
        if (Cursor >= tokens.size())
            return false;
        const THTMLItem& item = tokens[Cursor++];
        if (item.IsTag()) {
            // Names are compared in upper case; the skip stack holds them so.
            const std::string_view name = item.Name();
            // A comment (half the tags of some pages) shows nothing, opens no element and leaves
            // the result as it stands; only a result mark written in it counts.
            if (name == "!--") {
                if (!inSkip && !m_marked && CarriesResultMark(item))
                    m_marked = true;
                continue;
            }
            m_textBreak = m_textBreak || !IsInlineElement(name);
            if (item.NameIs("SCRIPT")) {
                inSkip = true;
                SkipStack.push_back("SCRIPT");
            }
            if (inSkip) {
                if (SkipStack.empty()) {
                    inSkip = false;
                } else if (name.size() == SkipStack.back().size() + 1 && name[0] == '/' &&
                           EqualsUpperAscii(name.substr(1), SkipStack.back())) {
                    SkipStack.pop_back();
                    inSkip = !SkipStack.empty();
                }
            } else if (item.NameIs("BASE")) {
                NoteBaseAddress(item);
            } else if (item.NameIs("A")) {
                // The anchor uses up the marks met before it.
                const bool marked = std::exchange(m_marked, false) || CarriesResultMark(item);
                for (const THTMLParam& param : item.Params()) {
                    if (!param.NameIs("HREF"))
                        continue;
                    // The pending result's link and key wait in buffers of the parser.
                    m_heldLink.swap(Link);
                    m_heldKey.swap(m_linkKey);
                    if (m_heldLink.empty())
                        m_heldKey.clear();
                    const std::string& pendingLink = m_heldLink;
                    const std::string& pendingKey = m_heldKey;
                    Link.assign(param.Value);
                    LinkOutcome outcome = FilterLink();
                    if (outcome == LinkOutcome::Accepted && !marked && !ResultMarks.empty()) {
                        Link.clear();
                        m_linkKey.clear();
                        outcome = LinkOutcome::Dropped;
                    }
                    if (outcome == LinkOutcome::Malformed) {
                        Link.clear();
                        Title.clear();
                        Description.clear();
                        return false;
                    }
                    if (outcome == LinkOutcome::Excluded && !ResultMarks.empty() && !inAnchor &&
                        !pendingKey.empty() && !Title.empty() && !IsDescription(Description)) {
                        // The engine marks its results, so the pending one is a result: an
                        // anchor it excludes ("Cached") between the title and the description
                        // keeps it waiting, and the anchor's own text is no description.
                        Link = pendingLink;
                        m_linkKey = pendingKey;
                        inDroppedAnchor = true;
                    }
                    if (outcome == LinkOutcome::Accepted) {
                        // A second anchor to the result being read (the site's icon or display
                        // address came first) gives the title, unless it holds no text.
                        retitle = !pendingKey.empty() && pendingKey == m_linkKey;
                        if (!retitle)
                            Title.clear();
                        Description.clear();
                        m_hiddenDepth = 0;
                        inAnchor = true;
                        titleElement.clear();
                        titleDone = false;
                        shownAddress.clear();
                    }
                    break;
                }
            } else if (item.NameIs("/A")) {
                inDroppedAnchor = false;
                if (inAnchor && Title.empty())
                    Title = shownAddress;
                inAnchor = false;
                titleElement.clear();
            } else if (inAnchor && !titleElement.empty()) {
                if (item.NameIs(titleElement))
                    ++titleDepth;
                else if (!name.empty() && name[0] == '/' && EqualsUpperAscii(name.substr(1), titleElement) &&
                         --titleDepth == 0)
                    titleDone = true;
            } else if (inAnchor && !titleDone && IsTitleElement(item)) {
                Title.clear();
                titleElement = item.UpperName();
                titleDepth = 1;
                retitle = false;
            }
            if (!inSkip)
                TrackHiddenElement(item);
            if (!inSkip && !item.NameIs("A") && !m_marked && CarriesResultMark(item))
                m_marked = true;
        } else {
            if (m_marked && HasVisibleText(item.RawText()))
                m_marked = false; // marks hold only for the tags right before an anchor
            if (inAnchor) {
                // Text is decoded only where it is kept.
                const std::string& text = Tokenizer.DecodedText(item);
                if (retitle) {
                    std::string piece;
                    AppendShownText(piece, text, false); // no leading space: blank text gives nothing
                    if (!piece.empty() && !IsDisplayAddress(piece)) {
                        Title = std::move(piece);
                        retitle = false;
                    }
                } else if (IsDisplayAddress(text)) {
                    // A host name taken for title text was the first piece of the address.
                    if (!titleDone && IsAddressSteps(text) && IsHostName(TrimSpaces(Title))) {
                        shownAddress = TrimSpaces(Title);
                        Title.clear();
                    }
                    if (!titleDone)
                        AppendShownText(shownAddress, text, false);
                } else if (!titleDone) {
                    // Appended in place: an anchor left open may run over much of the page.
                    AppendShownText(Title, text, m_textBreak);
                }
            } else if (!Link.empty() && !Title.empty() && !OnlyLink && !inDroppedAnchor)
                CollectDescription();
            m_textBreak = false;
        }

        bool found = false;
        if (!Link.empty() && !Title.empty()) {
            if (OnlyLink) {
                if (SearchOnServer && !MatchesKeywords()) {
                    Title.clear();
                    Description.clear();
                } else {
                    found = true;
                    Description = Title;
                }
            } else if (!Description.empty()) {
                if (SearchOnServer && !MatchesKeywords()) {
                    Title.clear();
                    Description.clear();
                } else {
                    found = IsDescription(Description);
                }
            }
        }
        if (found && FilterByExt && !PassesExtensionFilter()) {
            found = false;
            Link.clear();
            Title.clear();
            Description.clear();
        }
        if (found) {
            Title = StripControlChars(TrimControl(Title));
            Description = StripControlChars(Description);
            // Text of nothing but control characters shows nothing: that is no result.
            if (Title.empty() || Description.empty()) {
                found = false;
                Title.clear();
                Description.clear();
            }
        }
        if (found) {
            // Only returned links count as seen: an anchor that repeats the link of the pending
            // result (an icon or display-address anchor before the title) restarts its title.
            SeenLinks.insert(m_linkKey);
            return true;
        }
    }
}

std::vector<std::string> SplitExclLinks(const std::string& text) {
    return SplitLines(text);
}

void SetupParserForEngine(TResultParser& parser, const TEngine& engine, const std::string& keywords) {
    parser.BaseURL = engine.MainURL;
    parser.ScriptBase = engine.Script + "?";
    parser.Keywords = keywords;
    parser.SearchOnServer = engine.SearchOnServer;
    parser.FilterByExt = engine.FilterLinks;
    parser.ExcludeExtMode = engine.ExcludeLinksExt;
    parser.ExcludeLinks = engine.ExcludeLinks;
    parser.OnlyLink = engine.OnlyLink;
    parser.LinksExt = engine.LinksExt;
    parser.ExcludedLinks = SplitExclLinks(engine.ExclLinks);
    parser.IncludedLinks.clear();
    for (const std::string& fragment : SplitExclLinks(IncludeLinksOf(engine)))
        if (!fragment.empty())
            parser.IncludedLinks.push_back(ToLowerAscii(fragment));
    parser.ResultMarks.clear();
    for (const std::string& mark : SplitExclLinks(ResultMarksOf(engine)))
        if (!mark.empty())
            parser.ResultMarks.push_back(ToLowerAscii(mark));
}
