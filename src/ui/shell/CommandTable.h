// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's command table: every menu, tool bar and pop-up command with its
// caption, hint, shortcut, check mark and radio group. Menus, bars and pop-ups refer to
// these by name, so each of those lives in one place.

#include <QString>
#include <vector>

struct TCommandDef {
    enum Kind { Plain, Check, Radio };
    const char* Name;
    const char* Caption; // design-time (English) caption; empty: none
    const char* Hint;
    const char* Shortcut; // QKeySequence text; empty: none
    Kind kind = Plain;
    bool CheckedAtStart = false;
    const char* Group = nullptr; // radio group name
    const char* Icon = nullptr;  // icon name in the project's set
    // Whether the command works already; the others stay disabled until their
    // subsystem connects them.
    bool Works = false;
};

const std::vector<TCommandDef>& CommandTable();
const TCommandDef* FindCommand(const QString& name);

// A menu or bar layout: action names, "-" for a separator, "@name" for a submenu
// whose items follow up to the matching "/".
using TMenuLayout = std::vector<const char*>;

// Top-level menus in order: object name, design-time caption, layout.
struct TMenuDef {
    const char* Name;
    const char* Caption;
    TMenuLayout Items;
};
const std::vector<TMenuDef>& MainMenuLayout();
// Captions of submenus by object name.
const char* SubmenuCaption(const char* name);

// The commands that wait while a long operation goes on (a search, a validation, a purge, an
// import): they would replace the session or change the records the operation holds. The
// window disables them from its operation state.
const TMenuLayout& CommandsWaitingForOperations();

const TMenuLayout& FoldersPopupLayout();
const TMenuLayout& RecordsPopupLayout();
const TMenuLayout& ViewerPopupLayout();
const TMenuLayout& TrayPopupLayout();
const TMenuLayout& ImportDropDownLayout();
const TMenuLayout& ExportDropDownLayout();
// Tool bars: "|" between groups, "import"/"export" for the drop-down buttons.
const TMenuLayout& MainBarLayout();
const TMenuLayout& ToolsBarLayout();
