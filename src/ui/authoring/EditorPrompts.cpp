// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/authoring/EditorPrompts.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/shell/LangUnit.h"

TfmMacroKeyword::TfmMacroKeyword(QWidget* parent, const QString& excludedLinksText)
    : QDialog(parent), m_excludedLinks(excludedLinksText) {
    setObjectName(QStringLiteral("TfmMacroKeyword"));
    setWindowTitle(QStringLiteral("Enter control word"));
    auto* text = new QLabel(
        QStringLiteral("Enter only ONE control word using just one word.\nRecommended control words "
                       "(just double click them) :"),
        this);
    text->setObjectName(QStringLiteral("lblInfo"));
    auto* words = new QGridLayout;
    // Places the six suggestion buttons in a grid of two rows of three: the fifth word (n = 4)
    // goes to row 1, column 1.
    int n = 0;
    for (const char* word : {"Friendship", "programs", "people", "students", "books", "Sale"}) {
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("btnWord%1").arg(n + 1));
        button->setText(QLatin1String(word));
        button->setProperty("lngSkip", true); // suggested words, not texts of the window
        button->setAutoRaise(true);
        QFont font = button->font();
        font.setBold(true);
        font.setItalic(true);
        button->setFont(font);
        // A click only fills in the field; the user still confirms with OK.
        connect(button, &QToolButton::clicked, this, [this, button] { edKeywords->setText(button->text()); });
        words->addWidget(button, n / 3, n % 3);
        ++n;
    }
    edKeywords = new QLineEdit(this);
    edKeywords->setObjectName(QStringLiteral("edKeywords"));
    text->setBuddy(edKeywords);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    NameDialogButtons(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmMacroKeyword::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfmMacroKeyword::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(words);
    layout->addWidget(edKeywords);
    layout->addWidget(buttons);
    // The dialog keeps the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Default report of a refused word; tests replace it to read the message instead of a modal
    // box.
    OnRefused = [this](const QString& message) {
        QMessageBox::critical(this, windowTitle(), message, QMessageBox::Ok | QMessageBox::Cancel);
    };
    TLangManager::instance().RegisterWindow(this);
}

QString TfmMacroKeyword::Word() const {
    return edKeywords->text().trimmed();
}

// The field is first rewritten with its trimmed text, so what is checked is exactly what is shown.
void TfmMacroKeyword::accept() {
    edKeywords->setText(Word());
    static const QRegularExpression separators(QStringLiteral("[ ,.;]+"));
    // Spaces, commas, dots and semicolons separate words: "books, sale" gives two words and is
    // refused, while "books." gives one.
    const QStringList words = Word().split(separators, Qt::SkipEmptyParts);
    if (words.size() != 1) {
        OnRefused(LangText(1141));
        return;
    }
    // The whole trimmed text is searched for in the excluded-links text, letter case counting; a
    // match refuses the word.
    if (m_excludedLinks.contains(Word(), Qt::CaseSensitive)) {
        OnRefused(LangText(1139) + QLatin1Char('\n') + LangText(1140));
        return;
    }
    // On acceptance the word is also put on the clipboard before the dialog closes.
    QApplication::clipboard()->setText(Word());
    QDialog::accept();
}

TfrmAskKeywords::TfrmAskKeywords(QWidget* parent, const QString& controlWord) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmAskKeywords"));
    setWindowTitle(QStringLiteral("Script testing"));
    auto* text = new QLabel(QStringLiteral("Enter keywords to test search script for current search "
                                           "engine\nand then click on \"Go\" button."),
                            this);
    text->setObjectName(QStringLiteral("lblInfo"));
    // The control word is put in and selected, so typing replaces it at once.
    edKeywords = new QLineEdit(controlWord, this);
    edKeywords->setObjectName(QStringLiteral("edKeywords"));
    text->setBuddy(edKeywords);
    edKeywords->selectAll();
    edKeywords->setFocus();
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* go = buttons->addButton(QStringLiteral("Go"), QDialogButtonBox::AcceptRole);
    go->setObjectName(QStringLiteral("btnGo"));
    // Go is the default button, so Enter in the field runs the test.
    go->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(edKeywords);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    TLangManager::instance().RegisterWindow(this);
}

// Returned untrimmed, unlike the control word prompt.
QString TfrmAskKeywords::Keywords() const {
    return edKeywords->text();
}
