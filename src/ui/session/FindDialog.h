// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The find dialog of the records: search text, match case, whole word and direction. It
// stays open beside the main window; "Find next" (or Enter) asks for the next match.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    bool MatchCase() const;
    bool WholeWord() const;
    bool Down() const;

    QLineEdit* edFindText;
    QCheckBox* cbMatchCase;
    QCheckBox* cbWholeWord;
    QRadioButton* rbUp;
    QRadioButton* rbDown;
    QPushButton* btnFindNext;

signals:
    void findRequested();
};
