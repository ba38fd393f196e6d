#include "core/shell/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

static std::string withSlash(QString path) {
    path = QDir::cleanPath(QDir(path).absolutePath());
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path.toStdString();
}

// Copies the installed data into the user's data folder, leaving files the user already has.
static void seedFrom(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + QLatin1Char('/') + QDir(from).relativeFilePath(src);
        if (QFileInfo::exists(dst))
            continue;
        QDir().mkpath(QFileInfo(dst).absolutePath());
        QFile::copy(src, dst);
    }
}

std::string ResolveAppPath(const std::string& dataDirArgument) {
    if (!dataDirArgument.empty())
        return withSlash(QString::fromStdString(dataDirArgument));
    const QString env = qEnvironmentVariable("QUESTREL_DATA_DIR");
    if (!env.isEmpty())
        return withSlash(env);
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        if (QFileInfo(exeDir + QStringLiteral("/Data")).isDir())
            return withSlash(exeDir);
        const QString userDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                QStringLiteral("/Questrel");
        const QString installed = QDir(exeDir).absoluteFilePath(QStringLiteral("../share/questrel"));
        if (!QFileInfo(userDir + QStringLiteral("/Data")).isDir() && QFileInfo(installed).isDir())
            seedFrom(installed, userDir);
        QDir().mkpath(userDir);
        return withSlash(userDir);
    }
    return withSlash(QDir::currentPath());
}

std::string RecoveryFolder(const std::string& appPath) {
    return withSlash(QString::fromStdString(appPath) + QStringLiteral("/Recovery"));
}
