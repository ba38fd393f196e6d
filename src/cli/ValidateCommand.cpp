// SPDX-License-Identifier: GPL-3.0-or-later
// validate: checks the links of a session's records and writes what it learned back into the file.

#include <iostream>

#include "cli/CliCommon.h"
#include "cli/CliSettings.h"
#include "cli/Progress.h"
#include "cli/RunToEnd.h"
#include "cli/SessionOutput.h"
#include "cli/StopSignals.h"
#include "core/maintenance/ValidationRun.h"
#include "core/session/SessionFile.h"

namespace {
// Declared ahead so runValidate can print the usage before the definition at the end of the file.
extern const CliCommand kValidate;

// Gives the words for the text lines; values outside the enum read as "bad".
const char* VerdictName(TLinkVerdict verdict) {
    switch (verdict) {
    case TLinkVerdict::Good:
        return "good";
    case TLinkVerdict::Bad:
        return "bad";
    case TLinkVerdict::NotChecked:
        return "not checked";
    }
    return "bad";
}

// The verdict in the words of a record's Status, as every command's JSON names it.
std::string VerdictStatus(TLinkVerdict verdict) {
    switch (verdict) {
    case TLinkVerdict::Good:
        return LinkStatusName(lsReachable);
    case TLinkVerdict::Bad:
        return LinkStatusName(lsUnreachable);
    case TLinkVerdict::NotChecked:
        // Hyphenated here, unlike the "not checked" of the text lines.
        return "not-checked";
    }
    return LinkStatusName(lsUnreachable);
}

// Links and server texts come from strangers: no control character reaches the terminal.
std::string Printable(const std::string& bytes) {
    // The bytes pass through QString and back. Afterwards only bytes below 0x20 and the byte 0x7f
    // are replaced, so bytes from 0x80 up, as in multi-byte UTF-8, stay.
    std::string out = QStringToBytes(BytesToQString(bytes));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return out;
}

std::string PadLeft(const std::string& text, size_t width) {
    // Text longer than the width is kept whole, which shifts the later columns; PadRight below
    // does the same.
    return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
}

std::string PadRight(std::string text, size_t width) {
    if (text.size() < width)
        text.resize(width, ' ');
    return text;
}

// Example: Good, code 200, 5120 bytes and 87 ms give "good" plus 8 blanks, then "200", then 8
// blanks and "5120", then 5 blanks and "87 ms", then two blanks and the link. A code of 0 prints
// "-", and the size shows only for a good link whose size is 0 or more.
std::string CheckLine(const std::string& link, const TLinkCheck& c) {
    std::string line =
        PadRight(VerdictName(c.Verdict), 12) + PadLeft(c.Code ? std::to_string(c.Code) : "-", 3) +
        PadLeft(c.Verdict == TLinkVerdict::Good && c.DocSize >= 0 ? std::to_string(c.DocSize) : "-", 12) +
        PadLeft(std::to_string(c.Ms) + " ms", 10) + "  " + Printable(link);
    if (c.LocationChanged)
        line += " -> " + Printable(c.NewLocation);
    if (!c.Error.empty())
        line += "  (" + Printable(c.Error) + ")";
    return line;
}

int runValidate(const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        PrintUsage(kValidate);
        return kExitOk;
    }
    // The first list names options that take a value and the second plain flags; --folder may
    // repeat.
    ArgReader a(args, {"--folder", "--connects", "--timeout"}, {"--json"});
    if (!a.ok())
        return UsageError(kValidate, a.error());
    if (a.positional().size() != 1)
        return UsageError(kValidate, "one session file is expected");
    const TFinderOpts& settings = CliSettings();
    // The defaults come from the program's settings; --connects and --timeout override them for
    // this run only.
    int connects = settings.MaxConnects;
    int timeout = settings.ValidTimeOutTime;
    if (a.has("--connects") && !ParseCount(a.value("--connects"), 1, connects))
        return UsageError(kValidate, "--connects expects a whole number of at least 1");
    if (a.has("--timeout") && !ParseCount(a.value("--timeout"), 1, timeout))
        return UsageError(kValidate, "--timeout expects a whole number of seconds, at least 1");
    std::vector<int> folderNumbers;
    for (const std::string& text : a.values("--folder")) {
        int n = 0;
        if (!ParseCount(text, 1, n))
            return UsageError(kValidate, "--folder expects a folder number (1 is the first folder)");
        folderNumbers.push_back(n);
    }

