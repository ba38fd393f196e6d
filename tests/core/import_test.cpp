// SPDX-License-Identifier: GPL-3.0-or-later
// Imports: the recorded bookmark files of many producers, favourites folders, hotlists, link
// pages, Firefox's places database and Chromium's bookmarks file made here, and `questrel-cli import`.

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/maintenance/ImportUnit.h"
#include "core/session/SessionFile.h"
#include "core/shell/SafeText.h"

using namespace std::string_literals;

namespace {
// Builds a path below the recorded fixtures' bookmarks folder, e.g. sub "ieurl" gives
// "<fixtures>/bookmarks/ieurl". When FixturesDir() is empty it returns an empty string instead of
// "/bookmarks/...", and every caller first runs SKIP_WITHOUT_FIXTURES so that empty path is never
// imported.
std::string Bookmarks(const std::string& sub) {
    const std::string dir = FixturesDir();
    return dir.empty() ? std::string() : dir + "/bookmarks/" + sub;
}

// Must be the first statement of a fixture test: GTEST_SKIP() returns from the test body, so
// nothing after it runs when no fixtures directory is found.
#define SKIP_WITHOUT_FIXTURES()                                                                              \
    if (FixturesDir().empty())                                                                               \
    GTEST_SKIP() << "no recorded fixtures beside the checkout"

// Creates every missing parent directory first, so nested test paths such as "News/news.site.url"
// or "home/.mozilla/firefox/profiles.ini" can be written in one call.
void MakeFile(const std::string& path, const std::string& bytes) {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    WriteFileBytes(path, bytes);
}

// Collects the Keywords field of each folder the import reports, in the order the import reports
// them. The tests compare these as the folder names.
std::vector<std::string> FolderNames(const TImportResult& r) {
    std::vector<std::string> names;
    for (const TSessionNode* f : r.Folders)
        names.push_back(f->Folder()->Keywords);
    return names;
}

// Lists the titles of the folder's direct children in child order. Every child is expected to
// carry a Record.
std::vector<std::string> Titles(const TSessionNode* folder) {
    std::vector<std::string> titles;
    for (int i = 0; i < folder->ChildCount(); ++i)
        titles.push_back(folder->Child(i)->Record()->Title);
    return titles;
}

// A places database as current Firefox releases write it (the columns the import reads and
// their neighbours), with the roots and a few bookmarks.
class TPlacesFile {
public:
    // Each instance registers its connection under a fresh UUID name, so several instances (or
    // other tests) never share or replace one another's QSQLITE connection. Opening a path SQLite
    // does not know creates the file, which is why the caller only has to make the directory.
    explicit TPlacesFile(const std::string& path)
        : m_name(QUuid::createUuid().toString()),
          m_db(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name)) {
        m_db.setDatabaseName(QString::fromStdString(path));
        m_db.open();
        // Only id, url and title are filled by bookmark(); the other columns are present so the
        // table has the layout of a real places file.
        exec("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, rev_host "
             "LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, typed INTEGER "
             "DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER, guid TEXT, "
             "foreign_count INTEGER DEFAULT 0 NOT NULL, url_hash INTEGER DEFAULT 0 NOT NULL, description "
             "TEXT, "
             "preview_image_url TEXT, site_name TEXT, origin_id INTEGER)");
        // The type column holds 1 for a bookmark, 2 for a folder and 3 for a separator. fk points
        // at the moz_places row, and parent and position place the row in the tree.
        exec("CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, "
             "parent "
             "INTEGER, position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT, dateAdded "
             "INTEGER, lastModified INTEGER, guid TEXT, syncStatus INTEGER NOT NULL DEFAULT 0, "
             "syncChangeCounter INTEGER NOT NULL DEFAULT 1)");
        // Roots carry no titles in current releases.
        folder(1, 0, 0, "", "root________");
        // The five roots hang under id 1 with the fixed twelve-character Firefox root guids. The
        // test expects the folder names "Bookmarks Menu" and "Bookmarks Toolbar" rather than these
        // stored titles.
        folder(2, 1, 0, "menu", "menu________");
        folder(3, 1, 1, "toolbar", "toolbar_____");
        folder(4, 1, 2, "tags", "tags________");
        folder(5, 1, 3, "unfiled", "unfiled_____");
        folder(6, 1, 4, "mobile", "mobile______");
    }
    // m_db is reset to an empty handle before removeDatabase, because Qt warns and keeps the
    // connection while any QSqlDatabase object still refers to it.
    ~TPlacesFile() {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    void exec(const std::string& sql) {
        QSqlQuery q(m_db);
        EXPECT_TRUE(q.exec(QString::fromStdString(sql))) << sql;
    }
    // Inserts a type 2 row. Without a guid one is made from the id, e.g. id 10 gets "g10". Title
    // and guid are spliced verbatim between single quotes, so the values passed here hold no
    // quote.
    void folder(int id, int parent, int position, const std::string& title, const std::string& guid = {}) {
        exec("INSERT INTO moz_bookmarks (id, type, parent, position, title, guid) VALUES (" +
             std::to_string(id) + ", 2, " + std::to_string(parent) + ", " + std::to_string(position) + ", '" +
             title + "', '" + (guid.empty() ? "g" + std::to_string(id) : guid) + "')");
    }
    // Writes a moz_places row and a moz_bookmarks row with the same id, linked by fk. The place
    // title is "page " plus the bookmark title, so bookmark(22, 11, 0, "", url) stores the place
    // title "page ", which the test later expects as the fallback title. A type of 3 with an empty
    // url makes a separator.
    void bookmark(int id, int parent, int position, const std::string& title, const std::string& url,
                  int type = 1) {
        exec("INSERT INTO moz_places (id, url, title) VALUES (" + std::to_string(id) + ", '" + url +
             "', 'page " + title + "')");
        exec("INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, guid) VALUES (" +
             std::to_string(id) + ", " + std::to_string(type) + ", " + std::to_string(id) + ", " +
             std::to_string(parent) + ", " + std::to_string(position) + ", '" + title + "', 'g" +
             std::to_string(id) + "')");
    }
    QSqlDatabase& db() { return m_db; }

private:
    // Kept so the destructor can remove exactly this connection by name.
    QString m_name;
    QSqlDatabase m_db;
};
} // namespace

