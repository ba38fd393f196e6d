// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/engines/CategoryChoice.h"

#include "core/engines/CategoryLibrary.h"
#include "core/shell/FileUtil.h"
#include "core/shell/finder_utils.h"

std::string CategoryIndexPath(const std::string& appPath) {
    return LibraryFilePath(appPath, "Categories.ini");
}

// Packages come in LibraryPackageNames order, and categories in LibraryFileNames order within each
// package.
std::vector<std::string> AvailableCategoryKeys(const std::string& appPath) {
    std::vector<std::string> keys;
    // Package and category are joined with a backslash on every platform.
    for (const std::string& package : LibraryPackageNames(appPath))
        for (const std::string& c : LibraryFileNames(appPath, package, "*.vnc"))
            keys.push_back(package + "\\" + c);
    return keys;
}

std::vector<std::string> ReadCategoryIndexKeys(const std::string& appPath) {
    std::vector<std::string> keys;
    std::string text;
    const std::string path = CategoryIndexPath(appPath);
    // A missing index, a failed read and one larger than kMaxCategoryIndexBytes all give an empty
    // list.
    if (!FileExists(path) || !ReadWholeFile(path, text, nullptr, kMaxCategoryIndexBytes))
        return keys;
    for (const std::string& line : SplitLines(text))
        if (!line.empty())
            keys.push_back(line);
    return keys;
}

bool WriteCategoryIndexKeys(const std::string& appPath, const std::vector<std::string>& keys,
                            std::string* error) {
    std::string text;
    // Every key, the last included, ends with CRLF; an empty list gives empty text.
    for (const std::string& key : keys)
        text += key + "\r\n";
    // The user's order, written to the user's layer even when it was the program's until now.
    return WriteFileAtomic(WritableLibraryPath(appPath, CategoryIndexPath(appPath)), text, error);
}
