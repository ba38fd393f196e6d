// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/views/SessionViews.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>

#include "core/report/HTMLResult.h"
#include "core/session/RecordGrouping.h"
#include "core/shell/DateUtil.h"
#include "core/shell/TextCodec.h"
#include "core/shell/finder_utils.h"
#include "ui/shell/ExternalBrowser.h"
#include "ui/shell/Icons.h"
#include "ui/shell/LangTexts.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/views/BulkUpdate.h"
#include "ui/views/ColumnFit.h"
#include "ui/views/Legends.h"
#include "ui/views/ResultProps_unit.h"
#include "ui/views/ViewDelegates.h"

namespace {
// Folders of more records than this show a progress bar while the records view fills.
constexpr int kProgressThreshold = 500;

QString schemeName(int scheme) {
    return LangText(scheme >= 0 && scheme <= 2 ? 304 + scheme : 307);
}

QString q(const std::string& bytes) {
    return BytesToQString(bytes);
}

// Formatting a date through the locale is the dearest part of an item's texts; records of
// one folder share few dates.
QString shortDate(double day) {
    static QHash<double, QString> cache;
    auto it = cache.constFind(day);
    if (it != cache.constEnd())
        return *it;
    if (cache.size() > 4096)
        cache.clear();
    return cache.insert(day, BytesToQString(ShortDateText(day))).value();
}

TInterfaceText interfaceText() {
    return [](int number) { return QStringToBytes(LangText(number)); };
}
} // namespace

TSessionViews::TSessionViews(TMainForm* form)
    : QObject(form), m_form(form), m_folders(form->KeywordsTree()), m_records(form->ResultsTree()) {
    setObjectName(QStringLiteral("SessionViews"));
    m_selectionTimer.setSingleShot(true);
    m_readTimer.setSingleShot(true);
    connect(&m_selectionTimer, &QTimer::timeout, this, &TSessionViews::onSelectionTimer);
    connect(&m_readTimer, &QTimer::timeout, this, &TSessionViews::onReadTimer);
    m_fillTimer.setInterval(0);
    connect(&m_fillTimer, &QTimer::timeout, this, [this] {
        if (m_fill)
            fillSlice();
    });
    OpenExternal = [](const QString& url) { return OpenURLExternal(url); };
    setupViews();
}

void TSessionViews::setupViews() {
    m_records->setItemDelegate(new TRecordsDelegate(&m_form->Opts, m_records));
    m_folders->setItemDelegate(new TFoldersDelegate(m_folders));
    m_records->setUniformRowHeights(true);
    m_folders->setUniformRowHeights(true);
    m_records->setSortingEnabled(false);
    m_records->header()->setSortIndicatorShown(true);
    m_folders->header()->setSortIndicatorShown(true);
    m_records->header()->setSectionsClickable(true);
    m_folders->header()->setSectionsClickable(true);
    m_records->setMouseTracking(true);
    m_records->setAllColumnsShowFocus(true);
    m_folders->setAllColumnsShowFocus(true);

    // Initial display order: Status, Parked, Title, Link, Score, Source, Date, Size.
    const int recordOrder[] = {rcStatus, rcParked, rcTitle, rcLink, rcScore, rcSource, rcDate, rcSize};
    for (int visual = 0; visual < rcCount; ++visual)
        m_records->header()->moveSection(m_records->header()->visualIndex(recordOrder[visual]), visual);
    // Thread members are indented in the first column shown, so the description line under
    // a row runs on without the tree's branch area cutting through it.
    m_records->setTreePosition(rcStatus);
    m_records->setIndentation(14);
    m_records->headerItem()->setIcon(rcStatus, QIcon(LegendPicture(0)));
    m_records->headerItem()->setIcon(rcParked, QIcon(LegendPicture(11)));
    // Folders: Keywords, New, All, Date, Category, Package, Scheme.
    m_folders->header()->moveSection(m_folders->header()->visualIndex(fcNew), 1);
    fitColumns(TColumnFit::First);
    // Longer captions in another language are fitted again.
    connect(&TLangManager::instance(), &TLangManager::languageChanged, this,
            [this] { fitColumns(TColumnFit::Captions); });

    connect(m_folders, &QTreeWidget::itemSelectionChanged, this, &TSessionViews::onSelectionChanged);
    connect(m_records, &QTreeWidget::itemSelectionChanged, this, &TSessionViews::onSelectionChanged);
    connect(m_folders, &QTreeWidget::currentItemChanged, this, &TSessionViews::onSelectionChanged);
    connect(m_records, &QTreeWidget::currentItemChanged, this, &TSessionViews::onRecordFocusChanged);
    connect(m_folders, &QTreeWidget::itemClicked, this, &TSessionViews::onFolderClicked);
    connect(m_records, &QTreeWidget::itemClicked, this, &TSessionViews::onRecordClicked);
    connect(m_records, &QTreeWidget::itemDoubleClicked, this, &TSessionViews::onRecordDoubleClicked);
    connect(m_folders, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!m_form->Operations().ViewsBusy())
            ShowProperties();
    });
    connect(m_records->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_recordsSortColumn = column;
        m_records->sortItems(column, m_records->header()->sortIndicatorOrder());
    });
    connect(m_folders->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_folders->sortItems(column, m_folders->header()->sortIndicatorOrder()); });
    QTextBrowser* viewer = m_form->Viewer();
    viewer->setOpenLinks(false);
    viewer->setOpenExternalLinks(false);
    connect(viewer, &QTextBrowser::anchorClicked, this, &TSessionViews::onViewerLink);
    connect(viewer, qOverload<const QUrl&>(&QTextBrowser::highlighted), this,
            [this](const QUrl& url) { onViewerHover(url.toString()); });
    for (QWidget* w :
         {static_cast<QWidget*>(m_folders), static_cast<QWidget*>(m_records), static_cast<QWidget*>(viewer)})
        w->installEventFilter(this);
}

