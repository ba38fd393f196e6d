// The main window frame: stored layout, progress mode and the stop request, window keys,
// closing rules, tray icon, the start-up sequence.

#include <QComboBox>
#include <QFile>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainStatusBar.h"

namespace {
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLanguages(data); }
    TestDataFolder data;
};

QString readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}
} // namespace

TEST_F(MainWindowTest, BarLayoutSurvivesARestart) {
    {
        TestWindow w(data);
        w.form->show();
        EXPECT_TRUE(w.form->MainBar()->isVisible());
        w.form->Action(QStringLiteral("actViewMainBar"))->trigger();
        EXPECT_FALSE(w.form->MainBar()->isVisible());
        EXPECT_TRUE(w.form->ToolsBar()->isVisible());
    }
    QSettings s(data.settingsPath(), QSettings::IniFormat);
    EXPECT_EQ(s.value(QStringLiteral("Placement/actViewMainBar.Checked")).toInt(), 0);
    EXPECT_EQ(s.value(QStringLiteral("Placement/MainBar.Visible")).toInt(), 0);
    EXPECT_EQ(s.value(QStringLiteral("Placement/ToolsBar.Visible")).toInt(), 1);
    for (const char* key :
         {"tbPresentation.Left", "tbPresentation.Top", "MainBar.Left", "MainBar.Top", "ToolsBar.Left",
          "ToolsBar.Top", "actViewPresentBar.Checked", "actViewToolsBar.Checked"})
        EXPECT_TRUE(s.contains(QStringLiteral("Placement/") + QLatin1String(key))) << key;

    TestWindow again(data);
    again.form->show();
    EXPECT_FALSE(again.form->Action(QStringLiteral("actViewMainBar"))->isChecked());
    EXPECT_FALSE(again.form->MainBar()->isVisible());
    EXPECT_TRUE(again.form->ToolsBar()->isVisible());
    EXPECT_TRUE(again.form->tbPresentation()->isVisible());
}

TEST_F(MainWindowTest, CategoryBarDocksAndHidesBehindItsStrip) {
    TestWindow w(data);
    w.form->show();
    EXPECT_FALSE(w.form->CatBarDocked);
    EXPECT_TRUE(w.form->pnlCategoryVis()->isVisible());
    EXPECT_FALSE(w.form->pnlCategories()->isVisible());
    QTest::mouseClick(w.form->pnlCategoryVis(), Qt::LeftButton);
    EXPECT_TRUE(w.form->CatBarDocked);
    EXPECT_TRUE(w.form->Action(QStringLiteral("actViewCatBar"))->isChecked());
    EXPECT_TRUE(w.form->pnlCategories()->isVisible());
    EXPECT_FALSE(w.form->pnlCategoryVis()->isVisible());
    EXPECT_EQ(w.form->treeCats()->focusPolicy(), Qt::StrongFocus);
    w.form->Action(QStringLiteral("actViewCatBar"))->trigger();
    EXPECT_FALSE(w.form->CatBarDocked);
    EXPECT_EQ(w.form->treeCats()->focusPolicy(), Qt::NoFocus);
}

