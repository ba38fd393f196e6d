// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/CommandTable.h"

#include <cstring>

// clang-format off
const std::vector<TCommandDef>& CommandTable() {
    // Name, caption, hint, shortcut, kind, checked at start, radio group, icon, works now.
    // F3 reaches "Find next" only: the session import keeps its menu place without a key,
    // since one key cannot run two commands. Alt with a letter stays off the menus' mnemonics
    // (Alt+F, E, V, T, O, H open the menus).
    static const std::vector<TCommandDef> table = {
        {"actNew", "New session", "New session", "", TCommandDef::Plain, false, nullptr, "session-new", false},
        {"actOpen", "Open session", "Open session", "Ctrl+O", TCommandDef::Plain, false, nullptr, "open", false},
        {"actSave", "Save session", "Save session", "Ctrl+S", TCommandDef::Plain, false, nullptr, "save", false},
        {"actClose", "Close session", "Close session", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actDeleteDup", "Duplicated records in session", "Delete duplicated records in session", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actshowAbout", "About ..", "About ..", "Alt+F1", TCommandDef::Plain, false, nullptr, "about", true},
        {"actMarkKeywordsClick", "Mark records with folder's keywords", "Mark records with folder's keywords", "Ctrl+Shift+M", TCommandDef::Check, true, nullptr, "mark-keywords", true},
        {"actExportHTML", "Selected folders ..", "Export selected folders  to HTML", "F2", TCommandDef::Plain, false, nullptr, "export", false},
        {"actExportAllHTML", "All folders ..", "Export all folders to HTML", "Ctrl+F2", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actRefreshSearch", "Refine search", "Refine search for selected folder", "Ctrl+R", TCommandDef::Plain, false, nullptr, "refine", false},
        {"actCustomizeKeywordsTree", "Customize folders columns", "Customize folders columns", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actCustomizeResultsTree", "Customize results columns", "Customize folders columns", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actParkSelected", "Park", "Park selected records", "Ctrl+J", TCommandDef::Plain, false, nullptr, "park", false},
        {"actSelectAll", "Select All", "Select All", "Ctrl+A", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actFind", "Find ..", "Find through records", "Ctrl+F", TCommandDef::Plain, false, nullptr, "find", false},
        {"actFindNext", "Find next ..", "Find next", "F3", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actDelete", "Delete", "Delete", "Del", TCommandDef::Plain, false, nullptr, "delete", false},
        {"actUnParkSelected", "Unpark", "Unpark selected records", "Ctrl+D", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actShowProps", "Properties", "Show folder/record properties", "Alt+Return", TCommandDef::Plain, false, nullptr, "properties", false},
        {"actMarkAsRead", "Mark as read", "Mark as read", "Ctrl+M", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actMarkAsUnread", "Mark as unread", "Mark as unread", "Ctrl+U", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actNewSearch", "New Web search", "Start new search", "Ctrl+N", TCommandDef::Plain, false, nullptr, "new-search", false},
        {"actImportIEUrl", "From IE favourites ..", "", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actDelEmptyFolders", "Empty folders", "Delete empty folders", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actSaveAs", "Save as ..", "", "Ctrl+Shift+S", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actCustomizeCats", "Categories ..", "Customize categories ..", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actCloseBrowser", "Close browser window", "", "Ctrl+F4", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actOpenMainLink", "Open link location", "", "Ctrl+Return", TCommandDef::Plain, false, nullptr, "open-link", false},
        {"actImportSession", "Questrel session ..", "", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actImportFromOpera", "Opera hotlist v.2.x ..", "", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actImportOnlyLink", "Links from HTML file ..", "", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actImportFromHTML", "Links with descriptions from HTML file ..", "Imports links with descriptions from HTML file", "", TCommandDef::Plain, false, nullptr, "import", false},
        {"actCreateRecord", "Create new record", "Create new record", "Ins", TCommandDef::Plain, false, nullptr, "record-new", false},
        {"actCreatFolder", "Create new folder", "Create new folder", "Alt+Ins", TCommandDef::Plain, false, nullptr, "folder-new", false},
        {"actShowResultsAll", "Show all records", "", "Ctrl+1", TCommandDef::Radio, true, "shown", nullptr, false},
        {"actShowResultsUnread", "Hide read records", "", "Ctrl+2", TCommandDef::Radio, false, "shown", nullptr, false},
        {"actShowResultsParked", "Only parked records", "", "Ctrl+3", TCommandDef::Radio, false, "shown", nullptr, false},
        {"actValidateLinks", "Links in selected folders", "Validate links in selected folders", "Alt+L", TCommandDef::Plain, false, nullptr, "validate", false},
        {"actValidateAllLinks", "All links in session", "", "Ctrl+Alt+V", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actShowReachedLinks", "Show records with reached links", "", "Ctrl+4", TCommandDef::Radio, false, "shown", nullptr, false},
        {"actDelUnreach", "Records with unreachable links", "Purge records with unreachable links", "Alt+U", TCommandDef::Plain, false, nullptr, "purge-unreachable", false},
        {"actAutoDelUnreach", "Delete unreachable links after validating", "", "", TCommandDef::Check, false, nullptr, nullptr, true},
        {"actRunCatEditor", "Category editor", "", "Ctrl+Shift+F4", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actViewCatBar", "Categories bar", "", "Ctrl+W", TCommandDef::Check, false, nullptr, nullptr, true},
        {"actViewMainBar", "Main", "", "", TCommandDef::Check, true, nullptr, nullptr, true},
        {"actViewToolsBar", "Tools", "", "", TCommandDef::Check, true, nullptr, nullptr, true},
        {"actViewPresentBar", "Presentation", "", "", TCommandDef::Check, true, nullptr, nullptr, true},
        {"actViewGenOptions", "General", "Preferences", "F9", TCommandDef::Plain, false, nullptr, "options", false},
        {"actViewColorOptions", "Colors", "", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actViewSpellOptions", "Spellchecking", "", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actViewConectOptions", "Connection", "", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actShowHelpIndex", "Contents", "", "F1", TCommandDef::Plain, false, nullptr, "help", true},
        {"actViewerCopy", "Copy", "", "Ctrl+C", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actViewerCopyLink", "Copy link location", "", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actViewFullDes", "Full description", "", "", TCommandDef::Check, true, nullptr, nullptr, true},
        {"actViewFriendlyLinks", "Friendly links", "", "", TCommandDef::Check, true, nullptr, nullptr, true},
        {"actViewScore", "Score", "", "", TCommandDef::Check, true, nullptr, nullptr, true},
        {"actViewLastDate", "Last refresh date", "", "", TCommandDef::Check, true, nullptr, nullptr, true},
        {"actViewSource", "Source", "", "", TCommandDef::Check, true, nullptr, nullptr, true},
        {"actViewScheme", "Search scheme", "", "", TCommandDef::Check, true, nullptr, nullptr, true},
        {"actExitApp", "Exit", "Close Questrel", "Alt+F4", TCommandDef::Plain, false, nullptr, "exit", true},
        {"actRestoreApp", "Restore", "Restore Questrel", "", TCommandDef::Plain, false, nullptr, "restore", true},
        {"actViewLegends", "Legends", "", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actDeleteDupInCurFolder", "Delete duplicates in selected folder", "Delete duplicates in selected folder", "Alt+D", TCommandDef::Plain, false, nullptr, "purge-duplicates", false},
        {"actImportSesFromV1", "Legacy session v.1.0", "", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actViewDocSize", "Document size", "", "", TCommandDef::Check, true, nullptr, nullptr, true},
        {"actThreadsByLink", "Domain", "", "Alt+2", TCommandDef::Radio, false, "threads", nullptr, true},
        {"actThreadsByTitle", "Title", "", "Alt+3", TCommandDef::Radio, false, "threads", nullptr, true},
        {"actThreadsBySource", "Source", "", "Alt+4", TCommandDef::Radio, false, "threads", nullptr, true},
        {"actThreadsByNone", "None", "", "Alt+1", TCommandDef::Radio, true, "threads", nullptr, true},
        {"actBugReport", "Bug report", "", "", TCommandDef::Plain, false, nullptr, nullptr, true},
        {"actInfoRequest", "Information request", "", "", TCommandDef::Plain, false, nullptr, nullptr, true},
        {"actSuggestions", "Suggestions", "", "", TCommandDef::Plain, false, nullptr, nullptr, true},
        {"actAddEngine", "Search engine analyzer", "", "Shift+F4", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actInstallPackage", "Install new package ...", "", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actFoldersByKeywords", "Keywords", "", "Shift+1", TCommandDef::Radio, false, "folders", nullptr, true},
        {"actFoldersByCategory", "Category", "", "Shift+2", TCommandDef::Radio, false, "folders", nullptr, true},
        {"actFoldersByPackage", "Package", "", "Shift+3", TCommandDef::Radio, false, "folders", nullptr, true},
        {"actFoldersByDate", "Date", "", "Shift+4", TCommandDef::Radio, false, "folders", nullptr, true},
        {"actFoldersByScheme", "Search scheme", "", "Shift+5", TCommandDef::Radio, false, "folders", nullptr, true},
        {"actFoldersByNone", "None", "", "Shift+0", TCommandDef::Radio, false, "folders", nullptr, true},
        {"actImportFromNN", "Netscape Navigator bookmarks..", "Imports Netscape Navigator bookmarks", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actLocSearch", "New file search", "", "Ctrl+Shift+N", TCommandDef::Plain, false, nullptr, "local-search", false},
        {"actZoomView", "", "", "F11", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actOurDevs", "Our developments", "", "", TCommandDef::Plain, false, nullptr, nullptr, true},
        {"actTechSupport", "Technical support", "", "", TCommandDef::Plain, false, nullptr, nullptr, true},
        {"actFirstStep", "Your first step", "", "", TCommandDef::Plain, false, nullptr, nullptr, true},
        {"actViewRecDetails", "Descriptions", "View records descriptions", "Ctrl+Alt+D", TCommandDef::Check, false, nullptr, "record-details", true},
        {"actSetSesProp", "Session properties...", "", "F7", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actViewLog", "View log", "", "Ctrl+Alt+L", TCommandDef::Plain, false, nullptr, "log", true},
        {"actImportFromFirefox", "From Firefox bookmarks ..", "", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actImportFromChromium", "From Chromium or Chrome bookmarks ..", "", "", TCommandDef::Plain, false, nullptr, nullptr, false},
        {"actEngineHealth", "Engine health ...", "How each engine fared in the last 30 days", "", TCommandDef::Plain, false, nullptr, nullptr, true},
        {"actWakeEngine", "Wake engine", "Ask the resting engine again in the next search", "", TCommandDef::Plain, false, nullptr, nullptr, false},
    };
    // The table is a function-local static, built once on the first call; C++11 makes that first
    // build thread-safe. It lives until the program ends, so the pointers FindCommand returns into
    // it stay valid. The radio group string is the only thing that joins radio rows. "shown" joins
    // four rows spread across the table, with "Show all records" checked at start. "threads" uses
    // Alt with digits, so it stays clear of the menus' Alt letters.
    return table;
}
// clang-format on

const TCommandDef* FindCommand(const QString& name) {
    // The search is linear and exact, case included, against each row's Name. "actshowAbout" and
    // "actCreatFolder" must be written just as they appear in the table. The first match wins.
    for (const TCommandDef& c : CommandTable())
        if (name == QLatin1String(c.Name))
            return &c;
    // Unknown names give null. So do the layouts' marker entries such as "-", "|", "/",
    // "@mnuImport", and the main bar's "import" and "export", since none of them is a row of the
    // table.
    return nullptr;
}

// Each menu is a name, a caption and an ordered list of entries. The menu order comes from these
// lists, not from the table: "actFoldersByNone" is last among its group in the table but first in
// its submenu. Each "@" entry names a row of SubmenuCaption and is matched by a later "/".
const std::vector<TMenuDef>& MainMenuLayout() {
    // The "&" in each caption marks the menu's Alt letter: File, Edit, View, Tools, Options and
    // Help give F, E, V, T, O and H. Changing one moves that letter, so check the table's Alt
    // shortcuts (Alt+D, Alt+L, Alt+U) against it. In File, "@mnuExport" holds "@mnuExportHTML",
    // and the two "/" after the export commands close the inner nesting first, then the outer one.
    // "@mnuRecent" lists no commands before its "/".
    static const std::vector<TMenuDef> menus = {
        {"mnuFile",
         "&File",
         {"actNewSearch",
          "actLocSearch",
          "-",
          "actNew",
          "-",
          "actOpen",
          "actSave",
          "actSaveAs",
          "-",
          "actClose",
          "actSetSesProp",
          "-",
          "@mnuImport",
          "actImportSession",
          "actImportSesFromV1",
          "-",
          "actImportFromHTML",
          "actImportOnlyLink",
          "-",
          "actImportIEUrl",
          "actImportFromOpera",
          "actImportFromNN",
          "actImportFromFirefox",
          "actImportFromChromium",
          "/",
          "@mnuExport",
          "@mnuExportHTML",
          "actExportHTML",
          "actExportAllHTML",
          "/",
          "/",
          "-",
          "@mnuRecent",
          "/",
          "-",
          "actExitApp"}},
        {"mnuEdit",
         "&Edit",
         {"actCreateRecord", "actCreatFolder", "-", "actSelectAll", "actDelete", "actFind", "actFindNext",
          "@mnuSpecial", "actParkSelected", "actUnParkSelected", "actMarkAsRead", "actMarkAsUnread", "/", "-",
          "actShowProps"}},
        {"mnuView",
         "&View",
         {"@mnuPresentation",
          "actViewRecDetails",
          "-",
          "actShowResultsAll",
          "actShowResultsUnread",
          "actShowResultsParked",
          "actShowReachedLinks",
          "/",
          "@mnuPreview",
          "actViewFullDes",
          "actViewDocSize",
          "actViewSource",
          "actViewScore",
          "-",
          "actViewLastDate",
          "actViewFriendlyLinks",
          "/",
          "@mnuThreadsBy",
          "actThreadsByNone",
          "-",
          "actThreadsByLink",
          "actThreadsByTitle",
          "actThreadsBySource",
          "/",
          "@mnuFoldersBy",
          "actFoldersByNone",
          "-",
          "actFoldersByKeywords",
          "actFoldersByCategory",
          "actFoldersByPackage",
          "actFoldersByDate",
          "actFoldersByScheme",
          "/",
          "-",
          "@mnuCustomize",
          "actCustomizeCats",
          "-",
          "actCustomizeKeywordsTree",
          "actCustomizeResultsTree",
          "/",
          "-",
          "actViewCatBar",
          "-",
          "actViewMainBar",
          "actViewToolsBar",
          "actViewPresentBar",
          "-",
          "actViewLog",
          "actViewLegends"}},
        {"mnuTools",
         "&Tools",
         {"actRefreshSearch",
          "-",
          "@mnuValidate",
          "actValidateLinks",
          "actValidateAllLinks",
          "/",
          "@mnuPurge",
          "actDeleteDupInCurFolder",
          "actDelUnreach",
          "-",
          "actDeleteDup",
          "actDelEmptyFolders",
          "/",
          "-",
          "actAddEngine",
          "actRunCatEditor",
          "-",
          "actInstallPackage",
          "-",
          "actEngineHealth"}},
        {"mnuOptions",
         "&Options",
         {"actMarkKeywordsClick", "actAutoDelUnreach", "-", "actViewGenOptions", "-", "actViewColorOptions",
          "actViewConectOptions", "actViewSpellOptions", "-", "@mnuLanguage", "/"}},
        {"mnuHelp",
         "&Help",
         {"actFirstStep", "actShowHelpIndex", "-", "actOurDevs", "actTechSupport", "-", "@mnuFeedback",
          "actBugReport", "actSuggestions", "actInfoRequest", "/", "-", "actshowAbout"}},
    };
    // The menus are returned by reference to a static that is built once.
    return menus;
}

// The names here are written without the "@" that the layouts put in front of them, so a caller
// passes "mnuImport" for "@mnuImport". name must not be null, because strcmp reads it.
const char* SubmenuCaption(const char* name) {
    // Captions cover the submenus of the main menu and of the folders popup, in English. The
    // popup's Export, HTML, Purge and Validate have rows of their own under "pop" names, even
    // where the caption matches a main-menu one.
    static const struct {
        const char* name;
        const char* caption;
    } captions[] = {
        {"mnuImport", "Import"},
        {"mnuExport", "Export"},
        {"mnuExportHTML", "HTML"},
        {"mnuRecent", "Recent sessions"},
        {"mnuSpecial", "Special"},
        {"mnuPresentation", "Records presentation"},
        {"mnuPreview", "Preview"},
        {"mnuThreadsBy", "View threads by"},
        {"mnuFoldersBy", "Group folders by"},
        {"mnuCustomize", "Customize"},
        {"mnuValidate", "Validate"},
        {"mnuPurge", "Purge"},
        {"mnuLanguage", "Language"},
        {"mnuFeedback", "Feedback"},
        {"popKeywordsExport", "Export"},
        {"popKeywordsExportHTML", "HTML"},
        {"popKeywordsPurge", "Purge"},
        {"popKeywordsValidate", "Validate"},
    };
    // The search is linear, exact and case-sensitive; the first row that matches wins.
    for (const auto& c : captions)
        if (std::strcmp(c.name, name) == 0)
            return c.caption;
    // A name missing from the table gets an empty caption, not null, so a new "@" entry added to a
    // layout without a row here shows a blank submenu title.
    return "";
}

// The popup has the same marker rules as the main menu. "@popKeywordsExport" holds
// "@popKeywordsExportHTML", and the two "/" after actExportAllHTML close both.
const TMenuLayout& FoldersPopupLayout() {
    // Purge here holds actDeleteDup, actDelUnreach and actDelEmptyFolders, while the main menu's
    // Purge also holds actDeleteDupInCurFolder. The Validate nesting holds the same two commands
    // as in the Tools menu.
    static const TMenuLayout l = {"actRefreshSearch",
                                  "actCreatFolder",
                                  "-",
                                  "actSelectAll",
                                  "actDelete",
                                  "-",
                                  "@popKeywordsExport",
                                  "@popKeywordsExportHTML",
                                  "actExportHTML",
                                  "actExportAllHTML",
                                  "/",
                                  "/",
                                  "@popKeywordsPurge",
                                  "actDeleteDup",
                                  "actDelUnreach",
                                  "actDelEmptyFolders",
                                  "/",
                                  "@popKeywordsValidate",
                                  "actValidateLinks",
                                  "actValidateAllLinks",
                                  "/",
                                  "-",
                                  "actShowProps"};
    return l;
}

// The list is flat, with no "@" or "/" entries; "-" entries split it into four groups.
const TMenuLayout& RecordsPopupLayout() {
    static const TMenuLayout l = {
        "actOpenMainLink", "actCreateRecord", "-", "actParkSelected", "actUnParkSelected", "-",
        "actMarkAsRead",   "actMarkAsUnread", "-", "actSelectAll",    "actDelete",         "-",
        "actShowProps"};
    return l;
}

// The Check entries after the second "-" repeat the View menu's Preview submenu in the same order
// and with the "-" in the same place. Keep the two lists in step when one of them changes.
const TMenuLayout& ViewerPopupLayout() {
    static const TMenuLayout l = {"actViewerCopy",
                                  "actViewerCopyLink",
                                  "-",
                                  "actOpenMainLink",
                                  "-",
                                  "actViewFullDes",
                                  "actViewDocSize",
                                  "actViewSource",
                                  "actViewScore",
                                  "-",
                                  "actViewLastDate",
                                  "actViewFriendlyLinks"};
    return l;
}

// actRestoreApp appears in this layout and in no other list here. The other three commands are
// also in the main menu.
const TMenuLayout& TrayPopupLayout() {
    static const TMenuLayout l = {"actNewSearch", "actRestoreApp", "-", "actshowAbout", "-", "actExitApp"};
    return l;
}

// The same commands as File, Import, with actImportFromHTML first, no separators and without
// actImportSesFromV1. actImportFromHTML is the only one of them with an icon in the table.
const TMenuLayout& ImportDropDownLayout() {
    static const TMenuLayout l = {"actImportFromHTML",    "actImportSession",     "actImportOnlyLink",
                                  "actImportIEUrl",       "actImportFromOpera",   "actImportFromNN",
                                  "actImportFromFirefox", "actImportFromChromium"};
    return l;
}

// The same two commands as the Export, HTML submenu of the main menu and the folders popup.
const TMenuLayout& ExportDropDownLayout() {
    static const TMenuLayout l = {"actExportHTML", "actExportAllHTML"};
    return l;
}

// "|" entries separate groups on the bar, where menus use "-". "import" and "export" are not
// command names, so whatever builds the bar must handle them apart from FindCommand. Every command
// entry on this bar has an icon name in its table row.
const TMenuLayout& MainBarLayout() {
    static const TMenuLayout l = {
        "actNewSearch",     "actRefreshSearch", "|", "actOpen", "actSave", "|", "import", "|", "export", "|",
        "actViewGenOptions"};
    return l;
}

// Every command entry here also has an icon name in its table row. actMarkKeywordsClick is the
// only Check command on either bar, checked at start.
const TMenuLayout& ToolsBarLayout() {
    static const TMenuLayout l = {
        "actCreateRecord",         "actCreatFolder", "|", "actShowProps",        "|", "actValidateLinks", "|",
        "actDeleteDupInCurFolder", "actDelUnreach",  "|", "actMarkKeywordsClick"};
    return l;
}

// The list holds every import command in the table, together with New, Open and Close, both
// searches, Refine, both link validations and three purge commands. Save, Save as and
// actDelEmptyFolders are not in it.
const TMenuLayout& CommandsWaitingForOperations() {
    static const TMenuLayout l = {"actNew",
                                  "actOpen",
                                  "actClose",
                                  "actImportSession",
                                  "actImportSesFromV1",
                                  "actImportIEUrl",
                                  "actImportFromOpera",
                                  "actImportFromHTML",
                                  "actImportOnlyLink",
                                  "actImportFromNN",
                                  "actImportFromFirefox",
                                  "actImportFromChromium",
                                  "actNewSearch",
                                  "actLocSearch",
                                  "actRefreshSearch",
                                  "actValidateLinks",
                                  "actValidateAllLinks",
                                  "actDeleteDupInCurFolder",
                                  "actDeleteDup",
                                  "actDelUnreach"};
    // The list is returned by reference to a static that is built once.
    return l;
}
