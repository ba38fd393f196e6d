// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine library on disk: package folders, category files, the category index
// "Categories.ini", and turning category keys into the engine files to query.

#include <string>
#include <vector>

#include "core/engines/DataFormats.h"

// The library has two layers: the program's (Data/Engines/ of ProgramDataPath(), read-only) under
// the user's (Data/Engines/ of the user's data folder `appPath`). A file of the user's layer hides
// the program's file of the same package and name; packages and category lists are the union.

// The user's layer, `appPath` + "Data/Engines/" found whatever the letter case of its folders:
// where the library is written.
std::string EnginesRoot(const std::string& appPath);
// The program's layer; empty when there is none or it is the user's own folder.
std::string ProgramEnginesRoot(const std::string& appPath);
// `relative` (e.g. "Standard/Web.vnc") in the user's layer when there, else in the program's
// when there, else where the user's layer would hold it.
std::string LibraryFilePath(const std::string& appPath, const std::string& relative);
// The package folders of both layers (a name in two letter cases counted once), by name.
std::vector<std::string> LibraryPackageNames(const std::string& appPath);
// The names (without extension) of the files matching `mask` in `package` of both layers, by name.
std::vector<std::string> LibraryFileNames(const std::string& appPath, const std::string& package,
                                          const std::string& mask);
// The file to write for library file `path`: a file of the program's layer is written to the
// same place in the user's layer (its folder made), where it hides the program's; any other
// path is returned as it is.
std::string WritableLibraryPath(const std::string& appPath, const std::string& path);
// The file of category key P\C (P/C.vnc in the library), or of engine E of package P.
std::string CategoryFilePath(const std::string& appPath, const std::string& key);
std::string EngineFilePath(const std::string& appPath, const std::string& package,
                           const std::string& engineName);
// Engine `engineName` of the category file `categoryPath`: found through the library's layers
// when the category is one of the library's, else the file beside the category.
std::string CategoryEngineFile(const std::string& appPath, const std::string& categoryPath,
                               const std::string& engineName);

// One category as the categories bar shows it.
struct TCategoryItem {
    std::string Key; // P\C
    std::string Package;
    std::string Category;
    TCatEntry Cat;
    TCatEngineList Entries;
    std::string IconPath; // empty: the built-in default icon
};

struct TCategoryIndex {
    bool IndexFound = false; // false: "Data\Engines\Categories.ini not found!"
    bool IndexRewritten = false;
    std::vector<TCategoryItem> Items;
    // Every category name found on disk (for the recent-categories list).
    std::vector<std::string> FoundCategoryNames;
};

// Reads and cleans the index (the user's, else the program's; dropping lines of categories that
// no longer exist and writing the user's index back when any was dropped), then loads each
// listed category in index order.
TCategoryIndex LoadCategoryIndex(const std::string& appPath);

// Loads one category file. False with `error` set when it is missing or unreadable.
bool LoadCategoryFile(const std::string& path, TCatEntry& category, TCatEngineList& entries,
                      std::string* error = nullptr);
bool SaveCategoryFile(const std::string& path, TCatEntry& category, const TCatEngineList& entries,
                      std::string* error = nullptr);
bool LoadEngineFile(const std::string& path, TEngine& engine, const std::string& key = kDefaultDataFileKey,
                    std::string* error = nullptr);
bool SaveEngineFile(const std::string& path, const TEngine& engine,
                    const std::string& key = kDefaultDataFileKey, std::string* error = nullptr);

// The engine files of the used entries of category `key`, in file order.
bool CategoryEngineFiles(const std::string& appPath, const std::string& key, std::vector<std::string>& files,
                         std::string* error = nullptr);
