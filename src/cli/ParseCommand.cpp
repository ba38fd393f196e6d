// SPDX-License-Identifier: GPL-3.0-or-later
// parse: runs the result page parser over a saved page with an engine's settings.

#include <cstdio>
#include <iostream>

#include "cli/CliCommon.h"
#include "cli/CliSettings.h"
#include "cli/PageResults.h"
#include "core/engines/CategoryLibrary.h"
#include "core/search/PageCharset.h"
#include "core/search/ResultParser.h"
#include "core/search/SerpScore.h"
#include "core/shell/FileUtil.h"

namespace {
extern const CliCommand kParse;

int runParse(const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        PrintUsage(kParse);
        return kExitOk;
    }
    ArgReader a(args, {"--engine", "--keywords", "--score"}, {"--json", "--structure", "--rules"});
    if (!a.ok())
        return UsageError(kParse, a.error());
    if (!a.has("--engine"))
        return UsageError(kParse, "--engine FILE.vse is expected");
    if (a.positional().size() != 1)
        return UsageError(kParse, "one page file is expected");
    if (a.has("--structure") && a.has("--rules"))
        return UsageError(kParse, "--structure and --rules exclude each other");

    const std::string enginePath = a.value("--engine");
    TEngine engine;
    std::string error;
    if (!LoadEngineFile(enginePath, engine, CliDataFileKey(), &error))
        return Failure(enginePath + ": " + error);
    const std::string pagePath = a.positional()[0];
    // Read, not mapped: a file cut short by another program while it is parsed must not end this
    // one with a bus error.
    std::string pageBytes;
    if (!ReadPageFile(pagePath, pageBytes, error))
        return Failure(pagePath + ": " + error);
    const std::string_view page = pageBytes;

    // As a search reads the page, by the engine's rules alone, or by the page's structure alone.
    std::string decoded; // the page in UTF-8 when it is in another charset
    const std::vector<TParsedResult> results =
        a.has("--rules") ? ParseResultPage(engine, a.value("--keywords"), page)
        : a.has("--structure")
            ? ReadPageByStructure(engine, page)
            : ReadResultPage(engine, a.value("--keywords"), PageAsUtf8(page, decoded)).Results;

    if (a.has("--score")) {
        const std::string truthPath = a.value("--score");
        TSerpTruth truth;
        if (!truth.Load(truthPath, &error))
            return Failure(truthPath + ": " + error);
        const std::vector<std::string>* links = truth.LinksFor(pagePath);
        if (!links)
            return Failure(truthPath + ": lists no links for " + pagePath);
        TSerpFigures f;
        ScoreResultPage(results, *links, page, f, engine.MainURL);
        if (a.has("--json")) {
            JsonWriter json;
            json.beginObject();
            json.field("Returned", f.returned);
            json.field("Truth", f.truth);
            json.field("Precision", f.Precision());
            json.field("Recall", f.Recall());
            json.field("Titled", f.titled);
            json.field("Titles", f.TitleShare());
            json.field("Descriptions", f.DescriptionShare());
            json.endObject();
            std::cout << json.str() << "\n";
            return kExitOk;
        }
        // Titles are scored where the page shows a title for a result's link.
        const std::string titles =
            f.titled ? "exact " + std::to_string(f.titlesExact) + " of " + std::to_string(f.titled)
                     : "none shown";
        std::printf("returned %d, truth %d, precision %.3f, recall %.3f, titles %s, descriptions %.2f\n",
                    f.returned, f.truth, f.Precision(), f.Recall(), titles.c_str(), f.DescriptionShare());
        return kExitOk;
    }

    PrintPageResults(results, a.has("--json"));
    return kExitOk;
}

const CliCommand kParse{"parse", "",
                        "questrel-cli parse --engine FILE.vse [--keywords K] [--rules | --structure] "
                        "[--score TRUTH.tsv] PAGEFILE [--json]",
                        "Picks the results out of a saved result page as a search does: by the engine's "
                        "settings, or by the page's\n"
                        "structure when they no longer fit it. --rules: by the engine's settings alone; "
                        "--structure: by the page's\n"
                        "structure alone.",
                        runParse};
const CliRegistrar registrar(kParse);
} // namespace
