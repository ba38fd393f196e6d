// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/views/SessionPresentation.h"

#include <algorithm>

#include "ui/shell/LangUnit.h"
#include "ui/shell/SessionModel.h"

namespace {
// Where a member's place lies in `m_place`: below -1.
int memberPlace(size_t position) {
    // Places are stored in m_place. A value of 0 or more is a top row and -1 is a row not shown.
    // Member positions start at -2: position 0 is -2, position 1 is -3, and memberPosition
    // reverses the mapping.
    return -2 - static_cast<int>(position);
}
size_t memberPosition(int place) {
    return static_cast<size_t>(-2 - place);
}
} // namespace

TSessionPresentation::TSessionPresentation(TSessionModel* model, QStringList captions, QObject* parent)
    : QAbstractProxyModel(parent), m_model(model), m_captions(std::move(captions)) {
    // The model's structural signals are turned into either forwarded row changes or resets of
    // this proxy. The beginReset and endReset calls below nest through m_resets.
    QAbstractProxyModel::setSourceModel(model);
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, &TSessionPresentation::onAboutToInsert);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TSessionPresentation::onInserted);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TSessionPresentation::onAboutToRemove);
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex& parent) { onRemoved(parent); });
    connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this,
            [this](const QModelIndex& from, int, int, const QModelIndex& to) {
                // A move into or out of the shown folder becomes a reset. endReset ignores a call
                // when no reset is open, so rowsMoved for unrelated moves does nothing.
                if (isShown(from) || isShown(to))
                    beginReset();
            });
    connect(model, &QAbstractItemModel::rowsMoved, this, [this] { endReset(); });
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginReset(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { endReset(); });
    connect(model, &QAbstractItemModel::dataChanged, this, &TSessionPresentation::onDataChanged);
    // The model goes with the window before the views do: they are left with no rows.
    connect(model, &QObject::destroyed, this, [this] {
        // With nothing shown, ShownNode returns null and topCount 0, so the views find no rows
        // that point into the destroyed model.
        beginResetModel();
        m_showsNode = false;
        m_root = false;
        m_identity = true;
        endResetModel();
    });
}

TSessionNode* TSessionPresentation::ShownNode() const {
    if (!m_showsNode)
        return nullptr;
    // The root's children have an invalid parent index in the source, so the root is kept as a
    // flag rather than as m_node. A removed folder leaves m_node invalid, and this returns null.
    if (m_root)
        return m_model->Tree().Root();
    return m_node.isValid() ? TSessionModel::Node(m_node) : nullptr;
}

void TSessionPresentation::showNode(const TSessionNode* node) {
    beginResetModel();
    m_showsNode = node != nullptr;
    // A node with no parent is taken as the root.
    m_root = node && !node->Parent();
    m_node = node ? QPersistentModelIndex(m_model->IndexOf(node)) : QPersistentModelIndex();
    rebuild();
    endResetModel();
}

// ---------------------------------------------------------------- layout

