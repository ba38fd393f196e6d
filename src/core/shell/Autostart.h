// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting the program when the user logs in: a desktop entry in the user's XDG autostart
// folder, written or removed at once.

#include <string>

// $XDG_CONFIG_HOME/autostart/questrel.desktop
std::string AutostartFilePath();
// The Exec line for `executable`: quoted, with the characters the desktop entry format
// reserves escaped, so no path can add arguments or field codes.
std::string AutostartExecLine(const std::string& executable);
// Writes the entry starting `executable` (on) or removes it (off). False with `error` set when
// the file cannot be written or removed, or the path holds a line break.
bool SetAutostart(bool on, const std::string& executable, std::string* error = nullptr);
