// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands: keys, check marks and radio groups, menu places, pop-ups and bars.

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <set>

#include "UiTestSupport.h"
#include "ui/shell/CommandTable.h"
#include "ui/shell/LangUnit.h"

namespace {

// The action names of a menu, with submenus walked, as "Menu/Submenu" paths.
void collect(QMenu* menu, const QString& path, std::map<QString, QString>& places) {
    // Submenus add "/Title" to the path with the ampersand removed, so "&File" then "&Import" give
    // "File/Import". Separators and unnamed actions are skipped. If an action appears twice, the
    // last path visited wins.
    for (QAction* a : menu->actions()) {
        if (a->menu())
            collect(a->menu(), path + QLatin1Char('/') + a->menu()->title().remove(QLatin1Char('&')), places);
        else if (!a->isSeparator() && !a->objectName().isEmpty())
            places[a->objectName()] = path;
    }
}

// SetUp resets the languages for every test, so a language switched in one test does not carry
// into the next.
class CommandTableTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLanguages(data); }
    TestDataFolder data;
};
} // namespace

// All actions in the window are searched, not only those in menus. Only the primary shortcut is
// compared, by its text form. The first owner of a key is remembered, and a second owner is
// reported with both names.
TEST_F(CommandTableTest, NoTwoCommandsShareAKey) {
    TestWindow w(data);
    std::map<QString, QString> owner;
    for (QAction* a : w.form->findChildren<QAction*>()) {
        if (a->shortcut().isEmpty())
            continue;
        const QString key = a->shortcut().toString();
        EXPECT_FALSE(owner.count(key)) << key.toStdString() << " of " << a->objectName().toStdString()
                                       << " and " << owner[key].toStdString();
        owner[key] = a->objectName();
    }
}

// Alt and a letter opens the menu whose mnemonic it is, in every interface language: a command
// given that key would show it and never run.
TEST_F(CommandTableTest, NoCommandKeyIsAMenuMnemonic) {
    TestWindow w(data);
    // Mnemonics come from the translated menu titles, so a key free in English can clash in
    // another language.
    for (const char* language : {"English", "Russian"}) {
        TLangManager::instance().SelectLanguage(QLatin1String(language));
        std::map<QKeySequence, QString> mnemonics;
        // mnemonic() gives the Alt key for the letter after the ampersand, for example Alt+F for
        // "&File". It is empty when the title has none.
        for (QAction* menu : w.form->menuBar()->actions())
            if (!QKeySequence::mnemonic(menu->text()).isEmpty())
                mnemonics[QKeySequence::mnemonic(menu->text())] = menu->text();
        // If titles lost their mnemonics, the map would be empty and nothing could clash;
        // demanding at least six stops the check from passing vacuously.
        EXPECT_GE(mnemonics.size(), 6u) << language;
        for (QAction* a : w.form->findChildren<QAction*>()) {
            // Every shortcut is checked here, not only the primary one that shortcut() returns.
            for (const QKeySequence& key : a->shortcuts()) {
                const auto clash = mnemonics.find(key);
                if (clash != mnemonics.end())
                    ADD_FAILURE() << language << ": " << key.toString().toStdString() << " of "
                                  << a->objectName().toStdString() << " opens the menu "
                                  << clash->second.toStdString();
            }
        }
    }
    // The language manager is one instance for the whole process. Switching back leaves English
    // for whatever runs next.
    TLangManager::instance().SelectLanguage(QStringLiteral("English"));
}

TEST_F(CommandTableTest, CheckCommandsAndRadioGroups) {
    TestWindow w(data);
    for (const char* name :
         {"actViewCatBar", "actAutoDelUnreach", "actViewRecDetails", "actMarkKeywordsClick"})
        EXPECT_TRUE(w.form->Action(QLatin1String(name))->isCheckable()) << name;
    // Each inner list is one radio group. The first member's group is taken as the reference that
    // the others must share.
    const std::vector<std::vector<const char*>> groups = {
        {"actThreadsByNone", "actThreadsByLink", "actThreadsByTitle", "actThreadsBySource"},
        {"actFoldersByNone", "actFoldersByKeywords", "actFoldersByCategory", "actFoldersByPackage",
         "actFoldersByDate", "actFoldersByScheme"}};
    for (const auto& group : groups) {
        QActionGroup* g = w.form->Action(QLatin1String(group[0]))->actionGroup();
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->isExclusive());
        for (const char* name : group)
            EXPECT_EQ(w.form->Action(QLatin1String(name))->actionGroup(), g) << name;
        // Triggering the second member of an exclusive group must uncheck the rest: exactly one
        // mark remains.
        w.form->Action(QLatin1String(group[1]))->trigger();
        int marked = 0;
        for (const char* name : group)
            marked += w.form->Action(QLatin1String(name))->isChecked() ? 1 : 0;
        EXPECT_EQ(marked, 1);
    }
}

