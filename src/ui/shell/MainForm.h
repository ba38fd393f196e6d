// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the frame everything else happens in. It owns the settings, the session
// tree and the operation state; the features (views, session commands, searches, export,
// browser tabs) are built and connected by the application, and reach the frame through the
// areas, commands and signals below.

#include <QHash>
#include <QMainWindow>
#include <QMessageBox>
#include <functional>
#include <memory>
#include <vector>

#include "core/session/SessionTree.h"
#include "core/shell/finderOptsUnit.h"
#include "ui/shell/OperationState.h"
#include "ui/shell/RecentList.h"
#include "ui/shell/SessionModel.h"

class QActionGroup;
class QSettings;
class QComboBox;
class QSplitter;
class QStackedWidget;
class QSystemTrayIcon;
class QTabBar;
class QTextBrowser;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class TLogFile;
class TMainStatusBar;
class TRecordsList;

// Asked by a closing window whether it may close. `mustClose` is true when the desktop session
// ends or a termination signal came: the answer cannot stop the close, but unsaved work is kept.
class TCloseGuard {
public:
    virtual ~TCloseGuard() = default;
    virtual bool ConfirmClose(bool mustClose) = 0;
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // `log` is the program's log (open); `userDataPath` the user's data folder, ending with "/"
    // (the program's own files come from ProgramDataPath()).
    // `settingsPath` empty means the user's settings file.
    TMainForm(TLogFile* log, const std::string& userDataPath, const std::string& settingsPath = {},
              QWidget* parent = nullptr);
    ~TMainForm() override;

    // What the window is doing: busy, views busy, the stop request.
    TOperationState& Operations() { return m_operations; }
    // Where a closing window asks whether it may close (the editors' and the session's unsaved
    // changes), in the order added; the first that refuses keeps the window open.
    void AddCloseGuard(TCloseGuard* guard) { m_closeGuards.push_back(guard); }
    // The stored placement was found and applied (else the window starts maximized).
    bool PlacementRestored() const { return m_placementRestored; }
    // The categories bar stands docked beside the trees (else the thin strip shows).
    bool CategoriesBarDocked() const { return m_catBarDocked; }

    TFinderOpts Opts;
    TSessionTree SessionTree;
    // The session tree as the windows read and change it.
    TSessionModel& SessionModel() { return m_sessionModel; }
    TRecentList RecentSessions{QStringLiteral("Sessions"), 10};
    TRecentList RecentCategories{QStringLiteral("Categories"), 20};

    // ---- command table ----
    QAction* Action(const QString& name) const { return m_actions.value(name); }
    // A menu (top-level or submenu, pop-up) by object name.
    QMenu* Menu(const QString& name) const { return m_menus.value(name); }

    // ---- areas ----
    QToolBar* MainBar() const { return m_mainBar; }
    QToolBar* ToolsBar() const { return m_toolsBar; }
    QToolBar* tbPresentation() const { return m_presentBar; }
    QSplitter* TreePanel() const { return m_treePanel; }
    QStackedWidget* pgcViewer() const { return m_pgcViewer; }
    QTabBar* pgcTabs() const { return m_pgcTabs; }
    QTextBrowser* Viewer() const { return m_viewer; }
    QWidget* pnlCategories() const { return m_pnlCategories; }
    QWidget* pnlCategoryVis() const { return m_pnlCategoryVis; }
    QTreeWidget* treeCats() const { return m_treeCats; }
    TMainStatusBar* StatusBar() const { return m_statusBar; }
    TLogFile* Log() const { return m_log; }
    // The user's data folder: the user's engine library layer, the default session, recovery files.
    const std::string& UserDataPath() const { return m_userDataPath; }

    // ---- status bar progress mode, the standard dress of a long operation ----
    // Clears the stop request flag, disables the client area and the main menu, and shows
    // the Cancel panel and the progress bar (0..maximum) with `text` in the text panel.
    void EnterProgressMode(int maximum, const QString& text = {});
    void LeaveProgressMode();

    // ---- viewer pages: "Preview" (the report) first, browser tabs after it ----
    // Adds a page with its tab and shows the tab row, which stays hidden while the report
    // is the only page. Returns the page's index.
    int AddViewerPage(QWidget* page, const QString& caption);
    // Removes (and deletes) page `index`; the report page is never removed.
    void RemoveViewerPage(int index);

