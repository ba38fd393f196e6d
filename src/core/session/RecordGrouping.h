// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Record threads and folder groups (records of a folder that belong together, not program threads):
// its members are every unplaced item (from the first on) whose lower-cased value begins
// with the head's lower-cased key. Computed over sorted values instead of comparing every
// pair; the groups are the same.

#include <string>
#include <vector>

#include "core/session/SessionTree.h"

struct TThreadGroup {
    int head = -1;
    std::vector<int> members; // in item order
};

// keys[i] and values[i] belong to item i, both already lower-cased. An empty key collects
// no members. `stop` (when given) is polled between heads; the groups so far are returned.
std::vector<TThreadGroup> BuildThreads(const std::vector<std::string>& keys,
                                       const std::vector<std::string>& values, const bool* stop = nullptr);

// Lower-cased link up to and including its third separator ("/", or ":" after exactly two).
std::string DomainPrefix(const std::string& link);
// The first word of a title (words separated by space, "!", "," and ";").
std::string FirstTitleWord(const std::string& title);
std::string LowerText(const std::string& text);

enum TRecordThreading { rtNone = 0, rtDomain = 1, rtTitle = 2, rtSource = 3 };
enum TFolderGrouping { fgNone = 0, fgKeywords = 1, fgCategory = 2, fgPackage = 3, fgDate = 4, fgScheme = 5 };

// The threads of a folder's records (indices are child positions). Mode 0 or less: no threads.
std::vector<TThreadGroup> ThreadRecords(const TSessionNode* folder, int viewThreadsBy,
                                        const bool* stop = nullptr);
// The groups of the session's folders (indices are folder positions).
std::vector<TThreadGroup> GroupFolders(const TSessionTree& tree, int viewFThreadsBy);
