// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "core/shell/AppPaths.h"
#include "ui/browser/WebPlugin.h"
#include "ui/options/OptionsCommands.h"
#include "ui/shell/LangUnit.h"

namespace {
void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + QLatin1Char('/') + QDir(from).relativeFilePath(src);
        QDir().mkpath(QFileInfo(dst).absolutePath());
        QFile::copy(src, dst);
    }
}
} // namespace

QString ReadText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

TestDataFolder::TestDataFolder() {
    const QString source = TestPaths::SourceDir() + QStringLiteral("/data");
    copyTree(source + QStringLiteral("/lng"), path(QStringLiteral("LNG")));
    copyTree(source + QStringLiteral("/help"), path(QStringLiteral("Help")));
    QDir().mkpath(path(QStringLiteral("Data/Engines")));
    QDir().mkpath(path(QStringLiteral("settings")));
}

void ResetLanguages(const TestDataFolder& data) {
    TLangManager::instance().SetFolder(data.path(QStringLiteral("LNG")));
    TLangManager::instance().SelectLanguage(QStringLiteral("English"));
}

TestWindow::TestWindow(const TestDataFolder& data, bool start, const QString& argument) {
    // The window runs as if installed in the data folder: its help and languages are there.
    SetProgramDataPath(data.appPath());
    log = std::make_unique<TLogFile>(data.appPath() + "questrel.log");
    log->open();
    window = std::make_unique<TQuestrelWindow>(log.get(), data.appPath(), data.settingsPath().toStdString());
    form = window->Form();
    // No modal window of the preferences may wait for a user: tests that want them answer them.
    form->RunFirstStartWizard = nullptr;
    window->Options()->RunModal = [](QDialog&) { return int(QDialog::Rejected); };
    if (start)
        Start(argument);
}

TestWindow::~TestWindow() {
    window.reset();
    log->close();
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/state")).toUtf8());
    QApplication app(argc, argv);
    AddWebPluginFolder(TestPaths::StageDir());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
