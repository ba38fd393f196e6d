// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/views/SessionViews.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTreeView>
#include <QUrl>
#include <algorithm>

#include "core/report/HTMLResult.h"
#include "core/shell/TextCodec.h"
#include "core/shell/finder_utils.h"
#include "ui/shell/ExternalBrowser.h"
#include "ui/shell/Icons.h"
#include "ui/shell/LangTexts.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/shell/SessionModel.h"
#include "ui/views/ColumnFit.h"
#include "ui/views/Legends.h"
#include "ui/views/RecordsList.h"
#include "ui/views/ResultProps_unit.h"
#include "ui/views/SessionPresentation.h"
#include "ui/views/ViewColours.h"
#include "ui/views/ViewDelegates.h"

namespace {
QString q(const std::string& bytes) {
    return BytesToQString(bytes);
}

// THTMLResult asks for interface text by number through this callback, and gets the language text
// back as bytes.
TInterfaceText interfaceText() {
    return [](int number) { return QStringToBytes(LangText(number)); };
}

// Resolves an index to its session node through TSessionModel::NodeOf; the callers in this file
// pass indexes of the presentations shown in the views.
TSessionNode* nodeAt(const QModelIndex& index) {
    return TSessionModel::NodeOf(index);
}
} // namespace

TSessionViews::TSessionViews(TMainForm* form)
    : QObject(form), m_form(form), m_model(&form->SessionModel()),
      m_folders(form->findChild<QTreeView*>(QStringLiteral("KeywordsTree"))),
      m_recordTree(form->findChild<QTreeView*>(QStringLiteral("ResultsTree"))),
      m_recordList(form->findChild<TRecordsList*>(QStringLiteral("ResultsList"))),
      m_recordPanel(form->findChild<QStackedWidget*>(QStringLiteral("RecordsPanel"))),
      m_records(m_recordList), m_folderRows(new TFoldersPresentation(m_model, this)),
      m_recordRows(new TRecordsPresentation(m_model, this)) {
    setObjectName(QStringLiteral("SessionViews"));
    // Single-shot, so every selection change restarts the wait and only the last change within the
    // delay is acted on.
    m_selectionTimer.setSingleShot(true);
    m_readTimer.setSingleShot(true);
    connect(&m_selectionTimer, &QTimer::timeout, this, &TSessionViews::onSelectionTimer);
    connect(&m_readTimer, &QTimer::timeout, this, &TSessionViews::onReadTimer);
    // A replaceable callback; OpenLink checks that it is set before calling it.
    OpenExternal = [](const QString& url) { return OpenURLExternal(url); };
    // setupViews gives the views their models and shared selection model; the handlers connected
    // next read those views.
    setupViews();
    connectPresentations();
}

