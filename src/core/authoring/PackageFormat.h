// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Engine packages (".vnp"): a zip archive of category, icon and engine files stored under bare
// names, closed by the descriptor "vtpackage.ini" that names the package and its categories.

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kPackageDescriptorName = "vtpackage.ini";
// What a missing descriptor value reads as.
inline constexpr const char* kMissingValue = "ERROR";

// A package comes from strangers: these bound what reading it may cost.
inline constexpr size_t kMaxPackageEntries = 1000;
inline constexpr uint64_t kMaxPackageEntryBytes = 10ull * 1024 * 1024;
inline constexpr uint64_t kMaxPackageTotalBytes = 50ull * 1024 * 1024;

struct TPackageInfo {
    std::string Name;
    std::string Contacts;
    std::string Comments;
    std::string Version;                 // as written; kMissingValue when absent
    std::vector<std::string> Categories; // values of [Categories] in file order
    std::vector<std::string> Files;      // values of [Files] in file order (informative)
};

// The descriptor text: INI sections Package, Categories, Files, lines ended by CR LF.
std::string WritePackageDescriptor(const TPackageInfo& info);
// Reads a descriptor; values that are missing read as kMissingValue. Never fails: any text
// gives some record, which the folder-name check below then judges.
TPackageInfo ReadPackageDescriptor(const std::string& text);

// A package name names the one folder it installs into: not empty, not "." or "..", and
// holding no "/", "\" or ":".
bool IsValidPackageFolderName(const std::string& name);
// The maker's rule for a typed name: not empty and none of < > " [ ] |.
bool IsValidPackageName(const std::string& name);

// The bare file name of an archive entry: the part after the last "/" or "\" and after a
// drive prefix ("C:"). Empty when nothing usable is left ("", ".", "..").
std::string BareEntryName(const std::string& entryName);
