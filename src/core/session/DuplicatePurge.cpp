// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/DuplicatePurge.h"

#include <QString>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/session/SessionTree.h"

std::string DuplicateKey(const std::string& link) {
    std::string key;
    key.reserve(link.size());
    bool ascii = true;
    for (char c : link) {
        if (c == ' ')
            continue;
        const auto u = static_cast<unsigned char>(c);
        ascii = ascii && u < 0x80;
        key.push_back(u >= 'A' && u <= 'Z' ? static_cast<char>(u + ('a' - 'A')) : c);
    }
    if (ascii)
        return key;
    // Letters beyond ASCII fold the way the windows compare text without letter case.
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())).toCaseFolded().toStdString();
}

namespace {
// Pushes only nodes that carry a record, but descends into every child, so records below records
// are found too.
void collectRecords(TSessionNode* node, std::vector<TSessionNode*>& out) {
    for (const auto& child : node->Children()) {
        if (child->Record())
            out.push_back(child.get());
        collectRecords(child.get(), out);
    }
}
} // namespace

TDuplicatePurge::TDuplicatePurge(TSessionTree& tree, TSessionNode* folder) : m_tree(tree) {
    std::vector<TSessionNode*> nodes;
    collectRecords(folder ? folder : tree.Root(), nodes);
    m_records.reserve(nodes.size());
    m_doomed.assign(nodes.size(), false);
    std::unordered_map<std::string, int> groupOfKey;
    groupOfKey.reserve(nodes.size());
    TSessionNode* lastParent = nullptr;
    for (TSessionNode* node : nodes) {
        const TEntryRec& r = *node->Record();
        const int position = static_cast<int>(m_records.size());
        // The first record of each key opens a new group, whose index is the current group count;
        // later duplicates land in it.
        auto [it, isNew] = groupOfKey.try_emplace(DuplicateKey(r.Link), static_cast<int>(m_groups.size()));
        if (isNew)
            m_groups.push_back({position, false});
        // One parked member marks the whole group, whether it comes before or after the others.
        m_groups[static_cast<size_t>(it->second)].anyParked |= r.Parked;
        m_records.push_back({node, it->second});
        // Parents are listed once each, in order of first appearance. The check against the last
        // parent skips the search for consecutive siblings.
        if (node->Parent() != lastParent) {
            lastParent = node->Parent();
            if (std::find(m_parents.begin(), m_parents.end(), lastParent) == m_parents.end())
                m_parents.push_back(lastParent);
        }
    }
}

TSessionNode* TDuplicatePurge::Current() const {
    return Done() ? nullptr : m_records[static_cast<size_t>(m_position)].node;
}

void TDuplicatePurge::Advance(int count) {
    // Negative counts do nothing, and counts past the end stop at Total().
    const int end = std::min(Total(), m_position + std::max(0, count));
    for (; m_position < end; ++m_position) {
        const Entry& e = m_records[static_cast<size_t>(m_position)];
        const Group& g = m_groups[static_cast<size_t>(e.group)];
        // Parked records always stay; of an unparked group the first stays.
        const bool goes = !e.node->Record()->Parked && (g.anyParked || g.first != m_position);
        if (goes) {
            m_doomed[static_cast<size_t>(m_position)] = true;
            ++m_marked;
        }
    }
}

int TDuplicatePurge::Commit() {
    // Nothing marked since the last commit: the tree is not touched.
    if (m_marked == 0)
        return m_purged;
    std::unordered_set<const TSessionNode*> doomed;
    doomed.reserve(static_cast<size_t>(m_marked));
    for (size_t i = 0; i < m_records.size(); ++i) {
        if (m_doomed[i]) {
            doomed.insert(m_records[i].node);
            // Flags are cleared as they are gathered, so a later Advance and Commit delete only
            // newly marked records.
            m_doomed[i] = false;
        }
    }
    // Deeper parents first: a record below another record goes before its parent could.
    for (auto it = m_parents.rbegin(); it != m_parents.rend(); ++it) {
        TSessionNode* parent = *it;
        // Each parent's children are tested by pointer against the set. The count that
        // DeleteChildrenIf returns adds to the running total.
        m_purged += m_tree.DeleteChildrenIf(
            parent, [&](int index) { return doomed.count(parent->Child(index)) > 0; });
    }
    m_marked = 0;
    return m_purged;
}