void TSessionViews::setupViews() {
    m_folders->setModel(m_folderRows);
    // The records list and tree show the same rows with one selection; only the one shown
    // lays its rows out.
    m_recordTree->setModel(m_recordRows);
    m_recordList->setModel(m_recordRows);
    // setModel gave the list a selection model of its own. The list is switched to the tree's
    // selection model, so one selection and one current row serve both views. Setting a new
    // selection model does not delete the old one, so it is deleted here.
    QItemSelectionModel* ownSelection = m_recordList->selectionModel();
    m_recordList->setSelectionModel(m_recordTree->selectionModel());
    delete ownSelection;
    // Each view gets its own delegate, parented to that view; both read the form's options.
    m_recordTree->setItemDelegate(new TRecordsDelegate(&m_form->Opts, m_recordTree));
    m_recordList->setItemDelegate(new TRecordsDelegate(&m_form->Opts, m_recordList));
    m_recordList->FitRowHeight();
    m_folders->setItemDelegate(new TFoldersDelegate(m_folders));
    // With uniform heights the tree measures one row for all of them; ToggleDetails switches this
    // off and on to make the tree measure again.
    m_recordTree->setUniformRowHeights(true);
    m_folders->setUniformRowHeights(true);
    // The views do not sort by themselves: the sectionClicked handlers below pass the header's
    // indicator order to the presentation's sort.
    m_recordTree->setSortingEnabled(false);
    m_recordTree->header()->setSortIndicatorShown(true);
    m_folders->header()->setSortIndicatorShown(true);
    m_recordTree->header()->setSectionsClickable(true);
    m_folders->header()->setSectionsClickable(true);
    m_recordTree->setMouseTracking(true);
    m_recordList->setMouseTracking(true);
    m_folders->setAllColumnsShowFocus(true);
    m_recordTree->setRootIsDecorated(false);
    m_folders->setRootIsDecorated(false);
    // Heads of threads and groups show a clear expander (the count is drawn in their row).
    for (QTreeView* view : {m_recordTree, m_folders}) {
        auto* expanders = new TExpanderStyle;
        expanders->setParent(view);
        view->setStyle(expanders);
    }

    // Initial display order: Status, Parked, Title, Link, Score, Source, Date, Size.
    const int recordOrder[] = {rcStatus, rcParked, rcTitle, rcLink, rcScore, rcSource, rcDate, rcSize};
    // Moves each logical column to its place in turn. At step `visual` the columns before it are
    // already placed, so wherever recordOrder[visual] now sits it is moved to position `visual`;
    // e.g. step 0 moves rcStatus to the front.
    for (int visual = 0; visual < rcCount; ++visual)
        m_recordTree->header()->moveSection(m_recordTree->header()->visualIndex(recordOrder[visual]), visual);
    // Thread members are indented in the first column shown, so the description line under
    // a row runs on without the tree's branch area cutting through it.
    m_recordTree->setTreePosition(rcStatus);
    m_recordTree->setIndentation(14);
    // These headers are set on the presentation (its header map); their icons come from the legend
    // pictures.
    m_recordRows->setHeaderData(rcStatus, Qt::Horizontal, QIcon(LegendPicture(0)), Qt::DecorationRole);
    m_recordRows->setHeaderData(rcParked, Qt::Horizontal, QIcon(LegendPicture(11)), Qt::DecorationRole);
    // Folders: Keywords, New, All, Date, Category, Package, Scheme.
    m_folders->header()->moveSection(m_folders->header()->visualIndex(fcNew), 1);
    fitColumns(TColumnFit::First);
    // The tree's header is the one laid out above; the list's horizontal header is tied to it.
    KeepColumnsAlike(m_recordTree->header(), m_recordList->horizontalHeader());
    // With no rows yet there are no members, so this picks the list as m_records.
    chooseRecordsView();
    // Longer captions in another language are fitted again; the viewer's page (its captions, or
    // the note that no record is selected) is made again in the new language.
    connect(&TLangManager::instance(), &TLangManager::languageChanged, this, [this] {
        fitColumns(TColumnFit::Captions);
        UpdateCommands();
        ShowRecordReport(true);
    });

    // Both selections only restart the delay timer; onSelectionTimer does the work once the delay
    // has passed.
    connect(m_folders->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TSessionViews::onSelectionChanged);
    connect(m_recordTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TSessionViews::onSelectionChanged);
    // Any other change of the records selection ends a Select All.
    connect(m_recordTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_allRecordsSelected = false; });
    connect(m_recordRows, &QAbstractItemModel::modelReset, this, [this] { m_allRecordsSelected = false; });
    // currentChanged is connected as well, because moving the current row without changing the
    // selection must also show the folder.
    connect(m_folders->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TSessionViews::onSelectionChanged);
    connect(m_recordTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TSessionViews::onRecordFocusChanged);
    // A click shows the folder at once; onFolderClicked stops the pending selection timer.
    connect(m_folders, &QTreeView::clicked, this, &TSessionViews::onFolderClicked);
    for (QAbstractItemView* records :
         {static_cast<QAbstractItemView*>(m_recordTree), static_cast<QAbstractItemView*>(m_recordList)}) {
        connect(records, &QAbstractItemView::clicked, this, &TSessionViews::onRecordClicked);
        connect(records, &QAbstractItemView::doubleClicked, this, &TSessionViews::onRecordDoubleClicked);
    }
    connect(m_folders, &QTreeView::doubleClicked, this, [this] {
        if (!m_form->Operations().ViewsBusy())
            ShowProperties();
    });
    // The header is captured so that each sort uses the order shown by the header that was
    // clicked.
    for (QHeaderView* header : {m_recordTree->header(), m_recordList->horizontalHeader()})
        connect(header, &QHeaderView::sectionClicked, this,
                [this, header](int column) { m_recordRows->sort(column, header->sortIndicatorOrder()); });
    connect(m_folders->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_folderRows->sort(column, m_folders->header()->sortIndicatorOrder()); });
    QTextBrowser* viewer = m_form->Viewer();
    // The viewer never navigates itself: both switches are off, and anchorClicked goes to
    // OpenLink.
    viewer->setOpenLinks(false);
    viewer->setOpenExternalLinks(false);
    connect(viewer, &QTextBrowser::anchorClicked, this, &TSessionViews::onViewerLink);
    // highlighted brings an empty URL when the pointer leaves a link, which clears the status text
    // and hides the copy-link action.
    connect(viewer, qOverload<const QUrl&>(&QTextBrowser::highlighted), this,
            [this](const QUrl& url) { onViewerHover(url.toString()); });
    // The filter watches focus changes of all four widgets, and keys in the record views.
    for (QWidget* w : {static_cast<QWidget*>(m_folders), static_cast<QWidget*>(m_recordTree),
                       static_cast<QWidget*>(m_recordList), static_cast<QWidget*>(viewer)})
        w->installEventFilter(this);
}

