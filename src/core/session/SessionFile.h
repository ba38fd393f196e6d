// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Session files (".vns"): the session tree written depth-first in node frames.

#include <string>

#include "core/session/SessionTree.h"

// Writes atomically (temporary file renamed over the old one).
bool SaveSessionFile(const std::string& path, const TSessionTree& tree, std::string* error = nullptr);
// Appends the file's folders to the tree; on any error nothing is appended and false returned.
bool LoadSessionFile(const std::string& path, TSessionTree& tree, std::string* error = nullptr);
