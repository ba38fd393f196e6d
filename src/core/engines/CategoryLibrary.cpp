#include "core/engines/CategoryLibrary.h"

#include <algorithm>
#include <set>

#include "core/shell/FileUtil.h"
#include "core/shell/finder_utils.h"

std::string EnginesRoot(const std::string& appPath) {
    std::string root = ResolvePathNoCase(appPath, "Data/Engines");
    if (!root.empty() && root.back() != '/')
        root += '/';
    return root;
}

std::string CategoryFilePath(const std::string& appPath, const std::string& key) {
    std::string package, category;
    SplitCategoryKey(key, package, category);
    return ResolvePathNoCase(EnginesRoot(appPath), package + "/" + category + ".vnc");
}

std::string EngineFilePath(const std::string& appPath, const std::string& package,
                           const std::string& engineName) {
    return ResolvePathNoCase(EnginesRoot(appPath), package + "/" + engineName + ".vse");
}

bool LoadCategoryFile(const std::string& path, TCatEntry& category, TCatEngineList& entries,
                      std::string* error) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes, error, kMaxCategoryFileBytes))
        return false;
    if (!LoadCategory(bytes, &category, entries)) {
        entries.clear();
        if (error)
            *error = "not a valid category file (truncated or corrupt)";
        return false;
    }
    return true;
}

bool SaveCategoryFile(const std::string& path, TCatEntry& category, const TCatEngineList& entries,
                      std::string* error) {
    std::string bytes;
    if (!SaveCategory(bytes, category, entries)) {
        if (error)
            *error = "the category could not be written";
        return false;
    }
    return WriteFileAtomic(path, bytes, error);
}

bool LoadEngineFile(const std::string& path, TEngine& engine, const std::string& key, std::string* error) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes, error, kMaxEngineFileBytes))
        return false;
    if (!LoadEngine(bytes, engine, key)) {
        if (error)
            *error = "not a valid engine file (truncated or corrupt)";
        return false;
    }
    return true;
}

bool SaveEngineFile(const std::string& path, const TEngine& engine, const std::string& key,
                    std::string* error) {
    std::string bytes;
    if (!SaveEngine(bytes, engine, key)) {
        if (error)
            *error = "the engine could not be written";
        return false;
    }
    return WriteFileAtomic(path, bytes, error);
}

TCategoryIndex LoadCategoryIndex(const std::string& appPath) {
    TCategoryIndex result;
    const std::string root = EnginesRoot(appPath);
    const std::string indexPath = ResolvePathNoCase(root, "Categories.ini");
    std::string indexText;
    if (!FileExists(indexPath) || !ReadWholeFile(indexPath, indexText, nullptr, kMaxCategoryIndexBytes))
        return result;
    result.IndexFound = true;
    std::vector<std::string> lines = SplitLines(indexText);

    std::vector<std::string> packages;
    if (ListFolderNames(root, "*.", packages, true) < 0)
        return result;
    std::set<std::string> existing; // lower-cased keys
    for (const std::string& package : packages) {
        std::vector<std::string> categories;
        if (ListFolderNames(root + package, "*.vnc", categories, false) < 0)
            continue;
        for (const std::string& c : categories) {
            existing.insert(ToLowerAscii(package + "\\" + c));
            result.FoundCategoryNames.push_back(c);
        }
    }

    const size_t before = lines.size();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return !existing.count(ToLowerAscii(l)); }),
                lines.end());
    if (lines.size() != before) {
        std::string text;
        for (const std::string& l : lines)
            text += l + "\r\n";
        result.IndexRewritten = WriteFileAtomic(indexPath, text);
    }

    for (const std::string& line : lines) {
        TCategoryItem item;
        if (!SplitCategoryKey(line, item.Package, item.Category))
            continue;
        if (!LoadCategoryFile(CategoryFilePath(appPath, line), item.Cat, item.Entries))
            continue;
        item.Key = line;
        const std::string icon = ResolvePathNoCase(root, item.Package + "/" + item.Category + ".ico");
        if (FileExists(icon))
            item.IconPath = icon;
        result.Items.push_back(std::move(item));
    }
    return result;
}

bool CategoryEngineFiles(const std::string& appPath, const std::string& key, std::vector<std::string>& files,
                         std::string* error) {
    std::string package, category;
    if (!SplitCategoryKey(key, package, category)) {
        if (error)
            *error = "not a category key (PACKAGE\\CATEGORY): " + key;
        return false;
    }
    TCatEntry cat;
    TCatEngineList entries;
    std::string why;
    const std::string path = CategoryFilePath(appPath, key);
    if (!LoadCategoryFile(path, cat, entries, &why)) {
        if (error)
            *error = path + ": " + why;
        return false;
    }
    for (const auto& e : entries)
        if (e->Used)
            files.push_back(EngineFilePath(appPath, package, e->EngineName));
    return true;
}