TEST_F(CommandTableTest, MenuPlaces) {
    TestWindow w(data);
    std::map<QString, QString> places;
    // Each top-level entry is walked from its own title, so paths start with names like "File" or
    // "View".
    for (QAction* top : w.form->menuBar()->actions())
        collect(top->menu(), top->menu()->title().remove(QLatin1Char('&')), places);
    const std::vector<std::pair<const char*, std::vector<const char*>>> expected = {
        {"File",
         {"actNewSearch", "actLocSearch", "actNew", "actOpen", "actSave", "actSaveAs", "actClose",
          "actExitApp"}},
        {"File/Import",
         {"actImportSession", "actImportSesFromV1", "actImportFromHTML", "actImportOnlyLink",
          "actImportIEUrl", "actImportFromOpera", "actImportFromNN", "actImportFromFirefox",
          "actImportFromChromium"}},
        {"File/Export/HTML", {"actExportHTML", "actExportAllHTML"}},
        {"Edit",
         {"actCreateRecord", "actCreatFolder", "actSelectAll", "actDelete", "actFind", "actFindNext",
          "actShowProps"}},
        {"Edit/Special", {"actParkSelected", "actUnParkSelected", "actMarkAsRead", "actMarkAsUnread"}},
        {"View/Records presentation",
         {"actViewRecDetails", "actShowResultsAll", "actShowResultsUnread", "actShowResultsParked",
          "actShowReachedLinks"}},
        {"View/Preview",
         {"actViewFullDes", "actViewDocSize", "actViewSource", "actViewScore", "actViewLastDate",
          "actViewFriendlyLinks"}},
        {"View/View threads by",
         {"actThreadsByNone", "actThreadsByLink", "actThreadsByTitle", "actThreadsBySource"}},
        {"View/Group folders by",
         {"actFoldersByNone", "actFoldersByKeywords", "actFoldersByCategory", "actFoldersByPackage",
          "actFoldersByDate", "actFoldersByScheme"}},
        {"View/Customize", {"actCustomizeCats", "actCustomizeKeywordsTree", "actCustomizeResultsTree"}},
        {"View",
         {"actViewCatBar", "actViewMainBar", "actViewToolsBar", "actViewPresentBar", "actViewLog",
          "actViewLegends"}},
        {"Tools", {"actRefreshSearch", "actAddEngine", "actRunCatEditor", "actInstallPackage"}},
        {"Tools/Validate", {"actValidateLinks", "actValidateAllLinks"}},
        {"Tools/Purge", {"actDeleteDupInCurFolder", "actDelUnreach", "actDeleteDup", "actDelEmptyFolders"}},
        {"Options",
         {"actMarkKeywordsClick", "actAutoDelUnreach", "actViewGenOptions", "actViewColorOptions",
          "actViewConectOptions", "actViewSpellOptions"}},
        {"Help", {"actFirstStep", "actShowHelpIndex", "actOurDevs", "actTechSupport", "actshowAbout"}},
        {"Help/Feedback", {"actBugReport", "actSuggestions", "actInfoRequest"}},
    };
    // operator[] inserts an empty path for a name that is missing, so an absent action fails the
    // comparison instead of stopping the test.
    for (const auto& [path, names] : expected)
        for (const char* name : names)
            EXPECT_EQ(places[QLatin1String(name)], QLatin1String(path)) << name;
    // The recent-files and language menus are filled at run time, so only their existence is
    // checked. The recent menu is off while it has no entries.
    EXPECT_TRUE(w.form->Menu(QStringLiteral("mnuRecent")) != nullptr);
    EXPECT_FALSE(w.form->Menu(QStringLiteral("mnuRecent"))->isEnabled()) << "disabled while empty";
    EXPECT_TRUE(w.form->Menu(QStringLiteral("mnuLanguage")) != nullptr);
}

