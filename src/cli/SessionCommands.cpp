// SPDX-License-Identifier: GPL-3.0-or-later
// session show

#include <iostream>

#include "cli/CliCommon.h"
#include "cli/SessionOutput.h"
#include "core/session/SessionFile.h"

namespace {
// Declared before runShow so the usage errors there can name the command; the definition further
// down gives it its text.
extern const CliCommand kShow;

int runShow(const std::vector<std::string>& args) {
    int exitCode = kExitOk;
    // When OneFileArgs refuses the arguments, it leaves the exit code in exitCode, and runShow
    // hands that code back unchanged.
    const std::optional<ArgReader> options =
        OneFileArgs(kShow, args, {"--json", "--summary"}, "session", exitCode);
    if (!options)
        return exitCode;
    const ArgReader& a = *options;
    if (a.has("--json") && a.has("--summary"))
        return UsageError(kShow, "--json and --summary exclude each other");
    const std::string path = a.positional()[0];
    std::string error;
    if (a.has("--summary")) {
        // Numbers only: the file is checked as a load checks it, but no tree is built.
        TSessionCounts counts;
        if (!CountSessionFile(path, counts, &error))
            return Failure(path + ": " + error);
        std::cout << CountText(counts.folders, "folder", "folders") << ", "
                  << CountText(counts.records, "record", "records") << "\n";
        return kExitOk;
    }
    TSessionTree tree;
    if (!LoadSessionFile(path, tree, &error))
        return Failure(path + ": " + error);
    if (a.has("--json")) {
        JsonWriter json;
        BeginJsonOutput(json);
        // Only the root's children are written, one entry per folder; the root itself gets no
        // entry.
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
// Defined after kShow in the same file, so kShow is already initialised when the registrar takes
// it.
const CliRegistrar r1(kShow);
} // namespace
