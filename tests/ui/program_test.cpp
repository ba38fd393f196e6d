// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a whole: started on a data folder, ended by the desktop, it leaves its
// log and its settings behind.

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include "UiTestSupport.h"

namespace {
// The program started offscreen in folders of its own; `firstStart` leaves the settings out, so
// that the first-start wizard opens.
struct TProgramRun {
    TestDataFolder data;
    QTemporaryDir config;
    QTemporaryDir state;
    QProcess program;

    explicit TProgramRun(bool firstStart) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
        // The first start speaks the locale's language: English here, whatever the caller's.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        program.setProcessEnvironment(env);
        if (!firstStart) {
            QSettings seen(config.path() + QStringLiteral("/Tarnwell/Questrel.conf"), QSettings::IniFormat);
            seen.setValue(QStringLiteral("Proxy"), QString());
        }
        program.start(TestPaths::App(), {QStringLiteral("--data-dir"), data.path(QString())});
    }
    // The log is the user's state, never in the data folder.
    QString LogPath() const { return state.path() + QStringLiteral("/Questrel/questrel.log"); }
    void WaitForLogLine(const QString& part) const {
        (void)QTest::qWaitFor([&] { return ReadText(LogPath()).contains(part); }, 60000);
    }
};
} // namespace

TEST(ProgramTest, StartsLogsItsStepsAndEndsCleanly) {
    TProgramRun run(false);
    ASSERT_TRUE(run.program.waitForStarted());
    const QString logPath = run.LogPath();
    run.WaitForLogLine(QStringLiteral("Finalizing initialization.."));
    // The browser engine comes with the first browser view, not with the window.
    const QString maps = ReadText(QStringLiteral("/proc/%1/maps").arg(run.program.processId()));
    EXPECT_TRUE(maps.contains(QStringLiteral("libQt6Widgets")));
    EXPECT_FALSE(maps.contains(QStringLiteral("WebEngine")));
    EXPECT_FALSE(maps.contains(QStringLiteral("libquestrel_web")));
    run.program.terminate(); // as the desktop does at the end of a session
    ASSERT_TRUE(run.program.waitForFinished(10000));
    EXPECT_EQ(run.program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.program.exitCode(), 0);

    const QStringList lines = ReadText(logPath).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("T ")));
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(": Loging started")));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("T ")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(": Logging ended")));
    EXPECT_TRUE(lines.filter(QStringLiteral(": Loading settings...")).size() == 1);
    EXPECT_EQ(lines
                  .filter(QStringLiteral(": Program files: ") + TestPaths::StageDir() + QStringLiteral("/") +
                          QStringLiteral("; user files: ") + run.data.path(QString()))
                  .size(),
              1)
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(run.data.path(QStringLiteral("questrel.log"))));

    QSettings settings(run.config.path() + QStringLiteral("/Tarnwell/Questrel.conf"), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Language")).toString(), QStringLiteral("English")); // by name
    EXPECT_TRUE(settings.contains(QStringLiteral("Placement/MainBar.Visible")));
}

TEST(ProgramTest, WrongUsageIsRefusedWithoutADisplay) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    program.setProcessEnvironment(env);
    program.start(TestPaths::App(), {QStringLiteral("--no-such-option")});
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(program.readAllStandardError().contains("unknown option"));
    program.start(TestPaths::App(), {QStringLiteral("--data-dir"), QStringLiteral("/no/such/folder")});
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(program.readAllStandardError().contains("does not exist"));
    program.start(TestPaths::App(), {QStringLiteral("--version")});
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(program.readAllStandardOutput().startsWith("questrel "));
}

// The desktop may end its session while the first-start wizard still waits for an answer.
TEST(ProgramTest, EndsWhenTheDesktopSessionEndsDuringTheFirstStartWizard) {
    TProgramRun run(true);
    ASSERT_TRUE(run.program.waitForStarted());
    // The signals are taken from the line naming the folders on; the wizard opens after it.
    run.WaitForLogLine(QStringLiteral(": Program files: "));
    QTest::qWait(300);
    run.program.terminate();
    ASSERT_TRUE(run.program.waitForFinished(10000));
    EXPECT_EQ(run.program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.program.exitCode(), 0);
    EXPECT_TRUE(ReadText(run.LogPath()).trimmed().endsWith(QStringLiteral(": Logging ended")));
}
