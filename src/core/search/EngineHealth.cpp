// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/EngineHealth.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

#include "core/search/ThreadUnit.h"
#include "core/shell/AppPaths.h"
#include "core/shell/StateFile.h"

namespace {
// "Most recent runs": the last few, of which more than half failed.
constexpr size_t kRecentRuns = 5;
// With fewer than three runs in the window an engine is never marked failing, so one or two bad
// runs alone do not flag it.
constexpr size_t kFewestRecentRuns = 3;

// Nearest-rank percentile: the rank is ceil(share × count), at least 1 and at most count, and it
// is taken from the sorted values. Ten times at share 0.9 give rank 9, the ninth smallest. Four
// values at share 0.5 give rank 2. Empty input gives a zero-valued T. The vector is taken by
// value, so sorting it leaves the caller's vector untouched.
template <class T> T NearestRank(std::vector<T> values, double share) {
    if (values.empty())
        return T{};
    std::sort(values.begin(), values.end());
    const auto rank =
        static_cast<size_t>(std::max(1.0, std::ceil(share * static_cast<double>(values.size()))));
    return values[std::min(rank, values.size()) - 1];
}

// rfind starting at position 0 can only match at position 0, so this is a prefix test that does
// not scan the rest of the text.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

QString Iso(const QDateTime& when) {
    return when.toUTC().toString(Qt::ISODateWithMs);
}

// A missing or unreadable time gives an invalid QDateTime, which Load uses to drop the run.
QDateTime FromIso(const QJsonValue& value) {
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}
} // namespace

// Only the kinds in Errors are summed; blocked runs and layout changes are counted apart in
// FiguresOf and are not included.
int TEngineFigures::ErrorCount() const {
    int count = 0;
    for (const auto& [kind, n] : Errors)
        count += n;
    return count;
}

// A non-200 HTTP status wins over any message, so a timeout message with status 404 is "HTTP 404".
// Zero or less means no HTTP answer; 200 falls through to the message tests.
std::string ErrorKind(const std::string& message, int httpStatus) {
    if (httpStatus > 0 && httpStatus != 200)
        return "HTTP " + std::to_string(httpStatus);
    if (message == kMsgEngineNotFound)
        return "engine file";
    if (message == kMsgConnectionTimeout || message == kMsgGeneralTimeout ||
        StartsWith(message, "No answer within"))
        return "timeout";
    if (message == kMsgUnableToConnect || StartsWith(message, "Failed : "))
        return "connect";
    if (StartsWith(message, "Transfer too slow") || StartsWith(message, "Page larger than"))
        return "transfer";
    return "other";
}

bool IsFailureStatus(const std::string& status) {
    // Any status not listed here counts as a failure, including "blocked", "error",
    // "layout-changed" and names a newer writer adds.
    return status != "ok" && status != "no-results" && status != "cancelled" && status != "resting";
}

std::string TEngineHealth::DefaultPath() {
    return StatePath() + "EngineStats.json";
}

bool TEngineHealth::Load(std::string* note) {
    // Cleared first, so a failed read leaves no statistics rather than stale ones.
    m_engines.clear();
    QJsonObject engines;
    if (!ReadEngineObjects(m_path, engines, note))
        return false;
    for (auto it = engines.begin(); it != engines.end(); ++it) {
        const QJsonObject e = it.value().toObject();
        TEngineRecord record;
        for (const QJsonValue& v : e.value(QStringLiteral("runs")).toArray()) {
            const QJsonObject r = v.toObject();
            TEngineRunSample sample;
            sample.When = FromIso(r.value(QStringLiteral("when")));
            sample.Status = r.value(QStringLiteral("status")).toString().toStdString();
            sample.Kind = r.value(QStringLiteral("kind")).toString().toStdString();
            // Negative or missing times and result counts clamp to zero; runs without a valid time
            // or a status are skipped.
            sample.Ms = std::max<int64_t>(0, static_cast<int64_t>(r.value(QStringLiteral("ms")).toDouble()));
            sample.Results = std::max(0, r.value(QStringLiteral("results")).toInt());
            if (sample.When.isValid() && !sample.Status.empty())
                record.Runs.push_back(std::move(sample));
        }
        // Restores the oldest-first order that Prune and FiguresOf rely on; the stable sort keeps
        // runs with equal times in file order.
        std::stable_sort(
            record.Runs.begin(), record.Runs.end(),
            [](const TEngineRunSample& a, const TEngineRunSample& b) { return a.When < b.When; });
        // A missing lastFailure reads as an empty object, so When stays invalid, meaning the
        // engine never failed.
        const QJsonObject failure = e.value(QStringLiteral("lastFailure")).toObject();
        record.LastFailure.When = FromIso(failure.value(QStringLiteral("when")));
        record.LastFailure.Status = failure.value(QStringLiteral("status")).toString().toStdString();
        record.LastFailure.Message = failure.value(QStringLiteral("message")).toString().toStdString();
        m_engines[it.key().toStdString()] = std::move(record);
    }
    return true;
}