TEST_F(MainWindowTest, ProgressModeEnteredAndLeft) {
    TestWindow w(data);
    w.form->show();
    TMainStatusBar* bar = w.form->StatusBar();
    w.form->StopRequest = true;
    w.form->EnterProgressMode(25, QStringLiteral("Working"));
    EXPECT_TRUE(w.form->InProgressMode());
    EXPECT_FALSE(w.form->StopRequest) << "a long operation clears the stop request when it starts";
    EXPECT_TRUE(bar->btnCancel()->isVisible());
    EXPECT_TRUE(bar->pbStatus()->isVisible());
    EXPECT_EQ(bar->pbStatus()->maximum(), 25);
    EXPECT_EQ(bar->pbStatus()->value(), 0);
    EXPECT_FALSE(bar->cbxLog()->isVisible());
    EXPECT_FALSE(bar->bvlLog()->isVisible());
    EXPECT_EQ(bar->PanelText(), QStringLiteral("Working"));
    EXPECT_FALSE(w.form->AllMainPanel()->isEnabled());
    for (QAction* menu : w.form->menuBar()->actions())
        EXPECT_FALSE(menu->isEnabled());
    bar->StepProgress();
    EXPECT_EQ(bar->pbStatus()->value(), 1);
    // For a look at the progress dress: QUESTREL_UI_SCREENSHOTS=<folder>.
    if (const QString shots = qEnvironmentVariable("QUESTREL_UI_SCREENSHOTS"); !shots.isEmpty()) {
        w.form->resize(1000, 600);
        w.form->grab().save(shots + QStringLiteral("/progress-mode.png"));
    }

    QTest::mouseClick(bar->btnCancel(), Qt::LeftButton);
    EXPECT_TRUE(w.form->StopRequest);

    w.form->LeaveProgressMode();
    EXPECT_FALSE(w.form->InProgressMode());
    EXPECT_FALSE(bar->btnCancel()->isVisible());
    EXPECT_FALSE(bar->pbStatus()->isVisible());
    EXPECT_TRUE(bar->cbxLog()->isVisible());
    EXPECT_TRUE(bar->PanelText().isEmpty());
    EXPECT_TRUE(w.form->AllMainPanel()->isEnabled());
    for (QAction* menu : w.form->menuBar()->actions())
        EXPECT_TRUE(menu->isEnabled());
    // The log line stands behind the bevel at 333 pixels.
    EXPECT_EQ(bar->bvlLog()->x(), 333);
    EXPECT_EQ(bar->cbxLog()->x(), 336);
}

