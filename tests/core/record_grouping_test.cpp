// SPDX-License-Identifier: GPL-3.0-or-later
// Threads of records and groups of folders: the fast grouping must equal the plain one
// that compares every pair, and the keys must follow their rules.

#include <gtest/gtest.h>
#include <random>

#include "core/session/RecordGrouping.h"

namespace {
// The plain statement of the rule: heads in order, members scanned from the first item.
std::vector<TThreadGroup> PairwiseThreads(const std::vector<std::string>& keys,
                                          const std::vector<std::string>& values) {
    const size_t n = values.size();
    std::vector<bool> placed(n, false);
    std::vector<TThreadGroup> groups;
    // Each item not yet placed heads a new group, in order, and takes every unplaced item whose
    // value starts with its key; keys {"a","",""} with values {"ab","ac","b"} give head 0 with
    // members {1}, then head 2 alone.
    for (size_t r = 0; r < n; ++r) {
        if (placed[r])
            continue;
        // The head is placed before the scan, so it never becomes its own member.
        placed[r] = true;
        TThreadGroup g;
        g.head = static_cast<int>(r);
        for (size_t s = 0; s < n; ++s) {
            // An empty key collects nothing, although every value starts with it.
            if (!placed[s] && !keys[r].empty() && values[s].compare(0, keys[r].size(), keys[r]) == 0) {
                placed[s] = true;
                g.members.push_back(static_cast<int>(s));
            }
        }
        groups.push_back(g);
    }
    return groups;
}

// Groups and their members are compared in order, so the fast grouping must also match the order
// of the plain one.
bool Same(const std::vector<TThreadGroup>& a, const std::vector<TThreadGroup>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].head != b[i].head || a[i].members != b[i].members)
            return false;
    return true;
}

// One top-level folder holding a record per tuple; the records' child indexes, which the thread
// results refer to, follow the given order.
TSessionNode* FolderWith(TSessionTree& tree,
                         const std::vector<std::tuple<std::string, std::string, std::string>>& recs) {
    TSessionNode* folder = tree.AddItem(nullptr, TEntryPRec{});
    for (const auto& [title, link, source] : recs) {
        TEntryRec r;
        r.Title = title;
        r.Link = link;
        r.Source = source;
        tree.AddItem(folder, r);
    }
    return folder;
}
} // namespace

TEST(RecordGrouping, MatchesThePairwiseRuleOnRandomItems) {
    // A fixed seed makes every round repeatable.
    std::mt19937 rng(7);
    const std::vector<std::string> parts = {"a", "ab", "abc", "b", "ba", "", "c", "abd"};
    for (int round = 0; round < 300; ++round) {
        // Up to 39 items, with zero items (empty input) included.
        const size_t n = rng() % 40;
        std::vector<std::string> keys(n), values(n);
        for (size_t i = 0; i < n; ++i) {
            // Values are joined from two parts, which may be empty, so repeats and shared prefixes
            // are common.
            values[i] = parts[rng() % parts.size()] + parts[rng() % parts.size()];
            // Keys are often a prefix of the item's own value, sometimes not.
            keys[i] =
                rng() % 3 ? values[i].substr(0, rng() % (values[i].size() + 1)) : parts[rng() % parts.size()];
        }
        EXPECT_TRUE(Same(BuildThreads(keys, values), PairwiseThreads(keys, values))) << "round " << round;
    }
}

TEST(RecordGrouping, DomainPrefix) {
    const std::pair<std::string, std::string> cases[] = {
        {"HTTP://Example.ORG/Path/Page", "http://example.org/"},
        {"https://example.org:8080/x", "https://example.org:"},
        {"http://host", "http://host"},
        {"/home/user/file.txt", "/home/user/"},
        {"", ""},
        {"ftp://a/b/c/d", "ftp://a/"},
    };
    // Scheme and host come out lower-cased: a URL is cut after the first slash past the host, a
    // port is cut after its colon, a host with no path stays whole, and a plain path keeps
    // everything up to its last slash.
    for (const auto& [link, prefix] : cases)
        EXPECT_EQ(DomainPrefix(link), prefix) << link;
}

TEST(RecordGrouping, RecordThreadsByDomainTitleAndSource) {
    TSessionTree tree;
    TSessionNode* folder = FolderWith(tree, {{"Cats and dogs", "http://Example.org/a", "s1"},
                                             {"", "http://other.net/", "s2"},
                                             {"cats!", "HTTP://EXAMPLE.ORG/b/c", "S1"},
                                             {"Catsup recipes", "https://example.org/", "s3"},
                                             {"Dogs", "http://other.net/x", ""}});
    // Domain: the two example.org links over http, whatever their case, form one thread.
    auto byDomain = ThreadRecords(folder, rtDomain);
    ASSERT_EQ(byDomain.size(), 3u);
    EXPECT_EQ(byDomain[0].head, 0);
    EXPECT_EQ(byDomain[0].members, std::vector<int>{2});
    EXPECT_EQ(byDomain[1].head, 1);
    EXPECT_EQ(byDomain[1].members, std::vector<int>{4});
    EXPECT_EQ(byDomain[2].head, 3);

    // Title: "Cats" collects titles beginning with it, also "Catsup"; an empty title collects nothing.
    auto byTitle = ThreadRecords(folder, rtTitle);
    ASSERT_EQ(byTitle.size(), 3u);
    EXPECT_EQ(byTitle[0].members, (std::vector<int>{2, 3}));
    EXPECT_EQ(byTitle[1].head, 1);
    EXPECT_TRUE(byTitle[1].members.empty());
    // "Dogs" at index 4 starts with nothing that "Cats" or the empty title holds, so it heads its
    // own group.
    EXPECT_EQ(byTitle[2].head, 4);

    auto bySource = ThreadRecords(folder, rtSource);
    // Sources "s1" and "S1" match when case is ignored.
    EXPECT_EQ(bySource[0].members, std::vector<int>{2});

    auto none = ThreadRecords(folder, rtNone);
    // Without a key every record is its own group, each with no members.
    ASSERT_EQ(none.size(), 5u);
    EXPECT_TRUE(none[4].members.empty());
}

TEST(RecordGrouping, FolderGroups) {
    TSessionTree tree;
    const std::vector<std::pair<std::string, double>> folders = {
        {"linux", 46000}, {"Linux kernel", 46001}, {"rust", 46000}, {"", 46002}, {"LINUX", 46000}};
    for (const auto& [keywords, date] : folders) {
        TEntryPRec f;
        f.Keywords = keywords;
        f.Date = date;
        tree.AddItem(nullptr, f);
    }
    auto byKeywords = GroupFolders(tree, fgKeywords);
    // "linux" heads a group holding "Linux kernel" and "LINUX"; "rust" and the empty keywords each
    // stand alone.
    ASSERT_EQ(byKeywords.size(), 3u);
    EXPECT_EQ(byKeywords[0].members, (std::vector<int>{1, 4}));
    EXPECT_EQ(byKeywords[2].head, 3); // an empty key stands alone

    auto byDate = GroupFolders(tree, fgDate);
    ASSERT_EQ(byDate.size(), 3u);
    // Folders 0, 2 and 4 share the date 46000, so folder 0 heads them; the dates 46001 and 46002
    // stand alone.
    EXPECT_EQ(byDate[0].members, (std::vector<int>{2, 4}));
}
