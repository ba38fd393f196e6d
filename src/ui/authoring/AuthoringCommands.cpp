// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/authoring/AuthoringCommands.h"

#include <QAction>

#include "core/shell/AppPaths.h"
#include "core/shell/TextCodec.h"
#include "ui/authoring/EditorRecovery.h"
#include "ui/authoring/PackInstall.h"
#include "ui/authoring/vtcated.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/OperationState.h"

// Each named action of the main window is switched on and wired to its handler here; the commands
// are idle until this object is built.
TAuthoringCommands::TAuthoringCommands(TMainForm* form) : QObject(form), m_form(form) {
    auto bind = [this](const char* name, void (TAuthoringCommands::*handler)()) {
        QAction* a = m_form->Action(QLatin1String(name));
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, handler);
    };
    bind("actRunCatEditor", &TAuthoringCommands::RunCategoryEditor);
    bind("actInstallPackage", &TAuthoringCommands::InstallNewPackage);
}

TAuthoringCommands::~TAuthoringCommands() {
    delete m_editor; // a top-level window of its own: it does not go with the main window by itself
}

// May be null: closing the editor window deletes it, and the guarded pointer then reads null.
TfmCatEditor* TAuthoringCommands::Editor() const {
    return m_editor;
}

// Called while the main window closes; true lets the close go on.
bool TAuthoringCommands::ConfirmClose(bool mustClose) {
    if (!m_editor)
        return true;
    // A plain pointer taken from the guarded one, so the lambdas below capture the editor as it is
    // now.
    TfmCatEditor* editor = m_editor;
    TEditorWork work;
    work.Modified = editor->Modified();
    work.Stem = QStringLiteral("category");
    work.Extension = QStringLiteral(".vnc");
    // Used only when the edits are kept for recovery instead of being asked about.
    work.WriteCopy = [editor](const QString& path, std::string* error) {
        return editor->WriteCopy(path, error);
    };
    // The editor is shown and raised first so the user sees which window asks before its save
    // question appears.
    work.AskSaveChanges = [editor] {
        editor->show();
        editor->raise();
        return editor->AskSaveChanges();
    };
    // With no unsaved changes this gives true at once; with mustClose the work is kept and true is
    // returned.
    return ConfirmEditorClose(m_form, work, mustClose);
}

// Only one editor exists at a time: a second call brings the existing window forward instead of
// building another.
void TAuthoringCommands::RunCategoryEditor() {
    if (!m_editor) {
        m_editor = new TfmCatEditor(m_form->UserDataPath(), Prompts);
        // Closing the window deletes the editor, which clears m_editor, so the next call builds a
        // fresh one.
        m_editor->setAttribute(Qt::WA_DeleteOnClose);
        m_editor->setWindowIcon(m_form->windowIcon());
    }
    m_editor->show();
    m_editor->raise();
    m_editor->activateWindow();
}

// The dialog is asked for one file only, so the list holds at most one name; cancelling gives an
// empty list and installs nothing.
void TAuthoringCommands::InstallNewPackage() {
    const QStringList files =
        Prompts.OpenFiles(m_form, LangText(1772), BytesToQString(DialogStartFolder(m_form->Opts.LastDir)),
                          LangText(1767), false);
    if (!files.isEmpty())
        InstallPackage(files.first());
}

bool TAuthoringCommands::InstallPackage(const QString& path) {
    TInstallerHooks hooks;
    // The categories-bar customization, once it works; until then the bar is refilled.
    QAction* customize = m_form->Action(QStringLiteral("actCustomizeCats"));
    // The bar customization is handed over only when its action exists and is enabled; otherwise
    // the installer has only RefreshBar.
    if (customize && customize->isEnabled())
        hooks.CustomizeBar = [customize] { customize->trigger(); };
    hooks.RefreshBar = [this] { emit categoriesChanged(); };
    // The views stay marked busy for the whole install: the scope ends when this function returns.
    const TOperationState::TScope busy = m_form->Operations().BeginViewsBusy();
    return RunPackageInstaller(m_form, m_form->UserDataPath(), path, Prompts, hooks);
}
