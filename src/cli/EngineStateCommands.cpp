// SPDX-License-Identifier: GPL-3.0-or-later
// engine wake / engine stats: the engines' rests and statistics in the user's state folder

#include <QDateTime>
#include <algorithm>
#include <iostream>

#include "cli/CliCommon.h"
#include "cli/SessionOutput.h"
#include "core/search/EngineHealth.h"
#include "core/search/EngineRest.h"

namespace {
// Declared here so that the run functions can pass their command records to usage printing before
// the definitions below.
extern const CliCommand kWake;
extern const CliCommand kStats;

// UTC in ISO form for JSON; LocalTime gives local time to the minute for text.
std::string IsoTime(const QDateTime& when) {
    return when.toUTC().toString(Qt::ISODate).toStdString();
}

std::string LocalTime(const QDateTime& when) {
    return when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
}

int runWake(const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        PrintUsage(kWake);
        return kExitOk;
    }
    ArgReader a(args, {}, {});
    if (!a.ok())
        return UsageError(kWake, a.error());
    if (a.positional().size() != 1)
        return UsageError(kWake, "one engine name is expected");
    const std::string name = a.positional()[0];
    TEngineRest rest(TEngineRest::DefaultPath());
    std::string note;
    // A failed load is only reported on standard error with its note; Wake then decides the
    // outcome.
    if (!rest.Load(&note))
        std::cerr << ShownText(note) << "\n";
    // False when the name is not resting; in that case nothing is saved.
    if (!rest.Wake(name, QDateTime::currentDateTimeUtc()))
        return Failure("the engine \"" + name + "\" is not resting");
    std::string error;
    if (!rest.Save(&error))
        return Failure(rest.Path() + ": " + error);
    std::cout << "\"" << ShownText(name) << "\" is awake: the next run asks it again\n";
    return kExitOk;
}

// Writes one object per engine under "engines". LastFailure appears only when its time is valid,
// and the rest fields appear only for an engine resting at `now`.
void WriteStatsJson(const std::vector<TEngineFigures>& figures, const TEngineRest& rest,
                    const QDateTime& now) {
    JsonWriter json;
    BeginJsonOutput(json);
    json.field("Days", TEngineHealth::kShownDays);
    json.beginArray("engines");
    for (const TEngineFigures& f : figures) {
        json.beginObject();
        // Named as a search's report names an engine.
        json.field("name", f.Engine);
        json.field("Runs", f.Runs);
        json.field("Ok", f.Ok);
        json.field("Blocked", f.Blocked);
        json.key("Errors");
        json.beginObject();
        for (const auto& [kind, count] : f.Errors)
            json.field(kind, count);
        json.endObject();
        json.field("LayoutChanged", f.LayoutChanged);
        json.field("MedianMs", f.MedianMs);
        json.field("P90Ms", f.P90Ms);
        json.field("MedianResults", f.MedianResults);
        json.field("Failing", f.Failing);
        if (f.LastFailure.When.isValid()) {
            json.key("LastFailure");
            json.beginObject();
            json.field("When", IsoTime(f.LastFailure.When));
            json.field("Status", f.LastFailure.Status);
            json.field("Message", f.LastFailure.Message);
            json.endObject();
        }
        // Checked against `now`, so a rest that has already ended is left out.
        if (const TEngineRestEntry* resting = rest.Resting(f.Engine, now)) {
            json.field("RestingUntil", IsoTime(resting->Until));
            json.field("RestReason", resting->Reason);
        }
        json.endObject();
    }
    json.endArray();
    json.endObject();
    std::cout << json.str() << "\n";
}

// Left-aligns by default and right-aligns numbers; Padded("42", 6, true) gives "    42". A text
// longer than the width is returned whole, which pushes the later columns right.
std::string Padded(std::string text, size_t width, bool right = false) {
    if (text.size() >= width)
        return text;
    const std::string pad(width - text.size(), ' ');
    return right ? pad + text : text + pad;
}

