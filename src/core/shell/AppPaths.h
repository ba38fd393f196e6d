// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program's files and the user's files are, each resolved here and nowhere else.
// Program files (LNG/, Help/, the default engine library Data/Engines/) are read from where the
// program is installed or built and are never written; the user's own files (user-made engines
// and categories, installed packages, the user's Categories.ini, recovery files) live in the
// user's data folder; the log lives in the user's state folder.

#include <string>

// The folder holding LNG/, Help/ and Data/Engines/ of this program, ending with "/": the
// executable's folder when it holds LNG/ (the build tree, a portable copy), else
// <prefix>/share/questrel beside <prefix>/bin. Empty without an application object.
std::string ProgramDataPath();
// Runs the program as if installed in `folder` (window tests, which run from a test folder).
void SetProgramDataPath(const std::string& folder);

// The user's data folder, ending with "/": `dataDirArgument` (--data-dir), else
// QUESTREL_DATA_DIR, else $XDG_DATA_HOME/Questrel/ (made, with its Data/Engines/UserMade/,
// when missing).
std::string ResolveUserDataPath(const std::string& dataDirArgument = {});

// $XDG_STATE_HOME/Questrel/ (~/.local/state/Questrel/ by default), made when missing.
std::string StatePath();
// The program's log file, in the state folder.
std::string LogFilePath();

// The folder a file dialog starts in: `lastUsed` when it is a folder, else the user's documents
// folder (else the home folder). Never the program's nor the user's data folder.
std::string DialogStartFolder(const std::string& lastUsed);

// The folder where a session that could not be saved by the user (the program was ended by the
// end of the desktop session or a signal) is kept until the next start: "Recovery/" of the
// user's data folder. Ends with "/".
std::string RecoveryFolder(const std::string& userDataPath);
