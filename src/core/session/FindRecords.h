// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The test of the Find command: does a record's title or description hold the search text.

#include <string>
#include <vector>

#include "core/session/Records.h"

// Leading and trailing spaces removed, every run of spaces one space; lower case unless
// `matchCase`.
std::string NormalizeFindText(const std::string& text, bool matchCase);

class TRecordMatcher {
public:
    // `wholeWord`: the whole text has to occur; otherwise any one of its words (split at
    // space, "," and ".") is enough.
    TRecordMatcher(const std::string& text, bool matchCase, bool wholeWord);
    bool Matches(const TEntryRec& record) const;
    const std::string& Text() const { return m_text; }
    bool Empty() const { return m_needles.empty(); }

private:
    std::string m_text;
    bool m_matchCase;
    std::vector<std::string> m_needles;
};
