// The main window's command table against the table of commands it must offer: caption,
// hint, shortcut, start mark, menu place.

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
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
struct ExpectedCommand {
    const char* name;
    const char* caption;
    const char* hint;
    const char* shortcut; // as the table writes it
    bool checkedAtStart;
};

// clang-format off
const ExpectedCommand kExpected[] = {
    {"actNew", "New session", "New session", "", false},
    {"actOpen", "Open session", "Open session", "Ctrl+O", false},
    {"actSave", "Save session", "Save session", "Ctrl+S", false},
    {"actClose", "Close session", "Close session", "", false},
    {"actDeleteDup", "Duplicated records in session", "Delete duplicated records in session", "", false},
    {"actshowAbout", "About ..", "About ..", "Alt+F1", false},
    {"actMarkKeywordsClick", "Mark records with folder's keywords", "Mark records with folder's keywords", "Ctrl+Shift+M", true},
    {"actExportHTML", "Selected folders ..", "Export selected folders  to HTML", "F2", false},
    {"actExportAllHTML", "All folders ..", "Export all folders to HTML", "Ctrl+F2", false},
    {"actRefreshSearch", "Refine search", "Refine search for selected folder", "Ctrl+R", false},
    {"actCustomizeKeywordsTree", "Customize folders columns", "Customize folders columns", "", false},
    {"actCustomizeResultsTree", "Customize results columns", "Customize folders columns", "", false},
    {"actParkSelected", "Park", "Park selected records", "Ctrl+J", false},
    {"actSelectAll", "Select All", "Select All", "Ctrl+A", false},
    {"actFind", "Find ..", "Find through records", "Ctrl+F", false},
    {"actFindNext", "Find next ..", "Find next", "F3", false},
    {"actDelete", "Delete", "Delete", "Del", false},
    {"actUnParkSelected", "Unpark", "Unpark selected records", "Ctrl+D", false},
    {"actShowProps", "Properties", "Show folder/record properties", "Alt+Enter", false},
    {"actMarkAsRead", "Mark as read", "Mark as read", "Ctrl+M", false},
    {"actMarkAsUnread", "Mark as unread", "Mark as unread", "Ctrl+U", false},
    {"actNewSearch", "New Web search", "Start new search", "Ctrl+N", false},
    {"actImportIEUrl", "From IE favourites ..", "", "", false},
    {"actDelEmptyFolders", "Empty folders", "Delete empty folders", "", false},
    {"actSaveAs", "Save as ..", "", "Ctrl+Shift+S", false},
    {"actCustomizeCats", "Categories ..", "Customize categories ..", "", false},
    {"actCloseBrowser", "Close browser window", "", "Ctrl+F4", false},
    {"actOpenMainLink", "Open link location", "", "Ctrl+Enter", false},
    {"actImportSession", "Questrel session ..", "", "F3", false},
    {"actImportFromOpera", "Opera hotlist v.2.x ..", "", "", false},
    {"actImportOnlyLink", "Links from HTML file ..", "", "", false},
    {"actImportFromHTML", "Links with descriptions from HTML file ..", "Imports links with descriptions from HTML file", "", false},
    {"actCreateRecord", "Create new record", "Create new record", "Ins", false},
    {"actCreatFolder", "Create new folder", "Create new folder", "Alt+Ins", false},
    {"actShowResultsAll", "Show all records", "", "Ctrl+1", false},
    {"actShowResultsUnread", "Hide read records", "", "Ctrl+2", false},
    {"actShowResultsParked", "Only parked records", "", "Ctrl+3", false},
    {"actValidateLinks", "Links in selected folders", "Validate links in selected folders", "Alt+V", false},
    {"actValidateAllLinks", "All links in session", "", "Ctrl+Alt+V", false},
    {"actShowReachedLinks", "Show records with reached links", "", "Ctrl+4", false},
    {"actDelUnreach", "Records with unreachable links", "Purge records with unreachable links", "Alt+U", false},
    {"actAutoDelUnreach", "Delete unreachable links after validating", "", "", false},
    {"actRunCatEditor", "Category editor", "", "Ctrl+Shift+F4", false},
    {"actViewCatBar", "Categories bar", "", "Ctrl+W", false},
    {"actViewMainBar", "Main", "", "", true},
    {"actViewToolsBar", "Tools", "", "", true},
    {"actViewPresentBar", "Presentation", "", "", true},
    {"actViewGenOptions", "General", "Preferences", "F9", false},
    {"actViewColorOptions", "Colors", "", "", false},
    {"actViewSpellOptions", "Spellchecking", "", "", false},
    {"actViewConectOptions", "Connection", "", "", false},
    {"actShowHelpIndex", "Contents", "", "F1", false},
    {"actViewerCopy", "Copy", "", "Ctrl+C", false},
    {"actViewerCopyLink", "Copy link location", "", "", false},
    {"actViewFullDes", "Full description", "", "", true},
    {"actViewFriendlyLinks", "Friendly links", "", "", true},
    {"actViewScore", "Score", "", "", true},
    {"actViewLastDate", "Last refresh date", "", "", true},
    {"actViewSource", "Source", "", "", true},
    {"actViewScheme", "Search scheme", "", "", true},
    {"actExitApp", "Exit", "Close Questrel", "Alt+F4", false},
    {"actRestoreApp", "Restore", "Restore Questrel", "", false},
    {"actViewLegends", "Legends", "", "", false},
    {"actDeleteDupInCurFolder", "Delete duplicates in selected folder", "Delete duplicates in selected folder", "Alt+D", false},
    {"actImportSesFromV1", "Legacy session v.1.0", "", "", false},
    {"actViewDocSize", "Document size", "", "", true},
    {"actThreadsByLink", "Domain", "", "Alt+2", false},
    {"actThreadsByTitle", "Title", "", "Alt+3", false},
    {"actThreadsBySource", "Source", "", "Alt+4", false},
    {"actThreadsByNone", "None", "", "Alt+1", true},
    {"actBugReport", "Bug report", "", "", false},
    {"actInfoRequest", "Information request", "", "", false},
    {"actSuggestions", "Suggestions", "", "", false},
    {"actAddEngine", "Search engine analyzer", "", "Shift+F4", false},
    {"actInstallPackage", "Install new package ...", "", "", false},
    {"actFoldersByKeywords", "Keywords", "", "Shift+1", false},
    {"actFoldersByCategory", "Category", "", "Shift+2", false},
    {"actFoldersByPackage", "Package", "", "Shift+3", false},
    {"actFoldersByDate", "Date", "", "Shift+4", false},
    {"actFoldersByScheme", "Search scheme", "", "Shift+5", false},
    {"actFoldersByNone", "None", "", "Shift+0", false},
    {"actImportFromNN", "Netscape Navigator bookmarks..", "Imports Netscape Navigator bookmarks", "", false},
    {"actLocSearch", "New file search", "", "Ctrl+Shift+N", false},
    {"actImportFromFirefox", "From Firefox bookmarks ..", "", "", false},
    {"actImportFromChromium", "From Chromium or Chrome bookmarks ..", "", "", false},
    {"actZoomView", "", "", "F11", false},
    {"actOurDevs", "Our developments", "", "", false},
    {"actTechSupport", "Technical support", "", "", false},
    {"actFirstStep", "Your first step", "", "", false},
    {"actViewRecDetails", "Descriptions", "View records descriptions", "Ctrl+Alt+D", false},
    {"actSetSesProp", "Session properties...", "", "F7", false},
    {"actViewLog", "View log", "", "Ctrl+Alt+L", false},
};
// clang-format on

