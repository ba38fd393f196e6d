// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/maintenance/ValidationCommands.h"

#include <QAction>
#include <QApplication>
#include <QTreeView>

#include "core/maintenance/ValidationRun.h"
#include "core/shell/TextCodec.h"
#include "ui/shell/Attention.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/shell/ProductInfo.h"
#include "ui/shell/SessionModel.h"
#include "ui/views/SessionViews.h"

namespace {
// The tree that has the focus when an operation begins, to have it back at the end.
QWidget* FocusedTree(const TSessionViews* views) {
    // The folders view is checked first, so it wins if both trees report focus; nullptr means
    // neither tree had the focus, and nothing is restored afterwards.
    if (views->FoldersFocused())
        return views->FoldersView();
    if (views->RecordsFocused())
        return views->RecordsView();
    return nullptr;
}

// A null tree, or one hidden while the operation ran, keeps the focus where it is.
void RestoreFocus(QWidget* tree) {
    if (tree && tree->isVisible())
        tree->setFocus();
}
} // namespace

TValidationCommands::TValidationCommands(TMainForm* form, TSessionViews* views)
    : QObject(form), m_form(form), m_views(views) {
    setObjectName(QStringLiteral("ValidationCommands"));
    // By default a modal box parented to the main form, titled with the program name, with only
    // OK.
    Prompts.Message = [form](QMessageBox::Icon icon, const QString& text) {
        QMessageBox box(icon, ProgramName(), text, QMessageBox::Ok, form);
        box.exec();
    };
}

TValidationCommands::~TValidationCommands() = default;

// Only selected nodes that have folder data are kept; an empty result makes ValidateFolders show
// message 564 instead of starting a run.
std::vector<TSessionNode*> TValidationCommands::selectedFolders() const {
    std::vector<TSessionNode*> folders;
    for (TSessionNode* node : m_views->SelectedFolders())
        if (node->Folder())
            folders.push_back(node);
    return folders;
}

void TValidationCommands::ValidateLinks() {
    // A search adds records while it runs: its own follow-up validates when it is done (the
    // operation state holds the command disabled meanwhile).
    ValidateFolders(selectedFolders());
}

void TValidationCommands::ValidateAfterSearch(TSessionNode* folder) {
    m_views->FocusFolder(folder);
    ValidateFolders({folder});
}

// Nothing happens while the views are busy or the session has no folders; otherwise every folder
// is selected so that ValidateLinks picks them all up through the selection.
void TValidationCommands::ValidateAllLinks() {
    if (m_form->Operations().ViewsBusy() || m_form->SessionTree.FolderCount() == 0)
        return;
    m_views->SelectAll(false);
    ValidateLinks();
}

void TValidationCommands::ValidateFolders(const std::vector<TSessionNode*>& folders) {
    // A call while a run is going does nothing.
    if (m_run)
        return;
    if (folders.empty()) {
        Prompts.Message(QMessageBox::NoIcon, LangText(564));
        emit ValidationEnded();
        return;
    }
    // Taken before the progress mode begins, so runEnded can give the focus back to the same tree.
    m_hadFocus = FocusedTree(m_views);
    // The progress maximum is set per folder by showFolder, not here.
    m_form->EnterProgressMode(0);
    m_folders = folders;
    // The verdicts hold the jobs of all folders; the job numbers the run reports are handed back
    // to Apply to find the record.
    m_verdicts = std::make_unique<TSessionVerdicts>(folders);
    m_reported = 0;
    showFolder(0);

    m_run = std::make_unique<TValidationRun>();
    TValidationRun& run = *m_run;
    run.Options = TValidatorOptions::From(m_form->Opts);
    // An empty CaFile keeps the CA file from the validator options.
    if (!CaFile.empty())
        run.Options.CaFile = CaFile;
    run.MaxConnects = m_form->Opts.MaxConnects;
    connect(&run, &TValidationRun::LinkChecked, this, &TValidationCommands::linkChecked);
    // Not freed inside its own signal.
    connect(&run, &TValidationRun::Finished, this, &TValidationCommands::runEnded, Qt::QueuedConnection);
    // The Cancel panel and Esc anywhere in the window stop the run.
    connect(&m_form->Operations(), &TOperationState::stopRequested, &run, &TValidationRun::Cancel);
    // The busy scope lives until runEnded resets it, so the session cannot be replaced under the
    // records being updated.
    m_busy.emplace(m_form->Operations().BeginBusy());
    run.Start(m_verdicts->Jobs());
}

