// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's authoring commands: "Category editor" (one editor window at most) and
// "Install new package ...", and the installation of a package named on the command line.

#include <QObject>
#include <QPointer>
#include <functional>

#include "ui/authoring/AuthoringPrompts.h"
#include "ui/shell/MainForm.h"

class TfmCatEditor;

class TAuthoringCommands : public QObject, public TCloseGuard {
    Q_OBJECT
public:
    explicit TAuthoringCommands(TMainForm* form);
    ~TAuthoringCommands() override;

    // Creates the category editor when none exists and shows it, not modally.
    void RunCategoryEditor();
    // Asks for a package file and installs it.
    void InstallNewPackage();
    // Installs the package at `path`; true when installed.
    bool InstallPackage(const QString& path);

    TfmCatEditor* Editor() const;
    // The main window closes: the category editor's unsaved changes are asked about, or kept for
    // recovery when nobody can answer.
    bool ConfirmClose(bool mustClose) override;
    // The dialogs the commands ask through; window tests answer them.
    TAuthoringPrompts Prompts = TAuthoringPrompts::Standard();

signals:
    // A package brought categories: the categories bar is to be filled again (while there is
    // no bar customization).
    void categoriesChanged();

private:
    TMainForm* m_form;
    QPointer<TfmCatEditor> m_editor;
};