TEST(ImportFixtures, NetscapeFilesOfManyProducers) {
    SKIP_WITHOUT_FIXTURES();
    // Links the result parser returns: each once, web links only ("place:" queries dropped).
    const struct {
        const char* file;
        int records;
    } files[] = {{"cpan_Bookmarks4.7.html", 109},
                 {"cpan_Favorites.html", 144}, // "http://http.us.debian.org/..." is an ordinary link
                 {"cpan_iCab.Hotlist.html", 146},
                 {"cpan_mozilla.html", 212},
                 {"mozilla_bookmarks.preplaces.html", 8},
                 {"snbp_chromium_nested.htm", 18},
                 {"snbp_delicious.htm", 5},
                 {"snbp_firefox_nested.htm", 21},
                 {"snbp_google_bookmarks_nested.htm", 6},
                 {"snbp_internet_explorer_11_nested.htm", 27},
                 {"snbp_safari_folded.htm", 3},
                 {"snbp_scuttle.htm", 4},
                 {"zmyjs_bookmarks_2023_5_9.html", 21}};
    // A fresh tree for each file, because importing into a tree that already holds the same links
    // adds nothing (see the Firefox and Chromium re-imports below).
    for (const auto& f : files) {
        TSessionTree tree;
        const std::string path = Bookmarks("netscape/") + f.file;
        const TImportResult r = ImportByKind(tree, TImportKind::Netscape, path);
        ASSERT_TRUE(r.Ok) << f.file << ": " << r.Error.Text();
        ASSERT_EQ(r.Folders.size(), 1u) << f.file;
        const TSessionNode* folder = r.Folders[0];
        EXPECT_EQ(folder->ChildCount(), f.records) << f.file;
        // completeBaseName strips only the last suffix, e.g. "mozilla_bookmarks.preplaces.html"
        // names the folder "mozilla_bookmarks.preplaces".
        EXPECT_EQ(folder->Folder()->Keywords,
                  QFileInfo(QString::fromLatin1(f.file)).completeBaseName().toStdString());
        EXPECT_EQ(folder->Folder()->Category, "Netscape");
        EXPECT_EQ(folder->Folder()->Package, "Imported");
        // For example "cpan_Bookmarks4.7.html" must log "109 links imported from NN Bookmarks
        // (cpan_Bookmarks4.7)".
        EXPECT_EQ(r.LogLine, std::to_string(f.records) + " links imported from NN Bookmarks (" +
                                 folder->Folder()->Keywords + ")");
        // Every Netscape record gets the same fixed fields: description copied from the title,
        // Source "User", a single space in RecReserved1, score 100 and status lsNew.
        for (const auto& child : folder->Children()) {
            const TEntryRec& rec = *child->Record();
            EXPECT_EQ(rec.Description, rec.Title) << f.file;
            EXPECT_TRUE(IsWebLink(rec.Link)) << rec.Link.view();
            EXPECT_EQ(rec.Source, "User");
            EXPECT_EQ(rec.RecReserved1, " ");
            EXPECT_EQ(rec.Score, 100);
            EXPECT_EQ(rec.Status, lsNew);
        }
    }
    // A separate import checks that a non-ASCII title from that file arrives intact as UTF-8 text.
    TSessionTree tree;
    const TImportResult zh =
        ImportByKind(tree, TImportKind::Netscape, Bookmarks("netscape/zmyjs_bookmarks_2023_5_9.html"));
    EXPECT_EQ(zh.Folders[0]->Child(0)->Record()->Title, "百度贴吧——全球领先的中文社区");
}