// The presentations tell what changed; the views keep their focus through it.
void TSessionViews::connectPresentations() {
    // The current folder is kept as a persistent index of the session model, which outlives the
    // presentation's reset. An invalid current index maps to an invalid one.
    connect(m_folderRows, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_folderBeforeReset = m_folderRows->mapToSource(m_folders->currentIndex()); });
    connect(m_folderRows, &QAbstractItemModel::modelReset, this, [this] {
        // Heads only show an expander when some head has members, and every group is opened so its
        // members can be seen.
        m_folders->setRootIsDecorated(m_folderRows->HasMembers());
        if (m_folderRows->HasMembers())
            m_folders->expandAll();
        const QModelIndex before = m_folderRows->mapFromSource(m_folderBeforeReset);
        m_folderBeforeReset = QPersistentModelIndex();
        // When the folder is still there it is focused again. The busy scope makes the selection
        // handlers return early, so restoring the focus does not show the folder again.
        if (before.isValid()) {
            const TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
            focusRow(m_folders, before);
        } else if (m_folderRows->rowCount() > 0 && !ShownFolder()) {
            // The folders of a session just read or cleared: the first one is shown.
            ShowLoadedSession();
        }
        // Done after every reset, since the rows carrying the mark may have moved.
        markShownFolder();
    });
    connect(m_folderRows, &QAbstractItemModel::layoutChanged, this, [this] {
        m_folders->setRootIsDecorated(m_folderRows->HasMembers());
        if (m_folderRows->HasMembers())
            m_folders->expandAll();
    });
    // Runs only when no folder is shown and none is current, so new folders do not take the focus
    // away from a shown one.
    connect(m_folderRows, &QAbstractItemModel::rowsInserted, this, [this] {
        // The first folder of an empty session is shown at once.
        if (!ShownFolder() && !m_folders->currentIndex().isValid())
            ShowLoadedSession();
    });
    // When the removed rows took the current folder with them, the first row becomes current.
    connect(m_folderRows, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (!m_folders->currentIndex().isValid() && m_folderRows->rowCount() > 0)
            focusRow(m_folders, m_folderRows->index(0, 0));
    });
    // m_records is the view shown; the list and tree share one selection model, so either one
    // gives the same current index.
    connect(m_recordRows, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_recordBeforeReset = m_recordRows->mapToSource(m_records->currentIndex()); });
    connect(m_recordRows, &QAbstractItemModel::modelReset, this, [this] {
        // The list's rows take the height of the settings of now (descriptions or not).
        m_recordList->FitRowHeight();
        // A reset can bring threads or take them away, so the view shown may change here.
        chooseRecordsView();
        const QModelIndex before = m_recordRows->mapFromSource(m_recordBeforeReset);
        m_recordBeforeReset = QPersistentModelIndex();
        // ShownNode is null once the shown folder is gone. ShowFocusedFolder then sets the record
        // focus itself, so the handler stops here.
        if (!ShownFolder() && m_folders->currentIndex().isValid() && !m_form->Operations().ViewsBusy()) {
            // The shown folder went: the focused one is shown.
            ShowFocusedFolder(false);
            return;
        }
        // The record focused before the reset is restored; otherwise the first row is focused. The
        // busy scope keeps this from starting the read timer or a report.
        if (before.isValid() || m_recordRows->rowCount() > 0) {
            const TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
            focusRow(m_records, before.isValid() ? before : m_recordRows->index(0, 0));
        }
    });
    connect(m_recordRows, &QAbstractItemModel::layoutChanged, this, [this] { chooseRecordsView(); });
    // NoUpdate sets a current row without selecting it.
    connect(m_recordRows, &QAbstractItemModel::rowsInserted, this, [this] {
        if (!m_records->currentIndex().isValid() && m_recordRows->rowCount() > 0)
            m_records->selectionModel()->setCurrentIndex(m_recordRows->index(0, 0),
                                                         QItemSelectionModel::NoUpdate);
    });
    // A session read or cleared resets the model itself. Its first folder is shown if none is;
    // with no folders only the commands are updated.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_folderRows->rowCount() > 0 && !ShownFolder())
            ShowLoadedSession();
        else if (m_folderRows->rowCount() == 0)
            UpdateCommands();
    });
}

bool TSessionViews::FoldersFocused() const {
    return QApplication::focusWidget() == m_folders;
}

bool TSessionViews::RecordsFocused() const {
    return IsRecordsView(QApplication::focusWidget());
}

// False for null, so a missing focus widget counts as no records view.
bool TSessionViews::IsRecordsView(const QObject* object) const {
    return object && (object == m_recordTree || object == m_recordList);
}

void TSessionViews::chooseRecordsView() {
    const bool threads = m_recordRows->HasMembers();
    // Set before the early return, so the expanders follow HasMembers even when the view stays the
    // same.
    m_recordTree->setRootIsDecorated(threads);
    // Threads need the tree; without members the flat list is shown.
    QAbstractItemView* wanted = threads ? static_cast<QAbstractItemView*>(m_recordTree) : m_recordList;
    if (wanted == m_records)
        return;
    // The tree hidden must not lay its rows out to draw the focus of a row nobody sees.
    m_recordTree->setAllColumnsShowFocus(threads);
    // FocusedRecord, SelectedRecords and focusRow all work through m_records from now on.
    m_records = wanted;
    // The panel hands the focus on to the view it shows.
    m_recordPanel->setCurrentWidget(wanted);
    // The current index is shared through the selection model, so the view now shown scrolls to
    // the same row.
    if (wanted->currentIndex().isValid())
        wanted->scrollTo(wanted->currentIndex());
}