void TSessionPresentation::rebuild() {
    // With no grouping, filter or sort, the proxy is an identity: proxy row equals source row, and
    // m_top and m_place stay empty.
    m_top.clear();
    m_memberStart.clear();
    m_members.clear();
    m_place.clear();
    m_identity = true;
    const TSessionNode* node = ShownNode();
    if (!node)
        return;
    if (!grouped() && !filtered() && m_sortColumn < 0)
        return;
    m_identity = false;
    const int count = node->ChildCount();
    std::vector<TThreadGroup> found = grouped() ? groups(node) : std::vector<TThreadGroup>();
    if (!grouped()) {
        m_top.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            if (!filtered() || accepts(node->Child(i)))
                m_top.push_back(i);
        sortRows(m_top);
    } else {
        // Heads sort among themselves, members within their head.
        std::vector<int> heads;
        // byHead is indexed by child row and points into `found`, which lives until rebuild
        // returns, so the pointers hold for the loop below.
        std::vector<const TThreadGroup*> byHead(static_cast<size_t>(count), nullptr);
        for (const TThreadGroup& g : found)
            if (!filtered() || accepts(node->Child(g.head))) {
                heads.push_back(g.head);
                byHead[static_cast<size_t>(g.head)] = &g;
            }
        sortRows(heads);
        m_top = heads;
        // m_memberStart has one start per head plus a closing end. Heads with 2, 0 and 3 members
        // give {0, 2, 2, 5}, and memberCount(1) is 2 - 2 = 0.
        m_memberStart.reserve(heads.size() + 1);
        for (int head : heads) {
            m_memberStart.push_back(static_cast<int>(m_members.size()));
            std::vector<int> members;
            for (int m : byHead[static_cast<size_t>(head)]->members)
                if (!filtered() || accepts(node->Child(m)))
                    members.push_back(m);
            sortRows(members);
            m_members.insert(m_members.end(), members.begin(), members.end());
        }
        m_memberStart.push_back(static_cast<int>(m_members.size()));
        // When no head has members, the table is emptied. memberCount then returns 0 for every
        // row, and onInserted adds no entries.
        if (m_members.empty())
            m_memberStart.clear();
    }
    // Children that were filtered out, or left out of m_top and m_members, keep -1 and map to no
    // proxy index.
    m_place.assign(static_cast<size_t>(count), -1);
    for (size_t r = 0; r < m_top.size(); ++r)
        m_place[static_cast<size_t>(m_top[r])] = static_cast<int>(r);
    for (size_t k = 0; k < m_members.size(); ++k)
        m_place[static_cast<size_t>(m_members[k])] = memberPlace(k);
}

void TSessionPresentation::sortRows(std::vector<int>& rows) const {
    if (m_sortColumn < 0 || rows.size() < 2)
        return;
    const TSessionNode* node = ShownNode();
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    double probe = 0;
    // The first row's key decides whether the column is numeric or text for all rows. Keys are
    // stored by child row, so the table has ChildCount slots, though only the listed rows are
    // filled.
    if (numericKey(node->Child(rows.front()), m_sortColumn, probe)) {
        // The keys are read once, in child order, then sorted over: a large folder's nodes are
        // not visited at every comparison.
        std::vector<double> keys(static_cast<size_t>(node->ChildCount()));
        for (int row : rows)
            numericKey(node->Child(row), m_sortColumn, keys[static_cast<size_t>(row)]);
        // stable_sort keeps child order among equal keys. Descending swaps the operands instead of
        // reversing the result, so ties keep child order in both directions.
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const double ka = keys[static_cast<size_t>(a)], kb = keys[static_cast<size_t>(b)];
            return descending ? kb < ka : ka < kb;
        });
        return;
    }
    // The text keys are views into the nodes' own strings and compare byte by byte. They stay
    // valid because no node changes during the sort.
    std::vector<std::string_view> keys(static_cast<size_t>(node->ChildCount()));
    for (int row : rows)
        keys[static_cast<size_t>(row)] = textKey(node->Child(row), m_sortColumn);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const std::string_view ka = keys[static_cast<size_t>(a)], kb = keys[static_cast<size_t>(b)];
        return descending ? kb < ka : ka < kb;
    });
}

void TSessionPresentation::sort(int column, Qt::SortOrder order) {
    // A negative column means no sort order. With no grouping or filter, the next rebuild returns
    // to the identity layout.
    m_sortColumn = column;
    m_sortOrder = order;
    Refresh();
}

void TSessionPresentation::Refresh() {
    // While a reset is open, this returns at once, because the endReset that closes it rebuilds
    // anyway.
    if (m_resets > 0)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as the selection and the current row, are mapped to source rows
    // before the rebuild and back afterwards, so they stay on the same children. A child that is
    // no longer shown gets an invalid index.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList sources;
    sources.reserve(before.size());
    for (const QModelIndex& index : before)
        sources << mapToSource(index);
    rebuild();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& source : sources)
        after << mapFromSource(source);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QModelIndex TSessionPresentation::IndexOfNode(const TSessionNode* node) const {
    // Only direct children of the shown node have a proxy index.
    if (!node || node->Parent() != ShownNode())
        return {};
    return mapFromSource(m_model->IndexOf(node));
}

