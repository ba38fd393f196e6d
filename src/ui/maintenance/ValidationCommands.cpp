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
// Gives the focus back to whichever tree had it when an operation began.
class TFocusKeeper {
public:
    explicit TFocusKeeper(const TSessionViews* views) {
        if (views->FoldersFocused())
            m_tree = views->FoldersView();
        else if (views->RecordsFocused())
            m_tree = views->RecordsView();
    }
    void restore() const {
        if (m_tree && m_tree->isVisible())
            m_tree->setFocus();
    }

private:
    QWidget* m_tree = nullptr;
};
} // namespace

TValidationCommands::TValidationCommands(TMainForm* form, TSessionViews* views)
    : QObject(form), m_form(form), m_views(views) {
    setObjectName(QStringLiteral("ValidationCommands"));
    Message = [form](QMessageBox::Icon icon, const QString& text) {
        QMessageBox box(icon, ProgramName(), text, QMessageBox::Ok, form);
        box.exec();
    };
}

std::vector<TSessionNode*> TValidationCommands::selectedFolders() const {
    std::vector<TSessionNode*> folders;
    for (TSessionNode* node : m_views->SelectedFolders())
        if (node->Folder())
            folders.push_back(node);
    return folders;
}

void TValidationCommands::ValidateLinks() {
    // A search adds records while it runs: its own follow-up validates when it is done.
    if (m_run || m_form->Operations().Busy()) {
        QApplication::beep();
        return;
    }
    validateFolders(selectedFolders());
}

void TValidationCommands::ValidateAfterSearch(TSessionNode* folder) {
    m_views->FocusFolder(folder);
    validateFolders({folder});
}

void TValidationCommands::ValidateAllLinks() {
    if (m_form->Operations().ViewsBusy() || m_form->SessionTree.FolderCount() == 0)
        return;
    m_views->SelectAll(false);
    ValidateLinks();
}

void TValidationCommands::validateFolders(const std::vector<TSessionNode*>& folders) {
    if (m_run)
        return;
    if (folders.empty()) {
        Message(QMessageBox::NoIcon, LangText(564));
        return;
    }
    const TFocusKeeper focus(m_views);
    TMainStatusBar* status = m_form->StatusBar();
    m_form->EnterProgressMode(0);

    TSessionVerdicts verdicts(folders);
    size_t shownFolder = 0;
    auto showFolder = [&](size_t index) {
        shownFolder = index;
        status->SetProgressMaximum(folders[index]->ChildCount());
        status->SetProgressPosition(0);
        status->SetPanelText(LangFormat(315, {BytesToQString(folders[index]->Folder()->Keywords)}));
    };
    showFolder(0);

    TValidationRun run;
    run.Options = TValidatorOptions::From(m_form->Opts);
    if (!CaFile.empty())
        run.Options.CaFile = CaFile;
    run.MaxConnects = m_form->Opts.MaxConnects;
    connect(&run, &TValidationRun::LinkChecked, this, [&](int job, const TLinkCheck& check) {
        const bool unchanged = !verdicts.SessionChanged();
        TSessionNode* record = verdicts.Apply(job, check);
        while (folders[shownFolder] != record->Parent() && shownFolder + 1 < folders.size())
            showFolder(shownFolder + 1);
        // Marked changed at the first result: should the desktop session end during the run, the
        // session is saved (or kept for recovery) with what was checked so far.
        if (unchanged && verdicts.SessionChanged())
            emit sessionChanged();
        status->StepProgress();
        m_form->SessionModel().NodeChanged(record);
    });
    // The Cancel panel and Esc anywhere in the window stop the run.
    connect(&m_form->Operations(), &TOperationState::stopRequested, &run, [&run] { run.Cancel(); });
    m_run = &run;
    {
        // The results go into these records: commands that replace or clear the session wait.
        const TOperationState::TScope busy = m_form->Operations().BeginBusy();
        run.Run(verdicts.Jobs());
    }
    m_run = nullptr;

    m_form->WriteLog('I', QString::fromStdString(verdicts.Counts().LogLine()));
    CallAttention(m_form, LangFormat(2802, {verdicts.Counts().Good, verdicts.Counts().Bad}));
    status->SetPanelText(QString());
    m_form->LeaveProgressMode();
    m_form->Operations().RequestStop();
    focus.restore();
    // Status, size and moved links are part of the session.
    if (verdicts.SessionChanged())
        emit sessionChanged();

    const bool purge = m_form->Opts.DelUnreachAfterValidate;
    if (purge)
        DeleteUnreachable(false);
    emit ValidationEnded();
}

int TValidationCommands::DeleteUnreachable(bool askedByUser) {
    TSessionTree& tree = m_form->SessionTree;
    if (tree.Count() <= 2 || m_run)
        return 0;
    const TFocusKeeper focus(m_views);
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
    focus.restore();
    m_views->ShowFocusedFolder(false);
    if (askedByUser)
        Message(QMessageBox::Information, LangPlural(316, deleted, {deleted}));
    m_form->WriteLog('I', QString::fromStdString(PurgeLogLine(deleted)));
    return deleted;
}
