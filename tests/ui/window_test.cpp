// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "core/session/SessionFile.h"
#include "ui/authoring/AuthoringCommands.h"
#include "ui/session/SessionCommands.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/MainStatusBar.h"

namespace {
// Each test gets its own data folder, with the interface languages reset.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLanguages(data); }
    TestDataFolder data;
};

// Finds a toolbar by its object name and returns null when none has that name.
QToolBar* bar(const TestWindow& w, const char* name) {
    return w.form->findChild<QToolBar*>(QLatin1String(name));
}

// A session file of one folder with `records` records.
void writeSession(const QString& path, int records) {
    TSessionTree tree;
    TEntryPRec folder;
    folder.Keywords = "saved";
    TSessionNode* f = tree.AddItem(nullptr, folder);
    for (int i = 0; i < records; ++i) {
        TEntryRec r;
        // Each record gets a distinct link, numbered 0 to records - 1.
        r.Link = "http://example.com/" + std::to_string(i);
        tree.AddItem(f, r);
    }
    ASSERT_TRUE(SaveSessionFile(path.toStdString(), tree));
}
} // namespace

TEST_F(MainWindowTest, BarLayoutSurvivesARestart) {
    {
        // The window lives in an inner scope, so its destruction stores the placement before the
        // settings are read.
        TestWindow w(data);
        w.form->show();
        EXPECT_TRUE(bar(w, "MainBar")->isVisible());
        // Triggering the action hides MainBar, and the other bars keep their state.
        w.form->Action(QStringLiteral("actViewMainBar"))->trigger();
        EXPECT_FALSE(bar(w, "MainBar")->isVisible());
        EXPECT_TRUE(bar(w, "ToolsBar")->isVisible());
    }
    QSettings s(data.settingsPath(), QSettings::IniFormat);
    // Bar states are stored as integers: 0 for hidden, 1 for shown.
    EXPECT_EQ(s.value(QStringLiteral("Placement/actViewMainBar.Checked")).toInt(), 0);
    EXPECT_EQ(s.value(QStringLiteral("Placement/MainBar.Visible")).toInt(), 0);
    EXPECT_EQ(s.value(QStringLiteral("Placement/ToolsBar.Visible")).toInt(), 1);
    // The position of every bar and the checked state of each view action are written, including
    // those the test did not change.
    for (const char* key :
         {"tbPresentation.Left", "tbPresentation.Top", "MainBar.Left", "MainBar.Top", "ToolsBar.Left",
          "ToolsBar.Top", "actViewPresentBar.Checked", "actViewToolsBar.Checked"})
        EXPECT_TRUE(s.contains(QStringLiteral("Placement/") + QLatin1String(key))) << key;

    // A second window on the same data folder must restore the stored layout.
    TestWindow again(data);
    again.form->show();
    EXPECT_FALSE(again.form->Action(QStringLiteral("actViewMainBar"))->isChecked());
    EXPECT_FALSE(bar(again, "MainBar")->isVisible());
    EXPECT_TRUE(bar(again, "ToolsBar")->isVisible());
    EXPECT_TRUE(bar(again, "tbPresentation")->isVisible());
}

TEST_F(MainWindowTest, CategoryBarDocksAndHidesBehindItsStrip) {
    TestWindow w(data);
    w.form->show();
    // At first the bar is undocked: only its narrow strip shows and the panel is hidden.
    EXPECT_FALSE(w.form->CategoriesBarDocked());
    EXPECT_TRUE(w.form->pnlCategoryVis()->isVisible());
    EXPECT_FALSE(w.form->pnlCategories()->isVisible());
    // Clicking the strip docks the bar, checks the menu action and swaps the strip for the panel.
    QTest::mouseClick(w.form->pnlCategoryVis(), Qt::LeftButton);
    EXPECT_TRUE(w.form->CategoriesBarDocked());
    EXPECT_TRUE(w.form->Action(QStringLiteral("actViewCatBar"))->isChecked());
    EXPECT_TRUE(w.form->pnlCategories()->isVisible());
    EXPECT_FALSE(w.form->pnlCategoryVis()->isVisible());
    // The categories tree takes focus only while the bar is docked.
    EXPECT_EQ(w.form->treeCats()->focusPolicy(), Qt::StrongFocus);
    w.form->Action(QStringLiteral("actViewCatBar"))->trigger();
    EXPECT_FALSE(w.form->CategoriesBarDocked());
    EXPECT_EQ(w.form->treeCats()->focusPolicy(), Qt::NoFocus);
}

