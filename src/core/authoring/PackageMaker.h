// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Making an engine package from category files: each category with its icon and its engine
// files (from the last entry to the first), then the descriptor; entries under bare names,
// deflated at the highest level; the archive written through a temporary file.

#include <string>
#include <vector>

#include "core/authoring/PackageFormat.h"
#include "core/shell/ErrorDetail.h"

// `name` with `extension` (".vnp") appended unless it already ends in exactly that (letter
// case counts: "pack.VNP" becomes "pack.VNP.vnp").
std::string WithExactExtension(const std::string& name, const std::string& extension);

// The maker's order of categories: sorted without regard to case, repeated paths dropped.
std::vector<std::string> SortedCategoryPaths(std::vector<std::string> paths);

struct TPackageMakeFailure {
    enum Kind { None, NoCategories, CategoryUnreadable, EngineTwice, NameTwice, WriteFailed };
    Kind Problem = None;
    std::string Subject; // the category, engine path or file name concerned
    TErrorDetail Reason; // why it could not be read or written
    std::string Describe() const;
};

struct TPackageMakeResult {
    TPackageInfo Descriptor;           // as written into the archive
    std::vector<std::string> Archived; // entry names in archive order (files that exist)
    TPackageMakeFailure Failure;
};

// Name, Contacts, Comments and Version come from `values`; Categories and Files are filled
// here. `categoryPaths` are taken in the maker's order (SortedCategoryPaths). With the user's
// data folder `appPath`, the engines of a category of the engine library are taken through the
// library's layers (the user's copy of a program engine wins), else from beside the category.
bool MakePackage(const std::string& packagePath, const TPackageInfo& values,
                 const std::vector<std::string>& categoryPaths, TPackageMakeResult& result,
                 const std::string& appPath = {});
