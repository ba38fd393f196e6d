// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/search/SpellCheckWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/shell/LangUnit.h"
#include "ui/shell/ProductInfo.h"

// Builds a window that is not modal, so the search dialog stays usable while a word waits; every
// button answer ends in next(), which moves on to the next unknown word.
TfmSpellCheck::TfmSpellCheck(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfmSpellCheck"));
    setModal(false);
    setWindowTitle(LangText(354));
    setProperty("lngSkipCaption", true); // a numbered text
    m_message = LangText(355);

    m_lblContext = new QLabel(this);
    m_lblContext->setObjectName(QStringLiteral("lblContext"));
    // Rich text lets next() show the unknown word in bold red inside its context; next()
    // HTML-escapes the surrounding text so markup in the keywords shows literally.
    m_lblContext->setTextFormat(Qt::RichText);
    m_edWord = new QLineEdit(this);
    m_edWord->setObjectName(QStringLiteral("edWord"));
    m_edWord->setReadOnly(true);
    m_edChangeTo = new QLineEdit(this);
    m_edChangeTo->setObjectName(QStringLiteral("edChangeTo"));
    m_lbSuggestions = new QListWidget(this);
    m_lbSuggestions->setObjectName(QStringLiteral("lbSuggestions"));
    // Picking a suggestion copies it into the change-to field, so the Change button applies the
    // highlighted suggestion unless the user edits it; a double click applies it at once.
    connect(m_lbSuggestions, &QListWidget::currentTextChanged, m_edChangeTo, &QLineEdit::setText);
    connect(m_lbSuggestions, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { Change(item->text()); });

    m_btnChange = new QPushButton(QStringLiteral("&Change"), this);
    m_btnChange->setObjectName(QStringLiteral("btnChange"));
    // As default button, Change answers Enter.
    m_btnChange->setDefault(true);
    m_btnIgnore = new QPushButton(QStringLiteral("&Ignore"), this);
    m_btnIgnore->setObjectName(QStringLiteral("btnIgnore"));
    m_btnIgnoreAll = new QPushButton(QStringLiteral("Ignore a&ll"), this);
    m_btnIgnoreAll->setObjectName(QStringLiteral("btnIgnoreAll"));
    m_btnAdd = new QPushButton(QStringLiteral("&Add to custom dictionary"), this);
    m_btnAdd->setObjectName(QStringLiteral("btnAdd"));
    m_btnClose = new QPushButton(QStringLiteral("Close"), this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(m_btnChange, &QPushButton::clicked, this, [this] { Change(m_edChangeTo->text()); });
    connect(m_btnIgnore, &QPushButton::clicked, this, &TfmSpellCheck::Ignore);
    connect(m_btnIgnoreAll, &QPushButton::clicked, this, &TfmSpellCheck::IgnoreAll);
    connect(m_btnAdd, &QPushButton::clicked, this, &TfmSpellCheck::AddToDictionary);
    connect(m_btnClose, &QPushButton::clicked, this, &QWidget::close);

    // Each label names its field, for screen readers too.
    auto namedLabel = [this](const char* name, const QString& text, QWidget* field) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        label->setBuddy(field);
        return label;
    };
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_lblContext, 0, 0, 1, 2);
    grid->addWidget(namedLabel("lblWord", QStringLiteral("Not in dictionary:"), m_edWord), 1, 0);
    grid->addWidget(m_edWord, 2, 0);
    grid->addWidget(namedLabel("lblChangeTo", QStringLiteral("Change to:"), m_edChangeTo), 3, 0);
    grid->addWidget(m_edChangeTo, 4, 0);
    grid->addWidget(namedLabel("lblSuggestions", QStringLiteral("Suggestions:"), m_lbSuggestions), 5, 0);
    grid->addWidget(m_lbSuggestions, 6, 0);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_btnChange, m_btnIgnore, m_btnIgnoreAll, m_btnAdd, m_btnClose})
        buttons->addWidget(b);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1, 6, 1);
    resize(440, 300);
    TLangManager::instance().RegisterWindow(this);
}

