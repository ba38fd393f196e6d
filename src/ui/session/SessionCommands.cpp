// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/SessionCommands.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTreeWidget>

#include "core/session/SessionFile.h"
#include "core/shell/AppPaths.h"
#include "core/shell/TextCodec.h"
#include "ui/session/SesInfo.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/ProductInfo.h"

namespace {
// A Qt name filter: the text before the parentheses is what the dialog shows, and "*.vns" limits
// the listing. Only OpenSession uses it; SaveAs passes its own filter string, which adds an
// all-files choice.
const char* const kSessionFilter = "Sessions (*.vns)";
}

// The object is parented to the form, so Qt deletes it with the main window. The default prompts
// below show real dialogs over the form. Since they are plain std::function members, tests swap
// them after construction and no dialog opens.
TSessionCommands::TSessionCommands(TMainForm* form) : QObject(form), m_form(form) {
    setObjectName(QStringLiteral("SessionCommands"));
    Prompts.ChooseOpenFile = [form](const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(form, QString(), folder, filter);
    };
    // A dialog object is used instead of the static save call so that the start selection can be
    // the folder joined with the proposed name, as in "/home/u" plus "Untitled.vns". Overwrite
    // confirmation stays on. Cancel, or an accepted dialog with no selected file, gives an empty
    // string, and SaveAs then writes nothing.
    Prompts.ChooseSaveFile = [form](const QString& title, const QString& folder, const QString& proposed,
                                    const QString& filter) {
        QFileDialog dialog(form, title, QDir(folder).filePath(proposed), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    Prompts.Message = [form](QMessageBox::Icon icon, const QString& text,
                             QMessageBox::StandardButtons buttons) {
        // The window title is the program name. exec returns the value of the clicked standard
        // button, hence the cast.
        QMessageBox box(icon, ProgramName(), text, buttons, form);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };
}

// modifiedChanged goes out only on a real change, but the save action and the caption are
// refreshed on every call. setFileName changes the name without touching the caption, so each path
// here that renames the session calls SetModified afterwards, even with an unchanged mark.
void TSessionCommands::SetModified(bool modified) {
    const bool changed = m_state.Modified != modified;
    m_state.Modified = modified;
    if (QAction* save = m_form->Action(QStringLiteral("actSave")))
        save->setEnabled(modified);
    if (changed)
        emit modifiedChanged(modified);
    emit captionChanged(m_state.Caption());
}

void TSessionCommands::setFileName(const QString& path, bool untitled) {
    m_state.FileName = path;
    m_state.Untitled = untitled;
    emit fileNameChanged(path);
}

QMessageBox::StandardButton TSessionCommands::AskSaveChanges() {
    // With nothing to lose, Yes lets the caller go on without a question.
    if (!m_state.Modified)
        return QMessageBox::Yes;
    const QMessageBox::StandardButton answer = Prompts.Message(
        QMessageBox::Warning, LangText(288), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Save may fall through to SaveAs. Closing its dialog or a failed write turns the Yes into
    // Cancel. No is passed back as No, and the caller goes on without writing.
    if (answer == QMessageBox::Yes && !Save())
        return QMessageBox::Cancel;
    return answer;
}

bool TSessionCommands::ConfirmClose(bool mustClose) {
    if (mustClose) {
        // Nobody can answer a question now: a named session is saved as it stands, and what
        // would be lost otherwise is kept for the next start.
        if (m_form->Opts.AutoSave && m_state.Modified && !m_state.Untitled && SaveSession(m_state.FileName))
            return true;
        // Reached when AutoSave is off, the session is untitled or unmodified, or the save failed.
        // KeepForRecovery writes nothing for an empty session or an unchanged named one.
        KeepForRecovery();
        return true;
    }
    // With AutoSave, a named session, or an untitled one without folders, is saved with no
    // question. An untitled session with folders still gets the question, since saving it needs a
    // file name. A failed save keeps the window open.
    if (m_form->Opts.AutoSave && !(m_state.Untitled && m_form->SessionTree.FolderCount() > 0))
        return Save();
    return AskSaveChanges() != QMessageBox::Cancel;
}

void TSessionCommands::NewSession() {
    if (AskSaveChanges() == QMessageBox::Cancel)
        return;
    // The question comes first, so Cancel leaves running operations and the tree alone. After
    // that, operations are asked to stop and the views let go before the tree is cleared.
    m_form->Operations().RequestStop();
    emit sessionClearing();
    m_form->SessionTree.Clear();
    Properties = TSesEntry();
    Properties.Author = m_form->Opts.DefSesAuthor;
    Properties.URL = m_form->Opts.DefAuthURL;
    // The name is the bare "Untitled.vns", not a path, so the caption reads "Questrel -
    // Untitled.vns".
    setFileName(TSessionState::UntitledName(), true);
    // An empty session holds nothing to save: no mark, and no question before the next one.
    SetModified(false);
    emit commandsChanged();
}

void TSessionCommands::OpenCommand() {
    if (AskSaveChanges() == QMessageBox::Cancel)
        return;
    OpenSession(false);
    emit commandsChanged();
}

// There is no unsaved-changes question, because an import appends to the open folders instead of
// replacing them.
void TSessionCommands::ImportCommand() {
    OpenSession(true);
    emit commandsChanged();
}

bool TSessionCommands::OpenSession(bool asImport) {
    const QString path = Prompts.ChooseOpenFile(BytesToQString(DialogStartFolder(m_form->Opts.LastDir)),
                                                QLatin1String(kSessionFilter));
    if (path.isEmpty())
        return false;
    // LastDir moves to the chosen file's folder before the read, so it is kept even when the read
    // fails.
    m_form->Opts.LastDir = QStringToBytes(QFileInfo(path).absolutePath());
    return LoadSession(path, asImport);
}

bool TSessionCommands::readSession(const QString& path, bool append) {
    TSessionTree& tree = m_form->SessionTree;
    // The reader appends the file's folders after the ones already there, so this count tells the
    // old folders from the new.
    const int before = tree.FolderCount();
    std::string error;
    if (!LoadSessionFile(QStringToBytes(path), tree, &error)) {
        // The open session stays: the reader appended nothing.
        Prompts.Message(QMessageBox::Critical, LangText(279), QMessageBox::Ok);
        return false;
    }
    // sessionClearing goes out only after a successful read, so a failed open leaves the views
    // untouched.
    if (!append) {
        // Opening replaces the session: the folders that were there go.
        emit sessionClearing();
        // Deleting child 0 `before` times removes exactly the old folders, which sit in front.
        // With 3 folders open and 2 read, the root holds 5 children, and three deletions of the
        // first one leave the 2 just read.
        for (int i = 0; i < before; ++i)
            tree.DeleteItem(tree.Root()->Child(0));
    }
    emit sessionLoaded();
    return true;
}

bool TSessionCommands::LoadSession(const QString& path, bool asImport) {
    if (!readSession(path, asImport))
        return false;
    // The absolute path is what the recent list, the name and LastFile hold. LastFile follows only
    // an open, not an import.
    const QString full = QFileInfo(path).absoluteFilePath();
    m_form->RecentSessions.Add(full);
    // An import too leaves the session under the imported file's name, its mark clear.
    setFileName(full, false);
    if (!asImport)
        m_form->Opts.LastFile = QStringToBytes(full);
    SetModified(false);
    m_form->RefreshRecentMenu();
    return true;
}

bool TSessionCommands::SaveSession(const QString& path) {
    std::string error;
    if (!SaveSessionFile(QStringToBytes(path), m_form->SessionTree, &error)) {
        // The file named with the system's reason ("No space left on device"); the old file stays.
        Prompts.Message(QMessageBox::Critical,
                        error.empty() ? path : path + QStringLiteral(": ") + BytesToQString(error),
                        QMessageBox::Ok);
        return false;
    }
    const QString full = QFileInfo(path).absoluteFilePath();
    // FolderOf drops a trailing slash, and toNativeSeparators turns slashes into backslashes on
    // Windows.
    m_form->Opts.LastDir = QStringToBytes(QDir::toNativeSeparators(TSessionState::FolderOf(full)));
    m_form->RecentSessions.Add(full);
    setFileName(full, false);
    SetModified(false);
    m_form->Opts.LastFile = QStringToBytes(full);
    m_form->RefreshRecentMenu();
    return true;
}

bool TSessionCommands::Save() {
    if (m_state.Untitled) {
        // A session never given a name and holding nothing has nothing to save.
        if (!m_state.Modified && m_form->SessionTree.FolderCount() == 0)
            return true;
        return SaveAs();
    }
    const bool saved = SaveSession(m_state.FileName);
    emit commandsChanged();
    return saved;
}

bool TSessionCommands::SaveAs() {
    const QString folder = BytesToQString(DialogStartFolder(m_form->Opts.LastDir));
    const QString chosen = Prompts.ChooseSaveFile(LangText(274), folder, m_state.ProposedSaveName(),
                                                  QStringLiteral("Sessions (*.vns);;All files (*)"));
    // An empty answer means Cancel. SaveNameFor adds ".vns" only to a name without an extension,
    // so "notes" is written as "notes.vns".
    const bool saved = !chosen.isEmpty() && SaveSession(TSessionState::SaveNameFor(chosen));
    emit commandsChanged();
    return saved;
}

void TSessionCommands::CloseSession() {
    NewSession();
}

void TSessionCommands::OpenRecent(const QString& path) {
    if (AskSaveChanges() == QMessageBox::Cancel)
        return;
    LoadSession(path, false);
    emit commandsChanged();
}

void TSessionCommands::EditProperties() {
    TfrmSesInfo dialog(m_form, Properties, m_form->Opts);
    // The records count is the tree's Count less its folders: 3 folders and a Count of 10 give 7.
    // When the file does not exist, for example "Untitled.vns" of a new session, both size and
    // date show interface text 2064. The dialog edits Properties by reference, and its result is
    // not checked here.
    const int folders = m_form->SessionTree.FolderCount();
    const QFileInfo file(m_state.FileName);
    QStringList stats;
    stats << LangFormat(1283, {folders}) << LangFormat(1284, {m_form->SessionTree.Count() - folders})
          << LangFormat(1285, {QDir::toNativeSeparators(m_state.FileName)})
          << LangFormat(1286, {TSessionState::SizeText(file.exists() ? file.size() : 0)})
          << LangFormat(1287, {file.exists() ? QLocale().toString(file.lastModified(), QLocale::ShortFormat)
                                             : LangText(2064)});
    dialog.SetStatistics(stats);
    dialog.exec();
}

QString TSessionCommands::KeepForRecovery() {
    // Nothing is written for a tree without folders, or for a named session that is unmodified. An
    // untitled session with folders is kept even without the mark.
    if (m_form->SessionTree.FolderCount() == 0 || !(m_state.Modified || m_state.Untitled))
        return {};
    const QString folder = QString::fromStdString(RecoveryFolder(m_form->UserDataPath()));
    // The name carries the time down to milliseconds, so names sort in time order. mkpath creates
    // any missing parent folders. Either failure is logged with 'E' and returns an empty path.
    const QString path = folder + QStringLiteral("session-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
                         QStringLiteral(".vns");
    std::string error;
    if (!QDir().mkpath(folder) || !SaveSessionFile(QStringToBytes(path), m_form->SessionTree, &error)) {
        m_form->WriteLog('E', LangFormat(2061, {QDir::toNativeSeparators(path), BytesToQString(error)}));
        return {};
    }
    m_form->WriteLog('T', LangFormat(2060, {QDir::toNativeSeparators(path)}));
    return path;
}

void TSessionCommands::OfferRecovery() {
    const QDir folder(QString::fromStdString(RecoveryFolder(m_form->UserDataPath())));
    // QDir::Time sorts by modification time, newest first. Only the newest file is offered; older
    // ones stay for later starts.
    const QFileInfoList kept =
        folder.entryInfoList({QStringLiteral("*.vns")}, QDir::Files, QDir::Time); // newest first
    if (kept.isEmpty())
        return;
    const QString path = kept.first().absoluteFilePath();
    const QMessageBox::StandardButton answer =
        Prompts.Message(QMessageBox::Question, LangFormat(2062, {QDir::toNativeSeparators(path)}),
                        QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        // Cancel on the current session's question, or an unreadable file, returns before the
        // removal, so the file stays.
        if (AskSaveChanges() == QMessageBox::Cancel || !readSession(path, false))
            return;
        // The kept session comes back as it was: never saved, with changes to save.
        setFileName(TSessionState::UntitledName(), true);
        SetModified(true);
        emit commandsChanged();
    }
    // Reached after No and after a successful Yes.
    QFile::remove(path);
}
