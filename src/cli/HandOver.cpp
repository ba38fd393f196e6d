// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/HandOver.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <unistd.h>

#include "cli/CliCommon.h"

namespace {
// Installed in lib/questrel/ beside bin/; in the build tree beside this program.
std::vector<std::filesystem::path> fullProgramCandidates() {
    // read_symlink on /proc/self/exe gives the path of the running program. When it fails, the
    // list is empty and HandOver goes straight to its "not installed" message.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    const std::filesystem::path dir = self.parent_path();
    // The installed layout is tried before the build tree, and HandOver uses the first candidate
    // that passes its check.
    return {dir / "../lib/questrel/questrel-cli-full", dir / "questrel-cli-full"};
}
} // namespace

// Only the first two words of the command line decide where it runs.
bool RunsHere(const std::vector<std::string>& args) {
    if (args.empty())
        return false;
    if (args[0] == "--version")
        return true;
    // A command with an empty verb takes every command line that starts with its group. Otherwise
    // the second word must equal the verb: {"package", "show", "x.vnp"} matches group "package"
    // with verb "show".
    for (const CliCommand& c : RegisteredCommands())
        if (c.group == args[0] && (c.verb.empty() || (args.size() >= 2 && args[1] == c.verb)))
            return true;
    return false;
}

int HandOver(char** argv) {
    for (const std::filesystem::path& program : fullProgramCandidates()) {
        // access with X_OK passes over candidates that are missing or not executable.
        if (access(program.c_str(), X_OK) != 0)
            continue;
        // execv returns only when the exec fails, with errno set. Reaching the lines below means
        // this candidate could not be started, and no later candidate is tried.
        execv(program.c_str(), argv);
        std::cerr << "questrel-cli: cannot start " << program.string() << ": " << std::strerror(errno)
                  << "\n";
        return kExitFailure;
    }
    std::cerr << "questrel-cli: questrel-cli-full, which runs this command, is not installed\n";
    return kExitFailure;
}