// ---------------------------------------------------------------- item texts

void TSessionViews::UpdateItemTexts(QTreeWidgetItem* item) {
    TSessionNode* node = ItemNode(item);
    if (!node)
        return;
    if (const TEntryRec* r = node->Record()) {
        item->setText(rcTitle, q(r->Title));
        item->setText(rcLink, q(r->Link));
        // The text caps at 100 like the bar; sorting uses the stored score, merged runs go beyond.
        item->setText(rcScore, QString::number(std::min<int>(100, r->Score)));
        item->setData(rcScore, SortKeyRole, double(r->Score));
        item->setText(rcDate, shortDate(r->Date));
        item->setData(rcDate, SortKeyRole, r->Date);
        item->setText(rcSource, q(r->Source));
        item->setText(rcStatus, QString::number(r->Status));
        item->setText(rcSize, QString::number(r->DocSize));
        item->setData(rcSize, SortKeyRole, double(r->DocSize));
        return;
    }
    if (const TEntryPRec* f = node->Folder()) {
        int unread = 0;
        for (const auto& child : node->Children())
            if (const TEntryRec* r = child->Record(); r && !r->Read)
                ++unread;
        item->setText(fcKeywords, q(f->Keywords));
        item->setText(fcAll, QString::number(node->ChildCount()));
        item->setText(fcNew, QString::number(unread));
        item->setText(fcDate, shortDate(f->Date));
        item->setData(fcAll, SortKeyRole, node->ChildCount());
        item->setData(fcNew, SortKeyRole, unread);
        item->setData(fcDate, SortKeyRole, f->Date);
        item->setText(fcCategory, q(f->Category));
        item->setText(fcPackage, q(f->Package));
        item->setText(fcScheme, schemeName(f->SchemeIndex));
    }
}

