// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/SessionTree.h"

#include <algorithm>
#include <unordered_set>

#include "core/shell/ByteStream.h"

// Searches the parent's children for this node's pointer, so the cost grows with the number of
// siblings; the root, having no parent, gives -1, as does a node its parent does not list.
int TSessionNode::IndexInParent() const {
    if (!m_parent)
        return -1;
    const auto& siblings = m_parent->m_children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

// Counts parent links up to the root: the root is 0, a folder 1, a record 2. The payload readers
// and writers pick folder or record format by this number.
int TSessionNode::Depth() const {
    int d = 0;
    for (const TSessionNode* n = m_parent; n; n = n->m_parent)
        ++d;
    return d;
}

TSessionTree::TSessionTree() = default;

TSessionTree::~TSessionTree() {
    // The observer is dropped first, so that Clear tells no view about a tree that is being
    // destroyed.
    m_observer = nullptr;
    Clear();
}

TSessionNode* TSessionTree::AddItem(TSessionNode* parent, TNodePayload payload) {
    if (!parent)
        parent = &m_root;
    // Passing ChildCount() as the index appends, and the clamp in InsertItem leaves that index as
    // it is.
    return InsertItem(parent, parent->ChildCount(), std::move(payload));
}

TSessionNode* TSessionTree::InsertItem(TSessionNode* parent, int index, TNodePayload payload) {
    if (!parent)
        parent = &m_root;
    // An index past the end appends and a negative one inserts first: with 3 children, index 7
    // becomes 3.
    index = std::clamp(index, 0, parent->ChildCount());
    TSessionTreeObserver* told = observer();
    if (told)
        told->BeforeInsert(parent, index, index);
    TSessionNode* raw = insertItem(parent, index, std::move(payload));
    if (told)
        told->AfterInsert();
    return raw;
}

// Tells no observer; loadNode calls it directly inside a reset. Each inserted node adds one to
// m_count, which never counts the root.
TSessionNode* TSessionTree::insertItem(TSessionNode* parent, int index, TNodePayload payload) {
    auto node = std::make_unique<TSessionNode>();
    node->m_parent = parent;
    node->m_payload = std::move(payload);
    TSessionNode* raw = node.get();
    parent->m_children.insert(parent->m_children.begin() + index, std::move(node));
    ++m_count;
    return raw;
}

// Deletes the whole subtree below `node`, children first, in order; one pass, so that
// clearing a large folder does not shift the remaining children at every step.
void TSessionTree::deleteChildren(TSessionNode* node) {
    // Each level subtracts only its own direct children, so a folder holding 3 childless records
    // lowers m_count by 3 here; the node itself is left for its caller to count.
    for (auto& child : node->m_children) {
        deleteChildren(child.get());
    }
    m_count -= static_cast<int>(node->m_children.size());
    node->m_children.clear();
}

// The row is found before anything is removed so that the observer is told where the node was; the
// root and a node its parent does not list are ignored.
void TSessionTree::DeleteItem(TSessionNode* node) {
    if (!node || node == &m_root)
        return;
    TSessionTreeObserver* told = observer();
    const int row = node->IndexInParent();
    if (row < 0)
        return;
    if (told)
        told->BeforeRemove(node->m_parent, row, row);
    deleteItem(node);
    if (told)
        told->AfterRemove();
}

// The subtree goes first; moving the node into `owned` frees it when this function returns, after
// it has been erased from its siblings.
void TSessionTree::deleteItem(TSessionNode* node) {
    deleteChildren(node);
    TSessionNode* parent = node->m_parent;
    auto& siblings = parent->m_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == node; });
    if (it == siblings.end())
        return;
    std::unique_ptr<TSessionNode> owned = std::move(*it);
    siblings.erase(it);
    --m_count;
}

