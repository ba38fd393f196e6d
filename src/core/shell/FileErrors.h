// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The whole-file read and the atomic write of FileUtil.h, telling why they failed as a kind
// (for the windows, which say it in the interface language) instead of in English words.

#include <cstdint>
#include <string>

#include "core/shell/ErrorDetail.h"
#include "core/shell/FileUtil.h"

int OpenRegularFile(const std::string& path, TErrorDetail& error);
bool ReadWholeFile(const std::string& path, std::string& bytes, TErrorDetail& error, int64_t maxBytes = 0);
bool WriteFileAtomic(const std::string& path, const std::string& bytes, TErrorDetail& error,
                     TFileAccess access = TFileAccess::Default);