void TSessionViews::TakeRecordColumns() {
    CopyColumns(m_recordTree->header(), m_recordList->horizontalHeader());
}

// The tree steps into the members of expanded heads. In the list the next row is the next sibling
// in column 0; past the last row sibling() gives an invalid index.
QModelIndex TSessionViews::recordBelow(const QModelIndex& index) const {
    if (m_records == m_recordTree)
        return m_recordTree->indexBelow(index);
    return index.isValid() ? index.sibling(index.row() + 1, 0) : QModelIndex();
}

// Stopping both timers and dropping the awaited record keeps a pending delay from showing a folder
// or marking a record read after the views are cleared.
void TSessionViews::ClearViews() {
    m_selectionTimer.stop();
    m_readTimer.stop();
    m_readWaitsFor = QPersistentModelIndex();
}

// ---------------------------------------------------------------- presentation

void TSessionViews::ApplyGrouping() {
    m_folderRows->SetGrouping(m_form->Opts.ViewFThreadsBy);
    m_recordRows->SetThreading(m_form->Opts.ViewThreadsBy);
}

void TSessionViews::ApplyShownItems() {
    m_recordRows->SetShownItems(m_form->Opts.ShownItems);
}

void TSessionViews::markShownFolder() {
    m_folderRows->SetMarkedFolder(ShownFolder());
}

// The busy scope makes the selection handlers ignore the refocusing done below.
void TSessionViews::ShowFocusedFolder(bool keepFocus) {
    const TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
    ++m_refills;
    TSessionNode* folder = FocusedFolder();
    // With keepFocus the focused record is kept, if the new folder shows it. Otherwise the
    // folder's remembered position is used, reset to 0 when out of range: a LastRecordIndex of 7
    // in a folder of 5 children becomes 0.
    const TSessionNode* focus = keepFocus ? FocusedRecord() : nullptr;
    if (folder && !keepFocus) {
        TEntryPRec* f = folder->Folder();
        if (f->LastRecordIndex < 0 || f->LastRecordIndex >= folder->ChildCount())
            f->LastRecordIndex = 0;
        if (folder->ChildCount() > 0)
            focus = folder->Child(f->LastRecordIndex);
    }
    // A node the new rows do not show (filtered out, or null) gets an invalid index, and the first
    // row is used instead.
    m_recordRows->ShowFolder(folder, m_form->Opts.ViewThreadsBy, m_form->Opts.ShownItems);
    markShownFolder();
    QModelIndex target = m_recordRows->IndexOfNode(focus);
    if (!target.isValid() && m_recordRows->rowCount() > 0)
        target = m_recordRows->index(0, 0);
    focusRow(m_records, target);
    // Forced, because the busy scope is still open and an unforced report would return at once.
    if (target.isValid())
        ShowRecordReport(true);
    emit recordsShown();
}

void TSessionViews::SortRecordsByScore() {
    // The indicator is set first, so the header shows the order that the presentation sorts by
    // next; the highest score comes first.
    m_recordTree->header()->setSortIndicator(rcScore, Qt::DescendingOrder);
    const TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
    m_recordRows->sort(rcScore, Qt::DescendingOrder);
    if (m_recordRows->rowCount() > 0)
        focusRow(m_records, m_recordRows->index(0, 0));
}

// ---------------------------------------------------------------- lookups

TSessionNode* TSessionViews::FocusedFolder() const {
    return nodeAt(m_folders->currentIndex());
}

TSessionNode* TSessionViews::FocusedRecord() const {
    return nodeAt(m_records->currentIndex());
}

TSessionNode* TSessionViews::ShownFolder() const {
    return m_recordRows->ShownNode();
}

namespace {
// Every row in view order; with `expanded` given, the members of heads it shows collapsed
// are left out.
void collectRows(const QTreeView* expanded, const QAbstractItemModel* rows, const QModelIndex& parent,
                 const std::function<void(const QModelIndex&)>& take) {
    // Depth first: each head comes before its members, in the presentation's row order.
    const int count = rows->rowCount(parent);
    for (int r = 0; r < count; ++r) {
        const QModelIndex index = rows->index(r, 0, parent);
        take(index);
        if (rows->hasChildren(index) && (!expanded || expanded->isExpanded(index)))
            collectRows(expanded, rows, index, take);
    }
}
} // namespace

// Walks every row and keeps the selected ones, so the result is in display order, not in the order
// the rows were selected.
std::vector<TSessionNode*> TSessionViews::selected(const QAbstractItemView* view) const {
    std::vector<TSessionNode*> out;
    const QItemSelectionModel* selection = view->selectionModel();
    if (!selection->hasSelection())
        return out;
    collectRows(nullptr, view->model(), {}, [&](const QModelIndex& index) {
        if (selection->isSelected(index))
            out.push_back(nodeAt(index));
    });
    return out;
}

std::vector<TSessionNode*> TSessionViews::SelectedFolders() const {
    return selected(m_folders);
}

