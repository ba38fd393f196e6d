// SPDX-License-Identifier: GPL-3.0-or-later
// engine test: an engine's test run without the editor, on a fetched or a saved result page.

#include <iostream>

#include "cli/CliCommon.h"
#include "cli/CliSettings.h"
#include "cli/PageResults.h"
#include "core/authoring/EngineAnalysis.h"
#include "core/engines/CategoryLibrary.h"
#include "core/search/PageCharset.h"
#include "core/shell/FileUtil.h"

namespace {
extern const CliCommand kTest;

// 997 and 999 get fixed texts; any other number passes the outcome's own message through.
std::string DownloadFailureText(const TDownloadOutcome& outcome) {
    switch (outcome.MessageNumber) {
    case 997:
        return "no connection: the server sent nothing before the time-out";
    case 999:
        return "the download timed out";
    default:
        return outcome.Message;
    }
}

int runTest(const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        PrintUsage(kTest);
        return kExitOk;
    }
    ArgReader a(args, {"--keywords", "--page"}, {"--json"});
    if (!a.ok())
        return UsageError(kTest, a.error());
    if (a.positional().size() != 1)
        return UsageError(kTest, "one engine file is expected");
    // An empty --keywords value is rejected the same way as a missing one.
    if (!a.has("--keywords") || a.value("--keywords").empty())
        return UsageError(kTest, "--keywords K is expected");

    const std::string enginePath = a.positional()[0];
    TEngine engine;
    std::string error;
    if (!LoadEngineFile(enginePath, engine, CliDataFileKey(), &error))
        return Failure(enginePath + ": " + error);
    const std::string keywords = a.value("--keywords");
    const TFinderOpts& settings = CliSettings();

    std::string page;
    std::string source;
    // With --page nothing is downloaded; the saved file is converted to UTF-8 from the charset it
    // declares.
    if (a.has("--page")) {
        source = a.value("--page");
        if (!ReadPageFile(source, page, error))
            return Failure(source + ": " + error);
        page = PageToUtf8(page); // a saved page says its charset itself
    } else {
        // Checked only on the download path, because a saved page needs no query to be built.
        if (!ScriptHasMacro(engine))
            return Failure(enginePath + ": the search script holds no <%SEARCHKEYWORDS%> macro");
        // Built from the engine, the keywords and the settings; its URL becomes the source named
        // in messages and in the output.
        const THttpRequest request = BuildTestRequest(engine, keywords, settings);
        source = request.Url;
        THttpClient client;
        TDownloadOutcome outcome = DownloadPage(client, request);
        if (!outcome.Ok)
            return Failure(ShownText(source) + ": " + ShownText(DownloadFailureText(outcome)));
        page = std::move(outcome.Text);
    }
    std::vector<TTestResult> results;
    // A page that yields nothing parseable ends the run as a failure, named by its source.
    if (!ParseTestPage(engine, keywords, page, results))
        return Failure(ShownText(source) + ": the page holds nothing that could be parsed");
    // The source is passed along so that the output says where the page came from.
    PrintPageResults(results, a.has("--json"), source);
    return kExitOk;
}

const CliCommand kTest{
    "engine", "test", "questrel-cli engine test FILE.vse --keywords K [--page FILE.html] [--json]",
    "Runs an engine's query with the keywords (or reads a saved result page) and prints the "
    "results the engine picks out of the page.",
    runTest};
const CliRegistrar registrar(kTest);
} // namespace