// Mirrors Load: kind is written only when set, and lastFailure only when its time is valid.
bool TEngineHealth::Save(std::string* error) const {
    QJsonObject engines;
    for (const auto& [name, record] : m_engines) {
        QJsonArray runs;
        for (const TEngineRunSample& s : record.Runs) {
            QJsonObject r;
            r.insert(QStringLiteral("when"), Iso(s.When));
            r.insert(QStringLiteral("status"), QString::fromStdString(s.Status));
            if (!s.Kind.empty())
                r.insert(QStringLiteral("kind"), QString::fromStdString(s.Kind));
            r.insert(QStringLiteral("ms"), static_cast<double>(s.Ms));
            r.insert(QStringLiteral("results"), s.Results);
            runs.append(r);
        }
        QJsonObject e;
        e.insert(QStringLiteral("runs"), runs);
        if (record.LastFailure.When.isValid()) {
            QJsonObject failure;
            failure.insert(QStringLiteral("when"), Iso(record.LastFailure.When));
            failure.insert(QStringLiteral("status"), QString::fromStdString(record.LastFailure.Status));
            failure.insert(QStringLiteral("message"), QString::fromStdString(record.LastFailure.Message));
            e.insert(QStringLiteral("lastFailure"), failure);
        }
        engines.insert(QString::fromStdString(name), e);
    }
    return WriteEngineObjects(m_path, engines, error);
}

// Appends without sorting or pruning, so Runs stays oldest first only if samples arrive in time
// order. A success leaves LastFailure as it was.
void TEngineHealth::Add(const std::string& engine, const TEngineRunSample& sample,
                        const std::string& message) {
    TEngineRecord& record = m_engines[engine];
    record.Runs.push_back(sample);
    if (IsFailureStatus(sample.Status))
        record.LastFailure = {sample.When, sample.Status, message};
}

// Age goes first, then count. With 1200 runs all inside the kept days, the 200 oldest go and the
// last 1000 stay. Engines left with no runs keep their entry and last failure.
void TEngineHealth::Prune(const QDateTime& now) {
    const QDateTime oldest = now.addDays(-kKeptDays);
    for (auto& [name, record] : m_engines) {
        auto& runs = record.Runs;
        runs.erase(std::remove_if(runs.begin(), runs.end(),
                                  [&](const TEngineRunSample& s) { return s.When < oldest; }),
                   runs.end());
        if (runs.size() > kKeptRuns)
            runs.erase(runs.begin(), runs.end() - static_cast<std::ptrdiff_t>(kKeptRuns));
    }
}

std::string TEngineHealth::LastStatus(const std::string& engine) const {
    const auto found = m_engines.find(engine);
    return found == m_engines.end() || found->second.Runs.empty() ? std::string()
                                                                  : found->second.Runs.back().Status;
}

// Only runs within [now − days, now] count; later times are skipped. A 429 or 403 kind counts as
// blocked even under status "error". Other errors go by kind, with "other" for an empty kind; any
// other failing status goes under its own name.
TEngineFigures TEngineHealth::FiguresOf(const std::string& engine, const QDateTime& now, int days) const {
    TEngineFigures f;
    f.Engine = engine;
    const auto it = m_engines.find(engine);
    if (it == m_engines.end())
        return f;
    const QDateTime from = now.addDays(-days);
    std::vector<int64_t> times;
    std::vector<int> results;
    std::vector<const TEngineRunSample*> shown;
    for (const TEngineRunSample& s : it->second.Runs) {
        if (s.When < from || s.When > now)
            continue;
        shown.push_back(&s);
        ++f.Runs;
        if (!IsFailureStatus(s.Status))
            ++f.Ok;
        else if (s.Status == "blocked" || s.Kind == "HTTP 429" || s.Kind == "HTTP 403")
            ++f.Blocked;
        else if (s.Status == "layout-changed")
            ++f.LayoutChanged;
        else
            ++f.Errors[s.Status == "error" ? (s.Kind.empty() ? "other" : s.Kind) : s.Status];
        // Times include failures, but results only successes, so failed runs with zero results do
        // not pull the median down.
        times.push_back(s.Ms);
        if (!IsFailureStatus(s.Status))
            results.push_back(s.Results);
    }
    f.MedianMs = NearestRank(times, 0.5);
    f.P90Ms = NearestRank(times, 0.9);
    f.MedianResults = NearestRank(results, 0.5);
    f.LastFailure = it->second.LastFailure;
    // Looks at the last up to five shown runs. With five runs and three failed, 6 > 5 gives
    // failing. With four runs and two failed, 4 > 4 does not.
    const size_t recent = std::min(shown.size(), kRecentRuns);
    const auto failed = std::count_if(shown.end() - static_cast<std::ptrdiff_t>(recent), shown.end(),
                                      [](const TEngineRunSample* s) { return IsFailureStatus(s->Status); });
    f.Failing = recent >= kFewestRecentRuns && static_cast<size_t>(failed) * 2 > recent;
    return f;
}

// Engines with neither runs in the window nor a known failure are left out; the map yields them
// sorted by name.
std::vector<TEngineFigures> TEngineHealth::Figures(const QDateTime& now, int days) const {
    std::vector<TEngineFigures> all;
    for (const auto& [name, record] : m_engines) {
        TEngineFigures f = FiguresOf(name, now, days);
        if (f.Runs > 0 || f.LastFailure.When.isValid())
            all.push_back(std::move(f));
    }
    return all;
}
