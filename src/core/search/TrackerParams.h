// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tracking parameters: the query parameters that only tell a site where a visitor came from.
// They are taken out of result links before the links become records.

#include <string>
#include <string_view>
#include <vector>

// The one list of tracking parameters. A name ending in "*" stands for every name it begins.
// Names are compared without regard to letter case.
const std::vector<std::string>& TrackerParameters();

// The user's own additions as the setting ExtraTrackers holds them: names separated by blanks,
// commas or semicolons.
std::vector<std::string> ParseTrackerList(std::string_view text);

// Whether `name` (a parameter name as the link spells it) is one of the built-in list or `extra`.
bool IsTrackerParameter(std::string_view name, const std::vector<std::string>& extra = {});

// The link without its tracking parameters; everything else (order, letter case, escapes, the
// fragment) stays as it was. A query left empty goes with its "?".
std::string RemoveTrackers(const std::string& link, const std::vector<std::string>& extra = {});
