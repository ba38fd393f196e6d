// SPDX-License-Identifier: GPL-3.0-or-later
// Bookmarks of today's browsers: the places database of Firefox and the bookmarks file of the
// Chromium family.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <map>
#include <vector>

#include "core/maintenance/ImportCommon.h"
#include "core/maintenance/ImportUnit.h"
#include "core/maintenance/JsonScan.h"

namespace {
// Joins folder names into the path given to the sink, e.g. "Bookmarks Menu / Work / Tools".
const char* const kPathSeparator = " / ";

// ---- Firefox ----

struct TPlace {
    // Id and Parent are moz_bookmarks ids. Url is empty for folders and separators, because the
    // LEFT JOIN finds no place for them.
    int64_t Id = 0;
    int Type = 0; // 1 bookmark, 2 folder, 3 separator
    int64_t Parent = 0;
    std::string Title;
    std::string Guid;
    std::string Url;
};

// Names of the roots, which current releases store without a title.
std::string RootName(const TPlace& p) {
    // Used only for folders directly under the root; an unknown guid falls back to the stored
    // title.
    static const std::map<std::string, std::string> names = {{"menu________", "Bookmarks Menu"},
                                                             {"toolbar_____", "Bookmarks Toolbar"},
                                                             {"unfiled_____", "Other Bookmarks"},
                                                             {"mobile______", "Mobile Bookmarks"}};
    const auto it = names.find(p.Guid);
    return it != names.end() ? it->second : p.Title;
}

class TPlacesReader {
public:
    TPlacesReader(TBookmarkSink& sink) : m_sink(sink) {}

