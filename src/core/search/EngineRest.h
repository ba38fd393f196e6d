// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Engines that rest: an engine that answered with a bot check, 429 or 403 is skipped by the runs
// that follow for a while, longer with each repeat (1 hour, then 6, then 24), so that asking again
// does not make the block worse. A success ends the repeats. Kept in the user's state folder, so
// that the desktop and questrel-cli share it and it outlives the program.

#include <QDateTime>
#include <map>
#include <string>

struct TEngineRestEntry {
    QDateTime Until; // UTC; the engine is asked again from then on
    int Repeats = 0; // blocks in a row
    std::string Reason;
};

// How long the `repeats`-th block in a row (from 1) makes an engine rest.
int RestHours(int repeats);

// "resting until 14:05 (bot check)", the time in local time (with its date when not `now`'s day).
std::string RestingLine(const TEngineRestEntry& entry, const QDateTime& now);

// The reason an engine's answer makes it rest ("bot check", "HTTP 429", "HTTP 403"); empty when
// it does not.
std::string RestReason(bool botCheck, int httpStatus);

class TEngineRest {
public:
    // The state folder's EngineRest.json.
    static std::string DefaultPath();

    explicit TEngineRest(std::string path) : m_path(std::move(path)) {}
    const std::string& Path() const { return m_path; }

    // Reads the file (none: no engine rests). A damaged file is set aside; `note` says so for the log.
    bool Load(std::string* note = nullptr);
    bool Save(std::string* error = nullptr) const;

    // The engine's rest when it rests at `now`, else null.
    const TEngineRestEntry* Resting(const std::string& engine, const QDateTime& now) const;
    // The engine was blocked at `now`: it rests, longer than the last time when it was resting or
    // blocked in a row.
    const TEngineRestEntry& Blocked(const std::string& engine, const std::string& reason,
                                    const QDateTime& now);
    // The engine answered well: it starts afresh.
    void Succeeded(const std::string& engine);
    // Ends the rest at once (the next block still counts as a repeat). False when it did not rest.
    bool Wake(const std::string& engine, const QDateTime& now);

    const std::map<std::string, TEngineRestEntry>& Entries() const { return m_entries; }

private:
    std::string m_path;
    std::map<std::string, TEngineRestEntry> m_entries;
};