TEST(ImportFixtures, LinkPagesWithAndWithoutDescriptions) {
    SKIP_WITHOUT_FIXTURES();
    TSessionTree tree;
    const std::string pocket = Bookmarks("html/calibr_pocket.html");
    // The HtmlLinks kind takes every web link of the page, with or without following text.
    const TImportResult links = ImportByKind(tree, TImportKind::HtmlLinks, pocket);
    ASSERT_EQ(links.Folders.size(), 1u);
    EXPECT_EQ(Titles(links.Folders[0]).size(), 5u);
    // The fifth title is Cyrillic text with Latin words, compared byte for byte.
    EXPECT_EQ(Titles(links.Folders[0])[4],
              "Аналитики: новый Nexus 7 получит Android 4.3 и Snapdragon S4 Pro");
    // For link pages the log line names the file's base name, without the "NN Bookmarks" prefix
    // the Netscape kind uses.
    EXPECT_EQ(links.LogLine, "5 links imported from calibr_pocket");
    // The category names the import kind, "HTML" here against "Netscape" and "Firefox" elsewhere.
    EXPECT_EQ(links.Folders[0]->Folder()->Category, "HTML");
    // With descriptions only the links followed by text count, and the text is their description.
    const TImportResult described = ImportByKind(tree, TImportKind::HtmlWithDescriptions, pocket);
    ASSERT_EQ(described.Folders.size(), 1u);
    ASSERT_EQ(described.Folders[0]->ChildCount(), 1);
    EXPECT_EQ(described.Folders[0]->Child(0)->Record()->Description, "Read Archive");
    // Relative links of a page are not web links.
    const TImportResult page =
        ImportByKind(tree, TImportKind::HtmlLinks, Bookmarks("html/awesomeselfhosted_search-engines.html"));
    // Links counts only what was imported: 36 on this page, with its relative links not among
    // them.
    EXPECT_EQ(page.Links, 36);
}

TEST(ImportFixtures, OperaHotlists) {
    SKIP_WITHOUT_FIXTURES();
    // Folders are listed in the order FolderNames returns them, so "Trash" before "Opera".
    const struct {
        const char* file;
        std::vector<std::string> folders;
        int links;
    } files[] = {{"cosimo_opera6.adr", {"Trash", "Opera"}, 9},
                 {"cosimo_opera-1150.adr", {"Trash", "Opera"}, 19},
                 {"cosimo_opera-1150-unix.adr", {"Trash", "Opera"}, 19},
                 // Its only link stands before any folder.
                 {"cosimo_rt75463.adr", {}, 0}};
    for (const auto& f : files) {
        TSessionTree tree;
        // Calls the Opera import directly rather than through ImportByKind.
        const TImportResult r = ImportOperaHotlist(tree, Bookmarks("opera/") + f.file);
        ASSERT_TRUE(r.Ok) << r.Error.Text();
        EXPECT_EQ(FolderNames(r), f.folders) << f.file;
        EXPECT_EQ(r.Links, f.links) << f.file;
        // Unlike an empty favourites folder, a hotlist with no links still logs "0 links imported
        // from Opera HotList".
        EXPECT_EQ(r.LogLine, std::to_string(f.links) + " links imported from Opera HotList");
    }
    TSessionTree tree;
    // The opera6 hotlist is imported again to inspect its second reported folder, "Opera".
    const TImportResult r = ImportOperaHotlist(tree, Bookmarks("opera/cosimo_opera6.adr"));
    const TEntryRec& first = *r.Folders[1]->Child(0)->Record();
    EXPECT_EQ(first.Title, "Download Opera");
    EXPECT_EQ(first.Link, "http://www.opera.com/download/");
    EXPECT_EQ(first.Description, "Download Opera") << "no DESCRIPTION: the title stands in";
    EXPECT_EQ(first.Source, "Opera");
}

