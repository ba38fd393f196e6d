#include "ui/maintenance/ValidationCommands.h"

#include <QAction>
#include <QApplication>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "core/maintenance/ValidationRun.h"
#include "core/shell/TextCodec.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/shell/ProductInfo.h"
#include "ui/views/SessionViews.h"
#include "ui/views/ViewDelegates.h"

namespace {
// Gives the focus back to whichever tree had it when an operation began.
class TFocusKeeper {
public:
    explicit TFocusKeeper(TMainForm* form) {
        QWidget* focus = QApplication::focusWidget();
        if (focus == form->KeywordsTree() || focus == form->ResultsTree())
            m_tree = focus;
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
    for (QTreeWidgetItemIterator it(m_form->KeywordsTree(), QTreeWidgetItemIterator::Selected); *it; ++it)
        if (TSessionNode* node = ItemNode(*it); node && node->Folder())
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
    QTreeWidget* folders = m_form->KeywordsTree();
    if (QTreeWidgetItem* row = m_views->FindItem(folders, folder)) {
        folders->clearSelection();
        row->setSelected(true);
    }
    validateFolders({folder});
}

void TValidationCommands::ValidateAllLinks() {
    QTreeWidget* folders = m_form->KeywordsTree();
    if (m_form->Operations().ViewsBusy() || folders->topLevelItemCount() == 0)
        return;
    folders->expandAll();
    folders->selectAll();
    ValidateLinks();
}

void TValidationCommands::validateFolders(const std::vector<TSessionNode*>& folders) {
    if (m_run)
        return;
    if (folders.empty()) {
        Message(QMessageBox::NoIcon, LangText(564));
        m_views->RebuildFolderView();
        return;
    }
    const TFocusKeeper focus(m_form);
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
        if (QTreeWidgetItem* row = m_views->FindItem(m_form->KeywordsTree(), record->Parent()))
            m_views->UpdateItemTexts(row);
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
    m_views->RebuildFolderView();
    // The records shown carry the new states and links.
    m_views->CopyCurrentResults(true);
    m_form->ResultsTree()->viewport()->update();
    emit ValidationEnded();
}

int TValidationCommands::DeleteUnreachable(bool askedByUser) {
    TSessionTree& tree = m_form->SessionTree;
    if (tree.Count() <= 2 || m_run)
        return 0;
    const TFocusKeeper focus(m_form);
    m_views->DetachViewEvents();
    m_form->centralWidget()->setEnabled(false);
    // The rows must not outlive the records they show.
    m_views->ReadTimer().stop();
    m_form->ResultsTree()->clear();
    const int deleted = DeleteUnreachableRecords(tree);
    if (deleted > 0) {
        m_views->RebuildFolderView();
        emit sessionChanged();
    }
    m_form->centralWidget()->setEnabled(true);
    focus.restore();
    m_views->AttachViewEvents();
    m_views->CopyCurrentResults(false);
    if (askedByUser)
        Message(QMessageBox::Information, LangFormat(316, {deleted}));
    m_form->WriteLog('I', QString::fromStdString(PurgeLogLine(deleted)));
    return deleted;
}
