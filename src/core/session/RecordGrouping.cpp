// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/RecordGrouping.h"

#include <QString>
#include <algorithm>
#include <numeric>

#include "core/shell/DateUtil.h"

std::string LowerText(const std::string& text) {
    bool ascii = true;
    for (unsigned char c : text)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    // Pure ASCII is lowered byte by byte; otherwise the whole text goes through Qt's lower-casing
    // as UTF-8.
    if (ascii) {
        std::string out = text;
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

std::string DomainPrefix(const std::string& link) {
    const std::string lower = LowerText(link);
    int separators = 0;
    for (size_t i = 0; i < lower.size(); ++i) {
        const char c = lower[i];
        if (c == '/' || (c == ':' && separators == 2))
            ++separators;
        if (separators == 3)
            return lower.substr(0, i + 1);
    }
    return lower;
}

std::string FirstTitleWord(const std::string& title) {
    // No separator gives the whole title, and a leading one gives an empty word.
    const size_t end = title.find_first_of(" !,;");
    return title.substr(0, end);
}

namespace {
// Smallest position >= p still free, with path halving; positions past the end are free sentinels.
int NextFree(std::vector<int>& next, int p) {
    // next[p] == p marks a free position, and a placed one points onward. Each step repoints p two
    // links ahead, keeping chains short.
    while (next[static_cast<size_t>(p)] != p) {
        next[static_cast<size_t>(p)] = next[static_cast<size_t>(next[static_cast<size_t>(p)])];
        p = next[static_cast<size_t>(p)];
    }
    return p;
}
} // namespace

std::vector<TThreadGroup> BuildThreads(const std::vector<std::string>& keys,
                                       const std::vector<std::string>& values, const bool* stop) {
    const int n = static_cast<int>(values.size());
    std::vector<int> sorted(static_cast<size_t>(n));
    std::iota(sorted.begin(), sorted.end(), 0);
    // Equal values keep item order. rank maps each item to its sorted position, which is its index
    // into next.
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return values[a] < values[b]; });
    std::vector<int> rank(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        rank[static_cast<size_t>(sorted[static_cast<size_t>(i)])] = i;
    // Position n is never placed, so every walk ends there.
    std::vector<int> next(static_cast<size_t>(n) + 1);
    std::iota(next.begin(), next.end(), 0);
    std::vector<bool> placed(static_cast<size_t>(n), false);
    auto place = [&](int item) {
        placed[static_cast<size_t>(item)] = true;
        // Placing links the item's sorted position to the next one, so NextFree skips it from then
        // on.
        next[static_cast<size_t>(rank[static_cast<size_t>(item)])] = rank[static_cast<size_t>(item)] + 1;
    };

    std::vector<TThreadGroup> groups;
    // Heads go in item order. Every earlier item is already placed, so members come after their
    // head and no item is in two groups.
    for (int r = 0; r < n; ++r) {
        // A stop leaves the remaining unplaced items out of every group.
        if (stop && *stop)
            break;
        // Example: values "b/x", "a/", "b/y" with keys "b/", "a/", "b/": item 0 heads and takes
        // item 2, item 1 heads alone, and item 2 is skipped.
        if (placed[static_cast<size_t>(r)])
            continue;
        // Placed first, the head never lists itself, though its value usually begins with its key.
        place(r);
        TThreadGroup group;
        group.head = r;
        const std::string& key = keys[static_cast<size_t>(r)];
        if (!key.empty()) {
            // Values beginning with the key form one run of the sorted order.
            auto first = std::lower_bound(sorted.begin(), sorted.end(), key,
                                          [&](int item, const std::string& k) { return values[item] < k; });
            // lower_bound finds where that run starts. NextFree then steps only over positions not
            // yet placed.
            for (int p = NextFree(next, static_cast<int>(first - sorted.begin())); p < n;
                 p = NextFree(next, p)) {
                const int item = sorted[static_cast<size_t>(p)];
                if (values[static_cast<size_t>(item)].compare(0, key.size(), key) != 0)
                    break;
                group.members.push_back(item);
                place(item);
            }
            std::sort(group.members.begin(), group.members.end());
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<TThreadGroup> ThreadRecords(const TSessionNode* folder, int viewThreadsBy, const bool* stop) {
    std::vector<TThreadGroup> groups;
    if (!folder)
        return groups;
    const int n = folder->ChildCount();
    // Modes out of range give every child a group of its own with no members.
    if (viewThreadsBy <= 0 || viewThreadsBy > rtSource) {
        for (int i = 0; i < n; ++i)
            groups.push_back({i, {}});
        return groups;
    }
    std::vector<std::string> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const TEntryRec* r = folder->Child(i)->Record();
        // Children without a record keep an empty key and value, so they head a group alone and
        // join none.
        if (!r)
            continue;
        switch (viewThreadsBy) {
        case rtDomain:
            keys[static_cast<size_t>(i)] = DomainPrefix(r->Link);
            values[static_cast<size_t>(i)] = LowerText(r->Link);
            break;
        case rtTitle:
            keys[static_cast<size_t>(i)] = LowerText(FirstTitleWord(r->Title));
            values[static_cast<size_t>(i)] = LowerText(r->Title);
            break;
        default:
            // Source mode uses the whole lowered source as the key too: "news" collects
            // "newsfeed".
            keys[static_cast<size_t>(i)] = values[static_cast<size_t>(i)] = LowerText(r->Source);
        }
    }
    return BuildThreads(keys, values, stop);
}

std::vector<TThreadGroup> GroupFolders(const TSessionTree& tree, int viewFThreadsBy) {
    const TSessionNode* root = tree.Root();
    const int n = root->ChildCount();
    if (viewFThreadsBy <= 0 || viewFThreadsBy > fgScheme) {
        std::vector<TThreadGroup> groups;
        groups.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            groups.push_back({i, {}});
        return groups;
    }
    std::vector<std::string> values(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const TEntryPRec* f = root->Child(i)->Folder();
        if (!f)
            continue;
        std::string v;
        switch (viewFThreadsBy) {
        case fgKeywords:
            v = f->Keywords;
            break;
        case fgCategory:
            v = f->Category;
            break;
        case fgPackage:
            v = f->Package;
            break;
        case fgDate:
            v = ShortDateText(f->Date);
            break;
        default:
            // Scheme mode compares decimal text: index 1 collects 10 and 12 as members.
            v = std::to_string(f->SchemeIndex);
        }
        values[static_cast<size_t>(i)] = LowerText(v);
    }
    // Each folder's value is its own key, so members are later folders whose value begins with the
    // head's. No stop flag is passed.
    return BuildThreads(values, values);
}
