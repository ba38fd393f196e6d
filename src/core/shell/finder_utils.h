// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small stateless helpers shared across the program.

#include <QVariant>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Keywords for a query URL or form body: space to "+", ASCII letters and digits kept,
// every other byte as %XX (upper-case hex).
std::string EncodeKeywords(const std::string& text);

// Removes markup from a piece of page text and decodes five entities once each.
std::string StripTags(const std::string& text);

// A colour in 0x00BBGGRR layout as "rrggbb".
std::string ColorToHex(uint32_t color);

// "N/A", "123b" or "12KB".
std::string FormatSize(int32_t bytes);

// Appends the names (up to their first dot) of the entries of `folder` matching `pattern`
// ("*." matches names without a dot). Returns the count appended, or -1 when the folder is
// missing or nothing matches.
int ListFolderNames(const std::string& folder, const std::string& pattern, std::vector<std::string>& out,
                    bool foldersOnly);

// Mounted volumes (root paths) in order; pseudo file systems are left out.
void ListDrives(std::vector<std::string>& out);

// Splits at the first backslash; true only when both parts are non-empty.
bool SplitCategoryKey(const std::string& key, std::string& first, std::string& second);

// One character per byte of a byte array or a list of numbers; anything else gives "".
std::string VariantBytesToText(const QVariant& value);

// Wildcard match of "*" and "?", letter case ignored.
bool WildcardMatch(const std::string& pattern, const std::string& name);

std::string ToLowerAscii(std::string s);

// Removes blanks and control characters from both ends.
std::string TrimControl(const std::string& s);

// Replaces every occurrence of `from`, left to right; replacements are not searched again.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

// The lines of a text; CR LF or a bare LF ends a line.
std::vector<std::string> SplitLines(const std::string& text);
