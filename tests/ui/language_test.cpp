// SPDX-License-Identifier: GPL-3.0-or-later
// The interface-language component: the language files, numbered texts with their
// fallbacks, switching at run time, and the completeness of the shipped languages.

#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QTextBrowser>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <set>

#include "UiTestSupport.h"
#include "app/Startup.h"
#include "core/shell/DateUtil.h"
#include "core/shell/TextCodec.h"
#include "ui/search/EngineTexts.h"
#include "ui/search/SearchLogText.h"
#include "ui/shell/About.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/LoadSplash.h"
#include "ui/shell/LogForm.h"
#include "ui/shell/SessionModel.h"

namespace {
// Calls ResetLanguages on the test data both before and after each test. A language chosen in one
// test therefore cannot carry into the next through the single TLangManager instance that every
// test reaches.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLanguages(data); }
    void TearDown() override { ResetLanguages(data); }
    // Test data folder that supplies the shipped language files and the settings file path used by
    // the tests below.
    TestDataFolder data;
};

// Every interface text number the program's parts ask for.
std::vector<int> numberedTexts() {
    // The fixed numbers are completed by the loop below. The only caller checks each number on its
    // own, so the order of the list does not matter.
    std::vector<int> n = {
        273,  274,  275,  276,  277,  278,  279,  280,  282,  283,  284,  286,  287,  288,  289,  290,  291,
        292,  293,  294,  295,  296,  297,  298,  299,  300,  301,  302,  303,  304,  305,  306,  307,  308,
        309,  310,  311,  312,  313,  315,  316,  336,  337,  338,  354,  355,  356,  357,  358,  359,  360,
        503,  505,  544,  545,  546,  547,  548,  549,  550,  551,  554,  555,  556,  561,  562,  563,  564,
        702,  912,  913,  914,  915,  916,  917,  918,  980,  981,  982,  983,  985,  986,  987,  988,  989,
        990,  991,  992,  993,  994,  995,  996,  997,  998,  999,  1006, 1084, 1085, 1087, 1088, 1089, 1090,
        1091, 1092, 1106, 1121, 1122, 1123, 1139, 1140, 1141, 1155, 1282, 1283, 1284, 1285, 1286, 1287};
    // Adds the contiguous run 721 through 741 inclusive, which is 21 numbers. The run includes 728
    // and 735, which the switching test reads as tree column headers.
    for (int i = 721; i <= 741; ++i)
        n.push_back(i);
    return n;
}

// Wraps LoadLanguageFile in a non-fatal expectation. A missing or unreadable file fails the test
// with its path, yet the possibly empty TLanguageFile is still returned, so the later checks go on
// and report each missing text.
TLanguageFile load(const QString& path) {
    TLanguageFile f;
    EXPECT_TRUE(LoadLanguageFile(path, f)) << path.toStdString();
    return f;
}
} // namespace

TEST(LanguageFileTest, ParsesSectionsEscapesAndComments) {
    const TLanguageFile f = ParseLanguageFile(QStringLiteral(
        "; comment\r\n[Language]\r\nName=Test\r\nDisplayName=Тест\r\n[Texts]\r\n10=one\\ntwo\r\n11=a=b \r\n"
        "x=not a number\r\n# other comment\r\n[TWin]\r\nbtn.Caption=Go\\\\on\r\nbroken line\r\n"));
    EXPECT_EQ(f.Name, QStringLiteral("Test"));
    // The Cyrillic display name checks that the parser keeps non-ASCII text intact.
    EXPECT_EQ(f.DisplayName, QStringLiteral("Тест"));
    EXPECT_EQ(f.Texts.value(10), QStringLiteral("one\ntwo"));
    EXPECT_EQ(f.Texts.value(11), QStringLiteral("a=b ")) << "only the first = splits, trailing blanks stay";
    // A count of exactly 2 shows that the "x=" line was rejected. It was not stored under whatever
    // number a failed conversion would give.
    EXPECT_EQ(f.Texts.size(), 2);
    // The window key keeps its dot, and the doubled backslash in the file becomes a single one.
    EXPECT_EQ(f.Windows.value(QStringLiteral("TWin")).value(QStringLiteral("btn.Caption")),
              QStringLiteral("Go\\on"));
}

