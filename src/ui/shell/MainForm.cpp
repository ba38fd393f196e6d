// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/MainForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QSessionManager>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

#include "core/shell/AppPaths.h"
#include "core/shell/FileUtil.h"
#include "core/shell/LogUnit.h"
#include "core/shell/TextCodec.h"
#include "core/shell/finder_utils.h"
#include "ui/shell/About.h"
#include "ui/shell/CommandTable.h"
#include "ui/shell/Feedback.h"
#include "ui/shell/Icons.h"
#include "ui/shell/LangTexts.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/LogForm.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/shell/ProductInfo.h"
#include "ui/views/RecordsList.h"
#include "ui/views/ViewColours.h"

namespace {
// All layout values are stored in this settings group.
const char* const kPlacement = "Placement";
// Starting width of the folders view in the tree splitter. The records side gets 800 and takes all
// extra width through its stretch factor.
const int kKeywordsTreeWidth = 197;

// The stored-layout values of a bar: Left, Top, Visible.
void writeBarPlacement(QSettings& s, QToolBar* bar) {
    // Keys are prefixed with the bar's object name, e.g. "MainBar.Left", "MainBar.Top" and
    // "MainBar.Visible".
    const QString name = bar->objectName();
    s.setValue(name + QStringLiteral(".Left"), bar->x());
    s.setValue(name + QStringLiteral(".Top"), bar->y());
    // isVisibleTo(parent) asks whether the bar would show within its window. A bar therefore
    // counts as visible even while the main window itself is hidden, as it is when closing. The
    // value is stored as 1 or 0.
    s.setValue(name + QStringLiteral(".Visible"), bar->isVisibleTo(bar->parentWidget()) ? 1 : 0);
}

// The position in this list is the value kept in Opts.ViewThreadsBy. It matches the order of
// cbxThreadsBy's items (None, Domain, Title, Source).
QStringList threadsByActions() {
    return {QStringLiteral("actThreadsByNone"), QStringLiteral("actThreadsByLink"),
            QStringLiteral("actThreadsByTitle"), QStringLiteral("actThreadsBySource")};
}

// The position in this list, 0 to 5, is the value kept in Opts.ViewFThreadsBy.
QStringList foldersByActions() {
    return {QStringLiteral("actFoldersByNone"),     QStringLiteral("actFoldersByKeywords"),
            QStringLiteral("actFoldersByCategory"), QStringLiteral("actFoldersByPackage"),
            QStringLiteral("actFoldersByDate"),     QStringLiteral("actFoldersByScheme")};
}

// Preview commands and the setting each one mirrors.
struct TViewMark {
    // Object name of the checkable command.
    const char* action;
    // Pointer to a bool member of TFinderOpts, so one loop can read or write any of the marks
    // through Opts.*setting.
    bool TFinderOpts::*setting;
};
// Used in both directions. connectCommands copies an action's check into the setting, and
// LoadSettings copies the stored setting back into the action.
const TViewMark kViewMarks[] = {
    {"actViewFriendlyLinks", &TFinderOpts::ViewLinks},
    {"actViewFullDes", &TFinderOpts::ViewFullDescription},
    {"actViewSource", &TFinderOpts::ViewSearchEngine},
    {"actViewLastDate", &TFinderOpts::ViewDate},
    {"actViewScheme", &TFinderOpts::ViewScheme},
    {"actViewScore", &TFinderOpts::ViewScore},
    {"actViewDocSize", &TFinderOpts::ViewDocSize},
    {"actMarkKeywordsClick", &TFinderOpts::MarkKeywords},
    {"actAutoDelUnreach", &TFinderOpts::DelUnreachAfterValidate},
    {"actViewRecDetails", &TFinderOpts::ViewRecordsDetails},
};

} // namespace

// The order matters. Actions come first because menus, bars and the client area look actions up by
// name. The bars create the combo boxes that connectCommands connects, so they must exist before
// it runs.
TMainForm::TMainForm(TLogFile* log, const std::string& userDataPath, const std::string& settingsPath,
                     QWidget* parent)
    : QMainWindow(parent), m_log(log), m_userDataPath(userDataPath), m_settingsPath(settingsPath) {
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(ProgramName());
    setProperty("lngSkipCaption", true);
    setWindowIcon(AppIcon());
    createActions();
    createMenus();
    createToolBars();
    createClientArea();
    connectCommands();

    // Installed on the application, so eventFilter sees key presses of every widget. The
    // destructor removes it again.
    qApp->installEventFilter(this);
    // When the desktop session ends, the window closes without waiting for answers; see
    // EndDesktopSession.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { EndDesktopSession(); });
}

// The filter is removed before saving, so no key handling reaches a half-destroyed window.
// saveOnDestroy guards itself and runs only once.
TMainForm::~TMainForm() {
    qApp->removeEventFilter(this);
    saveOnDestroy();
}

// An empty path given to the constructor means the options' default settings file.
QString TMainForm::SettingsPath() const {
    return QString::fromStdString(m_settingsPath.empty() ? TFinderOpts::DefaultSettingsPath()
                                                         : m_settingsPath);
}

// ---------------------------------------------------------------- construction

void TMainForm::createActions() {
    // Exclusive action groups are keyed by the group name in the table and made when their first
    // member is met.
    QHash<QString, QActionGroup*> groups;
    for (const TCommandDef& def : CommandTable()) {
        auto* a = new QAction(this);
        a->setObjectName(QLatin1String(def.Name));
        a->setText(QString::fromUtf8(def.Caption));
        // An empty hint leaves both the tooltip and the status tip unset.
        if (*def.Hint) {
            a->setToolTip(QString::fromUtf8(def.Hint));
            a->setStatusTip(QString::fromUtf8(def.Hint));
        }
        if (*def.Shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(def.Shortcut)));
        // Every kind other than Plain is checkable and starts with the table's check state.
        if (def.kind != TCommandDef::Plain) {
            a->setCheckable(true);
            a->setChecked(def.CheckedAtStart);
        }
        if (def.Group) {
            const QString g = QLatin1String(def.Group);
            if (!groups.contains(g)) {
                groups[g] = new QActionGroup(this);
                groups[g]->setExclusive(true);
            }
            groups[g]->addAction(a);
        }
        if (def.Icon)
            a->setIcon(ProjectIcon(QLatin1String(def.Icon)));
        // Commands whose Works flag is false start disabled.
        a->setEnabled(def.Works);
        // Every command keeps its shortcut however the menus are arranged.
        addAction(a);
        // Action() looks commands up here by object name. A repeated name replaces the earlier
        // entry.
        m_actions.insert(a->objectName(), a);
    }
    // The viewer's copy command acts only where the viewer has the focus.
    m_actions.value(QStringLiteral("actViewerCopy"))->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    // While an operation goes on its group holds these disabled; each takes its own state again after.
    auto* waiting = new QActionGroup(this);
    // With no exclusion policy, the group does not make its commands exclusive. It only switches
    // their enabled state all together.
    waiting->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (const char* name : CommandsWaitingForOperations())
        waiting->addAction(m_actions.value(QLatin1String(name)));
    // While busy the whole group is disabled. Enabling the group again lets each action fall back
    // to its own enabled flag, so commands disabled for other reasons stay disabled.
    connect(&m_operations, &TOperationState::busyChanged, waiting,
            [waiting](bool busy) { waiting->setEnabled(!busy); });
}

