#pragma once
// The main window: the frame everything else happens in. It owns the settings, the
// session tree and the window flags; the views, the session commands and the searches
// plug into the areas and hooks below.

#include <QHash>
#include <QMainWindow>
#include <QMessageBox>
#include <functional>
#include <memory>

#include "core/session/SessionTree.h"
#include "core/shell/finderOptsUnit.h"
#include "ui/shell/RecentList.h"

class QActionGroup;
class QComboBox;
class QSplitter;
class QStackedWidget;
class QSystemTrayIcon;
class QTabBar;
class QTextBrowser;
class QToolBar;
class QToolButton;
class QTreeWidget;
class TLogFile;
class TMainStatusBar;
class TfrmLoadSplash;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // `log` is the program's log (open); `appPath` the data folder, ending with "/".
    // `settingsPath` empty means the user's settings file.
    TMainForm(TLogFile* log, const std::string& appPath, const std::string& settingsPath = {},
              QWidget* parent = nullptr);
    ~TMainForm() override;

    // The start-up sequence of the window: settings, layout, views, categories, the
    // session or package named by `argument`, languages. `showSplash` false in tests.
    void Initialize(const QString& argument, bool showSplash = true);

    // ---- window flags (plain booleans shared with the operations of other units) ----
    bool StopRequest = false; // set by Esc and the Cancel panel; cleared by each long operation
    bool ViewsBusy = false;   // bulk view changes under way: view handlers do nothing
    bool Busy = false;        // start-up, closing, search set-up
    bool RunStop = true;      // the run stop flag of a search run
    bool ReallyClosing = false;
    bool CtrlHeld = false; // last key pressed was Ctrl alone
    bool CatBarDocked = false;
    bool ZoomMode = false;
    bool Modified = false; // the session's modified mark
    bool Untitled = true;
    // The stored placement was found and applied (else the window starts maximized).
    bool PlacementRestored = false;

    TFinderOpts Opts;
    TSessionTree SessionTree;
    TRecentList RecentSessions{QStringLiteral("Sessions"), 10};
    TRecentList RecentCategories{QStringLiteral("Categories"), 20};

    // ---- command table ----
    QAction* Action(const QString& name) const { return m_actions.value(name); }
    const QHash<QString, QAction*>& Actions() const { return m_actions; }
    // A menu (top-level or submenu, pop-up) by object name.
    QMenu* Menu(const QString& name) const { return m_menus.value(name); }

    // ---- areas ----
    QToolBar* MainBar() const { return m_mainBar; }
    QToolBar* ToolsBar() const { return m_toolsBar; }
    QToolBar* tbPresentation() const { return m_presentBar; }
    QComboBox* cbxThreadsBy() const { return m_cbxThreadsBy; }
    QComboBox* cbxPresentation() const { return m_cbxPresentation; }
    QWidget* AllMainPanel() const { return m_allMainPanel; }
    QSplitter* TreePanel() const { return m_treePanel; }
    QTreeWidget* KeywordsTree() const { return m_keywordsTree; }
    QTreeWidget* ResultsTree() const { return m_resultsTree; }
    QSplitter* ViewerSplitter() const { return m_viewerSplitter; }
    QStackedWidget* pgcViewer() const { return m_pgcViewer; }
    QTabBar* pgcTabs() const { return m_pgcTabs; }
    QTextBrowser* Viewer() const { return m_viewer; }
    QWidget* pnlCategories() const { return m_pnlCategories; }
    QWidget* pnlCategoryVis() const { return m_pnlCategoryVis; }
    QTreeWidget* treeCats() const { return m_treeCats; }
    TMainStatusBar* StatusBar() const { return m_statusBar; }
    QSystemTrayIcon* TrayIcon() const { return m_tray; }
    TLogFile* Log() const { return m_log; }
    const std::string& AppPath() const { return m_appPath; }
    // The folder of the help pages in the current language.
    QString HelpFolder() const { return m_helpFolder; }

    // ---- status bar progress mode, the standard dress of a long operation ----
    // Clears the stop request flag, disables the client area and the main menu, and shows
    // the Cancel panel and the progress bar (0..maximum) with `text` in the text panel.
    void EnterProgressMode(int maximum, const QString& text = {});
    void LeaveProgressMode();
    bool InProgressMode() const;

    // ---- viewer pages: "Preview" (the report) first, browser tabs after it ----
    // Adds a page with its tab and shows the tab row, which stays hidden while the report
    // is the only page. Returns the page's index.
    int AddViewerPage(QWidget* page, const QString& caption);
    // Removes (and deletes) page `index`; the report page is never removed.
    void RemoveViewerPage(int index);

    // ---- operations ----
    void ApplyWindowOptions();
    // Command availability by state; the session views refine it.
    void UpdateCommands();
    // Marks the session changed or saved and rewrites the caption.
    void SetModified(bool modified);
    // Writes a log line (kind letter, text).
    void WriteLog(char kind, const QString& text);
    // Opens a help page of the current language ("main.htm", ...) in the external browser.
    bool ShowHelpTopic(const QString& page);
    // The desktop session (or the system) ends: close without waiting for the user's
    // Cancel, saving what the closing rules save.
    void EndDesktopSession();
    // The settings file the window stores its layout in.
    QString SettingsPath() const;

    // ---- hooks for the subsystems that plug in later ----
    // The unsaved-changes question: Yes, No or Cancel. By default asks interface text 288
    // while the modified mark is set and saves on Yes.
    std::function<QMessageBox::StandardButton()> AskSaveChanges;
    // "Save session" (the Save command).
    std::function<void()> SaveSessionCommand;
    // The first-start connection wizard, run before the splash when the settings hold no
    // "Proxy" value yet; it writes its choices into the settings file.
    std::function<void()> RunFirstStartWizard;
    // Opens a session file at start-up; false when it could not be opened.
    std::function<bool(const QString&)> OpenSessionFile;
    // Starts a new empty session.
    std::function<void()> NewSessionCommand;
    // Fills the categories bar from the category index.
    std::function<void()> FillCategoriesBar;
    // Installs an engine package.
    std::function<void(const QString&)> InstallPackage;
    // Runs after a view option (preview marks, threading, grouping, presentation) changed.
    std::function<void()> ViewOptionsChanged;
    // The session's modified mark changed (caption, Save command).
    std::function<void(bool)> ModifiedChanged;
    // Availability of the session and record commands, run by UpdateCommands.
    std::function<void()> UpdateSessionCommands;
    // The recent-sessions list changed: rebuild its menu.
    void RefreshRecentMenu() { rebuildRecentMenu(); }

signals:
    void recentSessionChosen(const QString& path);
    void categoryBarHeaderClicked();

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
    void saveOnDestroy();
    void startupStatus(TfrmLoadSplash* splash, const char* text);
    void toggleBar(const char* action);
    void placeCategoryBar();
    void restoreFromTray();
    void selectViewerTab(int index);
    bool handleWindowKey(QKeyEvent* key);

    TLogFile* m_log;
    std::string m_appPath;
    std::string m_settingsPath;
    QString m_helpFolder;
    QString m_pendingPackage;
    bool m_destroyed = false;
    bool m_sessionEnding = false;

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
    QTreeWidget* m_keywordsTree = nullptr;
    QTreeWidget* m_resultsTree = nullptr;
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
