// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Link validation from the windows: "Links in selected folders", "All links in session",
// "Records with unreachable links" and the validation that follows a search when the settings ask
// for it. A validation shows itself in the status bar's progress mode; the Cancel panel and Esc end
// it at once, keeping what was checked.

#include <QMessageBox>
#include <QObject>
#include <functional>
#include <string>
#include <vector>

class TMainForm;
class TSessionNode;
class TSessionViews;
class TValidationRun;

class TValidationCommands : public QObject {
    Q_OBJECT
public:
    TValidationCommands(TMainForm* form, TSessionViews* views);

    // Validates the records of the folders selected in the folders view.
    void ValidateLinks();
    // The follow-up of a search that added records: its folder is selected and validated.
    void ValidateAfterSearch(TSessionNode* folder);
    // Selects every folder and validates them all.
    void ValidateAllLinks();
    // Deletes the records whose links are unreachable; a user's command reports the number.
    int DeleteUnreachable(bool askedByUser);
    bool Running() const { return m_run != nullptr; }

    // Message boxes; tests replace it.
    std::function<void(QMessageBox::Icon, const QString&)> Message;
    // A file of certificate authorities trusted besides the system's (tests use their own CA).
    std::string CaFile;

signals:
    // A validation ended (also one that was cancelled).
    void ValidationEnded();
    // Records changed (states, sizes, moved links, purged records).
    void sessionChanged();

private:
    // Validates `folders` (in order); the search's follow-up comes here while its busy flag is set.
    void validateFolders(const std::vector<TSessionNode*>& folders);
    std::vector<TSessionNode*> selectedFolders() const;

    TMainForm* m_form;
    TSessionViews* m_views;
    TValidationRun* m_run = nullptr;
};