// Walks a flat item list with a shared position. "/" closes the current submenu, "-" adds a
// separator, "@name" opens a submenu filled by a recursive call, and any other item names an
// action. Unknown names are skipped. For example, {"actA","@mnuX","actB","/","actC"} gives actA, a
// submenu mnuX holding actB, then actC.
QMenu* TMainForm::buildMenu(QMenu* menu, const std::vector<const char*>& layout, size_t& pos) {
    while (pos < layout.size()) {
        const QString item = QLatin1String(layout[pos++]);
        if (item == QLatin1String("/"))
            return menu;
        if (item == QLatin1String("-")) {
            menu->addSeparator();
        } else if (item.startsWith(QLatin1Char('@'))) {
            const QString name = item.mid(1);
            // layout[pos - 1] + 1 is the item's text past the '@', so the caption is looked up by
            // the submenu's name.
            QMenu* sub = menu->addMenu(QString::fromUtf8(SubmenuCaption(layout[pos - 1] + 1)));
            sub->setObjectName(name);
            m_menus.insert(name, sub);
            buildMenu(sub, layout, pos);
        } else if (QAction* a = m_actions.value(item)) {
            menu->addAction(a);
        }
    }
    // The end of the list also ends the menu, so top-level layouts need no closing "/".
    return menu;
}

// Popups are owned by the window and registered in m_menus, so Menu(name) finds them later.
QMenu* TMainForm::popupFromLayout(const QString& name, const std::vector<const char*>& layout) {
    auto* menu = new QMenu(this);
    menu->setObjectName(name);
    size_t pos = 0;
    buildMenu(menu, layout, pos);
    m_menus.insert(name, menu);
    return menu;
}

void TMainForm::createMenus() {
    for (const TMenuDef& def : MainMenuLayout()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(def.Caption));
        menu->setObjectName(QLatin1String(def.Name));
        m_menus.insert(menu->objectName(), menu);
        size_t pos = 0;
        buildMenu(menu, def.Items, pos);
    }
    // Fills the recent-sessions submenu. It does nothing when the main menu layout has no
    // mnuRecent.
    rebuildRecentMenu();

    popupFromLayout(QStringLiteral("popKeywords"), FoldersPopupLayout());
    popupFromLayout(QStringLiteral("popResults"), RecordsPopupLayout());
    popupFromLayout(QStringLiteral("popViewer"), ViewerPopupLayout());
    popupFromLayout(QStringLiteral("popTray"), TrayPopupLayout());
    popupFromLayout(QStringLiteral("popImport"), ImportDropDownLayout());
    popupFromLayout(QStringLiteral("popExport"), ExportDropDownLayout());
    // The header popups each hold a single command.
    auto* keywordsHeader = popupFromLayout(QStringLiteral("popKeywordsHeader"), {"actCustomizeKeywordsTree"});
    auto* resultsHeader = popupFromLayout(QStringLiteral("popResultsHeader"), {"actCustomizeResultsTree"});
    Q_UNUSED(keywordsHeader);
    Q_UNUSED(resultsHeader);
    popupFromLayout(QStringLiteral("popBrowser"), {"actCloseBrowser"});

    // The categories bar's own menu: searching and properties of the category under it.
    auto* cats = new QMenu(this);
    cats->setObjectName(QStringLiteral("popCategories"));
    auto* search = cats->addAction(QStringLiteral("&Search this category ..."));
    search->setObjectName(QStringLiteral("miSearchCategory"));
    // Both items start disabled, and nothing in this window enables them.
    search->setEnabled(false);
    cats->addSeparator();
    auto* props = cats->addAction(QStringLiteral("&Category properties"));
    props->setObjectName(QStringLiteral("miCategoryProperties"));
    props->setEnabled(false);
    // This menu shares the same action objects as the main menus, so their state and shortcuts
    // stay in step.
    cats->addAction(Action(QStringLiteral("actWakeEngine")));
    cats->addSeparator();
    cats->addAction(Action(QStringLiteral("actCustomizeCats")));
    m_menus.insert(cats->objectName(), cats);
}

