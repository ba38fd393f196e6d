// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/FindDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/shell/LangUnit.h"

// The dialog is not modal: it stays beside the main window, and Find next does not close it.
TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FindDlg"));
    setWindowTitle(QStringLiteral("Find"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    edFindText = new QLineEdit(this);
    edFindText->setObjectName(QStringLiteral("edFindText"));
    top->addRow(QStringLiteral("Find what:"), edFindText);
    layout->addLayout(top);

    auto* options = new QHBoxLayout;
    auto* checks = new QVBoxLayout;
    cbMatchCase = new QCheckBox(QStringLiteral("Match case"), this);
    cbMatchCase->setObjectName(QStringLiteral("cbMatchCase"));
    cbWholeWord = new QCheckBox(QStringLiteral("Whole word"), this);
    cbWholeWord->setObjectName(QStringLiteral("cbWholeWord"));
    checks->addWidget(cbMatchCase);
    checks->addWidget(cbWholeWord);
    options->addLayout(checks);
    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    direction->setObjectName(QStringLiteral("gbDirection"));
    auto* directionRow = new QHBoxLayout(direction);
    rbUp = new QRadioButton(QStringLiteral("Up"), direction);
    rbUp->setObjectName(QStringLiteral("rbUp"));
    rbDown = new QRadioButton(QStringLiteral("Down"), direction);
    rbDown->setObjectName(QStringLiteral("rbDown"));
    // Down is the starting direction, so Down() is true until the user picks Up.
    rbDown->setChecked(true);
    directionRow->addWidget(rbUp);
    directionRow->addWidget(rbDown);
    options->addWidget(direction);
    layout->addLayout(options);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // With ActionRole it is not an accept button: a click emits findRequested, and the dialog
    // stays open for the next search.
    btnFindNext = buttons->addButton(QStringLiteral("Find next"), QDialogButtonBox::ActionRole);
    btnFindNext->setObjectName(QStringLiteral("btnFindNext"));
    // As the default button it is pressed by Enter in the text edit.
    btnFindNext->setDefault(true);
    connect(btnFindNext, &QPushButton::clicked, this, &TFindDialog::findRequested);
    // Cancel rejects, which hides the dialog. Its widgets keep their values for the next show.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    NameFormLabels(top);
    NameDialogButtons(buttons);
    TLangManager::instance().RegisterWindow(this);
}

// The getters read the widgets at each call, so every search uses the settings as they are at that
// moment.
QString TFindDialog::FindText() const {
    return edFindText->text();
}

bool TFindDialog::MatchCase() const {
    return cbMatchCase->isChecked();
}

bool TFindDialog::WholeWord() const {
    return cbWholeWord->isChecked();
}

bool TFindDialog::Down() const {
    return rbDown->isChecked();
}
