// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/engines/CategoryLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <set>

#include "core/engines/LibraryFileErrors.h"
#include "core/shell/AppPaths.h"
#include "core/shell/FileErrors.h"
#include "core/shell/FileUtil.h"
#include "core/shell/finder_utils.h"

namespace {
// Adds '/' only when it is missing, so "Data/Engines" becomes "Data/Engines/" and "Data/Engines/"
// is left alone; an empty string stays empty, so callers can still test for "no folder" and never
// get a bare "/".
std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// QFileInfo::canonicalFilePath resolves links and ".." and returns an empty string for a path that
// does not exist, so two missing folders both map to "" and callers must check for empty before
// comparing.
QString canonical(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).canonicalFilePath();
}

// The user's layer first: its files hide the program's.
std::vector<std::string> layerRoots(const std::string& appPath) {
    // The user's root is always listed, even when its folder is missing; callers take the first
    // layer that matches, which is what lets the user's files win.
    std::vector<std::string> roots{EnginesRoot(appPath)};
    const std::string program = ProgramEnginesRoot(appPath);
    if (!program.empty())
        roots.push_back(program);
    return roots;
}

// Adds the names not yet there (letter case aside) and keeps the list in name order.
void mergeNames(std::vector<std::string>& into, const std::vector<std::string>& names) {
    // The keys in `seen` are lower-cased, so the first spelling met wins; because the user's layer
    // is merged first, its spelling is the one kept. Example: into {"Web"}, names {"web", "News"}
    // gives {"News", "Web"}. The sort is by byte value, so "Zeta" sorts before "alpha".
    std::set<std::string> seen;
    for (const std::string& n : into)
        seen.insert(ToLowerAscii(n));
    for (const std::string& n : names)
        if (seen.insert(ToLowerAscii(n)).second)
            into.push_back(n);
    std::sort(into.begin(), into.end());
}
} // namespace

std::string EnginesRoot(const std::string& appPath) {
    return withSlash(ResolvePathNoCase(appPath, "Data/Engines"));
}

std::string ProgramEnginesRoot(const std::string& appPath) {
    // Returns empty in three cases: there is no program data path; the folder cannot be resolved
    // or is not a directory; or it resolves to the same folder as the user's root. The last check
    // keeps one folder from being read as two layers.
    const std::string program = ProgramDataPath();
    if (program.empty())
        return {};
    const std::string root = withSlash(ResolvePathNoCase(program, "Data/Engines"));
    const QString resolved = canonical(root);
    if (resolved.isEmpty() || !QFileInfo(resolved).isDir() || resolved == canonical(EnginesRoot(appPath)))
        return {};
    return root;
}

// When the file is in neither layer, the user's path is returned, so a caller that creates the
// file creates it in the user's layer. Example: "Standard/Web.vnc" that is present only in the
// program's layer gives the program's path.
std::string LibraryFilePath(const std::string& appPath, const std::string& relative) {
    const std::string user = ResolvePathNoCase(EnginesRoot(appPath), relative);
    if (QFileInfo::exists(QString::fromStdString(user)))
        return user;
    const std::string programRoot = ProgramEnginesRoot(appPath);
    if (!programRoot.empty()) {
        const std::string program = ResolvePathNoCase(programRoot, relative);
        if (QFileInfo::exists(QString::fromStdString(program)))
            return program;
    }
    return user;
}

std::vector<std::string> LibraryPackageNames(const std::string& appPath) {
    std::vector<std::string> packages;
    // The layers are merged one after another. A package in both layers is listed once, in the
    // user's spelling.
    for (const std::string& root : layerRoots(appPath)) {
        std::vector<std::string> names;
        ListFolderNames(root, "*.", names, true);
        mergeNames(packages, names);
    }
    return packages;
}

std::vector<std::string> LibraryFileNames(const std::string& appPath, const std::string& package,
                                          const std::string& mask) {
    std::vector<std::string> files;
    for (const std::string& root : layerRoots(appPath)) {
        std::vector<std::string> names;
        // The package folder is looked up in each layer on its own, so a package split across both
        // layers lists the files of both.
        ListFolderNames(ResolvePathNoCase(root, package) + "/", mask, names, false);
        mergeNames(files, names);
    }
    return files;
}

