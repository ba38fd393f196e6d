// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/authoring/PackageFormat.h"

#include <algorithm>

#include "core/shell/finder_utils.h"

namespace {
const char* const kCrLf = "\r\n";

// Strips only blanks and tabs from both ends. A line holding nothing else comes back empty, so the
// reader skips it.
std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

void writeSection(std::string& out, const char* name) {
    out += '[';
    out += name;
    out += ']';
    out += kCrLf;
}

void writeValue(std::string& out, const std::string& key, const std::string& value) {
    // A value is one line: a line break inside it would start a key of its own.
    std::string line = value;
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::replace(line.begin(), line.end(), '\n', ' ');
    out += key + "=" + line + kCrLf;
}

// Each entry is keyed by its index from 0, so two files write "0=a" and "1=b". The reader ignores
// these keys and keeps the file order.
void writeList(std::string& out, const char* section, const std::vector<std::string>& values) {
    writeSection(out, section);
    for (size_t i = 0; i < values.size(); ++i)
        writeValue(out, std::to_string(i), values[i]);
}
} // namespace

// Sections always go out in the same order: Package with its four values, then Categories, then
// Files.
std::string WritePackageDescriptor(const TPackageInfo& info) {
    std::string out;
    writeSection(out, "Package");
    writeValue(out, "Name", info.Name);
    writeValue(out, "Contacts", info.Contacts);
    writeValue(out, "Comments", info.Comments);
    writeValue(out, "Version", info.Version);
    writeList(out, "Categories", info.Categories);
    writeList(out, "Files", info.Files);
    return out;
}

// Section and key names are trimmed and lowered; values are only trimmed. Lines starting with ";"
// and lines without "=" are dropped. A key that comes before any section header gets an empty
// section and is never read.
TPackageInfo ReadPackageDescriptor(const std::string& text) {
    struct Value {
        std::string section, key, value;
    };
    std::vector<Value> values;
    std::string section;
    for (const std::string& raw : SplitLines(text)) {
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            // A header such as "[ Files ]" becomes section "files".
            section = ToLowerAscii(trimmed(line.substr(1, line.size() - 2)));
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // Splits at the first "=", so "Name=a=b" keeps "a=b" as the value.
        values.push_back({section, ToLowerAscii(trimmed(line.substr(0, eq))), trimmed(line.substr(eq + 1))});
    }
    // The first occurrence of a key wins, as INI readers have it.
    auto read = [&](const char* key) {
        for (const Value& v : values)
            if (v.section == "package" && v.key == key)
                return v.value;
        // An absent key reads as kMissingValue, not as an empty string.
        return std::string(kMissingValue);
    };
    TPackageInfo info;
    info.Name = read("name");
    info.Contacts = read("contacts");
    info.Comments = read("comments");
    info.Version = read("version");
    // List sections take every value whatever its key, duplicates included.
    for (const Value& v : values) {
        if (v.section == "categories")
            info.Categories.push_back(v.value);
        else if (v.section == "files")
            info.Files.push_back(v.value);
    }
    return info;
}

bool IsValidPackageFolderName(const std::string& name) {
    // An empty name, "." or ".." would not name a folder of its own under the library.
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of("/\\:") == std::string::npos;
}

bool IsValidPackageName(const std::string& name) {
    return !name.empty() && name.find_first_of("<>\"[]|") == std::string::npos;
}

std::string BareEntryName(const std::string& entryName) {
    std::string name = entryName;
    // Cuts after the last separator of either kind, so "a/b\c" gives "c". A name ending in a
    // separator leaves nothing and so comes back empty.
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // Then drops everything through the last colon, so "C:x.ini" gives "x.ini".
    const size_t colon = name.find_last_of(':');
    if (colon != std::string::npos)
        name.erase(0, colon + 1);
    if (name == "." || name == "..")
        return {};
    return name;
}
