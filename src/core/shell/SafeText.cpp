// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shell/SafeText.h"

#include <cstdio>

namespace {
// Bytes 0x80 and above pass, so UTF-8 characters are never broken.
bool IsC0OrDel(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

void AppendHex(std::string& out, const char* format, unsigned value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, format, value);
    out += buf;
}
} // namespace

// The first loop looks for a control byte; text without one is returned as it is. Otherwise tab,
// CR and LF each become one blank and other controls are dropped, so "a\tb\x07c" becomes "a bc".
std::string StripControlChars(std::string_view text) {
    size_t clean = 0;
    while (clean < text.size() && !IsC0OrDel(static_cast<unsigned char>(text[clean])))
        ++clean;
    if (clean == text.size())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\t' || c == '\n' || c == '\r')
            out += ' ';
        else if (!IsC0OrDel(c))
            out += ch;
    }
    return out;
}

// Each C0 or DEL byte becomes \x with two uppercase hex digits, so ESC is written as "\x1B". Tab
// is always kept, and CR and LF are kept only when keepLineBreaks is set.
std::string EscapeControlChars(std::string_view text, bool keepLineBreaks) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool lineBreak = c == '\n' || c == '\r';
        if (c == '\t' || (lineBreak && keepLineBreaks)) {
            out += text[i];
        } else if (IsC0OrDel(c)) {
            AppendHex(out, "\\x%02X", c);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // C1 controls in UTF-8: some terminals act on them like ESC sequences.
            AppendHex(out, "\\u%04X", static_cast<unsigned char>(text[i + 1]));
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string LinkScheme(std::string_view link) {
    std::string scheme;
    for (const char ch : link) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ':')
            return scheme;
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(other && !scheme.empty()))
            return {};
        scheme += static_cast<char>(letter && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return {};
}

bool IsWebLink(std::string_view link) {
    const std::string scheme = LinkScheme(link);
    return scheme == "http" || scheme == "https" || scheme == "ftp";
}