    const std::string path = a.positional()[0];
    TSessionTree tree;
    std::string error;
    if (!LoadSessionFile(path, tree, &error))
        return Failure(path + ": " + error);
    std::vector<TSessionNode*> folders;
    // Without --folder every folder is checked, in session order.
    if (folderNumbers.empty()) {
        for (int i = 0; i < tree.FolderCount(); ++i)
            folders.push_back(tree.Root()->Child(i));
    }
    // Folder numbers count from 1, and n - 1 is the root's child index; a number given twice adds
    // that folder twice.
    for (int n : folderNumbers) {
        if (n > tree.FolderCount())
            return Failure(path + ": there is no folder " + std::to_string(n) + " (the session has " +
                           std::to_string(tree.FolderCount()) + ")");
        folders.push_back(tree.Root()->Child(n - 1));
    }

    // The verdicts object turns the chosen folders into the job list; the job numbers the run
    // reports are indexes into Jobs().
    TSessionVerdicts verdicts(folders);
    const std::vector<TLinkJob>& jobs = verdicts.Jobs();
    TValidationRun run;
    run.Options = TValidatorOptions::From(settings);
    run.Options.TimeOut = timeout;
    run.MaxConnects = connects;

    const bool json = a.has("--json");
    TProgressLine progress;
    bool interrupted = false;
    std::vector<std::pair<int, TLinkCheck>> checks;
    int checked = 0;
    QObject::connect(&run, &TValidationRun::LinkChecked, &run, [&](int job, const TLinkCheck& check) {
        const std::string link = jobs[static_cast<size_t>(job)].Link;
        // Each check goes into the session's records as it arrives, so an interrupted run still
        // has everything checked so far in the tree.
        verdicts.Apply(job, check);
        ++checked;
        // In JSON mode the checks are kept and printed together after the run.
        if (json) {
            checks.emplace_back(job, check);
        } else {
            // Each line as it comes, also into a pipe: a run cut short has shown what it checked.
            progress.Clear();
            std::cout << CheckLine(link, check) << "\n" << std::flush;
        }
        // The progress line is redrawn after each check in both modes, counting checks against all
        // jobs.
        progress.Show("Validating: " + std::to_string(checked) + " of " +
                          CountText(static_cast<long long>(jobs.size()), "link", "links"),
                      true);
    });
    {
        // Ctrl+C or SIGTERM ends the run; what was checked is still written back.
        const TStopSignals stop({SIGINT, SIGTERM}, &run, [&run] { run.Cancel(); });
        RunToEnd(run, jobs);
        // Received is read inside the block, before the destructor puts the previous handlers
        // back; a signal after the block meets those handlers.
        interrupted = stop.Received();
    }
    progress.Clear();

    const TValidationCounts& counts = verdicts.Counts();
    // The file is written back only when the checks changed something. This also happens after an
    // interrupt, and before any result is printed.
    if (verdicts.SessionChanged() && !SaveSessionFile(path, tree, &error))
        return Failure(path + ": " + error);

    if (json) {
        JsonWriter out;
        BeginJsonOutput(out);
        out.beginArray("links");
        for (const auto& [job, c] : checks) {
            out.beginObject();
            out.field("Link", jobs[static_cast<size_t>(job)].Link);
            out.field("Status", VerdictStatus(c.Verdict));
            out.field("Code", c.Code);
            out.field("DocSize", c.DocSize);
            // An empty Location means the page did not move.
            out.field("Location", c.LocationChanged ? c.NewLocation : std::string());
            out.field("ms", c.Ms);
            out.field("Error", c.Error);
            out.endObject();
        }
        out.endArray();
        out.field("good", counts.Good);
        out.field("bad", counts.Bad);
        out.field("changed", counts.Changed);
        out.field("notChecked", counts.NotChecked);
        out.endObject();
        std::cout << out.str() << "\n";
    } else {
        std::cout << counts.LogLine() << "\n";
    }
    // An interrupt decides the exit code before bad links do: a stopped run with bad links still
    // exits with kExitInterrupted.
    if (interrupted) {
        std::cerr << "questrel-cli: validation interrupted; the session keeps the links checked so far\n";
        return kExitInterrupted;
    }
    // Like other link checkers: a bad link fails the run, so that a script can tell.
    if (counts.Bad > 0)
        return Failure(std::to_string(counts.Bad) + " of " +
                       CountText(checked, "link is bad", "links are bad"));
    return kExitOk;
}

// The empty verb lets main run this command directly after the group name "validate".
const CliCommand kValidate{
    "validate", "",
    "questrel-cli validate SESSION.vns [--folder N]... [--connects N] [--timeout SECONDS] [--json]",
    "Checks the links of the session's records (all folders, or the folders numbered from 1), marks them "
    "reachable or unreachable, follows moved pages and writes the session back in place. Ctrl+C or SIGTERM "
    "ends the run: the links checked so far are written back and the exit code is 130. The exit code is 1 "
    "when a link is bad, 0 when every link checked is good.",
    runValidate};
const CliRegistrar r1(kValidate);
} // namespace
