// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Engine health: every run adds how each engine fared (status, kind of error, time, results) to
// per-engine statistics in the user's state folder, from which the figures of the last days are
// drawn: runs, successes, blocks, errors by kind, layout changes, median and 90th-percentile
// time, median results, the last failure. Statuses are kept by name, so that statuses a later
// version adds are counted as they come and an older file still reads.

#include <QDateTime>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One engine in one run.
struct TEngineRunSample {
    QDateTime When;     // UTC
    std::string Status; // "ok", "blocked", "error", ... as the run reports it
    std::string Kind;   // errors only: "timeout", "connect", "HTTP 404", ...
    int64_t Ms = 0;
    int Results = 0;
};

struct TEngineFailure {
    QDateTime When; // invalid: the engine never failed
    std::string Status;
    std::string Message;
};

struct TEngineFigures {
    std::string Engine;
    int Runs = 0;
    int Ok = 0; // answered with results or with its own "nothing found"
    int Blocked = 0;
    int LayoutChanged = 0;
    std::map<std::string, int> Errors; // by kind
    int64_t MedianMs = 0;
    int64_t P90Ms = 0;
    int MedianResults = 0;
    TEngineFailure LastFailure; // over all the file keeps, not only the last days
    // Most of its recent runs failed: shown beside the engine where it is chosen.
    bool Failing = false;
    int ErrorCount() const;
};

// The kind an error falls under, from the engine's closing message and its answer's status.
std::string ErrorKind(const std::string& message, int httpStatus);
// Whether a run status is a failure of the engine (ok, no-results and cancelled are not).
bool IsFailureStatus(const std::string& status);

class TEngineHealth {
public:
    // The state folder's EngineStats.json.
    static std::string DefaultPath();
    // The days the figures cover, and the days (and runs per engine) the file keeps.
    static constexpr int kShownDays = 30;
    static constexpr int kKeptDays = 90;
    static constexpr size_t kKeptRuns = 1000;

    explicit TEngineHealth(std::string path) : m_path(std::move(path)) {}
    const std::string& Path() const { return m_path; }

    // Reads the file (none: no statistics yet). A damaged file is set aside; `note` says so.
    bool Load(std::string* note = nullptr);
    bool Save(std::string* error = nullptr) const;

    // Adds one run of the engine; a failing one becomes its last failure.
    void Add(const std::string& engine, const TEngineRunSample& sample, const std::string& message);
    // Drops what is older than kKeptDays before `now`, and runs beyond kKeptRuns.
    void Prune(const QDateTime& now);

    // The figures of every engine with runs in the `days` before `now` or a known failure, by name.
    std::vector<TEngineFigures> Figures(const QDateTime& now, int days = kShownDays) const;
    TEngineFigures FiguresOf(const std::string& engine, const QDateTime& now, int days = kShownDays) const;
    // The status of the engine's last run ("layout-changed", ...); empty when it has none.
    std::string LastStatus(const std::string& engine) const;

private:
    struct TEngineRecord {
        std::vector<TEngineRunSample> Runs; // oldest first
        TEngineFailure LastFailure;
    };
    std::string m_path;
    std::map<std::string, TEngineRecord> m_engines;
};
