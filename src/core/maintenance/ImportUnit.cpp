// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/maintenance/ImportUnit.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <set>

#include "core/maintenance/ImportCommon.h"
#include "core/search/ResultParser.h"
#include "core/session/DuplicatePurge.h"
#include "core/shell/DateUtil.h"
#include "core/shell/FileErrors.h"
#include "core/shell/SafeText.h"
#include "core/shell/finder_utils.h"

namespace {
// Package of the folders made from IE favorites, HTML pages and TBookmarkSink; Opera hotlist
// folders take "Opera" instead.
const char* const kImported = "Imported";

// Only `text` is lowered, so `prefix` must already be lowercase ASCII; the hotlist callers pass
// "name=", "url=" and "description=".
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && ToLowerAscii(text.substr(0, prefix.size())) == prefix;
}

// ---- favourites ----

// The URL key of the [InternetShortcut] section; empty when it is missing.
std::string UrlOfShortcut(const std::string& bytes) {
    bool inSection = false;
    for (const std::string& raw : SplitLines(bytes)) {
        const std::string line = TrimControl(raw);
        if (!line.empty() && line.front() == '[') {
            inSection = ToLowerAscii(line) == "[internetshortcut]";
            continue;
        }
        // The split is at the first "=", so a link that itself holds "=" (a query string) keeps
        // the rest intact.
        const size_t eq = line.find('=');
        if (inSection && eq != std::string::npos && ToLowerAscii(TrimControl(line.substr(0, eq))) == "url")
            return TrimControl(line.substr(eq + 1));
    }
    return {};
}

// Adds a record per ".url" file of `dir` to `folder`.
void ImportShortcuts(TSessionTree& tree, const QDir& dir, const QStringList& files, TSessionNode* folder,
                     const std::string& source, TImportResult& result) {
    // A file that cannot be read becomes a warning and the loop goes on. Only a non-empty link
    // that is not a web link is counted as left out and skipped.
    for (const QString& file : files) {
        const std::string path = dir.filePath(file).toStdString();
        std::string bytes;
        TErrorDetail error;
        if (!ReadImportFile(path, kMaxUrlFileSize, bytes, error)) {
            result.Warnings.push_back(error);
            continue;
        }
        const std::string link = StripControlChars(UrlOfShortcut(bytes));
        if (!link.empty() && !IsWebLink(link)) {
            result.LeftOut.Count(link);
            continue;
        }
        // Drops the last four characters, the ".url" the listing was filtered on: "News.url" gives
        // "News", used as both title and description. bareReserved leaves the record's reserved
        // texts at their defaults.
        const std::string name = StripControlChars(file.left(file.size() - 4).toStdString());
        tree.AddItem(folder, ImportRecord(name, link, source, name, true));
        ++result.Links;
    }
}

// ---- Opera hotlists ----

// The value of KEY= on a line of the entry, runs of blanks made one; `found` tells whether it was there.
std::string HotlistValue(const std::vector<std::string>& lines, size_t from, size_t to,
                         const std::string& key, bool* found = nullptr) {
    // Scans lines [from, to) for the first whose text after leading blanks and tabs begins with
    // `key` (case ignored) and keeps what follows it. "  NAME=My   Site" gives "My Site".
    for (size_t i = from; i < to; ++i) {
        const std::string& line = lines[i];
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || !StartsWithNoCase(line.substr(start), key))
            continue;
        std::string value;
        for (char c : line.substr(start + key.size())) {
            if (c == ' ' && !value.empty() && value.back() == ' ')
                continue;
            value += c;
        }
        if (found)
            *found = true;
        return StripControlChars(value);
    }
    if (found)
        *found = false;
    return {};
}

// A line starting with "#" opens the next entry, and a lone "-" closes a hotlist folder. Either
// one ends the key lines of the entry before it.
bool IsEntryBoundary(const std::string& line) {
    const std::string trimmed = TrimControl(line);
    return (!trimmed.empty() && trimmed.front() == '#') || trimmed == "-";
}
} // namespace

