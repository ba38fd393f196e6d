// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/RecordCommands.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <unordered_set>

#include "core/session/DuplicatePurge.h"
#include "core/session/FindRecords.h"
#include "core/session/RecordOps.h"
#include "core/shell/DateUtil.h"
#include "core/shell/TextCodec.h"
#include "ui/session/FindDialog.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/shell/OperationState.h"
#include "ui/shell/ProductInfo.h"
#include "ui/shell/SessionModel.h"
#include "ui/views/RecordsList.h"
#include "ui/views/ResultProps_unit.h"
#include "ui/views/SessionPresentation.h"
#include "ui/views/SessionViews.h"

namespace {
// Records decided per turn of the purge walk before pending events (Cancel) are let in.
constexpr int kPurgeSlice = 2000;
// Refusal of a change to the folder a running search is filling.
constexpr int kFolderBeingFilledText = 1290;

// Indexed by the shown-items choice, 0 to 3. The same index selects the presentation combo box
// entry and is stored in Opts.ShownItems.
const char* const kShownItemsActions[] = {"actShowResultsAll", "actShowResultsUnread", "actShowResultsParked",
                                          "actShowReachedLinks"};

// Gives an empty string for a null node or a node that holds no folder data.
QString keywordsOf(const TSessionNode* folder) {
    const TEntryPRec* f = folder ? folder->Folder() : nullptr;
    return f ? BytesToQString(f->Keywords) : QString();
}
} // namespace

TRecordCommands::TRecordCommands(TMainForm* form, TSessionViews* views)
    : QObject(form), m_form(form), m_views(views), m_model(views->Model()), m_folders(views->FoldersView()) {
    setObjectName(QStringLiteral("RecordCommands"));
    // Every question and message of this class goes through the Prompts members; Message returns
    // the button that was pressed.
    Prompts.Message = [form](QMessageBox::Icon icon, const QString& text,
                             QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, ProgramName(), text, buttons, form);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };
    Prompts.ExecProperties = [](TfmResultProps& dialog) { return dialog.exec() == QDialog::Accepted; };

    // Records are dragged from the records view and dropped on the folders view only.
    for (QAbstractItemView* records : {static_cast<QAbstractItemView*>(views->RecordsTree()),
                                       static_cast<QAbstractItemView*>(views->RecordsList())}) {
        // The records views only start drags, with move as the default action.
        records->setDragEnabled(true);
        records->setDragDropMode(QAbstractItemView::DragOnly);
        records->setDefaultDropAction(Qt::MoveAction);
    }
    m_folders->setAcceptDrops(true);
    m_folders->viewport()->setAcceptDrops(true);
    m_folders->setDragDropMode(QAbstractItemView::DropOnly);
    // Drag events arrive at the viewport, not at the view, so the filter is put there.
    m_folders->viewport()->installEventFilter(this);
    // The purge walk runs in slices, one per timer tick.
    connect(&m_purgeSlices, &QTimer::timeout, this, &TRecordCommands::purgeSlice);
    connectCommands();
}

TRecordCommands::~TRecordCommands() = default;

void TRecordCommands::connectCommands() {
    // An action missing from the form is skipped without a word.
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
    // The four choices match the entries of kShownItemsActions.
    for (int choice = 0; choice < 4; ++choice) {
        bind(kShownItemsActions[choice], [this, choice] { ShowItems(choice); });
        if (QAction* a = m_form->Action(QLatin1String(kShownItemsActions[choice])))
            a->setEnabled(true);
    }
    // An index outside 0 to 3 is ignored.
    connect(shownItemsBox(), &QComboBox::activated, this, [this](int choice) {
        if (choice >= 0 && choice < 4)
            ShowItems(choice);
    });
}

// ---------------------------------------------------------------- state

bool TRecordCommands::searchRunning() const {
    // m_filledFolder stays non-null for as long as a search fills a folder.
    return m_filledFolder != nullptr;
}

bool TRecordCommands::SearchFills(const TSessionNode* folder) const {
    return folder && folder == m_filledFolder;
}

QComboBox* TRecordCommands::shownItemsBox() const {
    return m_form->findChild<QComboBox*>(QStringLiteral("cbxPresentation"));
}

bool TRecordCommands::viewsBusy() const {
    return m_form->Operations().ViewsBusy();
}

