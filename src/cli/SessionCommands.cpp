// SPDX-License-Identifier: GPL-3.0-or-later
// session show

#include <iostream>

#include "cli/CliCommon.h"
#include "cli/SessionOutput.h"
#include "core/session/SessionFile.h"

namespace {
extern const CliCommand kShow;

int runShow(const std::vector<std::string>& args) {
    int exitCode = kExitOk;
    const std::optional<ArgReader> options =
        OneFileArgs(kShow, args, {"--json", "--summary"}, "session", exitCode);
    if (!options)
        return exitCode;
    const ArgReader& a = *options;
    if (a.has("--json") && a.has("--summary"))
        return UsageError(kShow, "--json and --summary exclude each other");
    const std::string path = a.positional()[0];
    TSessionTree tree;
    std::string error;
    if (!LoadSessionFile(path, tree, &error))
        return Failure(path + ": " + error);
    if (a.has("--summary")) {
        const int folders = tree.FolderCount();
        std::cout << CountText(folders, "folder", "folders") << ", "
                  << CountText(tree.Count() - folders, "record", "records") << "\n";
    } else if (a.has("--json")) {
        JsonWriter json;
        BeginJsonOutput(json);
        WriteFoldersJson(json, tree.Root()->Children());
        json.endObject();
        std::cout << json.str() << "\n";
    } else {
        std::cout << FoldersText(tree.Root()->Children());
    }
    return kExitOk;
}

const CliCommand kShow{"session", "show", "questrel-cli session show FILE.vns [--json | --summary]",
                       "Prints a session file's folders and records; --summary prints their numbers.",
                       runShow};
const CliRegistrar r1(kShow);
} // namespace
