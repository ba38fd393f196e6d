// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/RecordCommands.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <unordered_set>

#include "core/session/DuplicatePurge.h"
#include "core/session/FindRecords.h"
#include "core/session/RecordOps.h"
#include "core/shell/DateUtil.h"
#include "core/shell/TextCodec.h"
#include "ui/search/SearchCommands.h"
#include "ui/session/FindDialog.h"
#include "ui/session/SessionCommands.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/shell/OperationState.h"
#include "ui/shell/ProductInfo.h"
#include "ui/views/BulkUpdate.h"
#include "ui/views/ResultProps_unit.h"
#include "ui/views/SessionViews.h"
#include "ui/views/ViewDelegates.h"

namespace {
// Records decided per turn of the purge walk before pending events (Cancel) are let in.
constexpr int kPurgeSlice = 2000;
// Refusal of a change to the folder a running search is filling.
constexpr int kFolderBeingFilledText = 1290;

const char* const kShownItemsActions[] = {"actShowResultsAll", "actShowResultsUnread", "actShowResultsParked",
                                          "actShowReachedLinks"};

QString keywordsOf(const TSessionNode* folder) {
    const TEntryPRec* f = folder ? folder->Folder() : nullptr;
    return f ? BytesToQString(f->Keywords) : QString();
}

// Items of a view in the view's order; `visibleOnly` leaves out hidden items and the members
// of collapsed threads.
QList<QTreeWidgetItem*> itemsInViewOrder(QTreeWidget* view, bool visibleOnly) {
    QList<QTreeWidgetItem*> out;
    for (QTreeWidgetItemIterator it(view); *it; ++it) {
        if (visibleOnly) {
            bool shown = !(*it)->isHidden();
            for (QTreeWidgetItem* p = (*it)->parent(); shown && p; p = p->parent())
                shown = !p->isHidden() && p->isExpanded();
            if (!shown)
                continue;
        }
        out << *it;
    }
    return out;
}
} // namespace

TRecordCommands::TRecordCommands(TMainForm* form, TSessionViews* views, TSearchCommands* search,
                                 TSessionCommands* session)
    : QObject(form), m_form(form), m_views(views), m_search(search), m_session(session),
      m_folders(form->KeywordsTree()), m_records(form->ResultsTree()) {
    setObjectName(QStringLiteral("RecordCommands"));
    Message = [form](QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, ProgramName(), text, buttons, form);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };
    ExecProperties = [](TfmResultProps& dialog) { return dialog.exec() == QDialog::Accepted; };

    // Records are dragged from the records view and dropped on the folders view only.
    m_records->setDragEnabled(true);
    m_records->setDragDropMode(QAbstractItemView::DragOnly);
    m_records->setDefaultDropAction(Qt::MoveAction);
    m_folders->setAcceptDrops(true);
    m_folders->viewport()->setAcceptDrops(true);
    m_folders->setDragDropMode(QAbstractItemView::DropOnly);
    m_folders->viewport()->installEventFilter(this);
    connectCommands();
    if (search)
        search->PurgeDuplicates = [this](TSessionNode* folder) { PurgeFolderDuplicates(false, folder); };
}

