#include "core/search/HTMLPars.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/search/CharacterReferences.h"

namespace {

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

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
// including the first ";" or space; a later "&" restarts it.
void DecodeReferences(std::string_view in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    size_t refStart = std::string::npos; // position of the open reference's "&" in `out`
    for (char c : in) {
        if (c == '&') {
            refStart = out.size();
            out.push_back(c);
            continue;
        }
        if (refStart == std::string::npos || (c != ';' && c != ' ')) {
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

THTMLParam::THTMLParam(std::string rawText) : RawText(std::move(rawText)) {
    const std::string_view raw(RawText);
    const size_t eq = raw.find('=');
    Name = UpperCased(raw.substr(0, eq));
    if (eq == std::string_view::npos)
        return;
    std::string_view value = raw.substr(eq + 1);
    if (value.size() > 1 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    Value.assign(value);
}

THTMLTag::THTMLTag(std::string rawText) : THTMLItem(std::move(rawText), true) {
    const std::string_view raw(RawText);
    const size_t n = raw.size();
    size_t i = 0;
    while (i < n && TagCharClass(raw[i]) != kSeparator)
        ++i;
    Name = UpperCased(raw.substr(0, i));
    if (i == n)
        return;
    ++i; // the separator after the name
    // Attributes end at a separator outside double quotes; runs of separators give no empty ones.
    // Two passes: find the attributes' bounds, then build them in a list of the right size.
    struct Span {
        size_t start, length;
    };
    Span spans[32];
    std::vector<Span> more;
    size_t count = 0;
    auto add = [&](size_t start, size_t end) {
        if (end <= start)
            return;
        if (count < 32)
            spans[count] = {start, end - start};
        else
            more.push_back({start, end - start});
        ++count;
    };
    size_t start = i;
    for (; i < n; ++i) {
        const unsigned char kind = TagCharClass(raw[i]);
        if (kind == kQuote) {
            // Inside quotes only the closing quote matters; without one the rest of the tag is quoted.
            ++i;
            while (i < n && raw[i] != '"')
                ++i;
        } else if (kind == kSeparator) {
            add(start, i);
            start = i + 1;
        }
    }
    add(start, n);
    Params.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const Span& span = k < 32 ? spans[k] : more[k - 32];
        Params.emplace_back(std::string(raw.substr(span.start, span.length)));
    }
}

THTMLText::THTMLText(std::string rawText) : THTMLItem(std::move(rawText), false) {
    Text = DecodeHTMLText(RawText);
}

std::string DecodeHTMLText(const std::string& raw) {
    // Line feeds become spaces and runs of spaces collapse to one; CR and tab stay.
    std::string collapsed(raw.size(), '\0');
    char* out = collapsed.data();
    size_t n = 0;
    bool references = false;
    for (char c : raw) {
        if (c == '\n')
            c = ' ';
        else if (c == '&')
            references = true;
        if (c == ' ' && n > 0 && out[n - 1] == ' ')
            continue;
        out[n++] = c;
    }
    collapsed.resize(n);
    if (!references)
        return collapsed;
    std::string decoded;
    DecodeReferences(collapsed, decoded);
    return decoded;
}

std::string DecodeHTMLReferences(const std::string& text) {
    if (text.find('&') == std::string::npos)
        return text;
    std::string decoded;
    DecodeReferences(text, decoded);
    return decoded;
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

void THTMLParser::Execute() {
    if (!Data || Size == 0)
        return;
    // Present-day pages hold one token per 20 to 180 bytes; reserve for the dense end of that.
    Tokens.reserve(Tokens.size() + Size / 24 + 1);
    std::string text;
    std::string tag;
    bool inTag = false;
    size_t i = 0;
    while (i < Size) {
        // Copy the run up to the next bracket in one go.
        const size_t j = static_cast<size_t>(FindBracket(Data + i, Data + Size) - Data);
        (inTag ? tag : text).append(Data + i, j - i);
        if (j == Size)
            break;
        i = j + 1;
        if (Data[j] == '<') {
            if (!inTag && !text.empty()) {
                Tokens.push_back(std::make_unique<THTMLText>(std::move(text)));
                text.clear();
            }
            inTag = true; // a "<" inside a tag is dropped
            continue;
        }
        // ">": ends a tag; outside a tag it gives a tag with an empty name.
        inTag = false;
        auto element = std::make_unique<THTMLTag>(std::move(tag));
        tag.clear();
        // Script and style contents are no markup: pass over them up to their end tag.
        std::string_view skipTo;
        if (element->Name == "SCRIPT")
            skipTo = "script";
        else if (element->Name == "STYLE")
            skipTo = "style";
        Tokens.push_back(std::move(element));
        if (!skipTo.empty())
            i = FindClosingTag(Data, Size, i, skipTo);
    }
    if (!inTag && !text.empty())
        text.push_back('\n');
    if (inTag && !tag.empty()) {
        Tokens.push_back(std::make_unique<THTMLTag>(std::move(tag)));
        inTag = false;
    }
    if (!inTag && !text.empty())
        Tokens.push_back(std::make_unique<THTMLText>(std::move(text)));
}