TEST_F(MainWindowTest, ProgressModeEnteredAndLeft) {
    TestWindow w(data);
    w.form->show();
    TMainStatusBar* bar = w.form->StatusBar();
    // A stop set before progress mode starts must be cleared by entering it.
    w.form->Operations().RequestStop();
    // 25 becomes the progress bar's maximum, and the bar starts at 0.
    w.form->EnterProgressMode(25, QStringLiteral("Working"));
    EXPECT_TRUE(bar->InProgressMode());
    EXPECT_FALSE(w.form->Operations().StopRequested())
        << "a long operation clears the stop request when it starts";
    EXPECT_TRUE(bar->btnCancel()->isVisible());
    EXPECT_TRUE(bar->pbStatus()->isVisible());
    EXPECT_EQ(bar->pbStatus()->maximum(), 25);
    EXPECT_EQ(bar->pbStatus()->value(), 0);
    // In progress mode the log combo and its bevel give way to the cancel button and the progress
    // bar.
    EXPECT_FALSE(bar->cbxLog()->isVisible());
    EXPECT_FALSE(bar->bvlLog()->isVisible());
    EXPECT_EQ(bar->PanelText(), QStringLiteral("Working"));
    // The client panel and every top-level menu are disabled while progress mode lasts.
    QWidget* client = w.form->findChild<QWidget*>(QStringLiteral("AllMainPanel"));
    EXPECT_FALSE(client->isEnabled());
    for (QAction* menu : w.form->menuBar()->actions())
        EXPECT_FALSE(menu->isEnabled());
    // Each step adds one to the bar's value.
    bar->StepProgress();
    EXPECT_EQ(bar->pbStatus()->value(), 1);
    // For a look at the progress dress: QUESTREL_UI_SCREENSHOTS=<folder>.
    if (const QString shots = qEnvironmentVariable("QUESTREL_UI_SCREENSHOTS"); !shots.isEmpty()) {
        w.form->resize(1000, 600);
        w.form->grab().save(shots + QStringLiteral("/progress-mode.png"));
    }

    // The spy checks that the click emits the stop signal exactly once, not only that it sets the
    // flag.
    QSignalSpy stops(&w.form->Operations(), &TOperationState::stopRequested);
    QTest::mouseClick(bar->btnCancel(), Qt::LeftButton);
    EXPECT_TRUE(w.form->Operations().StopRequested());
    EXPECT_EQ(stops.count(), 1);

    // Leaving progress mode restores the log widgets, clears the panel text and enables the panel
    // and the menus again.
    w.form->LeaveProgressMode();
    EXPECT_FALSE(bar->InProgressMode());
    EXPECT_FALSE(bar->btnCancel()->isVisible());
    EXPECT_FALSE(bar->pbStatus()->isVisible());
    EXPECT_TRUE(bar->cbxLog()->isVisible());
    EXPECT_TRUE(bar->PanelText().isEmpty());
    EXPECT_TRUE(client->isEnabled());
    for (QAction* menu : w.form->menuBar()->actions())
        EXPECT_TRUE(menu->isEnabled());
}