int TSessionTree::DeleteChildrenIf(TSessionNode* parent, const std::function<bool(int index)>& doomed) {
    if (!parent)
        parent = &m_root;
    // Decided before anything moves: the test reads the children at their first places.
    std::vector<bool> going(parent->m_children.size());
    std::vector<std::pair<int, int>> runs;
    // Consecutive doomed indices merge into runs: with doomed indices 1, 2 and 4, the runs are
    // (1,2) and (4,4).
    for (size_t i = 0; i < going.size(); ++i) {
        going[i] = doomed(static_cast<int>(i));
        if (!going[i])
            continue;
        if (!runs.empty() && runs.back().second == static_cast<int>(i) - 1)
            runs.back().second = static_cast<int>(i);
        else
            runs.emplace_back(static_cast<int>(i), static_cast<int>(i));
    }
    TSessionTreeObserver* told = observer();
    if (runs.empty())
        return 0;
    // With no observer, or inside a reset, one compaction pass removes everything at once.
    if (!told)
        return deleteChildrenIf(parent, going);
    // More than 32 runs are told as one reset; m_resetting keeps the inner pass from telling
    // anything itself.
    if (runs.size() > kMaxRemovalRuns) {
        told->BeforeReset();
        m_resetting = true;
        const int deleted = deleteChildrenIf(parent, going);
        m_resetting = false;
        told->AfterReset();
        return deleted;
    }
    // From the last run back, so that the rows told stay where they were.
    int deleted = 0;
    // The runs are removed from the last one back: removing (4,4) first leaves rows 1 and 2 where
    // the test found them. Each mask is sized to the current child count.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        told->BeforeRemove(parent, run->first, run->second);
        std::vector<bool> one(parent->m_children.size());
        std::fill(one.begin() + run->first, one.begin() + run->second + 1, true);
        deleted += deleteChildrenIf(parent, one);
        told->AfterRemove();
    }
    return deleted;
}

// Compacts in place, keeping the order of the survivors; `doomed` needs an entry for every child.
// Only direct children are counted, not their descendants.
int TSessionTree::deleteChildrenIf(TSessionNode* parent, const std::vector<bool>& doomed) {
    auto& children = parent->m_children;
    size_t kept = 0;
    int deleted = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        if (!doomed[i]) {
            if (kept != i)
                children[kept] = std::move(children[i]);
            ++kept;
            continue;
        }
        std::unique_ptr<TSessionNode> owned = std::move(children[i]);
        deleteChildren(owned.get());
        --m_count;
        ++deleted;
    }
    children.resize(kept);
    return deleted;
}

int TSessionTree::DeleteItems(const std::vector<TSessionNode*>& nodes) {
    // A set, so a node listed twice is deleted and counted once.
    const std::unordered_set<const TSessionNode*> doomed(nodes.begin(), nodes.end());
    std::vector<TSessionNode*> parents;
    std::unordered_set<const TSessionNode*> seen;
    for (TSessionNode* node : nodes) {
        bool below = false;
        // A node with an ancestor in the list is skipped, since it goes with that ancestor's
        // subtree.
        for (const TSessionNode* p = node ? node->m_parent : nullptr; p && !below; p = p->m_parent)
            below = doomed.count(p) > 0;
        // Each parent is visited only once; null entries and the root are skipped.
        if (node && node != &m_root && !below && seen.insert(node->m_parent).second)
            parents.push_back(node->m_parent);
    }
    int deleted = 0;
    for (TSessionNode* parent : parents)
        deleted += DeleteChildrenIf(parent, [&](int i) { return doomed.count(parent->Child(i)) > 0; });
    return deleted;
}

void TSessionTree::MoveTo(TSessionNode* node, TSessionNode* newParent) {
    if (!node || node == &m_root)
        return;
    if (!newParent)
        newParent = &m_root;
    // A node cannot move below itself.
    for (TSessionNode* n = newParent; n; n = n->m_parent)
        if (n == node)
            return;
    if (node->m_parent == newParent)
        return;
    TSessionTreeObserver* told = observer();
    if (told)
        told->BeforeMove(node, newParent);
    auto& siblings = node->m_parent->m_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == node; });
    std::unique_ptr<TSessionNode> owned = std::move(*it);
    siblings.erase(it);
    owned->m_parent = newParent;
    // The node goes to the end of its new parent's children, as BeforeMove announces; m_count does
    // not change.
    newParent->m_children.push_back(std::move(owned));
    if (told)
        told->AfterMove();
}

