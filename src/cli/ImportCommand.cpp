// SPDX-License-Identifier: GPL-3.0-or-later
// import: bookmarks and link files appended to a session file as new folders.

#include <QFileInfo>
#include <iostream>

#include "cli/CliCommon.h"
#include "cli/Progress.h"
#include "cli/SessionOutput.h"
#include "core/maintenance/ImportUnit.h"
#include "core/session/SessionFile.h"

namespace {
// Declared ahead so that runImport can print its usage before the definition below.
extern const CliCommand kImport;

// Matches the name exactly and is case-sensitive. On an unknown name it returns false and leaves
// `kind` unset, which the caller checks before using `kind`.
bool KindByName(const std::string& name, TImportKind& kind) {
    static const std::pair<const char*, TImportKind> kinds[] = {
        {"netscape", TImportKind::Netscape},    {"html", TImportKind::HtmlWithDescriptions},
        {"html-links", TImportKind::HtmlLinks}, {"opera", TImportKind::Opera},
        {"ieurl", TImportKind::IEFavorites},    {"firefox", TImportKind::Firefox},
        {"chromium", TImportKind::Chromium}};
    for (const auto& [n, k] : kinds) {
        if (name == n) {
            kind = k;
            return true;
        }
    }
    return false;
}

int runImport(const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        PrintUsage(kImport);
        return kExitOk;
    }
    // The first list holds options that take a value and the second holds flags, as their use
    // below shows.
    ArgReader a(args, {"--session"}, {"--json"});
    if (!a.ok())
        return UsageError(kImport, a.error());
    if (a.positional().size() != 2)
        return UsageError(kImport, "a kind and a path are expected");
    TImportKind kind;
    if (!KindByName(a.positional()[0], kind))
        return UsageError(kImport, "unknown kind \"" + a.positional()[0] + "\"");
    const std::string sessionPath = a.value("--session");
    if (sessionPath.empty())
        return UsageError(kImport, "--session OUT.vns is required");
    const std::string path = a.positional()[1];
    const QFileInfo info(QString::fromStdString(path));
    // Anything else at the path (a pipe, a device) is refused by the reader, which says why.
    if (kind == TImportKind::IEFavorites ? !info.isDir() : !info.exists() || info.isDir())
        return Failure(path + (kind == TImportKind::IEFavorites ? ": no such folder" : ": no such file"));

    TSessionTree tree;
    std::string error;
    // A missing session file starts an empty tree that the save below creates. An existing file
    // that does not load stops the command before anything is imported, so that file is never
    // overwritten.
    const bool sessionExists = QFileInfo::exists(QString::fromStdString(sessionPath));
    if (sessionExists && !LoadSessionFile(sessionPath, tree, &error))
        return Failure(sessionPath + ": " + error);
    // The count from before the import lets the save be skipped when an existing session gained
    // nothing.
    const int before = tree.Count();
    TProgressLine progress;
    progress.Show("Importing " + path + " ...", true);
    const TImportResult result = ImportByKind(tree, kind, path);
    progress.Clear();
    const bool isHtml = kind == TImportKind::HtmlWithDescriptions || kind == TImportKind::HtmlLinks ||
                        kind == TImportKind::Netscape;
    // For the HTML kinds, a run that reports success but leaves LogLine empty is refused as not
    // HTML. The check comes before the save, so nothing is written.
    if (result.Ok && isHtml && result.LogLine.empty())
        return Failure(path + ": not an HTML file");
    // What was read before a failure is kept all the same.
    if ((tree.Count() != before || (!sessionExists && result.Ok)) &&
        !SaveSessionFile(sessionPath, tree, &error))
        return Failure(sessionPath + ": " + error);
    // Warnings go to standard error, so that standard output holds only the counts or the JSON.
    for (const TErrorDetail& warning : result.Warnings)
        std::cerr << "questrel-cli: " << warning.Text() << "\n";

    const int folders = static_cast<int>(result.Folders.size());
    if (a.has("--json")) {
        JsonWriter json;
        BeginJsonOutput(json);
        WriteFoldersJson(json,
                         std::vector<const TSessionNode*>(result.Folders.begin(), result.Folders.end()));
        json.field("foldersReused", result.FoldersReused);
        json.field("recordsAdded", result.Links);
        json.beginArray("warnings");
        for (const TErrorDetail& w : result.Warnings)
            json.string(w.Text());
        json.endArray();
        json.endObject();
        std::cout << json.str() << "\n";
    } else {
        std::cout << CountText(folders, "folder", "folders") << ", "
                  << CountText(result.Links, "record", "records") << " imported";
        if (result.FoldersReused > 0)
            std::cout << " (" << CountText(result.FoldersReused, "folder was", "folders were")
                      << " in the session already)";
        std::cout << "\n";
    }
    // The counts of a partly read source are printed first. Only after that does the import error
    // set the failure exit code.
    if (!result.Ok)
        return Failure(result.Error.Text());
    return kExitOk;
}

const CliCommand kImport{
    "import", "",
    "questrel-cli import (netscape|html|html-links|opera|ieurl|firefox|chromium) PATH --session OUT.vns "
    "[--json]",
    "Appends the folders and records imported from PATH to the session file (made when absent) and prints "
    "their numbers (--json: the folders made, with their records). ieurl takes a folder of .url files, "
    "firefox a places.sqlite, chromium a Bookmarks file.",
    runImport};
const CliRegistrar r1(kImport);
} // namespace