void TValidationCommands::showFolder(size_t index) {
    TMainStatusBar* status = m_form->StatusBar();
    m_shownFolder = index;
    // The bar counts the children of the named folder; it restarts at zero each time the named
    // folder changes.
    status->SetProgressMaximum(m_folders[index]->ChildCount());
    status->SetProgressPosition(0);
    status->SetPanelText(LangFormat(315, {BytesToQString(m_folders[index]->Folder()->Keywords)}));
}

void TValidationCommands::linkChecked(int job, const TLinkCheck& check) {
    const bool unchanged = !m_verdicts->SessionChanged();
    TSessionNode* record = m_verdicts->Apply(job, check);
    ++m_reported;
    // The named folder only moves forward: with folders A, B and C, a first result from C skips B
    // and names C. If the record's parent is none of the later folders, it stops at the last one.
    while (m_folders[m_shownFolder] != record->Parent() && m_shownFolder + 1 < m_folders.size())
        showFolder(m_shownFolder + 1);
    // Marked changed at the first result: should the desktop session end during the run, the
    // session is saved (or kept for recovery) with what was checked so far.
    if (unchanged && m_verdicts->SessionChanged())
        emit sessionChanged();
    m_form->StatusBar()->StepProgress();
    // Lets the views redraw the record with its new state.
    m_form->SessionModel().NodeChanged(record);
}

void TValidationCommands::runEnded() {
    // Read before the reset, which destroys the run.
    const bool cancelled = m_run && m_run->WasCancelled();
    m_run.reset();
    m_busy.reset();
    // The run, the busy scope and the verdicts are cleared before any signal is emitted, so
    // listeners already see Running() as false.
    const std::unique_ptr<TSessionVerdicts> verdicts = std::move(m_verdicts);
    m_folders.clear();
    // Passes the number of results received so far, so the verdicts can account for the jobs left
    // unchecked.
    if (cancelled)
        verdicts->RunCancelled(m_reported);

    m_form->WriteLog('I', QString::fromStdString(verdicts->Counts().LogLine()));
    CallAttention(m_form, LangFormat(2802, {verdicts->Counts().Good, verdicts->Counts().Bad}));
    m_form->StatusBar()->SetPanelText(QString());
    m_form->LeaveProgressMode();
    m_form->Operations().RequestStop();
    RestoreFocus(m_hadFocus);
    // Status, size and moved links are part of the session.
    if (verdicts->SessionChanged())
        emit sessionChanged();

    // m_run is already null here, so the purge is not refused; `false` keeps it from showing its
    // count.
    const bool purge = m_form->Opts.DelUnreachAfterValidate;
    if (purge)
        DeleteUnreachable(false);
    emit ValidationEnded();
}

int TValidationCommands::DeleteUnreachable(bool askedByUser) {
    TSessionTree& tree = m_form->SessionTree;
    // Returns 0 without logging while a validation runs or the tree has two nodes or fewer.
    if (tree.Count() <= 2 || m_run)
        return 0;
    QWidget* hadFocus = FocusedTree(m_views);
    // The window's centre is disabled and the view timer stopped while records are deleted; the
    // views-busy scope ends with the inner block, before the signal and the refresh.
    m_form->centralWidget()->setEnabled(false);
    m_views->ReadTimer().stop();
    int deleted = 0;
    {
        const TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
        deleted = DeleteUnreachableRecords(tree);
    }
    if (deleted > 0)
        emit sessionChanged();
    m_form->centralWidget()->setEnabled(true);
    RestoreFocus(hadFocus);
    m_views->ShowFocusedFolder(false);
    if (askedByUser)
        Prompts.Message(QMessageBox::Information, LangPlural(316, deleted, {deleted}));
    // The log line is written even when nothing was deleted.
    m_form->WriteLog('I', QString::fromStdString(PurgeLogLine(deleted)));
    return deleted;
}