// After a Select All with a filter, out has fewer nodes than the folder has children. The children
// the filter hides are added after the shown ones, in the folder's order. For example, 6 of 10
// records shown gives those 6, then the other 4.
std::vector<TSessionNode*> TSessionViews::SelectedRecords() const {
    std::vector<TSessionNode*> out = selected(m_records);
    const TSessionNode* folder = ShownFolder();
    if (!m_allRecordsSelected || !folder || static_cast<int>(out.size()) == folder->ChildCount())
        return out;
    // Select All took the hidden records too: after the shown ones, in the folder's order.
    std::vector<const TSessionNode*> shown(out.begin(), out.end());
    // Sorted by address so that binary_search can look up each child in log time.
    std::sort(shown.begin(), shown.end());
    for (const auto& child : folder->Children())
        if (!std::binary_search(shown.begin(), shown.end(), child.get()))
            out.push_back(child.get());
    return out;
}

// The member rows under `head` in the records presentation; empty when head is not shown or has no
// members.
std::vector<TSessionNode*> TSessionViews::ThreadMembers(const TSessionNode* head) const {
    std::vector<TSessionNode*> out;
    const QModelIndex index = m_recordRows->IndexOfNode(head);
    for (int r = 0; index.isValid() && r < m_recordRows->rowCount(index); ++r)
        out.push_back(nodeAt(m_recordRows->index(r, 0, index)));
    return out;
}

// Every folder row, group members included, in display order.
std::vector<TSessionNode*> TSessionViews::FolderOrder() const {
    std::vector<TSessionNode*> out;
    collectRows(nullptr, m_folderRows, {}, [&](const QModelIndex& index) { out.push_back(nodeAt(index)); });
    return out;
}

// With visibleOnly, the members of heads collapsed in the tree are left out; otherwise every row
// comes in display order.
std::vector<TSessionNode*> TSessionViews::RecordOrder(bool visibleOnly) const {
    std::vector<TSessionNode*> out;
    collectRows(visibleOnly ? m_recordTree : nullptr, m_recordRows, {},
                [&](const QModelIndex& index) { out.push_back(nodeAt(index)); });
    return out;
}

void TSessionViews::focusRow(QAbstractItemView* view, const QModelIndex& index) {
    QItemSelectionModel* selection = view->selectionModel();
    // Cleared first, so an invalid index leaves nothing selected.
    selection->clearSelection();
    if (!index.isValid())
        return;
    // A member row is only seen once its head is expanded.
    if (auto* tree = qobject_cast<QTreeView*>(view); tree && index.parent().isValid())
        tree->expand(index.parent());
    // NoUpdate makes the row current without selecting it; the next line then selects the whole
    // row.
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->scrollTo(index);
}

void TSessionViews::FocusFolder(const TSessionNode* folder) {
    focusRow(m_folders, m_folderRows->IndexOfNode(folder));
}

void TSessionViews::FocusRecord(const TSessionNode* record) {
    focusRow(m_records, m_recordRows->IndexOfNode(record));
}

// One range is added per list of siblings: at row 0 of each level, from that row to the last
// sibling. Three heads, one of them with two members, gives the range of top rows 0 to 2 and the
// range of member rows 0 to 1.
void TSessionViews::SelectAll(bool records) {
    // Hidden members are selected as well, so that a following Delete takes them too.
    const TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
    QAbstractItemView* view = records ? m_records : m_folders;
    QItemSelection all;
    collectRows(nullptr, view->model(), {}, [&](const QModelIndex& index) {
        if (!index.parent().isValid() && index.row() == 0) {
            const int last = view->model()->rowCount() - 1;
            all.select(index, view->model()->index(last, 0));
        } else if (index.parent().isValid() && index.row() == 0) {
            const int last = view->model()->rowCount(index.parent()) - 1;
            all.select(index, view->model()->index(last, 0, index.parent()));
        }
    });
    view->selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Set after select(), whose selectionChanged has just cleared the flag.
    m_allRecordsSelected = records;
}

// ---------------------------------------------------------------- report

void TSessionViews::ShowRecordReport(bool force) {
    // While the views are busy only a forced call draws. Without a focused record the page shown
    // stays.
    if (!force && m_form->Operations().ViewsBusy())
        return;
    TSessionNode* node = FocusedRecord();
    const TEntryRec* rec = node ? node->Record() : nullptr;
    if (!rec)
        return;
    QTextBrowser* viewer = m_form->Viewer();
    // The scroll position is read before setHtml and set back afterwards, so redrawing the same
    // record keeps its place.
    const int scroll = viewer->verticalScrollBar()->value();
    const TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
    THTMLResult report(ShownReportOptions(m_form->Opts, ViewColours(m_form->Opts, QApplication::palette())),
                       interfaceText());
    // The report gets the keywords of the folder holding the record.
    if (const TEntryPRec* f = node->Parent() ? node->Parent()->Folder() : nullptr)
        report.Keywords = f->Keywords;
    report.AddRecord(0, false, *rec);
    report.AddLine("</HTML>");
    // Relative links of the page resolve against the record's own address.
    viewer->document()->setBaseUrl(QUrl(q(rec->Link)));
    // The report writes colours as bare hex digits; the viewer wants them with "#".
    static const QRegularExpression bareColor(QStringLiteral("(COLOR=|background:)([0-9a-fA-F]{6})\\b"));
    viewer->setHtml(q(report.Text("\n")).replace(bareColor, QStringLiteral("\\1#\\2")));
    if (m_records->currentIndex().isValid())
        m_records->scrollTo(m_records->currentIndex());
    viewer->verticalScrollBar()->setValue(scroll);
    emit reportShown();
}

