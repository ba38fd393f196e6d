// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Session files (".vns"): the session tree written depth-first in node frames.

#include <string>

#include "core/session/SessionTree.h"

// Writes atomically (temporary file renamed over the old one).
bool SaveSessionFile(const std::string& path, const TSessionTree& tree, std::string* error = nullptr);
// Appends the file's folders to the tree; on any error nothing is appended and false returned.
bool LoadSessionFile(const std::string& path, TSessionTree& tree, std::string* error = nullptr);

struct TSessionCounts {
    int folders = 0;
    int records = 0;
};
// The numbers of folders and records the file holds, found with every check of a load but
// without building a tree; on any error false is returned and the counts are zero.
bool CountSessionFile(const std::string& path, TSessionCounts& counts, std::string* error = nullptr);
