// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The password prompt, with an optional confirmation edit.

#include <QDialog>
#include <functional>

class QLineEdit;
class QWidget;

class TfrmAskPassw : public QDialog {
    Q_OBJECT
public:
    TfrmAskPassw(QWidget* parent, bool confirm, const QString& password);

    QString Password() const;
    QLineEdit* edPassword;
    QLineEdit* edConfirm;
    QWidget* pnlConfirm;
    // Shows the mismatch error; tests replace it.
    std::function<void(const QString&)> ShowError;

    void accept() override;
};

// Asks for a password; false on Cancel (the password then empty).
bool AskPassword(QWidget* parent, bool confirm, QString& password);