void TMainForm::createToolBars() {
    // "|" adds a separator, "import" and "export" become split buttons, and every other item names
    // an action.
    auto makeBar = [this](const char* name, const char* title, const TMenuLayout& layout) {
        auto* bar = new QToolBar(QString::fromUtf8(title), this);
        bar->setObjectName(QLatin1String(name));
        bar->setIconSize(QSize(24, 24));
        bar->setAllowedAreas(Qt::TopToolBarArea);
        for (const char* item : layout) {
            const QString it = QLatin1String(item);
            if (it == QLatin1String("|")) {
                bar->addSeparator();
            } else if (it == QLatin1String("import") || it == QLatin1String("export")) {
                const bool import = it == QLatin1String("import");
                auto* button = new QToolButton(bar);
                button->setObjectName(import ? QStringLiteral("btnImport") : QStringLiteral("btnExport"));
                // In MenuButtonPopup mode the button's face runs the default action and the arrow
                // opens the dropdown menu.
                button->setDefaultAction(
                    Action(import ? QStringLiteral("actImportFromHTML") : QStringLiteral("actExportHTML")));
                // The dropdown menus must already exist, which createMenus ensures by running
                // before this.
                button->setMenu(Menu(import ? QStringLiteral("popImport") : QStringLiteral("popExport")));
                button->setPopupMode(QToolButton::MenuButtonPopup);
                button->setProperty("lngSkip", true); // shows its action's texts
                bar->addWidget(button);
            } else {
                bar->addAction(Action(it));
            }
        }
        addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };
    // The three bars are kept in members so ApplyWindowOptions can show or hide them and
    // saveLayout can store them.
    m_mainBar = makeBar("MainBar", "Main", MainBarLayout());
    m_toolsBar = makeBar("ToolsBar", "Tools", ToolsBarLayout());

    m_presentBar = new QToolBar(QStringLiteral("Presentation"), this);
    m_presentBar->setObjectName(QStringLiteral("tbPresentation"));
    m_presentBar->setAllowedAreas(Qt::TopToolBarArea);
    m_presentBar->setIconSize(QSize(24, 24));
    auto* lblThreads = new QLabel(QStringLiteral("View threads by"), m_presentBar);
    lblThreads->setObjectName(QStringLiteral("lblThreadsBy"));
    lblThreads->setContentsMargins(4, 0, 4, 0);
    // The item order matches threadsByActions(), so a combo index is also a command index.
    m_cbxThreadsBy = new QComboBox(m_presentBar);
    m_cbxThreadsBy->setObjectName(QStringLiteral("cbxThreadsBy"));
    m_cbxThreadsBy->addItems({QStringLiteral("None"), QStringLiteral("Domain"), QStringLiteral("Title"),
                              QStringLiteral("Source")});
    auto* lblPresentation = new QLabel(QStringLiteral("Presentation"), m_presentBar);
    lblPresentation->setObjectName(QStringLiteral("lblPresentation"));
    lblPresentation->setContentsMargins(8, 0, 4, 0);
    // The chosen index is stored directly as Opts.ShownItems.
    m_cbxPresentation = new QComboBox(m_presentBar);
    m_cbxPresentation->setObjectName(QStringLiteral("cbxPresentation"));
    m_cbxPresentation->addItems({QStringLiteral("Show all records"), QStringLiteral("Hide read records"),
                                 QStringLiteral("Show parked records"),
                                 QStringLiteral("Show records with reachable links")});
    // The labels name their combo boxes for screen readers.
    lblThreads->setBuddy(m_cbxThreadsBy);
    lblPresentation->setBuddy(m_cbxPresentation);
    m_presentBar->addWidget(lblThreads);
    m_presentBar->addWidget(m_cbxThreadsBy);
    m_presentBar->addWidget(lblPresentation);
    m_presentBar->addWidget(m_cbxPresentation);
    m_presentBar->addSeparator();
    m_presentBar->addAction(Action(QStringLiteral("actViewRecDetails")));
    addToolBar(Qt::TopToolBarArea, m_presentBar);

    for (QToolBar* bar : {m_mainBar, m_toolsBar, m_presentBar})
        bar->installEventFilter(this);
}

