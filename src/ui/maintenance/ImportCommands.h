// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The import commands of the main window: favourites, Opera hotlists, HTML and Netscape files,
// Firefox and Chromium bookmarks. Each asks for its file or folder, adds the folders to the open
// session and its views, writes its log line and tells of a failure or of files passed over.

#include <QMessageBox>
#include <QObject>
#include <functional>
#include <memory>

#include "core/maintenance/ImportUnit.h"

class TMainForm;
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
    TImportCommands(TMainForm* form, TSessionViews* views);
    ~TImportCommands() override;

    // True when something was imported (for a page: when its reading started; PageImportEnded
    // follows). An empty `path` asks for the folder or file.
    bool ImportFavorites(const QString& folder = {});
    bool ImportOpera(const QString& path = {});
    // HtmlWithDescriptions, HtmlLinks or Netscape: the page is read on a worker thread, with
    // Cancel and Esc.
    bool ImportHtml(TImportKind kind, const QString& path = {});
    bool ImportFirefox();
    bool ImportChromium();
    // Every import the program has, in the order the wizard offers them.
    std::vector<TWizardImport> WizardImports() const;
    // Runs one import the wizard offered: one whose default file was found reads it without
    // asking, the others ask for theirs.
    void RunWizardImport(const TWizardImport& chosen);

    // The dialogs and message boxes of the imports; tests answer them. An empty answer is Cancel.
    struct TPrompts {
        std::function<QString(const QString& title, const QString& start)> ChooseFolder;
        std::function<QString(const QString& title, const QString& start, const QString& filter)> ChooseFile;
        std::function<void(QMessageBox::Icon, const QString&)> Message;
    };
    TPrompts Prompts;

signals:
    // Folders or links were added to the session.
    void sessionChanged();
    // The import of a page (ImportHtml) is over; `added` tells whether something was imported.
    void PageImportEnded(bool added);

private:
    struct TPageRead;
    // The folder the import dialogs start in: the one last imported from, else the home folder.
    QString startFolder() const;
    // Remembers the folder of `chosen` (a file, or a folder itself) for the next import.
    void rememberFolder(const QString& chosen, bool isFolder) const;
    // Runs `import` with the views detached, then shows and reports what it did.
    bool run(const std::function<TImportResult()>& import);
    bool importBrowser(TImportKind kind, const std::string& found, bool ask);
    // The HTML reading on a worker thread, with Cancel and Esc; pageRead follows.
    void startPageRead(const std::string& path, TImportKind kind);
    void pageRead();

    TMainForm* m_form;
    TSessionViews* m_views;
    std::unique_ptr<TPageRead> m_read; // the page being read
};
