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

// An import the first-start wizard offers: its command, and the file or folder it reads by
// default, found below the home folder (empty: none was found).
struct TWizardImport {
    TImportKind Kind;
    const char* Command;
    std::string Found;
};

// The message that tells how many links an import left out and of which kinds, in the
// interface language.
QString LeftOutLinksText(const TLeftOutLinks& leftOut);

class TImportCommands : public QObject {
    Q_OBJECT
public:
    TImportCommands(TMainForm* form, TSessionViews* views, TSessionCommands* session);

    // True when something was imported. An empty `path` asks for the folder or file.
    bool ImportFavorites(const QString& folder = {});
    bool ImportOpera(const QString& path = {});
    bool ImportHtml(TImportKind kind,
                    const QString& path = {}); // HtmlWithDescriptions, HtmlLinks or Netscape
    bool ImportFirefox();
    bool ImportChromium();
    // Every import the program has, in the order the wizard runs them.
    std::vector<TWizardImport> WizardImports() const;
    // Runs the chosen imports in that order; one whose default file was found reads it without
    // asking, the others ask for theirs.
    void RunWizardImports(const std::vector<TImportKind>& chosen);

    // Dialogs and message boxes; tests replace them. An empty answer is Cancel.
    std::function<QString(const QString& title, const QString& start)> ChooseFolder;
    std::function<QString(const QString& title, const QString& start, const QString& filter)> ChooseFile;
    std::function<void(QMessageBox::Icon, const QString&)> Message;

private:
    // Runs `import` with the views detached, then shows and reports what it did.
    bool run(const std::function<TImportResult()>& import);
    bool importBrowser(TImportKind kind, const std::string& found, bool ask);
    // The HTML reading on a worker thread, with Cancel and Esc.
    bool readPage(const std::string& path, bool onlyLinks, std::vector<TPageLink>& links, bool& prepared,
                  std::string& error, TLeftOutLinks& leftOut);

    TMainForm* m_form;
    TSessionViews* m_views;
    TSessionCommands* m_session;
};
