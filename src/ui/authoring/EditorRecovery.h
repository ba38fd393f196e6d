// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The close question for the editor windows. When the main window closes, an editor with unsaved
// changes asks as its own window would (Cancel keeps the program open). When the program must end
// without asking (the end of the desktop session, a termination signal), the editor's work is
// written to a new file of the recovery folder, as the unsaved session is, and the log says where.

#include <QMessageBox>
#include <QString>
#include <functional>
#include <string>

class TMainForm;

struct TEditorWork {
    bool Modified = false;
    QString Stem;      // "category", "engine": the start of the kept file's name
    QString Extension; // ".vnc", ".vse"
    // Writes the work as it stands to `path` without asking; false with `error` set.
    std::function<bool(const QString& path, std::string* error)> WriteCopy;
    // Asks Yes, No or Cancel (Yes saves first; a failed save answers Cancel).
    std::function<QMessageBox::StandardButton()> AskSaveChanges;
};

// The answer of a close guard for one editor; `mustClose` as TCloseGuard::ConfirmClose has it.
bool ConfirmEditorClose(TMainForm* form, const TEditorWork& work, bool mustClose);

// Writes the work into the recovery folder; the path written, empty when it could not be.
QString KeepEditorWork(TMainForm* form, const TEditorWork& work);
