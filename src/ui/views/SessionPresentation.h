// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The presentations of the session model in the two views: the children of one node of the
// model (the root's folders, or one folder's records) as heads with their members (the
// folder groups and record threads), sorted by a column, with a filter. Rows are positions in
// the node's child list, never pointers. Records appended to the shown node join at the end
// as they come; removals and other changes lay the presentation out again.

#include <QAbstractProxyModel>
#include <QMap>
#include <QPersistentModelIndex>
#include <string_view>
#include <vector>

#include "core/session/RecordGrouping.h"
#include "ui/shell/SessionModel.h"

class TSessionPresentation : public QAbstractProxyModel {
    Q_OBJECT
public:
    // `captions` name the columns shown (the first columns of the model).
    TSessionPresentation(TSessionModel* model, QStringList captions, QObject* parent = nullptr);

    TSessionModel* Model() const { return m_model; }
    // The node whose children are shown (null: none).
    TSessionNode* ShownNode() const;
    // Sorts by `column` (-1: the order of the session); the layout is redone.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int SortColumn() const { return m_sortColumn; }
    // Lays the rows out again: groups, filter and order from the present state of the session.
    void Refresh();
    // The row of the presentation that shows `node` (invalid when not shown).
    QModelIndex IndexOfNode(const TSessionNode* node) const;
    // True when any head has members.
    bool HasMembers() const { return !m_members.empty(); }
    // The tool tip of a head row: how many members it holds (interface text `text`, counting).
    QVariant HeadNote(const QModelIndex& index, int text) const;

    // ---- QAbstractProxyModel ----
    QModelIndex mapToSource(const QModelIndex& proxy) const override;
    QModelIndex mapFromSource(const QModelIndex& source) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    // Shows the children of `node` (null: none).
    void showNode(const TSessionNode* node);
    // The groups of the shown node's children (none: every child is a head of its own).
    virtual std::vector<TThreadGroup> groups(const TSessionNode*) const { return {}; }
    virtual bool grouped() const { return false; }
    // The filter: a child left out (its members with it when it heads a group).
    virtual bool filtered() const { return false; }
    virtual bool accepts(const TSessionNode*) const { return true; }
    // Sort keys: a number for the columns that have one, else the text.
    virtual bool numericKey(const TSessionNode* node, int column, double& key) const = 0;
    // Whether children appended while the rows are grouped, filtered or sorted join at the end
    // (else the rows are laid out anew).
    virtual bool appendsJoinAtEnd() const { return true; }

    // The flags of every row (the model gives the same to every child of the shown node).
    Qt::ItemFlags m_rowFlags;
    virtual std::string_view textKey(const TSessionNode* node, int column) const = 0;

private:
    bool identity() const { return m_identity; }
    void rebuild();
    void sortRows(std::vector<int>& rows) const;
    bool isShown(const QModelIndex& sourceParent) const;
    int topCount() const;
    int topSource(int row) const { return m_identity ? row : m_top[static_cast<size_t>(row)]; }
    int memberCount(int top) const;

    void onAboutToInsert(const QModelIndex& parent, int first, int last);
    void onInserted(const QModelIndex& parent, int first, int last);
    void onAboutToRemove(const QModelIndex& parent, int first, int last);
    void onRemoved(const QModelIndex& parent);
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void beginReset();
    void endReset();

    TSessionModel* m_model;
    QStringList m_captions;
    QMap<QPair<int, int>, QVariant> m_header;
    QPersistentModelIndex m_node; // the shown node unless it is the root
    bool m_showsNode = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    // The rows: identity (child i is row i), or the heads' child positions and, per head, the
    // range of its members in `m_members`; `m_place` gives each child's place back.
    bool m_identity = true;
    std::vector<int> m_top;
    std::vector<int> m_memberStart;
    std::vector<int> m_members;
    std::vector<int> m_place; // >= 0 head row, <= -2 member -(2 + position in m_members), -1 left out
    bool m_root = false;
    bool m_forwarding = false; // a change of the model is passed on row for row
    int m_resets = 0;
};

// The root's folders, grouped as the settings say, the shown folder marked.
class TFoldersPresentation : public TSessionPresentation {
    Q_OBJECT
public:
    explicit TFoldersPresentation(TSessionModel* model, QObject* parent = nullptr);
    // 0: no groups, else the grouping of TFolderGrouping.
    void SetGrouping(int mode);
    // The folder whose records are shown: drawn marked.
    void SetMarkedFolder(const TSessionNode* folder);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    std::vector<TThreadGroup> groups(const TSessionNode* root) const override;
    bool grouped() const override { return m_grouping > 0; }
    // Folders are few: a new one takes its place in the groups at once.
    bool appendsJoinAtEnd() const override { return false; }
    bool numericKey(const TSessionNode* node, int column, double& key) const override;
    std::string_view textKey(const TSessionNode* node, int column) const override;

private:
    int m_grouping = 0;
    QPersistentModelIndex m_marked;
};

// One folder's records, threaded as the settings say, filtered by the shown-items choice.
class TRecordsPresentation : public TSessionPresentation {
    Q_OBJECT
public:
    explicit TRecordsPresentation(TSessionModel* model, QObject* parent = nullptr);
    // Shows `folder`'s records (null: none) threaded by `threading`, filtered by `shownItems`.
    void ShowFolder(const TSessionNode* folder, int threading, int shownItems);
    // 0: no threads, else the threading of TRecordThreading.
    void SetThreading(int mode);
    // 0 all records, 1 unread only, 2 parked only, 3 reachable only.
    void SetShownItems(int choice);
    int ShownItems() const { return m_shownItems; }
    // Whether a record passes the shown-items choice.
    static bool Shows(const TEntryRec& record, int choice);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    std::vector<TThreadGroup> groups(const TSessionNode* folder) const override;
    bool grouped() const override { return m_threading > 0; }
    bool filtered() const override { return m_shownItems != 0; }
    bool accepts(const TSessionNode* node) const override;
    bool numericKey(const TSessionNode* node, int column, double& key) const override;
    std::string_view textKey(const TSessionNode* node, int column) const override;

private:
    int m_threading = 0;
    int m_shownItems = 0;
};
