// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/report/ExportCommands.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "core/report/HtmlExport.h"
#include "core/shell/AppPaths.h"
#include "core/shell/TextCodec.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/shell/ProductInfo.h"
#include "ui/views/SessionViews.h"

// Exports the folders chosen in the session views as HTML pages, writing one page per turn of the
// event loop. ExportHTML checks the selection, asks for a path, and plans the pages. It stores
// them in m_run together with the report options and a views-busy scope. writeNextPage then writes
// one page and queues itself again until the pages run out, a stop is requested or a page fails.
// finish leaves progress mode, drops m_run and emits exportFinished. The constructor fills Prompts
// with a save dialog and a message box parented to the form; both can be replaced.
TExportCommands::TExportCommands(TMainForm* form, TSessionViews* views)
    : QObject(form), m_form(form), m_views(views) {
    setObjectName(QStringLiteral("ExportCommands"));
    Prompts.ChooseFile = [form](const QString& title, const QString& proposedPath, const QString& filter) {
        return QFileDialog::getSaveFileName(form, title, proposedPath, filter);
    };
    Prompts.Message = [form](QMessageBox::Icon icon, const QString& text) {
        QMessageBox box(icon, ProgramName(), text, QMessageBox::Ok, form);
        box.exec();
    };
}

// An export under way: the pages, the next one to write, and the views held still meanwhile.
struct TExportCommands::TRun {
    // The pages planned by PlanExport, written in this order; `next` indexes the one the next call
    // writes.
    std::vector<TExportPage> pages;
    size_t next = 0;
    TReportOptions options;
    // Held as long as m_run lives, so the views stay busy for the whole export and are released
    // when finish resets m_run.
    TOperationState::TScope viewsBusy;
};

TExportCommands::~TExportCommands() = default;

bool TExportCommands::ExportHTML(bool all) {
    // Only one export at a time: while m_run exists a second call starts nothing and returns
    // false.
    if (m_run)
        return false;
    if (all) {
        m_views->SelectAll(false);
    } else if (m_views->SelectedFolders().empty()) {
        Prompts.Message(QMessageBox::Warning, LangText(292));
        return false;
    }

    std::vector<const TSessionNode*> chosen;
    // Only folders with children are exported; if every selected folder is empty, the user is told
    // and nothing starts.
    for (const TSessionNode* node : m_views->SelectedFolders())
        if (node->ChildCount() > 0)
            chosen.push_back(node);
    if (chosen.empty()) {
        Prompts.Message(QMessageBox::Information, LangText(283));
        return false;
    }
    const QString proposed =
        BytesToQString(ProposedExportName(QStringToBytes(QFileInfo(m_sessionFileName).fileName())));
    const QString path = Prompts.ChooseFile(
        LangText(284), QDir(BytesToQString(DialogStartFolder(m_form->Opts.LastDir))).filePath(proposed),
        QStringLiteral("HTML file (*.htm *.html);;All files (*)"));
    if (path.isEmpty())
        return false;
    // The chosen folder is kept in the options so the next dialog opens there.
    m_form->Opts.LastDir = QStringToBytes(QFileInfo(path).absolutePath());

    m_run.reset(new TRun{PlanExport(QStringToBytes(path), chosen), 0, TReportOptions::From(m_form->Opts),
                         m_form->Operations().BeginViewsBusy()});
    m_form->EnterProgressMode(static_cast<int>(m_run->pages.size()), LangText(286));
    // Queued, so ExportHTML returns true before the first page is written and the progress mode is
    // already visible.
    QMetaObject::invokeMethod(this, &TExportCommands::writeNextPage, Qt::QueuedConnection);
    return true;
}

void TExportCommands::writeNextPage() {
    if (!m_run)
        return;
    const int count = static_cast<int>(m_run->pages.size());
    // A stop request and running out of pages both end as success; only a failing page ends with
    // ok false.
    if (m_form->Operations().StopRequested() || m_run->next >= m_run->pages.size()) {
        finish(true, {});
        return;
    }
    const int i = static_cast<int>(m_run->next);
    m_form->StatusBar()->StepProgress();
    m_form->StatusBar()->SetPanelText(LangFormat(287, {i, count}));
    std::string error;
    // The post-increment hands over the current page and moves on. With 3 pages the calls write 0,
    // 1 and 2, and the fourth call finds next == 3 and finishes.
    if (!ExportPage(
            m_run->pages[m_run->next++], m_run->options, [](int n) { return QStringToBytes(LangText(n)); },
            &error)) {
        finish(false, BytesToQString(error));
        return;
    }
    // The next page after the events that came meanwhile (Esc, Cancel, painting).
    QMetaObject::invokeMethod(this, &TExportCommands::writeNextPage, Qt::QueuedConnection);
}

void TExportCommands::finish(bool ok, const QString& error) {
    m_form->StatusBar()->SetPanelText(QString());
    m_form->LeaveProgressMode();
    m_form->Operations().RequestStop();
    // m_run is dropped before the error box, so Exporting() already reports false while the box is
    // open.
    m_run.reset();
    if (!ok)
        Prompts.Message(QMessageBox::Critical, error);
    emit exportFinished(ok);
}
