// SPDX-License-Identifier: GPL-3.0-or-later
// category show / category write

#include <QJsonArray>
#include <QJsonObject>
#include <iostream>

#include "cli/CliCommon.h"
#include "core/engines/CategoryLibrary.h"
#include "core/engines/FieldVisitors.h"

namespace {
// Declared here so runShow and runWrite can name their command in usage messages; the definitions
// below need those functions, so they must come after them.
extern const CliCommand kShow;
extern const CliCommand kWrite;

// These wrap the field visitors as generic lambdas, so RecordToJson, RecordFromJson and
// RecordToText can pass them any field callback.
const auto visitCategory = [](auto& c, auto&& v) { VisitCategoryFields(c, v); };
const auto visitEntry = [](auto& e, auto&& v) { VisitCatEngineFields(e, v); };

int runShow(const std::vector<std::string>& args) {
    int exitCode = kExitOk;
    // When nothing comes back, --help was printed or the usage was wrong, and exitCode already
    // holds 0 or 2.
    const std::optional<ArgReader> options = OneFileArgs(kShow, args, {"--json"}, "category", exitCode);
    if (!options)
        return exitCode;
    const ArgReader& a = *options;
    // OneFileArgs has already checked that there is exactly one positional argument.
    const std::string path = a.positional()[0];
    TCatEntry category;
    TCatEngineList entries;
    std::string error;
    if (!LoadCategoryFile(path, category, entries, &error))
        return Failure(path + ": " + error);
    // The category's fields become the top-level members, followed by an "engines" array with one
    // object per entry, in visitor order.
    if (a.has("--json")) {
        JsonWriter json;
        json.beginObject();
        RecordToJson(json, category, visitCategory);
        // A named array writes its key first, so this yields "engines":[ inside the open category
        // object.
        json.beginArray("engines");
        for (const auto& e : entries) {
            json.beginObject();
            RecordToJson(json, *e, visitEntry);
            json.endObject();
        }
        json.endArray();
        json.endObject();
        std::cout << json.str() << "\n";
        return kExitOk;
    }
    std::cout << RecordToText(category, visitCategory);
    std::cout << "\nEngines (" << entries.size() << "):\n";
    // Each engine line shows [x] when it is used, and ShownText escapes control characters taken
    // from the file.
    for (const auto& e : entries) {
        std::cout << "  [" << (e->Used ? "x" : " ") << "] " << ShownText(e->EngineName) << "  "
                  << ShownText(e->EngineURL) << "  " << ShownText(e->EngineDescription) << "\n";
    }
    return kExitOk;
}

int runWrite(const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        PrintUsage(kWrite);
        return kExitOk;
    }
    // --from is the only option that takes a value and no flags are accepted, so any other
    // --option is a usage error.
    ArgReader a(args, {"--from"}, {});
    if (!a.ok())
        return UsageError(kWrite, a.error());
    if (a.positional().size() != 1 || !a.has("--from"))
        return UsageError(kWrite, "a category file and --from JSONFILE are expected");
    const std::string from = a.value("--from");
    QJsonObject object;
    std::string error;
    if (!ReadJsonObject(from, object, error))
        return Failure(error);
    // Fields the JSON leaves out keep NewCategory's values, and "engines" is listed as an extra
    // key so that the category's own check does not reject it as unknown.
    TCatEntry category = NewCategory();
    if (!RecordFromJson(object, category, visitCategory, error, {"engines"}))
        return Failure(from + ": " + error);
    TCatEngineList entries;
    const QJsonValue engines = object.value(QStringLiteral("engines"));
    // A missing "engines" key gives an empty array and a category with no engines; any other
    // non-array value fails.
    if (!engines.isUndefined() && !engines.isArray())
        return Failure(from + ": field engines: a list is expected");
    const QJsonArray list = engines.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list[i].isObject())
            return Failure(from + ": engines[" + std::to_string(i) + "]: an object is expected");
        auto entry = std::make_unique<TCatEngineEntry>();
        // Each entry starts as used, and RecordFromJson then overwrites only the fields present in
        // the object.
        entry->Used = true;
        if (!RecordFromJson(list[i].toObject(), *entry, visitEntry, error))
            return Failure(from + ": engines[" + std::to_string(i) + "]: " + error);
        entries.push_back(std::move(entry));
    }
    // The file is saved only after every engine has been read, so a bad entry leaves the target
    // unwritten.
    const std::string path = a.positional()[0];
    if (!SaveCategoryFile(path, category, entries, &error))
        return Failure(path + ": " + error);
    return kExitOk;
}

const CliCommand kShow{"category", "show", "questrel-cli category show FILE.vnc [--json]",
                       "Prints a category file: its fields and its engines.", runShow};
const CliCommand kWrite{
    "category", "write", "questrel-cli category write FILE.vnc --from JSONFILE",
    "Writes a category file from a JSON object of category fields and \"engines\": [...].", runWrite};
// These register both commands during static initialisation, before main runs.
const CliRegistrar r1(kShow);
const CliRegistrar r2(kWrite);
} // namespace
