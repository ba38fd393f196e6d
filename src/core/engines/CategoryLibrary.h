#pragma once
// The engine library on disk: package folders, category files, the category index
// "Categories.ini", and turning category keys into the engine files to query.

#include <string>
#include <vector>

#include "core/engines/DataFormats.h"

// `appPath` + "Data/Engines/", found whatever the letter case of its folders.
std::string EnginesRoot(const std::string& appPath);
// The file of category key P\C (P/C.vnc below the library root), or of engine E of package P.
std::string CategoryFilePath(const std::string& appPath, const std::string& key);
std::string EngineFilePath(const std::string& appPath, const std::string& package,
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

// Reads and cleans the index (dropping lines of categories that no longer exist and
// writing it back when any was dropped), then loads each listed category in index order.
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
