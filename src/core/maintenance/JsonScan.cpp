// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/maintenance/JsonScan.h"

#include <QString>
#include <cstdint>

#include "core/shell/HexDigit.h"

namespace {
// Converts one code point to UTF-8 through a one-character UCS-4 QString. readString only passes
// scalar values here, since it turns surrogate halves into U+FFFD before the call.
void appendUtf8(std::string& out, uint32_t code) {
    const char32_t character = code;
    out += QString::fromUcs4(&character, 1).toStdString();
}
} // namespace

// Parses one value within the depth limit and then requires that only blanks follow. Peek()
// returning 0 is not enough on its own, because a NUL byte inside the text also reads as 0, so the
// position must also have reached the end.
bool TJsonScan::IsValidDocument(std::string_view text, int maxDepth) {
    TJsonScan scan(text);
    return scan.Skip(maxDepth) && scan.Peek() == 0 && scan.m_pos == text.size();
}

void TJsonScan::skipBlanks() {
    while (m_pos < m_text.size() &&
           (m_text[m_pos] == ' ' || m_text[m_pos] == '\n' || m_text[m_pos] == '\r' || m_text[m_pos] == '\t'))
        ++m_pos;
}

// Moves the position past blanks as a side effect, so Take and every check after it start at the
// significant character.
char TJsonScan::Peek() {
    skipBlanks();
    return m_pos < m_text.size() ? m_text[m_pos] : 0;
}

// Once anything has failed, every Take returns false, which ends the Object and Array loops.
bool TJsonScan::Take(char c) {
    if (!m_ok || Peek() != c)
        return false;
    ++m_pos;
    return true;
}

// Compares only the exact word, so "nul" fails here. "nullx" passes and leaves "x" for the
// caller's next Take or end check to refuse.
bool TJsonScan::literal(std::string_view word) {
    if (m_text.substr(m_pos, word.size()) != word)
        return fail();
    m_pos += word.size();
    return true;
}

// Takes an optional minus, digits, an optional fraction and an optional exponent. "-", "1." and
// "2e+" fail, while "12.5E-3" is taken whole.
bool TJsonScan::number() {
    const size_t start = m_pos;
    auto digits = [&] {
        const size_t from = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
            ++m_pos;
        return m_pos > from;
    };
    if (m_pos < m_text.size() && m_text[m_pos] == '-')
        ++m_pos;
    if (!digits())
        return fail();
    if (m_pos < m_text.size() && m_text[m_pos] == '.') {
        ++m_pos;
        if (!digits())
            return fail();
    }
    if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
        ++m_pos;
        if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
            ++m_pos;
        if (!digits())
            return fail();
    }
    return m_pos > start;
}

bool TJsonScan::String(std::string& out) {
    return readString(&out);
}

bool TJsonScan::readString(std::string* target) {
    // Skipping a string (no target) still checks it but keeps none of it.
    std::string ignored;
    std::string& out = target ? *target : ignored;
    out.clear();
    if (!Take('"'))
        return fail();
    while (m_pos < m_text.size()) {
        // A run of plain characters is taken in one piece.
        const size_t start = m_pos;
        // Stops at a quote, a backslash or any byte below 0x20. Bytes of 0x80 and above pass
        // unchanged, so UTF-8 in the text is copied as it is.
        while (m_pos < m_text.size() && m_text[m_pos] != '"' && m_text[m_pos] != '\\' &&
               static_cast<unsigned char>(m_text[m_pos]) >= 0x20)
            ++m_pos;
        if (target && m_pos > start)
            out.append(m_text.data() + start, m_pos - start);
        // Reaching the end here means the closing quote is missing; the loop ends and the final
        // fail() reports it.
        if (m_pos >= m_text.size())
            break;
        const char c = m_text[m_pos++];
        if (c == '"')
            return true;
        if (c != '\\')
            return fail(); // a control character
        if (m_pos >= m_text.size())
            return fail();
        const char e = m_text[m_pos++];
        switch (e) {
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case '/':
            out += '/';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            auto unit = [&](uint32_t& value) {
                if (m_pos + 4 > m_text.size())
                    return false;
                value = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = HexDigit(m_text[m_pos++]);
                    if (h < 0)
                        return false;
                    value = value * 16 + static_cast<uint32_t>(h);
                }
                return true;
            };
            uint32_t code;
            if (!unit(code))
                return fail();
            // A surrogate pair makes one character; a lone half becomes U+FFFD.
            if (code >= 0xD800 && code < 0xDC00 && m_text.substr(m_pos, 2) == "\\u") {
                const size_t back = m_pos;
                m_pos += 2;
                uint32_t low;
                if (unit(low) && low >= 0xDC00 && low < 0xE000)
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                else
                    m_pos = back;
            }
            appendUtf8(out, code >= 0xD800 && code < 0xE000 ? 0xFFFD : code);
            break;
        }
        default:
            return fail();
        }
    }
    return fail();
}

// Each level of nesting costs one unit of maxDepth: with 1, "[]" and "7" pass but "[7]" fails,
// since its element is skipped with 0. The lambdas drop Skip's result because a failure already
// clears m_ok, which Object and Array check after each member.
bool TJsonScan::Skip(int maxDepth) {
    if (!m_ok || maxDepth <= 0)
        return fail();
    switch (Peek()) {
    case '{':
        return Object([&](const std::string&, TJsonScan& scan) { scan.Skip(maxDepth - 1); });
    case '[':
        return Array([&](TJsonScan& scan) { scan.Skip(maxDepth - 1); });
    case '"':
        return readString(nullptr);
    case 't':
        return literal("true");
    case 'f':
        return literal("false");
    case 'n':
        return literal("null");
    case 0:
        return fail();
    default:
        return number();
    }
}
