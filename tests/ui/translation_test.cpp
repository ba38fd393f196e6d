// SPDX-License-Identifier: GPL-3.0-or-later
// The windows follow the interface language: translated when they are created and on every
// switch; every text they show has its Russian form, and the details of a failed file read or
// write that the core reports reach them as kinds they put into the language.

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "app/Startup.h"
#include "core/engines/CategoryLibrary.h"
#include "core/shell/FileUtil.h"
#include "core/shell/TextCodec.h"
#include "ui/authoring/EditorPrompts.h"
#include "ui/authoring/IPackageMaker.h"
#include "ui/authoring/PackInstall.h"
#include "ui/authoring/PreviewResults.h"
#include "ui/authoring/vtcated.h"
#include "ui/authoring/vtedit.h"
#include "ui/engines/Properties.h"
#include "ui/maintenance/ImportCommands.h"
#include "ui/options/MyDualListDlg.h"
#include "ui/options/OptionsCommands.h"
#include "ui/search/SearchUnit.h"
#include "ui/session/SesInfo.h"
#include "ui/session/SessionCommands.h"
#include "ui/shell/ErrorTexts.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/RecentList.h"
#include "ui/views/SessionViews.h"

namespace {
class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLanguages(data); }
    void TearDown() override { ResetLanguages(data); }
    TestDataFolder data;
    TFinderOpts opts;
    TRecentList history{QStringLiteral("Keywords"), 10};
    TSearchState state;
    TSesEntry session;
};

// The texts a window shows that are still English in Russian: captions, labels, button texts
// and hints with a word of Latin letters and no Cyrillic letter. Values and data (lngSkip,
// entry boxes, lists) are not interface texts.
QStringList englishTexts(QWidget* window) {
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    // The same in every language.
    static const QRegularExpression kept(QStringLiteral("HTML|POST|Questrel|SEARCHKEYWORDS|http\\S*"));
    QStringList out;
    const auto check = [&](QObject* o, const QString& what, QString text) {
        text.remove(kept);
        if (text.contains(word) && !text.contains(cyrillic))
            out << o->objectName() + QLatin1Char('.') + what + QStringLiteral("=") + text;
    };
    check(window, QStringLiteral("Caption"), window->windowTitle());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        bool skipped = false;
        for (QObject* o = w; o && o != window; o = o->parent())
            skipped = skipped || o->property("lngSkip").toBool();
        if (skipped || !w->isVisibleTo(window))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            check(w, QStringLiteral("Caption"), label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            check(w, QStringLiteral("Caption"), button->text());
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            check(w, QStringLiteral("Caption"), group->title());
        check(w, QStringLiteral("Hint"), w->toolTip());
    }
    return out;
}

QString labelText(QWidget* window, const char* name) {
    auto* label = window->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}
} // namespace

TEST_F(TranslationTest, SearchAndSessionDialogsSwitchLanguageBothWays) {
    TfmSearch search(opts, data.appPath(), history, state);
    TfrmSesInfo sessionInfo(nullptr, session, opts);
    EXPECT_TRUE(search.windowTitle().startsWith(QStringLiteral("Search in ")))
        << search.windowTitle().toStdString();
    EXPECT_EQ(sessionInfo.windowTitle(), QStringLiteral("Session properties"));

    ASSERT_TRUE(TLangManager::instance().SelectLanguage(QStringLiteral("Russian")));
    // The caption names the category: its words come from the numbered texts.
    EXPECT_TRUE(search.windowTitle().startsWith(QStringLiteral("Поиск в ")))
        << search.windowTitle().toStdString();
    EXPECT_EQ(search.findChild<QPushButton*>(QStringLiteral("SearchButton"))->text(),
              QStringLiteral("Искать!"));
    EXPECT_EQ(labelText(&search, "lbl_cbCategory"), QStringLiteral("Категория"));
    EXPECT_EQ(sessionInfo.windowTitle(), QStringLiteral("Свойства сеанса"));
    EXPECT_EQ(labelText(&sessionInfo, "lbl_edAuthor"), QStringLiteral("Автор"));
    EXPECT_EQ(sessionInfo.findChild<QPushButton*>(QStringLiteral("btnCancel"))->text(),
              QStringLiteral("Отмена"));

    // A window opened while Russian is chosen comes up in Russian.
    TfrmSesInfo later(nullptr, session, opts);
    EXPECT_EQ(later.windowTitle(), QStringLiteral("Свойства сеанса"));

    ASSERT_TRUE(TLangManager::instance().SelectLanguage(TLangManager::NativeLanguage()));
    EXPECT_TRUE(search.windowTitle().startsWith(QStringLiteral("Search in ")))
        << search.windowTitle().toStdString();
    EXPECT_EQ(labelText(&search, "lbl_cbCategory"), QStringLiteral("Category"));
    EXPECT_EQ(sessionInfo.windowTitle(), QStringLiteral("Session properties"));
    EXPECT_EQ(labelText(&sessionInfo, "lbl_edAuthor"), QStringLiteral("Author"));
}

