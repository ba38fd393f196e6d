// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared pieces of questrel-cli: command registration, argument reading, JSON and text output.
// Exit codes: 0 success, 1 failure (bad input, unreadable file, network failure), 2 wrong usage.

#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/session/RecordText.h"
#include "core/shell/SafeText.h"
#include "core/shell/TextCodec.h"

// 130: ended by SIGINT or SIGTERM after keeping what was done, as shells report a Ctrl+C.
enum ExitCode { kExitOk = 0, kExitFailure = 1, kExitUsage = 2, kExitInterrupted = 130 };

struct CliCommand {
    std::string group;   // "engine", "category", "session", "parse", "search"
    std::string verb;    // "show", "write", or "" for one-word commands
    std::string usage;   // the synopsis line(s)
    std::string summary; // one line for the overall help
    std::function<int(const std::vector<std::string>& args)> run;
};

// Commands register themselves from their own files.
struct CliRegistrar {
    explicit CliRegistrar(CliCommand command);
};
const std::vector<CliCommand>& RegisteredCommands();

// Options of one command: flags with and without values, and positional arguments.
class ArgReader {
public:
    // `valued` lists options that take a value, `flags` those that do not.
    ArgReader(const std::vector<std::string>& args, const std::vector<std::string>& valued,
              const std::vector<std::string>& flags);
    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    bool has(const std::string& name) const;
    std::string value(const std::string& name, const std::string& fallback = {}) const;
    std::vector<std::string> values(const std::string& name) const; // repeated options
    const std::vector<std::string>& positional() const { return m_positional; }

private:
    std::vector<std::pair<std::string, std::string>> m_options;
    std::vector<std::string> m_positional;
    std::string m_error;
};

// A whole number of at least `minimum`, the whole text; `value` is set only on success.
bool ParseCount(const std::string& text, int minimum, int& value);

// Text from files, pages and servers as printed for people: valid UTF-8, control characters
// shown as escapes so that none reaches the terminal (line breaks kept only when asked).
std::string ShownText(const std::string& bytes, bool keepLineBreaks = false);

// "1 record", "3 records": a count with its noun in the English form for it.
std::string CountText(long long n, const std::string& one, const std::string& many);

int UsageError(const CliCommand& command, const std::string& message);
int Failure(const std::string& message);
bool WantsHelp(const std::vector<std::string>& args);
void PrintUsage(const CliCommand& command);

// The start of a command that reads one file and takes flags only: "--help" prints the usage and
// wrong usage is reported; then nothing is returned and `exitCode` says how the command ends.
// Otherwise the options, with the file as the one positional argument. `fileKind` names the file
// in the usage message ("engine": "one engine file is expected").
std::optional<ArgReader> OneFileArgs(const CliCommand& command, const std::vector<std::string>& args,
                                     const std::vector<std::string>& flags, const std::string& fileKind,
                                     int& exitCode);

// Ordered JSON output (QJsonObject would sort the keys).
class JsonWriter {
public:
    void beginObject();
    void endObject();
    void beginArray(const std::string& key = {});
    void endArray();
    void key(const std::string& name);
    void string(const std::string& bytes);
    void number(double v);
    void integer(int64_t v);
    void boolean(bool v);
    void null();
    std::string str() const { return m_out; }

    template <class T> void field(const std::string& name, const T& v) {
        key(name);
        if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, TRecordText>)
            string(v);
        else if constexpr (std::is_same_v<T, bool>)
            boolean(v);
        else if constexpr (std::is_floating_point_v<T>)
            number(v);
        else
            integer(static_cast<int64_t>(v));
    }

private:
    void separator();
    void appendEscaped(const std::string& bytes);
    std::string m_out;
    std::vector<bool> m_first;
    bool m_afterKey = false;
};

// Sets a record field from a JSON value; false (with `error`) on a wrong type.
template <class T> bool FieldFromJson(const QJsonValue& value, T& field, std::string& error) {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, TRecordText>) {
        if (!value.isString()) {
            error = "a text is expected";
            return false;
        }
        field = QStringToBytes(value.toString());
    } else if constexpr (std::is_same_v<T, bool>) {
        if (value.isBool())
            field = value.toBool();
        else if (value.isDouble())
            field = value.toDouble() != 0;
        else {
            error = "true or false is expected";
            return false;
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.isDouble()) {
            error = "a number is expected";
            return false;
        }
        field = value.toDouble();
    } else {
        if (!value.isDouble() ||
            value.toDouble() != static_cast<double>(static_cast<int64_t>(value.toDouble()))) {
            error = "a whole number is expected";
            return false;
        }
        field = static_cast<T>(static_cast<int64_t>(value.toDouble()));
    }
    return true;
}

// Reads a JSON object from a file ("-" is standard input).
bool ReadJsonObject(const std::string& path, QJsonObject& object, std::string& error);

// Fills `record` from `object` through a field visitor; unknown keys are errors.
template <class R, class Visit>
bool RecordFromJson(const QJsonObject& object, R& record, Visit visit, std::string& error,
                    const std::vector<std::string>& extraKeys = {}) {
    std::vector<std::string> known = extraKeys;
    bool ok = true;
    visit(record, [&](const char* name, auto& field) {
        known.push_back(name);
        if (!ok || !object.contains(QLatin1String(name)))
            return;
        std::string why;
        if (!FieldFromJson(object.value(QLatin1String(name)), field, why)) {
            error = std::string("field ").append(name).append(": ").append(why);
            ok = false;
        }
    });
    if (!ok)
        return false;
    for (const QString& k : object.keys()) {
        if (std::find(known.begin(), known.end(), k.toStdString()) == known.end()) {
            error = "unknown field \"" + k.toStdString() + "\"";
            return false;
        }
    }
    return true;
}

// Writes every field of `record` as JSON members.
template <class R, class Visit> void RecordToJson(JsonWriter& json, const R& record, Visit visit) {
    visit(record, [&](const char* name, const auto& field) { json.field(name, field); });
}

// "Name:  value" lines, names padded to one column.
template <class R, class Visit>
std::string RecordToText(const R& record, Visit visit, const std::string& indent = {}) {
    size_t width = 0;
    visit(record, [&](const char* name, const auto&) { width = std::max(width, std::string(name).size()); });
    std::string out;
    visit(record, [&](const char* name, const auto& field) {
        using T = std::decay_t<decltype(field)>;
        std::string value;
        if constexpr (std::is_same_v<T, std::string>)
            value = ShownText(field, true);
        else if constexpr (std::is_same_v<T, bool>)
            value = field ? "true" : "false";
        else if constexpr (std::is_floating_point_v<T>)
            value = QString::number(field, 'g', 15).toStdString();
        else
            value = std::to_string(static_cast<int64_t>(field));
        // Multi-line values continue under the value column.
        std::string shown;
        for (char c : value) {
            if (c == '\r')
                continue;
            shown += c;
            if (c == '\n')
                shown += indent + std::string(width + 2, ' ');
        }
        out += indent + name + ":" + std::string(width + 1 - std::string(name).size(), ' ') + shown + "\n";
    });
    return out;
}