void WriteStatsText(const std::vector<TEngineFigures>& figures, const TEngineRest& rest,
                    const QDateTime& now) {
    std::cout << "Engine health, last " << TEngineHealth::kShownDays << " days:\n";
    // Starts at 6, the length of "Engine", so the header fits even when every name is shorter.
    size_t nameWidth = 6;
    for (const TEngineFigures& f : figures)
        nameWidth = std::max(nameWidth, ShownText(f.Engine).size());
    std::cout << "  " << Padded("Engine", nameWidth) << "  runs    ok  blocked  errors  layout  median ms"
              << "  p90 ms  results  last failure\n";
    for (const TEngineFigures& f : figures) {
        std::string last;
        if (f.LastFailure.When.isValid())
            last = LocalTime(f.LastFailure.When) + " " + f.LastFailure.Status +
                   (f.LastFailure.Message.empty() ? "" : ": " + f.LastFailure.Message);
        // The rest line comes first, followed by the failure after "; ".
        if (const TEngineRestEntry* resting = rest.Resting(f.Engine, now))
            last = RestingLine(*resting, now) + (last.empty() ? "" : "; " + last);
        // Each width equals the width of its header field, e.g. 6 for "  runs", 9 for "  blocked"
        // and 11 for "  median ms", so the numbers end under the ends of their headings.
        std::cout << "  " << Padded(ShownText(f.Engine), nameWidth) << Padded(std::to_string(f.Runs), 6, true)
                  << Padded(std::to_string(f.Ok), 6, true) << Padded(std::to_string(f.Blocked), 9, true)
                  << Padded(std::to_string(f.ErrorCount()), 8, true)
                  << Padded(std::to_string(f.LayoutChanged), 8, true)
                  << Padded(std::to_string(f.MedianMs), 11, true) << Padded(std::to_string(f.P90Ms), 8, true)
                  << Padded(std::to_string(f.MedianResults), 9, true) << "  " << (f.Failing ? "FAILING " : "")
                  << ShownText(last) << "\n";
    }
    // The header is printed even when there are no figures.
    if (figures.empty())
        std::cout << "  no runs yet\n";
}

int runStats(const std::vector<std::string>& args) {
    if (WantsHelp(args)) {
        PrintUsage(kStats);
        return kExitOk;
    }
    ArgReader a(args, {}, {"--json"});
    if (!a.ok())
        return UsageError(kStats, a.error());
    if (!a.positional().empty())
        return UsageError(kStats, "no arguments besides --json are expected");
    TEngineHealth health(TEngineHealth::DefaultPath());
    TEngineRest rest(TEngineRest::DefaultPath());
    std::string note;
    // The note variable is reused; both load failures only warn, and the output shows whatever did
    // load.
    if (!health.Load(&note))
        std::cerr << ShownText(note) << "\n";
    if (!rest.Load(&note))
        std::cerr << ShownText(note) << "\n";
    // One instant is used both for the figures and for the rest checks, so the two agree.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::vector<TEngineFigures> figures = health.Figures(now);
    if (a.has("--json"))
        WriteStatsJson(figures, rest, now);
    else
        WriteStatsText(figures, rest, now);
    return kExitOk;
}

const CliCommand kWake{
    "engine", "wake", "questrel-cli engine wake NAME",
    "Ends the rest of an engine that was blocked (bot check, 429, 403), so that the next run "
    "asks it again. NAME is the engine's name as the run's report shows it.",
    runWake};
const CliCommand kStats{
    "engine", "stats", "questrel-cli engine stats [--json]",
    "Prints how each engine fared in the runs of the last 30 days: runs, successes, blocks, "
    "errors, layout changes, median and 90th-percentile time, median results, the last "
    "failure, and the rest of a resting engine.",
    runStats};
// Static registration adds both commands to the command table.
const CliRegistrar r1(kWake);
const CliRegistrar r2(kStats);
} // namespace
