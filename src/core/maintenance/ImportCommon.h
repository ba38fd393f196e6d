// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pieces shared by the importers: the folders and records they make, capped file reads, and the
// sink that files bookmarks into folders named by their path.

#include <map>
#include <set>
#include <string>

#include "core/maintenance/ImportUnit.h"

// A top-level import folder: today's date, the reserved texts a single blank.
TEntryPRec ImportFolderRecord(const std::string& name, const std::string& package,
                              const std::string& category, const std::string& description = {});
// An imported record: new, score 100, today's date; the reserved texts a blank unless `bareReserved`.
TEntryRec ImportRecord(const std::string& title, const std::string& link, const std::string& source,
                       const std::string& description, bool bareReserved = false);
// Reads a whole file of at most `cap` bytes; false with `error` naming the file.
bool ReadImportFile(const std::string& path, int64_t cap, std::string& bytes, std::string& error);
bool ReadImportFile(const std::string& path, int64_t cap, std::string& bytes, TErrorDetail& error);

// Files bookmarks by folder path; each path's session folder is made at its first bookmark, or is
// the folder of that name already in the session, whose links are not added twice.
class TBookmarkSink {
public:
    TBookmarkSink(TSessionTree& tree, TImportResult& result, std::string category);
    void Add(const std::string& folderPath, const std::string& title, const std::string& link);

private:
    struct TTarget {
        TSessionNode* Folder = nullptr;
        std::set<std::string> Keys;
    };
    TTarget& target(const std::string& folderPath);

    TSessionTree& m_tree;
    TImportResult& m_result;
    std::string m_category;
    std::map<std::string, TTarget> m_targets;
};