TEST_F(TranslationTest, EveryListedWindowTextHasItsRussianForm) {
    QTemporaryDir dir;
    const QString listPath = dir.filePath(QStringLiteral("texts.lng"));
    ASSERT_TRUE(WriteWindowTexts(listPath, data.appPath()));
    TLanguageFile listed;
    ASSERT_TRUE(LoadLanguageFile(listPath, listed));
    // The category properties dialog needs a category to open, so it is asked here.
    ASSERT_TRUE(QDir().mkpath(data.path(QStringLiteral("Data/Engines/Test"))));
    TCatEntry category = NewCategory();
    ASSERT_TRUE(SaveCategoryFile(QStringToBytes(data.path(QStringLiteral("Data/Engines/Test/News.vnc"))),
                                 category, TCatEngineList{}));
    {
        TfmProperties properties(data.appPath(), "Test", "News", opts);
        ASSERT_FALSE(properties.NotLoaded());
        const QMap<QString, QString> texts = TLangManager::WindowTexts(&properties);
        for (auto it = texts.begin(); it != texts.end(); ++it)
            listed.Windows[properties.objectName()].insert(it.key(), it.value());
    }
    for (const char* window :
         {"TfmSearch", "TfmSpellCheck", "TfmProgress", "TfmProperties", "fmResultProps", "fmLegends",
          "frmSesInfo", "frmAskPassw", "frmBrowser", "FindDlg", "TfrmVTEdit", "TfrmPreview",
          "TfmMacroKeyword", "TfrmAskKeywords", "TfmCatEditor", "TfrmIPackage", "TfrmPInstall",
          "TfrmEngineHealth", "frmMyDualList"})
        EXPECT_TRUE(listed.Windows.contains(QLatin1String(window))) << window << " is not listed";

    TLanguageFile russian;
    ASSERT_TRUE(LoadLanguageFile(data.path(QStringLiteral("LNG/Russian.lng")), russian));
    for (auto window = listed.Windows.begin(); window != listed.Windows.end(); ++window) {
        const QHash<QString, QString> section = russian.Windows.value(window.key());
        for (auto it = window.value().begin(); it != window.value().end(); ++it)
            EXPECT_TRUE(section.contains(it.key()))
                << window.key().toStdString() << ": " << it.key().toStdString() << "="
                << it.value().toStdString();
        // Russian entries name real texts, and lists keep their number of items.
        for (auto it = section.begin(); it != section.end(); ++it) {
            if (!window.value().contains(it.key())) {
                ADD_FAILURE() << "no such window text " << window.key().toStdString() << ": "
                              << it.key().toStdString();
                continue;
            }
            EXPECT_EQ(it.value().count(QLatin1Char('|')),
                      window.value().value(it.key()).count(QLatin1Char('|')))
                << window.key().toStdString() << ": " << it.key().toStdString();
        }
    }
}

// Every window of the program shows only Russian texts once Russian is chosen: the engine
// editor on each of its pages with its prompts and preview, the category editor, the package
// maker and installer, and the dual-list chooser as the customizing commands open it.
TEST_F(TranslationTest, EveryWindowShowsRussianTexts) {
    {
        TfrmAskKeywords english(nullptr, {});
        ASSERT_FALSE(englishTexts(&english).isEmpty()) << "the check finds English where it is";
    }
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(QStringLiteral("Russian")));
    TAuthoringPrompts prompts = TAuthoringPrompts::Standard();
    prompts.Exec = [](QDialog*) { return int(QDialog::Rejected); };
    prompts.Message = [](QWidget*, QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) {
        return QMessageBox::Cancel;
    };
    TfrmVTEdit editor(data.appPath(), opts, prompts);
    for (int page = 0; page < 4; ++page) {
        editor.ShowPage(page);
        EXPECT_EQ(englishTexts(&editor), QStringList()) << "page " << page + 1;
    }
    TfrmPreview preview(nullptr);
    TfmMacroKeyword controlWord(nullptr, {});
    TfrmAskKeywords testKeywords(nullptr, {});
    TfmCatEditor categoryEditor(data.appPath(), prompts);
    TfrmIPackage packageMaker(data.appPath(), {}, prompts);
    TfrmPInstall packageInstaller(TPackageInfo{});
    for (QWidget* window : std::initializer_list<QWidget*>{&preview, &controlWord, &testKeywords,
                                                           &categoryEditor, &packageMaker, &packageInstaller})
        EXPECT_EQ(englishTexts(window), QStringList()) << window->objectName().toStdString();

    TestWindow w(data);
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(QStringLiteral("Russian")));
    int choosers = 0;
    w.window->Options()->RunModal = [&](QDialog& dialog) {
        if (qobject_cast<TfrmMyDualList*>(&dialog)) {
            ++choosers;
            EXPECT_EQ(englishTexts(&dialog), QStringList()) << dialog.windowTitle().toStdString();
        }
        return int(QDialog::Rejected);
    };
    w.form->Action(QStringLiteral("actCustomizeCats"))->trigger();
    w.window->Options()->CustomizeColumns(w.window->Views()->RecordsTree());
    EXPECT_EQ(choosers, 2);
}

