// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/search/Speller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>
#include <hunspell.h>
#include <map>

#include "core/shell/FileUtil.h"
#include "core/shell/TextCodec.h"

namespace {
// Language identifiers of the dictionaries commonly installed.
const std::map<QString, int>& KnownIds() {
    // The table is built once, on the first call, and kept for the program's lifetime. Lookup is
    // exact and case-sensitive: "en_US" gives 1033, while "en_us" or a bare "en" finds no entry.
    static const std::map<QString, int> ids = {
        {QStringLiteral("ar"), 1025},    {QStringLiteral("bg_BG"), 1026}, {QStringLiteral("ca_ES"), 1027},
        {QStringLiteral("cs_CZ"), 1029}, {QStringLiteral("da_DK"), 1030}, {QStringLiteral("de_DE"), 1031},
        {QStringLiteral("el_GR"), 1032}, {QStringLiteral("en_US"), 1033}, {QStringLiteral("fi_FI"), 1035},
        {QStringLiteral("fr_FR"), 1036}, {QStringLiteral("he_IL"), 1037}, {QStringLiteral("hu_HU"), 1038},
        {QStringLiteral("is_IS"), 1039}, {QStringLiteral("it_IT"), 1040}, {QStringLiteral("nl_NL"), 1043},
        {QStringLiteral("nb_NO"), 1044}, {QStringLiteral("pl_PL"), 1045}, {QStringLiteral("pt_BR"), 1046},
        {QStringLiteral("ro_RO"), 1048}, {QStringLiteral("ru_RU"), 1049}, {QStringLiteral("hr_HR"), 1050},
        {QStringLiteral("sk_SK"), 1051}, {QStringLiteral("sv_SE"), 1053}, {QStringLiteral("tr_TR"), 1055},
        {QStringLiteral("uk_UA"), 1058}, {QStringLiteral("be_BY"), 1059}, {QStringLiteral("sl_SI"), 1060},
        {QStringLiteral("et_EE"), 1061}, {QStringLiteral("lv_LV"), 1062}, {QStringLiteral("lt_LT"), 1063},
        {QStringLiteral("de_CH"), 2055}, {QStringLiteral("en_GB"), 2057}, {QStringLiteral("pt_PT"), 2070},
        {QStringLiteral("sr_RS"), 2074}, {QStringLiteral("es_ES"), 3082}, {QStringLiteral("en_AU"), 3081},
        {QStringLiteral("en_CA"), 4105}, {QStringLiteral("de_AT"), 3079}, {QStringLiteral("fr_CA"), 3084},
    };
    return ids;
}

// The folders come in search order: each part of $DICPATH (split on ':', empty parts dropped),
// then the user's folder, then the system folders. InstalledSpellLanguages keeps the first
// dictionary it meets for an identifier, so an earlier folder shadows a later one.
QStringList DictionaryFolders() {
    QStringList folders;
    for (const QString& p : qEnvironmentVariable("DICPATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << p;
    folders << QDir::homePath() + QStringLiteral("/.local/share/hunspell")
            << QStringLiteral("/usr/share/hunspell") << QStringLiteral("/usr/share/myspell")
            << QStringLiteral("/usr/share/myspell/dicts");
    return folders;
}
} // namespace

// Only '-' is turned into '_', so "en-US" finds the same entry as "en_US". Any other name missing
// from the table yields 0, which the callers treat as "no language".
int SpellLanguageId(const QString& locale) {
    QString name = locale;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const auto& ids = KnownIds();
    if (auto it = ids.find(name); it != ids.end())
        return it->second;
    return 0;
}

std::vector<TSpellLanguage> InstalledSpellLanguages() {
    // The map is keyed by identifier, so a second dictionary of the same language is dropped and
    // the result comes out sorted by identifier.
    std::map<int, TSpellLanguage> found;
    for (const QString& folder : DictionaryFolders()) {
        const QDir dir(folder);
        for (const QFileInfo& dic : dir.entryInfoList({QStringLiteral("*.dic")}, QDir::Files)) {
            // completeBaseName drops only the last suffix, so "en_US.dic" pairs with "en_US.aff".
            // A name such as "de_DE_frami" is not in the table and is skipped.
            const QString aff = dir.filePath(dic.completeBaseName() + QStringLiteral(".aff"));
            const int id = SpellLanguageId(dic.completeBaseName());
            // A dictionary is taken only when its name has an identifier, its .aff file lies
            // beside it and no earlier folder gave the same identifier.
            if (!id || !QFileInfo::exists(aff) || found.count(id))
                continue;
            TSpellLanguage lang;
            lang.Id = id;
            lang.Locale = dic.completeBaseName();
            const QLocale locale(lang.Locale);
            // The shown name is the locale's language and territory, each in that language, e.g.
            // "de_AT" shows both in German.
            lang.DisplayName = locale.nativeLanguageName() + QStringLiteral(" (") +
                               locale.nativeTerritoryName() + QStringLiteral(")");
            lang.AffPath = aff;
            lang.DicPath = dic.absoluteFilePath();
            found[id] = lang;
        }
    }
    std::vector<TSpellLanguage> out;
    for (auto& [id, lang] : found)
        out.push_back(lang);
    return out;
}

// A word is a maximal run of letters and combining marks; an apostrophe counts only between two
// letters. Example: "don't stop" gives {0,5} and {6,4}; in "'ok'" the outer quotes are left out,
// giving {1,2}.
std::vector<TTextWord> SplitWords(const QString& text) {
    std::vector<TTextWord> words;
    int i = 0;
    const int n = static_cast<int>(text.size());
    auto inWord = [&](int k) {
        const QChar c = text[k];
        return c.isLetter() || c.isMark() ||
               (c == QLatin1Char('\'') && k > 0 && k + 1 < n && text[k - 1].isLetter() &&
                text[k + 1].isLetter());
    };
    while (i < n) {
        if (!inWord(i)) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < n && inWord(i))
            ++i;
        words.push_back({start, i - start});
    }
    return words;
}

struct TSpeller::Impl {
    Hunhandle* handle = nullptr;
    // Stays true when the dictionary names no encoding or names UTF-8; Hunspell then takes and
    // returns UTF-8 bytes.
    bool utf8 = true;
    QByteArray encoding;

