// SPDX-License-Identifier: GPL-3.0-or-later
// The log window, the about box, the start-up window, the external browser and the
// feedback mails.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "app/Startup.h"
#include "core/shell/AppPaths.h"
#include "core/shell/finder_utils.h"
#include "ui/browser/BrowserTabs.h"
#include "ui/browser/WebPlugin.h"
#include "ui/shell/About.h"
#include "ui/shell/ExternalBrowser.h"
#include "ui/shell/Feedback.h"
#include "ui/shell/Icons.h"
#include "ui/shell/LangUnit.h"
#include "ui/shell/LoadSplash.h"
#include "ui/shell/LogForm.h"
#include "ui/shell/MainStatusBar.h"
#include "ui/shell/ProductInfo.h"
#include "ui/views/Legends.h"

namespace {
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLanguages(data); }
    TestDataFolder data;
};

// An ASSERT inside a void helper returns only from the helper; the calling test goes on. The
// executable flag adds the owner's execute bits.
void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

// Points the desktop's application lookup at `root` for the life of the object.
class FakeDesktop {
public:
    // The four variables are saved and then pointed into the temporary folder. The "none" folders
    // do not exist, so application entries and default lists installed on the system are not
    // found.
    FakeDesktop() {
        m_saved = {qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_DATA_HOME"), qgetenv("XDG_DATA_DIRS"),
                   qgetenv("XDG_CONFIG_DIRS")};
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_DATA_DIRS", (m_dir.path() + QStringLiteral("/none")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", (m_dir.path() + QStringLiteral("/none")).toUtf8());
    }
    ~FakeDesktop() {
        qputenv("XDG_CONFIG_HOME", m_saved[0]);
        qputenv("XDG_DATA_HOME", m_saved[1]);
        qputenv("XDG_DATA_DIRS", m_saved[2]);
        qputenv("XDG_CONFIG_DIRS", m_saved[3]);
    }
    // Paths are relative to the temporary folder, for example "config/mimeapps.list".
    QString path(const QString& rel) const { return m_dir.path() + QLatin1Char('/') + rel; }

private:
    QTemporaryDir m_dir;
    QList<QByteArray> m_saved;
};
} // namespace

