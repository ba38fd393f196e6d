#pragma once
// Installing an opened package into the user's engine library: every entry is extracted into
// a private folder made for this installation inside the library, and only when all of them
// came out whole are they renamed into the package folder, each replacing its namesake. A
// failure on the way puts back what was replaced, so no half package is left; the private
// folder is removed in every case.

#include <string>
#include <vector>

#include "core/authoring/PackageReader.h"

// The packages the program ships (its default library); a package by one of these names,
// or one whose folder leads into the program's library, would overwrite program files.
bool IsDefaultLibraryPackage(const std::string& appPath, const std::string& packageName);

// The folder package `name` installs into (an existing folder of another letter case is reused).
std::string PackageFolderPath(const std::string& appPath, const std::string& name);

struct TInstallResult {
    std::string PackageFolder;
    std::vector<std::string> Files; // bare names, archive order
    TPackageFailure Failure;
};

bool InstallPackageFiles(TPackageReader& package, const std::string& appPath, TInstallResult& result);