// A missing folder fails with NotFound. An empty folder returns an Ok result with no folders and
// no log line.
TImportResult ImportIEFavorites(TSessionTree& tree, const std::string& folder) {
    TImportResult result;
    const QDir dir(QString::fromStdString(folder));
    if (!dir.exists()) {
        result.Ok = false;
        result.Error = {TErrorKind::NotFound, {}, folder};
        return result;
    }
    // Sorting by name fixes the order in which records and folders are added.
    const QStringList files = dir.entryList({QStringLiteral("*.url")}, QDir::Files, QDir::Name);
    // Linux folder names may hold dots: every visible subfolder counts.
    const QStringList subfolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    if (files.isEmpty() && subfolders.isEmpty())
        return result;
    // Loose shortcuts at the top go into one "IE favorites" folder. Each direct subfolder then
    // becomes its own top-level folder, whose name is also the records' source. Only the .url
    // files directly inside a subfolder are read.
    if (!files.isEmpty()) {
        TSessionNode* top = tree.AddItem(nullptr, ImportFolderRecord("IE favorites", kImported, "IE"));
        result.Folders.push_back(top);
        ImportShortcuts(tree, dir, files, top, "IE", result);
    }
    for (const QString& sub : subfolders) {
        const std::string name = StripControlChars(sub.toStdString());
        TSessionNode* node = tree.AddItem(nullptr, ImportFolderRecord(name, kImported, "IE"));
        result.Folders.push_back(node);
        const QDir subDir(dir.filePath(sub));
        ImportShortcuts(tree, subDir, subDir.entryList({QStringLiteral("*.url")}, QDir::Files, QDir::Name),
                        node, name, result);
    }
    // Set only when the folder held files or subfolders.
    result.LogLine = std::to_string(result.Links) + " links imported from IE Favorites";
    return result;
}

TImportResult ImportOperaHotlist(TSessionTree& tree, const std::string& path) {
    TImportResult result;
    std::string bytes;
    if (!ReadImportFile(path, kMaxImportFileSize, bytes, result.Error)) {
        result.Ok = false;
        return result;
    }
    const std::vector<std::string> lines = SplitLines(bytes);
    TSessionNode* current = nullptr;
    // The last line is never the start of an entry.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        // An over-long line aborts the whole import with its 1-based number. Records already added
        // to the tree are not taken back here.
        if (lines[i].size() > kMaxHotlistLine) {
            result.Ok = false;
            result.Error = {TErrorKind::LineTooLong, std::to_string(i + 1), path};
            return result;
        }
        const std::string marker = ToLowerAscii(TrimControl(lines[i]));
        if (marker != "#folder" && marker != "#url")
            continue;
        // An entry's keys stand on its own lines, up to the next entry or the end of a folder.
        size_t end = i + 1;
        // The scan also stops at an over-long line. With i set to end - 1, the outer loop visits
        // that line next and reports it. Example: "#URL" at 10, keys at 11–13, "#URL" at 14 gives
        // end = 14, so i becomes 13 and then 14.
        while (end < lines.size() && !IsEntryBoundary(lines[end]) && lines[end].size() <= kMaxHotlistLine)
            ++end;
        // Every #FOLDER makes a top-level folder. A "-" does not reset `current`, so later #URL
        // entries go into the last folder made.
        if (marker == "#folder") {
            const std::string name = HotlistValue(lines, i + 1, end, "name=");
            const std::string description = HotlistValue(lines, i + 1, end, "description=");
            current = tree.AddItem(nullptr, ImportFolderRecord(name, "Opera", "Opera", description));
            result.Folders.push_back(current);
        } else if (current) {
            const std::string title = HotlistValue(lines, i + 1, end, "name=");
            const std::string link = HotlistValue(lines, i + 1, end, "url=");
            std::string description = HotlistValue(lines, i + 1, end, "description=");
            if (description.empty())
                description = title;
            if (IsWebLink(link)) {
                tree.AddItem(current, ImportRecord(title, link, "Opera", description));
                ++result.Links;
            } else {
                result.LeftOut.Count(link);
            }
        }
        i = end - 1;
    }
    result.LogLine = std::to_string(result.Links) + " links imported from Opera HotList";
    return result;
}

bool ReadPageLinks(const std::string& path, bool onlyLinks, std::vector<TPageLink>& links, bool& prepared,
                   TErrorDetail& error, const std::atomic<bool>* stop, TLeftOutLinks* leftOut,
                   const TPageProgress& progress) {
    // The outputs are reset first, so on any return they describe only this page.
    links.clear();
    prepared = false;
    std::string page;
    if (!ReadImportFile(path, kMaxImportFileSize, page, error))
        return false;
    TResultParser parser;
    parser.OnlyLink = onlyLinks;
    // The parser passes over links that are not web links; each is counted once.
    std::set<std::string> notWeb;
    if (leftOut)
        parser.OnNotWebLink = [&](const std::string& link) {
            if (notWeb.insert(link).second)
                leftOut->Count(link);
        };
    // The parser reads straight from `page`, which must stay alive and unmodified while it runs.
    parser.PageData = page.data();
    parser.PageSize = page.size();
    // A page the parser cannot prepare is not an error: the call returns true with `prepared`
    // false, and AddPageLinks then adds nothing.
    if (!parser.Prepare())
        return true;
    prepared = true;
    // `stop` is checked before each link. Stopping keeps the links found so far and still returns
    // true.
    while ((!stop || !*stop) && parser.FindNext()) {
        if (progress)
            progress(parser.TokensRead(), parser.TokenCount());
        // Links that fail IsWebLink here are dropped without being counted in `leftOut`.
        if (!IsWebLink(parser.Link))
            continue;
        links.push_back({StripControlChars(parser.Link), StripControlChars(parser.Title),
                         StripControlChars(parser.Description)});
    }
    return true;
}