// Only the folder is made canonical, not the file, so a file that does not exist yet is still
// redirected as long as its folder exists. Example: a program root of /opt/app/Data/Engines and a
// path of /opt/app/Data/Engines/Standard/Web.vnc give the user's root plus "Standard/Web.vnc".
std::string WritableLibraryPath(const std::string& appPath, const std::string& path) {
    std::string target = path;
    const QString programRoot = canonical(ProgramEnginesRoot(appPath));
    const QFileInfo file(QString::fromStdString(path));
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    // Appending '/' before startsWith keeps a sibling folder such as ".../Engines2" from counting
    // as inside the program's root.
    if (!programRoot.isEmpty() && !folder.isEmpty() &&
        (folder == programRoot || folder.startsWith(programRoot + QLatin1Char('/')))) {
        const QString relative =
            QDir(programRoot).relativeFilePath(folder + QLatin1Char('/') + file.fileName());
        target = ResolvePathNoCase(EnginesRoot(appPath), relative.toStdString());
    }
    // The target's folder is created for every path, including paths that are returned unchanged.
    QDir().mkpath(QFileInfo(QString::fromStdString(target)).absolutePath());
    return target;
}

// Example: key "Standard\Web" gives "Standard/Web.vnc", which is then looked up through both
// layers.
std::string CategoryFilePath(const std::string& appPath, const std::string& key) {
    std::string package, category;
    SplitCategoryKey(key, package, category);
    return LibraryFilePath(appPath, package + "/" + category + ".vnc");
}

std::string EngineFilePath(const std::string& appPath, const std::string& package,
                           const std::string& engineName) {
    return LibraryFilePath(appPath, package + "/" + engineName + ".vse");
}

// Takes the category file's grandparent folder and, if it is one of the layer roots, resolves the
// engine through the layers. Example: "<root>/Standard/Web.vnc" with engine "Foo" gives
// EngineFilePath(appPath, "Standard", "Foo"). This way a user's engine file overrides the
// program's even when the category itself comes from the program's layer.
std::string CategoryEngineFile(const std::string& appPath, const std::string& categoryPath,
                               const std::string& engineName) {
    const QFileInfo category(QString::fromStdString(categoryPath));
    const QFileInfo packageFolder(category.absolutePath());
    const QString libraryRoot = QFileInfo(packageFolder.absolutePath()).canonicalFilePath();
    // The isEmpty test is needed because a missing layer root also canonicalizes to "" and would
    // otherwise match a category outside the library.
    for (const std::string& root : layerRoots(appPath))
        if (!libraryRoot.isEmpty() && libraryRoot == canonical(root))
            return EngineFilePath(appPath, packageFolder.fileName().toStdString(), engineName);
    return (category.absolutePath() + QLatin1Char('/')).toStdString() + engineName + ".vse";
}

bool LoadCategoryFile(const std::string& path, TCatEntry& category, TCatEngineList& entries,
                      TErrorDetail& error) {
    std::string bytes;
    // The read is capped at kMaxCategoryFileBytes, and a failed read leaves `error` as
    // ReadWholeFile set it.
    if (!ReadWholeFile(path, bytes, error, kMaxCategoryFileBytes))
        return false;
    if (!LoadCategory(bytes, &category, entries)) {
        // LoadCategory may have appended some entries before it failed; they are cleared here, but
        // the fields already read stay in `category`.
        entries.clear();
        error = {TErrorKind::BadCategoryFile};
        return false;
    }
    return true;
}

bool LoadCategoryFile(const std::string& path, TCatEntry& category, TCatEngineList& entries,
                      std::string* error) {
    TErrorDetail detail;
    // Same steps as the TErrorDetail overload; WithErrorText turns `detail` into the text for
    // `error`.
    return WithErrorText(LoadCategoryFile(path, category, entries, detail), detail, error);
}

// `category` is not const because SaveCategory sets its EngineCount from the length of `entries`.
bool SaveCategoryFile(const std::string& path, TCatEntry& category, const TCatEngineList& entries,
                      TErrorDetail& error) {
    std::string bytes;
    if (!SaveCategory(bytes, category, entries)) {
        error = {TErrorKind::CategoryNotWritten};
        return false;
    }
    return WriteFileAtomic(path, bytes, error);
}

bool SaveCategoryFile(const std::string& path, TCatEntry& category, const TCatEngineList& entries,
                      std::string* error) {
    TErrorDetail detail;
    return WithErrorText(SaveCategoryFile(path, category, entries, detail), detail, error);
}

bool LoadEngineFile(const std::string& path, TEngine& engine, const std::string& key, TErrorDetail& error) {
    std::string bytes;
    // LoadEngine unscrambles `bytes` in place with `key`, so the key must be the one the file was
    // saved with.
    if (!ReadWholeFile(path, bytes, error, kMaxEngineFileBytes))
        return false;
    if (!LoadEngine(bytes, engine, key)) {
        error = {TErrorKind::BadEngineFile};
        return false;
    }
    return true;
}

