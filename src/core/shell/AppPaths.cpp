// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shell/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// Makes `path` absolute against the current working folder, drops "." and ".." parts and doubled
// slashes, then adds one trailing slash; e.g. "data/../x" run from /home/u gives "/home/u/x/",
// while "/" keeps its single slash.
std::string withSlash(QString path) {
    path = QDir::cleanPath(QDir(path).absolutePath());
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path.toStdString();
}

// A function-local static that holds the folder set by SetProgramDataPath; empty means no
// override, and ProgramDataPath then searches the disk.
std::string& programDataOverride() {
    static std::string folder;
    return folder;
}

// An XDG base folder: the variable when it names an absolute path, else the default below home.
QString xdgFolder(const char* variable, const QString& defaultBelowHome) {
    const QString value = qEnvironmentVariable(variable);
    // A relative value is ignored just like a missing one, so the default below home is used.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + QLatin1Char('/') + defaultBelowHome;
}
} // namespace

std::string ProgramDataPath() {
    // The override wins and needs no application object.
    if (!programDataOverride().empty())
        return programDataOverride();
    // applicationDirPath needs a QCoreApplication, so without one the result is an empty string.
    if (!QCoreApplication::instance())
        return {};
    const QString exeDir = QCoreApplication::applicationDirPath();
    // An LNG folder beside the executable marks a build tree or a portable copy.
    if (QFileInfo(exeDir + QStringLiteral("/LNG")).isDir())
        return withSlash(exeDir);
    const QString installed = exeDir + QStringLiteral("/../share/questrel");
    if (QFileInfo(installed).isDir())
        return withSlash(installed);
    // When neither place is found, the executable's folder is returned anyway.
    return withSlash(exeDir);
}

void SetProgramDataPath(const std::string& folder) {
    // An empty folder clears the override; any other is stored absolute and slash-ended, resolved
    // against the working folder at the time of this call.
    programDataOverride() = folder.empty() ? std::string() : withSlash(QString::fromStdString(folder));
}

std::string ResolveUserDataPath(const std::string& dataDirArgument) {
    if (!dataDirArgument.empty())
        return withSlash(QString::fromStdString(dataDirArgument));
    const QString env = qEnvironmentVariable("QUESTREL_DATA_DIR");
    if (!env.isEmpty())
        return withSlash(env);
    const QString userDir =
        xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/Questrel");
    // mkpath also makes the Questrel folder itself; the path is returned whether or not the
    // folders could be made.
    QDir().mkpath(userDir + QStringLiteral("/Data/Engines/UserMade"));
    return withSlash(userDir);
}

std::string StatePath() {
    const QString folder =
        xdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/Questrel");
    QDir().mkpath(folder);
    return withSlash(folder);
}

std::string LogFilePath() {
    // StatePath already ends with "/", so the name is appended directly; calling it also creates
    // the state folder.
    return StatePath() + "questrel.log";
}

std::string DialogStartFolder(const std::string& lastUsed) {
    const QString last = QString::fromStdString(lastUsed);
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return QDir(last).absolutePath().toStdString();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents.toStdString();
    return QDir::homePath().toStdString();
}

std::string RecoveryFolder(const std::string& userDataPath) {
    // A userDataPath that ends in "/" would give "//Recovery", which cleanPath collapses to one
    // slash.
    return withSlash(QString::fromStdString(userDataPath) + QStringLiteral("/Recovery"));
}