// The row is [strip | categories panel | main panel]. The main panel is a vertical splitter: the
// folders/records splitter on top, and the viewer's tab bar and page stack below.
void TMainForm::createClientArea() {
    m_allMainPanel = new QWidget(this);
    m_allMainPanel->setObjectName(QStringLiteral("AllMainPanel"));
    auto* row = new QHBoxLayout(m_allMainPanel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The strip the categories bar hides behind; a click shows or hides the bar.
    auto* strip = new QToolButton(m_allMainPanel);
    strip->setObjectName(QStringLiteral("pnlCategoryVis"));
    strip->setToolTip(QStringLiteral("Click to show/hide search categories"));
    // The strip is 12 pixels wide and fills the height, so the hidden categories bar leaves only a
    // thin clickable edge.
    strip->setFixedWidth(12);
    strip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    strip->setArrowType(Qt::RightArrow);
    strip->setAutoRaise(true);
    strip->setFocusPolicy(Qt::NoFocus);
    // Goes through the command itself, so a click and the menu entry take the same path to
    // ApplyWindowOptions.
    connect(strip, &QToolButton::clicked, this,
            [this] { Action(QStringLiteral("actViewCatBar"))->trigger(); });
    m_pnlCategoryVis = strip;

    m_pnlCategories = new QWidget(m_allMainPanel);
    m_pnlCategories->setObjectName(QStringLiteral("pnlCategories"));
    m_pnlCategories->setFixedWidth(190);
    auto* catLayout = new QVBoxLayout(m_pnlCategories);
    catLayout->setContentsMargins(0, 0, 0, 0);
    m_treeCats = new QTreeWidget(m_pnlCategories);
    m_treeCats->setObjectName(QStringLiteral("treeCats"));
    m_treeCats->setColumnCount(1);
    m_treeCats->setHeaderLabels({QStringLiteral("Categories ..")});
    m_treeCats->setProperty("lngSkip", true); // its header follows actCustomizeCats
    m_treeCats->setContextMenuPolicy(Qt::CustomContextMenu);
    // Always emits the signal, but runs the customize command only when it is enabled.
    connect(m_treeCats->header(), &QHeaderView::sectionClicked, this, [this] {
        emit categoryBarHeaderClicked();
        if (QAction* a = Action(QStringLiteral("actCustomizeCats")); a->isEnabled())
            a->trigger();
    });
    catLayout->addWidget(m_treeCats);

    auto* mainPanel = new QWidget(m_allMainPanel);
    mainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto* mainLayout = new QVBoxLayout(mainPanel);
    mainLayout->setContentsMargins(0, 0, 0, 0);

    m_viewerSplitter = new QSplitter(Qt::Vertical, mainPanel);
    m_viewerSplitter->setObjectName(QStringLiteral("ViewerSplitter"));

    m_treePanel = new QSplitter(Qt::Horizontal, m_viewerSplitter);
    m_treePanel->setObjectName(QStringLiteral("TreePanel"));
    // The folders and records views; the session views give them their rows.
    m_keywordsTree = new QTreeView(m_treePanel);
    m_keywordsTree->setObjectName(QStringLiteral("KeywordsTree"));
    m_keywordsTree->setAccessibleName(QStringLiteral("Folders"));
    m_keywordsTree->setRootIsDecorated(false);
    m_keywordsTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A folder's records show in a flat list; the tree takes over where threads have members
    // (a tree lays out every row before it paints, a list only the rows in sight).
    m_recordsPanel = new QStackedWidget(m_treePanel);
    m_recordsPanel->setObjectName(QStringLiteral("RecordsPanel"));
    // The stack holds the list at index 0 and the tree at index 1.
    m_resultsList = new TRecordsList(m_recordsPanel);
    m_resultsList->setObjectName(QStringLiteral("ResultsList"));
    m_resultsTree = new QTreeView(m_recordsPanel);
    m_resultsTree->setObjectName(QStringLiteral("ResultsTree"));
    m_resultsTree->setRootIsDecorated(false);
    m_recordsPanel->addWidget(m_resultsList);
    m_recordsPanel->addWidget(m_resultsTree);
    // Starting sizes only; a stored TreePanel state from loadLayout replaces them.
    m_treePanel->setSizes({kKeywordsTreeWidth, 800});
    m_treePanel->setStretchFactor(1, 1);
    // Both record views get the same accessible name, selection mode and popResults menu, so
    // switching views keeps the behaviour.
    for (QAbstractItemView* records :
         {static_cast<QAbstractItemView*>(m_resultsList), static_cast<QAbstractItemView*>(m_resultsTree)}) {
        records->setAccessibleName(QStringLiteral("Records of the folder"));
        records->setSelectionMode(QAbstractItemView::ExtendedSelection);
        connect(records, &QWidget::customContextMenuRequested, this, [this, records](const QPoint& p) {
            Menu(QStringLiteral("popResults"))->popup(records->mapToGlobal(p));
        });
    }
    // The record headers open popResultsHeader. Their custom menu policy is set in the loop below.
    for (QHeaderView* header : {m_resultsTree->header(), m_resultsList->horizontalHeader()})
        connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& p) {
            Menu(QStringLiteral("popResultsHeader"))->popup(header->mapToGlobal(p));
        });
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_keywordsTree), static_cast<QAbstractItemView*>(m_resultsTree),
          static_cast<QAbstractItemView*>(m_resultsList)}) {
        // With CustomContextMenu, the view emits customContextMenuRequested, which the lambdas
        // around here turn into popups. The viewports are filtered so their key presses reach
        // eventFilter.
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        view->viewport()->installEventFilter(this);
    }
    for (QHeaderView* header :
         {m_keywordsTree->header(), m_resultsTree->header(), m_resultsList->horizontalHeader()})
        header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_keywordsTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        Menu(QStringLiteral("popKeywords"))->popup(m_keywordsTree->mapToGlobal(p));
    });
    connect(m_keywordsTree->header(), &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        Menu(QStringLiteral("popKeywordsHeader"))->popup(m_keywordsTree->header()->mapToGlobal(p));
    });

    auto* viewerPanel = new QWidget(m_viewerSplitter);
    viewerPanel->setObjectName(QStringLiteral("ViewerPanel"));
    auto* viewerLayout = new QVBoxLayout(viewerPanel);
    viewerLayout->setContentsMargins(0, 0, 0, 0);
    viewerLayout->setSpacing(0);
    // The tab bar stays hidden until a second page is added; see AddViewerPage.
    m_pgcTabs = new QTabBar(viewerPanel);
    m_pgcTabs->setObjectName(QStringLiteral("pgcTabs"));
    m_pgcTabs->addTab(QStringLiteral("Preview"));
    m_pgcTabs->setAccessibleName(QStringLiteral("Preview and browser tabs"));
    m_pgcTabs->setVisible(false);
    m_pgcViewer = new QStackedWidget(viewerPanel);
    m_pgcViewer->setObjectName(QStringLiteral("pgcViewer"));
    m_viewer = new QTextBrowser(m_pgcViewer);
    m_viewer->setObjectName(QStringLiteral("Viewer"));
    m_viewer->setAccessibleName(QStringLiteral("Record preview"));
    // Clicked links do not move the preview itself. The browser still reports them through its
    // anchor signal.
    m_viewer->setOpenLinks(false);
    m_viewer->setHtml(NoRecordsHtml());
    m_viewer->setContextMenuPolicy(Qt::CustomContextMenu);
    m_viewer->installEventFilter(this);
    // With the WidgetWithChildrenShortcut context set earlier, this copy shortcut fires only while
    // the focus is inside the viewer.
    m_viewer->addAction(Action(QStringLiteral("actViewerCopy")));
    connect(m_viewer, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { Menu(QStringLiteral("popViewer"))->popup(m_viewer->mapToGlobal(p)); });
    m_pgcViewer->addWidget(m_viewer);
    // Changing the tab goes through selectViewerTab, which keeps the page stack on the same index.
    connect(m_pgcTabs, &QTabBar::currentChanged, this, &TMainForm::selectViewerTab);
    viewerLayout->addWidget(m_pgcTabs);
    viewerLayout->addWidget(m_pgcViewer, 1);
    m_viewerSplitter->setStretchFactor(0, 1);
    m_viewerSplitter->setStretchFactor(1, 1);
    // Moving the viewer splitter asks the categories panel to update its geometry.
    connect(m_viewerSplitter, &QSplitter::splitterMoved, this, &TMainForm::placeCategoryBar);

    mainLayout->addWidget(m_viewerSplitter);
    row->addWidget(m_pnlCategoryVis);
    row->addWidget(m_pnlCategories);
    row->addWidget(mainPanel, 1);
    setCentralWidget(m_allMainPanel);

    m_statusBar = new TMainStatusBar(this);
    setStatusBar(m_statusBar);
    // Cancel in the status bar requests a stop, as Escape does in handleWindowKey.
    connect(m_statusBar, &TMainStatusBar::cancelRequested, this, [this] { m_operations.RequestStop(); });

    // Until a categories bar is docked, the panel stands behind its strip.
    m_pnlCategories->hide();
    // While hidden, the categories tree must not take focus through the Tab key.
    // ApplyWindowOptions gives it strong focus again when it is docked.
    m_treeCats->setFocusPolicy(Qt::NoFocus);
}

void TMainForm::createTray() {
    // The tray icon is made only once, from ApplyWindowOptions. After that it is only shown or
    // hidden.
    m_tray = new QSystemTrayIcon(AppIcon(), this);
    m_tray->setObjectName(QStringLiteral("TrayIcon"));
    m_tray->setToolTip(ProgramName());
    m_tray->setContextMenu(Menu(QStringLiteral("popTray")));
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A single click or a double click restores the window; the context menu is popTray.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            restoreFromTray();
    });
}

// Every command runs through this wrapper. A std::exception shows its message. Any other exception
// shows the command's text instead.
void TMainForm::bindCommand(const char* name, std::function<void()> handler) {
    QAction* a = Action(QLatin1String(name));
    connect(a, &QAction::triggered, this, [this, handler, a] {
        // A command that fails shows its error and leaves the window usable.
        try {
            handler();
        } catch (const std::exception& e) {
            QMessageBox::critical(this, ProgramName(), QString::fromUtf8(e.what()));
        } catch (...) {
            QMessageBox::critical(this, ProgramName(), a->text());
        }
    });
}

