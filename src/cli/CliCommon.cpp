// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommon.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>

// A function-local static is built on first use, so registrars in other files can push into it
// whatever the order of static initialisation between files.
static std::vector<CliCommand>& registry() {
    static std::vector<CliCommand> commands;
    return commands;
}

// Commands are kept in the order their registrars run, and across files that order is unspecified.
CliRegistrar::CliRegistrar(CliCommand command) {
    registry().push_back(std::move(command));
}

const std::vector<CliCommand>& RegisteredCommands() {
    return registry();
}

// For {"--from=x.json", "out.vnc"} this records ("--from", "x.json") and the positional "out.vnc".
// Reading stops at the first error, so the options read before it stay stored.
ArgReader::ArgReader(const std::vector<std::string>& args, const std::vector<std::string>& valued,
                     const std::vector<std::string>& flags) {
    auto in = [](const std::vector<std::string>& list, const std::string& s) {
        return std::find(list.begin(), list.end(), s) != list.end();
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The size check keeps a bare "--" positional, and single-dash arguments such as "-h" are
        // positional too.
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            std::string name = a, value;
            const size_t eq = a.find('=');
            const bool inlineValue = eq != std::string::npos;
            if (inlineValue) {
                name = a.substr(0, eq);
                value = a.substr(eq + 1);
            }
            if (in(valued, name)) {
                if (!inlineValue) {
                    if (i + 1 >= args.size()) {
                        m_error = name + " needs a value";
                        return;
                    }
                    // The next argument is taken as the value even when it looks like an option:
                    // "--from --json" gives the value "--json".
                    value = args[++i];
                }
                m_options.emplace_back(name, value);
            } else if (in(flags, name) && !inlineValue) {
                m_options.emplace_back(name, "");
            } else {
                m_error = "unknown option " + name;
                return;
            }
        } else {
            m_positional.push_back(a);
        }
    }
}

bool ArgReader::has(const std::string& name) const {
    for (const auto& o : m_options)
        if (o.first == name)
            return true;
    return false;
}

// The last occurrence wins: "--x=1 --x=2" gives "2".
std::string ArgReader::value(const std::string& name, const std::string& fallback) const {
    std::string result = fallback;
    for (const auto& o : m_options)
        if (o.first == name)
            result = o.second;
    return result;
}

std::vector<std::string> ArgReader::values(const std::string& name) const {
    std::vector<std::string> result;
    for (const auto& o : m_options)
        if (o.first == name)
            result.push_back(o.second);
    return result;
}

std::string ShownText(const std::string& bytes, bool keepLineBreaks) {
    // The trip through QString turns the bytes into valid UTF-8 before control characters are
    // escaped.
    return EscapeControlChars(QStringToBytes(BytesToQString(bytes)), keepLineBreaks);
}

void PrintUsage(const CliCommand& c) {
    std::cout << "usage: " << c.usage << "\n\n" << c.summary << "\n";
}

std::string CountText(long long n, const std::string& one, const std::string& many) {
    // Only exactly 1 takes the singular, so 0 gives "0 records".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

int UsageError(const CliCommand& c, const std::string& message) {
    std::cerr << "questrel-cli: " << message << "\nusage: " << c.usage << "\n";
    return kExitUsage;
}

bool ParseCount(const std::string& text, int minimum, int& value) {
    int v = 0;
    // from_chars rejects leading spaces and "+", and reports overflow as an error. The end check
    // rejects "12a", and with minimum 1 the text "-3" fails.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < minimum)
        return false;
    value = v;
    return true;
}

int Failure(const std::string& message) {
    std::cerr << "questrel-cli: " << message << "\n";
    return kExitFailure;
}

bool WantsHelp(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "--help") != args.end() ||
           std::find(args.begin(), args.end(), "-h") != args.end();
}

