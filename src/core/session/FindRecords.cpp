// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/FindRecords.h"

#include <QString>

namespace {
// Any byte of 0x80 or above sends the whole text through Qt's lower-casing as UTF-8. Pure ASCII is
// lowered byte by byte.
std::string lowerText(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toLower().toStdString();
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return out;
}
} // namespace

std::string NormalizeFindText(const std::string& text, bool matchCase) {
    std::string out;
    for (char c : text) {
        // Only spaces collapse, not tabs: "  Big   Cat " becomes "Big Cat", then "big cat" unless
        // matchCase.
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out.push_back(c);
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return matchCase ? out : lowerText(out);
}

TRecordMatcher::TRecordMatcher(const std::string& text, bool matchCase, bool wholeWord)
    : m_text(NormalizeFindText(text, matchCase)), m_matchCase(matchCase) {
    // Whole-text mode keeps the normalized text as one needle. It is still found as a substring,
    // not checked against word edges.
    if (wholeWord) {
        if (!m_text.empty())
            m_needles.push_back(m_text);
        return;
    }
    std::string word;
    // The appended space flushes the last word: "red,blue. cat" gives "red", "blue" and "cat".
    for (char c : m_text + ' ') {
        if (c == ' ' || c == ',' || c == '.') {
            if (!word.empty())
                m_needles.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
}

bool TRecordMatcher::Matches(const TEntryRec& record) const {
    if (m_needles.empty())
        return false;
    // Fields are lowered on each call so they compare with needles lowered the same way. Any
    // needle in either field is a match.
    const std::string title = m_matchCase ? record.Title.str() : lowerText(record.Title);
    const std::string description = m_matchCase ? record.Description.str() : lowerText(record.Description);
    for (const std::string& needle : m_needles)
        if (title.find(needle) != std::string::npos || description.find(needle) != std::string::npos)
            return true;
    return false;
}
