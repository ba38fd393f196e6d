// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The quick `questrel-cli` runs the commands that only read and write files; every other command
// line goes to the program holding every command, which replaces this process.

#include <string>
#include <vector>

// True when a command registered in this program takes `args` (or they ask for the version).
bool RunsHere(const std::vector<std::string>& args);

// Replaces this process with the full program, same arguments; returns (with the exit code of a
// failure) only when that could not be done.
int HandOver(char** argv);