TEST(ImportFixtures, FavouritesFolder) {
    SKIP_WITHOUT_FIXTURES();
    TSessionTree tree;
    // .url files lying directly in the favourites directory go into a single folder named "IE
    // favorites".
    const TImportResult r = ImportIEFavorites(tree, Bookmarks("ieurl"));
    ASSERT_EQ(FolderNames(r), std::vector<std::string>{"IE favorites"});
    // Titles are the shortcut file names without their ".url" suffix.
    EXPECT_EQ(Titles(r.Folders[0]), (std::vector<std::string>{"cdsync_Website", "happysolver_Homepage"}));
    EXPECT_EQ(r.Folders[0]->Child(1)->Record()->Link, "http://happysolver.sourceforge.net/");
    // Favourites leave RecReserved1 empty, where Netscape imports put a single space there.
    EXPECT_EQ(r.Folders[0]->Child(1)->Record()->RecReserved1, "");
    EXPECT_EQ(r.LogLine, "2 links imported from IE Favorites");
}

TEST(ImportFavourites, SubfoldersOddFilesAndLimits) {
    TempDir dir;
    // CRLF line endings must parse the same as the LF files beside it.
    MakeFile(dir.file("News/news.site.url"), "[InternetShortcut]\r\nURL=https://news.example/\r\n");
    // A shortcut without a URL key is still imported, with an empty link (checked below).
    MakeFile(dir.file("News/no key.url"), "[InternetShortcut]\nIconIndex=1\n");
    // A file: link is left out and counted in LeftOut.Files; it raises no warning.
    MakeFile(dir.file("News/local.url"), "[InternetShortcut]\nURL=file:///etc/passwd\n");
    // About 70 KiB of padding makes this shortcut too large to read. It becomes the single
    // FileTooLarge warning and is neither imported nor counted as left out.
    MakeFile(dir.file("News/huge.url"), "[InternetShortcut]\nURL=http://x/\n" + std::string(70 * 1024, ';'));
    // A subfolder with no shortcuts is still expected to produce a folder.
    QDir().mkpath(QString::fromStdString(dir.file("Empty")));
    TSessionTree tree;
    const TImportResult r = ImportIEFavorites(tree, dir.path());
    ASSERT_TRUE(r.Ok);
    // Only subfolders: no "IE favorites" folder; an empty one is still made.
    EXPECT_EQ(FolderNames(r), (std::vector<std::string>{"Empty", "News"}));
    const TSessionNode* news = r.Folders[1];
    EXPECT_EQ(Titles(news), (std::vector<std::string>{"news.site", "no key"}));
    EXPECT_EQ(news->Child(0)->Record()->Link, "https://news.example/");
    // Records in a subfolder take that subfolder's name as their Source.
    EXPECT_EQ(news->Child(0)->Record()->Source, "News");
    EXPECT_EQ(news->Child(1)->Record()->Link, "");
    ASSERT_EQ(r.Warnings.size(), 1u);
    EXPECT_NE(r.Warnings[0].Text().find("huge.url"), std::string::npos) << r.Warnings[0].Text();
    EXPECT_EQ(r.Warnings[0].Kind, TErrorKind::FileTooLarge);
    EXPECT_EQ(r.LeftOut.Files, 1) << "local.url is left out, not a broken file";
    EXPECT_EQ(r.LogLine, "2 links imported from IE Favorites");

    // An empty favourites directory yields no folder and no log line at all.
    TempDir empty;
    const TImportResult none = ImportIEFavorites(tree, empty.path());
    EXPECT_TRUE(none.Folders.empty());
    EXPECT_TRUE(none.LogLine.empty());
}

