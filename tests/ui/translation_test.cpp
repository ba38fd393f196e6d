// SPDX-License-Identifier: GPL-3.0-or-later
// The session and search windows follow the interface language like the frame's windows:
// translated when they are created and on every switch, and every text they show has
// its Russian form.

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "app/Startup.h"
#include "core/engines/CategoryLibrary.h"
#include "core/shell/TextCodec.h"
#include "ui/engines/Properties.h"
#include "ui/search/SearchUnit.h"
#include "ui/session/SesInfo.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/RecentList.h"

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
    for (const char* window : {"TfmSearch", "TfmSpellCheck", "TfmProgress", "TfmProperties", "fmResultProps",
                               "fmLegends", "frmSesInfo", "frmAskPassw", "frmBrowser", "FindDlg"})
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
