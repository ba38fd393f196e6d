// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The import commands of the main window: favourites, Opera hotlists, HTML and Netscape files,
// Firefox and Chromium bookmarks. Each asks for its file or folder, adds the folders to the open
// session and its views, writes its log line and tells of a failure or of files passed over.

#include <QMessageBox>
#include <QObject>
#include <functional>

#include "core/maintenance/ImportUnit.h"

class TMainForm;
class TSessionCommands;
class TSessionViews;

// The imports the first-start wizard offers.
struct TWizardImports {
    bool Firefox = false;
    bool Chromium = false;
    bool Netscape = false;
    bool Opera = false;
};

class TImportCommands : public QObject {
    Q_OBJECT
public:
    TImportCommands(TMainForm* form, TSessionViews* views, TSessionCommands* session);

    // True when something was imported.
    bool ImportFavorites();
    bool ImportOpera();
    bool ImportHtml(TImportKind kind); // HtmlWithDescriptions, HtmlLinks or Netscape
    bool ImportFirefox();
    bool ImportChromium();
    // The wizard's choices in its order (browsers, Netscape, Opera); the browsers' default
    // profiles are taken without asking when they are found.
    void RunWizardImports(const TWizardImports& choice);

    // Dialogs and message boxes; tests replace them. An empty answer is Cancel.
    std::function<QString(const QString& title, const QString& start)> ChooseFolder;
    std::function<QString(const QString& title, const QString& start, const QString& filter)> ChooseFile;
    std::function<void(QMessageBox::Icon, const QString&)> Message;

private:
    // The folder the import dialogs start in: the one last imported from, else the home folder.
    QString startFolder() const;
    // Remembers the folder of `chosen` (a file, or a folder itself) for the next import.
    void rememberFolder(const QString& chosen, bool isFolder) const;
    // Runs `import` with the views detached, then shows and reports what it did.
    bool run(const std::function<TImportResult()>& import);
    bool importBrowser(TImportKind kind, const std::string& found, bool ask);
    // The HTML reading on a worker thread, with Cancel and Esc.
    bool readPage(const std::string& path, bool onlyLinks, std::vector<TPageLink>& links, bool& prepared,
                  std::string& error);

    TMainForm* m_form;
    TSessionViews* m_views;
    TSessionCommands* m_session;
};