QVariant TSessionPresentation::HeadNote(const QModelIndex& index, int text) const {
    // Only top rows (internal id 0) can head a thread. Members and heads without members get no
    // note.
    if (!index.isValid() || index.internalId() != 0)
        return {};
    const int members = memberCount(index.row());
    if (members <= 0)
        return {};
    return LangPlural(text, members, {members});
}

// ---------------------------------------------------------------- mapping

bool TSessionPresentation::isShown(const QModelIndex& sourceParent) const {
    if (!m_showsNode)
        return false;
    // For the root, the shown children are those with an invalid source parent. Otherwise the
    // parent must equal the still-valid m_node.
    if (m_root)
        return !sourceParent.isValid();
    return m_node.isValid() && sourceParent.isValid() && sourceParent == m_node;
}

int TSessionPresentation::topCount() const {
    const TSessionNode* node = ShownNode();
    if (!node)
        return 0;
    return m_identity ? node->ChildCount() : static_cast<int>(m_top.size());
}

int TSessionPresentation::memberCount(int top) const {
    // The bounds check needs both top and top + 1 inside the start table. Any row outside it
    // counts as having no members.
    if (m_memberStart.empty() || top < 0 || top + 1 >= static_cast<int>(m_memberStart.size()))
        return 0;
    return m_memberStart[static_cast<size_t>(top) + 1] - m_memberStart[static_cast<size_t>(top)];
}

QModelIndex TSessionPresentation::mapToSource(const QModelIndex& proxy) const {
    if (!proxy.isValid() || !m_showsNode)
        return {};
    int sourceRow;
    if (proxy.internalId() == 0) {
        sourceRow = topSource(proxy.row());
    } else {
        // A member's internal id is its head's top row plus 1. Its source row is read at that
        // head's start plus the member's own row.
        const int top = static_cast<int>(proxy.internalId()) - 1;
        sourceRow = m_members[static_cast<size_t>(m_memberStart[static_cast<size_t>(top)] + proxy.row())];
    }
    return m_model->index(sourceRow, proxy.column(), m_root ? QModelIndex() : QModelIndex(m_node));
}

QModelIndex TSessionPresentation::mapFromSource(const QModelIndex& source) const {
    if (!source.isValid() || !isShown(source.parent()) || source.column() >= columnCount())
        return {};
    const int row = source.row();
    // In identity mode every source row maps to the same proxy row, and m_place is not used.
    if (m_identity)
        return createIndex(row, source.column(), quintptr(0));
    if (row >= static_cast<int>(m_place.size()))
        return {};
    const int place = m_place[static_cast<size_t>(row)];
    if (place >= 0)
        return createIndex(place, source.column(), quintptr(0));
    if (place == -1)
        return {};
    const size_t position = memberPosition(place);
    // upper_bound skips heads whose ranges are empty. With starts {0, 2, 2, 5}, position 3 finds 5
    // at slot 3, so the head is 2 and the row is 3 - 2 = 1.
    const auto after = std::upper_bound(m_memberStart.begin(), m_memberStart.end(), int(position));
    const int top = static_cast<int>(after - m_memberStart.begin()) - 1;
    return createIndex(static_cast<int>(position) - m_memberStart[static_cast<size_t>(top)], source.column(),
                       quintptr(top + 1));
}

QModelIndex TSessionPresentation::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    // There are only two levels: top rows, and the members under a head's column-0 index. Any
    // deeper parent gives no index.
    if (!parent.isValid())
        return row < topCount() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0 || parent.column() > 0 || row >= memberCount(parent.row()))
        return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex TSessionPresentation::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // A member's parent is its head, always at column 0.
    return createIndex(static_cast<int>(child.internalId()) - 1, 0, quintptr(0));
}

QModelIndex TSessionPresentation::sibling(int row, int column, const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    // For the same row, the internal id is reused, which avoids a parent lookup.
    if (row == index.row() && column >= 0 && column < columnCount())
        return createIndex(row, column, index.internalId());
    return this->index(row, column, parent(index));
}

