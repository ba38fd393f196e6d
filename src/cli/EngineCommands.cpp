// SPDX-License-Identifier: GPL-3.0-or-later
// engine show / engine write

#include <QJsonObject>
#include <iostream>

#include "cli/CliCommon.h"
#include "cli/CliSettings.h"
#include "core/engines/CategoryLibrary.h"
#include "core/engines/FieldVisitors.h"

namespace {
// Declared here so that the run functions can name their command records in usage messages before
// those records are defined at the end.
extern const CliCommand kShow;
extern const CliCommand kWrite;

int runShow(const std::vector<std::string>& args) {
    int exitCode = kExitOk;
    // When no reader comes back, OneFileArgs has set exitCode, and that code is returned
    // unchanged.
    const std::optional<ArgReader> options = OneFileArgs(kShow, args, {"--json"}, "engine", exitCode);
    if (!options)
        return exitCode;
    const ArgReader& a = *options;
    const std::string path = a.positional()[0];
    TEngine engine;
    std::string error;
    if (!LoadEngineFile(path, engine, CliDataFileKey(), &error))
        return Failure(path + ": " + error);
    if (a.has("--json")) {
        JsonWriter json;
        json.beginObject();
        // The same field visitor drives both the JSON and the text output, so both list the same
        // fields.
        RecordToJson(json, engine, [](auto& e, auto&& v) { VisitEngineFields(e, v); });
        json.endObject();
        std::cout << json.str() << "\n";
    } else {
        std::cout << RecordToText(engine, [](auto& e, auto&& v) { VisitEngineFields(e, v); });
    }
    return kExitOk;
}

int runWrite(const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        PrintUsage(kWrite);
        return kExitOk;
    }
    // The first list names options that take a value; the second names plain flags.
    ArgReader a(args, {"--from"}, {});
    if (!a.ok())
        return UsageError(kWrite, a.error());
    if (a.positional().size() != 1 || !a.has("--from"))
        return UsageError(kWrite, "an engine file and --from JSONFILE are expected");
    QJsonObject object;
    std::string error;
    if (!ReadJsonObject(a.value("--from"), object, error))
        return Failure(error);
    // Starting from NewEngine means fields missing from the JSON keep the new-engine defaults.
    TEngine engine = NewEngine();
    if (!RecordFromJson(
            object, engine, [](auto& e, auto&& v) { VisitEngineFields(e, v); }, error))
        return Failure(a.value("--from") + ": " + error);
    const std::string path = a.positional()[0];
    // Saving comes only after the whole JSON has been read into the engine, so a bad field leaves
    // an existing file untouched.
    if (!SaveEngineFile(path, engine, CliDataFileKey(), &error))
        return Failure(path + ": " + error);
    return kExitOk;
}

const CliCommand kShow{"engine", "show", "questrel-cli engine show FILE.vse [--json]",
                       "Prints the fields of an engine definition file.", runShow};
const CliCommand kWrite{"engine", "write", "questrel-cli engine write FILE.vse --from JSONFILE",
                        "Writes an engine file from a JSON object of engine fields; absent fields take the "
                        "new-engine defaults.",
                        runWrite};
// Registration happens during static initialization, which puts both commands into the command
// table.
const CliRegistrar r1(kShow);
const CliRegistrar r2(kWrite);
} // namespace
