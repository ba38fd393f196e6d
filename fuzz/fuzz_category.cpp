// SPDX-License-Identifier: GPL-3.0-or-later
// Category files from anywhere: loading must fail cleanly or give entries that save again.
#include <cstdint>
#include <string>

#include "core/engines/DataFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string stream(reinterpret_cast<const char*>(data), size);
    TCatEntry category;
    TCatEngineList entries;
    if (LoadCategory(stream, &category, entries)) {
        if (static_cast<size_t>(category.EngineCount) != entries.size())
            __builtin_trap();
        std::string again;
        SaveCategory(again, category, entries);
        TCatEntry back;
        TCatEngineList backEntries;
        if (!LoadCategory(again, &back, backEntries) || backEntries.size() != entries.size())
            __builtin_trap();
    }
    return 0;
}
