// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The session properties dialog: statistics, description, author, comments and the
// password protection of the session.

#include <QDialog>
#include <functional>

#include "core/session/Records.h"
#include "core/shell/finderOptsUnit.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmSesInfo : public QDialog {
    Q_OBJECT
public:
    TfrmSesInfo(QWidget* parent, TSesEntry& properties, TFinderOpts& opts);

    void SetStatistics(const QStringList& lines);

    QPlainTextEdit* memStats;
    QLineEdit* edDescription;
    QLineEdit* edAuthor;
    QLineEdit* edURL;
    QPlainTextEdit* memComments;
    QCheckBox* cbxPasswProtected;
    QPushButton* btnSetPassw;
    QPushButton* btnSetAsDef;
    QPushButton* btnGoUrl;

    // The password prompt (tests replace it): confirm, prefill; false on Cancel.
    std::function<bool(QString& password)> AskForPassword;
    // Opens the author's address (tests replace it).
    std::function<void(const QString&)> OpenUrl;

    void accept() override;

private:
    void setPassword();
    TSesEntry& m_props;
    TFinderOpts& m_opts;
};
