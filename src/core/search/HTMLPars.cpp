// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/HTMLPars.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/search/CharacterReferences.h"
#include "core/shell/AsciiCase.h"

namespace {

std::string UpperCased(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = UpperAscii(c);
    return out;
}

// Inside a tag a space, tab, line feed, carriage return or form feed separates the name and the
// attributes: pages formatted with one attribute per line are ordinary HTML.
enum : unsigned char { kPlain = 0, kSeparator = 1 };
struct TagCharClasses {
    unsigned char of[256] = {};
    constexpr TagCharClasses() {
        for (char c : {' ', '\t', '\n', '\r', '\f'})
            of[static_cast<unsigned char>(c)] = kSeparator;
    }
};
constexpr TagCharClasses kTagChars;
unsigned char TagCharClass(char c) {
    return kTagChars.of[static_cast<unsigned char>(c)];
}

// Decodes the character references of `in` into `out`. A reference runs from "&" up to and
// including the first ";" or space; a later "&" restarts it. The text between is copied in runs.
void DecodeReferences(std::string_view in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    size_t refStart = std::string::npos; // position of the open reference's "&" in `out`
    size_t i = 0;
    while (i < in.size()) {
        // Outside a reference only "&" matters; inside one its terminators do too.
        size_t end = i;
        if (refStart == std::string::npos) {
            const void* amp = std::memchr(in.data() + i, '&', in.size() - i);
            end = amp ? static_cast<size_t>(static_cast<const char*>(amp) - in.data()) : in.size();
        } else {
            while (end < in.size() && in[end] != '&' && in[end] != ';' && in[end] != ' ')
                ++end;
        }
        out.append(in, i, end - i);
        if (end == in.size())
            break;
        const char c = in[end];
        i = end + 1;
        if (c == '&') {
            refStart = out.size();
            out.push_back(c);
            continue;
        }
        // The reference ends here; `c` is its terminator.
        const std::string_view body(out.data() + refStart, out.size() - refStart);
        std::string replacement;
        if (body.size() >= 2 && body[1] == '#') {
            if (const int code = NumericReferenceCode(body.substr(2)); code >= 0)
                replacement = CharacterFor(code);
        } else if (c == ';') {
            std::string named(body);
            named.push_back(';');
            replacement = NamedReferenceText(named);
        }
        if (!replacement.empty()) {
            out.resize(refStart);
            out += replacement;
        } else {
            out.push_back(c);
        }
        refStart = std::string::npos;
    }
}

} // namespace

namespace {
bool IsQuote(char c) {
    return c == '"' || c == '\'';
}
} // namespace