Qt::ItemFlags TSessionPresentation::flags(const QModelIndex& index) const {
    if (!index.isValid() || !m_showsNode)
        return Qt::NoItemFlags;
    // Every row shows a child of one node, so all have that kind's flags: a view laying out
    // a million rows asks for them without a visit to each node.
    Qt::ItemFlags f = m_rowFlags;
    // A record heading a thread has children here.
    if (index.isValid() && index.internalId() == 0 && memberCount(index.row()) > 0)
        f &= ~Qt::ItemNeverHasChildren;
    return f;
}

int TSessionPresentation::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return topCount();
    if (parent.internalId() != 0 || parent.column() > 0)
        return 0;
    return memberCount(parent.row());
}

bool TSessionPresentation::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

int TSessionPresentation::columnCount(const QModelIndex&) const {
    return static_cast<int>(m_captions.size());
}

QVariant TSessionPresentation::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    // EditRole is stored and read as DisplayRole. A stored value overrides the caption, and other
    // roles have no default.
    const auto stored = m_header.constFind({section, role == Qt::EditRole ? int(Qt::DisplayRole) : role});
    if (stored != m_header.constEnd())
        return *stored;
    return role == Qt::DisplayRole ? QVariant(m_captions[section]) : QVariant();
}

bool TSessionPresentation::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                         int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return false;
    m_header[{section, role == Qt::EditRole ? int(Qt::DisplayRole) : role}] = value;
    emit headerDataChanged(orientation, section, section);
    return true;
}

// ---------------------------------------------------------------- told by the model

void TSessionPresentation::beginReset() {
    // Only the first of nested calls begins the reset. Only the call that brings m_resets back to
    // 0 rebuilds and ends it.
    if (m_resets++ == 0)
        beginResetModel();
}

void TSessionPresentation::endReset() {
    if (m_resets == 0 || --m_resets > 0)
        return;
    // A shown folder that went shows nothing (a reset of the model forgets every index).
    if (!m_root && !m_node.isValid())
        m_showsNode = false;
    // The layout is rebuilt before endResetModel so that views reading the new model find it
    // complete.
    rebuild();
    endResetModel();
}

void TSessionPresentation::onAboutToInsert(const QModelIndex& parent, int first, int last) {
    if (!isShown(parent) || m_resets > 0)
        return;
    // The count is read before the insertion, so first == count means the rows are appended after
    // every existing child.
    const int count = m_model->rowCount(parent);
    if (m_identity) {
        beginInsertRows({}, first, last);
        m_forwarding = true;
    } else if (first == count && appendsJoinAtEnd()) {
        // Appended children join at the end as they come (a search filling the folder).
        const int top = topCount();
        beginInsertRows({}, top, top + last - first);
        m_forwarding = true;
    } else {
        beginReset();
    }
}

// An insertion that was not forwarded closes the reset opened in onAboutToInsert. If no reset is
// open, endReset ignores the call.
void TSessionPresentation::onInserted(const QModelIndex& parent, int first, int last) {
    if (!isShown(parent))
        return;
    if (!m_forwarding) {
        endReset();
        return;
    }
    m_forwarding = false;
    if (!m_identity) {
        // Appended children go to the end of m_top in arrival order, and m_place grows by one
        // entry per row. When thread ranges exist, each new top row gets an empty member range by
        // repeating the last start.
        for (int row = first; row <= last; ++row) {
            m_place.push_back(static_cast<int>(m_top.size()));
            m_top.push_back(row);
            if (!m_memberStart.empty())
                m_memberStart.push_back(m_memberStart.back());
        }
    }
    endInsertRows();
}

