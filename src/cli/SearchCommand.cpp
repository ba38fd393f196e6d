// SPDX-License-Identifier: GPL-3.0-or-later
// search: one web search run over categories or engine files, printed as the run's folder.

#include <QFileInfo>
#include <algorithm>
#include <csignal>
#include <iostream>

#include "cli/CliCommon.h"
#include "cli/CliSettings.h"
#include "cli/Progress.h"
#include "cli/RunToEnd.h"
#include "cli/SessionOutput.h"
#include "cli/StopSignals.h"
#include "core/search/EngineHealth.h"
#include "core/search/EngineRest.h"
#include "core/search/SearchRun.h"
#include "core/session/SessionFile.h"
#include "core/shell/AppPaths.h"
#include "core/shell/LogUnit.h"
#include "core/shell/finder_utils.h"

namespace {
// Declared ahead so that runSearch can print its usage before the definition below.
extern const CliCommand kSearch;

// Writes one object per engine report, as an array member of the output object that the caller has
// open.
void WriteEnginesJson(JsonWriter& json, const std::vector<TEngineReport>& reports) {
    json.beginArray("engines");
    for (const TEngineReport& r : reports) {
        json.beginObject();
        json.field("path", r.Path);
        json.field("name", r.Name);
        json.field("MainURL", r.MainURL);
        json.field("status", std::string(EngineStatusName(r.State)));
        json.field("message", r.Message);
        json.field("results", r.Results);
        json.field("ms", r.Ms);
        json.endObject();
    }
    json.endArray();
}

// Fixed columns: the status is padded to 10 characters, the result count is right-aligned in 4 and
// the time in 9. For example, 7 results and 1234 ms give "   7 results    1234 ms". Longer values
// push the following columns right and are never cut.
std::string EnginesText(const std::vector<TEngineReport>& reports) {
    std::string out = "Engines (" + std::to_string(reports.size()) + "):\n";
    for (const TEngineReport& r : reports) {
        std::string status = EngineStatusName(r.State);
        status.resize(std::max<size_t>(status.size(), 10), ' ');
        std::string results = std::to_string(r.Results);
        std::string ms = std::to_string(r.Ms) + " ms";
        out += "  " + status + std::string(results.size() < 4 ? 4 - results.size() : 0, ' ') + results +
               " results  " + std::string(ms.size() < 9 ? 9 - ms.size() : 0, ' ') + ms + "  " +
               ShownText(EngineShownName(r)) + "  " + ShownText(r.Message) + "\n";
    }
    return out;
}

int runSearch(const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        PrintUsage(kSearch);
        return kExitOk;
    }
    // The first list holds options that take a value and the second holds flags.
    ArgReader a(args,
                {"--keywords", "--category", "--engine", "--data-dir", "--max-results", "--per-engine",
                 "--connects", "--timeout", "--proxy", "--proxy-user", "--user-agent", "--session"},
                {"--or", "--and", "--json"});
    if (!a.ok())
        return UsageError(kSearch, a.error());
    if (!a.positional().empty())
        return UsageError(kSearch, "unexpected argument \"" + a.positional()[0] + "\"");
    const std::string keywords = a.value("--keywords");
    if (keywords.empty())
        return UsageError(kSearch, "--keywords with a non-empty text is expected");
    const std::vector<std::string> categories = a.values("--category");
    const std::vector<std::string> engines = a.values("--engine");
    if (categories.empty() && engines.empty())
        return UsageError(kSearch, "at least one --category or --engine is expected");
    // With neither flag, OrEnabled keeps the value from the settings file.
    if (a.has("--or") && a.has("--and"))
        return UsageError(kSearch, "--or and --and exclude each other");

