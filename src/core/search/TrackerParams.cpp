// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/TrackerParams.h"

#include "core/shell/finder_utils.h"

namespace {

// Matches an already lower-cased name against one entry: an entry ending in "*" takes any name
// that begins with the rest of it ("utm_*" takes "utm_source" but not "utm"), and a lone "*" takes
// every name. Other entries must be equal to the name. An empty entry matches nothing.
bool MatchesEntry(const std::string& lowerName, std::string_view entry) {
    if (entry.empty())
        return false;
    const std::string lowerEntry = ToLowerAscii(std::string(entry));
    if (lowerEntry.back() == '*')
        return lowerName.compare(0, lowerEntry.size() - 1, lowerEntry, 0, lowerEntry.size() - 1) == 0 &&
               lowerName.size() >= lowerEntry.size() - 1;
    return lowerName == lowerEntry;
}

} // namespace

const std::vector<std::string>& TrackerParameters() {
    static const std::vector<std::string> kList = {
        "utm_*", // campaign tags of web analytics
        "fbclid",        "gclid",     "gclsrc",      "dclid",      "gbraid",
        "wbraid",        "msclkid",   "yclid",       "twclid",     "ttclid",
        "li_fat_id",     "igshid",    "srsltid",     "mc_cid",     "mc_eid", // mailing lists
        "_hsenc",        "_hsmi",     "__hssc",      "__hstc",     "__hsfp",
        "hsctatracking", "mkt_tok",   "oly_anon_id", "oly_enc_id", "_openstat",
        "vero_id",       "vero_conv", "wickedid",    "rb_clid",    "_gl",
    };
    return kList;
}

std::vector<std::string> ParseTrackerList(std::string_view text) {
    std::vector<std::string> names;
    std::string name;
    for (const char c : text) {
        // Runs of separators give no empty names: "a,, b" yields "a" and "b".
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';') {
            if (!name.empty())
                names.push_back(std::move(name));
            name.clear();
        } else {
            name.push_back(c);
        }
    }
    if (!name.empty())
        names.push_back(std::move(name));
    return names;
}

// The name is lowered once, then tried against the built-in list and after it the extra one.
bool IsTrackerParameter(std::string_view name, const std::vector<std::string>& extra) {
    const std::string lower = ToLowerAscii(std::string(name));
    for (const std::string& entry : TrackerParameters())
        if (MatchesEntry(lower, entry))
            return true;
    for (const std::string& entry : extra)
        if (MatchesEntry(lower, entry))
            return true;
    return false;
}

std::string RemoveTrackers(const std::string& link, const std::vector<std::string>& extra) {
    // With no "#" the fragment is empty and starts at the end. A "?" after the "#" is part of the
    // fragment, so the link stays as it is.
    const size_t fragment = std::min(link.find('#'), link.size());
    const size_t query = link.find('?');
    if (query == std::string::npos || query > fragment)
        return link;
    std::string kept;
    size_t start = query + 1;
    bool removed = false;
    // "<=" gives the last pair, which ends at the fragment, its turn.
    while (start <= fragment) {
        const size_t end = std::min(link.find('&', start), fragment);
        const std::string_view pair(link.data() + start, end - start);
        // A pair without "=" is all name. Escapes are not undone before comparing.
        const std::string_view name = pair.substr(0, pair.find('='));
        if (!pair.empty() && IsTrackerParameter(name, extra)) {
            removed = true;
        } else if (!pair.empty()) {
            kept += kept.empty() ? "" : "&";
            kept += pair;
        }
        start = end + 1;
    }
    // With nothing removed the link comes back untouched, empty pairs such as "&&" included.
    if (!removed)
        return link;
    // Example: "x?utm_source=a&id=3#top" becomes "x?id=3#top", and "x?gclid=1" becomes "x".
    return link.substr(0, query) + (kept.empty() ? "" : "?" + kept) + link.substr(fragment);
}