TImportResult AddPageLinks(TSessionTree& tree, const std::string& path, TImportKind kind,
                           const std::vector<TPageLink>& links, bool prepared, const TLeftOutLinks& leftOut) {
    TImportResult result;
    // Nothing prepared gives an Ok result with no folder and no log line.
    if (!prepared)
        return result;
    result.LeftOut = leftOut;
    const bool netscape = kind == TImportKind::Netscape;
    // completeBaseName keeps inner dots: "bookmarks.old.html" gives "bookmarks.old". An empty name
    // falls back to a fixed label.
    std::string name =
        StripControlChars(QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString());
    if (name.empty())
        name = netscape ? "Netscape bookmarks" : "HTML file";
    if (!links.empty()) {
        TSessionNode* folder =
            tree.AddItem(nullptr, ImportFolderRecord(name, kImported, netscape ? "Netscape" : "HTML"));
        result.Folders.push_back(folder);
        for (const TPageLink& l : links) {
            // Only HtmlWithDescriptions takes the parser's description; the other kinds repeat the
            // title.
            const std::string& description =
                kind == TImportKind::HtmlWithDescriptions ? l.Description : l.Title;
            tree.AddItem(folder, ImportRecord(l.Title, l.Link, "User", description));
            ++result.Links;
        }
    }
    const std::string named =
        links.empty() ? QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString() : name;
    result.LogLine = netscape
                         ? std::to_string(result.Links) + " links imported from NN Bookmarks (" + named + ")"
                         : std::to_string(result.Links) + " links imported from " + named;
    return result;
}

std::string DefaultImportSource(TImportKind kind, const std::string& home) {
    const QDir dir(QString::fromStdString(home));
    // Returns the first candidate, relative to `home`, that exists as a regular file; empty if
    // none does.
    auto firstFile = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (QFileInfo(dir.filePath(QLatin1String(name))).isFile())
                return dir.filePath(QLatin1String(name)).toStdString();
        return std::string();
    };
    switch (kind) {
    case TImportKind::Firefox:
        return FindFirefoxPlaces(home);
    case TImportKind::Chromium:
        return FindChromiumBookmarks(home);
    case TImportKind::Opera:
        // The hotlist of the Opera releases before 15.
        return firstFile({".opera/bookmarks.adr", ".opera/opera6.adr"});
    case TImportKind::Netscape:
        return firstFile({".netscape/bookmarks.html"});
    case TImportKind::IEFavorites:
        // A favourites folder copied over from Windows.
        return QFileInfo(dir.filePath(QStringLiteral("Favorites"))).isDir()
                   ? dir.filePath(QStringLiteral("Favorites")).toStdString()
                   : std::string();
    case TImportKind::HtmlWithDescriptions:
    case TImportKind::HtmlLinks:
        // Plain HTML pages have no usual location, so they get no default.
        break;
    }
    return {};
}

TImportResult ImportByKind(TSessionTree& tree, TImportKind kind, const std::string& path) {
    // The four kinds with their own importers return directly. The HTML and Netscape kinds fall
    // through to the page parser.
    switch (kind) {
    case TImportKind::IEFavorites:
        return ImportIEFavorites(tree, path);
    case TImportKind::Opera:
        return ImportOperaHotlist(tree, path);
    case TImportKind::Firefox:
        return ImportFirefoxBookmarks(tree, path);
    case TImportKind::Chromium:
        return ImportChromiumBookmarks(tree, path);
    case TImportKind::HtmlWithDescriptions:
    case TImportKind::HtmlLinks:
    case TImportKind::Netscape:
        break;
    }
    std::vector<TPageLink> links;
    bool prepared = false;
    TImportResult failed;
    TLeftOutLinks leftOut;
    // onlyLinks is set for every page kind except HtmlWithDescriptions. No stop flag or progress
    // callback is passed, so the read runs to the end.
    if (!ReadPageLinks(path, kind != TImportKind::HtmlWithDescriptions, links, prepared, failed.Error,
                       nullptr, &leftOut)) {
        failed.Ok = false;
        return failed;
    }
    return AddPageLinks(tree, path, kind, links, prepared, leftOut);
}

// ---- shared pieces ----

