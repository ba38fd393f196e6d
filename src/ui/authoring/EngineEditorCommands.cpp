// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/authoring/EngineEditorCommands.h"

#include <QAction>

#include "ui/authoring/vtedit.h"
#include "ui/shell/MainForm.h"

TEngineEditorCommands::TEngineEditorCommands(TMainForm* form) : QObject(form), m_form(form) {
    QAction* a = m_form->Action(QStringLiteral("actAddEngine"));
    a->setEnabled(true);
    connect(a, &QAction::triggered, this, &TEngineEditorCommands::RunEngineEditor);
}

TEngineEditorCommands::~TEngineEditorCommands() {
    delete m_editor; // a top-level window of its own: it does not go with the main window by itself
}

TfrmVTEdit* TEngineEditorCommands::Editor() const {
    return m_editor;
}

void TEngineEditorCommands::RunEngineEditor() {
    if (!m_editor) {
        m_editor = new TfrmVTEdit(m_form->UserDataPath(), m_form->Opts, Prompts);
        m_editor->setWindowIcon(m_form->windowIcon());
        m_editor->showMaximized();
    }
    m_editor->show();
    m_editor->raise();
    m_editor->activateWindow();
}
