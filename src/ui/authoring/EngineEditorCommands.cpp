// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/authoring/EngineEditorCommands.h"

#include <QAction>

#include "core/engines/CategoryLibrary.h"
#include "core/shell/TextCodec.h"
#include "ui/authoring/EditorRecovery.h"
#include "ui/authoring/vtedit.h"
#include "ui/shell/MainForm.h"

// The command object is a child of the main window, so Qt deletes it with the form. The
// "actAddEngine" action is enabled here and opens or brings up the one editor.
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

// With no editor open there is nothing to ask about, so the main window may close.
bool TEngineEditorCommands::ConfirmClose(bool mustClose) {
    if (!m_editor)
        return true;
    TfrmVTEdit* editor = m_editor;
    TEditorWork work;
    work.Modified = editor->Modified();
    work.Stem = QStringLiteral("engine");
    work.Extension = QStringLiteral(".vse");
    // Writes the engine as the editor holds it now, with the main window's data file key, through
    // the free SaveEngineFile rather than the editor's own save.
    work.WriteCopy = [this, editor](const QString& path, std::string* error) {
        return ::SaveEngineFile(QStringToBytes(path), editor->EditedEngine(), m_form->Opts.DataFileKey,
                                error);
    };
    // A download under way answers Cancel without a question. A Yes whose save fails becomes
    // Cancel, so the main window stays open.
    work.AskSaveChanges = [editor] {
        editor->show();
        editor->raise();
        if (editor->Busy())
            return QMessageBox::Cancel;
        const QMessageBox::StandardButton answer = editor->AskSaveChanges();
        return answer == QMessageBox::Yes && !editor->SaveEngineFile() ? QMessageBox::Cancel : answer;
    };
    return ConfirmEditorClose(m_form, work, mustClose);
}

void TEngineEditorCommands::RunEngineEditor() {
    // m_editor is a QPointer, so it reads null once the editor window is destroyed and a fresh
    // editor is made. Only a newly made editor is shown maximized.
    if (!m_editor) {
        m_editor = new TfrmVTEdit(m_form->UserDataPath(), m_form->Opts, Prompts);
        m_editor->setWindowIcon(m_form->windowIcon());
        m_editor->showMaximized();
    }
    m_editor->show();
    m_editor->raise();
    m_editor->activateWindow();
}
