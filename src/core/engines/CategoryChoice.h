// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the categories bar may show and what it shows: every category key found in the engine
// library, and the keys of the category index in their order.

#include <string>
#include <vector>

// The index file read, "Categories.ini" of the library (the user's, else the program's).
std::string CategoryIndexPath(const std::string& appPath);
// P\C for every category file C.vnc of every package folder P, in folder order.
std::vector<std::string> AvailableCategoryKeys(const std::string& appPath);
// The index's lines as they stand (a listed category may no longer exist); empty when missing.
std::vector<std::string> ReadCategoryIndexKeys(const std::string& appPath);
// Replaces the user's index with `keys`, one a line.
bool WriteCategoryIndexKeys(const std::string& appPath, const std::vector<std::string>& keys,
                            std::string* error = nullptr);