TEST(ImportHotlist, EntriesKeysAndOverlongLine) {
    TempDir dir;
    // The "Before" entry stands ahead of any #FOLDER and is expected to be dropped. "Work   stuff"
    // must come out with its run of spaces collapsed to "Work stuff", and the "-" separator line
    // between Two and Three does not end the folder.
    const std::string hotlist = "Opera Hotlist version 2.0\n\n#URL\n\tNAME=Before\n\tURL=http://before/\n\n"
                                "#FOLDER\n\tNAME=Work   stuff\n\tDESCRIPTION=Daily\n\n"
                                "#URL\n\tNAME=One\n\tURL=http://one/\n\tDESCRIPTION=first\n\n"
                                "#URL\n\tNAME=Two\n\tURL=http://two/\n\n-\n\n"
                                "#URL\n\tNAME=Three\n\tURL=http://three/\n";
    MakeFile(dir.file("h.adr"), hotlist);
    TSessionTree tree;
    const TImportResult r = ImportOperaHotlist(tree, dir.file("h.adr"));
    ASSERT_TRUE(r.Ok);
    ASSERT_EQ(FolderNames(r), std::vector<std::string>{"Work stuff"});
    EXPECT_EQ(r.Folders[0]->Folder()->Description, "Daily");
    EXPECT_EQ(Titles(r.Folders[0]), (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_EQ(r.Folders[0]->Child(0)->Record()->Description, "first");
    // Two has no DESCRIPTION of its own, so its title stands in; Three's keys must not leak into
    // it.
    EXPECT_EQ(r.Folders[0]->Child(1)->Record()->Description, "Two")
        << "a key is not taken from the next entry";

    // The appended entry's NAME line is 1024*1024+1 bytes, one byte over a MiB, which is expected
    // to fail as LineTooLong.
    MakeFile(dir.file("long.adr"),
             hotlist + "#URL\n\tNAME=" + std::string(1024 * 1024 + 1, 'x') + "\n\tURL=http://x/\n");
    TSessionTree partial;
    const TImportResult failed = ImportOperaHotlist(partial, dir.file("long.adr"));
    EXPECT_FALSE(failed.Ok);
    EXPECT_EQ(failed.Error.Kind, TErrorKind::LineTooLong);
    EXPECT_EQ(failed.Error.Subject, dir.file("long.adr"));
    // The three links are One, Two and Three from the shared hotlist text; Before was never
    // imported.
    EXPECT_EQ(failed.Links, 3) << "the links read before the long line";
    EXPECT_EQ(partial.Count(), 4) << "what was read before stays";
}

TEST(ImportHtml, EmptyPagesAndUnusualBytes) {
    TempDir dir;
    MakeFile(dir.file("none.html"), "<html><body><p>no links at all</p></body></html>");
    MakeFile(dir.file("tiny.html"), "<a>");
    // The s suffix makes a std::string that keeps the embedded \0 bytes; a plain literal would
    // stop at the first one.
    MakeFile(dir.file("odd.html"), "<html><body><a href=\"http://a.example/\xff\xfe\">T\xe9l\0e</a> text\0 "
                                   "<a href=\"javascript:alert(1)\">js</a></body></html>"s);
    TSessionTree tree;
    // A page without links produces no folder, yet still logs "0 links imported from" followed by
    // the full path.
    const TImportResult none = ImportByKind(tree, TImportKind::HtmlWithDescriptions, dir.file("none.html"));
    EXPECT_TRUE(none.Folders.empty());
    EXPECT_EQ(none.LogLine, "0 links imported from " + dir.file("none.html"));
    // A lone "<a>" read as Netscape yields an empty log line.
    EXPECT_TRUE(ImportByKind(tree, TImportKind::Netscape, dir.file("tiny.html")).LogLine.empty());

    const TImportResult odd = ImportByKind(tree, TImportKind::HtmlLinks, dir.file("odd.html"));
    ASSERT_EQ(odd.Folders.size(), 1u);
    // Only the http link is kept; the javascript: link is left out.
    ASSERT_EQ(odd.Folders[0]->ChildCount(), 1);
    const TEntryRec& r = *odd.Folders[0]->Child(0)->Record();
    // Only the first 17 bytes are pinned, i.e. the scheme and host part, so any handling of the
    // trailing raw bytes passes.
    EXPECT_EQ(r.Link.substr(0, 17), "http://a.example/");
    // The NUL byte inside the anchor text must not reach the title.
    EXPECT_EQ(r.Title.find('\0'), std::string::npos);

    // A nonexistent file fails with NotFound and names the path as its Subject.
    const TImportResult missing = ImportByKind(tree, TImportKind::HtmlLinks, dir.file("absent.html"));
    EXPECT_FALSE(missing.Ok);
    EXPECT_EQ(missing.Error.Kind, TErrorKind::NotFound);
    EXPECT_EQ(missing.Error.Subject, dir.file("absent.html"));
}

// Links that are not web links are left out by every import and counted by kind, for the
// message that tells the user.
TEST(ImportLeftOut, NonWebLinksAreCountedByKind) {
    TempDir dir;
    MakeFile(dir.file("fav/a.url"), "[InternetShortcut]\nURL=mailto:me@example.org\n");
    MakeFile(dir.file("fav/b.url"), "[InternetShortcut]\nURL=https://ok.example/\n");
    MakeFile(dir.file("fav/c.url"), "[InternetShortcut]\nURL=file:///home/me/notes.txt\n");
    // In the hotlist the javascript: link counts under Scripts and the news: link under Other.
    MakeFile(dir.file("h.adr"), "Opera Hotlist version 2.0\n#FOLDER\n\tNAME=F\n\n"
                                "#URL\n\tNAME=Js\n\tURL=javascript:void(0)\n\n"
                                "#URL\n\tNAME=Web\n\tURL=http://web.example/\n\n"
                                "#URL\n\tNAME=News\n\tURL=news:comp.lang.c\n\n");
    // Expected page counts: three web links (one, two and the ftp one), two file links because the
    // repeated y.html counts once, one mail link in spite of the upper-case MAILTO scheme, and one
    // script. Each web link is followed by text, so the descriptions kind keeps all three too.
    const std::string page = "<html><body><p>Links</p>"
                             "<a href=\"http://one.example/\">One</a> the first site<br>"
                             "<a href=\"file:///tmp/x.html\">Local</a> "
                             "<a href=\"MAILTO:someone@example.org\">Mail</a> "
                             "<a href=\"javascript:alert(1)\">Script</a> "
                             "<a href=\"file:///tmp/y.html\">Local 2</a> "
                             "<a href=\"file:///tmp/y.html\">Local 2 again</a> "
                             "<a href=\"https://two.example/\">Two</a> the second site<br>"
                             "<a href=\"ftp://three.example/\">Three</a> the third site<br>"
                             "</body></html>";
    MakeFile(dir.file("page.html"), page);
    // The javascript: bookmarklet is counted under Scripts; the https link is imported.
    MakeFile(dir.file("Bookmarks"), R"json({"roots":{"bookmark_bar":{"name":"Bar","type":"folder","children":[
        {"name":"Let","type":"url","url":"javascript:go()"},
        {"name":"Web","type":"url","url":"https://web.example/"}]}},"version":1})json");
    // Expected imported links, then the left-out counts for files, mail, scripts and other
    // schemes.
    struct Case {
        TImportKind kind;
        std::string path;
        int links, files, mail, scripts, other;
    };
    // Favourites are reached through ImportByKind here too, with a directory as the path.
    for (const Case& c : {Case{TImportKind::IEFavorites, dir.file("fav"), 1, 1, 1, 0, 0},
                          Case{TImportKind::Opera, dir.file("h.adr"), 1, 0, 0, 1, 1},
                          Case{TImportKind::HtmlWithDescriptions, dir.file("page.html"), 3, 2, 1, 1, 0},
                          Case{TImportKind::Netscape, dir.file("page.html"), 3, 2, 1, 1, 0},
                          Case{TImportKind::Chromium, dir.file("Bookmarks"), 1, 0, 0, 1, 0}}) {
        TSessionTree tree;
        const TImportResult r = ImportByKind(tree, c.kind, c.path);
        ASSERT_TRUE(r.Ok) << c.path << ": " << r.Error.Text();
        EXPECT_EQ(r.Links, c.links) << c.path;
        EXPECT_EQ(r.LeftOut.Files, c.files) << c.path;
        EXPECT_EQ(r.LeftOut.Mail, c.mail) << c.path;
        EXPECT_EQ(r.LeftOut.Scripts, c.scripts) << c.path;
        EXPECT_EQ(r.LeftOut.Other, c.other) << c.path;
        // Left-out links are reported only in the counts, never as warnings.
        EXPECT_TRUE(r.Warnings.empty()) << c.path;
    }

    // The reading of a page tells its progress after each link, up to the whole page.
    std::vector<std::pair<size_t, size_t>> steps;
    std::vector<TPageLink> links;
    bool prepared = false;
    TErrorDetail error;
    // The callback receives (read, total) pairs. The page has three web links, and the test
    // expects three calls whose read value rises strictly and never exceeds total.
    ASSERT_TRUE(ReadPageLinks(dir.file("page.html"), true, links, prepared, error, nullptr, nullptr,
                              [&](size_t read, size_t total) { steps.emplace_back(read, total); }));
    ASSERT_EQ(steps.size(), 3u) << "one step per link";
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_LE(steps[i].first, steps[i].second);
        if (i > 0) {
            EXPECT_GT(steps[i].first, steps[i - 1].first);
        }
    }
}