void TRecordCommands::markModified() {
    emit sessionChanged();
}

bool TRecordCommands::refuseWhileFilled(const TSessionNode* folder) {
    // Gives true after showing the refusal when the folder is the one being filled; the callers
    // then give up.
    if (!SearchFills(folder))
        return false;
    Prompts.Message(QMessageBox::Critical, LangFormat(kFolderBeingFilledText, {keywordsOf(folder)}),
                    QMessageBox::Ok);
    return true;
}

// ---------------------------------------------------------------- reading marks, parking

void TRecordCommands::MarkAsRead() {
    // A focused record is required, but the change applies to the whole selection.
    if (viewsBusy() || !m_views->FocusedRecord())
        return;
    for (TSessionNode* node : m_views->SelectedRecords())
        if (TEntryRec* r = node->Record())
            MarkRead(*r);
    markModified();
    m_model->RecordsChanged(m_views->ShownFolder());
}

void TRecordCommands::MarkAsUnread() {
    if (viewsBusy() || !m_views->FocusedRecord())
        return;
    for (TSessionNode* node : m_views->SelectedRecords())
        if (TEntryRec* r = node->Record())
            MarkUnread(*r);
    markModified();
    m_model->RecordsChanged(m_views->ShownFolder());
    // Records made unread come back into sight while read ones are hidden.
    if (m_form->Opts.ShownItems == 1)
        m_views->RecordRows()->Refresh();
}

void TRecordCommands::SetParked(bool parked) {
    if (viewsBusy() || !m_views->FocusedRecord())
        return;
    // Each selected record and every thread member the view shows for it take the new state.
    for (TSessionNode* node : m_views->SelectedRecords()) {
        if (TEntryRec* r = node->Record())
            r->Parked = parked;
        // A thread head takes its shown members along.
        for (TSessionNode* member : m_views->ThreadMembers(node))
            if (TEntryRec* r = member->Record())
                r->Parked = parked;
    }
    markModified();
    m_model->RecordsChanged(m_views->ShownFolder());
}

void TRecordCommands::SelectAll() {
    if ((!m_views->RecordsFocused() && !m_views->FoldersFocused()) || viewsBusy())
        return;
    m_views->SelectAll(m_views->RecordsFocused());
}

// ---------------------------------------------------------------- delete