void TRecordCommands::connectCommands() {
    auto bind = [this](const char* name, std::function<void()> handler) {
        if (QAction* a = m_form->Action(QLatin1String(name)))
            connect(a, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    };
    bind("actMarkAsRead", [this] { MarkAsRead(); });
    bind("actMarkAsUnread", [this] { MarkAsUnread(); });
    bind("actParkSelected", [this] { SetParked(true); });
    bind("actUnParkSelected", [this] { SetParked(false); });
    bind("actDelete", [this] { Delete(); });
    bind("actSelectAll", [this] { SelectAll(); });
    bind("actDeleteDupInCurFolder", [this] { PurgeFolderDuplicates(true); });
    bind("actDeleteDup", [this] { PurgeSessionDuplicates(); });
    bind("actDelEmptyFolders", [this] { DeleteEmptyFolders(); });
    bind("actFind", [this] { Find(); });
    bind("actFindNext", [this] { FindNext(); });
    bind("actCreateRecord", [this] { CreateRecord(); });
    bind("actCreatFolder", [this] { CreateFolder(); });
    if (QAction* a = m_form->Action(QStringLiteral("actCreatFolder")))
        a->setEnabled(true);
    for (int choice = 0; choice < 4; ++choice) {
        bind(kShownItemsActions[choice], [this, choice] { ShowItems(choice); });
        if (QAction* a = m_form->Action(QLatin1String(kShownItemsActions[choice])))
            a->setEnabled(true);
    }
    connect(shownItemsBox(), &QComboBox::activated, this, [this](int choice) {
        if (choice >= 0 && choice < 4)
            ShowItems(choice);
    });
}

// ---------------------------------------------------------------- state

bool TRecordCommands::searchRunning() const {
    return m_search && m_search->Running();
}

bool TRecordCommands::SearchFills(const TSessionNode* folder) const {
    return folder && searchRunning() && m_search->LastFolder() == folder;
}

QComboBox* TRecordCommands::shownItemsBox() const {
    return m_form->findChild<QComboBox*>(QStringLiteral("cbxPresentation"));
}

bool TRecordCommands::viewsBusy() const {
    return m_form->Operations().ViewsBusy() || m_views->Filling();
}

void TRecordCommands::refill(bool keepFocus) {
    m_views->CopyCurrentResults(keepFocus);
    waitForFill();
}

void TRecordCommands::waitForFill() {
    if (!m_views->Filling())
        return;
    QEventLoop loop;
    connect(m_views, &TSessionViews::recordsFilled, &loop, &QEventLoop::quit);
    loop.exec();
}

void TRecordCommands::markModified() {
    if (m_session)
        m_session->SetModified(true);
}

bool TRecordCommands::refuseWhileFilled(const TSessionNode* folder) {
    if (!SearchFills(folder))
        return false;
    Message(QMessageBox::Critical, LangFormat(kFolderBeingFilledText, {keywordsOf(folder)}), QMessageBox::Ok);
    return true;
}

QList<QTreeWidgetItem*> TRecordCommands::selectedItems(QTreeWidget* view) const {
    // In view order, hidden items included (Select All selects them too).
    QList<QTreeWidgetItem*> out;
    for (QTreeWidgetItem* item : itemsInViewOrder(view, false))
        if (item->isSelected())
            out << item;
    return out;
}

void TRecordCommands::focusItem(QTreeWidget* view, QTreeWidgetItem* item) {
    view->clearSelection();
    if (!item)
        return;
    view->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    item->setSelected(true);
    view->scrollToItem(item);
}

void TRecordCommands::afterRecordsChanged(QTreeWidgetItem* folderItem) {
    if (folderItem)
        m_views->UpdateItemTexts(folderItem);
    m_records->viewport()->update();
    m_folders->viewport()->update();
}

// ---------------------------------------------------------------- reading marks, parking

void TRecordCommands::MarkAsRead() {
    if (viewsBusy() || !m_views->FocusedRecord())
        return;
    for (QTreeWidgetItem* item : selectedItems(m_records))
        if (TEntryRec* r = ItemNode(item) ? ItemNode(item)->Record() : nullptr)
            MarkRead(*r);
    markModified();
    afterRecordsChanged(m_views->FocusedFolderItem());
}

void TRecordCommands::MarkAsUnread() {
    if (viewsBusy() || !m_views->FocusedRecord())
        return;
    for (QTreeWidgetItem* item : selectedItems(m_records)) {
        if (TEntryRec* r = ItemNode(item) ? ItemNode(item)->Record() : nullptr) {
            MarkUnread(*r);
            // Unread records stay in sight even while read ones are hidden.
            item->setHidden(false);
        }
    }
    markModified();
    afterRecordsChanged(m_views->FocusedFolderItem());
}

void TRecordCommands::SetParked(bool parked) {
    if (viewsBusy() || !m_views->FocusedRecord())
        return;
    for (QTreeWidgetItem* item : selectedItems(m_records)) {
        if (TEntryRec* r = ItemNode(item) ? ItemNode(item)->Record() : nullptr)
            r->Parked = parked;
        // A thread head takes its members along, up to the first one not shown.
        for (int i = 0; i < item->childCount() && !item->child(i)->isHidden(); ++i)
            if (TEntryRec* member = ItemNode(item->child(i)) ? ItemNode(item->child(i))->Record() : nullptr)
                member->Parked = parked;
    }
    markModified();
    m_records->viewport()->update();
}

void TRecordCommands::SelectAll() {
    QWidget* focus = QApplication::focusWidget();
    QTreeWidget* view = focus == m_records ? m_records : focus == m_folders ? m_folders : nullptr;
    if (!view || viewsBusy())
        return;
    // Hidden items are selected as well, so that a following Delete takes them too.
    TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
    for (QTreeWidgetItemIterator it(view); *it; ++it)
        (*it)->setSelected(true);
}

// ---------------------------------------------------------------- delete

void TRecordCommands::Delete() {
    if (viewsBusy())
        return;
    QWidget* focus = QApplication::focusWidget();
    const bool recordsMode = focus == m_records;
    if (!recordsMode && focus != m_folders)
        return;
    if (recordsMode && !m_views->FocusedRecord())
        return;
    if (!recordsMode) {
        if (!m_views->FocusedFolder())
            return;
        if (searchRunning()) {
            Message(QMessageBox::Critical, LangText(275), QMessageBox::Ok);
            return;
        }
    } else if (refuseWhileFilled(m_views->FocusedFolder())) {
        return;
    }

    QTreeWidget* view = recordsMode ? m_records : m_folders;
    std::vector<TSessionNode*> doomed;
    {
        TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
        const QList<QTreeWidgetItem*> selected = selectedItems(view);
        const QMessageBox::StandardButton answer =
            Message(QMessageBox::Warning,
                    LangPlural(recordsMode ? 276 : 277, selected.size(), {int(selected.size())}),
                    QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
        // Decided before anything goes: the message about a protected folder lets the
        // window repaint, and the views must not show deleted nodes meanwhile.
        for (QTreeWidgetItem* item : selected) {
            TSessionNode* node = ItemNode(item);
            if (!node)
                continue;
            if (recordsMode && node->Record() && node->Record()->Parked)
                continue;
            if (!recordsMode && HoldsParked(node)) {
                Message(QMessageBox::Critical, LangFormat(278, {keywordsOf(node)}), QMessageBox::Ok);
                continue;
            }
            doomed.push_back(node);
        }
    }

    TSessionNode* shownFolder = m_views->FocusedFolder();
    {
        TBulkUpdate bulk(m_form, m_views);
        m_views->ReadTimer().stop();
        // The first record after the deleted ones takes the focus.
        if (recordsMode && shownFolder) {
            const std::unordered_set<const TSessionNode*> going(doomed.begin(), doomed.end());
            int first = 0;
            while (first < shownFolder->ChildCount() && !going.count(shownFolder->Child(first)))
                ++first;
            shownFolder->Folder()->LastRecordIndex =
                std::max(0, std::min(first, shownFolder->ChildCount() - static_cast<int>(doomed.size()) - 1));
        }
        const bool shownGoes =
            !recordsMode && std::find(doomed.begin(), doomed.end(), shownFolder) != doomed.end();
        m_form->SessionTree.DeleteItems(doomed);
        if (shownGoes)
            m_views->ForgetLastItems();
        m_views->RebuildFolderView();
        if (shownGoes)
            m_folders->clearSelection();
        refill(false);
    }
    if (m_records->topLevelItemCount() == 0 || m_folders->topLevelItemCount() == 0)
        m_form->StatusBar()->SetSimpleText(QString());
    markModified();
    afterRecordsChanged(m_views->FocusedFolderItem());
    m_views->UpdateCommands();
}

// ---------------------------------------------------------------- duplicate purges

int TRecordCommands::runPurge(TSessionNode* folder, const QString& title) {
    QWidget* hadFocus = QApplication::focusWidget();
    TOperationState& operations = m_form->Operations();
    // Nothing may replace the session while the walk holds its records.
    TOperationState::TScope busy = operations.BeginBusy();
    TOperationState::TScope viewsBusy = operations.BeginViewsBusy();
    TDuplicatePurge purge(m_form->SessionTree, folder);
    m_form->EnterProgressMode(purge.Total(), title);
    if (!purge.Done()) {
        // One slice per turn of the event loop, so that Cancel and Esc are seen between them.
        QEventLoop loop;
        QTimer slices;
        const TSessionNode* lastFolder = nullptr;
        connect(&slices, &QTimer::timeout, &loop, [&] {
            if (operations.StopRequested()) {
                loop.quit();
                return;
            }
            if (!folder && purge.Current() && purge.Current()->Parent() != lastFolder) {
                lastFolder = purge.Current()->Parent();
                m_form->StatusBar()->SetPanelText(LangText(280) + QStringLiteral(": ") +
                                                  keywordsOf(lastFolder));
            }
            purge.Advance(kPurgeSlice);
            m_form->StatusBar()->SetProgressPosition(purge.Position());
            if (purge.Done())
                loop.quit();
        });
        slices.start(0);
        loop.exec();
    }
    const int purged = purge.Commit();
    m_form->StatusBar()->SetPanelText(QString());
    m_form->LeaveProgressMode();
    operations.RequestStop();
    viewsBusy.release();
    busy.release();
    if (hadFocus)
        hadFocus->setFocus();
    return purged;
}

int TRecordCommands::PurgeFolderDuplicates(bool interactive, TSessionNode* folder) {
    // After a run the records view may still be placing the folder's records.
    if (!m_form->Operations().ViewsBusy())
        waitForFill();
    if (!folder)
        folder = m_views->FocusedFolder();
    if (!folder || !folder->Folder() || viewsBusy() || refuseWhileFilled(folder))
        return 0;
    const int purged = runPurge(folder, keywordsOf(folder));
    if (purged > 0) {
        m_views->ReadTimer().stop();
        markModified();
        // The records view may show the purged folder's records: refilled before it paints.
        refill(false);
    }
    if (QTreeWidgetItem* item = m_views->FindItem(m_folders, folder))
        m_views->UpdateItemTexts(item);
    if (interactive) {
        QApplication::beep();
        Message(QMessageBox::Information, LangPlural(282, purged, {purged}), QMessageBox::Ok);
    }
    m_form->WriteLog('I', QStringLiteral("%1 duplicates purged").arg(purged));
    m_views->UpdateCommands();
    return purged;
}

int TRecordCommands::PurgeSessionDuplicates() {
    if (m_form->SessionTree.Count() <= 2 || viewsBusy())
        return 0;
    if (searchRunning()) {
        refuseWhileFilled(m_search->LastFolder());
        return 0;
    }
    const bool foldersHadFocus = QApplication::focusWidget() == m_folders;
    const int purged = runPurge(nullptr, LangText(280));
    if (purged > 0) {
        m_views->ReadTimer().stop();
        m_views->RebuildFolderView();
        markModified();
        refill(false);
    }
    (foldersHadFocus ? m_folders : m_records)->setFocus();
    QApplication::beep();
    Message(QMessageBox::Information, LangPlural(282, purged, {purged}), QMessageBox::Ok);
    m_form->WriteLog('I', QStringLiteral("%1 duplicates purged").arg(purged));
    m_views->UpdateCommands();
    return purged;
}

int TRecordCommands::DeleteEmptyFolders() {
    if (m_folders->topLevelItemCount() == 0 || viewsBusy())
        return 0;
    int deleted = 0;
    {
        TBulkUpdate bulk(m_form, m_views);
        const QList<QTreeWidgetItem*> items = itemsInViewOrder(m_folders, false);
        std::vector<TSessionNode*> empty;
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            TSessionNode* node = ItemNode(*it);
            // The folder a running search fills may be empty for a while yet.
            if (node && node->ChildCount() == 0 && !SearchFills(node))
                empty.push_back(node);
        }
        const bool shownGoes = std::find(empty.begin(), empty.end(), m_views->FocusedFolder()) != empty.end();
        deleted = m_form->SessionTree.DeleteItems(empty);
        if (deleted > 0) {
            if (shownGoes)
                m_views->ForgetLastItems();
            m_views->RebuildFolderView();
            refill(false);
        }
    }
    if (deleted > 0) {
        markModified();
        m_views->UpdateCommands();
        Message(QMessageBox::Information, LangPlural(302, deleted, {deleted}), QMessageBox::Ok);
    }
    return deleted;
}

// ---------------------------------------------------------------- shown items

void TRecordCommands::ShowItems(int choice) {
    choice = std::clamp(choice, 0, 3);
    if (QComboBox* box = shownItemsBox())
        box->setCurrentIndex(choice);
    for (int i = 0; i < 4; ++i)
        if (QAction* a = m_form->Action(QLatin1String(kShownItemsActions[i])))
            a->setChecked(i == choice);
    m_form->Opts.ShownItems = choice;
    if (m_records->topLevelItemCount() == 0)
        return;
    if (!m_records->currentItem())
        focusItem(m_records, m_records->topLevelItem(0));
    QTreeWidgetItem* focused = m_records->currentItem();
    const TEntryRec* r = ItemNode(focused) ? ItemNode(focused)->Record() : nullptr;
    TBulkUpdate bulk(m_form, m_views);
    m_views->ApplyShownItems();
    const bool keepFocus = choice == 0 || choice == 1 || (r && choice == 2 && r->Parked) ||
                           (r && choice == 3 && r->Status == lsReachable);
    if (keepFocus)
        focusItem(m_records, focused);
    else
        m_records->clearSelection();
}

// ---------------------------------------------------------------- find

TFindDialog* TRecordCommands::FindDialog() {
    if (!m_find) {
        m_find = new TFindDialog(m_form);
        connect(m_find, &TFindDialog::findRequested, this, [this] { RunFind(); });
    }
    return m_find;
}

void TRecordCommands::Find() {
    TFindDialog* dialog = FindDialog();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void TRecordCommands::FindNext() {
    RunFind();
}

bool TRecordCommands::RunFind() {
    TFindDialog* dialog = FindDialog();
    const TRecordMatcher matcher(QStringToBytes(dialog->FindText()), dialog->MatchCase(),
                                 dialog->WholeWord());
    if (matcher.Empty() || m_folders->topLevelItemCount() == 0 || viewsBusy())
        return false;
    const bool down = dialog->Down();
    const bool filterOn = m_form->Opts.ShownItems != 0;
    TSessionNode* found = nullptr;
    {
        TBulkUpdate bulk(m_form, m_views);
        QTreeWidgetItem* start = m_records->currentItem();
        if (!start && m_records->topLevelItemCount() > 0)
            start = m_records->topLevelItem(0);
        QTreeWidgetItem* folderItem = m_folders->currentItem();
        if (!folderItem) {
            folderItem = m_folders->topLevelItem(0);
            focusItem(m_folders, folderItem);
            refill(false);
        }
        // Looks through the shown records from `from` (exclusive; null: from the end the
        // direction starts at).
        auto search = [&](QTreeWidgetItem* from) -> QTreeWidgetItem* {
            QList<QTreeWidgetItem*> items = itemsInViewOrder(m_records, filterOn);
            if (!down)
                std::reverse(items.begin(), items.end());
            qsizetype i = from ? items.indexOf(from) + 1 : 0;
            for (; i < items.size(); ++i)
                if (const TSessionNode* node = ItemNode(items[i]);
                    node && node->Record() && items[i] != start && matcher.Matches(*node->Record()))
                    return items[i];
            return nullptr;
        };
        QTreeWidgetItem* hit = search(start);
        const QList<QTreeWidgetItem*> folderItems = itemsInViewOrder(m_folders, false);
        qsizetype f = folderItems.indexOf(folderItem);
        while (!hit) {
            // On to the next folder that has records.
            do
                f += down ? 1 : -1;
            while (f >= 0 && f < folderItems.size() &&
                   (!ItemNode(folderItems[f]) || ItemNode(folderItems[f])->ChildCount() == 0));
            if (f < 0 || f >= folderItems.size())
                break;
            focusItem(m_folders, folderItems[f]);
            refill(false);
            start = nullptr;
            hit = search(nullptr);
        }
        m_views->FollowFocusedFolder();
        m_records->clearSelection();
        if (hit) {
            found = ItemNode(hit);
            focusItem(m_records, hit);
        }
    }
    if (!found) {
        refill(true);
        Message(QMessageBox::Information, LangFormat(298, {dialog->FindText()}), QMessageBox::Ok);
        return false;
    }
    m_views->ShowRecordReport(true);
    return true;
}

// ---------------------------------------------------------------- new record, new folder

void TRecordCommands::CreateRecord() {
    TSessionNode* folder = m_views->FocusedFolder();
    if (viewsBusy() || !folder || !folder->Folder())
        return;
    TEntryRec edited =
        ProposedRecord(QStringToBytes(LangText(312)), QStringToBytes(LangText(1282)), TodayDayNumber());
    TfmResultProps dialog(m_form);
    dialog.ShowRecord(edited, folder->Folder()->SchemeIndex);
    dialog.edSize->setText(LangText(2064));
    if (ExecProperties(dialog)) {
        dialog.StoreRecord(edited);
        markModified();
        TSessionNode* node = m_form->SessionTree.AddItem(folder, MadeRecord(edited));
        {
            TBulkUpdate bulk(m_form, m_views);
            refill(true);
            focusItem(m_records, m_views->FindItem(m_records, node));
        }
        afterRecordsChanged(m_views->FocusedFolderItem());
        m_records->setFocus();
        m_views->ShowRecordReport(true);
    }
    m_views->UpdateCommands();
}

void TRecordCommands::CreateFolder() {
    if (viewsBusy())
        return;
    m_folders->setFocus();
    TEntryPRec edited = ProposedFolder(QStringToBytes(LangText(313)), TodayDayNumber());
    TfmResultProps dialog(m_form);
    dialog.ShowFolder(edited, 0, m_form->RecentCategories.Items());
    if (ExecProperties(dialog)) {
        dialog.StoreFolder(edited);
        markModified();
        TSessionNode* node = m_form->SessionTree.AddItem(nullptr, MadeFolder(edited));
        {
            TBulkUpdate bulk(m_form, m_views);
            m_views->RebuildFolderView();
            focusItem(m_folders, m_views->FindItem(m_folders, node));
            m_views->FollowFocusedFolder();
            refill(false);
        }
        m_folders->setFocus();
    }
    m_views->UpdateCommands();
}

// ---------------------------------------------------------------- dragging records

void TRecordCommands::TakeDragSnapshot() {
    m_dragSnapshot.clear();
    for (QTreeWidgetItem* item : selectedItems(m_records))
        if (TSessionNode* node = ItemNode(item); node && node->Record())
            m_dragSnapshot.push_back(node);
}

bool TRecordCommands::AcceptsDrop(const QTreeWidgetItem* folderItem) const {
    const TSessionNode* target = ItemNode(folderItem);
    return !m_dragSnapshot.empty() && target && target->Folder() && folderItem != m_folders->currentItem();
}

bool TRecordCommands::DropRecords(QTreeWidgetItem* folderItem, bool copy) {
    TSessionNode* target = ItemNode(folderItem);
    std::vector<TSessionNode*> snapshot;
    snapshot.swap(m_dragSnapshot);
    if (snapshot.empty() || m_folders->topLevelItemCount() == 0 || !target || !target->Folder() ||
        viewsBusy())
        return false;
    const QString question =
        LangPlural(copy ? 299 : 300, snapshot.size(), {int(snapshot.size()), keywordsOf(target)});
    if (Message(QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) !=
        QMessageBox::Yes)
        return false;
    if (refuseWhileFilled(target) || (!copy && refuseWhileFilled(snapshot.front()->Parent())))
        return false;
    int went = 0;
    {
        TBulkUpdate bulk(m_form, m_views);
        m_views->ReadTimer().stop();
        for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
            TSessionNode* node = *it;
            if (node->Record()->Parked || node->Parent() == target)
                continue;
            if (copy)
                m_form->SessionTree.AddItem(target, DraggedCopy(*node->Record()));
            else
                m_form->SessionTree.MoveTo(node, target);
            ++went;
        }
        markModified();
        // Moved records leave the folder shown.
        if (!copy)
            refill(true);
        m_views->RebuildFolderView();
    }
    afterRecordsChanged(m_views->FindItem(m_folders, target));
    m_views->UpdateCommands();
    return went > 0;
}

bool TRecordCommands::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_folders->viewport())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        if (e->source() == m_records)
            TakeDragSnapshot();
        if (m_dragSnapshot.empty()) {
            e->ignore();
        } else {
            e->acceptProposedAction();
        }
        return true;
    }
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        const QPoint at = e->position().toPoint();
        if (AcceptsDrop(m_folders->itemAt(at))) {
            e->setDropAction(e->modifiers().testFlag(Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
            e->accept(m_folders->visualItemRect(m_folders->itemAt(at)));
        } else {
            e->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const bool copy = e->modifiers().testFlag(Qt::ControlModifier);
        QTreeWidgetItem* target = m_folders->itemAt(e->position().toPoint());
        // The drop is taken here as a copy, so that the records view never removes the
        // dragged rows itself; the question is asked once the drag has ended.
        e->setDropAction(Qt::CopyAction);
        e->accept();
        const TSessionNode* node = ItemNode(target);
        QMetaObject::invokeMethod(
            this,
            [this, node, copy] {
                QTreeWidgetItem* item = m_views->FindItem(m_folders, node);
                if (item)
                    DropRecords(item, copy);
                else
                    m_dragSnapshot.clear();
            },
            Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
