// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/PageResults.h"

#include <algorithm>
#include <cstdint>

#include "cli/CliSettings.h"
#include "core/shell/FileUtil.h"

namespace {
int64_t MaxPageBytes() {
    // A MaxPageSizeMB below 1 is raised to 1. The value is widened to int64_t before multiplying
    // so a large setting cannot overflow int: 8 gives 8388608 bytes.
    return static_cast<int64_t>(std::max(1, CliSettings().MaxPageSizeMB)) * 1024 * 1024;
}
} // namespace

bool ReadPageFile(const std::string& path, std::string& page, std::string& error) {
    return ReadWholeFile(path, page, &error, MaxPageBytes());
}
