// SPDX-License-Identifier: GPL-3.0-or-later
// Engine packages from anywhere: opening must refuse cleanly or give entries that keep the
// limits, and reading them must never exceed the limits whatever the archive declares.
#include <cstdint>
#include <set>
#include <string>

#include "core/authoring/PackageReader.h"
#include "core/shell/finder_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPackageReader package;
    if (!package.OpenBytes(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    if (package.Entries().size() > kMaxPackageEntries || !IsValidPackageFolderName(package.Info().Name))
        __builtin_trap();
    std::set<std::string> names;
    uint64_t total = 0;
    for (const TPackageEntry& entry : package.Entries()) {
        if (entry.Name.empty() || entry.Name.find_first_of("/\\:") != std::string::npos || entry.Name == "..")
            __builtin_trap();
        if (!names.insert(ToLowerAscii(entry.Name)).second)
            __builtin_trap();
        std::string bytes;
        if (!package.ReadEntry(entry, bytes))
            break;
        total += bytes.size();
        if (bytes.size() > kMaxPackageEntryBytes || total > kMaxPackageTotalBytes)
            __builtin_trap();
    }
    return 0;
}