void TMainForm::connectCommands() {
    bindCommand("actshowAbout", [this] {
        // Both dialogs are modal and live on the stack for the length of exec().
        TfmAbout about(this);
        about.exec();
    });
    bindCommand("actViewLog", [this] {
        TfrmLog logWindow(m_log, this);
        logWindow.exec();
    });
    // Setting the flag first keeps closeEvent from turning this close into a minimize.
    bindCommand("actExitApp", [this] {
        m_reallyClosing = true;
        close();
    });
    bindCommand("actRestoreApp", [this] { restoreFromTray(); });
    // The bar and categories commands only re-apply the options, because ApplyWindowOptions reads
    // their check states itself.
    bindCommand("actViewCatBar", [this] { ApplyWindowOptions(); });
    bindCommand("actViewMainBar", [this] { ApplyWindowOptions(); });
    bindCommand("actViewToolsBar", [this] { ApplyWindowOptions(); });
    bindCommand("actViewPresentBar", [this] { ApplyWindowOptions(); });
    // Help topics are passed out as a signal with the page name; this window does not open them.
    bindCommand("actShowHelpIndex", [this] { emit helpTopicRequested(QStringLiteral("main.htm")); });
    bindCommand("actFirstStep", [this] { emit helpTopicRequested(QStringLiteral("qstart.htm")); });
    bindCommand("actOurDevs", [this] { emit helpTopicRequested(QStringLiteral("ourdevs.htm")); });
    bindCommand("actTechSupport", [this] { emit helpTopicRequested(QStringLiteral("repproblem.htm")); });
    auto mail = [this](const char* action, TFeedbackKind kind) {
        bindCommand(action, [this, action, kind] {
            // remove('&') strips the mnemonic marker, so the action's caption goes to
            // SendFeedbackMail as plain text.
            SendFeedbackMail(kind, Action(QLatin1String(action))->text().remove(QLatin1Char('&')), this);
        });
    };
    mail("actBugReport", TFeedbackKind::BugReport);
    mail("actInfoRequest", TFeedbackKind::InfoRequest);
    mail("actSuggestions", TFeedbackKind::Suggestions);

    // Marks that mirror settings: flip, copy into the settings, let the views follow.
    for (const TViewMark& mark : kViewMarks) {
        // Flips the setting from the action's new check state, re-applies the options, then tells
        // the views.
        bindCommand(mark.action, [this, mark] {
            Opts.*mark.setting = Action(QLatin1String(mark.action))->isChecked();
            ApplyWindowOptions();
            emit viewOptionsChanged();
        });
    }
    const QStringList threads = threadsByActions();
    for (int i = 0; i < threads.size(); ++i) {
        // The temporary Latin-1 name lives until bindCommand returns, and bindCommand looks the
        // action up at once.
        bindCommand(threads[i].toLatin1().constData(), [this, i] {
            Opts.ViewThreadsBy = i;
            // setCurrentIndex does not emit activated, so keeping the combo in step does not
            // trigger the command again.
            m_cbxThreadsBy->setCurrentIndex(i);
            emit viewOptionsChanged();
        });
    }
    const QStringList folders = foldersByActions();
    for (int i = 0; i < folders.size(); ++i) {
        bindCommand(folders[i].toLatin1().constData(), [this, i] {
            Opts.ViewFThreadsBy = i;
            emit viewOptionsChanged();
        });
    }
    // Only user choices emit activated. They go through the matching command, so the combo and the
    // menu share one path.
    connect(m_cbxThreadsBy, &QComboBox::activated, this, [this, threads](int i) {
        if (i >= 0 && i < threads.size())
            Action(threads[i])->trigger();
    });
    connect(m_cbxPresentation, &QComboBox::activated, this, [this](int i) {
        Opts.ShownItems = i;
        emit viewOptionsChanged();
    });
}

// ---------------------------------------------------------------- start-up

namespace {
// The start-up steps in the interface language (the language is chosen before the window exists).
QString StartupStepText(const QString& english) {
    // Maps the English step texts to language text numbers. A text that is not listed is shown as
    // it is.
    static const std::pair<const char*, int> kSteps[] = {
        {"Creating objects...", 2070},
        {"Loading settings...", 2071},
        {"Loading views...", 2072},
        {"Loading categories...", 2073},
        {"Checking sessions..", 2074},
        {"Loading session...", 2075},
        {"Creating new session...", 2076},
        {"Loading last session...", 2077},
        {"Loading interface languages...", 2078},
        {"Finalizing initialization..", 2079},
    };
    for (const auto& [text, number] : kSteps)
        if (english == QLatin1String(text))
            return LangText(number);
    return english;
}
} // namespace

void TMainForm::StartupStep(const QString& text) {
    const QString shown = StartupStepText(text);
    // Steps are logged with kind 'T', which the log window shows without an icon. The shown text
    // also goes out to the splash.
    WriteLog('T', shown);
    emit startupStepShown(shown);
}

// The first half of start-up: FinishStartup must follow. Paints are disabled here until
// FinishStartup turns them on again.
void TMainForm::LoadSettings() {
    if (m_log) {
        // The callbacks capture this. saveOnDestroy clears them, so the log never calls into a
        // destroyed window.
        m_log->OnLog = [this](const std::string& line) {
            m_statusBar->AppendLogLine(ShownLogLine(BytesToQString(line)));
        };
        m_log->OnClose = [this] { m_statusBar->ClearLog(); };
    }
    // A first start without the wizard takes the defaults.
    if (!QSettings(SettingsPath(), QSettings::IniFormat).contains(QStringLiteral("Proxy")))
        emit firstStartWizardDue();
    setUpdatesEnabled(false);
    m_operations.RequestStop();

    StartupStep(QStringLiteral("Loading settings..."));
    // Cleared here so an earlier exit request does not carry over.
    m_reallyClosing = false;
    Opts.Load(m_settingsPath);
    // AppPath always takes the user-data path given to the constructor, whatever the file holds.
    Opts.AppPath = m_userDataPath;
    if (m_log)
        m_log->MaxSizeKB = Opts.LogFileSize;
    // The preview marks follow the stored settings, so a user's choice survives a restart.
    for (const TViewMark& mark : kViewMarks)
        Action(QLatin1String(mark.action))->setChecked(Opts.*mark.setting);
    // The marks have already been set from Opts above. ApplyWindowOptions copies the marks back
    // into Opts, so without that step it would overwrite the loaded settings with the table's
    // start states.
    loadLayout();
    ApplyWindowOptions();

    StartupStep(QStringLiteral("Creating objects..."));
    SessionTree.Clear();

    StartupStep(QStringLiteral("Loading views..."));
    // Stored indexes outside the combo's range are ignored, and the combo keeps its first item.
    if (Opts.ShownItems >= 0 && Opts.ShownItems < m_cbxPresentation->count())
        m_cbxPresentation->setCurrentIndex(Opts.ShownItems);
    if (Opts.ViewThreadsBy >= 0 && Opts.ViewThreadsBy < m_cbxThreadsBy->count())
        m_cbxThreadsBy->setCurrentIndex(Opts.ViewThreadsBy);
}

