// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The data-file scrambler of engine files: a keyed, stateless byte rotation.
// It hides the definitions from casual reading; it is not encryption.

#include <cstddef>
#include <string>

// The key every build uses unless the settings name another (setting `DataFileKey`).
extern const char* const kDefaultDataFileKey;

void EncryptBuffer(const std::string& key, char* buffer, size_t length);
void DecryptBuffer(const std::string& key, char* buffer, size_t length);
