#include "ui/report/ExportCommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QTreeWidget>

#include "core/report/HtmlExport.h"
#include "core/shell/TextCodec.h"
#include "ui/session/SessionCommands.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/shell/ProductInfo.h"
#include "ui/views/SessionViews.h"
#include "ui/views/ViewDelegates.h"

TExportCommands::TExportCommands(TMainForm* form, TSessionViews* views)
    : QObject(form), m_form(form), m_views(views) {
    setObjectName(QStringLiteral("ExportCommands"));
    ChooseFile = [form](const QString& title, const QString& proposedPath, const QString& filter) {
        return QFileDialog::getSaveFileName(form, title, proposedPath, filter);
    };
    Message = [form](QMessageBox::Icon icon, const QString& text) {
        QMessageBox box(icon, ProgramName(), text, QMessageBox::Ok, form);
        box.exec();
    };
}

bool TExportCommands::ExportHTML(bool all) {
    QTreeWidget* folders = m_form->KeywordsTree();
    if (all) {
        folders->expandAll();
        folders->selectAll();
    } else if (folders->selectedItems().isEmpty()) {
        Message(QMessageBox::Warning, LangText(292));
        return false;
    }
    const bool wasBusy = m_form->ViewsBusy;
    m_form->ViewsBusy = true;
    m_views->DetachViewEvents();
    auto restore = [&] {
        m_form->ViewsBusy = wasBusy;
        m_views->AttachViewEvents();
        folders->viewport()->update();
        m_form->ResultsTree()->viewport()->update();
    };

    std::vector<const TSessionNode*> chosen;
    for (QTreeWidgetItem* item : folders->selectedItems())
        if (const TSessionNode* node = ItemNode(item); node && node->ChildCount() > 0)
            chosen.push_back(node);
    if (chosen.empty()) {
        Message(QMessageBox::Information, LangText(283));
        restore();
        return false;
    }
    const TSessionCommands* session = SessionCommands(m_form);
    const QString sessionName = session ? session->State.FileName : QString();
    const QString proposed =
        BytesToQString(ProposedExportName(QStringToBytes(QFileInfo(sessionName).fileName())));
    const QString path =
        ChooseFile(LangText(284), QDir(BytesToQString(m_form->Opts.AppPath)).filePath(proposed),
                   QStringLiteral("HTML file (*.htm *.html);;All files (*)"));
    if (path.isEmpty()) {
        restore();
        return false;
    }
    const std::vector<TExportPage> pages = PlanExport(QStringToBytes(path), chosen);
    m_form->EnterProgressMode(static_cast<int>(pages.size()), LangText(286));
    std::string error;
    const bool ok = ExportPages(
        pages, TReportOptions::From(m_form->Opts), [](int n) { return QStringToBytes(LangText(n)); },
        [this](int i, int count) {
            m_form->StatusBar()->StepProgress();
            m_form->StatusBar()->SetPanelText(LangFormat(287, {i, count}));
            QCoreApplication::processEvents();
        },
        &m_form->StopRequest, &error);
    m_form->StatusBar()->SetPanelText(QString());
    m_form->LeaveProgressMode();
    m_form->StopRequest = true;
    restore();
    if (!ok)
        Message(QMessageBox::Critical, BytesToQString(error));
    return ok;
}
