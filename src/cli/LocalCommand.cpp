// SPDX-License-Identifier: GPL-3.0-or-later
// local: the local file search over folders, printed as the records a run would add.

#include <QFileInfo>
#include <climits>
#include <csignal>
#include <iostream>

#include "cli/CliCommon.h"
#include "cli/CliSettings.h"
#include "cli/Progress.h"
#include "cli/RunToEnd.h"
#include "cli/SessionOutput.h"
#include "cli/StopSignals.h"
#include "core/maintenance/LocalSearchRun.h"
#include "core/search/SearchRun.h"

namespace {
// Declared ahead so that runLocal can print its usage before the definition below.
extern const CliCommand kLocal;

int runLocal(const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        PrintUsage(kLocal);
        return kExitOk;
    }
    ArgReader a(args, {"--keywords", "--in", "--max", "--masks"},
                {"--names", "--any", "--case", "--hidden", "--json"});
    if (!a.ok())
        return UsageError(kLocal, a.error());
    const std::string keywords = a.value("--keywords");
    if (keywords.empty())
        return UsageError(kLocal, "--keywords is required");
    // --in takes one folder or more: the words after it that are not options.
    std::vector<std::string> folders = a.values("--in");
    if (folders.empty())
        return UsageError(kLocal, "--in needs at least one folder");
    // Positional words are taken as more folders to search, after those given to --in.
    folders.insert(folders.end(), a.positional().begin(), a.positional().end());
    // Every folder is checked before the run starts, and the first one that is not a directory
    // ends the command.
    for (const std::string& folder : folders)
        if (!QFileInfo(QString::fromStdString(folder)).isDir())
            return Failure(folder + ": no such folder");

    // The settings file's values are changed for this run only.
    TFinderOpts settings = CliSettings();
    settings.LocSearch_SearchFilename = a.has("--names");
    settings.OrEnabled = a.has("--any");
    // Letter case is ignored unless --case is given.
    settings.CaseInsensetive = !a.has("--case");
    settings.LocSearch_Hidden = a.has("--hidden");
    if (a.has("--masks"))
        settings.LocSearchMasks = a.value("--masks");
    // Without --max every hit is listed; with it, the run's limits are N per folder and in all.
    int max = INT_MAX;
    // ParseCount accepts only numbers of at least 1. For example, --max 5 allows 5 hits per folder
    // and 5 in all, while INT_MAX, used without --max, is the limit in effect with no cap.
    if (a.has("--max") && !ParseCount(a.value("--max"), 1, max))
        return UsageError(kLocal, "--max expects a whole number of at least 1");
    settings.MaxLResPerDisk = max;
    settings.MaxLResults = max;

    TSessionTree tree;
    // The results folder lives in a tree of its own that this command never saves.
    TSessionNode* folder = TSearchRun::CreateFolder(tree, keywords, "Local files", "Local", 3);
    TLocalSearchRun run(tree);
    run.OneFileSystem = false;
    TProgressLine progress;
    std::string searchedFolder;
    // The count shown is folder->ChildCount(), the records added to the results folder so far.
    auto showProgress = [&](bool force) {
        progress.Show("Searching " + searchedFolder + ": " + std::to_string(folder->ChildCount()) +
                          " files found",
                      force);
    };
    // The signals are connected only when a progress line can be drawn, so a redirected standard
    // error costs no work per record.
    if (progress.Shown()) {
        QObject::connect(&run, &TLocalSearchRun::FolderChanged, &run, [&](const std::string& path) {
            searchedFolder = path;
            showProgress(false);
        });
        QObject::connect(&run, &TLocalSearchRun::RecordAdded, &run,
                         [&](TSessionNode*, TSessionNode*) { showProgress(false); });
    }
    bool ran = false, interrupted = false;
    {
        // Ctrl+C stops the search; the files found so far are printed.
        const TStopSignals interrupt({SIGINT}, &run, [&run] { run.Stop(); });
        // ran is false both when the run did not start and when it ended with an Error. Received
        // is read inside the block, before the signal handling ends with the block.
        ran = RunToEnd(run, settings, keywords, folders, folder) && !run.Error;
        interrupted = interrupt.Received();
    }
    progress.Clear();
    if (!ran) {
        // The kind of error picks the message: InvalidFilename gets the file-name message, and
        // every other kind gets the wildcard message.
        const bool name = run.Error->Kind == EFindFileError::InvalidFilename;
        return Failure(run.Error->Value + (name ? ": a file name is expected, not a path"
                                                : ": a folder to search must not hold \"*\" or \"?\""));
    }
    if (a.has("--json")) {
        JsonWriter json;
        BeginJsonOutput(json);
        WriteFoldersJson(json, std::vector<const TSessionNode*>{folder});
        json.endObject();
        std::cout << json.str() << "\n";
    } else {
        std::cout << FolderText(folder);
    }
    // The results are printed before this note, so an interrupted search still lists its hits. It
    // then ends with kExitInterrupted (130 by the help text).
    if (interrupted) {
        std::cerr << "questrel-cli: the search was stopped; the files found so far are listed\n";
        return kExitInterrupted;
    }
    return kExitOk;
}

const CliCommand kLocal{
    "local", "",
    "questrel-cli local --keywords K --in DIR... [--names] [--any] [--case] [--hidden] [--max N] "
    "[--masks PATTERNS] [--json]",
    "Searches the folders for files holding the keywords (--names: files named after them) and prints the "
    "records a local search would add. --any takes a file holding any one word, --case matches letter case, "
    "--hidden looks at hidden files and folders (names beginning with \".\") too, "
    "--masks names the files to look into (the settings' masks by default). Ctrl+C stops the search, "
    "prints what was found and ends with the exit code 130.",
    runLocal};
const CliRegistrar r1(kLocal);
} // namespace