QString qtShortcut(QString s) {
    s.replace(QStringLiteral("Enter"), QStringLiteral("Return"));
    return s;
}

// The action names of a menu, with submenus walked, as "Menu/Submenu" paths.
void collect(QMenu* menu, const QString& path, std::map<QString, QString>& places) {
    for (QAction* a : menu->actions()) {
        if (a->menu())
            collect(a->menu(), path + QLatin1Char('/') + a->menu()->title().remove(QLatin1Char('&')), places);
        else if (!a->isSeparator() && !a->objectName().isEmpty())
            places[a->objectName()] = path;
    }
}

class CommandTableTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLanguages(data); }
    TestDataFolder data;
};
} // namespace

TEST_F(CommandTableTest, EveryCommandHasItsCaptionHintShortcutAndMark) {
    TestWindow w(data);
    EXPECT_EQ(w.form->Actions().size(), std::size(kExpected));
    for (const ExpectedCommand& e : kExpected) {
        SCOPED_TRACE(e.name);
        QAction* a = w.form->Action(QLatin1String(e.name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(e.caption));
        if (*e.hint) {
            EXPECT_EQ(a->toolTip(), QString::fromUtf8(e.hint));
        }
        QString expectedKey = qtShortcut(QLatin1String(e.shortcut));
        // F3 belongs to "Find next"; the session import keeps its place without a key.
        if (QLatin1String(e.name) == QLatin1String("actImportSession"))
            expectedKey.clear();
        EXPECT_EQ(a->shortcut(), QKeySequence(expectedKey)) << a->shortcut().toString().toStdString();
        // The radio marks of threading come from the settings (ViewThreadsBy), not the table.
        if (e.checkedAtStart && !a->actionGroup()) {
            EXPECT_TRUE(a->isCheckable() && a->isChecked());
        }
    }
}

TEST_F(CommandTableTest, NoTwoCommandsShareAKey) {
    TestWindow w(data);
    std::map<QString, QString> owner;
    for (QAction* a : w.form->Actions()) {
        if (a->shortcut().isEmpty())
            continue;
        const QString key = a->shortcut().toString();
        EXPECT_FALSE(owner.count(key)) << key.toStdString() << " of " << a->objectName().toStdString()
                                       << " and " << owner[key].toStdString();
        owner[key] = a->objectName();
    }
}

TEST_F(CommandTableTest, CheckCommandsAndRadioGroups) {
    TestWindow w(data);
    for (const char* name :
         {"actViewCatBar", "actAutoDelUnreach", "actViewRecDetails", "actMarkKeywordsClick"})
        EXPECT_TRUE(w.form->Action(QLatin1String(name))->isCheckable()) << name;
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
    for (const auto& [path, names] : expected)
        for (const char* name : names)
            EXPECT_EQ(places[QLatin1String(name)], QLatin1String(path)) << name;
    EXPECT_TRUE(w.form->Menu(QStringLiteral("mnuRecent")) != nullptr);
    EXPECT_FALSE(w.form->Menu(QStringLiteral("mnuRecent"))->isEnabled()) << "disabled while empty";
    EXPECT_TRUE(w.form->Menu(QStringLiteral("mnuLanguage")) != nullptr);
}

TEST_F(CommandTableTest, PopupsAndBars) {
    TestWindow w(data);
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
    const V mainBar = names(w.form->MainBar());
    EXPECT_EQ(mainBar[0], "actNewSearch");
    EXPECT_EQ(mainBar.back(), "actViewGenOptions");
    auto* import = w.form->MainBar()->findChild<QToolButton*>(QStringLiteral("btnImport"));
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->defaultAction(), w.form->Action(QStringLiteral("actImportFromHTML")));
    EXPECT_EQ(import->menu(), w.form->Menu(QStringLiteral("popImport")));
    EXPECT_EQ(names(w.form->ToolsBar()),
              (V{"actCreateRecord", "actCreatFolder", "actShowProps", "actValidateLinks",
                 "actDeleteDupInCurFolder", "actDelUnreach", "actMarkKeywordsClick"}));
    EXPECT_EQ(w.form->cbxThreadsBy()->count(), 4);
    EXPECT_EQ(w.form->cbxPresentation()->count(), 4);
}

TEST_F(CommandTableTest, LaterCommandsStayDisabledFrameCommandsWork) {
    TestWindow w(data);
    for (const char* name : {"actFind", "actValidateLinks", "actAddEngine", "actViewGenOptions"})
        EXPECT_FALSE(w.form->Action(QLatin1String(name))->isEnabled()) << name;
    for (const char* name : {"actshowAbout", "actViewLog", "actExitApp", "actViewMainBar", "actShowHelpIndex",
                             "actBugReport", "actThreadsByTitle", "actLocSearch", "actImportFromFirefox"})
        EXPECT_TRUE(w.form->Action(QLatin1String(name))->isEnabled()) << name;
}

TEST_F(CommandTableTest, GroupingSettingMarksItsRadioCommand) {
    {
        TestWindow w(data);
        w.form->Opts.ViewFThreadsBy = 5;
        w.form->Opts.ViewThreadsBy = 2;
    }
    TestWindow again(data);
    EXPECT_TRUE(again.form->Action(QStringLiteral("actFoldersByScheme"))->isChecked());
    EXPECT_TRUE(again.form->Action(QStringLiteral("actThreadsByTitle"))->isChecked());
    EXPECT_EQ(again.form->cbxThreadsBy()->currentIndex(), 2);
}