    // The settings file's values, overridden for this run only (the CLI never saves settings).
    TFinderOpts settings = CliSettings();
    if (a.has("--or"))
        settings.OrEnabled = true;
    if (a.has("--and"))
        settings.OrEnabled = false;
    // Each entry binds an option to its settings field by reference, so ParseCount writes straight
    // into settings. The first bad value ends the command.
    struct TCountOption {
        const char* name;
        int minimum;
        int32_t& field;
    } counts[] = {{"--max-results", 1, settings.MaxResults},
                  {"--per-engine", 1, settings.ResultsPerEngine},
                  {"--connects", 1, settings.MaxConnects},
                  {"--timeout", 1, settings.TimeOutTime}};
    for (const TCountOption& c : counts)
        if (a.has(c.name) && !ParseCount(a.value(c.name), c.minimum, c.field))
            return UsageError(kSearch, std::string(c.name) + " expects a whole number of at least " +
                                           std::to_string(c.minimum));
    if (a.has("--proxy")) {
        const std::string proxy = a.value("--proxy");
        // rfind takes the last colon as the port separator: "proxy.local:3128" gives host
        // "proxy.local" and port "3128", and "[::1]:8080" keeps "[::1]" as the host. A colon in
        // first place, meaning an empty host, is refused, and so are ports above 65535.
        const size_t colon = proxy.rfind(':');
        int port = 0;
        if (colon == std::string::npos || colon == 0 || !ParseCount(proxy.substr(colon + 1), 1, port) ||
            port > 65535)
            return UsageError(kSearch, "--proxy expects HOST:PORT");
        settings.Proxy = proxy.substr(0, colon);
        settings.ProxyPort = std::to_string(port);
        settings.UseProxy = true;
    }
    if (a.has("--proxy-user")) {
        // USER alone takes the password from the environment, where the process list
        // does not show it.
        const std::string user = a.value("--proxy-user");
        // find takes the first colon, so the password may hold colons: "bob:a:b" gives user "bob"
        // and password "a:b". With no colon, the whole text is the user name and the password
        // comes from the environment. A password given after a colon wins over the environment
        // variable.
        const size_t colon = user.find(':');
        const QByteArray fromEnvironment = qgetenv("QUESTREL_PROXY_PASSWORD");
        if (colon == 0 || user.empty() || (colon == std::string::npos && fromEnvironment.isEmpty()))
            return UsageError(kSearch, "--proxy-user expects USER:PASSWORD, or USER with the password in "
                                       "QUESTREL_PROXY_PASSWORD");
        settings.ProxyUserName = user.substr(0, colon);
        settings.ProxyPassword =
            colon == std::string::npos ? fromEnvironment.toStdString() : user.substr(colon + 1);
        settings.UseAuthorization = true;
    }
    // This runs after both proxy options, so a proxy from the settings file also counts.
    if (a.has("--proxy-user") && (settings.Proxy.empty() || !settings.UseProxy))
        return UsageError(kSearch, "--proxy-user needs a proxy (--proxy or the settings)");
    if (a.has("--user-agent")) {
        settings.UserAgent = a.value("--user-agent");
        if (settings.UserAgent.find_first_of("\r\n") != std::string::npos)
            return UsageError(kSearch, "--user-agent must not hold a line break");
    }

    const std::string appPath = ResolveUserDataPath(a.value("--data-dir"));
    settings.AppPath = appPath;
    // The keys are checked before the queue is built, so a malformed key names itself in the
    // error.
    for (const std::string& key : categories) {
        std::string package, category;
        if (!SplitCategoryKey(key, package, category))
            return Failure("\"" + key + "\" is not a category key (PACKAGE\\CATEGORY)");
    }
    for (const std::string& engine : engines)
        if (!QFileInfo(QString::fromStdString(engine)).isFile())
            return Failure(engine + ": no such engine file");
    std::vector<std::string> errors;
    // BuildQueue collects its problems in errors, and only the first one is shown.
    std::vector<std::string> queue = TSearchRun::BuildQueue(appPath, categories, engines, &errors);
    if (!errors.empty())
        return Failure(errors.front());
    if (queue.empty())
        return Failure("no engines to query: the categories have no used engines");

    // The folder is named after the category only when exactly one category and no engine file are
    // given; otherwise it is "Multisearch". SplitCategoryKey's result is ignored here because the
    // keys were checked above.
    std::string package = "Multisearch", category = "Multisearch";
    if (categories.size() == 1 && engines.empty())
        SplitCategoryKey(categories.front(), package, category);

    TSessionTree tree;
    TSessionNode* folder = TSearchRun::CreateFolder(tree, keywords, package, category, settings.SearchScheme);
    TSearchRun run(tree);
    run.RestFile = TEngineRest::DefaultPath();
    run.StatsFile = TEngineHealth::DefaultPath();
    TLogFile log(LogFilePath());
    log.MaxSizeKB = settings.LogFileSize;
    // The log is attached only when it opens; otherwise the run keeps no log.
    if (log.open())
        run.Log = &log;

