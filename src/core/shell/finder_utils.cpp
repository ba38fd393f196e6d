// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shell/finder_utils.h"

#include <QDir>
#include <QStorageInfo>
#include <algorithm>

#include "core/shell/AsciiCase.h"

// Takes the string by value and lowers the copy in place.
std::string ToLowerAscii(std::string s) {
    LowerAsciiInPlace(s);
    return s;
}

// Spaces become '+', ASCII letters and digits stay, and every other byte becomes %XX in upper-case
// hex, '-', '.' and '_' included. "a b&c" gives "a+b%26c"; UTF-8 "é" (C3 A9) gives "%C3%A9".
std::string EncodeKeywords(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if (c == ' ')
            out.push_back('+');
        else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            out.push_back(static_cast<char>(c));
        else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Bytes up to 0x20 (space and all C0 controls) are trimmed from both ends; an all-blank string
// gives "".
std::string TrimControl(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

// Matches are found in a lowercased copy, so `what` must be lower case. Lowering keeps every
// byte's position, so text outside matches is copied from `s` with its case kept.
static void ReplaceAllNoCase(std::string& s, const std::string& what, const std::string& with) {
    std::string lower = ToLowerAscii(s);
    std::string out;
    size_t pos = 0;
    bool changed = false;
    while (true) {
        size_t hit = lower.find(what, pos);
        if (hit == std::string::npos)
            break;
        out.append(s, pos, hit - pos);
        out.append(with);
        pos = hit + what.size();
        changed = true;
    }
    if (changed) {
        out.append(s, pos, std::string::npos);
        s.swap(out);
    }
}

// Markup depth counts '<' and '>', and text resumes only when depth returns to zero: "<a<b>>x"
// gives "x". A '>' outside markup is kept, newlines are dropped, and CR and tab become blanks.
std::string StripTags(const std::string& text) {
    if (text.empty())
        return {};
    const std::string trimmed = TrimControl(text);
    std::string out;
    out.reserve(trimmed.size());
    int depth = 0;
    bool inMarkup = false;
    for (char c : trimmed) {
        if (c == '<') {
            ++depth;
            inMarkup = true;
            continue;
        }
        if (c == '>') {
            --depth;
            if (depth == 0 && inMarkup) {
                inMarkup = false;
                continue;
            }
            if (!inMarkup)
                out.push_back(c);
            continue;
        }
        if (inMarkup)
            continue;
        if (c == '\n')
            continue;
        out.push_back(c == '\r' || c == '\t' ? ' ' : c);
    }
    // Entities are decoded after the tags are gone, in this order, and the result is trimmed
    // again.
    ReplaceAllNoCase(out, "&nbsp;", " ");
    ReplaceAllNoCase(out, "&amp;", "&");
    ReplaceAllNoCase(out, "&lt;", "<");
    ReplaceAllNoCase(out, "&gt;", ">");
    ReplaceAllNoCase(out, "&quot;", "\"");
    return TrimControl(out);
}

// TColor is 0x00BBGGRR and the output is RRGGBB in lower-case hex, so 0x0000FF gives "ff0000". Six
// digits plus the terminator fit in buf.
std::string ColorToHex(uint32_t color) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%.2x%.2x%.2x", color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff);
    return buf;
}

// Integer division: 1023 gives "1023b", while 1024 and 2047 both give "1KB"; zero or less gives
// "N/A".
std::string FormatSize(int32_t n) {
    if (n <= 0)
        return "N/A";
    const int32_t q = n / 1024;
    return q == 0 ? std::to_string(n) + "b" : std::to_string(q) + "KB";
}

// ASCII case is ignored, '*' matches any run and '?' one character, and the pattern must match the
// whole name. On a mismatch it retries from the last '*' one character further on.
bool WildcardMatch(const std::string& pattern, const std::string& name) {
    const std::string p = ToLowerAscii(pattern), n = ToLowerAscii(name);
    size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::string::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the name.
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

// Returns -1 for an empty or missing folder or when nothing matches; otherwise the count. Names
// are appended to `out`, which is not cleared, and hidden entries are included.
int ListFolderNames(const std::string& folder, const std::string& pattern, std::vector<std::string>& out,
                    bool foldersOnly) {
    QDir dir(QString::fromStdString(folder));
    if (folder.empty() || !dir.exists())
        return -1;
    QDir::Filters filters =
        QDir::NoDotAndDotDot | QDir::Hidden | (foldersOnly ? QDir::Dirs : QDir::AllEntries);
    QStringList names = dir.entryList(filters, QDir::Name);
    // "*." is the old way of asking for names without an extension.
    const bool noDot = pattern == "*.";
    int count = 0;
    for (const QString& qname : names) {
        const std::string name = qname.toStdString();
        if (noDot ? name.find('.') != std::string::npos : !WildcardMatch(pattern, name))
            continue;
        // Everything from the first dot is dropped: "a.tar.gz" gives "a".
        out.push_back(name.substr(0, name.find('.')));
        ++count;
    }
    return count == 0 ? -1 : count;
}

void ListDrives(std::vector<std::string>& out) {
    out.clear();
    static const char* pseudo[] = {"proc",     "sysfs",      "tmpfs",    "devtmpfs", "devpts", "cgroup",
                                   "cgroup2",  "securityfs", "debugfs",  "tracefs",  "pstore", "bpf",
                                   "mqueue",   "hugetlbfs",  "configfs", "fusectl",  "autofs", "binfmt_misc",
                                   "squashfs", "efivarfs",   "ramfs",    "nsfs"};
    // Volumes that are invalid, not ready or of a listed pseudo file system type are skipped.
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady())
            continue;
        const QByteArray type = v.fileSystemType();
        if (std::any_of(std::begin(pseudo), std::end(pseudo), [&](const char* p) { return type == p; }))
            continue;
        out.push_back(v.rootPath().toStdString());
    }
    // In a chroot or a container the root folder need not be a mount point of its own; it is
    // always a place to search.
    out.emplace_back("/");
    // Sorting and unique remove the second "/" when the root is also a listed mount point.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Splits at the first backslash: "a\\b\\c" gives "a" and "b\\c". True only when both halves are
// nonempty, so a key without a backslash gives false.
bool SplitCategoryKey(const std::string& key, std::string& first, std::string& second) {
    const size_t slash = key.find('\\');
    if (slash == std::string::npos) {
        first = key;
        second.clear();
    } else {
        first = key.substr(0, slash);
        second = key.substr(slash + 1);
    }
    return !first.empty() && !second.empty();
}

// A byte array is taken as is; a list gives one byte per item from its low 8 bits (321 gives
// 0x41). Any other type gives "".
std::string VariantBytesToText(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray b = value.toByteArray();
        return std::string(b.constData(), static_cast<size_t>(b.size()));
    }
    if (value.typeId() == QMetaType::QVariantList) {
        std::string out;
        for (const QVariant& v : value.toList())
            out.push_back(static_cast<char>(v.toInt() & 0xff));
        return out;
    }
    return {};
}

// Splits on '\n' and drops one trailing '\r' per line; a final newline adds no empty line. "a\n"
// gives {"a"}, "a\n\nb" gives {"a", "", "b"}, and "" gives none.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty `from` returns at once, since find would match at every position. Replacement is
    // non-overlapping, left to right: "aaa" with "aa"→"x" gives "xa".
    if (from.empty() || text.find(from) == std::string::npos)
        return;
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        out.append(text, pos, hit - pos);
        out.append(to);
    }
    out.append(text, pos, std::string::npos);
    text.swap(out);
}
