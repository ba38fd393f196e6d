#include "core/authoring/PackageInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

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

bool InstallPackageFiles(TPackageReader& package, const std::string& appPath, TInstallResult& result) {
    result = {};
    const std::string& name = package.Info().Name;
    auto failWith = [&](TPackageProblem problem, const std::string& subject, const std::string& detail = {}) {
        result.Failure = {problem, subject, detail};
        return false;
    };
    if (!IsValidPackageFolderName(name))
        return failWith(TPackageProblem::Damaged, {}, "the package name is not a folder name");
    if (IsDefaultLibraryPackage(appPath, name))
        return failWith(TPackageProblem::DefaultLibrary, name);

    const std::string root = EnginesRoot(appPath);
    if (!QDir().mkpath(local(root)))
        return failWith(TPackageProblem::InstallFailed, root, "the folder cannot be created");
    // Inside the library, so that the files reach the package folder by rename; made for this
    // installation alone and readable by the user only.
    QTemporaryDir staging(local(root) + QStringLiteral(".install-XXXXXX"));
    if (!staging.isValid())
        return failWith(TPackageProblem::InstallFailed, root, staging.errorString().toStdString());
    if (!package.ExtractAll(QFile::encodeName(staging.path()).toStdString())) {
        result.Failure = package.Failure();
        return false;
    }

    const std::string folder = PackageFolderPath(appPath, name);
    const QString folderPath = local(folder);
    const bool folderExisted = QFileInfo(folderPath).isDir();
    if (!QDir().mkpath(folderPath))
        return failWith(TPackageProblem::InstallFailed, folder, "the folder cannot be created");
    const QString previous = staging.path() + QStringLiteral("/.previous");
    QDir().mkpath(previous);

    struct TMoved {
        QString Target;
        QString Kept; // the file it replaced; empty when there was none
    };
    std::vector<TMoved> moved;
    auto rollBack = [&] {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            QFile::remove(it->Target);
            if (!it->Kept.isEmpty())
                renameOver(it->Kept, it->Target);
        }
        if (!folderExisted)
            QDir().rmdir(folderPath);
    };
    const std::vector<TPackageEntry>& entries = package.Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const QString from = staging.path() + QLatin1Char('/') + local(entries[i].Name);
        const QString to = local(ResolvePathNoCase(folder + "/", entries[i].Name));
        TMoved step{to, {}};
        if (QFileInfo(to).isDir() && !QFileInfo(to).isSymLink()) {
            rollBack();
            return failWith(TPackageProblem::InstallFailed, folder, entries[i].Name + " is a folder there");
        }
        if (QFileInfo(to).exists() || QFileInfo(to).isSymLink()) {
            step.Kept = previous + QLatin1Char('/') + QString::number(i);
            if (!renameOver(to, step.Kept)) {
                rollBack();
                return failWith(TPackageProblem::InstallFailed, folder, "cannot replace " + entries[i].Name);
            }
        }
        if (!renameOver(from, to)) {
            if (!step.Kept.isEmpty())
                renameOver(step.Kept, to);
            rollBack();
            return failWith(TPackageProblem::InstallFailed, folder, "cannot move " + entries[i].Name);
        }
        moved.push_back(step);
    }
    result.PackageFolder = folder;
    for (const TPackageEntry& e : entries)
        result.Files.push_back(e.Name);
    return true;
}