bool LoadEngineFile(const std::string& path, TEngine& engine, const std::string& key, std::string* error) {
    TErrorDetail detail;
    return WithErrorText(LoadEngineFile(path, engine, key, detail), detail, error);
}

bool SaveEngineFile(const std::string& path, const TEngine& engine, const std::string& key,
                    TErrorDetail& error) {
    std::string bytes;
    if (!SaveEngine(bytes, engine, key)) {
        error = {TErrorKind::EngineNotWritten};
        return false;
    }
    return WriteFileAtomic(path, bytes, error);
}

bool SaveEngineFile(const std::string& path, const TEngine& engine, const std::string& key,
                    std::string* error) {
    TErrorDetail detail;
    return WithErrorText(SaveEngineFile(path, engine, key, detail), detail, error);
}

// The steps are: read the index; list every category file of every package; drop the index lines
// with no file; write the user's index back if any line was dropped; then load each remaining
// line. A missing or unreadable index leaves IndexFound false, and its read error is discarded.
TCategoryIndex LoadCategoryIndex(const std::string& appPath) {
    TCategoryIndex result;
    const std::string indexPath = LibraryFilePath(appPath, "Categories.ini");
    std::string indexText;
    if (!FileExists(indexPath) || !ReadWholeFile(indexPath, indexText, nullptr, kMaxCategoryIndexBytes))
        return result;
    result.IndexFound = true;
    std::vector<std::string> lines = SplitLines(indexText);

    const std::vector<std::string> packages = LibraryPackageNames(appPath);
    // With the index read but no package folders, the result is returned with IndexFound true and
    // no items.
    if (packages.empty())
        return result;
    std::set<std::string> existing; // lower-cased keys
    for (const std::string& package : packages) {
        for (const std::string& c : LibraryFileNames(appPath, package, "*.vnc")) {
            // Keys are compared lower-cased, so the letter case of an index line does not matter,
            // but the line is kept as written. FoundCategoryNames holds bare category names
            // without the package, so the same name in two packages appears twice.
            existing.insert(ToLowerAscii(package + "\\" + c));
            result.FoundCategoryNames.push_back(c);
        }
    }

    const size_t before = lines.size();
    // Empty lines are dropped too, since no key is empty.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return !existing.count(ToLowerAscii(l)); }),
                lines.end());
    // The program's index is never written: the lines dropped from it are dropped for this start.
    if (lines.size() != before && indexPath == ResolvePathNoCase(EnginesRoot(appPath), "Categories.ini")) {
        // Every line, the last one included, ends in CR LF. IndexRewritten tells only whether that
        // write succeeded.
        std::string text;
        for (const std::string& l : lines)
            text += l + "\r\n";
        result.IndexRewritten = WriteFileAtomic(indexPath, text);
    }

    for (const std::string& line : lines) {
        TCategoryItem item;
        // A line whose key does not split, or whose category file fails to load, is skipped
        // without a message and so does not reach the bar.
        if (!SplitCategoryKey(line, item.Package, item.Category))
            continue;
        if (!LoadCategoryFile(CategoryFilePath(appPath, line), item.Cat, item.Entries))
            continue;
        item.Key = line;
        // The icon sits beside the category file, named like it with ".ico", and is found through
        // the layers.
        const std::string icon = LibraryFilePath(appPath, item.Package + "/" + item.Category + ".ico");
        if (FileExists(icon))
            item.IconPath = icon;
        result.Items.push_back(std::move(item));
    }
    return result;
}

bool CategoryEngineFiles(const std::string& appPath, const std::string& key, std::vector<std::string>& files,
                         std::string* error) {
    std::string package, category;
    // Each error text names what failed: the key itself, or the category file path followed by the
    // loader's reason.
    if (!SplitCategoryKey(key, package, category)) {
        if (error)
            *error = "not a category key (PACKAGE\\CATEGORY): " + key;
        return false;
    }
    TCatEntry cat;
    TCatEngineList entries;
    std::string why;
    const std::string path = CategoryFilePath(appPath, key);
    if (!LoadCategoryFile(path, cat, entries, &why)) {
        if (error)
            *error = path + ": " + why;
        return false;
    }
    // Results are appended to `files` without clearing it, and only entries marked Used give a
    // file, resolved through the layers in the key's package.
    for (const auto& e : entries)
        if (e->Used)
            files.push_back(EngineFilePath(appPath, package, e->EngineName));
    return true;
}
