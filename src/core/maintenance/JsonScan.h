// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A reader over JSON text that walks it in place: values are skipped or read one at a time, so a
// large document never becomes a tree in memory (a browser's bookmarks file runs to hundreds of MB).

#include <cstddef>
#include <string>
#include <string_view>

class TJsonScan {
public:
    explicit TJsonScan(std::string_view text, size_t pos = 0) : m_text(text), m_pos(pos) {}

    // True when the whole text is one valid JSON value, nested no deeper than `maxDepth`.
    static bool IsValidDocument(std::string_view text, int maxDepth = 512);

    size_t Pos() const { return m_pos; }
    bool Ok() const { return m_ok; }
    // The next significant character, or 0 at the end.
    char Peek();
    // Steps over `c` when it comes next.
    bool Take(char c);
    // Reads a string value (escapes decoded, as UTF-8).
    bool String(std::string& out);
    // Steps over one value of any kind.
    bool Skip(int maxDepth = 512);

    // Calls member(key, scan) for each member of the object that comes next; `member` must read
    // or skip the value. False when the text is not an object.
    template <class Member> bool Object(Member&& member) {
        if (!Take('{'))
            return false;
        if (Take('}'))
            return true;
        do {
            std::string key;
            if (!String(key) || !Take(':'))
                return fail();
            member(key, *this);
            if (!m_ok)
                return false;
        } while (Take(','));
        return Take('}') || fail();
    }
    // Calls element(scan) for each element of the array that comes next.
    template <class Element> bool Array(Element&& element) {
        if (!Take('['))
            return false;
        if (Take(']'))
            return true;
        do {
            element(*this);
            if (!m_ok)
                return false;
        } while (Take(','));
        return Take(']') || fail();
    }

private:
    bool fail() {
        m_ok = false;
        return false;
    }
    bool readString(std::string* out);
    void skipBlanks();
    bool literal(std::string_view word);
    bool number();

    std::string_view m_text;
    size_t m_pos = 0;
    bool m_ok = true;
};