// The engine editor's own words and the reasons the core gives for a failed read or write
// reach the boxes in Russian: the recording instructions, an engine file that cannot be read,
// a category that cannot be written, an imported bookmark that is not a web link.
TEST_F(TranslationTest, EditorMessagesAndFileErrorsInRussian) {
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(QStringLiteral("Russian")));
    QStringList messages;
    TAuthoringPrompts prompts = TAuthoringPrompts::Standard();
    prompts.Message = [&](QWidget*, QMessageBox::Icon, const QString& text,
                          QMessageBox::StandardButtons buttons) {
        messages << text;
        return buttons & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok;
    };
    prompts.Exec = [](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("edKeywords"))->setText(QStringLiteral("books"));
        dialog->accept();
        return dialog->result();
    };
    TfrmVTEdit editor(data.appPath(), opts, prompts);
    if (editor.Browser()) {
        editor.RecordScript();
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages.last().startsWith(QStringLiteral("ШАГ 3:\n"))) << messages.last().toStdString();
        ASSERT_TRUE(editor.NewEngine()); // the recording changed the engine: asked, not saved
    }

    QTemporaryDir dir;
    messages.clear();
    EXPECT_FALSE(editor.OpenEngine(dir.filePath(QStringLiteral("absent.vse"))));
    EXPECT_FALSE(editor.OpenEngine(dir.path()));
    ASSERT_TRUE(WriteFileAtomic(QStringToBytes(dir.filePath(QStringLiteral("bad.vse"))), "no engine"));
    EXPECT_FALSE(editor.OpenEngine(dir.filePath(QStringLiteral("bad.vse"))));
    EXPECT_EQ(messages, (QStringList{LangFormat(1013, {QStringLiteral("файл или папка не существует")}),
                                     LangFormat(1013, {QStringLiteral("это папка, а не файл")}),
                                     LangFormat(1013, {QStringLiteral("это не файл поисковой системы "
                                                                      "(обрезан или повреждён)")})}));

    TfmCatEditor categoryEditor(data.appPath(), prompts);
    messages.clear();
    // A file stands where the category's folder would be.
    ASSERT_TRUE(WriteFileAtomic(QStringToBytes(dir.filePath(QStringLiteral("plain"))), "a file"));
    const QString nowhere = dir.filePath(QStringLiteral("plain/Mine.vnc"));
    EXPECT_FALSE(categoryEditor.SaveTo(nowhere));
    EXPECT_EQ(messages, QStringList{nowhere + QStringLiteral(": файл или папка не существует")});

    // The import's warnings are kinds too: the box names the file and says why in Russian.
    TErrorDetail notWeb{TErrorKind::NotWebLink, {}, "/favourites/local.url"};
    EXPECT_EQ(ErrorDetailText(notWeb), QStringLiteral("/favourites/local.url: это не веб-ссылка"));
    EXPECT_EQ(ErrorDetailText({TErrorKind::FileTooLarge, "64 KB", "/favourites/huge.url"}),
              QStringLiteral("/favourites/huge.url: файл больше 64 KB"));
    EXPECT_EQ(ErrorReasonText({TErrorKind::NotAFolderThere}),
              QStringLiteral("на месте папки стоит что-то другое"));
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(TLangManager::NativeLanguage()));
    EXPECT_EQ(ErrorDetailText(notWeb), QString::fromStdString(notWeb.Text()));
}

// An import that fails outright says why in the interface language: a file that is gone, a
// hotlist with a line too long to take.
TEST_F(TranslationTest, AFailedImportSaysWhyInRussian) {
    TestWindow w(data);
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(QStringLiteral("Russian")));
    auto* imports = w.form->findChild<TImportCommands*>(QStringLiteral("ImportCommands"));
    ASSERT_NE(imports, nullptr);
    QTemporaryDir dir;
    const QString absent = dir.filePath(QStringLiteral("absent.adr"));
    const QString longLine = dir.filePath(QStringLiteral("long.adr"));
    ASSERT_TRUE(WriteFileAtomic(QStringToBytes(longLine), "Opera Hotlist version 2.0\n\n#URL\n\tNAME=" +
                                                              std::string(1024 * 1024 + 1, 'x') + "\n\n"));
    QString chosen;
    imports->Prompts.ChooseFile = [&](const QString&, const QString&, const QString&) { return chosen; };
    QStringList messages;
    imports->Prompts.Message = [&](QMessageBox::Icon, const QString& text) { messages << text; };
    for (const QString& file : {absent, longLine}) {
        chosen = file;
        w.form->Action(QStringLiteral("actImportFromOpera"))->trigger();
        ASSERT_TRUE(WaitForOperations(w.form));
    }
    w.window->Session()->SetModified(false);
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(QStringLiteral("English")));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("absent.adr: файл или папка не существует")))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[1].contains(QStringLiteral("long.adr: строка 4 длиннее 1 МБ")))
        << messages[1].toStdString();
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Импорт прерван"))) << messages[1].toStdString();
}