// Each entry is written with a one-letter kind, the letter a line starts with in the file.
TEST_F(DialogsTest, LogWindowShowsTheFileWithIconsByKind) {
    TestWindow w(data);
    TLogFile& log = *w.log;
    log.Write('I', "12 results found");
    log.Write('E', "Example : Failed : 404 Not Found");
    log.Write('G', "Start downloading results page (http://127.0.0.1/)");
    log.Write('S', "Example");
    QComboBox* line = w.form->StatusBar()->cbxLog();
    ASSERT_GT(line->count(), 0);
    // The status bar's log line selects the newest entry and shows it without its kind letter.
    EXPECT_TRUE(line->currentText().endsWith(QStringLiteral(": Example"))) << "the latest line is selected";
    EXPECT_FALSE(line->currentText().startsWith(QStringLiteral("S "))) << "shown without its kind";

    // Opening the window reads the whole file, which empties the log line, and then reopens the
    // log for appending.
    TfrmLog window(&log, w.form);
    EXPECT_EQ(line->count(), 0) << "opening the log window empties the log line";
    QListWidget* list = window.lbLog();
    ASSERT_GE(list->count(), 5);
    // The file already begins with lines written while the window started, before the four written
    // here.
    EXPECT_TRUE(list->item(0)->text().contains(QStringLiteral("Loading settings...")));
    // The window selects the last row, and the list keeps each raw line with its kind letter.
    EXPECT_EQ(list->currentRow(), list->count() - 1);
    EXPECT_TRUE(list->item(list->count() - 1)->text().startsWith(QStringLiteral("S ")));
    EXPECT_TRUE(log.isOpen()) << "the log is open again for appending";
    window.show();
    EXPECT_FALSE(window.grab().isNull());

    struct Case {
        const char* line;
        int image;
    };
    const Case cases[] = {{"T 1.1.2026 10:00:00: Loging started", -1},
                          {"I x", 0},
                          {"E x", 4},
                          {"G x", 1},
                          {"S x", 3},
                          {"Q unknown kind", 0},
                          {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(LogImageIndex(QLatin1String(c.line)), c.image) << c.line;
    // These are the four pictures the mapping can return; each must load.
    for (int image : {0, 1, 3, 4})
        EXPECT_FALSE(LogPicture(image).isNull()) << image;

    // Enter in the list closes the window.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(DialogsTest, AboutBoxAndAcknowledgements) {
    TfmAbout about;
    about.show();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Questrel"));
    EXPECT_EQ(about.size(), QSize(455, 306));
    EXPECT_TRUE(about.VersionText().contains(QStringLiteral("Version ") + ProgramFileVersion()));
    auto* ack = about.findChild<QPushButton*>(QStringLiteral("btnAknol"));
    ASSERT_NE(ack, nullptr);
    // Each click on the acknowledgements button toggles the panel: the first shows it and starts
    // the scrolling, the second hides it and stops. A click on the panel also hides it, and so
    // does closing the box with Escape.
    QTest::mouseClick(ack, Qt::LeftButton);
    EXPECT_TRUE(about.pnlAknol()->isVisible());
    EXPECT_TRUE(about.IsScrolling());
    QTest::mouseClick(ack, Qt::LeftButton);
    EXPECT_FALSE(about.pnlAknol()->isVisible()) << "pressed twice hides it again";
    EXPECT_FALSE(about.IsScrolling());
    QTest::mouseClick(ack, Qt::LeftButton);
    QTest::mouseClick(about.pnlAknol(), Qt::LeftButton);
    EXPECT_FALSE(about.pnlAknol()->isVisible()) << "a click on the panel stops and hides it";
    QTest::mouseClick(ack, Qt::LeftButton);
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
    EXPECT_FALSE(about.IsScrolling()) << "closing stops the scrolling";
}

TEST_F(DialogsTest, StartUpWindowSteps) {
    TfrmLoadSplash splash;
    EXPECT_EQ(splash.size(), QSize(280, 105));
    EXPECT_EQ(splash.Progress(), 0);
    splash.ShowStatus(QStringLiteral("Loading settings..."));
    // One step moves the bar from 0 to 10; FinishProgress jumps to 100 whatever the count.
    splash.StepProgress();
    EXPECT_EQ(splash.StatusText(), QStringLiteral("Loading settings..."));
    EXPECT_EQ(splash.Progress(), 10);
    splash.FinishProgress();
    EXPECT_EQ(splash.Progress(), 100);
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
}

// Every legend picture is 16 by 16. An unknown icon name gives a null icon rather than an error.
TEST(IconsTest, TheSetIsComplete) {
    for (int i = 0; i < kLegendPictureCount; ++i)
        EXPECT_EQ(LegendPicture(i).size(), QSize(16, 16)) << i;
    EXPECT_FALSE(AppIcon().isNull());
    EXPECT_FALSE(DefaultCategoryIcon().isNull());
    EXPECT_TRUE(ProjectIcon(QStringLiteral("no-such-icon")).isNull());
}

// Field codes such as %u, %U and %f are dropped. Double quotes group words, and a backslash
// escapes a quote inside them. %% becomes one percent sign, so "app --rate=100%% %u" gives "app"
// and "--rate=100%". An empty line gives no words.
TEST(ExternalBrowserTest, DesktopExecSplitsLikeTheDesktopDoes) {
    struct Case {
        const char* exec;
        QStringList expected;
    };
    const Case cases[] = {
        {"firefox %u", {QStringLiteral("firefox")}},
        {"/usr/bin/browser --new-window %U",
         {QStringLiteral("/usr/bin/browser"), QStringLiteral("--new-window")}},
        {"\"/opt/My Browser/run\" -x %f", {QStringLiteral("/opt/My Browser/run"), QStringLiteral("-x")}},
        {"app --rate=100%% %u", {QStringLiteral("app"), QStringLiteral("--rate=100%")}},
        {"\"quoted \\\"inner\\\"\"", {QStringLiteral("quoted \"inner\"")}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitDesktopExec(QString::fromUtf8(c.exec)), c.expected) << c.exec;
}

// Absolute http, https, ftp, file and mailto addresses pass, even with spaces or shell characters.
// A string starting with a dash would be read as an option by the other program, so it is refused.
// Script, empty and relative addresses are refused too.
TEST(ExternalBrowserTest, OnlyPlainAddressesGoToAnotherProgram) {
    struct Case {
        const char* url;
        bool safe;
    };
    const Case cases[] = {
        {"http://example.com/a b", true},
        {"https://example.com/?q=a;b&c=$(id)", true},
        {"ftp://ftp.example.com/x", true},
        {"file:///home/u/Help/English/main.htm", true},
        {"mailto:someone@example.com", true},
        {"--remote-debugging-port=9222", false},
        {"-P profile", false},
        {"javascript:alert(1)", false},
        {"", false},
        {"relative/page.htm", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeExternalUrl(QString::fromUtf8(c.url)), c.safe) << c.url;
}

TEST(ExternalBrowserTest, TheDefaultBrowserGetsTheUrlAsOneArgument) {
    FakeDesktop desktop;
    const QString out = desktop.path(QStringLiteral("args.txt"));
    const QString script = desktop.path(QStringLiteral("bin/fakebrowser"));
    // Writes each argument on its own line.
    writeFile(script,
              QByteArray("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > ") +
                  QFile::encodeName(out) + "\n",
              true);
    // The Exec line quotes the script path and adds a fixed option before the address field code.
    writeFile(desktop.path(QStringLiteral("data/applications/fakebrowser.desktop")),
              "[Desktop Entry]\nType=Application\nName=Fake\nExec=\"" + QFile::encodeName(script) +
                  "\" --new-tab %u\n");
    // The list names a missing entry first, so the lookup must skip it and take the next one that
    // exists.
    writeFile(desktop.path(QStringLiteral("config/mimeapps.list")),
              "[Default Applications]\nx-scheme-handler/http=missing.desktop;fakebrowser.desktop;\n");

    // Both a lower-case "htm" and an upper-case "HTML" lead to the same handler entry.
    EXPECT_EQ(FindBrowserCommand(QStringLiteral("htm")), script);
    QString program;
    QStringList args;
    ASSERT_TRUE(FindBrowserLaunch(QStringLiteral("HTML"), program, args));
    // Only the fixed option is kept; the %u field code is dropped, and the address is appended at
    // launch.
    EXPECT_EQ(args, QStringList{QStringLiteral("--new-tab")});

    // The address carries a space, a semicolon, an ampersand and $(...). A shell would split these
    // and run the "touch x" part, so the check below looks for that file.
    const QString url = QStringLiteral("http://127.0.0.1/find?q=a b;touch x&y=$(id)");
    ASSERT_TRUE(OpenURLExternal(url));
    const QString expected = QStringLiteral("--new-tab\n") + url + QLatin1Char('\n');
    // The browser script starts in its own time: wait for all it writes, not for a while.
    (void)QTest::qWaitFor([&] { return ReadText(out) == expected; }, 30000);
    EXPECT_EQ(ReadText(out), expected);
    EXPECT_FALSE(QFileInfo::exists(desktop.path(QStringLiteral("x"))));

    // An option-like string is refused before any program is started.
    EXPECT_FALSE(OpenURLExternal(QStringLiteral("--headless")));
}

TEST_F(DialogsTest, HelpCommandsOpenThePagesOfTheLanguageInTheBrowser) {
    FakeDesktop desktop;
    const QString out = desktop.path(QStringLiteral("args.txt"));
    const QString script = desktop.path(QStringLiteral("bin/fakebrowser"));
    // This script writes each argument on its own line into the output file.
    writeFile(script, QByteArray("#!/bin/sh\nprintf '%s\\n' \"$@\" > ") + QFile::encodeName(out) + "\n",
              true);
    writeFile(desktop.path(QStringLiteral("data/applications/fake.desktop")),
              "[Desktop Entry]\nType=Application\nName=Fake\nExec=" + QFile::encodeName(script) + " %u\n");
    writeFile(desktop.path(QStringLiteral("config/mimeapps.list")),
              "[Default Applications]\nx-scheme-handler/http=fake.desktop\n");
    // The user's data folder holds the help pages of an older version (as copies once made
    // there); the pages shown are those of the program.
    TestDataFolder olderCopy;
    // The window is built but not started. This lets the program data path point at the test data
    // before Start, while the user folder holds older copies of the pages.
    TestWindow w(olderCopy, false);
    SetProgramDataPath(data.appPath());
    w.Start();
    struct Case {
        const char* action;
        const char* page;
    };
    // Each help command opens its page under Help/English of the program data, not of the user
    // folder.
    for (const Case& c :
         {Case{"actShowHelpIndex", "English/main.htm"}, Case{"actFirstStep", "English/qstart.htm"},
          Case{"actOurDevs", "English/ourdevs.htm"}, Case{"actTechSupport", "English/repproblem.htm"}}) {
        // The old output is removed first, so the wait below sees only what this command writes.
        QFile::remove(out);
        w.form->Action(QLatin1String(c.action))->trigger();
        const QString expected =
            QUrl::fromLocalFile(data.path(QStringLiteral("Help/") + QLatin1String(c.page))).toString() +
            QLatin1Char('\n');
        (void)QTest::qWaitFor([&] { return ReadText(out) == expected; }, 30000);
        EXPECT_EQ(ReadText(out), expected) << c.action;
    }
}

TEST_F(DialogsTest, HelpWithoutADesktopBrowserOpensInABrowserTabElseSaysSo) {
    // The engine reads these when it first starts, so this test does not depend on setup done
    // elsewhere.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    FakeDesktop desktop; // names no browser
    TestWindow w(data);
    TBrowserTabs* tabs = w.window->BrowserTabs();
    const int before = tabs->TabCount();
    w.form->Action(QStringLiteral("actFirstStep"))->trigger();
    // With no desktop browser named, the help page opens in a new tab, and the log records the
    // page address.
    EXPECT_EQ(tabs->TabCount(), before + 1);
    EXPECT_TRUE(tabs->ShownBrowser());
    const QString page = QUrl::fromLocalFile(data.path(QStringLiteral("Help/English/qstart.htm"))).toString();
    QFile log(data.path(QStringLiteral("questrel.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("Creating browser for ") + page));

    // Neither a desktop browser nor a tab (the browser cannot start as root with its sandbox on,
    // and no outside browser takes it): a message naming the page, never nothing at all.
    TWebStartFacts root;
    root.EffectiveUid = 0;
    // Root facts make the engine unusable, and OpenExternal is replaced to fail, so neither way of
    // showing the page works.
    OverrideWebStartFacts(root);
    tabs->OpenExternal = [](const QString&) { return false; };
    QString shown;
    // The zero-delay timer runs once the modal box's event loop is running. It records the text
    // and accepts the box; otherwise ShowHelpTopic would block the test.
    QTimer::singleShot(0, w.form, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    // With both ways gone, the topic is not shown; the box naming the page is the only result, and
    // no tab is added.
    EXPECT_FALSE(tabs->ShowHelpTopic(QStringLiteral("main.htm")));
    OverrideWebStartFacts(std::nullopt);
    EXPECT_TRUE(shown.contains(QStringLiteral("main.htm"))) << shown.toStdString();
    EXPECT_EQ(tabs->TabCount(), before + 1);
}

TEST(ExternalBrowserTest, NoDefaultBrowserMeansEmptyCommand) {
    FakeDesktop desktop;
    EXPECT_TRUE(FindBrowserCommand(QStringLiteral("htm")).isEmpty());
}

TEST_F(DialogsTest, FeedbackMailIsPreparedForTheMailProgram) {
    // In the subject, spaces become plus signs. The body follows "&body=", which is 6 characters,
    // hence the offset below.
    const QString link = FeedbackMailLink(TFeedbackKind::BugReport, QStringLiteral("Bug report"));
    EXPECT_TRUE(link.startsWith(QStringLiteral("mailto:") + SupportMail() +
                                QStringLiteral("?Subject=Bug+report&body=")));
    const QString body = link.mid(link.indexOf(QStringLiteral("&body=")) + 6);
    EXPECT_FALSE(body.contains(QLatin1Char(' '))) << "the body is encoded";
    // The body is fully encoded: the comma, line breaks and spaces appear as escapes and plus
    // signs, never as raw characters.
    EXPECT_TRUE(body.startsWith(QStringLiteral("Hello%2C+%0A%0D%0A%0D")));
    // The version in the body goes through the same encoding as EncodeKeywords.
    EXPECT_TRUE(body.contains(QString::fromLatin1(EncodeKeywords(ProgramFileVersion().toStdString()))));
    const QString question =
        FeedbackMailLink(TFeedbackKind::InfoRequest, QStringLiteral("Information request"));
    EXPECT_TRUE(question.contains(QStringLiteral("please+write+your+question")));
}

TEST_F(DialogsTest, FeedbackWithoutAMailProgramShowsTheAddressAndTextToCopy) {
    FakeDesktop desktop; // names no mail program
    QWidget parent;
    // Without a mail program, the call returns false and leaves a named message box, a child of
    // the parent, visible without blocking.
    EXPECT_FALSE(SendFeedbackMail(TFeedbackKind::BugReport, QStringLiteral("Bug report"), &parent));
    auto* box = parent.findChild<QMessageBox*>(QStringLiteral("FeedbackWithoutMail"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->text().contains(SupportMail()));
    const QString text = box->detailedText();
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("To: ") + SupportMail() + QStringLiteral("\nSubject: Bug report\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("please describe what you did")));
    // The copy button puts the whole detailed text, headers included, on the clipboard and leaves
    // the box open.
    auto* copy = box->findChild<QPushButton*>(QStringLiteral("btnCopyFeedback"));
    ASSERT_NE(copy, nullptr);
    QGuiApplication::clipboard()->clear();
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    EXPECT_TRUE(box->isVisible()) << "copying leaves the box open";
    box->close();
}

TEST_F(DialogsTest, TheStatusLineMakesRoomForALongTextAndElidesBeyondHalfTheBar) {
    TestWindow w(data);
    w.form->resize(1200, 700);
    w.form->show();
    TMainStatusBar* bar = w.form->StatusBar();
    // Layout after show() is asynchronous, so the test waits until the bar has its full width
    // before measuring.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->width() > 1000; }, 20000));
    auto* label = bar->findChild<QLabel*>(QStringLiteral("lblStatusText"));
    ASSERT_NE(label, nullptr);
    const int narrow = label->width();
    const QString longer = QStringLiteral("Показывает или скрывает панель категорий поисковых систем");
    // A text that fits widens the label to the text's full advance.
    bar->SetSimpleText(longer);
    EXPECT_EQ(bar->SimpleText(), longer);
    EXPECT_EQ(label->text(), longer) << "shown whole";
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(longer));
    EXPECT_GT(label->width(), narrow);
    const QString huge = longer.repeated(6);
    // Six repeats pass half the bar. The label is then cut with an ellipsis, keeps the full text
    // as its tooltip, and stays within half the bar plus 10 pixels.
    bar->SetSimpleText(huge);
    EXPECT_EQ(bar->SimpleText(), huge);
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << "cut with an ellipsis";
    EXPECT_EQ(label->toolTip(), huge);
    EXPECT_LE(label->width(), bar->width() / 2 + 10);
}

TEST(LegendPlacementTest, TheWindowIsMovedTheLeastToLieOnTheScreen) {
    // KeptInside returns the new top-left, moved only as far as needed. A frame at x 1200, 150
    // wide, ends at 1350, past 1280, so it moves left 70 to 1130. A frame at y 760, 110 high,
    // moves up 70 to 690. Negative coordinates go to 0.
    const QRect area(0, 0, 1280, 800);
    const struct {
        QRect frame;
        QPoint expected;
    } cases[] = {
        {{1200, 20, 150, 110}, {1130, 20}}, // past the right edge, as beside a maximised window
        {{400, 300, 150, 110}, {400, 300}}, // inside: stays
        {{-40, -10, 150, 110}, {0, 0}},
        {{100, 760, 150, 110}, {100, 690}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeptInside(c.frame, area), c.expected) << c.frame.x() << "," << c.frame.y();
}

TEST(ProgramArgumentsTest, CommandLine) {
    // The program name is put first, as in a real argument list. --data-dir takes its value either
    // as the next word or after "=". A missing value, two files or an unknown option sets Error.
    auto parse = [](QStringList a) {
        return ParseProgramArguments(QStringList{QStringLiteral("questrel")} + a);
    };
    EXPECT_EQ(parse({QStringLiteral("--data-dir"), QStringLiteral("/d"), QStringLiteral("x.vns")}).DataDir,
              QStringLiteral("/d"));
    EXPECT_EQ(parse({QStringLiteral("--data-dir=/e"), QStringLiteral("p.vnp")}).File,
              QStringLiteral("p.vnp"));
    EXPECT_FALSE(parse({QStringLiteral("--data-dir")}).Error.isEmpty());
    EXPECT_FALSE(parse({QStringLiteral("a.vns"), QStringLiteral("b.vns")}).Error.isEmpty());
    EXPECT_FALSE(parse({QStringLiteral("--bogus")}).Error.isEmpty());
    EXPECT_TRUE(parse({QStringLiteral("--version")}).Version);
}