QTreeWidgetItem* TSessionViews::addRecordItem(QTreeWidget* view, QTreeWidgetItem* parent,
                                              TSessionNode* node) {
    auto* item = new TViewItem;
    item->setData(0, NodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
    UpdateItemTexts(item);
    if (parent)
        parent->addChild(item);
    else if (view)
        view->addTopLevelItem(item);
    return item;
}

// ---------------------------------------------------------------- attach / detach

void TSessionViews::DetachViewEvents() {
    m_eventsAttached = false;
}

void TSessionViews::AttachViewEvents() {
    m_eventsAttached = true;
}

void TSessionViews::ClearViews() {
    abandonFill();
    TBulkUpdate bulk(m_form, this);
    m_selectionTimer.stop();
    m_readTimer.stop();
    m_records->clear();
    m_folders->clear();
    m_lastFolderItem = nullptr;
    m_readWaitsFor = nullptr;
}

// ---------------------------------------------------------------- folders view

void TSessionViews::RebuildFolderView() {
    TBulkUpdate bulk(m_form, this);
    TSessionNode* focused = FocusedFolder();
    TSessionNode* last = ItemNode(m_lastFolderItem);
    m_folders->clear();
    m_lastFolderItem = nullptr;

    TSessionNode* root = m_form->SessionTree.Root();
    bool hasMembers = false;
    QList<QTreeWidgetItem*> top;
    if (m_form->Opts.ViewFThreadsBy <= 0) {
        for (int i = 0; i < root->ChildCount(); ++i)
            top << addRecordItem(nullptr, nullptr, root->Child(i));
    } else {
        for (const TThreadGroup& g : GroupFolders(m_form->SessionTree, m_form->Opts.ViewFThreadsBy)) {
            QTreeWidgetItem* head = addRecordItem(nullptr, nullptr, root->Child(g.head));
            for (int m : g.members)
                addRecordItem(nullptr, head, root->Child(m));
            hasMembers = hasMembers || !g.members.empty();
            top << head;
        }
    }
    m_folders->addTopLevelItems(top);
    m_folders->setRootIsDecorated(hasMembers);
    if (hasMembers)
        m_folders->expandAll();

    QTreeWidgetItem* target = focused ? FindItem(m_folders, focused) : nullptr;
    if (!target && m_folders->topLevelItemCount() > 0)
        target = m_folders->topLevelItem(0);
    m_lastFolderItem = last ? FindItem(m_folders, last) : nullptr;
    if (target) {
        m_folders->setCurrentItem(target);
        target->setSelected(true);
        if (!m_records->currentItem() && m_records->topLevelItemCount() > 0) {
            m_records->setCurrentItem(m_records->topLevelItem(0));
            m_records->topLevelItem(0)->setSelected(true);
        }
    }
    markFocusedFolder();
}

void TSessionViews::FollowFocusedFolder() {
    m_lastFolderItem = m_folders->currentItem();
    markFocusedFolder();
}

void TSessionViews::markFocusedFolder() {
    for (QTreeWidgetItemIterator it(m_folders); *it; ++it)
        (*it)->setData(0, FocusedFolderRole, *it == m_folders->currentItem());
    m_folders->viewport()->update();
}

// ---------------------------------------------------------------- records view

void TSessionViews::CopyCurrentResults(bool keepFocus) {
    abandonFill();
    TBulkUpdate bulk(m_form, this);
    ++m_refills;
    QTreeWidgetItem* folderItem = FocusedFolderItem();
    TSessionNode* folder = ItemNode(folderItem);
    if (!folder) {
        m_records->clear();
        return;
    }
    if (folder->ChildCount() == 0) {
        m_records->clear();
        UpdateCommands();
        return;
    }
    TEntryPRec* f = folder->Folder();
    auto fill = std::make_unique<TRecordsFill>();
    fill->folder = folder;
    if (!keepFocus) {
        if (f->LastRecordIndex < 0 || f->LastRecordIndex >= folder->ChildCount())
            f->LastRecordIndex = 0;
        fill->focusNode = folder->Child(f->LastRecordIndex);
    } else {
        fill->focusNode = ItemNode(m_records->currentItem());
    }

    m_records->clear();
    TOperationState& operations = m_form->Operations();
    operations.ClearStop();
    const int count = folder->ChildCount();
    if (m_form->Opts.ViewThreadsBy <= 0) {
        fill->groups.reserve(count);
        for (int i = 0; i < count; ++i)
            fill->groups.push_back({i, {}});
    } else {
        fill->groups = ThreadRecords(folder, m_form->Opts.ViewThreadsBy, operations.StopFlag());
    }
    fill->top.reserve(int(fill->groups.size()));
    m_fill = std::move(fill);
    if (count <= kProgressThreshold) {
        while (m_fill && !fillSlice()) {
        }
        return;
    }
    // A large folder fills in slices between events, so that Esc and Cancel stay responsive.
    m_fill->progress = true;
    m_form->EnterProgressMode(count, LangText(293));
    m_fillTimer.start();
}

bool TSessionViews::fillSlice() {
    TRecordsFill& fill = *m_fill;
    const bool stop = m_form->Operations().StopRequested();
    int budget = kFillSlice;
    while (!stop && budget > 0 && fill.next < fill.groups.size()) {
        const TThreadGroup& g = fill.groups[fill.next++];
        QTreeWidgetItem* head = addRecordItem(nullptr, nullptr, fill.folder->Child(g.head));
        QList<QTreeWidgetItem*> members;
        for (int m : g.members)
            members << addRecordItem(nullptr, nullptr, fill.folder->Child(m));
        budget -= 1 + int(members.size());
        fill.placed += 1 + int(members.size());
        head->addChildren(members);
        fill.hasMembers = fill.hasMembers || !members.isEmpty();
        fill.top << head;
    }
    if (!stop && fill.next < fill.groups.size()) {
        if (fill.progress)
            m_form->StatusBar()->SetProgressPosition(fill.placed);
        return false;
    }
    finishFill();
    return true;
}

void TSessionViews::SortRecordsByScore() {
    m_recordsSortColumn = rcScore;
    m_records->header()->setSortIndicator(rcScore, Qt::DescendingOrder);
    if (m_fill) {
        m_fill->focusNode = nullptr;
        return;
    }
    TBulkUpdate bulk(m_form, this);
    m_records->sortItems(rcScore, Qt::DescendingOrder);
    if (QTreeWidgetItem* best = m_records->topLevelItem(0)) {
        m_records->clearSelection();
        m_records->setCurrentItem(best);
        best->setSelected(true);
        m_records->scrollToItem(best);
    }
}

void TSessionViews::finishFill() {
    m_fillTimer.stop();
    std::unique_ptr<TRecordsFill> fill = std::move(m_fill);
    {
        TBulkUpdate bulk(m_form, this);
        m_records->addTopLevelItems(fill->top);
        m_records->setRootIsDecorated(fill->hasMembers);

        // Folder order stays until the user sorts by a column.
        if (m_recordsSortColumn >= 0)
            m_records->sortItems(m_recordsSortColumn, m_records->header()->sortIndicatorOrder());
    }
    QTreeWidgetItem* target = fill->focusNode ? FindItem(m_records, fill->focusNode) : nullptr;
    if (!target && m_records->topLevelItemCount() > 0)
        target = m_records->topLevelItem(0);
    {
        TBulkUpdate bulk(m_form, this);
        if (target) {
            m_records->setCurrentItem(target);
            target->setSelected(true);
            m_records->scrollToItem(target);
        }
    }
    if (fill->progress) {
        m_form->LeaveProgressMode();
        m_form->StatusBar()->SetPanelText(QString());
    }
    m_form->Operations().RequestStop();
    ApplyShownItems();
    if (target)
        ShowRecordReport(true);
    emit recordsFilled();
}

void TSessionViews::abandonFill() {
    if (!m_fill)
        return;
    m_fillTimer.stop();
    qDeleteAll(m_fill->top);
    if (m_fill->progress) {
        m_form->LeaveProgressMode();
        m_form->StatusBar()->SetPanelText(QString());
    }
    m_fill.reset();
}

void TSessionViews::ApplyShownItems() {
    const int choice = m_form->Opts.ShownItems;
    for (QTreeWidgetItemIterator it(m_records); *it; ++it) {
        const TEntryRec* r = ItemNode(*it) ? ItemNode(*it)->Record() : nullptr;
        if (!r)
            continue;
        bool hidden = false;
        if (choice == 1)
            hidden = r->Read;
        else if (choice == 2)
            hidden = !r->Parked;
        else if (choice == 3)
            hidden = r->Status != lsReachable;
        if ((*it)->isHidden() != hidden)
            (*it)->setHidden(hidden);
    }
}

// ---------------------------------------------------------------- lookups

QTreeWidgetItem* TSessionViews::FindItem(QTreeWidget* view, const TSessionNode* node) const {
    if (!node)
        return nullptr;
    for (QTreeWidgetItemIterator it(view); *it; ++it)
        if (ItemNode(*it) == node)
            return *it;
    return nullptr;
}

QTreeWidgetItem* TSessionViews::FocusedFolderItem() const {
    return m_folders->currentItem();
}

QTreeWidgetItem* TSessionViews::FocusedRecordItem() const {
    return m_records->currentItem();
}

TSessionNode* TSessionViews::FocusedFolder() const {
    return ItemNode(m_folders->currentItem());
}

TSessionNode* TSessionViews::FocusedRecord() const {
    return ItemNode(m_records->currentItem());
}

// ---------------------------------------------------------------- report

void TSessionViews::ShowRecordReport(bool force) {
    if (!force && m_form->Operations().ViewsBusy())
        return;
    TSessionNode* node = FocusedRecord();
    const TEntryRec* rec = node ? node->Record() : nullptr;
    if (!rec)
        return;
    QTextBrowser* viewer = m_form->Viewer();
    const int scroll = viewer->verticalScrollBar()->value();
    const TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
    THTMLResult report(TReportOptions::From(m_form->Opts), interfaceText());
    if (const TEntryPRec* f = node->Parent() ? node->Parent()->Folder() : nullptr)
        report.Keywords = f->Keywords;
    report.AddRecord(0, false, *rec);
    report.AddLine("</HTML>");
    // Relative links of the page resolve against the record's own address.
    viewer->document()->setBaseUrl(QUrl(q(rec->Link)));
    // The report writes colours as bare hex digits; the viewer wants them with "#".
    static const QRegularExpression bareColor(QStringLiteral("(COLOR=|background:)([0-9a-fA-F]{6})\\b"));
    viewer->setHtml(q(report.Text("\n")).replace(bareColor, QStringLiteral("\\1#\\2")));
    if (QTreeWidgetItem* item = m_records->currentItem())
        m_records->scrollToItem(item);
    viewer->verticalScrollBar()->setValue(scroll);
    emit reportShown();
}

// ---------------------------------------------------------------- commands

void TSessionViews::UpdateCommands() {
    auto enable = [this](const char* name, bool on) {
        if (QAction* a = m_form->Action(QLatin1String(name)))
            a->setEnabled(on);
    };
    const bool anyFolder = m_folders->topLevelItemCount() > 0;
    const bool folderFocused = FocusedFolder() != nullptr;
    const bool anyRecord = m_records->topLevelItemCount() > 0;
    const bool recordFocused = FocusedRecord() != nullptr;
    for (const char* name : {"actSaveAs", "actDeleteDup", "actValidateAllLinks", "actDelEmptyFolders",
                             "actExportHTML", "actExportAllHTML"})
        enable(name, anyFolder);
    for (const char* name : {"actDeleteDupInCurFolder", "actCreateRecord", "actValidateLinks"})
        enable(name, folderFocused);
    for (const char* menu : {"mnuThreadsBy", "mnuPresentation"})
        if (QMenu* m = m_form->Menu(QLatin1String(menu)))
            m->setEnabled(anyRecord);
    if (!anyRecord)
        m_form->Viewer()->setHtml(NoRecordsHtml());

    QWidget* focus = QApplication::focusWidget();
    const char* const recordOnly[] = {"actFind",           "actFindNext",   "actParkSelected",
                                      "actUnParkSelected", "actMarkAsRead", "actMarkAsUnread"};
    if (focus == m_folders) {
        for (const char* name : {"actRefreshSearch", "actDelUnreach", "actShowProps", "actDelete"})
            enable(name, folderFocused);
        enable("actSelectAll", anyFolder);
        for (const char* name : recordOnly)
            enable(name, false);
    } else if (focus == m_records) {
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
    ShowRecordReport(false);
}

void TSessionViews::OpenLink(const QString& address) {
    if (address.isEmpty())
        return;
    if (m_form->Opts.MarkAfterVisit) {
        if (QAction* read = m_form->Action(QStringLiteral("actMarkAsRead")); read && read->isEnabled())
            read->trigger();
    }
    if (m_form->Opts.NewBrowserWindow || !OpenInBrowserTab) {
        if (OpenExternal)
            OpenExternal(address);
        return;
    }
    OpenInBrowserTab(address);
}

void TSessionViews::OpenMainLink() {
    TSessionNode* node = FocusedRecord();
    TEntryRec* rec = node ? node->Record() : nullptr;
    if (!rec)
        return;
    if (m_form->Opts.MarkAfterVisit) {
        rec->Read = true;
        if (rec->Status == lsNew)
            rec->Status = lsVisited;
        m_records->viewport()->update();
        emit sessionChanged();
        if (QTreeWidgetItem* f = FindItem(m_folders, node->Parent()))
            UpdateItemTexts(f);
    }
    OpenLink(q(rec->Link));
}

void TSessionViews::ToggleDetails() {
    QAction* a = m_form->Action(QStringLiteral("actViewRecDetails"));
    m_form->Opts.ViewRecordsDetails = a ? a->isChecked() : !m_form->Opts.ViewRecordsDetails;
    // Row heights come from the delegate; a relayout picks up the new height.
    m_records->setUniformRowHeights(false);
    m_records->setUniformRowHeights(true);
    m_records->doItemsLayout();
    UpdateCommands();
}

void TSessionViews::ShowProperties() {
    if (m_form->Operations().ViewsBusy())
        return;
    QWidget* focus = QApplication::focusWidget();
    TSessionNode* node = nullptr;
    QTreeWidgetItem* item = nullptr;
    if (focus == m_folders || (focus != m_records && !FocusedRecord())) {
        item = FocusedFolderItem();
    } else {
        item = FocusedRecordItem();
    }
    node = ItemNode(item);
    if (!node)
        return;
    TfmResultProps dialog(m_form);
    if (node->Record()) {
        const TEntryPRec* f = node->Parent() ? node->Parent()->Folder() : nullptr;
        dialog.ShowRecord(*node->Record(), f ? f->SchemeIndex : 0);
    } else {
        dialog.ShowFolder(*node->Folder(), node->ChildCount(), m_form->RecentCategories.Items());
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    emit sessionChanged();
    if (TEntryRec* r = node->Record()) {
        dialog.StoreRecord(*r);
    } else if (TEntryPRec* f = node->Folder()) {
        dialog.StoreFolder(*f);
        if (!f->Category.empty())
            m_form->RecentCategories.Add(q(f->Category));
    }
    UpdateItemTexts(item);
    ShowRecordReport(false);
}

void TSessionViews::ShowLegend() {
    if (!m_legend)
        m_legend = new TfmLegends(m_form);
    m_legend->show();
    m_legend->raise();
}

// ---------------------------------------------------------------- selection following

void TSessionViews::onSelectionChanged() {
    if (!m_eventsAttached || m_form->Operations().ViewsBusy())
        return;
    const bool folders = QApplication::focusWidget() == m_folders;
    m_selectionTimer.start(folders ? kFolderSelectionDelay : kRecordSelectionDelay);
}

void TSessionViews::onSelectionTimer() {
    if (m_form->Operations().ViewsBusy())
        return;
    QWidget* focus = QApplication::focusWidget();
    if (focus == m_folders) {
        if (!m_folders->currentItem() && m_folders->topLevelItemCount() > 0)
            m_folders->setCurrentItem(m_folders->topLevelItem(0));
        if (TSessionNode* left = ItemNode(m_lastFolderItem)) {
            TSessionNode* rec = FocusedRecord();
            left->Folder()->LastRecordIndex = rec && rec->Parent() == left ? rec->IndexInParent() : 0;
        }
        if (m_folders->currentItem() != m_lastFolderItem) {
            m_lastFolderItem = m_folders->currentItem();
            markFocusedFolder();
            CopyCurrentResults(false);
            UpdateCommands();
        }
    } else if (focus == m_records || focus == nullptr || !m_folders->hasFocus()) {
        TSessionNode* rec = FocusedRecord();
        if (rec && rec->Record() && !m_form->Opts.MarkAfterVisit && !rec->Record()->Read) {
            m_readWaitsFor = rec;
            m_readTimer.start(std::max(0, m_form->Opts.ReadTime) * 1000);
        }
        ShowRecordReport(false);
    }
}

void TSessionViews::onReadTimer() {
    if (m_form->Operations().ViewsBusy() || !m_readWaitsFor || FocusedRecord() != m_readWaitsFor)
        return;
    TEntryRec* r = m_readWaitsFor->Record();
    r->Read = true;
    if (r->Status == lsNew)
        r->Status = lsVisited;
    m_records->viewport()->update();
    emit sessionChanged();
    if (QTreeWidgetItem* f = FindItem(m_folders, m_readWaitsFor->Parent()))
        UpdateItemTexts(f);
    m_folders->viewport()->update();
}

void TSessionViews::onFolderClicked() {
    if (!m_eventsAttached || m_form->Operations().ViewsBusy())
        return;
    m_selectionTimer.stop();
    if (m_folders->currentItem() != m_lastFolderItem) {
        if (TSessionNode* left = ItemNode(m_lastFolderItem)) {
            TSessionNode* rec = FocusedRecord();
            left->Folder()->LastRecordIndex = rec && rec->Parent() == left ? rec->IndexInParent() : 0;
        }
        m_lastFolderItem = m_folders->currentItem();
        markFocusedFolder();
        CopyCurrentResults(false);
        UpdateCommands();
    }
}

void TSessionViews::onRecordClicked(QTreeWidgetItem* item, int column) {
    if (!m_eventsAttached || m_form->Operations().ViewsBusy() || column != rcParked)
        return;
    if (TEntryRec* r = ItemNode(item) ? ItemNode(item)->Record() : nullptr) {
        r->Parked = !r->Parked;
        m_records->viewport()->update();
        emit sessionChanged();
    }
}

void TSessionViews::onRecordDoubleClicked() {
    if (m_form->Operations().ViewsBusy())
        return;
    if (m_form->Opts.OpenLinkOnDClick)
        OpenMainLink();
    else
        ShowProperties();
}

void TSessionViews::onRecordFocusChanged() {
    if (!m_eventsAttached || m_form->Operations().ViewsBusy())
        return;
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
    if (QAction* open = m_form->Action(QStringLiteral("actOpenMainLink")))
        Q_UNUSED(open);
}

bool TSessionViews::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        // Handled from the event loop: focus also moves while the window is being torn down,
        // and then this object is gone before the call would run.
        const bool records = watched == m_records;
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
    } else if (type == QEvent::KeyPress && watched == m_records && !m_form->Operations().ViewsBusy()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && FocusedRecord()) {
            QScrollBar* bar = m_form->Viewer()->verticalScrollBar();
            if (bar->value() < bar->maximum()) {
                bar->setValue(bar->value() + m_form->Viewer()->viewport()->height());
            } else {
                QTreeWidgetItem* next = m_records->itemBelow(m_records->currentItem());
                while (next && next->isHidden())
                    next = m_records->itemBelow(next);
                if (next) {
                    if (m_form->Opts.ShownItems == 0)
                        m_records->currentItem()->setSelected(false);
                    m_records->setCurrentItem(next, 0, QItemSelectionModel::NoUpdate);
                    next->setSelected(true);
                }
            }
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            if (QAction* del = m_form->Action(QStringLiteral("actDelete")); del && del->isEnabled())
                del->trigger();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TSessionViews::ShowLoadedSession() {
    m_lastFolderItem = nullptr;
    if (m_folders->topLevelItemCount() == 0) {
        m_records->clear();
        UpdateCommands();
        return;
    }
    {
        TBulkUpdate bulk(m_form, this);
        m_folders->clearSelection();
        QTreeWidgetItem* first = m_folders->topLevelItem(0);
        m_folders->setCurrentItem(first);
        first->setSelected(true);
        m_folders->scrollToItem(first);
        m_lastFolderItem = first;
        markFocusedFolder();
    }
    CopyCurrentResults(true);
    ShowRecordReport(true);
    UpdateCommands();
}

void TSessionViews::fitColumns(TColumnFit mode) {
    // Usual contents: a long link and an engine's address, a date of two-digit day and month.
    const QString date = QLocale().toString(QDate(2026, 12, 28), QLocale::ShortFormat);
    FitColumns(m_records, rcTitle,
               {{rcLink, QStringLiteral("https://example.org/page")},
                {rcScore, QStringLiteral("-100")},
                {rcDate, date, true},
                {rcSource, QStringLiteral("https://duckduckgo.com/"), true},
                {rcStatus, {}},
                {rcSize, QStringLiteral("1023KB"), true},
                {rcParked, {}}},
               mode);
    FitColumns(m_folders, fcKeywords,
               {{fcAll, QStringLiteral("9999")},
                {fcNew, QStringLiteral("9999")},
                {fcDate, date},
                {fcCategory, QStringLiteral("Reference")},
                {fcPackage, QStringLiteral("Standard")},
                {fcScheme, {}}}, // scheme names are long: they are cut
               mode);
    WidenFirstPane(m_form->TreePanel(), WidthWithoutScrolling(m_folders, fcKeywords));
}
