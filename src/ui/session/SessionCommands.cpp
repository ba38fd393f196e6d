#include "ui/session/SessionCommands.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTreeWidget>

#include "core/session/SessionFile.h"
#include "core/shell/TextCodec.h"
#include "ui/session/SesInfo.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ProductInfo.h"
#include "ui/views/SessionViews.h"

namespace {
const char* const kSessionFilter = "Sessions (*.vns)";
}

TSessionCommands* SessionCommands(const TMainForm* form) {
    return form->findChild<TSessionCommands*>(QStringLiteral("SessionCommands"), Qt::FindDirectChildrenOnly);
}

TSessionCommands::TSessionCommands(TMainForm* form, TSessionViews* views)
    : QObject(form), m_form(form), m_views(views) {
    setObjectName(QStringLiteral("SessionCommands"));
    ChooseOpenFile = [form](const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(form, QString(), folder, filter);
    };
    ChooseSaveFile = [form](const QString& title, const QString& folder, const QString& proposed,
                            const QString& filter) {
        QFileDialog dialog(form, title, QDir(folder).filePath(proposed), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    Message = [form](QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, ProgramName(), text, buttons, form);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };
}

void TSessionCommands::SetModified(bool modified) {
    State.Modified = modified;
    if (QAction* save = m_form->Action(QStringLiteral("actSave")))
        save->setEnabled(modified);
    m_form->setWindowTitle(State.Caption());
}

QMessageBox::StandardButton TSessionCommands::AskSaveChanges() {
    if (!m_form->Modified)
        return QMessageBox::Yes;
    const QMessageBox::StandardButton answer = Message(
        QMessageBox::Warning, LangText(288), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes) {
        Save();
        m_form->RunStop = true;
    }
    return answer;
}

void TSessionCommands::NewSession() {
    if (AskSaveChanges() == QMessageBox::Cancel)
        return;
    m_form->RunStop = true;
    m_form->StopRequest = true;
    m_views->ClearViews();
    m_form->SessionTree.Clear();
    Properties = TSesEntry();
    Properties.Author = m_form->Opts.DefSesAuthor;
    Properties.URL = m_form->Opts.DefAuthURL;
    State.FileName = TSessionState::UntitledName();
    m_form->Untitled = State.Untitled = true;
    m_form->SetModified(true);
    m_views->UpdateCommands();
}

void TSessionCommands::OpenCommand() {
    if (AskSaveChanges() == QMessageBox::Cancel)
        return;
    OpenSession(false);
    m_views->UpdateCommands();
}

void TSessionCommands::ImportCommand() {
    OpenSession(true);
    m_views->UpdateCommands();
}

bool TSessionCommands::OpenSession(bool asImport) {
    const QString path =
        ChooseOpenFile(QString::fromStdString(m_form->Opts.AppPath), QLatin1String(kSessionFilter));
    if (path.isEmpty())
        return false;
    return LoadSession(path, asImport);
}

bool TSessionCommands::LoadSession(const QString& path, bool asImport) {
    TSessionTree& tree = m_form->SessionTree;
    const int before = tree.FolderCount();
    std::string error;
    if (!LoadSessionFile(QStringToBytes(path), tree, &error)) {
        // The open session stays: the reader appended nothing.
        Message(QMessageBox::Critical, LangText(279), QMessageBox::Ok);
        return false;
    }
    if (!asImport) {
        // Opening replaces the session: the folders that were there go.
        m_views->ClearViews();
        for (int i = 0; i < before; ++i)
            tree.DeleteItem(tree.Root()->Child(0));
    }
    m_views->RebuildFolderView();
    m_views->ShowLoadedSession();
    m_form->RecentSessions.Add(QFileInfo(path).absoluteFilePath());
    State.FileName = QFileInfo(path).absoluteFilePath();
    m_form->Untitled = State.Untitled = false;
    m_form->SetModified(false);
    if (!asImport)
        m_form->Opts.LastFile = QStringToBytes(State.FileName);
    m_form->RefreshRecentMenu();
    return true;
}

bool TSessionCommands::SaveSession(const QString& path) {
    std::string error;
    if (!SaveSessionFile(QStringToBytes(path), m_form->SessionTree, &error)) {
        Message(QMessageBox::Critical, QString::fromStdString(error).isEmpty() ? path : BytesToQString(error),
                QMessageBox::Ok);
        return false;
    }
    const QString full = QFileInfo(path).absoluteFilePath();
    m_form->Opts.LastDir = QStringToBytes(QDir::toNativeSeparators(TSessionState::FolderOf(full)));
    m_form->RecentSessions.Add(full);
    m_form->Untitled = State.Untitled = false;
    State.FileName = full;
    m_form->SetModified(false);
    m_form->Opts.LastFile = QStringToBytes(full);
    m_form->RefreshRecentMenu();
    return true;
}

void TSessionCommands::Save() {
    if (m_form->Untitled) {
        // A session never given a name and holding nothing has nothing to save.
        if (!m_form->Modified && m_form->SessionTree.FolderCount() == 0)
            return;
        SaveAs();
        return;
    }
    if (SaveSession(State.FileName))
        m_form->SetModified(false);
    m_views->UpdateCommands();
}

void TSessionCommands::SaveAs() {
    if (m_form->Opts.LastDir.empty())
        m_form->Opts.LastDir = m_form->Opts.AppPath;
    const QString folder = BytesToQString(m_form->Opts.LastDir);
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    const QString chosen = ChooseSaveFile(LangText(274), folder, State.ProposedSaveName(),
                                          QStringLiteral("Sessions (*.vns);;All files (*)"));
    if (!chosen.isEmpty())
        SaveSession(TSessionState::SaveNameFor(chosen));
    m_views->UpdateCommands();
}

void TSessionCommands::CloseSession() {
    NewSession();
    m_views->UpdateCommands();
}

void TSessionCommands::OpenRecent(const QString& path) {
    if (AskSaveChanges() == QMessageBox::Cancel)
        return;
    LoadSession(path, false);
    m_views->UpdateCommands();
}

void TSessionCommands::EditProperties() {
    TfrmSesInfo dialog(m_form, Properties, m_form->Opts);
    const int folders = m_form->SessionTree.FolderCount();
    const QFileInfo file(State.FileName);
    QStringList stats;
    stats << LangFormat(1283, {folders}) << LangFormat(1284, {m_form->SessionTree.Count() - folders})
          << LangFormat(1285, {QDir::toNativeSeparators(State.FileName)})
          << LangFormat(1286, {TSessionState::SizeText(file.exists() ? file.size() : 0)})
          << LangFormat(1287, {file.exists() ? QLocale().toString(file.lastModified(), QLocale::ShortFormat)
                                             : QStringLiteral("N/A")});
    dialog.SetStatistics(stats);
    dialog.exec();
}