void TRecordCommands::Delete() {
    if (viewsBusy())
        return;
    const bool recordsMode = m_views->RecordsFocused();
    if (!recordsMode && !m_views->FoldersFocused())
        return;
    if (recordsMode && !m_views->FocusedRecord())
        return;
    if (!recordsMode) {
        if (!m_views->FocusedFolder())
            return;
        // Deleting folders is refused during any search. Deleting records is refused only in the
        // folder being filled.
        if (searchRunning()) {
            Prompts.Message(QMessageBox::Critical, LangText(275), QMessageBox::Ok);
            return;
        }
    } else if (refuseWhileFilled(m_views->FocusedFolder())) {
        return;
    }

    std::vector<TSessionNode*> doomed;
    {
        // The scope keeps the views busy until the block ends, including on the early return after
        // No.
        TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
        const std::vector<TSessionNode*> selected =
            recordsMode ? m_views->SelectedRecords() : m_views->SelectedFolders();
        const QMessageBox::StandardButton answer =
            Prompts.Message(QMessageBox::Warning,
                            LangPlural(recordsMode ? 276 : 277, selected.size(), {int(selected.size())}),
                            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
        // Decided before anything goes: the message about a protected folder lets the
        // window repaint, and the views must not show deleted nodes meanwhile.
        for (TSessionNode* node : selected) {
            // Parked records are left out without a word. Folders holding parked records are kept,
            // with a message.
            if (recordsMode && node->Record() && node->Record()->Parked)
                continue;
            if (!recordsMode && HoldsParked(node)) {
                Prompts.Message(QMessageBox::Critical, LangFormat(278, {keywordsOf(node)}), QMessageBox::Ok);
                continue;
            }
            doomed.push_back(node);
        }
    }

    TSessionNode* shownFolder = m_views->FocusedFolder();
    {
        TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
        m_views->ReadTimer().stop();
        // The first record after the deleted ones takes the focus.
        if (recordsMode && shownFolder) {
            const std::unordered_set<const TSessionNode*> going(doomed.begin(), doomed.end());
            int first = 0;
            // first becomes the index of the first child that is going.
            while (first < shownFolder->ChildCount() && !going.count(shownFolder->Child(first)))
                ++first;
            // Example: of 10 records, those at 3 and 4 go. first is 3 and the cap is 10 - 2 - 1 =
            // 7, so index 3 is kept; after removal it holds the record that was at 5. If records 8
            // and 9 go, 8 is capped to 7, the new last record. If all 10 go, the cap of -1 is
            // raised to 0.
            shownFolder->Folder()->LastRecordIndex =
                std::max(0, std::min(first, shownFolder->ChildCount() - static_cast<int>(doomed.size()) - 1));
        }
        m_model->RemoveNodes(doomed);
    }
    // The folder focused now shows its records, the first after the deleted ones focused.
    m_views->ShowFocusedFolder(false);
    // The status text is cleared when no record or no folder is left to describe.
    if (m_views->RecordOrder(false).empty() || m_form->SessionTree.FolderCount() == 0)
        m_form->StatusBar()->SetSimpleText(QString());
    markModified();
    m_views->UpdateCommands();
}

// ---------------------------------------------------------------- duplicate purges

int TRecordCommands::startPurge(TSessionNode* folder, const QString& title, bool interactive, bool atOnce) {
    // Only one purge runs at a time; the callers refuse a new one while m_purge is set.
    m_purge = std::make_unique<TPurgeRun>();
    TPurgeRun& run = *m_purge;
    run.folder = folder;
    run.interactive = interactive;
    // The widget that has the focus now gets it back at the end.
    run.hadFocus = QApplication::focusWidget();
    run.foldersHadFocus = m_views->FoldersFocused();
    TOperationState& operations = m_form->Operations();
    // Both busy scopes are held in the run, so they last across timer slices and end in
    // finishPurge.
    run.busy.emplace(operations.BeginBusy());
    run.viewsBusy.emplace(operations.BeginViewsBusy());
    run.walk = std::make_unique<TDuplicatePurge>(m_form->SessionTree, folder);
    m_form->EnterProgressMode(run.walk->Total(), title);
    // With atOnce the whole walk is done now, and the count from finishPurge is returned.
    // Otherwise 0 is returned, and slices follow from the event loop on a zero-interval timer.
    if (atOnce)
        run.walk->Advance(run.walk->Total());
    if (run.walk->Done())
        return finishPurge();
    m_purgeSlices.start(0);
    return 0;
}

void TRecordCommands::purgeSlice() {
    TPurgeRun& run = *m_purge;
    // A stop request ends the purge at once, through the same finish path.
    if (m_form->Operations().StopRequested()) {
        finishPurge();
        return;
    }
    // For a session-wide purge only, the panel names the folder being walked. It changes only when
    // the walk enters another folder.
    if (!run.folder && run.walk->Current() && run.walk->Current()->Parent() != run.shownFolder) {
        run.shownFolder = run.walk->Current()->Parent();
        m_form->StatusBar()->SetPanelText(LangText(280) + QStringLiteral(": ") + keywordsOf(run.shownFolder));
    }
    run.walk->Advance(kPurgeSlice);
    m_form->StatusBar()->SetProgressPosition(run.walk->Position());
    if (run.walk->Done())
        finishPurge();
}

int TRecordCommands::finishPurge() {
    m_purgeSlices.stop();
    // Moved out first, so m_purge is empty again before the prompts below run their own event
    // loops.
    const std::unique_ptr<TPurgeRun> run = std::move(m_purge);
    // Commit runs on every end, whether stopped or done, and its count decides what follows.
    const int purged = run->walk->Commit();
    m_form->StatusBar()->SetPanelText(QString());
    m_form->LeaveProgressMode();
    m_form->Operations().RequestStop();
    // The busy scopes end before the focus and the views are restored.
    run->viewsBusy.reset();
    run->busy.reset();
    if (run->hadFocus)
        run->hadFocus->setFocus();
    if (purged > 0) {
        m_views->ReadTimer().stop();
        markModified();
        // The views are shown again after any session-wide purge, but after a folder purge only
        // when that folder is the one shown.
        if (!run->folder || m_views->ShownFolder() == run->folder)
            m_views->ShowFocusedFolder(false);
    }
    if (!run->folder)
        (run->foldersHadFocus ? m_folders : m_views->RecordsView())->setFocus();
    if (run->interactive) {
        QApplication::beep();
        Prompts.Message(QMessageBox::Information, LangPlural(282, purged, {purged}), QMessageBox::Ok);
    }
    m_form->WriteLog('I', QStringLiteral("%1 duplicates purged").arg(purged));
    m_views->UpdateCommands();
    // PurgeEnded is sent only for interactive purges, whose count is not returned.
    if (run->interactive)
        emit PurgeEnded(purged);
    return purged;
}

// Non-interactive: the whole walk runs at once and its count is returned. Interactive: a sliced
// walk starts, 0 is returned, and the count comes later through PurgeEnded.
int TRecordCommands::PurgeFolderDuplicates(bool interactive, TSessionNode* folder) {
    if (!folder)
        folder = m_views->FocusedFolder();
    if (m_purge || !folder || !folder->Folder() || viewsBusy() || refuseWhileFilled(folder))
        return 0;
    if (interactive) {
        startPurge(folder, keywordsOf(folder), true, false);
        return 0;
    }
    // The folder of a run: no longer than the run's result limit.
    return startPurge(folder, keywordsOf(folder), false, true);
}

void TRecordCommands::PurgeSessionDuplicates() {
    if (m_purge || m_form->SessionTree.Count() <= 2 || viewsBusy())
        return;
    if (searchRunning()) {
        // During a search the session purge is refused, naming the folder being filled.
        refuseWhileFilled(m_filledFolder);
        return;
    }
    startPurge(nullptr, LangText(280), true, false);
}

int TRecordCommands::DeleteEmptyFolders() {
    if (m_form->SessionTree.FolderCount() == 0 || viewsBusy())
        return 0;
    int deleted = 0;
    {
        TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
        const std::vector<TSessionNode*> folders = m_views->FolderOrder();
        std::vector<TSessionNode*> empty;
        // Folders are walked backward in FolderOrder. Only folders with no child nodes now are
        // taken, and the one being filled is skipped.
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            // The folder a running search fills may be empty for a while yet.
            if ((*it)->ChildCount() == 0 && !SearchFills(*it))
                empty.push_back(*it);
        // RemoveNodes reports how many nodes went.
        deleted = m_model->RemoveNodes(empty);
    }
    if (deleted > 0)
        m_views->ShowFocusedFolder(false);
    if (deleted > 0) {
        markModified();
        m_views->UpdateCommands();
        Prompts.Message(QMessageBox::Information, LangPlural(302, deleted, {deleted}), QMessageBox::Ok);
    }
    return deleted;
}

// ---------------------------------------------------------------- shown items

void TRecordCommands::ShowItems(int choice) {
    // Values out of range are clamped, e.g. 7 becomes 3.
    choice = std::clamp(choice, 0, 3);
    if (QComboBox* box = shownItemsBox())
        box->setCurrentIndex(choice);
    for (int i = 0; i < 4; ++i)
        if (QAction* a = m_form->Action(QLatin1String(kShownItemsActions[i])))
            a->setChecked(i == choice);
    m_form->Opts.ShownItems = choice;
    // The focused record is taken before the filter changes what is shown.
    TSessionNode* focused = m_views->FocusedRecord();
    const TEntryRec* r = focused ? focused->Record() : nullptr;
    TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
    m_views->ApplyShownItems();
    // The focused record stays focused while it is shown (an unread one that was just read
    // stays in sight until another choice).
    const bool keepFocus = choice == 0 || choice == 1 || (r && choice == 2 && r->Parked) ||
                           (r && choice == 3 && r->Status == lsReachable);
    if (keepFocus && focused)
        m_views->FocusRecord(focused);
    else
        m_views->FocusRecord(nullptr);
}

// ---------------------------------------------------------------- find

TFindDialog* TRecordCommands::FindDialog() {
    // Created on first use, parented to the form, then reused, so its settings persist between
    // searches.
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

// Gives true when a match was focused. The search runs in the chosen direction through the shown
// records of the focused folder, starting after the focused record. It then goes folder by folder
// in FolderOrder, skipping folders with no records, and does not wrap around.
bool TRecordCommands::RunFind() {
    TFindDialog* dialog = FindDialog();
    const TRecordMatcher matcher(QStringToBytes(dialog->FindText()), dialog->MatchCase(),
                                 dialog->WholeWord());
    // Nothing is done for empty search text, when there are no folders, or while the views are
    // busy.
    if (matcher.Empty() || m_form->SessionTree.FolderCount() == 0 || viewsBusy())
        return false;
    const bool down = dialog->Down();
    // With a filter on, only the records the filter shows are searched.
    const bool filterOn = m_form->Opts.ShownItems != 0;
    TSessionNode* found = nullptr;
    {
        TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
        // With no folder focused, the first folder in FolderOrder is focused and shown.
        if (!m_views->FocusedFolder()) {
            m_views->FocusFolder(m_views->FolderOrder().front());
            m_views->ShowFocusedFolder(false);
        }
        TSessionNode* start = m_views->FocusedRecord();
        // With no record focused, the first record is the start, and it is itself passed over.
        if (!start && !m_views->RecordOrder(false).empty())
            start = m_views->RecordOrder(false).front();
        TSessionNode* folder = m_views->FocusedFolder();
        // Looks through the shown records from `from` (exclusive; null: from the end the
        // direction starts at).
        auto search = [&](const TSessionNode* from) -> TSessionNode* {
            std::vector<TSessionNode*> records = m_views->RecordOrder(filterOn);
            if (!down)
                std::reverse(records.begin(), records.end());
            // If the start record is not among the shown records, the iterator ends at once and
            // this folder yields nothing.
            auto it = from ? std::find(records.begin(), records.end(), from) : records.begin();
            if (from && it != records.end())
                ++it;
            // The start record is passed over, so the current match is not found again.
            for (; it != records.end(); ++it)
                if ((*it)->Record() && *it != start && matcher.Matches(*(*it)->Record()))
                    return *it;
            return nullptr;
        };
        TSessionNode* hit = search(start);
        const std::vector<TSessionNode*> folders = m_views->FolderOrder();
        qsizetype f = std::find(folders.begin(), folders.end(), folder) - folders.begin();
        const qsizetype folderCount = static_cast<qsizetype>(folders.size());
        // Example: folders A, B (empty) and C, searching down with no further match in A. f moves
        // to B, which is skipped as empty, then to C, which is searched from its first record.
        while (!hit) {
            // On to the next folder that has records.
            do
                f += down ? 1 : -1;
            while (f >= 0 && f < folderCount && folders[static_cast<size_t>(f)]->ChildCount() == 0);
            // Past either end the search stops, without wrap-around.
            if (f < 0 || f >= folderCount)
                break;
            m_views->FocusFolder(folders[static_cast<size_t>(f)]);
            m_views->ShowFocusedFolder(false);
            start = nullptr;
            hit = search(nullptr);
        }
        if (hit)
            found = hit;
        // A null hit clears the record focus.
        m_views->FocusRecord(hit);
    }
    // On failure the focused folder is the last one searched; it is shown again and the user is
    // told.
    if (!found) {
        m_views->ShowFocusedFolder(true);
        Prompts.Message(QMessageBox::Information, LangFormat(298, {dialog->FindText()}), QMessageBox::Ok);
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
    // The proposed record is filled from two language texts and today's day number.
    TEntryRec edited =
        ProposedRecord(QStringToBytes(LangText(312)), QStringToBytes(LangText(1282)), TodayDayNumber());
    TfmResultProps dialog(m_form);
    dialog.ShowRecord(edited, folder->Folder()->SchemeIndex);
    dialog.edSize->setText(LangText(2064));
    // A cancelled dialog stores nothing; the commands are updated either way.
    if (Prompts.ExecProperties(dialog)) {
        dialog.StoreRecord(edited);
        markModified();
        TSessionNode* node = m_model->AddRecord(folder, MadeRecord(edited));
        {
            TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
            m_views->FocusRecord(node);
        }
        m_views->RecordsView()->setFocus();
        m_views->ShowRecordReport(true);
    }
    m_views->UpdateCommands();
}

void TRecordCommands::CreateFolder() {
    if (viewsBusy())
        return;
    // The folders view takes the focus before the dialog opens.
    m_folders->setFocus();
    TEntryPRec edited = ProposedFolder(QStringToBytes(LangText(313)), TodayDayNumber());
    TfmResultProps dialog(m_form);
    dialog.ShowFolder(edited, 0, m_form->RecentCategories.Items());
    if (Prompts.ExecProperties(dialog)) {
        dialog.StoreFolder(edited);
        markModified();
        TSessionNode* node = m_model->AddFolder(MadeFolder(edited));
        {
            TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
            m_views->FocusFolder(node);
            m_views->ShowFocusedFolder(false);
        }
        m_folders->setFocus();
    }
    m_views->UpdateCommands();
}

// ---------------------------------------------------------------- dragging records

void TRecordCommands::TakeDragSnapshot() {
    // Persistent indexes follow their rows as the model changes and become invalid when a row is
    // removed.
    m_dragSnapshot.clear();
    for (TSessionNode* node : m_views->SelectedRecords())
        if (node->Record())
            m_dragSnapshot.emplace_back(m_model->IndexOf(node));
}

bool TRecordCommands::AcceptsDrop(const TSessionNode* target) const {
    // A drop is accepted only with a snapshot, and only on a folder other than the focused one.
    return !m_dragSnapshot.empty() && target && target->Folder() && target != m_views->FocusedFolder();
}

bool TRecordCommands::DropRecords(TSessionNode* target, bool copy) {
    // The dragged records that are still there (a search may have changed the session since).
    std::vector<TSessionNode*> snapshot;
    for (const QPersistentModelIndex& index : m_dragSnapshot)
        if (TSessionNode* node = TSessionModel::Node(index))
            snapshot.push_back(node);
    m_dragSnapshot.clear();
    if (snapshot.empty() || !target || !target->Folder() || viewsBusy())
        return false;
    const QString question =
        LangPlural(copy ? 299 : 300, snapshot.size(), {int(snapshot.size()), keywordsOf(target)});
    // Both No and Cancel call the drop off.
    if (Prompts.Message(QMessageBox::Question, question,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) != QMessageBox::Yes)
        return false;
    // The refusals come after the question. A copy checks the target folder; a move also checks
    // the folder of the first dragged record.
    if (refuseWhileFilled(target) || (!copy && refuseWhileFilled(snapshot.front()->Parent())))
        return false;
    int went = 0;
    {
        TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
        m_views->ReadTimer().stop();
        // Walked in reverse order. Parked records and records already in the target stay where
        // they are.
        for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
            TSessionNode* node = *it;
            if (node->Record()->Parked || node->Parent() == target)
                continue;
            if (copy)
                m_model->AddRecord(target, DraggedCopy(*node->Record()));
            else
                m_model->MoveRecord(node, target);
            ++went;
        }
        markModified();
    }
    m_views->UpdateCommands();
    // Gives true only when at least one record was copied or moved.
    return went > 0;
}

bool TRecordCommands::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_folders->viewport())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        // The snapshot is taken only for drags that start in a records view; other drags find it
        // empty and are refused.
        if (m_views->IsRecordsView(e->source()))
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
        const QModelIndex at = m_folders->indexAt(e->position().toPoint());
        if (AcceptsDrop(TSessionModel::NodeOf(at))) {
            // Ctrl makes a copy; without it the records are moved.
            e->setDropAction(e->modifiers().testFlag(Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
            // Accepting with the row's rectangle lets Qt keep the answer while the cursor stays on
            // that row.
            e->accept(m_folders->visualRect(at));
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
        // The drop is taken here as a copy, so that the records view never removes the
        // dragged rows itself; the question is asked once the drag has ended.
        e->setDropAction(Qt::CopyAction);
        e->accept();
        // The target is kept as a persistent index, so the queued call can tell that the folder
        // was removed meanwhile.
        const QPersistentModelIndex target =
            m_model->IndexOf(TSessionModel::NodeOf(m_folders->indexAt(e->position().toPoint())));
        QMetaObject::invokeMethod(
            this,
            [this, target, copy] {
                // If the target folder is gone, the snapshot is dropped without a question.
                if (TSessionNode* folder = TSessionModel::Node(target))
                    DropRecords(folder, copy);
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