void TMainForm::FinishStartup() {
    StartupStep(QStringLiteral("Loading interface languages..."));
    fillLanguageMenu();
    // The language menu is filled first, so afterTranslation can set its checks.
    TLangManager::instance().RegisterWindow(this, [this] { afterTranslation(); });

    StartupStep(QStringLiteral("Finalizing initialization.."));
    // Paints turned off in LoadSettings resume here.
    setUpdatesEnabled(true);
    placeCategoryBar();
    UpdateCommands();
}

// Rebuilds the menu each time. clear() removes the old items and the old exclusive group is
// deleted, so no stale item stays checked.
void TMainForm::fillLanguageMenu() {
    QMenu* menu = Menu(QStringLiteral("mnuLanguage"));
    menu->clear();
    delete m_languageGroup;
    m_languageGroup = new QActionGroup(this);
    m_languageGroup->setExclusive(true);
    TLangManager& lang = TLangManager::instance();
    for (const QString& name : lang.AvailableLanguages()) {
        QAction* item = menu->addAction(lang.DisplayName(name));
        item->setObjectName(QStringLiteral("miLanguage") + name);
        item->setProperty("lngSkip", true);
        item->setData(name);
        item->setCheckable(true);
        item->setChecked(name == lang.CurrentLanguage());
        m_languageGroup->addAction(item);
        // Each item captures its language name by value, and choosing it goes straight to the
        // language manager.
        connect(item, &QAction::triggered, this, [name] { TLangManager::instance().SelectLanguage(name); });
    }
}

// Sets column headers from language text numbers, up to seven columns per tree. A tree without a
// model is skipped.
void TMainForm::afterTranslation() {
    static const int folderTexts[] = {728, 729, 730, 731, 732, 733, 734};
    static const int recordTexts[] = {736, 737, 738, 739, 740, 735, 741};
    for (const auto& [tree, texts] :
         {std::pair{m_keywordsTree, folderTexts}, std::pair{m_resultsTree, recordTexts}}) {
        QAbstractItemModel* rows = tree->model();
        for (int i = 0; rows && i < 7 && i < rows->columnCount(); ++i)
            rows->setHeaderData(i, Qt::Horizontal, LangText(texts[i]));
    }
    m_keywordsTree->viewport()->update();
    m_resultsTree->viewport()->update();
    m_resultsList->viewport()->update();
    m_treeCats->headerItem()->setText(0, Action(QStringLiteral("actCustomizeCats"))->text());
    // Its texts follow the command, not the language file: named here.
    m_treeCats->setAccessibleName(LangText(2400));

    // For a current language named L, <data>/Help/L is used when it is a directory. Otherwise the
    // native language's folder is used.
    const QString help = QString::fromStdString(ProgramDataPath()) + QStringLiteral("Help/");
    const QString own = help + TLangManager::instance().CurrentLanguage();
    m_helpFolder = QFileInfo(own).isDir() ? own : help + TLangManager::NativeLanguage();

    // The menu checks are re-set from the current language after every switch.
    if (m_languageGroup)
        for (QAction* item : m_languageGroup->actions())
            item->setChecked(item->data().toString() == TLangManager::instance().CurrentLanguage());
    rebuildRecentMenu();
}

// Each item emits the full path it shows. The menu is disabled when there are no recent sessions.
void TMainForm::rebuildRecentMenu() {
    QMenu* menu = Menu(QStringLiteral("mnuRecent"));
    if (!menu)
        return;
    menu->clear();
    for (const QString& path : RecentSessions.Items()) {
        QAction* item = menu->addAction(path);
        item->setProperty("lngSkip", true);
        connect(item, &QAction::triggered, this, [this, path] { emit recentSessionChosen(path); });
    }
    menu->setEnabled(!RecentSessions.IsEmpty());
}

// ---------------------------------------------------------------- layout

void TMainForm::loadLayout() {
    // Every value is read only when its key exists, so a missing settings file leaves the built-in
    // layout.
    QSettings s(SettingsPath(), QSettings::IniFormat);
    RecentSessions.Load(s);
    RecentCategories.Load(s);
    rebuildRecentMenu();
    s.beginGroup(QLatin1String(kPlacement));
    if (s.contains(QStringLiteral("Geometry")))
        m_placementRestored = restoreGeometry(s.value(QStringLiteral("Geometry")).toByteArray());
    if (s.contains(QStringLiteral("BarState")))
        restoreState(s.value(QStringLiteral("BarState")).toByteArray());
    // The order of precedence is the "<action>.Checked" key, then "<bar>.Visible", then visible.
    // For example, with only "ToolsBar.Visible=0" stored, actViewToolsBar ends unchecked.
    auto readMark = [&](const char* action, QToolBar* bar) {
        const QString key = QLatin1String(action) + QStringLiteral(".Checked");
        bool visible = true;
        if (s.contains(key))
            visible = s.value(key).toInt() != 0;
        else if (s.contains(bar->objectName() + QStringLiteral(".Visible")))
            visible = s.value(bar->objectName() + QStringLiteral(".Visible")).toInt() != 0;
        Action(QLatin1String(action))->setChecked(visible);
    };
    readMark("actViewMainBar", m_mainBar);
    readMark("actViewToolsBar", m_toolsBar);
    readMark("actViewPresentBar", m_presentBar);
    if (s.contains(QStringLiteral("TreePanel")))
        m_treePanel->restoreState(s.value(QStringLiteral("TreePanel")).toByteArray());
    if (s.contains(QStringLiteral("ViewerSplitter")))
        m_viewerSplitter->restoreState(s.value(QStringLiteral("ViewerSplitter")).toByteArray());
    for (QTreeView* tree : {m_keywordsTree, m_resultsTree}) {
        const QString key = tree->objectName() + QStringLiteral(".Columns");
        if (s.contains(key))
            tree->header()->restoreState(s.value(key).toByteArray());
    }
    // The records list shows the records tree's columns.
    const QString listKey = m_resultsTree->objectName() + QStringLiteral(".Columns");
    // The records list reuses the records tree's stored column state, because SaveColumnLayouts
    // stores only the two trees.
    if (s.contains(listKey))
        m_resultsList->horizontalHeader()->restoreState(s.value(listKey).toByteArray());
    s.endGroup();
}