// ---------------------------------------------------------------- commands

void TSessionViews::UpdateCommands() {
    // Actions are looked up by name; a name with no action is skipped.
    auto enable = [this](const char* name, bool on) {
        if (QAction* a = m_form->Action(QLatin1String(name)))
            a->setEnabled(on);
    };
    const bool anyFolder = m_folderRows->rowCount() > 0;
    const bool folderFocused = FocusedFolder() != nullptr;
    const bool anyRecord = m_recordRows->rowCount() > 0;
    const bool recordFocused = FocusedRecord() != nullptr;
    // Refine search takes the focused folder, else the first one: it needs a folder to refine.
    for (const char* name : {"actSaveAs", "actDeleteDup", "actValidateAllLinks", "actDelEmptyFolders",
                             "actExportHTML", "actExportAllHTML", "actRefreshSearch"})
        enable(name, anyFolder);
    for (const char* name : {"actDeleteDupInCurFolder", "actCreateRecord", "actValidateLinks"})
        enable(name, folderFocused);
    for (const char* menu : {"mnuThreadsBy", "mnuPresentation"})
        if (QMenu* m = m_form->Menu(QLatin1String(menu)))
            m->setEnabled(anyRecord);
    // With no records the viewer shows the no-records page; the report at the end cannot replace
    // it, as it needs a focused record.
    if (!anyRecord)
        m_form->Viewer()->setHtml(NoRecordsHtml());

    QWidget* focus = QApplication::focusWidget();
    // These actions are only enabled while a records view has the focus and a record is focused.
    const char* const recordOnly[] = {"actFind",           "actFindNext",   "actParkSelected",
                                      "actUnParkSelected", "actMarkAsRead", "actMarkAsUnread"};
    if (focus == m_folders) {
        for (const char* name : {"actDelUnreach", "actShowProps", "actDelete"})
            enable(name, folderFocused);
        enable("actSelectAll", anyFolder);
        for (const char* name : recordOnly)
            enable(name, false);
    } else if (IsRecordsView(focus)) {
        enable("actDelUnreach", anyFolder);
        enable("actSelectAll", anyRecord);
        for (const char* name : {"actShowProps", "actOpenMainLink", "actDelete"})
            enable(name, recordFocused);
        for (const char* name : recordOnly)
            enable(name, recordFocused);
    } else {
        for (const char* name : recordOnly)
            enable(name, false);
        enable("actSelectAll", false);
        enable("actShowProps", false);
    }
    // Unforced, so the report is not redrawn while the views are busy.
    ShowRecordReport(false);
}

void TSessionViews::OpenLink(const QString& address) {
    if (address.isEmpty())
        return;
    // Mark-as-read only fires when UpdateCommands has enabled it, that is, while a record is
    // focused in a records view.
    if (m_form->Opts.MarkAfterVisit) {
        if (QAction* read = m_form->Action(QStringLiteral("actMarkAsRead")); read && read->isEnabled())
            read->trigger();
    }
    // Links open outside when the options ask for a new window or when nothing listens for tabs;
    // otherwise they go to a tab through the signal.
    if (m_form->Opts.NewBrowserWindow ||
        !isSignalConnected(QMetaMethod::fromSignal(&TSessionViews::linkToOpenInTab))) {
        if (OpenExternal)
            OpenExternal(address);
        return;
    }
    emit linkToOpenInTab(address);
}

void TSessionViews::OpenMainLink() {
    TSessionNode* node = FocusedRecord();
    TEntryRec* rec = node ? node->Record() : nullptr;
    if (!rec)
        return;
    if (m_form->Opts.MarkAfterVisit) {
        // Marked directly rather than through the action, so the record is marked wherever the
        // focus is. New becomes Visited; any other status stays.
        rec->Read = true;
        if (rec->Status == lsNew)
            rec->Status = lsVisited;
        m_model->NodeChanged(node);
        emit sessionChanged();
    }
    OpenLink(q(rec->Link));
}

void TSessionViews::ToggleDetails() {
    QAction* a = m_form->Action(QStringLiteral("actViewRecDetails"));
    // The action's checked state is taken when the action exists; without it the option is
    // flipped.
    m_form->Opts.ViewRecordsDetails = a ? a->isChecked() : !m_form->Opts.ViewRecordsDetails;
    // Row heights come from the delegate; a relayout picks up the new height (a hidden tree
    // lays out anew before it shows again).
    m_recordList->FitRowHeight();
    // Switching uniform heights off and on makes the tree measure its rows again with the new
    // delegate height.
    m_recordTree->setUniformRowHeights(false);
    m_recordTree->setUniformRowHeights(true);
    if (m_records == m_recordTree)
        m_recordTree->doItemsLayout();
    UpdateCommands();
}

