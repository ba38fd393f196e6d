// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/SessionModel.h"

#include <QHash>
#include <algorithm>

#include "core/shell/DateUtil.h"
#include "core/shell/TextCodec.h"
#include "ui/shell/LangUnit.h"

namespace {
// Copies the view into a std::string for BytesToQString.
QString q(std::string_view bytes) {
    return BytesToQString(std::string(bytes));
}

// Schemes 0 to 2 pick three consecutive texts; any other index, negative included, gets the text
// after them.
QString schemeName(int scheme) {
    return LangText(scheme >= 0 && scheme <= 2 ? 304 + scheme : 307);
}

// Formatting a date through the locale is the dearest part of a row's texts; records of one
// folder share few dates.
// The cache is emptied when the interface language (and with it the date format) changes.
QHash<double, QString>& dateCache() {
    // One cache for the whole program, shared by every model, built on first use.
    static QHash<double, QString> cache;
    return cache;
}

QString shortDate(double day) {
    QHash<double, QString>& cache = dateCache();
    auto it = cache.constFind(day);
    if (it != cache.constEnd())
        return *it;
    // Past 4096 dates the whole cache is dropped rather than trimmed, which bounds its size;
    // insert returns the new entry, whose value is returned.
    if (cache.size() > 4096)
        cache.clear();
    return cache.insert(day, BytesToQString(ShortDateText(day))).value();
}
} // namespace

TSessionModel::TSessionModel(TSessionTree& tree, QObject* parent) : QAbstractItemModel(parent), m_tree(tree) {
    // The tree reports shape changes through the observer calls below; the destructor unregisters.
    m_tree.SetObserver(this);
    // Dates and scheme names follow the interface language: every row is told to redraw.
    connect(&TLangManager::instance(), &TLangManager::languageChanged, this, [this] {
        dateCache().clear();
        const int folders = m_tree.Root()->ChildCount();
        // With no folders, index(-1, ...) would be invalid, so nothing is emitted.
        if (folders == 0)
            return;
        emit dataChanged(index(0, 0), index(folders - 1, kColumns - 1));
        // The folder rows and the records of each folder are told to redraw.
        for (int i = 0; i < folders; ++i) {
            const QModelIndex folder = index(i, 0);
            if (const int records = rowCount(folder); records > 0)
                emit dataChanged(index(0, 0, folder), index(records - 1, kColumns - 1, folder));
        }
    });
}

// The count is kept per folder pointer until folderCountsChanged drops it; only children that are
// records with Read unset count, and a null folder gives 0.
int TSessionModel::UnreadCount(const TSessionNode* folder) const {
    if (!folder)
        return 0;
    if (const auto known = m_unread.constFind(folder); known != m_unread.constEnd())
        return *known;
    int unread = 0;
    for (const auto& child : folder->Children())
        if (const TEntryRec* r = child->Record(); r && !r->Read)
            ++unread;
    m_unread.insert(folder, unread);
    return unread;
}

TSessionModel::~TSessionModel() {
    m_tree.SetObserver(nullptr);
}

TSessionNode* TSessionModel::Node(const QModelIndex& index) {
    // The internal pointer is the one index() and IndexOf pass to createIndex, so this holds only
    // for this model's own indexes.
    return index.isValid() ? static_cast<TSessionNode*>(index.internalPointer()) : nullptr;
}

TSessionNode* TSessionModel::NodeOf(const QModelIndex& index) {
    // Going through data(NodeRole) lets an index of a proxy stacked on this model reach the node,
    // as long as the proxy forwards the role.
    return index.isValid() ? reinterpret_cast<TSessionNode*>(index.data(NodeRole).value<quintptr>())
                           : nullptr;
}

const TSessionNode* TSessionModel::nodeOrRoot(const QModelIndex& index) const {
    // The invalid index stands for the root.
    return index.isValid() ? Node(index) : m_tree.Root();
}

