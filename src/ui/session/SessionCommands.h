#pragma once
// The session commands of the main window: new, open, import, save, save as, close,
// recent sessions, session properties; the modified mark and the caption.

#include <QMessageBox>
#include <QObject>
#include <functional>

#include "core/session/Records.h"
#include "ui/session/SessionState.h"

class TMainForm;
class TSessionViews;

class TSessionCommands : public QObject {
    Q_OBJECT
public:
    TSessionCommands(TMainForm* form, TSessionViews* views);

    TSessionState State;
    TSesEntry Properties;

    void NewSession();
    void OpenCommand();
    void ImportCommand();
    void Save();
    void SaveAs();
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
    QMessageBox::StandardButton AskSaveChanges();
    void SetModified(bool modified);

    // Dialog hooks (tests answer them): an open-file name, a save-file name (title,
    // folder, proposed name, filter), and a message box.
    std::function<QString(const QString& folder, const QString& filter)> ChooseOpenFile;
    std::function<QString(const QString& title, const QString& folder, const QString& proposed,
                          const QString& filter)>
        ChooseSaveFile;
    std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString&,
                                              QMessageBox::StandardButtons)>
        Message;

private:
    TMainForm* m_form;
    TSessionViews* m_views;
};

TSessionCommands* SessionCommands(const TMainForm* form);