    // Words go to Hunspell in the dictionary's own encoding. When Qt knows no codec of that name,
    // Latin-1 is used instead.
    QByteArray encode(const QString& s) const {
        if (utf8)
            return s.toUtf8();
        QStringEncoder enc(encoding.constData());
        return enc.isValid() ? QByteArray(enc(s)) : s.toLatin1();
    }
    // The reverse of encode, used for the suggestion strings Hunspell returns.
    QString decode(const char* s) const {
        if (utf8)
            return QString::fromUtf8(s);
        QStringDecoder dec(encoding.constData());
        return dec.isValid() ? QString(dec(QByteArray(s))) : QString::fromLatin1(s);
    }
    ~Impl() {
        if (handle)
            Hunspell_destroy(handle);
    }
};

TSpeller::TSpeller() : m(std::make_unique<Impl>()) {}
TSpeller::~TSpeller() = default;

bool TSpeller::Open(int languageId, const QString& customDictionary) {
    // A fresh Impl destroys the handle of any earlier Open first. A failed Open therefore leaves
    // the speller closed instead of still on the old language.
    m = std::make_unique<Impl>();
    m_customDic = customDictionary;
    m_error.clear();
    for (const TSpellLanguage& lang : InstalledSpellLanguages()) {
        if (lang.Id != languageId)
            continue;
        m->handle = Hunspell_create(QFile::encodeName(lang.AffPath).constData(),
                                    QFile::encodeName(lang.DicPath).constData());
        break;
    }
    // Either no installed dictionary has this identifier, or Hunspell_create returned null.
    if (!m->handle) {
        m_error = QStringLiteral("No spelling dictionary is installed for the language %1.").arg(languageId);
        return false;
    }
    // Uppercased so that "utf-8" and "UTF-8" compare equal.
    m->encoding = QByteArray(Hunspell_get_dic_encoding(m->handle)).toUpper();
    m->utf8 = m->encoding.isEmpty() || m->encoding == "UTF-8" || m->encoding == "UTF8";
    // The list is read as UTF-8, one word per line, each trimmed, blank lines skipped. A file that
    // cannot be opened is passed over, and Open still succeeds.
    if (!customDictionary.isEmpty()) {
        QFile file(customDictionary);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                const QString word = QString::fromUtf8(line).trimmed();
                if (!word.isEmpty())
                    Hunspell_add(m->handle, m->encode(word).constData());
            }
        }
    }
    return true;
}

bool TSpeller::IsOpen() const {
    return m->handle != nullptr;
}

bool TSpeller::Check(const QString& word) const {
    // With no dictionary every word passes, so nothing gets flagged.
    if (!m->handle)
        return true;
    return Hunspell_spell(m->handle, m->encode(word).constData()) != 0;
}

QStringList TSpeller::Suggest(const QString& word) const {
    QStringList out;
    if (!m->handle)
        return out;
    char** list = nullptr;
    // Hunspell allocates the list. It is released with the same handle and count once every string
    // has been decoded.
    const int n = Hunspell_suggest(m->handle, &list, m->encode(word).constData());
    for (int i = 0; i < n; ++i)
        out << m->decode(list[i]);
    if (list)
        Hunspell_free_list(m->handle, &list, n);
    return out;
}

bool TSpeller::AddToCustomDictionary(const QString& word) {
    // The word is accepted in memory first, so it stops being flagged even if writing the file
    // fails below.
    if (m->handle)
        Hunspell_add(m->handle, m->encode(word).constData());
    if (m_customDic.isEmpty())
        return true;
    // A dictionary that exists but cannot be read is not replaced by the one new word.
    const std::string path = QStringToBytes(m_customDic);
    std::string content, why;
    // A missing file starts from empty content. An existing file is read whole so the word is
    // appended to it; a read failure stops here and sets Error().
    if (QFileInfo::exists(m_customDic) && !ReadWholeFile(path, content, &why)) {
        m_error = m_customDic + QStringLiteral(": ") + QString::fromStdString(why);
        return false;
    }
    // Example: content "alpha" with no final newline becomes "alpha\nbeta\n" after adding "beta".
    if (!content.empty() && content.back() != '\n')
        content += '\n';
    // Written as UTF-8, the encoding Open reads the list in.
    content += word.toStdString() + '\n';
    if (!WriteFileAtomic(path, content, &why)) {
        m_error = m_customDic + QStringLiteral(": ") + QString::fromStdString(why);
        return false;
    }
    return true;
}