TEST(ImportBrowsers, FirefoxPlacesKeepFoldersAndSkipTagsQueriesAndSeparators) {
    TempDir dir;
    const std::string places = dir.file("profile/places.sqlite");
    // The profile directory must exist before TPlacesFile opens the file, since SQLite creates the
    // file but not its directories.
    QDir().mkpath(QString::fromStdString(dir.file("profile")));
    TPlacesFile db(places);
    // Dev sits in the toolbar root (3) and Rust in Dev. The place: query, the type 3 separator and
    // everything in the tag folder under root 4 are all expected to be skipped.
    db.folder(10, 3, 0, "Dev");
    db.folder(11, 10, 1, "Rust");
    db.bookmark(20, 3, 1, "Почта", "https://mail.example/");
    db.bookmark(21, 10, 0, "Qt", "https://doc.qt.io/");
    db.bookmark(22, 11, 0, "", "https://www.rust-lang.org/");
    db.bookmark(23, 10, 2, "Recent", "place:sort=8&maxResults=10");
    db.bookmark(24, 10, 3, "", "", 3);
    db.bookmark(25, 2, 0, "Menu link", "http://menu.example/?a=1&b=2");
    db.folder(12, 4, 0, "rust-tag");
    db.bookmark(26, 12, 0, "tagged", "https://tagged.example/");
    // A running Firefox holds the database locked: the import reads a copy.
    db.exec("PRAGMA locking_mode=EXCLUSIVE");
    // The exclusive write transaction stays open during the import and is committed only
    // afterwards, so the import has to cope with the locked file.
    db.exec("BEGIN EXCLUSIVE");
    db.exec("UPDATE moz_bookmarks SET lastModified = 1");

    TSessionTree tree;
    const TImportResult r = ImportFirefoxBookmarks(tree, places);
    db.exec("COMMIT");
    ASSERT_TRUE(r.Ok) << r.Error.Text();
    // Folder names join the root's label and its subfolders with " / ". The expected order puts
    // the menu first, then the toolbar's subfolders, then the toolbar's own links.
    EXPECT_EQ(FolderNames(r),
              (std::vector<std::string>{"Bookmarks Menu", "Bookmarks Toolbar / Dev",
                                        "Bookmarks Toolbar / Dev / Rust", "Bookmarks Toolbar"}));
    EXPECT_EQ(Titles(r.Folders[1]), std::vector<std::string>{"Qt"});
    EXPECT_EQ(Titles(r.Folders[2]), std::vector<std::string>{"page "})
        << "a bookmark without title takes its page's";
    EXPECT_EQ(Titles(r.Folders[3]), std::vector<std::string>{"Почта"});
    EXPECT_EQ(r.Folders[0]->Child(0)->Record()->Link, "http://menu.example/?a=1&b=2");
    EXPECT_EQ(r.Folders[0]->Folder()->Category, "Firefox");
    // The four links are bookmarks 20, 21, 22 and 25; the query, the separator and the tagged link
    // are not counted.
    EXPECT_EQ(r.Links, 4);

    // Importing again adds nothing: the folders are found by name and their links by key.
    const TImportResult again = ImportFirefoxBookmarks(tree, places);
    EXPECT_TRUE(again.Folders.empty());
    EXPECT_EQ(again.FoldersReused, 4);
    EXPECT_EQ(again.Links, 0);
    // The second pass reuses all four folders, so the tree still holds four.
    EXPECT_EQ(tree.FolderCount(), 4);

    // A text file that is not SQLite must fail rather than import nothing.
    MakeFile(dir.file("bad.sqlite"), "not a database at all, just text that is long enough");
    EXPECT_FALSE(ImportFirefoxBookmarks(tree, dir.file("bad.sqlite")).Ok);
    EXPECT_FALSE(ImportFirefoxBookmarks(tree, dir.file("absent.sqlite")).Ok);

    // The default profile is found through profiles.ini.
    MakeFile(dir.file("home/.mozilla/firefox/profiles.ini"),
             "[Profile0]\nName=default\nIsRelative=1\nPath=abc.default\nDefault=1\n");
    // The content does not matter here; the lookup only returns the path.
    MakeFile(dir.file("home/.mozilla/firefox/abc.default/places.sqlite"), "x");
    MakeFile(dir.file("home/.mozilla/firefox/zzz.other/places.sqlite"), "x");
    EXPECT_EQ(FindFirefoxPlaces(dir.file("home")),
              dir.file("home/.mozilla/firefox/abc.default/places.sqlite"));
    // A home without a Firefox profile directory gives an empty string.
    EXPECT_EQ(FindFirefoxPlaces(dir.file("nohome")), "");
}

