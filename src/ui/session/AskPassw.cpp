// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/AskPassw.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include "ui/shell/LangUnit.h"
#include "ui/shell/ProductInfo.h"

// Only in confirm mode do both edits start with the given password. Otherwise it is not shown, and
// the edit starts empty.
TfrmAskPassw::TfrmAskPassw(QWidget* parent, bool confirm, const QString& password) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAskPassw"));
    setWindowTitle(QStringLiteral("Enter password"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    top->addRow(QStringLiteral("Enter password:"), edPassword);
    layout->addLayout(top);
    pnlConfirm = new QWidget(this);
    pnlConfirm->setObjectName(QStringLiteral("pnlConfirm"));
    auto* confirmRow = new QFormLayout(pnlConfirm);
    confirmRow->setContentsMargins(0, 0, 0, 0);
    edConfirm = new QLineEdit(pnlConfirm);
    edConfirm->setObjectName(QStringLiteral("edConfirm"));
    edConfirm->setEchoMode(QLineEdit::Password);
    confirmRow->addRow(QStringLiteral("Confirm password:"), edConfirm);
    layout->addWidget(pnlConfirm);
    // Hiding the confirm panel also switches off the mismatch check in accept.
    pnlConfirm->setVisible(confirm);
    if (confirm) {
        edPassword->setText(password);
        edConfirm->setText(password);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Connected to the override, so OK goes through the mismatch check.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmAskPassw::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    NameFormLabels(top);
    NameFormLabels(confirmRow);
    NameDialogButtons(buttons);
    TLangManager::instance().RegisterWindow(this);
    // The default shows a modal critical box titled with the program name.
    ShowError = [this](const QString& text) { QMessageBox::critical(this, ProgramName(), text); };
}

QString TfrmAskPassw::Password() const {
    return edPassword->text();
}

void TfrmAskPassw::accept() {
    // On a mismatch the dialog stays open, with the focus back on the first edit.
    if (!pnlConfirm->isHidden() && edPassword->text() != edConfirm->text()) {
        ShowError(QStringLiteral("Password is not confirmed"));
        edPassword->setFocus();
        return;
    }
    QDialog::accept();
}

bool AskPassword(QWidget* parent, bool confirm, QString& password) {
    // exec blocks until the dialog closes. Cancel or the close box clears the caller's string; OK
    // stores the first edit's text.
    TfrmAskPassw dialog(parent, confirm, password);
    if (dialog.exec() != QDialog::Accepted) {
        password.clear();
        return false;
    }
    password = dialog.Password();
    return true;
}
