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

struct TImportResult {
    // False: the import failed (Error says why); what was added before the failure stays.
    bool Ok = true;
    std::string Error;
    // Files passed over (each names the file and why); the import went on without them.
    std::vector<TErrorDetail> Warnings;
    std::vector<TSessionNode*> Folders; // folders made, in order
    int FoldersReused = 0;              // folders already in the session that took new records
    int Links = 0;                      // records added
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
// The links of an HTML file as the result parser finds them; may run on any thread. False with
// `error` when the file cannot be read; `prepared` false when it is too small to be a page.
// `stop` ends the reading early, keeping the links found so far.
bool ReadPageLinks(const std::string& path, bool onlyLinks, std::vector<TPageLink>& links, bool& prepared,
                   std::string& error, const std::atomic<bool>* stop = nullptr);
// Adds the links read from `path` as one folder (kind: HtmlWithDescriptions, HtmlLinks or Netscape).
TImportResult AddPageLinks(TSessionTree& tree, const std::string& path, TImportKind kind,
                           const std::vector<TPageLink>& links, bool prepared);

// Bookmark folders keep their structure: each becomes a session folder named by its path
// ("Bookmarks Toolbar / Dev / Rust"). A folder of that name already in the session takes the new
// records, and a link it holds already (by the duplicate key) is not added again.
TImportResult ImportFirefoxBookmarks(TSessionTree& tree, const std::string& placesPath);
TImportResult ImportChromiumBookmarks(TSessionTree& tree, const std::string& bookmarksPath);

// The places database of the default Firefox profile below `home`; empty when there is none.
std::string FindFirefoxPlaces(const std::string& home);
// The bookmarks file of the default profile of Chromium, Chrome, Brave or Vivaldi; empty: none.
std::string FindChromiumBookmarks(const std::string& home);

// Any import by kind, for the command line and the first-start wizard (`path` is the folder of
// the favourites for IEFavorites). HTML reading runs on the calling thread.
TImportResult ImportByKind(TSessionTree& tree, TImportKind kind, const std::string& path);
