// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/authoring/PackageInstaller.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "core/engines/CategoryLibrary.h"
#include "core/shell/FileUtil.h"
#include "core/shell/finder_utils.h"

#ifndef QUESTREL_DEFAULT_PACKAGES
#define QUESTREL_DEFAULT_PACKAGES ""
#endif

namespace {
QString local(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::vector<std::string> defaultPackageNames() {
    std::vector<std::string> names;
    for (const QString& n :
         QString::fromUtf8(QUESTREL_DEFAULT_PACKAGES).split(QLatin1Char('|'), Qt::SkipEmptyParts))
        names.push_back(ToLowerAscii(n.toStdString()));
    return names;
}

// Where a path leads once links are followed, also when its last parts do not exist yet.
QString resolvedPath(const QString& path) {
    QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    return parent.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                            : parent + QLatin1Char('/') + info.fileName();
}

bool renameOver(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}
} // namespace

std::string PackageFolderPath(const std::string& appPath, const std::string& name) {
    return ResolvePathNoCase(EnginesRoot(appPath), name);
}

bool IsDefaultLibraryPackage(const std::string& appPath, const std::string& packageName) {
    const std::vector<std::string> defaults = defaultPackageNames();
    if (std::find(defaults.begin(), defaults.end(), ToLowerAscii(packageName)) != defaults.end())
        return true;
    // A folder that leads into the program's library (by a link) would write program files.
    const std::string programRoot = ProgramEnginesRoot(appPath);
    if (programRoot.empty())
        return false;
    const QString root = resolvedPath(local(programRoot));
    const QString target = resolvedPath(local(PackageFolderPath(appPath, packageName)));
    return target == root || target.startsWith(root + QLatin1Char('/'));
}

bool IsUserLibraryName(const std::string& packageName) {
    static const char* const kOwnNames[] = {"UserMade", "Categories.ini"};
    if (!packageName.empty() && packageName[0] == '.')
        return true; // the library's private folders
    const std::string lower = ToLowerAscii(packageName);
    return std::any_of(std::begin(kOwnNames), std::end(kOwnNames),
                       [&](const char* own) { return ToLowerAscii(own) == lower; });
}

bool IsPackageInstalled(const std::string& appPath, const std::string& packageName) {
    return DirExists(PackageFolderPath(appPath, packageName));
}

namespace {
constexpr const char* kStagingPrefix = ".install-";
// The replaced folder waits in the private folder under this prefix and its own name.
constexpr const char* kKeptPrefix = "previous-";

// A free name for a replaced package folder kept aside in the library.
QString keptAsidePath(const QString& root, const QString& name) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString path = root + QStringLiteral(".replaced-") + name + QLatin1Char('-') + stamp;
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = root + QStringLiteral(".replaced-") + name + QLatin1Char('-') + stamp + QLatin1Char('-') +
               QString::number(n);
    return path;
}

// Private folders of installations that ended without clearing them (killed); a live one (its
// process still runs) is left alone. A replaced folder found in one goes back to its place when
// that is empty, else aside: it is never lost.
void clearStaleInstallFolders(const QString& root) {
    const QStringList stale = QDir(root).entryList({QLatin1String(kStagingPrefix) + QLatin1Char('*')},
                                                   QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : stale) {
        const QString pidText = name.mid(int(std::strlen(kStagingPrefix))).section(QLatin1Char('-'), 0, 0);
        bool isNumber = false;
        const qint64 pid = pidText.toLongLong(&isNumber);
        if (isNumber && pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
            continue;
        const QString folder = root + name;
        const QStringList keptFolders = QDir(folder).entryList(
            {QLatin1String(kKeptPrefix) + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
        bool rescued = true;
        for (const QString& kept : keptFolders) {
            const QString packageName = kept.mid(int(std::strlen(kKeptPrefix)));
            const QString home = root + packageName;
            const QString target = QFileInfo::exists(home) || QFileInfo(home).isSymLink()
                                       ? keptAsidePath(root, packageName)
                                       : home;
            rescued = renameOver(folder + QLatin1Char('/') + kept, target) && rescued;
        }
        if (rescued)
            QDir(folder).removeRecursively();
    }
}

// Puts into `staged` the files of the old package folder the new package does not bring, so that
// the swap loses none of them (links where the file system allows, else copies).
bool carryOverOldFiles(const QString& oldFolder, const QString& staged, std::string& error) {
    const QDir old(oldFolder);
    for (const QFileInfo& file : old.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString target = staged + QLatin1Char('/') + file.fileName();
        bool taken = false;
        for (const QString& name : QDir(staged).entryList(QDir::Files | QDir::Hidden))
            taken = taken || name.compare(file.fileName(), Qt::CaseInsensitive) == 0;
        if (taken || file.isSymLink())
            continue;
        if (::link(QFile::encodeName(file.filePath()).constData(), QFile::encodeName(target).constData()) ==
            0)
            continue;
        std::string bytes;
        if (!ReadWholeFile(QFile::encodeName(file.filePath()).toStdString(), bytes, &error) ||
            !WriteFileAtomic(QFile::encodeName(target).toStdString(), bytes, &error)) {
            error = file.fileName().toStdString() + ": " + error;
            return false;
        }
    }
    return true;
}
} // namespace

bool InstallPackageFiles(TPackageReader& package, const std::string& appPath, TInstallResult& result,
                         bool replace) {
    result = {};
    const std::string& name = package.Info().Name;
    auto failWith = [&](TPackageProblem problem, const std::string& subject, const std::string& detail = {},
                        TErrorKind kind = TErrorKind::System) {
        result.Failure = {problem, subject, detail, kind};
        return false;
    };
    auto failedBy = [&](const std::string& subject, int errorNumber) {
        const TErrorDetail error = SystemErrorDetail(errorNumber);
        return failWith(TPackageProblem::InstallFailed, subject, error.Value, error.Kind);
    };
    if (!IsValidPackageFolderName(name))
        return failWith(TPackageProblem::Damaged, {}, "the package name is not a folder name");
    if (IsUserLibraryName(name))
        return failWith(TPackageProblem::UserLibraryName, name);
    if (IsDefaultLibraryPackage(appPath, name))
        return failWith(TPackageProblem::DefaultLibrary, name);
    const std::string folder = PackageFolderPath(appPath, name);
    const QString folderPath = local(folder);
    const QFileInfo existing(folderPath);
    if (existing.exists() || existing.isSymLink()) {
        if (!existing.isDir() || existing.isSymLink())
            return failWith(TPackageProblem::InstallFailed, folder, "something other than a folder is there",
                            TErrorKind::NotAFolderThere);
        if (!replace)
            return failWith(TPackageProblem::AlreadyInstalled, name);
    }

    const std::string root = EnginesRoot(appPath);
    const QString rootPath = local(root);
    if (!QDir().mkpath(rootPath))
        return failWith(TPackageProblem::InstallFailed, root, "the folder cannot be created",
                        TErrorKind::FolderNotMade);
    clearStaleInstallFolders(rootPath);
    // Inside the library, so that the new folder reaches its place by rename; made for this
    // installation alone (its process id in the name tells a live one from a stale one).
    QTemporaryDir staging(rootPath + QLatin1String(kStagingPrefix) +
                          QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"));
    if (!staging.isValid())
        return failWith(TPackageProblem::InstallFailed, root, staging.errorString().toStdString());
    const QString staged = staging.path() + QStringLiteral("/package");
    if (!QDir().mkdir(staged))
        return failWith(TPackageProblem::InstallFailed, root, "the private folder cannot be made",
                        TErrorKind::FolderNotMade);
    if (!package.ExtractAll(QFile::encodeName(staged).toStdString())) {
        result.Failure = package.Failure();
        return false;
    }
    std::string why;
    if (existing.isDir() && !carryOverOldFiles(folderPath, staged, why))
        return failWith(TPackageProblem::InstallFailed, folder, why);
    if (!SyncFolder(QFile::encodeName(staged).toStdString(), &why))
        return failWith(TPackageProblem::InstallFailed, folder, why);

    if (existing.isDir()) {
        // Two renames swap the folders. Between them the old folder waits in the private folder,
        // where the next installation finds it should this one be cut short there.
        const QString kept =
            staging.path() + QLatin1Char('/') + QLatin1String(kKeptPrefix) + QFileInfo(folderPath).fileName();
        if (!renameOver(folderPath, kept))
            return failedBy(folder, errno);
        if (!renameOver(staged, folderPath)) {
            const int cause = errno;
            renameOver(kept, folderPath);
            return failedBy(folder, cause);
        }
        const QString aside = keptAsidePath(rootPath, QFileInfo(folderPath).fileName());
        if (!renameOver(kept, aside)) {
            staging.setAutoRemove(false); // the replaced files stay where they are, not deleted
            return failWith(TPackageProblem::InstallFailed, folder,
                            "the replaced files could not be kept aside");
        }
        result.ReplacedKeptIn = QFile::encodeName(aside).toStdString();
    } else if (!renameOver(staged, folderPath)) {
        return failedBy(folder, errno);
    }
    SyncFolder(root);
    result.PackageFolder = folder;
    for (const TPackageEntry& e : package.Entries())
        result.Files.push_back(e.Name);
    return true;
}