QModelIndex TSessionModel::IndexOf(const TSessionNode* node, int column) const {
    // The root has no parent and so no index; a node not found among its siblings gives an invalid
    // index too.
    if (!node || !node->Parent())
        return {};
    const int row = node->IndexInParent();
    return row < 0 ? QModelIndex() : createIndex(row, column, const_cast<TSessionNode*>(node));
}

QModelIndex TSessionModel::index(int row, int column, const QModelIndex& parent) const {
    const TSessionNode* p = nodeOrRoot(parent);
    // Only column 0 has children, matching rowCount; out-of-range rows or columns give an invalid
    // index.
    if (row < 0 || column < 0 || column >= kColumns || row >= p->ChildCount() || parent.column() > 0)
        return {};
    return createIndex(row, column, p->Child(row));
}

QModelIndex TSessionModel::parent(const QModelIndex& child) const {
    const TSessionNode* node = Node(child);
    const TSessionNode* p = node ? node->Parent() : nullptr;
    // Top-level nodes have the root as parent, which is shown by the invalid index.
    if (!p || p == m_tree.Root())
        return {};
    return IndexOf(p);
}

int TSessionModel::rowCount(const QModelIndex& parent) const {
    return parent.column() > 0 ? 0 : nodeOrRoot(parent)->ChildCount();
}

int TSessionModel::columnCount(const QModelIndex&) const {
    return kColumns;
}

bool TSessionModel::hasChildren(const QModelIndex& parent) const {
    // Through rowCount, cells past column 0 report no children.
    return rowCount(parent) > 0;
}

