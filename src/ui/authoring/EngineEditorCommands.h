// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's "Search engine analyzer" command: one engine editor window at most.

#include <QObject>
#include <QPointer>

#include "ui/authoring/AuthoringPrompts.h"
#include "ui/shell/MainForm.h"

class TfrmVTEdit;

class TEngineEditorCommands : public QObject, public TCloseGuard {
    Q_OBJECT
public:
    explicit TEngineEditorCommands(TMainForm* form);
    ~TEngineEditorCommands() override;

    // Creates the editor when none exists and shows it, not modally.
    void RunEngineEditor();
    TfrmVTEdit* Editor() const;
    // The main window closes: the engine editor's unsaved changes are asked about (a download
    // under way refuses), or kept for recovery when nobody can answer.
    bool ConfirmClose(bool mustClose) override;
    // The dialogs the editor asks through; window tests answer them.
    TAuthoringPrompts Prompts = TAuthoringPrompts::Standard();

private:
    TMainForm* m_form;
    QPointer<TfrmVTEdit> m_editor;
};
