#pragma once
// The session's folders and records as JSON ("folders": [...]) and as readable text.

#include <memory>
#include <string>
#include <vector>

#include "cli/CliCommon.h"
#include "core/session/SessionTree.h"

using TNodeList = std::vector<std::unique_ptr<TSessionNode>>;

// Writes the member "folders" into the open object.
void WriteFoldersJson(JsonWriter& json, const TNodeList& folders);
void WriteFoldersJson(JsonWriter& json, const std::vector<const TSessionNode*>& folders);
std::string FoldersText(const TNodeList& folders);
std::string FolderText(const TSessionNode* folder);