THTMLParam SplitHTMLParam(std::string_view rawText) {
    THTMLParam param;
    param.RawText = rawText;
    const size_t eq = rawText.find('=');
    param.Name = rawText.substr(0, eq);
    while (!param.Name.empty() && TagCharClass(param.Name.back()) == kSeparator)
        param.Name.remove_suffix(1);
    if (eq == std::string_view::npos)
        return param;
    std::string_view value = rawText.substr(eq + 1);
    while (!value.empty() && TagCharClass(value.front()) == kSeparator)
        value.remove_prefix(1);
    if (value.size() > 1 && IsQuote(value.front()) && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    param.Value = value;
    return param;
}

void THTMLParams::Iterator::next() {
    // An attribute is a name, and perhaps "=" and a value: in double or single quotes (which may
    // hold blanks and ">"), or unquoted up to the next blank. Blanks may stand around the "=".
    const size_t n = m_raw.size();
    size_t i = m_pos;
    while (i < n && (TagCharClass(m_raw[i]) == kSeparator || m_raw[i] == '/'))
        ++i;
    m_start = i;
    if (i == n)
        return;
    const size_t nameStart = i;
    ++i; // a name may begin with "="
    while (i < n && TagCharClass(m_raw[i]) != kSeparator && m_raw[i] != '=' && m_raw[i] != '/')
        ++i;
    const size_t nameEnd = i;
    size_t k = i;
    while (k < n && TagCharClass(m_raw[k]) == kSeparator)
        ++k;
    m_param = THTMLParam{};
    m_param.Name = m_raw.substr(nameStart, nameEnd - nameStart);
    if (k < n && m_raw[k] == '=') {
        ++k;
        while (k < n && TagCharClass(m_raw[k]) == kSeparator)
            ++k;
        if (k < n && IsQuote(m_raw[k])) {
            // Values run long (links): the closing quote is found by memchr. Without one the rest
            // of the tag is the value.
            const void* quote = k + 1 < n ? std::memchr(m_raw.data() + k + 1, m_raw[k], n - k - 1) : nullptr;
            const size_t close =
                quote ? static_cast<size_t>(static_cast<const char*>(quote) - m_raw.data()) : n;
            m_param.Value = m_raw.substr(k + 1, close - k - 1);
            i = close < n ? close + 1 : n;
        } else {
            i = k;
            while (i < n && TagCharClass(m_raw[i]) != kSeparator)
                ++i;
            m_param.Value = m_raw.substr(k, i - k);
        }
    }
    m_param.RawText = m_raw.substr(nameStart, i - nameStart);
    m_pos = i;
}

std::string THTMLItem::UpperName() const {
    return UpperCased(Name());
}

THTMLParams THTMLItem::Params() const {
    const std::string_view raw = RawText();
    // What a comment or CDATA section holds is no attribute.
    if (Name() == "!--" || Name() == "![CDATA[")
        return THTMLParams({});
    return THTMLParams(m_nameSize < raw.size() ? raw.substr(m_nameSize + 1) : std::string_view());
}

std::string THTMLItem::Text() const {
    return DecodeHTMLText(RawText());
}

namespace {
// Decodes a text run into `out`: line feeds become spaces and runs of spaces collapse to one (CR
// and tab stay), then the character references are decoded. `scratch` is working space.
void DecodeTextInto(std::string_view raw, std::string& out, std::string& scratch) {
    out.resize(raw.size());
    char* collapsed = out.data();
    size_t n = 0;
    bool references = false;
    auto put = [&](char c) {
        if (c == '\n')
            c = ' ';
        else if (c == '&')
            references = true;
        if (c == ' ' && n > 0 && collapsed[n - 1] == ' ')
            return;
        collapsed[n++] = c;
    };
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes with no line feed, no "&" and no space next to a space (the one before them
    // counted) are copied as they stand; any other run goes byte by byte.
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i space = _mm_set1_epi8(' ');
    for (; i + 16 <= raw.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw.data() + i));
        const unsigned special = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, ampersand))));
        const unsigned spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, space)));
        const unsigned spaceBefore = n > 0 && collapsed[n - 1] == ' ' ? 1u : 0u;
        if (special == 0 && (spaces & ((spaces << 1) | spaceBefore)) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(collapsed + n), bytes);
            n += 16;
            continue;
        }
        for (size_t k = i; k < i + 16; ++k)
            put(raw[k]);
    }
#endif
    for (; i < raw.size(); ++i)
        put(raw[i]);
    out.resize(n);
    if (!references)
        return;
    DecodeReferences(out, scratch);
    out.swap(scratch);
}
} // namespace

std::string DecodeHTMLText(std::string_view raw) {
    std::string out;
    std::string scratch;
    DecodeTextInto(raw, out, scratch);
    return out;
}

std::string DecodeHTMLReferences(std::string_view text) {
    std::string decoded;
    DecodeHTMLReferences(text, decoded);
    return decoded;
}

void DecodeHTMLReferences(std::string_view text, std::string& out) {
    if (text.find('&') == std::string_view::npos)
        out.assign(text);
    else
        DecodeReferences(text, out);
}

const std::string& THTMLParser::DecodedText(const THTMLItem& text) {
    DecodeTextInto(text.RawText(), m_text, m_scratch);
    return m_text;
}

namespace {
// The first "<" or ">" in [p, end), or `end`.
const char* FindBracket(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i gt = _mm_set1_epi8('>');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lt), _mm_cmpeq_epi8(bytes, gt)));
        if (hits)
            return p + __builtin_ctz(static_cast<unsigned>(hits));
        p += 16;
    }
#endif
    while (p < end && *p != '<' && *p != '>')
        ++p;
    return p;
}

// Inside a tag: the first "<", ">", double or single quote in [p, end), or `end`.
const char* FindTagStop(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i dq = _mm_set1_epi8('"');
    const __m128i sq = _mm_set1_epi8('\'');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits = _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, lt), _mm_cmpeq_epi8(bytes, gt)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, dq), _mm_cmpeq_epi8(bytes, sq))));
        if (hits)
            return p + __builtin_ctz(static_cast<unsigned>(hits));
        p += 16;
    }
#endif
    while (p < end && *p != '<' && *p != '>' && *p != '"' && *p != '\'')
        ++p;
    return p;
}

