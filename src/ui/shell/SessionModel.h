// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session tree as the windows see it: root, folders, records. Every change of the tree's
// shape is signalled (the tree tells the model before and after), so that an index never
// outlives its node; changes of a node's fields are told with NodeChanged. Rows hold no
// pointers: an index's internal pointer is its node, and the index goes with the node.

#include <QAbstractItemModel>
#include <QHash>
#include <vector>

#include "core/session/SessionTree.h"

// Item data roles shared by the model, its presentations and their drawing.
enum TViewRole {
    NodeRole = Qt::UserRole + 1, // quintptr of the index's node, looked up when asked
    FocusedFolderRole,           // folders presentation: the folder whose records are shown
    SortKeyRole,                 // the value a column sorts by when its text would sort wrongly
};

// Records columns by identity (the column index of the model).
enum TRecordColumn { rcTitle = 0, rcLink, rcScore, rcDate, rcSource, rcStatus, rcSize, rcParked, rcCount };
// Folders columns by identity.
enum TFolderColumn { fcKeywords = 0, fcAll, fcNew, fcDate, fcCategory, fcPackage, fcScheme, fcCount };

class TSessionModel : public QAbstractItemModel, private TSessionTreeObserver {
    Q_OBJECT
public:
    explicit TSessionModel(TSessionTree& tree, QObject* parent = nullptr);
    ~TSessionModel() override;

    TSessionTree& Tree() { return m_tree; }
    // The node of an index of this model; null for the root and invalid indexes.
    static TSessionNode* Node(const QModelIndex& index);
    // The index of a live node (the search is among its siblings); invalid for the root or null.
    QModelIndex IndexOf(const TSessionNode* node, int column = 0) const;
    // The node behind an index of this model or of a presentation stacked on it.
    static TSessionNode* NodeOf(const QModelIndex& index);

    // ---- changes made by the windows ----
    TSessionNode* AddFolder(TEntryPRec folder);
    TSessionNode* AddRecord(TSessionNode* folder, TEntryRec record);
    // Removes the nodes (with their subtrees); the number that went.
    int RemoveNodes(const std::vector<TSessionNode*>& nodes);
    void MoveRecord(TSessionNode* record, TSessionNode* folder);
    // The fields of `node` changed (its folder's counts with it).
    void NodeChanged(const TSessionNode* node);
    // The fields of many records of `folder` changed.
    void RecordsChanged(const TSessionNode* folder);
    // How many of the folder's records are unread (counted once after each change told).
    int UnreadCount(const TSessionNode* folder) const;

    // ---- QAbstractItemModel ----
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    static constexpr int kColumns = rcCount;

private:
    const TSessionNode* nodeOrRoot(const QModelIndex& index) const;
    QVariant folderData(const TSessionNode* node, int column, int role) const;
    QVariant recordData(const TEntryRec& record, int column, int role) const;
    // The counts columns of the folder whose children changed.
    void folderCountsChanged(const TSessionNode* folder);

    void BeforeInsert(TSessionNode* parent, int first, int last) override;
    void AfterInsert() override;
    void BeforeRemove(TSessionNode* parent, int first, int last) override;
    void AfterRemove() override;
    void BeforeMove(TSessionNode* node, TSessionNode* newParent) override;
    void AfterMove() override;
    void BeforeReset() override;
    void AfterReset() override;

    TSessionTree& m_tree;
    // Unread records per folder, as counted since the folder's records last changed.
    mutable QHash<const TSessionNode*, int> m_unread;
    // The parents whose child lists change, for their counts once the change is done.
    std::vector<TSessionNode*> m_changing;
};
