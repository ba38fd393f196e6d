// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine and category file functions of CategoryLibrary.h, telling why they failed as a
// kind the windows put into the interface language.

#include <string>

#include "core/engines/CategoryLibrary.h"
#include "core/shell/ErrorDetail.h"

bool LoadCategoryFile(const std::string& path, TCatEntry& category, TCatEngineList& entries,
                      TErrorDetail& error);
bool SaveCategoryFile(const std::string& path, TCatEntry& category, const TCatEngineList& entries,
                      TErrorDetail& error);
bool LoadEngineFile(const std::string& path, TEngine& engine, const std::string& key, TErrorDetail& error);
bool SaveEngineFile(const std::string& path, const TEngine& engine, const std::string& key,
                    TErrorDetail& error);