void TSessionPresentation::onAboutToRemove(const QModelIndex& parent, int first, int last) {
    if (isShown(parent)) {
        // Only the identity layout can forward removed rows unchanged. Any other layout would need
        // every place shifted, so it is reset instead.
        if (m_identity && m_resets == 0) {
            beginRemoveRows({}, first, last);
            m_forwarding = true; // a forwarded change is under way
        } else {
            beginReset();
        }
        return;
    }
    // The shown folder itself goes (or one above it).
    for (QModelIndex up = m_node; up.isValid(); up = up.parent())
        if (up.parent() == parent && up.row() >= first && up.row() <= last) {
            beginReset();
            m_showsNode = false;
            return;
        }
}

void TSessionPresentation::onRemoved(const QModelIndex& parent) {
    if (isShown(parent) && m_forwarding) {
        m_forwarding = false;
        endRemoveRows();
        return;
    }
    // The reset is ended when it was opened for the shown folder's rows, or opened because the
    // shown folder itself went.
    if (m_resets > 0 && (isShown(parent) || !m_showsNode))
        endReset();
}

void TSessionPresentation::onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                         const QList<int>& roles) {
    if (!topLeft.isValid() || !isShown(topLeft.parent()) || m_resets > 0)
        return;
    // Columns past the proxy's own are clipped. A change only in those columns sends nothing.
    const int lastColumn = std::min(bottomRight.column(), columnCount() - 1);
    if (lastColumn < topLeft.column())
        return;
    if (m_identity) {
        emit dataChanged(createIndex(topLeft.row(), topLeft.column(), quintptr(0)),
                         createIndex(bottomRight.row(), lastColumn, quintptr(0)), roles);
        return;
    }
    // Sorted or grouped rows are scattered, so each source row is mapped on its own. Rows that are
    // not shown are skipped.
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QModelIndex first = mapFromSource(m_model->index(row, topLeft.column(), topLeft.parent()));
        if (first.isValid())
            emit dataChanged(first, first.siblingAtColumn(lastColumn), roles);
    }
}

// ---------------------------------------------------------------- folders

TFoldersPresentation::TFoldersPresentation(TSessionModel* model, QObject* parent)
    : TSessionPresentation(model,
                           {QStringLiteral("Keywords"), QStringLiteral("All"), QStringLiteral("New"),
                            QStringLiteral("Date"), QStringLiteral("Category"), QStringLiteral("Package"),
                            QStringLiteral("Scheme")},
                           parent) {
    m_rowFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The folder view always shows the root's children.
    showNode(model->Tree().Root());
}

void TFoldersPresentation::SetGrouping(int mode) {
    // A negative mode counts as 0. An unchanged mode skips the Refresh.
    if (std::max(0, mode) == m_grouping)
        return;
    m_grouping = std::max(0, mode);
    Refresh();
}

void TFoldersPresentation::SetMarkedFolder(const TSessionNode* folder) {
    const QModelIndex before = mapFromSource(m_marked);
    m_marked = Model()->IndexOf(folder);
    const QModelIndex now = mapFromSource(m_marked);
    // Both the previous and the new marked folder get a change on column 0, so the old mark goes
    // away and the new one appears.
    for (const QModelIndex& changed : {before, now})
        if (changed.isValid())
            emit dataChanged(changed.siblingAtColumn(0), changed.siblingAtColumn(0), {FocusedFolderRole});
}

QVariant TFoldersPresentation::data(const QModelIndex& index, int role) const {
    // For a thread head, the Keywords column's tooltip is plural text 2713 with the member count.
    // Other rows fall through to the base data.
    if ((role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) && index.column() == fcKeywords)
        if (QVariant note = HeadNote(index, 2713); note.isValid())
            return note;
    if (role == FocusedFolderRole)
        return index.isValid() && m_marked.isValid() && mapToSource(index).siblingAtColumn(0) == m_marked;
    return TSessionPresentation::data(index, role);
}

std::vector<TThreadGroup> TFoldersPresentation::groups(const TSessionNode*) const {
    // The node argument is not used, because folders are grouped over the whole tree.
    return GroupFolders(Model()->Tree(), m_grouping);
}