Qt::ItemFlags TSessionModel::flags(const QModelIndex& index) const {
    const TSessionNode* node = Node(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Records can be dragged and never expand; folders stay only enabled and selectable.
    if (node->Record())
        f |= Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
    return f;
}

QVariant TSessionModel::data(const QModelIndex& index, int role) const {
    const TSessionNode* node = Node(index);
    if (!node)
        return {};
    // NodeRole is answered for folders and records alike, before the split below.
    if (role == NodeRole)
        return QVariant::fromValue(reinterpret_cast<quintptr>(node));
    if (const TEntryRec* r = node->Record())
        return recordData(*r, index.column(), role);
    return folderData(node, index.column(), role);
}

QVariant TSessionModel::recordData(const TEntryRec& r, int column, int role) const {
    // Score, date and size sort by number, so that 9 comes before 10; other columns give no sort
    // key.
    if (role == SortKeyRole) {
        switch (column) {
        case rcScore:
            return double(r.Score);
        case rcDate:
            return r.Date;
        case rcSize:
            return double(r.DocSize);
        default:
            return {};
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case rcTitle:
        return q(r.Title);
    case rcLink:
        return q(r.Link);
    case rcScore:
        // The text caps at 100 like the bar; sorting uses the stored score, merged runs go beyond.
        return QString::number(std::min<int>(100, r.Score));
    case rcDate:
        return shortDate(r.Date);
    case rcSource:
        return q(r.Source);
    case rcStatus:
        return QString::number(r.Status);
    case rcSize:
        return QString::number(r.DocSize);
    // Columns without a case, such as rcParked, show nothing.
    default:
        return {};
    }
}

QVariant TSessionModel::folderData(const TSessionNode* node, int column, int role) const {
    const TEntryPRec* f = node->Folder();
    // A node with neither a record nor a folder shows nothing.
    if (!f)
        return {};
    if (role == SortKeyRole) {
        switch (column) {
        case fcAll:
            // The All column counts every child, the New column only unread records.
            return node->ChildCount();
        case fcNew:
            return UnreadCount(node);
        case fcDate:
            return f->Date;
        default:
            return {};
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case fcKeywords:
        return q(f->Keywords);
    case fcAll:
        return QString::number(node->ChildCount());
    case fcNew:
        return QString::number(UnreadCount(node));
    case fcDate:
        return shortDate(f->Date);
    case fcCategory:
        return q(f->Category);
    case fcPackage:
        return q(f->Package);
    case fcScheme:
        return schemeName(f->SchemeIndex);
    default:
        return {};
    }
}

// ---------------------------------------------------------------- changes

TSessionNode* TSessionModel::AddFolder(TEntryPRec folder) {
    // A null folder adds the folder at the root's level.
    return m_tree.AddItem(nullptr, std::move(folder));
}

TSessionNode* TSessionModel::AddRecord(TSessionNode* folder, TEntryRec record) {
    return m_tree.AddItem(folder, std::move(record));
}

int TSessionModel::RemoveNodes(const std::vector<TSessionNode*>& nodes) {
    return m_tree.DeleteItems(nodes);
}

void TSessionModel::MoveRecord(TSessionNode* record, TSessionNode* folder) {
    m_tree.MoveTo(record, folder);
}

// The whole row redraws; for a record, the parent folder's counts are recounted, since its Read
// state may have changed.
void TSessionModel::NodeChanged(const TSessionNode* node) {
    const QModelIndex first = IndexOf(node);
    if (!first.isValid())
        return;
    emit dataChanged(first, first.siblingAtColumn(kColumns - 1));
    if (node->Record())
        folderCountsChanged(node->Parent());
}

// Every record row of the folder redraws, then the folder's All and New columns.
void TSessionModel::RecordsChanged(const TSessionNode* folder) {
    const QModelIndex parent = IndexOf(folder);
    if (!parent.isValid())
        return;
    if (folder->ChildCount() > 0)
        emit dataChanged(index(0, 0, parent), index(folder->ChildCount() - 1, kColumns - 1, parent));
    folderCountsChanged(folder);
}

void TSessionModel::folderCountsChanged(const TSessionNode* folder) {
    // Folders that go may leave their address to new ones: a change of the root's children
    // forgets every count.
    if (!folder || !folder->Parent())
        m_unread.clear();
    else
        m_unread.remove(folder);
    const QModelIndex row = IndexOf(folder);
    if (row.isValid() && folder->Folder())
        emit dataChanged(row.siblingAtColumn(fcAll), row.siblingAtColumn(fcNew));
}

// ---------------------------------------------------------------- told by the tree

void TSessionModel::BeforeInsert(TSessionNode* parent, int first, int last) {
    // The parent is kept until AfterInsert, which then recounts it; the stack pairs each Before
    // with its After.
    m_changing.push_back(parent);
    beginInsertRows(IndexOf(parent), first, last);
}

void TSessionModel::AfterInsert() {
    endInsertRows();
    folderCountsChanged(m_changing.back());
    m_changing.pop_back();
}

void TSessionModel::BeforeRemove(TSessionNode* parent, int first, int last) {
    m_changing.push_back(parent);
    beginRemoveRows(IndexOf(parent), first, last);
}

void TSessionModel::AfterRemove() {
    endRemoveRows();
    folderCountsChanged(m_changing.back());
    m_changing.pop_back();
}

void TSessionModel::BeforeMove(TSessionNode* node, TSessionNode* newParent) {
    // The old parent is pushed first and the new one last, so AfterMove recounts the new parent
    // and then the old; the row goes to the end of the new parent.
    m_changing.push_back(node->Parent());
    m_changing.push_back(newParent);
    const int row = node->IndexInParent();
    beginMoveRows(IndexOf(node->Parent()), row, row, IndexOf(newParent), newParent->ChildCount());
}

void TSessionModel::AfterMove() {
    endMoveRows();
    folderCountsChanged(m_changing.back());
    m_changing.pop_back();
    folderCountsChanged(m_changing.back());
    m_changing.pop_back();
}

void TSessionModel::BeforeReset() {
    beginResetModel();
    // The counts are cleared at both ends of the reset, so no count taken while the tree is
    // replaced outlives it.
    m_unread.clear();
}

void TSessionModel::AfterReset() {
    m_unread.clear();
    endResetModel();
}
