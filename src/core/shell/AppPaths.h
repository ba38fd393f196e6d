#pragma once
// Where the program's data folder (`AppPath`) is: --data-dir, else QUESTREL_DATA_DIR,
// else the executable's folder when it holds "Data", else $XDG_DATA_HOME/Questrel/
// (seeded from the installed share/questrel on first use).

#include <string>

// Always ends with "/".
std::string ResolveAppPath(const std::string& dataDirArgument = {});

// The folder where a session that could not be saved by the user (the program was ended by the
// end of the desktop session or a signal) is kept until the next start: "Recovery/" of the
// user's data folder. Ends with "/".
std::string RecoveryFolder(const std::string& appPath);