bool TFoldersPresentation::numericKey(const TSessionNode* node, int column, double& key) const {
    const TEntryPRec* f = node->Folder();
    if (!f)
        return false;
    switch (column) {
    case fcAll:
        // All is the child count. New is read through the model's sort-key role, and Keywords,
        // Category and Package report no number, so they sort as text.
        key = node->ChildCount();
        return true;
    case fcNew:
        key = Model()->data(Model()->IndexOf(node, fcNew), SortKeyRole).toDouble();
        return true;
    case fcDate:
        key = f->Date;
        return true;
    case fcScheme:
        key = f->SchemeIndex;
        return true;
    default:
        return false;
    }
}

std::string_view TFoldersPresentation::textKey(const TSessionNode* node, int column) const {
    const TEntryPRec* f = node->Folder();
    if (!f)
        return {};
    switch (column) {
    case fcKeywords:
        return f->Keywords;
    case fcCategory:
        return f->Category;
    case fcPackage:
        return f->Package;
    default:
        return {};
    }
}

// ---------------------------------------------------------------- records

TRecordsPresentation::TRecordsPresentation(TSessionModel* model, QObject* parent)
    : TSessionPresentation(model,
                           {QStringLiteral("Title"), QStringLiteral("Link"), QStringLiteral("Score"),
                            QStringLiteral("Date"), QStringLiteral("Source"), QStringLiteral("Status"),
                            QStringLiteral("Size"), QStringLiteral("Parked")},
                           parent) {
    m_rowFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

void TRecordsPresentation::ShowFolder(const TSessionNode* folder, int threading, int shownItems) {
    // The modes are set before showNode so that its rebuild uses them, with no separate Refresh.
    m_threading = std::max(0, threading);
    // The clamp to 0..3 matches the choices Shows knows.
    m_shownItems = std::clamp(shownItems, 0, 3);
    showNode(folder);
}

void TRecordsPresentation::SetThreading(int mode) {
    if (std::max(0, mode) == m_threading)
        return;
    m_threading = std::max(0, mode);
    Refresh();
}

void TRecordsPresentation::SetShownItems(int choice) {
    if (std::clamp(choice, 0, 3) == m_shownItems)
        return;
    m_shownItems = std::clamp(choice, 0, 3);
    Refresh();
}

bool TRecordsPresentation::Shows(const TEntryRec& r, int choice) {
    // The choices are: 1 unread only, 2 parked only, 3 reachable only, anything else all records.
    switch (choice) {
    case 1:
        return !r.Read;
    case 2:
        return r.Parked;
    case 3:
        return r.Status == lsReachable;
    default:
        return true;
    }
}

bool TRecordsPresentation::accepts(const TSessionNode* node) const {
    const TEntryRec* r = node->Record();
    // A node that is not a record is never accepted while a filter is on.
    return r && Shows(*r, m_shownItems);
}

QVariant TRecordsPresentation::data(const QModelIndex& index, int role) const {
    if ((role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) && index.column() == rcTitle)
        if (QVariant note = HeadNote(index, 2712); note.isValid())
            return note;
    return TSessionPresentation::data(index, role);
}

std::vector<TThreadGroup> TRecordsPresentation::groups(const TSessionNode* folder) const {
    return ThreadRecords(folder, m_threading);
}

bool TRecordsPresentation::numericKey(const TSessionNode* node, int column, double& key) const {
    const TEntryRec* r = node->Record();
    if (!r)
        return false;
    switch (column) {
    case rcScore:
        key = r->Score;
        return true;
    case rcDate:
        key = r->Date;
        return true;
    case rcSize:
        key = r->DocSize;
        return true;
    case rcStatus:
        key = r->Status;
        return true;
    case rcParked:
        // Parked sorts as 0 or 1, so parked records go last in ascending order.
        key = r->Parked ? 1 : 0;
        return true;
    default:
        return false;
    }
}

std::string_view TRecordsPresentation::textKey(const TSessionNode* node, int column) const {
    const TEntryRec* r = node->Record();
    if (!r)
        return {};
    switch (column) {
    case rcTitle:
        return r->Title;
    case rcLink:
        return r->Link;
    case rcSource:
        return r->Source;
    default:
        return {};
    }
}
