// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/ResultMerge.h"

#include "core/session/Records.h"
#include "core/shell/HexDigit.h"
#include "core/shell/finder_utils.h"

namespace {

// These characters mean the same escaped or raw, so their escapes are decoded in keys.
bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Bytes a link may not carry as they are: an engine that left them raw meant their escapes.
bool NeedsEscape(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Space and control bytes, DEL and every non-ASCII byte (each byte of a UTF-8 sequence) fall
    // here.
    return u <= ' ' || u >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
           c == '{' || c == '|' || c == '}';
}

// Escapes of unreserved characters decoded, other escapes in upper case, raw bytes that need
// one escaped: the one spelling of a path or query.
std::string CanonicalEscapes(std::string_view part) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(part.size());
    for (size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        // A "%" without two hex digits after it is not an escape; it is kept raw, since
        // NeedsEscape does not flag "%".
        if (c == '%' && i + 2 < part.size() && HexDigit(part[i + 1]) >= 0 && HexDigit(part[i + 2]) >= 0) {
            // "%7e" decodes to "~" and is written raw; "%2f" is not unreserved and is rewritten
            // "%2F".
            const char decoded = static_cast<char>(HexDigit(part[i + 1]) * 16 + HexDigit(part[i + 2]));
            if (IsUnreserved(decoded)) {
                out.push_back(decoded);
            } else {
                out.push_back('%');
                out.push_back(kHex[HexDigit(part[i + 1])]);
                out.push_back(kHex[HexDigit(part[i + 2])]);
            }
            i += 2;
        } else if (NeedsEscape(c)) {
            const auto u = static_cast<unsigned char>(c);
            out.push_back('%');
            // A raw byte becomes an upper-case escape: space gives "%20", and byte 0xC3 gives
            // "%C3".
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string_view DefaultPort(std::string_view scheme) {
    if (scheme == "http")
        return "80";
    if (scheme == "https")
        return "443";
    if (scheme == "ftp")
        return "21";
    // Other schemes have no default here, so their ports always stay in the key.
    return {};
}

// "user@Host:port" with the host in lower case, without "www." and without the default port.
std::string CanonicalAuthority(std::string_view authority, std::string_view scheme) {
    std::string userInfo;
    // The last "@" ends the user info, which is kept with its "@" and its letter case.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
        userInfo = std::string(authority.substr(0, at + 1));
        authority.remove_prefix(at + 1);
    }
    // An IPv6 address holds colons of its own; the port follows its closing bracket.
    const size_t close = authority.rfind(']');
    size_t colon = authority.rfind(':');
    // In "[::1]:8080" the colon after "]" starts the port; in "[::1]" the last colon lies inside
    // the brackets, so there is no port.
    if (close != std::string_view::npos && colon != std::string_view::npos && colon < close)
        colon = std::string_view::npos;
    std::string host = ToLowerAscii(std::string(authority.substr(0, colon)));
    std::string_view port =
        colon == std::string_view::npos ? std::string_view() : authority.substr(colon + 1);
    if (host.compare(0, 4, "www.") == 0)
        host.erase(0, 4);
    if (port == DefaultPort(scheme))
        port = {};
    return userInfo + host + (port.empty() ? "" : ":" + std::string(port));
}

bool IsHttps(std::string_view link) {
    return link.size() > 8 && ToLowerAscii(std::string(link.substr(0, 8))) == "https://";
}

// Ranks compare titles in MergeResultInto: 0 for none, 1 for an address, 2 for a cut title ending
// in dots, 3 for a full title.
int TitleRank(std::string_view title) {
    const std::string t = ComparableText(title);
    if (t.empty())
        return 0;
    if (t.compare(0, 7, "http://") == 0 || t.compare(0, 8, "https://") == 0 || t.compare(0, 4, "www.") == 0)
        return 1;
    if (t.ends_with("...") || t.ends_with("\xE2\x80\xA6"))
        return 2;
    return 3;
}

} // namespace

std::string PageKey(std::string_view link) {
    if (const size_t hash = link.find('#'); hash != std::string_view::npos)
        link = link.substr(0, hash);
    const size_t sep = link.find("://");
    // Without "://", or with "/" or "?" before it, the link is not split into parts; only its
    // escapes are made canonical.
    if (sep == std::string_view::npos || link.find_first_of("/?") < sep)
        return CanonicalEscapes(link);
    const std::string scheme = ToLowerAscii(std::string(link.substr(0, sep)));
    const size_t authorityStart = sep + 3;
    const size_t authorityEnd = std::min(link.find_first_of("/?", authorityStart), link.size());
    const size_t queryStart = std::min(link.find('?', authorityEnd), link.size());
    std::string path = CanonicalEscapes(link.substr(authorityEnd, queryStart - authorityEnd));
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    std::string query =
        queryStart + 1 < link.size() ? "?" + CanonicalEscapes(link.substr(queryStart + 1)) : std::string();
    // http and https name the same page: the key carries neither.
    const bool web = scheme == "http" || scheme == "https";
    return (web ? std::string("//") : scheme + "://") +
           CanonicalAuthority(link.substr(authorityStart, authorityEnd - authorityStart), scheme) + path +
           query;
}

std::string ComparableText(std::string_view text) {
    std::string out;
    bool space = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool nbsp = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0;
        // Every byte up to space, control characters included, counts as white space. A space is
        // written only before a later character, so leading and trailing runs vanish.
        if (c <= ' ' || nbsp) {
            space = true;
            // This skips the second byte of the no-break space.
            i += nbsp ? 1 : 0;
            continue;
        }
        if (space && !out.empty())
            out.push_back(' ');
        space = false;
        // Only ASCII letters are lower-cased; other bytes pass unchanged.
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
    }
    return out;
}

bool IsCleanDescription(std::string_view title, std::string_view description) {
    const std::string d = ComparableText(description);
    const std::string t = ComparableText(title);
    const size_t kLongestSnippet = 500;
    // The 500-byte limit applies to the collapsed text. A description that begins with the title
    // is rejected.
    if (d.empty() || d.size() > kLongestSnippet || (!t.empty() && d.compare(0, t.size(), t) == 0))
        return false;
    // A leading "http" marks a display address, and "›" marks an address shown in steps.
    return d.compare(0, 4, "http") != 0 && d.find("\xE2\x80\xBA") == std::string::npos;
}

void MergeResultInto(TEntryRec& kept, const TEntryRec& other) {
    // The link changes only from non-https to https, never back.
    if (!IsHttps(kept.Link) && IsHttps(other.Link))
        kept.Link = other.Link;
    const int keptRank = TitleRank(kept.Title), otherRank = TitleRank(other.Title);
    // When ranks tie, the longer title in bytes wins.
    if (otherRank > keptRank || (otherRank == keptRank && other.Title.size() > kept.Title.size()))
        kept.Title = other.Title;
    const bool keptClean = IsCleanDescription(kept.Title, kept.Description);
    // Both descriptions are judged against the title already merged above, so they face the same
    // test.
    const bool otherClean = IsCleanDescription(kept.Title, other.Description);
    // A clean description beats an unclean one. Between two equally clean ones, or two unclean
    // ones, the longer wins.
    if ((otherClean && !keptClean) ||
        (otherClean == keptClean && other.Description.size() > kept.Description.size()))
        kept.Description = other.Description;
}