TEST_F(CommandTableTest, PopupsAndBars) {
    TestWindow w(data);
    // The order of actions on a widget is kept. Separators and actions without an object name are
    // left out.
    auto names = [](QWidget* holder) {
        std::vector<std::string> out;
        for (QAction* a : holder->actions())
            if (!a->isSeparator() && !a->objectName().isEmpty())
                out.push_back(a->objectName().toStdString());
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names(w.form->Menu(QStringLiteral("popTray"))),
              (V{"actNewSearch", "actRestoreApp", "actshowAbout", "actExitApp"}));
    EXPECT_EQ(names(w.form->Menu(QStringLiteral("popResults"))),
              (V{"actOpenMainLink", "actCreateRecord", "actParkSelected", "actUnParkSelected",
                 "actMarkAsRead", "actMarkAsUnread", "actSelectAll", "actDelete", "actShowProps"}));
    EXPECT_EQ(names(w.form->Menu(QStringLiteral("popViewer"))),
              (V{"actViewerCopy", "actViewerCopyLink", "actOpenMainLink", "actViewFullDes", "actViewDocSize",
                 "actViewSource", "actViewScore", "actViewLastDate", "actViewFriendlyLinks"}));
    EXPECT_EQ(names(w.form->Menu(QStringLiteral("popImport"))),
              (V{"actImportFromHTML", "actImportSession", "actImportOnlyLink", "actImportIEUrl",
                 "actImportFromOpera", "actImportFromNN", "actImportFromFirefox", "actImportFromChromium"}));
    EXPECT_EQ(names(w.form->Menu(QStringLiteral("popExport"))), (V{"actExportHTML", "actExportAllHTML"}));
    // Main bar: the import and export buttons run their first command and drop down the rest.
    auto* mainBarWidget = w.form->findChild<QToolBar*>(QStringLiteral("MainBar"));
    const V mainBar = names(mainBarWidget);
    // Only the ends of the main bar are pinned; what lies between depends on the drop-down
    // buttons.
    EXPECT_EQ(mainBar[0], "actNewSearch");
    EXPECT_EQ(mainBar.back(), "actViewGenOptions");
    auto* import = mainBarWidget->findChild<QToolButton*>(QStringLiteral("btnImport"));
    ASSERT_NE(import, nullptr);
    // The import button runs the first entry of the import pop-up and drops down that same pop-up
    // for the rest.
    EXPECT_EQ(import->defaultAction(), w.form->Action(QStringLiteral("actImportFromHTML")));
    EXPECT_EQ(import->menu(), w.form->Menu(QStringLiteral("popImport")));
    EXPECT_EQ(names(w.form->findChild<QToolBar*>(QStringLiteral("ToolsBar"))),
              (V{"actCreateRecord", "actCreatFolder", "actShowProps", "actValidateLinks",
                 "actDeleteDupInCurFolder", "actDelUnreach", "actMarkKeywordsClick"}));
    // Each combo box offers four choices; for threads these match the four radio commands of that
    // group.
    EXPECT_EQ(w.form->findChild<QComboBox*>(QStringLiteral("cbxThreadsBy"))->count(), 4);
    EXPECT_EQ(w.form->findChild<QComboBox*>(QStringLiteral("cbxPresentation"))->count(), 4);
}

// At start-up, find and link validation stay disabled. The listed commands, which only open
// frames, windows or dialogs, are enabled.
TEST_F(CommandTableTest, LaterCommandsStayDisabledFrameCommandsWork) {
    TestWindow w(data);
    for (const char* name : {"actFind", "actValidateLinks"})
        EXPECT_FALSE(w.form->Action(QLatin1String(name))->isEnabled()) << name;
    for (const char* name :
         {"actshowAbout", "actViewLog", "actExitApp", "actViewMainBar", "actShowHelpIndex", "actBugReport",
          "actThreadsByTitle", "actLocSearch", "actImportFromFirefox", "actAddEngine", "actViewGenOptions"})
        EXPECT_TRUE(w.form->Action(QLatin1String(name))->isEnabled()) << name;
}

TEST_F(CommandTableTest, GroupingSettingMarksItsRadioCommand) {
    {
        // The first window sets the options and is destroyed at the end of this block. The second
        // window, on the same data folder, must show them.
        TestWindow w(data);
        // Folder grouping 5 is the sixth radio entry, actFoldersByScheme. Thread grouping 2 is the
        // third, actThreadsByTitle, and combo index 2.
        w.form->Opts.ViewFThreadsBy = 5;
        w.form->Opts.ViewThreadsBy = 2;
    }
    TestWindow again(data);
    EXPECT_TRUE(again.form->Action(QStringLiteral("actFoldersByScheme"))->isChecked());
    EXPECT_TRUE(again.form->Action(QStringLiteral("actThreadsByTitle"))->isChecked());
    EXPECT_EQ(again.form->findChild<QComboBox*>(QStringLiteral("cbxThreadsBy"))->currentIndex(), 2);
}
