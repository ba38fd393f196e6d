// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Installing an opened package into the user's engine library: the whole new package folder is
// made in a private folder of this installation inside the library (the package's entries, and
// the other files of a package folder it replaces), and only when all of it came out whole is it
// swapped with the package folder in one rename. The replaced folder is kept aside in the
// library, never deleted. An installation cut short leaves its private folder behind, which the
// next installation clears (keeping aside a replaced folder it finds there).

#include <string>
#include <vector>

#include "core/authoring/PackageReader.h"

// The packages the program ships (its default library); a package by one of these names,
// or one whose folder leads into the program's library, would overwrite program files.
bool IsDefaultLibraryPackage(const std::string& appPath, const std::string& packageName);

// Names of the user's own library beside the packages ("UserMade", "Categories.ini") and hidden
// names, compared case-insensitively: a package of such a name would overwrite the user's files.
bool IsUserLibraryName(const std::string& packageName);

// The folder package `name` installs into (an existing folder of another letter case is reused).
std::string PackageFolderPath(const std::string& appPath, const std::string& name);

// True when a package of this name is installed already (installing it again replaces it).
bool IsPackageInstalled(const std::string& appPath, const std::string& packageName);

struct TInstallResult {
    std::string PackageFolder;
    std::vector<std::string> Files; // bare names, archive order
    std::string ReplacedKeptIn;     // where the replaced package folder was put; empty when none
    TPackageFailure Failure;
};

// Over an installed package of the same name only with `replace` (else AlreadyInstalled).
bool InstallPackageFiles(TPackageReader& package, const std::string& appPath, TInstallResult& result,
                         bool replace = false);
