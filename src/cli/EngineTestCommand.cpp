// engine test: an engine's test run without the editor, on a fetched or a saved result page.

#include <iostream>

#include "cli/CliCommon.h"
#include "cli/CliSettings.h"
#include "core/authoring/EngineAnalysis.h"
#include "core/engines/CategoryLibrary.h"
#include "core/shell/FileUtil.h"

namespace {
extern const CliCommand kTest;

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

void PrintResults(const std::string& source, const std::vector<TTestResult>& results, bool asJson) {
    if (asJson) {
        JsonWriter json;
        json.beginObject();
        json.field("source", source);
        json.beginArray("results");
        for (const TTestResult& r : results) {
            json.beginObject();
            json.field("Link", r.Link);
            json.field("Title", r.Title);
            json.field("Description", r.Description);
            json.endObject();
        }
        json.endArray();
        json.endObject();
        std::cout << json.str() << "\n";
        return;
    }
    int n = 0;
    for (const TTestResult& r : results) {
        const std::string number = std::to_string(++n) + ". ";
        const std::string indent(number.size(), ' ');
        std::cout << number << ShownText(r.Title) << "\n"
                  << indent << ShownText(r.Link) << "\n"
                  << indent << ShownText(r.Description) << "\n";
    }
    std::cout << results.size() << (results.size() == 1 ? " result" : " results") << " from "
              << ShownText(source) << "\n";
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
    if (a.has("--page")) {
        source = a.value("--page");
        const int64_t maxPage = static_cast<int64_t>(std::max(1, settings.MaxPageSizeMB)) * 1024 * 1024;
        if (!ReadWholeFile(source, page, &error, maxPage))
            return Failure(source + ": " + error);
    } else {
        if (!ScriptHasMacro(engine))
            return Failure(enginePath + ": the search script holds no <%SEARCHKEYWORDS%> macro");
        const THttpRequest request = BuildTestRequest(engine, keywords, settings);
        source = request.Url;
        THttpClient client;
        TDownloadOutcome outcome = DownloadPage(client, request);
        if (!outcome.Ok)
            return Failure(ShownText(source) + ": " + ShownText(DownloadFailureText(outcome)));
        page = std::move(outcome.Page);
    }
    std::vector<TTestResult> results;
    if (!ParseTestPage(engine, keywords, page, results))
        return Failure(ShownText(source) + ": the page holds nothing that could be parsed");
    PrintResults(source, results, a.has("--json"));
    return kExitOk;
}

const CliCommand kTest{
    "engine", "test", "questrel-cli engine test FILE.vse --keywords K [--page FILE.html] [--json]",
    "Runs an engine's query with the keywords (or reads a saved result page) and prints the "
    "results the engine picks out of the page.",
    runTest};
const CliRegistrar registrar(kTest);
} // namespace