// Does the tag text so far end with "=" (blanks after it passed over)? Then a quote opens a value.
bool EndsWithEquals(std::string_view tag) {
    size_t n = tag.size();
    while (n > 0 && TagCharClass(tag[n - 1]) == kSeparator)
        --n;
    return n > 0 && tag[n - 1] == '=';
}

// Does the "<" before `at` open markup? Only when a letter, "/", "!" or "?" follows it; any
// other "<" ("a < b") is text.
bool OpensMarkup(const char* data, size_t size, size_t at) {
    if (at >= size)
        return false;
    const char c = data[at];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/' || c == '!' || c == '?';
}

// Where the end of a comment or CDATA section ("-->", "]]>") begins at or after `from`, or `size`.
// Pages hold thousands of short comments ("<!---->"), whose dashes would stop a search for the
// first character at every step: the search goes from ">" to ">" and looks back.
size_t FindMarker(const char* data, size_t size, size_t from, std::string_view marker) {
    const size_t back = marker.size() - 1; // the marker ends in ">"
    for (size_t i = from + back; i < size;) {
        const void* gt = std::memchr(data + i, '>', size - i);
        if (!gt)
            break;
        i = static_cast<size_t>(static_cast<const char*>(gt) - data);
        if (std::memcmp(data + i - back, marker.data(), back) == 0)
            return i - back;
        ++i;
    }
    return size;
}

// What a start tag's element holds: raw text that is no markup and never shown (script, style),
// text that is shown but holds no markup (title, textarea), or ordinary content.
enum class TContent { Markup, HiddenText, PlainText };
TContent ContentOf(const THTMLItem& tag, std::string_view& lowerName) {
    struct TRawText {
        std::string_view upper, lower;
        TContent content;
    };
    static constexpr TRawText kRawText[] = {
        {"SCRIPT", "script", TContent::HiddenText},     {"STYLE", "style", TContent::HiddenText},
        {"IFRAME", "iframe", TContent::HiddenText},     {"NOEMBED", "noembed", TContent::HiddenText},
        {"NOFRAMES", "noframes", TContent::HiddenText}, {"TITLE", "title", TContent::PlainText},
        {"TEXTAREA", "textarea", TContent::PlainText},  {"XMP", "xmp", TContent::PlainText},
    };
    // Most tags are ruled out by their length alone.
    const std::string_view name = tag.Name();
    if (name.size() < 3 || name.size() > 8)
        return TContent::Markup;
    for (const TRawText& element : kRawText)
        if (name.size() == element.upper.size() && tag.NameIs(element.upper)) {
            lowerName = element.lower;
            return element.content;
        }
    return TContent::Markup;
}

// Position of the next "</name" (letter case ignored) at or after `from`, or `size`.
size_t FindClosingTag(const char* data, size_t size, size_t from, std::string_view name) {
    const size_t need = 2 + name.size();
    for (size_t i = from; i + need <= size; ++i) {
        const void* lt = std::memchr(data + i, '<', size - i);
        if (!lt)
            return size;
        i = static_cast<size_t>(static_cast<const char*>(lt) - data);
        if (i + need > size)
            return size;
        if (data[i + 1] != '/')
            continue;
        bool same = true;
        for (size_t k = 0; k < name.size() && same; ++k)
            same = LowerAscii(data[i + 2 + k]) == name[k];
        // "</scripts" closes nothing: the name ends at a blank, "/" or ">".
        const size_t after = i + need;
        if (same && (after == size || TagCharClass(data[after]) == kSeparator || data[after] == '/' ||
                     data[after] == '>'))
            return i;
    }
    return size;
}
} // namespace

namespace {
// A token's bytes while they are gathered: one run of the page while they can be, else copied
// into the parser's assembly buffer (the rare tag with a "<" inside, text around a stray ">").
class TokenBytes {
public:
    explicit TokenBytes(std::string& assembled) : m_assembled(assembled) {}

    bool empty() const { return m_size == 0; }
    // `inPage` is false for bytes from elsewhere, which are always copied. Inline for the common
    // case, one run of the page.
    [[gnu::always_inline]] void append(const char* p, size_t n, bool inPage = true) {
        if (n == 0)
            return;
        if (inPage && !m_copied && (m_size == 0 || m_data + m_size == p)) {
            if (m_size == 0)
                m_data = p;
            m_size += n;
            return;
        }
        copy(p, n);
    }
    std::string_view view() const { return {m_copied ? m_assembled.data() + m_offset : m_data, m_size}; }
    bool copied() const { return m_copied; }
    size_t offset() const { return m_offset; }
    void clear() {
        m_size = 0;
        m_copied = false;
    }

private:
    // Bytes that do not continue the token's run: the token goes on in the assembly buffer.
    void copy(const char* p, size_t n) {
        if (!m_copied || m_offset + m_size != m_assembled.size()) {
            const std::string run(view());
            m_offset = m_assembled.size();
            m_assembled += run;
            m_copied = true;
        }
        m_assembled.append(p, n);
        m_size += n;
    }

