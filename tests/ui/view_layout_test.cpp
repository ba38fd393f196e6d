// SPDX-License-Identifier: GPL-3.0-or-later
// What a user sees of the main window: the records and folders views' columns at a common
// screen size, over layouts restored from older settings, in both interface languages; and
// the window titles exactly as the window system shows them.

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QProcess>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "core/session/SessionFile.h"
#include "ui/shell/LangUnit.h"
#include "ui/views/ViewDelegates.h"

namespace {
class ViewLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLanguages(data); }
    void TearDown() override { TLangManager::instance().SelectLanguage(TLangManager::NativeLanguage()); }
    TestDataFolder data;
};

int Advance(const QWidget* view, const QString& text) {
    return QFontMetrics(view->font()).horizontalAdvance(text);
}

int CaptionAdvance(const QHeaderView* header, int column) {
    return QFontMetrics(header->font())
        .horizontalAdvance(header->model()->headerData(column, Qt::Horizontal).toString());
}

// The views as a user sees them at 1440 x 900: Title takes the free width, the other records
// columns fit their usual content, the folders view needs no horizontal scroll bar, and no
// caption is clipped.
void ExpectUsableLayout(TestWindow& w) {
    w.form->resize(1440, 900);
    w.form->show();
    QTest::qWait(50);
    QAbstractItemView* records = RecordsView(w.form);
    QHeaderView* header = RecordsHeader(w.form);
    // The titles are what a user reads: at this size they have room for a few words.
    EXPECT_GE(header->sectionSize(rcTitle), 150) << "records view " << records->width();
    for (int c = 0; c < rcCount; ++c) {
        if (c == rcTitle || header->isSectionHidden(c) ||
            records->model()->headerData(c, Qt::Horizontal, Qt::DecorationRole).isValid())
            continue;
        EXPECT_GE(header->sectionSize(c), CaptionAdvance(header, c)) << "caption of column " << c;
    }
    EXPECT_GE(header->sectionSize(rcSource), Advance(records, QStringLiteral("https://duckduckgo.com/")));
    EXPECT_GE(header->sectionSize(rcDate),
              Advance(records, QLocale().toString(QDate(2026, 12, 28), QLocale::ShortFormat)));
    int used = 0;
    for (int c = 0; c < rcCount; ++c)
        used += header->isSectionHidden(c) ? 0 : header->sectionSize(c);
    EXPECT_GE(used, records->viewport()->width() - 2) << "no empty room right of the columns";

    QTreeView* folders = FoldersView(w.form);
    EXPECT_FALSE(folders->horizontalScrollBar()->isVisible())
        << "pane " << folders->width() << " viewport " << folders->viewport()->width() << " sections "
        << folders->header()->length();
    for (int c = 0; c < fcCount; ++c)
        EXPECT_GE(folders->header()->sectionSize(c), CaptionAdvance(folders->header(), c))
            << "folder column " << c;
}
} // namespace

TEST_F(ViewLayoutTest, TheTitleTakesTheFreeWidthAndTheOthersFitTheirContent) {
    TestWindow w(data);
    ExpectUsableLayout(w);
}

TEST_F(ViewLayoutTest, ALayoutRestoredFromOlderSettingsIsSanitised) {
    {
        // What an older version stored: a narrow Title, a clipped Source and Date, the last
        // column stretching, and a folders Keywords column wider than the pane.
        QTreeWidget old;
        old.setColumnCount(rcCount);
        old.header()->setStretchLastSection(true);
        const int widths[rcCount] = {130, 400, 30, 20, 40, 20, 20, 20};
        for (int c = 0; c < rcCount; ++c)
            old.header()->resizeSection(c, widths[c]);
        QTreeWidget oldFolders;
        oldFolders.setColumnCount(fcCount);
        oldFolders.header()->resizeSection(fcKeywords, 900);
        QSettings s(data.settingsPath(), QSettings::IniFormat);
        s.beginGroup(QStringLiteral("Placement"));
        s.setValue(QStringLiteral("ResultsTree.Columns"), old.header()->saveState());
        s.setValue(QStringLiteral("KeywordsTree.Columns"), oldFolders.header()->saveState());
        s.endGroup();
    }
    TestWindow w(data);
    ExpectUsableLayout(w);
}

TEST_F(ViewLayoutTest, RussianCaptionsAreNotClipped) {
    TestWindow w(data);
    ASSERT_TRUE(TLangManager::instance().SelectLanguage(QStringLiteral("Russian")));
    EXPECT_EQ(FoldersView(w.form)->model()->headerData(fcKeywords, Qt::Horizontal).toString(),
              QStringLiteral("Ключевые слова"));
    ExpectUsableLayout(w);
}

TEST(WindowTitle, TheWindowSystemShowsTheCaptionAsItIs) {
    // A real X server and the program on it: the title the window manager reads is the caption,
    // with nothing added by the toolkit.
    const QString xvfb = QStringLiteral("/usr/bin/Xvfb"), xwininfo = QStringLiteral("/usr/bin/xwininfo");
    if (!QFile::exists(xvfb) || !QFile::exists(xwininfo))
        GTEST_SKIP() << "Xvfb or xwininfo is not installed";
    int display = 90;
    while (display < 200 && (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)) ||
                             QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display))))
        ++display;
    const QString name = QStringLiteral(":%1").arg(display);
    QProcess server;
    server.start(xvfb, {name, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted());
    (void)QTest::qWaitFor([&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)); },
                          30000);

    TestDataFolder data;
    const QString session = data.path(QStringLiteral("demo.vns"));
    TSessionTree tree;
    TEntryPRec folder;
    folder.Keywords = "demo";
    tree.AddItem(nullptr, folder);
    ASSERT_TRUE(SaveSessionFile(session.toStdString(), tree));
    QTemporaryDir config;
    {
        QSettings seen(config.path() + QStringLiteral("/Tarnwell/Questrel.conf"), QSettings::IniFormat);
        seen.setValue(QStringLiteral("Proxy"), QString()); // not the first start: no wizard
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), name);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(TestPaths::App(), {QStringLiteral("--data-dir"), data.path(QString()), session});
    ASSERT_TRUE(program.waitForStarted());
    QString windows;
    // However long the program takes to map its window on a busy machine.
    (void)QTest::qWaitFor(
        [&] {
            QProcess list;
            list.setProcessEnvironment(env);
            list.start(xwininfo, {QStringLiteral("-root"), QStringLiteral("-tree")});
            list.waitForFinished(30000);
            windows = QString::fromUtf8(list.readAllStandardOutput());
            return windows.contains(QStringLiteral("Questrel - demo.vns"));
        },
        60000);
    program.terminate();
    program.waitForFinished(10000);
    server.terminate();
    server.waitForFinished(5000);
    EXPECT_TRUE(windows.contains(QStringLiteral("\"Questrel - demo.vns\""))) << windows.toStdString();
    EXPECT_FALSE(windows.contains(QStringLiteral("demo.vns \u2014"))) << windows.toStdString();
}