// FormatText fills printf-like codes in order from the argument list. %d and %s take the next
// argument, and %% becomes one percent sign. A code with no argument left becomes empty, a lone
// trailing % stays, and an unknown code such as %x is left as written.
TEST(LanguageFileTest, FormatFillsArgumentsInOrder) {
    struct Case {
        const char* format;
        QVariantList args;
        const char* expected;
    };
    const Case cases[] = {
        {"Delete %d selected record(s)?", {3}, "Delete 3 selected record(s)?"},
        {"Copy %d record(s) to \"%s\"?", {2, QStringLiteral("news")}, "Copy 2 record(s) to \"news\"?"},
        {"100%% sure", {}, "100% sure"},
        {"missing %s here", {}, "missing  here"},
        {"trailing %", {}, "trailing %"},
        {"%x stays", {1}, "%x stays"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatText(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected)) << c.format;
}

// Builds a throw-away language folder so the fallback order can be traced with known contents.
// English holds texts 1 and 2, and Pirate holds only 1. So text 1 comes from Pirate, text 2 falls
// back to English, and text 3, found in neither file, gets the fixed placeholder.
TEST_F(LanguageTest, NumberedTextsFallBackToEnglishThenToTheFixedText) {
    QTemporaryDir dir;
    // An ASSERT inside this void lambda returns only from the lambda. A failed open therefore
    // skips the write while the test goes on to fail at the later checks.
    auto write = [&](const char* name, const char* text) {
        QFile f(dir.path() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("English.lng", "[Language]\nName=English\n[Texts]\n1=one\n2=two\n");
    write("Pirate.lng", "[Language]\nName=Pirate\n[Texts]\n1=arr\n");
    TLangManager& lang = TLangManager::instance();
    lang.SetFolder(dir.path());
    // The list is built from the files in the folder. Both files appear, with English first.
    EXPECT_EQ(lang.AvailableLanguages(), (QStringList{QStringLiteral("English"), QStringLiteral("Pirate")}));
    ASSERT_TRUE(lang.SelectLanguage(QStringLiteral("Pirate")));
    EXPECT_EQ(LangText(1), QStringLiteral("arr"));
    EXPECT_EQ(LangText(2), QStringLiteral("two"));
    EXPECT_EQ(LangText(3), QStringLiteral("undefined language string"));
    // An unknown name is refused and leaves the current language as it was.
    EXPECT_FALSE(lang.SelectLanguage(QStringLiteral("Klingon")));
    EXPECT_EQ(lang.CurrentLanguage(), QStringLiteral("Pirate"));
}

// Checks both shipped files in three ways: every required number is present and not blank, every
// English number exists in Russian with matching arguments, and window sections match the real
// widgets in both directions.
TEST_F(LanguageTest, ShippedLanguagesAreComplete) {
    const TLanguageFile english = load(data.path(QStringLiteral("LNG/English.lng")));
    const TLanguageFile russian = load(data.path(QStringLiteral("LNG/Russian.lng")));
    for (int n : numberedTexts()) {
        // trimmed() makes a text of only blanks count as missing, the same as an absent key, for
        // which value() returns an empty string.
        EXPECT_FALSE(english.Texts.value(n).trimmed().isEmpty()) << "English lacks " << n;
        EXPECT_FALSE(russian.Texts.value(n).trimmed().isEmpty()) << "Russian lacks " << n;
    }
    for (auto it = english.Texts.begin(); it != english.Texts.end(); ++it) {
        EXPECT_TRUE(russian.Texts.contains(it.key())) << it.key();
        // Arguments must agree, or a translated message would lose or misplace them.
        auto args = [](const QString& s) {
            // Packs the placeholder counts into one number: ten times the count of %s plus the
            // count of %d. For example, "Copy %d record(s) to \"%s\"?" gives 11. Only the counts
            // are compared, not the order of the codes.
            return s.count(QStringLiteral("%s")) * 10 + s.count(QStringLiteral("%d"));
        };
        // Each plural form of either language takes the arguments of English's first.
        const QString english0 = PluralForms(it.value()).first();
        for (const QString& form : PluralForms(it.value()) + PluralForms(russian.Texts.value(it.key())))
            EXPECT_EQ(args(english0), args(form)) << it.key();
    }

    // Every window text has its Russian form, and every Russian entry names a real one.
    TestWindow w(data);
    TfmAbout about;
    TfrmLog logWindow(nullptr);
    for (QWidget* window : std::initializer_list<QWidget*>{w.form, &about, &logWindow}) {
        // WindowTexts maps each translatable text of a window's widgets by key. The Russian
        // section is looked up by the window's object name. value() gives an empty map for a
        // missing section, so every window text would then fail the first loop.
        const QMap<QString, QString> texts = TLangManager::WindowTexts(window);
        const auto section = russian.Windows.value(window->objectName());
        for (auto it = texts.begin(); it != texts.end(); ++it)
            EXPECT_TRUE(section.contains(it.key()))
                << window->objectName().toStdString() << ": " << it.key().toStdString();
        for (auto it = section.begin(); it != section.end(); ++it)
            EXPECT_TRUE(texts.contains(it.key())) << "no such window text " << it.key().toStdString();
    }
}

// Takes pointers to a menu and two actions before switching. This shows that the same objects are
// renamed in place, and the columns and fixed texts are checked as well.
TEST_F(LanguageTest, SwitchingRenamesMenusCommandsColumnsAndTexts) {
    TestWindow w(data);
    QMenu* file = w.form->Menu(QStringLiteral("mnuFile"));
    QAction* newSession = w.form->Action(QStringLiteral("actNew"));
    QAction* newSearch = w.form->Action(QStringLiteral("actNewSearch"));
    EXPECT_EQ(file->title(), QStringLiteral("&File"));
    // The header starts out as text 728 in the startup language.
    EXPECT_EQ(FoldersView(w.form)->model()->headerData(0, Qt::Horizontal).toString(), LangText(728));

    // The Language menu lists every language as a radio item and switches on a click.
    QMenu* languages = w.form->Menu(QStringLiteral("mnuLanguage"));
    // The test data ship exactly two languages, and the first item starts checked.
    ASSERT_EQ(languages->actions().size(), 2);
    EXPECT_TRUE(languages->actions()[0]->isChecked());
    // Triggering the second radio item selects Russian through the menu, as a click would.
    languages->actions()[1]->trigger();

    EXPECT_EQ(TLangManager::instance().CurrentLanguage(), QStringLiteral("Russian"));
    EXPECT_EQ(file->title(), QStringLiteral("&Файл"));
    EXPECT_EQ(newSession->text(), QStringLiteral("Новый сеанс"));
    EXPECT_EQ(newSearch->toolTip(), QStringLiteral("Начать новый поиск"));
    EXPECT_EQ(LangText(288), QStringLiteral("Текущий сеанс изменён. Сохранить изменения?"));
    EXPECT_EQ(FoldersView(w.form)->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Ключевые слова"));
    EXPECT_EQ(RecordsView(w.form)->model()->headerData(5, Qt::Horizontal).toString(),
              QStringLiteral("Состояние"))
        << "column 5 is text 735";
    // The categories tree header takes the text of the actCustomizeCats action, so the two stay
    // equal after a switch.
    EXPECT_EQ(w.form->treeCats()->headerItem()->text(0),
              w.form->Action(QStringLiteral("actCustomizeCats"))->text());
    // The menu behaves as a radio group: after the switch only the Russian item is checked.
    EXPECT_TRUE(languages->actions()[1]->isChecked());
    EXPECT_FALSE(languages->actions()[0]->isChecked());

    // Switching back restores the English texts. Column 7 is checked as well, which covers a
    // header the Russian half did not check.
    languages->actions()[0]->trigger();
    EXPECT_EQ(file->title(), QStringLiteral("&File"));
    EXPECT_EQ(newSession->text(), QStringLiteral("New session"));
    EXPECT_EQ(newSearch->toolTip(), QStringLiteral("Start new search"));
    EXPECT_EQ(FoldersView(w.form)->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Keywords"));
    EXPECT_EQ(RecordsView(w.form)->model()->headerData(7, Qt::Horizontal).toString(),
              QStringLiteral("Parked"));
}

// A title set by the program is not a language-file text, so retranslation must leave it as
// written.
TEST_F(LanguageTest, SwitchingKeepsTextsTheProgramWrote) {
    TestWindow w(data);
    w.form->setWindowTitle(QStringLiteral("Questrel - some.vns"));
    TLangManager::instance().SelectLanguage(QStringLiteral("Russian"));
    EXPECT_EQ(w.form->windowTitle(), QStringLiteral("Questrel - some.vns"));
}

TEST_F(LanguageTest, TheLanguageAtExitIsStoredAndChosenAtStart) {
    {
        TestWindow w(data);
        TLangManager::instance().SelectLanguage(QStringLiteral("Russian"));
    }
    QSettings s(data.settingsPath(), QSettings::IniFormat);
    // By the language file's name, so that a new language file changes nothing.
    EXPECT_EQ(s.value(QStringLiteral("Language")).toString(), QStringLiteral("Russian"));
    // Syncs s with the file before the loop's own QSettings objects write to it.
    s.sync();

    // Numbers are what earlier versions stored: read by the list of then, and stored by name.
    struct Case {
        const char* stored;
        const char* expected;
        const char* storedAfter;
    };
    // The numbers index an older list, where 0 is English and 1 is Russian. The out-of-range
    // values 7 and -1 give English and are rewritten as English. An unknown name also gives
    // English but is left in place, so the stored choice is not overwritten.
    const Case cases[] = {{"Russian", "Russian", "Russian"}, {"English", "English", "English"},
                          {"1", "Russian", "Russian"},       {"0", "English", "English"},
                          {"7", "English", "English"},       {"-1", "English", "English"},
                          {"Klingon", "English", "Klingon"}};
    for (const Case& c : cases) {
        // Each round starts in Russian, so an English result proves that SelectStartupLanguage
        // acted and is not left over from the round before.
        TLangManager::instance().SelectLanguage(QStringLiteral("Russian"));
        // The temporary QSettings writes and is destroyed within this statement, so the value
        // reaches the file before SelectStartupLanguage reads it.
        QSettings(data.settingsPath(), QSettings::IniFormat)
            .setValue(QStringLiteral("Language"), QLatin1String(c.stored));
        SelectStartupLanguage(data.settingsPath());
        EXPECT_EQ(TLangManager::instance().CurrentLanguage(), QLatin1String(c.expected)) << c.stored;
        EXPECT_EQ(
            QSettings(data.settingsPath(), QSettings::IniFormat).value(QStringLiteral("Language")).toString(),
            QLatin1String(c.storedAfter))
            << c.stored;
    }
}

// With no language stored (the first start) the locale variables choose, as the C library reads
// them; a language without a file gives English. Qt's own texts follow the choice.
TEST_F(LanguageTest, TheFirstStartSpeaksTheEnvironmentsLanguage) {
    // The four variables are saved now and restored after the loop, so later tests see the
    // environment unchanged.
    const char* const names[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};
    // qgetenv gives a null array for an unset variable. The restore uses this to unset the
    // variable instead of setting it empty.
    QByteArray saved[4];
    for (int i = 0; i < 4; ++i)
        saved[i] = qgetenv(names[i]);
    // The cases show the order of precedence: LC_ALL over LC_MESSAGES over LANG, with empty values
    // skipped. ru_UA still gives Russian, so only the language part counts. A locale with no file,
    // such as de or C, gives English.
    struct Case {
        const char *lcAll, *lcMessages, *lang, *expected;
    } cases[] = {
        {"", "", "ru_RU.UTF-8", "Russian"},
        {"", "", "en_US.UTF-8", "English"},
        {"", "ru_RU.UTF-8", "en_US.UTF-8", "Russian"},
        {"en_GB.UTF-8", "ru_RU.UTF-8", "ru_RU.UTF-8", "English"},
        {"ru_UA.UTF-8", "", "", "Russian"},
        {"de_DE.UTF-8", "", "ru_RU.UTF-8", "English"}, // LC_ALL wins; there is no German file
        {"", "", "C.UTF-8", "English"},
        {"", "", "", "English"},
    };
    for (const Case& c : cases) {
        qputenv("LC_ALL", c.lcAll);
        qputenv("LC_MESSAGES", c.lcMessages);
        qputenv("LANG", c.lang);
        qunsetenv("LANGUAGE");
        // Each round starts in the language opposite to the expected one, so the result can only
        // come from the environment.
        TLangManager::instance().SelectLanguage(
            c.expected == std::string("English") ? QStringLiteral("Russian") : QStringLiteral("English"));
        // Removing the stored key makes the settings look like a first start.
        QSettings(data.settingsPath(), QSettings::IniFormat).remove(QStringLiteral("Language"));
        SelectStartupLanguage(data.settingsPath());
        EXPECT_EQ(TLangManager::instance().CurrentLanguage(), QLatin1String(c.expected))
            << c.lcAll << "|" << c.lcMessages << "|" << c.lang;
    }
    for (int i = 0; i < 4; ++i)
        saved[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);

    // Qt's own texts (standard buttons) in Russian where Qt's translations are installed.
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(QStringLiteral("Russian")));
    // Qt's own strings are checked only where its Russian catalogue is installed. Otherwise the
    // test logs a note and moves on.
    if (QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm")))
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));
    else
        GTEST_LOG_(INFO) << "Qt's Russian translations are not installed";
    // Going back to the native language must bring back Qt's untranslated "Cancel". This shows
    // that Qt's translator is removed as well as installed.
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(TLangManager::NativeLanguage()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

// Counting texts in both shipped languages, by each file's own plural rule.
TEST_F(LanguageTest, CountsTakeThePluralFormOfTheirLanguage) {
    // English has one form for 1 and another for every other count. Russian has three forms: 1 and
    // 21 take the first, 2 and 22 the second, and 0, 5, 11 and 25 the third. So 11 takes the third
    // form even though it ends in 1.
    struct Case {
        long long n;
        const char *english, *russian;
    } cases[] = {
        {0, "0 results were found", "Найдено 0 результатов"},
        {1, "1 result was found", "Найден 1 результат"},
        {2, "2 results were found", "Найдено 2 результата"},
        {5, "5 results were found", "Найдено 5 результатов"},
        {11, "11 results were found", "Найдено 11 результатов"},
        {21, "21 results were found", "Найден 21 результат"},
        {22, "22 results were found", "Найдено 22 результата"},
        {25, "25 results were found", "Найдено 25 результатов"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(TLangManager::instance().SelectLanguage(TLangManager::NativeLanguage()));
        // LangPlural chooses the form from the count and fills it from the argument list. Here
        // both are the same n.
        EXPECT_EQ(LangPlural(2026, c.n, {c.n}), QString::fromUtf8(c.english));
        ASSERT_TRUE(TLangManager::instance().SelectLanguage(QStringLiteral("Russian")));
        EXPECT_EQ(LangPlural(2026, c.n, {c.n}), QString::fromUtf8(c.russian));
        // The run writes English; the windows show it in the interface language.
        EXPECT_EQ(EngineText(std::to_string(c.n) + (c.n == 1 ? " result was found" : " results were found")),
                  QString::fromUtf8(c.russian));
    }
    // Leaves the manager in the native language for whatever runs next.
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(TLangManager::NativeLanguage()));
}

TEST_F(LanguageTest, RussianReachesDatesSchemesTheSearchLogAndTheAboutBox) {
    TestWindow w(data);
    TSessionModel& model = w.form->SessionModel();
    // A folder and a record are given the same day number, so both date columns must show the same
    // text.
    TEntryPRec folder;
    folder.Keywords = "heron";
    folder.Date = DayNumberFromDate(QDate(2026, 12, 17));
    TSessionNode* node = model.AddFolder(folder);
    TEntryRec record;
    record.Title = "Grey heron";
    record.Date = folder.Date;
    model.AddRecord(node, record);
    const QModelIndex folderRow = model.IndexOf(node);
    const QModelIndex recordRow = model.IndexOf(node->Child(0));
    // Shown once in English: the dates are formatted (and kept) before the switch.
    EXPECT_EQ(model.data(folderRow.siblingAtColumn(fcDate)).toString(),
              model.data(recordRow.siblingAtColumn(rcDate)).toString());

    TLangManager::instance().SelectLanguage(QStringLiteral("Russian"));
    // The expected text is computed from QLocale's Russian short format rather than written out,
    // so it follows Qt's locale data.
    const QString russianDate = QLocale(QLocale::Russian).toString(QDate(2026, 12, 17), QLocale::ShortFormat);
    EXPECT_EQ(model.data(folderRow.siblingAtColumn(fcDate)).toString(), russianDate);
    EXPECT_EQ(model.data(recordRow.siblingAtColumn(rcDate)).toString(), russianDate);
    // ShortDateText returns bytes, which BytesToQString converts for comparison with the model's
    // text.
    EXPECT_EQ(BytesToQString(ShortDateText(record.Date)), russianDate) << "as the records view draws it";
    EXPECT_EQ(model.data(folderRow.siblingAtColumn(fcScheme)).toString(), LangText(304));
    // The viewer's page is made again in the new language.
    const QString page = w.form->Viewer()->toPlainText();
    // Looks for any code point in the Cyrillic block U+0400–U+04FF. Its presence shows the page
    // was regenerated after the switch.
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04FF}]"))))
        << page.toStdString();
    EXPECT_EQ(LangText(304), QStringLiteral("Быстрая схема (рекомендуется в большинстве случаев)"));

    // The log keeps English; the status bar's line and the log window show the search's lines
    // in Russian, and leave other lines as written.
    const struct {
        const char* logged;
        const char* shown;
    } lines[] = {
        {"Loading info for [http://e.org/] Engine a", "Загрузка сведений о [http://e.org/] Engine a"},
        {"http://e.org:8080/:3 results were found", "http://e.org:8080/:Найдено 3 результата"},
        {"http://e.org/ : Unable to connect!", "http://e.org/ : Не удалось соединиться!"},
        {"http://e.org/ : download completed", "http://e.org/ : загрузка завершена"},
        {"a : error, 0 results, 1200 ms, Connection timeout!",
         "a : ошибка, результатов: 0, 1200 мс, Истекло время соединения!"},
        {"2 good, 1 bad links, 0 links locations changed; cancelled, 7 links left",
         "Рабочих ссылок: 2, нерабочих: 1, сменили адрес: 0; прервано, осталось ссылок: 7"},
        {"Loging started", "Loging started"},
        {"http://e.org/:Something the server said", "http://e.org/:Something the server said"},
    };
    for (const auto& line : lines)
        EXPECT_EQ(SearchLogMessage(QString::fromUtf8(line.logged)), QString::fromUtf8(line.shown))
            << line.logged;
    // ShownLogLine keeps the timestamp prefix and translates only the message after it.
    EXPECT_EQ(ShownLogLine(QStringLiteral("17.12.2026 10:00:01: http://e.org/ : download completed")),
              QStringLiteral("17.12.2026 10:00:01: http://e.org/ : загрузка завершена"));

    TfmAbout about;
    // The About box must show the Russian heading and drop the English credit line.
    EXPECT_TRUE(about.VersionText().startsWith(QStringLiteral("Questrel для Linux")))
        << about.VersionText().toStdString();
    EXPECT_FALSE(about.VersionText().contains(QStringLiteral("Made by")));

    // In English every line reads as the log wrote it.
    TLangManager::instance().SelectLanguage(QStringLiteral("English"));
    // With English selected, SearchLogMessage returns every line exactly as logged.
    for (const auto& line : lines)
        EXPECT_EQ(SearchLogMessage(QString::fromUtf8(line.logged)), QString::fromUtf8(line.logged));
}
