// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session tree: a payload-less root, folders below it, records below the folders.
// The kind of a node follows from its depth alone.

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/session/Records.h"

class ByteReader;
class ByteWriter;

using TNodePayload = std::variant<std::monostate, TEntryPRec, TEntryRec>;

class TSessionNode {
public:
    TSessionNode* Parent() const { return m_parent; }
    const std::vector<std::unique_ptr<TSessionNode>>& Children() const { return m_children; }
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    TSessionNode* Child(int i) const { return m_children[static_cast<size_t>(i)].get(); }
    int IndexInParent() const;
    int Depth() const;

    TEntryPRec* Folder() { return std::get_if<TEntryPRec>(&m_payload); }
    const TEntryPRec* Folder() const { return std::get_if<TEntryPRec>(&m_payload); }
    TEntryRec* Record() { return std::get_if<TEntryRec>(&m_payload); }
    const TEntryRec* Record() const { return std::get_if<TEntryRec>(&m_payload); }
    TNodePayload& Payload() { return m_payload; }

private:
    friend class TSessionTree;
    TSessionNode* m_parent = nullptr;
    std::vector<std::unique_ptr<TSessionNode>> m_children;
    TNodePayload m_payload;
};

// Told of every change of the tree's shape, before and after it, so that a view of the tree
// never looks at a node that is gone. Changes of a node's payload are not seen here.
class TSessionTreeObserver {
public:
    virtual ~TSessionTreeObserver() = default;
    virtual void BeforeInsert(TSessionNode* parent, int first, int last) = 0;
    virtual void AfterInsert() = 0;
    virtual void BeforeRemove(TSessionNode* parent, int first, int last) = 0;
    virtual void AfterRemove() = 0;
    // `node` goes to the end of `newParent`'s children.
    virtual void BeforeMove(TSessionNode* node, TSessionNode* newParent) = 0;
    virtual void AfterMove() = 0;
    // Changes too scattered to tell one by one (loading, clearing, wide purges).
    virtual void BeforeReset() = 0;
    virtual void AfterReset() = 0;
};

class TSessionTree {
public:
    TSessionTree();
    ~TSessionTree();
    TSessionTree(const TSessionTree&) = delete;
    TSessionTree& operator=(const TSessionTree&) = delete;

    TSessionNode* Root() { return &m_root; }
    const TSessionNode* Root() const { return &m_root; }

    // `parent` null means the root.
    TSessionNode* AddItem(TSessionNode* parent, TNodePayload payload);
    TSessionNode* InsertItem(TSessionNode* parent, int index, TNodePayload payload);
    void DeleteItem(TSessionNode* node);
    // Deletes the children of `parent` (with their subtrees) for which `doomed` (child index)
    // holds, in one pass that keeps the others in order. Returns how many went.
    int DeleteChildrenIf(TSessionNode* parent, const std::function<bool(int index)>& doomed);
    // Deletes the nodes (with their subtrees) with one pass over each parent's children;
    // a node below another of the list goes with it. Returns how many of the list went.
    int DeleteItems(const std::vector<TSessionNode*>& nodes);
    void MoveTo(TSessionNode* node, TSessionNode* newParent);
    // Deletes every node and frees the texts read from streams.
    void Clear();
    // Pre-order index over all nodes but the root; null outside 0..Count()-1.
    TSessionNode* GetItem(int index) const;
    int Count() const { return m_count; }
    int FolderCount() const { return m_root.ChildCount(); }

    // The whole tree in the session file's node frames.
    void SaveToStream(std::string& out) const;
    void SaveToStream(ByteWriter& out) const;
    // Appends what the stream holds to the root's children. On malformed input nothing
    // is appended and false is returned.
    bool LoadFromStream(const std::string& in);
    bool LoadFromStream(ByteReader& in);

    // One observer at most (null: none); it must outlive its registration.
    void SetObserver(TSessionTreeObserver* observer) { m_observer = observer; }

    // Nesting deeper than this is refused on load: the program makes two levels.
    static constexpr int kMaxDepth = 16;

private:
    void deleteChildren(TSessionNode* node);
    void saveNode(const TSessionNode* node, ByteWriter& w) const;
    bool loadNode(TSessionNode* parent, ByteReader& r, int depth);
    static int subtreeSize(const TSessionNode* node);
    TSessionNode* insertItem(TSessionNode* parent, int index, TNodePayload payload);
    void deleteItem(TSessionNode* node);
    int deleteChildrenIf(TSessionNode* parent, const std::vector<bool>& doomed);
    // The observer while no reset is under way (changes inside a reset are not told one by one).
    TSessionTreeObserver* observer() const { return m_resetting ? nullptr : m_observer; }

    // More runs of removed children than this are told as a reset: each run would shift the rest.
    static constexpr int kMaxRemovalRuns = 32;

    TSessionNode m_root;
    int m_count = 0;
    // The texts of the records read from streams; freed with the tree or by Clear().
    TRecordTextArena m_texts;
    TSessionTreeObserver* m_observer = nullptr;
    bool m_resetting = false;
};

// The session payload readers and writers (folder by depth 1, record deeper).
void WriteSessionPayload(const TSessionNode* node, ByteWriter& w);
bool ReadSessionPayload(TSessionNode* node, ByteReader& r, TRecordTextArena& texts);