    TProgressLine progress;
    int finished = 0;
    // The total is taken before the queue is moved into the run.
    const size_t total = queue.size();
    auto showProgress = [&](bool force) {
        progress.Show("Searching: " + std::to_string(finished) + " of " + std::to_string(total) +
                          " engines done, " + std::to_string(run.ResultCounter()) + " results",
                      force);
    };
    if (progress.Shown()) {
        // The first draw shows "0 of N" at once. Each finished engine forces a redraw, while new
        // records redraw at most every 100 ms.
        showProgress(true);
        QObject::connect(&run, &TSearchRun::EngineFinished, &run, [&](int) {
            ++finished;
            showProgress(true);
        });
        QObject::connect(&run, &TSearchRun::RecordAdded, &run,
                         [&](TSessionNode*, TSessionNode*) { showProgress(false); });
    }
    bool interrupted = false;
    {
        // Ctrl+C stops the run (the results so far are kept and printed); a second one ends the program.
        const TStopSignals interrupt({SIGINT}, &run, [&run] { run.Stop(); });
        // RunToEnd's result is ignored, so a run that did not start still prints its empty folder
        // and engine reports.
        RunToEnd(run, settings, keywords, std::move(queue), folder);
        interrupted = interrupt.Received();
    }
    progress.Clear();
    log.close();

    if (a.has("--json")) {
        JsonWriter json;
        BeginJsonOutput(json);
        WriteFoldersJson(json, std::vector<const TSessionNode*>{folder});
        WriteEnginesJson(json, run.EngineReports());
        json.endObject();
        std::cout << json.str() << "\n";
    } else {
        std::cout << FolderText(folder) << EnginesText(run.EngineReports());
        // The limit line is printed only when ResultLimitLine returns text.
        const std::string limit = ResultLimitLine(run.Outcome());
        if (!limit.empty())
            std::cout << limit << "\n";
    }

    // The session is saved even after Ctrl+C, so partial results are kept. A failed save returns
    // before the interrupt exit code is chosen.
    if (a.has("--session")) {
        std::string error;
        if (!SaveSessionFile(a.value("--session"), tree, &error))
            return Failure(a.value("--session") + ": " + error);
    }
    // The interrupt is checked before NoneSucceeded, so a stopped run ends with 130 rather than 1.
    if (interrupted) {
        std::cerr << "questrel-cli: the search was stopped; what it found is kept\n";
        return kExitInterrupted;
    }
    const TSearchOutcome outcome = run.Outcome();
    // For example, 3 engines with 0 successes gives "3 of 3 engines failed or were cancelled".
    if (outcome.NoneSucceeded())
        return Failure("no engine succeeded: " + std::to_string(outcome.Engines - outcome.Succeeded) +
                       " of " + std::to_string(outcome.Engines) + " engines failed or were cancelled");
    return kExitOk;
}

const CliCommand kSearch{
    "search", "",
    "questrel-cli search --keywords K (--category \"PACKAGE\\CATEGORY\" | --engine FILE.vse)...\n"
    "                    [--data-dir DIR] [--or | --and] [--max-results N] [--per-engine N] [--connects N]\n"
    "                    [--timeout SECONDS] [--proxy HOST:PORT] [--proxy-user USER[:PASSWORD]]\n"
    "                    [--user-agent TEXT] [--session OUT.vns] [--json]",
    "Queries the engines of the categories and engine files and prints the run's folder with a line per "
    "engine; --session also writes it as a session file. Ctrl+C stops the run, keeps what was found "
    "and ends with the exit code 130. The exit code is 1 when no engine succeeded.\n\n"
    "Each engine has two deadlines: --timeout SECONDS (default: the setting TimeOutTime, 180) for the "
    "first bytes of the answer, then that time plus 360 seconds for the whole page. Once data flows, "
    "an engine whose transfer stays below MinTransferSpeed bytes a second (1024) for "
    "MinTransferSpeedTime seconds (15) ends with \"Transfer too slow\", and a page larger than "
    "MaxPageSizeMB (8) ends it with \"Page larger than 8 MB\"; those three are settings.",
    runSearch};
const CliRegistrar r1(kSearch);
} // namespace
