// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one JSON shape of folders, records and engines every command prints (docs/json.md), and
// the session's folders and records as readable text.

#include <memory>
#include <string>
#include <vector>

#include "cli/CliCommon.h"
#include "core/session/SessionTree.h"

using TNodeList = std::vector<std::unique_ptr<TSessionNode>>;

// The version of the JSON shape; it changes only when a field changes meaning or goes away.
constexpr int kJsonFormat = 1;

// Opens the top-level object of a command's JSON output with its "format" member.
void BeginJsonOutput(JsonWriter& json);
// A day number as ISO-8601 local time with its offset ("2026-03-04T12:00:00+01:00"); null for
// the empty date (day 0).
void WriteJsonDate(JsonWriter& json, const std::string& name, double day);
// A record's link status by name: "visited", "reachable", "unreachable", "new".
std::string LinkStatusName(int32_t status);

// Writes the member "folders" into the open object.
void WriteFoldersJson(JsonWriter& json, const TNodeList& folders);
void WriteFoldersJson(JsonWriter& json, const std::vector<const TSessionNode*>& folders);
std::string FoldersText(const TNodeList& folders);
std::string FolderText(const TSessionNode* folder);