void TMainForm::SaveColumnLayouts() {
    // Writes its own edit of the settings file, separate from saveLayout's edit.
    saveToSettings([this](QSettings& s) {
        s.beginGroup(QLatin1String(kPlacement));
        for (QTreeView* tree : {m_keywordsTree, m_resultsTree})
            s.setValue(tree->objectName() + QStringLiteral(".Columns"), tree->header()->saveState());
        // Column layouts stored from here on were fitted to their content (older ones get fitted).
        s.setValue(QStringLiteral("ColumnsFitted"), 1);
        s.endGroup();
    });
}

// EditIniFile applies the edit to the file. On failure the path and the reason go to the log as a
// 'T' notice.
void TMainForm::saveToSettings(const std::function<void(QSettings&)>& edit) {
    // The layout is saved as the window closes, when no message can be shown: the log says it.
    std::string why;
    if (!EditIniFile(QStringToBytes(SettingsPath()), edit, &why))
        PostLogNotice('T',
                      "The window layout was not saved in " + QStringToBytes(SettingsPath()) + ": " + why);
}

// Bar visibility is written twice: as "<action>.Checked" and as "<bar>.Visible" through
// writeBarPlacement. loadLayout reads the first and falls back to the second.
void TMainForm::saveLayout() {
    saveToSettings([this](QSettings& s) {
        RecentSessions.Save(s);
        RecentCategories.Save(s);
        s.beginGroup(QLatin1String(kPlacement));
        s.setValue(QStringLiteral("Geometry"), saveGeometry());
        s.setValue(QStringLiteral("BarState"), saveState());
        for (const char* action : {"actViewMainBar", "actViewPresentBar", "actViewToolsBar"})
            s.setValue(QLatin1String(action) + QStringLiteral(".Checked"),
                       Action(QLatin1String(action))->isChecked() ? 1 : 0);
        writeBarPlacement(s, m_presentBar);
        writeBarPlacement(s, m_mainBar);
        writeBarPlacement(s, m_toolsBar);
        s.setValue(QStringLiteral("TreePanel"), m_treePanel->saveState());
        s.setValue(QStringLiteral("ViewerSplitter"), m_viewerSplitter->saveState());
        s.endGroup();
    });
    SaveColumnLayouts();
}

// Runs only once. The log callbacks are detached first, then options, layout and column layouts
// are saved in that order.
void TMainForm::saveOnDestroy() {
    if (m_destroyed)
        return;
    m_destroyed = true;
    if (m_log) {
        m_log->OnLog = nullptr;
        m_log->OnClose = nullptr;
    }
    // The operation state stays busy until this function returns.
    const TOperationState::TScope busy = m_operations.BeginBusy();
    Opts.Language = TLangManager::instance().CurrentLanguage().toStdString();
    // A checked language menu item overrides the manager's current language. Its index matches
    // AvailableLanguages() because fillLanguageMenu added the items in that order. An index past
    // the list gives an empty name.
    if (m_languageGroup)
        for (int i = 0; i < m_languageGroup->actions().size(); ++i)
            if (m_languageGroup->actions()[i]->isChecked())
                Opts.Language = TLangManager::instance().AvailableLanguages().value(i).toStdString();
    Opts.Save(m_settingsPath);
    saveLayout();
}

// ---------------------------------------------------------------- options

void TMainForm::ApplyWindowOptions() {
    // The tray icon is made on first use: making one asks the desktop's services for a tray,
    // which a start without it need not wait for.
    if (Opts.ToTray && !m_tray)
        createTray();
    // A tray icon, once made, is only shown or hidden here.
    if (m_tray)
        m_tray->setVisible(Opts.ToTray);

    // Report view and views: fonts and colours from the settings.
    QFont viewerFont(QString::fromStdString(Opts.HTMLFontName), Opts.HTMLFontSize);
    // The viewer font is rebuilt from the stored name and size each time.
    m_viewer->setFont(viewerFont);
    ApplyColours();

    // The two directions differ: MarkKeywords is read from its action, while the action for
    // removing unreachable records is set from the stored option.
    Opts.MarkKeywords = Action(QStringLiteral("actMarkKeywordsClick"))->isChecked();
    Action(QStringLiteral("actAutoDelUnreach"))->setChecked(Opts.DelUnreachAfterValidate);

    // Bar visibility always follows the three view commands.
    m_mainBar->setVisible(Action(QStringLiteral("actViewMainBar"))->isChecked());
    m_toolsBar->setVisible(Action(QStringLiteral("actViewToolsBar"))->isChecked());
    m_presentBar->setVisible(Action(QStringLiteral("actViewPresentBar"))->isChecked());

    // m_catBarDocked records the current state, so the panel and the strip switch only when the
    // wish changes. Repeated calls change nothing.
    const bool wantDocked = Action(QStringLiteral("actViewCatBar"))->isChecked();
    if (wantDocked && !m_catBarDocked) {
        m_catBarDocked = true;
        m_pnlCategoryVis->hide();
        m_pnlCategories->show();
        m_treeCats->setFocusPolicy(Qt::StrongFocus);
    } else if (!wantDocked && m_catBarDocked) {
        m_catBarDocked = false;
        m_pnlCategoryVis->show();
        m_pnlCategories->hide();
        m_treeCats->setFocusPolicy(Qt::NoFocus);
    }

    // The check state of each preview mark is copied into the options.
    Opts.ViewLinks = Action(QStringLiteral("actViewFriendlyLinks"))->isChecked();
    Opts.ViewFullDescription = Action(QStringLiteral("actViewFullDes"))->isChecked();
    Opts.ViewSearchEngine = Action(QStringLiteral("actViewSource"))->isChecked();
    Opts.ViewDate = Action(QStringLiteral("actViewLastDate"))->isChecked();
    Opts.ViewScheme = Action(QStringLiteral("actViewScheme"))->isChecked();
    Opts.ViewScore = Action(QStringLiteral("actViewScore"))->isChecked();
    Opts.ViewDocSize = Action(QStringLiteral("actViewDocSize"))->isChecked();

    const QStringList threads = threadsByActions();
    // Stored indexes check the matching command. An out-of-range value leaves the checks as they
    // are.
    if (Opts.ViewThreadsBy >= 0 && Opts.ViewThreadsBy < threads.size())
        Action(threads[Opts.ViewThreadsBy])->setChecked(true);
    const QStringList folders = foldersByActions();
    if (Opts.ViewFThreadsBy >= 0 && Opts.ViewFThreadsBy < folders.size())
        Action(folders[Opts.ViewFThreadsBy])->setChecked(true);

    Action(QStringLiteral("actViewRecDetails"))->setChecked(Opts.ViewRecordsDetails);
    UpdateCommands();
}

