// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A forgiving HTML tokenizer: splits a page at angle brackets into a flat array of tags and text
// runs. It builds no tree, but follows the rules of HTML where they decide what a reader sees:
// comments and CDATA sections hide what they hold, a quoted attribute value may hold ">", a "<"
// that opens no markup is text, script and style contents are passed over, and the contents of
// title and textarea are text.
// Tokens are views into the page: a tag's attributes are split and a text run is decoded only
// when a reader asks for them, so that the parts of a page nobody reads cost only the scan.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Does `text` equal `upper` (given in upper case) with ASCII letter case ignored? Inline: every
// tag name the parser looks at is compared this way.
inline bool EqualsUpperAscii(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != upper[i])
            return false;
    }
    return true;
}

// One attribute of a tag: NAME=value as split from the tag's text. The views point into the page.
struct THTMLParam {
    std::string_view Name;    // as written, the part before the first "="; compare with NameIs
    std::string_view Value;   // after the "=", surrounding double or single quotes removed
    std::string_view RawText; // the attribute as split from the tag

    bool NameIs(std::string_view upper) const { return EqualsUpperAscii(Name, upper); }
};

// Splits one attribute as a tag's attributes are split.
THTMLParam SplitHTMLParam(std::string_view rawText);

// The attributes of a tag, split one at a time as they are walked: a name, perhaps "=" (blanks
// around it allowed) and a value, double-quoted, single-quoted or unquoted. Runs of blanks give
// no empty attributes.
class THTMLParams {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = THTMLParam;
        using difference_type = std::ptrdiff_t;
        using pointer = const THTMLParam*;
        using reference = const THTMLParam&;

        Iterator(std::string_view raw, size_t pos) : m_raw(raw), m_pos(pos) { next(); }
        const THTMLParam& operator*() const { return m_param; }
        const THTMLParam* operator->() const { return &m_param; }
        Iterator& operator++() {
            next();
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_start == other.m_start; }

    private:
        void next();

        std::string_view m_raw;
        size_t m_pos;   // where the search for the next attribute begins
        size_t m_start; // where the current attribute begins; the raw size at the end
        THTMLParam m_param;
    };

    explicit THTMLParams(std::string_view attributes) : m_raw(attributes) {}
    Iterator begin() const { return {m_raw, 0}; }
    Iterator end() const { return {m_raw, m_raw.size()}; }

private:
    std::string_view m_raw;
};

// A token: either a tag or a run of text (told by IsTag()), a view into the page.
class THTMLItem {
public:
    // Inline: the tokenizer makes one per token.
    THTMLItem(std::string_view raw, bool isTag)
        : m_data(raw.data()), m_size(static_cast<uint32_t>(raw.size())), m_nameSize(0), m_isTag(isTag) {
        if (!isTag)
            return;
        // A comment or CDATA section is named by its opening alone, whatever it holds.
        if (raw.starts_with("!")) {
            if (raw.starts_with("!--")) {
                m_nameSize = 3;
                return;
            }
            if (raw.starts_with("![CDATA[")) {
                m_nameSize = 8;
                return;
            }
        }
        // A tag's name ends where its attributes begin, at a space, tab, line feed, carriage
        // return or form feed: the bits of those characters in one mask.
        constexpr uint64_t kBlanks = (uint64_t{1} << ' ') | (uint64_t{1} << '\t') | (uint64_t{1} << '\n') |
                                     (uint64_t{1} << '\r') | (uint64_t{1} << '\f');
        size_t i = 0;
        while (i < raw.size()) {
            const unsigned char c = static_cast<unsigned char>(raw[i]);
            if (c <= ' ' && ((kBlanks >> c) & 1))
                break;
            ++i;
        }
        m_nameSize = static_cast<uint32_t>(i);
    }

    bool IsTag() const { return m_isTag; }
    // As in the page: for a tag everything between "<" and ">", for text the run itself.
    std::string_view RawText() const { return {m_data, m_size}; }

    // Tags: the name as written ("a", "/A", "TD", "!--") and its upper-case comparison.
    std::string_view Name() const { return {m_data, m_nameSize}; }
    bool NameIs(std::string_view upper) const { return EqualsUpperAscii(Name(), upper); }
    std::string UpperName() const;
    THTMLParams Params() const;

    // Text: line feeds as spaces, runs of spaces collapsed, character references decoded.
    std::string Text() const;

private:
    friend class THTMLParser;
    const char* m_data;
    uint32_t m_size;
    uint32_t m_nameSize : 31;
    uint32_t m_isTag : 1;
};

class THTMLParser {
public:
    THTMLParser() = default;
    THTMLParser(const char* data, size_t size) : Data(data), Size(size) {}

    // Replaces Tokens with the tokens of Data[0..Size). The page is not copied and must outlive
    // the tokens; the token array keeps its memory for the next page.
    void Execute();
    // A text token's decoded text, in a buffer of the parser's that the next call reuses.
    const std::string& DecodedText(const THTMLItem& text);

    const char* Data = nullptr;
    size_t Size = 0;
    std::vector<THTMLItem> Tokens;

private:
    // The rare token whose bytes are not one run of the page (a "<" dropped inside a tag, text
    // continuing after a stray ">", the final line feed) is assembled here.
    std::string m_assembled;
    std::vector<std::pair<size_t, size_t>> m_assembledTokens; // token index, offset in m_assembled
    std::string m_text;
    std::string m_scratch;
};

// Decodes a text run as a text token does: line feeds as spaces, runs of spaces collapsed,
// character references decoded.
std::string DecodeHTMLText(std::string_view raw);
// Decodes only the character references (as in an attribute value such as a link).
std::string DecodeHTMLReferences(std::string_view text);
// The same into `out`, whose memory is reused (`out` must not view `text`).
void DecodeHTMLReferences(std::string_view text, std::string& out);