TEST_F(MainWindowTest, WindowKeys) {
    TestWindow w(data);
    w.form->show();
    // The test starts with no stop request, so the effect of Esc can be seen.
    w.form->Operations().ClearStop();
    // Esc anywhere in the window only sets the stop request flag.
    QTest::keyClick(RecordsView(w.form), Qt::Key_Escape);
    EXPECT_TRUE(w.form->Operations().StopRequested());
    EXPECT_TRUE(w.form->isVisible());

    // Ctrl+Tab steps through the viewer's tabs once there is more than one page.
    EXPECT_FALSE(w.form->pgcTabs()->isVisible()) << "hidden while the report is the only page";
    auto* page = new QTextBrowser;
    // AddViewerPage returns the new page's index: 1, after the report at 0.
    EXPECT_EQ(w.form->AddViewerPage(page, QStringLiteral("1")), 1);
    EXPECT_TRUE(w.form->pgcTabs()->isVisible());
    // Ctrl+Tab moves the tab and the stacked page together, and from the last tab it wraps back to
    // 0.
    QTest::keyClick(w.form->Viewer(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w.form->pgcTabs()->currentIndex(), 1);
    EXPECT_EQ(w.form->pgcViewer()->currentWidget(), page);
    QTest::keyClick(w.form->Viewer(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w.form->pgcTabs()->currentIndex(), 0);
    // A tab without a page is refused.
    w.form->pgcTabs()->addTab(QStringLiteral("2"));
    w.form->pgcTabs()->setCurrentIndex(2);
    EXPECT_EQ(w.form->pgcTabs()->currentIndex(), 0);
    // The stray tab is removed before any page, so tab and page indices stay matched.
    w.form->pgcTabs()->removeTab(2);
    // Removing index 0, the report, is refused and the count stays 2.
    w.form->RemoveViewerPage(0);
    EXPECT_EQ(w.form->pgcViewer()->count(), 2) << "the report page stays";
    // Removing page 1 leaves only the report, and the tab bar hides again.
    w.form->RemoveViewerPage(1);
    EXPECT_EQ(w.form->pgcViewer()->count(), 1);
    EXPECT_FALSE(w.form->pgcTabs()->isVisible());
}

TEST_F(MainWindowTest, CloseAsMinimizeMinimizesUnlessReallyClosing) {
    TestWindow w(data);
    w.form->Opts.CloseAsMinimize = true;
    w.form->show();
    // With CloseAsMinimize, close() is refused and the window is minimised instead; only Exit
    // really closes it.
    EXPECT_FALSE(w.form->close());
    EXPECT_TRUE(w.form->isMinimized());
    w.form->Action(QStringLiteral("actExitApp"))->trigger();
    EXPECT_FALSE(w.form->isVisible()) << "Exit really closes";
}

TEST_F(MainWindowTest, AutoSaveSavesANamedSessionWithoutAsking) {
    const QString path = data.path(QStringLiteral("named.vns"));
    writeSession(path, 2);
    // Built with false and then started with the named session file.
    TestWindow w(data, false);
    w.Start(path);
    TSessionCommands* session = w.window->Session();
    int asked = 0;
    // Every message prompt is counted and answered with Cancel. With AutoSave on and a named
    // session, closing must save without asking, so the count stays 0.
    session->Prompts.Message = [&](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) {
        ++asked;
        return QMessageBox::Cancel;
    };
    w.form->Opts.AutoSave = true;
    w.form->Opts.CloseAsMinimize = false;
    session->SetModified(true);
    w.form->show();
    EXPECT_TRUE(w.form->close());
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(session->Modified()) << "saved on the way out";
    // Closing the window also sets the stop request.
    EXPECT_TRUE(w.form->Operations().StopRequested());
}

TEST_F(MainWindowTest, TheUnsavedChangesQuestionDecides) {
    TestWindow w(data);
    TSessionCommands* session = w.window->Session();
    w.form->Opts.AutoSave = false;
    // One prompt whose answer the test changes between attempts.
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    int asked = 0;
    session->Prompts.Message = [&](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) {
        ++asked;
        return answer;
    };
    session->SetModified(true);
    w.form->show();
    // close() asks and Cancel keeps the window (ask 1). Exit asks again and Cancel still holds
    // (ask 2). After the answer becomes No, Exit asks a third time and closes without saving.
    EXPECT_FALSE(w.form->close()) << "Cancel keeps the window";
    EXPECT_TRUE(w.form->isVisible());
    // The Exit command does not override the user's Cancel either.
    w.form->Action(QStringLiteral("actExitApp"))->trigger();
    EXPECT_TRUE(w.form->isVisible());
    answer = QMessageBox::No;
    w.form->Action(QStringLiteral("actExitApp"))->trigger();
    EXPECT_FALSE(w.form->isVisible());
    EXPECT_EQ(asked, 3);
}

TEST_F(MainWindowTest, TheEndOfTheDesktopSessionAlwaysCloses) {
    TestWindow w(data);
    TSessionCommands* session = w.window->Session();
    w.form->Opts.CloseAsMinimize = true;
    w.form->Opts.AutoSave = false;
    int asked = 0;
    session->Prompts.Message = [&](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) {
        ++asked;
        return QMessageBox::Cancel;
    };
    session->SetModified(true);
    w.form->show();
    // Ends the window despite CloseAsMinimize and unsaved changes, without asking anything.
    w.form->EndDesktopSession();
    EXPECT_FALSE(w.form->isVisible());
    EXPECT_EQ(asked, 0) << "nobody is there to answer";
}

TEST_F(MainWindowTest, TrayIconFollowsToTray) {
    TestWindow w(data);
    // Looked up anew on each call, since the icon may not exist yet.
    auto trayIcon = [&w] { return w.form->findChild<QSystemTrayIcon*>(QStringLiteral("TrayIcon")); };
    // Without ToTray no icon stands in the tray (none is even made).
    EXPECT_FALSE(trayIcon() && trayIcon()->isVisible());
    w.form->Opts.ToTray = true;
    // Turning ToTray on makes the icon, with its tooltip and the tray menu as its context menu.
    w.form->ApplyWindowOptions();
    QSystemTrayIcon* tray = trayIcon();
    ASSERT_TRUE(tray);
    EXPECT_TRUE(tray->isVisible());
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Questrel"));
    EXPECT_EQ(tray->contextMenu(), w.form->Menu(QStringLiteral("popTray")));
    w.form->Opts.ToTray = false;
    w.form->ApplyWindowOptions();
    EXPECT_FALSE(tray->isVisible());
    // Turning ToTray off and on again reuses the same object and only hides and shows it.
    w.form->Opts.ToTray = true;
    w.form->ApplyWindowOptions();
    EXPECT_EQ(trayIcon(), tray) << "one icon, shown again";
    EXPECT_TRUE(tray->isVisible());
}

TEST_F(MainWindowTest, ViewMarksFollowAndFeedTheSettings) {
    {
        TestWindow w(data);
        // Each of the three changes below emits viewOptionsChanged once.
        QSignalSpy changed(w.form, &TMainForm::viewOptionsChanged);
        w.form->Action(QStringLiteral("actViewScore"))->trigger();
        EXPECT_FALSE(w.form->Opts.ViewScore);
        w.form->Action(QStringLiteral("actViewRecDetails"))->trigger();
        EXPECT_FALSE(w.form->Opts.ViewRecordsDetails);
        // Emits activated directly, as if the user had picked item 2.
        w.form->findChild<QComboBox*>(QStringLiteral("cbxPresentation"))->activated(2);
        EXPECT_EQ(w.form->Opts.ShownItems, 2);
        EXPECT_EQ(changed.count(), 3);
    }
    // A second window reads the stored marks; Source, which was not changed, stays checked.
    TestWindow again(data);
    EXPECT_FALSE(again.form->Action(QStringLiteral("actViewScore"))->isChecked());
    EXPECT_FALSE(again.form->Action(QStringLiteral("actViewRecDetails"))->isChecked());
    EXPECT_TRUE(again.form->Action(QStringLiteral("actViewSource"))->isChecked());
    EXPECT_EQ(again.form->findChild<QComboBox*>(QStringLiteral("cbxPresentation"))->currentIndex(), 2);
}

TEST_F(MainWindowTest, StartUpStepsGoToTheLog) {
    { TestWindow w(data); }
    const QString log = ReadText(data.path(QStringLiteral("questrel.log")));
    for (const char* step :
         {"Loading settings...", "Creating objects...", "Loading views...", "Loading categories...",
          "Checking sessions..", "Loading interface languages...", "Finalizing initialization.."})
        EXPECT_TRUE(log.contains(QStringLiteral("T ")) && log.contains(QLatin1String(step))) << step;
}

TEST_F(MainWindowTest, CommandLineSessionAndPackage) {
    const QString session = data.path(QStringLiteral("some.vns"));
    const QString package = data.path(QStringLiteral("extra.vnp"));
    // Both files are created empty; the session is then overwritten with 3 records, while the
    // package stays empty.
    for (const QString& f : {session, package}) {
        QFile file(f);
        file.open(QIODevice::WriteOnly);
    }
    writeSession(session, 3);
    {
        TestWindow w(data, false);
        w.Start(session);
        // One folder plus 3 records gives 4 nodes. The title carries the file name, and a freshly
        // opened session is not modified.
        EXPECT_EQ(w.form->SessionTree.Count(), 4);
        EXPECT_EQ(w.form->windowTitle(), QStringLiteral("Questrel - some.vns"));
        EXPECT_FALSE(w.window->Session()->Modified());
    }
    {
        // Overwrites the session with bytes that are not a session file.
        QFile broken(session);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a session");
    }
    {
        TestWindow w(data, false);
        QStringList shown;
        w.window->Session()->Prompts.Message = [&](QMessageBox::Icon, const QString& text,
                                                   QMessageBox::StandardButtons) {
            shown << text;
            return QMessageBox::Ok;
        };
        w.Start(session);
        // Exactly one message is shown, with the text LangText(279).
        EXPECT_EQ(shown, QStringList{LangText(279)});
        EXPECT_TRUE(w.window->Session()->Untitled()) << "a session that fails to open gives a new one";
        EXPECT_TRUE(ReadText(data.path(QStringLiteral("questrel.log")))
                        .contains(QStringLiteral("Creating new session...")));
    }
    {
        // The broken session is the last one now: start without it.
        QSettings(data.settingsPath(), QSettings::IniFormat).setValue(QStringLiteral("OpenLast"), 0);
        TestWindow w(data, false);
        QString installed;
        bool windowComplete = false;
        // Records the package path and whether the window was idle (not Busy) when packageGiven
        // was emitted.
        QObject::connect(w.window.get(), &TQuestrelWindow::packageGiven, w.form, [&](const QString& p) {
            installed = p;
            windowComplete = !w.form->Operations().Busy();
        });
        // The empty file is no package: the installer's message is answered here.
        QStringList said;
        // The installer's prompt answers Cancel; the empty package must produce exactly one
        // message.
        w.window->Authoring()->Prompts.Message = [&](QWidget*, QMessageBox::Icon, const QString& text,
                                                     QMessageBox::StandardButtons) {
            said << text;
            return QMessageBox::Cancel;
        };
        w.Start(package);
        EXPECT_EQ(said.size(), 1);
        EXPECT_EQ(installed, package);
        EXPECT_TRUE(windowComplete) << "the package is installed once the window is complete";
    }
}

TEST_F(MainWindowTest, TheFirstStartWizardRunsOnlyWithoutStoredSettings) {
    int runs = 0;
    {
        TestWindow w(data, false);
        // The handler writes settings as the wizard would, and the window loads them once the
        // signal returns.
        QObject::connect(w.form, &TMainForm::firstStartWizardDue, w.form, [&] {
            ++runs;
            QSettings s(data.settingsPath(), QSettings::IniFormat);
            s.setValue(QStringLiteral("Proxy"), QStringLiteral("proxy.example"));
            s.setValue(QStringLiteral("UseProxy"), QStringLiteral("1"));
        });
        w.Start(QString());
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(w.form->Opts.Proxy, "proxy.example") << "the settings it wrote are loaded";
        EXPECT_TRUE(w.form->Opts.UseProxy);
    }
    // Settings now exist, so the second start does not emit the signal and runs stays 1.
    TestWindow again(data, false);
    QObject::connect(again.form, &TMainForm::firstStartWizardDue, again.form, [&] { ++runs; });
    again.Start(QString());
    EXPECT_EQ(runs, 1);
}

TEST_F(MainWindowTest, LastSessionWithoutExtensionGetsVns) {
    {
        QSettings s(data.settingsPath(), QSettings::IniFormat);
        s.setValue(QStringLiteral("OpenLast"), QStringLiteral("1"));
        // LastFile has no extension; only the file with .vns appended exists.
        s.setValue(QStringLiteral("LastFile"), data.path(QStringLiteral("mywork")));
    }
    writeSession(data.path(QStringLiteral("mywork.vns")), 1);
    TestWindow w(data, false);
    w.Start(QString());
    EXPECT_EQ(w.window->Session()->State().FileName, data.path(QStringLiteral("mywork.vns")));
    // Two nodes: the folder and its one record.
    EXPECT_EQ(w.form->SessionTree.Count(), 2);
}