void TMainForm::ApplyColours() {
    // Colours are worked out from the options and the application palette, then given to the
    // report and to all three views.
    const TViewColours colours = ViewColours(Opts, QApplication::palette());
    ApplyReportColours(m_viewer, colours);
    ApplyViewColours(m_keywordsTree, colours);
    ApplyViewColours(m_resultsTree, colours);
    ApplyViewColours(m_resultsList, colours);
}

void TMainForm::UpdateCommands() {
    // The commands of the frame itself are always available; the features decide about theirs.
    emit commandsNeedUpdate();
}

void TMainForm::placeCategoryBar() {
    // The categories panel stands as high as the tree panel; the layout keeps it there.
    m_pnlCategories->updateGeometry();
}

// ---------------------------------------------------------------- state

void TMainForm::WriteLog(char kind, const QString& text) {
    // Without a log file the line is dropped.
    if (m_log)
        m_log->Write(kind, QStringToBytes(text));
}

// ClearStop comes first, so an earlier stop request does not cancel the new operation. Only menus
// that are enabled now are disabled and remembered, so LeaveProgressMode re-enables just those.
void TMainForm::EnterProgressMode(int maximum, const QString& text) {
    m_operations.ClearStop();
    m_statusBar->EnterProgressMode(maximum);
    m_statusBar->SetPanelText(text);
    m_allMainPanel->setEnabled(false);
    m_menusDisabledByProgress.clear();
    for (QAction* a : menuBar()->actions()) {
        if (a->isEnabled()) {
            a->setEnabled(false);
            m_menusDisabledByProgress << a;
        }
    }
}

void TMainForm::LeaveProgressMode() {
    m_statusBar->LeaveProgressMode();
    // Menus that were disabled before progress mode began stay disabled.
    m_allMainPanel->setEnabled(true);
    for (QAction* a : m_menusDisabledByProgress)
        a->setEnabled(true);
    m_menusDisabledByProgress.clear();
}

void TMainForm::selectViewerTab(int index) {
    // A negative index, as when the last tab goes away, is ignored.
    if (index < 0)
        return;
    if (index >= m_pgcViewer->count()) {
        // A tab without a page is refused: stay on the page shown.
        QSignalBlocker block(m_pgcTabs);
        m_pgcTabs->setCurrentIndex(m_pgcViewer->currentIndex());
        return;
    }
    m_pgcViewer->setCurrentIndex(index);
}

// Pages and tabs are appended together, so the returned page index is also the tab index. The tabs
// show once there is more than one page.
int TMainForm::AddViewerPage(QWidget* page, const QString& caption) {
    const int index = m_pgcViewer->addWidget(page);
    m_pgcTabs->addTab(caption);
    m_pgcTabs->setVisible(m_pgcViewer->count() > 1);
    return index;
}

void TMainForm::RemoveViewerPage(int index) {
    // Index 0, the preview page, is never removed. Other pages are deleted later through the event
    // loop, after their tab has gone.
    if (index <= 0 || index >= m_pgcViewer->count())
        return;
    QWidget* page = m_pgcViewer->widget(index);
    m_pgcViewer->removeWidget(page);
    page->deleteLater();
    m_pgcTabs->removeTab(index);
    m_pgcTabs->setVisible(m_pgcViewer->count() > 1);
}

void TMainForm::restoreFromTray() {
    // showNormal brings a minimized or hidden window back before it is raised and activated.
    if (isMinimized() || !isVisible())
        showNormal();
    show();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------- events

bool TMainForm::handleWindowKey(QKeyEvent* key) {
    // Escape requests a stop but returns false, so the key still reaches the focused control.
    if (key->key() == Qt::Key_Escape)
        m_operations.RequestStop();
    if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier) && m_pgcViewer->count() > 1) {
        // Cycles through the tabs and wraps around. For example, with 3 tabs at index 2, (2+1)%3 =
        // 0.
        const int next = (m_pgcTabs->currentIndex() + 1) % m_pgcTabs->count();
        m_pgcTabs->setCurrentIndex(next);
        return true;
    }
    return false;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // The window sees key presses before its controls do.
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        // The filter sits on the application, so it also sees dialogs' keys. Only widgets whose
        // top-level window is this one are handled, so Enter in the log dialog still goes to that
        // dialog.
        if (w && w->window() == this && handleWindowKey(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The operation state stays busy for the whole close check.
    const TOperationState::TScope busy = m_operations.BeginBusy();
    // With CloseAsMinimize set, a close that did not come from Exit or from the end of the desktop
    // session only minimizes the window.
    if (Opts.CloseAsMinimize && !m_reallyClosing) {
        event->ignore();
        showMinimized();
        return;
    }
    // Only the end of the desktop session closes whatever the answers; it asks every guard, so
    // that each keeps what would be lost.
    for (TCloseGuard* guard : m_closeGuards) {
        // Outside the desktop session's end, the first guard that refuses stops the close. While
        // the session ends, every guard is still asked but none can stop it.
        if (!guard->ConfirmClose(m_sessionEnding) && !m_sessionEnding) {
            // Reset so that the next plain close obeys CloseAsMinimize again.
            m_reallyClosing = false;
            event->ignore();
            return;
        }
    }
    // Running operations are asked to stop only once the close is certain.
    m_operations.RequestStop();
    event->accept();
}

void TMainForm::EndDesktopSession() {
    // Closing cannot be refused into a minimized window now.
    m_sessionEnding = true;
    // Both flags are set before close(), so closeEvent neither minimizes nor lets a guard refuse.
    m_reallyClosing = true;
    close();
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A new desktop palette: views that follow it take its colours, the report is shown anew.
    const bool newPalette =
        event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange;
    // Only when the options follow the desktop colours. The viewer check skips palette events that
    // arrive before the client area exists.
    if (newPalette && Opts.DesktopColors && m_viewer) {
        ApplyColours();
        emit viewOptionsChanged();
    }
    // The hide is queued, so it runs after the state change has been handled.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && Opts.ToTray &&
        QSystemTrayIcon::isSystemTrayAvailable()) {
        // In the tray the taskbar button goes away; the tray icon brings the window back.
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
    }
}

bool TMainForm::event(QEvent* event) {
    // Command hints go to the single-line text; the log line and the progress panels stay.
    if (event->type() == QEvent::StatusTip) {
        // The tip text replaces only the single-line text. The event is consumed, so the base
        // class does not set the status bar message.
        m_statusBar->SetSimpleText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The categories panel's geometry is updated each time the window is shown.
    placeCategoryBar();
}