void TLeftOutLinks::Count(const std::string& link) {
    // Blank links, such as those of separators, are not counted anywhere.
    if (TrimControl(link).empty())
        return;
    // Each non-blank link lands in exactly one counter: file, mailto, javascript, or any other
    // scheme.
    const std::string scheme = LinkScheme(link);
    if (scheme == "file")
        ++Files;
    else if (scheme == "mailto")
        ++Mail;
    else if (scheme == "javascript")
        ++Scripts;
    else
        ++Other;
}

// Adds the four counters field by field.
void TLeftOutLinks::Add(const TLeftOutLinks& more) {
    Files += more.Files;
    Mail += more.Mail;
    Scripts += more.Scripts;
    Other += more.Other;
}

TEntryPRec ImportFolderRecord(const std::string& name, const std::string& package,
                              const std::string& category, const std::string& description) {
    TEntryPRec f;
    // The folder's name is stored in Keywords, which TBookmarkSink::target compares to find a
    // folder again.
    f.Keywords = name;
    f.Package = package;
    f.Category = category;
    f.Description = description;
    f.Date = TodayDayNumber();
    f.FolderReserved1 = f.FolderReserved2 = f.FolderReserved3 = " ";
    return f;
}

TEntryRec ImportRecord(const std::string& title, const std::string& link, const std::string& source,
                       const std::string& description, bool bareReserved) {
    TEntryRec r;
    r.Title = title;
    r.Link = link;
    r.Source = source;
    r.Description = description;
    r.Date = TodayDayNumber();
    r.Score = 100;
    r.Status = lsNew;
    // Without bareReserved each reserved text becomes a single blank; IE shortcuts keep the
    // defaults.
    if (!bareReserved)
        r.RecReserved1 = r.RecReserved2 = r.RecReserved3 = " ";
    return r;
}

bool ReadImportFile(const std::string& path, int64_t cap, std::string& bytes, TErrorDetail& error) {
    // Read by the file's size (never the cap reserved up front); pipes and devices are refused.
    if (!ReadWholeFile(path, bytes, error, cap)) {
        // Subject is overwritten with the path, so the message names the file whatever
        // ReadWholeFile put there.
        error.Subject = path;
        return false;
    }
    return true;
}

bool ReadImportFile(const std::string& path, int64_t cap, std::string& bytes, std::string& error) {
    TErrorDetail detail;
    // Same read; the detail is turned into its text for callers that want a string.
    if (!ReadImportFile(path, cap, bytes, detail)) {
        error = detail.Text();
        return false;
    }
    return true;
}

TBookmarkSink::TBookmarkSink(TSessionTree& tree, TImportResult& result, std::string category)
    : m_tree(tree), m_result(result), m_category(std::move(category)) {}

TBookmarkSink::TTarget& TBookmarkSink::target(const std::string& folderPath) {
    // Each path is looked up in the session once per sink; later bookmarks of that path reuse the
    // cached target.
    auto it = m_targets.find(folderPath);
    if (it != m_targets.end())
        return it->second;
    // The entry is made before the search. References into a std::map stay valid as more paths are
    // added.
    TTarget& t = m_targets[folderPath];
    // Only direct children of the root are searched, and the first folder whose Keywords equals
    // the path is taken.
    for (const auto& child : m_tree.Root()->Children()) {
        const TEntryPRec* f = child->Folder();
        if (!f || f->Keywords != folderPath)
            continue;
        t.Folder = child.get();
        // The links already in a reused folder seed its keys, so the same bookmark is not added a
        // second time.
        for (const auto& record : child->Children())
            if (const TEntryRec* r = record->Record())
                t.Keys.insert(DuplicateKey(r->Link));
        ++m_result.FoldersReused;
        return t;
    }
    // No matching folder: a new top-level folder named by the path is made and reported in
    // Folders.
    t.Folder = m_tree.AddItem(nullptr, ImportFolderRecord(folderPath, kImported, m_category));
    m_result.Folders.push_back(t.Folder);
    return t;
}

void TBookmarkSink::Add(const std::string& folderPath, const std::string& title, const std::string& link) {
    if (!IsWebLink(link)) {
        // Separators have no link and the "place:" queries are the browser's own views, not
        // bookmarks; bookmarklets and local files are told as left out.
        if (LinkScheme(link) != "place")
            m_result.LeftOut.Count(link);
        return;
    }
    TTarget& t = target(StripControlChars(folderPath));
    // A link whose DuplicateKey is already in the folder, whether from the session or earlier in
    // this import, is skipped without counting.
    if (!t.Keys.insert(DuplicateKey(link)).second)
        return;
    // A bookmark without a title is named by its link, and that name is also its description.
    const std::string name = StripControlChars(title.empty() ? link : title);
    m_tree.AddItem(t.Folder, ImportRecord(name, StripControlChars(link), m_category, name));
    ++m_result.Links;
}
