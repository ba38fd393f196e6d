// parse: runs the result page parser over a saved page with an engine's settings.

#include <iostream>

#include "cli/CliCommon.h"
#include "cli/CliSettings.h"
#include "core/engines/CategoryLibrary.h"
#include "core/search/ResultParser.h"
#include "core/shell/FileUtil.h"

namespace {
extern const CliCommand kParse;

int runParse(const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        PrintUsage(kParse);
        return kExitOk;
    }
    ArgReader a(args, {"--engine", "--keywords"}, {"--json"});
    if (!a.ok())
        return UsageError(kParse, a.error());
    if (!a.has("--engine"))
        return UsageError(kParse, "--engine FILE.vse is expected");
    if (a.positional().size() != 1)
        return UsageError(kParse, "one page file is expected");

    const std::string enginePath = a.value("--engine");
    TEngine engine;
    std::string error;
    if (!LoadEngineFile(enginePath, engine, CliDataFileKey(), &error))
        return Failure(enginePath + ": " + error);
    const std::string pagePath = a.positional()[0];
    std::string page;
    const int64_t maxPage = static_cast<int64_t>(std::max(1, CliSettings().MaxPageSizeMB)) * 1024 * 1024;
    if (!ReadWholeFile(pagePath, page, &error, maxPage))
        return Failure(pagePath + ": " + error);

    TResultParser parser;
    SetupParserForEngine(parser, engine, a.value("--keywords"));
    parser.PageData = page.data();
    parser.PageSize = page.size();
    struct Result {
        std::string link, title, description;
    };
    std::vector<Result> results;
    if (parser.Prepare())
        while (parser.FindNext())
            results.push_back({parser.Link, parser.Title, parser.Description});

    if (a.has("--json")) {
        JsonWriter json;
        json.beginObject();
        json.beginArray("results");
        for (const Result& r : results) {
            json.beginObject();
            json.field("Link", r.link);
            json.field("Title", r.title);
            json.field("Description", r.description);
            json.endObject();
        }
        json.endArray();
        json.endObject();
        std::cout << json.str() << "\n";
        return kExitOk;
    }
    int n = 0;
    for (const Result& r : results) {
        const std::string number = std::to_string(++n) + ". ";
        const std::string indent(number.size(), ' ');
        std::cout << number << ShownText(r.title) << "\n"
                  << indent << ShownText(r.link) << "\n"
                  << indent << ShownText(r.description) << "\n";
    }
    std::cout << results.size() << (results.size() == 1 ? " result\n" : " results\n");
    return kExitOk;
}

const CliCommand kParse{"parse", "", "questrel-cli parse --engine FILE.vse [--keywords K] PAGEFILE [--json]",
                        "Picks the results out of a saved result page with an engine's settings.", runParse};
const CliRegistrar registrar(kParse);
} // namespace