    bool Read(const QString& databasePath, std::string& error) {
        // The connection name is unique per call, so repeated imports never share a QSqlDatabase
        // connection. The inner block destroys `db` before removeDatabase, which Qt expects.
        const QString connection = QStringLiteral("questrel-import-") + QUuid::createUuid().toString();
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(databasePath);
            if (!db.open()) {
                error = db.lastError().text().toStdString();
            } else {
                ok = load(db, error);
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(connection);
        // The walk runs after the database is closed and uses only the in-memory map, so a failed
        // load adds nothing to the tree.
        if (ok)
            walk(m_rootId, std::string(), 0);
        return ok;
    }

private:
    bool load(QSqlDatabase& db, std::string& error) {
        QSqlQuery q(db);
        // Older schemas have no guid column; an empty literal takes its place so the column
        // indexes stay the same. Root detection then relies on Parent == 0, and the tags folder is
        // not recognised.
        const bool hasGuid = db.record(QStringLiteral("moz_bookmarks")).contains(QStringLiteral("guid"));
        // Ordering by parent and then position puts each folder's children in the browser's order.
        const QString sql = QStringLiteral("SELECT b.id, b.type, b.parent, b.title, %1, p.url, p.title "
                                           "FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk "
                                           "ORDER BY b.parent, b.position, b.id")
                                .arg(hasGuid ? QStringLiteral("b.guid") : QStringLiteral("''"));
        if (!q.exec(sql)) {
            error = "not a Firefox places database (" + q.lastError().text().toStdString() + ")";
            return false;
        }
        bool rootFound = false;
        while (q.next()) {
            TPlace p;
            p.Id = q.value(0).toLongLong();
            p.Type = q.value(1).toInt();
            p.Parent = q.value(2).toLongLong();
            p.Title = q.value(3).toString().toStdString();
            p.Guid = q.value(4).toString().toStdString();
            p.Url = q.value(5).toString().toStdString();
            // A bookmark with no title of its own takes the page title from moz_places.
            if (p.Title.empty())
                p.Title = q.value(6).toString().toStdString();
            // If several rows qualify as the root, the last one read wins.
            if (p.Parent == 0 || p.Guid == "root________") {
                m_rootId = p.Id;
                rootFound = true;
            }
            m_children[p.Parent].push_back(std::move(p));
        }
        if (!rootFound)
            error = "the database holds no bookmarks root";
        return rootFound;
    }

    // The depth cap of 64 ends the walk on cycles or very deep nesting. Separators and the tags
    // folder are not followed, and a bookmark placed directly under the root gets an empty path.
    void walk(int64_t folderId, const std::string& path, int depth) {
        const auto it = m_children.find(folderId);
        if (it == m_children.end() || depth > 64)
            return;
        for (const TPlace& p : it->second) {
            if (p.Type == 1) {
                m_sink.Add(path, p.Title, p.Url);
            } else if (p.Type == 2 && p.Guid != "tags________") {
                const std::string name = depth == 0 ? RootName(p) : p.Title;
                walk(p.Id, path.empty() ? name : path + kPathSeparator + name, depth + 1);
            }
        }
    }

    TBookmarkSink& m_sink;
    // Stays -1 until load finds a root.
    int64_t m_rootId = -1;
    std::map<int64_t, std::vector<TPlace>> m_children;
};

// ---- Chromium ----

// A bookmark or folder of the file, its children left where they are: the name that heads a
// folder's path comes after them in the file, so they are walked once the node is read.
struct TChromiumNode {
    std::string Type, Name, Url;
    // npos means no children array was seen, and WalkChromiumChildren then returns at once.
    size_t Children = std::string::npos;
};

// The children array is only located and skipped, so keys that come after it, such as "name", are
// still read. Unknown keys and values that are not strings are skipped.
bool ReadChromiumNode(TJsonScan& scan, TChromiumNode& node) {
    return scan.Object([&](const std::string& key, TJsonScan& value) {
        if (key == "children" && value.Peek() == '[') {
            node.Children = value.Pos();
            value.Skip();
        } else if (key == "type" && value.Peek() == '"') {
            value.String(node.Type);
        } else if (key == "name" && value.Peek() == '"') {
            value.String(node.Name);
        } else if (key == "url" && value.Peek() == '"') {
            value.String(node.Url);
        } else {
            value.Skip();
        }
    });
}

// Scanning starts again at the stored position of the array, so each level reads the text in
// place. Elements that are not objects are skipped, and only "url" and "folder" types are used.
void WalkChromiumChildren(std::string_view text, size_t children, const std::string& path,
                          TBookmarkSink& sink, int depth) {
    if (depth > 64 || children == std::string::npos)
        return;
    TJsonScan scan(text, children);
    scan.Array([&](TJsonScan& element) {
        TChromiumNode child;
        if (element.Peek() != '{' || !ReadChromiumNode(element, child))
            return (void)element.Skip();
        if (child.Type == "url")
            sink.Add(path, child.Name, child.Url);
        else if (child.Type == "folder")
            WalkChromiumChildren(text, child.Children, path + kPathSeparator + child.Name, sink, depth + 1);
    });
}

// Where each of the roots' nodes starts, by name; empty when the text has no roots object.
std::map<std::string, size_t> ChromiumRoots(std::string_view text) {
    std::map<std::string, size_t> roots;
    TJsonScan scan(text);
    scan.Object([&](const std::string& key, TJsonScan& value) {
        if (key != "roots" || value.Peek() != '{') {
            value.Skip();
            return;
        }
        // If "roots" appears more than once, only the last occurrence counts.
        roots.clear();
        value.Object([&](const std::string& name, TJsonScan& root) {
            if (root.Peek() == '{')
                roots[name] = root.Pos();
            root.Skip();
        });
    });
    return roots;
}
} // namespace

// The QTemporaryDir and the copy inside it are removed when `copy` goes out of scope, on every
// return.
TImportResult ImportFirefoxBookmarks(TSessionTree& tree, const std::string& placesPath) {
    TImportResult result;
    // Read from a copy: a running Firefox keeps the database locked and its latest changes in the
    // write-ahead log beside it.
    QTemporaryDir copy;
    const QString source = QString::fromStdString(placesPath);
    const QString target = copy.filePath(QStringLiteral("places.sqlite"));
    if (!QFileInfo(source).isFile() || !copy.isValid() || !QFile::copy(source, target)) {
        result.Ok = false;
        result.Error = {
            QFileInfo(source).isFile() ? TErrorKind::Unreadable : TErrorKind::NotFound, {}, placesPath};
        return result;
    }
    // A failed copy of the write-ahead log is ignored; the copy is then read without the latest
    // changes.
    if (QFileInfo::exists(source + QStringLiteral("-wal")))
        QFile::copy(source + QStringLiteral("-wal"), target + QStringLiteral("-wal"));
    TBookmarkSink sink(tree, result, "Firefox");
    TPlacesReader reader(sink);
    std::string error;
    if (!reader.Read(target, error)) {
        result.Ok = false;
        result.Error = {TErrorKind::NotBookmarksFile, error, placesPath};
        return result;
    }
    result.LogLine =
        std::to_string(result.Links) + " links imported from Firefox bookmarks (" + placesPath + ")";
    return result;
}

TImportResult ImportChromiumBookmarks(TSessionTree& tree, const std::string& bookmarksPath) {
    TImportResult result;
    std::string bytes;
    if (!ReadImportFile(bookmarksPath, kMaxImportFileSize, bytes, result.Error)) {
        result.Ok = false;
        return result;
    }
    // Walked in place, never made a tree: the memory stays near the file's own size.
    const std::map<std::string, size_t> roots =
        TJsonScan::IsValidDocument(bytes) ? ChromiumRoots(bytes) : std::map<std::string, size_t>{};
    if (roots.empty()) {
        result.Ok = false;
        result.Error = {TErrorKind::NotBookmarksFile, {}, bookmarksPath};
        return result;
    }
    TBookmarkSink sink(tree, result, "Chromium");
    // Only these three roots are read, in this order; any other root name is ignored. Each root's
    // own name heads the path of its links.
    for (const char* key : {"bookmark_bar", "other", "synced"}) {
        const auto root = roots.find(key);
        if (root == roots.end())
            continue;
        TJsonScan scan(bytes, root->second);
        TChromiumNode node;
        if (ReadChromiumNode(scan, node))
            WalkChromiumChildren(bytes, node.Children, node.Name, sink, 0);
    }
    result.LogLine =
        std::to_string(result.Links) + " links imported from Chromium bookmarks (" + bookmarksPath + ")";
    return result;
}

// Candidates in order: each Install group's Default profile, with later groups inserted ahead of
// earlier ones; then the profile marked Default=1, placed right after the first candidate; then
// the other profiles; then every subfolder by name. The first one holding places.sqlite wins, so
// duplicates do no harm.
std::string FindFirefoxPlaces(const std::string& home) {
    const QDir base(QString::fromStdString(home) + QStringLiteral("/.mozilla/firefox"));
    const QString ini = base.filePath(QStringLiteral("profiles.ini"));
    std::vector<QString> candidates;
    if (QFileInfo::exists(ini)) {
        QSettings profiles(ini, QSettings::IniFormat);
        // The profile an installation uses comes first, then the one marked default, then the rest.
        for (const QString& group : profiles.childGroups()) {
            if (group.startsWith(QLatin1String("Install")))
                candidates.insert(candidates.begin(),
                                  profiles.value(group + QStringLiteral("/Default")).toString());
        }
        for (const QString& group : profiles.childGroups()) {
            if (!group.startsWith(QLatin1String("Profile")))
                continue;
            const QString path = profiles.value(group + QStringLiteral("/Path")).toString();
            if (profiles.value(group + QStringLiteral("/Default")).toString() == QLatin1String("1"))
                candidates.insert(candidates.begin() + (candidates.empty() ? 0 : 1), path);
            else
                candidates.push_back(path);
        }
    }
    for (const QString& dir : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        candidates.push_back(dir);
    for (const QString& c : candidates) {
        if (c.isEmpty())
            continue;
        // QDir::filePath returns an absolute profile path unchanged and puts a relative one under
        // the Firefox folder.
        const QString places = QDir(base.filePath(c)).filePath(QStringLiteral("places.sqlite"));
        if (QFileInfo(places).isFile())
            return places.toStdString();
    }
    return {};
}

std::string FindChromiumBookmarks(const std::string& home) {
    // Only the Default profile of each browser is checked, in this fixed order, and the first
    // existing file wins.
    for (const char* browser : {"chromium", "google-chrome", "BraveSoftware/Brave-Browser", "vivaldi"}) {
        const QString path = QString::fromStdString(home) + QStringLiteral("/.config/") +
                             QLatin1String(browser) + QStringLiteral("/Default/Bookmarks");
        if (QFileInfo(path).isFile())
            return path.toStdString();
    }
    return {};
}