void TSessionTree::Clear() {
    TSessionTreeObserver* told = observer();
    if (told)
        told->BeforeReset();
    deleteChildren(&m_root);
    // The arena is cleared only after the nodes are gone, because their texts may point into its
    // chunks.
    m_texts.Clear();
    if (told)
        told->AfterReset();
}

// Counts the node and all its descendants by recursion, so the cost grows with the size of the
// subtree.
int TSessionTree::subtreeSize(const TSessionNode* node) {
    int size = 1;
    for (const auto& c : node->m_children)
        size += subtreeSize(c.get());
    return size;
}

// Pre-order index: with folder A holding two records, then folder B, index 2 skips nothing at A
// (size 3), descends with 1, passes the first record, and returns the second; index 3 skips A and
// returns B.
TSessionNode* TSessionTree::GetItem(int index) const {
    if (index < 0 || index >= m_count)
        return nullptr;
    const TSessionNode* node = &m_root;
    // Descend: skip whole subtrees that lie before the index.
    while (true) {
        bool descended = false;
        for (const auto& c : node->m_children) {
            if (index == 0)
                return c.get();
            // A childless node has size 1, so it is not walked.
            const int size = c->m_children.empty() ? 1 : subtreeSize(c.get());
            if (index < size) {
                node = c.get();
                --index; // the node itself
                descended = true;
                break;
            }
            index -= size;
        }
        if (!descended)
            return nullptr;
    }
}

// A frame is the child count, then the payload (the root has none), then the child frames. The
// root's count is the folder count that LoadFromStream reads first.
void TSessionTree::saveNode(const TSessionNode* node, ByteWriter& w) const {
    w.int32(node->ChildCount());
    if (node != &m_root)
        WriteSessionPayload(node, w);
    for (const auto& c : node->m_children)
        saveNode(c.get(), w);
}

void TSessionTree::SaveToStream(std::string& out) const {
    out.clear();
    ByteWriter w(out);
    saveNode(&m_root, w);
}

void TSessionTree::SaveToStream(ByteWriter& out) const {
    saveNode(&m_root, out);
}

// Reads one node frame (child count, payload, children) and appends it below `parent`.
bool TSessionTree::loadNode(TSessionNode* parent, ByteReader& r, int depth) {
    const int32_t childCount = r.int32();
    if (!r.ok())
        return false;
    // The node is appended before its payload is read; if reading fails, it stays until
    // LoadFromStream removes every new folder.
    TSessionNode* node = insertItem(parent, parent->ChildCount(), {});
    if (!ReadSessionPayload(node, r, m_texts))
        return false;
    // Checked after the payload so the frame is read completely first; a node at depth 16 may
    // exist but can have no children.
    if (childCount > 0 && depth >= kMaxDepth)
        return false;
    // Every child frame takes at least 4 bytes: reserve no more than the data can hold.
    if (childCount > 0)
        node->m_children.reserve(std::min<size_t>(static_cast<size_t>(childCount), r.remaining() / 4));
    // A negative count reads as no children.
    for (int32_t k = 0; k < childCount; ++k) {
        if (!loadNode(node, r, depth + 1))
            return false;
    }
    return true;
}

bool TSessionTree::LoadFromStream(const std::string& in) {
    ByteReader r(in);
    return LoadFromStream(r);
}

bool TSessionTree::LoadFromStream(ByteReader& r) {
    TSessionTreeObserver* told = observer();
    if (told)
        told->BeforeReset();
    m_resetting = true;
    // New folders begin at firstNew; on failure only those are removed, and folders already in the
    // tree stay. Texts already placed in the arena stay until Clear().
    const int firstNew = m_root.ChildCount();
    const int32_t folders = r.int32();
    bool ok = r.ok();
    for (int32_t i = 0; ok && i < folders; ++i)
        ok = loadNode(&m_root, r, 1);
    if (!ok) {
        // Removed from the back, so no other folder shifts; deleteItem keeps m_count right.
        while (m_root.ChildCount() > firstNew)
            deleteItem(m_root.m_children.back().get());
    }
    m_resetting = false;
    if (told)
        told->AfterReset();
    return ok;
}
