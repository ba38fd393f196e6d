// SPDX-License-Identifier: GPL-3.0-or-later
// Tracking parameters taken out of result links; the rest of the link stays as it was.

#include <gtest/gtest.h>

#include "core/search/TrackerParams.h"

TEST(Trackers, RemovedAndTheRestKeptAsItWas) {
    // Each pair is a link and its expected form. Known names match regardless of case, and only as
    // parameter names. A removed parameter takes its '&' with it, and an empty parameter between
    // "&&" goes too. A query left empty loses its '?', yet a bare trailing '?' stays.
    const std::pair<const char*, const char*> cases[] = {
        {"https://a.org/p?utm_source=x&utm_medium=y", "https://a.org/p"},
        {"https://a.org/p?id=7&utm_campaign=z&Page=2", "https://a.org/p?id=7&Page=2"},
        {"https://a.org/p?UTM_Source=x&q=A%2Fb#Part", "https://a.org/p?q=A%2Fb#Part"},
        {"https://a.org/p?fbclid=1#frag", "https://a.org/p#frag"},
        {"https://a.org/?gclid=1&msclkid=2&mc_cid=3&mc_eid=4&yclid=5&_hsenc=6&_hsmi=7&igshid=8",
         "https://a.org/"},
        {"https://a.org/p?q=utm_source&x=1", "https://a.org/p?q=utm_source&x=1"}, // a value, not a name
        {"https://a.org/p?utm=1&gclidx=2", "https://a.org/p?utm=1&gclidx=2"},     // other names
        {"https://a.org/p#?utm_source=x", "https://a.org/p#?utm_source=x"},       // in the fragment
        {"https://a.org/p?a=1&&utm_id=2&b", "https://a.org/p?a=1&b"},
        {"https://a.org/p", "https://a.org/p"},
        {"https://a.org/p?", "https://a.org/p?"},
    };
    for (const auto& [link, expected] : cases)
        EXPECT_EQ(RemoveTrackers(link), expected) << link;
}

TEST(Trackers, TheUsersOwnNamesExtendTheList) {
    // The list is split on commas, semicolons and line breaks, and blanks are trimmed. A trailing
    // '*' matches by prefix, so sid* takes sid_1 and SIDE, while a plain ref leaves refs.
    const std::vector<std::string> extra = ParseTrackerList(" ref, sid*;\nsessionid ");
    EXPECT_EQ(extra, (std::vector<std::string>{"ref", "sid*", "sessionid"}));
    EXPECT_EQ(RemoveTrackers("https://a.org/p?ref=x&sid_1=2&SIDE=3&refs=4&utm_term=5", extra),
              "https://a.org/p?refs=4");
    // Without the extra list, ref is not a tracker and stays in the link.
    EXPECT_EQ(RemoveTrackers("https://a.org/p?ref=x&refs=4"), "https://a.org/p?ref=x&refs=4");
    EXPECT_TRUE(ParseTrackerList(" ,; ").empty());
}
