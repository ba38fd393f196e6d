// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's settings as the command-line tool sees them: read, never saved.

#include <string>

#include "core/shell/finderOptsUnit.h"

const TFinderOpts& CliSettings();
// The engine files' scrambling key from the settings.
std::string CliDataFileKey();
