// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine editor's two small prompts: the control word to record a request with, and the
// keywords of a test run.

#include <QDialog>
#include <functional>

class QLineEdit;

// Asks for one control word. OK refuses anything but exactly one word, and a word that occurs
// in the excluded links (it would drop the results that carry it).
class TfmMacroKeyword : public QDialog {
    Q_OBJECT
public:
    TfmMacroKeyword(QWidget* parent, const QString& excludedLinksText);
    QString Word() const;
    QLineEdit* edKeywords = nullptr;

    // How the prompt reports a refused word; window tests read it.
    std::function<void(const QString& text)> OnRefused;

    void accept() override;

private:
    QString m_excludedLinks;
};

class TfrmAskKeywords : public QDialog {
    Q_OBJECT
public:
    TfrmAskKeywords(QWidget* parent, const QString& controlWord);
    QString Keywords() const;
    QLineEdit* edKeywords = nullptr;
};
