// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spell checker's window (not modal): it walks the words of a text, shows each word the
// dictionary does not know with suggestions, and reports every correction as position, length
// and new text.

#include <QDialog>
#include <QSet>

#include "ui/search/Speller.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TfmSpellCheck : public QDialog {
    Q_OBJECT
public:
    explicit TfmSpellCheck(QWidget* parent = nullptr);

    // Checks `text` in language `languageId`. False (with a message) when no dictionary for it
    // is installed. The window shows while a word waits for the user; Finished comes at the end.
    bool Start(const QString& text, int languageId, const QString& customDictionary, bool showMessage,
               const QString& message);
    QString Text() const { return m_text; }
    // The word waiting for the user (empty when none).
    QString CurrentWord() const;

    // The user's answers, also reachable from the buttons.
    void Change(const QString& replacement);
    void Ignore();
    void IgnoreAll();
    void AddToDictionary();

    QLineEdit* edWord() const { return m_edWord; }
    QLineEdit* edChangeTo() const { return m_edChangeTo; }
    QListWidget* lbSuggestions() const { return m_lbSuggestions; }

signals:
    void Corrected(int position, int length, const QString& newText);
    void Finished(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void next();
    void finish();

    TSpeller m_speller;
    QString m_text;
    int m_from = 0; // where the search for the next unknown word goes on
    TTextWord m_word;
    bool m_waiting = false;
    bool m_showMessage = false;
    QString m_message;
    QSet<QString> m_ignored;

    QLabel* m_lblContext;
    QLineEdit* m_edWord;
    QLineEdit* m_edChangeTo;
    QListWidget* m_lbSuggestions;
    QPushButton* m_btnChange;
    QPushButton* m_btnIgnore;
    QPushButton* m_btnIgnoreAll;
    QPushButton* m_btnAdd;
    QPushButton* m_btnClose;
};
