// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Imports of links kept by other programs into the session: a folder of ".url" favourites, an
// Opera hotlist, the links of an HTML file (with or without descriptions), a Netscape bookmark
// file, and the bookmarks of Firefox and of the Chromium family. Each adds folders at the top
// level of the session tree and records inside them, and says what to write to the log.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "core/session/SessionTree.h"
#include "core/shell/ErrorDetail.h"

// Links an import left out because they are not web links (http, https, ftp), by kind.
struct TLeftOutLinks {
    int Files = 0;   // file:
    int Mail = 0;    // mailto:
    int Scripts = 0; // javascript:
    int Other = 0;   // any other scheme, or a link relative to a page the import does not know
    int Total() const { return Files + Mail + Scripts + Other; }
    // Counts `link` by its scheme; an empty link is no link and is not counted.
    void Count(const std::string& link);
    void Add(const TLeftOutLinks& more);
};

struct TImportResult {
    // False: the import failed (Error says why); what was added before the failure stays.
    bool Ok = true;
    TErrorDetail Error;
    // Files passed over (each names the file and why); the import went on without them.
    std::vector<TErrorDetail> Warnings;
    std::vector<TSessionNode*> Folders; // folders made, in order
    int FoldersReused = 0;              // folders already in the session that took new records
    int Links = 0;                      // records added
    TLeftOutLinks LeftOut;              // links not added since they are not web links
    std::string LogLine;                // the information line to write; empty: none
};

enum class TImportKind { IEFavorites, Opera, HtmlWithDescriptions, HtmlLinks, Netscape, Firefox, Chromium };

// Limits of what an import reads.
constexpr int64_t kMaxUrlFileSize = 64 * 1024;
constexpr size_t kMaxHotlistLine = 1024 * 1024;
constexpr int64_t kMaxImportFileSize = 256 * 1024 * 1024;

// The ".url" files of `folder` and of each of its subfolders (one level).
TImportResult ImportIEFavorites(TSessionTree& tree, const std::string& folder);
TImportResult ImportOperaHotlist(TSessionTree& tree, const std::string& path);

// A link found in an HTML file.
struct TPageLink {
    std::string Link;
    std::string Title;
    std::string Description;
};
// How far the reading of a page is: `read` of `total` parts, told after each link found.
using TPageProgress = std::function<void(size_t read, size_t total)>;
// The links of an HTML file as the result parser finds them; may run on any thread. False with
// `error` when the file cannot be read; `prepared` false when it is too small to be a page.
// `stop` ends the reading early, keeping the links found so far. Links that are not web links
// are counted in `leftOut`.
bool ReadPageLinks(const std::string& path, bool onlyLinks, std::vector<TPageLink>& links, bool& prepared,
                   TErrorDetail& error, const std::atomic<bool>* stop = nullptr,
                   TLeftOutLinks* leftOut = nullptr, const TPageProgress& progress = {});
// Adds the links read from `path` as one folder (kind: HtmlWithDescriptions, HtmlLinks or Netscape).
TImportResult AddPageLinks(TSessionTree& tree, const std::string& path, TImportKind kind,
                           const std::vector<TPageLink>& links, bool prepared,
                           const TLeftOutLinks& leftOut = {});

// Bookmark folders keep their structure: each becomes a session folder named by its path
// ("Bookmarks Toolbar / Dev / Rust"). A folder of that name already in the session takes the new
// records, and a link it holds already (by the duplicate key) is not added again.
TImportResult ImportFirefoxBookmarks(TSessionTree& tree, const std::string& placesPath);
TImportResult ImportChromiumBookmarks(TSessionTree& tree, const std::string& bookmarksPath);

// The places database of the default Firefox profile below `home`; empty when there is none.
std::string FindFirefoxPlaces(const std::string& home);
// The bookmarks file of the default profile of Chromium, Chrome, Brave or Vivaldi; empty: none.
std::string FindChromiumBookmarks(const std::string& home);

// The file (or, for IEFavorites, the folder) an import of `kind` reads by default below `home`:
// the browser profile's bookmarks where one is found; empty when there is none or the import has
// no default (the HTML imports).
std::string DefaultImportSource(TImportKind kind, const std::string& home);

// Any import by kind, for the command line and the first-start wizard (`path` is the folder of
// the favourites for IEFavorites). HTML reading runs on the calling thread.
TImportResult ImportByKind(TSessionTree& tree, TImportKind kind, const std::string& path);
