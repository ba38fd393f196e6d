// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Options menu's preference pages, the first-start wizard and the customizations of the
// categories bar and of the two trees' columns.

#include <QList>
#include <QObject>
#include <functional>

#include "ui/options/MyDualListDlg.h"
#include "ui/options/OptionsDlg.h"
#include "ui/options/WizardUnit.h"

class QAction;
class QDialog;
class QTreeView;
class TMainForm;

class TOptionsCommands : public QObject {
    Q_OBJECT
public:
    explicit TOptionsCommands(TMainForm* form);

    // Shows the preferences on `page`; afterwards, whatever the answer, the window and its
    // views take the settings again.
    void ShowOptions(TfmOptions::TPage page);
    // The first-start wizard; remembers the imports chosen for RunChosenImports. Imports whose
    // commands do not work are not offered.
    void RunFirstStartWizard(const QList<TWizardImportOffer>& imports);
    // Runs the imports chosen in the wizard, once, each after the one before has ended: each is
    // told by importChosen.
    void RunChosenImports();

    void CustomizeCategories();
    void CustomizeColumns(QTreeView* tree);

    // How the windows are shown: modal by default; tests work the window and answer.
    std::function<int(QDialog&)> RunModal;
    // What starts at log-in: the running program.
    std::string Executable;

signals:
    // An import chosen in the wizard is to run now.
    void importChosen(QAction* chosen);
    // The categories' index changed: the categories bar is to be filled again.
    void categoriesChanged();

private:
    int runModal(QDialog& dialog);
    // The chooser with the captions both customizations share; `titleText` is its title's text.
    TDualListDialog newChooser(int titleText);
    // Starts the next chosen import once no operation goes on.
    void runNextImport();

    TMainForm* m_form;
    QList<QAction*> m_chosenImports;
};
