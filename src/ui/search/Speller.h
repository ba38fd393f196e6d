// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spell checker over Hunspell and the installed dictionaries. Languages are named by their
// identifiers (1033 English, 1049 Russian, ...); a custom dictionary is a plain word list, one
// word a line, that "Add to custom dictionary" appends to.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct TSpellLanguage {
    int Id = 0;          // language identifier
    QString Locale;      // dictionary name, "en_US"
    QString DisplayName; // the language's own name
    QString AffPath, DicPath;
};

// The identifier of a dictionary name ("en_US" 1033, "ru_RU" 1049, ...); 0 when unknown.
int SpellLanguageId(const QString& locale);
// Dictionaries found in the usual folders ($DICPATH, /usr/share/hunspell, /usr/share/myspell,
// ~/.local/share/hunspell), one per identifier, in identifier order. Dictionaries whose
// language has no identifier are left out.
std::vector<TSpellLanguage> InstalledSpellLanguages();

// A word of a text: its position and length in UTF-16 units.
struct TTextWord {
    int Position = 0;
    int Length = 0;
};
std::vector<TTextWord> SplitWords(const QString& text);

class TSpeller {
public:
    TSpeller();
    ~TSpeller();
    TSpeller(const TSpeller&) = delete;
    TSpeller& operator=(const TSpeller&) = delete;

    // Loads the dictionary of `languageId` and the custom dictionary (may be empty or missing).
    bool Open(int languageId, const QString& customDictionary);
    bool IsOpen() const;
    QString Error() const { return m_error; }

    bool Check(const QString& word) const;
    QStringList Suggest(const QString& word) const;
    // Accepts the word from now on; with a custom dictionary, also appends it to the file.
    bool AddToCustomDictionary(const QString& word);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
    QString m_customDic;
    QString m_error;
};