void TSessionViews::ShowProperties() {
    if (m_form->Operations().ViewsBusy())
        return;
    QWidget* focus = QApplication::focusWidget();
    TSessionNode* node = nullptr;
    // The folder is used when the folders have the focus, or when focus is elsewhere and no record
    // is focused; otherwise the focused record.
    if (focus == m_folders || (!IsRecordsView(focus) && !FocusedRecord()))
        node = FocusedFolder();
    else
        node = FocusedRecord();
    if (!node)
        return;
    TfmResultProps dialog(m_form);
    if (node->Record()) {
        const TEntryPRec* f = node->Parent() ? node->Parent()->Folder() : nullptr;
        dialog.ShowRecord(*node->Record(), f ? f->SchemeIndex : 0);
    } else {
        dialog.ShowFolder(*node->Folder(), node->ChildCount(), m_form->RecentCategories.Items());
    }
    // Only an accepted dialog stores its values; cancelling leaves the node as it was.
    if (dialog.exec() != QDialog::Accepted)
        return;
    emit sessionChanged();
    if (TEntryRec* r = node->Record()) {
        dialog.StoreRecord(*r);
    } else if (TEntryPRec* f = node->Folder()) {
        dialog.StoreFolder(*f);
        // Only non-empty categories join the recent list.
        if (!f->Category.empty())
            m_form->RecentCategories.Add(q(f->Category));
    }
    // Tells the presentations that the node changed, so its rows are drawn and laid out again.
    m_model->NodeChanged(node);
    ShowRecordReport(false);
}

void TSessionViews::ShowLegend() {
    // Created once, parented to the form, and shown again on later calls.
    if (!m_legend)
        m_legend = new TfmLegends(m_form);
    m_legend->show();
    m_legend->raise();
}

// ---------------------------------------------------------------- selection following

void TSessionViews::rememberLastRecord() {
    // The position of the focused record is stored in the folder that is being left. A focused
    // record from another parent stores 0.
    if (TSessionNode* left = ShownFolder()) {
        TSessionNode* rec = FocusedRecord();
        left->Folder()->LastRecordIndex = rec && rec->Parent() == left ? rec->IndexInParent() : 0;
    }
}

// Ignored while busy. The delay depends on which view has the focus.
void TSessionViews::onSelectionChanged() {
    if (m_form->Operations().ViewsBusy())
        return;
    const bool folders = QApplication::focusWidget() == m_folders;
    m_selectionTimer.start(folders ? kFolderSelectionDelay : kRecordSelectionDelay);
}

void TSessionViews::onSelectionTimer() {
    if (m_form->Operations().ViewsBusy())
        return;
    QWidget* focus = QApplication::focusWidget();
    if (focus == m_folders) {
        // A folder tree with rows but no current folder takes its first row.
        if (!m_folders->currentIndex().isValid() && m_folderRows->rowCount() > 0)
            m_folders->setCurrentIndex(m_folderRows->index(0, 0));
        // Showing the focused folder again is skipped when it is the one already shown.
        if (FocusedFolder() != ShownFolder()) {
            rememberLastRecord();
            ShowFocusedFolder(false);
            UpdateCommands();
        }
    } else if (IsRecordsView(focus) || focus == nullptr || !m_folders->hasFocus()) {
        TSessionNode* rec = FocusedRecord();
        // A record not yet read starts the read timer, unless records are marked on visiting
        // instead.
        if (rec && rec->Record() && !m_form->Opts.MarkAfterVisit && !rec->Record()->Read) {
            // Kept as a persistent index of the session model, so it outlives relayouts of the
            // presentation and turns invalid if the record is removed.
            m_readWaitsFor = m_model->IndexOf(rec);
            // ReadTime counts seconds; a negative value becomes 0. A ReadTime of 3 waits 3000 ms.
            m_readTimer.start(std::max(0, m_form->Opts.ReadTime) * 1000);
        }
        ShowRecordReport(false);
    }
}

void TSessionViews::onReadTimer() {
    TSessionNode* waited = TSessionModel::Node(m_readWaitsFor);
    // A record is only marked if it is still focused when the time is up, and the views are not
    // busy.
    if (m_form->Operations().ViewsBusy() || !waited || FocusedRecord() != waited)
        return;
    TEntryRec* r = waited->Record();
    r->Read = true;
    // New becomes Visited; any other status stays.
    if (r->Status == lsNew)
        r->Status = lsVisited;
    m_model->NodeChanged(waited);
    emit sessionChanged();
}

void TSessionViews::onFolderClicked() {
    if (m_form->Operations().ViewsBusy())
        return;
    // The click does the work at once, so the delayed selection handling is dropped.
    m_selectionTimer.stop();
    if (FocusedFolder() != ShownFolder()) {
        rememberLastRecord();
        ShowFocusedFolder(false);
        UpdateCommands();
    }
}