    // ---- operations ----
    void ApplyWindowOptions();
    // The views' and the report viewer's colours from the settings or the desktop's palette.
    void ApplyColours();
    // Command availability by state; the session views refine it.
    void UpdateCommands();
    // Writes a log line (kind letter, text).
    void WriteLog(char kind, const QString& text);
    // The help pages of the current language.
    const QString& HelpFolder() const { return m_helpFolder; }
    // The desktop session (or the system) ends: close without waiting for the user's
    // Cancel, saving what the closing rules save.
    void EndDesktopSession();
    // The settings file the window stores its layout in.
    QString SettingsPath() const;
    // Stores the columns of both trees (shown, order, widths) in the settings file now.
    void SaveColumnLayouts();

    // The recent-sessions list changed: rebuild its menu.
    void RefreshRecentMenu() { rebuildRecentMenu(); }

    // ---- start-up, in two halves around the features' own steps ----
    // Settings, layout, window options and the views' presentation choices.
    void LoadSettings();
    // Interface languages, then the window is shown ready for commands.
    void FinishStartup();
    // A start-up step: its log line, and `startupStepShown` for the splash.
    void StartupStep(const QString& text);

signals:
    void recentSessionChosen(const QString& path);
    void categoryBarHeaderClicked();
    // A view option (preview marks, threading, grouping, presentation) changed.
    void viewOptionsChanged();
    // Command availability must be worked out again (the session views refine it).
    void commandsNeedUpdate();
    void startupStepShown(const QString& text);
    // A help page of the current language ("main.htm", ...) is asked for.
    void helpTopicRequested(const QString& page);
    // The first-start connection wizard is due: the settings hold no "Proxy" value yet. It runs
    // before the settings are read and writes its choices into the settings file.
    void firstStartWizardDue();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void createActions();
    void createMenus();
    QMenu* buildMenu(QMenu* menu, const std::vector<const char*>& layout, size_t& pos);
    QMenu* popupFromLayout(const QString& name, const std::vector<const char*>& layout);
    void createToolBars();
    void createClientArea();
    void createTray();
    void connectCommands();
    void bindCommand(const char* name, std::function<void()> handler);
    void afterTranslation();
    void fillLanguageMenu();
    void rebuildRecentMenu();
    void loadLayout();
    void saveLayout();
    // Writes the layout's values into the settings file without touching the others.
    void saveToSettings(const std::function<void(QSettings&)>& edit);
    void saveOnDestroy();
    void toggleBar(const char* action);
    void placeCategoryBar();
    void restoreFromTray();
    void selectViewerTab(int index);
    bool handleWindowKey(QKeyEvent* key);

    TLogFile* m_log;
    std::string m_userDataPath;
    std::string m_settingsPath;
    QString m_helpFolder;
    TOperationState m_operations;
    TSessionModel m_sessionModel{SessionTree};
    std::vector<TCloseGuard*> m_closeGuards;
    bool m_destroyed = false;
    bool m_sessionEnding = false;
    bool m_reallyClosing = false; // Exit and the end of the desktop session close; the close box may minimize
    bool m_catBarDocked = false;
    bool m_placementRestored = false;

    QHash<QString, QAction*> m_actions;
    QHash<QString, QMenu*> m_menus;
    QActionGroup* m_languageGroup = nullptr;
    QList<QAction*> m_menusDisabledByProgress;

    QToolBar* m_mainBar = nullptr;
    QToolBar* m_toolsBar = nullptr;
    QToolBar* m_presentBar = nullptr;
    QComboBox* m_cbxThreadsBy = nullptr;
    QComboBox* m_cbxPresentation = nullptr;
    QWidget* m_allMainPanel = nullptr;
    QSplitter* m_treePanel = nullptr;
    QTreeView* m_keywordsTree = nullptr;
    QStackedWidget* m_recordsPanel = nullptr;
    TRecordsList* m_resultsList = nullptr;
    QTreeView* m_resultsTree = nullptr;
    QSplitter* m_viewerSplitter = nullptr;
    QStackedWidget* m_pgcViewer = nullptr;
    QTabBar* m_pgcTabs = nullptr;
    QTextBrowser* m_viewer = nullptr;
    QWidget* m_pnlCategories = nullptr;
    QWidget* m_pnlCategoryVis = nullptr;
    QTreeWidget* m_treeCats = nullptr;
    TMainStatusBar* m_statusBar = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
};
