// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The interface-language component. Language files are plain UTF-8 text in the folder
// "LNG" of the data folder, one per language:
//
//   [Language]            Name (the file's language, as the settings know it), DisplayName and
//                         Plural, the rule that picks a plural form (see core/shell/PluralRule.h)
//   [Texts]               numbered texts: 273=No search engines ...
//   [TMainForm]           window texts by property: actNew.Caption=..., actNew.Hint=...
//
// Values may hold \n, \r, \t and \\. Numbered texts use %s and %d for their arguments; a text
// that counts lists its plural forms separated by "|" ("%d record|%d records").
// The native language is English: its window texts are the ones the windows are built
// with, so switching back to English restores them.

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "core/shell/PluralRule.h"

class QWidget;
class QFormLayout;
class QDialogButtonBox;
class QTranslator;

struct TLanguageFile {
    QString Name;
    QString DisplayName;
    TPluralRule Plural; // English's rule when the file gives none
    // The single-byte charset older text files of the language were written in
    // ("windows-1251"); empty: none named.
    QString LegacyCharset;
    QHash<int, QString> Texts;
    // section (window object name) -> key ("object.Property") -> value
    QHash<QString, QHash<QString, QString>> Windows;
};

// Parses the text of one language file. Unknown lines are skipped; never fails.
TLanguageFile ParseLanguageFile(const QString& text);
bool LoadLanguageFile(const QString& path, TLanguageFile& out);

class TLangManager : public QObject {
    Q_OBJECT
public:
    static TLangManager& instance();

    static QString NativeLanguage() { return QStringLiteral("English"); }

    // Reads the names of the languages in `folder`; selects the native language.
    void SetFolder(const QString& folder);
    QString Folder() const { return m_folder; }

    // Available languages by name, the native one first, the others in name order.
    QStringList AvailableLanguages() const;
    QString DisplayName(const QString& language) const;
    QString CurrentLanguage() const { return m_current.Name; }
    QString CurrentLegacyCharset() const { return m_current.LegacyCharset; }
    int CurrentIndex() const { return AvailableLanguages().indexOf(m_current.Name); }

    // Loads the language and retranslates every registered window. False (nothing
    // changes) when the language is unknown.
    bool SelectLanguage(const QString& name);
    bool SelectLanguageIndex(int index);

    // Numbered text: the current language's, else the native one's, else
    // "undefined language string".
    QString Text(int number) const;
    // The plural form of numbered text `number` for the count n, by the rule of the language
    // the text comes from.
    QString Plural(int number, long long n) const;

    // The language whose file matches a locale's language code ("ru"), else the native one.
    QString LanguageForCode(const QString& code) const;

    // Translates `window` now and on every later switch, then runs `afterTranslation`.
    // The window's object name names its section in the language files.
    void RegisterWindow(QWidget* window, std::function<void()> afterTranslation = {});
    void TranslateWindow(QWidget* window);

    // Every translatable "object.Property" of a window with its current (native) text:
    // what a translator has to cover.
    static QMap<QString, QString> WindowTexts(QWidget* window);

signals:
    void languageChanged();

private:
    TLangManager();
    ~TLangManager() override;
    // Qt's own texts (standard buttons, context menus) in the language, when Qt has them.
    void loadQtTranslations(const QLocale& locale);
    struct Registered {
        QPointer<QWidget> window;
        std::function<void()> afterTranslation;
    };
    QString m_folder;
    QMap<QString, QString> m_files; // name -> path
    QMap<QString, QString> m_displayNames;
    TLanguageFile m_native;
    TLanguageFile m_current;
    std::vector<Registered> m_windows;
    std::unique_ptr<QTranslator> m_qtTranslator;
};

// Rows of a form label their fields with unnamed labels: naming each after its field
// ("lbl_" + the field's name) lets the language files reach them.
void NameFormLabels(QFormLayout* form);
// The standard buttons of a button box get the names btnOK and btnCancel for the same reason.
void NameDialogButtons(QDialogButtonBox* buttons);

// Interface text N in the current language.
QString LangText(int number);

// Fills %s and %d (and %%) of a numbered text with the arguments in order, as the
// language files write them. Missing arguments leave their place empty.
QString FormatText(const QString& format, const QVariantList& args);
inline QString LangFormat(int number, const QVariantList& args) {
    return FormatText(LangText(number), args);
}
// The plural form of text N for the count n, filled with the arguments.
inline QString LangPlural(int number, long long n, const QVariantList& args) {
    return FormatText(TLangManager::instance().Plural(number, n), args);
}
