// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Link validation from the windows: "Links in selected folders", "All links in session",
// "Records with unreachable links" and the validation that follows a search when the settings ask
// for it. A validation shows itself in the status bar's progress mode; the Cancel panel and Esc end
// it at once, keeping what was checked.

#include <QMessageBox>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/maintenance/ValidationRun.h"
#include "ui/shell/OperationState.h"

class TMainForm;
class TSessionNode;
class TSessionViews;

class TValidationCommands : public QObject {
    Q_OBJECT
public:
    TValidationCommands(TMainForm* form, TSessionViews* views);
    ~TValidationCommands() override;

    // Validates the records of the folders selected in the folders view.
    void ValidateLinks();
    // The follow-up of a search that added records: its folder is selected and validated.
    void ValidateAfterSearch(TSessionNode* folder);
    // Selects every folder and validates them all.
    void ValidateAllLinks();
    // Deletes the records whose links are unreachable; a user's command reports the number.
    int DeleteUnreachable(bool askedByUser);
    bool Running() const { return m_run != nullptr; }
    // Validates `folders` (in order); ValidationEnded follows, also when nothing was to be checked.
    void ValidateFolders(const std::vector<TSessionNode*>& folders);

    // The message boxes of the validations; tests answer them.
    struct TPrompts {
        std::function<void(QMessageBox::Icon, const QString&)> Message;
    };
    TPrompts Prompts;
    // A file of certificate authorities trusted besides the system's (tests use their own CA).
    std::string CaFile;

signals:
    // A validation ended (also one that was cancelled).
    void ValidationEnded();
    // Records changed (states, sizes, moved links, purged records).
    void sessionChanged();

private:
    std::vector<TSessionNode*> selectedFolders() const;
    void showFolder(size_t index);
    void linkChecked(int job, const TLinkCheck& check);
    void runEnded();

    TMainForm* m_form;
    TSessionViews* m_views;
    // The run going on, the folders it checks and the one the status bar names, the verdicts.
    std::unique_ptr<TValidationRun> m_run;
    std::vector<TSessionNode*> m_folders;
    size_t m_shownFolder = 0;
    // Links checked so far: a cancelled run says how many were left.
    size_t m_reported = 0;
    std::unique_ptr<TSessionVerdicts> m_verdicts;
    QWidget* m_hadFocus = nullptr;
    // The results go into these records: commands that replace or clear the session wait.
    std::optional<TOperationState::TScope> m_busy;
};
