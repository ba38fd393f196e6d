// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/LinkResolve.h"

#include "core/search/HTMLPars.h"
#include "core/shell/AsciiCase.h"
#include "core/shell/HexDigit.h"

namespace {

// The five parts of an address (RFC 3986, appendix B); `has*` tell an empty part from none.
struct AddressParts {
    // Every view points into the text given to SplitAddress, so the parts are valid only while
    // that text lives.
    std::string_view scheme;
    std::string_view authority;
    std::string_view path;
    std::string_view query;
    std::string_view fragment;
    // Each flag is set together with its view, so "x?" gives hasQuery with an empty query while
    // "x" gives neither; Compose relies on this to keep an empty "?" or "#".
    bool hasScheme = false;
    bool hasAuthority = false;
    bool hasQuery = false;
    bool hasFragment = false;
};

// Digits and the signs '+', '-', '.' are refused only at the first position, so "2x:y" has no
// scheme.
bool IsSchemeChar(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

// Length of the scheme before the ":" that ends it, or 0.
size_t SchemeLength(std::string_view link) {
    size_t i = 0;
    while (i < link.size() && IsSchemeChar(link[i], i == 0))
        ++i;
    return i > 0 && i < link.size() && link[i] == ':' ? i : 0;
}

AddressParts SplitAddress(std::string_view link) {
    AddressParts parts;
    if (const size_t length = SchemeLength(link)) {
        parts.scheme = link.substr(0, length);
        parts.hasScheme = true;
        link.remove_prefix(length + 1);
    }
    if (const size_t hash = link.find('#'); hash != std::string_view::npos) {
        parts.fragment = link.substr(hash + 1);
        parts.hasFragment = true;
        link = link.substr(0, hash);
    }
    if (const size_t question = link.find('?'); question != std::string_view::npos) {
        parts.query = link.substr(question + 1);
        parts.hasQuery = true;
        link = link.substr(0, question);
    }
    if (link.starts_with("//")) {
        const size_t slash = link.find('/', 2);
        parts.authority =
            link.substr(2, slash == std::string_view::npos ? std::string_view::npos : slash - 2);
        parts.hasAuthority = true;
        // With no '/' after the authority ("//x.org"), the path is empty.
        link = slash == std::string_view::npos ? std::string_view() : link.substr(slash);
    }
    parts.path = link;
    return parts;
}

// "." and ".." segments removed (RFC 3986, 5.2.4).
std::string RemoveDotSegments(std::string_view in) {
    // Worked case: "/a/b/../c/./d" copies "/a" and "/b", then "/../" drops "/b", then "/c" is
    // copied and "/./" is skipped, ending with "/a/c/d".
    std::string out;
    while (!in.empty()) {
        if (in.starts_with("../")) {
            in.remove_prefix(3);
        } else if (in.starts_with("./")) {
            in.remove_prefix(2);
        } else if (in.starts_with("/./")) {
            // Only two characters go, so the '/' stays as the start of the next segment.
            in.remove_prefix(2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.starts_with("/../") || in == "/..") {
            in = in.size() == 3 ? std::string_view("/") : in.substr(3);
            // The last copied segment goes with its slash; on an empty output nothing changes, so
            // ".." never climbs above the root.
            const size_t slash = out.rfind('/');
            out.resize(slash == std::string::npos ? 0 : slash);
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            // The search starts at 1 so that a leading '/' goes with its own segment; a path that
            // starts without one ("a/b") copies "a" first.
            const size_t next = in.find('/', 1);
            const size_t length = next == std::string_view::npos ? in.size() : next;
            out.append(in.substr(0, length));
            in.remove_prefix(length);
        }
    }
    return out;
}

// The flags, not the emptiness of the views, decide whether "//", "?" and "#" are written.
std::string Compose(std::string_view scheme, bool hasAuthority, std::string_view authority,
                    std::string_view path, bool hasQuery, std::string_view query, bool hasFragment,
                    std::string_view fragment) {
    std::string out(scheme);
    out += ':';
    if (hasAuthority) {
        out += "//";
        out += authority;
    }
    out += path;
    if (hasQuery) {
        out += '?';
        out += query;
    }
    if (hasFragment) {
        out += '#';
        out += fragment;
    }
    return out;
}

// The value of each base64 or base64url character, -1 for the others.
struct Base64Values {
    // Every entry starts at -1, and both alphabets are filled: '-' and '+' share 62. '/' keeps -1,
    // so a run in Base64Target also ends at a slash of the path.
    signed char of[256] = {};
    constexpr Base64Values() {
        for (int c = 0; c < 256; ++c)
            of[c] = -1;
        for (int c = 'A'; c <= 'Z'; ++c)
            of[c] = static_cast<signed char>(c - 'A');
        for (int c = 'a'; c <= 'z'; ++c)
            of[c] = static_cast<signed char>(c - 'a' + 26);
        for (int c = '0'; c <= '9'; ++c)
            of[c] = static_cast<signed char>(c - '0' + 52);
        of[int{'-'}] = of[int{'+'}] = 62;
        of[int{'_'}] = 63;
    }
};
// Built at compile time by the constexpr constructor.
constexpr Base64Values kBase64Values;

int Base64Value(char c) {
    return kBase64Values.of[static_cast<unsigned char>(c)];
}

// Six bits are added per character and a byte comes out whenever eight have gathered; bits left
// over at the end are dropped, so no '=' padding is needed. Four characters give 3 bytes, six give
// 4. Older bits shift out of the unsigned accumulator, and only the low ones are read.
// Base64Target passes only runs whose characters all have a value.
std::string DecodeBase64(std::string_view text) {
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        bits = (bits << 6) | static_cast<unsigned>(Base64Value(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return out;
}

// Only `text` is lowered, so `lowerPrefix` must already be in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size())
        return false;
    for (size_t i = 0; i < lowerPrefix.size(); ++i)
        if (LowerAscii(text[i]) != lowerPrefix[i])
            return false;
    return true;
}

// Do the first four base64 characters of `encoded` decode to "htt", letter case ignored? Most
// runs of a link are ruled out by them before anything is decoded.
bool MayEncodeWebScheme(std::string_view encoded) {
    // Four characters make 24 bits, which are exactly the three bytes that are checked.
    if (encoded.size() < 4)
        return false;
    unsigned bits = 0;
    for (size_t k = 0; k < 4; ++k)
        bits = (bits << 6) | static_cast<unsigned>(Base64Value(encoded[k]));
    return LowerAscii(static_cast<char>(bits >> 16)) == 'h' &&
           LowerAscii(static_cast<char>((bits >> 8) & 0xFF)) == 't' &&
           LowerAscii(static_cast<char>(bits & 0xFF)) == 't';
}

// A run of base64 characters, perhaps behind a short marker of its own ("a1aHR0cHM6Ly9..."),
// that decodes to a web address: that address, or empty.
std::string Base64Target(std::string_view text) {
    const size_t kShortest = 12; // "http://a.b" and then some
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        // '+' ends a run although the table gives it a value, as does any character that has none.
        while (j < text.size() && Base64Value(text[j]) >= 0 && text[j] != '+')
            ++j;
        if (j - i >= kShortest)
            for (size_t marker = 0; marker <= 2; ++marker) {
                const std::string_view encoded = text.substr(i + marker, j - i - marker);
                if (!MayEncodeWebScheme(encoded))
                    continue;
                std::string target = DecodeBase64(encoded);
                // The decoded text must be an absolute web address, and every byte must be above '
                // ', so a blank or a control byte rejects it.
                bool printable = IsAbsoluteWebAddress(target);
                for (char c : target)
                    printable = printable && static_cast<unsigned char>(c) > ' ';
                if (printable)
                    return target;
            }
        // Skips the character that ended the run.
        i = j + 1;
    }
    return {};
}

// `piece` percent-decoded when that gives an absolute web address, else empty.
std::string DecodedAddress(std::string_view piece, bool plusIsBlank) {
    // A cheap prefix test before any decoding ("https" passes as "http").
    if (!StartsWithNoCase(piece, "http") && !StartsWithNoCase(piece, "ftp"))
        return {};
    std::string decoded;
    // A malformed escape makes UrlDecode fail, which rejects the piece as well.
    if (!UrlDecode(piece, decoded, plusIsBlank) || !IsAbsoluteWebAddress(decoded))
        return {};
    return decoded;
}

// The address written out in the path after the redirect path ("/out/https://x.org/a?b",
// "/drst/1081822/*http://x.org/"): it runs to the end of the link.
std::string AddressInPath(std::string_view link, std::string_view path) {
    for (size_t sep = path.find("://"); sep != std::string_view::npos; sep = path.find("://", sep + 3)) {
        size_t begin = sep;
        while (begin > 0 && IsSchemeChar(path[begin - 1], false))
            --begin;
        if (begin == 0)
            continue;
        const std::string_view rest = link.substr(static_cast<size_t>(path.data() - link.data()) + begin);
        if (IsAbsoluteWebAddress(rest))
            return std::string(rest);
    }
    return {};
}

} // namespace

// Worked case with `plusIsBlank`: "a%2Fb+c" copies "a", decodes "%2F" as '/', copies "b", turns
// '+' into ' ' and copies "c", giving "a/b c". On false, `out` holds what was decoded so far.
bool UrlDecode(std::string_view in, std::string& out, bool plusIsBlank) {
    out.clear();
    size_t i = 0;
    while (i < in.size()) {
        // Every link of a page is decoded: the runs between escapes are copied whole.
        size_t end = i;
        while (end < in.size() && in[end] != '%' && (in[end] != '+' || !plusIsBlank))
            ++end;
        out.append(in.data() + i, end - i);
        if (end == in.size())
            break;
        i = end;
        if (in[i] == '+') {
            out.push_back(' ');
            ++i;
        } else if (i + 1 < in.size() && in[i + 1] == '%') {
            out.push_back('%');
            i += 2;
        } else {
            // A '%' with fewer than two characters after it, as in "%4", fails.
            if (i + 2 >= in.size())
                return false;
            const int hi = HexDigit(in[i + 1]);
            const int lo = HexDigit(in[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 3;
        }
    }
    return true;
}

std::string SchemeOf(std::string_view link) {
    std::string scheme(link.substr(0, SchemeLength(link)));
    for (char& c : scheme)
        c = LowerAscii(c);
    return scheme;
}

std::string ResolveLink(std::string_view base, std::string_view ref) {
    const AddressParts r = SplitAddress(ref);
    const AddressParts b = SplitAddress(base);
    if (r.hasScheme || !b.hasScheme)
        return std::string(ref);
    // A scheme-relative ref ("//y.org/p") takes only the base's scheme.
    if (r.hasAuthority)
        return Compose(b.scheme, true, r.authority, RemoveDotSegments(r.path), r.hasQuery, r.query,
                       r.hasFragment, r.fragment);
    if (r.path.empty())
        return Compose(b.scheme, b.hasAuthority, b.authority, b.path, r.hasQuery || b.hasQuery,
                       r.hasQuery ? r.query : b.query, r.hasFragment, r.fragment);
    std::string path;
    if (r.path.front() == '/') {
        path = RemoveDotSegments(r.path);
    } else {
        // Merged with the base's path up to its last "/" (RFC 3986, 5.2.3).
        std::string merged;
        if (b.hasAuthority && b.path.empty()) {
            merged.assign(1, '/'); // not = "/": GCC 12 takes that for an overlapping copy (-Wrestrict)
        } else {
            // A base path without any '/' contributes nothing, and the ref's path stands alone.
            const size_t slash = b.path.rfind('/');
            merged =
                slash == std::string_view::npos ? std::string() : std::string(b.path.substr(0, slash + 1));
        }
        merged += r.path;
        path = RemoveDotSegments(merged);
    }
    return Compose(b.scheme, b.hasAuthority, b.authority, path, r.hasQuery, r.query, r.hasFragment,
                   r.fragment);
}

bool IsAbsoluteWebAddress(std::string_view text) {
    const std::string scheme = SchemeOf(text);
    if (scheme != "http" && scheme != "https" && scheme != "ftp")
        return false;
    // This is reached only with one of the three schemes, so the +1 skips its ':'.
    const std::string_view rest = text.substr(scheme.size() + 1);
    if (!rest.starts_with("//"))
        return false;
    const size_t end = rest.find_first_of("/?#", 2);
    const std::string_view authority =
        rest.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
    // A host of at least one character after any user information.
    const size_t at = authority.rfind('@');
    const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    return !host.empty() && host.front() != ':';
}

// The first carrier found wins, in this order: query values, path segments, a raw address in the
// path, then base64 in the query and then in the path.
std::string WrappedTarget(std::string_view link) {
    const AddressParts parts = SplitAddress(link);
    // A query parameter that holds an address.
    std::string_view query = parts.query;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        // Query values are decoded with '+' as a blank, but path segments are not.
        const std::string_view param = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const size_t eq = param.find('=');
        if (eq == std::string_view::npos)
            continue;
        if (std::string target = DecodedAddress(param.substr(eq + 1), true); !target.empty())
            return target;
    }
    // A path segment that holds one ("RU=https%3a%2f%2f..."), or the rest of the path after the
    // redirect path ("/out/https://...", "/out/https%3A%2F%2F...").
    std::string_view path = parts.path;
    size_t start = 0;
    while (start < path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string_view::npos ? path.size() : slash;
        std::string_view segment = path.substr(start, end - start);
        if (const size_t eq = segment.find('='); eq != std::string_view::npos)
            segment.remove_prefix(eq + 1);
        if (std::string target = DecodedAddress(segment, false); !target.empty())
            return target;
        start = end + 1;
    }
    if (std::string target = AddressInPath(link, parts.path); !target.empty())
        return target;
    // One carried in base64, in the query or the path.
    if (std::string target = Base64Target(parts.query); !target.empty())
        return target;
    return Base64Target(parts.path);
}

std::string ResultAddress(std::string_view href, std::string_view base) {
    std::string decoded = DecodeHTMLReferences(href);
    std::string_view text = decoded;
    auto isTrimmed = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\''; };
    while (!text.empty() && isTrimmed(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back()))
        text.remove_suffix(1);
    // A link made only of a fragment points into the same page and gives no result.
    if (text.empty() || text.front() == '#')
        return {};
    // A link with any scheme, such as "mailto:", is not resolved and is then refused by the
    // address check.
    std::string link = SchemeOf(text).empty() ? ResolveLink(base, text) : std::string(text);
    if (!IsAbsoluteWebAddress(link))
        return {};
    if (std::string target = WrappedTarget(link); !target.empty())
        link.swap(target);
    // Bytes from 0x80 up are kept, since the comparison is unsigned; other control bytes and DEL
    // are dropped, including any that a decoded wrapper target brought in.
    std::string clean;
    for (char c : link) {
        if (c == ' ')
            clean += "%20";
        else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            clean.push_back(c);
    }
    // Checked again because dropping bytes can change the authority.
    return IsAbsoluteWebAddress(clean) ? clean : std::string();
}

std::string HostOf(std::string_view link) {
    // The first "://" anywhere is taken, without checking the scheme.
    const size_t scheme = link.find("://");
    if (scheme == std::string_view::npos)
        return {};
    std::string_view rest = link.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = rest.rfind('@'); at != std::string_view::npos)
        rest.remove_prefix(at + 1);
    // A colon counts as the port's only when there is no ']' in the text.
    if (const size_t colon = rest.rfind(':');
        colon != std::string_view::npos && rest.find(']') == std::string_view::npos)
        rest = rest.substr(0, colon);
    std::string host(rest);
    for (char& c : host)
        c = LowerAscii(c);
    // Trailing dots go, so "X.Org." gives "x.org".
    while (!host.empty() && host.back() == '.')
        host.pop_back();
    return host;
}

std::string SiteOf(std::string_view host) {
    const size_t last = host.rfind('.');
    // A host without a dot, or with only a leading one, comes back unchanged.
    if (last == std::string_view::npos || last == 0)
        return std::string(host);
    const size_t second = host.rfind('.', last - 1);
    const std::string_view secondLabel =
        host.substr(second == std::string_view::npos ? 0 : second + 1,
                    last - (second == std::string_view::npos ? 0 : second + 1));
    const bool countryCode = host.size() - last - 1 == 2;
    static const std::string_view kShared[] = {"co",  "com", "net", "org", "ac",
                                               "gov", "edu", "ne",  "or",  "go"};
    bool shared = false;
    for (std::string_view s : kShared)
        shared = shared || (countryCode && secondLabel == s);
    size_t from = second == std::string_view::npos ? 0 : second + 1;
    // Without a third label ("co.uk", ".co.uk"), the search stops and the text after the
    // second-last dot is kept.
    if (shared && second != std::string_view::npos && second > 0) {
        const size_t third = host.rfind('.', second - 1);
        from = third == std::string_view::npos ? 0 : third + 1;
    }
    return std::string(host.substr(from));
}
