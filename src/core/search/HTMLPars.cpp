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
enum : unsigned char { kPlain = 0, kSeparator = 1, kQuote = 2 };
struct TagCharClasses {
    unsigned char of[256] = {};
    constexpr TagCharClasses() {
        for (char c : {' ', '\t', '\n', '\r', '\f'})
            of[static_cast<unsigned char>(c)] = kSeparator;
        of[static_cast<unsigned char>('"')] = kQuote;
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
        int code = -1;
        if (body.size() >= 2 && body[1] == '#') {
            code = NumericReferenceCode(body.substr(2));
        } else if (c == ';') {
            // A named reference becomes its numeric one, which always decodes.
            std::string named(body);
            named.push_back(';');
            code = NamedReferenceCode(named);
        }
        if (code >= 0) {
            out.resize(refStart);
            out += CharacterFor(code);
        } else {
            out.push_back(c);
        }
        refStart = std::string::npos;
    }
}

} // namespace

THTMLParam SplitHTMLParam(std::string_view rawText) {
    THTMLParam param;
    param.RawText = rawText;
    const size_t eq = rawText.find('=');
    param.Name = rawText.substr(0, eq);
    if (eq == std::string_view::npos)
        return param;
    std::string_view value = rawText.substr(eq + 1);
    if (value.size() > 1 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    param.Value = value;
    return param;
}

void THTMLParams::Iterator::next() {
    const size_t n = m_raw.size();
    size_t i = m_pos;
    while (i < n && TagCharClass(m_raw[i]) == kSeparator)
        ++i;
    m_start = i;
    if (i == n)
        return;
    for (; i < n; ++i) {
        const unsigned char kind = TagCharClass(m_raw[i]);
        if (kind == kQuote) {
            // Inside quotes only the closing quote matters; without one the rest of the tag is quoted.
            // Values run long (links): the closing quote is found by memchr.
            ++i;
            const void* quote = i < n ? std::memchr(m_raw.data() + i, '"', n - i) : nullptr;
            if (!quote) {
                i = n;
                break;
            }
            i = static_cast<size_t>(static_cast<const char*>(quote) - m_raw.data());
        } else if (kind == kSeparator) {
            break;
        }
    }
    m_param = SplitHTMLParam(m_raw.substr(m_start, i - m_start));
    m_pos = i;
}

std::string THTMLItem::UpperName() const {
    return UpperCased(Name());
}

THTMLParams THTMLItem::Params() const {
    const std::string_view raw = RawText();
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
        if (same)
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
        const size_t j = static_cast<size_t>(FindBracket(Data + i, Data + size) - Data);
        (inTag ? tag : text).append(Data + i, j - i);
        if (j == size)
            break;
        i = j + 1;
        if (Data[j] == '<') {
            if (!inTag && !text.empty())
                pushToken(text, false);
            inTag = true; // a "<" inside a tag is dropped
            continue;
        }
        // ">": ends a tag; outside a tag it gives a tag with an empty name.
        inTag = false;
        pushToken(tag, true);
        // Script and style contents are no markup: pass over them up to their end tag.
        const THTMLItem& element = Tokens.back();
        if (element.NameIs("SCRIPT"))
            i = FindClosingTag(Data, size, i, "script");
        else if (element.NameIs("STYLE"))
            i = FindClosingTag(Data, size, i, "style");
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