    std::string& m_assembled;
    const char* m_data = nullptr;
    size_t m_size = 0;
    bool m_copied = false;
    size_t m_offset = 0;
};
} // namespace

void THTMLParser::Execute() {
    Tokens.clear();
    m_assembled.clear();
    m_assembledTokens.clear();
    if (!Data || Size == 0)
        return;
    // Token sizes are kept in 31 bits; pages are capped far below that.
    const size_t size = std::min<size_t>(Size, (size_t{1} << 31) - 1);
    // Present-day pages hold one token per 20 to 180 bytes; reserve for the dense end of that.
    Tokens.reserve(size / 24 + 1);
    TokenBytes text(m_assembled);
    TokenBytes tag(m_assembled);
    auto pushToken = [&](TokenBytes& bytes, bool isTag) {
        if (bytes.copied())
            m_assembledTokens.emplace_back(Tokens.size(), bytes.offset());
        Tokens.emplace_back(bytes.view(), isTag);
        bytes.clear();
    };
    bool inTag = false;
    size_t i = 0;
    while (i < size) {
        if (inTag) {
            const size_t j = static_cast<size_t>(FindTagStop(Data + i, Data + size) - Data);
            tag.append(Data + i, j - i);
            if (j == size)
                break;
            i = j + 1;
            const char c = Data[j];
            if (c == '<')
                continue; // a "<" inside a tag is dropped
            if (c == '"' || c == '\'') {
                // A quote that opens an attribute value runs to its mate: a ">" inside is text.
                const void* mate = EndsWithEquals(tag.view()) ? std::memchr(Data + i, c, size - i) : nullptr;
                const size_t end = mate ? static_cast<size_t>(static_cast<const char*>(mate) - Data) + 1 : i;
                tag.append(Data + j, end - j);
                i = end;
                continue;
            }
            inTag = false;
            pushToken(tag, true);
            // What the element holds up to its end tag is no markup.
            std::string_view name;
            switch (ContentOf(Tokens.back(), name)) {
            case TContent::Markup:
                break;
            case TContent::HiddenText:
                i = FindClosingTag(Data, size, i, name);
                break;
            case TContent::PlainText: {
                const size_t close = FindClosingTag(Data, size, i, name);
                if (close > i)
                    Tokens.emplace_back(std::string_view(Data + i, close - i), false);
                i = close;
                break;
            }
            }
            continue;
        }
        const size_t j = static_cast<size_t>(FindBracket(Data + i, Data + size) - Data);
        text.append(Data + i, j - i);
        if (j == size)
            break;
        i = j + 1;
        if (Data[j] == '>') {
            // Outside a tag it gives a tag with an empty name; the text goes on after it.
            pushToken(tag, true);
            continue;
        }
        if (!OpensMarkup(Data, size, i)) {
            text.append(Data + j, 1);
            continue;
        }
        if (!text.empty())
            pushToken(text, false);
        // A comment (and a CDATA section) hides all it holds, markup and all; "<!-->" is empty.
        const bool comment = std::string_view(Data + i, size - i).starts_with("!--");
        if (comment || std::string_view(Data + i, size - i).starts_with("![CDATA[")) {
            const std::string_view closing = comment ? "-->" : "]]>";
            const size_t close = FindMarker(Data, size, comment ? i + 1 : i + 8, closing);
            const size_t end = close == size ? size : close + closing.size() - 1;
            tag.append(Data + i, end - i);
            pushToken(tag, true);
            i = end == size ? size : end + 1;
            continue;
        }
        inTag = true;
    }
    if (!inTag && !text.empty())
        text.append("\n", 1, false);
    if (inTag && !tag.empty()) {
        pushToken(tag, true);
        inTag = false;
    }
    if (!inTag && !text.empty())
        pushToken(text, false);
    // The assembly buffer has stopped growing: point its tokens at their bytes.
    for (const auto& [index, offset] : m_assembledTokens)
        Tokens[index].m_data = m_assembled.data() + offset;
}