// Opens the dictionary before touching any state, so a failed open leaves the previous run as it
// was. Ignored words are per run and cleared here. If the text holds no unknown word, next()
// finishes at once, so Finished is emitted before Start returns true.
bool TfmSpellCheck::Start(const QString& text, int languageId, const QString& customDictionary,
                          bool showMessage, const QString& message) {
    if (!m_speller.Open(languageId, customDictionary)) {
        QMessageBox::warning(parentWidget() ? parentWidget() : this, ProgramName(), m_speller.Error());
        return false;
    }
    m_text = text;
    m_from = 0;
    m_ignored.clear();
    m_showMessage = showMessage;
    m_message = message;
    next();
    return true;
}

QString TfmSpellCheck::CurrentWord() const {
    return m_waiting ? m_text.mid(m_word.Position, m_word.Length) : QString();
}

// Splits the whole current text again on each call, because Change may have altered it and moved
// later words. Words starting before m_from are skipped. For example, with "teh cat", replacing
// (0,3) with "the" sets m_from to 3, so the word at 0 is skipped and "cat" at 4 is checked next.
void TfmSpellCheck::next() {
    m_waiting = false;
    for (const TTextWord& w : SplitWords(m_text)) {
        if (w.Position < m_from)
            continue;
        const QString word = m_text.mid(w.Position, w.Length);
        if (m_ignored.contains(word) || m_speller.Check(word))
            continue;
        m_word = w;
        m_waiting = true;
        m_edWord->setText(word);
        m_lblContext->setText(m_text.left(w.Position).toHtmlEscaped() +
                              QStringLiteral("<b><font color=red>") + word.toHtmlEscaped() +
                              QStringLiteral("</font></b>") +
                              m_text.mid(w.Position + w.Length).toHtmlEscaped());
        m_lbSuggestions->clear();
        m_lbSuggestions->addItems(m_speller.Suggest(word));
        // Without suggestions, the change-to field gets the word itself, so Change with no edit
        // leaves the text as it was.
        if (m_lbSuggestions->count() > 0)
            m_lbSuggestions->setCurrentRow(0);
        else
            m_edChangeTo->setText(word);
        show();
        raise();
        m_edChangeTo->setFocus();
        return;
    }
    // No unknown word lies at or after m_from.
    finish();
}

// hide() sends no close event, so closeEvent does not emit a second Finished. The closing message
// shows only when it was asked for and is non-empty.
void TfmSpellCheck::finish() {
    hide();
    if (m_showMessage && !m_message.isEmpty())
        QMessageBox::information(parentWidget() ? parentWidget() : this, LangText(354), m_message);
    emit Finished(m_text);
}

void TfmSpellCheck::Change(const QString& replacement) {
    if (!m_waiting)
        return;
    const TTextWord w = m_word;
    m_text.replace(w.Position, w.Length, replacement);
    // Resuming after the replacement keeps the new text from being checked again. Corrected
    // carries the old position and length, so a receiver can make the same replacement in its own
    // copy, for example (0, 3, "the") for "teh".
    m_from = w.Position + static_cast<int>(replacement.size());
    emit Corrected(w.Position, w.Length, replacement);
    next();
}

void TfmSpellCheck::Ignore() {
    if (!m_waiting)
        return;
    // Resumes the search just after the word, leaving it unchanged in the text.
    m_from = m_word.Position + m_word.Length;
    next();
}

void TfmSpellCheck::IgnoreAll() {
    if (!m_waiting)
        return;
    // The word is skipped for the rest of this run wherever it occurs, by exact string match.
    m_ignored.insert(CurrentWord());
    Ignore();
}

void TfmSpellCheck::AddToDictionary() {
    if (!m_waiting)
        return;
    // A failed add warns the user but still moves on past the word.
    if (!m_speller.AddToCustomDictionary(CurrentWord()))
        QMessageBox::warning(this, ProgramName(), m_speller.Error());
    Ignore();
}

// Ending while a word waits emits Finished without the closing message. When nothing waits,
// finish() has already reported, so nothing more is emitted.
void TfmSpellCheck::closeEvent(QCloseEvent* event) {
    // Closing ends the check with the corrections made so far.
    if (m_waiting) {
        m_waiting = false;
        QDialog::closeEvent(event);
        emit Finished(m_text);
        return;
    }
    QDialog::closeEvent(event);
}