std::optional<ArgReader> OneFileArgs(const CliCommand& command, const std::vector<std::string>& args,
                                     const std::vector<std::string>& flags, const std::string& fileKind,
                                     int& exitCode) {
    if (WantsHelp(args)) {
        PrintUsage(command);
        exitCode = kExitOk;
        return std::nullopt;
    }
    ArgReader reader(args, {}, flags);
    if (!reader.ok()) {
        exitCode = UsageError(command, reader.error());
        return std::nullopt;
    }
    if (reader.positional().size() != 1) {
        exitCode = UsageError(command, "one " + fileKind + " file is expected");
        return std::nullopt;
    }
    return reader;
}

bool ReadJsonObject(const std::string& path, QJsonObject& object, std::string& error) {
    QFile f(QString::fromStdString(path));
    // "-" wraps standard input through QFile's FILE* overload.
    const bool opened = path == "-" ? f.open(stdin, QIODevice::ReadOnly) : f.open(QIODevice::ReadOnly);
    if (!opened) {
        error = path + ": " + f.errorString().toStdString();
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // The offset counts bytes into the input that was read.
        error = path + ": not valid JSON at offset " + std::to_string(parseError.offset) + ": " +
                parseError.errorString().toStdString();
        return false;
    }
    if (!doc.isObject()) {
        error = path + ": a JSON object is expected";
        return false;
    }
    object = doc.object();
    return true;
}

// m_first holds one flag per open container, true while that container is still empty. For
// example, beginObject and key("a") give {"a": and integer(1) gives {"a":1; then key("b") finds
// the flag false and writes ,"b":.
void JsonWriter::separator() {
    if (m_afterKey) {
        m_afterKey = false;
        // A value right after its key takes no comma.
        return;
    }
    if (!m_first.empty()) {
        if (!m_first.back())
            m_out += ",";
        m_first.back() = false;
    }
}

void JsonWriter::beginObject() {
    separator();
    m_out += "{";
    m_first.push_back(true);
}

// No separator is written here: the comma before the next sibling comes from that sibling's own
// separator call.
void JsonWriter::endObject() {
    m_out += "}";
    m_first.pop_back();
}

void JsonWriter::beginArray(const std::string& name) {
    if (!name.empty())
        key(name);
    // With a key this only clears m_afterKey, because key() has already written any comma.
    separator();
    m_out += "[";
    m_first.push_back(true);
}

void JsonWriter::endArray() {
    m_out += "]";
    m_first.pop_back();
}

void JsonWriter::key(const std::string& name) {
    separator();
    appendEscaped(name);
    m_out += ":";
    m_afterKey = true;
}

void JsonWriter::string(const std::string& bytes) {
    separator();
    appendEscaped(bytes);
}

void JsonWriter::appendEscaped(const std::string& bytes) {
    // Normalising first means a 0xC2 byte below is always the lead of a valid two-byte sequence.
    const std::string text = QStringToBytes(BytesToQString(bytes));
    m_out += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // C1 controls (U+0080-U+009F, two bytes in UTF-8) act like ESC on some terminals: escaped
        // as the text output escapes them, with DEL among the C0 ones.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(text[++i]));
            m_out += buf;
            continue;
        }
        switch (c) {
        case '"':
            m_out += "\\\"";
            break;
        case '\\':
            m_out += "\\\\";
            break;
        case '\n':
            m_out += "\\n";
            break;
        case '\r':
            m_out += "\\r";
            break;
        case '\t':
            m_out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                m_out += buf;
            } else {
                m_out += static_cast<char>(c);
            }
        }
    }
    m_out += '"';
}

void JsonWriter::number(double v) {
    separator();
    if (!std::isfinite(v))
        m_out += "null";
    else
        m_out += QString::number(v, 'g', 17).toStdString();
}

void JsonWriter::integer(int64_t v) {
    separator();
    // Integers are written exactly, without a trip through double.
    m_out += std::to_string(v);
}

void JsonWriter::null() {
    separator();
    m_out += "null";
}

void JsonWriter::boolean(bool v) {
    separator();
    m_out += v ? "true" : "false";
}