TEST_F(MainWindowTest, WindowKeys) {
    TestWindow w(data);
    w.form->show();
    w.form->StopRequest = false;
    // Esc anywhere in the window only sets the stop request flag.
    QTest::keyClick(w.form->ResultsTree(), Qt::Key_Escape);
    EXPECT_TRUE(w.form->StopRequest);
    EXPECT_TRUE(w.form->isVisible());

    QTest::keyPress(w.form->KeywordsTree(), Qt::Key_Control);
    EXPECT_TRUE(w.form->CtrlHeld);
    QTest::keyClick(w.form->KeywordsTree(), Qt::Key_Tab);
    EXPECT_TRUE(w.form->CtrlHeld) << "Tab leaves the Ctrl-held flag alone";
    QTest::keyClick(w.form->KeywordsTree(), Qt::Key_A);
    EXPECT_FALSE(w.form->CtrlHeld);

    // Ctrl+Tab steps through the viewer's tabs once there is more than one page.
    EXPECT_FALSE(w.form->pgcTabs()->isVisible()) << "hidden while the report is the only page";
    auto* page = new QTextBrowser;
    EXPECT_EQ(w.form->AddViewerPage(page, QStringLiteral("1")), 1);
    EXPECT_TRUE(w.form->pgcTabs()->isVisible());
    QTest::keyClick(w.form->Viewer(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w.form->pgcTabs()->currentIndex(), 1);
    EXPECT_EQ(w.form->pgcViewer()->currentWidget(), page);
    QTest::keyClick(w.form->Viewer(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w.form->pgcTabs()->currentIndex(), 0);
    // A tab without a page is refused.
    w.form->pgcTabs()->addTab(QStringLiteral("2"));
    w.form->pgcTabs()->setCurrentIndex(2);
    EXPECT_EQ(w.form->pgcTabs()->currentIndex(), 0);
    w.form->pgcTabs()->removeTab(2);
    w.form->RemoveViewerPage(0);
    EXPECT_EQ(w.form->pgcViewer()->count(), 2) << "the report page stays";
    w.form->RemoveViewerPage(1);
    EXPECT_EQ(w.form->pgcViewer()->count(), 1);
    EXPECT_FALSE(w.form->pgcTabs()->isVisible());
}

TEST_F(MainWindowTest, CloseAsMinimizeMinimizesUnlessReallyClosing) {
    TestWindow w(data);
    w.form->Opts.CloseAsMinimize = true;
    w.form->show();
    EXPECT_FALSE(w.form->close());
    EXPECT_TRUE(w.form->isMinimized());
    w.form->ReallyClosing = true;
    EXPECT_TRUE(w.form->close());
}

TEST_F(MainWindowTest, AutoSaveSavesWithoutAsking) {
    TestWindow w(data);
    w.form->Opts.AutoSave = true;
    w.form->Opts.CloseAsMinimize = false;
    int saved = 0, asked = 0;
    w.form->SaveSessionCommand = [&] { ++saved; };
    w.form->AskSaveChanges = [&] {
        ++asked;
        return QMessageBox::Cancel;
    };
    w.form->Modified = true;
    w.form->show();
    EXPECT_TRUE(w.form->close());
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(w.form->RunStop);
    EXPECT_TRUE(w.form->StopRequest);
}

TEST_F(MainWindowTest, TheUnsavedChangesQuestionDecides) {
    TestWindow w(data);
    w.form->Opts.AutoSave = false;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    int asked = 0;
    w.form->AskSaveChanges = [&] {
        ++asked;
        return answer;
    };
    w.form->show();
    EXPECT_FALSE(w.form->close()) << "Cancel keeps the window";
    EXPECT_TRUE(w.form->isVisible());
    // The Exit command does not override the user's Cancel either.
    w.form->Action(QStringLiteral("actExitApp"))->trigger();
    EXPECT_TRUE(w.form->isVisible());
    EXPECT_FALSE(w.form->ReallyClosing);
    answer = QMessageBox::No;
    w.form->Action(QStringLiteral("actExitApp"))->trigger();
    EXPECT_FALSE(w.form->isVisible());
    EXPECT_EQ(asked, 3);
}

TEST_F(MainWindowTest, TheEndOfTheDesktopSessionAlwaysCloses) {
    TestWindow w(data);
    w.form->Opts.CloseAsMinimize = true;
    w.form->Opts.AutoSave = false;
    int asked = 0;
    w.form->AskSaveChanges = [&] {
        ++asked;
        return QMessageBox::Cancel;
    };
    w.form->show();
    w.form->EndDesktopSession();
    EXPECT_FALSE(w.form->isVisible());
    EXPECT_EQ(asked, 1) << "the user is still asked whether to save";
}

TEST_F(MainWindowTest, TrayIconFollowsToTray) {
    TestWindow w(data);
    EXPECT_FALSE(w.form->TrayIcon()->isVisible());
    w.form->Opts.ToTray = true;
    w.form->ApplyWindowOptions();
    EXPECT_TRUE(w.form->TrayIcon()->isVisible());
    EXPECT_EQ(w.form->TrayIcon()->toolTip(), QStringLiteral("Questrel"));
    EXPECT_EQ(w.form->TrayIcon()->contextMenu(), w.form->Menu(QStringLiteral("popTray")));
}

TEST_F(MainWindowTest, ViewMarksFollowAndFeedTheSettings) {
    {
        TestWindow w(data);
        int changed = 0;
        w.form->ViewOptionsChanged = [&] { ++changed; };
        w.form->Action(QStringLiteral("actViewScore"))->trigger();
        EXPECT_FALSE(w.form->Opts.ViewScore);
        w.form->Action(QStringLiteral("actViewRecDetails"))->trigger();
        EXPECT_FALSE(w.form->Opts.ViewRecordsDetails);
        w.form->cbxPresentation()->activated(2);
        EXPECT_EQ(w.form->Opts.ShownItems, 2);
        EXPECT_EQ(changed, 3);
    }
    TestWindow again(data);
    EXPECT_FALSE(again.form->Action(QStringLiteral("actViewScore"))->isChecked());
    EXPECT_FALSE(again.form->Action(QStringLiteral("actViewRecDetails"))->isChecked());
    EXPECT_TRUE(again.form->Action(QStringLiteral("actViewSource"))->isChecked());
    EXPECT_EQ(again.form->cbxPresentation()->currentIndex(), 2);
}

TEST_F(MainWindowTest, StartUpStepsGoToTheLog) {
    { TestWindow w(data); }
    const QString log = readAll(data.path(QStringLiteral("questrel.log")));
    for (const char* step :
         {"Loading settings...", "Creating objects...", "Loading views...", "Loading categories...",
          "Checking sessions..", "Loading interface languages...", "Finalizing initialization.."})
        EXPECT_TRUE(log.contains(QStringLiteral("T ")) && log.contains(QLatin1String(step))) << step;
}

TEST_F(MainWindowTest, CommandLineSessionAndPackage) {
    const QString session = data.path(QStringLiteral("some.vns"));
    const QString package = data.path(QStringLiteral("extra.vnp"));
    for (const QString& f : {session, package}) {
        QFile file(f);
        file.open(QIODevice::WriteOnly);
    }
    {
        TestWindow w(data, false);
        QStringList opened;
        w.form->OpenSessionFile = [&](const QString& p) {
            opened << p;
            return true;
        };
        w.form->Initialize(session, false);
        EXPECT_EQ(opened, QStringList{session});
        EXPECT_FALSE(w.form->Modified);
    }
    {
        TestWindow w(data, false);
        int fresh = 0;
        w.form->OpenSessionFile = [](const QString&) { return false; };
        w.form->NewSessionCommand = [&] { ++fresh; };
        w.form->Opts.OpenLast = false;
        w.form->Initialize(session, false);
        EXPECT_EQ(fresh, 1) << "a session that fails to open gives a new one";
        EXPECT_TRUE(readAll(data.path(QStringLiteral("questrel.log")))
                        .contains(QStringLiteral("Creating new session...")));
    }
    {
        TestWindow w(data, false);
        QString installed;
        bool windowComplete = false;
        w.form->InstallPackage = [&](const QString& p) {
            installed = p;
            windowComplete = !w.form->Busy;
        };
        w.form->Initialize(package, false);
        EXPECT_EQ(installed, package);
        EXPECT_TRUE(windowComplete) << "the package is installed once the window is complete";
    }
}

TEST_F(MainWindowTest, TheFirstStartWizardRunsOnlyWithoutStoredSettings) {
    int runs = 0;
    {
        TestWindow w(data, false);
        w.form->RunFirstStartWizard = [&] {
            ++runs;
            QSettings s(data.settingsPath(), QSettings::IniFormat);
            s.setValue(QStringLiteral("Proxy"), QStringLiteral("proxy.example"));
            s.setValue(QStringLiteral("UseProxy"), QStringLiteral("1"));
        };
        w.form->Initialize(QString(), false);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(w.form->Opts.Proxy, "proxy.example") << "the settings it wrote are loaded";
        EXPECT_TRUE(w.form->Opts.UseProxy);
    }
    TestWindow again(data, false);
    again.form->RunFirstStartWizard = [&] { ++runs; };
    again.form->Initialize(QString(), false);
    EXPECT_EQ(runs, 1);
}

TEST_F(MainWindowTest, LastSessionWithoutExtensionGetsVns) {
    {
        QSettings s(data.settingsPath(), QSettings::IniFormat);
        s.setValue(QStringLiteral("OpenLast"), QStringLiteral("1"));
        s.setValue(QStringLiteral("LastFile"), data.path(QStringLiteral("mywork")));
    }
    QFile f(data.path(QStringLiteral("mywork.vns")));
    f.open(QIODevice::WriteOnly);
    f.close();
    TestWindow w(data, false);
    QStringList opened;
    w.form->OpenSessionFile = [&](const QString& p) {
        opened << p;
        return true;
    };
    w.form->Initialize(QString(), false);
    EXPECT_EQ(opened, QStringList{data.path(QStringLiteral("mywork.vns"))});
}
