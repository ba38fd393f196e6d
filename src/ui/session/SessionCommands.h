// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session commands of the main window: new, open, import, save, save as, close,
// recent sessions, session properties; the modified mark and the caption.

#include <QMessageBox>
#include <QObject>
#include <functional>

#include "core/session/Records.h"
#include "ui/session/SessionState.h"

#include "ui/shell/MainForm.h"

// Owns the session's name and marks (the one place they live); the frame and the views learn of
// changes through the signals below.
class TSessionCommands : public QObject, public TCloseGuard {
    Q_OBJECT
public:
    explicit TSessionCommands(TMainForm* form);

    const TSessionState& State() const { return m_state; }
    bool Modified() const { return m_state.Modified; }
    bool Untitled() const { return m_state.Untitled; }
    TSesEntry Properties;

    void NewSession();
    void OpenCommand();
    void ImportCommand();
    // True when the session was written (or an untitled empty session had nothing to save).
    bool Save();
    bool SaveAs();
    void CloseSession();
    void OpenRecent(const QString& path);
    void EditProperties();

    // Chooses a file and opens or imports it; false when cancelled or failed.
    bool OpenSession(bool asImport);
    // Reads `path` into the session tree (appending) and shows it. On failure the open
    // session stays as it was and interface text 279 is shown.
    bool LoadSession(const QString& path, bool asImport);
    // Writes the tree to `path`; on failure the name, marks and settings stay.
    bool SaveSession(const QString& path);
    // The unsaved-changes question. Yes saves, and a save that was cancelled or failed answers
    // Cancel, so that the caller keeps the session.
    QMessageBox::StandardButton AskSaveChanges();
    void SetModified(bool modified);
    bool ConfirmClose(bool mustClose) override;

    // The program ends without asking (end of the desktop session, a termination signal): a
    // session with records that would be lost is written to a new file of the recovery folder.
    // The file written, or empty when nothing needed keeping or it could not be written (the log
    // says which).
    QString KeepForRecovery();
    // At start: offers the newest session kept for recovery. Yes opens it as an unsaved, untitled
    // session; either answer removes the file (it stays when it cannot be read or the current
    // session's changes are not settled).
    void OfferRecovery();

    // The dialogs of the session commands; tests answer them: an open-file name, a save-file name
    // (title, folder, proposed name, filter), and a message box.
    struct TPrompts {
        std::function<QString(const QString& folder, const QString& filter)> ChooseOpenFile;
        std::function<QString(const QString& title, const QString& folder, const QString& proposed,
                              const QString& filter)>
            ChooseSaveFile;
        std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString&,
                                                  QMessageBox::StandardButtons)>
            Message;
    };
    TPrompts Prompts;

signals:
    void modifiedChanged(bool modified);
    void captionChanged(const QString& caption);
    void fileNameChanged(const QString& path);
    // The session's folders are about to go (new, close, open): views let go of them.
    void sessionClearing();
    // A session was read into the tree: views show it.
    void sessionLoaded();
    // Command availability may have changed.
    void commandsChanged();

private:
    void setFileName(const QString& path, bool untitled);
    // Reads `path` into the tree; replaces the session's folders unless `append`. False (nothing
    // changed, interface text 279 shown) when it cannot be read.
    bool readSession(const QString& path, bool append);

    TMainForm* m_form;
    TSessionState m_state;
};