void TSessionViews::onRecordClicked(const QModelIndex& index) {
    // Only a click in the Parked column acts: it flips the record's Parked flag.
    if (m_form->Operations().ViewsBusy() || index.column() != rcParked)
        return;
    TSessionNode* node = nodeAt(index);
    if (TEntryRec* r = node ? node->Record() : nullptr) {
        r->Parked = !r->Parked;
        m_model->NodeChanged(node);
        emit sessionChanged();
    }
}

void TSessionViews::onRecordDoubleClicked() {
    if (m_form->Operations().ViewsBusy())
        return;
    // The option decides whether a double click opens the link or the properties.
    if (m_form->Opts.OpenLinkOnDClick)
        OpenMainLink();
    else
        ShowProperties();
}

void TSessionViews::onRecordFocusChanged() {
    if (m_form->Operations().ViewsBusy())
        return;
    // Queued, so it runs after the current event; a newly focused record starts at the top of its
    // page.
    QMetaObject::invokeMethod(
        this, [this] { m_form->Viewer()->verticalScrollBar()->setValue(0); }, Qt::QueuedConnection);
    onSelectionChanged();
}

void TSessionViews::onViewerLink(const QUrl& url) {
    // The viewer never follows a link itself.
    OpenLink(url.toString());
}

void TSessionViews::onViewerHover(const QString& link) {
    m_form->StatusBar()->SetSimpleText(link);
    if (QAction* copy = m_form->Action(QStringLiteral("actViewerCopyLink")))
        copy->setVisible(!link.isEmpty());
}

bool TSessionViews::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Focus changes update the commands; a records view gaining or losing focus also redraws the
    // report.
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        // Handled from the event loop: focus also moves while the window is being torn down,
        // and then this object is gone before the call would run.
        const bool records = IsRecordsView(watched);
        QMetaObject::invokeMethod(
            this,
            [this, records] {
                if (m_form->Operations().ViewsBusy())
                    return;
                UpdateCommands();
                if (records)
                    ShowRecordReport(false);
            },
            Qt::QueuedConnection);
    } else if (type == QEvent::KeyPress && IsRecordsView(watched) && !m_form->Operations().ViewsBusy()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Space pages down the viewer. At the bottom of the page it moves to the next record, and
        // the key is consumed even when there is none.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && FocusedRecord()) {
            QScrollBar* bar = m_form->Viewer()->verticalScrollBar();
            if (bar->value() < bar->maximum()) {
                bar->setValue(bar->value() + m_form->Viewer()->viewport()->height());
            } else {
                const QModelIndex current = m_records->currentIndex();
                const QModelIndex next = recordBelow(current);
                if (next.isValid()) {
                    QItemSelectionModel* selection = m_records->selectionModel();
                    // With all records shown the previous row is deselected, so the selection
                    // moves along instead of growing.
                    if (m_form->Opts.ShownItems == 0)
                        selection->select(current, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
                    selection->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
                    selection->select(next, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                }
            }
            return true;
        }
        // Delete triggers the delete action when it is enabled, and is consumed either way.
        if (key->key() == Qt::Key_Delete) {
            if (QAction* del = m_form->Action(QStringLiteral("actDelete")); del && del->isEnabled())
                del->trigger();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TSessionViews::ShowLoadedSession() {
    // Without folders the records view shows no folder.
    if (m_folderRows->rowCount() == 0) {
        m_recordRows->ShowFolder(nullptr, m_form->Opts.ViewThreadsBy, m_form->Opts.ShownItems);
        UpdateCommands();
        return;
    }
    m_folderRows->SetGrouping(m_form->Opts.ViewFThreadsBy);
    {
        const TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
        focusRow(m_folders, m_folderRows->index(0, 0));
    }
    // keepFocus is true, so a focused record is kept if the folder shows it; otherwise the first
    // row is used.
    ShowFocusedFolder(true);
    ShowRecordReport(true);
    UpdateCommands();
}

void TSessionViews::fitColumns(TColumnFit mode) {
    // Usual contents: a long link and an engine's address, a date of two-digit day and month.
    const QString date = QLocale().toString(QDate(2026, 12, 28), QLocale::ShortFormat);
    // Each column gets a sample text that sizes it; the title column is given the remaining width.
    FitColumns(m_recordTree, rcTitle,
               {{rcLink, QStringLiteral("https://example.org/page")},
                {rcScore, QStringLiteral("-100")},
                {rcDate, date, true},
                {rcSource, QStringLiteral("https://duckduckgo.com/"), true},
                {rcStatus, {}},
                {rcSize, QStringLiteral("1023KB"), true},
                {rcParked, {}}},
               mode);
    // The list takes over the tree's fitted columns.
    TakeRecordColumns();
    FitColumns(m_folders, fcKeywords,
               {{fcAll, QStringLiteral("9999")},
                {fcNew, QStringLiteral("9999")},
                {fcDate, date},
                {fcCategory, QStringLiteral("Reference")},
                {fcPackage, QStringLiteral("Standard")},
                {fcScheme, {}}}, // scheme names are long: they are cut
               mode);
    // The first pane is widened to the width of the keywords column without scrolling.
    WidenFirstPane(m_form->TreePanel(), WidthWithoutScrolling(m_folders, fcKeywords));
}
