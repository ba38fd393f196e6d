// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The manual pages and the shell completions, made from the command table at build time so that
// they always name the commands and options the programs take.

#include <string>

// The roff source of questrel-cli(1).
std::string CliManPage();
// The roff source of questrel(1), the desktop program.
std::string DesktopManPage();
// The completion script for "bash", "zsh" or "fish"; empty for another shell.
std::string Completions(const std::string& shell);