TEST(ImportBrowsers, ChromiumBookmarksFile) {
    TempDir dir;
    // The "synced" root has no children and is expected to yield no folder.
    const std::string json = R"json({"checksum":"0","roots":{
        "bookmark_bar":{"children":[
            {"name":"Dev","type":"folder","children":[
                {"name":"Rust","type":"folder","children":[{"name":"Rust","type":"url","url":"https://www.rust-lang.org/"}]},
                {"name":"Bookmarklet","type":"url","url":"javascript:void(0)"},
                {"name":"Qt","type":"url","url":"https://doc.qt.io/"}]},
            {"name":"Новости","type":"url","url":"https://news.example/"}],
            "name":"Bookmarks bar","type":"folder"},
        "other":{"children":[{"name":"Later","type":"url","url":"http://later.example/"}],"name":"Other bookmarks","type":"folder"},
        "synced":{"children":[],"name":"Mobile bookmarks","type":"folder"}},"version":1})json";
    // Placed where FindChromiumBookmarks is expected to find it under the given home.
    MakeFile(dir.file("home/.config/google-chrome/Default/Bookmarks"), json);
    const std::string path = FindChromiumBookmarks(dir.file("home"));
    ASSERT_EQ(path, dir.file("home/.config/google-chrome/Default/Bookmarks"));
    TSessionTree tree;
    const TImportResult r = ImportChromiumBookmarks(tree, path);
    ASSERT_TRUE(r.Ok) << r.Error.Text();
    // The expected order puts the deepest folder first: Rust, then Dev, then the bar itself, then
    // "Other bookmarks".
    EXPECT_EQ(FolderNames(r), (std::vector<std::string>{"Bookmarks bar / Dev / Rust", "Bookmarks bar / Dev",
                                                        "Bookmarks bar", "Other bookmarks"}));
    EXPECT_EQ(Titles(r.Folders[2]), std::vector<std::string>{"Новости"});
    // The four links are Rust, Qt, the news link and Later; the javascript: bookmarklet is left
    // out.
    EXPECT_EQ(r.Links, 4);
    EXPECT_EQ(r.Folders[0]->Child(0)->Record()->Source, "Chromium");
    // Importing the same file again into the same tree adds no links.
    EXPECT_EQ(ImportChromiumBookmarks(tree, path).Links, 0);

    // Truncated JSON must fail the import.
    MakeFile(dir.file("broken"), "{\"roots\": ");
    EXPECT_FALSE(ImportChromiumBookmarks(tree, dir.file("broken")).Ok);
}

TEST(CliImport, AppendsToTheSessionAndTellsTheCounts) {
    TempDir dir;
    MakeFile(dir.file("links.html"), "<html><body><a href=\"http://a.example/\">A</a> about a "
                                     "<a href=\"http://b.example/\">B</a> about b</body></html>");
    const std::string session = dir.file("out.vns");
    // With --json the command prints a JSON object of counts rather than the one-line summary.
    CliResult r = RunCli({"import", "html", dir.file("links.html"), "--session", session, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject counts = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    EXPECT_EQ(counts[QStringLiteral("format")].toInt(), 1);
    // The folders made, in the shape every command prints them.
    const QJsonArray folders = counts[QStringLiteral("folders")].toArray();
    ASSERT_EQ(folders.size(), 1) << r.out;
    const QJsonArray records = folders[0].toObject()[QStringLiteral("records")].toArray();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].toObject()[QStringLiteral("Link")].toString(), QStringLiteral("http://a.example/"));
    // Status is printed as the word "new" in the JSON shape.
    EXPECT_EQ(records[0].toObject()[QStringLiteral("Status")].toString(), QStringLiteral("new"));
    EXPECT_EQ(counts[QStringLiteral("recordsAdded")].toInt(), 2);
    EXPECT_EQ(counts[QStringLiteral("foldersReused")].toInt(), 0);
    // A second run appends to the existing session: another folder with the same two records,
    // reported as plain text.
    r = RunCli({"import", "html-links", dir.file("links.html"), "--session", session});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "1 folder, 2 records imported\n");
    TSessionTree tree;
    ASSERT_TRUE(LoadSessionFile(session, tree));
    EXPECT_EQ(tree.FolderCount(), 2);
    // The first folder comes from the "html" run, whose records took the text after each link as
    // their description.
    EXPECT_EQ(tree.Root()->Child(0)->Child(0)->Record()->Description, "about a");

    MakeFile(dir.file("bad.json"), "[1,2");
    // Exit code 1 is expected for an import that fails: unreadable JSON, an absent file, a file
    // given where favourites expect a directory, or a session path that is the input file itself.
    // Exit code 2 is expected for usage errors: an unknown kind, or no --session.
    const struct {
        std::vector<std::string> args;
        int exit;
    } cases[] = {{{"import", "chromium", dir.file("bad.json"), "--session", dir.file("never.vns")}, 1},
                 {{"import", "netscape", dir.file("absent.html"), "--session", session}, 1},
                 {{"import", "ieurl", dir.file("links.html"), "--session", session}, 1},
                 {{"import", "html", dir.file("links.html"), "--session", dir.file("links.html")}, 1},
                 {{"import", "gopher", dir.file("links.html"), "--session", session}, 2},
                 {{"import", "html", dir.file("links.html")}, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(RunCli(c.args).exitCode, c.exit) << c.args[1] << " " << c.args[2];
    // The failed Chromium import must not leave a session file behind.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.file("never.vns"))));
}
